/*
 * Paints a popup menu from one table of flat colours and sizes. Qt's menu code asks the proxy
 * style for metrics, item sizes, frame and items; the overrides answer the menu cases from the
 * table and pass the rest to the base style. The menu's setters write straight into that table,
 * with no repaint or new layout requested, so they belong before the menu is shown. Drawing and
 * sizing repeat some of the same numbers, such as the 20 pixel check column, and have to be
 * changed together.
 */
#include "ui/style/QLVMenu.h"

#include <QPainter>
#include <QStyleOptionMenuItem>

QLVMenuStyle::QLVMenuStyle() = default;

int QLVMenuStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    // With both margins at zero, the panel width is what keeps the items away from the menu's
    // edge.
    switch (metric) {
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 0;
    case PM_MenuPanelWidth:
        return m_colors.panelWidth;
    case PM_SmallIconSize:
        return m_colors.smallIconSize;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void QLVMenuStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    // QMenu clips the painter to the border strips before it asks for the frame, so filling the
    // whole rectangle colours just an edge of panelWidth pixels.
    if (element == PE_FrameMenu) {
        painter->save();
        painter->fillRect(option->rect, m_colors.frame);
        painter->restore();
        return;
    }
    QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void QLVMenuStyle::drawControl(
    ControlElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    // Returns even when the cast fails: such an item stays unpainted rather than getting the base
    // style's look.
    if (element == CE_MenuItem) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option))
            drawMenuItem(item, painter, widget);
        return;
    }
    if (element == CE_MenuEmptyArea) {
        painter->fillRect(option->rect, m_colors.emptyArea);
        return;
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QSize QLVMenuStyle::sizeFromContents(
    ContentsType type, const QStyleOption *option, const QSize &contentsSize, const QWidget *widget) const
{
    // Both fixed sizes start at -1, which leaves sizing to the base style. Once either is above
    // zero, menuItemSize works out both dimensions and then puts in the fixed one.
    if (type == CT_MenuItem && (m_colors.fixedItemWidth > 0 || m_colors.fixedItemHeight > 0)) {
        if (const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option))
            return menuItemSize(item, contentsSize);
    }
    return QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
}

namespace {

// Disabled text on styles that etch it gets a light copy one pixel right and down first.
void drawItemTextPart(
    QPainter *painter, const QStyleOptionMenuItem *item, const QRect &rect, int flags, const QString &text, bool etched)
{
    if (etched) {
        // The restore brings back the caller's pen, which the real text below is drawn with.
        painter->save();
        painter->setPen(item->palette.light().color());
        painter->drawText(rect.translated(1, 1), flags, text);
        painter->restore();
    }
    painter->drawText(rect, flags, text);
}

} // namespace

// Works in layers from back to front, so the order of the fills matters. A separator takes an
// early way out with its own restore. Positions are worked out for left-to-right menus and
// mirrored by visualRect.
void QLVMenuStyle::drawMenuItem(const QStyleOptionMenuItem *item, QPainter *painter, const QWidget *widget) const
{
    const QRect r = item->rect;
    const bool enabled = item->state & State_Enabled;
    // A disabled item under the cursor counts as not selected, so it gets neither the highlight
    // nor the selected text colour.
    const bool selected = (item->state & State_Selected) && enabled;
    const bool checkable = item->checkType != QStyleOptionMenuItem::NotCheckable;
    const bool checked = item->checked;
    // At least 20 pixels stay reserved even when no item has an icon, so text starts at 27 in a
    // row that begins at 0.
    const int checkColumn = qMax(item->maxIconWidth, 20);
    const Colors &c = m_colors;

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->fillRect(r, c.itemBackground);

    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        int reserved = 0;
        if (!item->text.isEmpty()) {
            painter->setFont(item->font);
            const QRect textRect = r.adjusted(5, 0, -5, 0);
            // The pen is NoPen here; naming a palette role makes drawItemText set a pen of its
            // own. The caption's colour therefore comes from the item's palette, not from the
            // colour table.
            proxy()->drawItemText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, item->palette, enabled,
                item->text, QPalette::Text);
            // The line leaves this much room for the caption. A caption 40 pixels wide reserves
            // 45, so the line starts at left + 50; in right-to-left menus the gap is taken from
            // the right end.
            reserved = item->fontMetrics.horizontalAdvance(item->text) + 5;
        }
        const int y = r.center().y();
        painter->setPen(c.separator);
        if (item->direction == Qt::RightToLeft)
            painter->drawLine(r.left() + 5, y, r.right() - 5 - reserved, y);
        else
            painter->drawLine(r.left() + 5 + reserved, y, r.right() - 5, y);
        painter->restore();
        return;
    }

    if (selected)
        painter->fillRect(r, c.selectedBackground);

    if (checkable) {
        // In a 24 pixel row from 0 to 23 the box starts at 23 / 2 - 6 = 5 and covers 5 to 18.
        const QRect box = visualRect(item->direction, r, QRect(r.left() + 7, (r.top() + r.bottom()) / 2 - 6, 14, 14));
        if (item->checkType == QStyleOptionMenuItem::Exclusive) {
            // An unchecked exclusive item shows no mark. The checked one gets a dot of 6 by 6, the
            // 14 pixel box less 4 on each side.
            if (checked) {
                painter->setRenderHint(QPainter::Antialiasing);
                painter->setBrush(selected ? c.selectedText : c.text);
                painter->drawEllipse(box.adjusted(4, 4, -4, -4));
                painter->setBrush(Qt::NoBrush);
            }
        } else if (item->icon.isNull()) {
            // Only items without an icon get a check box; with an icon, the checked state shows as
            // a sunken panel behind it.
            QStyleOptionButton indicator;
            // The qualified call copies just the base part, such as palette and direction. The
            // option keeps its own type as a button, which styles test before they cast it.
            indicator.QStyleOption::operator=(*item);
            indicator.rect = box;
            indicator.state = (item->state & State_Enabled) | (checked ? State_On : State_Off);
            proxy()->drawPrimitive(PE_IndicatorCheckBox, &indicator, painter, widget);
        }
    }

    // Covers the whole row, so it has to come before the icon, text and arrow.
    if (!enabled)
        painter->fillRect(r, c.disabledBackground);

    if (!item->icon.isNull()) {
        const QIcon::Mode mode = !enabled ? QIcon::Disabled : selected ? QIcon::Active : QIcon::Normal;
        const QPixmap pixmap
            = item->icon.pixmap(c.smallIconSize, c.smallIconSize, mode, checked ? QIcon::On : QIcon::Off);
        const QRect column = visualRect(item->direction, r, QRect(r.left() + 4, r.top(), checkColumn, r.height()));
        if (checkable && checked) {
            QStyleOptionButton panel;
            panel.QStyleOption::operator=(*item);
            panel.rect = column;
            panel.state = State_Sunken | State_Enabled;
            if (selected) {
                // Half selection, half item background, with each half rounded down. The default
                // colours give red 72 + 112 = 184, green 100 + 112 = 212 and blue 123 + 112 = 235.
                const QColor &b = c.itemBackground;
                const QColor &s = c.selectedBackground;
                panel.palette.setColor(QPalette::Button,
                    QColor(s.red() * 50 / 100 + b.red() * 50 / 100, s.green() * 50 / 100 + b.green() * 50 / 100,
                        s.blue() * 50 / 100 + b.blue() * 50 / 100));
            }
            proxy()->drawPrimitive(PE_PanelButtonCommand, &panel, painter, widget);
        }
        // The pixmap's size is in device pixels: at a ratio of 2, a 30 by 30 pixmap is drawn into
        // 15 by 15.
        QRect target(QPoint(), pixmap.size() / pixmap.devicePixelRatio());
        target.moveCenter(column.center());
        painter->drawPixmap(target, pixmap);
    }

    if (!item->text.isEmpty()) {
        const QColor pen = !enabled ? c.disabledText : selected ? c.selectedText : c.text;
        painter->setPen(pen);
        const int tab = item->tabWidth;
        // For a 200 pixel row from 0, a column of 20 and a tab width of 40, the text covers 27 to
        // 145 and the shortcut 145 to 199. The height loses 16 pixels, often less than a line
        // needs; TextDontClip keeps the centred text whole.
        const QRect textRect = visualRect(item->direction, r,
            QRect(r.left() + checkColumn + 7, r.top() + 8, r.width() - checkColumn - tab - 21, r.height() - 16));
        int flags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextDontClip | Qt::TextShowMnemonic;
        if (!proxy()->styleHint(SH_UnderlineShortcut, item, widget))
            flags |= Qt::TextHideMnemonic;
        QFont font = item->font;
        if (item->menuItemType == QStyleOptionMenuItem::DefaultItem)
            font.setWeight(75);
        painter->setFont(font);
        const bool etched = !enabled && !selected && proxy()->styleHint(SH_EtchDisabledText, item, widget);
        QString text = item->text;
        // QMenu puts the shortcut after a tab: "Open\tCtrl+O" is drawn as "Ctrl+O" in the
        // right-hand rectangle and "Open" in the text rectangle.
        const int tabAt = text.indexOf(QLatin1Char('\t'));
        if (tabAt >= 0) {
            const QRect shortcutRect = visualRect(item->direction, r,
                QRect(QPoint(textRect.right(), textRect.top()), QPoint(r.right(), textRect.bottom())));
            drawItemTextPart(painter, item, shortcutRect, flags, text.mid(tabAt + 1), etched);
            text = text.left(tabAt);
        }
        drawItemTextPart(painter, item, textRect, flags, text, etched);
    }

    if (item->menuItemType == QStyleOptionMenuItem::SubMenu) {
        // A 24 pixel row gives an arrow of 10 by 10, starting 7 pixels below the row's top.
        const int arrowSize = (r.height() - 4) / 2;
        const QRect arrowRect = visualRect(item->direction, r,
            QRect(r.right() - arrowSize - 2, r.top() + r.height() / 2 - arrowSize / 2, arrowSize, arrowSize));
        QStyleOptionMenuItem arrow = *item;
        arrow.rect = arrowRect;
        // Enabled even for a disabled item, whose grey comes from the ButtonText colour set below.
        arrow.state = State_Enabled;
        arrow.palette.setColor(QPalette::ButtonText, !enabled ? c.disabledText : selected ? c.selectedText : c.text);
        proxy()->drawPrimitive(item->direction == Qt::RightToLeft ? PE_IndicatorArrowLeft : PE_IndicatorArrowRight,
            &arrow, painter, widget);
    }
    painter->restore();
}

// Font height 14, contents 100, a shortcut, icon width 19 and checkable items give 100 + 32 + 25 +
// 1 + 2 + 52 = 212 by 22.
QSize QLVMenuStyle::menuItemSize(const QStyleOptionMenuItem *item, const QSize &contentsSize) const
{
    int w = contentsSize.width();
    int h;
    if (item->menuItemType == QStyleOptionMenuItem::Separator) {
        w = 10;
        h = 2;
    } else {
        h = item->fontMetrics.height() + 8;
        if (!item->icon.isNull())
            h = qMax(h, item->icon.actualSize(QSize(m_colors.smallIconSize, m_colors.smallIconSize)).height() + 4);
    }
    if (item->text.contains(QLatin1Char('\t')))
        w += 32;
    if (item->maxIconWidth > 0)
        w += item->maxIconWidth + 6;
    if (item->menuHasCheckableItems) {
        // Makes up the difference to the 20 pixel minimum column that drawMenuItem reserves.
        if (item->maxIconWidth < 20)
            w += 20 - item->maxIconWidth;
        w += 2;
    } else if (item->maxIconWidth > 0) {
        w += 2;
    }
    w += 52;
    if (m_colors.fixedItemWidth > 0)
        w = m_colors.fixedItemWidth;
    // Comes last and so applies to separators too, in place of their 2 pixels.
    if (m_colors.fixedItemHeight > 0)
        h = m_colors.fixedItemHeight;
    return QSize(w, h);
}

QLVMenu::QLVMenu(QWidget *parent)
    : QMenu(parent)
    , m_style(new QLVMenuStyle)
{
    // X11 has no window-class shadow to strip; the hint asks the platform for no shadow.
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    // A style set on a widget does not reach its child widgets, so a submenu needs its own.
    setStyle(m_style);
}

QLVMenu::~QLVMenu()
{
    delete m_style;
}

void QLVMenu::setPanelWidth(int width)
{
    m_style->colors().panelWidth = width;
}

void QLVMenu::setFrameColor(const QColor &color)
{
    m_style->colors().frame = color;
}

void QLVMenu::setEmptyAreaColor(const QColor &color)
{
    m_style->colors().emptyArea = color;
}

void QLVMenu::setItemBackgroundColor(const QColor &color)
{
    m_style->colors().itemBackground = color;
}

void QLVMenu::setTextColor(const QColor &color)
{
    m_style->colors().text = color;
}

void QLVMenu::setSelectedBackgroundColor(const QColor &color)
{
    m_style->colors().selectedBackground = color;
}

void QLVMenu::setDisabledBackgroundColor(const QColor &color)
{
    m_style->colors().disabledBackground = color;
}

void QLVMenu::setDisabledTextColor(const QColor &color)
{
    m_style->colors().disabledText = color;
}

void QLVMenu::setSeparatorColor(const QColor &color)
{
    m_style->colors().separator = color;
}

// Zero or less switches the fixed height off again.
void QLVMenu::setItemHeight(int height)
{
    m_style->colors().fixedItemHeight = height;
}
