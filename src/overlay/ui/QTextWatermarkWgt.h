// The "Text" tab of the watermark editor: a working copy of the text watermark record shown in
// its controls. Every change goes into the copy at once and is signalled, so the preview
// redraws and the overlay item follows; OK copies it into the settings.
// Sizes: the record keeps a base point size and the chosen size as the percentages dScaleX and
// dScaleY (both always alike); the size shown is dScaleX x dPointSize / 100.
#pragma once

#include "overlay/ui/QWatermarkPageWgt.h"

#include <QStringList>

#include <functional>
#include <memory>

class QColorButton;
class QLVBaseButton;
class QLVSDComboBox;
class QLVTextEdit;
class WatermarkTextSetting;

class QTextWatermarkWgt : public QWatermarkPageWgt {
    Q_OBJECT
public:
    explicit QTextWatermarkWgt(QWidget *parent = nullptr);
    ~QTextWatermarkWgt() override;

    WatermarkTextSetting *textSetting() const { return m_setting.get(); }
    void applyToSettings();
    void updateAllControls();
    // Back to the record's defaults, every control refreshed ("Remove all").
    void resetToDefaults();
    void relayout() override;

    // The family a new record starts with: "Arial Unicode MS", else "Arial", each as listed or as
    // the system substitutes it (resolve gives the family a font asked by that name gets), else
    // the first family; -1 for an empty list.
    static int defaultFontIndex(const QStringList &families, const std::function<QString(const QString &)> &resolve);
    // The size shown for the record: its scale applied to the base point size, rounded.
    static int currentFontSize(const WatermarkTextSetting &setting);

    QLabel *m_labText = nullptr;
    QLVTextEdit *m_teText = nullptr;
    QLVBaseButton *m_btnDel = nullptr;
    QLabel *m_labStyle = nullptr;
    QLVSDComboBox *m_cmbFont = nullptr;
    QLVSDComboBox *m_cmbSize = nullptr;
    QColorButton *m_btnColor = nullptr;
    QLVBaseButton *m_btnBold = nullptr;
    QLVBaseButton *m_btnItalic = nullptr;
    QLVBaseButton *m_btnUnderLine = nullptr;
    QLVBaseButton *m_btnDeleteLine = nullptr;
    QLVBaseButton *m_btnVertically = nullptr;

signals:
    void emitUpdateWatermarkText();
    void emitShowTextGestureRect();
    void emitUpdateTextGeometry();
    void emitUpdateTextRotate();

public slots:
    void OnUpdateCtrlsVal();
    void OnUpdateFontSizeVal();
    void OnBtnColor();
    void OnBtnFont(bool checked);
    void OnFontSizeEditFinished();
    void on_m_teText_textChanged();
    void on_m_cmbFont_activated(int index);
    void on_m_cmbSize_activated(int index);
    void on_m_btnDel_clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;

    SharedFields sharedFields() override;
    void recordChanged() override;
    void geometryChanged() override;
    void angleChanged() override;

private:
    void buildForm();
    void connectControls();
    QLVBaseButton *createStyleButton(const QString &name, const QString &image, const QString &tip);
    void measureText();
    void setFontSize(int size);
    void selectFont();
    // Shows n in the size box: the first item reading n, else n appended as the last item.
    void showFontSize(int size);

    std::unique_ptr<WatermarkTextSetting> m_setting;
};
