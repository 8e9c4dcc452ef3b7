// The modal watermark editor: a Text and an Image tab over working copies of the two watermark
// records, a preview of the recording's aspect and, over it, the overlay window on which both
// watermarks are selected, moved, resized and turned with the mouse. Only OK writes the records
// (and the preview background) into the settings.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class QGestureEditWindow;
class QGestureSubject;
class QImageWatermarkWgt;
class QLabel;
class QLVBaseButton;
class QLVRadioButton;
class QTextWatermarkWgt;
class QWindow;
class QWatermarkViewWgt;

class QWatermarkDlgEx : public QLVDialog {
    Q_OBJECT
public:
    explicit QWatermarkDlgEx(QWidget *parent = nullptr);
    ~QWatermarkDlgEx() override;

    QGestureSubject *gestureSubject() const { return m_subject; }
    QGestureEditWindow *editWindow() const { return m_editWindow; }
    bool isFullScreenPreview() const;
    void relayout() override;

    // The preview's place in the dialog outside full screen.
    static constexpr int kPreviewLeft = 28;
    static constexpr int kPreviewTop = 161;
    static constexpr int kPreviewWidth = 530;
    static constexpr int kPreviewHeight = 309;

    QLVBaseButton *m_btnOK = nullptr;
    QLVBaseButton *m_btnCancel = nullptr;
    QLVBaseButton *m_btnClose = nullptr;
    QLVBaseButton *m_btnMin = nullptr;
    QLVBaseButton *m_btnRestore = nullptr;
    QLVBaseButton *m_btnMax = nullptr;
    QLVBaseButton *m_btnText = nullptr;
    QLVBaseButton *m_btnImage = nullptr;
    QTextWatermarkWgt *m_wgtTextWMParams = nullptr;
    QImageWatermarkWgt *m_wgtImgWMParams = nullptr;
    QLabel *m_labPreview = nullptr;
    QLVRadioButton *m_rbTransparent = nullptr;
    QLVRadioButton *m_rbLight = nullptr;
    QLVRadioButton *m_rbDark = nullptr;
    QWatermarkViewWgt *m_wgtView = nullptr;
    QLVBaseButton *m_btnRemove = nullptr;
    QLVBaseButton *m_btnFullScreen = nullptr;

public slots:
    void OnBtnOK();
    void OnBtnTabs();
    void OnBtnRemoveAll();
    void OnBtnFullScreen();
    void SetCtrlsHidden(bool bHidden);
    void OnWatermarkGestureOperated(bool bText);
    void OnUpdateGestureGeometry();
    void OnUpdateGestureRotate();
    void OnShowTextGestureRect();
    void OnSelectWatermarkGestureRect(bool bText);
    void OnNewAddImageWatermark();
    void OnWatermarkGestureOperatedEnd(bool bText);
    void on_m_rbTransparent_clicked();
    void on_m_rbLight_clicked();
    void on_m_rbDark_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildForm();
    void initTabs();
    void initPreview();
    void initOverlay();
    void connectControls();
    void retranslate();
    void selectTab(bool text);
    void selectMode(int mode);
    void applyRadioColors(QLVRadioButton *selected);
    // Shows the overlay while the dialog or the overlay has the keyboard, hides it otherwise.
    void followFocusWindow(QWindow *focus);

    QGestureSubject *m_subject = nullptr;
    QGestureEditWindow *m_editWindow = nullptr;
};
