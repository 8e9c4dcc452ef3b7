// The auto-stop rule's editor: when a recording stops by itself (after a length or at a stop
// time) and what follows. It fills its controls from the user's rule or the one-off rule,
// checks the input and writes it back to the settings object.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

class AutoStopSetting;
class QLabel;
class QLVCheckBox;
class QLVDateTimeEdit;
class QLVSDComboBox;
class QLVTimeEdit;

class QAutoStopWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QAutoStopWgt(bool oneOff, QWidget *parent = nullptr);

    void loadSettings();
    // False, after a message box, when the rule is on and its length or stop time is invalid.
    bool apply();
    void setRepeatHidden(bool hidden);
    bool isRepeatHidden() const { return m_repeatHidden; }

    void relayout() override;

    QLVCheckBox *m_chkAutoStop;
    QLabel *m_labCondition;
    QLVSDComboBox *m_cmbCondition;
    QLabel *m_labLength;
    QLVTimeEdit *m_deLength;
    QLabel *m_labStopTime;
    QLVDateTimeEdit *m_deStopTime;
    QLabel *m_labComplete;
    QLVSDComboBox *m_cmbComplete;
    QLabel *m_labRepeat;
    QLVSDComboBox *m_cmbRepeat;

public slots:
    void OnSetCtrlsEnabled(bool bIsAuto);
    void OnConditionChanged(int nIdx);

private slots:
    // The user's own choice in the condition box: the usage event, then the rows.
    void OnConditionActivated(int nIdx);

private:
    void setUpControls();
    // The rule this editor edits: the one-off rule in one-off mode while it is active.
    AutoStopSetting *rule() const;

    bool m_repeatHidden = false;
    bool m_oneOff;
    QString m_appTitle;
};
