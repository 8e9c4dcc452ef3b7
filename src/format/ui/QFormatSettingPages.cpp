/*
 * Lets the user pick an output format and quality preset on a video and an audio preferences page,
 * which share one base page. The base works on its own copy, m_format: a choice in the list or the
 * preset box loads a catalogue preset into both m_format and the parameter panel, and an edit in
 * the panel turns the box to Customized. The manager's current format is replaced only when a page
 * is applied. A derived constructor must call finishConstruction, which creates the list and the
 * panel, before it calls retranslateUi and initFromCurrentFormat.
 */
#include "format/ui/QFormatSettingPages.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "app/base/QGASender.h"
#include "format/QFECostomEncoder.h"
#include "format/QLVFormatManager.h"
#include "format/ui/QFormatSetWgt.h"
#include "format/ui/QFormatType.h"
#include "format/ui/QFormatWidget.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>

using namespace MEDIA_FORMAT;

namespace {

const QColor kListColour(36, 36, 36);
const QRect kListPlace(62, 70, 485, 204); // the audio page's; the video page's starts below the tabs
constexpr int kTabsBelowTitle = 40;
constexpr int kTabsHeight = 25;
constexpr int kListBelowTabs = 20;
constexpr int kLabelBelowList = 24;
constexpr int kBoxAfterLabel = 10;
constexpr int kButtonAfterBox = 15;
// The panel covers the list's lower part, from 116 px above its bottom to 3 px below it.
constexpr int kPanelAboveListBottom = 116;
constexpr int kPanelBelowListBottom = 3;
constexpr int kPanelWidth = 485;
const QSize kPresetBox(100, 25);
constexpr int kFontPixels = 12;

// These are the indexes of the preset box, so they must keep the order in which the constructor
// adds its items.
enum PresetRow { RowHighQuality = 0, RowSmallSize = 1, RowCustomized = 2 };

} // namespace

QFormatSettingPage::QFormatSettingPage(QLVFormatManager *manager, QWidget *parent, bool video)
    : QBaseFormatSettingWgt(parent)
    , m_manager(manager)
    , m_video(video)
{
    setBackgroundColor(kPaletteDark);
    m_labPreset = new QLabel(this);
    setWidgetFont(m_labPreset, kFontPixels);
    setWidgetColor(m_labPreset, QPalette::WindowText, QColor(255, 255, 255));
    m_cmbPreset = new QLVSDComboBox(this);
    styleSDComboBox(m_cmbPreset, kPresetBox.width(), kPresetBox.height());
    m_cmbPreset->setContentMargins(5, 0, 17, 1);
    m_cmbPreset->addItems({ tr("High Quality"), tr("Small Size"), tr("Customized") });

    m_btnSetting = new QLVBaseButton(this);
    m_btnSetting->setImagePath(resourcePath() + QStringLiteral("/image/settingdlg/btn_format_setting.png"), true);
    connect(m_btnSetting, &QPushButton::clicked, this, &QFormatSettingPage::OnBtnSetting);
    connect(m_btnReset, &QPushButton::clicked, this, &QBaseSettingWgt::ResetDefault);
}

QFormatSettingPage::~QFormatSettingPage() = default;

void QFormatSettingPage::finishConstruction()
{
    m_formatList = new QFormatWidget(this);
    m_formatList->setBackgroundColor(kListColour);
    // The list is given the address of m_format, not a value, so the page changes m_format in
    // place and never swaps it for another object.
    m_formatList->bindFormat(&m_format);
    m_formatList->setIconSize(18, 18);
    if (m_video)
        m_formatList->setFormatManager(m_manager);

    m_formatSet = new QFormatSetWgt(this);
    m_formatSet->setBackgroundColor(kListColour);
    if (m_video) {
        m_formatSet->clickSwitchButton(true);
    } else {
        m_formatSet->setAudioOnly(true);
        m_formatSet->clickSwitchButton(false);
    }
    m_formatSet->setPreferredModel(FormatSetHighQuality);
    m_formatSet->hide();
    // Connected after the panel is set up, so nothing emitted by the switch or preset calls above
    // can reach OnFormatSetChanged and turn the box to Customized.
    connect(m_formatList, &QBaseFormatView::emitCurNodeChange, this, &QFormatSettingPage::OnNodeChange);
    connect(m_formatSet, &QFormatSetWgt::sigFormatSetChanged, this, &QFormatSettingPage::OnFormatSetChanged);

    if (QFEBaseChunk *root = catalogueRoot()) {
        for (const QFEBaseChunk *category : root->children()) {
            if (category->isPlatformSupported())
                m_categories << category->name();
        }
    }
}

QFEBaseChunk *QFormatSettingPage::catalogueRoot() const
{
    return m_manager ? m_manager->catalogueRoot() : nullptr;
}

// Returns the first match in catalogue order, or an empty string, for which the video page
// substitutes "Video".
QString QFormatSettingPage::categoryHolding(const QString &mediaType) const
{
    if (const QFEBaseChunk *root = catalogueRoot()) {
        for (const QFEBaseChunk *category : root->children()) {
            if (category->hasChildNamed(mediaType))
                return category->name();
        }
    }
    return QString();
}

FormatSetModel QFormatSettingPage::presetOfRow(int row)
{
    if (row == RowHighQuality)
        return FormatSetHighQuality;
    if (row == RowSmallSize)
        return FormatSetSmallSize;
    // Also covers -1, the index of a combo box with nothing selected.
    return FormatSetCustom;
}

// setCurrentIndex emits currentIndexChanged but not activated. Both pages listen to activated for
// the user's picks, so setting the row from code never runs pickPresetRow.
void QFormatSettingPage::setPresetRow(int row)
{
    m_cmbPreset->setCurrentIndex(row);
}

void QFormatSettingPage::retranslateUi()
{
    QBaseFormatSettingWgt::retranslateUi();
    m_labPreset->setText(tr("Preset:"));
    m_labPreset->adjustSize();
    m_cmbPreset->setItemText(RowHighQuality, tr("High Quality"));
    m_cmbPreset->setItemText(RowSmallSize, tr("Small Size"));
    m_cmbPreset->setItemText(RowCustomized, tr("Customized"));
    m_btnSetting->setToolTip(tr("Setting"));
    m_btnReset->setText(tr("Reset"));
    if (m_formatSet)
        m_formatSet->retranslateUi();
}

void QFormatSettingPage::initFromCurrentFormat()
{
    const QFEFormatChunk *current = m_manager ? m_manager->currentFormat() : nullptr;
    if (!current) {
        setPresetRow(RowHighQuality);
        return;
    }
    m_format = *current;
    // A catalogue preset and a user's own encoder load the panel by different calls, but both then
    // take the row from the panel's presetValue. A "Custom" format whose node is no user encoder
    // shows Customized and leaves the panel alone.
    if (m_format.categorie != QLatin1String("Custom")) {
        if (auto *preset = dynamic_cast<MediaEncoderChunk *>(m_format.encoderNode)) {
            m_formatSet->setEncoderInfo(preset, false);
            setPresetRow(qualityIndex(m_formatSet->presetValue()));
        }
    } else if (auto *custom = dynamic_cast<QFECostomEncoder *>(m_format.encoderNode)) {
        m_formatSet->setCostomEncoder(*custom);
        setPresetRow(qualityIndex(m_formatSet->presetValue()));
    } else {
        setPresetRow(RowCustomized);
    }
}

MediaEncoderChunk *QFormatSettingPage::presetOfNode(QFEBaseChunk *node) const
{
    // A media type opens on its source-file preset ("Same as source"), else its first one.
    MediaEncoderChunk *first = nullptr;
    for (QFEBaseChunk *child : node->children()) {
        auto *preset = dynamic_cast<MediaEncoderChunk *>(child);
        if (!preset)
            continue;
        if (preset->sourceFile)
            return preset;
        if (!first)
            first = preset;
    }
    // Null if no child is an encoder preset; OnNodeChange then keeps the format it had.
    return first;
}

// Panel and m_format have to move to the preset together: applyFormat writes the panel's values
// into the preset that m_format names, so a mismatch would store one preset's values under
// another.
void QFormatSettingPage::takePreset(MediaEncoderChunk *preset)
{
    m_formatSet->setEncoderInfo(preset, false);
    m_format.setFromEncoder(preset);
}

void QFormatSettingPage::OnNodeChange(QFEBaseChunk *node)
{
    if (!node)
        return;
    if (MediaEncoderChunk *preset = presetOfNode(node))
        takePreset(preset);
    // The row is read after the preset is loaded, then sent back to the panel as a mode: row 1,
    // for example, becomes FormatSetSmallSize.
    const int row = qualityIndex(m_formatSet->presetValue());
    setPresetRow(row);
    m_formatSet->OnSetFormatSetMode(presetOfRow(row));
}

void QFormatSettingPage::OnFormatSetChanged()
{
    setPresetRow(RowCustomized);
}

void QFormatSettingPage::OnBtnSetting()
{
    // isHidden tells whether the panel itself was hidden, whatever the state of its page. The
    // panel overlaps the list, so showing it also raises it above its siblings.
    if (m_formatSet->isHidden()) {
        m_formatSet->show();
        m_formatSet->raise();
    } else {
        m_formatSet->hide();
    }
}

void QFormatSettingPage::logReset(const char *message) const
{
    writeLog("[UI] %s", message);
}

// Works on the preset the panel already shows, so the reset methods load theirs first.
void QFormatSettingPage::restoreShownPreset()
{
    m_formatSet->restoreDefaults();
    setPresetRow(RowHighQuality);
    m_formatSet->OnSetFormatSetMode(FormatSetHighQuality);
}

// Finds the preset for a row among the siblings of the one in use; a user's own encoder counts as
// its base preset. With "Same as source" in use, row 1 looks for "Small Size" under the same
// parent, and if there is none gives "Same as source" itself. Customized, or no preset to start
// from, gives null.
MediaEncoderChunk *QFormatSettingPage::presetNamedByRow(int row) const
{
    if (row != RowHighQuality && row != RowSmallSize)
        return nullptr;
    auto *shown = dynamic_cast<MediaEncoderChunk *>(m_format.encoderNode);
    if (auto *custom = dynamic_cast<QFECostomEncoder *>(m_format.encoderNode))
        shown = custom->baseEncoder;
    if (!shown)
        return nullptr;
    // The catalogue's presets bear the names of the box's rows.
    const QString name = row == RowHighQuality ? QStringLiteral("High Quality") : QStringLiteral("Small Size");
    QFEBaseChunk *type = shown->parentChunk();
    auto *named = type ? dynamic_cast<MediaEncoderChunk *>(type->childByName(name)) : nullptr;
    return named ? named : shown;
}

void QFormatSettingPage::pickPresetRow(int row)
{
    // The preset's own values replace whatever was chosen in the panel before, codecs included:
    // a codec kept from an earlier choice would be recorded under the preset's name.
    if (MediaEncoderChunk *preset = presetNamedByRow(row)) {
        takePreset(preset);
        m_formatSet->restoreDefaults();
    }
    // For Customized no preset was loaded above, so the panel keeps its values and just gets the
    // Custom mode.
    m_formatSet->OnSetFormatSetMode(presetOfRow(row));
    setPresetRow(row); // the panel's own changes on the way count as no edit of the user's
}

// Saves the panel's values in the catalogue preset's custom record. An existing record is
// overwritten in place; a new one is filled first and then added to the store, so it is added once
// per preset. A user's own encoder is not written to. The manager gets the format last, when the
// preset already holds the new values.
void QFormatSettingPage::applyFormat()
{
    auto *preset = dynamic_cast<MediaEncoderChunk *>(m_format.encoderNode);
    if (preset && m_format.categorie != QLatin1String("Custom")) {
        if (preset->customDefInfo) {
            m_formatSet->getCostomDefInfo(*preset->customDefInfo);
        } else {
            CustomDefInfo *saved = preset->ensureCustomDefInfo();
            m_formatSet->getCostomDefInfo(*saved);
            m_manager->customStore()->appendCustomDefInfo(saved);
        }
    }
    if (m_manager)
        m_manager->setCurrentFormat(m_format);
}

void QFormatSettingPage::relayout()
{
    QBaseFormatSettingWgt::relayout();
    if (!m_formatList)
        return;
    const QRect list = m_formatList->geometry();
    // QRect::bottom is the last row inside the rectangle, hence the + 1. Label, box and button are
    // placed in this order because each takes its position from the one before.
    m_labPreset->move(list.left(), list.bottom() + 1 + kLabelBelowList);
    const QRect label = m_labPreset->geometry();
    m_cmbPreset->move(label.right() + 1 + kBoxAfterLabel, label.center().y() - m_cmbPreset->height() / 2);
    const QRect box = m_cmbPreset->geometry();
    m_btnSetting->move(box.right() + 1 + kButtonAfterBox, box.center().y() - m_btnSetting->height() / 2);
    // Both corners belong to the rectangle, hence the - 1. For the audio page's list, with left 62
    // and bottom 273, the panel runs from (62, 157) to (546, 276), which is 485 by 120.
    m_formatSet->setGeometry(QRect(QPoint(list.left(), list.bottom() - kPanelAboveListBottom),
        QPoint(list.left() + kPanelWidth - 1, list.bottom() + kPanelBelowListBottom)));
}

// ---- the video page ----

QVideoFormatSettingWgt::QVideoFormatSettingWgt(QLVFormatManager *manager, QWidget *parent)
    : QFormatSettingPage(manager, parent, true)
{
    setObjectName(QStringLiteral("QVideoFormatSettingWgt"));
    resize(400, 369);
    connect(m_cmbPreset, QOverload<int>::of(&QComboBox::activated), this, &QVideoFormatSettingWgt::OnPresetActived);
    connect(m_cmbPreset, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        &QVideoFormatSettingWgt::OnPresetChange);
    m_formatType = new QFormatType(this);
    m_formatType->setBackgroundColor(kPaletteDark);
    connect(m_formatType, &QFormatType::emitTypeChange, this, &QVideoFormatSettingWgt::changeCategories);
    connect(
        m_btnSetting, &QPushButton::clicked, QGASender::instance(), &QGASender::OnPreferencesVideoCustomizedSetClick);
    // Has to come before setCategories, which needs m_categories filled, and before a tab is
    // clicked, since changeCategories uses m_formatList.
    finishConstruction();
    std::vector<std::string> names;
    for (const QString &name : qAsConst(m_categories))
        names.push_back(name.toUtf8().toStdString());
    m_formatType->setCategories(names);
    m_formatType->filterGeneralAudio(true);
    retranslateUi();
    initFromCurrentFormat();
}

QString QVideoFormatSettingWgt::pageTitle() const
{
    return tr("Video");
}

void QVideoFormatSettingWgt::initFromCurrentFormat()
{
    const QFEFormatChunk *current = m_manager ? m_manager->currentFormat() : nullptr;
    if (current) {
        QString category = current->categorie;
        if (category == QLatin1String("Custom")) {
            // No tab is looked up for "Custom" itself; the encoder's media type leads to the
            // category that holds it.
            category = current->encoderNode ? categoryHolding(current->mediaType) : QString();
            if (category.isEmpty())
                category = QStringLiteral("Video");
        }
        // The page's format is taken first, so the list selects its tile when the tab shows it.
        m_format = *current;
        m_formatType->clickCategory(category);
    }
    // Runs after the tab click, which may reach OnNodeChange and take another preset; m_format,
    // panel and box thus end on the current format.
    QFormatSettingPage::initFromCurrentFormat();
}

void QVideoFormatSettingWgt::changeCategories(QString name)
{
    QFEBaseChunk *root = catalogueRoot();
    m_formatList->parentNodeChange(root ? root->childByName(name) : nullptr);
}

MediaEncoderChunk *QVideoFormatSettingWgt::presetOfNode(QFEBaseChunk *node) const
{
    // A device entry is itself a preset.
    if (node->getBool(QFormatWidget::kDeviceKey))
        return dynamic_cast<MediaEncoderChunk *>(node);
    return QFormatSettingPage::presetOfNode(node);
}

// Qt sends activated even when the same row is picked again, so picking High Quality twice reloads
// the preset and drops edits made in between.
void QVideoFormatSettingWgt::OnPresetActived(int index)
{
    QGASender *analytics = QGASender::instance();
    if (index == RowHighQuality)
        analytics->OnPreferencesVideoHighqualityClick();
    else if (index == RowSmallSize)
        analytics->OnPreferencesVideoSmallsizeClick();
    else
        analytics->OnPreferencesVideoCustomizedClick();
    pickPresetRow(index);
}

// Hears rows set from code as well as the user's; loading a preset here would undo the edit that
// had just turned the box to Customized.
void QVideoFormatSettingWgt::OnPresetChange(int) { }

// Resets the selected format, or MP4 when none is selected, within the shown tab. Nothing is
// changed until a preset has been found, so each early return leaves the page as it was.
void QVideoFormatSettingWgt::ResetDefault()
{
    QString category = m_formatType->currentCategory();
    if (category.isEmpty())
        category = QStringLiteral("Video");
    QString format = m_formatList->currentName();
    if (format.isEmpty())
        format = QStringLiteral("MP4");
    QString encoderName = QStringLiteral("Same as source");
    QFEBaseChunk *root = catalogueRoot();
    QFEBaseChunk *categoryNode = root ? root->childByName(category) : nullptr;
    if (!categoryNode) {
        logReset("Error: Default category node is null.");
        return;
    }
    QFEBaseChunk *typeNode = nullptr;
    if (category != QLatin1String("Device")) {
        typeNode = categoryNode->childByName(format);
    } else {
        // Under "Device" the selected name is the preset's own, one level deeper, so the group
        // holding it becomes the type node and the name replaces "Same as source" in the lookup.
        for (QFEBaseChunk *group : categoryNode->children()) {
            if (group->hasChildNamed(format)) {
                typeNode = group;
                break;
            }
        }
        encoderName = format;
    }
    if (!typeNode) {
        logReset("Error: Default maintype node is null.");
        return;
    }
    QFEBaseChunk *chosen = typeNode->childByName(encoderName);
    if (!chosen && typeNode->childCount() > 0)
        chosen = typeNode->childAt(0);
    auto *preset = dynamic_cast<MediaEncoderChunk *>(chosen);
    if (!preset)
        return;
    m_format.setFromEncoder(preset);
    m_formatSet->setEncoderInfo(preset, false);
    restoreShownPreset();
}

void QVideoFormatSettingWgt::apply()
{
    emit sigCurrentPresetMode(presetOfRow(m_cmbPreset->currentIndex()));
    applyFormat();
}

void QVideoFormatSettingWgt::relayout()
{
    if (m_formatType && m_formatList) {
        // Places the title, from which tabs and list are measured. With the title's bottom at 29,
        // the tabs fill 69 to 93 and the list starts at 93 + 1 + 20 = 114. The base relayout
        // follows, as it hangs the label, box and panel on the list.
        QBaseSettingWgt::relayout();
        const int tabsTop = m_labTitle->geometry().bottom() + kTabsBelowTitle;
        m_formatType->setGeometry(0, tabsTop, width(), kTabsHeight);
        m_formatList->setGeometry(kListPlace.left(), m_formatType->geometry().bottom() + 1 + kListBelowTabs,
            kListPlace.width(), kListPlace.height());
    }
    QFormatSettingPage::relayout();
}

// ---- the audio page ----

QAudioFormatSettingWgt::QAudioFormatSettingWgt(QLVFormatManager *manager, QWidget *parent)
    : QFormatSettingPage(manager, parent, false)
{
    setObjectName(QStringLiteral("QAudioFormatSettingWgt"));
    resize(400, 362);
    connect(m_cmbPreset, QOverload<int>::of(&QComboBox::activated), this, &QAudioFormatSettingWgt::OnPresetChange);
    finishConstruction();
    m_formatList->setGeometry(kListPlace);
    retranslateUi();
    initFromCurrentFormat();
}

QString QAudioFormatSettingWgt::pageTitle() const
{
    return tr("Audio");
}

QString QAudioFormatSettingWgt::shownCategory() const
{
    return m_categories.isEmpty() ? QStringLiteral("Audio") : m_categories.first();
}

void QAudioFormatSettingWgt::initFromCurrentFormat()
{
    QFormatSettingPage::initFromCurrentFormat();
    QFEBaseChunk *root = catalogueRoot();
    // Filled after the base has taken the current format, so that m_format is already set when the
    // list shows its tiles.
    m_formatList->parentNodeChange(root ? root->childByName(shownCategory()) : nullptr);
}

void QAudioFormatSettingWgt::OnPresetChange(int index)
{
    pickPresetRow(index);
}

void QAudioFormatSettingWgt::ResetDefault()
{
    QString format = m_formatList->currentName();
    if (format.isEmpty())
        format = QStringLiteral("MP3");
    QFEBaseChunk *root = catalogueRoot();
    QFEBaseChunk *categoryNode = root ? root->childByName(QStringLiteral("Audio")) : nullptr;
    if (!categoryNode) {
        logReset("Error: Default category node is null.");
        return;
    }
    QFEBaseChunk *typeNode = categoryNode->childByName(format);
    if (!typeNode) {
        logReset("Error: Default maintype node is null.");
        return;
    }
    QFEBaseChunk *chosen = typeNode->childByName(QStringLiteral("Same as source"));
    if (!chosen && typeNode->childCount() > 0)
        chosen = typeNode->childAt(0);
    if (auto *preset = dynamic_cast<MediaEncoderChunk *>(chosen)) {
        m_format.setFromEncoder(preset);
        m_formatSet->setEncoderInfo(preset, false);
    }
    m_formatList->parentNodeChange(categoryNode);
    // Comes after the list is refilled, so that High Quality stands even if the refill reaches
    // OnNodeChange and sets another row.
    restoreShownPreset();
}

void QAudioFormatSettingWgt::apply()
{
    applyFormat();
}
