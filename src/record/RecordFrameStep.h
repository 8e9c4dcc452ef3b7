// One frame of a screen recording, made on the capture thread at the frame's deadline: the pointer
// and, when a picture will surely be made, the grab are asked in one wait on the server; the
// picture is composed in place (webcam picture, watermark, click effects and cursor) and lent to
// the engine, or the engine repeats the last one when nothing changed. Everything a frame reads
// belongs to the capture thread while the recording runs, or is handed over by the GUI thread as
// a copy (FrameHandOver); nothing here touches the settings or a widget.
#pragma once

#include "config/CameraSetting.h"
#include "config/MouseSetting.h"
#include "config/WatermarkSetting.h"
#include "platform/X11Pointer.h"
#include "record/ClickEffects.h"
#include "record/FrameReuse.h"
#include "record/RecordClock.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QtGui/qwindowdefs.h>

#include <functional>

struct nxc_recorder;
class FrameSource;
class QWatermarkPainter;

// What the GUI thread hands the capture thread ahead of the frames: each frame reads the latest.
struct FrameHandOver {
    QRect area; // where the picture is taken, device pixels on the screen
    QList<WId> exclusions; // the windows left out of the grab
    // The webcam picture laid over the frames, as the camera side last made it. Whether it is shown
    // is the recording object's to say, from the mode, the camera and the settings; the frames
    // only skip a picture not made yet.
    bool webcamShown = false;
    QImage webcamFrame;
    QImage webcamOverlay;
    CameraSetting camera;
    // A snapshot or the file's thumbnail waits for the next picture.
    bool pictureWanted = false;
};

class RecordFrameStep {
public:
    // What a frame reads, draws with and hands on to; owned by the recording object.
    struct Parts {
        FrameSource *source = nullptr;
        RecordClock clock;
        QWatermarkPainter *watermark = nullptr;
        // A click with a sound: its file waits for the engine.
        std::function<void(const QString &)> queueClickSound;
        // A copy of the picture made for the snapshot or the thumbnail.
        std::function<void(QImage)> pictureTaken;
    };

    explicit RecordFrameStep(Parts parts);

    // A recording starts into recorder, on the GUI thread before the capture thread runs: frames
    // keep frameSize when a followed window changes size, and the mouse and watermark settings are
    // copied as they are now; the click effects start idle with the images they name.
    void begin(nxc_recorder *recorder, int mode, const QSize &frameSize);
    // The next part of a split recording takes the pictures from now on, the first of them whole.
    // Null between a cut's moment and its next part: the first picture made meanwhile, the screen as
    // the cut came, is kept for that part and is its first.
    void setRecorder(nxc_recorder *recorder);
    nxc_recorder *recorder() const { return m_recorder; }
    // Makes the frame due now from what the GUI thread handed over; blocks on the server.
    void takeFrame(const FrameHandOver &handOver);
    ClickEffects::Phase clickPhase() const { return m_clickEffects.phase(); }

private:
    struct Frame;
    void pointerAnswered(Frame &frame, bool pointerKnown, const QPoint &pointer, quint16 buttons);
    void finishPicture(const Frame &frame, QImage image);
    bool webcamShown(const FrameHandOver &handOver) const;
    FrameInputs frameInputs(const Frame &frame, const QPoint &pointer);
    void drawCursorEffects(QImage &image, int x, int y, int64_t now);
    void queueClickSound(bool leftPressed, bool rightPressed);
    void pushFrame(QImage image);

    Parts m_parts;
    nxc_recorder *m_recorder = nullptr;
    // Set with no recorder after a recording's: the next one's first picture is kept in m_held.
    bool m_holding = false;
    QImage m_held;
    int m_mode = 0;
    QSize m_frameSize;
    MouseSetting m_mouse;
    WatermarkTextSetting m_textWatermark;
    WatermarkImageSetting m_imageWatermark;
    ClickEffects m_clickEffects;
    FrameReuse m_frameReuse;
    // The cursor shown when the frame making a picture began: compared, then drawn.
    X11CursorImage m_cursor;
    bool m_cursorRead = false;
};
