// The window and game pickers on the test desktop with plain-coloured windows of another
// process: the list, its live pictures as ffmpeg's X11 capture sees them, minimised windows,
// picking by double click, hiding on a click elsewhere, the game lists and scrolling.
#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QSelectWindowWgt.h"
#include "mainscreen/QWndSelectWgt.h"
#include "record/base/QWndInfo.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/itemdata/IBaseChunk.h"
#include "ui/itemviews/QLVTableView.h"
#include "ui/style/QLVBaseButton.h"

#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Folder the build passes in; it serves as the resource folder, and the game list test links to
// the images in it.
const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);

// Reads the holder's settings object, which is there only once initTestCase has set it. Tests use
// it to see what a picker stored and to put the game filter back.
QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

// The windows of one helper process, by title.
struct Helpers {
    QProcess process;
    // Filled only by start(), keyed by title, so two specs with one title would leave fewer
    // entries than specs and start() would fail.
    QMap<QString, WId> ids;

    // A failed check returns from the test at once; the destructor still takes the windows off the
    // desktop, so later lists don't show them.
    ~Helpers() { stop(); }

    // Starts one process for all specs and collects the lines "window <title> <decimal id>" it
    // prints. True only when there are as many ids as specs before the deadline; a title must hold
    // no space, since lines that don't split into exactly three words are skipped.
    bool start(const QStringList &specs)
    {
        process.start(testsupport::testBinary(QStringLiteral("picker_helper_window")), specs);
        if (!process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(testsupport::kDesktopAnswerMs);
        while (ids.size() < specs.size() && !deadline.hasExpired()) {
            // Lines already buffered are taken without waiting. The short wait of 200 ms lets the
            // loop look at the deadline again, and half a line stays buffered until its rest
            // arrives.
            if (!process.canReadLine() && !process.waitForReadyRead(200))
                continue;
            while (process.canReadLine()) {
                const QStringList words = QString::fromUtf8(process.readLine()).trimmed().split(QLatin1Char(' '));
                if (words.size() == 3 && words[0] == QLatin1String("window"))
                    ids.insert(words[1], WId(words[2].toULongLong()));
            }
        }
        return ids.size() == specs.size();
    }
    void stop()
    {
        // Makes a second call harmless: tests stop a helper themselves and the destructor then
        // calls this again.
        if (process.state() == QProcess::NotRunning)
            return;
        process.closeWriteChannel();
        process.kill();
        // The process must have ended before its QProcess is destroyed.
        process.waitForFinished(5000);
    }
};

// One frame of the screen region as ffmpeg's X11 capture records it.
QImage ffmpegGrab(const QRect &region)
{
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("frame.png"));
    int code = -1;
    // A region of 100 x 60 at (640,120) on display ":0" gives the size "100x60" and the input
    // ":0+640,120". The picture comes from the X server, not from Qt, so it shows what is really
    // on the screen.
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "x11grab", "-video_size",
            QStringLiteral("%1x%2").arg(region.width()).arg(region.height()), "-i",
            QStringLiteral("%1+%2,%3").arg(QString::fromLocal8Bit(qgetenv("DISPLAY"))).arg(region.x()).arg(region.y()),
            "-frames:v", "1", out },
        &code, 20000);
    // The image is loaded before the temporary folder goes out of scope and is deleted. A failed
    // capture gives a null image, which the caller has to check before reading pixels.
    return code == 0 ? QImage(out) : QImage();
}

// Wide bounds instead of equality, as a captured tile need not keep the exact colour. Yellow
// (255,255,0) is neither red nor green here, because each test also limits the other two channels.
bool isRed(const QColor &c)
{
    return c.red() > 200 && c.green() < 60 && c.blue() < 60;
}
bool isGreen(const QColor &c)
{
    return c.green() > 200 && c.red() < 60 && c.blue() < 60;
}

// The first window with the title wins, so test titles have to be unique. Null means that the list
// no longer holds the window.
QWndInfo *infoOf(QWndSelectWgt &list, const QString &title)
{
    for (QWndInfo *info : list.windows())
        if (info->title() == title)
            return info;
    return nullptr;
}

// Searches the view's own model, so the index handed back fits visualRect(). On no match the
// result is null and viewIndex stays as it was. The index is not persistent: look it up again
// after the list may have changed.
IBaseChunk *recordOf(QWndSelectWgt &list, const QString &title, QModelIndex *viewIndex = nullptr)
{
    QAbstractItemModel *model = list.listView()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        IBaseChunk *record = recordOfIndex(index);
        if (record && record->name() == title) {
            if (viewIndex)
                *viewIndex = index;
            return record;
        }
    }
    return nullptr;
}

// Takes the displayed text row by row, so the result shows the order as well as the content.
QStringList listedTitles(QWndSelectWgt &list)
{
    QStringList titles;
    QAbstractItemModel *model = list.listView()->model();
    for (int row = 0; row < model->rowCount(); ++row)
        titles << model->index(row, 0).data().toString();
    return titles;
}

} // namespace

// The slots run in the order they are declared and share one set of helper windows, one settings
// object and one log. Each test makes its own picker, and a test that recolours or minimises a
// shared window puts it back at its end.
class TestWindowPicker : public QObject {
    Q_OBJECT

private:
    Helpers m_helpers;
    // Holds the process id, so that runs at the same time write separate logs.
    QString m_logPath;

    // Waits for the list to be active as well as shown, since the tests go on to send real pointer
    // input to the desktop.
    bool showList(QWndSelectWgt &list)
    {
        list.move(20, 20);
        list.show();
        return desktop::waitForShown(&list) && QTest::qWaitForWindowActive(&list, testsupport::kDesktopAnswerMs);
    }

private slots:
    void initTestCase()
    {
        // Skipping here skips all tests of the class.
        if (!testsupport::toolExists("xdotool") || !testsupport::toolExists("ffmpeg"))
            QSKIP("needs xdotool and ffmpeg");
        // Resource folder, settings and log are set up before any picker exists; the first test
        // reads the lines its list writes to this log.
        setResourceFolder(kStage);
        auto *setting = new QProjectSetting;
        setting->useDefaultPath();
        CSettingHolder::instance()->setProjectSetting(setting);
        m_logPath
            = QDir::temp().filePath(QStringLiteral("vidorra-picker-%1.log").arg(QCoreApplication::applicationPid()));
        setLogEnabled(true);
        QVERIFY(openLogFile(m_logPath.toLocal8Bit().constData(), false, true));
        // Beta is started before alpha, so alpha standing first in the list does not simply repeat
        // the start order.
        QVERIFY(m_helpers.start({ QStringLiteral("beta:640,420,400,240:#0000ff"),
            QStringLiteral("alpha:640,120,400,240:#ff0000"), QStringLiteral("gamma:1100,120,300,200:#ffff00") }));
        // The helper's ids alone don't prove that the desktop can find the windows by name, which
        // later tests rely on.
        for (const QString &title : { "alpha", "beta", "gamma" })
            QVERIFY(!desktop::waitForWindowsNamed(title).isEmpty());
    }

    void cleanupTestCase()
    {
        m_helpers.stop();
        // The log is closed before its file is removed.
        closeLogFile();
        QFile::remove(m_logPath);
    }

    void listShowsWindowsByTitleAndLogsTheCount()
    {
        QWndSelectWgt list;
        QVERIFY(showList(list));
        const QStringList titles = listedTitles(list);
        // Only for the failure message: it tells a window that was not enumerated from one that is
        // missing in the view.
        QStringList enumerated;
        for (QWndInfo *info : list.windows())
            enumerated << info->title() + "/" + info->processName();
        QVERIFY2(titles.contains(QStringLiteral("alpha")), qPrintable(titles.join(',') + " | " + enumerated.join(',')));
        QVERIFY(titles.indexOf(QStringLiteral("alpha")) < titles.indexOf(QStringLiteral("beta")));
        QStringList sorted = titles;
        // QString compares by code unit, so "Z" sorts before "a"; the list has to follow the same
        // order.
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(titles, sorted);
        QVERIFY(list.m_btnOK->isEnabled());
        QFile log(m_logPath);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QByteArray text = log.readAll();
        // The logged count has to match the rows shown.
        QVERIFY(text.contains(QByteArray("[UI] Enumerate windows' info count: ") + QByteArray::number(titles.size())));
        QVERIFY(text.contains("[UI] showEvent InitDatas end"));
    }

    void thumbnailFollowsTheWindowLive()
    {
        QWndSelectWgt list;
        QVERIFY(showList(list));
        QWndInfo *alpha = infoOf(list, QStringLiteral("alpha"));
        QVERIFY(alpha && alpha->isThumbnailRegistered());
        QTRY_VERIFY(alpha->thumbnailView() && alpha->thumbnailView()->isVisible());
        QLabel *view = alpha->thumbnailView();
        const QRect onScreen(view->mapToGlobal(QPoint(0, 0)), view->size());
        // Turned from screen into frame coordinates, as the captured frame starts at (0,0). A
        // label of 100 x 60 at (50,80) has its centre at (99,109), which is (49,29) in the frame.
        const QPoint centre = onScreen.center() - onScreen.topLeft();
        const auto screenShows = [&](bool (*colour)(const QColor &)) {
            // Each call captures anew, and a failed capture counts as "not yet", so the waits
            // below simply try again.
            const QImage frame = ffmpegGrab(onScreen);
            return !frame.isNull() && colour(frame.pixelColor(centre));
        };
        // Each wait below ends on what it waits for; its deadline only stops a hung run.
        QTRY_VERIFY_WITH_TIMEOUT(screenShows(isRed), 30000);

        // The helper answers once the X server holds the window's new look. The next refresh
        // takes the tile's picture anew, and the screen shows it.
        m_helpers.process.write("colour alpha #00ff00\n");
        QVERIFY(m_helpers.process.waitForReadyRead(30000));
        m_helpers.process.readAll();
        // Created after the helper's answer, so only a refresh that comes after the colour change
        // can end the wait.
        QSignalSpy refreshed(list.refreshTimer(), &QTimer::timeout);
        QVERIFY(refreshed.wait(30000));
        // The label's own picture is checked before the screen, which tells a stale capture from a
        // missing repaint.
        const QImage tile = view->pixmap(Qt::ReturnByValue).toImage();
        QVERIFY2(!tile.isNull() && isGreen(tile.pixelColor(tile.rect().center())),
            qPrintable(tile.pixelColor(tile.rect().center()).name()));
        QTRY_VERIFY_WITH_TIMEOUT(screenShows(isGreen), 30000);
        // Back to red for the tests that follow.
        m_helpers.process.write("colour alpha #ff0000\n");
    }

    void minimisedWindowShowsTheDefaultThumbnail()
    {
        const WId beta = m_helpers.ids.value(QStringLiteral("beta"));
        // Done before the list is made, so its first enumeration already finds beta minimised.
        QVERIFY(desktop::xdotool({ "windowminimize", "--sync", QString::number(beta) }));
        QWndSelectWgt list;
        QVERIFY(showList(list));
        IBaseChunk *record = recordOf(list, QStringLiteral("beta"));
        QVERIFY(record);
        // A minimised window gets an image file and no live thumbnail; for alpha it is the other
        // way round, with an empty image path.
        QCOMPARE(record->image(), resourcePath(QStringLiteral("/image/WindowListWgt/DefaultThumb.png")));
        QVERIFY(!infoOf(list, QStringLiteral("beta"))->isThumbnailRegistered());
        QVERIFY(recordOf(list, QStringLiteral("alpha"))->image().isEmpty());
        list.hide();
        // Restores beta, which later tests use as a normal window.
        QVERIFY(desktop::xdotool({ "windowactivate", "--sync", QString::number(beta) }));
    }

    void doubleClickPicksTheWindow()
    {
        QWndSelectWgt list;
        QSignalSpy selected(&list, &QWndSelectWgt::emitSelectedWindow);
        QVERIFY(showList(list));
        QModelIndex index;
        QVERIFY(recordOf(list, QStringLiteral("alpha"), &index));
        const QRect item = list.listView()->visualRect(index);
        const QPoint global = list.listView()->viewport()->mapToGlobal(item.center());
        QVERIFY(desktop::movePointer(global));
        // Two real clicks 80 ms apart reach the view through the X server, so the view itself has
        // to recognise the double click.
        QVERIFY(desktop::xdotool({ "click", "--repeat", "2", "--delay", "80", "1" }));
        QTRY_COMPARE(selected.count(), 1);
        const QList<WId> found = desktop::windowsNamed(QStringLiteral("alpha"));
        QCOMPARE(found.size(), 1);
        // The stored id is compared with the one the desktop finds by name, independently of the
        // list.
        QCOMPARE(settings()->record.windowInfo.window(), found.first());
        QCOMPARE(selected.first().at(0).toString(), QStringLiteral("alpha"));
        QCOMPARE(selected.first().at(1).toRect(), getWindowCaptureRect(found.first()));
        QVERIFY(!list.isVisible());
    }

    // A window closed while the list is open: within a refresh or two its tile and name are gone
    // and the list offers the others only, while the window the user had chosen stays chosen.
    void closedWindowLeavesTheList()
    {
        // A helper of its own, so that ending it leaves the shared windows open.
        Helpers closing;
        QVERIFY(closing.start({ QStringLiteral("delta:200,700,300,200:#00ffff") }));
        QVERIFY(!desktop::waitForWindowsNamed(QStringLiteral("delta")).isEmpty());
        QWndSelectWgt list;
        QVERIFY(showList(list));
        QVERIFY(listedTitles(list).contains(QStringLiteral("delta")));
        QModelIndex alpha;
        QVERIFY(recordOf(list, QStringLiteral("alpha"), &alpha));
        // A single click makes alpha current without picking it, and the list stays open.
        QVERIFY(desktop::click(list.listView()->viewport()->mapToGlobal(list.listView()->visualRect(alpha).center())));
        QTRY_COMPARE(list.listView()->currentIndex().data().toString(), QStringLiteral("alpha"));

        closing.stop();
        // Waits for the desktop first, so that the next timeout covers only the list's own
        // reaction.
        QTRY_VERIFY(desktop::windowsNamed(QStringLiteral("delta")).isEmpty());
        // Scales with the refresh interval: at 1000 ms the limit is 5000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(
            !listedTitles(list).contains(QStringLiteral("delta")), 3 * list.refreshTimer()->interval() + 2000);
        QVERIFY(!infoOf(list, QStringLiteral("delta")));
        QVERIFY(listedTitles(list).contains(QStringLiteral("alpha")));
        // Losing a row must not shift the current item to a neighbour.
        QCOMPARE(list.listView()->currentIndex().data().toString(), QStringLiteral("alpha"));
        QVERIFY(list.m_btnOK->isEnabled());
    }

    // The Refresh button's text shows whole (not elided) right of its icon: by the metrics of the
    // font it is drawn in, and on the screen no ink between the icon and the text's start.
    void refreshTextShowsWholeBesideItsIcon()
    {
        QWndSelectWgt list;
        QVERIFY(showList(list));
        QLVBaseButton *button = list.m_btnRefresh;
        QVERIFY(desktop::waitForPainted(&list));
        const int advance = QFontMetrics(button->font()).horizontalAdvance(button->text());
        // The text starts 28 pixels from the left edge, so an advance of 50 needs a button at
        // least 78 wide.
        QVERIFY2(28 + advance <= button->width(), qPrintable(QString::number(advance)));
        const QImage shot = desktop::grabScreen(QRect(desktop::onScreen(button, QPoint(0, 0)), button->size()));
        QVERIFY(!shot.isNull());
        // The top right pixel stands for the plain background; columns 23 to 26, between icon and
        // text, must match it exactly.
        const QColor ground = shot.pixelColor(shot.width() - 1, 0);
        for (int x = 23; x < 27; ++x)
            for (int y = 0; y < shot.height(); ++y)
                QVERIFY2(shot.pixelColor(x, y) == ground, qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
    }

    void clickElsewhereHidesTheList()
    {
        QWndSelectWgt list;
        QSignalSpy hidden(&list, &QWndSelectWgt::emitHide);
        QVERIFY(showList(list));
        // Clear of the helper windows: beta's area ends at x 1040 and gamma's at y 320.
        QVERIFY(desktop::click(QPoint(1200, 600)));
        QTRY_VERIFY(!list.isVisible());
        QCOMPARE(hidden.count(), 1);
    }

    void gameModeListsAcceptedFirstAndDropsAbandoned()
    {
        // A resource folder with the program's images and our own game lists.
        QTemporaryDir dir;
        QVERIFY(QFile::link(kStage + QStringLiteral("/image"), dir.filePath(QStringLiteral("image"))));
        // Titles go into the XML unescaped, so they must hold no markup characters. A failed
        // QVERIFY in here leaves only the lambda, though it still marks the test as failed.
        const auto writeList = [&](const QString &name, const QStringList &titles) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("<?xml version=\"1.0\"?>\n<Games>\n");
            for (const QString &t : titles)
                file.write(QStringLiteral("<Item AppName=\"\" ClassName=\"\" WindowName=\"%1\"/>\n").arg(t).toUtf8());
            file.write("</Games>\n");
        };
        // Beta stands in both lists and is expected to stay, so acceptance wins over abandonment;
        // gamma is only abandoned and has to go.
        writeList(QStringLiteral("GameAccepted.xml"), { "alpha", "beta" });
        writeList(QStringLiteral("GameAbandoned.xml"), { "beta", "gamma" });
        setResourceFolder(dir.path());
        QWndSelectWgt list;
        list.setGameMode(true);
        // The list is never shown here, so the enumeration is started by hand, after game mode is
        // on.
        list.OnRefresh();
        // Put back before the first check, since a failed check would leave the test with the
        // temporary folder still set.
        setResourceFolder(kStage);
        const QStringList titles = listedTitles(list);
        QVERIFY2(titles.size() >= 2, qPrintable(titles.join(',')));
        QCOMPARE(titles.mid(0, 2), QStringList({ "alpha", "beta" }));
        QVERIFY(!titles.contains(QStringLiteral("gamma")));
        QCOMPARE(recordOf(list, QStringLiteral("beta"))->itemType(), 0);
        // The filter belongs to the shared settings, so it goes back to its defaults for later
        // tests.
        settings()->gameFilter.setDefaults();
    }

    void scrollingMovesEveryThumbnailWithItsItem()
    {
        Helpers many;
        QStringList specs;
        // Five windows to a row, with numbers padded to two digits: i = 7 gives
        // "w07:380,610,160,100:#20a017".
        for (int i = 0; i < 20; ++i)
            specs << QStringLiteral("w%1:%2,%3,160,100:#%4")
                         .arg(i, 2, 10, QLatin1Char('0'))
                         .arg(40 + (i % 5) * 170)
                         .arg(500 + (i / 5) * 110)
                         .arg(QStringLiteral("20a0") + QString::number(10 + i));
        QVERIFY(many.start(specs));
        for (const QString &title : many.ids.keys())
            QVERIFY(!desktop::waitForWindowsNamed(title).isEmpty());
        QWndSelectWgt list;
        QVERIFY(showList(list));
        // The 20 new windows and at least two of the shared ones.
        QVERIFY(list.windows().size() >= 22);
        QScrollBar *bar = list.listView()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // Returns -1 as soon as one thumbnail in view is missing, hidden or out of place,
        // otherwise how many were checked. The callers ask for more than 0, so an empty view does
        // not pass either.
        const auto check = [&] {
            const QRect viewport = list.listView()->viewport()->rect();
            int seen = 0;
            for (QWndInfo *info : list.windows()) {
                if (!info->isThumbnailRegistered())
                    continue;
                QModelIndex index;
                recordOf(list, info->title(), &index);
                const QRect item = list.listView()->visualRect(index);
                // The thumbnail's space in the item: 10 pixels off the left, top and right, 28 off
                // the bottom. An item of 180 x 150 at (0,0) leaves (10,10) to (169,121).
                const QRect inset(
                    QPoint(item.left() + 10, item.top() + 10), QPoint(item.right() - 10, item.bottom() - 28));
                if (!inset.intersects(viewport))
                    continue;
                ++seen;
                QLabel *view = info->thumbnailView();
                // The label's geometry is compared with viewport coordinates directly, so the
                // label has to be moved along when the view scrolls.
                if (!view || !view->isVisible() || !inset.contains(view->geometry()))
                    return -1;
            }
            return seen;
        };
        QTRY_VERIFY(check() > 0);
        bar->setValue(bar->maximum());
        // Retried, as the thumbnails may follow the scroll bar only after events have run.
        QTRY_VERIFY(check() > 0);
        bar->setValue(bar->maximum() / 2);
        QTRY_VERIFY(check() > 0);
        list.hide();
        many.stop();
    }

    void pickerButtonShowsTheTargetElided()
    {
        QSelectWindowWgt picker;
        QSignalSpy shown(&picker, &QSelectWindowWgt::emitShowWindowList);
        picker.show();
        QVERIFY(desktop::waitForShown(&picker));
        QCOMPARE(picker.m_btnWnds->pos(), QPoint(18, 84));
        // Forty wide letters can't fit the button, so its text must end in an ellipsis (U+2026)
        // while the tool tip keeps the whole title.
        const QString title(40, QLatin1Char('W'));
        picker.OnSetText(title);
        QCOMPARE(picker.m_btnWnds->toolTip(), title);
        QVERIFY(picker.m_btnWnds->text().endsWith(QChar(0x2026)));
        QVERIFY(QFontMetrics(picker.m_btnWnds->font()).horizontalAdvance(picker.m_btnWnds->text()) <= 94);
        picker.m_btnWnds->click();
        QCOMPARE(shown.count(), 1);
        // The signal carries the button's bottom left corner in screen coordinates.
        QCOMPARE(shown.first().first().toPoint(), picker.m_btnWnds->mapToGlobal(QPoint(0, picker.m_btnWnds->height())));

        QSelectGameWgt game;
        game.OnSetText(title);
        // The game button has its own limit, 110 pixels instead of 94, and keeps to it without
        // ever being shown.
        QVERIFY(QFontMetrics(game.m_btnGames->font()).horizontalAdvance(game.m_btnGames->text()) <= 110);
        QCOMPARE(game.m_btnGames->text().startsWith(QStringLiteral("Select")), false);
    }
};

QTEST_MAIN(TestWindowPicker)
#include "tst_WindowPicker.moc"
