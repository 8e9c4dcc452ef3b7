// The main screen's level meters and the count of its capture threads: the meters listen while
// the screen is idle and rest while a recording or the library has the devices; the exit waits
// for every capture thread counted, at most kThreadWaitMs.
#include "mainscreen/QMainWgtMeters.h"

#include "mainscreen/QMainWgt.h"

#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "record/QRecordAudioObject.h"
#include "ui/frame/QLVFrameWindows.h"

#include <QTimer>

QMainWgtMeters::QMainWgtMeters(QMainWgt &screen)
    : m_screen(screen)
{
    SelectRecordInputWgt *panel = m_screen.m_pInputPanel;
    m_pSystemMeter = new QRecordAudioObject(QRecordAudioObject::SystemSound, &m_screen);
    connect(m_pSystemMeter, &QRecordAudioObject::emitVolume, panel, &SelectRecordInputWgt::systemAudioVolume);
    m_pMicMeter = new QRecordAudioObject(QRecordAudioObject::Microphone, &m_screen);
    connect(m_pMicMeter, &QRecordAudioObject::emitVolume, panel, &SelectRecordInputWgt::MicrophoneAudioVolume);
    connect(panel, &SelectRecordInputWgt::emitMicDeviceChange, m_pMicMeter, &QRecordAudioObject::resetRecorder);
    for (QRecordAudioObject *meter : { m_pSystemMeter, m_pMicMeter }) {
        connect(meter, &QRecordAudioObject::sigAudioRecordObjectStart, this, &QMainWgtMeters::AddRunningThreadCnt);
        connect(meter, &QRecordAudioObject::sigAudioRecordObjectFinished, this, &QMainWgtMeters::SubRunningThreadCnt);
        meter->setMeteringEnabled(true);
        meter->setLevelMeterOnly(true);
    }
    restartLevelMeters();
}

QMainWgtMeters::~QMainWgtMeters() = default;

void QMainWgtMeters::restartLevelMeters()
{
    m_pSystemMeter->start();
    followMicrophoneSwitch();
    if (m_screen.m_pInputPanel)
        m_screen.m_pInputPanel->setDeviceRefreshActive(true);
}

void QMainWgtMeters::stopLevelMeters()
{
    m_pSystemMeter->stop();
    m_pMicMeter->stop();
    if (m_screen.m_pInputPanel)
        m_screen.m_pInputPanel->setDeviceRefreshActive(false);
}

void QMainWgtMeters::followMicrophoneSwitch()
{
    const QProjectSetting *s = currentProjectSetting();
    if (s && s->record.bMicAudio)
        m_pMicMeter->start();
    else
        m_pMicMeter->stop();
}

// The capture threads report their end by queued signals, so their count falls only while an
// event loop runs. A device that never lets its thread end must not hang the exit: after
// kThreadWaitMs the loop ends anyway and the threads still counted are logged.
void QMainWgtMeters::waitForCaptureThreads()
{
    if (m_nRunningThreads <= 0)
        return;
    m_pWaitDlg = std::make_unique<QLVDialog>(nullptr);
    m_pWaitDlg->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    m_pWaitDlg->setAttribute(Qt::WA_TranslucentBackground);
    m_pWaitDlg->setBackgroundColor(Qt::transparent);
    m_pWaitDlg->resize(80, 80);
    QTimer::singleShot(kThreadWaitMs, Qt::PreciseTimer, m_pWaitDlg.get(), &QDialog::reject);
    m_pWaitDlg->exec();
    m_pWaitDlg.reset();
    if (m_nRunningThreads > 0)
        writeLog("[UI] %d capture thread(s) still running after %d ms; exiting without them", m_nRunningThreads,
            kThreadWaitMs);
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
