/*
 * Builds the mouse page of the preferences and moves its values between the controls and the
 * MouseSetting of the current project setting. The constructor creates the controls, load() fills
 * them, and from then on each change goes to the preview widget at once, while the MouseSetting
 * fields are written in apply(). The left and right click sounds share one player and one set of
 * handlers; side() picks the controls, and sender() tells which side acted. Whether a side is
 * playing is kept in its buttons: a hidden play button means its sound is running. Reset changes
 * the controls and the preview, so it too needs apply() to reach the settings.
 */
#include "preferences/QMouseSettingWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "app/base/QGASender.h"
#include "config/CSettingHolder.h"
#include "config/MouseSetting.h"
#include "config/QProjectSetting.h"
#include "preferences/QCursorPreviewWidget.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>

namespace {

// The folders serve both the picker dialogs and the small pictures in the image boxes, so an index
// means the same picture in both. Left and right clicks share the click folder but keep separate
// indexes.
const QString kHighlightFolder = QStringLiteral("/Cursor/Hightlight/");
const QString kClickFolder = QStringLiteral("/Cursor/Click/");
// The limit holds for each side on its own and does not count the two default sounds.
constexpr int kMaxUserSounds = 3;

// May be null: load(), apply(), openPicker() and OnAddClickSound() test the result before they use
// it.
QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

// Both files are offered on both sides: the left file is "Default1" and the right file "Default2"
// in either box, so the argument picks a file, not the side it is used for.
QString defaultSound(bool left)
{
    return resourcePath(
        left ? QStringLiteral("/Cursor/Sound/LMouseClick.mp3") : QStringLiteral("/Cursor/Sound/RMouseClick.mp3"));
}

// The initial value of m_soundChooser. Cancelling gives an empty string. The second filter lets
// the user pick a file of any type, which is why OnAddClickSound() tests the result again before
// it is taken.
QString askSound(QWidget *parent, const QString &start)
{
    const QString patterns = QStringLiteral(
        "*.caf *.mp3 *.m4a *.aac *.ac3 *.ogg *.aiff *.ape *.flac *.wav *.wma *.m4b *.m4p *.m4r *.mka *.au ");
    return QFileDialog::getOpenFileName(parent, QObject::tr("Select File"), start,
        QObject::tr("All Supported Formats(%1);;All Files(*.*)").arg(patterns), nullptr,
        QFileDialog::DontUseNativeDialog);
}

} // namespace

// The order matters: load() writes into controls that buildControls() has made, and
// retranslateUi() comes last because it renames the entries of the filled sound boxes and lays the
// page out by the final text widths.
QMouseSettingWgt::QMouseSettingWgt(QWidget *parent)
    : QBaseSettingWgt(parent)
    , m_soundChooser(askSound)
{
    setObjectName(QStringLiteral("QMouseSettingWgt"));
    resize(521, 260);
    setBackgroundColor(kPaletteDark);
    buildControls();
    load();
    retranslateUi();
}

QMouseSettingWgt::~QMouseSettingWgt()
{
    // The sound player goes by hand, while the page its finish signal reaches is whole; the
    // pickers go with the page.
    OnStopClickSound();
    // The player is also a child of the page. Deleting it here takes it off the list of children,
    // so the QObject destructor does not delete it a second time.
    delete m_player;
}

// 0 is the cursor highlight, 1 the left click, and any other value gives the right click picker.
// The pickers are created in load(), not in buildControls().
QCursorSelectDlg *QMouseSettingWgt::picker(int which) const
{
    return which == 0 ? m_showPicker : which == 1 ? m_leftPicker : m_rightPicker;
}

// Connects the handlers before load() runs, so a setChecked() there that changes a box already
// reaches its handler. A handler connected here must therefore cope with a page that is only
// partly loaded.
void QMouseSettingWgt::buildControls()
{
    auto check = [this](const char *name) {
        auto *box = new QLVCheckBox(this);
        box->setObjectName(QLatin1String(name));
        styleCheckBox(box);
        return box;
    };
    auto label = [this](const char *name) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(name));
        styleLabel(l, 0, 0, 12, QString(), false);
        return l;
    };
    // Makes one "colour or image" row and hands the four controls back through the reference
    // parameters, which are the page's members. The two radio buttons exclude each other because
    // they share the group box as parent; with the page as parent, the three rows would form a
    // single choice.
    auto group = [this](const char *name, QLVRadioButton *&colorRadio, QColorButton *&colorButton,
                     QLVRadioButton *&imageRadio, QCursorImageBox *&imageBox) {
        auto *g = new QGroupBox(this);
        g->setObjectName(QLatin1String(name));
        g->setStyleSheet(QStringLiteral("QGroupBox{border:0px;}"));
        colorRadio = new QLVRadioButton(g);
        imageRadio = new QLVRadioButton(g);
        styleRadioButton(colorRadio);
        styleRadioButton(imageRadio);
        colorButton = new QColorButton(g);
        colorButton->resize(22, 22);
        colorButton->setBorderColor(QColor(72, 72, 72), false);
        colorButton->setBorderWidth(4);
        imageBox = new QCursorImageBox(g);
        styleComboBox1(imageBox, 55, 23);
        colorRadio->move(0, 5);
        colorRadio->adjustSizeToContents();
        colorButton->move(colorRadio->x() + colorRadio->width() + 8, 4);
        imageRadio->adjustSizeToContents();
        imageRadio->move(colorButton->x() + colorButton->width() + 20, 5);
        imageBox->move(imageRadio->x() + imageRadio->width() + 8, 3);
        g->resize(imageBox->x() + imageBox->width() + 2, 30);
        // One switch toggles both radio buttons, so OnRadioButton() runs twice. It reads the state
        // of the colour button instead of the signal's argument, and both runs give the same
        // answer.
        connect(colorRadio, &QAbstractButton::toggled, this, &QMouseSettingWgt::OnRadioButton);
        connect(imageRadio, &QAbstractButton::toggled, this, &QMouseSettingWgt::OnRadioButton);
        connect(colorButton, &QAbstractButton::clicked, this, &QMouseSettingWgt::OnBtnColor);
        return g;
    };
    m_chkShowCursor = check("m_chkShowCursor");
    m_chkHighlightShow = check("m_chkHighlightShow");
    m_groupShow = group("m_groupShow", m_radioShowColor, m_btnShowColor, m_radioShowImage, m_cmbShowImage);
    m_labSize = label("m_labSize");
    m_labOpacity = label("m_labOpacity");
    m_sliderSize = new QLVBaseSlider(this);
    m_sliderOpacity = new QLVBaseSlider(this);
    for (QLVBaseSlider *slider : { m_sliderSize, m_sliderOpacity }) {
        styleSlider(slider);
        slider->resize(160, 16);
        connect(slider, &QLVBaseProgress::valueChanged, this, &QMouseSettingWgt::OnSliderPosChanged);
    }
    m_sliderSize->setObjectName(QStringLiteral("m_sliderSize"));
    m_sliderOpacity->setObjectName(QStringLiteral("m_sliderOpacity"));
    m_sliderSize->setRange(0, 1000);
    m_sliderOpacity->setRange(0, 255);
    m_labHighlightClick = label("m_labHighlightClick");
    m_labHighlightClick->setText(tr("Highlight clicks:"));
    m_chkLClick = check("m_chkLClick");
    m_groupLClick = group("m_groupLClick", m_radioLColor, m_btnLColor, m_radioLImage, m_cmbLImage);
    m_chkRClick = check("m_chkRClick");
    m_groupRClick = group("m_groupRClick", m_radioRColor, m_btnRColor, m_radioRImage, m_cmbRImage);
    m_wgtPreview = new QCursorPreviewWidget(this);
    m_wgtPreview->resize(100, 100);

    m_labSound = label("m_labSound");
    m_chkLSound = check("m_chkLSound");
    m_chkRSound = check("m_chkRSound");
    // currentIndexChanged also fires when code changes the selection, not just the user. That is
    // why fillSoundBox() and OnAddClickSound() block the box's signals while they change it.
    auto soundBox = [this](const char *name) {
        auto *box = new QSoundComboBox(this);
        box->setObjectName(QLatin1String(name));
        styleComboBox(box, 146, 22);
        box->setFocusPolicy(Qt::StrongFocus);
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &QMouseSettingWgt::OnCmbClickSound);
        return box;
    };
    m_cmbLSound = soundBox("m_cmbLSound");
    m_cmbRSound = soundBox("m_cmbRSound");
    auto button = [this](const char *name, const char *image, const QString &tip) {
        auto *b = new QLVBaseButton(this);
        b->setObjectName(QLatin1String(name));
        b->setImagePath(resourcePath(QLatin1String(image)), false);
        b->setToolTip(tip);
        return b;
    };
    m_btnLPlay = button("m_btnLPlay", "/image/SettingDlg/btn_play.png", tr("Play"));
    m_btnLPause = button("m_btnLPause", "/image/SettingDlg/btn_pause.png", tr("Pause"));
    m_btnLDelete = button("m_btnLDelete", "/image/SettingDlg/btn_delete.png", tr("Delete"));
    m_btnRPlay = button("m_btnRPlay", "/image/SettingDlg/btn_play.png", tr("Play"));
    m_btnRPause = button("m_btnRPause", "/image/SettingDlg/btn_pause.png", tr("Pause"));
    m_btnRDelete = button("m_btnRDelete", "/image/SettingDlg/btn_delete.png", tr("Delete"));
    // Play and pause share one place, and the hidden one carries the state: OnCmbClickSound() and
    // OnChkClickSound() read play->isHidden() as "this side is playing". isHidden() reports an
    // explicit hide(), so the answer holds even while the page itself is not on screen.
    m_btnLPause->hide();
    m_btnRPause->hide();
    for (QLVBaseButton *b : { m_btnLPlay, m_btnRPlay })
        connect(b, &QAbstractButton::clicked, this, &QMouseSettingWgt::OnBtnPlayClickSound);
    for (QLVBaseButton *b : { m_btnLPause, m_btnRPause })
        connect(b, &QAbstractButton::clicked, this, &QMouseSettingWgt::OnBtnPauseClickSound);
    for (QLVBaseButton *b : { m_btnLDelete, m_btnRDelete })
        connect(b, &QAbstractButton::clicked, this, &QMouseSettingWgt::OnBtnDeleteClickSound);
    m_player = new QClickSoundPlayer(this);
    connect(m_player, &QClickSoundPlayer::emitPlayFinished, this, &QMouseSettingWgt::OnStopClickSound);

    connect(m_chkShowCursor, &QAbstractButton::toggled, this, &QMouseSettingWgt::OnIsShowChanged);
    connect(m_chkHighlightShow, &QAbstractButton::toggled, this, &QMouseSettingWgt::OnIsHighlightMouseChanged);
    connect(m_chkLClick, &QAbstractButton::toggled, this, &QMouseSettingWgt::OnIsHighlightLClickChanged);
    connect(m_chkRClick, &QAbstractButton::toggled, this, &QMouseSettingWgt::OnIsHighlightRClickChanged);
    connect(m_cmbShowImage, &QLVComboBox::emitClicked, this, &QMouseSettingWgt::OnCursorShowedImageDlg);
    connect(m_cmbLImage, &QLVComboBox::emitClicked, this, &QMouseSettingWgt::OnCursorLClickImageDlg);
    connect(m_cmbRImage, &QLVComboBox::emitClicked, this, &QMouseSettingWgt::OnCursorRClickImageDlg);
    connect(m_chkLSound, &QAbstractButton::toggled, this, &QMouseSettingWgt::OnChkClickSound);
    connect(m_chkRSound, &QAbstractButton::toggled, this, &QMouseSettingWgt::OnChkClickSound);
    // Connected to clicked, not toggled, so that load() and ResetDefault(), which use
    // setChecked(), are not counted as user actions.
    QGASender *analytics = QGASender::instance();
    connect(m_chkLSound, &QAbstractButton::clicked, analytics, &QGASender::OnPreferenMouseLeftSound);
    connect(m_chkRSound, &QAbstractButton::clicked, analytics, &QGASender::OnPreferenMouseRightSound);
    connect(m_btnReset, &QAbstractButton::clicked, this, &QMouseSettingWgt::ResetDefault);
}

// Copies the stored values into the controls, the preview and the page's own indexes and lists.
// Without a project setting it returns at once, leaving the sound boxes empty and the pickers
// uncreated. A new setting needs a line here, in apply() and in ResetDefault().
void QMouseSettingWgt::load()
{
    QProjectSetting *s = settings();
    if (!s)
        return;
    const MouseSetting &m = s->mouse;
    m_chkShowCursor->setChecked(m.bShow);
    m_chkHighlightShow->setChecked(m.bHighlightShow);
    // Called by hand because toggled fires only on a change: a stored false equals the state of a
    // new check box, so no signal would come and the highlight controls would stay enabled. The
    // setEnabled() calls for the two click groups below have the same reason.
    OnIsHighlightMouseChanged(m.bHighlightShow);
    (m.eHmShow == 0 ? m_radioShowColor : m_radioShowImage)->setChecked(true);
    m_showPicker = new QCursorSelectDlg(kHighlightFolder, this);
    connect(m_showPicker, &QCursorSelectDlg::emitCurrIndex, this, &QMouseSettingWgt::OnCursorShowedImageChanged);
    // Set before selectIndex(), so that if the picker reports this same index as unchanged,
    // OnCursorShowedImageChanged() drops it. The two click pickers follow the same order.
    m_showIndex = m.nShowIndex;
    showBoxImage(m_cmbShowImage, kHighlightFolder, m_showIndex);
    m_showPicker->selectIndex(m_showIndex);

    m_chkLClick->setChecked(m.bHighlightLeftClick);
    m_groupLClick->setEnabled(m.bHighlightLeftClick);
    (m.eHmLeftClick == 0 ? m_radioLColor : m_radioLImage)->setChecked(true);
    m_leftPicker = new QCursorSelectDlg(kClickFolder, this);
    connect(m_leftPicker, &QCursorSelectDlg::emitCurrIndex, this, &QMouseSettingWgt::OnCursorLClickImageChanged);
    m_leftIndex = m.nLeftClickIndex;
    showBoxImage(m_cmbLImage, kClickFolder, m_leftIndex);
    m_leftPicker->selectIndex(m_leftIndex);

    m_chkRClick->setChecked(m.bHighlightRightClick);
    m_groupRClick->setEnabled(m.bHighlightRightClick);
    (m.eHmRightClick == 0 ? m_radioRColor : m_radioRImage)->setChecked(true);
    m_rightPicker = new QCursorSelectDlg(kClickFolder, this);
    connect(m_rightPicker, &QCursorSelectDlg::emitCurrIndex, this, &QMouseSettingWgt::OnCursorRClickImageChanged);
    m_rightIndex = m.nRightClickIndex;
    showBoxImage(m_cmbRImage, kClickFolder, m_rightIndex);
    m_rightPicker->selectIndex(m_rightIndex);

    m_btnShowColor->setColor(m.showColor, false);
    m_btnLColor->setColor(m.leftClickColor, false);
    m_btnRColor->setColor(m.rightClickColor, false);
    m_sliderSize->setValue(m.nSize);
    m_sliderOpacity->setValue(m.nOpacity);

    // The preview gets the whole set here, since the handlers have passed on just those values
    // whose controls happened to change during loading.
    QCursorPreviewWidget *p = m_wgtPreview;
    p->setShowCursor(m.bShow, false);
    p->setHighlight(m.bHighlightShow, false);
    p->setShowUseColor(m.eHmShow == 0, false);
    p->setLeftUseColor(m.eHmLeftClick == 0, false);
    p->setRightUseColor(m.eHmRightClick == 0, false);
    p->setShowColor(m.showColor, false);
    p->setLeftColor(m.leftClickColor, false);
    p->setRightColor(m.rightClickColor, false);
    p->setShowImageIndex(m.nShowIndex, false);
    p->setLeftImageIndex(m.nLeftClickIndex, false);
    p->setRightImageIndex(m.nRightClickIndex, false);
    p->setLeftClick(m.bHighlightLeftClick, false);
    p->setRightClick(m.bHighlightRightClick, false);
    p->setSize(m.nSize, false);
    p->setOpacity(m.nOpacity, true);

    m_chkLSound->setChecked(m.bSoundLeftClick);
    m_chkRSound->setChecked(m.bSoundRightClick);
    // A list is stored as one string with "||" between the paths: "a.mp3||b.mp3" gives two
    // entries. SkipEmptyParts makes an empty string an empty list; without it the list would hold
    // one empty path, which would count towards the limit.
    m_leftSounds = m.soundLeftFiles.split(QStringLiteral("||"), Qt::SkipEmptyParts);
    m_rightSounds = m.soundRightFiles.split(QStringLiteral("||"), Qt::SkipEmptyParts);
    fillSoundBox(true, m.curSoundLeftFile);
    fillSoundBox(false, m.curSoundRightFile);
    // fillSoundBox() fills with signals blocked, so OnCmbClickSound() has not recorded the
    // selection. Whoever calls fillSoundBox() has to store the index afterwards, or the next
    // change would be compared with an outdated one.
    m_leftSoundIndex = m_cmbLSound->currentIndex();
    m_rightSoundIndex = m_cmbRSound->currentIndex();
    enableSoundSide(true, m.bSoundLeftClick);
    enableSoundSide(false, m.bSoundRightClick);
}

QString QMouseSettingWgt::pageTitle() const
{
    return tr("Mouse");
}

void QMouseSettingWgt::retranslateUi()
{
    QBaseSettingWgt::retranslateUi();
    m_chkShowCursor->setText(tr("Show Cursor"));
    m_chkHighlightShow->setText(tr("Hightlight Cursor:"));
    m_chkLClick->setText(tr("Left Button Click Effect:"));
    m_chkRClick->setText(tr("Right Button Click Effect:"));
    m_labHighlightClick->setText(tr("Hightlight Clicks"));
    m_labSize->setText(tr("Size:"));
    m_labOpacity->setText(tr("Opacity:"));
    m_btnReset->setText(tr("Reset"));
    m_labSound->setText(tr("Mouse Click Sound:"));
    m_chkLSound->setText(tr("Left Button Click Sound:"));
    m_chkRSound->setText(tr("Right Button Click Sound:"));
    for (QLVCheckBox *box : { m_chkShowCursor, m_chkHighlightShow, m_chkLClick, m_chkRClick, m_chkLSound, m_chkRSound })
        box->adjustSizeToContents();
    for (QLabel *l : { m_labHighlightClick, m_labSize, m_labOpacity, m_labSound })
        l->adjustSize();
    // Works by position: the defaults are entries 0 and 1, and the add entry is the last one. The
    // count test skips a box that load() never filled. Only the texts change; the paths in the
    // item data stay.
    for (QSoundComboBox *box : { m_cmbLSound, m_cmbRSound }) {
        if (box->count() > 1) {
            box->setItemText(0, tr("Default1"));
            box->setItemText(1, tr("Default2"));
            box->setItemText(box->count() - 1, tr("Add Sound..."));
        }
    }
    // Comes last because the positions are worked out from the widths that the new texts have just
    // given the controls.
    relayout();
}

// Bundles one side's controls so that the sound code is written once. The list and the last index
// are pointers to the members, so a write through the returned copy changes the page itself.
QMouseSettingWgt::SoundSide QMouseSettingWgt::side(bool left)
{
    if (left)
        return { m_chkLSound, m_cmbLSound, m_btnLPlay, m_btnLPause, m_btnLDelete, &m_leftSounds, &m_leftSoundIndex };
    return { m_chkRSound, m_cmbRSound, m_btnRPlay, m_btnRPause, m_btnRDelete, &m_rightSounds, &m_rightSoundIndex };
}

// Gives a meaningful answer only inside a slot that a signal has started. In a direct call
// sender() is null and the result is false, that is, the right side.
bool QMouseSettingWgt::senderIsLeft() const
{
    QObject *s = sender();
    return s == m_chkLSound || s == m_cmbLSound || s == m_btnLPlay || s == m_btnLPause || s == m_btnLDelete;
}

// Rebuilds one box as the two defaults, the user files that exist, then the add entry; with two
// user files these are entries 0-1, 2-3 and 4. A file that is missing on disk is left out of the
// box but stays in the list, so it still counts towards the limit and apply() writes it back. The
// entry whose path equals current is selected, or Default1 if none does.
void QMouseSettingWgt::fillSoundBox(bool left, const QString &current)
{
    SoundSide sd = side(left);
    QSignalBlocker blocker(sd.box);
    sd.box->clear();
    sd.box->addItem(tr("Default1"), defaultSound(true));
    sd.box->addItem(tr("Default2"), defaultSound(false));
    for (const QString &file : qAsConst(*sd.sounds))
        if (QFileInfo(file).isFile())
            sd.box->addItem(QFileInfo(file).fileName(), file);
    sd.box->addItem(tr("Add Sound..."), QString());
    int index = 0;
    // Stops before the add entry, whose path is empty. An empty current, as ResetDefault() passes
    // it, would otherwise match that entry instead of falling back to Default1.
    for (int i = 0; i < sd.box->count() - 1; ++i)
        if (sd.box->itemData(i).toString() == current) {
            index = i;
            break;
        }
    sd.box->setCurrentIndex(index);
    blocker.unblock();
    // The selection changed with signals blocked, so the delete button has to be brought up to
    // date by hand.
    OnCmbClickSoundChange(left);
}

void QMouseSettingWgt::OnCmbClickSoundChange(bool left)
{
    SoundSide sd = side(left);
    // Just user files can be deleted. The index test rules out the two defaults, and the path test
    // rules out the add entry, which also lies above 1.
    sd.remove->setVisible(sd.box->currentIndex() > 1 && !sd.box->currentData().toString().isEmpty());
}

void QMouseSettingWgt::OnCmbClickSound(int index)
{
    const bool left = sender() == m_cmbLSound;
    SoundSide sd = side(left);
    if (index == *sd.lastIndex)
        return;
    // Stops the player only if this side is the one playing; a sound started on the other side
    // goes on.
    if (!m_playingFile.isEmpty() && sd.play->isHidden())
        OnStopClickSound();
    // The last index moves on for entries with a path only. The add entry leaves it alone, so
    // OnAddClickSound() can return to the previous choice when no file is taken.
    if (!sd.box->itemData(index).toString().isEmpty()) {
        *sd.lastIndex = index;
        OnCmbClickSoundChange(left);
    } else if (index == sd.box->count() - 1) {
        OnAddClickSound(left);
    }
}

// Runs when the add entry is selected. A cancelled or refused file puts the box back on the last
// real entry; an accepted one joins the side's list and becomes the selection.
void QMouseSettingWgt::OnAddClickSound(bool left)
{
    QGASender::instance()->OnPreferenMouseAddSound();
    SoundSide sd = side(left);
    QProjectSetting *s = settings();
    const QString start = s ? s->sc_default_open_path : QString();
    const QString file = m_soundChooser ? m_soundChooser(this, start) : QString();
    if (file.isEmpty() || !isClickSoundFile(file)) {
        if (!file.isEmpty())
            writeLog("[Preferences] \"%s\" is not taken as a click sound", file.toUtf8().constData());
        QSignalBlocker blocker(sd.box);
        sd.box->setCurrentIndex(*sd.lastIndex);
        blocker.unblock();
        OnCmbClickSoundChange(left);
        return;
    }
    // The folder is remembered in the settings at once, without waiting for apply(), and both
    // sides start from it the next time.
    if (s)
        s->sc_default_open_path = QFileInfo(file).absolutePath();
    // The oldest entries make room first: with a, b and c in the list, adding d leaves b, c and d.
    // A loop rather than a single removal also shortens a stored list that is longer than the
    // limit.
    while (sd.sounds->size() >= kMaxUserSounds)
        sd.sounds->removeFirst();
    sd.sounds->append(file);
    fillSoundBox(left, file);
    *sd.lastIndex = sd.box->currentIndex();
}

// Takes the path off this side's list and selects Default1; the file on disk is not touched. A
// sound from that path is stopped first, even when it was paused or started from the other side,
// because the test compares paths.
void QMouseSettingWgt::OnBtnDeleteClickSound()
{
    const bool left = senderIsLeft();
    SoundSide sd = side(left);
    const QString file = sd.box->currentData().toString();
    if (!m_playingFile.isEmpty() && m_playingFile == file)
        OnStopClickSound();
    sd.sounds->removeOne(file);
    fillSoundBox(left, defaultSound(true));
    *sd.lastIndex = sd.box->currentIndex();
}

void QMouseSettingWgt::OnBtnPlayClickSound()
{
    const bool left = senderIsLeft();
    SoundSide sd = side(left);
    SoundSide other = side(!left);
    const QString file = sd.box->currentData().toString();
    if (file.isEmpty())
        return;
    m_playingFile = file;
    if (!m_player->openFile(file))
        return;
    if (!QFileInfo(m_playingFile).isFile())
        return;
    // One player serves both sides, so starting here also puts the other side's buttons back to
    // idle. Otherwise both sides would look as if they were playing.
    sd.play->hide();
    sd.pause->show();
    other.play->show();
    other.pause->hide();
    relayout();
    m_player->play();
}

// Leaves m_playingFile set, unlike a stop, so deleting the paused file still stops the player.
// With the play button shown again, a new selection in the box no longer counts as a change during
// playback.
void QMouseSettingWgt::OnBtnPauseClickSound()
{
    SoundSide sd = side(senderIsLeft());
    sd.play->show();
    sd.pause->hide();
    m_player->pause();
}

// Brings both sides back to idle whichever was playing. It serves the player's finish signal as
// well as direct calls, so it does not use sender(), and it may run when nothing is playing.
void QMouseSettingWgt::OnStopClickSound()
{
    for (bool left : { true, false }) {
        SoundSide sd = side(left);
        sd.play->show();
        sd.pause->hide();
    }
    m_playingFile.clear();
    if (m_player)
        m_player->stop();
}

// The check box itself is left out, as it must stay usable to turn the side on again. The casts
// give the braced list a single element type, which the loop needs.
void QMouseSettingWgt::enableSoundSide(bool left, bool on)
{
    SoundSide sd = side(left);
    for (QWidget *w : { static_cast<QWidget *>(sd.box), static_cast<QWidget *>(sd.play),
             static_cast<QWidget *>(sd.pause), static_cast<QWidget *>(sd.remove) })
        w->setEnabled(on);
}

void QMouseSettingWgt::OnChkClickSound(bool on)
{
    const bool left = senderIsLeft();
    enableSoundSide(left, on);
    if (!on && !m_playingFile.isEmpty() && side(left).play->isHidden())
        OnStopClickSound();
}

void QMouseSettingWgt::OnIsShowChanged(bool on)
{
    m_wgtPreview->setShowCursor(on);
}

// Affects the highlight row and its two sliders; the click effects have their own check boxes and
// stay as they are. The sliders' fill is an image set here by hand, so it has to be swapped along
// with the enabled state.
void QMouseSettingWgt::OnIsHighlightMouseChanged(bool on)
{
    m_wgtPreview->setHighlight(on);
    for (QWidget *w :
        std::initializer_list<QWidget *> { m_groupShow, m_labSize, m_labOpacity, m_sliderSize, m_sliderOpacity })
        w->setEnabled(on);
    const QString fill = resourcePath(
        on ? QStringLiteral("/image/common/slider_top.png") : QStringLiteral("/image/common/slider_top_dis.png"));
    m_sliderSize->setTopImage(fill);
    m_sliderOpacity->setTopImage(fill);
}

void QMouseSettingWgt::OnIsHighlightLClickChanged(bool on)
{
    m_groupLClick->setEnabled(on);
    m_wgtPreview->setLeftClick(on);
}

void QMouseSettingWgt::OnIsHighlightRClickChanged(bool on)
{
    m_groupRClick->setEnabled(on);
    m_wgtPreview->setRightClick(on);
}

// The flag is set before show() because changing window flags hides a widget that is already
// visible. The position is the box's lower left corner in screen coordinates, so the picker opens
// right below it.
void QMouseSettingWgt::openPicker(QCursorSelectDlg *picker, QCursorImageBox *box)
{
    QProjectSetting *s = settings();
    if (s && s->record.bDlgTop)
        picker->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    picker->move(box->mapToGlobal(QPoint(0, box->height())));
    picker->show();
}

void QMouseSettingWgt::OnCursorShowedImageDlg()
{
    openPicker(m_showPicker, m_cmbShowImage);
}

void QMouseSettingWgt::OnCursorLClickImageDlg()
{
    openPicker(m_leftPicker, m_cmbLImage);
}

void QMouseSettingWgt::OnCursorRClickImageDlg()
{
    openPicker(m_rightPicker, m_cmbRImage);
}

void QMouseSettingWgt::showBoxImage(QCursorImageBox *box, const QString &folder, int index)
{
    box->setPicture(QCursorSelectDlg::boxPicture(folder, index));
}

// The same index is ignored unless changed is true, which forces the box picture and the preview
// to be refreshed although the index stays. The two click handlers below follow the same rule.
void QMouseSettingWgt::OnCursorShowedImageChanged(int index, bool changed)
{
    if (index == m_showIndex && !changed)
        return;
    m_showIndex = index;
    showBoxImage(m_cmbShowImage, kHighlightFolder, index);
    m_wgtPreview->setShowImageIndex(index);
}

void QMouseSettingWgt::OnCursorLClickImageChanged(int index, bool changed)
{
    if (index == m_leftIndex && !changed)
        return;
    m_leftIndex = index;
    showBoxImage(m_cmbLImage, kClickFolder, index);
    m_wgtPreview->setLeftImageIndex(index);
}

void QMouseSettingWgt::OnCursorRClickImageChanged(int index, bool changed)
{
    if (index == m_rightIndex && !changed)
        return;
    m_rightIndex = index;
    showBoxImage(m_cmbRImage, kClickFolder, index);
    m_wgtPreview->setRightImageIndex(index);
}

// Shared by the three colour buttons; sender() tells which part of the preview to update. A
// cancelled dialog returns an invalid colour and leaves everything as it was.
void QMouseSettingWgt::OnBtnColor()
{
    auto *button = qobject_cast<QColorButton *>(sender());
    if (!button)
        return;
    const QColor color = QColorDialog::getColor(button->color(), this, QString(), QColorDialog::DontUseNativeDialog);
    if (!color.isValid())
        return;
    button->setColor(color, true);
    if (button == m_btnShowColor)
        m_wgtPreview->setShowColor(color);
    else if (button == m_btnLColor)
        m_wgtPreview->setLeftColor(color);
    else if (button == m_btnRColor)
        m_wgtPreview->setRightColor(color);
}

void QMouseSettingWgt::OnRadioButton(bool)
{
    QObject *s = sender();
    if (s == m_radioShowColor || s == m_radioShowImage)
        m_wgtPreview->setShowUseColor(m_radioShowColor->isChecked());
    else if (s == m_radioLColor || s == m_radioLImage)
        m_wgtPreview->setLeftUseColor(m_radioLColor->isChecked());
    else if (s == m_radioRColor || s == m_radioRImage)
        m_wgtPreview->setRightUseColor(m_radioRColor->isChecked());
}

// The fraction is cut off, so 499.9 becomes 499. apply() converts in the same way, which keeps the
// stored value equal to the one previewed.
void QMouseSettingWgt::OnSliderPosChanged(double value)
{
    if (sender() == m_sliderSize)
        m_wgtPreview->setSize(int(value));
    else if (sender() == m_sliderOpacity)
        m_wgtPreview->setOpacity(int(value));
}

// The counterpart of load(): it fills the MouseSetting object in memory and writes no file itself.
// The picture indexes and sound lists come from the page's members, since no control holds them in
// full.
void QMouseSettingWgt::apply()
{
    QProjectSetting *s = settings();
    if (!s)
        return;
    MouseSetting &m = s->mouse;
    m.bShow = m_chkShowCursor->isChecked();
    m.bHighlightShow = m_chkHighlightShow->isChecked();
    m.eHmShow = m_radioShowColor->isChecked() ? 0 : 1;
    m.showColor = m_btnShowColor->color();
    m.nShowIndex = m_showIndex;
    m.nSize = int(m_sliderSize->value());
    m.nOpacity = int(m_sliderOpacity->value());
    m.bHighlightLeftClick = m_chkLClick->isChecked();
    m.eHmLeftClick = m_radioLColor->isChecked() ? 0 : 1;
    m.leftClickColor = m_btnLColor->color();
    m.nLeftClickIndex = m_leftIndex;
    m.bHighlightRightClick = m_chkRClick->isChecked();
    m.eHmRightClick = m_radioRColor->isChecked() ? 0 : 1;
    m.rightClickColor = m_btnRColor->color();
    m.nRightClickIndex = m_rightIndex;
    m.bSoundLeftClick = m_chkLSound->isChecked();
    m.bSoundRightClick = m_chkRSound->isChecked();
    m.soundLeftFiles = m_leftSounds.join(QStringLiteral("||"));
    m.soundRightFiles = m_rightSounds.join(QStringLiteral("||"));
    m.curSoundLeftFile = m_cmbLSound->currentData().toString();
    m.curSoundRightFile = m_cmbRSound->currentData().toString();
}

void QMouseSettingWgt::ResetDefault()
{
    m_chkShowCursor->setChecked(true);
    m_chkHighlightShow->setChecked(false);
    m_chkLClick->setChecked(false);
    m_chkRClick->setChecked(false);
    m_btnShowColor->setColor(QColor(252, 202, 0), true);
    m_btnLColor->setColor(QColor(217, 37, 43), true);
    m_btnRColor->setColor(QColor(55, 136, 228), true);
    m_sliderSize->setValue(500);
    m_sliderOpacity->setValue(255);
    for (QCursorSelectDlg *p : { m_showPicker, m_leftPicker, m_rightPicker })
        p->selectIndex(0);
    // Covers a picker that did not report the selection above. If it did, the index is already 0
    // and nothing is done twice; if not, the box picture and the preview are updated here.
    if (m_showIndex != 0)
        OnCursorShowedImageChanged(0, false);
    if (m_leftIndex != 0)
        OnCursorLClickImageChanged(0, false);
    if (m_rightIndex != 0)
        OnCursorRClickImageChanged(0, false);
    m_radioShowColor->setChecked(true);
    m_radioLColor->setChecked(true);
    m_radioRColor->setChecked(true);
    m_wgtPreview->resetDefaults();
    OnStopClickSound();
    m_leftSounds.clear();
    m_rightSounds.clear();
    fillSoundBox(true, QString());
    fillSoundBox(false, QString());
    m_leftSoundIndex = m_cmbLSound->currentIndex();
    m_rightSoundIndex = m_cmbRSound->currentIndex();
    m_chkLSound->setChecked(false);
    m_chkRSound->setChecked(false);
    // Needed even after setChecked(false): a check box that was already off sends no signal, so
    // its side would not be updated.
    enableSoundSide(true, false);
    enableSoundSide(false, false);
}

void QMouseSettingWgt::relayout()
{
    QBaseSettingWgt::relayout();
    // The layout can be asked for before buildControls() has finished. m_btnRDelete is the last
    // created of the controls placed here, so once it exists the others do too. A control created
    // after it and placed here would need its own test.
    if (!m_btnRDelete)
        return;
    // QRect::bottom() is the last row inside the widget, so one is added to get the edge: y 10
    // with height 20 gives 29 + 1 = 30.
    auto bottom = [](QWidget *w) { return w->geometry().bottom() + 1; };
    // Centres w on the anchor's height: an anchor at y 100, 24 high, puts a widget 16 high at 104.
    // A taller widget starts above the anchor, by half the difference.
    auto besideCentred
        = [](QWidget *anchor, QWidget *w, int x) { w->move(x, anchor->y() + (anchor->height() - w->height()) / 2); };
    m_chkShowCursor->move(60, bottom(m_labTitle) + 30);
    m_chkHighlightShow->move(60, bottom(m_chkShowCursor) + 15);
    besideCentred(m_chkHighlightShow, m_groupShow, m_chkHighlightShow->x() + m_chkHighlightShow->width() + 8);
    m_labSize->move(90, bottom(m_chkHighlightShow) + 22);
    m_labOpacity->move(90, bottom(m_labSize) + 15);
    // The wider label decides, so both sliders start in one column whatever the language: widths
    // 40 and 55 give 90 + 55 + 10 = 155.
    const int sliderX = 90 + qMax(m_labSize->width(), m_labOpacity->width()) + 10;
    besideCentred(m_labSize, m_sliderSize, sliderX);
    besideCentred(m_labOpacity, m_sliderOpacity, sliderX);
    m_labHighlightClick->move(60, bottom(m_labOpacity) + 30);
    m_chkLClick->move(90, bottom(m_labHighlightClick) + 30);
    m_chkRClick->move(90, bottom(m_chkLClick) + 20);
    // One column for both click groups, used again for the sound boxes further down.
    const int groupX = 90 + qMax(m_chkLClick->width(), m_chkRClick->width()) + 8;
    besideCentred(m_chkLClick, m_groupLClick, groupX);
    besideCentred(m_chkRClick, m_groupRClick, groupX);
    m_wgtPreview->setGeometry(440, m_chkShowCursor->y(), 100, 100);
    m_labSound->move(60, bottom(m_chkRClick) + 30);
    m_chkLSound->move(90, bottom(m_labSound) + 30);
    m_chkRSound->move(90, bottom(m_chkLSound) + 20);
    // Play and pause get the same x, since one of them is hidden at any time; the delete button
    // follows 6 pixels after them.
    for (bool left : { true, false }) {
        SoundSide sd = side(left);
        besideCentred(sd.check, sd.box, groupX);
        const int x = sd.box->x() + sd.box->width() + 8;
        besideCentred(sd.box, sd.play, x);
        besideCentred(sd.box, sd.pause, x);
        besideCentred(sd.box, sd.remove, x + sd.play->width() + 6);
    }
}
