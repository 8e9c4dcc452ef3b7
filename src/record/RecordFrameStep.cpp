#include "record/RecordFrameStep.h"

#include "app/base/AppPaths.h"
#include "app/base/CursorDrawing.h"
#include "app/base/GlobalHelpers.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/RecordMode.h"
#include "engine/nxc_record.h"
#include "overlay/QWatermarkPainter.h"
#include "record/FrameSource.h"
#include "record/QRecordCameraObject.h"
#include "record/RecordPictures.h"
#include "record/WebcamPicture.h"

#include <QPainter>
#include <QSocketNotifier>

RecordFrameStep::RecordFrameStep(Parts parts, QObject *parent)
    : QObject(parent)
    , m_parts(std::move(parts))
{
}

void RecordFrameStep::begin(nxc_recorder *recorder, int mode, const QSize &frameSize)
{
    m_recorder = recorder;
    m_mode = mode;
    m_frameSize = frameSize;
    m_frameReuse.forget();
    m_clickEffects.reset();
    QProjectSetting *settings = currentProjectSetting();
    if (!settings)
        return;
    m_clickEffects.loadImages(settings->mouse, resourcePath());
    // Watermark sizes are chosen on a preview of the area fitted into 530 x 309.
    const QSize area = settings->record.szRec;
    const QRect fitted = fitSizeInRect(kWatermarkPreviewBox, area.width(), area.height());
    const double scale = fitted.width() > 0 && area.width() > 0 ? double(area.width()) / fitted.width() : 1.0;
    m_parts.watermark->setScale(scale);
    m_parts.watermark->setTextSetting(&settings->textWatermark);
    m_parts.watermark->setImageSetting(&settings->imageWatermark);
    m_parts.watermark->loadWatermarkImage();
}

void RecordFrameStep::setRecorder(nxc_recorder *recorder)
{
    m_recorder = recorder;
    m_frameReuse.forget();
}

void RecordFrameStep::ask(const QRect &area)
{
    QProjectSetting *settings = currentProjectSetting();
    if (!settings)
        return;
    FrameSource &source = *m_parts.source;
    // The engine keeps the first picture of each output frame: ticks between two frames make
    // none, unless a snapshot or the thumbnail waits for one.
    FrameInProgress &frame = m_frame;
    frame.area = area;
    frame.wanted = m_recorder && nxc_recorder_wants_video_frame(m_recorder);
    frame.makesPicture = frame.wanted || m_parts.pictures->wanted();

    // The buttons are followed on every tick, so that a short click is never missed; the cursor
    // a picture shows is asked for in the same question. The answers are read when they come
    // (readAnswers, or the next tick): the GUI thread does not wait on the server.
    const bool withCursor = frame.makesPicture && settings->mouse.bShow;
    frame.grabAsked = false;
    if (source.beginQuestions()) {
        source.askPointer(withCursor);
        // A picture that will surely be made (the screen is known to have changed, an effect
        // moves) is asked for at once: one wait on the server for the pointer and the pixels.
        if (frame.makesPicture) {
            source.setExcludeWindows(m_parts.exclusions());
            const QRect plain = source.plainGrabRect();
            frame.grabAsked = !plain.isEmpty()
                && (source.changesSeen(plain) || m_clickEffects.phase() != ClickEffects::Idle || webcamShown())
                && source.askGrab(plain);
        }
        frame.stage = FrameInProgress::Pointer;
        watchAnswers();
        return;
    }
    QPoint pointer;
    quint16 buttons = 0;
    const bool known = source.queryPointer(&pointer, &buttons, withCursor ? &m_cursor : nullptr, &m_cursorRead);
    pointerAnswered(known, pointer, buttons);
}

void RecordFrameStep::continueFrame()
{
    FrameInProgress &frame = m_frame;
    FrameSource &source = *m_parts.source;
    if (frame.stage == FrameInProgress::Pointer) {
        QPoint pointer;
        quint16 buttons = 0;
        const FrameSource::Answer answer = source.pollPointer(&pointer, &buttons, &m_cursor, &m_cursorRead);
        if (answer == FrameSource::Waiting)
            return;
        frame.stage = FrameInProgress::Idle;
        pointerAnswered(answer == FrameSource::Answered, pointer, buttons);
    }
    // A grab asked with the pointer may have come in the same read.
    if (frame.stage == FrameInProgress::Grab) {
        QImage image;
        const FrameSource::Answer answer = source.pollGrab(&image);
        if (answer == FrameSource::Waiting)
            return;
        frame.stage = FrameInProgress::Idle;
        if (answer == FrameSource::Failed)
            image = source.grabFrame();
        finishPicture(std::move(image));
    }
    if (frame.stage == FrameInProgress::Idle && m_answers)
        m_answers->setEnabled(false);
}

void RecordFrameStep::pointerAnswered(bool pointerKnown, const QPoint &pointer, quint16 buttons)
{
    FrameInProgress &frame = m_frame;
    const MouseSetting &mouse = currentProjectSetting()->mouse;
    const bool leftPressed = pointerKnown && x11LeftButtonDown(buttons);
    const bool rightPressed = pointerKnown && x11RightButtonDown(buttons);
    frame.now = m_parts.clock.now();
    frame.pointerKnown = pointerKnown;
    frame.pointer = pointer;
    m_clickEffects.update(mouse, leftPressed, rightPressed, frame.now);
    queueClickSound(leftPressed, rightPressed);
    if (!frame.makesPicture)
        return;
    frame.inputs = frameInputs(frame.area, pointerKnown ? pointer : QPoint(-1, -1));
    if (frame.grabAsked) {
        frame.stage = FrameInProgress::Grab;
        return;
    }
    if (frame.wanted && m_frameReuse.canRepeat(frame.inputs) && nxc_recorder_repeat_video_frame(m_recorder))
        return;

    FrameSource &source = *m_parts.source;
    source.setExcludeWindows(m_parts.exclusions());
    const QRect plain = source.plainGrabRect();
    if (!plain.isEmpty() && source.askGrab(plain)) {
        frame.stage = FrameInProgress::Grab;
        watchAnswers();
        return;
    }
    finishPicture(source.grabFrame());
}

void RecordFrameStep::finishPicture(QImage image)
{
    const FrameInProgress &frame = m_frame;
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

    drawWebcamOverlay(image);
    m_parts.watermark->setPaintDevice(&image);
    m_parts.watermark->OnDrawWatermarkEx();
    if (frame.pointerKnown)
        drawCursorEffects(image, frame.pointer.x() - frame.area.x(), frame.pointer.y() - frame.area.y(), frame.now);

    if (image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_RGB32);
    m_parts.pictures->take(image);
    pushFrame(std::move(image));
    // Only a picture the engine wanted is the one it shows.
    if (frame.wanted)
        m_frameReuse.made(frame.inputs);
    else
        m_frameReuse.forget();
}

void RecordFrameStep::watchAnswers()
{
    const int descriptor = m_parts.source->fileDescriptor();
    if (descriptor < 0)
        return;
    if (!m_answers || m_answers->socket() != descriptor) {
        delete m_answers;
        m_answers = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
        connect(m_answers, &QSocketNotifier::activated, this, [this] { m_parts.answered(); });
    }
    m_answers->setEnabled(true);
    // The answer may already have been read off the connection.
    continueFrame();
}

void RecordFrameStep::readAnswers()
{
    // Whatever the server sent is read, so that the notifier calls again only for more.
    m_parts.source->readEvents();
    continueFrame();
    if (m_frame.stage == FrameInProgress::Idle && m_answers)
        m_answers->setEnabled(false);
}

void RecordFrameStep::drop()
{
    if (m_frame.stage != FrameInProgress::Idle)
        m_parts.source->dropAnswers();
    m_frame.stage = FrameInProgress::Idle;
    if (m_answers)
        m_answers->setEnabled(false);
}

FrameInputs RecordFrameStep::frameInputs(const QRect &area, const QPoint &pointer)
{
    FrameInputs inputs;
    inputs.area = area;
    inputs.pointer = pointer;
    inputs.screenChanged = m_parts.source->takeChanges();
    inputs.cursorSerial = m_cursorRead ? m_cursor.serial : 0;
    inputs.moving = m_clickEffects.phase() != ClickEffects::Idle || webcamShown();
    inputs.pictureWanted = m_parts.pictures->wanted();
    return inputs;
}

bool RecordFrameStep::webcamShown() const
{
    QProjectSetting *settings = currentProjectSetting();
    QRecordCameraObject *camera = m_parts.camera;
    if (!camera || !settings || (m_mode != RecordModeScreen && m_mode != RecordModeGame) || !camera->isCameraStarted())
        return false;
    return settings->camera.bShowPreview || settings->general.bHideWebcam;
}

void RecordFrameStep::drawWebcamOverlay(QImage &image)
{
    if (webcamShown())
        drawWebcamPicture(
            image, m_parts.camera->lastImage(), currentProjectSetting()->camera, m_parts.camera->lastOverlay());
}

void RecordFrameStep::drawCursorEffects(QImage &image, int x, int y, int64_t now)
{
    const MouseSetting &mouse = currentProjectSetting()->mouse;
    m_clickEffects.draw(image, mouse, x, y, now);
    if (mouse.bShow && m_cursorRead)
        drawX11Cursor(image, m_cursor, x, y);
}

void RecordFrameStep::queueClickSound(bool leftPressed, bool rightPressed)
{
    const MouseSetting &mouse = currentProjectSetting()->mouse;
    if (leftPressed && mouse.bSoundLeftClick)
        m_parts.queueClickSound(mouse.curSoundLeftFile);
    else if (rightPressed && mouse.bSoundRightClick)
        m_parts.queueClickSound(mouse.curSoundRightFile);
}

// The picture is lent, not copied: the engine converts it where it lies and lets it go when done,
// so the grabber's buffer comes back for a later grab.
void RecordFrameStep::pushFrame(QImage image)
{
    if (!m_recorder)
        return;
    nxc_frame *frame = nxc_frame_create();
    nxc_frame_set_pixel_format(frame, NXC_PIXEL_BGRA);
    nxc_frame_set_video_size(frame, image.width(), image.height());
    nxc_frame_set_plane(frame, 0, image.constBits(), image.bytesPerLine());
    nxc_frame_set_owner(
        frame, [](void *held) { delete static_cast<QImage *>(held); }, new QImage(std::move(image)));
    nxc_recorder_push_video_frame(m_recorder, frame);
    nxc_frame_release(frame);
}
