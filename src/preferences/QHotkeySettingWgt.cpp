/*
 * Lets the user press new key combinations for six hot keys and registers them at once, before the
 * settings are saved. A key press travels from the capture field through eimtShortcutChange to
 * OnHotkeyChanged, which gives it to the shortcut item of that field. apply copies the items'
 * shortcuts into the settings and the shortcut file, while cancel registers the stored ones again.
 * The ids 1 to 6 tie a field, its label, its item and its stored text together, so their order
 * must agree in each list.
 */
#include "preferences/QHotkeySettingWgt.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/HotKeySetting.h"
#include "config/QLVShortCutItem.h"
#include "config/QLVShortcutCombined.h"
#include "config/QProjectSetting.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace {

QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

QLVShortcutCombined *activeSet()
{
    return QLVAppShortcutManager::instance()->activeSet();
}

// Shared by the whole process; while it is empty, shortcutFilePath uses the file in the
// application data folder.
QString g_shortcutFile;

// Re-registers an item with its edit pair; true when it holds its hot key afterwards.
bool reregister(QLVShortCutItem *item)
{
    // The old key is released before the edit pair takes its place. If the new one cannot be
    // registered, the old one is not taken back, and the item stays without a hot key.
    item->unregisterHotKey();
    item->syncEditShortcut(true);
    return item->registerHotKey();
}

} // namespace

// ---- the capture field ----

QKeyListenerLineEdit::QKeyListenerLineEdit(QWidget *parent)
    : QLVLineEdit(parent)
{
    // The field never takes typed text; the page writes the name of the combination into it.
    setReadOnly(true);
    setContextMenuPolicy(Qt::NoContextMenu);
}

void QKeyListenerLineEdit::mousePressEvent(QMouseEvent *event)
{
    QLVLineEdit::mousePressEvent(event);
    m_mousePressed = true;
    // The base class moves the cursor and drops the selection on mouse input, so the whole text is
    // selected again after each of its handlers.
    selectAll();
}

void QKeyListenerLineEdit::mouseMoveEvent(QMouseEvent *event)
{
    QLVLineEdit::mouseMoveEvent(event);
    if (m_mousePressed)
        selectAll();
}

void QKeyListenerLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    QLVLineEdit::mouseReleaseEvent(event);
    m_mousePressed = false;
    selectAll();
}

void QKeyListenerLineEdit::keyPressEvent(QKeyEvent *event)
{
    QLVLineEdit::keyPressEvent(event);
    const int key = event->key();
    // A modifier alone is no hot key yet. Pressing Ctrl, Shift and then F9 brings three events:
    // the first two end here, and the third reports F9 with both modifiers.
    if (key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Meta || key == Qt::Key_Alt
        || key == Qt::Key_unknown || key == Qt::Key_AltGr)
        return;
    // Shift with a letter or a digit reports the unshifted key, as the hot key layer grabs it.
    emit eimtShortcutChange(static_cast<Qt::Key>(key), event->modifiers() & ~Qt::KeypadModifier);
}

void QKeyListenerLineEdit::focusInEvent(QFocusEvent *event)
{
    QLVLineEdit::focusInEvent(event);
    selectAll();
    // While the grab lasts, the application's key events come to this field, so combinations that
    // another widget would use can be captured too.
    grabKeyboard();
    // The page passes this on as emitHotkeyEnabled: false while a field captures keys, true once
    // it has lost the focus.
    emit emitFocusState(false);
}

void QKeyListenerLineEdit::focusOutEvent(QFocusEvent *event)
{
    releaseKeyboard();
    QLVLineEdit::focusOutEvent(event);
    deselect();
    emit emitFocusState(true);
}

void QKeyListenerLineEdit::hideEvent(QHideEvent *event)
{
    // Without this a field that is no longer visible could go on receiving the keyboard input.
    releaseKeyboard();
    QLVLineEdit::hideEvent(event);
}

// ---- the page ----

QHotkeySettingWgt::QHotkeySettingWgt(QWidget *parent)
    : QBaseSettingWgt(parent)
{
    setObjectName(QStringLiteral("QHotkeySettingWgt"));
    resize(400, 226);
    setBackgroundColor(kPaletteDark);
    // The three arrays run in parallel, and position i belongs to id i + 1. fields, storedText and
    // the texts in retranslateUi follow the same order.
    const char *names[] = { "m_leStart", "m_lePause", "m_leSnapshot", "m_leCut", "m_leWebcam", "m_leToolbar" };
    const char *labelNames[]
        = { "m_labStart", "m_labPause", "m_labSnapshot", "m_labCut", "m_labWebcam", "m_labToolbar" };
    QKeyListenerLineEdit **members[] = { &m_leStart, &m_lePause, &m_leSnapshot, &m_leCut, &m_leWebcam, &m_leToolbar };
    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(this);
        label->setObjectName(QLatin1String(labelNames[i]));
        styleLabel(label, 0, 0, 12, QString(), false);
        m_labels.append(label);
        auto *edit = new QKeyListenerLineEdit(this);
        edit->setObjectName(QLatin1String(names[i]));
        styleReadOnlyLineEdit(edit, 280, 24);
        connect(edit, &QKeyListenerLineEdit::emitFocusState, this, &QHotkeySettingWgt::emitHotkeyEnabled);
        connect(edit, &QKeyListenerLineEdit::eimtShortcutChange, this, &QHotkeySettingWgt::OnHotkeyChanged);
        *members[i] = edit;
    }
    // Owned by the page and deleted in the destructor. If the file cannot be loaded, the image is
    // null and paintEvent draws no marks.
    m_conflictIcon = new QImage(resourcePath(QStringLiteral("/image/conflicting.png")));
    connect(m_btnReset, &QAbstractButton::clicked, this, &QHotkeySettingWgt::ResetDefault);

    // The fields show what is stored, not what the items hold now.
    for (int id = 1; id <= 6; ++id) {
        QKeyListenerLineEdit *edit = field(id);
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        const QString *text = storedText(id);
        // A missing or unreadable stored text leaves the field empty.
        if (text && parseShortcutValue(*text, key, modifiers))
            edit->setText(shortcutDisplayText(key, modifiers));
        // The item may be null, which the users of the map check. The pointers are kept, so the
        // items must live as long as the page uses them.
        m_fieldItems.insert(edit, itemOf(id));
    }
    retranslateUi();
}

QHotkeySettingWgt::~QHotkeySettingWgt()
{
    delete m_conflictIcon;
}

QString QHotkeySettingWgt::pageTitle() const
{
    return tr("Hotkeys");
}

void QHotkeySettingWgt::retranslateUi()
{
    QBaseSettingWgt::retranslateUi();
    const QString texts[] = { tr("Start/Stop Recording:"), tr("Pause/Resume Recording:"), tr("Take a Screenshot:"),
        tr("Start a New File:"), tr("Show/Hide Webcam:"), tr("Show/Hide Floating Toolbar:") };
    for (int i = 0; i < m_labels.size(); ++i) {
        m_labels.at(i)->setText(texts[i]);
        m_labels.at(i)->adjustSize();
    }
    m_btnReset->setText(tr("Reset"));
    relayout();
}

QList<QKeyListenerLineEdit *> QHotkeySettingWgt::fields() const
{
    return { m_leStart, m_lePause, m_leSnapshot, m_leCut, m_leWebcam, m_leToolbar };
}

QKeyListenerLineEdit *QHotkeySettingWgt::field(int id) const
{
    return id >= 1 && id <= 6 ? fields().at(id - 1) : nullptr;
}

QLVShortCutItem *QHotkeySettingWgt::itemOf(int id) const
{
    QLVShortcutCombined *set = activeSet();
    return set ? set->findItem(id) : nullptr;
}

// Returns a pointer into the settings themselves, so apply can write through it. It is null
// without settings or for an id outside 1 to 6.
QString *QHotkeySettingWgt::storedText(int id) const
{
    QProjectSetting *s = settings();
    if (!s)
        return nullptr;
    HotKeySetting &h = s->hotKey;
    switch (id) {
    case 1:
        return &h.strStartStop;
    case 2:
        return &h.strPauseResume;
    case 3:
        return &h.strSnapshot;
    case 4:
        return &h.strCut;
    case 5:
        return &h.strHideWebcam;
    case 6:
        return &h.strHideToolbar;
    default:
        return nullptr;
    }
}

bool QHotkeySettingWgt::hasFailedHotkey() const
{
    // A field counts when it is not hidden and its item exists but holds no registration.
    for (auto it = m_fieldItems.constBegin(); it != m_fieldItems.constEnd(); ++it)
        if (it.value() && !it.key()->isHidden() && !it.value()->isRegistered())
            return true;
    return false;
}

void QHotkeySettingWgt::OnHotkeyChanged(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    // The field is known from sender(), so this slot has to be reached through the signal. In a
    // direct call edit is null, indexOf gives -1, id becomes 0 and nothing is registered.
    auto *edit = qobject_cast<QKeyListenerLineEdit *>(sender());
    const QString display = shortcutDisplayText(key, modifiers);
    if (edit)
        edit->setText(display);
    const int id = fields().indexOf(edit) + 1;
    if (id <= 0 || display.isEmpty())
        return;
    QLVShortCutItem *item = itemOf(id);
    if (!item)
        return;
    item->setEditShortcut(key, modifiers);
    // Pressing the combination the item already has does not release and take it again.
    if (!item->isEditUnchanged()) {
        const bool ok = reregister(item);
        qDebug() << "register hotkey:" << item << key << modifiers << ok;
    }
    // Asked of the item rather than of the result above, so repeating a combination that failed
    // earlier brings the message again.
    if (!item->isRegistered())
        OnDuplicateHotkey();
    // paintEvent reads the registration state, so a repaint adds or removes the conflict mark.
    update();
}

void QHotkeySettingWgt::OnDuplicateHotkey()
{
    // The page sits inside the dialog's scroll view: the message belongs to the dialog.
    QWidget *owner = window();
    // The field's keyboard grab would keep the message's OK button from the keyboard.
    if (QWidget *grabber = QWidget::keyboardGrabber())
        grabber->releaseKeyboard();
    QLVMessageBox box(owner);
    box.setObjectName(QStringLiteral("hotkeyInUseMessage"));
    box.setUp(tr("The hotkey is already in use, please change it."), QStringLiteral("Lumivane Vidorra"),
        QLVMessageBox::ErrorIcon, QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
    // Queued because exec blocks: the signal is delivered by the message's own event loop, while
    // the box is open.
    QMetaObject::invokeMethod(this, &QHotkeySettingWgt::emitDuplicateShown, Qt::QueuedConnection);
    box.exec();
}

// Gives the text form in which the settings keep the item's current shortcut, or an empty string
// without an item. hotkeyText takes the modifiers first and the key second.
QString QHotkeySettingWgt::shortcutValue(int id) const
{
    QLVShortCutItem *item = itemOf(id);
    if (!item)
        return QString();
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    item->getShortcut(key, modifiers);
    return HotKeySetting::hotkeyText(int(modifiers), key);
}

bool QHotkeySettingWgt::applyShortcutText(int id, const QString &text)
{
    QLVShortCutItem *item = itemOf(id);
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    if (!item || !parseShortcutValue(text, key, modifiers))
        return false;
    item->setEditShortcut(key, modifiers);
    // True here means that nothing had to change; it does not tell whether the item is registered.
    if (item->isEditUnchanged())
        return true;
    return reregister(item);
}

void QHotkeySettingWgt::resetShortcut(int id)
{
    QLVShortCutItem *item = itemOf(id);
    if (!item)
        return;
    int key = 0, defaultKey = 0;
    Qt::KeyboardModifiers modifiers, defaultModifiers;
    item->getShortcut(key, modifiers);
    item->getDefaultShortcut(defaultKey, defaultModifiers);
    // An item already at its default is left alone, so its registration and the text of its field
    // stay untouched.
    if (key == defaultKey && modifiers == defaultModifiers)
        return;
    item->setEditShortcut(defaultKey, defaultModifiers);
    reregister(item);
    if (QKeyListenerLineEdit *edit = field(id))
        edit->setText(shortcutDisplayText(defaultKey, defaultModifiers));
}

void QHotkeySettingWgt::apply()
{
    for (int id = 1; id <= 6; ++id)
        if (QString *text = storedText(id))
            *text = shortcutValue(id);
    // A failed write is just logged; the settings changed above keep the new values.
    if (!QLVShortcutXmlConfig::writeFile(shortcutFilePath(), activeSet(), false))
        writeLog("[Preferences] the shortcut file \"%s\" was not written", shortcutFilePath().toUtf8().constData());
}

// New combinations are registered as soon as they are pressed, so leaving without apply has to
// undo that. The stored texts still hold the values from before, as only apply writes them here.
void QHotkeySettingWgt::cancel()
{
    for (int id : { 1, 2, 4, 6, 3, 5 })
        if (const QString *text = storedText(id))
            applyShortcutText(id, *text);
}

// Registers the defaults at once but leaves the stored texts alone, so cancel can still bring the
// former shortcuts back.
void QHotkeySettingWgt::ResetDefault()
{
    for (int id : { 1, 2, 4, 6, 3, 5 })
        resetShortcut(id);
    update();
}

void QHotkeySettingWgt::setShortcutFilePath(const QString &path)
{
    g_shortcutFile = path;
}

QString QHotkeySettingWgt::shortcutFilePath()
{
    return g_shortcutFile.isEmpty() ? appDataPath() + QStringLiteral("/shortcut.xml") : g_shortcutFile;
}

void QHotkeySettingWgt::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so that the marks end up on top.
    QBaseSettingWgt::paintEvent(event);
    if (!m_conflictIcon || m_conflictIcon->isNull())
        return;
    QPainter painter(this);
    for (auto it = m_fieldItems.constBegin(); it != m_fieldItems.constEnd(); ++it) {
        if (!it.value() || it.value()->isRegistered())
            continue;
        // A field at x 224 that is 280 wide has its right edge at 503, so the mark starts at 513.
        // A mark 16 high beside a field 24 high is moved down by 4.
        const QRect f = it.key()->geometry();
        painter.drawImage(
            QPoint(f.right() + 10, f.top() + (f.height() - m_conflictIcon->height()) / 2), *m_conflictIcon);
    }
}

void QHotkeySettingWgt::relayout()
{
    QBaseSettingWgt::relayout();
    // This field is the last one the constructor creates, so once it is set, the other fields and
    // the labels exist as well.
    if (!m_leToolbar)
        return;
    int y = m_labTitle->geometry().bottom() + 1 + 30;
    const QList<QKeyListenerLineEdit *> all = fields();
    for (int i = 0; i < all.size(); ++i) {
        QKeyListenerLineEdit *edit = all.at(i);
        if (edit->isHidden())
            continue;
        edit->move(224, y);
        QLabel *label = m_labels.at(i);
        label->move(60, y + (edit->height() - label->height()) / 2);
        // A field at y 100 that is 24 high ends at 123, and the next one starts at 135. Hidden
        // fields are skipped above and leave no gap.
        y = edit->geometry().bottom() + 1 + 11;
    }
}
