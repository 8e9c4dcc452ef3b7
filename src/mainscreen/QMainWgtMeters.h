// The main screen's level meters (system sound and microphone) that the audio panel and the
// webcam toolbar show while no recording runs, and the count of capture threads still running,
// which the exit waits on. The meters capture only while one of them is on the screen: a hidden or
// minimised window closes both sound streams, and showing it opens them again.
#pragma once

#include <QObject>
#include <QPointer>

#include <memory>

class QLVDialog;
class QWidget;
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
    // The meters are wanted again (no recording or library has the devices); they listen once a
    // meter is on the screen.
    void restartLevelMeters();
    void stopLevelMeters();
    // A recording is starting: the meters listen, shown or not, until its own capture runs and
    // stopLevelMeters is called, so that the sound sources have a reader from the countdown on.
    void recordingStarts();
    // The microphone's meter listens while the microphone is ticked, and only then.
    void followMicrophoneSwitch();
    void AddRunningThreadCnt();
    void SubRunningThreadCnt();
    // Returns once every capture thread counted has ended, or after kThreadWaitMs.
    void waitForCaptureThreads();
    // True while the main window or the webcam toolbar, which show the meters, is on the screen.
    bool metersOnScreen() const;
    // The meters are wanted and on the screen, or a recording is starting.
    bool shouldListen() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Opens the meters' capture when they are wanted and on the screen, and closes it otherwise.
    void followScreen();
    void watch(QWidget *window);

    QMainWgt &m_screen;
    QRecordAudioObject *m_pSystemMeter = nullptr; // the main screen's child
    QRecordAudioObject *m_pMicMeter = nullptr; // the main screen's child
    int m_nRunningThreads = 0;
    bool m_wanted = false;
    QPointer<QWidget> m_watchedToolbar;
    std::unique_ptr<QLVDialog> m_pWaitDlg; // while the exit waits for the capture threads
};
