// The highlight around the pointer and the click effects that the capture thread draws into
// recordings: a small state machine that follows the mouse buttons, and the pictures it makes.
// Time is passed in (microseconds of a monotonic clock), so a whole click can be played through
// without a display or a mouse.
//
// A click is idle, pressed (a button with an effect is held) or released (the second after the
// release). The image kind turns the button's image one turn a second from the press; after the
// release it grows from 48 to 120 px and fades out, still turning. The ring kind shows only the
// highlight while the button is held; after the release a ring grows from the pointer to a radius
// of 16 px and fades out, a filled disc until its radius passes the ring's width of 4 px.
// Pressing again during the release continues the click from its first press.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

#include <cstdint>

class MouseSetting;
class QImage;
class QPainter;

class ClickEffects {
public:
    // The button a click belongs to, numbered as the recording object's click kinds.
    enum Button { NoButton = 0, LeftButton = 1, RightButton = 2 };
    // How a button's click is shown (eHmLeftClick, eHmRightClick); other values show nothing.
    enum ClickKind { RingClick = 0, ImageClick = 1 };
    // How the pointer is highlighted (eHmShow); other values show nothing.
    enum HighlightKind { HighlightCircle = 0, HighlightImage = 1 };
    enum Phase { Idle, Pressed, Released };
    // What a frame shows of the click over the highlight.
    enum Effect { NoEffect, RingEffect, ImageEffect };

    // One turn of the image and the length of the release animation, in microseconds.
    static constexpr int64_t kSecond = 1000000;
    // The highlight circle's radius and the highlight image's side at size factor 1 (nSize 500).
    static constexpr double kHighlightRadius = 16;
    static constexpr int kHighlightSide = 48;
    // The click image's side while the button is held; after the release it grows by
    // kReleaseGrowth times that side within the second (48 px to 120 px).
    static constexpr int kClickImageSide = 48;
    static constexpr double kReleaseGrowth = 1.5;
    // The ring's radius at the end of the release, and its width.
    static constexpr double kRingEndRadius = 16;
    static constexpr double kRingWidth = 4;

    // What a frame shows around the pointer at one time.
    struct Look {
        bool highlight = false; // the highlight, drawn under the click effect
        double highlightRadius = 0; // circle kind
        int highlightSide = 0; // image kind: the square the image is fitted into
        double highlightOpacity = 1;
        Button button = NoButton; // whose click is shown; none when idle
        Effect effect = NoEffect;
        double angle = 0; // image: degrees turned since the press, not reduced to one turn
        int side = 0; // image: the square the button's image is fitted into
        double radius = 0; // ring: outer radius
        double innerRadius = 0; // ring: radius of its hole, 0 for a filled disc
        QColor color; // ring
        double opacity = 1; // click effect
    };

    // Idle again, as at the start of a recording.
    void reset();
    // Loads the images the settings ask for from the program folder: the highlight image
    // "/Cursor/Hightlight/<n>.png" and the click images "/Cursor/Click/<n>.png", n being the
    // setting's index + 1; index 7, the user's own picture, from the per-user data folder. An
    // image that does not load keeps the previous one.
    void loadImages(const MouseSetting &mouse, const QString &resourceFolder);

    // Follows the buttons at time now. Run on every tick, also those that make no frame, so that
    // a short click is never missed. The left button wins when both have effects.
    void update(const MouseSetting &mouse, bool leftPressed, bool rightPressed, int64_t now);
    Phase phase() const { return m_phase; }
    Look look(const MouseSetting &mouse, int64_t now) const;
    // Draws look() centred on (x, y) in image pixels.
    void draw(QImage &image, const MouseSetting &mouse, int x, int y, int64_t now);

private:
    enum Slot { HighlightSlot, LeftSlot, RightSlot, SlotCount };
    void drawHighlight(QPainter &painter, const MouseSetting &mouse, const Look &look, int x, int y);
    void drawImage(QPainter &painter, const Look &look, int x, int y);
    static void drawRing(QPainter &painter, const Look &look, int x, int y);
    const QPixmap &scaled(Slot slot, int side);

    Phase m_phase = Idle;
    Button m_button = NoButton;
    // Ticks since the press and since the release, -1 when there is none.
    int m_clickFrame = -1;
    int m_rippleFrame = -1;
    int64_t m_clickStart = -1;
    int64_t m_rippleStart = -1;
    QPixmap m_images[SlotCount];
    // Each image at the side last drawn, so a held size is not scaled again on every frame.
    struct ScaledImage {
        qint64 key = 0;
        int side = 0;
        QPixmap pixmap;
    };
    ScaledImage m_scaled[SlotCount];
};
