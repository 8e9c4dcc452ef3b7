/*
 * Builds a small fixed-size notice: the constructor fills and styles the controls, relayout()
 * places them from their sizes, and the caller reads isRemindChecked() after exec() returns.
 */
#include "app/QRecorderMessage.h"

#include "app/base/AppPaths.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>

namespace {
// The OK button keeps this far from the dialog's right and bottom edges.
constexpr int kOkRightInset = 28;
constexpr int kOkBottomInset = 20;
} // namespace

QRecorderMessage::QRecorderMessage(QWidget *parent)
    : QLVDialogEx(parent)
    , m_labMsg(new QLabel(this))
    , m_btnOk(new QLVBaseButton(this))
    , m_chkNote(new QLVCheckBox(this))
{
    setObjectName(QStringLiteral("QRecorderMessage"));
    resize(403, 148);
    styleDialogBg4(this);
    setTitle(tr("Lumivane Vidorra"));
    setWindowTitle(tr("Lumivane Vidorra"));
    setFixedSize(345, 150);
    setCloseButton(resourcePath() + QStringLiteral("/image/btn_close.png"), true);
    // Hiding a dialog ends its exec() loop, so either button hands control back with the tick
    // still readable.
    connect(closeButton(), &QAbstractButton::clicked, this, &QWidget::hide);
    connect(m_btnOk, &QAbstractButton::clicked, this, &QWidget::hide);

    setWidgetColor(m_labMsg, QPalette::WindowText, QColor(255, 255, 255));
    m_labMsg->setText(tr("The recording toolbar has been minimized to tray."));
    m_labMsg->adjustSize();
    styleCheckBox(m_chkNote);
    setWidgetFont(m_chkNote, 12);
    m_chkNote->setText(tr("Don't remind me"));
    m_chkNote->adjustSizeToContents();
    styleCommonColorButtonSized(m_btnOk, 60, 24);
    m_btnOk->setText(tr("OK"));
}

// The main window stores this as bWarningHideToolbar: a ticked box gives false, and later notices
// are skipped.
bool QRecorderMessage::isRemindChecked() const
{
    return !m_chkNote->isChecked();
}

void QRecorderMessage::relayout()
{
    m_labMsg->move(38, 58);
    // A 60 by 24 button in the 345 by 150 dialog lands at x = 345 - 28 - 60 = 257, y = 150 - 20 -
    // 24 = 106.
    m_btnOk->move(width() - kOkRightInset - m_btnOk->width(), height() - kOkBottomInset - m_btnOk->height());
    m_chkNote->move(28, m_btnOk->y() + (m_btnOk->height() - m_chkNote->height()) / 2);
}
