// The main screen's audio panel: system sound and microphone switches, their volumes and level
// meters, and the microphone list, which a 200 ms poll keeps in step with the sound server.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QMetaType>
#include <QStringList>

#include <memory>

class AudioDeviceEnumerator;
class QLabel;
class QLumpProgress;
class QLVBaseButton;
class QLVCheckBox;
class QLVComboBox;
class QSliderDisabled;
class QTimer;
class RecordSetting;
class QProjectSetting;

// The microphone entries as shown and the selected one, for the main screen's menus.
struct MicCmbListInfo {
    QStringList texts;
    int selected = -1;
};
Q_DECLARE_METATYPE(MicCmbListInfo)

class SelectRecordInputWgt : public QLVWidget {
    Q_OBJECT
public:
    // The device object comes from the sound server; without one (no server answered) the panel
    // works without device control.
    explicit SelectRecordInputWgt(QWidget *parent = nullptr);
    // The same with a given device object (null: none), for tests and other servers.
    SelectRecordInputWgt(QWidget *parent, std::unique_ptr<AudioDeviceEnumerator> devices);
    ~SelectRecordInputWgt() override;

    void retranslateUi();
    void setDeviceRefreshActive(bool active);
    double systemVolumePercent() const;
    void setSystemSwitchChecked(bool checked);
    void setMicSwitchChecked(bool checked);
    void setMicrophoneAudio(bool on);

    // The meters' smoothing: a raw level in, the new meter value (0 to 100) out.
    static int nextSystemLevel(int previous, int raw);
    static int nextMicLevel(int previous, int raw);
    int systemLevel() const { return m_nSystemLevel; }
    int micLevel() const { return m_nMicLevel; }

    // The microphone entry code: device in the high 16 bits, input in the low 16 bits.
    static int micCode(int device, int input) { return (device << 16) + input; }

    QLVComboBox *micCombo() const { return m_cmbMicDevice; }
    QLVBaseButton *micButton() const { return m_btnMicDevice; }
    QSliderDisabled *micSlider() const { return m_sliderVolume; }
    QSliderDisabled *systemSlider() const { return m_sliderSysVolume; }

signals:
    void emitMicDeviceChange(bool bReboot);
    void emitMicDeviceList(MicCmbListInfo info);
    void emitSetVolumeValue(int value);
    void emitVolumeDeviceStateChanged();

public slots:
    void OnBtnSystemAudio();
    void OnBtnMicAudio();
    void SystemAudioChange();
    void MicAudioChange();
    void MicDeviceChange(int index);
    void RefreshRecDevTimer();
    // The device object told of a change (queued from its thread).
    void OnDevicesChanged();
    void refreshRecordVolume();
    void recorderVulumeChange(double value);
    void systemAudioVolume(int raw);
    void MicrophoneAudioVolume(int raw);
    void OnSendMicDeviceList();
    void OnSetCtrlEnabled(bool enabled);
    void OnRecorderVolumeChange(double value);
    void OnShowDeviceMenu() { }
    void OnActDeviceChange() { }

protected:
    void relayout() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void build();
    void setupSlider(QSliderDisabled *slider, bool on);
    void rebuildMicList();
    void writeVolume(bool microphone, double value);
    RecordSetting *record() const;

    QLVBaseButton *m_btnSystemAudio = nullptr;
    QLVBaseButton *m_btnMicDevice = nullptr;
    QLabel *m_labSystemAudio = nullptr;
    QSliderDisabled *m_sliderVolume = nullptr;
    QLVComboBox *m_cmbMicDevice = nullptr;
    QLabel *m_labMicDevice = nullptr;
    QSliderDisabled *m_sliderSysVolume = nullptr;
    QLumpProgress *m_SystemVolumePro = nullptr;
    QLumpProgress *m_MicVolumePro = nullptr;
    QLVBaseButton *m_btnDevice = nullptr;
    QLVComboBox *m_cmbSystemAudio = nullptr;
    QLVCheckBox *m_btnSwitchSystem = nullptr;
    QLVCheckBox *m_btnSwitchMic = nullptr;

    int m_nSystemLevel = 0;
    int m_nMicLevel = 0;
    std::unique_ptr<AudioDeviceEnumerator> m_pAudioDevices;
    QTimer *m_pRefreshTimer = nullptr;
    bool m_bDevicesTell = false; // the device object tells of its changes
    bool m_bRefreshActive = false;
    bool m_bMicrophonesListed = false; // else the box holds "No Mic Device" alone
};
