// The "Files" page: the folders that video recordings, audio recordings and screenshots go to,
// each with a read-only path, "Change" (a folder chooser) and "Open" (the file manager).
#pragma once

#include "ui/frame/QBaseSettingWgt.h"

#include <functional>

class QLabel;
class QLVBaseButton;
class QLVLineEdit;

class QOutputPathSettingWgt : public QBaseSettingWgt {
    Q_OBJECT
public:
    // Asks for a folder (start folder given); empty when the user cancelled. Tests replace it.
    using FolderChooser = std::function<QString(QWidget *parent, const QString &start)>;

    explicit QOutputPathSettingWgt(QWidget *parent = nullptr);

    QString pageTitle() const override;
    void retranslateUi() override;
    void apply() override;
    void relayout() override;

    void setFolderChooser(const FolderChooser &chooser) { m_chooser = chooser; }
    QString videoFolder() const { return m_video; }
    QString audioFolder() const { return m_audio; }
    QString snapshotFolder() const { return m_snapshot; }

    QLabel *m_labVideo = nullptr;
    QLabel *m_labAudio = nullptr;
    QLabel *m_labSnapshot = nullptr;
    QLVLineEdit *m_leVideo = nullptr;
    QLVLineEdit *m_leAudio = nullptr;
    QLVLineEdit *m_leSnapshot = nullptr;
    QLVBaseButton *m_btnVideoSelectPath = nullptr;
    QLVBaseButton *m_btnAudioSelectPath = nullptr;
    QLVBaseButton *m_btnSnapshotSelectPath = nullptr;
    QLVBaseButton *m_btnVideoOpenPath = nullptr;
    QLVBaseButton *m_btnAudioOpenPath = nullptr;
    QLVBaseButton *m_btnSnapshotOpenPath = nullptr;

public slots:
    void ResetDefault() override;
    void on_m_btnVideoSelectPath_clicked() { chooseFolder(m_video, m_leVideo); }
    void on_m_btnAudioSelectPath_clicked() { chooseFolder(m_audio, m_leAudio); }
    void on_m_btnSnapshotSelectPath_clicked() { chooseFolder(m_snapshot, m_leSnapshot); }
    void on_m_btnVideoOpenPath_clicked() { openFolder(m_video); }
    void on_m_btnAudioOpenPath_clicked() { openFolder(m_audio); }
    void on_m_btnSnapshotOpenPath_clicked() { openFolder(m_snapshot); }

private:
    void chooseFolder(QString &folder, QLVLineEdit *field);
    void openFolder(const QString &folder);
    static void showFolder(const QString &folder, QLVLineEdit *field);

    QString m_video;
    QString m_audio;
    QString m_snapshot;
    FolderChooser m_chooser;
};
