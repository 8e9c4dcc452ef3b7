// The settings records: their defaults, what they read from the defaults file (a fixture,
// a missing file), what they write back, and the rules derived from their values.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "common/TestSupport.h"
#include "config/AutoStopSetting.h"
#include "config/ConfigTestSupport.h"
#include "config/DefaultSettingStore.h"
#include "config/GeneralSetting.h"
#include "config/MouseSetting.h"
#include "config/OutputPathSetting.h"
#include "config/WatermarkSetting.h"

#include <QStandardPaths>
#include <QtTest>

namespace {
// Puts the settings records through their constructors, defaults, loading and saving. For the
// field tables the _data slots do the work: they fill a record, list its fields by name, and
// addRows turns the list into one row per field, with actual and expected values already flattened
// to text; the matching slot then just compares two strings. Expected lists are the defaults with
// the changes a case names. The records share one defaults file on disk, so a case must write or
// remove it before it loads, and the later slots check what loading and saving leave in it.
QString shown(const QVariant &value)
{
    // Written with alpha, so two colours that differ in opacity alone do not match. An invalid
    // colour gets its own word because name() would print it like opaque black.
    if (value.userType() == QMetaType::QColor) {
        const QColor color = value.value<QColor>();
        return color.isValid() ? color.name(QColor::HexArgb) : QStringLiteral("invalid");
    }
    // Twelve digits hide the last-bit noise of a calculated real, and whole values lose their
    // point: 100.0 shows as 100, 750 / 1000.0 + 0.5 as 1.25.
    if (value.userType() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 12);
    return value.toString();
}

// Both sides become text here, while the table is built, so the records can be changed or go out
// of scope before the rows are compared.
void row(const QByteArray &name, const QVariant &actual, const QVariant &expected)
{
    QTest::newRow(name.constData()) << shown(actual) << shown(expected);
}

// Must run before the first row of a table; generalSetting fetches the two columns under these
// names.
void addColumns()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
}

// A failed QVERIFY returns from this helper alone: the failure is recorded, but the caller carries
// on with whatever file is there.
void writeDefaultFile(const QByteArray &data)
{
    QVERIFY(testsupport::writeFile(defaultSettingFilePath(), data));
}

void removeDefaultFile()
{
    QFile::remove(defaultSettingFilePath());
}

QString futureStopText()
{
    // A minute ahead, so the time still lies in the future when the record reads it. The text form
    // stops at whole seconds.
    return QDateTime::currentDateTime().addSecs(60).toString(Qt::TextDate);
}

// Every record's sections, with values that differ from the defaults and the text forms'
// edge cases: lower-case or other booleans, colour names, a decimal comma, empty and missing keys.
QByteArray fixture(const QString &stopTime)
{
    // Near misses of a capital Y do not count as yes: bIsAutoUpdate="y", ShowBoundary="yes" and
    // OpenHistory="1" load as false. The empty ExcludeToolbar gives the default, true. %1 is the
    // single placeholder and takes the stop time.
    return QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<ROOTITEM>\n"
        "    <BasicSettings Language=\"Deutsch\" SelfStart=\"N\" Admin=\"Y\"/>\n"
        "    <UPDATES_ITEM bIsAutoUpdate=\"y\"/>\n"
        "    <CLOSE_ITEM bIsCloseDlg=\"N\"/>\n"
        "    <RecordingSettings ShowCountDown=\"N\" ShowBoundary=\"yes\" HideWebcam=\"Y\" HideToolbar=\"Y\""
        " OpenHistory=\"1\" SnapshotFormat=\"PNG\" ExcludeToolbar=\"\"/>\n"
        "    <REMIND_ITEM isShowRemind=\"N\"/>\n"
        "    <Remind SettingAllReset=\"N\" HotkeyOccupied=\"N\" GameRecording=\"Y\" ExcludeFailed=\"N\""
        " TaskDelete=\"N\" TaskDeleteAll=\"N\"/>\n"
        "    <OTOOL_MSG Hide_otool_msg=\"N\"/>\n"
        "    <OutputPath Video=\"/data/rec/\" Audio=\"\" Snapshot=\"/data/shots/\"/>\n"
        "    <AutoStop IsAuto=\"Y\" IsRepeat=\"Y\" StopMode=\"1\" Complete=\"3\" Length=\"5400000\""
        " StopTime=\"%1\"/>\n"
        "    <CURSOR_OPTION Cursor_Show_Value=\"N\" Size=\"750\" Opacity=\"128\" Cursor_Hight_Value=\"Y\""
        " ShowStyle=\"1\" ShowColor=\"#00ff00\" ShowImageIndex=\"3\" Cursor_Hight_Click_Value=\"Y\""
        " LClickStyle=\"1\" LClickColor=\"red\" LClickImageIndex=\"2\" Cursor_Hight_RClick_Value=\"Y\""
        " RClickStyle=\"1\" RClickColor=\"zz\" RClickImageIndex=\"4\"/>\n"
        "    <TextWatermark text=\"Lumivane &amp; Co\" fontname=\"Noto Sans\" color=\"#112233\" posx=\"0.25\""
        " posy=\"0.5\" scalex=\"150\" scaley=\"80\" stretch=\"1,5\" width=\"320\" height=\"40\" align=\"2\""
        " angle=\"45\" marginh=\"6\" vertical=\"Y\" tile=\"Y\" tilespace=\"30\" tilestagger=\"1\" bold=\"1\""
        " italic=\"1\" underline=\"0\" deleteline=\"1\" alpha=\"200\"/>\n"
        "    <ImageWatermark file=\"/pic/logo.png\" posx=\"0.1\" posy=\"0.9\" scale=\"50\" width=\"64\""
        " height=\"32\" align=\"7\" fliph=\"Y\" filpv=\"Y\" tile=\"N\" tilespace=\"12\" tilestagger=\"2\""
        " angle=\"90\" alpha=\"128\"/>\n"
        "</ROOTITEM>\n")
        .arg(stopTime)
        .toUtf8();
}

QStringList rootChildren()
{
    return configtest::rootChildren(defaultSettingFilePath());
}

// A record's fields by name, in declaration order; the expected values of a case are the
// defaults with the fields it changes.
using Fields = QVector<QPair<QByteArray, QVariant>>;

// Works on its own copy of the list, so the shared default lists stay as they are. Calls can be
// nested, and the outer changes then win.
Fields changed(Fields fields, const Fields &changes)
{
    for (const auto &change : changes) {
        auto field
            = std::find_if(fields.begin(), fields.end(), [&change](const auto &f) { return f.first == change.first; });
        // A misspelt field name stops the program here; otherwise the line below would write
        // through the end iterator.
        if (field == fields.end())
            qFatal("no field %s", change.first.constData());
        field->second = change.second;
    }
    return fields;
}

void addRows(const QByteArray &s, const Fields &actual, const Fields &expected)
{
    // Equal sizes keep the index below valid for both lists, and equal names catch lists whose
    // order differs, since values are paired by position. A mismatch leaves addRows early, with
    // the remaining rows missing.
    QCOMPARE(expected.size(), actual.size());
    for (int i = 0; i < actual.size(); ++i) {
        QCOMPARE(actual[i].first, expected[i].first);
        row(s + "/" + actual[i].first, actual[i].second, expected[i].second);
    }
}

// The order has to match generalDefaults, because addRows pairs the two by position; a field added
// to one must be added to the other at the same place.
Fields generalFields(const GeneralSetting &g)
{
    return { { "strLanguage", g.strLanguage }, { "bAutoUpdate", g.bAutoUpdate }, { "bAutoStart", g.bAutoStart },
        { "bSelfStart", g.bSelfStart }, { "bAdministrator", g.bAdministrator }, { "strCloseAction", g.strCloseAction },
        { "bShowCount", g.bShowCount }, { "bShowBoundary", g.bShowBoundary }, { "bHideWebcam", g.bHideWebcam },
        { "bHideToolBar", g.bHideToolBar }, { "bOpenHistory", g.bOpenHistory },
        { "strSnapshotFormat", g.strSnapshotFormat }, { "bExcludeToolbar", g.bExcludeToolbar },
        { "bShowRemind", g.bShowRemind }, { "bWarningResetAllSetting", g.bWarningResetAllSetting },
        { "bWarningHotkeyOccupied", g.bWarningHotkeyOccupied }, { "bWarningGameRecording", g.bWarningGameRecording },
        { "bWarningHideToolbar", g.bWarningHideToolbar }, { "bWarningExcludeFailed", g.bWarningExcludeFailed },
        { "bWarningTaskDisplay", g.bWarningTaskDisplay }, { "bWarningDeleteTask", g.bWarningDeleteTask },
        { "bWarningDeleteAllTask", g.bWarningDeleteAllTask } };
}

Fields mouseFields(const MouseSetting &m)
{
    // The last entry is calculated rather than stored: size 500 gives 1.0 and the fixture's 750
    // gives 1.25.
    return { { "bShow", m.bShow }, { "nSize", m.nSize }, { "nOpacity", m.nOpacity },
        { "bHighlightShow", m.bHighlightShow }, { "eHmShow", m.eHmShow }, { "showColor", m.showColor },
        { "nShowIndex", m.nShowIndex }, { "bHighlightLeftClick", m.bHighlightLeftClick },
        { "eHmLeftClick", m.eHmLeftClick }, { "leftClickColor", m.leftClickColor },
        { "nLeftClickIndex", m.nLeftClickIndex }, { "bHighlightRightClick", m.bHighlightRightClick },
        { "eHmRightClick", m.eHmRightClick }, { "rightClickColor", m.rightClickColor },
        { "nRightClickIndex", m.nRightClickIndex }, { "bSoundLeftClick", m.bSoundLeftClick },
        { "curSoundLeftFile", m.curSoundLeftFile }, { "soundLeftFiles", m.soundLeftFiles },
        { "bSoundRightClick", m.bSoundRightClick }, { "curSoundRightFile", m.curSoundRightFile },
        { "soundRightFiles", m.soundRightFiles },
        // The effect factor that frame composition draws with.
        { "effect factor", m.nSize / 1000.0 + 0.5 } };
}

Fields textWatermarkFields(const WatermarkTextSetting &t)
{
    // The font size shows up twice, as setting.fontSize and as dPointSize, so a case sees whether
    // the nested block and the record's own field agree.
    return { { "setting.alpha", t.setting.alpha }, { "setting.bold", t.setting.bold },
        { "setting.italic", t.setting.italic }, { "setting.underline", t.setting.underline },
        { "setting.strikeout", t.setting.strikeout }, { "setting.fontSize", t.setting.fontSize },
        { "strText", t.strText }, { "strFontName", t.strFontName }, { "colorText", t.colorText },
        { "dPointSize", t.dPointSize }, { "dPosX", t.dPosX }, { "dPosY", t.dPosY }, { "dScaleX", t.dScaleX },
        { "dScaleY", t.dScaleY }, { "dStretch", t.dStretch }, { "nWidth", t.nWidth }, { "nHeight", t.nHeight },
        { "nAlign", t.nAlign }, { "nAngle", t.nAngle }, { "nMarginH", t.nMarginH }, { "bVertically", t.bVertically },
        { "bTiled", t.bTiled }, { "nTileSpace", t.nTileSpace }, { "nTileStaggered", t.nTileStaggered } };
}

Fields imageWatermarkFields(const WatermarkImageSetting &w)
{
    // The nested block holds its path as a std::string, converted here so that it fits a QVariant.
    // It is listed apart from strImagePath because the two can differ after loading.
    return { { "setting.path", QString::fromStdString(w.setting.path) }, { "setting.value", w.setting.value },
        { "setting.angle", w.setting.angle }, { "setting.alpha", w.setting.alpha },
        { "setting.scaleX", w.setting.scaleX }, { "setting.scaleY", w.setting.scaleY },
        { "strImagePath", w.strImagePath }, { "bMirrorH", w.bMirrorH }, { "bMirrorV", w.bMirrorV },
        { "dPosX", w.dPosX }, { "dPosY", w.dPosY }, { "dScale", w.dScale }, { "nWidth", w.nWidth },
        { "nHeight", w.nHeight }, { "nAlign", w.nAlign }, { "bTiled", w.bTiled }, { "nTileSpace", w.nTileSpace },
        { "nTileStaggered", w.nTileStaggered } };
}

// What setDefaults gives; a bare constructor differs in the three strings, which start empty.
const Fields generalDefaults = { { "strLanguage", "English" }, { "bAutoUpdate", true }, { "bAutoStart", false },
    { "bSelfStart", true }, { "bAdministrator", false }, { "strCloseAction", "exit" }, { "bShowCount", true },
    { "bShowBoundary", true }, { "bHideWebcam", false }, { "bHideToolBar", false }, { "bOpenHistory", true },
    { "strSnapshotFormat", "JPG" }, { "bExcludeToolbar", true }, { "bShowRemind", true },
    { "bWarningResetAllSetting", true }, { "bWarningHotkeyOccupied", true }, { "bWarningGameRecording", true },
    { "bWarningHideToolbar", true }, { "bWarningExcludeFailed", true }, { "bWarningTaskDisplay", true },
    { "bWarningDeleteTask", true }, { "bWarningDeleteAllTask", true } };
// The options the fixture changes.
const Fields generalFixtureOptions = { { "strLanguage", "Deutsch" }, { "bAutoUpdate", false }, { "bSelfStart", false },
    { "bAdministrator", true }, { "strCloseAction", "minisize" }, { "bShowCount", false }, { "bShowBoundary", false },
    { "bHideWebcam", true }, { "bHideToolBar", true }, { "bOpenHistory", false }, { "strSnapshotFormat", "PNG" } };
const Fields textWatermarkDefaults = { { "setting.alpha", 255 }, { "setting.bold", 0 }, { "setting.italic", 0 },
    { "setting.underline", 0 }, { "setting.strikeout", 0 }, { "setting.fontSize", 28 }, { "strText", "" },
    { "strFontName", "" }, { "colorText", QColor(Qt::black) }, { "dPointSize", 28.0 }, { "dPosX", 0.0 },
    { "dPosY", 0.0 }, { "dScaleX", 100.0 }, { "dScaleY", 100.0 }, { "dStretch", 1.0 }, { "nWidth", 0 },
    { "nHeight", 0 }, { "nAlign", 8 }, { "nAngle", 0 }, { "nMarginH", 4 }, { "bVertically", false },
    { "bTiled", false }, { "nTileSpace", 20 }, { "nTileStaggered", 0 } };
const Fields imageWatermarkDefaults
    = { { "setting.path", "" }, { "setting.value", 0 }, { "setting.angle", 0 }, { "setting.alpha", 255 },
          { "setting.scaleX", 100.0 }, { "setting.scaleY", 100.0 }, { "strImagePath", "" }, { "bMirrorH", false },
          { "bMirrorV", false }, { "dPosX", 0.0 }, { "dPosY", 0.0 }, { "dScale", 100.0 }, { "nWidth", 0 },
          { "nHeight", 0 }, { "nAlign", 4 }, { "bTiled", false }, { "nTileSpace", 20 }, { "nTileStaggered", 0 } };

// A function, unlike the other default lists, so resourcePath() is called while the tests run and
// not during static initialisation, before main has created the application.
Fields mouseDefaults()
{
    return { { "bShow", true }, { "nSize", 500 }, { "nOpacity", 255 }, { "bHighlightShow", false }, { "eHmShow", 0 },
        { "showColor", QColor(252, 202, 0) }, { "nShowIndex", 0 }, { "bHighlightLeftClick", false },
        { "eHmLeftClick", 0 }, { "leftClickColor", QColor(217, 37, 43) }, { "nLeftClickIndex", 0 },
        { "bHighlightRightClick", false }, { "eHmRightClick", 0 }, { "rightClickColor", QColor(55, 136, 228) },
        { "nRightClickIndex", 0 }, { "bSoundLeftClick", false },
        { "curSoundLeftFile", resourcePath() + "/Cursor/Sound/LMouseClick.mp3" }, { "soundLeftFiles", "" },
        { "bSoundRightClick", false }, { "curSoundRightFile", resourcePath() + "/Cursor/Sound/RMouseClick.mp3" },
        { "soundRightFiles", "" }, { "effect factor", 1.0 } };
}
} // namespace

// The record slots follow one pattern: a fresh or defaulted record, a missing file, then the
// fixture. Fields are often given odd values before a load, so a field that the load wrongly skips
// or overwrites shows up as a difference.
class TestSettingsRecords : public QObject {
    Q_OBJECT
private slots:
    // The program's folders carry its name, as at start-up.
    void initTestCase() { initAppIdentity(); }
    // Qt Test calls this before each row of a slot, but after its _data method has run. The _data
    // methods therefore cannot count on a clean start and remove or write the file themselves.
    void init() { removeDefaultFile(); }

    void generalSetting_data()
    {
        addColumns();
        GeneralSetting constructed;
        addRows("constructed", generalFields(constructed),
            changed(generalDefaults, { { "strLanguage", "" }, { "strCloseAction", "" }, { "strSnapshotFormat", "" } }));

        GeneralSetting defaults;
        defaults.setDefaults();
        addRows("setDefaults", generalFields(defaults), generalDefaults);

        // Options the file does not hold keep their values.
        removeDefaultFile();
        // The strings start empty, so finding English, exit and JPG proves that loading puts in
        // the defaults even without a file. The two changed flags have no key and must come
        // through untouched.
        GeneralSetting missing;
        missing.bAutoStart = true;
        missing.bWarningTaskDisplay = false;
        missing.loadFromDefaultFile();
        addRows("missing file", generalFields(missing),
            changed(generalDefaults, { { "bAutoStart", true }, { "bWarningTaskDisplay", false } }));

        writeDefaultFile(fixture(futureStopText()));
        GeneralSetting loaded;
        // Set to the opposite of its default: the fixture has no key for it, and true after
        // loading would mean the load had reset it.
        loaded.bWarningTaskDisplay = false;
        loaded.loadFromDefaultFile();
        // bWarningGameRecording is missing from the changes because the fixture stores Y for it,
        // which equals the default.
        addRows("fixture", generalFields(loaded),
            changed(changed(generalDefaults, generalFixtureOptions),
                { { "bShowRemind", false }, { "bWarningResetAllSetting", false }, { "bWarningHotkeyOccupied", false },
                    { "bWarningHideToolbar", false }, { "bWarningExcludeFailed", false },
                    { "bWarningTaskDisplay", false }, { "bWarningDeleteTask", false },
                    { "bWarningDeleteAllTask", false } }));

        // Resetting the warnings touches nothing else.
        loaded.resetWarnings();
        // Only the fixture's options remain as differences, so bShowRemind and bWarningTaskDisplay
        // are back at true along with the other warnings.
        addRows("resetWarnings", generalFields(loaded), changed(generalDefaults, generalFixtureOptions));
    }
    // The comparison for the other field tables too: QFETCH reads the current row of the running
    // slot, so this body works when another slot calls it.
    void generalSetting()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void outputPathSetting_data()
    {
        addColumns();
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString d = documentsDataPath();
        // absolutePath() drops the last part of the path, which leaves the parent folder to
        // compare with Documents.
        row("program folder under Documents", QFileInfo(d).absolutePath(), documents);

        OutputPathSetting constructed;
        row("constructed/strVideoOPath", constructed.strVideoOPath, "");

        OutputPathSetting defaults;
        defaults.setDefaults();
        row("setDefaults/strVideoOPath", defaults.strVideoOPath, d + "/Converted/Video/");
        row("setDefaults/strAudioOPath", defaults.strAudioOPath, d + "/Converted/Audio/");
        row("setDefaults/strSnapshotOPath", defaults.strSnapshotOPath, d + "/Converted/Snapshot/");
        // The paths are merely put together; this row fails if setDefaults creates a folder, or if
        // one is left from elsewhere.
        row("setDefaults/no sub-folder made", QFileInfo::exists(d + "/Converted"), false);

        removeDefaultFile();
        OutputPathSetting missing;
        missing.loadFromDefaultFile();
        row("missing file/strVideoOPath", missing.strVideoOPath, d + "/Converted/Video/");
        row("missing file/strAudioOPath", missing.strAudioOPath, d + "/Converted/Audio/");
        row("missing file/strSnapshotOPath", missing.strSnapshotOPath, d + "/Converted/Snapshot/");

        writeDefaultFile(fixture(futureStopText()));
        OutputPathSetting loaded;
        loaded.loadFromDefaultFile();
        row("fixture/strVideoOPath", loaded.strVideoOPath, "/data/rec/");
        // An empty attribute counts as missing and gives the default folder, not an empty path.
        row("fixture/strAudioOPath (empty key)", loaded.strAudioOPath, d + "/Converted/Audio/");
        row("fixture/strSnapshotOPath", loaded.strSnapshotOPath, "/data/shots/");
    }
    void outputPathSetting() { generalSetting(); }

    void autoStopSetting_data()
    {
        addColumns();
        AutoStopSetting defaults;
        // Read before setDefaults, so the gap can exceed 3600 seconds by the time the call took;
        // two seconds of slack allow for that and for rounding.
        const QDateTime before = QDateTime::currentDateTime();
        defaults.setDefaults();
        row("setDefaults/bAutoStop", defaults.bAutoStop, false);
        row("setDefaults/bRepeat", defaults.bRepeat, false);
        row("setDefaults/eStopMode", defaults.eStopMode, 0);
        row("setDefaults/eRecordComplete", defaults.eRecordComplete, 0);
        row("setDefaults/nLength", defaults.nLength, 0);
        row("setDefaults/dtStopTime an hour ahead", qAbs(before.secsTo(defaults.dtStopTime) - 3600) <= 2, true);
        // The text and the seconds must describe the same moment as dtStopTime, because the three
        // are kept side by side.
        row("setDefaults/strStopTime", defaults.strStopTime, defaults.dtStopTime.toString(Qt::TextDate));
        row("setDefaults/nStopTime", defaults.nStopTime, defaults.dtStopTime.toSecsSinceEpoch());

        removeDefaultFile();
        AutoStopSetting missing;
        missing.loadFromDefaultFile();
        row("missing file/bAutoStop", missing.bAutoStop, false);
        row("missing file/nLength", missing.nLength, 0);
        // The text keeps what the file held, here nothing, while the moment falls back to an hour
        // from now, so the two need not agree after loading.
        row("missing file/strStopTime", missing.strStopTime, "");
        row("missing file/dtStopTime an hour ahead",
            qAbs(QDateTime::currentDateTime().secsTo(missing.dtStopTime) - 3600) <= 2, true);

        // Kept in a variable because a second call could fall in the next second and no longer
        // match the file.
        const QString future = futureStopText();
        writeDefaultFile(fixture(future));
        OneOffAutoStopSetting loaded;
        loaded.loadFromDefaultFile();
        row("fixture/bAutoStop", loaded.bAutoStop, true);
        row("fixture/bRepeat", loaded.bRepeat, true);
        row("fixture/eStopMode", loaded.eStopMode, 1);
        row("fixture/eRecordComplete", loaded.eRecordComplete, 3);
        // The length is in milliseconds: 90 * 60 * 1000 = 5400000, as stored in the fixture.
        row("fixture/nLength is an hour and a half", loaded.nLength, qint64(90 * 60 * 1000));
        row("fixture/strStopTime", loaded.strStopTime, future);
        row("fixture/dtStopTime", loaded.dtStopTime, QDateTime::fromString(future, Qt::TextDate));
        row("fixture/nStopTime", loaded.nStopTime, QDateTime::fromString(future, Qt::TextDate).toSecsSinceEpoch());
        row("fixture/bOneOffSet", loaded.bOneOffSet, false);

        // Copies between the records leave the one-off flag alone.
        OneOffAutoStopSetting oneOff;
        // Set to true, the opposite of what loading left, so that an assignment that copied or
        // cleared the flag would show.
        oneOff.bOneOffSet = true;
        oneOff = defaults;
        row("copied/bOneOffSet", oneOff.bOneOffSet, true);
        row("copied/dtStopTime", oneOff.dtStopTime, defaults.dtStopTime);
        row("copied/strStopTime", oneOff.strStopTime, defaults.strStopTime);
        row("copied/nStopTime", oneOff.nStopTime, defaults.nStopTime);
        AutoStopSetting back;
        // The assignment also goes the other way, from a one-off record to a plain one, and
        // carries the loaded values.
        back = loaded;
        row("copied back/nLength", back.nLength, loaded.nLength);
        row("copied back/eRecordComplete", back.eRecordComplete, 3);
    }
    void autoStopSetting() { generalSetting(); }

    // The stored stop time holds only while it lies ahead; 64 bits keep times after 2038.
    void stopTimeRule_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("kept");
        // The slots run shortly after this moment is taken, and a minute on either side keeps both
        // rows clear of that delay.
        const QDateTime now = QDateTime::currentDateTime();
        QTest::newRow("a minute ahead") << now.addSecs(60).toString(Qt::TextDate) << true;
        QTest::newRow("a minute ago") << now.addSecs(-60).toString(Qt::TextDate) << false;
        QTest::newRow("not a date") << "soon" << false;
        QTest::newRow("empty") << "" << false;
        // About 2.24 billion seconds since 1970, above the 2147483647 a signed 32-bit count can
        // hold, so a narrower nStopTime would fail here.
        QTest::newRow("after 2038") << QDateTime(QDate(2041, 1, 5), QTime(10, 0)).toString(Qt::TextDate) << true;
    }
    void stopTimeRule()
    {
        QFETCH(QString, stored);
        QFETCH(bool, kept);
        writeDefaultFile(QStringLiteral("<ROOTITEM><AutoStop StopTime=\"%1\"/></ROOTITEM>").arg(stored).toUtf8());
        AutoStopSetting record;
        const QDateTime now = QDateTime::currentDateTime();
        record.loadFromDefaultFile();
        // The stored text stays even when the moment is refused: "soon" remains in strStopTime
        // although dtStopTime is replaced.
        QCOMPARE(record.strStopTime, stored);
        if (kept)
            QCOMPARE(record.dtStopTime, QDateTime::fromString(stored, Qt::TextDate));
        else
            QVERIFY(qAbs(now.secsTo(record.dtStopTime) - 3600) <= 2);
        // The seconds follow the moment in use, not the text, in both cases.
        QCOMPARE(record.nStopTime, record.dtStopTime.toSecsSinceEpoch());
    }

    void mouseSetting_data()
    {
        addColumns();
        // Before setDefaults the colours are invalid, not black, which shown keeps apart.
        MouseSetting constructed;
        row("constructed/showColor", constructed.showColor, QColor());
        row("constructed/leftClickColor", constructed.leftClickColor, QColor());
        row("constructed/rightClickColor", constructed.rightClickColor, QColor());
        row("constructed/curSoundLeftFile", constructed.curSoundLeftFile, "");
        row("constructed/curSoundRightFile", constructed.curSoundRightFile, "");

        MouseSetting defaults;
        defaults.soundLeftFiles = "/a.mp3||/b.mp3";
        defaults.setDefaults();
        addRows("setDefaults", mouseFields(defaults), mouseDefaults());

        // The sound fields are not in the file and keep their values.
        removeDefaultFile();
        MouseSetting missing;
        // Loading leaves the sound fields alone, so without this call curSoundRightFile would
        // still be empty and differ from mouseDefaults. The size of 10 set below has to return to
        // 500, because a missing key gives the default, not the value already held.
        missing.setDefaults();
        missing.bSoundLeftClick = true;
        missing.curSoundLeftFile = "/own/click.mp3";
        missing.nSize = 10;
        missing.loadFromDefaultFile();
        addRows("missing file", mouseFields(missing),
            changed(mouseDefaults(), { { "bSoundLeftClick", true }, { "curSoundLeftFile", "/own/click.mp3" } }));

        writeDefaultFile(fixture(futureStopText()));
        MouseSetting loaded;
        loaded.setDefaults();
        loaded.loadFromDefaultFile();
        // "zz" names no colour and loads as an invalid one, not as the default blue, so the
        // default covers a missing key, not an unreadable one.
        addRows("fixture", mouseFields(loaded),
            changed(mouseDefaults(),
                { { "bShow", false }, { "nSize", 750 }, { "nOpacity", 128 }, { "bHighlightShow", true },
                    { "eHmShow", 1 }, { "showColor", QColor(0, 255, 0) }, { "nShowIndex", 3 },
                    { "bHighlightLeftClick", true }, { "eHmLeftClick", 1 }, { "leftClickColor", QColor(Qt::red) },
                    { "nLeftClickIndex", 2 }, { "bHighlightRightClick", true }, { "eHmRightClick", 1 },
                    { "rightClickColor", QColor() }, { "nRightClickIndex", 4 }, { "effect factor", 1.25 } }));
    }
    void mouseSetting() { generalSetting(); }

    void watermarkTextSetting_data()
    {
        addColumns();
        WatermarkTextSetting defaults;
        // Both the record's own field and the nested block get other values first, so defaults
        // that reached one of them alone would be noticed.
        defaults.strText = "x";
        defaults.setting.fontSize = 5;
        defaults.setDefaults();
        addRows("setDefaults", textWatermarkFields(defaults), textWatermarkDefaults);

        removeDefaultFile();
        WatermarkTextSetting missing;
        missing.strText = "old";
        missing.dPointSize = 10;
        missing.loadFromDefaultFile();
        addRows("missing file", textWatermarkFields(missing), textWatermarkDefaults);

        // No "pointsize" in the fixture: 28; a decimal comma reads as 0.
        writeDefaultFile(fixture(futureStopText()));
        WatermarkTextSetting loaded;
        loaded.dPointSize = 10;
        loaded.loadFromDefaultFile();
        // dStretch ends at 0, not at its default 1, since "1,5" is present but unreadable as a
        // number. setting.underline is absent from the changes because its stored 0 equals the
        // default.
        addRows("fixture", textWatermarkFields(loaded),
            changed(textWatermarkDefaults,
                { { "setting.alpha", 200 }, { "setting.bold", 1 }, { "setting.italic", 1 }, { "setting.strikeout", 1 },
                    { "strText", "Lumivane & Co" }, { "strFontName", "Noto Sans" },
                    { "colorText", QColor(0x11, 0x22, 0x33) }, { "dPosX", 0.25 }, { "dPosY", 0.5 },
                    { "dScaleX", 150.0 }, { "dScaleY", 80.0 }, { "dStretch", 0.0 }, { "nWidth", 320 },
                    { "nHeight", 40 }, { "nAlign", 2 }, { "nAngle", 45 }, { "nMarginH", 6 }, { "bVertically", true },
                    { "bTiled", true }, { "nTileSpace", 30 }, { "nTileStaggered", 1 } }));
    }
    void watermarkTextSetting() { generalSetting(); }

    void watermarkImageSetting_data()
    {
        addColumns();
        WatermarkImageSetting defaults;
        defaults.setting.path = "/x.png";
        // tail is not among the listed fields, so it gets a row of its own below.
        defaults.setting.tail[0] = 3;
        defaults.setDefaults();
        addRows("setDefaults", imageWatermarkFields(defaults), imageWatermarkDefaults);
        row("setDefaults/setting.tail", defaults.setting.tail[0], 0);

        removeDefaultFile();
        WatermarkImageSetting missing;
        missing.strImagePath = "/old.png";
        missing.loadFromDefaultFile();
        addRows("missing file", imageWatermarkFields(missing), imageWatermarkDefaults);

        writeDefaultFile(fixture(futureStopText()));
        WatermarkImageSetting loaded;
        loaded.loadFromDefaultFile();
        // The path and scale reach strImagePath and dScale alone: setting.path stays empty and
        // setting.scaleX and scaleY stay 100, whereas angle and alpha are loaded straight into the
        // nested block.
        addRows("fixture", imageWatermarkFields(loaded),
            changed(imageWatermarkDefaults,
                { { "setting.angle", 90 }, { "setting.alpha", 128 }, { "strImagePath", "/pic/logo.png" },
                    { "bMirrorH", true }, { "bMirrorV", true }, { "dPosX", 0.1 }, { "dPosY", 0.9 }, { "dScale", 50.0 },
                    { "nWidth", 64 }, { "nHeight", 32 }, { "nAlign", 7 }, { "nTileSpace", 12 },
                    { "nTileStaggered", 2 } }));
    }
    void watermarkImageSetting() { generalSetting(); }

    // Loading every record from a file that has only one section appends the others, in the
    // order the records read them; the rewritten file is well-formed.
    void loadingAppendsTheRecordsSections()
    {
        writeDefaultFile("<ROOTITEM><BasicSettings Language=\"Deutsch\"/></ROOTITEM>");
        GeneralSetting general;
        general.loadFromDefaultFile();
        OutputPathSetting paths;
        paths.loadFromDefaultFile();
        AutoStopSetting autoStop;
        autoStop.loadFromDefaultFile();
        // Reads the AutoStop section that the plain record has just added, which is why the list
        // below names it once.
        OneOffAutoStopSetting oneOff;
        oneOff.loadFromDefaultFile();
        MouseSetting mouse;
        mouse.loadFromDefaultFile();
        WatermarkTextSetting text;
        text.loadFromDefaultFile();
        WatermarkImageSetting image;
        image.loadFromDefaultFile();

        QCOMPARE(general.strLanguage, QStringLiteral("Deutsch"));
        QCOMPARE(rootChildren(),
            (QStringList { "BasicSettings", "UPDATES_ITEM", "CLOSE_ITEM", "RecordingSettings", "REMIND_ITEM", "Remind",
                "OTOOL_MSG", "OutputPath", "AutoStop", "CURSOR_OPTION", "TextWatermark", "ImageWatermark" }));
        int code = -1;
        testsupport::runTool("xmllint", { "--noout", defaultSettingFilePath() }, &code);
        QCOMPARE(code, 0);
        // Loading alone writes no key.
        const QByteArray xpath
            = testsupport::runTool("xmllint", { "--xpath", "count(//@*)", defaultSettingFilePath() });
        // The single attribute is Language, which was there from the start; the added sections are
        // empty.
        QCOMPARE(xpath.trimmed(), QByteArray("1"));
    }

    // The records that write themselves back read the same values again; booleans go as Y/N
    // and reals with six significant digits.
    void savedRecordsReadBack()
    {
        GeneralSetting general;
        general.loadFromDefaultFile(); // the sections must exist to take the writes
        general.strCloseAction = "minisize";
        general.bHideWebcam = true;
        general.strSnapshotFormat = "PNG";
        general.bWarningDeleteAllTask = false;
        general.saveToDefaultFile();
        QCOMPARE(general.strCloseAction, QStringLiteral("minisize"));
        // The close action is stored as a flag, N for minisize. The fallback "?" is neither Y nor
        // N, so a missing key cannot pass.
        QCOMPARE(readDefaultSettingValue("CLOSE_ITEM", "bIsCloseDlg", "?"), QStringLiteral("N"));
        QCOMPARE(readDefaultSettingValue("RecordingSettings", "HideWebcam", "?"), QStringLiteral("Y"));
        GeneralSetting generalBack;
        generalBack.loadFromDefaultFile();
        QCOMPARE(generalBack.strCloseAction, QStringLiteral("minisize"));
        QCOMPARE(generalBack.bHideWebcam, true);
        QCOMPARE(generalBack.strSnapshotFormat, QStringLiteral("PNG"));
        QCOMPARE(generalBack.bWarningDeleteAllTask, false);

        WatermarkTextSetting text;
        text.loadFromDefaultFile();
        // These characters need escaping inside an attribute; they have to come back unchanged,
        // and xmllint checks the file at the end.
        text.strText = "<Vidorra> \"&\"";
        text.dPointSize = 12.3456789;
        text.colorText = QColor(10, 20, 30, 128);
        text.setting.strikeout = 1;
        text.bTiled = true;
        text.saveToDefaultFile();
        // Saving rounds the text in the file, not the record in memory: 12.3456789 stays here and
        // 12.3457 is what a new record reads.
        QCOMPARE(text.dPointSize, 12.3456789);
        WatermarkTextSetting textBack;
        textBack.loadFromDefaultFile();
        QCOMPARE(textBack.strText, text.strText);
        QCOMPARE(textBack.dPointSize, 12.3457);
        // The opacity of 128 set above is not written, so the colour returns fully opaque.
        QCOMPARE(textBack.colorText, QColor(10, 20, 30));
        QCOMPARE(textBack.setting.strikeout, 1);
        QCOMPARE(textBack.bTiled, true);

        WatermarkImageSetting image;
        image.loadFromDefaultFile();
        image.strImagePath = "/pic/a b.png";
        image.bMirrorV = true;
        image.dScale = 75.5;
        image.setting.angle = 180;
        image.saveToDefaultFile();
        // The vertical mirror is stored under "filpv", the name the fixture uses too; a change on
        // one side would lose the value.
        QCOMPARE(readDefaultSettingValue("ImageWatermark", "filpv", "?"), QStringLiteral("Y"));
        WatermarkImageSetting imageBack;
        imageBack.loadFromDefaultFile();
        QCOMPARE(imageBack.strImagePath, image.strImagePath);
        QCOMPARE(imageBack.bMirrorV, true);
        // 75.5 fits within six digits and so returns exact.
        QCOMPARE(imageBack.dScale, 75.5);
        QCOMPARE(imageBack.setting.angle, 180);

        int code = -1;
        testsupport::runTool("xmllint", { "--noout", defaultSettingFilePath() }, &code);
        QCOMPARE(code, 0);
    }

    void watermarkCopiesAreIndependent()
    {
        WatermarkTextSetting source;
        source.strText = "source";
        // The nested block's text is changed as well, because a copy that shared the block would
        // pass the test on strText alone. The text record goes through the copy constructor, the
        // image record through assignment.
        source.setting.text = "block";
        WatermarkTextSetting copy(source);
        copy.strText = "copy";
        copy.setting.text = "changed";
        QCOMPARE(source.strText, QStringLiteral("source"));
        QCOMPARE(source.setting.text, std::string("block"));
        WatermarkImageSetting image;
        image.strImagePath = "/a.png";
        WatermarkImageSetting assigned;
        assigned = image;
        assigned.strImagePath = "/b.png";
        QCOMPARE(image.strImagePath, QStringLiteral("/a.png"));
    }
};

// Creates a GUI application object, so Qt needs a platform plugin to start, even though no window
// is opened here.
QTEST_MAIN(TestSettingsRecords)
#include "tst_SettingsRecords.moc"
