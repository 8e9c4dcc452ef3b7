// The tags of a sound file whose folder does not answer when the library opens (a share whose
// server is gone: the project's FUSE mirror with its daemon stopped): the tag dialog is not offered
// while the folder is silent and the user is told why; once the folder answers the dialog shows the
// file's tags as they are when it opens (another program may have changed them meanwhile), and its
// OK after one field changed leaves every other tag and the cover in the file, as mutagen reads them.
#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "edit/QVideoEditingSettings.h"
#include "library/ui/QAudioID3TagDlg.h"
#include "library/ui/QHistoryDlgEx.h"
#include "library/ui/QHistoryListWgtEx.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"

#include "LibraryFixtures.h"
#include "common/DesktopDriver.h"
#include "common/MirroredShare.h"
#include "edit/TagTestSupport.h"

#include <QApplication>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

namespace {

// What came up over the library after a press of its tag button: the tag form with the texts it
// shows, or a box with its text; closed again either way. Answered from a timer: the modal window
// runs its own event loop inside the press.
struct TagAnswer {
    bool form = false;
    QString title;
    QString artist;
    QString box;
};

TagAnswer pressTagButton(QHistoryDlgEx &dialog)
{
    TagAnswer answer;
    bool answered = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || modal == &dialog || !desktop::waitForShown(modal))
            return;
        poll.stop();
        if (auto *form = qobject_cast<QAudioID3TagDlg *>(modal)) {
            answer.form = true;
            answer.title = form->tagWidget()->titleEdit()->text();
            answer.artist = form->findChild<QLVLineEdit *>(QStringLiteral("m_editArtist"))->text();
            form->reject();
        } else if (auto *box = qobject_cast<QLVMessageBox *>(modal)) {
            answer.box = box->text();
            box->close();
        }
        answered = true;
    });
    poll.start();
    auto *button = dialog.findChild<QLVBaseButton *>(QStringLiteral("m_btnTag"));
    if (!button || !desktop::waitForShown(button) || !desktop::click(desktop::centreOnScreen(button))
        || !QTest::qWaitFor(
            [&] { return answered && !QApplication::activeModalWidget(); }, testsupport::kDesktopAnswerMs))
        answer.box += QStringLiteral(" (no window came up and went after the press)");
    return answer;
}

} // namespace

class tst_HistoryTagsSilentFolder : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void tagsWaitForTheFolderAndKeepWhatWasNotEdited_data();
    void tagsWaitForTheFolderAndKeepWhatWasNotEdited();

private:
    QTemporaryDir m_dir;
    testsupport::MirroredShare m_share;
    QProjectSetting *m_settings = nullptr;
};

void tst_HistoryTagsSilentFolder::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "ffmpeg", "xdotool" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs ffmpeg and xdotool");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    m_settings = new QProjectSetting;
    m_settings->useDefaultPath();
    CSettingHolder::instance()->setProjectSetting(m_settings);
    QVERIFY(tagtest::startTagTest(m_dir));
    QVERIFY(testsupport::writeFile(m_dir.filePath(QStringLiteral("cover.png")), tagtest::pictureBytes()));
}

void tst_HistoryTagsSilentFolder::tagsWaitForTheFolderAndKeepWhatWasNotEdited_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QStringList>("codec");
    QTest::newRow("MP3") << "mp3" << QStringList { "-c:a", "libmp3lame" };
    QTest::newRow("M4A") << "m4a" << QStringList { "-c:a", "aac" };
    QTest::newRow("OGG") << "ogg" << QStringList { "-c:a", "libvorbis" };
}

void tst_HistoryTagsSilentFolder::tagsWaitForTheFolderAndKeepWhatWasNotEdited()
{
    QFETCH(QString, family);
    QFETCH(QStringList, codec);
    QFile::remove(QHistoryListWgtEx::libraryFilePath());
    const QString source = m_dir.filePath(QStringLiteral("source-") + family);
    const QString mountPoint = m_dir.filePath(QStringLiteral("share-") + family);
    QString why;
    if (!m_share.mount(source, mountPoint, 0, &why))
        QSKIP(qPrintable(why));
    const auto unmount = qScopeGuard([this] { m_share.unmount(); });
    // Made and tagged by other programs on the share's own disk.
    const QString own = source + QStringLiteral("/song.") + family;
    QVERIFY(libraryfixtures::ffmpeg(
        QStringList { "-f", "lavfi", "-i", "sine=frequency=440:duration=1", "-map_metadata", "-1" } + codec
        + QStringList { own }));
    tagtest::probe(QStringLiteral("write-tagged"), own, m_dir.filePath(QStringLiteral("cover.png")));
    const QJsonObject before = tagtest::probe(QStringLiteral("kinds"), own, family);
    QVERIFY2(
        before.value("1").toString() == QLatin1String("Their artist") && before.contains("9") && before.contains("8"),
        QJsonDocument(before).toJson().constData());
    const QString song = mountPoint + QStringLiteral("/song.") + family;
    QVERIFY(libraryfixtures::writeLibrary(QHistoryListWgtEx::libraryFilePath(), { { song, "Audio", 100 } }));

    const pid_t daemon = m_share.daemon();
    const auto resumed = qScopeGuard([daemon] { ::kill(daemon, SIGCONT); });
    ::kill(daemon, SIGSTOP);
    QHistoryDlgEx dialog;
    dialog.move(100, 100);
    dialog.show();
    QVERIFY(desktop::waitForShown(&dialog));
    dialog.selectFile(song);
    QVERIFY(dialog.findChild<QLVBaseButton *>(QStringLiteral("m_btnTag"))->isEnabled());

    // While the folder is silent: no form of empty fields, a box that says why.
    const TagAnswer silent = pressTagButton(dialog);
    QVERIFY2(!silent.form,
        qPrintable(QStringLiteral("the tag form opened on tags never read (title \"%1\")").arg(silent.title)));
    QVERIFY2(silent.box.contains(QStringLiteral("does not answer"))
            && silent.box.contains(QDir::toNativeSeparators(mountPoint)),
        qPrintable(silent.box));

    // Once it answers, the file's tags are read, off the window, and the form shows them.
    ::kill(daemon, SIGCONT);
    QHistoryListWgtEx *list = dialog.historyList();
    QVERIFY(QTest::qWaitFor(
        [list] {
            VEAudioTagInfo tags;
            if (QVideoEditingSettings *settings = list->playingEditSettings())
                settings->getAudioTagInfo(tags);
            return tags.title == "Their title";
        },
        testsupport::kDesktopAnswerMs));
    const TagAnswer answered = pressTagButton(dialog);
    QVERIFY2(answered.form, qPrintable(answered.box));
    QCOMPARE(answered.title, QStringLiteral("Their title"));
    QCOMPARE(answered.artist, QStringLiteral("Their artist"));

    // Another program changes the artist while the library is open: the form shows the file's
    // artist as it is now, and the save keeps it.
    tagtest::probe(QStringLiteral("write-artist"), own, QStringLiteral("Their new artist"));
    const QJsonObject changed = tagtest::probe(QStringLiteral("kinds"), own, family);
    QCOMPARE(changed.value("1").toString(), QStringLiteral("Their new artist"));
    const TagAnswer again = pressTagButton(dialog);
    QVERIFY2(again.form, qPrintable(again.box));
    QCOMPARE(again.artist, QStringLiteral("Their new artist"));

    // One field changed and OK: that field alone changes in the file.
    auto *button = dialog.findChild<QLVBaseButton *>(QStringLiteral("m_btnTag"));
    bool typed = false;
    QTimer type;
    type.setInterval(20);
    QObject::connect(&type, &QTimer::timeout, [&] {
        auto *form = qobject_cast<QAudioID3TagDlg *>(QApplication::activeModalWidget());
        if (!form || !desktop::waitForShown(form))
            return;
        type.stop();
        QLVLineEdit *title = form->tagWidget()->titleEdit();
        typed = desktop::click(desktop::centreOnScreen(title)) && desktop::pressKeys(QStringLiteral("ctrl+a"))
            && desktop::typeText(QStringLiteral("Our title"))
            && QTest::qWaitFor(
                [title] { return title->text() == QLatin1String("Our title"); }, testsupport::kDesktopAnswerMs)
            && desktop::click(desktop::centreOnScreen(form->okButton()));
    });
    type.start();
    QVERIFY(desktop::click(desktop::centreOnScreen(button)));
    QTRY_VERIFY_WITH_TIMEOUT(typed && !QApplication::activeModalWidget(), 2 * testsupport::kDesktopAnswerMs);
    QJsonObject expected = changed;
    expected.insert(QStringLiteral("0"), QStringLiteral("Our title"));
    QCOMPARE(
        QJsonDocument(tagtest::probe(QStringLiteral("kinds"), own, family)).toJson(), QJsonDocument(expected).toJson());
    QCOMPARE(tagtest::decodeErrors(own), QByteArray());
}

QTEST_MAIN(tst_HistoryTagsSilentFolder)
#include "tst_HistoryTagsSilentFolder.moc"
