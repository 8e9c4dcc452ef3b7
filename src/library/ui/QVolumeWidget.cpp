#include "library/ui/QVolumeWidget.h"

#include "app/base/AppPaths.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/style/DarkPalette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace {

// An arrow key or one notch of the wheel moves the volume by this many percent, a page key by more.
constexpr double kStep = 5.0;
constexpr double kPageStep = 20.0;
// One notch of a mouse wheel, in eighths of a degree (QWheelEvent::angleDelta).
constexpr int kWheelNotch = 120;

} // namespace

QVolumeWidget::QVolumeWidget(QWidget *parent)
    : QLVWidget(parent)
{
    // A pop-up: placed where asked (no window manager moves it), above the window it belongs to
    // in every state of that window, given the pointer and the keys while open, and closed by Qt
    // on a click anywhere else.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    QPalette palette = this->palette();
    for (auto group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled })
        palette.setColor(group, QPalette::Window, kPaletteDark);
    setPalette(palette);
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    setResizeEdges(0);

    m_slider = new QLVBaseSlider(this);
    m_slider->setOrientation(QLVBaseProgress::Vertical);
    m_slider->setFormat(QString());
    m_slider->setBottomImage(resourcePath(QStringLiteral("/image/PlayerImage/slider_v_bottom.png")));
    m_slider->setTopImage(resourcePath(QStringLiteral("/image/PlayerImage/slider_v_top.png")));
    m_slider->setHandleImage(resourcePath(QStringLiteral("/image/PlayerImage/slider_btn_volume.png")));
    m_slider->setGrooveMargins(0, 6);
    // The keys are the pop-up's: the slider's own steps would move it without telling anyone.
    m_slider->setFocusPolicy(Qt::NoFocus);
}

void QVolumeWidget::popUpAt(const QPoint &globalTopLeft, QWidget *opener)
{
    m_opener = opener;
    setAttribute(Qt::WA_NoMouseReplay, false);
    move(globalTopLeft);
    show();
    raise();
    setFocus(Qt::PopupFocusReason);
}

void QVolumeWidget::OnSetVolume(double value)
{
    if (m_slider)
        m_slider->setValue(value);
}

void QVolumeWidget::stepBy(double percent)
{
    const double range = m_slider->maximum() - m_slider->minimum();
    const double value = qBound(m_slider->minimum(), m_slider->value() + percent * range / 100.0, m_slider->maximum());
    m_slider->setValue(value);
    emit emitVolumeChange(range > 0 ? (value - m_slider->minimum()) / range : 0.0);
}

void QVolumeWidget::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        hide();
        break;
    case Qt::Key_Up:
    case Qt::Key_Right:
        stepBy(kStep);
        break;
    case Qt::Key_Down:
    case Qt::Key_Left:
        stepBy(-kStep);
        break;
    case Qt::Key_PageUp:
        stepBy(kPageStep);
        break;
    case Qt::Key_PageDown:
        stepBy(-kPageStep);
        break;
    case Qt::Key_Home:
        stepBy(100.0);
        break;
    case Qt::Key_End:
        stepBy(-100.0);
        break;
    default:
        QLVWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// A press outside closes the pop-up (Qt then hands the press on to what lies under it); on the
// opener it is not handed on, or the opener would open the pop-up again at once.
void QVolumeWidget::mousePressEvent(QMouseEvent *event)
{
    if (!rect().contains(event->pos()) && m_opener
        && QRect(m_opener->mapToGlobal(QPoint(0, 0)), m_opener->size()).contains(event->globalPos()))
        setAttribute(Qt::WA_NoMouseReplay);
    QLVWidget::mousePressEvent(event);
}

void QVolumeWidget::wheelEvent(QWheelEvent *event)
{
    const int notches = event->angleDelta().y() / kWheelNotch;
    if (notches != 0)
        stepBy(notches * kStep);
    event->accept();
}

void QVolumeWidget::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void QVolumeWidget::relayout()
{
    QLVWidget::relayout();
    if (m_slider)
        m_slider->setGeometry(QRect(QPoint(0, 4), rect().bottomRight()));
}
