/*
 * Reads screen pixels, the cursor and change reports over a single X connection. Pixels go through
 * a pool of shared-memory segments where possible and through plain GetImage otherwise; a
 * segment's lent flag keeps the pool from reusing it while an image or a request on its way needs
 * it. The grab functions wait for the server, while the ask and poll pairs send a request and look
 * for its answer later. Events are sorted by readEvents(), which gathers root damage for
 * takeChanges() and passes other reports to the handlers. A null connection marks a grabber
 * without a display.
 */
#include "platform/XScreenGrabber.h"

#include "platform/X11Connection.h"
#include "platform/X11Pointer.h"
#include "platform/X11Windows.h"

#include <QDebug>

#include <atomic>
#include <cstring>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <system_error>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xfixes.h>

namespace {

// Images still alive keep their segments; beyond this many a grab takes the plain path. A recording
// lends its pictures to the engine, whose queue holds up to six, and composes the next one.
constexpr std::size_t kMaxSegments = 10;

// IPC_PRIVATE gives a new segment at each call, and mode 0600 limits ordinary access to the same
// user.
int newPrivateSegment(std::size_t size)
{
    return shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
}

} // namespace

// One block of memory mapped here and attached by the server under id. The flag is atomic because
// the last copy of an image may be destroyed on another thread than the one grabbing.
struct XScreenGrabber::Segment {
    uint32_t id = 0;
    uchar *data = nullptr;
    std::size_t size = 0;
    std::atomic<bool> lent { false };

    // Ends only this process's mapping; the server's attachment is ended by xcb_shm_detach where
    // the pool drops the segment.
    ~Segment()
    {
        if (data)
            shmdt(data);
    }
};

XScreenGrabber::XScreenGrabber(const char *displayName)
    : m_allocateSegment(newPrivateSegment)
{
    int screenNumber = 0;
    m_connection = xcb_connect(displayName, &screenNumber);
    // xcb_connect returns an object even when it fails, and that object has to be given to
    // xcb_disconnect as well.
    if (xcb_connection_has_error(m_connection) || !setUpScreen(screenNumber)) {
        qWarning() << "Screen grabber: no usable X display.";
        xcb_disconnect(m_connection);
        m_connection = nullptr;
        return;
    }
    setUpSharedMemory();
    if (!hasExtension(&xcb_xfixes_id))
        return;
    // XFixes expects the client to state its version before other requests; the cursor image
    // request exists since version 1.
    auto fixes = xcbReply(xcb_xfixes_query_version_reply(m_connection,
        xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
    m_hasXFixes = fixes && fixes->major_version >= 1;
}

// Images may outlive the grabber: each holds a reference to its segment, so its pixels stay mapped
// here after the server has detached and the pool is gone.
XScreenGrabber::~XScreenGrabber()
{
    if (!m_connection)
        return;
    dropAnswers();
    for (const auto &segment : m_segments)
        xcb_shm_detach(m_connection, segment->id);
    xcb_disconnect(m_connection);
}

bool XScreenGrabber::setUpScreen(int screenNumber)
{
    const xcb_setup_t *setup = xcb_get_setup(m_connection);
    const xcb_screen_t *screen = x11ScreenOf(m_connection, screenNumber);
    if (!screen)
        return false;
    m_root = screen->root;
    m_rootVisual = screen->root_visual;
    m_rootDepth = screen->root_depth;
    m_screenRect = QRect(0, 0, screen->width_in_pixels, screen->height_in_pixels);
    // The images are QImage's 32-bit RGB: four bytes a pixel, blue first.
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        qWarning() << "Screen grabber: the server's pixels are big-endian.";
        return false;
    }
    // Depth and storage size differ: a pixel of depth 24 may take 32 bits or be packed into 24.
    // Only the 32-bit layout passes, because the sizes and strides below are reckoned as width *
    // 4.
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats)) {
        if (formats.data->depth == m_rootDepth)
            return formats.data->bits_per_pixel == 32;
    }
    return false;
}

void XScreenGrabber::setUpSharedMemory()
{
    if (!hasExtension(&xcb_shm_id))
        return;
    // No reply leaves m_useShm false, and grabs then use GetImage.
    auto version = xcbReply(xcb_shm_query_version_reply(m_connection, xcb_shm_query_version(m_connection), nullptr));
    m_useShm = version != nullptr;
}

// A request of an extension the server lacks would close the connection: ask first.
bool XScreenGrabber::hasExtension(xcb_extension_t *extension) const
{
    const xcb_query_extension_reply_t *data = xcb_get_extension_data(m_connection, extension);
    return data && data->present;
}

uint32_t XScreenGrabber::atom(const char *name)
{
    return x11InternAtom(m_connection, name);
}

void XScreenGrabber::setSegmentAllocator(SegmentAllocator allocate)
{
    // Null brings back the default, so the pointer can be called unchecked in freeSegment().
    m_allocateSegment = allocate ? allocate : newPrivateSegment;
}

// Finds an idle segment of exactly this size or makes one, dropping idle ones of other sizes on
// the way. After grabs of 1920x1080 (8294400 bytes), a request for 800x600 (1920000 bytes)
// detaches the idle large ones and allocates anew. A null result is no error for the callers:
// grabShared() lets grabDrawable() fall back, and askGrab() returns false.
std::shared_ptr<XScreenGrabber::Segment> XScreenGrabber::freeSegment(std::size_t size)
{
    for (auto it = m_segments.begin(); it != m_segments.end();) {
        const auto &segment = *it;
        // Acquire pairs with the release store in lend()'s cleanup: the image's last use of the
        // pixels is over before the server may overwrite them.
        if (segment->lent.load(std::memory_order_acquire)) {
            ++it;
        } else if (segment->size == size) {
            return segment;
        } else {
            // A different size is asked for now: this one will not serve again.
            xcb_shm_detach(m_connection, segment->id);
            it = m_segments.erase(it);
        }
    }
    // Only lent segments are left here, so at the limit nothing can be freed to make room.
    if (m_segments.size() >= kMaxSegments)
        return nullptr;

    auto segment = std::make_shared<Segment>();
    const int shmId = m_allocateSegment(size);
    if (shmId < 0) {
        qWarning("Screen grabber: shmget failed: %s", std::generic_category().message(errno).c_str());
        return nullptr;
    }
    void *address = shmat(shmId, nullptr, 0);
    if (address == reinterpret_cast<void *>(-1)) {
        qWarning("Screen grabber: shmat failed: %s", std::generic_category().message(errno).c_str());
        shmctl(shmId, IPC_RMID, nullptr);
        return nullptr;
    }
    // Set before the attach is tried, so that ~Segment unmaps the memory if the server refuses it.
    segment->data = static_cast<uchar *>(address);
    segment->size = size;
    segment->id = xcb_generate_id(m_connection);
    // The checked request waits for the server's verdict. Without that wait the removal below
    // could come before the server has attached, and a refusal would show up only later among the
    // events.
    xcb_generic_error_t *error
        = xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, segment->id, shmId, 0));
    // Marked for removal at once: the segment goes away with its last user, even after a crash.
    shmctl(shmId, IPC_RMID, nullptr);
    if (error) {
        free(error);
        qWarning() << "Screen grabber: the server cannot attach shared memory; using GetImage.";
        // Later grabs skip shared memory altogether instead of repeating the failed attach.
        m_useShm = false;
        return nullptr;
    }
    m_segments.push_back(segment);
    return segment;
}

// Clips the area to the screen and pads the result. On a screen 1920 wide, an area at x = 1900 of
// width 100 yields 20 columns; in an image 100 wide they fill the left and the other 80 stay
// black. Pixels start at the top-left even when the clipping was on the left or top.
QImage XScreenGrabber::grab(const QRect &area, const QSize &imageSize)
{
    const QRect part = area & m_screenRect;
    if (!m_connection || part.isEmpty() || imageSize.isEmpty())
        return QImage();
    QImage pixels = grabDrawable(m_root, part);
    if (pixels.isNull() || pixels.size() == imageSize)
        return pixels;
    QImage padded(imageSize, QImage::Format_RGB32);
    padded.fill(Qt::black);
    // The smaller width and height are taken, so an image smaller than the pixels crops them and
    // neither buffer is overrun.
    const int rowBytes = std::min(pixels.width(), imageSize.width()) * 4;
    const int rows = std::min(pixels.height(), imageSize.height());
    for (int y = 0; y < rows; ++y)
        memcpy(padded.scanLine(y), pixels.constScanLine(y), rowBytes);
    return padded;
}

// The area goes to the server unclipped, and one that reaches outside the drawable is refused. A
// failed shared grab is tried once more as a plain one, so null means that the plain path failed
// too.
QImage XScreenGrabber::grabDrawable(uint32_t drawable, const QRect &area)
{
    if (!m_connection || area.isEmpty())
        return QImage();
    if (m_useShm) {
        QImage image = grabShared(drawable, area);
        if (!image.isNull())
            return image;
    }
    return grabPlain(drawable, area);
}

QImage XScreenGrabber::grabShared(uint32_t drawable, const QRect &area)
{
    // The cast comes first so that the whole product is computed in size_t and not in int.
    const std::size_t size = std::size_t(area.width()) * area.height() * 4;
    std::shared_ptr<Segment> segment = freeSegment(size);
    if (!segment)
        return QImage();
    xcb_generic_error_t *error = nullptr;
    auto answer = xcbReply(xcb_shm_get_image_reply(m_connection,
        xcb_shm_get_image(m_connection, drawable, area.x(), area.y(), area.width(), area.height(), ~0u,
            XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id, 0),
        &error));
    if (!answer) {
        qWarning() << "Screen grabber: shared-memory GetImage failed, error" << (error ? error->error_code : 0);
        free(error);
        return QImage();
    }
    return lend(segment, area.size());
}

// The image holds the segment until its last copy is gone; then the next grab may reuse it.
QImage XScreenGrabber::lend(const std::shared_ptr<Segment> &segment, const QSize &size)
{
    // Marked before the image exists, so freeSegment() passes over the segment from here on. The
    // heap-allocated shared_ptr is the image's own reference, handed back to the cleanup function
    // as info.
    segment->lent.store(true, std::memory_order_release);
    auto *holder = new std::shared_ptr<Segment>(segment);
    return QImage(
        segment->data, size.width(), size.height(), size.width() * 4, QImage::Format_RGB32,
        [](void *info) {
            // The flag is cleared before the reference is deleted: once the pool has let go of the
            // segment, this may be the last reference, and deleting it frees the flag too.
            auto *held = static_cast<std::shared_ptr<Segment> *>(info);
            (*held)->lent.store(false, std::memory_order_release);
            delete held;
        },
        holder);
}

QImage XScreenGrabber::grabPlain(uint32_t drawable, const QRect &area)
{
    xcb_generic_error_t *error = nullptr;
    auto answer = xcbReply(xcb_get_image_reply(m_connection,
        xcb_get_image(
            m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, area.x(), area.y(), area.width(), area.height(), ~0u),
        &error));
    if (!answer) {
        qWarning() << "Screen grabber: GetImage failed, error" << (error ? error->error_code : 0);
        free(error);
        return QImage();
    }
    const int stride = area.width() * 4;
    // Guards the copy below against a reply with fewer bytes than the rows need.
    if (xcb_get_image_data_length(answer.get()) < stride * area.height())
        return QImage();
    // The pixels are copied row by row because the reply's memory does not outlive this function.
    QImage image(area.size(), QImage::Format_RGB32);
    const uint8_t *data = xcb_get_image_data(answer.get());
    for (int y = 0; y < area.height(); ++y)
        memcpy(image.scanLine(y), data + y * stride, stride);
    return image;
}

bool XScreenGrabber::watchChanges(bool on)
{
    // Switching on or off, or asking for what is already so, counts everything as changed: the
    // next takeChanges() returns true whatever was drawn.
    m_changed = true;
    m_damaged = QRect();
    if (!m_connection)
        return false;
    if (!on) {
        if (m_damage)
            xcb_damage_destroy(m_connection, m_damage);
        m_damage = 0;
        xcb_flush(m_connection);
        readEvents();
        return true;
    }
    if (m_damage)
        return true;
    if (!hasDamage())
        return false;
    // The checked request brings a refusal back here instead of leaving it among the events.
    // m_damage is set only on success, since 0 makes takeChanges() report every area as changed.
    const uint32_t damage = xcb_generate_id(m_connection);
    // Every drawing is reported as it happens (raw rectangles): nothing has to be acknowledged.
    xcb_generic_error_t *error = xcb_request_check(
        m_connection, xcb_damage_create_checked(m_connection, damage, m_root, XCB_DAMAGE_REPORT_LEVEL_RAW_RECTANGLES));
    if (error) {
        qWarning() << "Screen grabber: no damage object on the root window, error" << error->error_code;
        free(error);
        return false;
    }
    m_damage = damage;
    return true;
}

bool XScreenGrabber::hasDamage()
{
    // A non-zero m_damageEvent doubles as the mark that the version was exchanged, so the round
    // trip is made once; m_damageMissing likewise remembers a failed exchange.
    if (m_damageEvent || !m_connection)
        return m_damageEvent != 0;
    if (m_damageMissing || !hasExtension(&xcb_damage_id))
        return false;
    // The server takes no DAMAGE request from a client that has not told it its version.
    auto version
        = xcbReply(xcb_damage_query_version_reply(m_connection, xcb_damage_query_version(m_connection, 1, 1), nullptr));
    if (!version) {
        m_damageMissing = true;
        return false;
    }
    m_damageEvent = xcb_get_extension_data(m_connection, &xcb_damage_id)->first_event;
    return true;
}

// The handlers run inside readEvents(), and so also during takeChanges(), changesSeen(),
// pollPointer() and switching the watching off. An empty handler means that such events are
// dropped.
void XScreenGrabber::setDamageHandler(DamageHandler handler)
{
    m_damageHandler = std::move(handler);
}

void XScreenGrabber::setPropertyHandler(PropertyHandler handler)
{
    m_propertyHandler = std::move(handler);
}

void XScreenGrabber::setRefusalHandler(RefusalHandler handler)
{
    m_refusalHandler = std::move(handler);
}

// Costs a round trip only when the events read so far show no change and no pointer answer has
// vouched for them since the last call. Without watching it returns true.
bool XScreenGrabber::takeChanges(const QRect &area)
{
    if (!m_connection || !m_damage)
        return true;
    readEvents();
    if (!m_changed && !m_damaged.intersects(area) && !m_synced) {
        // Nothing seen yet: after a round trip every drawing the server did before it is reported.
        free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        readEvents();
    }
    const bool changed = m_changed || m_damaged.intersects(area);
    // Everything is reset, including damage outside the area: drawing seen only elsewhere gives
    // false now and is not reported by a later call for that other place.
    m_synced = false;
    m_changed = false;
    m_damaged = QRect();
    return changed;
}

// Leaves m_changed, m_damaged and m_synced as they are, so asking repeatedly does not use up the
// report. Unlike takeChanges(), a false here covers only what has arrived.
bool XScreenGrabber::changesSeen(const QRect &area)
{
    if (!m_connection || !m_damage)
        return true;
    readEvents();
    return m_changed || m_damaged.intersects(area);
}

void XScreenGrabber::readEvents()
{
    if (!m_connection)
        return;
    // Polling never blocks: it takes what is queued or readable and ends when nothing more is
    // there.
    while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
        const int type = event->response_type & 0x7f;
        if (m_damageEvent && type == m_damageEvent + XCB_DAMAGE_NOTIFY) {
            const auto *notify = reinterpret_cast<xcb_damage_notify_event_t *>(event);
            const QRect area(notify->area.x, notify->area.y, notify->area.width, notify->area.height);
            // m_damaged is one bounding rectangle: drawings of 10x10 at (0,0) and (100,100) become
            // 110x110 from (0,0), so an area at (50,50) counts as changed although nothing was
            // drawn there. It can report too much, never too little.
            if (m_damage && notify->damage == m_damage)
                m_damaged |= area;
            else if (m_damageHandler)
                m_damageHandler(notify->damage, area);
        } else if (type == XCB_PROPERTY_NOTIFY && m_propertyHandler) {
            const auto *notify = reinterpret_cast<xcb_property_notify_event_t *>(event);
            m_propertyHandler(notify->window, notify->atom);
        } else if (type == 0 && m_refusalHandler) {
            // Type 0 is an error, which xcb queues among the events when the request was not a
            // checked one. full_sequence has the width of the cookies' numbers, while the protocol
            // itself carries only 16 bits.
            m_refusalHandler(reinterpret_cast<xcb_generic_error_t *>(event)->full_sequence);
        }
        free(event);
    }
}

bool XScreenGrabber::currentCursor(QImage *image, QPoint *hotSpot, QPoint *position)
{
    if (!m_connection || !m_hasXFixes)
        return false;
    auto cursor
        = xcbReply(xcb_xfixes_get_cursor_image_reply(m_connection, xcb_xfixes_get_cursor_image(m_connection), nullptr));
    // Checked before anything is written, so the caller's variables are untouched on failure.
    if (!cursor || cursor->width == 0 || cursor->height == 0)
        return false;
    *image = x11CursorPixels(xcb_xfixes_get_cursor_image_cursor_image(cursor.get()), cursor->width, cursor->height);
    *hotSpot = QPoint(cursor->xhot, cursor->yhot);
    *position = QPoint(cursor->x, cursor->y);
    return true;
}

void XScreenGrabber::askPointer(bool withCursor)
{
    if (!m_connection)
        return;
    // This forgets a grab on its way as well, not only the earlier pointer question.
    if (m_pointerQuestion.asked)
        dropAnswers();
    m_synced = false;
    m_pointerQuestion.asked = true;
    // The pointer is asked first and the cursor second; pollPointer() relies on this order when it
    // waits for the last answer only.
    m_pointerQuestion.pointer = xcb_query_pointer(m_connection, m_root).sequence;
    m_pointerQuestion.cursor = withCursor && m_hasXFixes ? xcb_xfixes_get_cursor_image(m_connection).sequence : 0;
    // Nothing here waits for a reply, so without the flush the requests could stay in xcb's
    // buffer.
    xcb_flush(m_connection);
}

XScreenGrabber::Answer XScreenGrabber::pollPointer(
    QPoint *position, quint16 *buttons, X11CursorImage *cursor, bool *cursorRead)
{
    *cursorRead = false;
    if (!m_connection || !m_pointerQuestion.asked)
        return Failed;
    // Answers come in the order asked: once the last one is here, so is the first.
    const unsigned int last = m_pointerQuestion.cursor ? m_pointerQuestion.cursor : m_pointerQuestion.pointer;
    void *reply = nullptr;
    xcb_generic_error_t *error = nullptr;
    // Zero means no answer yet. A refused request counts as answered, with a null reply and the
    // error set.
    if (!xcb_poll_for_reply(m_connection, last, &reply, &error))
        return Waiting;
    // A reply can be fetched once only, so the question is closed whatever the answer holds.
    m_pointerQuestion.asked = false;
    if (m_pointerQuestion.cursor) {
        auto image = xcbReply(static_cast<xcb_xfixes_get_cursor_image_reply_t *>(reply));
        *cursorRead = cursor && x11CursorFromReply(image.get(), cursor);
        free(error);
        reply = nullptr;
        error = nullptr;
        // The return value needs no check, as this answer came before the cursor's. A failed
        // cursor leaves cursorRead false but does not spoil the pointer's answer.
        xcb_poll_for_reply(m_connection, m_pointerQuestion.pointer, &reply, &error);
    }
    auto pointer = xcbReply(static_cast<xcb_query_pointer_reply_t *>(reply));
    free(error);
    // The events sent before the answers are read now: the drawing done before the question.
    readEvents();
    m_synced = true;
    if (!pointer)
        return Failed;
    *position = QPoint(pointer->root_x, pointer->root_y);
    *buttons = pointer->mask;
    return Answered;
}

// Takes only areas wholly inside the screen, since nothing is clipped or padded on this path. A
// second question before the first is answered drops the first, along with any pointer question.
bool XScreenGrabber::askGrab(const QRect &area)
{
    if (!m_connection || !m_useShm || area.isEmpty() || !m_screenRect.contains(area))
        return false;
    if (m_grabQuestion.segment)
        dropAnswers();
    std::shared_ptr<Segment> segment = freeSegment(std::size_t(area.width()) * area.height() * 4);
    if (!segment)
        return false;
    // Nobody else may take the segment while the server writes into it.
    segment->lent.store(true, std::memory_order_release);
    m_grabQuestion.segment = segment;
    m_grabQuestion.size = area.size();
    m_grabQuestion.sequence = xcb_shm_get_image(m_connection, m_root, area.x(), area.y(), area.width(), area.height(),
        ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment->id, 0)
                                  .sequence;
    xcb_flush(m_connection);
    return true;
}

XScreenGrabber::Answer XScreenGrabber::pollGrab(QImage *image)
{
    if (!m_connection || !m_grabQuestion.segment)
        return Failed;
    void *reply = nullptr;
    xcb_generic_error_t *error = nullptr;
    if (!xcb_poll_for_reply(m_connection, m_grabQuestion.sequence, &reply, &error))
        return Waiting;
    // The question is emptied before the reply is looked at, so a new askGrab() may follow after
    // success and failure alike.
    const std::shared_ptr<Segment> segment = std::move(m_grabQuestion.segment);
    const QSize size = m_grabQuestion.size;
    m_grabQuestion = GrabQuestion();
    // The request's claim on the segment ends here. On failure the segment is thereby free for the
    // next grab; on success lend() claims it again for the image.
    segment->lent.store(false, std::memory_order_release);
    auto answer = xcbReply(static_cast<xcb_shm_get_image_reply_t *>(reply));
    if (!answer) {
        qWarning() << "Screen grabber: shared-memory GetImage failed, error" << (error ? error->error_code : 0);
        free(error);
        return Failed;
    }
    *image = lend(segment, size);
    return Answered;
}

// xcb throws the discarded replies away on arrival. With both questions reset, a poll afterwards
// returns Failed, not Waiting.
void XScreenGrabber::dropAnswers()
{
    if (!m_connection)
        return;
    if (m_pointerQuestion.asked) {
        xcb_discard_reply(m_connection, m_pointerQuestion.pointer);
        if (m_pointerQuestion.cursor)
            xcb_discard_reply(m_connection, m_pointerQuestion.cursor);
    }
    if (m_grabQuestion.segment) {
        xcb_discard_reply(m_connection, m_grabQuestion.sequence);
        // The server writes into the segment before it serves any later request, so a later grab
        // into it sees its own pixels.
        m_grabQuestion.segment->lent.store(false, std::memory_order_release);
    }
    m_pointerQuestion = PointerQuestion();
    m_grabQuestion = GrabQuestion();
}

// Events that xcb read into its own queue while waiting for a reply do not make the descriptor
// readable, so call readEvents() before sleeping on it. Without a display it is -1, which poll()
// ignores.
int XScreenGrabber::fileDescriptor() const
{
    return m_connection ? xcb_get_file_descriptor(m_connection) : -1;
}

QRect XScreenGrabber::windowCaptureRect(WId window)
{
    if (!m_connection || !window)
        return QRect();
    const auto id = static_cast<xcb_window_t>(window);
    if (!m_frameExtentsAtom)
        m_frameExtentsAtom = atom("_NET_FRAME_EXTENTS");
    // All three requests are sent before the first reply is awaited, so together they cost about
    // one round trip.
    auto geometryCookie = xcb_get_geometry(m_connection, id);
    // The geometry's own x and y are relative to the parent, which may be a window manager's
    // frame; translating the window's (0,0) gives its place on the root.
    auto placeCookie = xcb_translate_coordinates(m_connection, id, m_root, 0, 0);
    auto extentsCookie = xcb_get_property(m_connection, 0, id, m_frameExtentsAtom, XCB_ATOM_CARDINAL, 0, 4);
    auto geometry = xcbReply(xcb_get_geometry_reply(m_connection, geometryCookie, droppedXcbError()));
    auto place = xcbReply(xcb_translate_coordinates_reply(m_connection, placeCookie, droppedXcbError()));
    auto extents = xcbReply(xcb_get_property_reply(m_connection, extentsCookie, droppedXcbError()));
    if (!geometry || !place)
        return QRect();
    QMargins frame;
    // A window without the property answers with format 0, and the margins then stay zero.
    if (extents && extents->format == 32)
        frame = x11FrameExtents(QByteArray(static_cast<const char *>(xcb_get_property_value(extents.get())),
            xcb_get_property_value_length(extents.get())));
    return x11CaptureRect(QRect(place->dst_x, place->dst_y, geometry->width, geometry->height), frame);
}
