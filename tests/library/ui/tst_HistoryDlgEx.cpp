// The library window on the test desktop over a library of clips and pictures made by ffmpeg: what
// the left side shows for each kind of row (a frame of the clip read back from the screen), Space,
// the type filter, the sort menu driven by the pointer and its stored choice, full screen with the
// control bar over the full-screen window, the notices of a file that has gone and of one that
// does not play, a trim range of no length, the volume pop-up of the modal window heard on the sound
// server, and the sizes and lengths the rows show (also of files cut short outside the program),
// with the picture sizes and thumbnails of files replaced outside.
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "edit/ui/QLVButtonExtend.h"
#include "library/HistoryFileStamp.h"
#include "library/HistoryTexts.h"
#include "library/ui/QAudioID3TagDlg.h"
#include "library/ui/QHistoryDlgEx.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "library/ui/QHistoryPlayControlWgt.h"
#include "library/ui/QHistoryPlayWgt.h"
#include "library/ui/QImageControlWgt.h"
#include "library/ui/QImageShowWgt.h"
#include "library/ui/QTableViewEx.h"
#include "library/ui/QVolumeWidget.h"
#include "media/ui/QConvertProgressDlg.h"
#include "platform/EngineOutput.h"
#include "record/SnapshotInfo.h"
#include "screenshot/QLVGraphicsPictureItem.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/ui/QLVScreenDrawView.h"
#include "screenshot/ui/QLVScreenDrawWidget.h"
#include "screenshot/ui/QLVSelectShapeWgt.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVMenu.h"

#include "LibraryFixtures.h"
#include "ModalAnswerer.h"
#include "common/DesktopDriver.h"
#include "ui/FocusMarkProbe.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The row of the named file is the selected one, and the buttons that act on it are enabled.
bool playingRowIsSelected(QHistoryDlgEx &dialog, const char *name)
{
    QHistoryListWgtEx *list = dialog.historyList();
    const bool selected = QTest::qWaitFor(
        [&] {
            const int row = rowOf(list, QLatin1String(name));
            return row >= 0 && list->view()->selectionModel()->isRowSelected(row, QModelIndex())
                && list->view()->selectionModel()->selectedRows(1).size() == 1;
        },
        testsupport::kDesktopAnswerMs);
    for (const char *button : { "m_btnDelete", "m_btnLocation" })
        if (!part<QLVBaseButton>(&dialog, button)->isEnabled()) {
            qWarning() << button << "disabled";
            return false;
        }
    if (!selected)
        qWarning() << name << "not selected";
    return selected;
}

QRect globalRect(QWidget *widget)
{
    return QRect(desktop::onScreen(widget, QPoint(0, 0)), widget->size());
}

// A control by its name, or by its slider's name for a slider's unnamed handle.
QString controlName(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(none)");
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QWidget *parent = widget->parentWidget();
    return (parent ? parent->objectName() : QString()) + QStringLiteral(" handle");
}

bool doubleClickAt(const QPoint &global)
{
    return desktop::movePointer(global)
        && desktop::xdotool({ QStringLiteral("click"), QStringLiteral("--repeat"), QStringLiteral("2"),
            QStringLiteral("--delay"), QStringLiteral("80"), QStringLiteral("1") })
        && desktop::syncWithX();
}

const QString kExportQuestion
    = QStringLiteral("The new file will be saved to the local output folder and displayed in\nthe list on the right.");

QString probe(const QString &file, const QString &entries)
{
    return QString::fromUtf8(testsupport::runTool(QStringLiteral("ffprobe"),
                                 { "-v", "error", "-show_entries", entries, "-of", "default=nw=1:nk=1", file }))
        .trimmed();
}

QString attribute(const QString &library, const QString &file, const QString &key)
{
    return xpath(library, QStringLiteral("string(//HISTORY_ITEM[@FilePath='%1']/@%2)").arg(file, key));
}

bool isBlue(const QColor &c)
{
    return c.blue() > 150 && c.red() < 90 && c.green() < 90;
}

bool isRed(const QColor &c)
{
    return c.red() > 150 && c.blue() < 90 && c.green() < 90;
}

// A row's picture as the list paints it, at the middle of its box.
QColor paintedPicture(QHistoryListWgtEx *list, const QString &clip)
{
    const int row = rowOf(list, QFileInfo(clip).fileName());
    if (row < 0)
        return QColor();
    const QRect cell = list->view()->visualRect(list->sortModel()->index(row, 0));
    const QImage shot = list->view()->viewport()->grab(cell).toImage();
    return shot.pixelColor(10 + 30, cell.height() / 2);
}

// The row of a file replaced by a clip of blue 160 x 120 pictures follows it: its resolution, its
// thumbnail file and painted picture, and the library file.
bool followsBlueClip(QHistoryListWgtEx *list, const QString &library, const QString &clip)
{
    const QHistoryChunk *entry = nullptr;
    for (const QHistoryChunk *chunk : list->manager()->chunks())
        if (chunk->filePath() == clip)
            entry = chunk;
    if (!entry)
        return false;
    const int row = rowOf(list, QFileInfo(clip).fileName());
    const QString text = list->view()->showToolTipText(list->sortModel()->index(row, 1));
    const QImage thumbnail(entry->value(QStringLiteral("CoverPath")).toString());
    return text.contains(QStringLiteral("Resolution: 160x120\n")) && !thumbnail.isNull() && thumbnail.width() == 60
        && isBlue(thumbnail.pixelColor(30, 22)) && isBlue(paintedPicture(list, clip))
        && attribute(library, clip, "Width") == QLatin1String("160")
        && attribute(library, clip, "Height") == QLatin1String("120");
}

// The library entry of a red 320 x 240 clip of two seconds, with its red thumbnail written; null
// when the thumbnail cannot be written.
QHistoryChunk *redClipEntry(const QString &clip, quint64 created)
{
    QImage red(320, 240, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QString thumbnail = thumbnailPathOf(clip, QStringLiteral("JPG"));
    if (!writeThumbnail(red, thumbnail, QStringLiteral("JPG")))
        return nullptr;
    auto *chunk = new QHistoryChunk;
    chunk->setValue("FilePath", clip);
    chunk->setValue("MediaType", QStringLiteral("Video"));
    chunk->setValue("Duration", quint64(2000000));
    chunk->setValue("CreateTime", created);
    chunk->setValue("Width", 320);
    chunk->setValue("Height", 240);
    chunk->setValue("CoverPath", thumbnail);
    return chunk;
}

// A clip of one colour, two seconds long.
bool colourClip(const QString &colour, const QString &size, const QString &path)
{
    return ffmpeg(
        { "-f", "lavfi", "-i", "color=c=" + colour + ":s=" + size + ":r=10", "-t", "2", "-pix_fmt", "yuv420p", path });
}

// A time typed into a time field as a user does: click, select all, type, leave with Tab.
bool typeTime(QWidget *edit, const QString &text)
{
    return desktop::click(desktop::onScreen(edit, QPoint(12, edit->height() / 2)))
        && desktop::pressKeys(QStringLiteral("ctrl+a")) && desktop::typeText(text)
        && desktop::pressKeys(QStringLiteral("Tab"));
}

// The volume of this program's sound stream as the harness's sound server (and any mixer) has it.
struct StreamVolume {
    int percent = -1; // -1: no stream of this process
    bool muted = false;
};

StreamVolume playerStreamVolume()
{
    const QString listing = QString::fromUtf8(testsupport::runTool(QStringLiteral("pactl"), { "list", "sink-inputs" }));
    const QString pid = QStringLiteral("application.process.id = \"%1\"").arg(QCoreApplication::applicationPid());
    StreamVolume found;
    for (const QString &block : listing.split(QStringLiteral("Sink Input #"))) {
        if (!block.contains(pid))
            continue;
        const QRegularExpressionMatch volume = QRegularExpression(R"(Volume:\s*\S+:\s*\d+\s*/\s*(\d+)%)").match(block);
        const QRegularExpressionMatch mute = QRegularExpression(R"(Mute:\s*(\w+))").match(block);
        if (volume.hasMatch())
            found.percent = volume.captured(1).toInt();
        found.muted = mute.hasMatch() && mute.captured(1) == QLatin1String("yes");
    }
    return found;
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
        for (const char *tool : { "ffmpeg", "ffprobe", "xmllint", "xdotool", "xwininfo" })
            if (!testsupport::toolExists(QString::fromLatin1(tool)))
                QSKIP("needs ffmpeg, ffprobe, xmllint, xdotool and xwininfo");
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        installEngineOutput();
        m_settings = new QProjectSetting;
        m_settings->useDefaultPath();
        CSettingHolder::instance()->setProjectSetting(m_settings);
        QVERIFY(m_media.isValid());
        QVERIFY(makeClip(media("small.mp4")));
        // Long enough that a play started under load has not reached the end when it is looked at.
        QVERIFY(makeClip(media("large.mp4"), QStringLiteral("640x480"), 30));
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
    void keysWalkTheListAndThePlayerFollows_data();
    void keysWalkTheListAndThePlayerFollows();
    void keyboardFocusShowsALightOutline_data();
    void keyboardFocusShowsALightOutline();
    void emptyLibraryShowsNoViewerAndDisabledButtons();
    void typeFilterFollowsShowMediaType_data();
    void typeFilterFollowsShowMediaType();
    void sortMenuReversesOnlyTheCurrentKeyAndIsStored();
    void sortMenuOpensAtItsButton_data();
    void sortMenuOpensAtItsButton();
    void rowMenuOpensAtThePointer_data();
    void rowMenuOpensAtThePointer();
    void tagFormOpensCentredOverTheWindow();
    void tagFormOffersNoCoverForAWav();
    void doubleClickGoesFullScreenWithTheBarUnderThePointer();
    void restoreBringsTheWindowBackWhereItWas_data();
    void restoreBringsTheWindowBackWhereItWas();
    void missingFileShowsTheNotice();
    void missingFirstRowOpensUnasked_data();
    void missingFirstRowOpensUnasked();
    void screenshotRowShowsTheViewerAtItsFittedScale();
    void trimExportThroughTheWindow();
    void trimExportDeletingTheSourceShowsTheNewFile();
    void emptyTrimRangeCannotBeExported_data();
    void emptyTrimRangeCannotBeExported();
    void unplayableFileShowsANoticeAndNoControls();
    void volumePopUpSetsTheStreamVolume();
    void rowShowsTheFilesOwnLength();
    void rowTakesTheSizeOfAFileCutShortOutside();
    void rowsOfFilesCutShortOutsideAreRightWithoutAClick();
    void rowsOfFilesReplacedByAnotherPictureSizeFollowThem();
    void playedFileFollowsWhileTheOpeningCheckIsHeld();
    void editedScreenshotBecomesANewPicture();
    void longListScrollsOnlyUpAndDown();
    void searchAndSnapshotKeepThePlayingRowSelected();
    void newEntriesShowTheirMarkUntilPicked();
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
    return desktop::waitForShown(&dialog) && QTest::qWaitForWindowExposed(&dialog, testsupport::kDesktopAnswerMs);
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
    QTRY_VERIFY_WITH_TIMEOUT(paintedPixels(globalRect(player)) > 2000, testsupport::kDesktopAnswerMs);
    QVERIFY(!player->isPlaying());

    // Space, as a user presses it after a click on the picture, plays and then pauses.
    QVERIFY(desktop::click(desktop::centreOnScreen(player)));
    QVERIFY(desktop::pressKeys(QStringLiteral("space")));
    QTRY_VERIFY(player->isPlaying());
    QVERIFY(desktop::pressKeys(QStringLiteral("space")));
    QTRY_VERIFY(!player->isPlaying());
    QVERIFY(dialog.isVisible()); // Space never reached a button

    // The same after a click on the file's row and on the progress bar, which take the focus.
    QHistoryListWgtEx *list = dialog.historyList();
    const QModelIndex row = list->sortModel()->index(rowOf(list, QStringLiteral("large.mp4")), 1);
    QTableView *view = list->view();
    QWidget *progress = part<QWidget>(dialog.playControl(), "m_sliderProgress");
    const QList<std::pair<const char *, QPoint>> places = {
        { "row", desktop::onScreen(view->viewport(), view->visualRect(row).center()) },
        { "progress bar", desktop::onScreen(progress, QPoint(4, progress->height() / 2)) },
    };
    for (const auto &place : places) {
        QVERIFY2(desktop::click(place.second), place.first);
        QTRY_VERIFY2(QApplication::focusWidget() != nullptr, place.first);
        QVERIFY(desktop::pressKeys(QStringLiteral("space")));
        QTRY_VERIFY2(player->isPlaying(), place.first);
        QVERIFY(desktop::pressKeys(QStringLiteral("space")));
        QTRY_VERIFY2(!player->isPlaying(), place.first);
    }
    // In the search field Space is a blank, not play.
    auto *search = part<QLineEdit>(&dialog, "m_leSearch");
    QVERIFY(desktop::click(desktop::centreOnScreen(search)));
    QTRY_VERIFY(search->hasFocus());
    QVERIFY(desktop::typeText(QStringLiteral("a b")));
    QTRY_COMPARE(search->text(), QStringLiteral("a b"));
    QVERIFY(!player->isPlaying());
}

void TestHistoryDlgEx::keysWalkTheListAndThePlayerFollows_data()
{
    QTest::addColumn<bool>("clickFirst");
    QTest::newRow("as the window opens") << false;
    QTest::newRow("after a click on a row") << true;
}

// The arrows move the highlight and the player with it, as a click on the row would; Enter plays
// the highlighted file and Space plays or pauses that file, never the one highlighted before.
void TestHistoryDlgEx::keysWalkTheListAndThePlayerFollows()
{
    QFETCH(bool, clickFirst);
    writeMixedLibrary(); // rows: small.mp4, large.mp4 (640 x 480), tone.mp3, shot.png
    QHistoryDlgEx dialog;
    dialog.selectFile(media("small.mp4")); // as the main screen does before it shows the window
    QVERIFY(open(dialog));
    dialog.activateWindow();
    QTRY_VERIFY(dialog.isActiveWindow());
    QHistoryListWgtEx *list = dialog.historyList();
    QTableViewEx *view = list->view();
    QHistoryPlayWgt *player = dialog.player();
    if (clickFirst) {
        const QModelIndex small = list->sortModel()->index(rowOf(list, QStringLiteral("small.mp4")), 1);
        QVERIFY(desktop::click(desktop::onScreen(view->viewport(), view->visualRect(small).center())));
    }
    QVERIFY(playingRowIsSelected(dialog, "small.mp4"));
    QTRY_VERIFY(view->hasFocus());
    QSignalSpy opened(list, &QHistoryListWgtEx::emitPlayFile);

    QVERIFY(desktop::pressKeys(QStringLiteral("Down")));
    QVERIFY(playingRowIsSelected(dialog, "large.mp4"));
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(opened.last().at(0).toString(), media("large.mp4"));
    QCOMPARE(opened.last().at(2).toBool(), false); // opened, not started, as a click opens it
    QTRY_COMPARE(player->videoSize(player->playerHandle()), QSize(640, 480));
    QVERIFY(!player->isPlaying());

    QVERIFY(desktop::pressKeys(QStringLiteral("Return")));
    QTRY_VERIFY(player->isPlaying());
    QCOMPARE(opened.last().at(0).toString(), media("large.mp4"));
    QCOMPARE(player->videoSize(player->playerHandle()), QSize(640, 480));
    QVERIFY(desktop::pressKeys(QStringLiteral("space")));
    QTRY_VERIFY(!player->isPlaying());

    // On to the tone: Space plays the tone, a file without pictures.
    QVERIFY(desktop::pressKeys(QStringLiteral("Down")));
    QVERIFY(playingRowIsSelected(dialog, "tone.mp3"));
    QTRY_COMPARE(opened.last().at(0).toString(), media("tone.mp3"));
    QVERIFY(part<QLVBaseButton>(&dialog, "m_btnTag")->isEnabled());
    QVERIFY(desktop::pressKeys(QStringLiteral("space")));
    QTRY_VERIFY(player->isPlaying());
    QVERIFY(player->hasStream(false) && !player->hasStream(true));
    QVERIFY(desktop::pressKeys(QStringLiteral("space")));
    QTRY_VERIFY(!player->isPlaying());
    QVERIFY(dialog.isVisible());
}

void TestHistoryDlgEx::restoreBringsTheWindowBackWhereItWas_data()
{
    QTest::addColumn<int>("move");
    QTest::newRow("where the window manager put it") << 0;
    QTest::newRow("moved from outside") << 1;
    // Maximised before the program has heard of the move: its own record of the place is stale,
    // as when the window manager's notice comes late; only the X server knows.
    QTest::newRow("maximised before the move is heard of") << 2;
}

// Maximise covers the screen; Restore puts the window back at its place and size before, as the
// X server had them, wherever it stood.
void TestHistoryDlgEx::restoreBringsTheWindowBackWhereItWas()
{
    QFETCH(int, move);
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    dialog.show(); // no place asked for: the window manager chooses it
    QVERIFY(desktop::waitForShown(&dialog));
    if (move != 0) {
        // A move Qt hears of only from the X server, as a window manager's or another program's is.
        const QPoint target = desktop::xGeometry(&dialog).topLeft() + QPoint(90, 60);
        QVERIFY(desktop::xdotool({ QStringLiteral("windowmove"), QStringLiteral("--sync"),
            QString::number(dialog.winId()), QString::number(target.x()), QString::number(target.y()) }));
        if (move == 1)
            QTRY_COMPARE(desktop::xGeometry(&dialog).topLeft(), target);
        else // the event loop has not turned since: the program's record still has the old place
            QVERIFY(desktop::xGeometry(&dialog).topLeft() == target && dialog.geometry().topLeft() != target);
    }
    const QRect placed = desktop::xGeometry(&dialog);
    QVERIFY(!placed.isEmpty());
    auto *maximise = part<QLVBaseButton>(&dialog, "m_btnMax");
    auto *restore = part<QLVBaseButton>(&dialog, "m_btnRestore");

    if (move == 2)
        maximise->click(); // at once, as a click already queued behind the move would
    else
        QVERIFY(desktop::click(desktop::centreOnScreen(maximise)));
    QTRY_VERIFY(restore->isVisible() && !maximise->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTRY_VERIFY2(desktop::xGeometry(&dialog).contains(screen),
        qPrintable(QStringLiteral("%1,%2 %3x%4")
                       .arg(desktop::xGeometry(&dialog).x())
                       .arg(desktop::xGeometry(&dialog).y())
                       .arg(desktop::xGeometry(&dialog).width())
                       .arg(desktop::xGeometry(&dialog).height())));

    QVERIFY(desktop::click(desktop::centreOnScreen(restore)));
    QTRY_VERIFY(maximise->isVisible() && !restore->isVisible());
    QTRY_COMPARE(desktop::xGeometry(&dialog), placed);
}

void TestHistoryDlgEx::keyboardFocusShowsALightOutline_data()
{
    QTest::addColumn<bool>("trim");
    QTest::addColumn<QStringList>("reached");
    QTest::newRow("list, filter and control bar")
        << false
        << QStringList { "m_historyView", "m_cmbType", "m_btnPlay", "m_btnTrim", "m_btnSnapshot", "m_btnVolume",
               "m_btnFullScreen", "m_sliderProgress handle" };
    QTest::newRow("trim bar") << true
                              << QStringList { "m_historyView", "m_cmbType", "m_btnPlay", "m_teStart", "m_teEnd",
                                     "m_btnCancel", "m_sliderTrim handle" };
}

// Tab walks the library round from the list while a clip shows in the player (whose picture lies
// in an X window of its own): every control it reaches shows the light outline along the four
// edges of what shows of it, the one left shows none, and Shift+Tab takes the outline back.
void TestHistoryDlgEx::keyboardFocusShowsALightOutline()
{
    QFETCH(bool, trim);
    QFETCH(QStringList, reached);
    QLVFocusMark::install(); // as the program's style does at start
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    dialog.selectFile(media("large.mp4"));
    QVERIFY(open(dialog));
    dialog.activateWindow();
    QTRY_VERIFY(dialog.isActiveWindow());
    QHistoryPlayControlWgt *bar = dialog.playControl();
    QTRY_VERIFY(bar->isEnabled() && bar->duration() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(paintedPixels(globalRect(dialog.player())) > 2000, testsupport::kDesktopAnswerMs);
    QTableViewEx *list = dialog.historyList()->view();
    QTRY_VERIFY(list->hasFocus());
    if (trim) {
        // Trim hides itself under the click and Qt hands its focus on: given by the mouse, unmarked.
        QVERIFY(desktop::click(desktop::centreOnScreen(part<QLVBaseButton>(bar, "m_btnTrim"))));
        QTRY_VERIFY(dialog.isTrimMode() && bar->height() == 108);
        QVERIFY(desktop::waitForShown(part<QLVTimeEdit>(bar, "m_teStart")));
    }
    QVERIFY(desktop::syncWithX());
    QWidget *start = QApplication::focusWidget();
    QVERIFY(start);
    // The window opened, or the bar changed, with no key pressed: nothing is marked.
    QVERIFY2(!focusprobe::markedWidget(), qPrintable(controlName(start)));

    QStringList walked;
    QWidget *left = start;
    // Round to where the walk began; a time field keeps the focus while Tab steps through its
    // sections.
    for (int step = 0; step < 40 && (walked.isEmpty() || left != start); ++step) {
        QVERIFY(desktop::pressKeys(QStringLiteral("Tab")));
        QWidget *now = QApplication::focusWidget();
        QVERIFY(now);
        const QString name = controlName(now);
        walked << name;
        QTRY_VERIFY2(focusprobe::outlined(now), qPrintable(name));
        // Handles lie over one another; only a control apart from the new one has its own edges.
        const QRect leftRect(left->mapTo(&dialog, QPoint(0, 0)), left->size());
        const QRect nowRect(now->mapTo(&dialog, QPoint(0, 0)), now->size());
        if (left != now && !leftRect.intersects(nowRect.adjusted(-1, -1, 1, 1)))
            QVERIFY2(!focusprobe::edgeTouched(left), qPrintable(controlName(left)));
        left = now;
    }
    QCOMPARE(left, start);
    for (const QString &control : reached)
        QVERIFY2(walked.contains(control), qPrintable(control + QStringLiteral(" not in ") + walked.join(", ")));

    // Back with Shift+Tab onto the control before: the outline goes with the focus.
    QVERIFY(desktop::pressKeys(QStringLiteral("shift+Tab")));
    QTRY_VERIFY(!start->hasFocus());
    QWidget *back = QApplication::focusWidget();
    QTRY_VERIFY2(focusprobe::outlined(back), qPrintable(controlName(back)));
    QTRY_VERIFY2(!focusprobe::edgeTouched(start), qPrintable(controlName(start)));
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
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, testsupport::kDesktopAnswerMs)
            || !desktop::waitForShown(menu))
            return false;
        // The menu opens above the button, its bottom at the button's top.
        if (menu->geometry().bottom() + 1 > desktop::centreOnScreen(part<QLVBaseButton>(&dialog, "m_btnSort")).y())
            return false;
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return desktop::click(menu->mapToGlobal(menu->actionGeometry(action).center()))
                    && QTest::qWaitFor([menu] { return !menu->isVisible(); }, testsupport::kDesktopAnswerMs);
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

namespace {

// Places the window was shown at and moved to, for the menus that must open where the user asks
// wherever the window stands.
void addWindowPlaceRows()
{
    QTest::addColumn<QPoint>("shownAt");
    QTest::addColumn<QPoint>("movedTo");
    QTest::addColumn<bool>("frameOnly"); // the window manager's frame moved, the window not told
    QTest::newRow("where it was shown") << QPoint(40, 40) << QPoint() << false;
    QTest::newRow("moved away") << QPoint(40, 40) << QPoint(700, 260) << false;
    QTest::newRow("moved back") << QPoint(700, 260) << QPoint(60, 50) << false;
    QTest::newRow("frame moved") << QPoint(40, 40) << QPoint(500, 300) << true;
}

// Shows the window at shownAt, then moves it from outside as a window manager does: the window
// itself, or only the frame around it, which the window is not told of.
bool showAndMove(QHistoryDlgEx &dialog, const QPoint &shownAt, const QPoint &movedTo, bool frameOnly)
{
    dialog.move(shownAt);
    dialog.show();
    if (!desktop::waitForShown(&dialog))
        return false;
    if (movedTo.isNull())
        return true;
    WId target = dialog.winId();
    if (frameOnly) {
        const QString tree = QString::fromUtf8(
            testsupport::runTool(QStringLiteral("xwininfo"), { "-tree", "-id", QString::number(dialog.winId()) }));
        const QRegularExpressionMatch m = QRegularExpression("Parent window id: (0x[0-9a-f]+)").match(tree);
        if (!m.hasMatch())
            return false;
        target = m.captured(1).toULongLong(nullptr, 16);
    }
    return desktop::xdotool({ QStringLiteral("windowmove"), QString::number(target), QString::number(movedTo.x()),
               QString::number(movedTo.y()) })
        && QTest::qWaitFor(
            [&] { return desktop::xGeometry(&dialog).topLeft() == movedTo; }, testsupport::kDesktopAnswerMs);
}

} // namespace

void TestHistoryDlgEx::sortMenuOpensAtItsButton_data()
{
    addWindowPlaceRows();
}

// Wherever the window stands, also just after the window manager has moved it, the menu opens
// above the sort button: its bottom on the button's top, 20 px left of the button, from the
// first time on. Its place is read from the X server, which may report it a moment after the
// menu is shown.
void TestHistoryDlgEx::sortMenuOpensAtItsButton()
{
    QFETCH(QPoint, shownAt);
    QFETCH(QPoint, movedTo);
    QFETCH(bool, frameOnly);
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    QVERIFY(showAndMove(dialog, shownAt, movedTo, frameOnly));
    auto *button = part<QLVBaseButton>(&dialog, "m_btnSort");
    const QPoint buttonTop = desktop::onScreen(button, QPoint(0, 0));
    QVERIFY(desktop::click(buttonTop + QPoint(button->width() / 2, button->height() / 2)));
    QLVMenu *menu = dialog.sortMenu();
    QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(desktop::waitForShown(menu));
    const QRect wanted(QPoint(buttonTop.x() - 20, buttonTop.y() - menu->height()), menu->size());
    QRect shown;
    const bool placed = QTest::qWaitFor(
        [&] {
            shown = desktop::xGeometry(menu);
            return shown == wanted;
        },
        testsupport::kDesktopAnswerMs);
    QVERIFY2(placed,
        qPrintable(QStringLiteral("menu at %1,%2 %3x%4, wanted at %5,%6 %7x%8")
                       .arg(shown.x())
                       .arg(shown.y())
                       .arg(shown.width())
                       .arg(shown.height())
                       .arg(wanted.x())
                       .arg(wanted.y())
                       .arg(wanted.width())
                       .arg(wanted.height())));
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QVERIFY(QTest::qWaitFor([menu] { return !menu->isVisible(); }, testsupport::kDesktopAnswerMs));
}

void TestHistoryDlgEx::rowMenuOpensAtThePointer_data()
{
    addWindowPlaceRows();
}

// A right-click on a row opens the list's menu with its corner at the pointer, and the Show list
// drops at its box, wherever the window stands. The program publishes its display scale before Qt
// starts (its own ctest entry runs these with QT_SCALE_FACTOR=1): Qt then had the library window
// at the screen's corner, and both opened off by the window's distance from it, far from what
// they act on.
void TestHistoryDlgEx::rowMenuOpensAtThePointer()
{
    QFETCH(QPoint, shownAt);
    QFETCH(QPoint, movedTo);
    QFETCH(bool, frameOnly);
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    QVERIFY(showAndMove(dialog, shownAt, movedTo, frameOnly));
    QHistoryListWgtEx *list = dialog.historyList();
    QTableViewEx *view = list->view();
    const QPoint pointer
        = desktop::onScreen(view->viewport(), view->visualRect(list->sortModel()->index(1, 1)).center());
    QVERIFY(desktop::click(pointer, 3));
    QLVMenu *menu = list->menu();
    QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }, testsupport::kDesktopAnswerMs));
    QVERIFY(desktop::waitForShown(menu));
    QRect shown;
    const bool atPointer = QTest::qWaitFor(
        [&] {
            shown = desktop::xGeometry(menu);
            return shown.topLeft() == pointer;
        },
        testsupport::kDesktopAnswerMs);
    QVERIFY2(atPointer,
        qPrintable(QStringLiteral("menu at %1,%2, pointer at %3,%4")
                       .arg(shown.x())
                       .arg(shown.y())
                       .arg(pointer.x())
                       .arg(pointer.y())));
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QVERIFY(QTest::qWaitFor([menu] { return !menu->isVisible(); }, testsupport::kDesktopAnswerMs));

    // The Show list drops just below its box, or over it where the screen ends.
    auto *type = part<QLVSDComboBox>(&dialog, "m_cmbType");
    const QRect box(desktop::onScreen(type, QPoint(0, 0)), type->size());
    QVERIFY(desktop::click(box.center()));
    QWidget *popup = type->view()->window();
    QVERIFY(QTest::qWaitFor([popup] { return popup->isVisible(); }, testsupport::kDesktopAnswerMs));
    const bool atBox = QTest::qWaitFor(
        [&] {
            shown = desktop::xGeometry(popup);
            return shown.adjusted(0, -3, 0, 3).intersects(box) && qAbs(shown.left() - box.left()) <= 2;
        },
        testsupport::kDesktopAnswerMs);
    QVERIFY2(atBox,
        qPrintable(
            QStringLiteral("list at %1,%2, box at %3,%4").arg(shown.x()).arg(shown.y()).arg(box.x()).arg(box.y())));
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QVERIFY(QTest::qWaitFor([popup] { return !popup->isVisible(); }, testsupport::kDesktopAnswerMs));
}

// The tag form stands centred over the library window where the X server has it: Qt's record of
// the window's place can trail the window manager, and the form then opened at the window's size
// halved from the screen's corner.
void TestHistoryDlgEx::tagFormOpensCentredOverTheWindow()
{
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(desktop::waitForShown(&dialog));
    const QPoint movedTo(420, 280);
    QVERIFY(desktop::xdotool({ QStringLiteral("windowmove"), QString::number(dialog.winId()),
        QString::number(movedTo.x()), QString::number(movedTo.y()) }));
    QVERIFY(QTest::qWaitFor(
        [&] { return desktop::xGeometry(&dialog).topLeft() == movedTo; }, testsupport::kDesktopAnswerMs));
    dialog.selectFile(media("tone.mp3"));
    QTRY_VERIFY(part<QLVBaseButton>(&dialog, "m_btnTag")->isEnabled());

    QRect shown;
    QTimer look;
    look.setInterval(50);
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto *form = qobject_cast<QAudioID3TagDlg *>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        shown = desktop::xGeometry(form);
        if (shown.isEmpty())
            return;
        look.stop();
        form->reject();
    });
    look.start();
    QTimer::singleShot(20000, &look, [&] {
        if (auto *form = qobject_cast<QAudioID3TagDlg *>(QApplication::activeModalWidget()))
            form->reject();
    });
    dialog.OnBtnAudioTag();
    QVERIFY(!shown.isEmpty());
    const QRect window = desktop::xGeometry(&dialog);
    const QPoint wanted
        = window.topLeft() + QPoint((window.width() - shown.width()) / 2, (window.height() - shown.height()) / 2);
    QVERIFY2((shown.topLeft() - wanted).manhattanLength() <= 2,
        qPrintable(QStringLiteral("form at %1,%2, wanted at %3,%4")
                       .arg(shown.x())
                       .arg(shown.y())
                       .arg(wanted.x())
                       .arg(wanted.y())));
}

// A WAV file keeps no cover (its tags are a RIFF INFO list): the library's tag form for one does
// not take a picture that the write would drop, and says why; for an MP3 it does.
void TestHistoryDlgEx::tagFormOffersNoCoverForAWav()
{
    const QString wav = media("tone.wav");
    QVERIFY(makeTone(wav));
    QVERIFY(writeLibrary(
        QHistoryListWgtEx::libraryFilePath(), { { wav, "Audio", 400 }, { media("tone.mp3"), "Audio", 300 } }));
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    for (const QString &file : { wav, media("tone.mp3") }) {
        dialog.selectFile(file);
        QTRY_VERIFY(part<QLVBaseButton>(&dialog, "m_btnTag")->isEnabled());
        int coverOffered = -1;
        QString tip;
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *form = qobject_cast<QAudioID3TagDlg *>(QApplication::activeModalWidget());
            if (!form)
                return;
            look.stop();
            coverOffered = form->tagWidget()->coverButton()->isEnabled() ? 1 : 0;
            tip = form->tagWidget()->coverButton()->toolTip();
            form->reject();
        });
        look.start();
        dialog.OnBtnAudioTag();
        QCOMPARE(coverOffered, file == wav ? 0 : 1);
        QCOMPARE(tip, file == wav ? QStringLiteral("A WAV file cannot keep this tag.") : QStringLiteral("Add Image"));
    }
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

    QTRY_VERIFY(dialog.isActiveWindow());
    QVERIFY(doubleClickAt(desktop::centreOnScreen(player)));
    QTRY_VERIFY(dialog.isFullScreenMode());
    QTRY_COMPARE_WITH_TIMEOUT(desktop::xGeometry(&dialog), screen, testsupport::kDesktopAnswerMs);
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
    QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(desktop::grabScreen(strip), QColor(34, 34, 34), 2) > strip.width() * 30,
        testsupport::kDesktopAnswerMs);
    desktop::saveScreenshot(screen, desktop::artifactFolder("library") + "/full-screen-bar.png");
    QVERIFY(desktop::movePointer(screen.center()));
    QTRY_VERIFY(!bar->isVisible());

    // Escape leaves full screen: the dialog, its list and the bar inside it are back.
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QTRY_VERIFY(!dialog.isFullScreenMode());
    QTRY_COMPARE_WITH_TIMEOUT(desktop::xGeometry(&dialog).size(), normal.size(), testsupport::kDesktopAnswerMs);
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
    // The other file in the player, so that choosing the missing one changes the entry shown.
    dialog.selectFile(media("small.mp4"));
    QTRY_VERIFY(dialog.player()->isVisible());
    QVERIFY(QFile::remove(gone));
    QTRY_VERIFY(dialog.isActiveWindow());
    QHistoryListWgtEx *list = dialog.historyList();
    // The list offers to remove the entry; Escape keeps it.
    QString asked;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QLVMessageBox *>(QApplication::activeModalWidget());
        // Escape goes to the focused window: wait until the box has the focus.
        if (!box || !desktop::waitForShown(box, 100) || !box->isActiveWindow())
            return;
        answer.stop();
        asked = box->text();
        desktop::pressKeys(QStringLiteral("Escape"));
    });
    answer.start();
    // The row is chosen the way a click on it chooses it; the list's own tests click rows, and
    // here a click on the row was now and then not taken while the dialog was active.
    const QModelIndex goneRow = list->sortModel()->index(rowOf(list, "gone.mp4"), 0);
    list->view()->setCurrentIndex(goneRow);
    list->ClickItemView(goneRow);
    QVERIFY(dialog.isFileMissing());
    QTRY_VERIFY(!asked.isEmpty());
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(rowOf(list, "gone.mp4"), 1);
    QVERIFY(!dialog.player()->isVisible());
    QHistoryPlayControlWgt *bar = dialog.playControl();
    QVERIFY(bar->isVisible() && !bar->isEnabled());
    // The bar holds no length: not the one of the file shown before.
    QCOMPARE(part<QLabel>(bar, "m_labTime")->text(), QStringLiteral("00:00:00/00:00:00"));
    // The notice's grey text in the left area.
    const QRect left(desktop::onScreen(&dialog, QPoint(0, 30)), QSize(dialog.width() - 302, dialog.height() - 90));
    QTRY_VERIFY_WITH_TIMEOUT(
        pixelsNear(desktop::grabScreen(left), QColor(153, 153, 153), 12) > 30, testsupport::kDesktopAnswerMs);

    // The row's menu offers no Edit, and the list's Edit, should it come, opens no trim bar.
    QTableViewEx *view = list->view();
    QVERIFY(desktop::click(
        desktop::onScreen(view->viewport(), view->visualRect(goneRow.sibling(goneRow.row(), 1)).center()), 3));
    QLVMenu *menu = list->menu();
    QVERIFY(QTest::qWaitFor([menu] { return menu->isVisible(); }, testsupport::kDesktopAnswerMs));
    QAction *edit = nullptr;
    for (QAction *action : menu->actions())
        if (action->text() == QLatin1String("Edit"))
            edit = action;
    QVERIFY(edit && !edit->isEnabled());
    menu->close();
    emit list->emitEdit();
    QVERIFY(!dialog.isTrimMode() && !bar->isTrimMode());

    // Another file clears it, and the bar is the file's.
    dialog.selectFile(media("small.mp4"));
    QTRY_VERIFY(!dialog.isFileMissing() && dialog.player()->isVisible());
    QTRY_VERIFY(bar->isEnabled() && part<QLabel>(bar, "m_labTime")->text().endsWith(QLatin1String("/00:00:01")));
}

void TestHistoryDlgEx::missingFirstRowOpensUnasked_data()
{
    QTest::addColumn<bool>("oldestFirst");
    QTest::newRow("oldest first") << true;
    QTest::newRow("newest first") << false;
}

// The library opened as the main screen opens it, on no file in particular, with the row it opens
// on gone: the window comes up on that row, marked, and nobody is asked about it before the window
// shows (a lone box at the screen's corner held the library back until answered).
void TestHistoryDlgEx::missingFirstRowOpensUnasked()
{
    QFETCH(bool, oldestFirst);
    m_settings->record.bSortAscend = oldestFirst;
    const QString gone = media("gone-first.mp4");
    QVERIFY(makeClip(gone));
    QVERIFY(writeLibrary(QHistoryListWgtEx::libraryFilePath(),
        { { media("small.mp4"), "Video", oldestFirst ? 400 : 100 }, { gone, "Video", oldestFirst ? 100 : 400 } }));
    QVERIFY(QFile::remove(gone));
    QStringList asked;
    QTimer answer;
    answer.setInterval(20);
    connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QLVMessageBox *>(QApplication::activeModalWidget())) {
            asked << box->text();
            box->reject();
        }
    });
    answer.start();
    QHistoryDlgEx dialog;
    dialog.showMediaType(0xFFFF);
    dialog.selectFile(QString());
    QVERIFY(open(dialog));
    QVERIFY(desktop::syncWithX());
    QCOMPARE(asked, QStringList());
    QHistoryListWgtEx *list = dialog.historyList();
    QCOMPARE(rowOf(list, "gone-first.mp4"), 0);
    const QHistoryChunk *shown = list->playingEntry();
    QVERIFY(shown && shown->filePath() == gone && shown->isHighlighted());
    QVERIFY(dialog.isFileMissing());
    QCOMPARE(list->sortModel()->rowCount(), 2);
}

void TestHistoryDlgEx::screenshotRowShowsTheViewerAtItsFittedScale()
{
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    dialog.selectFile(media("shot.png"));
    QImageShowWgt *view = dialog.imageView();
    QImageControlWgt *bar = dialog.imageBar();
    QTRY_VERIFY(view->isVisible() && bar->isVisible());
    QVERIFY(!dialog.player()->isVisible() && !dialog.playControl()->isVisible());
    // The picture fills the canvas in its own aspect: 320 x 200 in the viewer less its margins.
    const double fitted = QImageShowWgt::fitScale(view->canvasRect(view->size()).size(), QSize(320, 200));
    QVERIFY(fitted > 1.0);
    QVERIFY2(qFuzzyCompare(view->scale(), fitted), qPrintable(QString::number(view->scale())));
    QCOMPARE(bar->scaleText(), QStringLiteral("%1%").arg(int(fitted * 100)));
    // The pixels on the screen are the picture's: a colour test card, not the viewer's grey.
    QTRY_VERIFY_WITH_TIMEOUT(paintedPixels(globalRect(view)) > 2000, testsupport::kDesktopAnswerMs);

    // Zoom out by the pointer: 30 % gives 10 %, then 1 %, never 0.
    bar->setScale(0.3);
    auto *zoomOut = part<QLVBaseButton>(bar, "m_btnSub");
    QVERIFY(desktop::click(desktop::centreOnScreen(zoomOut)));
    QTRY_VERIFY(qFuzzyCompare(view->scale(), 0.1));
    QVERIFY(desktop::click(desktop::centreOnScreen(zoomOut)));
    QTRY_VERIFY(qFuzzyCompare(view->scale(), 0.01));
    QCOMPARE(bar->scaleText(), QStringLiteral("1%"));
}

// Trim, times typed, Export, OK: the progress window, then the success box; the new file holds
// the range (give or take the fixture's 1 s key-frame interval, as the cut is a stream copy) and
// the library names it with the source's texts, as new, with a small thumbnail.
void TestHistoryDlgEx::trimExportThroughTheWindow()
{
    const QString out = media("out");
    QVERIFY(QDir().mkpath(out));
    m_settings->outputPath.strVideoOPath = out;
    const QString source = media("REC_take.mp4");
    QVERIFY(ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "6", "-c:v", "libx264", "-preset",
        "ultrafast", "-g", "10", "-pix_fmt", "yuv420p", source }));
    const QString library = QHistoryListWgtEx::libraryFilePath();
    {
        QHistoryManager manager;
        manager.setAutoSave(false);
        auto *chunk = new QHistoryChunk;
        chunk->setValue("FilePath", source);
        chunk->setValue("MediaType", QStringLiteral("Video"));
        chunk->setValue("FormatType", QStringLiteral("MP4"));
        chunk->setValue("Title", QStringLiteral("Harbour"));
        chunk->setValue("CreateTime", quint64(100));
        chunk->setValue("FileSize", quint64(QFileInfo(source).size()));
        manager.chunks().push_back(chunk);
        QDir().mkpath(QFileInfo(library).path());
        QVERIFY(manager.save(library));
    }
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    dialog.selectFile(source);
    QHistoryPlayControlWgt *bar = dialog.playControl();
    QTRY_VERIFY(dialog.player()->isVisible() && bar->isEnabled() && bar->duration() > 0);

    QVERIFY(desktop::click(desktop::centreOnScreen(part<QLVBaseButton>(bar, "m_btnTrim"))));
    QTRY_VERIFY(dialog.isTrimMode());
    QCOMPARE(bar->height(), 108);
    auto *start = part<QLVTimeEdit>(bar, "m_teStart");
    auto *end = part<QLVTimeEdit>(bar, "m_teEnd");
    QVERIFY(desktop::waitForShown(start));
    // At the window's normal size the second row's parts stand side by side, "End" uncovered.
    const QList<QWidget *> row = { part<QLabel>(bar, "m_labStart"), start, part<QLabel>(bar, "m_labDuration"), end,
        part<QLabel>(bar, "m_labEnd"), part<QLVBaseButton>(bar, "m_btnExport") };
    for (int i = 0; i + 1 < row.size(); ++i)
        QVERIFY2(row.at(i)->geometry().right() < row.at(i + 1)->x(), row.at(i + 1)->objectName().toLatin1());
    QVERIFY(typeTime(start, QStringLiteral("00:00:01.000")));
    QTRY_COMPARE(start->time(), QTime(0, 0, 1));
    QVERIFY(typeTime(end, QStringLiteral("00:00:04.000")));
    QTRY_COMPARE(end->time(), QTime(0, 0, 4));

    ModalAnswerer answerer;
    QSignalSpy finished(dialog.historyList(), &QHistoryListWgtEx::emitConvertFinish);
    QVERIFY(desktop::click(desktop::centreOnScreen(part<QLVBaseButton>(bar, "m_btnExport"))));
    QTRY_VERIFY_WITH_TIMEOUT(answerer.seen.size() >= 3, 60000);
    QCOMPARE(answerer.seen, (QStringList { kExportQuestion, "progress", "Export successfully!" }));
    QTRY_VERIFY(!QApplication::activeModalWidget());

    const QString made = out + QStringLiteral("/REC_take_Trim_001.mp4");
    QVERIFY2(QFile::exists(made), qPrintable(QDir(out).entryList().join(',')));
    const double seconds = probe(made, QStringLiteral("format=duration")).toDouble();
    QVERIFY2(qAbs(seconds - 3.0) <= 1.0, qPrintable(QString::number(seconds)));
    QCOMPARE(attribute(library, made, "Title"), QStringLiteral("Harbour"));
    QCOMPARE(attribute(library, made, "FormatType"), QStringLiteral("MP4"));
    QCOMPARE(attribute(library, made, "MediaType"), QStringLiteral("Video"));
    QCOMPARE(attribute(library, made, "IsNewFile"), QStringLiteral("1"));
    QSize thumbnail;
    QTRY_VERIFY2((thumbnail = QImageReader(attribute(library, made, "CoverPath")).size()).isValid(),
        qPrintable(attribute(library, made, "CoverPath")));
    QVERIFY(thumbnail.width() <= 60 && thumbnail.height() <= 45);
    QVERIFY(rowOf(dialog.historyList(), "REC_take_Trim_001.mp4") >= 0);
    QVERIFY(QFile::exists(source));
    QVERIFY(playingRowIsSelected(dialog, "REC_take.mp4"));
}

// Trim, Export with "Delete the original file" ticked: the source's file and row are gone, and the
// player and its bar show the new file, its own length, not the range of the file deleted. Trim
// and Export again then cut the file shown.
void TestHistoryDlgEx::trimExportDeletingTheSourceShowsTheNewFile()
{
    const QString out = media("out-deleting");
    QVERIFY(QDir().mkpath(out));
    m_settings->outputPath.strVideoOPath = out;
    const QString source = media("REC_gone.mp4");
    QVERIFY(ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "8", "-c:v", "libx264", "-preset",
        "ultrafast", "-g", "10", "-pix_fmt", "yuv420p", source }));
    const QString other = media("large.mp4");
    {
        QHistoryManager manager;
        manager.setAutoSave(false);
        for (const auto &[file, created] : { std::pair(source, 200), std::pair(other, 100) }) {
            auto *chunk = new QHistoryChunk;
            chunk->setValue("FilePath", file);
            chunk->setValue("MediaType", QStringLiteral("Video"));
            chunk->setValue("FormatType", QStringLiteral("MP4"));
            chunk->setValue("CreateTime", quint64(created));
            chunk->setValue("FileSize", quint64(QFileInfo(file).size()));
            manager.chunks().push_back(chunk);
        }
        QVERIFY(manager.save(QHistoryListWgtEx::libraryFilePath()));
    }
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    dialog.selectFile(source);
    QHistoryPlayControlWgt *bar = dialog.playControl();
    auto *start = part<QLVTimeEdit>(bar, "m_teStart");
    auto *end = part<QLVTimeEdit>(bar, "m_teEnd");
    auto *exportButton = part<QLVBaseButton>(bar, "m_btnExport");
    // Trim from 1 s to the end given of the file shown, Export, OK with the check box as asked.
    const auto exportRange = [&](const QTime &to, bool deleteSource) {
        if (!QTest::qWaitFor([&] { return dialog.player()->isVisible() && bar->isEnabled() && bar->duration() > 0; },
                testsupport::kDesktopAnswerMs))
            return false;
        if (!desktop::click(desktop::centreOnScreen(part<QLVBaseButton>(bar, "m_btnTrim"))))
            return false;
        if (!QTest::qWaitFor([&] { return dialog.isTrimMode(); }, testsupport::kDesktopAnswerMs)
            || !desktop::waitForShown(start))
            return false;
        if (!typeTime(start, QStringLiteral("00:00:01.000")) || !typeTime(end, to.toString("hh:mm:ss.zzz")))
            return false;
        if (!QTest::qWaitFor(
                [&] { return end->time() == to && exportButton->isEnabled(); }, testsupport::kDesktopAnswerMs))
            return false;
        ModalAnswerer answerer;
        answerer.tickCheckBox = deleteSource;
        QSignalSpy finished(dialog.historyList(), &QHistoryListWgtEx::emitConvertFinish);
        if (!desktop::click(desktop::centreOnScreen(exportButton)))
            return false;
        if (!QTest::qWaitFor([&] { return answerer.seen.size() >= 3 && !QApplication::activeModalWidget(); }, 60000))
            return false;
        return answerer.seen == QStringList { kExportQuestion, "progress", "Export successfully!" };
    };
    QVERIFY(exportRange(QTime(0, 0, 4), true));
    const QString made = out + QStringLiteral("/REC_gone_Trim_001.mp4");
    QVERIFY2(QFile::exists(made), qPrintable(QDir(out).entryList().join(',')));
    QVERIFY(!QFile::exists(source));
    QCOMPARE(rowFiles(dialog.historyList()), (QStringList { "REC_gone_Trim_001.mp4", "large.mp4" }));

    // The new file in the player, its row selected; the bar plays it, out of trim mode.
    QVERIFY(playingRowIsSelected(dialog, "REC_gone_Trim_001.mp4"));
    QCOMPARE(dialog.historyList()->playingEntry()->filePath(), made);
    QTRY_VERIFY(!dialog.isTrimMode() && !bar->isTrimMode());
    QTRY_VERIFY(dialog.player()->isVisible() && bar->isEnabled());
    const double length = probe(made, QStringLiteral("format=duration")).toDouble();
    QVERIFY2(qAbs(length - 3.0) <= 1.0, qPrintable(QString::number(length)));
    QTRY_VERIFY2(qAbs(bar->duration() / 1e6 - length) < 0.1, qPrintable(QString::number(bar->duration())));

    // Trim and Export again work on the file shown (the only one left of the two).
    QVERIFY(exportRange(QTime(0, 0, 2), false));
    const QStringList outputs = QDir(out).entryList(QDir::Files, QDir::Name);
    QCOMPARE(outputs.size(), 2);
    QVERIFY(outputs.contains(QFileInfo(made).fileName()));
    const QString again = out + QLatin1Char('/') + outputs.at(outputs.at(0) == QFileInfo(made).fileName() ? 1 : 0);
    const double cut = probe(again, QStringLiteral("format=duration")).toDouble();
    QVERIFY2(cut < length && qAbs(cut - 1.0) <= 1.0, qPrintable(QString::number(cut)));
    QVERIFY(rowOf(dialog.historyList(), QFileInfo(again).fileName()) >= 0);
}

void TestHistoryDlgEx::emptyTrimRangeCannotBeExported_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("end"); // typed first, when not empty
    QTest::addColumn<QString>("start"); // "end": the end's time as the bar shows it
    QTest::addColumn<QTime>("both"); // where start and end then stand
    // The start typed onto the end, in the middle of a 12.2 s clip.
    QTest::newRow("video, start on the end") << "middle.mp4"
                                             << "00:00:04.200"
                                             << "00:00:04.200" << QTime(0, 0, 4, 200);
    // The start typed past the end of a 1 s tone snaps to its end.
    QTest::newRow("MP3, start pushed to its end") << "tone.mp3"
                                                  << ""
                                                  << "end" << QTime();
}

// A range of no length leaves Export disabled, whatever the slider's handles (kept a few pixels
// apart) look like: no question, no progress, no file and no "Export successfully!".
void TestHistoryDlgEx::emptyTrimRangeCannotBeExported()
{
    QFETCH(QString, file);
    QFETCH(QString, end);
    QFETCH(QString, start);
    QFETCH(QTime, both);
    const QString out = media("empty-range-out");
    QVERIFY(QDir().mkpath(out));
    m_settings->outputPath.strVideoOPath = out;
    m_settings->outputPath.strAudioOPath = out;
    const QString source = media(file);
    if (!QFile::exists(source))
        QVERIFY(ffmpeg(
            { "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10", "-t", "12.2", "-pix_fmt", "yuv420p", source }));
    const bool audio = file.endsWith(QLatin1String(".mp3"));
    QVERIFY(writeLibrary(QHistoryListWgtEx::libraryFilePath(), { { source, audio ? "Audio" : "Video", 100 } }));
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QHistoryPlayControlWgt *bar = dialog.playControl();
    QTRY_VERIFY(dialog.player()->isVisible() && bar->isEnabled() && bar->duration() > 0);
    QVERIFY(desktop::click(desktop::centreOnScreen(part<QLVBaseButton>(bar, "m_btnTrim"))));
    QTRY_VERIFY(dialog.isTrimMode());
    auto *startEdit = part<QLVTimeEdit>(bar, "m_teStart");
    auto *endEdit = part<QLVTimeEdit>(bar, "m_teEnd");
    QVERIFY(desktop::waitForShown(startEdit));
    if (!end.isEmpty()) {
        QVERIFY(typeTime(endEdit, end));
        QTRY_COMPARE(endEdit->time(), both);
    }
    if (!both.isValid())
        both = historytime::toTime(bar->duration());
    QVERIFY(typeTime(startEdit, start == QLatin1String("end") ? both.toString("hh:mm:ss.zzz") : start));
    QTRY_COMPARE(startEdit->time(), both);
    QCOMPARE(endEdit->time(), both);
    QCOMPARE(part<QLabel>(bar, "m_labDuration")->text(), QStringLiteral("Duration:00:00:00.000"));
    auto *exportButton = part<QLVBaseButton>(bar, "m_btnExport");
    QVERIFY(!exportButton->isEnabled());

    // A click on it, as a user tries, gives nothing.
    ModalAnswerer answerer;
    QVERIFY(desktop::click(desktop::centreOnScreen(exportButton)));
    QVERIFY(desktop::syncWithX());
    QTest::qWait(300); // a question box would be up by now; nothing to wait for otherwise
    QVERIFY2(answerer.seen.isEmpty(), qPrintable(answerer.seen.join('|')));
    QVERIFY2(QDir(out).entryList(QDir::Files).isEmpty(), qPrintable(QDir(out).entryList(QDir::Files).join(',')));
}

// A damaged file as the first row: the player area shows the notice, not a see-through hole; the
// bar is cleared (no other file's length) and disabled; Space does not turn Play into Pause. The
// same when the row is picked again after a file that plays.
void TestHistoryDlgEx::unplayableFileShowsANoticeAndNoControls()
{
    const QString broken = media("REC_damaged.mp4");
    QVERIFY(testsupport::writeFile(broken, QByteArray("not a recording at all\n").repeated(100)));
    QVERIFY(writeLibrary(
        QHistoryListWgtEx::libraryFilePath(), { { broken, "Video", 500 }, { media("small.mp4"), "Video", 400 } }));
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QHistoryPlayControlWgt *bar = dialog.playControl();
    auto *time = part<QLabel>(bar, "m_labTime");
    auto *play = part<QLVBaseButton>(bar, "m_btnPlay");
    auto *pause = part<QLVBaseButton>(bar, "m_btnPause");
    const QRect left(desktop::onScreen(&dialog, QPoint(0, 30)), QSize(dialog.width() - 302, dialog.height() - 90));
    const auto showsTheNotice = [&] {
        return !dialog.player()->isVisible() && bar->isVisible() && !bar->isEnabled()
            && time->text() == QLatin1String("00:00:00/00:00:00") && !play->isHidden() && pause->isHidden()
            && pixelsNear(desktop::grabScreen(left), QColor(153, 153, 153), 12) > 30;
    };
    QTRY_VERIFY_WITH_TIMEOUT(showsTheNotice(), testsupport::kDesktopAnswerMs);
    QVERIFY(!dialog.isFileMissing());
    QVERIFY(desktop::pressKeys(QStringLiteral("space")));
    QVERIFY(desktop::syncWithX());
    QVERIFY(!play->isHidden() && pause->isHidden());

    QHistoryListWgtEx *list = dialog.historyList();
    QTableView *view = list->view();
    const auto clickRow = [&](const char *name) {
        const QModelIndex row = list->sortModel()->index(rowOf(list, QLatin1String(name)), 1);
        return desktop::click(desktop::onScreen(view->viewport(), view->visualRect(row).center()));
    };
    QVERIFY(clickRow("small.mp4"));
    QTRY_VERIFY(dialog.player()->isVisible() && bar->isEnabled() && time->text().endsWith("/00:00:01"));
    QVERIFY(clickRow("REC_damaged.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(showsTheNotice(), testsupport::kDesktopAnswerMs);
    // Picked once more: still nothing to play.
    QVERIFY(clickRow("REC_damaged.mp4"));
    QVERIFY(desktop::syncWithX());
    QTRY_VERIFY_WITH_TIMEOUT(showsTheNotice(), testsupport::kDesktopAnswerMs);
}

// The speaker button of the modal library, as the user meets it: the pop-up opens at the button
// and takes the wheel, the keys, a click and a drag, and each change is the player's stream volume
// on the sound server (0 mutes it); Escape and a click elsewhere close it; maximised it is drawn
// above the window, and restoring the window leaves none behind.
void TestHistoryDlgEx::volumePopUpSetsTheStreamVolume()
{
    if (!testsupport::toolExists(QStringLiteral("pactl")))
        QSKIP("needs pactl");
    const QString tone = media("long-tone.mp3");
    QVERIFY(ffmpeg({ "-f", "lavfi", "-i", "sine=frequency=440:duration=30", tone }));
    QVERIFY(writeLibrary(QHistoryListWgtEx::libraryFilePath(), { { tone, "Audio", 100 } }));
    QHistoryDlgEx dialog;
    dialog.setWindowModality(Qt::ApplicationModal); // as the main screen runs it
    QVERIFY(open(dialog));
    QHistoryPlayControlWgt *bar = dialog.playControl();
    QTRY_VERIFY(bar->isEnabled() && bar->duration() > 0);
    QVERIFY(desktop::click(desktop::centreOnScreen(part<QLVBaseButton>(bar, "m_btnPlay"))));
    QTRY_VERIFY(dialog.player()->isPlaying());
    QTRY_COMPARE_WITH_TIMEOUT(playerStreamVolume().percent, 100, testsupport::kDesktopAnswerMs);

    auto *speaker = part<QLVBaseButton>(bar, "m_btnVolume");
    QVolumeWidget *popUp = bar->volumeWidget();
    const auto openPopUp
        = [&] { return desktop::click(desktop::centreOnScreen(speaker)) && desktop::waitForShown(popUp); };
    QVERIFY(openPopUp());
    const QRect button(desktop::onScreen(speaker, QPoint(0, 0)), speaker->size());
    const auto atTheButton = [&] {
        const QRect shown = desktop::xGeometry(popUp);
        return shown.size() == QSize(16, 64) && shown.bottom() == button.top() - 3
            && qAbs(shown.center().x() - button.center().x()) <= 1;
    };
    QTRY_VERIFY2(atTheButton(),
        qPrintable(QStringLiteral("pop-up at %1,%2 %3x%4, button at %5,%6")
                       .arg(desktop::xGeometry(popUp).x())
                       .arg(desktop::xGeometry(popUp).y())
                       .arg(desktop::xGeometry(popUp).width())
                       .arg(desktop::xGeometry(popUp).height())
                       .arg(button.x())
                       .arg(button.y())));

    // Two notches of the wheel down, then the Down key: 5 % each.
    QVERIFY(desktop::movePointer(desktop::centreOnScreen(popUp)));
    QVERIFY(desktop::clickButton(5) && desktop::clickButton(5));
    QTRY_COMPARE_WITH_TIMEOUT(playerStreamVolume().percent, 90, testsupport::kDesktopAnswerMs);
    QVERIFY(desktop::pressKeys(QStringLiteral("Down")));
    QTRY_COMPARE_WITH_TIMEOUT(playerStreamVolume().percent, 85, testsupport::kDesktopAnswerMs);
    QCOMPARE(dialog.player()->volume(), quint32(85));
    // A click low on the slider turns it down; the handle dragged to the bottom mutes, to the top
    // gives it all back.
    QLVBaseSlider *slider = popUp->slider();
    QVERIFY(desktop::click(desktop::onScreen(slider, QPoint(slider->width() / 2, slider->height() * 3 / 4))));
    QTRY_VERIFY_WITH_TIMEOUT(dialog.player()->volume() < 50, testsupport::kDesktopAnswerMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        playerStreamVolume().percent, int(dialog.player()->volume()), testsupport::kDesktopAnswerMs);
    const auto dragHandle = [&](int dy) {
        const QPoint grip = desktop::centreOnScreen(slider->handleButton());
        return desktop::drag(grip, grip + QPoint(0, dy));
    };
    QVERIFY(dragHandle(slider->height()));
    QTRY_VERIFY_WITH_TIMEOUT(playerStreamVolume().muted, testsupport::kDesktopAnswerMs);
    QCOMPARE(dialog.player()->volume(), quint32(0));
    QVERIFY(dragHandle(-slider->height()));
    QTRY_VERIFY_WITH_TIMEOUT(
        playerStreamVolume().percent == 100 && !playerStreamVolume().muted, testsupport::kDesktopAnswerMs);
    QCOMPARE(dialog.player()->volume(), quint32(100));
    QVERIFY(popUp->isVisible());

    // Escape closes it; so does a click elsewhere in the window.
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QTRY_VERIFY(!popUp->isVisible());
    QVERIFY(dialog.isVisible());
    QVERIFY(openPopUp());
    QVERIFY(desktop::click(desktop::centreOnScreen(dialog.historyList())));
    QTRY_VERIFY(!popUp->isVisible());

    // Maximised: drawn over the window at its button, its grey edge on the screen.
    QVERIFY(desktop::click(desktop::centreOnScreen(part<QLVBaseButton>(&dialog, "m_btnMax"))));
    QTRY_VERIFY(dialog.isMaximized() && desktop::xGeometry(&dialog).width() > 1052);
    QVERIFY(desktop::syncWithX());
    QVERIFY(openPopUp());
    const QRect maximisedButton(desktop::onScreen(speaker, QPoint(0, 0)), speaker->size());
    QTRY_VERIFY(desktop::xGeometry(popUp).bottom() == maximisedButton.top() - 3);
    const QRect shown = desktop::xGeometry(popUp);
    QTRY_COMPARE(desktop::screenPixel(shown.topLeft()), QColor(64, 64, 64));
    QCOMPARE(desktop::screenPixel(shown.topRight()), QColor(64, 64, 64));
    QCOMPARE(desktop::screenPixel(shown.topLeft() + QPoint(0, 2)), QColor(64, 64, 64));
    // Restore: the click closes the pop-up and restores the window; no pop-up is left behind.
    QVERIFY(desktop::click(desktop::centreOnScreen(part<QLVBaseButton>(&dialog, "m_btnRestore"))));
    QTRY_VERIFY(!popUp->isVisible());
    if (dialog.isMaximized())
        QVERIFY(desktop::click(desktop::centreOnScreen(part<QLVBaseButton>(&dialog, "m_btnRestore"))));
    QTRY_VERIFY(!dialog.isMaximized());
    QVERIFY(desktop::syncWithX());
    QVERIFY(!popUp->isVisible());
}

// A recording's entry may hold the time the recording counted (here 4.98 s) rather than its
// file's length (5.02 s): the row shows the file's length, as the player does, and keeps it.
void TestHistoryDlgEx::rowShowsTheFilesOwnLength()
{
    const QString clip = media("REC_five.mp4");
    QVERIFY(ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=50", "-t", "5.02", "-pix_fmt", "yuv420p", clip }));
    const qint64 fileLength = qRound64(probe(clip, QStringLiteral("format=duration")).toDouble() * 1000000);
    QVERIFY2(fileLength >= 5000000, qPrintable(QString::number(fileLength)));
    const QString library = QHistoryListWgtEx::libraryFilePath();
    {
        QHistoryManager manager;
        manager.setAutoSave(false);
        auto *chunk = new QHistoryChunk;
        chunk->setValue("FilePath", clip);
        chunk->setValue("MediaType", QStringLiteral("Video"));
        chunk->setValue("Duration", quint64(4980000));
        chunk->setValue("CreateTime", quint64(100));
        manager.chunks().push_back(chunk);
        QDir().mkpath(QFileInfo(library).path());
        QVERIFY(manager.save(library));
    }
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QHistoryPlayControlWgt *bar = dialog.playControl();
    QTRY_VERIFY(bar->isEnabled() && bar->duration() > 0);
    const QString playerLength = part<QLabel>(bar, "m_labTime")->text().section('/', 1);
    QCOMPARE(playerLength, QStringLiteral("00:00:05"));
    const QHistoryChunk *entry = dialog.historyList()->playingEntry();
    QVERIFY(entry);
    QCOMPARE(entry->displayText(QStringLiteral("Duration"), HistoryTextHoursMinutesSeconds), playerLength);
    // The row (its painted text and its tool-tip) reads the entry; the library file keeps it.
    QCOMPARE(attribute(library, clip, "Duration"), QString::number(fileLength));
}

// A WAV cut short by another program after it was listed: once the player has read it, the row
// (and the library file) hold its size now, not the size it had.
void TestHistoryDlgEx::rowTakesTheSizeOfAFileCutShortOutside()
{
    const QString wav = media("REC_cut.wav");
    QVERIFY(ffmpeg({ "-f", "lavfi", "-i", "sine=frequency=440:duration=3", wav }));
    const quint64 listedSize = quint64(QFileInfo(wav).size());
    const QString library = QHistoryListWgtEx::libraryFilePath();
    {
        QHistoryManager manager;
        manager.setAutoSave(false);
        auto *chunk = new QHistoryChunk;
        chunk->setValue("FilePath", wav);
        chunk->setValue("MediaType", QStringLiteral("Audio"));
        chunk->setValue("Duration", quint64(3000000));
        chunk->setValue("FileSize", listedSize);
        chunk->setValue("CreateTime", quint64(100));
        manager.chunks().push_back(chunk);
        QDir().mkpath(QFileInfo(library).path());
        QVERIFY(manager.save(library));
    }
    // Cut to a third, its header left as it was, as a copy broken off or a disk that filled.
    QVERIFY(QFile::resize(wav, qint64(listedSize / 3)));
    const quint64 cutSize = quint64(QFileInfo(wav).size());
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QHistoryPlayControlWgt *bar = dialog.playControl();
    QTRY_VERIFY(bar->isEnabled() && bar->duration() > 0);
    const QHistoryChunk *entry = dialog.historyList()->playingEntry();
    QVERIFY(entry);
    QTRY_COMPARE(entry->value(QStringLiteral("FileSize")).toULongLong(), cutSize);
    QCOMPARE(attribute(library, wav, "FileSize"), QString::number(cutSize));
}

// An 8 s recording listed, then cut to its first 3 s by ffmpeg outside the program: when the
// window opens, its row (not the one opened in the player) shows the file's size and length as
// they are now, without being clicked, and the library file holds them for the next opening.
void TestHistoryDlgEx::rowsOfFilesCutShortOutsideAreRightWithoutAClick()
{
    const QString clip = media("REC_eight.mp4");
    QVERIFY(ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "8", "-pix_fmt", "yuv420p", clip }));
    const QString library = QHistoryListWgtEx::libraryFilePath();
    QVERIFY(writeLibrary(library,
        { { media("small.mp4"), "Video", 400 }, { clip, "Video", 300, false, 8000000 },
            { media("shot.png"), "Image", 100 } }));
    const QString listedSize = fileSizeText(quint64(QFileInfo(clip).size()), HistoryTextSizeAuto);

    const QString cut = media("cut.mp4");
    QVERIFY(ffmpeg({ "-i", clip, "-t", "3", "-c", "copy", cut }));
    QVERIFY(QFile::remove(clip) && QFile::rename(cut, clip));
    const qint64 length = qRound64(probe(clip, QStringLiteral("format=duration")).toDouble() * 1000000);
    QVERIFY2(length > 2500000 && length < 3500000, qPrintable(QString::number(length)));
    const quint64 size = quint64(QFileInfo(clip).size());
    const QString sizeShown = fileSizeText(size, HistoryTextSizeAuto);
    QVERIFY(sizeShown != listedSize);

    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QHistoryListWgtEx *list = dialog.historyList();
    const int row = rowOf(list, QStringLiteral("REC_eight.mp4"));
    QVERIFY(row > 0);
    const QModelIndex index = list->sortModel()->index(row, 1);
    // What the row shows, read as its tool-tip (the delegate paints the same two figures).
    const auto rowText = [&] { return list->view()->showToolTipText(index); };
    QTRY_VERIFY2_WITH_TIMEOUT(rowText().contains(QStringLiteral("File size: ") + sizeShown)
            && rowText().contains(QStringLiteral("Duration: 00:00:03")),
        qPrintable(rowText()), testsupport::kDesktopAnswerMs);
    QVERIFY(list->playingEntry() && list->playingEntry()->filePath() != clip);
    QTRY_COMPARE_WITH_TIMEOUT(
        attribute(library, clip, "FileSize"), QString::number(size), testsupport::kDesktopAnswerMs);
    QCOMPARE(attribute(library, clip, "Duration"), QString::number(length));
}

// Two recordings of red pictures, listed with their picture size, thumbnails and modification
// times. One is replaced outside by a clip of blue pictures of another size before the window
// opens: its row gives the new resolution and a blue thumbnail, on the screen and in the library
// file. The other is replaced while the window is open, its red thumbnail already painted: once it
// is played, its row follows it too.
void TestHistoryDlgEx::rowsOfFilesReplacedByAnotherPictureSizeFollowThem()
{
    const QString before = media("REC_replaced_before.mp4");
    const QString during = media("REC_replaced_during.mp4");
    const QString blue = media("blue.mp4");
    QVERIFY(colourClip("red", "320x240", before));
    QVERIFY(colourClip("red", "320x240", during));
    QVERIFY(colourClip("blue", "160x120", blue));
    const QString library = QHistoryListWgtEx::libraryFilePath();
    {
        QHistoryManager manager;
        manager.setAutoSave(false);
        quint64 created = 100;
        // The one replaced before the window opens is the newest: the player opens it first.
        for (const QString &clip : { during, before }) {
            QHistoryChunk *chunk = redClipEntry(clip, created++);
            QVERIFY(chunk);
            chunk->setFileStamp(HistoryFileStamp::of(clip));
            manager.chunks().push_back(chunk);
        }
        QDir().mkpath(QFileInfo(library).path());
        QVERIFY(manager.save(library));
    }
    const auto replace = [&](const QString &clip) { return QFile::remove(clip) && QFile::copy(blue, clip); };
    QVERIFY(replace(before));

    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QHistoryListWgtEx *list = dialog.historyList();
    QTRY_VERIFY2_WITH_TIMEOUT(followsBlueClip(list, library, before), qPrintable(attribute(library, before, "Width")),
        testsupport::kDesktopAnswerMs);

    // The other row shows its red thumbnail; then its file is replaced and it is played.
    QTRY_VERIFY(isRed(paintedPicture(list, during)));
    QVERIFY(replace(during));
    dialog.selectFile(during);
    QTRY_VERIFY2_WITH_TIMEOUT(followsBlueClip(list, library, during), qPrintable(attribute(library, during, "Width")),
        testsupport::kDesktopAnswerMs);
    QCOMPARE(attribute(library, during, "FileSize"), QString::number(QFileInfo(during).size()));
}

// The opening check is held on a file that does not answer (a pipe nothing writes to, as a file
// on a stalled network disk): a file replaced while the window is open, then played, still has its
// row follow it at once, and not once every other changed file of the library is read.
void TestHistoryDlgEx::playedFileFollowsWhileTheOpeningCheckIsHeld()
{
    const QString played = media("REC_played.mp4");
    const QString stalled = media("REC_stalled.mp4");
    const QString blue = media("blue_played.mp4");
    QVERIFY(colourClip("red", "320x240", played));
    QVERIFY(colourClip("blue", "160x120", blue));
    QVERIFY(::mkfifo(QFile::encodeName(stalled).constData(), 0600) == 0);
    const QString library = QHistoryListWgtEx::libraryFilePath();
    {
        QHistoryManager manager;
        manager.setAutoSave(false);
        // Newest first: the player opens small.mp4, never the pipe.
        quint64 created = 300;
        for (const QString &clip : { media("small.mp4"), played, stalled }) {
            QHistoryChunk *chunk = redClipEntry(clip, created);
            QVERIFY(chunk);
            created -= 100;
            HistoryFileStamp stamp = HistoryFileStamp::of(clip);
            // The pipe was listed as a file of another size: it is read again at the opening.
            if (clip == stalled)
                stamp.size = 5000;
            chunk->setFileStamp(stamp);
            manager.chunks().push_back(chunk);
        }
        QDir().mkpath(QFileInfo(library).path());
        QVERIFY(manager.save(library));
    }
    QHistoryDlgEx dialog;
    QSignalSpy checked(dialog.historyList(), &QHistoryListWgtEx::sigFilesChecked);
    // The pipe is let go (as the disk comes back) before the window goes, which waits for the check.
    const auto release = qScopeGuard([&] {
        const int writer = ::open(QFile::encodeName(stalled).constData(), O_WRONLY | O_NONBLOCK);
        QFile::remove(stalled);
        if (writer >= 0)
            ::close(writer);
    });
    QVERIFY(open(dialog));
    QHistoryListWgtEx *list = dialog.historyList();
    QTRY_VERIFY(isRed(paintedPicture(list, played)));
    QVERIFY(QFile::remove(played) && QFile::copy(blue, played));
    dialog.selectFile(played);
    QTRY_VERIFY2_WITH_TIMEOUT(followsBlueClip(list, library, played), qPrintable(attribute(library, played, "Width")),
        testsupport::kDesktopAnswerMs);
    QCOMPARE(checked.count(), 0);
}

// Edit, the rectangle tool dragged over the picture with the pointer, Export, OK: a new picture in
// the snapshot folder with the rectangle's colour at its edge, and a new row.
void TestHistoryDlgEx::editedScreenshotBecomesANewPicture()
{
    const QString shots = media("shots");
    QVERIFY(QDir().mkpath(shots));
    m_settings->outputPath.strSnapshotOPath = shots;
    m_settings->general.strSnapshotFormat = QStringLiteral("PNG");
    const QString source = media("ScreenCapture_plain.png");
    QImage plain(320, 200, QImage::Format_RGB32);
    plain.fill(Qt::white);
    QVERIFY(plain.save(source));
    QVERIFY(writeLibrary(QHistoryListWgtEx::libraryFilePath(), { { source, "Image", 100 } }));
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    dialog.selectFile(source);
    QImageShowWgt *view = dialog.imageView();
    QImageControlWgt *bar = dialog.imageBar();
    QTRY_VERIFY(view->isVisible() && view->canvas()->scene()->pictureItem());

    QVERIFY(desktop::click(desktop::centreOnScreen(bar->editButton())));
    QTRY_VERIFY(bar->isEditMode() && bar->toolBox()->isVisible());
    // The bar grows by the tool box; the viewer gives way.
    QCOMPARE(bar->height(), 110);
    QCOMPARE(view->geometry().bottom() + 1, bar->y());
    QLVBaseButton *rectTool = bar->toolBox()->shapeSelector()->toolButton(ScreenDrawItemType::Rect);
    QVERIFY(desktop::click(desktop::centreOnScreen(rectTool)));
    const auto onScreen = [view](const QPoint &picturePoint) {
        QLVScreenDrawView *canvas = view->canvas()->view();
        const QPointF scene = view->canvas()->scene()->pictureItem()->mapToScene(QPointF(picturePoint));
        return desktop::onScreen(canvas->viewport(), canvas->mapFromScene(scene));
    };
    QVERIFY(desktop::drag(onScreen(QPoint(60, 50)), onScreen(QPoint(200, 150))));
    QTRY_VERIFY(bar->toolBox()->exportButton()->isEnabled());

    ModalAnswerer answerer;
    QVERIFY(desktop::click(desktop::centreOnScreen(bar->toolBox()->exportButton())));
    QTRY_VERIFY_WITH_TIMEOUT(answerer.seen.size() >= 2, testsupport::kDesktopAnswerMs);
    QCOMPARE(answerer.seen, (QStringList { kExportQuestion, "Export successfully!" }));
    const QStringList made = QDir(shots).entryList({ QStringLiteral("*.png") }, QDir::Files);
    QCOMPARE(made.size(), 1);
    const QImage picture(shots + QLatin1Char('/') + made.first());
    QCOMPARE(picture.size(), plain.size());
    // The rectangle's coloured pen on its left edge, white inside and outside it.
    int pen = 0;
    for (int y = 60; y < 140; ++y)
        for (int x = 55; x < 66; ++x) {
            const QColor c = picture.pixelColor(x, y);
            pen += qMax(qMax(c.red(), c.green()), c.blue()) - qMin(qMin(c.red(), c.green()), c.blue()) > 100 ? 1 : 0;
        }
    QVERIFY2(pen > 40, qPrintable(QString::number(pen)));
    QCOMPARE(picture.pixelColor(130, 100), QColor(Qt::white));
    QCOMPARE(picture.pixelColor(10, 10), QColor(Qt::white));
    QTRY_VERIFY(rowOf(dialog.historyList(), made.first()) >= 0);
    QVERIFY(QFile::exists(source));
    QVERIFY(playingRowIsSelected(dialog, "ScreenCapture_plain.png"));
}

void TestHistoryDlgEx::searchAndSnapshotKeepThePlayingRowSelected()
{
    const QString shots = media("snaps");
    QVERIFY(QDir().mkpath(shots));
    m_settings->outputPath.strSnapshotOPath = shots;
    m_settings->general.strSnapshotFormat = QStringLiteral("PNG");
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QHistoryListWgtEx *list = dialog.historyList();
    QTableViewEx *view = list->view();
    const QModelIndex large = list->sortModel()->index(rowOf(list, QStringLiteral("large.mp4")), 1);
    QVERIFY(desktop::click(desktop::onScreen(view->viewport(), view->visualRect(large).center())));
    QHistoryPlayControlWgt *bar = dialog.playControl();
    QTRY_VERIFY(dialog.player()->isVisible() && bar->isEnabled() && bar->duration() > 0);
    QVERIFY(playingRowIsSelected(dialog, "large.mp4"));

    // A search that hides the playing row, then cleared.
    auto *search = part<QLineEdit>(&dialog, "m_leSearch");
    QVERIFY(desktop::click(desktop::centreOnScreen(search)));
    QVERIFY(desktop::typeText(QStringLiteral("tone")));
    QTRY_COMPARE(rowFiles(list), QStringList { "tone.mp3" });
    QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+a")));
    QVERIFY(desktop::pressKeys(QStringLiteral("BackSpace")));
    QTRY_COMPARE(rowFiles(list).size(), 4);
    QVERIFY(playingRowIsSelected(dialog, "large.mp4"));

    // A snapshot of the player adds a row; the playing one stays selected.
    QLVBaseButton *snapshot = part<QLVBaseButton>(bar, "m_btnSnapshot");
    QVERIFY(desktop::movePointer(desktop::centreOnScreen(bar)));
    QVERIFY(desktop::waitForShown(snapshot));
    QVERIFY(desktop::click(desktop::centreOnScreen(snapshot)));
    QTRY_COMPARE_WITH_TIMEOUT(rowFiles(list).size(), 5, testsupport::kDesktopAnswerMs);
    QVERIFY(playingRowIsSelected(dialog, "large.mp4"));
}

// A screenshot saved by the main screen is the newest entry, so the window opens on its row:
// it still shows the new mark, on the selected row too, until the user picks it.
void TestHistoryDlgEx::newEntriesShowTheirMarkUntilPicked()
{
    QVERIFY(writeLibrary(QHistoryListWgtEx::libraryFilePath(),
        { { media("shot.png"), "Image", 500, true }, { media("small.mp4"), "Video", 400, true },
            { media("tone.mp3"), "Audio", 200, false } }));
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QHistoryListWgtEx *list = dialog.historyList();
    QTableViewEx *view = list->view();
    QCOMPARE(rowFiles(list), (QStringList { "shot.png", "small.mp4", "tone.mp3" }));
    QVERIFY(playingRowIsSelected(dialog, "shot.png"));
    const QColor mark(0x21, 0xf2, 0xd7);
    // The mark is a 16 x 16 dot at the picture cell's top-left corner: its middle is the colour.
    auto markShown = [&](const char *name) {
        const QModelIndex cell = list->sortModel()->index(rowOf(list, QLatin1String(name)), 0);
        const QPoint middle = desktop::onScreen(view->viewport(), view->visualRect(cell).topLeft() + QPoint(6, 6));
        return pixelsNear(desktop::grabScreen(QRect(middle, QSize(4, 4))), mark, 12) == 16;
    };
    QTRY_VERIFY_WITH_TIMEOUT(markShown("shot.png") && markShown("small.mp4"), testsupport::kDesktopAnswerMs);
    QVERIFY(!markShown("tone.mp3"));

    const QModelIndex small = list->sortModel()->index(rowOf(list, QStringLiteral("small.mp4")), 1);
    QVERIFY(desktop::click(desktop::onScreen(view->viewport(), view->visualRect(small).center())));
    QVERIFY(playingRowIsSelected(dialog, "small.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(!markShown("small.mp4"), testsupport::kDesktopAnswerMs);
    QVERIFY(markShown("shot.png"));
}

void TestHistoryDlgEx::longListScrollsOnlyUpAndDown()
{
    // Twelve pictures: more rows than the list shows at the library's normal size.
    QList<EntrySpec> entries;
    for (int i = 0; i < 12; ++i) {
        const QString copy = media(QStringLiteral("long-%1.png").arg(i));
        QVERIFY(QFile::exists(copy) || QFile::copy(media("shot.png"), copy));
        entries.append({ copy, QStringLiteral("Image"), quint64(1000 - i) });
    }
    QVERIFY(writeLibrary(QHistoryListWgtEx::libraryFilePath(), entries));
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    QHistoryListWgtEx *list = dialog.historyList();
    QTableViewEx *view = list->view();
    QTRY_VERIFY(view->verticalScrollBar()->isVisible());
    QVERIFY(qobject_cast<QLVScrollBar *>(view->verticalScrollBar()));
    QVERIFY(!view->horizontalScrollBar()->isVisible());
    // A click on a row's name leaves the rows where they stand, pictures at the left edge.
    for (int row : { 3, 5 }) {
        const QModelIndex name = list->sortModel()->index(row, 1);
        QVERIFY(desktop::click(desktop::onScreen(view->viewport(), view->visualRect(name).center())));
        QTRY_COMPARE(view->currentIndex().row(), row);
        QVERIFY(desktop::syncWithX());
        QCOMPARE(view->horizontalScrollBar()->value(), 0);
        QCOMPARE(view->visualRect(list->sortModel()->index(row, 0)).left(), 0);
        QVERIFY(!view->horizontalScrollBar()->isVisible());
    }
}

void TestHistoryDlgEx::galleryLibraryDialog()
{
    SKIP_UNLESS_NAMED();
    writeMixedLibrary();
    QHistoryDlgEx dialog;
    QVERIFY(open(dialog));
    dialog.selectFile(media("large.mp4"));
    QTRY_VERIFY_WITH_TIMEOUT(paintedPixels(globalRect(dialog.player())) > 2000, testsupport::kDesktopAnswerMs);
    const QString folder = desktop::artifactFolder("library");
    QVERIFY(desktop::saveScreenshot(desktop::xGeometry(&dialog), folder + "/library-dialog.png"));
    qInfo("gallery saved in %s", qPrintable(folder));
}

QTEST_MAIN(TestHistoryDlgEx)
#include "tst_HistoryDlgEx.moc"
