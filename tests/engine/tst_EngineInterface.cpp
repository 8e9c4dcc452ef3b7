// The engine's C interface on its own: handle and argument checks, the codec and container table,
// frames, audio conversion for meters, tracks and blobs.
#include "EngineTestSupport.h"
#include "engine/CodecTable.h"
#include "engine/Handles.h"

#include <QSet>

#include <cstdlib>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

using namespace enginetest;

// Calls the engine's C functions and its codec and container tables directly and checks what they
// return, above all for wrong input. Refusals show as 0, a null pointer or the idle state, so the
// tests compare exact return values. Each test builds and releases its own handles, and the two
// data-driven ones take their rows from the matching _data slot. Only the last test opens a
// recording, a WAV file timed by a clock the test sets by hand, so that its times can be compared
// exactly.
class tst_EngineInterface : public QObject {
    Q_OBJECT

private slots:
    void refusesMissingAndForeignHandles();
    void checksArguments();
    void translatesCodecIdsThroughTheTable_data();
    void translatesCodecIdsThroughTheTable();
    void everyTableRowHasAnEncoderAndMuxer();
    void findsContainersByCatalogueAndMuxerName();
    void convertsAudioToSamplesAndMagnitudes_data();
    void convertsAudioToSamplesAndMagnitudes();
    void keepsFramePlanesWithoutCopying();
    void blobsAndBmpSizes();
    void recorderStateAndTimeFollowTheClock();
};

void tst_EngineInterface::refusesMissingAndForeignHandles()
{
    QCOMPARE(nxc_recorder_open(nullptr, nullptr, "mp4", nullptr), 0);
    QCOMPARE(nxc_recorder_get_state(nullptr), NXC_STATE_IDLE);
    QCOMPARE(nxc_recorder_get_time(nullptr), int64_t(0));
    QCOMPARE(nxc_recorder_push_video_frame(nullptr, nullptr), 0);
    QVERIFY(!nxc_recorder_get_wave_buffer(nullptr, 1));
    QCOMPARE(nxc_params_set_video_codec(nullptr, 28), 0);
    QCOMPARE(nxc_frame_set_time(nullptr, 1), 0);
    QCOMPARE(nxc_track_push_frame(nullptr, nullptr), 0);
    QCOMPARE(nxc_event_get_time(nullptr), int64_t(0));
    QCOMPARE(nxc_blob_size(nullptr), 0u);
    // The releasing functions return nothing, so the check is that a null handle passes through
    // them.
    nxc_source_release(nullptr);
    nxc_recorder_destroy(nullptr);

    // A handle of one kind passed where another is expected is refused, not misread.
    nxc_params *params = nxc_params_create();
    nxc_frame *frame = nxc_frame_create();
    QCOMPARE(nxc_frame_set_time(reinterpret_cast<nxc_frame *>(params), 5), 0);
    QCOMPARE(nxc_params_set_video_codec(reinterpret_cast<nxc_params *>(frame), 28), 0);
    nxc_recorder *recorder = nxc_recorder_create(-1);
    nxc_source *desc = nxc_source_create_from_path("/tmp/never.mp4", 1);
    // Each of these two opens has just one wrong argument, first the source and then the params,
    // so each check is proved on its own.
    QCOMPARE(nxc_recorder_open(recorder, reinterpret_cast<nxc_source *>(params), "mp4", params), 0);
    QCOMPARE(nxc_recorder_open(recorder, desc, "mp4", reinterpret_cast<nxc_params *>(frame)), 0);
    // Pushing into a recorder that is not recording fails without effect.
    QCOMPARE(nxc_recorder_push_video_frame(recorder, frame), 0);
    QCOMPARE(nxc_recorder_stop(recorder), 0);
    QCOMPARE(nxc_recorder_close(recorder), 0);
    // The numbered option is kept as given and refused on a foreign handle.
    QCOMPARE(nxc_recorder_get_option(recorder), 0);
    QCOMPARE(nxc_recorder_set_option(recorder, 2), 1);
    QCOMPARE(nxc_recorder_get_option(recorder), 2);
    QCOMPARE(nxc_recorder_set_option(reinterpret_cast<nxc_recorder *>(params), 2), 0);
    QCOMPARE(nxc_recorder_get_option(nullptr), 0);
    // No write failed in a recorder that never recorded; a foreign handle has none either.
    QCOMPARE(nxc_recorder_get_write_error(recorder), 0);
    QCOMPARE(nxc_recorder_get_write_error(reinterpret_cast<nxc_recorder *>(params)), 0);
    QCOMPARE(nxc_recorder_remove_leftovers(nullptr), 0);
    nxc_source_release(desc);
    nxc_recorder_destroy(recorder);
    nxc_frame_release(frame);
    nxc_params_release(params);

    // A released handle is refused even when its memory already holds something that looks like
    // a live handle of its kind: the allocator hands the newest free block of a size out again
    // at once, here filled with the words of a frame 1234 pixels wide.
    nxc_frame *stale = nxc_frame_create();
    // Gives the frame a real width first, so that the 0 expected after the release cannot be that
    // of a frame never sized.
    QVERIFY(nxc_frame_set_video_size(stale, 64, 48));
    nxc_frame_release(stale);
    // Asks for the size of the handle just released, with no allocation between, since another one
    // could take the block first.
    void *reused = std::malloc(sizeof(nxc_frame));
    const bool sameBlock = reused == static_cast<void *>(stale);
    if (sameBlock) {
        auto *words = static_cast<uint32_t *>(reused);
        // All words but the first become 1234. Wherever the width lies among them, a getter that
        // read the block would return 1234 instead of 0.
        for (size_t i = 0; i < sizeof(nxc_frame) / sizeof(uint32_t); ++i)
            words[i] = i == 0 ? 0x4E584634u : 1234u;
        QCOMPARE(nxc_frame_get_width(stale), 0);
        QCOMPARE(nxc_frame_set_time(stale, 5), 0);
        QCOMPARE(nxc_frame_get_time(stale), int64_t(0));
    }
    // The block now belongs to the malloc above, so it goes back through free and not through
    // nxc_frame_release.
    std::free(reused);
    // A released handle whose block was not reused is refused as well.
    nxc_params *released = nxc_params_create();
    nxc_params_release(released);
    QCOMPARE(nxc_params_set_video_codec(released, 28), 0);
    // A second release of the same handle has to be ignored, not free the block again.
    nxc_params_release(released);
    if (!sameBlock)
        qInfo("the allocator kept the released block (a sanitizer's quarantine): the reuse case did not run");
}

void tst_EngineInterface::checksArguments()
{
    nxc_frame *frame = nxc_frame_create();
    QCOMPARE(nxc_frame_set_pixel_format(frame, 3), 0);
    // The accepted call between the refused ones shows that the setter does not simply refuse
    // everything.
    QCOMPARE(nxc_frame_set_pixel_format(frame, NXC_PIXEL_BGRA), 1);
    QCOMPARE(nxc_frame_set_video_size(frame, 0, 10), 0);
    QCOMPARE(nxc_frame_set_video_size(frame, -4, 10), 0);
    // Plane index 4 is out of range; the index is refused even with a null plane and a stride of
    // 0.
    QCOMPARE(nxc_frame_set_plane(frame, 4, nullptr, 0), 0);
    QCOMPARE(nxc_frame_set_sample_format(frame, 5), 0);
    QCOMPARE(nxc_frame_set_channels(frame, 0), 0);
    QCOMPARE(nxc_frame_set_audio_data(frame, nullptr, 10), 0);
    nxc_frame_release(frame);

    nxc_params *params = nxc_params_create();
    // A rate of 30 over 0 has no value, so the zero is refused when set rather than when the rate
    // is used.
    QCOMPARE(nxc_params_set_frame_rate(params, 30, 0), 0);
    QCOMPARE(nxc_params_set_audio_channels(params, 0), 0);
    QCOMPARE(nxc_params_set_audio_sample_rate(params, 10), 0);
    QCOMPARE(nxc_params_set_metadata(params, nullptr, "x"), 0);
    // The key decides what the value must be: text for title, a blob handle for cover_image. That
    // is why the same function refuses the params handle on the next line.
    QCOMPARE(nxc_params_set_metadata(params, "title", "Recording"), 1);
    QCOMPARE(nxc_params_set_metadata(params, "cover_image", params), 0); // not a blob
    QCOMPARE(nxc_params_op_955(params, 1), 1);
    QCOMPARE(nxc_params_set_overlay_scale(params, 0.0, 1.0), 0);
    nxc_params_release(params);

    // The creating functions report bad arguments with a null handle, so there is nothing to
    // release here.
    QVERIFY(!nxc_source_create_from_path(nullptr, 1));
    QVERIFY(!nxc_source_create_from_path("", 1));
    QVERIFY(!nxc_source_create_from_memory(nullptr, 10, 1));
    QVERIFY(!nxc_track_create(3));
}

void tst_EngineInterface::translatesCodecIdsThroughTheTable_data()
{
    // The column type has to match both the u suffix of the values and the QFETCH(uint) that reads
    // them; QtTest stops on a mismatch.
    QTest::addColumn<uint>("id");
    QTest::addColumn<QString>("encoder");
    QTest::newRow("H.264 (28, FFmpeg's own number differs)") << 0x1Cu << "libx264";
    QTest::newRow("HEVC") << 0x48323635u << "libx265";
    QTest::newRow("Motion JPEG and JPEG share 0x8") << 0x8u << "mjpeg";
    QTest::newRow("ProRes tags share 0x95") << 0x95u << "prores_ks";
    QTest::newRow("PCM and APE share 0x10000") << 0x10000u << "pcm_s16le";
    QTest::newRow("AAC") << 0x15002u << "aac";
    QTest::newRow("Vorbis") << 0x15005u << "libvorbis";
    QTest::newRow("WMA9 written as WMA2") << 0x15026u << "wmav2";
}

void tst_EngineInterface::translatesCodecIdsThroughTheTable()
{
    QFETCH(uint, id);
    QFETCH(QString, encoder);
    const nxc::CodecChoice *row = nxc::findCodec(id);
    // Checked before use: QVERIFY leaves the test when the row is null, so the next line cannot
    // dereference it.
    QVERIFY(row);
    // The first entry is the preferred encoder; a row may list others after it.
    QCOMPARE(QString(row->encoders[0]), encoder);
    QVERIFY(!nxc::findCodec(0xDEAD));
}

void tst_EngineInterface::everyTableRowHasAnEncoderAndMuxer()
{
    // AMR needs encoders Debian's FFmpeg leaves out; every other row must be writable here.
    const QSet<uint> missingHere = { 0x12000u, 0x12001u };
    int count = 0;
    const nxc::CodecChoice *codecs = nxc::codecTable(&count);
    QSet<uint> ids;
    for (int i = 0; i < count; ++i) {
        // A lookup by id returns one row, so a second row with the same id could never be reached.
        QVERIFY2(!ids.contains(codecs[i].id), codecs[i].name);
        ids.insert(codecs[i].id);
        // The skip comes after the id is noted, so the rows without an encoder here still count in
        // the search for duplicates.
        if (missingHere.contains(codecs[i].id))
            continue;
        bool found = false;
        // One encoder present in this FFmpeg is enough for a row. Unused places in the list are
        // null and passed over.
        for (const char *name : codecs[i].encoders)
            found = found || (name && avcodec_find_encoder_by_name(name));
        QVERIFY2(found, codecs[i].name);
    }
    // Reuses count, which now holds the number of containers. av_guess_format gives null when this
    // FFmpeg has no muxer of that name.
    const nxc::ContainerChoice *containers = nxc::containerTable(&count);
    for (int i = 0; i < count; ++i)
        QVERIFY2(av_guess_format(containers[i].ffmpegMuxer, nullptr, nullptr), containers[i].formatName);
}

void tst_EngineInterface::findsContainersByCatalogueAndMuxerName()
{
    QCOMPARE(QString(nxc::findContainer("mkv")->ffmpegMuxer), QString("matroska"));
    // Compares the row pointers: both names must lead to the very same row, not to two alike.
    QCOMPARE(nxc::findContainer("matroska"), nxc::findContainer("mkv"));
    QCOMPARE(QString(nxc::findContainer("ts")->ffmpegMuxer), QString("mpegts"));
    QCOMPARE(QString(nxc::findContainer("aac")->ffmpegMuxer), QString("adts"));
    QVERIFY(!nxc::findContainer("gif")->audio);
    QVERIFY(!nxc::findContainer("mp3")->video);
    QVERIFY(nxc::findContainer("mp4")->fragmentedMp4);
    // Names are matched with their case, and an unknown, empty or null name gives null.
    QVERIFY(!nxc::findContainer("MKV"));
    QVERIFY(!nxc::findContainer(""));
    QVERIFY(!nxc::findContainer(nullptr));
}

void tst_EngineInterface::convertsAudioToSamplesAndMagnitudes_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVector<int>>("samples");
    QTest::addColumn<QVector<int>>("magnitudes");

    const int16_t s16[] = { -32768, -5, 7, 32767 };
    // The magnitude of -32768 would be 32768, one more than 16 bits hold, so 32767 is expected.
    QTest::newRow("s16") << NXC_SAMPLE_S16 << QByteArray(reinterpret_cast<const char *>(s16), sizeof s16)
                         << QVector<int> { -32768, -5, 7, 32767 } << QVector<int> { 32767, 5, 7, 32767 };
    const float f32[] = { -1.0f, -0.5f, 0.25f, 2.0f };
    // Floats are scaled by 32767 and rounded: -0.5 gives -16383.5, so -16384, and 0.25 gives
    // 8191.75, so 8192. -1.0 therefore ends at -32767, and 2.0 is clipped to 32767.
    QTest::newRow("f32, clipped") << NXC_SAMPLE_F32 << QByteArray(reinterpret_cast<const char *>(f32), sizeof f32)
                                  << QVector<int> { -32767, -16384, 8192, 32767 }
                                  << QVector<int> { 32767, 16384, 8192, 32767 };
    const uint8_t u8[] = { 0, 128, 129, 255 };
    // Unsigned bytes have their silence at 128, so the sample is (value - 128) * 256: 129 gives
    // 256 and 255 gives 127 * 256 = 32512.
    QTest::newRow("u8") << NXC_SAMPLE_U8 << QByteArray(reinterpret_cast<const char *>(u8), sizeof u8)
                        << QVector<int> { -32768, 0, 256, 32512 } << QVector<int> { 32767, 0, 256, 32512 };
    const int32_t s32[] = { INT32_MIN, -65536, 65536, INT32_MAX };
    // Only the upper 16 bits count, a division by 65536: 65536 gives 1 and INT32_MAX gives 32767.
    QTest::newRow("s32") << NXC_SAMPLE_S32 << QByteArray(reinterpret_cast<const char *>(s32), sizeof s32)
                         << QVector<int> { -32768, -1, 1, 32767 } << QVector<int> { 32767, 1, 1, 32767 };
}

void tst_EngineInterface::convertsAudioToSamplesAndMagnitudes()
{
    QFETCH(int, code);
    QFETCH(QByteArray, bytes);
    QFETCH(QVector<int>, samples);
    QFETCH(QVector<int>, magnitudes);

    nxc_frame *frame = nxc_frame_create();
    QCOMPARE(nxc_frame_set_sample_format(frame, code), 1);
    QCOMPARE(nxc_frame_set_sample_rate(frame, 48000), 1);
    QCOMPARE(nxc_frame_set_channels(frame, 2), 1);
    // The 2 counts samples per channel, so the frame holds 2 * 2 = 4 values. No byte length is
    // passed; it follows from format and channels, 8 bytes for s16 and 16 for s32.
    QCOMPARE(nxc_frame_set_audio_data(frame, bytes.constData(), 2), 1);
    // Both conversions read the same frame, so the first must leave its samples unchanged.
    for (int kind : { NXC_WAVE_SAMPLES, NXC_WAVE_MAGNITUDES }) {
        nxc_wave_buffer *buffer = nxc_frame_convert_audio(frame, kind);
        QVERIFY(buffer);
        QCOMPARE(nxc_wave_get_sample_count(buffer), 2u);
        QCOMPARE(nxc_wave_get_channels(buffer), 2u);
        // The values start at an offset counted in bytes from the handle itself, hence the step
        // through a byte pointer before the cast to int16_t.
        const auto *values = reinterpret_cast<const int16_t *>(
            reinterpret_cast<const uint8_t *>(buffer) + nxc_wave_get_data_offset(buffer));
        const QVector<int> expected = kind == NXC_WAVE_SAMPLES ? samples : magnitudes;
        for (int i = 0; i < 4; ++i)
            QCOMPARE(int(values[i]), expected[i]);
        // The buffer is given back with the frame it came from, so this has to happen before the
        // frame is released.
        nxc_frame_release_converted(frame, buffer);
    }
    nxc_frame_release(frame);
}

void tst_EngineInterface::keepsFramePlanesWithoutCopying()
{
    uint32_t pixels[6] = {};
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_video_size(frame, 3, 2);
    // The stride is in bytes: 3 pixels of 4 bytes make 12. The frame keeps the address only, so
    // pixels must live as long as the frame is read.
    nxc_frame_set_plane(frame, 0, pixels, 12);
    QCOMPARE(nxc_frame_get_height(frame), 2);
    QCOMPARE(nxc_frame_get_plane_stride(frame, 0), 12);
    QCOMPARE(nxc_frame_get_plane_data(frame, 0), static_cast<const void *>(pixels));
    // A plane index out of range gives null, not an address past the planes.
    QVERIFY(!nxc_frame_get_plane_data(frame, 5));
    QVERIFY(nxc_frame_set_time(frame, 1234567));
    QCOMPARE(nxc_frame_get_time(frame), int64_t(1234567));
    nxc_frame_release(frame);
}

void tst_EngineInterface::blobsAndBmpSizes()
{
    const char picture[] = "picture bytes";
    nxc_blob *blob = nxc_blob_create(picture, sizeof picture);
    // sizeof counts the closing zero byte too: 13 characters and 1 make 14 bytes.
    QCOMPARE(nxc_blob_size(blob), uint32_t(sizeof picture));
    QVERIFY(nxc_blob_data(blob) != picture); // a copy
    QCOMPARE(memcmp(nxc_blob_data(blob), picture, sizeof picture), 0);
    nxc_params *params = nxc_params_create();
    QCOMPARE(nxc_params_set_metadata(params, "cover_image", blob), 1);
    // The params go first although they took the blob: the caller keeps its own hold on the blob
    // and still has to release it.
    nxc_params_release(params);
    nxc_blob_release(blob);

    const uint8_t bmp[] = { 'B', 'M', 0x36, 0x10, 0x0E, 0x00, 0, 0 };
    // The size is the four bytes after "BM", lowest first: 36 10 0E 00 reads as 0x000E1036, which
    // is 921654.
    QCOMPARE(nxc_image_size(bmp), 0x0E1036u);
    const uint8_t other[] = { 'P', 'N', 1, 2, 3, 4 };
    // Without "BM" at the start the bytes that follow are not read as a size, and the result is 0.
    QCOMPARE(nxc_image_size(other), 0u);
}

void tst_EngineInterface::recorderStateAndTimeFollowTheClock()
{
    Clip clip;
    clip.format = "wav";
    // Sound alone, in the format the table writes with pcm_s16le. No frames are pushed in this
    // test: the times come from the clock.
    clip.video = NXC_CODEC_NONE;
    clip.audio = 0x10000;
    Session session(clip);
    QTemporaryDir dir;
    QVERIFY(session.open(dir.filePath("state.wav")));
    QCOMPARE(nxc_recorder_set_clock(session.recorder, &FakeClock::read, &session.clock), 0); // only before open
    session.clock.now = 250000;
    QCOMPARE(nxc_recorder_get_time(session.recorder), int64_t(250000));
    QCOMPARE(nxc_recorder_pause(session.recorder), 1);
    session.clock.now = 1250000;
    // A pause is not a state of its own: the recorder still reports running, while its time stands
    // at 250000.
    QCOMPARE(nxc_recorder_get_state(session.recorder), NXC_STATE_RUNNING);
    QCOMPARE(nxc_recorder_get_time(session.recorder), int64_t(250000));
    // Resume returns how long the pause lasted: 1250000 - 250000 = 1000000.
    QCOMPARE(nxc_recorder_resume(session.recorder), int64_t(1000000));
    session.clock.now = 1500000;
    // The time leaves out the pause: 1500000 on the clock less 1000000 paused gives 500000.
    QCOMPARE(nxc_recorder_get_time(session.recorder), int64_t(500000));
    QCOMPARE(nxc_recorder_stop(session.recorder), 1);
    QCOMPARE(nxc_recorder_get_state(session.recorder), NXC_STATE_STOPPED);
    // The time stays readable after the stop; only the close takes the recorder back to idle.
    QCOMPARE(nxc_recorder_get_time(session.recorder), int64_t(500000));
    QCOMPARE(nxc_recorder_close(session.recorder), 1);
    QCOMPARE(nxc_recorder_get_state(session.recorder), NXC_STATE_IDLE);
}

// Runs on QCoreApplication, so no display is needed. The moc file is included below because the
// Q_OBJECT class is defined in this source and not in a header.
QTEST_GUILESS_MAIN(tst_EngineInterface)
#include "tst_EngineInterface.moc"
