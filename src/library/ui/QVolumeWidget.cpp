#include "library/ui/QVolumeWidget.h"

#include "app/base/AppPaths.h"
#include "ui/WindowHelpers.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/style/DarkPalette.h"

#include <QEvent>
#include <QPainter>

QVolumeWidget::QVolumeWidget(QWidget *parent)
    : QLVWidget(parent)
{
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    installEventFilter(this);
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
}

void QVolumeWidget::popUpAt(const QPoint &globalTopLeft)
{
    move(globalTopLeft);
    setWindowTopMost(this, true);
    raise();
    activateWindow();
}

void QVolumeWidget::OnSetVolume(double value)
{
    if (m_slider)
        m_slider->setValue(value);
}

bool QVolumeWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::WindowDeactivate)
        hide();
    return QLVWidget::eventFilter(watched, event);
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
