// One engine player handle with a method per player operation the player manager needs; every
// method is safe without a handle (false, 0, 0.0 or null, and the engine is not called). Methods
// are named after their operations; results are reduced to bool where the engine gives an int.
#pragma once

#include "engine/nxc_player.h"

#include <QObject>
#include <QSize>

// One-line forwarders, one per operation: (method, operation, parameters..., arguments...).
#define LV_PLAYER_OP0(method, op)                                                                                      \
    bool method()                                                                                                      \
    {                                                                                                                  \
        return m_handle && op(m_handle) != 0;                                                                          \
    }
// The value goes to the engine as given, with no range check or clamping. A false result has two
// causes, no player or an engine result of 0; a caller that must tell them apart asks isValid()
// first.
#define LV_PLAYER_OP_INT(method, op)                                                                                   \
    bool method(int value)                                                                                             \
    {                                                                                                                  \
        return m_handle && op(m_handle, value) != 0;                                                                   \
    }
// The separate double form keeps fractions: passed through the int form, 0.5 would be cut to 0
// before the engine saw it.
#define LV_PLAYER_OP_DOUBLE(method, op)                                                                                \
    bool method(double value)                                                                                          \
    {                                                                                                                  \
        return m_handle && op(m_handle, value) != 0;                                                                   \
    }
// The pointer is handed over without a copy or a null check, so the text has to stay alive for the
// whole call. An argument such as name.toUtf8().constData() does, because the temporary byte array
// lasts until the full expression ends.
#define LV_PLAYER_OP_TEXT(method, op)                                                                                  \
    bool method(const char *text)                                                                                      \
    {                                                                                                                  \
        return m_handle && op(m_handle, text) != 0;                                                                    \
    }
#define LV_PLAYER_OP_FOUR_INTS(method, op)                                                                             \
    bool method(int a, int b, int c, int d)                                                                            \
    {                                                                                                                  \
        return m_handle && op(m_handle, a, b, c, d) != 0;                                                              \
    }
// Unlike the bool forms, this returns the engine's number itself, so 0.0 can be a real reading or
// the sign of a missing player.
#define LV_PLAYER_GET_DOUBLE(method, op)                                                                               \
    double method()                                                                                                    \
    {                                                                                                                  \
        return m_handle ? op(m_handle) : 0.0;                                                                          \
    }

// Holds the engine player by a raw pointer that create() sets and close() clears. QObject cannot
// be copied, so no copied wrapper can release the same player twice. The pointer is read and
// written without a lock, so create() and close() must not overlap with calls from another thread.
class LVPlayerClass : public QObject {
    Q_OBJECT
public:
    // No player exists after construction: open() returns false until create() has succeeded.
    explicit LVPlayerClass(QObject *parent = nullptr);
    // Virtual through QObject, so a parent that deletes its children also ends the player.
    ~LVPlayerClass() override;

    // Replaces any player by a new one (engine mode -1 when normal, else -3).
    void create(bool normal);
    // May be called repeatedly: with no player it returns at once.
    void close();
    // Tells that a player exists, not that media is open in it. It stays false when the engine
    // returned null in create().
    bool isValid() const { return m_handle != nullptr; }
    // Lends the pointer without giving up ownership; callers must not release it, and must fetch
    // it again after create() or close().
    nxc_player *handle() const { return m_handle; }
    bool hasMedia();
    // Without a player the size is 0 by 0, which QSize::isValid() accepts because it rejects only
    // negative sides; isEmpty() is the test that catches it. The same holds for displaySize().
    QSize videoSize();
    QSize displaySize();
    // key 0 opens the path itself; another key goes through a source descriptor carrying it.
    bool open(const char *utf8Path, int width, int height, int c, int d, int key);
    bool isOpened() const { return m_opened; }

    // Signatures that fit none of the macros are written out from here on, with the same handle
    // test. Length and position are unsigned: position 5 minus length 8 gives
    // 18446744073709551613, not -3, so compare before subtracting.
    quint64 getLength() { return m_handle ? nxc_player_get_length(m_handle) : 0; }
    quint64 getPosition() { return m_handle ? nxc_player_get_position(m_handle) : 0; }
    quint64 getFrameTime() { return m_handle ? nxc_player_get_frame_time(m_handle) : 0; }
    bool seek(quint64 position) { return m_handle && nxc_player_seek(m_handle, position) != 0; }
    bool beginAsyncSeek(quint64 value) { return m_handle && nxc_player_begin_async_seek(m_handle, value) != 0; }
    bool op823(quint64 value) { return m_handle && nxc_player_op_823(m_handle, value) != 0; }
    bool setVideoWindow(quint64 window) { return m_handle && nxc_player_set_video_window(m_handle, window) != 0; }
    bool setVideoWindow2(quint64 window) { return m_handle && nxc_player_set_video_window_2(m_handle, window) != 0; }
    // Null means no player or nothing from the engine. A returned block goes with the player of
    // that moment: after create() the handle is a new player, and releaseAudioData() would pass
    // the old block to that one.
    void *getAudioData(int channel) { return m_handle ? nxc_player_get_audio_data(m_handle, channel) : nullptr; }
    // Without a player this returns false and the block is not passed on, so the order is get,
    // use, release, and only then close().
    bool releaseAudioData(void *data) { return m_handle && nxc_player_release_audio_data(m_handle, data) != 0; }
    // The result is an untyped pointer with the same pairing as the audio blocks: releaseFrame()
    // on the same player, before it is replaced or closed.
    void *grabFrame(int a, int b, int c) { return m_handle ? nxc_player_grab_frame(m_handle, a, b, c) : nullptr; }
    bool releaseFrame(void *image) { return m_handle && nxc_player_release_frame(m_handle, image) != 0; }
    bool cropOp172(int value, quint32 argb) { return m_handle && nxc_player_crop_op_172(m_handle, value, argb) != 0; }
    bool setCropRect(double x, double y, double w, double h)
    {
        return m_handle && nxc_player_set_crop_rect(m_handle, x, y, w, h) != 0;
    }
    bool setOutputSize(int w, int h) { return m_handle && nxc_player_set_output_size(m_handle, w, h) != 0; }
    // The engine's result turns into bool on its own here, nonzero giving true, which matches the
    // explicit comparison in the neighbouring methods.
    bool wmSetTextPosition(double x, double y) { return m_handle && nxc_player_wm_set_text_position(m_handle, x, y); }
    bool wmSetTextScale(int a, int b) { return m_handle && nxc_player_wm_set_text_scale(m_handle, a, b) != 0; }
    bool wmSetImagePosition(double x, double y)
    {
        return m_handle && nxc_player_wm_set_image_position(m_handle, x, y) != 0;
    }
    bool overlayOp1099(int a, int b) { return m_handle && nxc_player_overlay_op_1099(m_handle, a, b) != 0; }
    bool wmOp284(double a, double b) { return m_handle && nxc_player_wm_op_284(m_handle, a, b) != 0; }
    // Written out because the four-value macro takes ints and would cut off the fractions of these
    // doubles.
    bool wmOp192(double a, double b, double c, double d)
    {
        return m_handle && nxc_player_wm_op_192(m_handle, a, b, c, d) != 0;
    }
    bool editOp304(int a, int b) { return m_handle && nxc_player_edit_op_304(m_handle, a, b) != 0; }
    // The pair is passed on in the given order; low above high is neither swapped nor refused
    // here.
    bool editOp723(int low, int high) { return m_handle && nxc_player_edit_op_723(m_handle, low, high) != 0; }
    // A single count stands for both arrays, so they must have the same length. An empty
    // VEAudioBands yields null, null and 0, and these would go to the engine as they are.
    bool setAudioBands(const double *first, const double *second, int count)
    {
        return m_handle && nxc_player_set_audio_bands(m_handle, first, second, count) != 0;
    }

    // Each line expands to one inline method: setVolume(80) becomes m_handle &&
    // nxc_player_set_volume(m_handle, 80) != 0. Queries use the same form as commands, so
    // isPaused() is false both for a player that is not paused and for none; isValid() separates
    // the two. These are plain methods, neither slots nor Q_INVOKABLE, so
    // QMetaObject::invokeMethod() cannot reach them by name.
    LV_PLAYER_OP0(isEnded, nxc_player_is_ended)
    LV_PLAYER_OP0(isPaused, nxc_player_is_paused)
    LV_PLAYER_OP0(hasVideo, nxc_player_has_video)
    LV_PLAYER_OP0(hasAudio, nxc_player_has_audio)
    LV_PLAYER_OP0(play, nxc_player_play)
    LV_PLAYER_OP0(pause, nxc_player_pause)
    LV_PLAYER_OP0(stop, nxc_player_stop)
    LV_PLAYER_OP0(endAsyncSeek, nxc_player_end_async_seek)
    LV_PLAYER_OP_INT(stepFrame, nxc_player_step_frame)
    LV_PLAYER_OP0(showCurrentFrame, nxc_player_show_current_frame)
    LV_PLAYER_OP0(refreshVideo, nxc_player_refresh_video)
    LV_PLAYER_OP_INT(op155, nxc_player_op_155)
    LV_PLAYER_OP_INT(setAudioOnly, nxc_player_set_audio_only)
    LV_PLAYER_OP0(beginUpdate, nxc_player_begin_update)
    LV_PLAYER_OP0(endUpdate, nxc_player_end_update)
    LV_PLAYER_OP_INT(setVolume, nxc_player_set_volume)
    LV_PLAYER_OP_INT(setRendererVolume, nxc_player_set_renderer_volume)
    LV_PLAYER_OP_INT(setSpeed, nxc_player_set_speed)
    LV_PLAYER_OP_INT(setRate, nxc_player_set_rate)
    LV_PLAYER_OP_INT(setRotation, nxc_player_set_rotation)
    LV_PLAYER_OP_INT(cropOp126, nxc_player_crop_op_126)
    LV_PLAYER_OP_INT(cropOp894, nxc_player_crop_op_894)
    LV_PLAYER_OP_INT(cropOp188, nxc_player_crop_op_188)
    LV_PLAYER_OP_INT(cropOp387, nxc_player_crop_op_387)
    LV_PLAYER_OP_INT(cropOp114, nxc_player_crop_op_114)
    LV_PLAYER_OP_INT(wmSelectLayer, nxc_player_wm_select_layer)
    LV_PLAYER_OP0(op701, nxc_player_op_701)
    LV_PLAYER_OP_INT(wmOp556, nxc_player_wm_op_556)
    LV_PLAYER_OP_TEXT(wmSetText, nxc_player_wm_set_text)
    LV_PLAYER_OP_TEXT(wmSetTextFont, nxc_player_wm_set_text_font)
    LV_PLAYER_OP_INT(wmOp341, nxc_player_wm_op_341)
    LV_PLAYER_OP_INT(wmOp1063, nxc_player_wm_op_1063)
    LV_PLAYER_OP_INT(wmOp87, nxc_player_wm_op_87)
    LV_PLAYER_OP_INT(wmOp55, nxc_player_wm_op_55)
    LV_PLAYER_OP_INT(wmOp752, nxc_player_wm_op_752)
    LV_PLAYER_OP_INT(wmOp683, nxc_player_wm_op_683)
    LV_PLAYER_OP_INT(wmOp1034, nxc_player_wm_op_1034)
    LV_PLAYER_OP_INT(wmOp665, nxc_player_wm_op_665)
    LV_PLAYER_OP_INT(wmOp786, nxc_player_wm_op_786)
    LV_PLAYER_OP_INT(wmOp859, nxc_player_wm_op_859)
    LV_PLAYER_OP_INT(wmOp1258, nxc_player_wm_op_1258)
    LV_PLAYER_OP_INT(wmOp549, nxc_player_wm_op_549)
    LV_PLAYER_OP_DOUBLE(wmOp609, nxc_player_wm_op_609)
    LV_PLAYER_OP_DOUBLE(wmOp797, nxc_player_wm_op_797)
    LV_PLAYER_OP_DOUBLE(wmOp965, nxc_player_wm_op_965)
    LV_PLAYER_OP_DOUBLE(wmOp384, nxc_player_wm_op_384)
    LV_PLAYER_OP_FOUR_INTS(wmOp785, nxc_player_wm_op_785)
    LV_PLAYER_OP_TEXT(wmOp879, nxc_player_wm_op_879)
    LV_PLAYER_OP_TEXT(wmOp877, nxc_player_wm_op_877)
    LV_PLAYER_OP_INT(wmOp285, nxc_player_wm_op_285)
    LV_PLAYER_OP_INT(wmOp441, nxc_player_wm_op_441)
    LV_PLAYER_OP_INT(overlayOp978, nxc_player_overlay_op_978)
    LV_PLAYER_OP_INT(wmOp1081, nxc_player_wm_op_1081)
    LV_PLAYER_OP_INT(wmOp949, nxc_player_wm_op_949)
    LV_PLAYER_OP_INT(wmOp349, nxc_player_wm_op_349)
    LV_PLAYER_OP_FOUR_INTS(wmOp1136, nxc_player_wm_op_1136)
    LV_PLAYER_OP_FOUR_INTS(wmOp725, nxc_player_wm_op_725)
    LV_PLAYER_GET_DOUBLE(wmGetTextWidth, nxc_player_wm_get_text_width)
    LV_PLAYER_GET_DOUBLE(wmGetTextHeight, nxc_player_wm_get_text_height)
    LV_PLAYER_GET_DOUBLE(wmGetTextX, nxc_player_wm_get_text_x)
    LV_PLAYER_GET_DOUBLE(wmGetTextY, nxc_player_wm_get_text_y)
    LV_PLAYER_GET_DOUBLE(wmGetImageWidth, nxc_player_wm_get_image_width)
    LV_PLAYER_GET_DOUBLE(wmGetImageHeight, nxc_player_wm_get_image_height)
    LV_PLAYER_GET_DOUBLE(wmGetImageX, nxc_player_wm_get_image_x)
    LV_PLAYER_GET_DOUBLE(wmGetImageY, nxc_player_wm_get_image_y)
    LV_PLAYER_OP_INT(editOp1240, nxc_player_edit_op_1240)
    LV_PLAYER_OP_INT(editOp42, nxc_player_edit_op_42)
    LV_PLAYER_OP_INT(editOp257, nxc_player_edit_op_257)
    LV_PLAYER_OP_INT(editOp492, nxc_player_edit_op_492)
    LV_PLAYER_OP_INT(editOp1004, nxc_player_edit_op_1004)
    LV_PLAYER_OP_INT(editOp1178, nxc_player_edit_op_1178)
    LV_PLAYER_OP_INT(editOp178, nxc_player_edit_op_178)
    LV_PLAYER_OP_INT(editOp301, nxc_player_edit_op_301)
    LV_PLAYER_OP_INT(editOp1125, nxc_player_edit_op_1125)
    LV_PLAYER_OP_INT(editOp986, nxc_player_edit_op_986)
    LV_PLAYER_OP_TEXT(editOp696, nxc_player_edit_op_696)
    LV_PLAYER_OP_DOUBLE(editOp1052, nxc_player_edit_op_1052)
    LV_PLAYER_OP_DOUBLE(editOp1151, nxc_player_edit_op_1151)
    LV_PLAYER_OP_DOUBLE(editOp314, nxc_player_edit_op_314)
    LV_PLAYER_OP_DOUBLE(editOp912, nxc_player_edit_op_912)
    LV_PLAYER_OP_DOUBLE(editOp889, nxc_player_edit_op_889)
    LV_PLAYER_OP_DOUBLE(editOp1050, nxc_player_edit_op_1050)
    LV_PLAYER_OP_INT(selectAudioStream, nxc_player_select_audio_stream)
    LV_PLAYER_OP_INT(selectSubtitleStream, nxc_player_select_subtitle_stream)
    LV_PLAYER_OP_TEXT(loadSubtitleFile, nxc_player_load_subtitle_file)
    LV_PLAYER_OP_INT(op771, nxc_player_op_771)
    LV_PLAYER_OP_INT(audioOp249, nxc_player_audio_op_249)
    LV_PLAYER_OP_INT(audioOp839, nxc_player_audio_op_839)
    LV_PLAYER_OP_INT(audioOp494, nxc_player_audio_op_494)
    LV_PLAYER_OP_INT(audioOp618, nxc_player_audio_op_618)
    LV_PLAYER_OP_INT(audioOp899, nxc_player_audio_op_899)
    LV_PLAYER_OP_TEXT(audioOp497, nxc_player_audio_op_497)
    LV_PLAYER_OP_FOUR_INTS(audioOp193, nxc_player_audio_op_193)
    LV_PLAYER_OP_FOUR_INTS(audioOp744, nxc_player_audio_op_744)

private:
    // Null is the one sign of a missing player, and each forwarder tests it before calling the
    // engine. close() has to null it after the release, or later calls would use a released
    // player.
    nxc_player *m_handle = nullptr;
    bool m_opened = false;
};
