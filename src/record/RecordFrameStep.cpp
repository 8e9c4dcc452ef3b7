#include "record/RecordFrameStep.h"

#include "app/base/AppPaths.h"
#include "app/base/CursorDrawing.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "engine/nxc_record.h"
#include "overlay/QWatermarkPainter.h"
#include "record/FrameSource.h"
#include "record/WebcamPicture.h"

#include <QPainter>

#include <utility>

#include <poll.h>

namespace {

// The longest a frame waits for the server's answer before it gives the question up: a server
// that does not answer in that time is stuck, and the next frame asks again.
constexpr int kAnswerWaitMs = 2000;

// Waits for the answer that poll gives, reading what the server sends as it comes.
template <typename Poll> FrameSource::Answer waitForAnswer(FrameSource &source, Poll poll)
{
    int waited = 0;
    for (;;) {
        const FrameSource::Answer answer = poll();
        if (answer != FrameSource::Waiting)
            return answer;
        const int descriptor = source.fileDescriptor();
        if (descriptor < 0 || waited >= kAnswerWaitMs)
            break;
        pollfd readable { descriptor, POLLIN, 0 };
        constexpr int kSliceMs = 50;
        if (::poll(&readable, 1, kSliceMs) > 0)
            source.readEvents();
        else
            waited += kSliceMs;
    }
    source.dropAnswers();
    return FrameSource::Failed;
}

} // namespace

// The picture of one frame while its questions to the server are on their way.
struct RecordFrameStep::Frame {
    const FrameHandOver *handOver = nullptr;
    bool wanted = false; // by the engine
    bool makesPicture = false; // wanted, or a snapshot or the thumbnail waits
    bool grabAsked = false; // with the pointer, the picture being sure to be made
    bool pointerKnown = false;
    QPoint pointer;
    int64_t now = 0;
    FrameInputs inputs;
};

RecordFrameStep::RecordFrameStep(Parts parts)
    : m_parts(std::move(parts))
{
}

void RecordFrameStep::begin(nxc_recorder *recorder, int mode, const QSize &frameSize)
{
    m_recorder = recorder;
    m_holding = false;
    m_held = QImage();
    m_mode = mode;
    m_frameSize = frameSize;
    m_frameReuse.forget();
    m_clickEffects.reset();
    QProjectSetting *settings = currentProjectSetting();
    if (!settings)
        return;
    m_mouse = settings->mouse;
    m_textWatermark = settings->textWatermark;
    m_imageWatermark = settings->imageWatermark;
    m_clickEffects.loadImages(m_mouse, resourcePath());
    m_parts.watermark->setScale(watermarkScale(settings->record.szRec));
    m_parts.watermark->setTextSetting(&m_textWatermark);
    m_parts.watermark->setImageSetting(&m_imageWatermark);
    m_parts.watermark->loadWatermarkImage();
}

void RecordFrameStep::setRecorder(nxc_recorder *recorder)
{
    m_recorder = recorder;
    m_holding = !recorder;
    m_frameReuse.forget();
    if (recorder && !m_held.isNull())
        pushFrame(std::exchange(m_held, QImage()));
}

void RecordFrameStep::takeFrame(const FrameHandOver &handOver)
{
    FrameSource &source = *m_parts.source;
    // The engine keeps the first picture of each output frame: a frame it has a picture for
    // already makes none, unless a snapshot or the thumbnail waits for one.
    Frame frame;
    frame.handOver = &handOver;
    frame.wanted = m_recorder ? nxc_recorder_wants_video_frame(m_recorder) != 0 : m_holding && m_held.isNull();
    frame.makesPicture = frame.wanted || handOver.pictureWanted;

    // The buttons are followed on every frame, so that a short click is never missed; the cursor
    // a picture shows is asked for in the same question.
    const bool withCursor = frame.makesPicture && m_mouse.bShow;
    QPoint pointer;
    quint16 buttons = 0;
    if (!source.beginQuestions()) {
        const bool known = source.queryPointer(&pointer, &buttons, withCursor ? &m_cursor : nullptr, &m_cursorRead);
        pointerAnswered(frame, known, pointer, buttons);
        return;
    }
    source.askPointer(withCursor);
    // A picture that will surely be made (the screen is known to have changed, an effect moves) is
    // asked for at once: one wait on the server for the pointer and the pixels.
    if (frame.makesPicture) {
        source.setExcludeWindows(handOver.exclusions);
        const QRect plain = source.plainGrabRect();
        frame.grabAsked = !plain.isEmpty()
            && (source.changesSeen(plain) || m_clickEffects.phase() != ClickEffects::Idle || webcamShown(handOver))
            && source.askGrab(plain);
    }
    const FrameSource::Answer answer
        = waitForAnswer(source, [&] { return source.pollPointer(&pointer, &buttons, &m_cursor, &m_cursorRead); });
    pointerAnswered(frame, answer == FrameSource::Answered, pointer, buttons);
}

void RecordFrameStep::pointerAnswered(Frame &frame, bool pointerKnown, const QPoint &pointer, quint16 buttons)
{
    FrameSource &source = *m_parts.source;
    const bool leftPressed = pointerKnown && x11LeftButtonDown(buttons);
    const bool rightPressed = pointerKnown && x11RightButtonDown(buttons);
    frame.now = m_parts.clock.now();
    frame.pointerKnown = pointerKnown;
    frame.pointer = pointer;
    m_clickEffects.update(m_mouse, leftPressed, rightPressed, frame.now);
    queueClickSound(leftPressed, rightPressed);
    if (!frame.makesPicture) {
        if (frame.grabAsked)
            source.dropAnswers();
        return;
    }
    frame.inputs = frameInputs(frame, pointerKnown ? pointer : QPoint(-1, -1));
    if (!frame.grabAsked) {
        if (frame.wanted && m_frameReuse.canRepeat(frame.inputs) && nxc_recorder_repeat_video_frame(m_recorder))
            return;
        source.setExcludeWindows(frame.handOver->exclusions);
        const QRect plain = source.plainGrabRect();
        frame.grabAsked = !plain.isEmpty() && source.askGrab(plain);
    }
    QImage image;
    if (frame.grabAsked) {
        const FrameSource::Answer answer = waitForAnswer(source, [&] { return source.pollGrab(&image); });
        if (answer != FrameSource::Answered)
            image = QImage();
    }
    if (image.isNull())
        image = source.grabFrame();
    finishPicture(frame, std::move(image));
}

void RecordFrameStep::finishPicture(const Frame &frame, QImage image)
{
    if (image.isNull()) {
        m_frameReuse.forget();
        return;
    }
    const bool followsWindow = m_mode == RecordModeGame || m_mode == RecordModeWindow;
    if (followsWindow && image.size() != m_frameSize) {
        // Frames keep the size the recording started with: black at the right and bottom, or cut.
        QImage padded(m_frameSize, QImage::Format_RGB32);
        padded.fill(Qt::black);
        QPainter painter(&padded);
        painter.drawImage(0, 0, image);
        painter.end();
        image = padded;
    }

    const FrameHandOver &handOver = *frame.handOver;
    if (webcamShown(handOver))
        drawWebcamPicture(image, handOver.webcamFrame, handOver.camera, handOver.webcamOverlay);
    m_parts.watermark->setPaintDevice(&image);
    m_parts.watermark->OnDrawWatermarkEx();
    if (frame.pointerKnown) {
        const QPoint at = frame.pointer - handOver.area.topLeft();
        drawCursorEffects(image, at.x(), at.y(), frame.now);
    }

    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    // The engine may draw into the picture where it lies: the snapshot and the thumbnail get a
    // copy of their own, made and written on the GUI side.
    if (handOver.pictureWanted && m_parts.pictureTaken)
        m_parts.pictureTaken(image.copy());
    pushFrame(std::move(image));
    // Only a picture the engine wanted is the one it shows.
    if (frame.wanted)
        m_frameReuse.made(frame.inputs);
    else
        m_frameReuse.forget();
}

FrameInputs RecordFrameStep::frameInputs(const Frame &frame, const QPoint &pointer)
{
    FrameInputs inputs;
    inputs.area = frame.handOver->area;
    inputs.pointer = pointer;
    inputs.screenChanged = m_parts.source->takeChanges();
    inputs.cursorSerial = m_cursorRead ? m_cursor.serial : 0;
    inputs.moving = m_clickEffects.phase() != ClickEffects::Idle || webcamShown(*frame.handOver);
    inputs.pictureWanted = frame.handOver->pictureWanted;
    return inputs;
}

bool RecordFrameStep::webcamShown(const FrameHandOver &handOver) const
{
    return handOver.webcamShown && !handOver.webcamFrame.isNull();
}

void RecordFrameStep::drawCursorEffects(QImage &image, int x, int y, int64_t now)
{
    m_clickEffects.draw(image, m_mouse, x, y, now);
    if (m_mouse.bShow && m_cursorRead)
        drawX11Cursor(image, m_cursor, x, y);
}

void RecordFrameStep::queueClickSound(bool leftPressed, bool rightPressed)
{
    if (leftPressed && m_mouse.bSoundLeftClick)
        m_parts.queueClickSound(m_mouse.curSoundLeftFile);
    else if (rightPressed && m_mouse.bSoundRightClick)
        m_parts.queueClickSound(m_mouse.curSoundRightFile);
}

// The picture is lent, not copied: the engine converts it where it lies and lets it go when done,
// so the grabber's buffer comes back for a later grab.
void RecordFrameStep::pushFrame(QImage image)
{
    if (!m_recorder) {
        if (m_holding && m_held.isNull())
            m_held = std::move(image);
        return;
    }
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_pixel_format(frame, NXC_PIXEL_BGRA);
    nxc_frame_set_video_size(frame, image.width(), image.height());
    nxc_frame_set_plane(frame, 0, image.constBits(), image.bytesPerLine());
    nxc_frame_set_owner(
        frame, [](void *held) { delete static_cast<QImage *>(held); }, new QImage(std::move(image)));
    nxc_recorder_push_video_frame(m_recorder, frame);
    nxc_frame_release(frame);
}
