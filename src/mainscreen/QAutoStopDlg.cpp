/*
 * Wraps the auto-stop editor in a fixed-size dialog with OK, Cancel and a close button. The editor
 * fills itself when it is created, and only OK asks it to check and store the input. Cancel and
 * the close button close the dialog without storing the controls.
 */
#include "mainscreen/QAutoStopDlg.h"

#include "app/base/AppPaths.h"
#include "mainscreen/QAutoStopWgt.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

QAutoStopDlg::QAutoStopDlg(QWidget *parent)
    : QLVDialog(parent)
    , m_btnClose(new QLVBaseButton(this))
    , m_btnOK(new QLVBaseButton(this))
    , m_btnCancel(new QLVBaseButton(this))
    , m_btnMin(new QLVBaseButton(this))
    , m_btnRestore(new QLVBaseButton(this))
    , m_btnMax(new QLVBaseButton(this))
{
    setObjectName(QStringLiteral("QAutoStopDlg"));
    styleDialogBg5(this);
    setTitle(tr("Auto stop recording"));
    setFixedSize(440, 302);
    m_editor = new QAutoStopWgt(false, this);
    m_editor->setBackgroundColor(kPaletteDark);
    styleCommonColorButton(m_btnOK);
    m_btnOK->setText(tr("OK"));
    connect(m_btnOK, &QAbstractButton::clicked, this, &QAutoStopDlg::OnBtnOK);
    m_btnOK->setFocus();
    styleCommonButton(m_btnCancel);
    m_btnCancel->setText(tr("Cancel"));
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QWidget::close);
    m_btnClose->setToolTip(tr("Close"));
    m_btnClose->setImagePath(resourcePath(QStringLiteral("/image/btn_Close.png")), false);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QWidget::close);
    m_btnMax->hide();
    m_btnRestore->hide();
    m_btnMin->hide();
    relayout();
}

void QAutoStopDlg::OnBtnOK()
{
    // Refused input leaves the dialog open with the entries intact, so the user can correct them.
    if (m_editor->apply())
        accept();
}

void QAutoStopDlg::relayout()
{
    if (!m_editor)
        return;
    const int w = width();
    const int h = height();
    m_btnClose->move(w - 9 - m_btnClose->width(), 8);
    // Centres the buttons in a 50-pixel band starting 58 above the bottom: at height 302 it starts
    // at 244, so a 30-high button sits at 254.
    const int top = h - 58 + (50 - m_btnCancel->height()) / 2;
    m_btnCancel->move(w - 29 - m_btnCancel->width(), top);
    m_btnOK->move(m_btnCancel->x() - 17 - m_btnOK->width(), top);
    // A QRect built from two points includes both corners, so the editor's last row is 243, just
    // above the button band.
    m_editor->setGeometry(QRect(QPoint(8, 38), QPoint(w - 9, h - 59)));
}
