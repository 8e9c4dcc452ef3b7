// The preview player's edit settings on clips made by ffmpeg: the crop's clamp, fit and output
// size, the watermark store and read-back, the track choice, and the snapshot file.
#include "common/TestSupport.h"
#include "engine/nxc_player.h"
#include "media/LVPlayerClass.h"
#include "media/ui/LVPlayerManager.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Fixtures are made by ffmpeg while other tests load the machine.
constexpr int kFixtureTimeoutMs = 300000;

// Reads back from the engine one argument of the named operation, picked by its index. This lets
// the tests compare what the manager really passed on, and not just what its signals say. A player
// must be open.
double kept(LVPlayerManager *manager, const char *operation, int index)
{
    return nxc_player_kept_value(manager->player()->handle(), operation, index);
}

// Position and size are fractions of the frame, so the whole picture is 0, 0, 1, 1.
VEFrameRect rect(double x, double y, double w, double h)
{
    VEFrameRect r;
    r.x = x;
    r.y = y;
    r.width = w;
    r.height = h;
    return r;
}

} // namespace

// Gives edit settings to an LVPlayerManager and checks them at both ends: in the signal the
// manager sends and in the values the engine kept. Each test and each data row makes its own
// manager; the clips from initTestCase are shared. Settings are given after openMedia, since
// without a player there is nothing to pass them to.
class tst_PlayerManagerEdit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pushesTheCrop_data();
    void pushesTheCrop();
    void storesWatermarks();
    void choosesTracks_data();
    void choosesTracks();
    void savesTheFrameOnShow();

private:
    QString file(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

void tst_PlayerManagerEdit::initTestCase()
{
    // The spies below store these structures as signal arguments, which needs both types
    // registered first.
    qRegisterMetaType<VECropSettings>("VECropSettings");
    qRegisterMetaType<VEWatermarkSettings>("VEWatermarkSettings");
    QVERIFY(m_dir.isValid());
    // Written before the ffmpeg runs because the second of them reads it as an input.
    QVERIFY(testsupport::writeFile(file("words.srt"), "1\n00:00:00,000 --> 00:00:01,000\nHello\n"));
    // The first clip has the 16:9 picture the crop numbers are worked out for. The other two
    // differ in the subtitle stream, on which the track choice depends; the explicit maps put
    // picture, sound and subtitles into subtitled.mkv in that order.
    const QList<QStringList> makers {
        { "-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=5:duration=1", "-c:v", "libx264", "-preset", "ultrafast",
            file("wide.mp4") },
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=5:duration=1", "-f", "lavfi", "-i", "sine=duration=1", "-i",
            file("words.srt"), "-map", "0", "-map", "1", "-map", "2", "-c:v", "libx264", "-preset", "ultrafast", "-c:a",
            "aac", "-c:s", "srt", file("subtitled.mkv") },
        { "-f", "lavfi", "-i", "testsrc2=size=320x240:rate=5:duration=1", "-f", "lavfi", "-i", "sine=duration=1",
            "-c:v", "libx264", "-preset", "ultrafast", "-c:a", "aac", file("plain.mp4") },
    };
    for (const QStringList &args : makers) {
        // Reset for each clip, so that the success of one cannot hide a run of the next that
        // reports nothing.
        int code = -1;
        testsupport::runTool(
            "ffmpeg", QStringList { "-v", "error", "-nostdin", "-y" } + args, &code, kFixtureTimeoutMs);
        QCOMPARE(code, 0);
    }
}

void tst_PlayerManagerEdit::pushesTheCrop_data()
{
    QTest::addColumn<VECropSettings>("crop");
    QTest::addColumn<QSize>("requested"); // the size given to openMedia
    QTest::addColumn<QRectF>("rect1"); // as emitted
    QTest::addColumn<QRectF>("rect2");
    QTest::addColumn<QRectF>("lastRect"); // the last crop rectangle pushed
    QTest::addColumn<QSize>("lastSize"); // the last output size pushed
    QTest::addColumn<int>("lastFill"); // the last crop_op_172 flag

    VECropSettings plain;
    QTest::newRow("default") << plain << QSize(0, 0) << QRectF(0, 0, 1, 1) << QRectF(0, 0, 1, 1) << QRectF(0, 0, 1, 1)
                             << QSize(0, 0) << 1;
    VECropSettings wide;
    // 0.8 + 0.5 reaches past the right edge at 1, so the width is cut to 1 - 0.8 = 0.2 while the
    // left edge stays.
    wide.rect1 = rect(0.8, 0, 0.5, 1.0);
    QTest::newRow("clamped to the frame") << wide << QSize(0, 0) << QRectF(0.8, 0, 0.2, 1) << QRectF(0, 0, 1, 1)
                                          << QRectF(0.8, 0, 0.2, 1) << QSize(0, 0) << 1;
    VECropSettings turned;
    // A quarter turn swaps the sides of the output: 1280x720 is pushed as 720x1280.
    turned.rotation = 90;
    turned.mode = 2;
    turned.sizeWidth = 1280;
    turned.sizeHeight = 720;
    QTest::newRow("turned, mode 2") << turned << QSize(0, 0) << QRectF(0, 0, 1, 1) << QRectF(0, 0, 1, 1)
                                    << QRectF(0, 0, 1, 1) << QSize(720, 1280) << 0;
    VECropSettings custom;
    // A square out of 1920x1080 takes the full height and 1080 / 1920 = 0.5625 of the width; (1 -
    // 0.5625) / 2 = 0.21875 centres it. With custom set, rectangle 2 is the one that reaches the
    // engine last.
    custom.custom = 1;
    QTest::newRow("custom fitted to a square")
        << custom << QSize(1080, 1080) << QRectF(0, 0, 1, 1) << QRectF(0.21875, 0, 0.5625, 1)
        << QRectF(0.21875, 0, 0.5625, 1) << QSize(1080, 1080) << 0;
    // No requested size: the fit would divide by zero, so rectangle 2 stays as it came.
    VECropSettings unsized = custom;
    // Four different numbers that fit inside the frame, so a swapped or altered field would show.
    unsized.rect2 = rect(0.1, 0.2, 0.5, 0.4);
    QTest::newRow("custom without a size") << unsized << QSize(0, 0) << QRectF(0, 0, 1, 1) << QRectF(0.1, 0.2, 0.5, 0.4)
                                           << QRectF(0.1, 0.2, 0.5, 0.4) << QSize(0, 0) << 0;
}

void tst_PlayerManagerEdit::pushesTheCrop()
{
    QFETCH(VECropSettings, crop);
    QFETCH(QSize, requested);
    QFETCH(QRectF, rect1);
    QFETCH(QRectF, rect2);
    QFETCH(QRectF, lastRect);
    QFETCH(QSize, lastSize);
    QFETCH(int, lastFill);

    LVPlayerManager manager;
    QSignalSpy changed(&manager, &LVPlayerManager::emitCropAreaChange);
    manager.setCropSettings(crop); // no player yet: nothing at all
    QVERIFY(changed.isEmpty());
    // The requested size goes in with the file, before the crop, because the custom fit works from
    // it.
    QVERIFY(manager.openMedia(file("wide.mp4"), requested.width(), requested.height(), 3));
    manager.setCropSettings(crop);
    QCOMPARE(changed.count(), 1);
    // The signal carries the rectangles after the clamp and the fit, not as they were given.
    const VECropSettings sent = changed.first().first().value<VECropSettings>();
    auto asRect = [](const VEFrameRect &r) { return QRectF(r.x, r.y, r.width, r.height); };
    QCOMPARE(asRect(sent.rect1), rect1);
    QCOMPARE(asRect(sent.rect2), rect2);
    // Indexes 0 to 3 are the x, y, width and height of the last crop rectangle pushed.
    QCOMPARE(QRectF(kept(&manager, "set_crop_rect", 0), kept(&manager, "set_crop_rect", 1),
                 kept(&manager, "set_crop_rect", 2), kept(&manager, "set_crop_rect", 3)),
        lastRect);
    QCOMPARE(QSize(int(kept(&manager, "set_output_size", 0)), int(kept(&manager, "set_output_size", 1))), lastSize);
    QCOMPARE(int(kept(&manager, "crop_op_172", 0)), lastFill);
    // The second argument of this operation is the fill colour, which has to arrive unchanged in
    // each row.
    QCOMPARE(quint32(kept(&manager, "crop_op_172", 1)), crop.fillColor);
    // The rotation is passed on as it is, in addition to the swap of the output sides.
    QCOMPARE(int(kept(&manager, "set_rotation", 0)), crop.rotation);
}

void tst_PlayerManagerEdit::storesWatermarks()
{
    LVPlayerManager manager;
    QVERIFY(manager.openMedia(file("plain.mp4"), 0, 0, 3));
    QSignalSpy changed(&manager, &LVPlayerManager::emitWatermarkRectChange);
    VEWatermarkSettings watermark;
    watermark.text.text = "Sample";
    watermark.text.fontSize = 40;
    manager.setWatermark(watermark, -1, true); // a negative index neither stores nor emits
    QVERIFY(changed.isEmpty());
    manager.setWatermark(watermark, 0, true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().at(1).toInt(), 0);
    // The index given to setWatermark is also the layer selected in the engine.
    QCOMPARE(int(kept(&manager, "wm_select_layer", 0)), 0);
    // The font size arrives as given, without being scaled to the 320x240 picture.
    QCOMPARE(int(kept(&manager, "wm_op_752", 0)), 40);
    // Nothing but an empty image: its width and height read back as 0.
    const VEWatermarkSettings read = changed.first().first().value<VEWatermarkSettings>();
    QCOMPARE(read.image.width, 0.0);
    QCOMPARE(read.image.height, 0.0);
    // Changing a watermark sends the signal as well, and here it moves the selection from layer 0
    // to layer 2.
    manager.changeWatermark(watermark, 2, false);
    QCOMPARE(changed.count(), 2);
    QCOMPARE(int(kept(&manager, "wm_select_layer", 0)), 2);
}

void tst_PlayerManagerEdit::choosesTracks_data()
{
    QTest::addColumn<QString>("clip");
    QTest::addColumn<int>("subtitleMode");
    QTest::addColumn<int>("audio"); // the stream chosen, 99 for none
    QTest::addColumn<int>("subtitle");
    // Mode -1 beside a subtitle stream passes -1 on and leaves the index of 3 from the selection
    // unused.
    QTest::newRow("default, subtitled") << "subtitled.mkv" << -1 << 0 << -1;
    // Without subtitle streams the index from the selection goes through as it is, although the
    // clip has no such stream.
    QTest::newRow("default, no subtitles") << "plain.mp4" << -1 << 0 << 3;
    // The file is loaded only beside subtitle streams; then no stream is chosen.
    QTest::newRow("file, no subtitles") << "plain.mp4" << -3 << 0 << 3;
    // 99 is the value the test puts in beforehand, so finding it again means that no subtitle
    // stream was selected.
    QTest::newRow("file, subtitled") << "subtitled.mkv" << -3 << 0 << 99;
}

void tst_PlayerManagerEdit::choosesTracks()
{
    QFETCH(QString, clip);
    QFETCH(int, subtitleMode);
    QFETCH(int, audio);
    QFETCH(int, subtitle);
    LVPlayerManager manager;
    QVERIFY(manager.openMedia(file(clip), 0, 0, 3));
    nxc_player *handle = manager.player()->handle();
    // Both choices are first set to 99, which no selection here asks for, and the subtitle file is
    // cleared. A call that the manager leaves out can then be told from one that passes an
    // expected value.
    nxc_player_select_audio_stream(handle, 99);
    nxc_player_select_subtitle_stream(handle, 99);
    nxc_player_load_subtitle_file(handle, "");
    VEStreamSelection selection;
    selection.subtitleMode = subtitleMode;
    // 3 differs from both -1 and 99, so the result shows which path was taken.
    selection.subtitleIndex = 3;
    selection.subtitleFile = file("words.srt").toStdString();
    manager.applyTrackSelection(selection);
    QCOMPARE(int(kept(&manager, "select_audio_stream", 0)), audio);
    QCOMPARE(int(kept(&manager, "select_subtitle_stream", 0)), subtitle);
}

void tst_PlayerManagerEdit::savesTheFrameOnShow()
{
    LVPlayerManager manager;
    QVERIFY(!manager.saveSnapshot(file("none.png"), "PNG")); // no player
    QVERIFY(manager.openMedia(file("plain.mp4"), 0, 0, 3));
    const QString path = file("frame.png");
    // The save is tried again for up to five seconds, since a picture need not be ready right
    // after the open. The macro can evaluate the call more than once, so saving onto the path just
    // written has to succeed too.
    QTRY_VERIFY_WITH_TIMEOUT(manager.saveSnapshot(path, "PNG"), 5000);
    const QByteArray bytes = testsupport::readFile(path);
    // The signature shows that a PNG was written, whatever the file is called.
    QVERIFY(bytes.startsWith("\x89PNG"));
    QImage image;
    QVERIFY(image.loadFromData(bytes, "png"));
    // The clip was opened without a requested size, so the snapshot has the clip's own 320x240.
    QCOMPARE(image.size(), QSize(320, 240));
}

QTEST_MAIN(tst_PlayerManagerEdit)
#include "tst_PlayerManagerEdit.moc"
