// The capture-area panel under the harness's X server: sizes typed into its edits by xdotool,
// the size menu's choices, and the screen list against what xrandr reports.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/SelectRecordAreaWgt.h"
#include "record/base/CurrentRecordScreen.h"
#include "record/base/QMultiMonitorEnumerator.h"
#include "ui/controls/QCheckboxCombobox.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVMenu.h"

#include <QFontDatabase>

namespace {

// Clicks into the edit, replaces its text by typing and presses Return, as a user does.
bool typeInto(QLineEdit *edit, const QString &text)
{
    return desktop::click(desktop::centreOnScreen(edit)) && desktop::pressKeys("ctrl+a") && desktop::typeText(text)
        && desktop::pressKeys("Return");
}

QAction *actionNamed(QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

} // namespace

class tst_SelectRecordAreaWgt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void typedSizesAreClampedAndLocked_data();
    void typedSizesAreClampedAndLocked();
    void typingOutlastsTheFramesReports();
    void sizeMenuChoices();
    void choiceTextShowsWhole_data();
    void choiceTextShowsWhole();
    void recentRegionsShowTheNewestTen();
    void screensAreTheMonitorsOfXrandr();
    void screenChoiceAndListChanges();
    void galleryAreaPanel();

private:
    QProjectSetting *m_settings = nullptr;
};

void tst_SelectRecordAreaWgt::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    // The stand-in for Tahoma that the program loads at start: the texts are measured in it.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
    m_settings = new QProjectSetting;
    m_settings->setDefaults();
    CSettingHolder::instance()->setProjectSetting(m_settings);
}

void tst_SelectRecordAreaWgt::init()
{
    m_settings->record.posRec = QPoint(0, 0);
    m_settings->record.szRec = QSize(1280, 720);
    m_settings->record.bKeepScale = false;
    setCurrentRecordScreenName(QStringLiteral("screen"));
    setCurrentRecordScreenRect(0, 0, 1919, 1079);
}

void tst_SelectRecordAreaWgt::typedSizesAreClampedAndLocked_data()
{
    QTest::addColumn<bool>("locked");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<bool>("widthEdit");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QSize>("expected");
    QTest::addColumn<QPoint>("expectedPosition");
    QTest::addColumn<bool>("emitted");

    const QPoint origin(0, 0);
    QTest::newRow("below the minimum") << false << origin << QSize(1280, 720) << true << "30" << QSize(60, 720)
                                       << origin << true;
    // 1800 + 500 passes 1920: the width becomes 1920 - 1800.
    QTest::newRow("past the right edge") << false << QPoint(1800, 0) << QSize(1280, 720) << true << "500"
                                         << QSize(120, 720) << QPoint(1800, 0) << true;
    // 1920 - 1900 = 20 would fall below 60: the area moves left to 1860 instead.
    QTest::newRow("at the right edge") << false << QPoint(1900, 0) << QSize(1280, 720) << true << "30" << QSize(60, 720)
                                       << QPoint(1860, 0) << true;
    QTest::newRow("at the bottom edge") << false << QPoint(0, 1050) << QSize(1280, 720) << false << "100"
                                        << QSize(1280, 60) << QPoint(0, 1020) << true;
    // 720 x 640 / 1280 = 360.
    QTest::newRow("locked width") << true << origin << QSize(1280, 720) << true << "640" << QSize(640, 360) << origin
                                  << true;
    // 720 x 100 / 1280 = 56 < 60: refused.
    QTest::newRow("locked too small") << true << origin << QSize(1280, 720) << true << "100" << QSize(1280, 720)
                                      << origin << false;
    // 1280 x 1000 / 720 = 1777, within the screen.
    QTest::newRow("locked height") << true << origin << QSize(1280, 720) << false << "1000" << QSize(1777, 1000)
                                   << origin << true;
    // A damaged file's width of 0 cannot carry a ratio: refused, no division by zero.
    QTest::newRow("locked on a zero width")
        << true << origin << QSize(0, 720) << false << "500" << QSize(0, 720) << origin << false;
}

void tst_SelectRecordAreaWgt::typedSizesAreClampedAndLocked()
{
    QFETCH(bool, locked);
    QFETCH(QPoint, position);
    QFETCH(QSize, stored);
    QFETCH(bool, widthEdit);
    QFETCH(QString, typed);
    QFETCH(QSize, expected);
    QFETCH(QPoint, expectedPosition);
    QFETCH(bool, emitted);
    m_settings->record.bKeepScale = locked;
    m_settings->record.posRec = position;
    m_settings->record.szRec = stored;

    SelectRecordAreaWgt panel;
    panel.move(100, 100);
    panel.show();
    QVERIFY(desktop::waitForPainted(&panel));
    QSignalSpy changed(&panel, &SelectRecordAreaWgt::emitAreaChange);
    QVERIFY(typeInto(widthEdit ? panel.widthEdit() : panel.heightEdit(), typed));
    if (emitted)
        QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, testsupport::kDesktopAnswerMs);
    else
        QTRY_COMPARE_WITH_TIMEOUT(
            panel.widthEdit()->text(), QString::number(stored.width()), testsupport::kDesktopAnswerMs);
    QCOMPARE(m_settings->record.szRec, expected);
    QCOMPARE(m_settings->record.posRec, expectedPosition);
    QCOMPARE(panel.widthEdit()->text(), QString::number(expected.width()));
    QCOMPARE(panel.heightEdit()->text(), QString::number(expected.height()));
    QCOMPARE(changed.count(), emitted ? 1 : 0);
}

// The capture frame reports its rectangle after each of its paints, twenty a second while its
// dashes march: what the user types stays in the edit, caret and all, and Return applies it.
void tst_SelectRecordAreaWgt::typingOutlastsTheFramesReports()
{
    SelectRecordAreaWgt panel;
    panel.move(100, 100);
    panel.show();
    QVERIFY(desktop::waitForPainted(&panel));
    QTimer frame;
    int reports = 0;
    connect(&frame, &QTimer::timeout, &panel, [&] {
        panel.setAreaSize(m_settings->record.szRec.width(), m_settings->record.szRec.height());
        ++reports;
    });
    frame.start(20);
    QSignalSpy changed(&panel, &SelectRecordAreaWgt::emitAreaChange);

    QLVLineEdit *width = panel.widthEdit();
    QVERIFY(desktop::click(desktop::centreOnScreen(width)));
    QTRY_VERIFY(width->hasFocus());
    QVERIFY(desktop::pressKeys("ctrl+a") && desktop::typeText("80"));
    QTRY_COMPARE(width->text(), QStringLiteral("80"));
    // Reports come and go while the user thinks; the caret stays after what was typed.
    const int seen = reports;
    QTRY_VERIFY(reports >= seen + 3);
    QCOMPARE(width->text(), QStringLiteral("80"));
    QCOMPARE(width->cursorPosition(), 2);
    QVERIFY(desktop::typeText("0") && desktop::pressKeys("Return"));
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, testsupport::kDesktopAnswerMs);
    QCOMPARE(m_settings->record.szRec, QSize(800, 720));
    // Finished: the edit follows the frame again.
    m_settings->record.szRec = QSize(640, 720);
    QTRY_COMPARE(width->text(), QStringLiteral("640"));
}

void tst_SelectRecordAreaWgt::choiceTextShowsWhole_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pixels");
    // What the main screen shows after a size typed by hand: 12 pixels ran past the arrow.
    QTest::newRow("select area") << "Select area to record" << 0;
    QTest::newRow("preset") << "640x480 (4:3)" << 12;
}

// The drop-down's text is whole, in the largest size at which it fits: on the screen its ink ends
// before the arrow's, with background columns between them.
void tst_SelectRecordAreaWgt::choiceTextShowsWhole()
{
    QFETCH(QString, text);
    QFETCH(int, pixels);
    SelectRecordAreaWgt panel;
    panel.move(100, 100);
    panel.show();
    QVERIFY(desktop::waitForPainted(&panel));
    panel.setAreaChoiceText(text);
    QLVBaseButton *button = panel.sizeButton();
    QCOMPARE(button->text(), text);
    QVERIFY(button->font().pixelSize() >= 10);
    if (pixels > 0)
        QCOMPARE(button->font().pixelSize(), pixels);
    QVERIFY(desktop::syncWithX());
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            // The button's face without its outline: columns of ink are the text's, then the arrow's.
            const QImage shot = desktop::grabScreen(
                QRect(desktop::onScreen(button, QPoint(2, 4)), QSize(button->width() - 4, button->height() - 8)));
            const QColor face = shot.pixelColor(0, shot.height() / 2);
            const QList<testsupport::InkRun> columns = testsupport::inkRuns(shot, face, Qt::Horizontal);
            if (columns.size() < 2)
                return false;
            // The arrow is the last run; the text's ink spans about as much as the whole text
            // advances in the button's font (an elided text spans less).
            const testsupport::InkRun arrow = columns.last();
            const int inkWidth = columns.at(columns.size() - 2).last + 1 - columns.first().first;
            const int advance = QFontMetrics(button->font()).horizontalAdvance(text);
            return arrow.first - columns.at(columns.size() - 2).last > 2 && qAbs(inkWidth - advance) <= 3;
        }(),
        testsupport::kDesktopAnswerMs);
}

void tst_SelectRecordAreaWgt::sizeMenuChoices()
{
    m_settings->record.szRec = QSize(1920, 1080);
    SelectRecordAreaWgt panel;
    QSignalSpy changed(&panel, &SelectRecordAreaWgt::emitAreaChange);
    QSignalSpy select(&panel, &SelectRecordAreaWgt::emitShowPointAreaDlg);
    // The preset equal to the stored size stores nothing and still tells the main screen.
    QAction *fullHd = panel.sizeMenu()->actions().at(3);
    QCOMPARE(fullHd->data().toRect().size(), QSize(1920, 1080));
    m_settings->record.posRec = QPoint(0, 0);
    fullHd->trigger();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_settings->record.szRec, QSize(1920, 1080));
    // "Full Screen" on a full-screen area does nothing at all.
    actionNamed(panel.sizeMenu(), "Full Screen")->trigger();
    QCOMPARE(changed.count(), 1);
    // Another preset stores its size at the origin.
    m_settings->record.posRec = QPoint(40, 30);
    panel.sizeMenu()->actions().at(7)->trigger(); // 640x480
    QCOMPARE(m_settings->record.szRec, QSize(640, 480));
    QCOMPARE(m_settings->record.posRec, QPoint(0, 0));
    QCOMPARE(panel.widthEdit()->text(), QString("640"));
    QCOMPARE(changed.count(), 2);
    actionNamed(panel.sizeMenu(), "Select area to record")->trigger();
    QCOMPARE(select.count(), 1);
    QCOMPARE(changed.count(), 2);
    // Full screen from elsewhere stores the screen's size.
    actionNamed(panel.sizeMenu(), "Full Screen")->trigger();
    QCOMPARE(m_settings->record.szRec, QSize(1920, 1080));
    QCOMPARE(changed.count(), 3);
}

void tst_SelectRecordAreaWgt::recentRegionsShowTheNewestTen()
{
    m_settings->record.lstRecent.clear();
    for (int i = 0; i < 50; ++i)
        m_settings->record.lstRecent.append({ QString("%1*%2").arg(100 + i).arg(200), QRect(0, 0, 100 + i, 200) });
    SelectRecordAreaWgt panel;
    const QList<QAction *> recent = panel.recentMenu()->actions();
    QCOMPARE(recent.size(), 10);
    QCOMPARE(recent.first()->text(), QString("100*200"));
    QCOMPARE(recent.last()->text(), QString("109*200"));
    m_settings->record.lstRecent.clear();
}

void tst_SelectRecordAreaWgt::screensAreTheMonitorsOfXrandr()
{
    int code = -1;
    const QString listed = QString::fromUtf8(testsupport::runTool("xrandr", { "--listmonitors" }, &code));
    if (code != 0)
        QSKIP("needs xrandr");
    QStringList names;
    for (const QString &line : listed.split('\n', Qt::SkipEmptyParts).mid(1))
        names << line.split(' ', Qt::SkipEmptyParts).last();
    SelectRecordAreaWgt panel;
    QStringList entries;
    for (int i = 0; i < panel.screenList()->count(); ++i)
        entries << panel.screenList()->itemText(i);
    QCOMPARE(entries, names);
    QCOMPARE(panel.screenList()->currentIndex() >= 0, true);
}

void tst_SelectRecordAreaWgt::screenChoiceAndListChanges()
{
    SelectRecordAreaWgt panel;
    MonitorInfo left { "DP-1", QRect(0, 0, 1920, 1080), true };
    MonitorInfo right { "HDMI-1", QRect(1920, 0, 1280, 1024), false };
    panel.refreshScreens({ &left, &right });
    QCOMPARE(panel.screenRects(), (QList<QRect> { left.rect, right.rect }));
    QCOMPARE(getCurrentRecordScreenName(), QString("DP-1"));

    QSignalSpy geometry(&panel, &SelectRecordAreaWgt::emitScreenGeometry);
    panel.setScreenIndex(1);
    QCOMPARE(geometry.count(), 1);
    QCOMPARE(geometry.at(0).at(0).toInt(), 1);
    QCOMPARE(geometry.at(0).at(1).toRect(), right.rect);
    QCOMPARE(getCurrentRecordScreenName(), QString("HDMI-1"));

    // The monitors swap places: the chosen name stays chosen, and it is no new screen.
    panel.refreshScreens({ &right, &left });
    QCOMPARE(panel.screenList()->currentText(), QString("HDMI-1"));
    QCOMPARE(panel.screenList()->currentIndex(), 0);
    QCOMPARE(geometry.count(), 1);
    // The chosen one is gone: the index number is kept.
    MonitorInfo third { "VGA-1", QRect(0, 0, 800, 600), false };
    panel.refreshScreens({ &left, &third });
    QCOMPARE(panel.screenList()->currentIndex(), 0);
    QCOMPARE(getCurrentRecordScreenName(), QString("DP-1"));
    QCOMPARE(geometry.count(), 2);
}

void tst_SelectRecordAreaWgt::galleryAreaPanel()
{
    SKIP_UNLESS_NAMED();
    SelectRecordAreaWgt panel;
    panel.resize(200, 117);
    panel.move(50, 50);
    panel.show();
    QVERIFY(desktop::waitForPainted(&panel));
    const QString folder = desktop::artifactFolder("mainscreen");
    QVERIFY(panel.grab().save(folder + "/area-panel.png"));
    qInfo("gallery saved in %s", qPrintable(folder));
}

QTEST_MAIN(tst_SelectRecordAreaWgt)
#include "tst_SelectRecordAreaWgt.moc"
