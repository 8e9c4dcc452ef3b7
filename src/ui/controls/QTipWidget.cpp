/*
 * Counts a shown toast down on a timer and fades its box and text together. showEvent restarts the
 * countdown, OnTimer takes one tick off it per timeout and lowers m_opacity near the end, and
 * hideEvent stops the timer and restores full opacity. During the fade the box and the text both
 * take their alpha from currentAlpha, so they stay in step.
 */
#include "ui/controls/QTipWidget.h"

#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <cmath>

QTipWidget::QTipWidget(QWidget *parent)
    : QWidget(parent)
    , m_label(new QLabel(this))
    , m_timer(new QTimer(this))
{
    styleLabel(m_label, 0, 0, 16, tr("Press \"Esc\" to exit Full-Screen Preview"), true);
    setTextAlpha(m_background.alpha());
    connect(m_timer, &QTimer::timeout, this, &QTipWidget::OnTimer);
    m_timer->setInterval(m_tick);
}

void QTipWidget::setTimerInterval(int ms)
{
    m_tick = ms;
    m_timer->setInterval(ms);
}

void QTipWidget::setShowDuration(int ms)
{
    m_showDuration = ms;
}

void QTipWidget::setFadeDuration(int ms)
{
    m_fadeDuration = ms;
}

int QTipWidget::currentAlpha() const
{
    // Adding 0.5 before floor rounds to the nearest step: 170 at opacity 0.25 is 42.5 and becomes
    // 43.
    return static_cast<int>(std::floor(m_background.alpha() * m_opacity + 0.5));
}

void QTipWidget::OnTimer()
{
    // Time is counted in ticks, not measured: 3000 ms at 200 ms a tick ends on the fifteenth
    // timeout.
    m_remaining -= m_tick;
    if (m_remaining <= 0) {
        hide();
        return;
    }
    // m_remaining is above 0 here, so a fade duration of 0 never reaches the division. With 800 of
    // 1000 ms left the opacity is 0.8 and the alpha 136.
    if (m_remaining < m_fadeDuration) {
        m_opacity = static_cast<double>(m_remaining) / m_fadeDuration;
        setTextAlpha(currentAlpha());
        update();
    }
}

void QTipWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_label->move((width() - m_label->width()) / 2, (height() - m_label->height()) / 2);
}

void QTipWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 6, 6);
    QColor fill = m_background;
    fill.setAlpha(currentAlpha());
    painter.fillPath(path, fill);
}

void QTipWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_showDuration > 0) {
        m_remaining = m_showDuration;
        m_opacity = 1.0;
        setTextAlpha(currentAlpha());
        m_timer->start();
    }
}

void QTipWidget::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_timer->isActive())
        m_timer->stop();
    m_opacity = 1.0;
    m_remaining = m_showDuration;
    setTextAlpha(currentAlpha());
}

// The label draws its text in WindowText, so the alpha goes there as well as to Text: the
// text fades with its box.
void QTipWidget::setTextAlpha(int alpha)
{
    QPalette palette = m_label->palette();
    for (QPalette::ColorRole role : { QPalette::Text, QPalette::WindowText }) {
        for (int group = 0; group < QPalette::NColorGroups; ++group) {
            const auto g = static_cast<QPalette::ColorGroup>(group);
            QColor c = palette.color(g, role);
            c.setAlpha(alpha);
            palette.setColor(g, role, c);
        }
    }
    m_label->setPalette(palette);
}
