// Global hotkeys on a real X server: key presses from xdotool reach the items through the
// application's native event filter, lock keys make no difference, keys nobody holds pass on,
// and combinations held by another program or another item are refused.
#include "app/KeyApplication.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "config/QLVAppShortcutManager.h"
#include "config/QLVShortCutItem.h"
#include "config/QLVShortcutCombined.h"

#include <QKeyEvent>
#include <QTemporaryDir>
#include <QX11Info>
#include <X11/keysym.h>
#include <memory>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

namespace {

// VIDORRA_STAGE_DIR has to be a string literal: the compiler joins it to the file name before
// QStringLiteral sees the text.
QString shippedDefaults()
{
    return QStringLiteral(VIDORRA_STAGE_DIR "/shortcutDefault.xml");
}

// Returns before the program has handled the key: the checks then wait for the item's signal.
void press(const QString &keys)
{
    // A failed QVERIFY returns from press() alone. The calling test is marked as failed but still
    // runs its next line.
    QVERIFY(desktop::xdotool({ "key", keys }));
}

// The manager is asked on each call and no pointer is kept, because cleanup() releases the manager
// after each test and the next load brings another set.
QLVShortcutCombined *activeSet()
{
    return QLVAppShortcutManager::instance()->activeSet();
}

// Callers use the result unchecked, so call loadAndRegister() first and pass an id that the loaded
// file contains.
QLVShortCutItem *item(int id)
{
    return activeSet()->findItem(id);
}

// Loads the shortcut files and registers every item in order; the results by id.
QMap<int, bool> loadAndRegister(const QString &defaultsPath)
{
    // The first path names a file that does not exist, so the items come from defaultsPath.
    QLVAppShortcutManager::instance()->loadShortcuts(QStringLiteral("/nonexistent/shortcut.xml"), defaultsPath);
    QMap<int, bool> results;
    // File order decides who wins when two items want the same combination: the earlier one
    // registers and the later one gets false. Without an active set the loop is skipped and the
    // map stays empty.
    for (int i = 0; activeSet() && i < activeSet()->count(); ++i)
        results.insert(activeSet()->itemAt(i)->id(), activeSet()->itemAt(i)->registerHotKey());
    return results;
}

// Asks the server's current keyboard mapping, since key codes differ between keyboards while key
// symbols do not. Returns 0 when no key carries the symbol; X key codes start at 8, so 0 cannot be
// a real one.
xcb_keycode_t keycodeOf(xcb_keysym_t keysym)
{
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(
        xcb_key_symbols_alloc(QX11Info::connection()), &xcb_key_symbols_free);
    // The library hands back a malloc'ed array that the caller must free. A symbol can sit on
    // several keys; only the first code is used.
    std::unique_ptr<xcb_keycode_t, decltype(&free)> codes(xcb_key_symbols_get_keycode(symbols.get(), keysym), &free);
    return codes ? *codes : 0;
}

// Searches the output of "xset q" for text such as "Caps Lock:   on", with \s+ spanning the
// padding. The name goes into the pattern unescaped, so it must hold no regular expression
// characters. A name that is not found counts as off.
bool lockIsOn(const char *name)
{
    const QString state = QString::fromLatin1(testsupport::runTool("xset", { "q" }));
    return state.contains(QRegularExpression(QStringLiteral("%1:\\s+on").arg(QLatin1String(name))));
}

// Notes the keys Qt delivers to the window. A key consumed by the native event filter never gets
// this far, so the list shows what was passed on.
class KeyRecorder : public QWidget {
public:
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent *event) override { keys.append(event->key()); }
};

} // namespace

// Each test loads a shortcut file, registers its items, attaches signal spies and only then sends
// keys. The X server, its lock keys and the installed filter are shared by all tests, so a test
// has to leave them as it found them.
class TestGlobalHotkeys : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        QVERIFY(testsupport::toolExists("xdotool"));
        QVERIFY(QX11Info::isPlatformX11());
        // Key events caught by a grab reach the items only through this filter, so it must be in
        // place before the first key is sent.
        qApp->installNativeEventFilter(&m_filter);
        // Num Lock may be on when the run starts, so its state is remembered and cleanup() returns
        // to it. Caps Lock is simply switched off there.
        m_numLockWasOn = lockIsOn("Num Lock");
    }

    void cleanupTestCase() { qApp->removeNativeEventFilter(&m_filter); }

    void cleanup()
    {
        // Runs after each data row as well. The next row registers the same combinations again, so
        // this row's set has to be gone.
        QLVAppShortcutManager::release();
        // A failed check must not leave the lock keys changed for the tests after it.
        if (lockIsOn("Caps Lock"))
            press("Caps_Lock");
        // A press toggles the lock, so it is sent only when the state differs from the one at the
        // start.
        if (lockIsOn("Num Lock") != m_numLockWasOn)
            press("Num_Lock");
    }

    void defaultsFireOnKeyPress_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("keys");
        QTest::newRow("start/stop") << 1 << "F7";
        QTest::newRow("pause/resume") << 2 << "F8";
        QTest::newRow("screenshot") << 3 << "F6";
        QTest::newRow("new file") << 4 << "alt+n";
        QTest::newRow("webcam") << 5 << "F9";
        QTest::newRow("toolbar") << 6 << "F10";
    }

    void defaultsFireOnKeyPress()
    {
        QFETCH(int, id);
        QFETCH(QString, keys);
        const QMap<int, bool> registered = loadAndRegister(shippedDefaults());
        // QMap returns its keys in ascending order, so this checks which ids exist and not their
        // order in the file.
        QCOMPARE(registered.keys(), QList<int>({ 1, 2, 3, 4, 5, 6 }));
        QVERIFY(!registered.values().contains(false));
        QMap<int, QSharedPointer<QSignalSpy>> spies;
        // All six items are watched before the key is sent, so a signal from the wrong item is
        // counted too.
        for (int other = 1; other <= 6; ++other)
            spies.insert(other, QSharedPointer<QSignalSpy>::create(item(other), &QLVShortCutItem::activated));

        press(keys);
        // No events are processed between press() and here, so the signal cannot slip by before
        // wait() starts listening.
        QVERIFY(spies[id]->wait(5000));
        for (int other = 1; other <= 6; ++other)
            QCOMPARE(spies[other]->count(), other == id ? 1 : 0);
        // Without the modifier the combination is another one.
        if (keys == QLatin1String("alt+n")) {
            press("n");
            // F7 serves as a marker. Keys arrive in the order sent, so once item 1 has fired, a
            // wrong signal caused by the plain "n" would have been counted already.
            press("F7");
            QVERIFY(spies[1]->wait(5000));
            QCOMPARE(spies[4]->count(), 1);
        }
    }

    void locksMakeNoDifference()
    {
        QVERIFY(!loadAndRegister(shippedDefaults()).values().contains(false));
        QSignalSpy startStop(item(1), &QLVShortCutItem::activated);
        QSignalSpy newFile(item(4), &QLVShortCutItem::activated);
        press("Num_Lock");
        // xset asks the X server itself, so the new state can be read without running this
        // program's event loop.
        QCOMPARE(lockIsOn("Num Lock"), !m_numLockWasOn);
        press("F7");
        QVERIFY(startStop.wait(testsupport::kDesktopAnswerMs));
        press("Caps_Lock");
        QVERIFY(lockIsOn("Caps Lock"));
        // With Caps Lock on, this key types a capital N, yet the combination must still fire.
        press("alt+n");
        QVERIFY(newFile.wait(testsupport::kDesktopAnswerMs));
        press("Caps_Lock");
        press("Num_Lock");
        QCOMPARE(lockIsOn("Num Lock"), m_numLockWasOn);
        QVERIFY(!lockIsOn("Caps Lock"));
    }

    // Calls the filter directly with hand-made events. A return value of true means consumed, and
    // false means the event goes on to the rest of the application.
    void filterConsumesOnlyPressesOfHeldKeys()
    {
        QVERIFY(!loadAndRegister(shippedDefaults()).values().contains(false));
        QSignalSpy startStop(item(1), &QLVShortCutItem::activated);
        const QByteArray xcb("xcb_generic_event_t");
        xcb_key_press_event_t event = {};
        event.response_type = XCB_KEY_PRESS;
        event.detail = keycodeOf(XK_F7);
        QVERIFY(event.detail != 0);

        event.state = XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2; // CapsLock and NumLock on
        QVERIFY(m_filter.nativeEventFilter(xcb, &event, nullptr));
        QCOMPARE(startStop.count(), 1);

        // Shift is no lock key, so Shift+F7 is a different combination from F7.
        event.state = XCB_MOD_MASK_SHIFT;
        QVERIFY(!m_filter.nativeEventFilter(xcb, &event, nullptr));
        event.state = 0;
        event.response_type = XCB_KEY_RELEASE;
        QVERIFY(!m_filter.nativeEventFilter(xcb, &event, nullptr));
        event.response_type = XCB_KEY_PRESS;
        QVERIFY(!m_filter.nativeEventFilter("windows_generic_MSG", &event, nullptr));
        event.detail = keycodeOf(XK_F11);
        QVERIFY(!m_filter.nativeEventFilter(xcb, &event, nullptr));
        // Still the one signal from the first call: the Shift press, the release, the foreign
        // event type and F11 added none.
        QCOMPARE(startStop.count(), 1);

        QLVAppShortcutManager::release(); // no active set: nothing is consumed
        // Back to F7, the key consumed above, so the refusal comes from the missing set and not
        // from the key.
        event.detail = keycodeOf(XK_F7);
        QVERIFY(!m_filter.nativeEventFilter(xcb, &event, nullptr));
    }

    void keyNobodyHoldsReachesTheFocusedWindow()
    {
        QVERIFY(!loadAndRegister(shippedDefaults()).values().contains(false));
        KeyRecorder window;
        window.setWindowTitle(QStringLiteral("hotkey focus"));
        window.resize(200, 100);
        window.show();
        window.activateWindow();
        // xdotool types into the window that has the focus, so F11 would be lost if it were sent
        // earlier.
        QVERIFY(QTest::qWaitForWindowActive(&window, testsupport::kDesktopAnswerMs));
        QSignalSpy startStop(item(1), &QLVShortCutItem::activated);
        press("F11");
        press("F7");
        QVERIFY(startStop.wait(testsupport::kDesktopAnswerMs));
        // Exactly one entry is expected: F11 passed through, while F7 was consumed and must not
        // show up here.
        QTRY_COMPARE(window.keys, QList<int>({ Qt::Key_F11 }));
    }

    void keyTakenByAnotherProgramIsNotRegistered()
    {
        QProcess holder;
        // The key symbol is passed as hexadecimal without a prefix: XK_F8 becomes "ffc5".
        holder.start(testsupport::testBinary("keygrab_holder"), { QString::number(XK_F8, 16) });
        QVERIFY(holder.waitForStarted(5000));
        // Ends on the first line of output or when the holder exits, so a holder that fails is
        // noticed without sitting out the whole timeout. The items may register only after
        // "ready", otherwise they could get F8 first.
        QTRY_VERIFY_WITH_TIMEOUT(
            holder.canReadLine() || holder.state() != QProcess::Running, testsupport::kDesktopAnswerMs);
        QCOMPARE(holder.readLine().trimmed(), QByteArray("ready"));

        const QMap<int, bool> registered = loadAndRegister(shippedDefaults());
        QCOMPARE(registered.value(2), false);
        QVERIFY(!item(2)->isRegistered());
        // One refused item must not stop the items after it from registering.
        for (int id : { 1, 3, 4, 5, 6 })
            QVERIFY2(registered.value(id), qPrintable(QString::number(id)));

        QSignalSpy startStop(item(1), &QLVShortCutItem::activated);
        QSignalSpy pause(item(2), &QLVShortCutItem::activated);
        press("F8"); // goes to the other program
        press("F7");
        QVERIFY(startStop.wait(testsupport::kDesktopAnswerMs));
        QCOMPARE(pause.count(), 0);

        holder.closeWriteChannel(); // the holder ends and X drops its grab
        QVERIFY(holder.waitForFinished(5000));
        // The refused item can try again without a reload, but only once the holder has ended and
        // its grab is gone.
        QVERIFY(item(2)->registerHotKey());
        press("F8");
        QVERIFY(pause.wait(testsupport::kDesktopAnswerMs));
    }

    void secondItemWithTheSameCombinationIsRefused()
    {
        QTemporaryDir dir;
        const QString defaults = dir.path() + "/shortcutDefault.xml";
        QFile file(defaults);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The shortcut text is modifiers, a star and the Qt key code: 16777275 is Qt::Key_F12 and
        // 16777274 is Qt::Key_F11, both without modifiers.
        file.write("<ROOTITEM>\n    <st_item id=\"1\" shortcut=\"0*16777275\"/>\n"
                   "    <st_item id=\"2\" shortcut=\"0*16777275\"/>\n"
                   "    <st_item id=\"3\" shortcut=\"0*16777274\"/>\n</ROOTITEM>\n");
        file.close();
        const QMap<int, bool> registered = loadAndRegister(defaults);
        QCOMPARE(registered.value(1), true);
        // X refuses a grab held by another client but lets the same client grab a key twice, so
        // this refusal has to come from the program's own bookkeeping.
        QCOMPARE(registered.value(2), false);
        QCOMPARE(registered.value(3), true);

        QSignalSpy first(item(1), &QLVShortCutItem::activated);
        QSignalSpy second(item(2), &QLVShortCutItem::activated);
        QSignalSpy third(item(3), &QLVShortCutItem::activated);
        press("F12");
        QVERIFY(first.wait(testsupport::kDesktopAnswerMs));

        // The refused item holds nothing, so releasing it leaves the first item's grab alone.
        QVERIFY(!item(2)->unregisterHotKey());
        press("F12");
        QVERIFY(first.wait(testsupport::kDesktopAnswerMs));
        QCOMPARE(second.count(), 0);

        QVERIFY(item(1)->unregisterHotKey());
        QVERIFY(item(2)->registerHotKey());
        press("F12");
        QVERIFY(second.wait(testsupport::kDesktopAnswerMs));
        // The two F12 presses made while item 1 held the key; the third went to item 2 alone.
        QCOMPARE(first.count(), 2);

        // Moving the second item to Ctrl+F11 releases F12 and keeps it apart from F11.
        QVERIFY(item(2)->unregisterHotKey());
        item(2)->setShortcut(Qt::Key_F11, Qt::ControlModifier);
        QVERIFY(item(2)->registerHotKey());
        QVERIFY(item(1)->registerHotKey());
        press("ctrl+F11");
        QVERIFY(second.wait(testsupport::kDesktopAnswerMs));
        press("F11");
        QVERIFY(third.wait(testsupport::kDesktopAnswerMs));
        press("F12");
        QVERIFY(first.wait(testsupport::kDesktopAnswerMs));
        // One F12 and one Ctrl+F11; neither the plain F11 nor the last F12 reached this item.
        QCOMPARE(second.count(), 2);
    }

private:
    KeyNativeEventFilter m_filter;
    bool m_numLockWasOn = false;
};

// KeyRecorder is a widget, so this test needs the full application object that QTEST_MAIN creates.
QTEST_MAIN(TestGlobalHotkeys)
#include "tst_GlobalHotkeys.moc"
