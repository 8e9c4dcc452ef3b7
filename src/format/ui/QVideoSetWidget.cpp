/*
 * Keeps one encoder's video settings in defInfo and autoFlags and mirrors them in five drop-down
 * lists that depend on one another. A codec text fills the sizes and frame rates, and a size text
 * in turn fills the bit rates. Picks come in through OnCmbChange, finished typing through the two
 * edit-finish slots, and stored settings through setDefaultInfo. Filling a list emits the same
 * signals as a user's change, so it runs under a QuietLists guard on m_quiet, and the dependent
 * handlers are then called directly. Bit-rate presets are looked up in currentCodec, so
 * setVideoCodecInfo has to come first.
 */
#include "format/ui/QVideoSetWidget.h"

#include "format/ui/FormatSetRules.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/QLVInitStyleManager.h"

#include <QLabel>
#include <QLineEdit>
#include <algorithm>

using namespace MEDIA_FORMAT;
using namespace formatset;

namespace {

// The audio bits of the automatic flags, which the audio widget keeps.
constexpr quint32 kAudioBits = 0x1f0;
// A typed bit rate above this many kbit/s is held to it.
constexpr int kMaxTypedBitRate = 1000000;
// Ten steps give the quality entries 10, 20 and so on up to 100, as step 3 makes 3 * 100 / 10 =
// 30.
constexpr int kQualitySteps = 10;

qint64 areaOf(int width, int height)
{
    // Widened before the multiplication, so that a typed size such as 65536 x 65536 does not
    // overflow an int.
    return qint64(width) * height;
}

} // namespace

QVideoSetWidget::QVideoSetWidget(QWidget *parent)
    : QLVWidget(parent)
{
    QuietLists quiet(m_quiet);
    setBackgroundColor(Qt::transparent);
    m_cmbResolution = new QLVSDComboBox(this);
    m_cmbFrame = new QLVSDComboBox(this);
    m_cmbVEncoder = new QLVSDComboBox(this);
    m_cmbVBitRate = new QLVSDComboBox(this);
    m_cmbQuality = new QLVSDComboBox(this);
    m_labVEncoder = new QLabel(this);
    m_labFrame = new QLabel(this);
    m_labVBitRate = new QLabel(this);
    m_labVideo = new QLabel(this);
    m_labResolution = new QLabel(this);
    m_labQuality = new QLabel(this);
    // Made editable before lineEdit() is asked for below: a combo box that is not editable has
    // none to connect to.
    m_cmbResolution->setEditable(true);
    m_cmbVBitRate->setEditable(true);
    const std::pair<QWidget *, const char *> labels[] = { { m_labVEncoder, "QAudioSetWidget::m_labVEncoder" },
        { m_labFrame, "QAudioSetWidget::m_labFrame" }, { m_labVBitRate, "QAudioSetWidget::m_labVBitRate" },
        { m_labVideo, "QAudioSetWidget::m_labVideo" }, { m_labResolution, "QAudioSetWidget::m_labResolution" },
        { m_labQuality, "QAudioSetWidget::m_labQuality" } };
    for (const auto &[label, note] : labels)
        QLVInitStyleManager::InitStyle(label, StyleLabel, QString(), QString::fromLatin1(note));
    const std::pair<QWidget *, const char *> lists[] = { { m_cmbResolution, "QAudioSetWidget::m_cmbResolution" },
        { m_cmbFrame, "QAudioSetWidget::m_cmbFrame" }, { m_cmbVEncoder, "QAudioSetWidget::m_cmbVEncoder" },
        { m_cmbVBitRate, "QAudioSetWidget::m_cmbVBitRate" }, { m_cmbQuality, "QAudioSetWidget::m_cmbQuality" } };
    for (const auto &[list, note] : lists)
        QLVInitStyleManager::InitStyle(list, StyleDropDownList, QString(), QString::fromLatin1(note));
    // Has to stay the first entry, as retranslateUi renames index 0.
    m_cmbQuality->addItem(tr("Auto"));
    for (int step = 1; step <= kQualitySteps; ++step)
        m_cmbQuality->addItem(qualityText(step * 100 / kQualitySteps));
    retranslateUi();

    // These two follow every change of the text, typed characters included, because other lists
    // depend on them. The three after them react only to an entry the user activates.
    connect(m_cmbVEncoder, &QComboBox::currentTextChanged, this, &QVideoSetWidget::OnCmbChange);
    connect(m_cmbResolution, &QComboBox::currentTextChanged, this, &QVideoSetWidget::OnCmbChange);
    for (QLVSDComboBox *picked : { m_cmbVBitRate, m_cmbFrame, m_cmbQuality })
        connect(picked, &QComboBox::textActivated, this, &QVideoSetWidget::OnCmbChange);
    // Comes on Return or when the focus leaves, so half-typed text is not put right or thrown out
    // while the user is still typing.
    connect(m_cmbResolution->lineEdit(), &QLineEdit::editingFinished, this, &QVideoSetWidget::OnResolutionEditFinish);
    connect(m_cmbVBitRate->lineEdit(), &QLineEdit::editingFinished, this, &QVideoSetWidget::OnBitRateEidtFinish);
    // Hidden until a codec with useQuality is chosen and applyCodecVisibility shows it.
    setQualityVisible(false);
}

QVideoSetWidget::~QVideoSetWidget() = default;

void QVideoSetWidget::retranslateUi()
{
    setLabelTexts(
        { { m_labVEncoder, tr("Encoder:") }, { m_labFrame, tr("Frame Rate:") }, { m_labVBitRate, tr("Bitrate:") },
            { m_labVideo, tr("Video:") }, { m_labResolution, tr("Resolution:") }, { m_labQuality, tr("Quality:") } });
    QuietLists quiet(m_quiet);
    m_cmbQuality->setItemText(0, tr("Auto"));
}

bool QVideoSetWidget::qualityShown() const
{
    // Asks for the widget's own hidden state, since isVisible() would also be false while the
    // panel around it is not shown.
    return !m_cmbQuality->isHidden();
}

bool QVideoSetWidget::bitRateShown() const
{
    return !m_cmbVBitRate->isHidden();
}

void QVideoSetWidget::setQualityVisible(bool visible)
{
    m_labQuality->setVisible(visible);
    m_cmbQuality->setVisible(visible);
}

// Replaces the codecs on offer and starts over from the first entry. currentCodec is emptied too,
// so no preset of the former list can be found if the new one yields no codec.
void QVideoSetWidget::setVideoCodecInfo(const std::vector<VideoCodecInfo> &list)
{
    QuietLists quiet(m_quiet);
    codecList = list;
    currentCodec = VideoCodecInfo();
    for (QLVSDComboBox *each : { m_cmbVEncoder, m_cmbResolution, m_cmbFrame, m_cmbVBitRate })
        each->clear();
    // Added first, so it is the entry shown after filling; OnCmdCodecChange then looks up the
    // stored codec instead of the word.
    if (offersAuto(MEDIA_FORMAT::AutoVideoCodec))
        m_cmbVEncoder->addItem(tr("Auto"));
    for (const VideoCodecInfo &entry : codecList) {
        // An entry whose codec the tables do not know has nothing to show.
        if (entry.codec)
            m_cmbVEncoder->addItem(entry.codec->title());
    }
    // The list now shows its first entry, which is handled as any new codec text is.
    OnCmdCodecChange(m_cmbVEncoder->currentText());
}

const QMediaFormatsParam *QVideoSetWidget::bitRatePresetForResolution(const QString &text, bool nearest) const
{
    if (!currentCodec.codec || text.isEmpty())
        return nullptr;
    FormatSize size;
    size.parse(text);
    const QResolutionsParam *found = nullptr;
    // With nearest the loop runs to its end and a later match replaces an earlier one. For
    // 1600x900 (1440000 pixels) and the entries 1280x720 (921600) and 1920x1080 (2073600), nearest
    // gives the preset of 1280x720, while the exact search gives null.
    for (const QResolutionsParam *entry : qAsConst(currentCodec.resolutions)) {
        if (!entry)
            continue;
        const FormatSize &own = entry->size();
        if (nearest) {
            if (areaOf(own.width, own.height) <= areaOf(size.width, size.height))
                found = entry;
        } else if (own.width == size.width && own.height == size.height) {
            found = entry;
            break;
        }
    }
    return found ? found->bitRatePreset() : nullptr;
}

// Shows stored settings in the lists. With bUseAuto it also takes over the automatic flags and the
// quality model; without it both stay as they were.
void QVideoSetWidget::setDefaultInfo(MediaDefInfo d, bool bUseAuto)
{
    QuietLists quiet(m_quiet);
    // Stored before any list is touched, because the refills below read defInfo to choose their
    // entries.
    defInfo = d;
    if (bUseAuto) {
        autoFlags = d.useAutoFlags & ~kAudioBits;
        model = d.setModel;
        // Only a rate that arrives under the custom model counts as the user's own; otherwise the
        // encoder's default stands in.
        lastCustomBitRate = model == FormatSetCustom ? d.videoBitRate : encoderDefaultInfo().videoBitRate;
    }
    // The codec and the resolution list refill the lists after them when their text changes.
    const QString codecBefore = m_cmbVEncoder->currentText();
    const QString codec = defInfo.videoCodec.title();
    showField(m_cmbVEncoder, MEDIA_FORMAT::AutoVideoCodec, !codec.isEmpty(), codec, tr("Auto"));
    // Called directly, as the guard keeps the list's signal from getting past OnCmbChange. The
    // refill can move the size, frame rate and bit rate in defInfo to listed ones, and the steps
    // below show those.
    if (m_cmbVEncoder->currentText() != codecBefore)
        OnCmdCodecChange(m_cmbVEncoder->currentText());

    const QString sizeBefore = m_cmbResolution->currentText();
    showField(m_cmbResolution, MEDIA_FORMAT::AutoResolution, defInfo.width != 0 && defInfo.height != 0,
        sizeText(defInfo.width, defInfo.height), tr("Auto"));
    if (m_cmbResolution->currentText() != sizeBefore)
        OnCmdResolutionChange(m_cmbResolution->currentText());

    showField(
        m_cmbFrame, MEDIA_FORMAT::AutoFrameRate, defInfo.frameRate > 0, frameRateText(defInfo.frameRate), tr("Auto"));
    showField(m_cmbVBitRate, MEDIA_FORMAT::AutoVideoBitRate, true, bitRateText(defInfo.videoBitRate), tr("Auto"));
    // Quality has no "Auto" of its own.
    showField(m_cmbQuality, 0, defInfo.quality >= 1, qualityText(defInfo.quality), tr("Auto"));
}

// Writes the video fields only. The flags are or-ed in, so audio bits already in out survive, and
// a video bit already set there is not cleared.
void QVideoSetWidget::getDefaultInfo(MediaDefInfo &out)
{
    out.videoCodec.assignNameAndTitle(defInfo.videoCodec);
    out.width = defInfo.width;
    out.height = defInfo.height;
    out.frameRate = defInfo.frameRate;
    out.fps = defInfo.fps;
    out.scale = defInfo.scale;
    out.videoBitRate = defInfo.videoBitRate;
    out.quality = defInfo.quality;
    out.useAutoFlags |= autoFlags & ~kAudioBits;
}

void QVideoSetWidget::OnSetModelChange(FormatSetModel newModel)
{
    QuietLists quiet(m_quiet);
    // Kept even when no preset is found below, since later bit-rate changes ask it whether they
    // count as custom.
    model = newModel;
    const QMediaFormatsParam *preset = bitRatePresetForResolution(sizeText(defInfo.width, defInfo.height), true);
    if (!preset)
        return;
    applyModelBitRate(m_cmbVBitRate, MEDIA_FORMAT::AutoVideoBitRate, *preset, defInfo.videoBitRate, tr("Auto"));
}

void QVideoSetWidget::OnCmdCodecChange(QString codeName)
{
    QuietLists quiet(m_quiet);
    // Cleared before the text is looked at, so an empty codec text leaves no sizes or rates of the
    // former codec behind.
    resetList(m_cmbResolution, MEDIA_FORMAT::AutoResolution, tr("Auto"));
    resetList(m_cmbFrame, MEDIA_FORMAT::AutoFrameRate, tr("Auto"));
    m_cmbVBitRate->clear();
    if (codeName.isEmpty())
        return;
    if (codeName.trimmed() == tr("Auto")) {
        // Only a pick by the user turns automatic on and takes the default codec. When a refill
        // brought "Auto" up, the stored codec stays and its title is looked up.
        if (userChose(m_cmbVEncoder)) {
            autoFlags |= MEDIA_FORMAT::AutoVideoCodec;
            defInfo.videoCodec.assignNameAndTitle(encoderDefaultInfo().videoCodec);
        }
        codeName = defInfo.videoCodec.title();
    } else {
        noteUserAuto(m_cmbVEncoder, MEDIA_FORMAT::AutoVideoCodec, false);
    }
    // Entries without a codec are passed over, so currentCodec.codec can be dereferenced once one
    // is found.
    const auto found = std::find_if(codecList.begin(), codecList.end(),
        [&](const VideoCodecInfo &entry) { return entry.codec && entry.codec->title() == codeName; });
    if (found == codecList.end())
        return;
    // Set before the fills, which read their sizes and rates from it.
    currentCodec = *found;
    defInfo.videoCodec.assignNameAndTitle(*currentCodec.codec);
    fillResolutions();
    fillFrameRates();
    applyCodecVisibility();
    // Sent during quiet refills too, as the guard stops only OnCmbChange; a receiver has to expect
    // it in the middle of setDefaultInfo.
    emit emitAudioCodeChange(currentCodec.audioCodecs);
}

// Adds the codec's sizes and settles on one, which also fills the bit-rate list through
// OnCmdResolutionChange. Callers hold the quiet guard.
void QVideoSetWidget::fillResolutions()
{
    QList<const QResolutionsParam *> sizes;
    for (const QResolutionsParam *entry : qAsConst(currentCodec.resolutions)) {
        if (entry)
            sizes << entry;
    }
    // Orders by width, then height: 1280x720, 1280x1024, 1920x1080. Null entries had to be dropped
    // above because the comparison dereferences both sides.
    std::stable_sort(sizes.begin(), sizes.end(), [](const QResolutionsParam *a, const QResolutionsParam *b) {
        return std::make_pair(a->size().width, a->size().height) < std::make_pair(b->size().width, b->size().height);
    });
    // Rows already there, such as "Auto", shift the sizes: with one of them, sizes.at(2) is row 3.
    const int offset = m_cmbResolution->count();
    QVector<double> areas;
    for (const QResolutionsParam *entry : qAsConst(sizes)) {
        m_cmbResolution->addItem(sizeText(entry->size().width, entry->size().height));
        areas << double(areaOf(entry->size().width, entry->size().height));
    }
    const int selected = indexNotAbove(areas, double(areaOf(defInfo.width, defInfo.height)));
    if (autoFlags & MEDIA_FORMAT::AutoResolution) {
        // The user picked no size here, so the stored one stays and only the bit rates are filled
        // for it.
        OnCmdResolutionChange(tr("Auto"));
    } else if (selected >= 0) {
        m_cmbResolution->setCurrentIndex(offset + selected);
        defInfo.width = sizes.at(selected)->size().width;
        defInfo.height = sizes.at(selected)->size().height;
        OnCmdResolutionChange(m_cmbResolution->currentText());
    }
}

void QVideoSetWidget::fillFrameRates()
{
    if (!currentCodec.frameRates)
        return;
    // A copy, so sorting leaves the codec's own table in its order.
    QVector<FrameRate> rates = currentCodec.frameRates->rates();
    std::stable_sort(
        rates.begin(), rates.end(), [](const FrameRate &a, const FrameRate &b) { return a.value < b.value; });
    const int offset = m_cmbFrame->count();
    QVector<double> values;
    for (const FrameRate &rate : qAsConst(rates)) {
        m_cmbFrame->addItem(frameRateText(rate.value));
        values << rate.value;
    }
    const int selected = indexNotAbove(values, defInfo.frameRate);
    if (autoFlags & MEDIA_FORMAT::AutoFrameRate) {
        showFirstEntry(m_cmbFrame);
    } else if (selected >= 0) {
        m_cmbFrame->setCurrentIndex(offset + selected);
        // The three describe one rate and have to change together.
        defInfo.frameRate = rates.at(selected).value;
        defInfo.fps = rates.at(selected).fps;
        defInfo.scale = rates.at(selected).scale;
    }
}

// With an automatic switch off, the codec leaves that control as it is, shown or hidden.
void QVideoSetWidget::applyCodecVisibility()
{
    if (autoShowQuality)
        setQualityVisible(currentCodec.useQuality);
    if (autoShowBitRate) {
        m_labVBitRate->setVisible(currentCodec.useBitRate);
        m_cmbVBitRate->setVisible(currentCodec.useBitRate);
    }
}

void QVideoSetWidget::OnCmdResolutionChange(QString strResolution)
{
    QuietLists quiet(m_quiet);
    resetList(m_cmbVBitRate, MEDIA_FORMAT::AutoVideoBitRate, tr("Auto"));
    if (strResolution.isEmpty())
        return;
    if (strResolution.trimmed() == tr("Auto")) {
        if (userChose(m_cmbResolution)) {
            autoFlags |= MEDIA_FORMAT::AutoResolution;
            defInfo.width = encoderDefaultInfo().width;
            defInfo.height = encoderDefaultInfo().height;
        }
        strResolution = sizeText(defInfo.width, defInfo.height);
    } else {
        noteUserAuto(m_cmbResolution, MEDIA_FORMAT::AutoResolution, false);
    }
    // Nearest, because a typed size need not be one of the codec's entries.
    const QMediaFormatsParam *preset = bitRatePresetForResolution(strResolution, true);
    if (!preset || preset->values().isEmpty()) {
        // No size to look the rates up by (the source's, left on automatic): the list holds the
        // rate the recording takes, so it never shows empty.
        if (!(autoFlags & MEDIA_FORMAT::AutoVideoBitRate) && defInfo.videoBitRate > 0) {
            m_cmbVBitRate->addItem(bitRateText(defInfo.videoBitRate));
            m_cmbVBitRate->setCurrentIndex(m_cmbVBitRate->count() - 1);
        }
        return;
    }
    // Starts from the stored size, so whatever parse does not set keeps its value.
    FormatSize size { defInfo.width, defInfo.height };
    size.parse(strResolution);
    defInfo.width = size.width;
    defInfo.height = size.height;
    QVector<int> rates = preset->values();
    // Sorted before both the rows and the choice are made, so choice.index plus offset is the
    // right row.
    std::sort(rates.begin(), rates.end());
    const int offset = m_cmbVBitRate->count();
    for (const int rate : qAsConst(rates))
        m_cmbVBitRate->addItem(bitRateText(rate));
    const BitRateChoice choice = chooseBitRate(rates, preset->mid(), defInfo.videoBitRate, true);
    // On automatic the choice is dropped and the stored bit rate stays untouched.
    if (autoFlags & MEDIA_FORMAT::AutoVideoBitRate) {
        showFirstEntry(m_cmbVBitRate);
    } else {
        m_cmbVBitRate->setCurrentIndex(offset + choice.index);
        defInfo.videoBitRate = choice.value;
        if (model == FormatSetCustom)
            lastCustomBitRate = choice.value;
    }
}

void QVideoSetWidget::onFrameRatePicked(const QString &text)
{
    if (text.trimmed() == tr("Auto")) {
        if (userChose(m_cmbFrame)) {
            autoFlags |= MEDIA_FORMAT::AutoFrameRate;
            const MediaDefInfo preset = encoderDefaultInfo();
            defInfo.frameRate = preset.frameRate;
            defInfo.fps = preset.fps;
            defInfo.scale = preset.scale;
        }
        return;
    }
    noteUserAuto(m_cmbFrame, MEDIA_FORMAT::AutoFrameRate, false);
    const double value = leadingNumber(text);
    // Text without a positive number leaves the stored rate alone.
    if (value <= 0)
        return;
    const FpsScale rate = fpsScaleOf(value);
    defInfo.frameRate = float(value);
    defInfo.fps = rate.fps;
    defInfo.scale = rate.scale;
}

void QVideoSetWidget::onBitRatePicked(const QString &text)
{
    if (text.trimmed() == tr("Auto")) {
        if (userChose(m_cmbVBitRate)) {
            autoFlags |= MEDIA_FORMAT::AutoVideoBitRate;
            defInfo.videoBitRate = encoderDefaultInfo().videoBitRate;
        }
        return;
    }
    noteUserAuto(m_cmbVBitRate, MEDIA_FORMAT::AutoVideoBitRate, false);
    const int value = leadingInt(text);
    if (value == 0)
        return;
    defInfo.videoBitRate = value;
    if (model == FormatSetCustom)
        lastCustomBitRate = value;
}

void QVideoSetWidget::OnCmbChange(QString text)
{
    // Changes made while the widget refills its own lists are not the user's.
    if (m_quiet)
        return;
    QuietLists quiet(m_quiet);
    // Known only while a signal delivers this slot; a plain call would match none of the lists
    // below.
    QObject *from = sender();
    // Lives until the slot returns, so userChose and noteUserAuto can tell the picked list from
    // those refilled along with it.
    const UserChoice choice(this, qobject_cast<QComboBox *>(from));
    if (from == m_cmbVEncoder)
        OnCmdCodecChange(text);
    else if (from == m_cmbResolution)
        OnCmdResolutionChange(text);
    else if (from == m_cmbFrame)
        onFrameRatePicked(text);
    else if (from == m_cmbVBitRate)
        onBitRatePicked(text);
    else if (from == m_cmbQuality)
        defInfo.quality = qualityFromText(text);
    lastCustomBitRate = defInfo.videoBitRate;
    // Comes after defInfo is updated, so a receiver that calls getDefaultInfo gets the new values.
    emit emitFormatChange();
}

void QVideoSetWidget::dropTypedEntry(QLVSDComboBox *list, const QString &typed, const QString &shown)
{
    // An editable combo box adds typed text to its entries on Return, so rejected text may be
    // sitting in the list. It is removed before the edit text is set, as removing the current
    // entry changes that text.
    const int index = list->findText(typed, Qt::MatchFixedString);
    if (index >= 0)
        list->removeItem(index);
    list->setEditText(shown);
}

void QVideoSetWidget::OnResolutionEditFinish()
{
    QuietLists quiet(m_quiet);
    const QString text = m_cmbResolution->currentText();
    if (text == tr("Auto") && sourceFile)
        return;
    FormatSize size;
    size.parse(text);
    // Both sides are needed; a size with one of them missing is thrown out and the stored size
    // shown again.
    if (size.width != 0 && size.height != 0) {
        // A typed size ends the automatic choice.
        autoFlags &= ~quint32(MEDIA_FORMAT::AutoResolution);
        defInfo.width = size.width;
        defInfo.height = size.height;
        m_cmbResolution->setEditText(sizeText(size.width, size.height));
    } else {
        dropTypedEntry(m_cmbResolution, text, sizeText(defInfo.width, defInfo.height));
    }
}

void QVideoSetWidget::OnBitRateEidtFinish()
{
    QuietLists quiet(m_quiet);
    const QString text = m_cmbVBitRate->currentText();
    if (text == tr("Auto") && sourceFile)
        return;
    const int typed = leadingInt(text);
    if (typed >= 1) {
        // A typed 2500000 is stored as 1000000, and the list then shows the held value.
        const int value = qMin(typed, kMaxTypedBitRate);
        autoFlags &= ~quint32(MEDIA_FORMAT::AutoVideoBitRate);
        defInfo.videoBitRate = value;
        if (model == FormatSetCustom)
            lastCustomBitRate = value;
        m_cmbVBitRate->setEditText(bitRateText(value));
    } else {
        dropTypedEntry(m_cmbVBitRate, text, bitRateText(defInfo.videoBitRate));
    }
}
