#include "ui/frame/QCustomToolTip.h"

#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QTimer>

namespace {
// The nine-patch corners of the background and the margin round the content.
constexpr int kCorner = 20;
constexpr int kMargin = 20;
// The label sits a little below the top margin so one line looks centred in the box.
constexpr QPoint kLabelPos(20, 25);
} // namespace

QCustomToolTip::QCustomToolTip(QWidget *parent)
    : QLVDialog(parent)
    , m_label(new QLabel(this))
    , m_timer(new QTimer(this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setCaptionHeight(0);
    setResizeEdges(0);
    setNinePatchCorners(kCorner, kCorner, kCorner, kCorner, kCorner, kCorner, kCorner, kCorner);
    // A coarse timer may fire 5 % early; the popup promises its 1.5 s.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &QCustomToolTip::onTimer);
    setWidgetColor(m_label, QPalette::WindowText, Qt::black);
    setWidgetFont(m_label, 12);
}

int QCustomToolTip::showTip(QWidget *parent, const QPoint &pos, const QString &text, const QString &backgroundPath,
    int labelWidth, int labelHeight)
{
    QCustomToolTip tip(parent);
    tip.setBackgroundImage(backgroundPath, true);
    if (!text.isEmpty()) {
        tip.m_text = text;
        tip.m_label->setText(text);
    }
    if (labelWidth > 0 && labelHeight > 0)
        tip.m_label->resize(labelWidth, labelHeight);
    tip.fitText();
    if (parent && (parent->window()->windowFlags() & Qt::WindowStaysOnTopHint))
        tip.setWindowFlags(tip.windowFlags() | Qt::WindowStaysOnTopHint);
    tip.move(pos);
    return tip.exec();
}

// A width asked for by the caller is a least one: the message is read in full or not at all, so
// a longer text (another reason, another language) widens the label and the box with it.
void QCustomToolTip::fitText()
{
    const int textWidth = qMax(m_label->fontMetrics().horizontalAdvance(m_label->text()), m_label->sizeHint().width());
    if (m_label->width() < textWidth)
        m_label->resize(textWidth, m_label->height());
    m_contentWidth = qMax(m_contentWidth, kLabelPos.x() - kMargin + m_label->width());
}

void QCustomToolTip::relayout()
{
    m_label->move(kLabelPos);
}

void QCustomToolTip::onTimer()
{
    close();
    m_timer->stop();
}

void QCustomToolTip::showEvent(QShowEvent *event)
{
    m_timer->start(kShowMs);
    setFixedSize(m_contentWidth + 2 * kMargin, m_contentHeight + 2 * kMargin);
    QLVDialog::showEvent(event);
}

void QCustomToolTip::paintEvent(QPaintEvent *)
{
    paintBackground();
}
