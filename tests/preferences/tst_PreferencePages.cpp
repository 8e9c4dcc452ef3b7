// The preferences pages on a real X server: the General page's signals and stored values, the
// occupied-hot-key question of OK, the Files page's chooser, hot keys entered by xdotool into the
// capture fields (re-registered at once, conflicts with another X client marked and asked about),
// the Mouse page's click sounds (the sound check on files made by ffmpeg, the audition heard on the
// speaker's monitor), and the cursor preview read back by pixel probes.
#include "common/DesktopDriver.h"
#include "common/PrivatePulseServer.h"
#include "common/TestSupport.h"

#include "app/KeyApplication.h"
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QLVAppShortcutManager.h"
#include "config/QLVShortCutItem.h"
#include "config/QLVShortcutCombined.h"
#include "config/QProjectSetting.h"
#include "platform/EngineOutput.h"
#include "preferences/QCursorPreviewWidget.h"
#include "preferences/QGeneralSettingWgt.h"
#include "preferences/QHotkeySettingWgt.h"
#include "preferences/QMouseSettingWgt.h"
#include "preferences/QOutputPathSettingWgt.h"
#include "preferences/QSettingsDlg.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVTabScrollView.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/itemviews/QLVTableView.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include <X11/keysym.h>

namespace {

// The setting that initTestCase() puts into CSettingHolder is shared by the tests, so a value
// changed here outlasts its test unless init() or the test itself puts it back.
QProjectSetting *settings()
{
    return currentProjectSetting();
}

// The ids follow the default shortcut file: 1 is start/stop (F7), 2 pause/resume (F8), 3 snapshot
// (F6), 4 cut (Alt+N). The lookup goes to the active set each time, because init() loads the set
// anew before a test.
QLVShortCutItem *item(int id)
{
    return QLVAppShortcutManager::instance()->activeSet()->findItem(id);
}

// Presses the button with this text of the message box of this name as soon as it shows; polls
// from the event loop without nesting one, so that it also works while the box runs exec().
void pressLater(const QString &objectName, const QString &buttonText, bool *done, int triesLeft = 500)
{
    // One look every 20 ms with 500 tries left gives 501 looks, about ten seconds, after which it
    // gives up silently and *done stays false. The lambda copies the strings and the pointer, so
    // the flag behind done must live until the box is answered or the tries run out.
    QTimer::singleShot(20, [=] {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *box = qobject_cast<QLVMessageBox *>(w);
            if (!box || !box->isVisible() || box->objectName() != objectName)
                continue;
            for (QLVBaseButton *b : box->buttons())
                if (b->text() == buttonText) {
                    *done = true;
                    // The flag is set before the click, since the click can end the box's exec()
                    // and let the waiting test read the flag.
                    b->click();
                    // Leaving here schedules no further look, so one call answers one box. A test
                    // that expects a second question has to call pressLater() again.
                    return;
                }
        }
        if (triesLeft > 0)
            pressLater(objectName, buttonText, done, triesLeft - 1);
    });
}

// Clicks into a capture field until it has the focus (the window may still be activating): five
// clicks at most, each given a fifth of the desktop's bound to answer.
bool focusField(QWidget *field)
{
    // The desktop's bound is split evenly over the clicks, so the waiting adds up to no more than
    // kDesktopAnswerMs. A click that cannot be sent at all ends the attempt at once, while a click
    // without effect is tried again.
    constexpr int kClicks = 5;
    for (int attempt = 0; attempt < kClicks; ++attempt) {
        if (!desktop::click(desktop::centreOnScreen(field)))
            return false;
        QDeadlineTimer deadline(testsupport::kDesktopAnswerMs / kClicks);
        while (!deadline.hasExpired()) {
            if (field->hasFocus())
                return true;
            // The focus change arrives as an event, so the event loop has to run between two looks
            // at hasFocus().
            QTest::qWait(20);
        }
    }
    return false;
}

// The tolerance holds for red, green and blue separately, not for their sum. With QColor(252, 202,
// 0) and 20, for example, red may go down to 232, green may be 182 to 222 and blue 0 to 20.
bool near(const QColor &a, const QColor &b, int tolerance = 10)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

QString makeSound(const QString &folder, const QString &name, const QStringList &extra)
{
    // The extra arguments stand between the input and the output path, so ffmpeg takes them as
    // options of the output. An existing file is overwritten (-y), and a failed run gives an empty
    // string, which the caller has to test for.
    const QString path = folder + QLatin1Char('/') + name;
    int code = -1;
    QStringList args { "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=1000:duration=0.3" };
    args << extra << path;
    testsupport::runTool(QStringLiteral("ffmpeg"), args, &code, 30000);
    return code == 0 ? path : QString();
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, calls init() before each test
// and each data row, and pairs a slot ending in _data with the test of the same name. The tests
// share the settings object, the shortcut manager and the temporary folder.
class tst_PreferencePages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void generalEmitsOnlyChangedSignals_data();
    void generalEmitsOnlyChangedSignals();
    void generalResetWarningsNeedsOk();
    void occupiedQuestionOnlyOnCurrentHotkeysTab_data();
    void occupiedQuestionOnlyOnCurrentHotkeysTab();
    void selectPageAndNullPage();
    void filesChooserCancelKeepsFolder();
    void hotkeyEnteredByKeyboardRegistersAtOnce();
    void hotkeyHeldByAnotherClientIsMarkedAndAsked();
    void resetReregistersDefaultsAtOnce();
    void mouseSoundsAddedAndRefused();
    void clickSoundCheck_data();
    void clickSoundCheck();
    void clickSoundPlaysOnTheSpeakerAndReportsItsEnd();
    void previewRingGrowsAndFades();
    void previewImageClickHidesHighlight();
    void previewIgnoresMiddleButtonAndSwitchedOffEffect();
    void userEffectPictureGoesToTheDataFolder();
    void galleryPreferences();

private:
    // One folder for the whole run, removed with the test object. File names must not collide
    // between tests; clickSoundCheck() therefore works in a subfolder "check", as it has an a.mp3
    // and a v.mp4 of its own.
    QTemporaryDir m_dir;
    // The application holds only a pointer to this filter. It is installed once in initTestCase()
    // and taken off in cleanupTestCase(), while the application still runs.
    KeyNativeEventFilter m_filter;
};

void tst_PreferencePages::initTestCase()
{
    // A skip inside initTestCase() skips the whole test class, so the tests below can rely on a
    // display and on the three tools tested here.
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "ffmpeg", "xmllint" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool, ffmpeg and xmllint");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    installEngineOutput();
    auto *setting = new QProjectSetting;
    setting->useDefaultPath();
    CSettingHolder::instance()->setProjectSetting(setting);
    qApp->installNativeEventFilter(&m_filter);
    // OK on the Hotkeys page writes the shortcut file. Pointing it into the temporary folder keeps
    // the run away from the user's own file and lets the tests read back what was written.
    QHotkeySettingWgt::setShortcutFilePath(m_dir.filePath(QStringLiteral("shortcut.xml")));
}

void tst_PreferencePages::cleanupTestCase()
{
    qApp->removeNativeEventFilter(&m_filter);
    QLVAppShortcutManager::release();
}

// A failed check in here makes Qt Test leave out the test that would follow, so no test starts
// with a default combination that could not be registered. The first path does not exist on
// purpose: the default file is then the one that counts.
void tst_PreferencePages::init()
{
    // Fresh hot keys, all registered, and the stored texts that match them.
    QLVAppShortcutManager::instance()->loadShortcuts(
        QStringLiteral("/nonexistent/shortcut.xml"), QStringLiteral(VIDORRA_STAGE_DIR "/shortcutDefault.xml"));
    QLVShortcutCombined *set = QLVAppShortcutManager::instance()->activeSet();
    QVERIFY(set);
    for (int i = 0; i < set->count(); ++i)
        QVERIFY(set->itemAt(i)->registerHotKey());
    settings()->hotKey.setDefaults();
    settings()->general.setDefaults();
    settings()->mouse.setDefaults();
    // These three values lie outside the groups reset above and are set by hand. The General page
    // tests build on them: logging stored as off is what makes its reset announce a change, and
    // closing to the tray starts as true so that the change to false shows.
    settings()->bc_auto_update = true;
    settings()->bc_show_logs = false;
    settings()->bc_auto_close_min = true;
}

void tst_PreferencePages::generalEmitsOnlyChangedSignals_data()
{
    // The first five columns say what is done to the page before apply(), the last one how often
    // the three signals must then have come.
    QTest::addColumn<bool>("toggleUpdate");
    QTest::addColumn<bool>("toggleStart");
    QTest::addColumn<bool>("toggleLog");
    QTest::addColumn<bool>("png");
    QTest::addColumn<bool>("reset");
    QTest::addColumn<QList<int>>("emitted"); // counts: update, start, log
    QTest::newRow("snapshot format only") << false << false << false << true << false << QList<int> { 0, 0, 0 };
    QTest::newRow("start option on") << false << true << false << false << false << QList<int> { 0, 1, 0 };
    QTest::newRow("all three") << true << true << true << false << false << QList<int> { 1, 1, 1 };
    // All columns are false because the test function knows this row by its tag and toggles the
    // log box twice itself. Under another name the row would test an untouched page.
    QTest::newRow("toggled twice") << false << false << false << false << false << QList<int> { 0, 0, 0 };
    // Reset turns logging on (stored off) and leaves the others at their stored values.
    QTest::newRow("reset") << false << false << false << true << true << QList<int> { 0, 0, 1 };
}

void tst_PreferencePages::generalEmitsOnlyChangedSignals()
{
    QFETCH(bool, toggleUpdate);
    QFETCH(bool, toggleStart);
    QFETCH(bool, toggleLog);
    QFETCH(bool, png);
    QFETCH(bool, reset);
    QFETCH(QList<int>, emitted);
    // The page takes its starting values from the settings when it is constructed, and the spies
    // are attached before anything is toggled, so a signal sent too early, before apply(), would
    // be counted as well.
    QGeneralSettingWgt page;
    QSignalSpy update(&page, &QGeneralSettingWgt::emitAutoUpdateChanged);
    QSignalSpy start(&page, &QGeneralSettingWgt::emitAutoStartChanged);
    QSignalSpy log(&page, &QGeneralSettingWgt::sigShowLogChanged);
    if (toggleUpdate)
        page.m_chkAutoUpdate->toggle();
    if (toggleStart)
        page.m_chkAutoStart->toggle();
    if (toggleLog)
        page.m_chkLog->toggle();
    // Two toggles bring the box back to its stored state. apply() has to compare end values and
    // not count clicks, hence the expected 0, 0, 0.
    if (QTest::currentDataTag() == QLatin1String("toggled twice")) {
        page.m_chkLog->toggle();
        page.m_chkLog->toggle();
    }
    if (png)
        page.m_cmbSnapshotFormat->setCurrentIndex(1);
    // The reset comes last and so overrides the choice of PNG made just before it. In the "reset"
    // row png is true, yet the stored format must be JPG.
    if (reset)
        page.ResetDefault();
    page.apply();
    QCOMPARE((QList<int> { update.count(), start.count(), log.count() }), emitted);
    QCOMPARE(settings()->general.strSnapshotFormat, QString::fromLatin1(png && !reset ? "PNG" : "JPG"));
    // A second OK without changes announces nothing.
    QGeneralSettingWgt again;
    // This page is built after the first apply() and therefore starts from the values just stored,
    // so its own apply() finds no difference in the start option.
    QSignalSpy any(&again, &QGeneralSettingWgt::emitAutoStartChanged);
    again.apply();
    QCOMPARE(any.count(), 0);
}

void tst_PreferencePages::generalResetWarningsNeedsOk()
{
    // Both notices start switched off, so that a stored true can come only from the reset button.
    settings()->general.bWarningHotkeyOccupied = false;
    settings()->general.bWarningDeleteTask = false;
    {
        QGeneralSettingWgt page;
        page.m_btnResetWarning->click();
        // The button only marks the reset in the page. The inner scope ends this page before the
        // next one is built, so nothing of its pending state can reach the second half of the
        // test.
        page.cancel(); // Cancel: nothing stored
    }
    QVERIFY(!settings()->general.bWarningHotkeyOccupied);
    QGeneralSettingWgt page;
    page.m_btnResetWarning->click();
    // Entry 1 is the tray entry; it is stored as bc_auto_close_min = false. The tool tip has to
    // follow the choice at once, before apply().
    page.m_cmbClose->setCurrentIndex(1);
    QCOMPARE(page.m_cmbClose->toolTip(), QStringLiteral("Minimize to tray"));
    page.apply();
    QVERIFY(settings()->general.bWarningHotkeyOccupied);
    QVERIFY(settings()->general.bWarningDeleteTask);
    QVERIFY(!settings()->bc_auto_close_min);
}

// Four conditions must hold together for the question: a Hotkeys page, that page current, a failed
// registration and the notice switched on. The last row fulfils all four, and the three rows
// before it each take away exactly one.
void tst_PreferencePages::occupiedQuestionOnlyOnCurrentHotkeysTab_data()
{
    QTest::addColumn<bool>("withHotkeys");
    QTest::addColumn<bool>("hotkeysCurrent");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("warningOn");
    QTest::addColumn<bool>("asked");
    QTest::newRow("no Hotkeys page") << false << false << true << true << false;
    QTest::newRow("another tab current") << true << false << true << true << false;
    QTest::newRow("nothing failed") << true << true << false << true << false;
    QTest::newRow("notice switched off") << true << true << true << false << false;
    QTest::newRow("due") << true << true << true << true << true;
}

void tst_PreferencePages::occupiedQuestionOnlyOnCurrentHotkeysTab()
{
    QFETCH(bool, withHotkeys);
    QFETCH(bool, hotkeysCurrent);
    QFETCH(bool, failed);
    QFETCH(bool, warningOn);
    QFETCH(bool, asked);
    settings()->general.bWarningHotkeyOccupied = warningOn;
    if (failed) {
        // Action 2 asked for action 1's combination: refused by the program itself.
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        // Item 1 still holds its combination from init(), so item 2 cannot get the same one. The
        // failure has to exist before the dialog and its pages are built below.
        item(1)->getShortcut(key, modifiers);
        item(2)->setShortcut(key, modifiers);
        QVERIFY(!item(2)->registerHotKey());
    }
    QSettingsDlg dialog;
    dialog.addPage(new QGeneralSettingWgt);
    if (withHotkeys)
        dialog.addPage(new QHotkeySettingWgt);
    // The tabs are made from the pages added so far, so this comes after the last addPage() and
    // before selectPage(), which finds a page by its tab title. The dialog is never shown;
    // hotkeyConflictPending() answers from the state alone.
    dialog.rebuildTabs();
    if (hotkeysCurrent)
        dialog.selectPage(QStringLiteral("Hotkeys"));
    QCOMPARE(dialog.hotkeyConflictPending(), asked);
}

void tst_PreferencePages::selectPageAndNullPage()
{
    QSettingsDlg dialog;
    // A null page is dropped without leaving a gap: two pages remain, and General and Files get
    // the indices 0 and 1. An unknown title leaves the current tab where it is.
    dialog.addPage(nullptr);
    dialog.addPage(new QGeneralSettingWgt);
    dialog.addPage(new QOutputPathSettingWgt);
    dialog.rebuildTabs();
    QCOMPARE(dialog.pages().size(), 2);
    QCOMPARE(dialog.currentIndex(), 0);
    dialog.selectPage(QStringLiteral("No such page"));
    QCOMPARE(dialog.currentIndex(), 0);
    dialog.selectPage(QStringLiteral("Files"));
    QCOMPARE(dialog.currentIndex(), 1);
    dialog.selectPage(QStringLiteral("files")); // case counts
    QCOMPARE(dialog.currentIndex(), 1);
}

void tst_PreferencePages::filesChooserCancelKeepsFolder()
{
    // init() does not reset the output folders, so this test keeps the old value and puts it back
    // in its last line.
    const QString stored = settings()->outputPath.strVideoOPath;
    QOutputPathSettingWgt page;
    QString startSeen;
    page.setFolderChooser([&](QWidget *, const QString &start) {
        startSeen = start;
        return QString();
    });
    // A folder deleted since it was chosen is made again before the chooser opens.
    const QString gone = m_dir.filePath(QStringLiteral("gone/video"));
    settings()->outputPath.strVideoOPath = gone;
    // Built only after the stored folder was changed, because the page reads the setting on
    // construction. The chooser function replaces the file dialog, and an empty string from it
    // means that the user cancelled.
    QOutputPathSettingWgt fresh;
    fresh.setFolderChooser([&](QWidget *, const QString &start) {
        startSeen = start;
        return QString();
    });
    fresh.m_btnVideoSelectPath->click();
    QVERIFY(QDir(gone).exists());
    QCOMPARE(startSeen, gone);
    QCOMPARE(fresh.videoFolder(), gone);
    QCOMPARE(fresh.m_leVideo->text(), gone);

    const QString chosen = m_dir.filePath(QStringLiteral("chosen"));
    fresh.setFolderChooser([&](QWidget *, const QString &) { return chosen; });
    fresh.m_btnVideoSelectPath->click();
    // The field shows the path with the platform's separators, while the setting below gets the
    // path as chosen. The cursor stands at 0 so that a path too long for the field shows its
    // beginning.
    QCOMPARE(fresh.m_leVideo->text(), QDir::toNativeSeparators(chosen));
    QCOMPARE(fresh.m_leVideo->cursorPosition(), 0);
    // cancel() stores nothing, but it does not throw away the choice held by the page either:
    // apply() on the same page afterwards still writes the chosen folder.
    fresh.cancel();
    QCOMPARE(settings()->outputPath.strVideoOPath, gone);
    fresh.apply();
    QCOMPARE(settings()->outputPath.strVideoOPath, chosen);
    settings()->outputPath.strVideoOPath = stored;
}

void tst_PreferencePages::hotkeyEnteredByKeyboardRegistersAtOnce()
{
    QSettingsDlg dialog;
    auto *page = new QHotkeySettingWgt;
    page->setFixedHeight(323);
    dialog.addPage(new QGeneralSettingWgt);
    dialog.addPage(page);
    dialog.rebuildTabs();
    dialog.selectPage(QStringLiteral("Hotkeys"));
    dialog.show();
    QVERIFY(desktop::waitForShown(&dialog));
    QTRY_VERIFY(page->m_leStart->isVisible());
    QCOMPARE(page->m_leStart->text(), QStringLiteral("F7"));

    // The page sends false when a capture field gets the focus, so that a combination typed into
    // the field does not also trigger its hot key. The spy has to be in place before the click
    // that gives the focus.
    QSignalSpy hotkeysMayAct(page, &QHotkeySettingWgt::emitHotkeyEnabled);
    QVERIFY(focusField(page->m_leStart));
    QTRY_VERIFY(!hotkeysMayAct.isEmpty());
    QCOMPARE(hotkeysMayAct.last().first().toBool(), false);
    QVERIFY(desktop::pressKeys(QStringLiteral("ctrl")));
    // To show that nothing happens, the key events must have arrived first: syncWithX() waits for
    // the server, and qWait(0) lets the event loop deliver what is queued. Without both, the
    // comparison could pass merely by being too early.
    QVERIFY(desktop::syncWithX());
    QTest::qWait(0);
    QCOMPARE(page->m_leStart->text(), QStringLiteral("F7")); // a modifier alone changes nothing
    QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+shift+r")));
    QTRY_COMPARE(page->m_leStart->text(), shortcutDisplayText(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier));
    // Registered already here, before OK: entering the combination is enough.
    QVERIFY(item(1)->isRegistered());

    // OK stores the pair and writes the shortcut file; the new combination fires, F7 no more.
    dialog.okButton()->click();
    QVERIFY(!dialog.isVisible());
    // The stored form is the modifiers, a star and the key, all as decimal numbers. Control
    // (67108864) plus Shift (33554432) gives 100663296 and Key_R is 82, so the text here is
    // "100663296*82".
    QCOMPARE(settings()->hotKey.strStartStop,
        QStringLiteral("%1*%2").arg(int(Qt::ControlModifier | Qt::ShiftModifier)).arg(int(Qt::Key_R)));
    const QString file = QHotkeySettingWgt::shortcutFilePath();
    QCOMPARE(testsupport::xmllintStatus(file), 0);
    QCOMPARE(testsupport::xpath(file, QStringLiteral("string(//st_item[@id='1']/@shortcut)")),
        settings()->hotKey.strStartStop);
    // F7 is pressed first, so if it were still bound to this item its activation would come before
    // the one expected and the count would reach 2. The 200 ms after the first activation catch a
    // late second one.
    QSignalSpy fired(item(1), &QLVShortCutItem::activated);
    QVERIFY(desktop::pressKeys(QStringLiteral("F7")));
    QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+shift+r")));
    QTRY_COMPARE(fired.count(), 1);
    QTest::qWait(200);
    QCOMPARE(fired.count(), 1);

    // Cancel after a change registers the stored combination again.
    QSettingsDlg second;
    auto *again = new QHotkeySettingWgt;
    again->setFixedHeight(323);
    second.addPage(again);
    second.rebuildTabs();
    // The Hotkeys page is the only page of this dialog and thus current without selectPage().
    second.show();
    QVERIFY(desktop::waitForShown(&second));
    QTRY_VERIFY(again->m_lePause->isVisible());
    QVERIFY(focusField(again->m_lePause));
    QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+shift+p")));
    QTRY_COMPARE(again->m_lePause->text(), shortcutDisplayText(Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier));
    // The page has already registered Ctrl+Shift+P when Cancel is clicked. Cancel therefore has to
    // give the item its stored F8 back and register it again, not just close; the stored text
    // stays "0*16777271", no modifier and Key_F8.
    second.cancelButton()->click();
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    item(2)->getShortcut(key, modifiers);
    QCOMPARE(key, int(Qt::Key_F8));
    QVERIFY(item(2)->isRegistered());
    QCOMPARE(settings()->hotKey.strPauseResume, QStringLiteral("0*%1").arg(int(Qt::Key_F8)));
}

void tst_PreferencePages::hotkeyHeldByAnotherClientIsMarkedAndAsked()
{
    QProcess holder;
    // The helper gets the key symbol in hexadecimal, "67" for XK_g. X grants a key combination to
    // one client at a time, so once the helper holds it, the program's own registration must fail.
    holder.start(testsupport::testBinary(QStringLiteral("keygrab_holder")),
        { QString::number(XK_g, 16), QStringLiteral("c") }); // Control + Mod1
    // "ready" must have been read before any key is pressed; otherwise the program could get the
    // combination first and there would be no conflict to test.
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readAll().trimmed(), QByteArray("ready"));

    settings()->general.bWarningHotkeyOccupied = true;
    QSettingsDlg dialog;
    auto *page = new QHotkeySettingWgt;
    page->setFixedHeight(323);
    dialog.addPage(new QGeneralSettingWgt);
    dialog.addPage(page);
    dialog.rebuildTabs();
    dialog.selectPage(QStringLiteral("Hotkeys"));
    dialog.show();
    QVERIFY(desktop::waitForShown(&dialog));
    QTRY_VERIFY(page->m_leSnapshot->isVisible());
    QVERIFY(focusField(page->m_leSnapshot));

    bool closed = false;
    // Armed before the key press, because the message box may run its own event loop while the key
    // is handled, and the test would not get back to answer it.
    pressLater(QStringLiteral("hotkeyInUseMessage"), QStringLiteral("OK"), &closed);
    QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+alt+g")));
    QTRY_VERIFY_WITH_TIMEOUT(closed, testsupport::kDesktopAnswerMs);
    QVERIFY(!item(3)->isRegistered());
    QVERIFY(page->hasFailedHotkey());
    // The conflict mark right of the field.
    const QRect field = page->m_leSnapshot->geometry();
    // The picture is loaded only for its size. The mark is looked for 10 px right of the field and
    // centred on its height, in page coordinates that are then mapped to the screen.
    const QImage mark(resourcePath(QStringLiteral("/image/conflicting.png")));
    const QRect markRect(
        page->mapToGlobal(QPoint(field.right() + 10, field.center().y() - mark.height() / 2)), mark.size());
    // Counts the pixels lighter than 100 on the scale of 0 to 255. This tells something only as
    // long as the page's ground is darker than that. The screen is grabbed anew at each call, so
    // QTRY_VERIFY can wait for the painting.
    auto markPixels = [&] {
        const QImage shot = desktop::grabScreen(markRect);
        int bright = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                bright += shot.pixelColor(x, y).lightness() > 100;
        return bright;
    };
    QTRY_VERIFY(markPixels() > 10);

    // OK asks; "Change hotkey" keeps the dialog open and applies nothing.
    bool answered = false;
    pressLater(QStringLiteral("hotkeyOccupiedQuestion"), QStringLiteral("Change hotkey"), &answered);
    // The question is asked and answered inside this click(), which is why the flag can be checked
    // straight afterwards without waiting and why pressLater() has to come first.
    dialog.okButton()->click();
    QVERIFY(answered);
    QVERIFY(dialog.isVisible());
    QCOMPARE(settings()->hotKey.strSnapshot, QStringLiteral("0*%1").arg(int(Qt::Key_F6)));
    // "Ignore" applies every page and closes.
    answered = false;
    // pressLater() only ever sets the flag to true, so it was cleared above before this second
    // use.
    pressLater(QStringLiteral("hotkeyOccupiedQuestion"), QStringLiteral("Ignore"), &answered);
    dialog.okButton()->click();
    QVERIFY(answered);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), 1);
    // Control (67108864) plus Alt (134217728) is 201326592 and Key_G is 71, so "201326592*71" is
    // stored, although the combination could not be registered: "Ignore" keeps the user's choice.
    QCOMPARE(settings()->hotKey.strSnapshot,
        QStringLiteral("%1*%2").arg(int(Qt::ControlModifier | Qt::AltModifier)).arg(int(Qt::Key_G)));
    // The end of its input tells the helper to quit. Waiting for that makes sure its grab is gone
    // before the next test.
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
}

void tst_PreferencePages::resetReregistersDefaultsAtOnce()
{
    // The item gives up its old combination before it is given another, then registers the new
    // one. The reset below thus starts from a live combination that differs from the default.
    QVERIFY(item(4)->unregisterHotKey());
    item(4)->setShortcut(Qt::Key_J, Qt::ControlModifier);
    QVERIFY(item(4)->registerHotKey());
    // With the question on, the click on the reset button would wait for an answer that nobody
    // gives here.
    settings()->general.bWarningResetAllSetting = false; // no question
    QSettingsDlg dialog;
    auto *page = new QHotkeySettingWgt;
    dialog.addPage(page);
    dialog.rebuildTabs();
    dialog.resetAllButton()->click();
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    item(4)->getShortcut(key, modifiers);
    QCOMPARE(key, int(Qt::Key_N));
    QCOMPARE(modifiers, Qt::KeyboardModifiers(Qt::AltModifier));
    // No OK was clicked: the reset itself puts the default Alt+N into the item, registers it and
    // shows it in the field.
    QVERIFY(item(4)->isRegistered());
    QCOMPARE(page->m_leCut->text(), shortcutDisplayText(Qt::Key_N, Qt::AltModifier));
}

void tst_PreferencePages::mouseSoundsAddedAndRefused()
{
    const QString mp3 = makeSound(m_dir.path(), QStringLiteral("a.mp3"), {});
    const QString mp3b = makeSound(m_dir.path(), QStringLiteral("b.mp3"), {});
    const QString mp3c = makeSound(m_dir.path(), QStringLiteral("c.mp3"), {});
    const QString mp3d = makeSound(m_dir.path(), QStringLiteral("d.mp3"), {});
    QVERIFY(!mp3.isEmpty() && !mp3d.isEmpty());
    const QString video = m_dir.filePath(QStringLiteral("v.mp4"));
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=0.4", "-f", "lavfi", "-i",
            "sine=duration=0.4", "-shortest", video },
        &code, 30000);
    QCOMPARE(code, 0);

    settings()->mouse.bSoundLeftClick = true;
    QMouseSettingWgt page;
    QString next;
    // The chooser reads next by reference, so the test decides before each selection what the
    // "dialog" will return; an empty string is a cancel.
    page.setSoundChooser([&](QWidget *, const QString &) { return next; });
    QCOMPARE(page.m_cmbLSound->currentText(), QStringLiteral("Default1"));
    QCOMPARE(page.m_cmbRSound->currentText(), QStringLiteral("Default2"));
    QVERIFY(page.m_cmbLSound->isEnabled());
    QVERIFY(!page.m_cmbRSound->isEnabled());
    // The last entry of the box is the one that opens the chooser. Its index moves as user sounds
    // are added, which is why the loop below works it out from count() each time.
    const int add = page.m_cmbLSound->count() - 1;

    next = video; // a picture stream: refused, the box returns to its entry
    page.m_cmbLSound->setCurrentIndex(add);
    QCOMPARE(page.m_cmbLSound->currentIndex(), 0);
    QVERIFY(page.userSounds(true).isEmpty());
    next.clear(); // cancelled
    page.m_cmbLSound->setCurrentIndex(page.m_cmbLSound->count() - 1);
    QCOMPARE(page.m_cmbLSound->currentIndex(), 0);

    for (const QString &file : { mp3, mp3b, mp3c, mp3d }) {
        next = file;
        page.m_cmbLSound->setCurrentIndex(page.m_cmbLSound->count() - 1);
        QCOMPARE(page.m_cmbLSound->currentData().toString(), file);
    }
    // A box keeps three sounds of the user. The fourth, d.mp3, pushes out a.mp3, the first one
    // added, and the order of the others stays.
    QCOMPARE(page.userSounds(true), (QStringList { mp3b, mp3c, mp3d })); // the oldest dropped
    QCOMPARE(settings()->sc_default_open_path, m_dir.path());

    // The wheel over a sound box changes nothing.
    page.show();
    QVERIFY(desktop::waitForShown(&page));
    const int before = page.m_cmbLSound->currentIndex();
    QVERIFY(desktop::movePointer(desktop::centreOnScreen(page.m_cmbLSound)));
    // On X the wheel arrives as buttons: 5 turns down, 4 turns up. The sync and the short wait let
    // both events reach the box before its index is compared.
    QVERIFY(desktop::clickButton(5));
    QVERIFY(desktop::clickButton(4));
    QVERIFY(desktop::syncWithX());
    QTest::qWait(50);
    QCOMPARE(page.m_cmbLSound->currentIndex(), before);

    page.apply();
    // The list is stored as one text with "||" between the paths, and the current file is stored
    // separately.
    QCOMPARE(settings()->mouse.soundLeftFiles, (QStringList { mp3b, mp3c, mp3d }).join(QStringLiteral("||")));
    QCOMPARE(settings()->mouse.curSoundLeftFile, mp3d);
    // Deleting a user sound leaves the box on Default1; the file stays on disk.
    page.m_btnLDelete->click();
    QCOMPARE(page.m_cmbLSound->currentText(), QStringLiteral("Default1"));
    QVERIFY(QFile::exists(mp3d));
    QCOMPARE(page.userSounds(true), (QStringList { mp3b, mp3c }));
}

// Files as ffmpeg makes them, each with what ffprobe must find in it, so that a case cannot pass
// because the file was not what it claims.
void tst_PreferencePages::clickSoundCheck_data()
{
    // make holds ffmpeg's arguments between the common options and the output path. When it is
    // empty, brandPatch is the whole content of the file, as in the "text" row; when both are
    // empty, no file is made at all.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("make");
    QTest::addColumn<QByteArray>("brandPatch"); // written over the ftyp box's major brand
    QTest::addColumn<QString>("probed"); // ffprobe's stream kinds and major brand
    QTest::addColumn<bool>("accepted");

    const QStringList sine { "-f", "lavfi", "-i", "sine=frequency=1000:duration=0.3" };
    // Takes the tone from the first input and a single PNG frame from the second, marked as
    // attached picture. The file thus has a video stream that is only a cover and must not cause a
    // refusal.
    const QStringList cover = sine
        + QStringList { "-f", "lavfi", "-i", "color=c=red:s=32x32:d=0.04", "-map", "0:a", "-map", "1:v", "-frames:v",
              "1", "-c:v", "png", "-disposition:v", "attached_pic" };
    QTest::newRow("mp3") << "a.mp3" << sine << QByteArray() << "audio" << true;
    QTest::newRow("mp3 with a cover") << "cover.mp3" << cover << QByteArray() << "audio video(cover)" << true;
    QTest::newRow("m4a") << "plain.m4a" << (sine + QStringList { "-c:a", "aac" }) << QByteArray() << "audio M4A "
                         << true;
    QTest::newRow("m4a of brand aax") << "book.m4a" << (sine + QStringList { "-c:a", "aac", "-brand", "aax " })
                                      << QByteArray() << "audio aax " << false;
    // The length 4 is given explicitly because the text contains null bytes; without it the array
    // would end after "aa" and two bytes of the old brand would remain in the file.
    QTest::newRow("m4a of brand aa") << "book2.m4a" << (sine + QStringList { "-c:a", "aac" }) << QByteArray("aa\0\0", 4)
                                     << "audio aa" << false;
    QTest::newRow("mp4 with video") << "v.mp4"
                                    << QStringList { "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=0.4",
                                           "-f", "lavfi", "-i", "sine=duration=0.4", "-shortest" }
                                    << QByteArray() << "video audio isom" << false;
    QTest::newRow("video only") << "silent.mkv"
                                << QStringList { "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=0.4" }
                                << QByteArray() << "video" << false;
    QTest::newRow("missing") << "missing.mp3" << QStringList() << QByteArray() << "" << false;
    QTest::newRow("text") << "notes.mp3" << QStringList() << QByteArray("not a sound\n") << "" << false;
}

void tst_PreferencePages::clickSoundCheck()
{
    QFETCH(QString, name);
    QFETCH(QStringList, make);
    QFETCH(QByteArray, brandPatch);
    QFETCH(QString, probed);
    QFETCH(bool, accepted);
    const QString path = m_dir.filePath(QStringLiteral("check/") + name);
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    int code = -1;
    if (!make.isEmpty()) {
        testsupport::runTool(
            QStringLiteral("ffmpeg"), QStringList { "-v", "error", "-y" } + make + QStringList { path }, &code, 30000);
        QCOMPARE(code, 0);
        if (!brandPatch.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            // An MP4 file begins with four bytes of box size and four of box type. Reading these
            // eight checks for "ftyp" and leaves the position at 8, where the major brand starts,
            // so the write replaces just its four bytes. The file is closed at the end of this
            // block, before ffprobe reads it.
            QCOMPARE(file.read(8).mid(4), QByteArray("ftyp"));
            QCOMPARE(file.write(brandPatch), qint64(brandPatch.size()));
        }
        const QString out = QString::fromUtf8(testsupport::runTool(QStringLiteral("ffprobe"),
            { "-v", "error", "-show_entries",
                "stream=codec_type:stream_disposition=attached_pic:format_tags=major_brand", "-of",
                "default=noprint_wrappers=1", path },
            &code, 30000));
        QCOMPARE(code, 0);
        QStringList kinds;
        QString brand;
        // The disposition line of a stream follows its codec_type line, so "(cover)" goes to the
        // kind added last. For cover.mp3 the result is "audio video(cover)". The brand is not
        // trimmed, so "M4A " keeps its space.
        for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (line.startsWith(QLatin1String("codec_type=")))
                kinds << line.mid(11);
            else if (line == QLatin1String("DISPOSITION:attached_pic=1"))
                kinds.last() += QStringLiteral("(cover)");
            else if (line.startsWith(QLatin1String("TAG:major_brand=")))
                brand = line.mid(16);
        }
        QCOMPARE((kinds + (brand.isEmpty() ? QStringList() : QStringList { brand })).join(QLatin1Char(' ')), probed);
    } else if (!brandPatch.isEmpty()) {
        QVERIFY(testsupport::writeFile(path, brandPatch));
    }
    QCOMPARE(isClickSoundFile(path), accepted);
}

// Play sounds the chosen file on the default sink ("speaker"), whose monitor hears the tone; the
// end of the sound turns the pause button back into play.
void tst_PreferencePages::clickSoundPlaysOnTheSpeakerAndReportsItsEnd()
{
    const QString tone = m_dir.filePath(QStringLiteral("tone.mp3"));
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=1000:duration=1", tone }, &code, 30000);
    QCOMPARE(code, 0);
    // The harness's speaker is the default sink; its monitor must be there to listen to.
    const QByteArray sinks = testsupport::runTool(QStringLiteral("pactl"), { "list", "short", "sinks" }, &code, 10000);
    if (code != 0 || !sinks.contains("speaker"))
        QSKIP("needs the harness's sound server with its speaker sink");

    settings()->mouse.bSoundLeftClick = true;
    QMouseSettingWgt page;
    QString next = tone;
    page.setSoundChooser([&](QWidget *, const QString &) { return next; });
    page.m_cmbLSound->setCurrentIndex(page.m_cmbLSound->count() - 1);
    QCOMPARE(page.m_cmbLSound->currentData().toString(), tone);
    page.show();
    QVERIFY(desktop::waitForShown(&page));

    auto *player = page.findChild<QClickSoundPlayer *>();
    QVERIFY(player);
    QVERIFY(player->isHidden());
    QSignalSpy finished(player, &QClickSoundPlayer::emitPlayFinished);
    testsupport::MonitorRecording monitor(3.0);
    // The recording must be running before Play is clicked, or the beginning of the one-second
    // tone could be missing. Its three seconds leave room for the start and the end of the
    // playback.
    QVERIFY(monitor.waitUntilListening());
    page.m_btnLPlay->click();
    QVERIFY(page.m_btnLPlay->isHidden());
    QVERIFY(!page.m_btnLPause->isHidden());
    QVERIFY(player->isPlaying());
    QVERIFY(finished.wait(testsupport::kDesktopAnswerMs));
    QCOMPARE(finished.count(), 1);
    QVERIFY(!page.m_btnLPlay->isHidden());
    QVERIFY(page.m_btnLPause->isHidden());
    QVERIFY(!player->isPlaying());

    const QVector<int16_t> heard = monitor.samples();
    QVERIFY2(heard.size() >= 44100, qPrintable(QString::number(heard.size())));
    // The loudest tenth of a second: ffmpeg's sine is an eighth of full scale (RMS about 2900);
    // the idle sink gives zeros.
    double loudest = 0;
    // The windows of 4410 samples advance by half their length, so a tone of one second fills
    // several of them completely wherever it begins in the recording. The bound of 1000 is about a
    // third of the expected level, which leaves room for some loss but not for silence.
    for (int from = 0; from + 4410 <= heard.size(); from += 2205) {
        double sum = 0;
        for (int i = from; i < from + 4410; ++i)
            sum += double(heard[i]) * heard[i];
        loudest = qMax(loudest, std::sqrt(sum / 4410));
    }
    QVERIFY2(loudest > 1000, qPrintable(QString::number(loudest)));
}

void tst_PreferencePages::previewRingGrowsAndFades()
{
    QCursorPreviewWidget preview;
    preview.setLeftClick(true);
    preview.move(300, 300);
    preview.show();
    QVERIFY(desktop::waitForShown(&preview));
    const QPoint centre = preview.mapToGlobal(QPoint(50, 50));
    QTRY_VERIFY(desktop::waitForPainted(&preview));
    // This point lies 30 px right of and above the centre, out of reach of the ring, whose radius
    // ends at 16 px.
    const QColor background = desktop::screenPixel(preview.mapToGlobal(QPoint(80, 20)));
    // A probe left of the centre, away from the arrow, which hangs down and right of it: the
    // ring passes it between 0.375 s and 0.625 s after the release, still well visible.
    const QPoint probe = centre + QPoint(-6, 0);
    QVERIFY(desktop::movePointer(centre));
    QVERIFY(desktop::pressButton(1));
    QTRY_VERIFY(preview.isPressed());
    QVERIFY(preview.isAnimating());
    QVERIFY(near(desktop::screenPixel(probe), background)); // a colour effect draws nothing while down
    QVERIFY(desktop::releaseButton(1));
    QTRY_VERIFY(preview.isReleased());
    QTRY_VERIFY_WITH_TIMEOUT(desktop::screenPixel(probe).red() > background.red() + 40, testsupport::kDesktopAnswerMs);
    // Gone within a second of the release, the timer stopped.
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isAnimating(), testsupport::kDesktopAnswerMs);
    QTRY_VERIFY(near(desktop::screenPixel(probe), background));
    QVERIFY(!preview.isReleased());

    // The same ring on a clock of the test's: its outer edge at t x 16 px, 4 px wide, fading.
    qint64 now = 0;
    // The clock counts in microseconds. Standing still until the test moves it, it puts press and
    // release at time 0, and now is from then on the age of the ring.
    preview.setClock([&now] { return now; });
    QTest::mousePress(&preview, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseRelease(&preview, Qt::LeftButton, {}, QPoint(50, 50));
    const QColor base = preview.renderImage().pixelColor(20, 50);
    // Sets the time, renders the widget without the screen and returns how much redder the point
    // at this distance left of the centre is than the bare ground.
    auto redAt = [&](qint64 t, int radius) {
        now = t;
        return preview.renderImage().pixelColor(50 - radius, 50).red() - base.red();
    };
    QVERIFY(redAt(500000, 7) > 60); // r = 8: the ring covers radius 4 to 8
    QVERIFY(redAt(500000, 2) < 5); // its hole
    QVERIFY(redAt(500000, 10) < 5); // outside it
    // At 0.9 s the ring reaches from 10.4 to 14.4 px, so 13 lies on it and 8 in its hole. With
    // only a tenth of the opacity left, the bound is 5 here instead of 60.
    QVERIFY(redAt(900000, 13) > 5); // r = 14.4, opacity 0.1
    QVERIFY(redAt(900000, 8) < 5);
    // At exactly one second the ring would cover 12 to 16 px, so a point at 15 would show it if
    // the end were not included. Rendering at this time also ends the released state, as the last
    // check shows.
    now = 1000000; // one second: over, no trace left
    QCOMPARE(preview.renderImage().pixelColor(50 - 15, 50), base);
    QVERIFY(!preview.isReleased());
}

void tst_PreferencePages::previewImageClickHidesHighlight()
{
    QCursorPreviewWidget preview;
    preview.setHighlight(true);
    preview.setLeftClick(true);
    // Selects the picture effect in place of the colour ring. Unlike the ring, it acts while the
    // button is still down, and the highlight gives way to it.
    preview.setLeftUseColor(false);
    preview.setLeftImageIndex(0);
    preview.move(300, 300);
    preview.show();
    QVERIFY(desktop::waitForShown(&preview));
    const QPoint centre = preview.mapToGlobal(QPoint(50, 50));
    // 8 px left and 8 px up is about 11.3 px from the centre, well inside the disc and on the side
    // away from the arrow.
    const QPoint probe = centre + QPoint(-8, -8); // inside the highlight disc (radius 16)
    QTRY_VERIFY(near(desktop::screenPixel(probe), QColor(252, 202, 0), 20));
    QVERIFY(desktop::movePointer(centre));
    QVERIFY(desktop::pressButton(1));
    QTRY_VERIFY(preview.isPressed());
    QTRY_VERIFY(!near(desktop::screenPixel(probe), QColor(252, 202, 0), 20));
    QVERIFY(desktop::releaseButton(1));
    QTRY_VERIFY_WITH_TIMEOUT(!preview.isAnimating(), testsupport::kDesktopAnswerMs);
    QTRY_VERIFY(near(desktop::screenPixel(probe), QColor(252, 202, 0), 20));
}

void tst_PreferencePages::previewIgnoresMiddleButtonAndSwitchedOffEffect()
{
    QCursorPreviewWidget preview;
    preview.setLeftClick(false);
    preview.setRightClick(true);
    preview.move(300, 300);
    preview.show();
    QVERIFY(desktop::waitForShown(&preview));
    QVERIFY(desktop::movePointer(preview.mapToGlobal(QPoint(50, 50))));
    // Button 2 is the middle one, for which there is no effect; button 1 is the left one, whose
    // effect is switched off here. Neither may start the animation.
    for (int button : { 2, 1 }) {
        QVERIFY(desktop::pressButton(button));
        QVERIFY(desktop::releaseButton(button));
    }
    // Both clicks must have been delivered before the checks, or these would pass only because
    // nothing had arrived yet.
    QVERIFY(desktop::syncWithX());
    QTest::qWait(50);
    QVERIFY(!preview.isAnimating());
    QVERIFY(!preview.isReleased());
    // Switching the running effect off stops it at once.
    QVERIFY(desktop::pressButton(3));
    QVERIFY(desktop::releaseButton(3));
    QTRY_VERIFY(preview.isReleased());
    preview.setRightClick(false);
    QVERIFY(!preview.isAnimating());
    QVERIFY(!preview.isReleased());
}

void tst_PreferencePages::userEffectPictureGoesToTheDataFolder()
{
    QImage own(30, 30, QImage::Format_ARGB32);
    own.fill(QColor(10, 200, 30));
    const QString source = m_dir.filePath(QStringLiteral("own.png"));
    QVERIFY(own.save(source));
    QMouseSettingWgt page;
    QCursorSelectDlg *picker = page.picker(1);
    QSignalSpy chosen(picker, &QCursorSelectDlg::emitCurrIndex);
    picker->setImageChooser([](QWidget *) { return QString(); }); // cancelled: nothing
    // Row 7 is the entry for the user's own picture; clicking it opens the chooser. A cancelled
    // chooser must not announce a selection.
    picker->OnClickItem(picker->listView()->model()->index(7, 0));
    QCOMPARE(chosen.count(), 0);
    picker->setImageChooser([&](QWidget *) { return source; });
    picker->OnClickItem(picker->listView()->model()->index(7, 0));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(chosen.first().at(0).toInt(), 7);
    // The files are numbered from 1 and the rows from 0, so row 7 is stored as 8.png. It lies in
    // the data folder, and from there cursorEffectImagePath() has to find it.
    const QString stored = appDataPath() + QStringLiteral("/Cursor/Click/8.png");
    QCOMPARE(cursorEffectImagePath(QStringLiteral("/Cursor/Click/"), 7), stored);
    QCOMPARE(QImage(stored).pixelColor(5, 5), QColor(10, 200, 30));
    // A source that cannot be read keeps the stored picture.
    picker->setImageChooser([&](QWidget *) { return m_dir.filePath(QStringLiteral("missing.png")); });
    picker->OnClickItem(picker->listView()->model()->index(7, 0));
    QCOMPARE(chosen.count(), 1);
    QCOMPARE(QImage(stored).pixelColor(5, 5), QColor(10, 200, 30));
    page.apply();
    QCOMPARE(settings()->mouse.nLeftClickIndex, 7);
}

void tst_PreferencePages::galleryPreferences()
{
    // Writes pictures for viewing and compares nothing, so it runs only when it is asked for by
    // name.
    SKIP_UNLESS_NAMED();
    QSettingsDlg dialog;
    const struct {
        QBaseSettingWgt *page;
        int height;
    } pages[] = { { new QGeneralSettingWgt, 562 }, { new QOutputPathSettingWgt, 238 }, { new QMouseSettingWgt, 485 },
        { new QHotkeySettingWgt, 323 } };
    for (const auto &entry : pages) {
        entry.page->setFixedHeight(entry.height);
        dialog.addPage(entry.page);
    }
    dialog.rebuildTabs();
    dialog.move(40, 40);
    dialog.show();
    QVERIFY(desktop::waitForPainted(&dialog));
    const QString folder = desktop::artifactFolder("preferences");
    for (const char *title : { "General", "Files", "Mouse", "Hotkeys" }) {
        dialog.selectPage(QLatin1String(title));
        // Gives the newly selected page time to lay itself out and paint before the dialog is
        // grabbed.
        QTest::qWait(100);
        QVERIFY(dialog.grab().save(
            folder + QStringLiteral("/preferences-%1.png").arg(QString::fromLatin1(title).toLower())));
    }
    qInfo("gallery saved in %s", qPrintable(folder));
}

// Provides main() with the application object that the widgets need. The .moc file has to be
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(tst_PreferencePages)
#include "tst_PreferencePages.moc"
