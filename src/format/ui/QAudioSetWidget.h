// The audio side of one output encoder: codec, sample rate, channels, bit rate and bit depth,
// each a drop-down list filled from the catalogue entries of the chosen codec.
#pragma once

#include "format/ui/QBaseFormatSet.h"
#include "ui/frame/QLVFrameWindows.h"

#include <vector>

// Declares the widget that edits the audio half of the encoder parameters. The working values,
// flags and quality preset live in QBaseFormatSet, while this class adds the lists, the catalogue
// they are filled from and a copy of the chosen codec entry. Loading goes through
// setAudioCodecInfo and setDefaultInfo, reading through getDefaultInfo, and picks by the user
// arrive at OnCmbChange, which ends in emitFormatChange.
class QLabel;
class QLVSDComboBox;

class QAudioSetWidget : public QLVWidget, public QBaseFormatSet {
    Q_OBJECT
public:
    explicit QAudioSetWidget(QWidget *parent = nullptr);
    ~QAudioSetWidget() override;

    // The lists are children of this widget and die with it, so callers must not delete them or
    // keep the pointers longer.
    QLVSDComboBox *encoderList() const { return m_cmbAEncoder; }
    QLVSDComboBox *sampleList() const { return m_cmbSample; }
    QLVSDComboBox *channelList() const { return m_cmbChannel; }
    QLVSDComboBox *bitRateList() const { return m_cmbABitRate; }
    QLVSDComboBox *bitDepthList() const { return m_cmbABitDepth; }
    bool bitRateShown() const;
    bool bitDepthShown() const;
    // The codec entry chosen last; its codec is null when there is none.
    const MEDIA_FORMAT::AudioCodecInfo &chosenCodec() const { return currentCodec; }

    virtual void retranslateUi();

signals:
    void emitFormatChange();

public slots:
    void setAudioCodecInfo(std::vector<MEDIA_FORMAT::AudioCodecInfo> list);
    void setDefaultInfo(MediaDefInfo defInfo, bool bUseAuto) override;
    void setDefaultInfo(MediaDefInfo defInfo) { setDefaultInfo(defInfo, true); }
    void getDefaultInfo(MediaDefInfo &defInfo) override;
    void OnSetModelChange(FormatSetModel model) override;
    // Takes effect the next time a codec is applied; what is shown now does not change.
    void setAutoShowBitRate(bool on) { autoShowBitRate = on; }
    void setAutoShowBitDepth(bool on) { autoShowBitDepth = on; }
    void OnCmdCodecChange(QString codeName);
    void OnCmdChannelChange(QString strChannel);
    void OnCmbChange(QString text);

protected:
    QLabel *m_labAudio = nullptr;
    QLabel *m_labAEncoder = nullptr;
    QLabel *m_labSample = nullptr;
    QLabel *m_labChannel = nullptr;
    QLabel *m_labABitRate = nullptr;
    QLabel *m_labABitDepth = nullptr;
    QLVSDComboBox *m_cmbAEncoder = nullptr;
    QLVSDComboBox *m_cmbSample = nullptr;
    QLVSDComboBox *m_cmbChannel = nullptr;
    QLVSDComboBox *m_cmbABitRate = nullptr;
    QLVSDComboBox *m_cmbABitDepth = nullptr;

private:
    void fillChannels();
    void fillSampleRates();
    void fillBitDepths();
    void applyCodecVisibility();
    void onValueListChange(QLVSDComboBox *list);

    // May contain entries with a null codec, which are skipped when the lists are filled.
    std::vector<MEDIA_FORMAT::AudioCodecInfo> codecList;
    MEDIA_FORMAT::AudioCodecInfo currentCodec;
    bool autoShowBitRate = true;
    bool autoShowBitDepth = true;
    // Depth of nested QuietLists guards; signals are handled only at 0. A plain flag would be
    // cleared by the first inner guard to end.
    int m_quiet = 0;
};
