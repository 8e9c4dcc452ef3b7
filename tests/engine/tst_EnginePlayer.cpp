// Engine players over clips made by ffmpeg, without windows or sound device: pictures arrive through
// the frame callback, the clock runs alone. Seeks and steps land on the expected picture times,
// playing reaches the end, levels come as WAVE-headed blocks, volumes multiply, bad input is refused.
#include "common/TestSupport.h"
#include "engine/nxc_player.h"
#include "engine/nxc_record.h"

#include <QTemporaryDir>

#include <atomic>
#include <cstring>

namespace {

// Each test opens a generated clip in a player of its own, drives it through the C interface and
// compares times, states and levels. initTestCase has to come first, since it writes the clips
// that open() finds by name in the shared temporary directory. Times are in microseconds
// throughout. Pictures are counted on the player's video thread in a Frames object, which the test
// thread reads through its atomics, while sound is fetched on the test thread by meanLevel and
// nextLevel, and each fetched block is handed back to the player.
constexpr int64_t kFrame = 40000; // 25 fps
constexpr int64_t kSecond = 1000000;

// A failed QVERIFY returns from the test function at once, so ownership by a smart pointer is what
// releases the player on those paths too.
struct PlayerFree {
    void operator()(nxc_player *player) const { nxc_player_release(player); }
};
using Player = std::unique_ptr<nxc_player, PlayerFree>;

// The pictures handed to the frame callback (on the player's video thread): how many, the last
// one's layout and time, and how many came with a time not after the one before.
struct Frames {
    std::atomic<int> count { 0 };
    std::atomic<int> format { -1 };
    // Starts below 0 so that a first picture at time 0 counts as later than the one before.
    std::atomic<int64_t> lastTime { -1 };
    std::atomic<int> notAfterTheLast { 0 };
    static void take(void *user, const nxc_frame *frame)
    {
        auto *frames = static_cast<Frames *>(user);
        const int64_t time = nxc_frame_get_time(frame);
        // An equal time counts as well as an earlier one, so a picture delivered twice is noticed.
        // The playing test sets the counter to 0 after its seek, which leaves out what opening and
        // seeking delivered.
        if (time <= frames->lastTime)
            frames->notAfterTheLast++;
        frames->lastTime = time;
        frames->count++;
        frames->format = nxc_frame_get_pixel_format(frame);
    }
};

uint32_t le32(const uint8_t *at)
{
    // Copying the bytes keeps the read valid at any alignment.
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

// Mean magnitude of the sound played since the last call; -1 without any.
double meanLevel(nxc_player *player)
{
    void *block = nxc_player_get_audio_data(player, 1);
    // -1 keeps "no block yet" apart from silence, whose mean is 0.
    if (!block)
        return -1;
    const auto *bytes = static_cast<const uint8_t *>(block);
    // In the 44-byte WAVE header the length of the sample data stands at byte 40, and the samples
    // follow at byte 44.
    const uint32_t length = le32(bytes + 40);
    const auto *values = reinterpret_cast<const int16_t *>(bytes + 44);
    double sum = 0;
    // The length is in bytes and a sample takes two, so a length of 8 gives 4 values, both
    // channels averaged together. No absolute value is taken here: the samples must arrive as
    // magnitudes, or a tone would average out near 0.
    for (uint32_t i = 0; i < length / 2; ++i)
        sum += values[i];
    nxc_player_release_audio_data(player, block);
    // An empty block also gives -1, which avoids a division by zero and makes nextLevel go on
    // polling.
    return length ? sum / (length / 2) : -1;
}

// The mean level of the next block to come, polled until the deadline; -1 when none came.
double nextLevel(nxc_player *player, int timeoutMs = 2000)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        const double level = meanLevel(player);
        // The deadline is looked at after the read, so even an expired one gets a single try.
        if (level >= 0 || deadline.hasExpired())
            return level;
        QTest::qWait(20);
    }
}

} // namespace

class tst_EnginePlayer : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once before the other slots and runs none of them if it fails.
    void initTestCase();
    void opensAtTheFirstPicture();
    void seeksLandOnThePictureOnShow_data();
    void seeksLandOnThePictureOnShow();
    void exactSeeksFarFromKeyFramesShowTheRightPicture();
    void stepsGoOnePictureEitherWay();
    void keyFrameSeeksBetweenBeginAndEnd();
    void playsToTheEndWithLevels();
    void pauseHoldsThePosition();
    void volumesMultiply();
    void grabsBmpImages();
    void copiesThePlayerAtItsPosition();
    void refusesBadInput();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    // Gives null when the clip is refused. The player keeps the address of frames for its
    // callback, so frames must outlive the player.
    Player open(const QString &name, Frames *frames = nullptr);

    QTemporaryDir m_dir;
};

void tst_EnginePlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(testsupport::toolExists("ffmpeg"));
    int code = -1;
    // 6 s of 640x480 at 25 fps, a key frame every 2 s, with a 1 kHz tone; and 3 s of tone alone.
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=640x480:rate=25:duration=6", "-f", "lavfi", "-i",
            "sine=frequency=1000:sample_rate=44100:duration=6", "-c:v", "libx264", "-g", "50", "-pix_fmt", "yuv420p",
            "-c:a", "aac", "-shortest", file("clip.mp4") },
        &code);
    QCOMPARE(code, 0);
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=44100:duration=3", "-c:a", "pcm_s16le",
            file("tone.wav") },
        &code);
    QCOMPARE(code, 0);
    // One key frame in 10 s, with B-pictures: seeks decode far from their key frame.
    testsupport::runTool("ffmpeg",
        { "-v", "error", "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=25:duration=10", "-c:v", "libx264", "-g",
            "250", "-bf", "3", "-pix_fmt", "yuv420p", file("longgop.mp4") },
        &code);
    QCOMPARE(code, 0);
    // The bytes begin with a box type where an MP4 has the box's four-byte size, and only filler
    // follows: 4008 bytes that hold no clip.
    QVERIFY(testsupport::writeFile(file("damaged.mp4"), QByteArray("ftypisom") + QByteArray(4000, '\x17')));
}

Player tst_EnginePlayer::open(const QString &name, Frames *frames)
{
    Player player(nxc_player_create(-1));
    // Set before opening, because opening already delivers the first picture, and
    // opensAtTheFirstPicture counts it.
    if (frames)
        nxc_player_set_video_callback(player.get(), Frames::take, frames);
    // The first two zeros are the frame's width and height, and 0 keeps the clip's own size. On a
    // refusal the smart pointer releases the player as the function returns.
    if (!nxc_player_open_path(player.get(), file(name).toUtf8().constData(), 0, 0, 0, 0))
        return nullptr;
    return player;
}

void tst_EnginePlayer::opensAtTheFirstPicture()
{
    // Declared before the player and so destroyed after it, which keeps the callback's target
    // alive until the player is released.
    Frames frames;
    Player player = open("clip.mp4", &frames);
    QVERIFY(player);
    QVERIFY(nxc_player_has_video(player.get()));
    QVERIFY(nxc_player_has_audio(player.get()));
    // The length is made signed before the subtraction, so that a clip slightly under 6 s gives a
    // small negative difference instead of wrapping round. The margin is needed as AAC sound comes
    // in frames of 1024 samples, which need not end with the last picture.
    QVERIFY(qAbs(int64_t(nxc_player_get_length(player.get())) - 6 * kSecond) < 100000);
    QCOMPARE(nxc_player_get_frame_width(player.get()), 640);
    QCOMPARE(nxc_player_get_frame_height(player.get()), 480);
    QCOMPARE(nxc_player_get_display_width(player.get()), 0); // square pixels
    QCOMPARE(nxc_player_get_frame_time(player.get()), uint64_t(0));
    QCOMPARE(nxc_player_get_state(player.get()), NXC_PLAYER_STOPPED);
    // A stopped player counts as paused too.
    QVERIFY(nxc_player_is_paused(player.get()));
    // Read without waiting: the first picture must have been delivered by the time the open
    // returns.
    QCOMPARE(frames.count.load(), 1);
    QCOMPARE(frames.format.load(), NXC_PIXEL_I420);

    Player forced(nxc_player_create(-1));
    // A size given at opening replaces the clip's 640x480, with no regard to its proportions.
    QVERIFY(nxc_player_open_path(forced.get(), file("clip.mp4").toUtf8().constData(), 320, 200, 0, 0));
    QCOMPARE(nxc_player_get_frame_width(forced.get()), 320);
    QCOMPARE(nxc_player_get_frame_height(forced.get()), 200);
}

void tst_EnginePlayer::seeksLandOnThePictureOnShow_data()
{
    QTest::addColumn<qint64>("target");
    QTest::addColumn<qint64>("shown");
    // The picture on show at t is the one whose 40 ms interval holds t.
    QTest::newRow("start") << qint64(0) << qint64(0);
    QTest::newRow("on a picture") << qint64(kSecond) << qint64(kSecond);
    // 2539999 is the last microsecond of picture 63, which begins at 63 * 40000 = 2520000; picture
    // 64 would begin at 2560000.
    QTest::newRow("inside one") << qint64(2500000 + 39999) << qint64(2520000);
    // 1999999 belongs to picture 49 at 1960000, the last one before the key frame at 2 s, so it
    // has to be decoded from the key frame at 0.
    QTest::newRow("just before a key frame") << qint64(2 * kSecond - 1) << qint64(2 * kSecond - kFrame);
    QTest::newRow("on a key frame") << qint64(4 * kSecond) << qint64(4 * kSecond);
    // The clip has 150 pictures, so the last begins at 149 * 40000 = 5960000 and is on show until
    // 6 s.
    QTest::newRow("the last picture") << qint64(5990000) << qint64(5960000);
}

void tst_EnginePlayer::seeksLandOnThePictureOnShow()
{
    QFETCH(qint64, target);
    QFETCH(qint64, shown);
    Player player = open("clip.mp4");
    QVERIFY(player);
    QVERIFY(nxc_player_seek(player.get(), uint64_t(target)));
    // The position keeps the exact target, while the frame time checked below is the start of the
    // picture on show.
    QCOMPARE(nxc_player_get_position(player.get()), uint64_t(target));
    QVERIFY(nxc_player_show_current_frame(player.get()));
    QCOMPARE(qint64(nxc_player_get_frame_time(player.get())), shown);
}

void tst_EnginePlayer::exactSeeksFarFromKeyFramesShowTheRightPicture()
{
    Player player = open("longgop.mp4");
    QVERIFY(player);
    // These are pictures 188, 249 (the last) and 101. The third lies behind the second, so the
    // decoder must start again from the only key frame, at 0.
    for (const int64_t target : { int64_t(7520000), int64_t(9960000), int64_t(4040000) }) {
        nxc_player_seek(player.get(), uint64_t(target));
        nxc_player_show_current_frame(player.get());
        QCOMPARE(int64_t(nxc_player_get_frame_time(player.get())), target);
        void *bmp = nxc_player_grab_frame(player.get(), 0, 0, 0);
        QVERIFY(bmp);
        // Decoding gives the QImage pixels of its own, so the grabbed block can be released right
        // after.
        const QImage ours = QImage::fromData(static_cast<const uchar *>(bmp), int(nxc_image_size(bmp)), "BMP")
                                .convertToFormat(QImage::Format_RGB32);
        nxc_player_release_frame(player.get(), bmp);
        const QString reference = file(QStringLiteral("ref%1.png").arg(target));
        int code = -1;
        // With -ss ahead of -i, ffmpeg decodes up to the given time and writes that one picture as
        // the reference. A right time stamp alone would not prove that the right picture was
        // decoded.
        testsupport::runTool("ffmpeg",
            { "-v", "error", "-y", "-ss", QString::number(target / 1e6, 'f', 3), "-i", file("longgop.mp4"), "-frames:v",
                "1", reference },
            &code);
        QCOMPARE(code, 0);
        const QImage theirs = QImage(reference).convertToFormat(QImage::Format_RGB32);
        // The loop below reads both images at the same coordinates, so their sizes must agree
        // first.
        QCOMPARE(ours.size(), theirs.size());
        double difference = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x)
                difference += qAbs(qGray(ours.pixel(x, y)) - qGray(theirs.pixel(x, y)));
        difference /= ours.width() * ours.height();
        // The mean grey difference per pixel may reach just under 4 of 255, which leaves room for
        // two separate colour conversions to round differently.
        QVERIFY2(difference < 4, qPrintable(QString("%1 at %2").arg(difference).arg(target)));
    }
}

void tst_EnginePlayer::stepsGoOnePictureEitherWay()
{
    Player player = open("clip.mp4");
    QVERIFY(player);
    nxc_player_seek(player.get(), uint64_t(kSecond));
    nxc_player_show_current_frame(player.get());
    // From 1000000 the steps go to 1040000 and 1080000, then back through 1040000 and 1000000 to
    // 960000, a picture before the one the seek landed on.
    const struct {
        int direction;
        int64_t expected;
    } steps[] = { { 1, kSecond + kFrame }, { 1, kSecond + 2 * kFrame }, { -1, kSecond + kFrame }, { -1, kSecond },
        { -1, kSecond - kFrame } };
    for (const auto &step : steps) {
        QVERIFY(nxc_player_step_frame(player.get(), step.direction));
        QCOMPARE(int64_t(nxc_player_get_frame_time(player.get())), step.expected);
        QCOMPARE(int64_t(nxc_player_get_position(player.get())), step.expected);
    }
    // Back from the first picture stays there.
    nxc_player_seek(player.get(), 0);
    nxc_player_show_current_frame(player.get());
    // The step still reports success although there is no earlier picture.
    QVERIFY(nxc_player_step_frame(player.get(), -1));
    QCOMPARE(nxc_player_get_frame_time(player.get()), uint64_t(0));
}

void tst_EnginePlayer::keyFrameSeeksBetweenBeginAndEnd()
{
    Player player = open("clip.mp4");
    QVERIFY(player);
    nxc_player_begin_async_seek(player.get(), 2000000);
    nxc_player_seek(player.get(), 3500000);
    nxc_player_show_current_frame(player.get());
    QCOMPARE(int64_t(nxc_player_get_frame_time(player.get())), 2 * kSecond); // the key frame before
    // Ending brings back exact seeking for the last target without another seek: 3500000 lies in
    // picture 87, which begins at 3480000.
    nxc_player_end_async_seek(player.get());
    nxc_player_show_current_frame(player.get());
    QCOMPARE(int64_t(nxc_player_get_frame_time(player.get())), 3480000);
}

void tst_EnginePlayer::playsToTheEndWithLevels()
{
    Frames frames;
    Player player = open("clip.mp4", &frames);
    QVERIFY(player);
    nxc_player_seek(player.get(), 4 * kSecond);
    // The seek's picture comes from the video thread; playing goes on from it.
    QTRY_COMPARE(frames.lastTime.load(), 4 * kSecond);
    const int beforePlay = frames.count;
    frames.notAfterTheLast = 0;
    QVERIFY(nxc_player_play(player.get()));
    QCOMPARE(nxc_player_get_state(player.get()), NXC_PLAYER_PLAYING);
    QVERIFY(nextLevel(player.get()) > 1000);
    QTRY_COMPARE_WITH_TIMEOUT(nxc_player_get_state(player.get()), NXC_PLAYER_ENDED, 5000);
    QVERIFY(nxc_player_is_ended(player.get()));
    QCOMPARE(nxc_player_get_position(player.get()), nxc_player_get_length(player.get()));
    // Each of the 49 pictures after the one on show is either shown or, when late, dropped; a
    // slow machine shows fewer, never none, and those it shows come in order.
    int64_t shown = -1;
    int64_t dropped = -1;
    QVERIFY(nxc_player_get_frame_counts(player.get(), &shown, &dropped));
    // At 4 s picture 100 is on show, so pictures 101 to 149 remain.
    QCOMPARE(shown + dropped, int64_t(49));
    QVERIFY(shown > 0);
    QCOMPARE(int64_t(frames.count - beforePlay), shown);
    QCOMPARE(frames.notAfterTheLast.load(), 0);
    // The upper bound is the last picture's time, 5960000. Equality is not asked for, as that
    // picture may itself be dropped.
    QVERIFY(frames.lastTime > 4 * kSecond && frames.lastTime <= 6 * kSecond - kFrame);
    // Playing again starts from the beginning.
    nxc_player_stop(player.get());
    QCOMPARE(nxc_player_get_state(player.get()), NXC_PLAYER_STOPPED);
    QCOMPARE(nxc_player_get_position(player.get()), uint64_t(0));

    Player tone = open("tone.wav");
    QVERIFY(tone);
    QVERIFY(!nxc_player_has_video(tone.get()));
    nxc_player_play(tone.get());
    void *block = nullptr;
    QDeadlineTimer deadline(2000);
    // Polls until a block comes; the test then holds it and must give it back, as it does at the
    // end.
    while (!(block = nxc_player_get_audio_data(tone.get(), 1)) && !deadline.hasExpired())
        QTest::qWait(20);
    QVERIFY(block);
    const auto *bytes = static_cast<const uint8_t *>(block);
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(bytes), 4), QByteArray("RIFF"));
    QCOMPARE(le32(bytes + 24), 44100u);
    QVERIFY(le32(bytes + 40) > 0);
    // ffmpeg's sine source is mono, yet the blocks hold two channels of two bytes each, so a whole
    // number of sample frames is a multiple of 4.
    QCOMPARE(le32(bytes + 40) % 4, 0u); // stereo 16-bit
    for (uint32_t i = 0; i < le32(bytes + 40) / 2; ++i)
        QVERIFY(reinterpret_cast<const int16_t *>(bytes + 44)[i] >= 0);
    nxc_player_release_audio_data(tone.get(), block);
}

void tst_EnginePlayer::pauseHoldsThePosition()
{
    Player player = open("clip.mp4");
    QVERIFY(player);
    nxc_player_play(player.get());
    QTRY_VERIFY_WITH_TIMEOUT(nxc_player_get_position(player.get()) > 300000, 15000);
    nxc_player_pause(player.get());
    QCOMPARE(nxc_player_get_state(player.get()), NXC_PLAYER_PAUSED);
    const uint64_t held = nxc_player_get_position(player.get());
    QElapsedTimer timer;
    timer.start();
    // Events go on being handled for 300 ms, so a clock still running would move the position away
    // from the held value.
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    QCOMPARE(nxc_player_get_position(player.get()), held);
    nxc_player_play(player.get());
    QTRY_VERIFY_WITH_TIMEOUT(nxc_player_get_position(player.get()) > held + 100000, 15000);
}

void tst_EnginePlayer::volumesMultiply()
{
    Player player = open("tone.wav");
    QVERIFY(player);
    nxc_player_play(player.get());
    QVERIFY(nextLevel(player.get()) > 0);
    // The first level only shows that sound has begun; this later block is the reference for the
    // ratios below.
    const double loud = nextLevel(player.get());
    QVERIFY(loud > 1000);
    // Two volumes of 50 per cent give 0.5 * 0.5 = 0.25 of the loud level. Were only one of them
    // applied, the ratio would be 0.5 and miss the margin of 0.03.
    nxc_player_set_volume(player.get(), 50);
    nxc_player_set_renderer_volume(player.get(), 50);
    // Sound decoded before the change still comes for a moment; then the level is a quarter.
    QDeadlineTimer deadline(2000);
    double quiet = nextLevel(player.get());
    while (qAbs(quiet / loud - 0.25) >= 0.03 && !deadline.hasExpired())
        quiet = nextLevel(player.get());
    QVERIFY2(qAbs(quiet / loud - 0.25) < 0.03, qPrintable(QString("%1 / %2").arg(quiet).arg(loud)));
    QVERIFY(qAbs(nextLevel(player.get()) / loud - 0.25) < 0.03); // and stays there
}

void tst_EnginePlayer::grabsBmpImages()
{
    Player player = open("clip.mp4");
    QVERIFY(player);
    for (const QSize size : { QSize(0, 0), QSize(320, 240) }) {
        void *image = nxc_player_grab_frame(player.get(), size.width(), size.height(), 0);
        QVERIFY(image);
        const QSize expected = size.isEmpty() ? QSize(640, 480) : size;
        // A BMP has 54 bytes of headers, then four bytes a pixel and so no row padding: 1228854
        // bytes at 640x480 and 307254 at 320x240.
        QCOMPARE(nxc_image_size(image), uint32_t(54 + expected.width() * expected.height() * 4));
        const QImage decoded = QImage::fromData(static_cast<const uchar *>(image), int(nxc_image_size(image)), "BMP");
        QCOMPARE(decoded.size(), expected);
        QVERIFY(nxc_player_release_frame(player.get(), image));
    }
}

void tst_EnginePlayer::copiesThePlayerAtItsPosition()
{
    Player player = open("clip.mp4");
    QVERIFY(player);
    nxc_player_seek(player.get(), 3 * kSecond);
    // The call returns a separate player, which the test owns and releases like the first. The
    // original has been told to seek but not to show a picture, and the copy must still stand at 3
    // s.
    Player copy(nxc_player_op_1038(player.get()));
    QVERIFY(copy);
    QVERIFY(copy.get() != player.get());
    QCOMPARE(int64_t(nxc_player_get_frame_time(copy.get())), 3 * kSecond);
    QCOMPARE(nxc_player_op_1038(nullptr), nullptr);
}

void tst_EnginePlayer::refusesBadInput()
{
    QVERIFY(!open("missing.mp4"));
    QVERIFY(!open("damaged.mp4"));
    // A player with nothing opened must answer with zeros and nulls; the calls on a null player
    // below must do so as well.
    Player empty(nxc_player_create(-1));
    QCOMPARE(nxc_player_play(empty.get()), 0);
    QCOMPARE(nxc_player_get_length(empty.get()), uint64_t(0));
    QCOMPARE(nxc_player_grab_frame(empty.get(), 0, 0, 0), nullptr);
    QCOMPARE(nxc_player_get_state(nullptr), NXC_PLAYER_STOPPED);
    QCOMPARE(nxc_player_step_frame(nullptr, 1), 0);
    QCOMPARE(nxc_player_op_624(empty.get(), 7), 1); // every option is accepted
    QCOMPARE(nxc_player_wm_op_341(nullptr, 1), 0);
    // The smart pointer never passes null to its deleter, so this call is the one that tries it;
    // returning from it is the whole check.
    nxc_player_release(nullptr);
}

// Makes a QCoreApplication, which gives the waits their event loop without needing a display.
QTEST_GUILESS_MAIN(tst_EnginePlayer)
#include "tst_EnginePlayer.moc"
