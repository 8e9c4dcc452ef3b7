// The main screen's capture-area panel: the screen to record, a size menu (full screen, select,
// presets, recent regions) and width and height edits with a keep-ratio lock. It keeps no area of
// its own: it reads and writes the recording settings and tells the main screen by signals.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QRect>

class QCheckboxCombobox;
class QLabel;
class QLVBaseButton;
class QLVComboBox;
class QLVLineEdit;
class QLVMenu;
class QMultiMonitorEnumerator;
class RecordSetting;
struct MonitorInfo;

class SelectRecordAreaWgt : public QLVWidget {
    Q_OBJECT
public:
    // No smaller capture side is accepted from the edits.
    static constexpr int kMinimumSide = 60;

    explicit SelectRecordAreaWgt(QWidget *parent = nullptr);
    ~SelectRecordAreaWgt() override;

    void retranslateUi();
    void setAreaSize(int width, int height);
    void setAreaChoiceText(const QString &text);
    void resetAreaChoiceText();
    bool isBlocked() const { return m_bBlocked; }
    void setAddAreaFlashing(bool flashing);
    void selectCurrentScreen(bool notify = false);
    void setScreenIndex(int index);
    QList<QRect> screenRects() const;
    void rebuildRecentMenu();
    // Refills the screen list from these monitors (the monitor list's own on a change).
    void refreshScreens(const QList<MonitorInfo *> &monitors);

    QLVLineEdit *widthEdit() const { return m_editW; }
    QLVLineEdit *heightEdit() const { return m_editH; }
    QLVBaseButton *sizeButton() const { return m_btnRecordArea; }
    QLVBaseButton *addAreaButton() const { return m_btnAddArea; }
    QLVMenu *sizeMenu() const { return m_pSizeMenu; }
    QLVMenu *recentMenu() const { return m_pRecentMenu; }
    QCheckboxCombobox *screenList() const { return m_cmbScreen; }

signals:
    void emitAreaChange();
    void emitShowPointAreaDlg();
    void emitOnShowAreaDlg();
    void emitKeepScaleChange(bool keep);
    void emitScreenGeometry(int index, QRect rect);

public slots:
    void OnBtnRatio();
    void OnBtnAddArea();
    void OnBtnFullScreen();
    void EditReturnPressed();
    void setEnabled(bool enabled);
    void OnCurScreenChanged(int index);
    void OnRefreshScreensInfo();
    void OnSizeItemChanged();
    void OnPopUpMenu(bool checked);
    void OnMenuHide();
    void SizeItemChange(int) { }

protected:
    void relayout() override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildSizeMenu();
    void buildScreenList();
    void applyEdit(bool widthEdit);
    void showSide(QLVLineEdit *edit, int value);
    void storeSize(const QPoint &position, const QSize &size);
    RecordSetting *record() const;

    QLVBaseButton *m_btnAddArea = nullptr;
    QLVComboBox *m_cmbAraeCustom = nullptr;
    QLabel *m_labW = nullptr;
    QLabel *m_labH = nullptr;
    QLVLineEdit *m_editW = nullptr;
    QLVLineEdit *m_editH = nullptr;
    QLVBaseButton *m_btnKeepRatio = nullptr;
    QLabel *m_labArea = nullptr;
    QLVWidget *m_widgetH = nullptr;
    QLVWidget *m_widgetW = nullptr;
    QLVBaseButton *m_btnRecordArea = nullptr;

    bool m_bBlocked = false;
    QMultiMonitorEnumerator *m_pMonitors = nullptr;
    QCheckboxCombobox *m_cmbScreen = nullptr;
    QLVMenu *m_pSizeMenu = nullptr;
    QLVMenu *m_pRecentMenu = nullptr;
};
