#include "library/ui/QHistoryDlgEx.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "edit/QVideoEditingSettings.h"
#include "library/EntryFileLook.h"
#include "library/QHistoryChunk.h"
#include "library/ui/QAudioID3TagDlg.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "library/ui/QHistoryPlayControlWgt.h"
#include "library/ui/QHistoryPlayWgt.h"
#include "library/ui/QImageControlWgt.h"
#include "library/ui/QImageShowWgt.h"
#include "library/ui/QTableViewEx.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/WindowHelpers.h"
#include "ui/controls/QBaseAudioDataWidget.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVMenu.h"
#include "ui/style/SkinFunctions.h"

#include <QAction>
#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QTimer>

namespace {

constexpr QSize kFormSize(679, 509);
constexpr QSize kDialogSize(1052, 512);
constexpr int kCaptionHeight = 30;
// The list side: 300 px wide right of a 1 px divider; the strip under it holds the buttons.
constexpr int kListSideWidth = 301;
constexpr int kDividerX = 302; // from the right edge
constexpr int kViewerRightGap = 303;
constexpr int kBottomStrip = 60;
constexpr int kButtonGap = 16;
// The control bar: one row, or two in trim mode; the image bar grows by its tool box.
constexpr int kBarHeight = 60;
constexpr int kTrimBarHeight = 108;
constexpr int kToolBoxHeight = 50;
// The notice above a missing file: the picture, 28 px, then the text's base line.
constexpr int kNoticeGap = 28;
constexpr int kCursorCheckMs = 100;
// The type filter's items (the list's file types; 65535 is every type).
constexpr int kAllTypes = 65535;

const QColor kStripColor(34, 34, 34);
const QColor kDividerColor(64, 64, 64);
const QColor kNoticeColor(153, 153, 153);

QString historyImage(const char *name)
{
    return resourcePath(QStringLiteral("/image/history_dlg/") + QLatin1String(name));
}

QProjectSetting *projectSetting()
{
    return currentProjectSetting();
}

} // namespace

const QString &QHistoryDlgEx::missingFileText()
{
    static const QString text = tr("This file might have been renamed, moved, or deleted.");
    return text;
}

const QString &QHistoryDlgEx::silentFolderText()
{
    static const QString text = tr("The folder of this file does not answer. The file is shown once it answers.");
    return text;
}

const QString &QHistoryDlgEx::busyFolderText()
{
    static const QString text
        = tr("The folder of this file is busy taking a recording. Choose the file again once it is written.");
    return text;
}

const QString &QHistoryDlgEx::unplayableFileText()
{
    static const QString text
        = tr("This file cannot be played. It may be damaged or in a format that is not supported.");
    return text;
}

QHistoryDlgEx::QHistoryDlgEx(QWidget *parent)
    : QLVDialog(parent)
{
    setupForm();
    setMouseTracking(true);
    styleHistoryDialog(this);
    setTitle(tr("History"));
    const QProjectSetting *s = projectSetting();
    setWindowTitle(s && !s->strTitle.isEmpty() ? s->strTitle : QStringLiteral("Lumivane Vidorra"));
    resize(kDialogSize);
    initButtons();
    initFilterAndSearch();
    initSortMenu();
    initAudioPicture();
    initPlayer();
    initImageView();
    connectParts();
    m_missingFileImage = new QImage(resourcePath(QStringLiteral("/image/PlayerImage/bg_no_file.png")));
    m_cursorTimer = new QTimer;
    m_cursorTimer->setInterval(kCursorCheckMs);
    connect(m_cursorTimer, &QTimer::timeout, this, &QHistoryDlgEx::OnCheckCursorPos);
    relayout();
    showFirstContent();
    // The window opens with the list taking the keys: the arrows walk the entries at once, and
    // Space still plays through the window's shortcut.
    m_pHistoryListWgt->view()->setFocus();
}

QHistoryDlgEx::~QHistoryDlgEx()
{
    // The list goes first, and unheard: while it is torn down its view still reports selection
    // changes, which must not reach buttons already gone.
    disconnect(m_pHistoryListWgt, nullptr, this, nullptr);
    delete m_pHistoryListWgt;
    m_wgtPlay->OnClose();
    delete m_sortMenu;
    delete m_cursorTimer;
    delete m_missingFileImage;
    delete m_ascendIcon;
    delete m_descendIcon;
}

void QHistoryDlgEx::setupForm()
{
    setObjectName(QStringLiteral("QHistoryDlgEx"));
    resize(kFormSize);
    const auto button = [this](QLVBaseButton *&member, const char *name) {
        member = new QLVBaseButton(this);
        member->setObjectName(QLatin1String(name));
        // Image buttons of the mouse: the keyboard's Space belongs to the player.
        member->setFocusPolicy(Qt::NoFocus);
    };
    button(m_btnClose, "m_btnClose");
    button(m_btnLocation, "m_btnLocation");
    button(m_btnDelete, "m_btnDelete");
    button(m_btnSort, "m_btnSort");
    m_leSearch = new QLVLineEdit(this);
    m_leSearch->setObjectName(QStringLiteral("m_leSearch"));
    m_cmbType = new QLVSDComboBox(this);
    m_cmbType->setObjectName(QStringLiteral("m_cmbType"));
    m_labType = new QLabel(this);
    m_labType->setObjectName(QStringLiteral("m_labType"));
    button(m_btnTag, "m_btnTag");
    button(m_btnMax, "m_btnMax");
    button(m_btnMin, "m_btnMin");
    button(m_btnRestore, "m_btnRestore");
    m_pHistoryListWgt = new QHistoryListWgtEx(this);
    m_pHistoryListWgt->setObjectName(QStringLiteral("m_pHistoryListWgt"));
    m_wgtPlay = new QHistoryPlayWgt(this);
    m_wgtPlay->setObjectName(QStringLiteral("m_wgtPlay"));
    m_wgtPlayControl = new QHistoryPlayControlWgt(this);
    m_wgtPlayControl->setObjectName(QStringLiteral("m_wgtPlayControl"));
    m_wgtImageView = new QImageShowWgt(this);
    m_wgtImageView->setObjectName(QStringLiteral("m_wgtImageView"));
    m_wgtImageViewCtrl = new QImageControlWgt(this);
    m_wgtImageViewCtrl->setObjectName(QStringLiteral("m_wgtImageViewCtrl"));
    QMetaObject::connectSlotsByName(this);
}

void QHistoryDlgEx::initButtons()
{
    m_btnClose->setImagePath(resourcePath(QStringLiteral("/image/btn_close.png")));
    m_btnMin->setImagePath(resourcePath(QStringLiteral("/image/btn_min.png")));
    m_btnMax->setImagePath(resourcePath(QStringLiteral("/image/btn_max.png")));
    m_btnRestore->setImagePath(resourcePath(QStringLiteral("/image/btn_restore.png")));
    m_btnRestore->hide();
    m_btnDelete->setImagePath(historyImage("btn_del.png"));
    m_btnLocation->setImagePath(historyImage("btn_locate.png"));
    m_btnSort->setImagePath(historyImage("btn_sort.png"));
    m_btnTag->setImagePath(historyImage("btn_tag.png"));
    m_btnClose->setToolTip(tr("Close"));
    m_btnMax->setToolTip(tr("Maximize"));
    m_btnRestore->setToolTip(tr("Restore"));
    m_btnMin->setToolTip(tr("Minimize"));
    m_btnTag->setToolTip(tr("Audio tag"));
    m_btnSort->setToolTip(tr("Sort"));
    m_btnLocation->setToolTip(tr("Open file location"));
    m_btnDelete->setToolTip(tr("Delete"));
}

void QHistoryDlgEx::initFilterAndSearch()
{
    styleLabel(m_labType, 0, 0, 12, tr("Show"), true);
    styleSDComboBox(m_cmbType, 96, 22);
    m_cmbType->addItem(tr("All"), kAllTypes);
    m_cmbType->addItem(tr("Video"), 1);
    m_cmbType->addItem(tr("Audio"), 2);
    m_cmbType->addItem(tr("Screenshot"), 3);
    styleSearchEdit(m_leSearch, 124, 22);
    m_leSearch->setPlaceholderText(tr("Search"));
}

void QHistoryDlgEx::initSortMenu()
{
    m_ascendIcon = new QIcon(historyImage("sort_ascend.png"));
    m_descendIcon = new QIcon(historyImage("sort_decend.png"));
    m_sortMenu = new QLVMenu;
    styleMenu(m_sortMenu);
    m_sortMenu->setItemHeight(24);
    const QList<QPair<QString, SortOption *>> items { { tr("Date"), &m_sortDate }, { tr("File name"), &m_sortName },
        { tr("File size"), &m_sortSize } };
    for (const auto &item : items) {
        QAction *action = m_sortMenu->addAction(item.first);
        action->setData(QVariant::fromValue(static_cast<void *>(item.second)));
        setActionIcon(action, item.second->ascending);
        action->setIconVisibleInMenu(false);
        connect(action, &QAction::triggered, this, &QHistoryDlgEx::OnActSort);
    }
    applyStoredSort();
    // Its size is needed before the first pop-up, which opens above the button.
    m_sortMenu->adjustSize();
}

void QHistoryDlgEx::applyStoredSort()
{
    const QProjectSetting *s = projectSetting();
    m_sortKey = s ? s->record.eSortMode : 0;
    SortOption *option = m_sortKey == 1 ? &m_sortName : m_sortKey == 2 ? &m_sortSize : &m_sortDate;
    if (s)
        option->ascending = s->record.bSortAscend;
    for (QAction *action : m_sortMenu->actions()) {
        if (action->data().value<void *>() != option)
            continue;
        setActionIcon(action, option->ascending);
        action->setIconVisibleInMenu(true);
    }
    m_pHistoryListWgt->sortBy(option->key, option->ascending);
}

void QHistoryDlgEx::setActionIcon(QAction *action, bool ascending)
{
    action->setIcon(ascending ? *m_ascendIcon : *m_descendIcon);
}

void QHistoryDlgEx::initAudioPicture()
{
    m_audioPicture = new QBaseAudioDataWidget(m_wgtPlay);
    m_audioPicture->setObjectName(QStringLiteral("m_audioPicture"));
    m_audioPicture->setBackgroundColor(QColor(0, 0, 0, 0));
    AudioWaveStyle style;
    style.barWidth = 11;
    style.blockHeight = 3;
    style.barGap = 2;
    style.blockGap = 2;
    style.peakMarks = true;
    style.peakGravity = 1;
    style.cornerRadius = 1.3;
    style.barColor = QColor(253, 94, 105);
    style.peakColor = QColor(253, 94, 105);
    style.mode = 1;
    m_audioPicture->setWaveStyle(style);
    QImage background(resourcePath(QStringLiteral("/image/PlayerImage/bg_audio.png")));
    background.setDevicePixelRatio(1.0);
    m_audioPicture->setBackgroundImage(background);
    m_wgtPlayControl->setBackgroundColor(kStripColor);
}

void QHistoryDlgEx::initPlayer()
{
    m_wgtPlay->setBackgroundColor(kPaletteDark);
    m_wgtPlay->setVideoMargins(8, 8, 8, 8);
    m_wgtPlay->setPlayControl(m_wgtPlayControl);
    m_wgtPlay->setAudioWidget(m_audioPicture);
    m_wgtPlay->setAudioWidgetMargins(200, 100, 200, 100);
    const QProjectSetting *s = projectSetting();
    m_wgtPlay->setSnapshotSettings(s ? s->outputPath.strSnapshotOPath : QString(), QStringLiteral("ScreenCapture"),
        s ? s->general.strSnapshotFormat : QString());
}

void QHistoryDlgEx::initImageView()
{
    m_wgtImageView->setBackgroundColor(kPaletteDark);
    m_wgtImageView->setMargins(8, 8, 8, 8);
    m_wgtImageView->attachControlBar(m_wgtImageViewCtrl);
    m_wgtImageViewCtrl->setBackgroundColor(kStripColor);
}

void QHistoryDlgEx::connectParts()
{
    QHistoryListWgtEx *list = m_pHistoryListWgt;
    connect(m_btnClose, &QAbstractButton::clicked, this, &QHistoryDlgEx::OnBtnClose);
    // The list and the sliders take focus on a click and keep Space to themselves, so the key
    // would play only after a click in the picture. As a window shortcut it plays wherever the
    // focus is; a text field claims its Space first and gets its blank.
    auto *space = new QShortcut(QKeySequence(Qt::Key_Space), this);
    space->setContext(Qt::WindowShortcut);
    connect(space, &QShortcut::activated, this, &QHistoryDlgEx::togglePlay);
    connect(m_btnMin, &QAbstractButton::clicked, this, &QWidget::showMinimized);
    connect(m_btnMax, &QAbstractButton::clicked, this, &QHistoryDlgEx::OnMaxShow);
    connect(m_btnRestore, &QAbstractButton::clicked, this, &QHistoryDlgEx::OnRestoreShow);
    connect(m_cmbType, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QHistoryDlgEx::OnChangedType);
    connect(m_leSearch, &QLineEdit::textChanged, list, &QHistoryListWgtEx::OnSearchString);
    connect(m_btnDelete, &QAbstractButton::clicked, list, &QHistoryListWgtEx::ActDeleteFile);
    connect(m_btnLocation, &QAbstractButton::clicked, list, &QHistoryListWgtEx::OnLocateCurrentItem);
    connect(m_btnSort, &QAbstractButton::clicked, this, &QHistoryDlgEx::OnBtnSort);
    connect(m_btnTag, &QAbstractButton::clicked, this, &QHistoryDlgEx::OnBtnAudioTag);
    connect(list, &QHistoryListWgtEx::emitCurrentItemChanged, this, &QHistoryDlgEx::OnCurrentItemChanged);
    connect(list, &QHistoryListWgtEx::emitCancelSelect, this, &QHistoryDlgEx::OnCancelSelect);
    connect(list, &QHistoryListWgtEx::emitPlayFile, this,
        QOverload<const QString &, bool, bool, qint64>::of(&QHistoryDlgEx::OnPlayFile));
    connect(list, &QHistoryListWgtEx::emitEdit, this, QOverload<>::of(&QHistoryDlgEx::OnActTrimMode));
    connect(list, &QHistoryListWgtEx::emitEditImage, this, &QHistoryDlgEx::OnActEditImage);
    connect(list, &QHistoryListWgtEx::emitEditSettings, m_wgtPlayControl, &QHistoryPlayControlWgt::OnSetEditSettings);
    connect(list, &QHistoryListWgtEx::emitClosePlayFile, this, &QHistoryDlgEx::ClosePlayer);
    connect(list, &QHistoryListWgtEx::sigClickInvalidRect, this, &QHistoryDlgEx::OnClickHistoryListInvalidRect);
    connect(m_wgtPlay, &QHistoryPlayWgt::emitFullScreen, this, &QHistoryDlgEx::OnFullScreen);
    connect(m_wgtPlayControl, &QHistoryPlayControlWgt::emitTrimMode, this, &QHistoryDlgEx::OnShowTrimMode);
    connect(m_wgtPlayControl, &QHistoryPlayControlWgt::emitFullScreen, this, &QHistoryDlgEx::OnFullScreen);
    connect(m_wgtImageView, &QImageShowWgt::emitFullScreen, this, &QHistoryDlgEx::OnFullScreen);
    connect(m_wgtImageViewCtrl, &QImageControlWgt::emitFullScreen, this, &QHistoryDlgEx::OnFullScreen);
    connectExports();
}

// The list's export slots: a player snapshot, a trim range and an edited screenshot become entries.
void QHistoryDlgEx::connectExports()
{
    QHistoryListWgtEx *list = m_pHistoryListWgt;
    connect(m_wgtPlay, &QHistoryPlayWgt::emitScreenShotsPath, list, &QHistoryListWgtEx::OnAddSnapshot);
    connect(
        m_wgtPlayControl, &QHistoryPlayControlWgt::emitExport, list, QOverload<bool>::of(&QHistoryListWgtEx::OnExport));
    connect(m_wgtImageView, &QImageShowWgt::emitExport, list,
        QOverload<bool, const QImage &>::of(&QHistoryListWgtEx::OnExport));
}

void QHistoryDlgEx::showFirstContent()
{
    if (!m_pHistoryListWgt->hasEntries()) {
        OnCancelSelect();
        m_btnSort->setEnabled(false);
        return;
    }
    QString path;
    int type = 0;
    bool supportsTags = false;
    m_pHistoryListWgt->currentFileInfo(path, type, supportsTags);
    OnCurrentItemChanged(true, type, supportsTags);
    OnPlayFile(path, type == 3, false, 0);
    m_wgtPlayControl->OnSetEditSettings(m_pHistoryListWgt->currentEditSettings());
}

void QHistoryDlgEx::showMediaType(int type)
{
    int index = type == 1 || type == 2 || type == 3 ? type : 0;
    index = qMin(index, m_cmbType->count() - 1);
    m_cmbType->setCurrentIndex(index);
}

void QHistoryDlgEx::selectFile(const QString &path)
{
    if (!m_pHistoryListWgt->selectFile(path))
        m_pHistoryListWgt->selectRow(0);
}

// --- Filter, selection and what the left side shows ---

void QHistoryDlgEx::OnChangedType(int idx)
{
    const int type = m_cmbType->itemData(idx).toInt();
    const bool hasCurrent = m_pHistoryListWgt->showFileType(type);
    m_btnSort->setEnabled(!m_pHistoryListWgt->isListEmpty());
    m_btnLocation->setEnabled(hasCurrent);
    m_btnDelete->setEnabled(hasCurrent);
    m_btnTag->setEnabled(hasCurrent && m_pHistoryListWgt->currentFileType() == 2);
}

void QHistoryDlgEx::OnCurrentItemChanged(bool bSignle, int type, bool bSupportID3)
{
    Q_UNUSED(bSupportID3)
    m_btnLocation->setEnabled(bSignle);
    m_btnDelete->setEnabled(true);
    m_btnTag->setEnabled(bSignle && type == 2);
    const bool image = type == 3;
    // A click on the row already shown keeps what showing it found: a file that is gone or does
    // not play has no player to show and nothing for the bar to control.
    const bool noPlayer = m_fileMissing || m_fileUnplayable;
    m_wgtPlay->setHidden(image || noPlayer);
    m_wgtPlayControl->setHidden(image);
    m_wgtPlayControl->setSnapshotEnabled(type == 1 || type == 3);
    m_wgtPlayControl->setEnabled(!noPlayer);
    m_wgtImageView->setHidden(!image);
    m_wgtImageViewCtrl->setHidden(!image || m_fullScreen);
}

void QHistoryDlgEx::OnPlayFile(const QString &path, bool bImage, bool bPlay, qint64 nSeekTime)
{
    // A file whose folder does not answer is not opened: the player would wait for it with the
    // window. It is shown once the folder answers (the list plays it again then).
    // Nor is one whose folder is busy taking a recording more slowly than it is made: the player
    // would read it behind that recording's writes, for seconds, with the window.
    m_folderBusy = EntryFileLook::answers(path) && !EntryFileLook::answersPromptly(path);
    const std::optional<HistoryFileStamp> looked
        = m_folderBusy ? std::nullopt : EntryFileLook::instance()->stampWithin(path);
    m_fileMissing = !looked || !looked->exists;
    m_folderSilent = !looked && !m_folderBusy;
    m_fileUnplayable = false;
    m_wgtPlay->setHidden(bImage || m_fileMissing);
    m_wgtPlayControl->setHidden(bImage && !m_fileMissing);
    m_wgtPlayControl->setEnabled(!m_fileMissing);
    m_wgtImageView->setHidden(!bImage || m_fileMissing);
    m_wgtImageViewCtrl->setHidden(!bImage || m_fileMissing);
    m_wgtImageViewCtrl->setEnabled(!m_fileMissing);
    if (!bImage)
        m_wgtPlayControl->setTrimMode(false);
    m_trimMode = false;
    relayout();
    update();
    if (m_fileMissing) {
        clearControlBar();
        return;
    }
    if (bImage) {
        m_wgtPlay->OnStop();
        m_wgtImageView->loadImage(path);
        return;
    }
    if (!m_wgtPlay->openMedia(path, 0, 0)) {
        // A folder fallen silent since the look: shown as one, and opened once it answers.
        if (!EntryFileLook::answers(path)) {
            m_folderSilent = true;
            m_fileMissing = true;
            m_wgtPlay->setHidden(true);
            m_wgtPlayControl->setEnabled(false);
            clearControlBar();
            update();
            return;
        }
        showUnplayableFile();
        return;
    }
    m_pHistoryListWgt->OnMediaDuration(m_wgtPlay->duration());
    if (nSeekTime > 0) {
        m_wgtPlay->seek(nSeekTime);
        m_wgtPlayControl->showPosition(nSeekTime);
    }
    if (bPlay)
        m_wgtPlay->OnPlay();
}

// The player found nothing it can play in the file: no picture area with nothing behind it, and
// no bar that still shows the previous file's length or offers to play. The notice says why.
void QHistoryDlgEx::showUnplayableFile()
{
    m_fileUnplayable = true;
    m_wgtPlay->hide();
    clearControlBar();
    update();
}

// The bar of an entry with nothing to play: no length, no position, Play shown, out of reach. The
// player still holds the file shown before, so the bar must not keep what it read from that one.
void QHistoryDlgEx::clearControlBar()
{
    m_wgtPlay->OnClose();
    m_wgtPlayControl->showPlayOrPause(false);
    m_wgtPlayControl->setPlayProSlider(0);
    m_wgtPlayControl->setPlayLabelTime(0, 0);
    m_wgtPlayControl->setEnabled(false);
}

void QHistoryDlgEx::ClosePlayer(bool bNeedPlayTime)
{
    if (bNeedPlayTime)
        m_pHistoryListWgt->OnSetCurrentPlayTime(m_wgtPlay->position());
    m_wgtPlay->OnClose();
}

void QHistoryDlgEx::OnCancelSelect()
{
    m_wgtImageView->hide();
    m_wgtImageViewCtrl->hide();
    m_wgtPlay->hide();
    m_wgtPlayControl->show();
    // Nothing to trim or play: the bar keeps no range, length or position of the entry it showed.
    if (m_trimMode || m_wgtPlayControl->isTrimMode()) {
        m_wgtPlayControl->setTrimMode(false);
        OnShowTrimMode(false);
    }
    clearControlBar();
    m_btnDelete->setEnabled(false);
    m_btnLocation->setEnabled(false);
    m_btnTag->setEnabled(false);
}

void QHistoryDlgEx::OnDeleteAll()
{
    OnCancelSelect();
    m_btnSort->setEnabled(false);
}

void QHistoryDlgEx::OnClickHistoryListInvalidRect()
{
    m_btnTag->setEnabled(false);
    m_btnLocation->setEnabled(false);
    m_btnDelete->setEnabled(false);
}

// --- Trim mode and editing ---

void QHistoryDlgEx::OnActTrimMode(bool bTrim)
{
    if (bTrim && (m_fileMissing || m_fileUnplayable)) {
        // Nothing to cut: a trim bar here would hold the length of the file shown before, with
        // every control, Cancel too, out of reach.
        writeLog("[UI] No trim for an entry whose file is gone or does not play");
        return;
    }
    if (bTrim) {
        // As the bar's own Trim button: the range comes from the entry, and the bar announces it.
        m_wgtPlayControl->on_m_btnTrim_clicked();
        if (!m_trimMode)
            OnShowTrimMode(true);
        return;
    }
    m_wgtPlayControl->setTrimMode(false);
    OnShowTrimMode(false);
}

void QHistoryDlgEx::OnShowTrimMode(bool bTrim)
{
    m_trimMode = bTrim;
    relayout();
    update();
}

void QHistoryDlgEx::OnActEditImage()
{
    m_wgtImageViewCtrl->onClickBtnEidt();
}

bool QHistoryDlgEx::imageBarEditing() const
{
    return m_wgtImageViewCtrl->isEditMode();
}

// --- Sorting ---

void QHistoryDlgEx::OnBtnSort()
{
    if (!m_sortMenu)
        return;
    // A menu never shown yet has a window's default height, not its own: its size hint is what
    // it will have once open.
    const int height = m_sortMenu->sizeHint().height();
    m_sortMenu->popup(placeOnScreen(m_btnSort, QPoint(-20, -height)));
}

void QHistoryDlgEx::OnActSort()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !m_pHistoryListWgt || !m_sortMenu)
        return;
    auto *option = static_cast<SortOption *>(action->data().value<void *>());
    if (!option)
        return;
    for (QAction *each : m_sortMenu->actions())
        each->setIconVisibleInMenu(false);
    if (option->key == m_sortKey) {
        option->ascending = !option->ascending;
        setActionIcon(action, option->ascending);
    }
    m_sortKey = option->key;
    action->setIconVisibleInMenu(true);
    m_pHistoryListWgt->sortBy(option->key, option->ascending);
    if (QProjectSetting *s = projectSetting()) {
        s->record.eSortMode = option->key;
        s->record.bSortAscend = option->ascending;
    }
}

// --- Tags, window buttons ---

QVideoEditingSettings *QHistoryDlgEx::tagEditSettings() const
{
    return m_pHistoryListWgt->playingEditSettings();
}

void QHistoryDlgEx::OnBtnAudioTag()
{
    // The tags of the entry in the player: the one the list writes them into.
    QVideoEditingSettings *settings = tagEditSettings();
    if (!settings)
        return;
    const QHistoryChunk *entry = m_pHistoryListWgt->playingEntry();
    if (!m_pHistoryListWgt->tagsCanBeEdited(entry))
        return;
    QAudioID3TagDlg dialog(this);
    dialog.setEditSettings(settings);
    if (entry)
        dialog.setFilePath(entry->filePath());
    centerWidget(&dialog);
    if (dialog.exec() == 1)
        m_pHistoryListWgt->saveAudioTags();
}

void QHistoryDlgEx::OnMaxShow()
{
    m_wgtPlayControl->setMaximizedLayout(true);
    toggleMaximized();
    m_btnMax->setHidden(isMaximized());
    m_btnRestore->setHidden(!isMaximized());
    relayout();
}

void QHistoryDlgEx::OnRestoreShow()
{
    m_wgtPlayControl->setMaximizedLayout(false);
    toggleMaximized();
    m_btnMax->setHidden(isMaximized());
    m_btnRestore->setHidden(!isMaximized());
    relayout();
}

void QHistoryDlgEx::OnBtnClose()
{
    close();
}

// --- Full screen ---

void QHistoryDlgEx::OnFullScreen()
{
    if (m_fullScreen)
        leaveFullScreen();
    else
        enterFullScreen();
}

void QHistoryDlgEx::enterFullScreen()
{
    m_fullScreen = true;
    m_cursorTimer->start(kCursorCheckMs);
    if (!m_wgtPlay->isHidden()) {
        m_wgtPlayControl->setFullScreenLook(true);
        // A window of its own, transient for this one (Qt names its parent window), so the window
        // manager keeps it above the full-screen dialog; it must not take the focus from it either.
        m_wgtPlayControl->setAttribute(Qt::WA_ShowWithoutActivating, true);
        // "Stay on top" alone loses to a focused full-screen window: the window manager keeps a
        // full-screen window above the "above" band. A tool window is transient for this one
        // (WM_TRANSIENT_FOR), and a transient window is kept above the window it belongs to.
        m_wgtPlayControl->setWindowFlags(
            Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    }
    showFullScreen();
    applyFullScreenVisibility();
}

void QHistoryDlgEx::leaveFullScreen()
{
    m_fullScreen = false;
    m_cursorTimer->stop();
    if (!m_wgtPlay->isHidden()) {
        m_wgtPlayControl->setFullScreenLook(false);
        m_wgtPlayControl->setWindowFlags(Qt::WindowFlags());
        m_wgtPlayControl->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    showNormal();
    applyFullScreenVisibility();
    activateWindow();
}

void QHistoryDlgEx::applyFullScreenVisibility()
{
    for (QWidget *widget :
        { static_cast<QWidget *>(m_btnDelete), static_cast<QWidget *>(m_btnLocation), static_cast<QWidget *>(m_btnSort),
            static_cast<QWidget *>(m_btnTag), static_cast<QWidget *>(m_pHistoryListWgt) })
        widget->setHidden(m_fullScreen);
    m_wgtImageViewCtrl->setHidden(m_fullScreen || m_wgtImageView->isHidden());
    m_wgtPlayControl->setHidden(m_fullScreen || m_wgtPlay->isHidden());
    relayout();
    update();
}

void QHistoryDlgEx::OnCheckCursorPos()
{
    if (!m_fullScreen || !m_wgtPlayControl || m_wgtPlay->isHidden())
        return;
    const bool over = m_wgtPlayControl->containsCursor(QCursor::pos());
    if (over == m_wgtPlayControl->isVisible())
        return;
    if (over) {
        m_wgtPlayControl->show();
        m_wgtPlayControl->raise();
    } else {
        m_wgtPlayControl->hide();
    }
}

// --- Keys ---

// Qt can keep the window at the screen's corner while the X server has it where it was shown (so
// under a published display scale, the player's picture having an X window of its own): the
// list's menu, the Show list and the pointer's row would all be placed or found from there. Once
// the window is up and active its place is taken from the X server.
void QHistoryDlgEx::changeEvent(QEvent *event)
{
    QLVDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        followServerPlace(this);
}

void QHistoryDlgEx::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape leaves full screen; it never closes the library.
        if (m_fullScreen)
            leaveFullScreen();
        break;
    case Qt::Key_Space:
        togglePlay();
        break;
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (event->modifiers() == Qt::NoModifier && m_wgtImageViewCtrl->toolBox())
            m_wgtImageViewCtrl->toolBox()->OnActDelete();
        break;
    default:
        break;
    }
    event->accept();
}

void QHistoryDlgEx::togglePlay()
{
    if (m_wgtPlay->isPlaying())
        m_wgtPlay->OnPause();
    else
        m_wgtPlay->OnPlay();
}

// --- Layout and painting ---

void QHistoryDlgEx::relayout()
{
    if (!m_btnClose)
        return; // the frame lays out before the form exists
    const int w = width();
    const int h = height();
    layoutTitleButtons(w);
    layoutListSide(w, h);
    layoutViewers(w, h);
}

void QHistoryDlgEx::layoutTitleButtons(int width)
{
    int x = width - m_btnClose->width();
    m_btnClose->move(x, 0);
    QLVBaseButton *sizeButton = isMaximized() ? m_btnRestore : m_btnMax;
    x -= sizeButton->width();
    m_btnMax->move(x, 0);
    m_btnRestore->move(x, 0);
    x -= m_btnMin->width();
    m_btnMin->move(x, 0);
}

void QHistoryDlgEx::layoutListSide(int w, int h)
{
    m_leSearch->move(w - 18 - m_leSearch->width(), 45);
    m_cmbType->move(m_leSearch->x() - 18 - m_cmbType->width(), 45);
    m_labType->move(w - 293, m_cmbType->y() + (m_cmbType->height() - m_labType->height()) / 2);
    const int listTop = m_leSearch->geometry().bottom() + 12;
    m_pHistoryListWgt->setGeometry(w - kListSideWidth, listTop, kListSideWidth - 1, h - 61 - listTop + 1);
    const int stripTop = h - kBottomStrip;
    int x = w - 20;
    for (QLVBaseButton *button : { m_btnDelete, m_btnLocation, m_btnSort, m_btnTag }) {
        x -= button->width();
        button->move(x, stripTop + (kBottomStrip - button->height()) / 2);
        x -= kButtonGap;
    }
}

void QHistoryDlgEx::layoutViewers(int w, int h)
{
    const int bar = m_trimMode ? kTrimBarHeight : kBarHeight;
    const int imageBar = imageBarEditing() ? bar + kToolBoxHeight : bar;
    if (m_fullScreen) {
        m_wgtImageView->setGeometry(0, 0, w, h);
        m_wgtImageViewCtrl->setGeometry(0, h - kBarHeight, w, kBarHeight);
        const int editStrip = imageBarEditing() ? kToolBoxHeight : 0;
        m_wgtPlay->setGeometry(0, 0, w, h - editStrip);
        if (m_wgtPlayControl->isWindow())
            m_wgtPlayControl->setGeometry(QRect(mapToGlobal(QPoint(0, h - kBarHeight)), QSize(w, kBarHeight)));
        return;
    }
    const int right = w - kViewerRightGap;
    m_wgtPlay->setGeometry(QRect(QPoint(0, kCaptionHeight), QPoint(right, h - bar - 1)));
    m_wgtPlayControl->setGeometry(QRect(QPoint(0, h - bar), QPoint(right, h - 1)));
    m_wgtImageView->setGeometry(QRect(QPoint(0, kCaptionHeight), QPoint(right, h - imageBar - 1)));
    m_wgtImageViewCtrl->setGeometry(QRect(QPoint(0, h - imageBar), QPoint(right, h - 1)));
}

void QHistoryDlgEx::paintEvent(QPaintEvent *event)
{
    QLVDialog::paintEvent(event);
    QPainter painter(this);
    const int w = width();
    const int h = height();
    painter.fillRect(QRect(0, h - kBottomStrip, w, kBottomStrip), kStripColor);
    painter.setPen(kDividerColor);
    painter.drawLine(w - kDividerX, kCaptionHeight, w - kDividerX, h);
    if (m_folderSilent)
        paintFileNotice(painter, silentFolderText());
    else if (m_folderBusy)
        paintFileNotice(painter, busyFolderText());
    else if (m_fileMissing)
        paintFileNotice(painter, missingFileText());
    else if (m_fileUnplayable)
        paintFileNotice(painter, unplayableFileText());
}

void QHistoryDlgEx::paintFileNotice(QPainter &painter, const QString &text)
{
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(kNoticeColor);
    const QFontMetrics metrics(font);
    const int areaWidth = m_fullScreen ? width() : width() - kListSideWidth;
    const int areaHeight = m_fullScreen ? height() : height() - (m_trimMode ? 138 : 90);
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    if (m_missingFileImage && !m_missingFileImage->isNull()) {
        const int pw = m_missingFileImage->width();
        const int ph = m_missingFileImage->height();
        const int top = (areaHeight - ph - textHeight - kNoticeGap) / 2 + kCaptionHeight;
        painter.drawImage((areaWidth - pw) / 2, top, *m_missingFileImage);
        painter.drawText((areaWidth - textWidth) / 2, top + ph + kNoticeGap, text);
        return;
    }
    painter.drawText((areaWidth - textWidth) / 2, (areaHeight - textHeight) / 2 + kCaptionHeight, text);
}
