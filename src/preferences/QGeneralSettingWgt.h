// The "General" page: automatic update checks, launch at log-in, logging, what closing the main
// panel does, resetting the "Don't remind me" notices, the recording switches and the format of
// screenshot files. apply announces the three switches that act at once by signals, and only
// when their value changed.
#pragma once

#include "ui/frame/QBaseSettingWgt.h"

class QLabel;
class QLVBaseButton;
class QLVCheckBox;
class QLVSDComboBox;

class QGeneralSettingWgt : public QBaseSettingWgt {
    Q_OBJECT
public:
    explicit QGeneralSettingWgt(QWidget *parent = nullptr);

    QString pageTitle() const override;
    void retranslateUi() override;
    void apply() override;
    void relayout() override;

    QLVCheckBox *m_chkAutoUpdate = nullptr;
    QLVCheckBox *m_chkAutoStart = nullptr; // "Run the program automatically after the computer starts"
    QLVCheckBox *m_chkLog = nullptr;
    QLVCheckBox *m_chkLaunch = nullptr; // never shown
    QLVCheckBox *m_chkAdmin = nullptr; // never shown
    QLVCheckBox *m_chkCountdown = nullptr;
    QLVCheckBox *m_chkBoundary = nullptr;
    QLVCheckBox *m_chkHideWebcam = nullptr;
    QLVCheckBox *m_chkHideToolbar = nullptr;
    QLVCheckBox *m_chkHistory = nullptr;
    QLVCheckBox *m_chkExcludeToolbar = nullptr;
    QLVSDComboBox *m_cmbClose = nullptr;
    QLVSDComboBox *m_cmbSnapshotFormat = nullptr;
    QLVSDComboBox *m_cmbLanguage = nullptr;
    QLVBaseButton *m_btnResetWarning = nullptr;
    QLabel *m_labClose = nullptr;
    QLabel *m_labSnapshotFormat = nullptr;
    QLabel *m_labLanguage = nullptr;
    QLabel *m_labReset = nullptr;
    QLabel *m_labBasic = nullptr;
    QLabel *m_labRecording = nullptr;

signals:
    void emitAutoUpdateChanged(bool on);
    void emitAutoStartChanged(bool on);
    void sigShowLogChanged(bool on);

public slots:
    void ResetDefault() override;
    void OnResetWarnings() { m_bResetWarnings = true; }
    void on_m_cmbClose_currentIndexChanged(const QString &text);

private:
    QLVCheckBox *makeCheckBox(const char *name);
    QLVSDComboBox *makeComboBox(const char *name);
    QLabel *makeLabel(const char *name, int pixelSize);
    void load();

    bool m_bResetWarnings = false;
};
