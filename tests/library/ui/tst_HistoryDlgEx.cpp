// The library window on the test desktop over a library of clips and pictures made by ffmpeg: what
// the left side shows for each kind of row (a frame of the clip read back from the screen), Space,
// the type filter, the sort menu driven by the pointer and its stored choice, full screen with the
// control bar over the full-screen window, and the notice of a file that has gone.
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "library/ui/QHistoryDlgEx.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "library/ui/QHistoryPlayControlWgt.h"
#include "library/ui/QHistoryPlayWgt.h"
#include "library/ui/QTableViewEx.h"
#include "platform/EngineOutput.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVMenu.h"

#include "LibraryFixtures.h"
#include "common/DesktopDriver.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace libraryfixtures;

namespace {

template <class T> T *part(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no child %s", name);
    return widget;
}

QStringList rowFiles(QHistoryListWgtEx *list)
{
    QStringList files;
    QHistorySortModelEx *sort = list->sortModel();
    for (int row = 0; row < sort->rowCount(); ++row)
        if (const QHistoryChunk *chunk = QHistoryModelEx::chunkOf(sort->mapToSource(sort->index(row, 0))))
            files << QFileInfo(chunk->filePath()).fileName();
    return files;
}

int rowOf(QHistoryListWgtEx *list, const QString &name)
{
    return rowFiles(list).indexOf(name);
}

// Pixels of the region, as the screen shows it, that are neither the viewer's own grey nor black.
int paintedPixels(const QRect &global)
{
    const QImage shot = desktop::grabScreen(global);
    int count = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2) {
            const QColor c = shot.pixelColor(x, y);
            if (qMax(qMax(c.red(), c.green()), c.blue()) > 60)
                ++count;
        }
    return count;
}

int pixelsNear(const QImage &shot, const QColor &colour, int tolerance)
{
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (qAbs(c.red() - colour.red()) <= tolerance && qAbs(c.green() - colour.green()) <= tolerance
                && qAbs(c.blue() - colour.blue()) <= tolerance)
                ++count;
        }
    return count;
}

QRect globalRect(QWidget *widget)
{
    return QRect(desktop::onScreen(widget, QPoint(0, 0)), widget->size());
}

bool doubleClickAt(const QPoint &global)
{
    return desktop::movePointer(global)
        && desktop::xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
            QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1") })
        && desktop::syncWithX();
}

} // namespace

class TestHistoryDlgEx : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_media;
    QProjectSetting *m_settings = nullptr;
    QString media(const QString &name) const { return m_media.filePath(name); }
    // A clip, a bigger clip, a tone and a picture, newest first in that order of creation times.
    void writeMixedLibrary();
    // Opens the dialog shown and painted on the desktop.
    bool open(QHistoryDlgEx &dialog);

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        for (const char *tool : { "ffmpeg", "xdotool", "xwininfo" })
            if (!testsupport::toolExists(QString::fromLatin1(tool)))
                QSKIP("needs ffmpeg, xdotool and xwininfo");
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        installEngineOutput();
        m_settings = new QProjectSetting;
        m_settings->useDefaultPath();
        CSettingHolder::instance()->setProjectSetting(m_settings);
        QVERIFY(m_media.isValid());
        QVERIFY(makeClip(media("small.mp4")));
        QVERIFY(makeClip(media("large.mp4"), QStringLiteral("640x480")));
        QVERIFY(makeTone(media("tone.mp3")));
        QVERIFY(makePicture(media("shot.png"), QStringLiteral("320x200")));
    }

    void init()
    {
        QFile::remove(QHistoryListWgtEx::libraryFilePath());
        m_settings->record.eSortMode = 0;
        m_settings->record.bSortAscend = false;
    }

    void videoRowShowsAFrameAndSpaceTogglesPlay();
    void emptyLibraryShowsNoViewerAndDisabledButtons();
    void typeFilterFollowsShowMediaType_data();
    void typeFilterFollowsShowMediaType();
    void sortMenuReversesOnlyTheCurrentKeyAndIsStored();
    void doubleClickGoesFullScreenWithTheBarUnderThePointer();
    void missingFileShowsTheNotice();
    void galleryLibraryDialog();
};

void TestHistoryDlgEx::writeMixedLibrary()
{
    QVERIFY(writeLibrary(QHistoryListWgtEx::libraryFilePath(),
        { { media("small.mp4"), "Video", 400 }, { media("large.mp4"), "Video", 300 },
            { media("tone.mp3"), "Audio", 200 }, { media("shot.png"), "Image", 100 } }));
}

bool TestHistoryDlgEx::open(QHistoryDlgEx &dialog)
{
    dialog.move(40, 40);
    dialog.show();
    // Shown, not "painted": the player's picture lies in an X window of its own over the widget.
    return desktop::waitForShown(&dialog) && QTest::qWaitForWindowExposed(&dialog);
}

void TestHistoryDlgEx::videoRowShowsAFrameAndSpaceTogglesPlay()
{
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    dialog.selectFile(media("large.mp4"));
    QHistoryPlayWgt *player = dialog.player();
    QTRY_VERIFY(player->isVisible() && !dialog.playControl()->isHidden() && dialog.playControl()->isEnabled());
    QVERIFY(!dialog.isFileMissing());
    // The clip's first picture (ffmpeg's colour test card) reaches the screen, not the grey frame.
    QTRY_VERIFY_WITH_TIMEOUT(paintedPixels(globalRect(player)) > 2000, 10000);
    QVERIFY(!player->isPlaying());

    // Space, as a user presses it after a click on the picture, plays and then pauses.
    QVERIFY(desktop::click(desktop::centreOnScreen(player)));
    QVERIFY(desktop::pressKeys(QStringLiteral("space")));
    QTRY_VERIFY(player->isPlaying());
    QVERIFY(desktop::pressKeys(QStringLiteral("space")));
    QTRY_VERIFY(!player->isPlaying());
    QVERIFY(dialog.isVisible()); // Space never reached a button
}

void TestHistoryDlgEx::emptyLibraryShowsNoViewerAndDisabledButtons()
{
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QVERIFY(!dialog.player()->isVisible());
    if (auto *view = dialog.findChild<QWidget *>(QStringLiteral("m_wgtImageView")))
        QVERIFY(!view->isVisible());
    QVERIFY(dialog.playControl()->isVisible());
    QVERIFY(!dialog.playControl()->isEnabled());
    for (const char *name : { "m_btnDelete", "m_btnLocation", "m_btnTag", "m_btnSort" })
        QVERIFY2(!part<QLVBaseButton>(&dialog, name)->isEnabled(), name);
    QVERIFY(part<QLVBaseButton>(&dialog, "m_btnClose")->isEnabled());
    QVERIFY(!dialog.isFileMissing());
}

void TestHistoryDlgEx::typeFilterFollowsShowMediaType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("item");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("5 is not a type: all")
        << 5 << "All" << QStringList { "small.mp4", "large.mp4", "tone.mp3", "shot.png" };
    QTest::newRow("3 screenshots") << 3 << "Screenshot" << QStringList { "shot.png" };
    QTest::newRow("2 audio") << 2 << "Audio" << QStringList { "tone.mp3" };
    QTest::newRow("1 video") << 1 << "Video" << QStringList { "small.mp4", "large.mp4" };
    QTest::newRow("65535 all") << 65535 << "All" << QStringList { "small.mp4", "large.mp4", "tone.mp3", "shot.png" };
}

void TestHistoryDlgEx::typeFilterFollowsShowMediaType()
{
    QFETCH(int, type);
    QFETCH(QString, item);
    QFETCH(QStringList, rows);
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    auto *combo = part<QLVSDComboBox>(&dialog, "m_cmbType");
    QSignalSpy changes(combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    dialog.showMediaType(type);
    QCOMPARE(combo->currentText(), item);
    // A new dialog already stands at "All": asking for it again changes nothing.
    QCOMPARE(changes.count(), item == QLatin1String("All") ? 0 : 1);
    QCOMPARE(rowFiles(dialog.historyList()), rows);
    // The current row (the newest clip) is filtered out unless videos show: nothing to act on.
    const bool clipShown = rows.contains(QStringLiteral("small.mp4"));
    QCOMPARE(part<QLVBaseButton>(&dialog, "m_btnDelete")->isEnabled(), clipShown);
    QVERIFY(!part<QLVBaseButton>(&dialog, "m_btnTag")->isEnabled());
    // The tag button is for a single audio row only.
    dialog.historyList()->selectRow(rows.indexOf(rows.contains("tone.mp3") ? "tone.mp3" : rows.first()));
    QCOMPARE(part<QLVBaseButton>(&dialog, "m_btnTag")->isEnabled(), rows.contains(QStringLiteral("tone.mp3")));
}

void TestHistoryDlgEx::sortMenuReversesOnlyTheCurrentKeyAndIsStored()
{
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QHistoryListWgtEx *list = dialog.historyList();
    // Stored: date, newest first.
    QCOMPARE(rowFiles(list), (QStringList { "small.mp4", "large.mp4", "tone.mp3", "shot.png" }));

    QList<qint64> sizes;
    const auto sizesInRows = [&] {
        QList<qint64> result;
        for (const QString &name : rowFiles(list))
            result << QFileInfo(media(name)).size();
        return result;
    };
    const auto choose = [&](const QString &text) {
        QLVMenu *menu = dialog.sortMenu();
        if (!desktop::click(desktop::centreOnScreen(part<QLVBaseButton>(&dialog, "m_btnSort"))))
            return false;
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 5000) || !desktop::waitForShown(menu))
            return false;
        // The menu opens above the button, its bottom at the button's top.
        if (menu->geometry().bottom() + 1 > desktop::centreOnScreen(part<QLVBaseButton>(&dialog, "m_btnSort")).y())
            return false;
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return desktop::click(menu->mapToGlobal(menu->actionGeometry(action).center()))
                    && QTest::qWaitFor([menu] { return !menu->isVisible(); }, 5000);
        return false;
    };

    // "File size" starts in its own direction, largest first; chosen again, smallest first.
    QVERIFY(choose(QStringLiteral("File size")));
    sizes = sizesInRows();
    QVERIFY2(std::is_sorted(sizes.rbegin(), sizes.rend()), qPrintable(rowFiles(list).join(',')));
    QCOMPARE(m_settings->record.eSortMode, 2);
    QCOMPARE(m_settings->record.bSortAscend, false);
    QVERIFY(choose(QStringLiteral("File size")));
    sizes = sizesInRows();
    QVERIFY2(std::is_sorted(sizes.begin(), sizes.end()), qPrintable(rowFiles(list).join(',')));
    QVERIFY(sizes.first() < sizes.last());
    QCOMPARE(m_settings->record.bSortAscend, true);

    // "Date" then keeps its own direction (newest first), not the one size had last.
    QVERIFY(choose(QStringLiteral("Date")));
    QCOMPARE(rowFiles(list), (QStringList { "small.mp4", "large.mp4", "tone.mp3", "shot.png" }));
    QCOMPARE(m_settings->record.eSortMode, 0);
    QCOMPARE(m_settings->record.bSortAscend, false);
    // Only the chosen action shows its direction mark.
    int marked = 0;
    for (QAction *action : dialog.sortMenu()->actions())
        marked += action->isIconVisibleInMenu() ? 1 : 0;
    QCOMPARE(marked, 1);

    // A new dialog starts from the stored choice: file size, smallest first.
    m_settings->record.eSortMode = 2;
    m_settings->record.bSortAscend = true;
    QHistoryDlgEx again;
    QCOMPARE(again.currentSortKey(), 2);
    QCOMPARE(rowFiles(again.historyList()).first(), QStringLiteral("shot.png"));
}

void TestHistoryDlgEx::doubleClickGoesFullScreenWithTheBarUnderThePointer()
{
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    dialog.selectFile(media("large.mp4"));
    QHistoryPlayWgt *player = dialog.player();
    QHistoryPlayControlWgt *bar = dialog.playControl();
    QTRY_VERIFY(player->isVisible());
    const QRect normal = desktop::xGeometry(&dialog);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();

    QVERIFY(doubleClickAt(desktop::centreOnScreen(player)));
    QTRY_VERIFY(dialog.isFullScreenMode());
    QTRY_COMPARE_WITH_TIMEOUT(desktop::xGeometry(&dialog), screen, 5000);
    QVERIFY(!dialog.historyList()->isVisible());
    // The bar is a window of its own, over the bottom of the screen, shown only under the pointer.
    QVERIFY(bar->isWindow());
    QTRY_VERIFY(!bar->isVisible());
    QVERIFY(desktop::movePointer(QPoint(screen.center().x(), screen.bottom() - 20)));
    QTRY_VERIFY(bar->isVisible());
    // The bar's X window, as its window handle has it (the widget's own id may still name the
    // child window it had before it became a window).
    const WId barWindow = bar->windowHandle()->winId();
    QTRY_COMPARE(desktop::xGeometry(barWindow), QRect(screen.left(), screen.bottom() - 59, screen.width(), 60));
    // On the screen the bar's own grey lies over the full-screen picture: the window manager keeps
    // it above the focused full-screen window.
    const QRect strip(screen.left(), screen.bottom() - 59, screen.width(), 60);
    QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(desktop::grabScreen(strip), QColor(34, 34, 34), 2) > strip.width() * 30, 5000);
    desktop::saveScreenshot(screen, desktop::artifactFolder("library") + "/full-screen-bar.png");
    QVERIFY(desktop::movePointer(screen.center()));
    QTRY_VERIFY(!bar->isVisible());

    // Escape leaves full screen: the dialog, its list and the bar inside it are back.
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QTRY_VERIFY(!dialog.isFullScreenMode());
    QTRY_COMPARE_WITH_TIMEOUT(desktop::xGeometry(&dialog).size(), normal.size(), 5000);
    QVERIFY(!bar->isWindow());
    QTRY_VERIFY(bar->isVisible() && dialog.historyList()->isVisible());
    // Escape outside full screen leaves the library open.
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QVERIFY(desktop::syncWithX());
    QVERIFY(dialog.isVisible());
}

void TestHistoryDlgEx::missingFileShowsTheNotice()
{
    const QString gone = media("gone.mp4");
    QVERIFY(makeClip(gone));
    QVERIFY(writeLibrary(
        QHistoryListWgtEx::libraryFilePath(), { { media("small.mp4"), "Video", 400 }, { gone, "Video", 300 } }));
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QVERIFY(QFile::remove(gone));
    QHistoryListWgtEx *list = dialog.historyList();
    // The list offers to remove the entry; Escape keeps it.
    QString asked;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QLVMessageBox *>(QApplication::activeModalWidget());
        if (!box || !desktop::waitForShown(box, 100))
            return;
        answer.stop();
        asked = box->text();
        desktop::pressKeys(QStringLiteral("Escape"));
    });
    answer.start();
    QVERIFY(desktop::click(list->view()->viewport()->mapToGlobal(
        list->view()->visualRect(list->sortModel()->index(rowOf(list, "gone.mp4"), 1)).center())));
    QTRY_VERIFY(dialog.isFileMissing());
    QTRY_VERIFY(!asked.isEmpty());
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(rowOf(list, "gone.mp4"), 1);
    QVERIFY(!dialog.player()->isVisible());
    QVERIFY(dialog.playControl()->isVisible() && !dialog.playControl()->isEnabled());
    // The notice's grey text in the left area.
    const QRect left(desktop::onScreen(&dialog, QPoint(0, 30)), QSize(dialog.width() - 302, dialog.height() - 90));
    QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(desktop::grabScreen(left), QColor(153, 153, 153), 12) > 30, 5000);

    // Another file clears it.
    dialog.selectFile(media("small.mp4"));
    QTRY_VERIFY(!dialog.isFileMissing() && dialog.player()->isVisible());
}

void TestHistoryDlgEx::galleryLibraryDialog()
{
    SKIP_UNLESS_NAMED();
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    dialog.selectFile(media("large.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(paintedPixels(globalRect(dialog.player())) > 2000, 10000);
    const QString folder = desktop::artifactFolder("library");
    QVERIFY(desktop::saveScreenshot(desktop::xGeometry(&dialog), folder + "/library-dialog.png"));
    qInfo("gallery saved in %s", qPrintable(folder));
}

QTEST_MAIN(TestHistoryDlgEx)
#include "tst_HistoryDlgEx.moc"
