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
QString shown(const QVariant &value)
{
    if (value.userType() == QMetaType::QColor) {
        const QColor color = value.value<QColor>();
        return color.isValid() ? color.name(QColor::HexArgb) : QStringLiteral("invalid");
    }
    if (value.userType() == QMetaType::Double)
        return QString::number(value.toDouble(), 'g', 12);
    return value.toString();
}

void row(const QByteArray &name, const QVariant &actual, const QVariant &expected)
{
    QTest::newRow(name.constData()) << shown(actual) << shown(expected);
}

void addColumns()
{
    QTest::addColumn<QString>("actual");
    QTest::addColumn<QString>("expected");
}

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
    return QDateTime::currentDateTime().addSecs(60).toString(Qt::TextDate);
}

// Every record's sections, with values that differ from the defaults and the text forms'
// edge cases: lower-case or other booleans, colour names, a decimal comma, empty and missing keys.
QByteArray fixture(const QString &stopTime)
{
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

void addGeneralRows(const QByteArray &s, const GeneralSetting &g, const QVariantList &expected)
{
    const QVariantList actual = { g.strLanguage, g.bAutoUpdate, g.bAutoStart, g.bSelfStart, g.bAdministrator,
        g.strCloseAction, g.bShowCount, g.bShowBoundary, g.bHideWebcam, g.bHideToolBar, g.bOpenHistory,
        g.strSnapshotFormat, g.bExcludeToolbar, g.bShowRemind, g.bWarningResetAllSetting, g.bWarningHotkeyOccupied,
        g.bWarningGameRecording, g.bWarningHideToolbar, g.bWarningExcludeFailed, g.bWarningTaskDisplay,
        g.bWarningDeleteTask, g.bWarningDeleteAllTask };
    const char *names[] = { "strLanguage", "bAutoUpdate", "bAutoStart", "bSelfStart", "bAdministrator",
        "strCloseAction", "bShowCount", "bShowBoundary", "bHideWebcam", "bHideToolBar", "bOpenHistory",
        "strSnapshotFormat", "bExcludeToolbar", "bShowRemind", "bWarningResetAllSetting", "bWarningHotkeyOccupied",
        "bWarningGameRecording", "bWarningHideToolbar", "bWarningExcludeFailed", "bWarningTaskDisplay",
        "bWarningDeleteTask", "bWarningDeleteAllTask" };
    QCOMPARE(expected.size(), actual.size());
    for (int i = 0; i < actual.size(); ++i)
        row(s + "/" + names[i], actual[i], expected[i]);
}

void addMouseRows(const QByteArray &s, const MouseSetting &m, const QVariantList &expected)
{
    const QVariantList actual = { m.bShow, m.nSize, m.nOpacity, m.bHighlightShow, m.eHmShow, m.showColor, m.nShowIndex,
        m.bHighlightLeftClick, m.eHmLeftClick, m.leftClickColor, m.nLeftClickIndex, m.bHighlightRightClick,
        m.eHmRightClick, m.rightClickColor, m.nRightClickIndex, m.bSoundLeftClick, m.curSoundLeftFile, m.soundLeftFiles,
        m.bSoundRightClick, m.curSoundRightFile, m.soundRightFiles,
        // The effect factor that frame composition draws with.
        m.nSize / 1000.0 + 0.5 };
    const char *names[] = { "bShow", "nSize", "nOpacity", "bHighlightShow", "eHmShow", "showColor", "nShowIndex",
        "bHighlightLeftClick", "eHmLeftClick", "leftClickColor", "nLeftClickIndex", "bHighlightRightClick",
        "eHmRightClick", "rightClickColor", "nRightClickIndex", "bSoundLeftClick", "curSoundLeftFile", "soundLeftFiles",
        "bSoundRightClick", "curSoundRightFile", "soundRightFiles", "effect factor" };
    QCOMPARE(expected.size(), actual.size());
    for (int i = 0; i < actual.size(); ++i)
        row(s + "/" + names[i], actual[i], expected[i]);
}

void addTextWatermarkRows(const QByteArray &s, const WatermarkTextSetting &t, const QVariantList &expected)
{
    const QVariantList actual = { t.setting.alpha, t.setting.bold, t.setting.italic, t.setting.underline,
        t.setting.strikeout, t.setting.fontSize, t.strText, t.strFontName, t.colorText, t.dPointSize, t.dPosX, t.dPosY,
        t.dScaleX, t.dScaleY, t.dStretch, t.nWidth, t.nHeight, t.nAlign, t.nAngle, t.nMarginH, t.bVertically, t.bTiled,
        t.nTileSpace, t.nTileStaggered };
    const char *names[] = { "setting.alpha", "setting.bold", "setting.italic", "setting.underline", "setting.strikeout",
        "setting.fontSize", "strText", "strFontName", "colorText", "dPointSize", "dPosX", "dPosY", "dScaleX", "dScaleY",
        "dStretch", "nWidth", "nHeight", "nAlign", "nAngle", "nMarginH", "bVertically", "bTiled", "nTileSpace",
        "nTileStaggered" };
    QCOMPARE(expected.size(), actual.size());
    for (int i = 0; i < actual.size(); ++i)
        row(s + "/" + names[i], actual[i], expected[i]);
}

void addImageWatermarkRows(const QByteArray &s, const WatermarkImageSetting &w, const QVariantList &expected)
{
    const QVariantList actual = { QString::fromStdString(w.setting.path), w.setting.value, w.setting.angle,
        w.setting.alpha, w.setting.scaleX, w.setting.scaleY, w.strImagePath, w.bMirrorH, w.bMirrorV, w.dPosX, w.dPosY,
        w.dScale, w.nWidth, w.nHeight, w.nAlign, w.bTiled, w.nTileSpace, w.nTileStaggered };
    const char *names[] = { "setting.path", "setting.value", "setting.angle", "setting.alpha", "setting.scaleX",
        "setting.scaleY", "strImagePath", "bMirrorH", "bMirrorV", "dPosX", "dPosY", "dScale", "nWidth", "nHeight",
        "nAlign", "bTiled", "nTileSpace", "nTileStaggered" };
    QCOMPARE(expected.size(), actual.size());
    for (int i = 0; i < actual.size(); ++i)
        row(s + "/" + names[i], actual[i], expected[i]);
}

const QVariantList generalDefaults = { "English", true, false, true, false, "exit", true, true, false, false, true,
    "JPG", true, true, true, true, true, true, true, true, true, true };
const QVariantList textWatermarkDefaults = { 255, 0, 0, 0, 0, 28, "", "", QColor(Qt::black), 28.0, 0.0, 0.0, 100.0,
    100.0, 1.0, 0, 0, 8, 0, 4, false, false, 20, 0 };
const QVariantList imageWatermarkDefaults
    = { "", 0, 0, 255, 100.0, 100.0, "", false, false, 0.0, 0.0, 100.0, 0, 0, 4, false, 20, 0 };

QVariantList mouseDefaults()
{
    return { true, 500, 255, false, 0, QColor(252, 202, 0), 0, false, 0, QColor(217, 37, 43), 0, false, 0,
        QColor(55, 136, 228), 0, false, resourcePath() + "/Cursor/Sound/LMouseClick.mp3", "", false,
        resourcePath() + "/Cursor/Sound/RMouseClick.mp3", "", 1.0 };
}
} // namespace

class TestSettingsRecords : public QObject {
    Q_OBJECT
private slots:
    // The program's folders carry its name, as at start-up.
    void initTestCase() { initAppIdentity(); }
    void init() { removeDefaultFile(); }

    void generalSetting_data()
    {
        addColumns();
        GeneralSetting constructed;
        const QVariantList constructedValues = { "", true, false, true, false, "", true, true, false, false, true, "",
            true, true, true, true, true, true, true, true, true, true };
        addGeneralRows("constructed", constructed, constructedValues);

        GeneralSetting defaults;
        defaults.setDefaults();
        addGeneralRows("setDefaults", defaults, generalDefaults);

        // Options the file does not hold keep their values.
        removeDefaultFile();
        GeneralSetting missing;
        missing.bAutoStart = true;
        missing.bWarningTaskDisplay = false;
        missing.loadFromDefaultFile();
        QVariantList missingValues = generalDefaults;
        missingValues[2] = true;
        missingValues[19] = false;
        addGeneralRows("missing file", missing, missingValues);

        writeDefaultFile(fixture(futureStopText()));
        GeneralSetting loaded;
        loaded.bWarningTaskDisplay = false;
        loaded.loadFromDefaultFile();
        addGeneralRows("fixture", loaded,
            { "Deutsch", false, false, false, true, "minisize", false, false, true, true, false, "PNG", true, false,
                false, false, true, false, false, false, false, false });

        // Resetting the warnings touches nothing else.
        loaded.resetWarnings();
        addGeneralRows("resetWarnings", loaded,
            { "Deutsch", false, false, false, true, "minisize", false, false, true, true, false, "PNG", true, true,
                true, true, true, true, true, true, true, true });
    }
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
        row("program folder under Documents", QFileInfo(d).absolutePath(), documents);

        OutputPathSetting constructed;
        row("constructed/strVideoOPath", constructed.strVideoOPath, "");

        OutputPathSetting defaults;
        defaults.setDefaults();
        row("setDefaults/strVideoOPath", defaults.strVideoOPath, d + "/Converted/Video/");
        row("setDefaults/strAudioOPath", defaults.strAudioOPath, d + "/Converted/Audio/");
        row("setDefaults/strSnapshotOPath", defaults.strSnapshotOPath, d + "/Converted/Snapshot/");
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
        row("fixture/strAudioOPath (empty key)", loaded.strAudioOPath, d + "/Converted/Audio/");
        row("fixture/strSnapshotOPath", loaded.strSnapshotOPath, "/data/shots/");
    }
    void outputPathSetting() { generalSetting(); }

    void autoStopSetting_data()
    {
        addColumns();
        AutoStopSetting defaults;
        const QDateTime before = QDateTime::currentDateTime();
        defaults.setDefaults();
        row("setDefaults/bAutoStop", defaults.bAutoStop, false);
        row("setDefaults/bRepeat", defaults.bRepeat, false);
        row("setDefaults/eStopMode", defaults.eStopMode, 0);
        row("setDefaults/eRecordComplete", defaults.eRecordComplete, 0);
        row("setDefaults/nLength", defaults.nLength, 0);
        row("setDefaults/dtStopTime an hour ahead", qAbs(before.secsTo(defaults.dtStopTime) - 3600) <= 2, true);
        row("setDefaults/strStopTime", defaults.strStopTime, defaults.dtStopTime.toString(Qt::TextDate));
        row("setDefaults/nStopTime", defaults.nStopTime, defaults.dtStopTime.toSecsSinceEpoch());

        removeDefaultFile();
        AutoStopSetting missing;
        missing.loadFromDefaultFile();
        row("missing file/bAutoStop", missing.bAutoStop, false);
        row("missing file/nLength", missing.nLength, 0);
        row("missing file/strStopTime", missing.strStopTime, "");
        row("missing file/dtStopTime an hour ahead",
            qAbs(QDateTime::currentDateTime().secsTo(missing.dtStopTime) - 3600) <= 2, true);

        const QString future = futureStopText();
        writeDefaultFile(fixture(future));
        OneOffAutoStopSetting loaded;
        loaded.loadFromDefaultFile();
        row("fixture/bAutoStop", loaded.bAutoStop, true);
        row("fixture/bRepeat", loaded.bRepeat, true);
        row("fixture/eStopMode", loaded.eStopMode, 1);
        row("fixture/eRecordComplete", loaded.eRecordComplete, 3);
        row("fixture/nLength is an hour and a half", loaded.nLength, qint64(90 * 60 * 1000));
        row("fixture/strStopTime", loaded.strStopTime, future);
        row("fixture/dtStopTime", loaded.dtStopTime, QDateTime::fromString(future, Qt::TextDate));
        row("fixture/nStopTime", loaded.nStopTime, QDateTime::fromString(future, Qt::TextDate).toSecsSinceEpoch());
        row("fixture/bOneOffSet", loaded.bOneOffSet, false);

        // Copies between the records leave the one-off flag alone.
        OneOffAutoStopSetting oneOff;
        oneOff.bOneOffSet = true;
        oneOff = defaults;
        row("copied/bOneOffSet", oneOff.bOneOffSet, true);
        row("copied/dtStopTime", oneOff.dtStopTime, defaults.dtStopTime);
        row("copied/strStopTime", oneOff.strStopTime, defaults.strStopTime);
        row("copied/nStopTime", oneOff.nStopTime, defaults.nStopTime);
        AutoStopSetting back;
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
        const QDateTime now = QDateTime::currentDateTime();
        QTest::newRow("a minute ahead") << now.addSecs(60).toString(Qt::TextDate) << true;
        QTest::newRow("a minute ago") << now.addSecs(-60).toString(Qt::TextDate) << false;
        QTest::newRow("not a date") << "soon" << false;
        QTest::newRow("empty") << "" << false;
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
        QCOMPARE(record.strStopTime, stored);
        if (kept)
            QCOMPARE(record.dtStopTime, QDateTime::fromString(stored, Qt::TextDate));
        else
            QVERIFY(qAbs(now.secsTo(record.dtStopTime) - 3600) <= 2);
        QCOMPARE(record.nStopTime, record.dtStopTime.toSecsSinceEpoch());
    }

    void mouseSetting_data()
    {
        addColumns();
        MouseSetting constructed;
        row("constructed/showColor", constructed.showColor, QColor());
        row("constructed/leftClickColor", constructed.leftClickColor, QColor());
        row("constructed/rightClickColor", constructed.rightClickColor, QColor());
        row("constructed/curSoundLeftFile", constructed.curSoundLeftFile, "");
        row("constructed/curSoundRightFile", constructed.curSoundRightFile, "");

        MouseSetting defaults;
        defaults.soundLeftFiles = "/a.mp3||/b.mp3";
        defaults.setDefaults();
        addMouseRows("setDefaults", defaults, mouseDefaults());

        // The sound fields are not in the file and keep their values.
        removeDefaultFile();
        MouseSetting missing;
        missing.setDefaults();
        missing.bSoundLeftClick = true;
        missing.curSoundLeftFile = "/own/click.mp3";
        missing.nSize = 10;
        missing.loadFromDefaultFile();
        QVariantList missingValues = mouseDefaults();
        missingValues[15] = true;
        missingValues[16] = "/own/click.mp3";
        addMouseRows("missing file", missing, missingValues);

        writeDefaultFile(fixture(futureStopText()));
        MouseSetting loaded;
        loaded.setDefaults();
        loaded.loadFromDefaultFile();
        QVariantList loadedValues
            = { false, 750, 128, true, 1, QColor(0, 255, 0), 3, true, 1, QColor(Qt::red), 2, true, 1, QColor(), 4 };
        loadedValues += mouseDefaults().mid(15);
        loadedValues.last() = 1.25;
        addMouseRows("fixture", loaded, loadedValues);
    }
    void mouseSetting() { generalSetting(); }

    void watermarkTextSetting_data()
    {
        addColumns();
        WatermarkTextSetting defaults;
        defaults.strText = "x";
        defaults.setting.fontSize = 5;
        defaults.setDefaults();
        addTextWatermarkRows("setDefaults", defaults, textWatermarkDefaults);

        removeDefaultFile();
        WatermarkTextSetting missing;
        missing.strText = "old";
        missing.dPointSize = 10;
        missing.loadFromDefaultFile();
        addTextWatermarkRows("missing file", missing, textWatermarkDefaults);

        // No "pointsize" in the fixture: 28; a decimal comma reads as 0.
        writeDefaultFile(fixture(futureStopText()));
        WatermarkTextSetting loaded;
        loaded.dPointSize = 10;
        loaded.loadFromDefaultFile();
        addTextWatermarkRows("fixture", loaded,
            { 200, 1, 1, 0, 1, 28, "Lumivane & Co", "Noto Sans", QColor(0x11, 0x22, 0x33), 28.0, 0.25, 0.5, 150.0, 80.0,
                0.0, 320, 40, 2, 45, 6, true, true, 30, 1 });
    }
    void watermarkTextSetting() { generalSetting(); }

    void watermarkImageSetting_data()
    {
        addColumns();
        WatermarkImageSetting defaults;
        defaults.setting.path = "/x.png";
        defaults.setting.tail[0] = 3;
        defaults.setDefaults();
        addImageWatermarkRows("setDefaults", defaults, imageWatermarkDefaults);
        row("setDefaults/setting.tail", defaults.setting.tail[0], 0);

        removeDefaultFile();
        WatermarkImageSetting missing;
        missing.strImagePath = "/old.png";
        missing.loadFromDefaultFile();
        addImageWatermarkRows("missing file", missing, imageWatermarkDefaults);

        writeDefaultFile(fixture(futureStopText()));
        WatermarkImageSetting loaded;
        loaded.loadFromDefaultFile();
        addImageWatermarkRows("fixture", loaded,
            { "", 0, 90, 128, 100.0, 100.0, "/pic/logo.png", true, true, 0.1, 0.9, 50.0, 64, 32, 7, false, 12, 2 });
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
        text.strText = "<Vidorra> \"&\"";
        text.dPointSize = 12.3456789;
        text.colorText = QColor(10, 20, 30, 128);
        text.setting.strikeout = 1;
        text.bTiled = true;
        text.saveToDefaultFile();
        QCOMPARE(text.dPointSize, 12.3456789);
        WatermarkTextSetting textBack;
        textBack.loadFromDefaultFile();
        QCOMPARE(textBack.strText, text.strText);
        QCOMPARE(textBack.dPointSize, 12.3457);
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
        QCOMPARE(readDefaultSettingValue("ImageWatermark", "filpv", "?"), QStringLiteral("Y"));
        WatermarkImageSetting imageBack;
        imageBack.loadFromDefaultFile();
        QCOMPARE(imageBack.strImagePath, image.strImagePath);
        QCOMPARE(imageBack.bMirrorV, true);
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

QTEST_MAIN(TestSettingsRecords)
#include "tst_SettingsRecords.moc"
