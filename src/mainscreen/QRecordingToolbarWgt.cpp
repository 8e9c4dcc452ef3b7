#include "mainscreen/QRecordingToolbarWgt.h"

#include "app/base/AppPaths.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QMouseEvent>

namespace {

// "hh:mm:ss" of whole seconds.
QString clockText(uint64_t microseconds)
{
    const uint64_t seconds = microseconds / 1000000;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QRecordingToolbarWgt::QRecordingToolbarWgt(QWidget *parent)
    : QLVWidget(parent)
{
    setObjectName(QStringLiteral("QRecordingToolbarWgt"));
    setResizeEdges(0);
    setBackgroundColor(QColor(24, 24, 24, 255));
    setMouseTracking(true);
    m_btnStop = new QLVBaseButton(this);
    m_btnStop->setObjectName(QStringLiteral("m_btnStop"));
    m_btnStop->setImagePath(resourcePath(QStringLiteral("/image/record_tool_dlg/btn_record_stop.png")), true);
    m_labTime = new QLabel(QStringLiteral("00:00:00"), this);
    m_labTime->setObjectName(QStringLiteral("m_labTime"));
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(14);
    m_labTime->setFont(font);
    setWidgetColor(m_labTime, QPalette::WindowText, Qt::white);
    m_labTime->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_labTime->adjustSize();
    retranslateToolTips();
    connect(m_btnStop, &QAbstractButton::clicked, this, &QRecordingToolbarWgt::emitStopRecord);
    resize(600, 44);
}

void QRecordingToolbarWgt::setToolbarMode(int mode)
{
    m_nMode = mode;
    m_labTime->show();
    relayout();
}

void QRecordingToolbarWgt::setRunning(bool running)
{
    Q_UNUSED(running)
}

void QRecordingToolbarWgt::retranslateToolTips()
{
    m_btnStop->setToolTip(tr("Stop"));
}

QString QRecordingToolbarWgt::timeText() const
{
    return m_labTime->text();
}

void QRecordingToolbarWgt::RecordTime(uint64_t microseconds)
{
    m_labTime->setText(clockText(microseconds));
    m_labTime->adjustSize();
    relayout();
}

void QRecordingToolbarWgt::OnSetAudioWaveData(uint16_t *data, uint32_t samples, uint32_t channels, bool freq)
{
    Q_UNUSED(data)
    Q_UNUSED(samples)
    Q_UNUSED(channels)
    Q_UNUSED(freq)
}

void QRecordingToolbarWgt::relayout()
{
    const int middle = height() / 2;
    m_btnStop->move(12, middle - m_btnStop->height() / 2);
    m_labTime->move(m_btnStop->geometry().right() + 12, middle - m_labTime->height() / 2);
}

// Dragging the strip drags the main window: the main screen passes the offsets on.
void QRecordingToolbarWgt::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        m_pressPoint = event->globalPos();
        emit emitPress();
    }
    QWidget::mousePressEvent(event);
}

void QRecordingToolbarWgt::mouseMoveEvent(QMouseEvent *event)
{
    if (m_bPressed)
        emit emitMoveOffset(event->globalPos() - m_pressPoint);
    QWidget::mouseMoveEvent(event);
}

void QRecordingToolbarWgt::mouseReleaseEvent(QMouseEvent *event)
{
    m_bPressed = false;
    QWidget::mouseReleaseEvent(event);
}
