#include "ui/style/QLVFocusMark.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace {

// The outline itself: a widget over the control's visible part, blind to the mouse, that paints
// only the control's edge. It lies in the window, not in the control's parent, so a control
// flush with its parent's edge (a list filling its panel) still shows all four sides.
class FocusMarkOverlay : public QWidget {
public:
    explicit FocusMarkOverlay(QWidget *window)
        : QWidget(window)
    {
        setObjectName(QStringLiteral("QLVFocusMarkOverlay"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setFocusPolicy(Qt::NoFocus);
    }

    // The control's whole rectangle in this widget's coordinates; parts outside are clipped.
    // Only the 1 px ring is the widget's own, so nothing of it lies over the control's inside.
    // False when no part shows.
    bool setOutline(const QRect &outline)
    {
        m_outline = outline;
        const QRegion ring = (QRegion(outline) - QRegion(outline.adjusted(1, 1, -1, -1))).intersected(rect());
        if (ring.isEmpty())
            return false;
        setMask(ring);
        update();
        return true;
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(QLVFocusMark::kColor);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_outline.adjusted(0, 0, -1, -1));
    }

private:
    QRect m_outline;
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

// The part of the widget its ancestors leave visible, in its window's coordinates.
QRect visibleInWindow(const QWidget *widget, const QWidget *window)
{
    QRect visible(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget *p = widget->parentWidget(); p && p != window; p = p->parentWidget())
        visible &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return visible;
}

} // namespace

void QLVFocusMark::install()
{
    (void)instance();
}

QLVFocusMark *QLVFocusMark::instance()
{
    static QLVFocusMark *mark = [] {
        auto *made = new QLVFocusMark;
        made->setParent(qApp);
        qApp->installEventFilter(made);
        return made;
    }();
    return mark;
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

void QLVFocusMark::onFocusIn(QWidget *widget, Qt::FocusReason reason)
{
    // A pop-up (a drop-down's list) borrows the focus; the control it belongs to gets it back.
    if (widget->isWindow() || widget->window()->windowType() == Qt::Popup)
        return;
    if (isKeyboardReason(reason))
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
    QWidget *window = m_target->window();
    if (m_overlay && m_overlay->parentWidget() != window) {
        delete m_overlay;
        m_overlay = nullptr;
    }
    if (!m_overlay)
        m_overlay = new FocusMarkOverlay(window);
    const QRect visible = visibleInWindow(m_target, window);
    if (visible.isEmpty()) {
        m_overlay->hide();
        return;
    }
    const QRect whole(m_target->mapTo(window, QPoint(0, 0)), m_target->size());
    m_overlay->setGeometry(visible);
    if (!static_cast<FocusMarkOverlay *>(m_overlay.data())->setOutline(whole.translated(-visible.topLeft()))) {
        m_overlay->hide();
        return;
    }
    m_overlay->raise();
    m_overlay->show();
}
