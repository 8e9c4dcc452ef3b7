#include "mainscreen/QShutdownTipsDlg.h"

#include <QTimer>

namespace {
constexpr int kTickMs = 1000;
}

QShutdownTipsDlg::QShutdownTipsDlg(QWidget *parent)
    : QLVMessageBox(parent)
    , m_timer(new QTimer(this))
    , m_format(tr("Computer will shut down after %1 seconds."))
{
    setTitle(QStringLiteral("Lumivane Vidorra"));
    connect(m_timer, &QTimer::timeout, this, &QShutdownTipsDlg::OnCountDown);
    showRemaining();
}

QShutdownTipsDlg::~QShutdownTipsDlg()
{
    m_timer->stop();
}

void QShutdownTipsDlg::setSleep(bool sleep)
{
    m_format = sleep ? tr("Computer will sleep after %1 seconds.") : tr("Computer will shut down after %1 seconds.");
    showRemaining();
}

void QShutdownTipsDlg::startCountDown()
{
    if (!m_timer->isActive())
        m_timer->start(kTickMs);
}

void QShutdownTipsDlg::OnCountDown()
{
    if (m_remaining < 1) {
        m_timer->stop();
        m_selfAccepted = true;
        done(1);
        return;
    }
    showRemaining();
    --m_remaining;
    update();
}

void QShutdownTipsDlg::OnBtnClose()
{
    stopAndReset();
    done(ResultClose);
}

void QShutdownTipsDlg::OnBtnDone()
{
    stopAndReset();
    QLVMessageBox::OnBtnDone();
}

void QShutdownTipsDlg::showRemaining()
{
    setText(m_format.arg(m_remaining));
}

void QShutdownTipsDlg::stopAndReset()
{
    m_timer->stop();
    m_remaining = m_total;
}

// The base box's buttons and close button end the box through done(); every ending but the
// countdown's own resets the count, so the count stops whichever way the box is answered.
void QShutdownTipsDlg::done(int result)
{
    if (m_selfAccepted)
        m_timer->stop();
    else
        stopAndReset();
    m_selfAccepted = false;
    QLVMessageBox::done(result);
}
