// One frame tick of a screen recording. The pointer is asked for on every tick, so that a short
// click is never missed, and the grab with it when a picture will surely be made; the answers
// are read as they come (the source's descriptor turns readable, or the next tick), so the GUI
// thread never waits on the server. The picture is composed in place (webcam picture, watermark,
// click effects and cursor) and lent to the engine, or the engine repeats the last one when
// nothing changed.
#pragma once

#include "platform/X11Pointer.h"
#include "record/ClickEffects.h"
#include "record/FrameReuse.h"
#include "record/RecordClock.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QtGui/qwindowdefs.h>

#include <functional>

struct nxc_recorder;
class FrameSource;
class QRecordCameraObject;
class QSocketNotifier;
class QWatermarkPainter;
class RecordPictures;

class RecordFrameStep : public QObject {
    Q_OBJECT
public:
    // What a step reads, draws with and hands on to; all owned by the recording object.
    struct Parts {
        FrameSource *source = nullptr;
        RecordClock clock;
        RecordPictures *pictures = nullptr;
        QRecordCameraObject *camera = nullptr;
        QWatermarkPainter *watermark = nullptr;
        // The windows to leave out of the grab now.
        std::function<QList<WId>()> exclusions;
        // A click with a sound: its file waits for the engine.
        std::function<void(const QString &)> queueClickSound;
        // The source's descriptor turned readable: readAnswers is due.
        std::function<void()> answered;
    };

    RecordFrameStep(Parts parts, QObject *parent);

    // A recording starts into recorder: frames keep frameSize when a followed window changes
    // size, and the click effects start idle with the images the settings name.
    void begin(nxc_recorder *recorder, int mode, const QSize &frameSize);
    // The next part of a split recording takes the pictures from now on, the first of them whole.
    void setRecorder(nxc_recorder *recorder);
    // True while a tick's questions wait for their answers.
    bool busy() const { return m_frame.stage != FrameInProgress::Idle; }
    // Asks this tick's questions about area (device pixels on the screen).
    void ask(const QRect &area);
    // Goes on with the answers that came.
    void continueFrame();
    void readAnswers();
    // Forgets the questions on their way (the recording pauses or stops).
    void drop();
    ClickEffects::Phase clickPhase() const { return m_clickEffects.phase(); }

private:
    void pointerAnswered(bool pointerKnown, const QPoint &pointer, quint16 buttons);
    void finishPicture(QImage image);
    void watchAnswers();
    bool webcamShown() const;
    FrameInputs frameInputs(const QRect &area, const QPoint &pointer);
    void drawWebcamOverlay(QImage &image);
    void drawCursorEffects(QImage &image, int x, int y, int64_t now);
    void queueClickSound(bool leftPressed, bool rightPressed);
    void pushFrame(QImage image);

    Parts m_parts;
    nxc_recorder *m_recorder = nullptr;
    int m_mode = 0;
    QSize m_frameSize;
    // The picture of the frame tick while the tick's questions to the server are on their way.
    struct FrameInProgress {
        enum Stage { Idle, Pointer, Grab } stage = Idle;
        QRect area;
        bool wanted = false; // by the engine
        bool makesPicture = false; // wanted, or a snapshot or the thumbnail waits
        bool grabAsked = false; // with the pointer, the picture being sure to be made
        bool pointerKnown = false;
        QPoint pointer;
        int64_t now = 0;
        FrameInputs inputs;
    };
    FrameInProgress m_frame;
    QSocketNotifier *m_answers = nullptr;
    ClickEffects m_clickEffects;
    FrameReuse m_frameReuse;
    // The cursor shown when the tick making a picture began: compared, then drawn.
    X11CursorImage m_cursor;
    bool m_cursorRead = false;
};
