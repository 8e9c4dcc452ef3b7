#include "ui/style/QLVFocusMark.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace {

// The outline itself: a child of the control, above the control's own children, blind to the
// mouse, that paints only the control's edge. Being the control's child it lands in the same X
// window as the control's pixels: a window that holds a native child (the players' video
// surface) has Qt make that child's siblings and ancestors native too, and a mark lying in the
// top-level window would be drawn beneath every one of them, that is beneath the list, the
// control bar, the search field and the type filter of the library.
class FocusMarkOverlay : public QWidget {
public:
    explicit FocusMarkOverlay(QWidget *control)
        : QWidget(control)
    {
        setObjectName(QStringLiteral("QLVFocusMarkOverlay"));
        // A control whose children Qt keeps native would make the mark a window of its own, of
        // another depth than the control's when translucent, which the X server refuses to draw.
        if (testAttribute(Qt::WA_NativeWindow))
            setAttribute(Qt::WA_NativeWindow, false);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // The ring runs along this widget's own edge, which lies over the part of the control that
    // shows; only the ring is the widget's own, so nothing of it lies over the control's inside.
    // A control its parent cuts (a slider's handle taller than its groove, a list scrolled half
    // out of sight) is outlined where it is cut, so all four sides still show.
    void updateRing()
    {
        setMask(QRegion(rect()) - QRegion(rect().adjusted(1, 1, -1, -1)));
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QLVFocusMark::kColor);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

bool isKeyboardReason(Qt::FocusReason reason)
{
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

// The focus comes back where it was without the user choosing a control: the window was
// activated again, a pop-up closed, or the program set it.
bool isReturnReason(Qt::FocusReason reason)
{
    return reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason || reason == Qt::OtherFocusReason;
}

// The part of the widget its ancestors (its window too) leave visible, in its own coordinates.
QRect visiblePart(const QWidget *widget)
{
    QRect visible = widget->rect();
    for (const QWidget *p = widget->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
        visible &= QRect(widget->mapFrom(p, QPoint(0, 0)), p->size());
    return visible;
}

} // namespace

namespace {
QLVFocusMark *g_installedMark = nullptr;
}

void QLVFocusMark::install()
{
    if (g_installedMark)
        return;
    g_installedMark = new QLVFocusMark;
    g_installedMark->setParent(qApp);
    qApp->installEventFilter(g_installedMark);
}

QLVFocusMark *QLVFocusMark::instance()
{
    return g_installedMark;
}

QWidget *QLVFocusMark::markedWidget() const
{
    return m_overlay && m_overlay->isVisible() ? m_target.data() : nullptr;
}

bool QLVFocusMark::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        if (watched->isWidgetType())
            onFocusIn(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event)->reason());
        break;
    case QEvent::FocusOut:
        if (watched->isWidgetType())
            onFocusOut(static_cast<QWidget *>(watched), static_cast<QFocusEvent *>(event)->reason());
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
        noteKeys();
        break;
    case QEvent::MouseButtonPress:
        // Back to the mouse: the outline goes until the keyboard moves the focus again.
        if (m_target && watched->isWidgetType() && static_cast<QWidget *>(watched)->window() == m_target->window())
            forget();
        break;
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        if (carriesTarget(watched))
            place();
        break;
    default:
        break;
    }
    return false;
}

// The target itself or one of the widgets it lies in: their moves move the outline.
bool QLVFocusMark::carriesTarget(QObject *watched) const
{
    if (!m_target || !watched->isWidgetType() || watched == m_overlay)
        return false;
    const auto *widget = static_cast<QWidget *>(watched);
    return widget == m_target || widget->isAncestorOf(m_target);
}

// Qt gives a Tab reason also to focus it moves on its own: to the first control of a window
// shown with none focused, or to the next one when the focused control hides (the library's Trim
// button after a click). Only a move made while a key is being handled is the keyboard's.
void QLVFocusMark::noteKeys()
{
    if (m_keysAtWork)
        return;
    m_keysAtWork = true;
    QMetaObject::invokeMethod(
        this, [this] { m_keysAtWork = false; }, Qt::QueuedConnection);
}

void QLVFocusMark::onFocusIn(QWidget *widget, Qt::FocusReason reason)
{
    // A pop-up (a drop-down's list) borrows the focus; the control it belongs to gets it back.
    if (widget->isWindow() || widget->window()->windowType() == Qt::Popup)
        return;
    if (isKeyboardReason(reason) && m_keysAtWork)
        mark(widget);
    else if (isReturnReason(reason) && widget == m_target)
        place();
    else
        forget();
}

void QLVFocusMark::onFocusOut(QWidget *widget, Qt::FocusReason reason)
{
    if (widget != m_target)
        return;
    // Kept for the return of the focus when only the window or a pop-up took it for a while.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        if (m_overlay)
            m_overlay->hide();
        return;
    }
    forget();
}

void QLVFocusMark::mark(QWidget *widget)
{
    m_target = widget;
    place();
}

void QLVFocusMark::forget()
{
    m_target = nullptr;
    if (m_overlay)
        m_overlay->hide();
}

void QLVFocusMark::place()
{
    if (!m_target || !m_target->isVisible() || !m_target->hasFocus()) {
        if (m_overlay)
            m_overlay->hide();
        return;
    }
    if (m_overlay && m_overlay->parentWidget() != m_target) {
        delete m_overlay;
        m_overlay = nullptr;
    }
    if (!m_overlay)
        m_overlay = new FocusMarkOverlay(m_target);
    const QRect visible = visiblePart(m_target);
    if (visible.isEmpty()) {
        m_overlay->hide();
        return;
    }
    m_overlay->setGeometry(visible);
    static_cast<FocusMarkOverlay *>(m_overlay.data())->updateRing();
    m_overlay->raise();
    m_overlay->show();
}
