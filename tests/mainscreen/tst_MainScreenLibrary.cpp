// The library window opened from the main screen under the harness: by the history button (the
// main window steps aside, the button's dot goes) and, with "open the library after a recording"
// on, by the stop of a recording, on the file just made, the main window coming back without a
// title button stuck in its hover look.
#include "QuietRecording.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "library/QHistoryChunk.h"
#include "library/QHistoryManager.h"
#include "library/ui/QHistoryDlgEx.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/QRecordingToolbarWgt.h"
#include "screenshot/ui/QCountButtonEx.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QThread>

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QProjectSetting *settings()
{
    return currentProjectSetting();
}

// What the library showed while it ran, read from inside its modal run.
struct LibraryVisit {
    bool seen = false;
    bool mainWindowHidden = false;
    int dotCount = -1;
    QString typeItem;
    QString currentFile;
    quint64 currentFileSize = 0;
    int rows = -1;
    bool closedByButton = false;
    bool trayIconShown = true;
};

// Once the library runs modally, notes what it shows and closes it with its close button, as a
// user does. Gives up after 20 s.
void visitLibrary(QWidget *mainWindow, QCountButtonEx *dot, LibraryVisit *visit, QSystemTrayIcon *tray = nullptr)
{
    auto *poll = new QTimer;
    poll->setInterval(20);
    auto *clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        auto *dialog = qobject_cast<QHistoryDlgEx *>(QApplication::activeModalWidget());
        const bool expired = clock->elapsed() > 20000;
        if (!dialog && !expired)
            return;
        poll->stop();
        poll->deleteLater();
        delete clock;
        if (!dialog || !desktop::waitForShown(dialog))
            return;
        visit->seen = true;
        visit->mainWindowHidden = !mainWindow->isVisible();
        visit->trayIconShown = tray && tray->isVisible();
        visit->dotCount = dot->count();
        visit->typeItem = dialog->findChild<QLVSDComboBox *>(QStringLiteral("m_cmbType"))->currentText();
        visit->rows = dialog->historyList()->sortModel()->rowCount();
        if (const QHistoryChunk *playing = dialog->historyList()->playingEntry()) {
            visit->currentFile = playing->filePath();
            visit->currentFileSize = playing->value(QStringLiteral("FileSize")).toULongLong();
        }
        auto *close = dialog->findChild<QLVBaseButton *>(QStringLiteral("m_btnClose"));
        visit->closedByButton = desktop::click(desktop::centreOnScreen(close));
    });
    poll->start();
}

} // namespace

class tst_MainScreenLibrary : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void historyButtonOpensTheLibraryAndClearsItsDot();
    void stopOpensTheLibraryOnTheNewFile();
    void stopWritesTheEntryOnceTheFileIsFinal();

private:
    std::unique_ptr<MainWindow> openMainWindow();
    QTemporaryDir m_output;
};

void tst_MainScreenLibrary::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "ffmpeg" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool and ffmpeg");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QVERIFY(m_output.isValid());
}

void tst_MainScreenLibrary::init()
{
    QFile::remove(QMainWgt::historyFilePath());
}

std::unique_ptr<MainWindow> tst_MainScreenLibrary::openMainWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->move(500, 500);
    window->show();
    if (!desktop::waitForShown(window.get()) || !QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

void tst_MainScreenLibrary::historyButtonOpensTheLibraryAndClearsItsDot()
{
    // One picture in the library.
    const QString picture = m_output.filePath(QStringLiteral("picture.png"));
    int code = -1;
    testsupport::runTool(QStringLiteral("ffmpeg"),
        { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48", "-frames:v", "1", picture }, &code);
    QCOMPARE(code, 0);
    // The main window names the per-user data folder, where the library file lies.
    auto window = openMainWindow();
    QVERIFY(window);
    {
        QHistoryManager manager;
        auto *chunk = new QHistoryChunk;
        chunk->setValue(QStringLiteral("FilePath"), picture);
        chunk->setValue(QStringLiteral("MediaType"), QStringLiteral("Image"));
        manager.chunks().push_back(chunk);
        QDir().mkpath(QFileInfo(QMainWgt::historyFilePath()).path());
        QVERIFY(manager.save(QMainWgt::historyFilePath()));
    }
    QMainWgt *screen = window->mainScreen();
    QCountButtonEx *history = screen->historyButton();
    QVERIFY(history->isEnabled());
    history->setCount(1); // as after a saved screenshot

    LibraryVisit visit;
    visitLibrary(window.get(), history, &visit);
    QVERIFY(desktop::click(desktop::centreOnScreen(history)));
    QTRY_VERIFY_WITH_TIMEOUT(visit.seen, 20000);
    QVERIFY(visit.closedByButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(visit.mainWindowHidden);
    QCOMPARE(visit.dotCount, 0);
    QCOMPARE(visit.typeItem, QStringLiteral("All"));
    QCOMPARE(visit.rows, 1);
    QCOMPARE(visit.currentFile, picture);
    // The main window is back, the dot stays off.
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(history->count(), 0);
}

void tst_MainScreenLibrary::stopOpensTheLibraryOnTheNewFile()
{
    const QString folder = m_output.filePath(QStringLiteral("rec"));
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = folder;
    s->outputPath.strAudioOPath = folder;
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), false);
    s->general.bOpenHistory = true;
    screen->AreaRectChange();
    screen->modeCombo()->setCurrentIndex(screen->modeCombo()->findData(int(RecordModeScreen)));

    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, 10000);
    QRecordingToolbarWgt *toolbar = screen->recordingToolbar();
    QTRY_VERIFY_WITH_TIMEOUT(toolbar->timeText() >= QLatin1String("00:00:01"), 10000);

    QSystemTrayIcon *tray = window->trayIcon();
    QVERIFY(tray && tray->isVisible());
    LibraryVisit visit;
    visitLibrary(window.get(), screen->historyButton(), &visit, tray);
    QVERIFY(desktop::waitForShown(toolbar->m_btnStop));
    QVERIFY(desktop::click(desktop::centreOnScreen(toolbar->m_btnStop)));
    QTRY_VERIFY_WITH_TIMEOUT(visit.seen, 30000);
    QVERIFY(visit.closedByButton);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    s->general.bOpenHistory = false;

    const QStringList made = QDir(folder).entryList({ QStringLiteral("*.mp4") }, QDir::Files);
    QCOMPARE(made.size(), 1);
    // A recording of the screen area: the video filter, the new file selected and loaded.
    QCOMPARE(visit.typeItem, QStringLiteral("Video"));
    QCOMPARE(visit.currentFile, folder + QLatin1Char('/') + made.first());
    // The size of the finished file (an MP4 is made regular after the stop), in the row and in the
    // library file.
    const QString madePath = folder + QLatin1Char('/') + made.first();
    screen->finishHistoryWrites();
    const qint64 finalSize = QFileInfo(madePath).size();
    QCOMPARE(visit.currentFileSize, quint64(finalSize));
    QCOMPARE(testsupport::xpath(QMainWgt::historyFilePath(),
                 QStringLiteral("string(//HISTORY_ITEM[@FilePath='%1']/@FileSize)").arg(madePath)),
        QString::number(finalSize));
    QTRY_VERIFY(window->isVisible());
    QCOMPARE(screen->getRecordState(), 0);
    // The tray icon is away while the library runs, so that its menu starts nothing meanwhile.
    QVERIFY(!visit.trayIconShown);
    QVERIFY(tray->isVisible());

    // The window grew back from the toolbar with the pointer on the stop button, its close button
    // passing under the pointer on the way, and went away for the library. Back, with the pointer
    // over its panel and then off the window, the close button shows its normal look, not the
    // hover frame.
    QLVBaseButton *close = window->closeButton();
    QVERIFY(desktop::waitForShown(close));
    QVERIFY(desktop::movePointer(desktop::centreOnScreen(screen)));
    QVERIFY(desktop::movePointer(desktop::onScreen(window.get(), QPoint(window->width() / 2, window->height() + 60))));
    QCOMPARE(close->state(), int(QLVBaseButtonDraw::Normal));
    // On the screen: the light cross drawn (as in every frame), and beside it not the hover frame's
    // red but the caption band as it shows left of the title buttons.
    const QPoint centre(close->width() / 2, close->height() / 2);
    const QPoint probe(4, close->height() / 2);
    QColor cross;
    QColor shown;
    QColor band;
    const auto looksNormal = [&] {
        cross = desktop::screenPixel(desktop::onScreen(close, centre));
        shown = desktop::screenPixel(desktop::onScreen(close, probe));
        band = desktop::screenPixel(desktop::onScreen(close, probe - QPoint(4 * close->width(), 0)));
        return qGray(cross.rgb()) > 150 && shown == band;
    };
    QTRY_VERIFY2(looksNormal(),
        qPrintable(
            QStringLiteral("cross %1, beside it %2, caption band %3").arg(cross.name(), shown.name(), band.name())));
}

// A kill at any moment after the stop returns finds the new file's entry in the library file:
// the check runs before the event loop turns again.
void tst_MainScreenLibrary::stopWritesTheEntryOnceTheFileIsFinal()
{
    const QString folder = m_output.filePath(QStringLiteral("kept"));
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = folder;
    setQuietRecording(s, QPoint(0, 0), QSize(320, 240), false);
    s->general.bOpenHistory = false;
    screen->AreaRectChange();
    screen->modeCombo()->setCurrentIndex(screen->modeCombo()->findData(int(RecordModeScreen)));

    QVERIFY(desktop::click(desktop::centreOnScreen(screen->recordButton())));
    QTRY_COMPARE_WITH_TIMEOUT(screen->getRecordState(), 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(screen->recordingToolbar()->timeText() >= QLatin1String("00:00:01"), 10000);
    screen->StopRecord(true);

    const QStringList made = QDir(folder).entryList({ QStringLiteral("*.mp4") }, QDir::Files);
    QCOMPARE(made.size(), 1);
    const QString file = folder + QLatin1Char('/') + made.first();
    // Nothing else runs the event loop: the entry comes from the writer the stop handed it to.
    const QString query = QStringLiteral("count(/ROOTITEM/HISTORY_ITEM[@FilePath='%1'])").arg(file);
    QElapsedTimer waited;
    waited.start();
    while (testsupport::xpath(QMainWgt::historyFilePath(), query) != QLatin1String("1") && waited.elapsed() < 20000)
        QThread::msleep(50);
    QCOMPARE(testsupport::xpath(QMainWgt::historyFilePath(), query), QStringLiteral("1"));
    // Its length is the file's, which the library list and the player both show, not the time the
    // recording counted (which ends before the last frames and sound reach the file).
    const QString probed = QString::fromUtf8(
        testsupport::runTool(QStringLiteral("ffprobe"),
            { "-v", "error", "-show_entries", "format=duration", "-of", "default=nw=1:nk=1", file }))
                               .trimmed();
    const QString stored = testsupport::xpath(
        QMainWgt::historyFilePath(), QStringLiteral("string(//HISTORY_ITEM[@FilePath='%1']/@Duration)").arg(file));
    QCOMPARE(stored, QString::number(qRound64(probed.toDouble() * 1000000)));
    QTRY_VERIFY(window->isVisible());
}

QTEST_MAIN(tst_MainScreenLibrary)
#include "tst_MainScreenLibrary.moc"
