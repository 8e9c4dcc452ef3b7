// The quality preset of an encoder panel: "High Quality", "Custom" or "Small Size" as three
// radio buttons whose ids are the FormatSetModel values.
#pragma once

#include "format/MediaDefInfo.h"
#include "ui/frame/QLVFrameWindows.h"

class QButtonGroup;
class QLabel;
class QLVRadioButton;

class QSingleQualityWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QSingleQualityWgt(QWidget *parent = nullptr);

    FormatSetModel currentModel() const { return m_currentModel; }
    // Checks the preset's button when there is one (an unknown id only changes the model) and,
    // unless silent, tells the panel.
    void selectModel(FormatSetModel model, bool silent);
    QLVRadioButton *button(FormatSetModel model) const;
    void retranslateUi();
    void relayout() override;

signals:
    void emitSetModelChange(FormatSetModel model);

public slots:
    void OnRadioChange(int index);

private:
    QLabel *m_labQuality = nullptr;
    QLVRadioButton *m_radioCustom = nullptr;
    QLVRadioButton *m_radioHigh = nullptr;
    QLVRadioButton *m_radioSamll = nullptr;
    QButtonGroup *m_group = nullptr;
    FormatSetModel m_currentModel = FormatSetCustom;
};
