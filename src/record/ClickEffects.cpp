/*
 * Turns the state of the mouse buttons into a highlight and a click effect painted onto a frame.
 * update() moves the phase between Idle, Pressed and Released and notes when each began; look()
 * derives sizes, angle and opacity from that and the settings without changing anything; draw()
 * paints the result, using the pictures from loadImages(). The times given to update() and draw()
 * must come from one clock, since look() subtracts the stored start times from its own now.
 */
#include "record/ClickEffects.h"

#include "app/base/AppPaths.h"
#include "config/MouseSetting.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// Size of the highlight: nSize 500 draws it at its natural size, 0 at half and 1000 at one and a
// half.
double sizeFactor(const MouseSetting &mouse)
{
    return mouse.nSize / 1000.0 + 0.5;
}

// One turn a second since the press.
double turnedSince(int64_t sincePress)
{
    // The conversion to double comes first, so parts of a degree survive: 250000 microseconds give
    // 90 degrees, 1500000 give 540.
    return double(sincePress) * 360.0 / ClickEffects::kSecond;
}

} // namespace

void ClickEffects::reset()
{
    m_phase = Idle;
    // A click frame of -1 is what tells update() that no click is under way. m_button may keep its
    // old value, because look() does not read it while idle.
    m_clickFrame = m_rippleFrame = -1;
    m_clickStart = m_rippleStart = -1;
}

void ClickEffects::loadImages(const MouseSetting &mouse, const QString &resourceFolder)
{
    auto load = [&resourceFolder](QPixmap &target, const char *folder, int index) {
        // Loaded into a local pixmap first, because a failed QPixmap::load() would leave the
        // target null and lose the picture already there.
        QPixmap picture;
        if (picture.load(cursorEffectImagePath(QLatin1String(folder), index, resourceFolder)))
            target = picture;
    };
    if (mouse.bHighlightShow && mouse.eHmShow == HighlightImage)
        load(m_images[HighlightSlot], "/Cursor/Hightlight/", mouse.nShowIndex);
    if (mouse.bHighlightLeftClick && mouse.eHmLeftClick == ImageClick)
        load(m_images[LeftSlot], "/Cursor/Click/", mouse.nLeftClickIndex);
    if (mouse.bHighlightRightClick && mouse.eHmRightClick == ImageClick)
        load(m_images[RightSlot], "/Cursor/Click/", mouse.nRightClickIndex);
}

void ClickEffects::update(const MouseSetting &mouse, bool leftPressed, bool rightPressed, int64_t now)
{
    const bool leftEffect = leftPressed && mouse.bHighlightLeftClick;
    // A held left button blocks the right one only when the left has an effect of its own.
    const bool rightEffect = !leftEffect && rightPressed && mouse.bHighlightRightClick;
    if (leftEffect || rightEffect) {
        // Pressing again while the release runs continues the click from its first press.
        m_rippleFrame = -1;
        m_button = leftEffect ? LeftButton : RightButton;
        // The start is set only for a new click. A press during the release finds the frame at 0
        // or more and keeps the old start, so the image's angle does not jump.
        if (m_clickFrame == -1)
            m_clickStart = now;
        ++m_clickFrame;
        m_phase = Pressed;
    } else if (m_clickFrame < 0) {
        m_clickFrame = m_rippleFrame = -1;
        m_phase = Idle;
    } else {
        ++m_rippleFrame;
        // The first tick without the button takes the frame from -1 to 0 and starts the release
        // clock, so the test below sees 0 elapsed and the phase becomes Released.
        if (m_rippleFrame == 0)
            m_rippleStart = now;
        // A release first seen at 2000000 is still Released at 2999999 and Idle at 3000000.
        if (now - m_rippleStart >= kSecond) {
            m_clickFrame = m_rippleFrame = -1;
            m_phase = Idle;
        } else {
            m_phase = Released;
        }
    }
}

ClickEffects::Look ClickEffects::look(const MouseSetting &mouse, int64_t now) const
{
    Look look;
    const double factor = sizeFactor(mouse);
    // nSize 0, 500 and 1000 give a radius of 8, 16 and 24 and a side of 24, 48 and 72.
    look.highlightRadius = kHighlightRadius * factor;
    look.highlightSide = int(kHighlightSide * factor);
    look.highlightOpacity = mouse.nOpacity / 255.0;
    if (m_phase == Idle) {
        look.highlight = mouse.bHighlightShow;
        return look;
    }

    look.button = m_button;
    const bool left = m_button == LeftButton;
    const int kind = left ? mouse.eHmLeftClick : mouse.eHmRightClick;
    if (m_phase == Pressed) {
        // The highlight stays off for the image kind, so the image takes its place until the click
        // is over. A kind that is neither image nor ring hides the highlight for that time too.
        if (kind == ImageClick) {
            look.effect = ImageEffect;
            look.side = kClickImageSide;
            look.angle = turnedSince(now - m_clickStart);
        } else if (kind == RingClick) {
            // The ring follows the release.
            look.highlight = mouse.bHighlightShow;
        }
        return look;
    }

    // Clamped because now need not be the time of the last update(); progress stays within 0 to 1
    // and the opacity cannot fall below 0.
    const int64_t sinceRelease = qBound<int64_t>(0, now - m_rippleStart, kSecond);
    const double progress = double(sinceRelease) / kSecond;
    if (kind == ImageClick) {
        look.effect = ImageEffect;
        look.opacity = 1.0 - progress;
        // Halfway through the release this is (0.5 * 1.5 + 1) * 48 = 84.
        look.side = int((progress * kReleaseGrowth + 1.0) * kClickImageSide);
        // Counted from the press, not the release, so the turning runs on without a break.
        look.angle = turnedSince(now - m_clickStart);
    } else if (kind == RingClick) {
        look.highlight = mouse.bHighlightShow;
        look.effect = RingEffect;
        look.opacity = 1.0 - progress;
        look.radius = progress * kRingEndRadius;
        // At a quarter of the release the radius is 4 and the hole 0; at half they are 8 and 4, at
        // the end 16 and 12.
        look.innerRadius = qMax(0.0, look.radius - kRingWidth);
        look.color = left ? mouse.leftClickColor : mouse.rightClickColor;
    }
    return look;
}

void ClickEffects::draw(QImage &image, const MouseSetting &mouse, int x, int y, int64_t now)
{
    const Look look = this->look(mouse, now);
    // With nothing to show, the image is left untouched and no painter is opened on it.
    if (!look.highlight && look.effect == NoEffect)
        return;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.highlight)
        drawHighlight(painter, mouse, look, x, y);
    if (look.effect == ImageEffect)
        drawImage(painter, look, x, y);
    else if (look.effect == RingEffect)
        drawRing(painter, look, x, y);
}

void ClickEffects::drawHighlight(QPainter &painter, const MouseSetting &mouse, const Look &look, int x, int y)
{
    // The saved state keeps this opacity, pen and brush from reaching the click effect drawn next
    // with the same painter.
    painter.save();
    painter.setOpacity(look.highlightOpacity);
    if (mouse.eHmShow == HighlightCircle) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(mouse.showColor);
        painter.drawEllipse(QPointF(x, y), look.highlightRadius, look.highlightRadius);
    } else if (mouse.eHmShow == HighlightImage) {
        const QPixmap &picture = scaled(HighlightSlot, look.highlightSide);
        // Centred by the picture's own size, because scaling keeps the aspect ratio and one side
        // may be shorter than asked.
        if (!picture.isNull())
            painter.drawPixmap(x - picture.width() / 2, y - picture.height() / 2, picture);
    }
    painter.restore();
}

void ClickEffects::drawImage(QPainter &painter, const Look &look, int x, int y)
{
    const QPixmap &picture = scaled(look.button == LeftButton ? LeftSlot : RightSlot, look.side);
    if (picture.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(look.opacity);
    // Moving the origin to the pointer before rotating makes the picture turn about its own
    // centre; in the other order it would swing around the image's corner.
    painter.translate(x, y);
    painter.rotate(look.angle);
    painter.drawPixmap(-picture.width() / 2, -picture.height() / 2, picture);
    painter.restore();
}

void ClickEffects::drawRing(QPainter &painter, const Look &look, int x, int y)
{
    QPainterPath ring;
    ring.addEllipse(QPointF(x, y), look.radius, look.radius);
    if (look.innerRadius > 0) {
        QPainterPath hole;
        hole.addEllipse(QPointF(x, y), look.innerRadius, look.innerRadius);
        // Cutting the hole out of the path leaves the frame visible inside the ring.
        ring = ring.subtracted(hole);
    }
    painter.save();
    painter.setOpacity(look.opacity);
    painter.fillPath(ring, look.color);
    painter.restore();
}

const QPixmap &ClickEffects::scaled(Slot slot, int side)
{
    const QPixmap &source = m_images[slot];
    ScaledImage &cached = m_scaled[slot];
    // The cache key changes when loadImages() puts another picture in the slot, so an old scaling
    // is not reused. During the release the side grows, and the picture is scaled again whenever
    // its whole-pixel value changes.
    if (cached.key != source.cacheKey() || cached.side != side) {
        cached.key = source.cacheKey();
        cached.side = side;
        cached.pixmap
            = source.isNull() ? QPixmap() : source.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    // The reference points into the slot's cache, so a later call for the same slot with another
    // side replaces what it shows.
    return cached.pixmap;
}
