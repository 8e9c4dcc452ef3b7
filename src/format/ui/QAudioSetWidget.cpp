/*
 * Fills the audio encoder lists and reads picks back into defInfo and autoFlags. A codec change
 * refills channels, sample rates and bit depths, and a channel change refills the bit rates, so
 * control runs from codec to channels to bit rate. The same steps serve a loaded record and a pick
 * by the user: m_quiet stops signals raised by a refill from being handled again, and userChose
 * decides whether a field's "Auto" flag may change. setEncoderChunk has to come before
 * setAudioCodecInfo, because the "Auto" entries depend on the preset's flags.
 */
#include "format/ui/QAudioSetWidget.h"

#include "format/ui/FormatSetRules.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/QLVInitStyleManager.h"

#include <QLabel>
#include <algorithm>

using namespace MEDIA_FORMAT;
using namespace formatset;

namespace {

// The audio bits of the automatic flags; the video widget keeps the four below them.
constexpr quint32 kVideoBits = 0xf;

} // namespace

QAudioSetWidget::QAudioSetWidget(QWidget *parent)
    : QLVWidget(parent)
{
    setBackgroundColor(Qt::transparent);
    auto label = [this](const char *note) {
        auto *created = new QLabel(this);
        QLVInitStyleManager::InitStyle(created, StyleLabel, QString(), QString::fromLatin1(note));
        return created;
    };
    auto list = [this](const char *note) {
        auto *created = new QLVSDComboBox(this);
        QLVInitStyleManager::InitStyle(created, StyleDropDownList, QString(), QString::fromLatin1(note));
        return created;
    };
    m_labAudio = label("QAudioSetWidget::m_labAudio");
    m_labAEncoder = label("QAudioSetWidget::m_labAEncoder");
    m_labSample = label("QAudioSetWidget::m_labSample");
    m_labChannel = label("QAudioSetWidget::m_labChannel");
    m_labABitRate = label("QAudioSetWidget::m_labABitRate");
    m_labABitDepth = label("QAudioSetWidget::m_labABitDepth");
    m_cmbAEncoder = list("QAudioSetWidget::m_cmbAEncoder");
    m_cmbSample = list("QAudioSetWidget::m_cmbSample");
    m_cmbChannel = list("QAudioSetWidget::m_cmbChannel");
    m_cmbABitRate = list("QAudioSetWidget::m_cmbABitRate");
    m_cmbABitDepth = list("QAudioSetWidget::m_cmbABitDepth");
    retranslateUi();
    // Both switches still hold their in-class value of true here, so the widget starts with the
    // bit rate shown and the bit depth hidden until applyCodecVisibility decides by codec.
    if (autoShowBitDepth) {
        m_labABitDepth->hide();
        m_cmbABitDepth->hide();
    }
    if (autoShowBitRate) {
        m_labABitRate->show();
        m_cmbABitRate->show();
    }
    // currentTextChanged also fires when the program changes these two lists, which is why
    // OnCmbChange checks m_quiet. The other three lists use textActivated, which QComboBox sends
    // only for a pick by the user.
    connect(m_cmbAEncoder, &QComboBox::currentTextChanged, this, &QAudioSetWidget::OnCmbChange);
    connect(m_cmbChannel, &QComboBox::currentTextChanged, this, &QAudioSetWidget::OnCmbChange);
    for (QLVSDComboBox *picked : { m_cmbSample, m_cmbABitRate, m_cmbABitDepth })
        connect(picked, &QComboBox::textActivated, this, &QAudioSetWidget::OnCmbChange);
}

QAudioSetWidget::~QAudioSetWidget() = default;

void QAudioSetWidget::retranslateUi()
{
    setLabelTexts({ { m_labAudio, tr("Audio:") }, { m_labAEncoder, tr("Encoder:") },
        { m_labSample, tr("Sample Rate:") }, { m_labChannel, tr("Channel:") }, { m_labABitRate, tr("Bitrate:") },
        { m_labABitDepth, tr("Bit Depth:") } });
}

bool QAudioSetWidget::bitRateShown() const
{
    // isHidden reads the list's own hide state, so the answer holds even while the panel around it
    // is not on screen; isVisible would be false then.
    return !m_cmbABitRate->isHidden();
}

bool QAudioSetWidget::bitDepthShown() const
{
    return !m_cmbABitDepth->isHidden();
}

// Replaces the catalogue and rebuilds every list from it. The codec in defInfo is kept when the
// new catalogue has its title; otherwise the first entry with a codec takes its place.
void QAudioSetWidget::setAudioCodecInfo(std::vector<AudioCodecInfo> list)
{
    QuietLists quiet(m_quiet);
    codecList = std::move(list);
    // Cleared so that chosenCodec reports a null codec when the new list has no usable entry,
    // instead of the one from the previous catalogue.
    currentCodec = AudioCodecInfo();
    for (QLVSDComboBox *each : { m_cmbAEncoder, m_cmbSample, m_cmbChannel, m_cmbABitRate, m_cmbABitDepth })
        each->clear();
    if (offersAuto(MEDIA_FORMAT::AutoAudioCodec))
        m_cmbAEncoder->addItem(tr("Auto"));
    bool matched = false;
    const AudioCodecInfo *firstUsable = nullptr;
    for (const AudioCodecInfo &entry : codecList) {
        // An entry whose codec the tables do not know has nothing to show.
        if (!entry.codec)
            continue;
        if (!firstUsable)
            firstUsable = &entry;
        m_cmbAEncoder->addItem(entry.codec->title());
        matched = matched || entry.codec->title() == defInfo.audioCodec.title();
    }
    if (firstUsable && !matched)
        defInfo.audioCodec.assignNameAndTitle(*firstUsable->codec);
    // With no usable entry "Auto" is passed: the lists after the codec are still reset, and the
    // search then finds nothing to fill them with.
    OnCmdCodecChange(firstUsable ? defInfo.audioCodec.title() : tr("Auto"));
    // The refill has moved defInfo to values this codec offers; this pass selects the matching
    // entries, the codec's own row included. Passing false leaves the automatic flags and the
    // quality preset as they are.
    setDefaultInfo(defInfo, false);
}

// Takes over the record, then shows it from codec to channels to the remaining fields. That order
// matters, since a refill on the way can replace later values in defInfo with ones the catalogue
// offers.
void QAudioSetWidget::setDefaultInfo(MediaDefInfo d, bool bUseAuto)
{
    QuietLists quiet(m_quiet);
    defInfo = d;
    if (bUseAuto) {
        // Only the audio bits are kept: flags of 0x35 become 0x30.
        autoFlags = d.useAutoFlags & ~kVideoBits;
        model = d.setModel;
        // A record on another quality preset carries that preset's rate, not a custom one, so the
        // catalogue's default rate is what a later switch to Custom starts from.
        lastCustomBitRate = model == FormatSetCustom ? d.audioBitRate : encoderDefaultInfo().audioBitRate;
    }
    // The codec and the channel list refill the lists after them when their text changes.
    const QString codecBefore = m_cmbAEncoder->currentText();
    const QString codec = defInfo.audioCodec.title();
    showField(m_cmbAEncoder, MEDIA_FORMAT::AutoAudioCodec, !codec.isEmpty(), codec, tr("Auto"));
    // The signal is silenced here, so the refill is called by name. It is skipped when the text
    // did not change, as the lists already belong to this codec.
    if (m_cmbAEncoder->currentText() != codecBefore)
        OnCmdCodecChange(m_cmbAEncoder->currentText());

    // A field left on "Auto" shows "Auto", as the video lists do, not a value the recording
    // will not use.
    auto showNumber = [this](QComboBox *list, quint32 autoBit, int value, const QString &text) {
        showField(list, autoBit, value >= 1, text, tr("Auto"));
    };
    const QString channelsBefore = m_cmbChannel->currentText();
    showNumber(m_cmbChannel, MEDIA_FORMAT::AutoChannels, defInfo.channels, QString::number(defInfo.channels));
    if (m_cmbChannel->currentText() != channelsBefore)
        OnCmdChannelChange(m_cmbChannel->currentText());
    // The texts are built only now, after the codec and channel steps, so they show what those
    // steps left in defInfo.
    showNumber(m_cmbSample, MEDIA_FORMAT::AutoSampleRate, defInfo.sampleRate, sampleRateText(defInfo.sampleRate));
    showNumber(m_cmbABitRate, MEDIA_FORMAT::AutoAudioBitRate, defInfo.audioBitRate, bitRateText(defInfo.audioBitRate));
    showNumber(m_cmbABitDepth, MEDIA_FORMAT::AutoBitDepth, defInfo.bitDepth, bitDepthText(defInfo.bitDepth));
}

void QAudioSetWidget::getDefaultInfo(MediaDefInfo &out)
{
    out.audioCodec.assignNameAndTitle(defInfo.audioCodec);
    out.channels = defInfo.channels;
    out.sampleRate = defInfo.sampleRate;
    out.audioBitRate = defInfo.audioBitRate;
    out.bitDepth = defInfo.bitDepth;
    // The bits are added to those already in the record, so the audio and the video widget can
    // write to the same one. An audio bit that is set there beforehand stays set.
    out.useAutoFlags |= autoFlags & ~kVideoBits;
}

// The model is stored even when no bit rate can be applied. The bit rate comes from the channel
// entry that matches the current channel count, the last one if several match, and
// applyModelBitRate writes it straight into defInfo.
void QAudioSetWidget::OnSetModelChange(FormatSetModel newModel)
{
    QuietLists quiet(m_quiet);
    model = newModel;
    const ChannelsParam *entry = nullptr;
    for (const ChannelsParam *channel : qAsConst(currentCodec.channels)) {
        if (channel && channel->count() == defInfo.channels)
            entry = channel;
    }
    if (!entry || !entry->bitRatePreset())
        return;
    applyModelBitRate(
        m_cmbABitRate, MEDIA_FORMAT::AutoAudioBitRate, *entry->bitRatePreset(), defInfo.audioBitRate, tr("Auto"));
}

// Makes the named codec current and rebuilds the lists that depend on it. An empty or unknown name
// leaves those lists with at most their "Auto" entry and currentCodec as it was.
void QAudioSetWidget::OnCmdCodecChange(QString codeName)
{
    QuietLists quiet(m_quiet);
    resetList(m_cmbChannel, MEDIA_FORMAT::AutoChannels, tr("Auto"));
    resetList(m_cmbSample, MEDIA_FORMAT::AutoSampleRate, tr("Auto"));
    resetList(m_cmbABitRate, MEDIA_FORMAT::AutoAudioBitRate, tr("Auto"));
    resetList(m_cmbABitDepth, MEDIA_FORMAT::AutoBitDepth, tr("Auto"));
    if (codeName.isEmpty())
        return;
    if (codeName.trimmed() == tr("Auto")) {
        // Only a pick by the user sets the flag and brings in the preset's codec. When a refill
        // passes "Auto", the codec already in defInfo is used.
        if (userChose(m_cmbAEncoder)) {
            autoFlags |= MEDIA_FORMAT::AutoAudioCodec;
            defInfo.audioCodec.assignNameAndTitle(encoderDefaultInfo().audioCodec);
        }
        // "Auto" is no catalogue title, so the search below needs the title of the codec that
        // stands behind it.
        codeName = defInfo.audioCodec.title();
    } else {
        noteUserAuto(m_cmbAEncoder, MEDIA_FORMAT::AutoAudioCodec, false);
    }
    const auto found = std::find_if(codecList.begin(), codecList.end(),
        [&](const AudioCodecInfo &entry) { return entry.codec && entry.codec->title() == codeName; });
    if (found == codecList.end())
        return;
    currentCodec = *found;
    defInfo.audioCodec.assignNameAndTitle(*currentCodec.codec);
    fillChannels();
    fillSampleRates();
    applyCodecVisibility();
    // For other codecs the bit depth list stays as resetList left it, and defInfo.bitDepth is not
    // touched.
    if (currentCodec.useBitDepth)
        fillBitDepths();
}

void QAudioSetWidget::fillChannels()
{
    QList<const ChannelsParam *> channels;
    for (const ChannelsParam *channel : qAsConst(currentCodec.channels)) {
        if (channel)
            channels << channel;
    }
    // Ascending order is what lets indexNotAbove find the largest count not above the previous
    // one.
    std::stable_sort(channels.begin(), channels.end(),
        [](const ChannelsParam *a, const ChannelsParam *b) { return a->count() < b->count(); });
    // The list may already hold "Auto", so catalogue entry n sits in row offset + n.
    const int offset = m_cmbChannel->count();
    QVector<double> counts;
    for (const ChannelsParam *channel : qAsConst(channels)) {
        m_cmbChannel->addItem(QString::number(channel->count()));
        counts << channel->count();
    }
    // With counts 1, 2 and 6 and a previous value of 5 this gives index 1, so 2 channels; behind
    // an "Auto" entry that is row 2.
    const int selected = indexNotAbove(counts, defInfo.channels);
    if (autoFlags & MEDIA_FORMAT::AutoChannels) {
        // The bit rates still have to be filled for the channel count behind "Auto", so the
        // channel step runs here as well.
        OnCmdChannelChange(tr("Auto"));
    } else if (selected >= 0) {
        m_cmbChannel->setCurrentIndex(offset + selected);
        defInfo.channels = channels.at(selected)->count();
        OnCmdChannelChange(m_cmbChannel->currentText());
    }
}

void QAudioSetWidget::fillSampleRates()
{
    if (!currentCodec.sampleRates)
        return;
    QVector<int> rates = currentCodec.sampleRates->values();
    std::sort(rates.begin(), rates.end());
    const int offset = m_cmbSample->count();
    QVector<double> values;
    for (const int rate : qAsConst(rates)) {
        m_cmbSample->addItem(sampleRateText(rate));
        values << rate;
    }
    // With 22050, 44100 and 48000 a previous 46000 becomes 44100, while 8000 lies below them all
    // and becomes the first, 22050.
    const int selected = indexNotAbove(values, defInfo.sampleRate);
    if (autoFlags & MEDIA_FORMAT::AutoSampleRate) {
        // On "Auto" only the display changes; the rate in defInfo is left alone.
        showFirstEntry(m_cmbSample);
    } else if (selected >= 0) {
        m_cmbSample->setCurrentIndex(offset + selected);
        defInfo.sampleRate = rates.at(selected);
    }
}

void QAudioSetWidget::fillBitDepths()
{
    const int offset = m_cmbABitDepth->count();
    QVector<double> values;
    // Depths are taken in catalogue order without sorting, and currentCodec.bitDepths is indexed
    // with the same position below, so the two must stay in step.
    for (const int depth : qAsConst(currentCodec.bitDepths)) {
        m_cmbABitDepth->addItem(bitDepthText(depth));
        values << depth;
    }
    const int selected = indexNotAbove(values, defInfo.bitDepth);
    if (autoFlags & MEDIA_FORMAT::AutoBitDepth) {
        showFirstEntry(m_cmbABitDepth);
    } else if (selected >= 0) {
        m_cmbABitDepth->setCurrentIndex(offset + selected);
        defInfo.bitDepth = currentCodec.bitDepths.at(selected);
    }
}

// A codec uses either a bit depth or a bit rate, so one pair is shown and the other hidden. A pair
// whose switch is off keeps the visibility it has.
void QAudioSetWidget::applyCodecVisibility()
{
    const bool depth = currentCodec.useBitDepth;
    if (autoShowBitDepth) {
        m_labABitDepth->setVisible(depth);
        m_cmbABitDepth->setVisible(depth);
    }
    if (autoShowBitRate) {
        m_labABitRate->setVisible(!depth);
        m_cmbABitRate->setVisible(!depth);
    }
}

// Rebuilds the bit rate list for a channel count and picks a rate near the current one.
// fillChannels and setDefaultInfo call it directly because the channel list's signal is silenced
// while they run.
void QAudioSetWidget::OnCmdChannelChange(QString strChannel)
{
    QuietLists quiet(m_quiet);
    resetList(m_cmbABitRate, MEDIA_FORMAT::AutoAudioBitRate, tr("Auto"));
    if (strChannel.isEmpty())
        return;
    if (strChannel.trimmed() == tr("Auto")) {
        if (userChose(m_cmbChannel)) {
            autoFlags |= MEDIA_FORMAT::AutoChannels;
            defInfo.channels = encoderDefaultInfo().channels;
        }
        // "Auto" is turned into the count behind it, so the bit rates can still be looked up.
        strChannel = QString::number(defInfo.channels);
    } else {
        noteUserAuto(m_cmbChannel, MEDIA_FORMAT::AutoChannels, false);
    }
    const int count = leadingInt(strChannel);
    // Read before the loop, so that each matching channel entry is compared with the same starting
    // rate.
    const int current = defInfo.audioBitRate;
    int selectedIndex = 0;
    int selectedValue = current;
    for (const ChannelsParam *channel : qAsConst(currentCodec.channels)) {
        if (!channel || channel->count() != count)
            continue;
        defInfo.channels = count;
        const QMediaFormatsParam *preset = channel->bitRatePreset();
        if (!preset)
            continue;
        QVector<int> rates = preset->values();
        std::sort(rates.begin(), rates.end());
        // Several entries may have the same count; their rates are appended one after another, and
        // the offset turns an index within one entry into a row of the list.
        const int offset = m_cmbABitRate->count();
        for (const int rate : qAsConst(rates))
            m_cmbABitRate->addItem(bitRateText(rate));
        // The middle value acts as a lower limit when it is in the list. With rates 64, 96, 128
        // and 192 and a middle of 128, a current 96 gives 128, 160 also gives 128, and 192 stays
        // 192.
        const BitRateChoice choice = chooseBitRate(rates, preset->mid(), current, false);
        if (choice.index >= 0) {
            selectedIndex = offset + choice.index;
            selectedValue = choice.value;
        }
    }
    // On "Auto" the computed rate is dropped and defInfo.audioBitRate keeps its value.
    if (!(autoFlags & MEDIA_FORMAT::AutoAudioBitRate)) {
        defInfo.audioBitRate = selectedValue;
        if (model == FormatSetCustom)
            lastCustomBitRate = selectedValue;
        if (m_cmbABitRate->count() > selectedIndex)
            m_cmbABitRate->setCurrentIndex(selectedIndex);
    } else {
        showFirstEntry(m_cmbABitRate);
    }
}

// Handles the three lists that nothing else depends on. Any list other than the sample rate and
// bit rate ones is taken for the bit depth, so callers must pass one of these three.
void QAudioSetWidget::onValueListChange(QLVSDComboBox *list)
{
    const QString text = list->currentText();
    const quint32 bit = list == m_cmbSample ? MEDIA_FORMAT::AutoSampleRate
        : list == m_cmbABitRate             ? MEDIA_FORMAT::AutoAudioBitRate
                                            : MEDIA_FORMAT::AutoBitDepth;
    if (text.trimmed() == tr("Auto")) {
        if (!userChose(list))
            return;
        autoFlags |= bit;
        // "Auto" takes its number from the catalogue preset, so defInfo does not keep the last
        // value picked by hand.
        const MediaDefInfo preset = encoderDefaultInfo();
        if (bit == MEDIA_FORMAT::AutoSampleRate)
            defInfo.sampleRate = preset.sampleRate;
        else if (bit == MEDIA_FORMAT::AutoAudioBitRate)
            defInfo.audioBitRate = preset.audioBitRate;
        else
            defInfo.bitDepth = preset.bitDepth;
        return;
    }
    noteUserAuto(list, bit, false);
    // "44100 Hz" reads as 44100. A text without a leading number reads as 0, and the field then
    // keeps its value.
    const int value = leadingInt(text);
    if (bit == MEDIA_FORMAT::AutoSampleRate) {
        if (value > 0)
            defInfo.sampleRate = value;
    } else if (bit == MEDIA_FORMAT::AutoAudioBitRate) {
        if (value != 0) {
            defInfo.audioBitRate = value;
            if (model == FormatSetCustom)
                lastCustomBitRate = value;
        }
    } else if (value != 0) {
        defInfo.bitDepth = value;
    }
}

void QAudioSetWidget::OnCmbChange(QString text)
{
    // Changes made while the widget refills its own lists are not the user's.
    if (m_quiet)
        return;
    QuietLists quiet(m_quiet);
    QObject *from = sender();
    // Has to live until the handlers below are done: userChose compares against the list marked
    // here, so without it no pick could set or clear an "Auto" flag.
    const UserChoice choice(this, qobject_cast<QComboBox *>(from));
    if (from == m_cmbAEncoder)
        OnCmdCodecChange(text);
    else if (from == m_cmbChannel)
        OnCmdChannelChange(text);
    else if (from == m_cmbSample || from == m_cmbABitRate || from == m_cmbABitDepth)
        onValueListChange(static_cast<QLVSDComboBox *>(from));
    // The rate that results from a change by the user becomes the custom one under any quality
    // preset, also when a codec or channel change moved it.
    lastCustomBitRate = defInfo.audioBitRate;
    // Sent while the widget is still quiet, so a directly connected receiver that changes these
    // lists does not start this slot again.
    emit emitFormatChange();
}
