// Grabs parts of the X screen (or of any drawable) into 32-bit images. With MIT-SHM the server
// writes straight into shared segments that the returned images then hold, so a grab costs no copy
// in this process; without it the pixels come through a plain GetImage. Also reads the cursor
// (XFixes) and a window's capture rectangle, and follows what is drawn on the screen (XDamage).
#pragma once

#include "platform/X11Pointer.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QtGui/qwindowdefs.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

struct xcb_connection_t;
struct xcb_extension_t;

class XScreenGrabber {
public:
    // Connects to displayName, or to $DISPLAY when it is null.
    explicit XScreenGrabber(const char *displayName = nullptr);
    ~XScreenGrabber();
    XScreenGrabber(const XScreenGrabber &) = delete;
    XScreenGrabber &operator=(const XScreenGrabber &) = delete;

    // False when no display could be reached or its pixels are not 32 bits deep.
    bool isConnected() const { return m_connection != nullptr; }
    bool hasSharedMemory() const { return m_useShm; }
    QRect screenRect() const { return m_screenRect; }

    // The area's pixels (root coordinates, clipped to the screen) at the top-left of an image of
    // imageSize, the rest black. Null when nothing could be read.
    QImage grab(const QRect &area, const QSize &imageSize);
    // The area of a drawable of the root's depth, which it must lie inside; null on failure.
    QImage grabDrawable(uint32_t drawable, const QRect &area);

    // Follows the drawing on the screen (XDamage on the root) from now on, or no more. False when
    // the server lacks DAMAGE: then every area counts as changed. The cursor is not part of the
    // screen's pixels: its shape is the caller's to compare (its serial).
    bool watchChanges(bool on);
    // True when the area may show something else than at the last call: drawing the server reported
    // there, or no watching. Reads every event the server has sent.
    bool takeChanges(const QRect &area);
    // True when drawing in the area (or no watching) is already known from the events read so far,
    // without a round trip; takeChanges still reports it.
    bool changesSeen(const QRect &area);
    // Reads the events waiting on the connection, keeping what watching needs and handing the
    // reports of other damage objects, the property changes and the refusals to their handlers;
    // the rest is dropped.
    void readEvents();
    // Whether the server has DAMAGE, asked once: then damage objects may be created on this
    // connection.
    bool hasDamage();
    // Receives the reports of damage objects the caller created on this connection: the object and
    // the area drawn (the drawable's coordinates). The root's own object, while watching, is not
    // among them.
    using DamageHandler = std::function<void(uint32_t damage, const QRect &area)>;
    void setDamageHandler(DamageHandler handler);
    // Receives the changes of the properties of windows the caller asked this connection to be told
    // of (PropertyChangeMask): the window and the property.
    using PropertyHandler = std::function<void(uint32_t window, uint32_t property)>;
    void setPropertyHandler(PropertyHandler handler);
    // Receives the sequence number of each request the server refused that nobody waited for.
    using RefusalHandler = std::function<void(unsigned int sequence)>;
    void setRefusalHandler(RefusalHandler handler);

    // The current cursor as premultiplied ARGB, its hot spot and the pointer's position on the
    // screen. False when XFixes is missing or the cursor is hidden.
    bool currentCursor(QImage *image, QPoint *hotSpot, QPoint *position);

    // Questions sent at once whose answers are read only once they have come, so that a caller
    // never waits on the server: one pointer question and one grab may be on their way at a time
    // (asking again before the answer forgets every question on its way).
    enum Answer { Waiting, Answered, Failed };
    // Asks for the pointer's position and buttons, and for the cursor shown when withCursor.
    void askPointer(bool withCursor);
    // The answer to askPointer. Once it has come, every drawing the server did before the question
    // is known to takeChanges, which then needs no round trip of its own.
    Answer pollPointer(QPoint *position, quint16 *buttons, X11CursorImage *cursor, bool *cursorRead);
    // Asks for the area (inside the screen) through shared memory; false when that cannot be (no
    // MIT-SHM, no free segment): grab then.
    bool askGrab(const QRect &area);
    // The answer to askGrab: an image of the area's size holding its segment, as grab returns.
    Answer pollGrab(QImage *image);
    // Forgets the questions on their way; their answers are dropped as they come.
    void dropAnswers();
    // Readable when the server has sent something: answers or events.
    int fileDescriptor() const;

    // The window's capture rectangle (x11CaptureRect) as this grabber's display reports it;
    // empty when the window is gone.
    QRect windowCaptureRect(WId window);

    // Where shared segments come from (shmget by default): the id of a new segment of that many
    // bytes, or -1 with errno set. Tests refuse segments here to see the failure path.
    using SegmentAllocator = int (*)(std::size_t size);
    void setSegmentAllocator(SegmentAllocator allocate);

    xcb_connection_t *connection() const { return m_connection; }
    uint32_t rootWindow() const { return m_root; }
    uint32_t rootVisual() const { return m_rootVisual; }
    int rootDepth() const { return m_rootDepth; }
    uint32_t atom(const char *name);
    bool hasExtension(xcb_extension_t *extension) const;

private:
    struct Segment;

    bool setUpScreen(int screenNumber);
    void setUpSharedMemory();
    std::shared_ptr<Segment> freeSegment(std::size_t size);
    QImage grabShared(uint32_t drawable, const QRect &area);
    QImage grabPlain(uint32_t drawable, const QRect &area);
    static QImage lend(const std::shared_ptr<Segment> &segment, const QSize &size);

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
    uint32_t m_rootVisual = 0;
    int m_rootDepth = 0;
    QRect m_screenRect;
    bool m_useShm = false;
    bool m_hasXFixes = false;
    uint32_t m_damage = 0; // the root's damage object while watching
    uint8_t m_damageEvent = 0; // DAMAGE's first event number, once its version was told
    bool m_damageMissing = false;
    DamageHandler m_damageHandler;
    PropertyHandler m_propertyHandler;
    RefusalHandler m_refusalHandler;
    bool m_changed = true; // nothing known yet
    QRect m_damaged; // bounds of the drawing reported since the last takeChanges
    bool m_synced = false; // a pointer answer came since the last takeChanges
    uint32_t m_frameExtentsAtom = 0;
    struct PointerQuestion {
        bool asked = false;
        unsigned int pointer = 0; // request sequence numbers
        unsigned int cursor = 0; // 0: the cursor was not asked for
    } m_pointerQuestion;
    struct GrabQuestion {
        unsigned int sequence = 0;
        QSize size;
        std::shared_ptr<Segment> segment; // written by the server until the answer comes
    } m_grabQuestion;
    SegmentAllocator m_allocateSegment;
    // Segments lent to images come back when the last copy of the image is gone.
    std::vector<std::shared_ptr<Segment>> m_segments;
};
