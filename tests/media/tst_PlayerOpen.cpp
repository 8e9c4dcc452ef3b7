// The media-open object and the player handle wrapper: a file becomes an opened player or nothing,
// sizes reach the engine unchanged, and the wrapper is safe without a handle.
#include "common/TestSupport.h"
#include "media/LVPlayerClass.h"
#include "media/QPlayerOpenThread.h"

#include <QTemporaryDir>

// Opens media two ways and checks what each leaves behind: QPlayerOpenThread::openMedia hands back
// a bare player that the test must release itself, while LVPlayerClass keeps its player inside and
// replaces or closes it on request. The tests share one 320x240 clip, encoded into m_dir by
// initTestCase, which Qt Test runs first. The wrapper has to be given a player by create() before
// open() can succeed.
class tst_PlayerOpen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void opensFilesIntoPlayers();
    void wrapperIsSafeWithoutAHandle();
    void wrapperReplacesItsPlayer();

private:
    QTemporaryDir m_dir;
};

void tst_PlayerOpen::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // Starts as a failure value, so a run that never reports an exit code cannot pass the
    // comparison with 0.
    int code = -1;
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=1", "-c:v", "libx264",
            m_dir.filePath("clip.mp4") },
        &code);
    QCOMPARE(code, 0);
}

void tst_PlayerOpen::opensFilesIntoPlayers()
{
    QPlayerOpenThread opener;
    QCOMPARE(opener.openMedia(m_dir.filePath("missing.mp4"), 0, 0, 0), nullptr);
    QCOMPARE(opener.openMedia(QString(), 0, 0, 0), nullptr);
    nxc_player *native = opener.openMedia(m_dir.filePath("clip.mp4"), 0, 0, 0);
    QVERIFY(native);
    QCOMPARE(nxc_player_get_frame_width(native), 320);
    QCOMPARE(nxc_player_get_frame_height(native), 240);
    nxc_player_release(native);
    // The last two arguments replace the clip's own size: the 4:3 clip reports 640x360, so its
    // shape is not kept.
    nxc_player *forced = opener.openMedia(m_dir.filePath("clip.mp4"), 0, 640, 360);
    QVERIFY(forced);
    QCOMPARE(nxc_player_get_frame_width(forced), 640);
    QCOMPARE(nxc_player_get_frame_height(forced), 360);
    nxc_player_release(forced);
}

void tst_PlayerOpen::wrapperIsSafeWithoutAHandle()
{
    // create() is not called here, so each call below has to answer with false, zero or null.
    LVPlayerClass player;
    QVERIFY(!player.isValid());
    QVERIFY(!player.play());
    QVERIFY(!player.setVolume(50));
    QVERIFY(!player.wmOp341(1));
    QVERIFY(!player.setCropRect(0, 0, 1, 1));
    QCOMPARE(player.getLength(), quint64(0));
    QCOMPARE(player.wmGetTextX(), 0.0);
    QCOMPARE(player.grabFrame(0, 0, 0), nullptr);
    QCOMPARE(player.videoSize(), QSize(0, 0));
    // The same clip opens in the next test, so this refusal comes from the absent player and not
    // from the file.
    QVERIFY(!player.open(m_dir.filePath("clip.mp4").toUtf8().constData(), 0, 0, 0, 0, 0));
    QVERIFY(!player.hasMedia());
}

void tst_PlayerOpen::wrapperReplacesItsPlayer()
{
    LVPlayerClass player;
    player.create(true);
    const nxc_player *first = player.handle();
    QVERIFY(first);
    QVERIFY(player.open(m_dir.filePath("clip.mp4").toUtf8().constData(), 0, 0, 0, 0, 0));
    QVERIFY(player.isOpened());
    QVERIFY(player.hasMedia());
    QCOMPARE(player.videoSize(), QSize(320, 240)); // width first
    // X and Y differ, so a swapped pair would read back as 0.25.
    QVERIFY(player.wmSetTextPosition(0.25, 0.5));
    QCOMPARE(player.wmGetTextY(), 0.5);
    // Called without close() first: the wrapper ends up with a new, valid player that has nothing
    // open.
    player.create(false);
    QVERIFY(player.isValid());
    QVERIFY(!player.hasMedia()); // the old player went with its media
    // A key goes through a source descriptor; a path the engine cannot use opens nothing.
    QVERIFY(player.open(m_dir.filePath("clip.mp4").toUtf8().constData(), 0, 0, 0, 0, 7));
    QVERIFY(!player.open("", 0, 0, 0, 0, 7));
    // The failed open also ends the opened state left by the successful call before it.
    QVERIFY(!player.isOpened());
    player.close();
    QVERIFY(!player.isValid());
}

QTEST_GUILESS_MAIN(tst_PlayerOpen)
#include "tst_PlayerOpen.moc"
