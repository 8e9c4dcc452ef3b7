/*
 * Builds a fixed-size frameless tips dialog whose check box shows the inverse of the stored
 * warning flag, so a tick means no more warnings. A click on the box changes the setting at once,
 * so the choice stays however the dialog is closed; OK merely accepts.
 */
#include "mainscreen/QGameTipsDlg.h"

#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVLineSpacedLabel.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QLabel>
#include <QPainter>

QGameTipsDlg::QGameTipsDlg(QWidget *parent)
    : QLVDialog(parent)
    , m_labTip(new QLabel(this))
    , m_labText(new QLVLineSpacedLabel(this))
    , m_chkRemind(new QLVCheckBox(this))
    , m_btnOK(new QLVBaseButton(this))
{
    setObjectName(QStringLiteral("QGameTipsDlg"));
    resize(400, 300);
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setBackgroundColor(kPaletteDark);
    setFixedSize(410, 162);
    setResizeEdges(0);
    setWindowTitle(QStringLiteral("Lumivane Vidorra"));

    styleLabel(m_labTip, 0, 0, 14, tr("Game Recording Tips:"), true);
    styleLabel(m_labText, 0, 0, 11,
        tr("1.Make sure the game process is started.\n\n2.When you hide or exit the game window, the program will "
           "automatically end\nthe recording. To avoid this, please make sure that the specified window is\nnot "
           "minimized or closed during recording."),
        true);
    styleCommonColorButton(m_btnOK);
    m_btnOK->setText(tr("OK"));
    connect(m_btnOK, &QAbstractButton::clicked, this, &QDialog::accept);
    styleCheckBox(m_chkRemind);
    m_chkRemind->setText(tr("Don't remind me"));
    m_chkRemind->adjustSizeToContents();
    if (QProjectSetting *s = currentProjectSetting())
        m_chkRemind->setChecked(!s->general.bWarningGameRecording);
    // clicked carries the new check state and, unlike toggled, is not emitted by setChecked, so
    // setting the initial state stores nothing.
    connect(m_chkRemind, &QAbstractButton::clicked, this, &QGameTipsDlg::OnDontRemind);
}

void QGameTipsDlg::OnDontRemind(bool bDontRemind)
{
    // Without a current project setting the click changes nothing but the box itself.
    if (QProjectSetting *s = currentProjectSetting()) {
        s->general.bWarningGameRecording = !bDontRemind;
        saveProjectSettingSoon();
    }
}

void QGameTipsDlg::relayout()
{
    const int w = width();
    const int h = height();
    m_labTip->move(20, 20);
    m_labText->move(20, m_labTip->geometry().bottom() + 10);
    // Box and button are centred in the bottom 50 pixels: at height 162 a 20-pixel-high box goes
    // to 112 + 15 = 127.
    m_chkRemind->move(20, h - 50 + (50 - m_chkRemind->height()) / 2);
    m_btnOK->move(w - m_btnOK->width() - 20, h - 50 + (50 - m_btnOK->height()) / 2);
}

void QGameTipsDlg::paintEvent(QPaintEvent *event)
{
    QLVDialog::paintEvent(event);
    QPainter painter(this);
    painter.setPen(QPen(QColor(64, 64, 64), 1));
    // QRect's corners are inclusive, so width 410 gives a rectangle 409 wide, whose right line
    // drawRect puts at x = 409, the last column; width() - 1 would push it outside.
    painter.drawRect(QRect(QPoint(0, 0), QPoint(width() - 2, height() - 2)));
}
