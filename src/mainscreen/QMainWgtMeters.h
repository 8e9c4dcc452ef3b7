// The main screen's level meters (system sound and microphone) that the audio panel and the
// webcam toolbar show while no recording runs, and the count of capture threads still running,
// which the exit waits on.
#pragma once

#include <QObject>

#include <memory>

class QLVDialog;
class QMainWgt;
class QRecordAudioObject;

class QMainWgtMeters : public QObject {
    friend class QMainWgt;
    friend class QMainWgtWebcam;

public:
    // Capture threads still running this long after the exit asked them to stop are left behind
    // (and logged), so a stuck device cannot hang the exit.
    static constexpr int kThreadWaitMs = 5000;

    // Makes both meters (the main screen's children, wired to the audio panel) and starts them.
    explicit QMainWgtMeters(QMainWgt &screen);
    ~QMainWgtMeters() override;

    int runningThreadCount() const { return m_nRunningThreads; }
    void restartLevelMeters();
    void stopLevelMeters();
    // The microphone's meter listens while the microphone is ticked, and only then.
    void followMicrophoneSwitch();
    void AddRunningThreadCnt();
    void SubRunningThreadCnt();
    // Returns once every capture thread counted has ended, or after kThreadWaitMs.
    void waitForCaptureThreads();

private:
    QMainWgt &m_screen;
    QRecordAudioObject *m_pSystemMeter = nullptr; // the main screen's child
    QRecordAudioObject *m_pMicMeter = nullptr; // the main screen's child
    int m_nRunningThreads = 0;
    std::unique_ptr<QLVDialog> m_pWaitDlg; // while the exit waits for the capture threads
};
