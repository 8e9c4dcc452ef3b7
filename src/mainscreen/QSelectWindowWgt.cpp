/*
 * Draws two similar panels, one for windows and one for games, each with a large icon above a
 * drop-down button. A click goes out as a signal with the screen position for a list; the chosen
 * name comes back through OnSetText, and OnSetBtnCheckedFalse releases the button. Both classes
 * share the helpers at the top for styling, placing and painting, so a change there alters both
 * panels.
 */
#include "mainscreen/QSelectWindowWgt.h"

#include "app/base/AppPaths.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int kButtonWidth = 128;
constexpr int kButtonHeight = 22;

void setUpButton(QLVBaseButton *button, const QString &text)
{
    styleMainDropDownButton(button, kButtonWidth, kButtonHeight);
    button->setText(text);
}

// Elided at the right to the width in the button's font; the full text is the tool tip.
void showTarget(QLVBaseButton *button, const QString &text, int width)
{
    button->setText(QFontMetrics(button->font()).elidedText(text, Qt::ElideRight, width));
    button->setToolTip(text);
}

// The button's lower left corner in screen coordinates, so a list opened there hangs directly
// below it.
QPoint listPosition(QLVBaseButton *button)
{
    return button->mapToGlobal(QPoint(0, button->height()));
}

void placeButton(QLVBaseButton *button)
{
    button->move(18, 84);
}

void paintPanel(QWidget *panel, const QPixmap &icon, const QWidget *button)
{
    QPainter painter(panel);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.fillRect(panel->rect(), kPaletteDark);
    QPainterPath path;
    // With Qt::RelativeSize the 5 is a percentage of half the side, not pixels: a panel of 236 by
    // 248 gets radii of 5.9 and 6.2. The plain fill before it colours the corners that the rounded
    // shape leaves out.
    path.addRoundedRect(QRectF(panel->rect()), 5, 5, Qt::RelativeSize);
    painter.fillPath(path, QColor(49, 49, 49));
    if (icon.isNull())
        return;
    // Centres the icon between the panel's top edge and the button: with the button at 84, an icon
    // 60 high starts at 12.
    const int top = (button->y() - icon.height()) / 2;
    painter.drawPixmap((panel->width() - icon.width()) / 2, top, icon);
}

} // namespace

QSelectWindowWgt::QSelectWindowWgt(QWidget *parent)
    : QLVWidget(parent)
    , m_btnWnds(new QLVBaseButton(this))
{
    setObjectName(QStringLiteral("QSelectWindowWgt"));
    resize(236, 248);
    setWindowTitle(QStringLiteral("Form"));
    setUpButton(m_btnWnds, tr("Select window"));
    connect(m_btnWnds, &QAbstractButton::clicked, this, &QSelectWindowWgt::OnBtnList);
    m_icon = QPixmap(resourcePath(QStringLiteral("/image/icon_big_window.png")));
    relayout();
}

void QSelectWindowWgt::OnBtnList()
{
    emit emitShowWindowList(listPosition(m_btnWnds));
}

void QSelectWindowWgt::OnSetText(const QString &text)
{
    // The text may take 94 of the button's 128 pixels; a longer title ends in an ellipsis and can
    // be read in full in the tool tip.
    showTarget(m_btnWnds, text, 94);
}

void QSelectWindowWgt::OnSetBtnCheckedFalse()
{
    m_btnWnds->setChecked(false);
}

void QSelectWindowWgt::relayout()
{
    if (m_btnWnds)
        placeButton(m_btnWnds);
}

void QSelectWindowWgt::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    paintPanel(this, m_icon, m_btnWnds);
}

QSelectGameWgt::QSelectGameWgt(QWidget *parent)
    : QLVWidget(parent)
    , m_btnGames(new QLVBaseButton(this))
{
    setObjectName(QStringLiteral("QSelectGameWgt"));
    resize(400, 300);
    setWindowTitle(QStringLiteral("Form"));
    setUpButton(m_btnGames, tr("Select game"));
    connect(m_btnGames, &QAbstractButton::clicked, this, &QSelectGameWgt::OnBtnList);
    m_hasGameIcon = QPixmap(resourcePath(QStringLiteral("/image/icon_big_has_game.png")));
    m_noGameIcon = QPixmap(resourcePath(QStringLiteral("/image/icon_big_no_game.png")));
    relayout();
}

// The flag only selects which of the two icons paintEvent draws; the button and its text are
// unaffected.
void QSelectGameWgt::setHasGame(bool hasGame)
{
    m_hasGame = hasGame;
    update();
}

void QSelectGameWgt::OnBtnList()
{
    emit emitShowGameList(listPosition(m_btnGames));
}

void QSelectGameWgt::OnSetText(const QString &text)
{
    showTarget(m_btnGames, text, 110);
}

void QSelectGameWgt::OnSetBtnCheckedFalse()
{
    m_btnGames->setChecked(false);
}

void QSelectGameWgt::relayout()
{
    if (m_btnGames)
        placeButton(m_btnGames);
}

void QSelectGameWgt::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    paintPanel(this, m_hasGame ? m_hasGameIcon : m_noGameIcon, m_btnGames);
}
