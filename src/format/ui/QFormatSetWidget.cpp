/*
 * Shows one record of encoder parameters through a video widget, an audio widget and a quality
 * selector, and gathers the edited values back into a record. Choosing a preset in the selector
 * runs onModelChange, which passes it to both widgets; an edit in either widget comes back through
 * OnFormatChange and moves the selector to Custom. setCostomEncoder keeps the given record in
 * defInfo, which onRestoreDefaultInfo later reloads.
 */
#include "format/ui/QFormatSetWidget.h"

#include "format/ui/QAudioSetWidget.h"
#include "format/ui/QSingleQualityWgt.h"
#include "format/ui/QVideoSetWidget.h"

using namespace MEDIA_FORMAT;

namespace {

// The panel's own stacking of its three parts (the live panel places them itself).
constexpr int kQualityHeight = 40;

} // namespace

QFormatSetWidget::QFormatSetWidget(QWidget *parent)
    : QLVWidget(parent)
{
    m_audioWidget = new QAudioSetWidget(this);
    m_videoWidget = new QVideoSetWidget(this);
    m_qualityWidget = new QSingleQualityWgt(this);
    retranslateUi();
    connectParameterWidgets();
    connect(m_qualityWidget, &QSingleQualityWgt::emitSetModelChange, this, &QFormatSetWidget::onModelChange);
    setBackgroundColor(Qt::transparent);
}

QFormatSetWidget::~QFormatSetWidget() = default;

void QFormatSetWidget::connectParameterWidgets()
{
    connect(m_videoWidget, &QVideoSetWidget::emitAudioCodeChange, m_audioWidget, &QAudioSetWidget::setAudioCodecInfo);
    connect(m_videoWidget, &QVideoSetWidget::emitFormatChange, this, &QFormatSetWidget::OnFormatChange);
    connect(m_audioWidget, &QAudioSetWidget::emitFormatChange, this, &QFormatSetWidget::OnFormatChange);
}

void QFormatSetWidget::retranslateUi()
{
    m_videoWidget->retranslateUi();
    m_audioWidget->retranslateUi();
    m_qualityWidget->retranslateUi();
}

void QFormatSetWidget::setEncoderInfo(MediaEncoderChunk *, bool) { }

void QFormatSetWidget::setCostomEncoder(QFECostomEncoder &chunk)
{
    // A record whose preset has left the catalogue still shows its own parameters.
    const MediaEncoderChunk base = chunk.baseEncoder ? *chunk.baseEncoder : MediaEncoderChunk();
    for (QBaseFormatSet *side :
        { static_cast<QBaseFormatSet *>(m_videoWidget), static_cast<QBaseFormatSet *>(m_audioWidget) }) {
        side->setEncoderChunk(base);
        side->setDefInfoAndAutoFlags(chunk.parameters);
    }
    // Kept as given, apart from the widgets' edited values, so that onRestoreDefaultInfo has a
    // record to go back to.
    defInfo = chunk.parameters;
    // With video codecs in the preset, the audio widget's codec list is not set here:
    // emitAudioCodeChange, linked in connectParameterWidgets, is its way in. An audio-only preset
    // fills the list directly.
    if (!base.videoCodecs.empty()) {
        m_videoWidget->setVideoCodecInfo(base.videoCodecs);
        m_videoWidget->setDefaultInfo(chunk.parameters, true);
        m_audioWidget->setDefaultInfo(chunk.parameters, true);
        if (autoHideAudio)
            m_audioWidget->show();
    } else if (!base.audioCodecs.empty()) {
        if (autoHideVideo)
            m_videoWidget->hide();
        m_audioWidget->setAudioCodecInfo(base.audioCodecs);
        m_audioWidget->setDefaultInfo(chunk.parameters, true);
    } else if (chunk.editModel == MediaEncoderChunk::EditNeither) {
        if (autoHideAudio)
            m_audioWidget->hide();
        m_videoWidget->setVideoCodecInfo(base.videoCodecs);
        m_videoWidget->setDefaultInfo(chunk.parameters, true);
    }
    m_qualityWidget->selectModel(chunk.parameters.setModel, true);
    relayout();
    emit emitrefreshFormatView();
}

void QFormatSetWidget::getCostomDefInfo(MediaDefInfo &out)
{
    // Cleared before the two calls, because the widgets supply the flags and bits left from the
    // caller's record would mix with theirs.
    out.useAutoFlags = 0;
    m_videoWidget->getDefaultInfo(out);
    m_audioWidget->getDefaultInfo(out);
    out.setModel = m_qualityWidget->currentModel();
}

void QFormatSetWidget::onRestoreDefaultInfo()
{
    m_videoWidget->setDefaultInfo(defInfo, true);
    m_audioWidget->setDefaultInfo(defInfo, true);
    if (preferredModel != FormatSetCustom)
        m_qualityWidget->selectModel(preferredModel, false);
}

void QFormatSetWidget::onModelChange(FormatSetModel model)
{
    m_videoWidget->OnSetModelChange(model);
    m_audioWidget->OnSetModelChange(model);
}

void QFormatSetWidget::OnFormatChange()
{
    m_qualityWidget->selectModel(FormatSetCustom, true);
}

void QFormatSetWidget::relayout()
{
    // The constructor creates the selector last, so once it exists the other two do as well.
    if (!m_qualityWidget)
        return;
    // At a height of 240 this gives (240 - 40) / 2 = 100: video from 0, audio from 100, selector
    // from 200. An odd height leaves one pixel free above the selector.
    const int half = (height() - kQualityHeight) / 2;
    m_videoWidget->setGeometry(0, 0, width(), half);
    m_audioWidget->setGeometry(0, half, width(), half);
    m_qualityWidget->setGeometry(0, height() - kQualityHeight, width(), kQualityHeight);
}
