// Acts of the library on a user's file whose folder falls silent at the moment of the act (a share
// whose server is gone: the project's FUSE mirror with its daemon stopped): the window goes on
// within the act's bound, the user is told that the folder does not answer, a second act while it is
// silent is not done and the user told so, and once the folder answers the first act is done once
// (an export, which only reads the folder, not at all), as tools outside the program find the files.
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "edit/QVideoEditingSettings.h"
#include "library/EntryFileLook.h"
#include "library/ui/QAudioID3TagDlg.h"
#include "library/ui/QHistoryDlgEx.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "library/ui/QHistoryModelEx.h"
#include "library/ui/QHistoryPlayWgt.h"
#include "library/ui/QTableViewEx.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/style/QLVBaseButton.h"

#include "LibraryFixtures.h"
#include "ModalAnswerer.h"
#include "common/DesktopDriver.h"
#include "common/LoopWatch.h"
#include "common/MirroredShare.h"

#include <QApplication>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <chrono>
#include <optional>

namespace {

// What the window may be held by one act: its wait for the folder, and room for a busy machine.
constexpr double kHeldBoundMs = 5.0 * EntryFileLook::kActWait.count();
// The daemon goes on by itself after this even while the window is held: the held window is then
// measured, not waited for.
constexpr std::chrono::milliseconds kStoppedAtMost { 8000 };

// The names of the files in a folder, sorted.
QStringList namesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

bool textsHold(const QStringList &seen, const QString &words)
{
    for (const QString &text : seen)
        if (text.contains(words))
            return true;
    return false;
}

} // namespace

class tst_LibraryActsSilentFolder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void actsWaitForTheFolderOnlyWithinTheirBound_data();
    void actsWaitForTheFolderOnlyWithinTheirBound();
    void playWaitsForTheFolderOnlyWithinItsBound();

private:
    // The tag form opened while the folder answers; the folder stops as OK is pressed with the title
    // changed. False when the form did not come and go.
    bool saveTitleThroughForm(
        QHistoryDlgEx &dialog, const QString &title, std::optional<testsupport::StoppedShare> &stop);
    QModelIndex rowOf(QHistoryListWgtEx *list, const QString &path) const;

    QTemporaryDir m_dir;
    testsupport::MirroredShare m_share;
    QProjectSetting *m_settings = nullptr;
    QString m_cover;
};

void tst_LibraryActsSilentFolder::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "ffmpeg", "xdotool", "xmllint" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs ffmpeg, xdotool and xmllint");
    qputenv("LANG", "C.UTF-8");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    m_settings = new QProjectSetting;
    m_settings->useDefaultPath();
    CSettingHolder::instance()->setProjectSetting(m_settings);
    QVERIFY(m_dir.isValid());
    m_cover = m_dir.filePath(QStringLiteral("cover.png"));
    QVERIFY(libraryfixtures::makePicture(m_cover));
}

QModelIndex tst_LibraryActsSilentFolder::rowOf(QHistoryListWgtEx *list, const QString &path) const
{
    QHistoryModelEx *model = list->tableModel();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 1);
        if (QHistoryChunk *chunk = QHistoryModelEx::chunkOf(index); chunk && chunk->filePath() == path)
            return index;
    }
    return QModelIndex();
}

bool tst_LibraryActsSilentFolder::saveTitleThroughForm(
    QHistoryDlgEx &dialog, const QString &title, std::optional<testsupport::StoppedShare> &stop)
{
    bool pressed = false;
    QTimer type;
    type.setInterval(20);
    QObject::connect(&type, &QTimer::timeout, [&] {
        auto *form = qobject_cast<QAudioID3TagDlg *>(QApplication::activeModalWidget());
        if (!form || !desktop::waitForShown(form))
            return;
        type.stop();
        form->tagWidget()->titleEdit()->setText(title);
        const QPoint ok = desktop::centreOnScreen(form->okButton());
        stop.emplace(m_share.daemon(), kStoppedAtMost);
        pressed = desktop::click(ok);
    });
    type.start();
    auto *button = dialog.findChild<QLVBaseButton *>(QStringLiteral("m_btnTag"));
    return button && desktop::click(desktop::centreOnScreen(button))
        && QTest::qWaitFor(
            [&] { return pressed && !qobject_cast<QAudioID3TagDlg *>(QApplication::activeModalWidget()); },
            2 * testsupport::kDesktopAnswerMs);
}

void tst_LibraryActsSilentFolder::actsWaitForTheFolderOnlyWithinTheirBound_data()
{
    QTest::addColumn<QString>("act");
    QTest::newRow("tag save") << "tags";
    QTest::newRow("rename") << "rename";
    QTest::newRow("delete") << "delete";
    QTest::newRow("trim export") << "export";
}

void tst_LibraryActsSilentFolder::actsWaitForTheFolderOnlyWithinTheirBound()
{
    QFETCH(QString, act);
    QFile::remove(QHistoryListWgtEx::libraryFilePath());
    const QString source = m_dir.filePath(QStringLiteral("source-") + act);
    const QString mountPoint = m_dir.filePath(QStringLiteral("share-") + act);
    QString why;
    if (!m_share.mount(source, mountPoint, 0, &why))
        QSKIP(qPrintable(why));
    const auto unmount = qScopeGuard([this] { m_share.unmount(); });
    // Two tagged songs made on the share's own disk, both listed.
    for (const char *name : { "first.mp3", "second.mp3" }) {
        const QString own = source + QLatin1Char('/') + QLatin1String(name);
        QVERIFY(libraryfixtures::makeTone(own));
        QVERIFY(libraryfixtures::tagMp3(own, QStringLiteral("Their title"), m_cover));
    }
    const QString first = mountPoint + QStringLiteral("/first.mp3");
    const QString second = mountPoint + QStringLiteral("/second.mp3");
    QVERIFY(libraryfixtures::writeLibrary(
        QHistoryListWgtEx::libraryFilePath(), { { first, "Audio", 100 }, { second, "Audio", 200 } }));

    QHistoryDlgEx dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(desktop::waitForShown(&dialog));
    QHistoryListWgtEx *list = dialog.historyList();
    dialog.selectFile(first);
    QVERIFY(QTest::qWaitFor(
        [list] {
            VEAudioTagInfo tags;
            if (QVideoEditingSettings *settings = list->playingEditSettings())
                settings->getAudioTagInfo(tags);
            return tags.title == "Their title";
        },
        testsupport::kDesktopAnswerMs));
    ModalAnswerer answerer;
    answerer.tickCheckBox = true;
    QSignalSpy tips(list, &QHistoryListWgtEx::emitChangeNameFailureToolTip);
    LoopWatch watch;
    std::optional<testsupport::StoppedShare> stopped;

    // The act as the folder falls silent, then the same act again while it is silent.
    watch.start();
    if (act == QLatin1String("tags")) {
        QVERIFY(saveTitleThroughForm(dialog, QStringLiteral("Our title"), stopped));
        VEAudioTagInfo tags;
        list->playingEditSettings()->getAudioTagInfo(tags);
        tags.title = "Not saved";
        list->playingEditSettings()->setAudioTagInfo(tags);
        list->saveAudioTags();
    } else if (act == QLatin1String("rename")) {
        stopped.emplace(m_share.daemon(), kStoppedAtMost);
        list->ItemNameChange(rowOf(list, first), QStringLiteral("renamed"));
        list->ItemNameChange(rowOf(list, first), QStringLiteral("not-renamed"));
    } else if (act == QLatin1String("export")) {
        stopped.emplace(m_share.daemon(), kStoppedAtMost);
        VEEditConfig trim;
        trim.trimEnd = 500000;
        list->convertFile(trim);
        list->convertFile(trim);
    } else {
        stopped.emplace(m_share.daemon(), kStoppedAtMost);
        list->view()->selectRow(list->sortModel()->mapFromSource(rowOf(list, first)).row());
        list->ActDeleteFile();
        list->view()->selectRow(list->sortModel()->mapFromSource(rowOf(list, second)).row());
        list->ActDeleteFile();
    }
    QVERIFY(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, testsupport::kDesktopAnswerMs));
    const double held = watch.stop();
    qInfo("%s: the window was held %.0f ms at most", qPrintable(act), held);
    QVERIFY2(held < kHeldBoundMs, qPrintable(QStringLiteral("the window was held %1 ms").arg(held)));

    // Nothing done yet, as the share's own disk holds it; the user told of both acts.
    QCOMPARE(libraryfixtures::mp3Title(source + QStringLiteral("/first.mp3")), QStringLiteral("Their title"));
    QCOMPARE(namesIn(source), (QStringList { "first.mp3", "second.mp3" }));
    if (act == QLatin1String("rename")) {
        QCOMPARE(tips.size(), 2);
        QCOMPARE(tips.at(0).at(1).toInt(), int(QHistoryListWgtEx::RenamedOnceFolderAnswers));
        QCOMPARE(tips.at(1).at(1).toInt(), int(QHistoryListWgtEx::FolderDoesNotAnswer));
    } else {
        QVERIFY2(textsHold(answerer.seen, QStringLiteral("does not answer")), qPrintable(answerer.seen.join('|')));
        QVERIFY2(textsHold(answerer.seen, QDir::toNativeSeparators(mountPoint)), qPrintable(answerer.seen.join('|')));
    }

    // Once the folder answers, the first act is done, once; the second never.
    answerer.seen.clear();
    stopped->resume();
    if (act == QLatin1String("tags")) {
        QTRY_COMPARE_WITH_TIMEOUT(libraryfixtures::mp3Title(source + QStringLiteral("/first.mp3")),
            QStringLiteral("Our title"), testsupport::kDesktopAnswerMs);
        QTRY_VERIFY_WITH_TIMEOUT(
            textsHold(answerer.seen, QStringLiteral("saved in the file")), testsupport::kDesktopAnswerMs);
        QCOMPARE(libraryfixtures::mp3Title(source + QStringLiteral("/second.mp3")), QStringLiteral("Their title"));
        QCOMPARE(namesIn(source), (QStringList { "first.mp3", "second.mp3" }));
    } else if (act == QLatin1String("rename")) {
        const QString renamed = mountPoint + QStringLiteral("/renamed.mp3");
        QTRY_COMPARE_WITH_TIMEOUT(
            namesIn(source), (QStringList { "renamed.mp3", "second.mp3" }), testsupport::kDesktopAnswerMs);
        QTRY_COMPARE_WITH_TIMEOUT(tips.size(), 3, testsupport::kDesktopAnswerMs);
        QCOMPARE(tips.at(2).at(1).toInt(), int(QHistoryListWgtEx::Renamed));
        QVERIFY(rowOf(list, renamed).isValid());
        QVERIFY(!rowOf(list, first).isValid());
        QCOMPARE(libraryfixtures::xpath(
                     QHistoryListWgtEx::libraryFilePath(), "count(//HISTORY_ITEM[@FilePath='" + renamed + "'])"),
            QStringLiteral("1"));
        QCOMPARE(libraryfixtures::mp3Title(source + QStringLiteral("/renamed.mp3")), QStringLiteral("Their title"));
    } else if (act == QLatin1String("export")) {
        // Not at all: once the folder answers a look again, no export started, none listed.
        QTRY_VERIFY_WITH_TIMEOUT(EntryFileLook::answers(first), testsupport::kDesktopAnswerMs);
        QVERIFY(EntryFileLook::instance()->stampWithin(first));
        QCOMPARE(list->tableModel()->rowCount(), 2);
        QVERIFY2(!answerer.seen.contains(QStringLiteral("progress")), qPrintable(answerer.seen.join('|')));
        QCOMPARE(namesIn(source), (QStringList { "first.mp3", "second.mp3" }));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(namesIn(source), QStringList { "second.mp3" }, testsupport::kDesktopAnswerMs);
        QTRY_VERIFY_WITH_TIMEOUT(textsHold(answerer.seen, QStringLiteral("is deleted")), testsupport::kDesktopAnswerMs);
        // The file not deleted stays listed; the one deleted does not.
        QVERIFY(rowOf(list, second).isValid());
        QVERIFY(!rowOf(list, first).isValid());
    }
    QVERIFY(QTest::qWaitFor([] { return !QApplication::activeModalWidget(); }, testsupport::kDesktopAnswerMs));
}

// The folder answers the look at the row and falls silent as the player opens the file: the window
// goes on, and the player's place says the folder does not answer instead of playing.
void tst_LibraryActsSilentFolder::playWaitsForTheFolderOnlyWithinItsBound()
{
    QFile::remove(QHistoryListWgtEx::libraryFilePath());
    const QString source = m_dir.filePath(QStringLiteral("source-play"));
    const QString mountPoint = m_dir.filePath(QStringLiteral("share-play"));
    QString why;
    if (!m_share.mount(source, mountPoint, 0, &why, { QStringLiteral("--stop-on-open"), QStringLiteral("played") }))
        QSKIP(qPrintable(why));
    const auto unmount = qScopeGuard([this] { m_share.unmount(); });
    QVERIFY(libraryfixtures::makeClip(source + QStringLiteral("/other.mkv")));
    // Named as listed only once the list has opened, so that no check of the list opens it.
    QVERIFY(libraryfixtures::makeClip(source + QStringLiteral("/waiting.mkv")));
    const QString other = mountPoint + QStringLiteral("/other.mkv");
    const QString played = mountPoint + QStringLiteral("/played.mkv");
    QVERIFY(libraryfixtures::writeLibrary(
        QHistoryListWgtEx::libraryFilePath(), { { other, "Video", 100 }, { played, "Video", 200 } }));
    QHistoryDlgEx dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(desktop::waitForShown(&dialog));
    dialog.selectFile(other);
    auto *player = dialog.findChild<QHistoryPlayWgt *>();
    QVERIFY(player);
    QTRY_VERIFY_WITH_TIMEOUT(player->isVisible(), testsupport::kDesktopAnswerMs);
    QVERIFY(QFile::rename(source + QStringLiteral("/waiting.mkv"), source + QStringLiteral("/played.mkv")));
    const std::optional<HistoryFileStamp> stamp = EntryFileLook::instance()->stampWithin(played);
    QVERIFY(stamp && stamp->exists);

    std::optional<testsupport::StoppedShare> stopped;
    stopped.emplace(m_share.daemon(), kStoppedAtMost, false);
    LoopWatch watch;
    watch.start();
    dialog.selectFile(played);
    const double held = watch.stop();
    qInfo("play: the window was held %.0f ms at most", held);
    QVERIFY2(held < 2.0 * QBasePlayWidget::kOpenWait.count(),
        qPrintable(QStringLiteral("the window was held %1 ms").arg(held)));
    QVERIFY(!EntryFileLook::answers(played));
    QVERIFY(player->isHidden());

    // The mirror stops again at every open of the file, so it is not shown playing here once the
    // folder answers; the other tests show the list looking again then.
}

QTEST_MAIN(tst_LibraryActsSilentFolder)
#include "tst_LibraryActsSilentFolder.moc"
