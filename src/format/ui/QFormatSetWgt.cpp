/*
 * Builds the format panel: a video and an audio page that share the area below two switch buttons,
 * each with its lists in one row. setEncoderInfo binds both pages to a preset, fills the lists
 * that editModel asks for, opens a page by clicking its button, applies the quality preset and
 * ends in relayout. The button of the open page is disabled, and that state also tells the other
 * methods whether a page has been opened yet. Layout has to follow each refill, because list
 * widths depend on the entries.
 */
#include "format/ui/QFormatSetWgt.h"

#include "app/base/AppPaths.h"
#include "format/ui/QSingleQualityWgt.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

using namespace MEDIA_FORMAT;

namespace {

constexpr int kSwitchTop = 20;
constexpr int kCloseRightMargin = 2;
constexpr int kFontPixels = 12;
constexpr qreal kCornerRadius = 4;
const QColor kPanelColor(36, 36, 36);
// Outside its rounded corners the panel lays a nearly invisible black, so the corners still
// take the pointer while the page shows through them.
const QColor kCornerColor(0, 0, 0, 1);
constexpr int kLabelToList = 5;
constexpr int kVideoListWidth = 80;
constexpr int kAudioListWidth = 90;
constexpr int kListHeight = 22;

// The list's width: the column's, or more when one of its entries would not fit between the
// list's text margins (an encoder's long name such as "Sorenson H263"), so the closed list shows
// every entry whole instead of cutting it short.
int listWidthFor(const QLVSDComboBox *list, int listWidth)
{
    int width = listWidth;
    for (int i = 0; i < list->count(); ++i)
        width = std::max(width, list->widthShowingWhole(list->itemText(i)));
    return width;
}

// One row of label-and-list columns spread evenly over the width, the block centred vertically.
void placeColumns(QWidget *owner, const QList<QPair<QLabel *, QLVSDComboBox *>> &columns, int listWidth)
{
    if (columns.isEmpty())
        return;
    const int count = columns.size();
    QVector<int> widths;
    int total = 0;
    for (const auto &column : columns) {
        widths << listWidthFor(column.second, listWidth);
        total += widths.last();
    }
    // The free space is split into one gap more than there are columns. Five lists of 80 in a
    // width of 600 leave 200, so each gap is 33 and the columns start at 33, 146 and so on. When
    // the lists need more than the width, the gap is 0 and they run on past the right edge.
    const int gap = std::max(0, (owner->width() - total) / (count + 1));
    const QLabel *firstLabel = columns.first().first;
    // With a height of 100 and a label of 15 the block starts at (100 - 15 - 22 - 5) / 2 = 29, and
    // the lists at 49. The first label's height stands for all of them.
    const int top = (owner->height() - firstLabel->height() - kListHeight - kLabelToList) / 2;
    int left = gap;
    for (int i = 0; i < count; ++i) {
        QLabel *label = columns.at(i).first;
        QLVSDComboBox *list = columns.at(i).second;
        label->move(left, top);
        list->move(left, top + label->height() + kLabelToList);
        list->resizeKeepingArrowAtEnd(QSize(widths.at(i), kListHeight));
        left += widths.at(i) + gap;
    }
}

} // namespace

QVideoSetWgtEx::QVideoSetWgtEx(QWidget *parent)
    : QVideoSetWidget(parent)
{
    // Turning off editing can change a list's text, and that must not be handled as a pick by the
    // user.
    QuietLists quiet(m_quiet);
    m_labVideo->hide();
    for (QLVSDComboBox *list : { m_cmbResolution, m_cmbVBitRate }) {
        list->setEditable(false);
        // A click gives the list the focus, which userChose asks for before it changes an "Auto"
        // flag; the Tab key and the wheel do not.
        list->setFocusPolicy(Qt::ClickFocus);
    }
    setQualityVisible(true);
    setAutoShowBitRate(false);
    setAutoShowBitDepth(false);
}

// Lets the base apply the preset to the bit rate first. Unless the quality list is on "Auto", the
// quality step then takes over and the bit rate goes to "Auto".
void QVideoSetWgtEx::OnSetModelChange(FormatSetModel newModel)
{
    QVideoSetWidget::OnSetModelChange(newModel);
    QuietLists quiet(m_quiet);
    if (m_cmbQuality->currentText() == tr("Auto"))
        return;
    // MatchFixedString compares the whole text without regard to case, so an entry that merely
    // contains the word is not found.
    const int automatic = m_cmbVBitRate->findText(tr("Auto"), Qt::MatchFixedString);
    if (automatic >= 0) {
        m_cmbVBitRate->setCurrentIndex(automatic);
        // The flag is set directly, since noteUserAuto would ignore a change that does not come
        // from the user's own list.
        autoFlags |= MEDIA_FORMAT::AutoVideoBitRate;
    }
    // The quality step of each preset for codecs that encode by a quality scale.
    int quality = 0;
    if (newModel == FormatSetHighQuality)
        quality = 80;
    else if (newModel == FormatSetCustom)
        quality = 70;
    else if (newModel == FormatSetSmallSize)
        quality = 50;
    else
        return;
    // Builds the entry's text, such as "80%" for High Quality. When the catalogue lacks that step,
    // the quality stays as it was.
    const int entry = m_cmbQuality->findText(QStringLiteral("%1%").arg(quality));
    if (entry < 0)
        return;
    m_cmbQuality->setCurrentIndex(entry);
    defInfo.quality = quality;
}

void QVideoSetWgtEx::relayout()
{
    if (!m_cmbQuality)
        return;
    placeColumns(this,
        { { m_labVEncoder, m_cmbVEncoder }, { m_labResolution, m_cmbResolution }, { m_labFrame, m_cmbFrame },
            { m_labVBitRate, m_cmbVBitRate }, { m_labQuality, m_cmbQuality } },
        kVideoListWidth);
}

QAudioSetWgtEx::QAudioSetWgtEx(QWidget *parent)
    : QAudioSetWidget(parent)
{
    m_labAudio->hide();
}

void QAudioSetWgtEx::relayout()
{
    if (!m_cmbABitDepth)
        return;
    placeColumns(this,
        { { m_labAEncoder, m_cmbAEncoder }, { m_labChannel, m_cmbChannel }, { m_labSample, m_cmbSample },
            { m_labABitRate, m_cmbABitRate } },
        kAudioListWidth);
    // Only one of bit rate and bit depth is shown at a time.
    m_labABitDepth->move(m_labABitRate->pos());
    // The bit depth list lies exactly over the bit rate list, so its width follows the bit rate
    // entries and not its own.
    m_cmbABitDepth->setGeometry(m_cmbABitRate->geometry());
}

QFormatSetWgt::QFormatSetWgt(QWidget *parent)
    : QFormatSetWidget(parent)
{
    // Without a translucent window background the area outside the rounded corners could not let
    // the page show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoHideVideo(false);
    setAutoHideAudio(false);

    m_btnClose = new QLVBaseButton(this);
    m_btnClose->setImagePath(resourcePath() + QStringLiteral("/image/btn_close.png"), true);
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::hide);

    const QColor white(255, 255, 255);
    m_btnVideo = new QLVBaseButton(this);
    m_btnAudio = new QLVBaseButton(this);
    const std::pair<QLVBaseButton *, const char *> switches[]
        = { { m_btnVideo, "/image/Format_Dlg/btn_video.png" }, { m_btnAudio, "/image/Format_Dlg/btn_audio.png" } };
    for (const auto &[button, image] : switches) {
        button->setCheckable(true);
        setWidgetFont(button, kFontPixels);
        button->setImagePath(resourcePath() + QLatin1String(image), true);
        button->setTextColors(white, white, kPanelColor, white);
    }
    connect(m_btnVideo, &QPushButton::clicked, this, &QFormatSetWgt::OnBtnVideo);
    connect(m_btnAudio, &QPushButton::clicked, this, &QFormatSetWgt::OnBtnAudio);

    // The panel's own parameter widgets give way to the ones laid out in a row.
    delete m_audioWidget;
    // Deleting the old widgets also ends their signal connections, so connectParameterWidgets has
    // to run again once both replacements exist. Nothing may use the two pointers between the
    // deletion and the new assignment.
    delete m_videoWidget;
    m_audioWidget = new QAudioSetWgtEx(this);
    m_videoWidget = new QVideoSetWgtEx(this);
    connectParameterWidgets();
    m_qualityWidget->hide();
    retranslateUi();
}

QFormatSetWgt::~QFormatSetWgt() = default;

void QFormatSetWgt::retranslateUi()
{
    // Both buttons are created together, so checking one is enough.
    if (m_btnVideo) {
        m_btnVideo->setText(tr("Video"));
        m_btnAudio->setText(tr("Audio"));
    }
    m_videoWidget->retranslateUi();
    m_audioWidget->retranslateUi();
}

// Loads a preset into the panel; a null chunk changes nothing. The second argument is not used
// here.
void QFormatSetWgt::setEncoderInfo(MediaEncoderChunk *chunk, bool)
{
    if (!chunk)
        return;
    editModel = chunk->editModel;
    // defInfo receives the preset's own values, while the pages show the effective ones held in
    // cur.
    defInfo = chunk->defInfo;
    const MediaDefInfo cur = chunk->effectiveDefInfo();
    // Binding comes before the lists are filled, because the preset's flags decide which lists get
    // an "Auto" entry.
    m_videoWidget->setEncoderChunk(*chunk);
    m_audioWidget->setEncoderChunk(*chunk);
    // The open page's button is disabled, so both are enabled only while no page has been opened.
    // A later video preset therefore leaves the user on the page that is open.
    const bool bothSwitches = m_btnVideo->isEnabled() && m_btnAudio->isEnabled();
    if (editModel == MediaEncoderChunk::EditVideo) {
        m_videoWidget->setVideoCodecInfo(chunk->videoCodecs);
        m_videoWidget->setDefaultInfo(cur, true);
        m_audioWidget->setDefaultInfo(cur, true);
        if (bothSwitches)
            m_btnVideo->click();
    } else if (editModel == MediaEncoderChunk::EditAudio) {
        m_audioWidget->setAudioCodecInfo(chunk->audioCodecs);
        m_audioWidget->setDefaultInfo(cur, true);
        if (m_btnAudio->isEnabled())
            m_btnAudio->click();
    } else if (editModel == MediaEncoderChunk::EditNeither) {
        if (autoHideAudio)
            m_audioWidget->hide();
        m_videoWidget->setVideoCodecInfo(chunk->videoCodecs);
        m_videoWidget->setDefaultInfo(cur, true);
    }
    m_qualityWidget->selectModel(cur.setModel, true);
    // The preferred quality preset gives way to parameters saved for this encoder, and Custom has
    // nothing to impose.
    if (!chunk->customDefInfo && preferredModel != FormatSetCustom)
        m_qualityWidget->selectModel(preferredModel, false);
    relayout();
}

void QFormatSetWgt::setCostomEncoder(QFECostomEncoder &chunk)
{
    // Set before the base method runs, so that whatever it calls already sees this encoder's mode.
    if (chunk.baseEncoder)
        editModel = chunk.baseEncoder->editModel;
    QFormatSetWidget::setCostomEncoder(chunk);
}

// A video preset passes the quality choice to both pages, an audio preset to the audio page only;
// in any other mode just the selection changes.
void QFormatSetWgt::OnSetFormatSetMode(FormatSetModel mode)
{
    m_qualityWidget->selectModel(mode, true);
    if (editModel == MediaEncoderChunk::EditVideo) {
        m_videoWidget->OnSetModelChange(mode);
        m_audioWidget->OnSetModelChange(mode);
    } else if (editModel == MediaEncoderChunk::EditAudio) {
        m_audioWidget->OnSetModelChange(mode);
    }
}

int QFormatSetWgt::presetValue() const
{
    if (editModel == MediaEncoderChunk::EditVideo)
        return m_videoWidget->currentModel();
    if (editModel == MediaEncoderChunk::EditAudio)
        return m_audioWidget->currentModel();
    // With neither side being edited there is no page to ask, so a fixed preset is returned.
    return FormatSetSmallSize;
}

void QFormatSetWgt::OnFormatChange()
{
    QFormatSetWidget::OnFormatChange();
    // Sent after the base handler has finished, so receivers run once its work is done.
    emit sigFormatSetChanged();
}

void QFormatSetWgt::OnBtnVideo()
{
    // The button is checkable, and a second click would uncheck it; disabling it keeps the open
    // page's button checked. Unchecking the other one with setChecked does not send clicked, so
    // the two slots do not call each other.
    m_btnVideo->setEnabled(false);
    m_btnAudio->setEnabled(true);
    m_btnAudio->setChecked(false);
    m_videoWidget->show();
    m_audioWidget->hide();
}

void QFormatSetWgt::OnBtnAudio()
{
    m_btnVideo->setChecked(false);
    m_btnVideo->setEnabled(true);
    m_btnAudio->setEnabled(false);
    m_videoWidget->hide();
    m_audioWidget->show();
}

void QFormatSetWgt::setAudioOnly(bool audioOnly)
{
    m_btnVideo->setVisible(!audioOnly);
    m_videoWidget->setVisible(!audioOnly);
    const QString image = audioOnly ? QStringLiteral("/image/Format_Dlg/btn_audio_only.png")
                                    : QStringLiteral("/image/Format_Dlg/btn_audio.png");
    m_btnAudio->setImagePath(resourcePath() + image, true);
    const QColor white(255, 255, 255);
    m_btnAudio->setTextColors(white, white, white, white);
}

// Goes through click, which does nothing on a disabled button, so asking for the page that is
// already open has no effect.
void QFormatSetWgt::clickSwitchButton(bool video)
{
    (video ? m_btnVideo : m_btnAudio)->click();
}

void QFormatSetWgt::restoreDefaults()
{
    onRestoreDefaultInfo();
    if (editModel == MediaEncoderChunk::EditVideo) {
        // As when loading, a page that is already open is kept.
        if (m_btnVideo->isEnabled() && m_btnAudio->isEnabled())
            m_btnVideo->click();
    } else if (editModel == MediaEncoderChunk::EditAudio) {
        if (m_btnAudio->isEnabled())
            m_btnAudio->click();
    } else if (editModel == MediaEncoderChunk::EditNeither && autoHideAudio) {
        m_audioWidget->hide();
    }
    relayout();
}

void QFormatSetWgt::relayout()
{
    if (!m_btnVideo)
        return;
    const int w = width();
    const int h = height();
    if (editModel == MediaEncoderChunk::EditVideo) {
        m_btnVideo->show();
        m_btnAudio->show();
        // The two buttons meet at the middle: with a width of 600 and a video button of 70 they
        // start at 230 and 300.
        m_btnVideo->move(w / 2 - m_btnVideo->width(), kSwitchTop);
        m_btnAudio->move(w / 2, kSwitchTop);
    } else if (editModel == MediaEncoderChunk::EditAudio) {
        m_btnVideo->hide();
        m_btnAudio->show();
        m_btnAudio->move((w - m_btnAudio->width()) / 2, kSwitchTop);
    }
    // Both corners belong to a QRect built from two points, hence the - 1. bottom() is the
    // button's last pixel row, so a button 26 high at 20 puts the top of the pages at 45.
    const QRect below(QPoint(0, m_btnVideo->geometry().bottom()), QPoint(w - 1, h - 1));
    m_videoWidget->setGeometry(below);
    m_audioWidget->setGeometry(below);
    // A new encoder brings lists with other entries: their widths follow, also at the same size.
    m_videoWidget->relayout();
    m_audioWidget->relayout();
    m_btnClose->move(w - m_btnClose->width() - kCloseRightMargin, 0);
}

void QFormatSetWgt::paintEvent(QPaintEvent *event)
{
    QFormatSetWidget::paintEvent(event);
    QPainter painter(this);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    QPainterPath whole;
    whole.addRect(QRectF(rect()));
    // Subtracting the rounded shape leaves just the four corner pieces. They are filled before
    // antialiasing is switched on, and the panel is then drawn over them with smooth edges.
    painter.fillPath(whole - rounded, kCornerColor);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(rounded, kPanelColor);
}
