/*
 * Paints a countdown with three hotkey reminders under it in a frameless, translucent dialog. A
 * timer started in the constructor lowers the counter and asks for a repaint, and painting turns
 * the counter into a digit through digitFor. A digit of 0 leaves the window blank. When the
 * counter runs out, the timer stops and the dialog hides itself.
 */
#include "mainscreen/QReciprocalDlg.h"

#include "config/CSettingHolder.h"
#include "config/HotKeySetting.h"
#include "config/QProjectSetting.h"

#include <QFontMetrics>
#include <QPainter>
#include <QTimer>

namespace {

constexpr int kWidth = 345;
constexpr int kHeight = 308;
constexpr int kDigitBandHeight = 230;
constexpr int kHotkeyBandTop = 241;
constexpr int kColumnWidth = 115;

} // namespace

QReciprocalDlg::QReciprocalDlg(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("QReciprocalDlg"));
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(QStringLiteral("Lumivane Vidorra"));
    resize(kWidth, kHeight);
    m_pTimer = new QTimer(this);
    connect(m_pTimer, &QTimer::timeout, this, &QReciprocalDlg::OnReciprocalCount);
    m_pTimer->start(kTickMs);
    // The hotkey texts are read once, so a later change does not reach an open dialog. Launch mode
    // 2 takes the third text from action 4 instead of 3.
    const QProjectSetting *s = currentProjectSetting();
    const bool splitLaunch = s && s->nLaunchMode == 2;
    m_strHotkeys[0] = hotkeyTextForAction(1);
    m_strHotkeys[1] = hotkeyTextForAction(2);
    m_strHotkeys[2] = hotkeyTextForAction(splitLaunch ? 4 : 3);
}

int QReciprocalDlg::digitFor(int counter)
{
    // Below kTicks, ten ticks share a digit: 20 gives 3, 19 gives 2 and 9 gives 1.
    return counter >= kTicks || counter <= 0 ? 0 : counter / 10 + 1;
}

void QReciprocalDlg::OnReciprocalCount()
{
    --m_nCounter;
    update();
    if (m_nCounter <= 0) {
        m_pTimer->stop();
        hide();
    }
}

void QReciprocalDlg::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    const int digit = digitFor(m_nCounter);
    if (digit == 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 1));
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 125));
    painter.drawRoundedRect(QRect(0, 0, kWidth, kDigitBandHeight), 8, 8);

    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(150);
    painter.setFont(font);
    painter.setPen(Qt::white);
    // A QRect made from two points includes both corners, hence the subtracted 1.
    const QRect digitRect(QPoint(0, 0), QPoint(kWidth - 1, kDigitBandHeight - 1));
    painter.drawText(
        digitRect, Qt::AlignCenter, painter.fontMetrics().elidedText(QString::number(digit), Qt::ElideRight, kWidth));

    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(QRect(QPoint(0, kHotkeyBandTop), QPoint(kWidth - 1, kHeight - 1)), 8, 8);
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(Qt::white);
    const int line = QFontMetrics(font).height();
    // The band is 67 pixels high (308 - 241) and holds two text lines with three equal gaps. A
    // line height of 14 gives gaps of 13, with the lines starting at 254 and 281.
    const int space = (67 - 2 * line) / 3;
    const QString labels[3] = { tr("Start/Stop"), tr("Pause/Resume"), tr("Screenshot") };
    for (int column = 0; column < 3; ++column) {
        const int left = column * kColumnWidth;
        painter.drawText(
            QRect(left, kHotkeyBandTop + space, kColumnWidth, line), Qt::AlignCenter, m_strHotkeys[column]);
        painter.drawText(
            QRect(left, kHotkeyBandTop + 2 * space + line, kColumnWidth, line), Qt::AlignCenter, labels[column]);
    }
    painter.setPen(QPen(QColor(102, 102, 102), 2));
    painter.drawLine(114, 255, 114, 294);
    painter.drawLine(229, 255, 229, 294);
}
