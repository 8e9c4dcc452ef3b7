/*
 * Shows the switches, volume sliders, level meters and microphone list for system sound and
 * microphone, and passes the user's choices on to the recording settings and an audio device
 * object. The on and off states live in the settings and are read afresh through record();
 * volumes, mutes and the default recorder come from the device object. Timer ticks and queued
 * device notices both lead to RefreshRecDevTimer, which either updates the sliders or rebuilds the
 * list and signals the result. Raw sound levels arrive through two slots of their own and are
 * smoothed before they reach the meters.
 */
#include "mainscreen/SelectRecordInputWgt.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "platform/AudioDeviceEnumerator.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/controls/QLumpProgress.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kRefreshIntervalMs = 200;
// The raw levels of the audio objects are 32 (system) and 64 (microphone) times a percentage.
constexpr int kSystemRawPerPercent = 32;
constexpr int kMicRawPerPercent = 64;
constexpr int kColumnWidth = 160;
constexpr int kMicColumnX = 170;
const QColor kColumnColor(49, 49, 49);

// Moves the meter an eighth of the way to the new level at each call. A steady raw 3200 at 32 per
// percent is 100: from 0 the meter goes to 100 / 8 = 12, then to (84 + 100) / 8 = 23. The division
// drops fractions, so levels 1 to 7 cannot lift a meter from 0 by themselves; raiseToOne shows
// them as 1.
int smoothed(int previous, int raw, int rawPerPercent, bool raiseToOne)
{
    const int x = raw / rawPerPercent;
    // The test is on the quotient: raw -31 at 32 per percent gives 0 and lets the meter fade,
    // while -32 gives -1 and clears it at once.
    if (x < 0)
        return 0;
    const int capped = std::min(x, 100);
    int level = (7 * previous + capped) / 8;
    if (raiseToOne && level == 0 && capped != 0)
        level = 1;
    return level;
}

} // namespace

SelectRecordInputWgt::SelectRecordInputWgt(QWidget *parent)
    : SelectRecordInputWgt(parent, createAudioDeviceEnumerator())
{
}

SelectRecordInputWgt::SelectRecordInputWgt(QWidget *parent, std::unique_ptr<AudioDeviceEnumerator> devices)
    : QLVWidget(parent)
{
    // Qt needs the type registered by name before a queued connection can carry it as a signal
    // argument.
    qRegisterMetaType<MicCmbListInfo>("MicCmbListInfo");
    setObjectName(QStringLiteral("SelectRecordInputWgt"));
    resize(583, 141);
    setResizeEdges(0);
    // The controls must exist before rebuildMicList() fills the microphone box, and the device
    // object must be in place before it is asked for its inputs.
    build();
    m_pAudioDevices = std::move(devices);
    rebuildMicList();
    m_pRefreshTimer = new QTimer(this);
    connect(m_pRefreshTimer, &QTimer::timeout, this, &SelectRecordInputWgt::RefreshRecDevTimer);
    // A device object that tells of its changes is followed by them; only one that cannot is
    // asked on a timer, which would wake the program several times a second for nothing.
    m_bDevicesTell = m_pAudioDevices && m_pAudioDevices->setChangeCallback([this] {
        // Queued, so the refresh runs in the panel's own thread and not inside the device object's
        // callback.
        QMetaObject::invokeMethod(this, &SelectRecordInputWgt::OnDevicesChanged, Qt::QueuedConnection);
    });
    // Comes after m_bDevicesTell is known, since that decides between the timer and a single
    // catch-up refresh.
    setDeviceRefreshActive(true);
    retranslateUi();
}

SelectRecordInputWgt::~SelectRecordInputWgt()
{
    // The callback captures this, so it is taken back before the panel goes. Calls already queued
    // are dropped by Qt together with the receiver.
    if (m_pAudioDevices)
        m_pAudioDevices->setChangeCallback({});
    m_pRefreshTimer->stop();
}

void SelectRecordInputWgt::OnDevicesChanged()
{
    // A notice that comes while the refresh rests is not stored; setDeviceRefreshActive()
    // refreshes once on waking instead.
    if (m_bRefreshActive)
        RefreshRecDevTimer();
}

// Null while there is no current project setting, which callers treat as both sources off. The
// pointer leads into that setting, so it is fetched on each use and not kept.
RecordSetting *SelectRecordInputWgt::record() const
{
    QProjectSetting *settings = currentProjectSetting();
    return settings ? &settings->record : nullptr;
}

void SelectRecordInputWgt::build()
{
    RecordSetting *rec = record();
    const bool systemOn = rec && rec->bSystemAudio;
    const bool micOn = rec && rec->bMicAudio;

    m_btnSystemAudio = new QLVBaseButton(this);
    m_btnMicDevice = new QLVBaseButton(this);
    m_btnDevice = new QLVBaseButton(this);
    m_btnDevice->hide();
    m_btnSwitchSystem = new QLVCheckBox(this);
    m_btnSwitchMic = new QLVCheckBox(this);
    connect(m_btnSystemAudio, &QLVBaseButton::clicked, this, &SelectRecordInputWgt::OnBtnSystemAudio);
    connect(m_btnSwitchSystem, &QLVCheckBox::clicked, this, &SelectRecordInputWgt::OnBtnSystemAudio);
    connect(m_btnMicDevice, &QLVBaseButton::clicked, this, &SelectRecordInputWgt::OnBtnMicAudio);
    connect(m_btnSwitchMic, &QLVCheckBox::clicked, this, &SelectRecordInputWgt::OnBtnMicAudio);

    for (QLumpProgress **meter : { &m_SystemVolumePro, &m_MicVolumePro }) {
        *meter = new QLumpProgress(this);
        (*meter)->setOrientation(Qt::Vertical);
        (*meter)->setBottomImage(imagePath("lunp_bottom.png"));
        (*meter)->setTopImage(imagePath("lunp_top.png"));
        (*meter)->setSpacing(1);
        (*meter)->setValue(0);
        (*meter)->setFixedHeight(36);
    }
    styleCheckBox1(m_btnSwitchSystem);
    styleCheckBox1(m_btnSwitchMic);
    m_btnSwitchSystem->setChecked(systemOn);
    m_btnSwitchMic->setChecked(micOn);

    m_sliderSysVolume = new QSliderDisabled(this);
    m_sliderVolume = new QSliderDisabled(this);
    m_cmbMicDevice = new QLVComboBox(this);
    m_cmbSystemAudio = new QLVComboBox(this);
    // These two touch the sliders and combo boxes as well as the buttons, so they can run only
    // once those are created.
    SystemAudioChange();
    MicAudioChange();
    setupSlider(m_sliderSysVolume, systemOn);
    setupSlider(m_sliderVolume, micOn);

    styleMainComboBox(m_cmbMicDevice, 128, 22);
    m_cmbMicDevice->setMaxVisibleItems(20);
    setWidgetFont(m_cmbMicDevice, 12);
    // activated comes from a choice by the user, not from setCurrentIndex(), so rebuilding the
    // list does not lead back into MicDeviceChange().
    connect(m_cmbMicDevice, QOverload<int>::of(&QComboBox::activated), this, &SelectRecordInputWgt::MicDeviceChange);
    styleMainComboBox(m_cmbSystemAudio, 128, 22);
    m_cmbSystemAudio->addItem(tr("System Audio"));

    m_labSystemAudio = new QLabel(tr("System Audio"), this);
    m_labMicDevice = new QLabel(tr("No Mic Device"), this);
    for (QLabel *label : { m_labSystemAudio, m_labMicDevice }) {
        setWidgetFont(label, 12);
        setWidgetColor(label, QPalette::WindowText, QColor(153, 153, 153));
        label->adjustSize();
        label->hide();
    }
}

void SelectRecordInputWgt::setupSlider(QSliderDisabled *slider, bool on)
{
    slider->setBottomImage(imagePath("slider_bottom.png"));
    slider->setTopImage(imagePath(on ? "slider_top.png" : "slider_top_dis.png"));
    slider->setHandleImage(imagePath("slider_btn.png"));
    slider->setFormat(QString());
    slider->setEnabled(on);
    slider->resize(128, 22);
    slider->setGrooveMargins(5, 0);
    connect(slider, &QLVBaseSlider::sendProgressValue, this, &SelectRecordInputWgt::recorderVulumeChange);
}

void SelectRecordInputWgt::retranslateUi()
{
    RecordSetting *rec = record();
    const QString system = rec && rec->bSystemAudio ? tr("System Audio On") : tr("System Audio Off");
    const QString mic = rec && rec->bMicAudio ? tr("Microphone Audio On") : tr("Microphone Audio Off");
    m_btnSystemAudio->setToolTip(system);
    m_btnSwitchSystem->setToolTip(system);
    m_btnMicDevice->setToolTip(mic);
    m_btnSwitchMic->setToolTip(mic);
}

void SelectRecordInputWgt::setDeviceRefreshActive(bool active)
{
    // Only a step from resting to active needs the catch-up, and only with a device object that
    // tells of changes; otherwise the timer gets there within 200 ms.
    const bool catchUp = active && !m_bRefreshActive && m_bDevicesTell;
    m_bRefreshActive = active;
    if (active && !m_bDevicesTell)
        m_pRefreshTimer->start(kRefreshIntervalMs);
    else
        m_pRefreshTimer->stop();
    // What changed while the refresh rested.
    if (catchUp)
        RefreshRecDevTimer();
}

// Gives 100 when there is no device object, no sound device or no readable volume, so an unknown
// volume does not look like silence. The volume is checked before the mute: a device at 55 that is
// muted gives 0, but an unreadable one gives 100 even if muted.
double SelectRecordInputWgt::systemVolumePercent() const
{
    int device = 0, input = 0;
    if (!m_pAudioDevices || m_pAudioDevices->getSystemSoundDevice(&device, &input) < 0)
        return 100.0;
    const int volume = m_pAudioDevices->getSystemVolume(device, input);
    if (volume < 0)
        return 100.0;
    if (m_pAudioDevices->getSystemMute(device, input) == 1)
        return 0.0;
    return volume;
}

void SelectRecordInputWgt::setSystemSwitchChecked(bool checked)
{
    // Blocked signals mean that only the picture of the switch changes; the setting is neither
    // flipped nor saved from here.
    const QSignalBlocker blocker(m_btnSwitchSystem);
    m_btnSwitchSystem->setChecked(checked);
}

void SelectRecordInputWgt::setMicSwitchChecked(bool checked)
{
    const QSignalBlocker blocker(m_btnSwitchMic);
    m_btnSwitchMic->setChecked(checked);
}

// Sets the microphone to a given state where OnBtnMicAudio() flips it, and does not emit
// emitVolumeDeviceStateChanged. The setting is stored first because MicAudioChange() reads the
// state back from it.
void SelectRecordInputWgt::setMicrophoneAudio(bool on)
{
    if (RecordSetting *rec = record()) {
        rec->bMicAudio = on;
        saveProjectSettingSoon();
    }
    m_btnMicDevice->setToolTip(on ? tr("Microphone Audio On") : tr("Microphone Audio Off"));
    MicAudioChange();
    if (m_btnSwitchMic->isChecked() != on)
        setMicSwitchChecked(on);
}

// Any level from 1 percent up shows at least 1: raw 96 is 3 percent, which from 0 would round down
// to 0 and is raised to 1.
int SelectRecordInputWgt::nextSystemLevel(int previous, int raw)
{
    return smoothed(previous, raw, kSystemRawPerPercent, true);
}

// Without the raise, a meter at 0 stays there until the level reaches 8 percent, raw 512, where 8
// / 8 gives 1.
int SelectRecordInputWgt::nextMicLevel(int previous, int raw)
{
    return smoothed(previous, raw, kMicRawPerPercent, false);
}

// Serves both the picture button and the switch. It flips the stored setting and does not read the
// state of the control that was clicked, so the setting stays the one source for both.
void SelectRecordInputWgt::OnBtnSystemAudio()
{
    RecordSetting *rec = record();
    if (!rec)
        return;
    rec->bSystemAudio = !rec->bSystemAudio;
    saveProjectSettingSoon();
    m_btnSystemAudio->setToolTip(rec->bSystemAudio ? tr("System Audio On") : tr("System Audio Off"));
    SystemAudioChange();
    // A clicked switch has already changed itself; for another caller it is brought into line
    // here.
    if (sender() != m_btnSwitchSystem)
        setSystemSwitchChecked(rec->bSystemAudio);
    emit emitVolumeDeviceStateChanged();
}

void SelectRecordInputWgt::OnBtnMicAudio()
{
    RecordSetting *rec = record();
    if (!rec)
        return;
    rec->bMicAudio = !rec->bMicAudio;
    saveProjectSettingSoon();
    m_btnMicDevice->setToolTip(rec->bMicAudio ? tr("Microphone Audio On") : tr("Microphone Audio Off"));
    MicAudioChange();
    if (sender() != m_btnSwitchMic)
        setMicSwitchChecked(rec->bMicAudio);
    emit emitVolumeDeviceStateChanged();
}

// Brings button, slider and combo box into line with the stored setting, so the setting must be
// changed before the call. refreshRecordVolume() may disable the slider again when the device has
// no readable volume.
void SelectRecordInputWgt::SystemAudioChange()
{
    RecordSetting *rec = record();
    const bool on = rec && rec->bSystemAudio;
    m_btnSystemAudio->setImagePath(imagePath(on ? "btn_system_on.png" : "btn_system_off.png"));
    m_btnSystemAudio->resize(50, 40); // one state of the image strip
    m_sliderSysVolume->setEnabled(on);
    m_cmbSystemAudio->setEnabled(on);
    m_btnSystemAudio->update();
}

void SelectRecordInputWgt::MicAudioChange()
{
    RecordSetting *rec = record();
    const bool on = rec && rec->bMicAudio;
    m_btnMicDevice->setImagePath(imagePath(on ? "btn_mic_on.png" : "btn_mic_off.png"));
    m_btnMicDevice->resize(50, 40);
    m_sliderVolume->setEnabled(on);
    m_cmbMicDevice->setEnabled(on);
    m_btnMicDevice->update();
}

// Lists each input of each device and selects the default recorder. The microphone counts as
// usable only if that default is among the entries; other inputs alone do not make it so.
void SelectRecordInputWgt::rebuildMicList()
{
    m_cmbMicDevice->clear();
    int selected = -1;
    if (m_pAudioDevices) {
        const int devices = m_pAudioDevices->deviceCount();
        int defaultDevice = -1, defaultInput = -1;
        const int found = m_pAudioDevices->getDefaultRecorder(&defaultDevice, &defaultInput);
        for (int i = 0; i < devices; ++i) {
            QString deviceName = m_pAudioDevices->deviceName(i);
            if (deviceName.isEmpty())
                deviceName = tr("Noname Device");
            const int inputs = m_pAudioDevices->inputCount(i);
            for (int j = 0; j < inputs; ++j) {
                QString inputName = m_pAudioDevices->inputName(i, j);
                if (inputName.isEmpty())
                    inputName = tr("Noname Recorder");
                // The count before adding is the index the new entry will get. If device 0 has two
                // inputs and the default is input 0 of device 1, the count is 2 and so is the
                // selected index.
                if (found == 0 && i == defaultDevice && j == defaultInput)
                    selected = m_cmbMicDevice->count();
                m_cmbMicDevice->addItem(
                    inputName + QStringLiteral(" (") + deviceName + QStringLiteral(")"), micCode(i, j));
            }
        }
        // Qt selects the first entry added to an empty box by itself; this replaces that with the
        // default recorder, or with no selection at -1.
        m_cmbMicDevice->setCurrentIndex(selected);
    }
    if (RecordSetting *rec = record()) {
        rec->bSystemAudioUsable = true;
        rec->bMicAudioUsable = selected != -1;
    }
    if (QProjectSetting *settings = currentProjectSetting()) {
        settings->bSystemSoundAvailable = true;
        settings->bMicrophoneAvailable = selected != -1;
    }
    // Counted before the placeholder goes in, so the flag speaks of real microphones only.
    m_bMicrophonesListed = m_cmbMicDevice->count() > 0;
    if (!m_bMicrophonesListed)
        m_cmbMicDevice->addItem(tr("No Mic Device"), 0);
    refreshRecordVolume();
}

// Reads both sources back from the device into the sliders and emits one volume for those that are
// switched on. The system sound is shown second, so it wins: with the microphone at 40 and the
// system at 70, both on, 70 is emitted. With neither on and readable, nothing is emitted.
void SelectRecordInputWgt::refreshRecordVolume()
{
    if (!m_pAudioDevices)
        return;
    RecordSetting *rec = record();
    int value = -1;
    // One source's slider: the device's volume, 0 while muted, 100 and disabled when unknown.
    const auto show = [&](QSliderDisabled *slider, bool found, int volume, int mute, bool on) {
        // No device at all shows as 0, unlike a device whose volume cannot be read, which shows as
        // 100.
        if (!found) {
            slider->setValue(0);
            slider->setEnabled(false);
            return;
        }
        if (volume < 0) {
            slider->setValue(100);
            slider->setEnabled(false);
            return;
        }
        slider->setValue(mute == 1 ? 0 : volume);
        slider->setEnabled(on);
        if (on)
            value = volume;
    };
    int device = 0, input = 0;
    bool found = m_pAudioDevices->getDefaultRecorder(&device, &input) >= 0;
    show(m_sliderVolume, found, found ? m_pAudioDevices->getMicVolume(device, input) : -1,
        found ? m_pAudioDevices->getMicMute(device, input) : 0, rec && rec->bMicAudio);
    found = m_pAudioDevices->getSystemSoundDevice(&device, &input) >= 0;
    show(m_sliderSysVolume, found, found ? m_pAudioDevices->getSystemVolume(device, input) : -1,
        found ? m_pAudioDevices->getSystemMute(device, input) : 0, rec && rec->bSystemAudio);
    if (value >= 0)
        emit emitSetVolumeValue(value);
}

// Both sliders share this slot and sender() tells them apart, so a direct call from outside a
// signal changes nothing.
void SelectRecordInputWgt::recorderVulumeChange(double value)
{
    if (sender() == m_sliderVolume)
        writeVolume(true, value);
    else if (sender() == m_sliderSysVolume)
        writeVolume(false, value);
}

// Takes a fraction and rounds it to a whole percentage: 0.375 becomes 37.5 + 0.5 = 38. The
// microphone written to is the one chosen in the box, while the system device is looked up at each
// call.
void SelectRecordInputWgt::writeVolume(bool microphone, double value)
{
    if (!m_pAudioDevices)
        return;
    const int volume = int(value * 100 + 0.5);
    if (microphone) {
        const int code = m_cmbMicDevice->currentData().toInt();
        // Undoes micCode(): 65538 is device 1 (65538 >> 16) and input 2 (the low 16 bits).
        const int device = code >> 16, input = code & 0xFFFF;
        // Unmuting goes with each volume change, otherwise refreshRecordVolume() would put the
        // slider of a muted device back to 0.
        m_pAudioDevices->setMicMute(device, input, 0);
        m_pAudioDevices->setMicVolume(device, input, volume);
        return;
    }
    int device = 0, input = 0;
    if (m_pAudioDevices->getSystemSoundDevice(&device, &input) < 0)
        return;
    m_pAudioDevices->setSystemMute(device, input, 0);
    m_pAudioDevices->setSystemVolume(device, input, volume);
}

// One value for whichever source is on: the microphone comes first, the system sound is set only
// when the microphone is off, and with both off the value is dropped.
void SelectRecordInputWgt::OnRecorderVolumeChange(double value)
{
    RecordSetting *rec = record();
    if (rec && rec->bMicAudio)
        writeVolume(true, value);
    else if (rec && rec->bSystemAudio)
        writeVolume(false, value);
}

// Makes the chosen input the default recorder, then rebuilds the list from the device, so the box
// shows the default that is really in force and not just the click.
void SelectRecordInputWgt::MicDeviceChange(int index)
{
    const int code = m_cmbMicDevice->itemData(index).toInt();
    if (m_pAudioDevices)
        m_pAudioDevices->setDefaultRecorder(code >> 16, code & 0xFFFF);
    rebuildMicList();
    RecordSetting *rec = record();
    emit emitMicDeviceChange(rec && rec->bMicAudio);
    OnSendMicDeviceList();
}

// Does the light work when nothing has changed: volumes only, then out. A changed device list or a
// different default recorder leads to the full rebuild and the two signals. The rebuild refreshes
// the volumes itself, so the first branch does not.
void SelectRecordInputWgt::RefreshRecDevTimer()
{
    if (!m_pAudioDevices)
        return;
    RecordSetting *rec = record();
    const bool micOn = rec && rec->bMicAudio;
    if (m_pAudioDevices->isDeviceListChanged()) {
        m_pAudioDevices->acknowledgeDeviceListChange();
    } else {
        refreshRecordVolume();
        int device = 0, input = 0;
        if (m_pAudioDevices->getDefaultRecorder(&device, &input) < 0) {
            // None of the listed microphones is the default: none is chosen. With none listed at
            // all, the box keeps saying so.
            if (m_bMicrophonesListed)
                m_cmbMicDevice->setCurrentIndex(-1);
            return;
        }
        // An empty selection has no data and reads as 0, the same as micCode(0, 0). Without the
        // index test, a default at device 0, input 0 would look already selected and the box would
        // stay empty.
        if (m_cmbMicDevice->currentIndex() >= 0 && m_cmbMicDevice->currentData().toInt() == micCode(device, input))
            return;
    }
    rebuildMicList();
    emit emitMicDeviceChange(micOn);
    OnSendMicDeviceList();
}

// Sends the entries as the box shows them, so with no microphones the list holds the placeholder
// text alone.
void SelectRecordInputWgt::OnSendMicDeviceList()
{
    MicCmbListInfo info;
    for (int i = 0; i < m_cmbMicDevice->count(); ++i)
        info.texts << m_cmbMicDevice->itemText(i);
    info.selected = m_cmbMicDevice->currentIndex();
    emit emitMicDeviceList(info);
}

void SelectRecordInputWgt::OnSetCtrlEnabled(bool enabled)
{
    m_cmbMicDevice->setEnabled(enabled);
    m_sliderVolume->setEnabled(enabled);
    m_sliderSysVolume->setEnabled(enabled);
    m_btnDevice->setEnabled(enabled);
}

void SelectRecordInputWgt::systemAudioVolume(int raw)
{
    // isVisible() is also false while a parent is hidden; the level then stands still and
    // smoothing resumes from the old value.
    if (!isVisible())
        return;
    m_nSystemLevel = nextSystemLevel(m_nSystemLevel, raw);
    m_SystemVolumePro->setValue(m_nSystemLevel);
}

void SelectRecordInputWgt::MicrophoneAudioVolume(int raw)
{
    // isHidden() is true only when the panel itself is hidden, so this meter goes on following
    // while just a parent is hidden.
    if (isHidden())
        return;
    m_nMicLevel = nextMicLevel(m_nMicLevel, raw);
    m_MicVolumePro->setValue(m_nMicLevel);
}

// Works from the bottom up, as each row is placed from the one below. In a panel 141 high with box
// and slider 22 high, the box is at 141 - 22 - 13 = 106, the slider at 106 - 22 - 5 = 79 and a
// button 40 high at (79 - 40) / 2 = 19. The box must therefore be moved before the slider, and the
// slider before the buttons and meters.
void SelectRecordInputWgt::relayout()
{
    // Gives the last pixel column inside the widget, so adding 15 leaves 14 free pixels before the
    // meter.
    const auto right = [](QWidget *w) { return w->x() + w->width() - 1; };
    m_btnSwitchSystem->move(156 - m_btnSwitchSystem->width() + 1, 3);
    m_btnSwitchMic->move(width() - 4 - m_btnSwitchMic->width() + 1, 3);
    m_cmbSystemAudio->move((kColumnWidth - m_cmbSystemAudio->width()) / 2, height() - m_cmbSystemAudio->height() - 13);
    m_sliderSysVolume->move(m_cmbSystemAudio->x(),
        m_cmbSystemAudio->y() - (m_sliderSysVolume->height() + m_cmbSystemAudio->height()) / 2 - 5);
    m_cmbMicDevice->move(kMicColumnX + (kColumnWidth - m_cmbMicDevice->width()) / 2, m_cmbSystemAudio->y());
    m_sliderVolume->move(m_cmbMicDevice->x(), m_sliderSysVolume->y());
    m_btnSystemAudio->move((145 - m_btnSystemAudio->width() - m_SystemVolumePro->width()) / 2,
        (m_sliderSysVolume->y() - m_btnSystemAudio->height()) / 2);
    m_SystemVolumePro->move(right(m_btnSystemAudio) + 15,
        m_btnSystemAudio->y() + (m_btnSystemAudio->height() - m_SystemVolumePro->height()) / 2);
    m_btnMicDevice->move(kMicColumnX + (145 - m_btnMicDevice->width() - m_MicVolumePro->width()) / 2,
        (m_sliderVolume->y() - m_btnMicDevice->height()) / 2);
    m_MicVolumePro->move(
        right(m_btnMicDevice) + 15, m_btnMicDevice->y() + (m_btnMicDevice->height() - m_MicVolumePro->height()) / 2);
}

void SelectRecordInputWgt::paintEvent(QPaintEvent *)
{
    paintBackground();
    QPainter painter(this);
    // The dark fill covers the whole panel before the columns are drawn, so it shows in the 10
    // pixel gap between them and around their rounded corners.
    painter.fillRect(rect(), kPaletteDark);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kColumnColor);
    painter.drawRoundedRect(QRect(0, 0, kColumnWidth, height()), 5, 5);
    painter.drawRoundedRect(QRect(kMicColumnX, 0, kColumnWidth, height()), 5, 5);
}
