// Hotkey items without a display: the key map, display texts, pairs of an item, the shortcut
// files (format, damaged files, round trip) and how the manager merges defaults and user file.
#include "app/base/Log.h"
#include "common/TestSupport.h"
#include "config/QLVAppShortcutManager.h"
#include "config/QLVShortCutItem.h"
#include "config/QLVShortcutCombined.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <X11/keysym.h>

namespace {

const Qt::KeyboardModifiers kNone = Qt::NoModifier;

// The stage folder macro has to expand to a string literal, because it is joined to the file name
// at compile time.
QString shippedDefaults()
{
    return QStringLiteral(VIDORRA_STAGE_DIR "/shortcutDefault.xml");
}

using testsupport::readFile;

// Flattens the manager's active set into "id=text" entries in set order, so one list comparison
// checks ids, order and current pairs together. An item without a key gives an entry such as "5=",
// and a null set gives an empty list.
QStringList activeTexts()
{
    QStringList texts;
    const QLVShortcutCombined *set = QLVAppShortcutManager::instance()->activeSet();
    for (int i = 0; set && i < set->count(); ++i)
        texts << QStringLiteral("%1=%2").arg(set->itemAt(i)->id()).arg(set->itemAt(i)->shortcutText(false));
    return texts;
}

} // namespace

// Qt Test runs the private slots as test functions, except cleanup() and the slots ending in
// _data. A slot named x_data fills the table for x, which then runs once per row, so the two names
// must stay in step.
class TestShortcuts : public QObject {
    Q_OBJECT
private slots:
    // Runs after every test function and after every row of a table. The manager is a shared
    // instance, so a set loaded by one row must be gone before the next one looks at activeSet().
    void cleanup() { QLVAppShortcutManager::release(); }

    // Each row gives one Qt key and the results expected from three separate lookups. A 0 in the
    // number columns means the key has no mapping there, and an empty text means it has no name to
    // show.
    void mapsKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("virtualKey");
        // The value streamed into a column must have exactly the column's type, hence the uint
        // casts and the 0u in the rows below.
        QTest::addColumn<uint>("keysym");
        QTest::addColumn<QString>("text");
        QTest::newRow("space") << int(Qt::Key_Space) << 32 << uint(XK_space) << "Space";
        // The operator keys map to their keypad codes and keysyms, not to those of the main
        // keyboard block.
        QTest::newRow("asterisk is keypad multiply") << int(Qt::Key_Asterisk) << 106 << uint(XK_KP_Multiply) << "*";
        QTest::newRow("plus is keypad add") << int(Qt::Key_Plus) << 107 << uint(XK_KP_Add) << "+";
        QTest::newRow("comma is keypad separator") << int(Qt::Key_Comma) << 108 << uint(XK_KP_Separator) << ",";
        QTest::newRow("minus is keypad subtract") << int(Qt::Key_Minus) << 109 << uint(XK_KP_Subtract) << "-";
        QTest::newRow("period is keypad decimal") << int(Qt::Key_Period) << 110 << uint(XK_KP_Decimal) << ".";
        QTest::newRow("slash is keypad divide") << int(Qt::Key_Slash) << 111 << uint(XK_KP_Divide) << "/";
        QTest::newRow("digit 0") << int(Qt::Key_0) << 48 << uint(XK_0) << "0";
        QTest::newRow("digit 9") << int(Qt::Key_9) << 57 << uint(XK_9) << "9";
        // The virtual key is the upper case code 65, but the keysym is the lower case XK_a. X has
        // separate keysyms for the two cases, so a lookup that passed the Qt key straight through
        // would give the wrong one.
        QTest::newRow("letter A") << int(Qt::Key_A) << 65 << uint(XK_a) << "A";
        QTest::newRow("letter Z") << int(Qt::Key_Z) << 90 << uint(XK_z) << "Z";
        QTest::newRow("escape") << int(Qt::Key_Escape) << 27 << uint(XK_Escape) << "Esc";
        QTest::newRow("tab") << int(Qt::Key_Tab) << 9 << uint(XK_Tab) << "Tab";
        // Backtab shares code and keysym with Tab, and only the display text tells them apart.
        QTest::newRow("backtab") << int(Qt::Key_Backtab) << 9 << uint(XK_Tab) << "Backtab";
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << 8 << uint(XK_BackSpace) << "Backspace";
        // Return and the keypad's Enter end up with the same code, keysym and text, so they cannot
        // be told apart after mapping.
        QTest::newRow("return") << int(Qt::Key_Return) << 13 << uint(XK_Return) << "Enter";
        QTest::newRow("enter") << int(Qt::Key_Enter) << 13 << uint(XK_Return) << "Enter";
        QTest::newRow("insert") << int(Qt::Key_Insert) << 45 << uint(XK_Insert) << "Insert";
        QTest::newRow("delete") << int(Qt::Key_Delete) << 46 << uint(XK_Delete) << "Delete";
        QTest::newRow("pause") << int(Qt::Key_Pause) << 19 << uint(XK_Pause) << "Pause";
        QTest::newRow("print is 42, not 44") << int(Qt::Key_Print) << 42 << uint(XK_Print) << "Print";
        QTest::newRow("clear") << int(Qt::Key_Clear) << 12 << uint(XK_Clear) << "Clear";
        QTest::newRow("home") << int(Qt::Key_Home) << 36 << uint(XK_Home) << "Home";
        QTest::newRow("end") << int(Qt::Key_End) << 35 << uint(XK_End) << "End";
        QTest::newRow("left") << int(Qt::Key_Left) << 37 << uint(XK_Left) << "Left";
        QTest::newRow("up") << int(Qt::Key_Up) << 38 << uint(XK_Up) << "Up";
        QTest::newRow("right") << int(Qt::Key_Right) << 39 << uint(XK_Right) << "Right";
        QTest::newRow("down") << int(Qt::Key_Down) << 40 << uint(XK_Down) << "Down";
        QTest::newRow("page up") << int(Qt::Key_PageUp) << 33 << uint(XK_Page_Up) << "PageUp";
        QTest::newRow("page down") << int(Qt::Key_PageDown) << 34 << uint(XK_Page_Down) << "PageDown";
        QTest::newRow("F1") << int(Qt::Key_F1) << 112 << uint(XK_F1) << "F1";
        QTest::newRow("F9") << int(Qt::Key_F9) << 120 << uint(XK_F9) << "F9";
        // The function keys run without a gap from 112, so F24 is 112 + 23 = 135. It is the last
        // one mapped, and the next row checks the key just past that end.
        QTest::newRow("F24") << int(Qt::Key_F24) << 135 << uint(XK_F24) << "F24";
        QTest::newRow("F25 has nothing") << int(Qt::Key_F25) << 0 << 0u << "";
        // From here on the rows show that the lookups are independent: a key can have a display
        // text while both of its codes are 0.
        QTest::newRow("equal has a text only") << int(Qt::Key_Equal) << 0 << 0u << "=";
        QTest::newRow("semicolon has nothing") << int(Qt::Key_Semicolon) << 0 << 0u << "";
        QTest::newRow("less shows as comma") << int(Qt::Key_Less) << 0 << 0u << ",";
        QTest::newRow("greater shows as period") << int(Qt::Key_Greater) << 0 << 0u << ".";
        QTest::newRow("question shows as slash") << int(Qt::Key_Question) << 0 << 0u << "/";
        QTest::newRow("no key") << int(Qt::Key_unknown) << 0 << 0u << "";
    }

    void mapsKeys()
    {
        QFETCH(int, key);
        QFETCH(int, virtualKey);
        QFETCH(uint, keysym);
        QFETCH(QString, text);
        QCOMPARE(qtKeyToVirtualKey(key), virtualKey);
        QCOMPARE(qtKeyToKeysym(key), keysym);
        QCOMPARE(keyDisplayText(key), text);
    }

    void showsPairs_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::newRow("ctrl alt R") << int(Qt::Key_R) << int(Qt::ControlModifier | Qt::AltModifier) << "Ctrl + Alt + R";
        QTest::newRow("F9 alone") << int(Qt::Key_F9) << 0 << "F9";
        QTest::newRow("empty pair") << int(Qt::Key_unknown) << 0 << "";
        // The flags are given as Meta, then Alt, yet Alt is shown first. The text follows a fixed
        // order of Shift, Ctrl, Alt, WIN, whatever order the flags were combined in.
        QTest::newRow("fixed modifier order")
            << int(Qt::Key_Space) << int(Qt::MetaModifier | Qt::AltModifier) << "Alt + WIN + Space";
        QTest::newRow("all modifiers") << int(
            Qt::Key_F1) << int(Qt::MetaModifier | Qt::AltModifier | Qt::ControlModifier | Qt::ShiftModifier)
                                       << "Shift + Ctrl + Alt + WIN + F1";
        // Each modifier brings its own " + ", so without a key the separator stays at the end of
        // the text.
        QTest::newRow("modifier only") << int(Qt::Key_unknown) << int(Qt::ControlModifier) << "Ctrl + ";
    }

    void showsPairs()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QCOMPARE(shortcutDisplayText(key, Qt::KeyboardModifiers(modifiers)), text);
    }

    // An item holds a current, an edit and a default pair. The flag of matchesShortcut(),
    // shortcutText() and clearShortcut() picks the edit pair when true and the current one when
    // false. The steps build on each other, so their order matters.
    void itemKeepsItsThreePairs()
    {
        QLVShortCutItem item;
        QCOMPARE(item.id(), -1);
        // A new item starts with Key_unknown and no modifiers, which is how an unassigned pair is
        // represented throughout.
        QVERIFY(item.matchesShortcut(Qt::Key_unknown, kNone, false));
        item.setShortcut(Qt::Key_F7, kNone);
        item.setEditShortcut(Qt::Key_R, Qt::ControlModifier);
        item.setDefaultShortcut(Qt::Key_F6, Qt::AltModifier);
        // Unchanged means that the edit pair equals the current pair. Here Ctrl + R stands against
        // F7; the default pair plays no part.
        QVERIFY(!item.isEditUnchanged());
        QCOMPARE(item.shortcutText(false), QStringLiteral("F7"));
        QCOMPARE(item.shortcutText(true), QStringLiteral("Ctrl + R"));
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        item.getDefaultShortcut(key, modifiers);
        QCOMPARE(key, int(Qt::Key_F6));
        QCOMPARE(modifiers, Qt::KeyboardModifiers(Qt::AltModifier));

        // With true the edit pair is copied over the current one, so F7 is replaced by Ctrl + R.
        item.syncEditShortcut(true);
        QVERIFY(item.isEditUnchanged());
        QVERIFY(item.matchesShortcut(Qt::Key_R, Qt::ControlModifier, false));
        // Clearing the current pair must leave the edit pair alone, so Ctrl + R is still there two
        // lines further down.
        item.clearShortcut(false);
        QVERIFY(item.matchesShortcut(Qt::Key_unknown, kNone, false));
        QVERIFY(item.matchesShortcut(Qt::Key_R, Qt::ControlModifier, true));
        // With false the copy goes the other way: the cleared current pair overwrites the Ctrl + R
        // held for editing.
        item.syncEditShortcut(false);
        QVERIFY(item.matchesShortcut(Qt::Key_unknown, kNone, true));
        item.clearShortcut(true);
        QVERIFY(item.isEditUnchanged());
    }

    void registeringWithoutXFails()
    {
        QLVShortCutItem item;
        // A real key is set first, so the refusal below cannot be put down to an empty pair.
        item.setShortcut(Qt::Key_F7, kNone);
        QVERIFY(!item.registerHotKey());
        QVERIFY(!item.isRegistered());
        // Unregistering an item that was never registered reports false as well.
        QVERIFY(!item.unregisterHotKey());
    }

    // A value is the modifier flags, a star and the key, both as decimal numbers. The -5 in the
    // last rows is the start value set by the test, and it shows that a failed parse leaves the
    // outputs untouched.
    void parsesShortcutValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("parsed");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        // 201326592 is 67108864 for Ctrl plus 134217728 for Alt, and 82 is Qt::Key_R.
        QTest::newRow("ctrl alt R") << "201326592*82" << true << 82 << 201326592;
        QTest::newRow("no key") << "0*33554431" << true << int(Qt::Key_unknown) << 0;
        // Only the star decides whether parsing succeeds. Parts that are not numbers still count
        // as parsed and become 0, which is not the same as Key_unknown.
        QTest::newRow("no numbers") << "abc*def" << true << 0 << 0;
        // The modifiers are read up to the first star, and the rest, "2*3", is no number, so the
        // key becomes 0.
        QTest::newRow("split at the first star") << "134217728*2*3" << true << 0 << 134217728;
        QTest::newRow("no star") << "16777270" << false << -5 << -5;
        QTest::newRow("empty") << "" << false << -5 << -5;
    }

    void parsesShortcutValues()
    {
        QFETCH(QString, text);
        QFETCH(bool, parsed);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        int gotKey = -5;
        // Neither start value is a result expected of a successful parse, so an output that was
        // not written is easy to spot.
        Qt::KeyboardModifiers gotModifiers(-5);
        QCOMPARE(parseShortcutValue(text, gotKey, gotModifiers), parsed);
        QCOMPARE(gotKey, key);
        QCOMPARE(int(gotModifiers), modifiers);
    }

    // Writes a set, checks the file with xmllint, as bytes and as a DOM tree, then reads it back
    // through the same class. The rows cover two modifiers, no key at all, and ids with a gap.
    void writtenFileIsValidAndReadsBack()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/shortcut.xml";
        QLVShortcutCombined set;
        const struct {
            int id;
            int key;
            Qt::KeyboardModifiers modifiers;
        } rows[] = { { 1, Qt::Key_R, Qt::ControlModifier | Qt::AltModifier }, { 2, Qt::Key_unknown, kNone },
            { 5, Qt::Key_F9, Qt::ShiftModifier | Qt::MetaModifier } };
        for (const auto &row : rows) {
            QLVShortCutItem *item = set.createItem();
            item->setId(row.id);
            item->setShortcut(row.key, row.modifiers);
            // The edit pair differs from every current pair above, so the later write with true
            // can be told from the first one.
            item->setEditShortcut(Qt::Key_F2, kNone);
            // The angle brackets and the ampersand must be escaped in the attribute, or the file
            // would not be well-formed.
            item->setDescribe(QStringLiteral("<kept & escaped>"));
            set.appendItem(item);
        }
        // The file already exists, so the checks on its first bytes also show that writing
        // replaces the contents and does not append.
        QVERIFY(testsupport::writeFile(path, "old contents that are much longer than nothing"));
        QVERIFY(QLVShortcutXmlConfig::writeFile(path, &set, false));

        // xmllint reads the file and, printing it again, keeps the encoding only a declaration names.
        int code = -1;
        const QByteArray printed = testsupport::runTool("xmllint", { path }, &code);
        QCOMPARE(code, 0);
        QVERIFY2(printed.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"), printed.constData());
        const QByteArray bytes = readFile(path);
        // Pins the exact layout: declaration, root element and an indent of four spaces.
        QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ROOTITEM>\n    <st_item "));
        QDomDocument document;
        QVERIFY(document.setContent(bytes));
        const QDomElement first = document.documentElement().firstChildElement("st_item");
        QCOMPARE(first.attribute("id"), QStringLiteral("1"));
        QCOMPARE(first.attribute("shortcut"), QStringLiteral("201326592*82"));
        QCOMPARE(first.attribute("keyboard"), QStringLiteral("Ctrl + Alt + R"));
        QCOMPARE(first.attribute("describe"), QStringLiteral("<kept & escaped>"));
        // An unassigned pair is written out as 0 and 33554431, the value of Qt::Key_unknown, and
        // not left out. A reader can therefore tell a cleared hotkey from one that is not
        // mentioned.
        QCOMPARE(first.nextSiblingElement().attribute("shortcut"), QStringLiteral("0*33554431"));

        // readFile() hands back a raw pointer that the caller owns, so it goes straight into a
        // unique_ptr.
        std::unique_ptr<QLVShortcutCombined> read(QLVShortcutXmlConfig::readFile(path));
        QVERIFY(read);
        QCOMPARE(read->count(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(read->itemAt(i)->id(), rows[i].id);
            QVERIFY(read->itemAt(i)->matchesShortcut(rows[i].key, rows[i].modifiers, false));
            // The description is written to the file but not taken back when reading.
            QVERIFY(read->itemAt(i)->describe().isEmpty());
        }

        // The edit pairs instead of the current ones.
        QVERIFY(QLVShortcutXmlConfig::writeFile(path, &set, true));
        read.reset(QLVShortcutXmlConfig::readFile(path));
        QVERIFY(read->itemAt(2)->matchesShortcut(Qt::Key_F2, kNone, false));

        // A failed write reports it and leaves the file as it was.
        const QByteArray before = readFile(path);
        // The path uses an existing plain file as if it were a folder, so the target cannot be
        // opened.
        QVERIFY(!QLVShortcutXmlConfig::writeFile(path + "/below-a-file.xml", &set, false));
        // A null set has to be refused before the target is truncated, which the byte comparison
        // below confirms.
        QVERIFY(!QLVShortcutXmlConfig::writeFile(path, nullptr, false));
        QCOMPARE(readFile(path), before);
    }

    // The reader makes one item per child node of the root and does not look at the node's type or
    // tag name. The file holds a comment, two st_item elements and one other element, hence four
    // items.
    void everyChildNodeIsAnItem()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/shortcut.xml";
        QVERIFY(testsupport::writeFile(path,
            "<ROOTITEM>\n    <!-- a note -->\n    <st_item id=\"3\" shortcut=\"0*16777269\"/>\n"
            "    <other id=\"4\"/>\n    <st_item id=\"x\" shortcut=\"F7\"/>\n</ROOTITEM>\n"));
        std::unique_ptr<QLVShortcutCombined> set(QLVShortcutXmlConfig::readFile(path));
        QVERIFY(set);
        QCOMPARE(set->count(), 4);
        // A node without an id attribute gets 0, not the -1 of a newly built item.
        QCOMPARE(set->itemAt(0)->id(), 0); // the comment
        QVERIFY(set->itemAt(0)->matchesShortcut(Qt::Key_unknown, kNone, false));
        // 16777269 is Qt::Key_F6.
        QCOMPARE(set->itemAt(1)->shortcutText(false), QStringLiteral("F6"));
        QCOMPARE(set->itemAt(2)->id(), 4);
        QVERIFY(set->itemAt(2)->matchesShortcut(Qt::Key_unknown, kNone, false));
        QCOMPARE(set->itemAt(3)->id(), 0);
        // The id "x" is no number and becomes 0. The shortcut "F7" has no star, so it fails to
        // parse and the pair stays empty: display texts are not accepted as values.
        QVERIFY(set->itemAt(3)->matchesShortcut(Qt::Key_unknown, kNone, false));
        QCOMPARE(set->findItem(4), set->itemAt(2));
        QVERIFY(!set->findItem(9));

        // A missing file gives null, whereas a damaged one gives an empty set, so callers have to
        // handle both.
        QVERIFY(!QLVShortcutXmlConfig::readFile(dir.path() + "/missing.xml"));
    }

    // Items 1 and 2 have no current key and item 3 has F7, while all three share F8 as their edit
    // pair. The id passed in is the item being changed, which must not conflict with itself.
    void findsConflicts()
    {
        QLVShortcutCombined set;
        for (int id = 1; id <= 3; ++id) {
            QLVShortCutItem *item = set.createItem();
            item->setId(id);
            item->setShortcut(id == 3 ? Qt::Key_F7 : Qt::Key_unknown, kNone);
            item->setEditShortcut(Qt::Key_F8, kNone);
            set.appendItem(item);
        }
        QCOMPARE(set.findConflict(Qt::Key_F7, kNone, 1, false), set.itemAt(2));
        QVERIFY(!set.findConflict(Qt::Key_F7, kNone, 3, false));
        // Key and modifiers must both match, so Shift + F7 does not collide with plain F7.
        QVERIFY(!set.findConflict(Qt::Key_F7, Qt::ShiftModifier, 1, false));
        QVERIFY(!set.findConflict(Qt::Key_unknown, kNone, 3, false)); // two empty pairs never collide
        // Items 2 and 3 both hold this edit pair, and the first match in set order is returned.
        QCOMPARE(set.findConflict(Qt::Key_F8, kNone, 1, true), set.itemAt(1));
    }

    void damagedFileIsKeptAside()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + "/shortcut.xml";
        const QString logFolder = dir.path() + "/log";
        // Logging has to be on and the file open before the read, or the entry checked further
        // down would not be written.
        setLogEnabled(true);
        QVERIFY(initLog(logFolder.toUtf8().constData(), "test.log"));
        // The item is never closed and the root's end tag is cut short, so the text is not
        // well-formed XML.
        const QByteArray garbage("<ROOTITEM><st_item id=\"1\" shortcut=\"0*16777270\"></ROOT");
        QVERIFY(testsupport::writeFile(path, garbage));

        // The expectation must be set up before the read. It also makes the test fail if the
        // warning does not come.
        QTest::ignoreMessage(QtWarningMsg, qPrintable("Warning QLVShortcutXmlConfig::isValidFile: " + path));
        std::unique_ptr<QLVShortcutCombined> set(QLVShortcutXmlConfig::readFile(path));
        // The log is closed before its contents are read back below.
        closeLogFile();
        setLogEnabled(false);
        QVERIFY(set);
        QCOMPARE(set->count(), 0);
        // The damaged bytes move to a new file ending in .bad, and the original path stays behind
        // with a size of 0.
        QCOMPARE(QFileInfo(path).size(), 0);
        const QStringList kept = QDir(dir.path()).entryList({ "shortcut.xml.*.bad" }, QDir::Files);
        QCOMPARE(kept.size(), 1);
        QCOMPARE(readFile(dir.path() + "/" + kept.first()), garbage);
        const QByteArray log = readFile(logFolder + "/test.log");
        QVERIFY(log.contains("[UI] Xml Path:" + path.toUtf8()));

        // The empty file left in its place reads as an empty set again, nothing more is moved, and
        // nothing more is said of it: it is where the next write goes.
        set.reset(QLVShortcutXmlConfig::readFile(path));
        QCOMPARE(set->count(), 0);
        QCOMPARE(QDir(dir.path()).entryList({ "shortcut.xml.*.bad" }, QDir::Files).size(), 1);
    }

    void shipsSixDefaults()
    {
        int code = -1;
        // With --noout the tool prints no document, and its exit code alone says whether the file
        // parses.
        testsupport::runTool("xmllint", { "--noout", shippedDefaults() }, &code);
        QCOMPARE(code, 0);
        // The user path does not exist, so the result comes from the defaults alone.
        QLVAppShortcutManager::instance()->loadShortcuts(
            QStringLiteral("/nonexistent/shortcut.xml"), shippedDefaults());
        QCOMPARE(activeTexts(), QStringList({ "1=F7", "2=F8", "3=F6", "4=Alt + N", "5=F9", "6=F10" }));
        QCOMPARE(QLVAppShortcutManager::instance()->shortcutText(4), QStringLiteral("Alt + N"));
        // An id that is not in the set gives an empty text, just as an item without a key does.
        QCOMPARE(QLVAppShortcutManager::instance()->shortcutText(7), QString());
    }

    void mergesUserFileOverDefaults_data()
    {
        QTest::addColumn<QByteArray>("userFile"); // empty: no user file
        QTest::addColumn<QStringList>("expected");
        const QStringList defaults { "1=F7", "2=F8", "3=F6", "4=Alt + N", "5=F9", "6=F10" };
        QTest::newRow("no user file") << QByteArray() << defaults;
        // 67108864 is Ctrl and 80 is Qt::Key_P. Items the user file does not mention keep their
        // defaults.
        QTest::newRow("user sets only item 2")
            << QByteArray("<ROOTITEM><st_item id=\"2\" shortcut=\"67108864*80\"/></ROOTITEM>")
            << QStringList { "1=F7", "2=Ctrl + P", "3=F6", "4=Alt + N", "5=F9", "6=F10" };
        // 16777272 is F9, the default of item 5. The user's choice wins and item 5 ends up empty,
        // so that one key does not trigger two actions.
        QTest::newRow("user takes item 5's default for item 2")
            << QByteArray("<ROOTITEM><st_item id=\"2\" shortcut=\"0*16777272\"/></ROOTITEM>")
            << QStringList { "1=F7", "2=F9", "3=F6", "4=Alt + N", "5=", "6=F10" };
        // An empty pair in the user file is a choice of its own and overrides the default, unlike
        // an item that is absent.
        QTest::newRow("user clears item 5")
            << QByteArray("<ROOTITEM><st_item id=\"5\" shortcut=\"0*33554431\"/></ROOTITEM>")
            << QStringList { "1=F7", "2=F8", "3=F6", "4=Alt + N", "5=", "6=F10" };
        // The defaults decide which ids exist, so item 9 with its F11 is dropped and not added.
        QTest::newRow("user ids unknown to the defaults are ignored")
            << QByteArray("<ROOTITEM><st_item id=\"9\" shortcut=\"0*16777274\"/></ROOTITEM>") << defaults;
        // A damaged file is read as an empty set, so there is nothing to lay over the defaults.
        QTest::newRow("damaged user file leaves the defaults") << QByteArray("<ROOTITEM><st_item") << defaults;
    }

    void mergesUserFileOverDefaults()
    {
        QFETCH(QByteArray, userFile);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        const QString userPath = dir.path() + "/shortcut.xml";
        if (!userFile.isEmpty())
            QVERIFY(testsupport::writeFile(userPath, userFile));
        // Parses the same bytes first to learn whether this row will cause the damaged file
        // warning, so that the message is expected only where it will come.
        QDomDocument probe;
        if (!userFile.isEmpty() && !probe.setContent(userFile))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("isValidFile"));
        QLVAppShortcutManager::instance()->loadShortcuts(userPath, shippedDefaults());
        QCOMPARE(activeTexts(), expected);

        // The default pairs come from the defaults file whatever the user chose.
        const QLVShortcutCombined *active = QLVAppShortcutManager::instance()->activeSet();
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        // The result is used without a null check, which relies on each row keeping the items of
        // the defaults file.
        active->findItem(2)->getDefaultShortcut(key, modifiers);
        QCOMPARE(key, int(Qt::Key_F8));
        active->findItem(4)->getDefaultShortcut(key, modifiers);
        QCOMPARE(shortcutDisplayText(key, modifiers), QStringLiteral("Alt + N"));

        // Writing the active set keeps the actions of the defaults only, and reads back alike.
        QVERIFY(QLVShortcutXmlConfig::writeFile(userPath, active, false));
        QVERIFY(!readFile(userPath).contains("id=\"9\""));
        // The second load starts from a file that names all six items. A pair emptied by the
        // merge, such as "5=", was written as an explicit empty pair and therefore does not fall
        // back to F9.
        QLVAppShortcutManager::instance()->loadShortcuts(userPath, shippedDefaults());
        QCOMPARE(activeTexts(), expected);
    }

    // The user file is valid and gives item 1 the key F7, but without defaults there is nothing to
    // merge into. The active set stays null, and shortcutText() must cope with that and return an
    // empty text.
    void missingDefaultsLeaveNoHotkeys()
    {
        QTemporaryDir dir;
        QVERIFY(testsupport::writeFile(
            dir.path() + "/shortcut.xml", "<ROOTITEM><st_item id=\"1\" shortcut=\"0*16777270\"/></ROOTITEM>"));
        QLVAppShortcutManager::instance()->loadShortcuts(dir.path() + "/shortcut.xml", dir.path() + "/none.xml");
        QVERIFY(!QLVAppShortcutManager::instance()->activeSet());
        QCOMPARE(QLVAppShortcutManager::instance()->shortcutText(1), QString());
    }
};

// Supplies main(), which runs the slots of the class. As the Q_OBJECT class is declared in this
// source file, its generated moc code has to be included after it.
QTEST_MAIN(TestShortcuts)
#include "tst_Shortcuts.moc"
