// The editor of one complete set of encoder parameters: a video and an audio parameter widget
// and the quality preset, given a catalogue preset or a user's own encoder. Any edit turns the
// preset to "Custom"; the edited record leaves only through getCostomDefInfo.
#pragma once

#include "format/QFECostomEncoder.h"
#include "ui/frame/QLVFrameWindows.h"

class QAudioSetWidget;
class QSingleQualityWgt;
class QVideoSetWidget;

class QFormatSetWidget : public QLVWidget {
    Q_OBJECT
public:
    explicit QFormatSetWidget(QWidget *parent = nullptr);
    ~QFormatSetWidget() override;

    virtual void retranslateUi();
    virtual void setAutoHideAudio(bool on) { autoHideAudio = on; }
    virtual void setAutoHideVideo(bool on) { autoHideVideo = on; }
    virtual void setPreferredModel(FormatSetModel model) { preferredModel = model; }
    virtual QAudioSetWidget *audioWidget() const { return m_audioWidget; }
    virtual QVideoSetWidget *videoWidget() const { return m_videoWidget; }
    virtual QSingleQualityWgt *qualityWidget() const { return m_qualityWidget; }
    // Shows a catalogue preset; the live panel gives the body.
    virtual void setEncoderInfo(MEDIA_FORMAT::MediaEncoderChunk *chunk, bool bCustom);
    virtual void setCostomEncoder(MEDIA_FORMAT::QFECostomEncoder &chunk);
    // The edited parameters: both widgets' fields and automatic flags, and the preset; the
    // fields neither widget edits (the compression) keep the caller's values.
    virtual void getCostomDefInfo(MediaDefInfo &defInfo);
    // Back to the parameters last given, then to the preferred preset.
    virtual void onRestoreDefaultInfo();

    const MediaDefInfo &givenInfo() const { return defInfo; }
    FormatSetModel preferred() const { return preferredModel; }
    void relayout() override;

signals:
    void emitrefreshFormatView();

public slots:
    void onModelChange(FormatSetModel model);
    virtual void OnFormatChange();

protected:
    // Wires a pair of parameter widgets to each other and to the panel.
    void connectParameterWidgets();

    QAudioSetWidget *m_audioWidget = nullptr;
    QVideoSetWidget *m_videoWidget = nullptr;
    QSingleQualityWgt *m_qualityWidget = nullptr;
    bool autoHideAudio = true;
    bool autoHideVideo = true;
    MediaDefInfo defInfo;
    FormatSetModel preferredModel = FormatSetCustom;
};
