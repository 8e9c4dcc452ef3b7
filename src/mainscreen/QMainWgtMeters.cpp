// The main screen's level meters and the count of its capture threads: the meters listen while
// the screen is idle and shown, and rest while a recording or the library has the devices or no
// meter is on the screen; the exit waits for every capture thread counted, at most kThreadWaitMs.
#include "mainscreen/QMainWgtMeters.h"

#include "mainscreen/QMainWgt.h"

#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QMainWgtWebcam.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "record/QRecordAudioObject.h"
#include "ui/frame/QLVFrameWindows.h"
#include "webcam/QCameraToolbarWgt.h"

#include <QEvent>
#include <QTimer>

QMainWgtMeters::QMainWgtMeters(QMainWgt &screen)
    : m_screen(screen)
{
    SelectRecordInputWgt *panel = m_screen.m_pInputPanel;
    m_pSystemMeter = new QRecordAudioObject(QRecordAudioObject::SystemSound, &m_screen);
    connect(m_pSystemMeter, &QRecordAudioObject::emitVolume, panel, &SelectRecordInputWgt::systemAudioVolume);
    m_pMicMeter = new QRecordAudioObject(QRecordAudioObject::Microphone, &m_screen);
    connect(m_pMicMeter, &QRecordAudioObject::emitVolume, panel, &SelectRecordInputWgt::MicrophoneAudioVolume);
    // The devices changed (another microphone, another default output): the meters start again on
    // the current defaults, if they listen at all. The new output's monitor then has a reader from
    // the moment it became the default, and the next recording hears it at once.
    connect(panel, &SelectRecordInputWgt::emitMicDeviceChange, this, [this](bool) {
        m_pSystemMeter->stop();
        m_pMicMeter->stop();
        followScreen();
    });
    for (QRecordAudioObject *meter : { m_pSystemMeter, m_pMicMeter }) {
        connect(meter, &QRecordAudioObject::sigAudioRecordObjectStart, this, &QMainWgtMeters::AddRunningThreadCnt);
        connect(meter, &QRecordAudioObject::sigAudioRecordObjectFinished, this, &QMainWgtMeters::SubRunningThreadCnt);
        meter->setMeteringEnabled(true);
        meter->setLevelMeterOnly(true);
    }
    watch(m_screen.m_pMainWindow);
    restartLevelMeters();
}

QMainWgtMeters::~QMainWgtMeters() = default;

void QMainWgtMeters::restartLevelMeters()
{
    m_wanted = true;
    followScreen();
    if (m_screen.m_pInputPanel)
        m_screen.m_pInputPanel->setDeviceRefreshActive(true);
}

void QMainWgtMeters::stopLevelMeters()
{
    m_wanted = false;
    m_pSystemMeter->stop();
    m_pMicMeter->stop();
    if (m_screen.m_pInputPanel)
        m_screen.m_pInputPanel->setDeviceRefreshActive(false);
}

void QMainWgtMeters::followMicrophoneSwitch()
{
    const QProjectSetting *s = currentProjectSetting();
    if (shouldListen() && s && s->record.bMicAudio)
        m_pMicMeter->start();
    else
        m_pMicMeter->askToStop();
}

bool QMainWgtMeters::metersOnScreen() const
{
    const auto shown = [](const QWidget *window) {
        return window && window->isVisible() && !(window->windowState() & Qt::WindowMinimized);
    };
    // A main screen in no window of the program's own (a test's) counts as shown.
    return !m_screen.m_pMainWindow || shown(m_screen.m_pMainWindow)
        || (m_screen.m_webcam && shown(m_screen.cameraToolbar()));
}

bool QMainWgtMeters::shouldListen() const
{
    // While a recording starts the sources are read before its own capture opens: a source that
    // no one reads with a short latency can be rendered up to seconds ahead, and a reader that
    // joins then hears nothing until that has played.
    return m_wanted && (metersOnScreen() || m_screen.isRecording());
}

void QMainWgtMeters::recordingStarts()
{
    followScreen();
}

void QMainWgtMeters::followScreen()
{
    QWidget *toolbar = m_screen.m_webcam ? m_screen.cameraToolbar() : nullptr;
    if (toolbar && m_watchedToolbar != toolbar) {
        m_watchedToolbar = toolbar;
        watch(toolbar);
    }
    // Closing only asks the capture threads to end: a hidden window never waits for the server.
    if (shouldListen())
        m_pSystemMeter->start();
    else
        m_pSystemMeter->askToStop();
    followMicrophoneSwitch();
}

void QMainWgtMeters::watch(QWidget *window)
{
    if (window)
        window->installEventFilter(this);
}

bool QMainWgtMeters::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Looked at once the event has done its work: a window is visible or minimised only then.
    if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::WindowStateChange)
        QTimer::singleShot(0, this, [this] {
            if (!m_screen.m_bTearingDown)
                followScreen();
        });
    return QObject::eventFilter(watched, event);
}

// The capture threads report their end by queued signals, so their count falls only while an
// event loop runs. A device that never lets its thread end must not hang the exit: after
// kThreadWaitMs the loop ends anyway and the threads still counted are logged.
void QMainWgtMeters::waitForCaptureThreads()
{
    if (m_nRunningThreads <= 0)
        return;
    // At the exit, within what is left of its one bound; the threads still running then are left
    // to the process's end.
    const int waitMs = exitWaitMs(kThreadWaitMs);
    if (waitMs <= 0) {
        writeLog("[UI] %d capture thread(s) still running at the end of the exit's wait; exiting without them",
            m_nRunningThreads);
        leaveWorkAtExit();
        return;
    }
    m_pWaitDlg = std::make_unique<QLVDialog>(nullptr);
    m_pWaitDlg->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_pWaitDlg->setAttribute(Qt::WA_TranslucentBackground);
    m_pWaitDlg->setBackgroundColor(Qt::transparent);
    m_pWaitDlg->resize(80, 80);
    QTimer::singleShot(waitMs, Qt::PreciseTimer, m_pWaitDlg.get(), &QDialog::reject);
    m_pWaitDlg->exec();
    m_pWaitDlg.reset();
    if (m_nRunningThreads > 0) {
        writeLog(
            "[UI] %d capture thread(s) still running after %d ms; exiting without them", m_nRunningThreads, waitMs);
        if (exitBegun())
            leaveWorkAtExit();
    }
}

void QMainWgtMeters::AddRunningThreadCnt()
{
    ++m_nRunningThreads;
}

void QMainWgtMeters::SubRunningThreadCnt()
{
    --m_nRunningThreads;
    if (m_nRunningThreads < 1 && m_pWaitDlg)
        m_pWaitDlg->accept();
}
