// The video side of one output encoder: codec, resolution, frame rate, bit rate and quality.
// Resolution and bit rate take typed values too. A new video codec hands the audio codecs
// allowed with it to the audio widget.
#pragma once

#include "format/ui/QBaseFormatSet.h"
#include "ui/frame/QLVFrameWindows.h"

#include <vector>

class QLabel;
class QLVSDComboBox;

class QVideoSetWidget : public QLVWidget, public QBaseFormatSet {
    Q_OBJECT
public:
    explicit QVideoSetWidget(QWidget *parent = nullptr);
    ~QVideoSetWidget() override;

    QLVSDComboBox *encoderList() const { return m_cmbVEncoder; }
    QLVSDComboBox *resolutionList() const { return m_cmbResolution; }
    QLVSDComboBox *frameRateList() const { return m_cmbFrame; }
    QLVSDComboBox *bitRateList() const { return m_cmbVBitRate; }
    QLVSDComboBox *qualityList() const { return m_cmbQuality; }
    bool qualityShown() const;
    bool bitRateShown() const;

    void setVideoCodecInfo(const std::vector<MEDIA_FORMAT::VideoCodecInfo> &list);
    void setQualityVisible(bool visible);
    // The bit-rate preset of the chosen codec's resolution entry: with nearest the last entry
    // (in list order) whose area is not above the text's, else the first of exactly that size.
    // Null without a chosen codec, for an empty text or when nothing matches.
    const MEDIA_FORMAT::QMediaFormatsParam *bitRatePresetForResolution(const QString &text, bool nearest) const;

    virtual void retranslateUi();

signals:
    void emitFormatChange();
    void emitAudioCodeChange(std::vector<MEDIA_FORMAT::AudioCodecInfo> list);

public slots:
    void setDefaultInfo(MediaDefInfo defInfo, bool bUseAuto) override;
    void setDefaultInfo(MediaDefInfo defInfo) { setDefaultInfo(defInfo, true); }
    void getDefaultInfo(MediaDefInfo &defInfo) override;
    void OnSetModelChange(FormatSetModel model) override;
    // The same setters as the audio widget's: here bit rate and quality.
    void setAutoShowBitRate(bool on) { autoShowBitRate = on; }
    void setAutoShowBitDepth(bool on) { autoShowQuality = on; }
    void OnCmdCodecChange(QString codeName);
    void OnCmdResolutionChange(QString strResolution);
    void OnCmbChange(QString text);
    void OnResolutionEditFinish();
    void OnBitRateEidtFinish();

protected:
    QLVSDComboBox *m_cmbResolution = nullptr;
    QLVSDComboBox *m_cmbFrame = nullptr;
    QLVSDComboBox *m_cmbVEncoder = nullptr;
    QLVSDComboBox *m_cmbVBitRate = nullptr;
    QLVSDComboBox *m_cmbQuality = nullptr;
    QLabel *m_labVEncoder = nullptr;
    QLabel *m_labFrame = nullptr;
    QLabel *m_labVBitRate = nullptr;
    QLabel *m_labVideo = nullptr;
    QLabel *m_labResolution = nullptr;
    QLabel *m_labQuality = nullptr;

    int m_quiet = 0;

private:
    void fillResolutions();
    void fillFrameRates();
    void applyCodecVisibility();
    void onFrameRatePicked(const QString &text);
    void onBitRatePicked(const QString &text);
    // Takes the typed entry out again and shows the stored value.
    void dropTypedEntry(QLVSDComboBox *list, const QString &typed, const QString &shown);

    std::vector<MEDIA_FORMAT::VideoCodecInfo> codecList;
    MEDIA_FORMAT::VideoCodecInfo currentCodec;
    bool autoShowBitRate = true;
    bool autoShowQuality = true;
};
