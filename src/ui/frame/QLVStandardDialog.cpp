/*
 * Builds a dialog's title buttons and its bottom row of standard buttons, and places the close
 * button and that row. Each setter replaces what it made before, so pointers fetched earlier die
 * with the old buttons. A new title button is only created; relayout() moves the close button,
 * while setStandardButtons() places its own row at once. Both placements use the same margins,
 * which are the application's or none.
 */
#include "ui/frame/QLVStandardDialog.h"

#include "app/base/CAppInfo.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVInitStyleManager.h"

QLVStandardDialog::QLVStandardDialog(QWidget *parent)
    : QLVDialog(parent)
{
    setResizeEdges(0);
}

// The title buttons and the standard buttons are children and go with the dialog.
QLVStandardDialog::~QLVStandardDialog() = default;

void QLVStandardDialog::retranslateUi() { }

QLVBaseButton *QLVStandardDialog::makeTitleButton(
    QWidget *parent, QLVBaseButton *old, const QString &imagePath, bool visible)
{
    // The old button is destroyed at once, so this must not run inside one of its own signals.
    // Null is fine on the first call.
    delete old;
    auto *button = new QLVBaseButton(parent);
    button->setImagePath(imagePath, true);
    button->setVisible(visible);
    return button;
}

void QLVStandardDialog::setCloseButton(const QString &imagePath, bool visible)
{
    m_btnClose = makeTitleButton(this, m_btnClose, imagePath, visible);
    m_btnClose->setToolTip(tr("Close"));
}

void QLVStandardDialog::setTitleButton2(const QString &imagePath, bool visible)
{
    m_btnTitle2 = makeTitleButton(this, m_btnTitle2, imagePath, visible);
}

void QLVStandardDialog::setTitleButton3(const QString &imagePath, bool visible)
{
    m_btnTitle3 = makeTitleButton(this, m_btnTitle3, imagePath, visible);
}

void QLVStandardDialog::setUseAppMargins(bool use)
{
    // Only stored; positions change at the next relayout().
    m_useAppMargins = use;
}

void QLVStandardDialog::setStandardButtons(int flags)
{
    // Every call rebuilds the whole row, so connections made to the previous buttons are gone and
    // must be made again through button().
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // The order matters: id 2 goes into the list first and id 1 last, and layoutButtons() fills
    // from the right starting at the end, so id 1 stands rightmost.
    if (flags & SecondButton)
        addStandardButton(SecondButton);
    if (flags & FirstButton)
        addStandardButton(FirstButton);
    layoutButtons();
}

void QLVStandardDialog::addStandardButton(int id)
{
    auto *button = new QLVBaseButton(this);
    QLVInitStyleManager::InitStyle(
        button, StyleImageButton, QString(), QStringLiteral("QLVStandardDialog::btn:%1").arg(id));
    // button() finds the button by this number, not by its place in the list.
    button->setUserData(id);
    // A child created while its parent is already visible stays hidden until it is shown.
    button->show();
    m_buttons.append(button);
}

QLVBaseButton *QLVStandardDialog::button(int id) const
{
    for (QLVBaseButton *b : m_buttons)
        if (b->userData().toInt() == id)
            return b;
    return nullptr;
}

QMargins QLVStandardDialog::layoutMargins() const
{
    return m_useAppMargins ? CAppInfo::instance()->margins() : QMargins();
}

void QLVStandardDialog::relayout()
{
    if (m_btnClose) {
        const QMargins m = layoutMargins();
        // Without margins the button keeps one pixel from the top and right edges: in a dialog 400
        // wide, a button 30 wide goes to x 369 and leaves column 399 free.
        if (m_useAppMargins)
            m_btnClose->move(width() - m.right() - m_btnClose->width(), m.top());
        else
            m_btnClose->move(width() - m_btnClose->width() - 1, 1);
    }
    layoutButtons();
}

void QLVStandardDialog::layoutButtons()
{
    if (m_buttons.isEmpty())
        return;
    const QMargins m = layoutMargins();
    const int bar = CAppInfo::instance()->buttonBarHeight();
    // With width 400, right margin 10 and buttons 80 wide, x starts at 370; id 1 lands at 290 and
    // id 2, after the gap of 16, at 194.
    int x = width() - m.right() - 20;
    for (int i = m_buttons.size() - 1; i >= 0; --i) {
        QLVBaseButton *b = m_buttons.at(i);
        x -= b->width();
        // Centred in the bar above the bottom margin: height 300, margin 10, bar 48 and a button
        // 28 high give y 252.
        b->move(x, height() - m.bottom() - bar + (bar - b->height()) / 2);
        x -= 16;
    }
}
