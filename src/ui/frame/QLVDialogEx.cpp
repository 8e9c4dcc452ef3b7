/*
 * Pins the title close button 8 px inside the top right corner, placing it again whenever the
 * button is replaced, the dialog is resized or it is shown.
 */
#include "ui/frame/QLVDialogEx.h"

#include "ui/frame/QLVStandardDialog.h"
#include "ui/style/QLVBaseButton.h"

namespace {
// The close button sits this far from the top and right edges.
constexpr int kCloseButtonInset = 8;
} // namespace

QLVDialogEx::QLVDialogEx(QWidget *parent)
    : QLVDialog(parent)
{
    setResizeEdges(0);
}

QLVDialogEx::~QLVDialogEx() = default;

void QLVDialogEx::setCloseButton(const QString &imagePath, bool visible)
{
    m_btnClose = QLVStandardDialog::makeTitleButton(this, m_btnClose, imagePath, visible);
    m_btnClose->setToolTip(tr("Close"));
    placeCloseButton();
}

void QLVDialogEx::resizeEvent(QResizeEvent *event)
{
    QLVDialog::resizeEvent(event);
    placeCloseButton();
}

void QLVDialogEx::showEvent(QShowEvent *event)
{
    QLVDialog::showEvent(event);
    placeCloseButton();
}

void QLVDialogEx::placeCloseButton()
{
    // Resize and show events can come before a button exists. A 20 px button in a 400 px dialog
    // lands at x = 372.
    if (m_btnClose)
        m_btnClose->move(width() - m_btnClose->width() - kCloseButtonInset, kCloseButtonInset);
}
