/*
 * Adds a check box to the message box and mirrors its state into a bool owned by the caller.
 * Binding writes the current state at once and later clicks write through the same pointer, so the
 * bool must outlive the binding.
 */
#include "ui/frame/QAskTipDlg.h"

#include "ui/controls/QLVCheckBox.h"
#include "ui/style/SkinFunctions.h"

QAskTipDlg::QAskTipDlg(QWidget *parent)
    : QLVMessageBox(parent)
    , m_check(new QLVCheckBox(this))
{
    setTitle(QStringLiteral("Lumivane Vidorra"));
    styleCheckBox(m_check);
    m_check->setText(tr("Don't remind me"));
    m_check->adjustSizeToContents();
    connect(m_check, &QAbstractButton::clicked, this, &QAskTipDlg::OnDontAskAgain);
}

QAskTipDlg::~QAskTipDlg() = default;

void QAskTipDlg::setCheckBoxText(const QString &text)
{
    m_check->setText(text);
    m_check->adjustSizeToContents();
    relayout();
}

void QAskTipDlg::setDontAskResult(bool *result)
{
    m_result = result;
    if (m_result)
        *m_result = m_check->isChecked();
}

void QAskTipDlg::OnDontAskAgain(bool bDont)
{
    if (m_result)
        *m_result = bDont;
}

void QAskTipDlg::relayout()
{
    QLVMessageBox::relayout();
    if (!m_check)
        return;
    // At the left of the 50-pixel button band, centred in it.
    const QMargins m = config().margins;
    const int h = height();
    // A check box 20 pixels high starts 15 pixels down in the band: (50 - 20) / 2.
    m_check->move(m.left() + 20, h - m.bottom() - 50 + (50 - m_check->height()) / 2);
}
