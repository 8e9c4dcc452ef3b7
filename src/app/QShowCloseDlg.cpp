/*
 * Asks for one of two ways to close and keeps the answer in its radios. The constructor preselects
 * one from the project settings, and each radio click comes back through OnClickRadio() to
 * highlight(), which sets check marks and colours together. The dialog saves nothing itself: the
 * caller runs exec(), then reads the two getters and stores them.
 */
#include "app/QShowCloseDlg.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

namespace {

const QColor kChosen(33, 242, 215);
const QColor kWhite(255, 255, 255);
const QColor kDisabled(102, 102, 102);
// The OK button's right edge keeps this far from the dialog's right edge.
constexpr int kOkRightInset = 28;

// Works on a copy of the widget's palette, so its other colour roles stay as they were.
void setTextColours(QWidget *widget, const QColor &text)
{
    QPalette colours = widget->palette();
    colours.setColor(QPalette::Active, QPalette::WindowText, text);
    colours.setColor(QPalette::Inactive, QPalette::WindowText, text);
    colours.setColor(QPalette::Disabled, QPalette::WindowText, kDisabled);
    widget->setPalette(colours);
}

} // namespace

QShowCloseDlg::QShowCloseDlg(QWidget *parent)
    : QLVDialogEx(parent)
    , m_radioMin(new QLVRadioButton(this))
    , m_radioClose(new QLVRadioButton(this))
    , m_chkNote(new QLVCheckBox(this))
    , m_btnOk(new QLVBaseButton(this))
    , m_btnCancel(new QLVBaseButton(this))
{
    setObjectName(QStringLiteral("QShowCloseDlg"));
    resize(498, 197);
    styleDialogBg4(this);
    setTitle(tr("Lumivane Vidorra"));
    setWindowTitle(tr("Lumivane Vidorra"));
    setFixedSize(315, 170);
    setCloseButton(resourcePath() + QStringLiteral("/image/btn_close.png"), true);

    styleCommonButton(m_btnCancel);
    styleCommonColorButton(m_btnOk);
    styleRadioButton(m_radioMin);
    styleRadioButton(m_radioClose);
    styleCheckBox(m_chkNote);
    for (QWidget *control : std::initializer_list<QWidget *> { m_radioMin, m_radioClose, m_chkNote })
        setWidgetFont(control, 11);

    m_radioMin->setText(tr("Minimize to Tray"));
    m_radioClose->setText(tr("Exit"));
    m_chkNote->setText(tr("Don't remind me"));
    m_btnOk->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    m_radioMin->adjustSizeToContents();
    m_radioClose->adjustSizeToContents();
    m_chkNote->adjustSizeToContents();
    m_radioMin->move(50, 55);
    m_radioClose->move(50, 80);
    m_btnCancel->move(215, 125);
    m_btnCancel->hide();

    const QProjectSetting *settings = currentProjectSetting();
    // Despite its name, bc_auto_close_min set to true means exit: the main window stores
    // isExitChecked() in it. So true, or no settings at all, preselects Exit, and false preselects
    // the tray.
    highlight(!settings || settings->bc_auto_close_min ? m_radioClose : m_radioMin);

    // Closing a dialog this way makes exec() return Rejected, and the main window then neither
    // saves nor quits.
    connect(closeButton(), &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QWidget::close);
    connect(m_btnOk, &QAbstractButton::clicked, this, &QDialog::accept);
    connect(m_radioMin, &QAbstractButton::clicked, this, &QShowCloseDlg::OnClickRadio);
    connect(m_radioClose, &QAbstractButton::clicked, this, &QShowCloseDlg::OnClickRadio);
}

bool QShowCloseDlg::isDontRemindChecked() const
{
    return m_chkNote->checkState() == Qt::Checked;
}

bool QShowCloseDlg::isExitChecked() const
{
    return m_radioClose->isChecked();
}

void QShowCloseDlg::OnClickRadio()
{
    // sender() is null when this is called directly rather than by a signal, and the tray radio is
    // then chosen.
    highlight(sender() == m_radioClose ? m_radioClose : m_radioMin);
}

// The chosen radio is checked and drawn in the accent colour, the other in white.
void QShowCloseDlg::highlight(QLVRadioButton *chosen)
{
    QLVRadioButton *other = chosen == m_radioClose ? m_radioMin : m_radioClose;
    // Checked explicitly, so a second click on the chosen radio cannot leave both unchecked.
    chosen->setChecked(true);
    other->setChecked(false);
    setTextColours(m_radioMin, kWhite);
    setTextColours(m_radioClose, kWhite);
    setTextColours(chosen, kChosen);
}

void QShowCloseDlg::relayout()
{
    m_chkNote->move(35, 115);
    // Centred on the tick box; the offset is negative when the button is taller. Heights of 16 and
    // 24 would give y = 115 + (16 - 24) / 2 = 111.
    m_btnOk->move(
        width() - kOkRightInset - m_btnOk->width(), m_chkNote->y() + (m_chkNote->height() - m_btnOk->height()) / 2);
}
