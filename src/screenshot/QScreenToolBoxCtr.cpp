/*
 * Keeps one set of drawing properties, m_pro, and moves it both ways between the tool box and the
 * items. styleFromPro is the single path from properties to an item's style, for new items as well
 * as for changes to existing ones. Selecting an item runs the other way: its style is read into
 * m_pro and emitRefreshProUI announces the result. The setters change m_pro only, so a selected
 * item follows once onRefreshItemData is called.
 */
#include "screenshot/QScreenToolBoxCtr.h"

#include <QGraphicsItem>

namespace {
// Each table holds four widths, indexed by level 0 to 3; the entries must stay distinct for
// levelForWidth to find the level again.
const int kEraserWidths[] = { 16, 18, 20, 24 };
const int kArrowAndTagWidths[] = { 12, 16, 20, 24 };
const int kMarkerWidths[] = { 10, 14, 18, 22 };
const int kLineWidths[] = { 2, 4, 8, 12 };

const int *widthTable(int type)
{
    switch (type) {
    case ScreenDrawItemType::Eraser:
        return kEraserWidths;
    case ScreenDrawItemType::Arrow:
    case ScreenDrawItemType::SortTag:
        return kArrowAndTagWidths;
    case ScreenDrawItemType::Marker:
        return kMarkerWidths;
    default:
        return kLineWidths;
    }
}
} // namespace

QScreenToolBoxCtr::QScreenToolBoxCtr(QObject *parent)
    : QLVScreenDrawProEditorCtrl(parent)
{
    qRegisterMetaType<ScreenDrawPro>("ScreenDrawPro");
}

int QScreenToolBoxCtr::widthForLevel(int level, int type)
{
    // The level is not range-checked, so callers must pass 0 to 3.
    return widthTable(type)[level];
}

int QScreenToolBoxCtr::levelForWidth(int width, int type)
{
    const int *table = widthTable(type);
    for (int level = 0; level < 4; ++level) {
        if (table[level] == width)
            return level;
    }
    // A width missing from the type's table counts as the thinnest level: for an arrow 20 gives
    // level 2, but 8 gives 0.
    return 0;
}

void QScreenToolBoxCtr::setWidthLevel(int level)
{
    m_pro.widthLevel = level;
    m_pro.penWidth = widthForLevel(level, m_currentType);
}

void QScreenToolBoxCtr::setShowFlags(ScreenDrawPro &pro, int type)
{
    pro.showWidth = type != ScreenDrawItemType::Text;
    pro.showColor = type != ScreenDrawItemType::Eraser;
    pro.showFontSize = type == ScreenDrawItemType::Text;
}

void QScreenToolBoxCtr::styleFromPro(QLVScreenShotStyleInfo &style, const ScreenDrawPro &pro, int type)
{
    style.color = pro.color;
    style.frameColor = QColor(33, 242, 215, 255);
    style.textColor = pro.color;
    style.size = widthForLevel(pro.widthLevel, type);
    style.fontSize = pro.fontSize;
    if (type == ScreenDrawItemType::SortTag) {
        // The number stays readable on light discs.
        const QColor c = pro.color;
        // The comparison is exact, alpha included, so any other light colour gets white text.
        const bool light = c == QColor(254, 254, 4) || c == QColor(0, 254, 0) || c == QColor(255, 255, 255);
        style.textColor = light ? QColor(0, 0, 0, 255) : QColor(255, 255, 255, 255);
    }
}

void QScreenToolBoxCtr::styleForType(QLVScreenShotStyleInfo &style, int type)
{
    styleFromPro(style, m_pro, type);
}

void QScreenToolBoxCtr::reset()
{
    QLVScreenDrawProEditorCtrl::reset();
    m_pro = ScreenDrawPro();
}

void QScreenToolBoxCtr::applyProToItem(const ScreenDrawPro &pro, QGraphicsItem *item)
{
    QLVGraphicsPaintObject *paintObject = paintObjectOf(item);
    if (!paintObject)
        return;
    // Starting from the item's own style keeps the fields that styleFromPro does not set.
    QLVScreenShotStyleInfo style = paintObject->styleInfo();
    styleFromPro(style, pro, item->type());
    paintObject->setStyleInfo(style);
}

void QScreenToolBoxCtr::adoptPro(QGraphicsItem *item, const ScreenDrawPro &pro)
{
    if (!item)
        return;
    applyProToItem(pro, item);
    m_pro = pro;
    item->update();
}

void QScreenToolBoxCtr::OnSelectShapeChanged(int type)
{
    if (type == m_currentType)
        return;
    m_currentType = type;
    // Dropping the item keeps later property changes for the new tool from restyling it.
    m_currentItem = nullptr;
    m_pro.itemType = type;
    // The level carries over, not the width: level 1 is 14 for a marker and 16 for an arrow.
    m_pro.penWidth = widthForLevel(m_pro.widthLevel, type);
    setShowFlags(m_pro, type);
    emit emitRefreshProUI(m_pro);
}

void QScreenToolBoxCtr::setCurSelectItme(QGraphicsItem *item)
{
    m_currentItem = item;
    emit emitHaveSelectItem(item != nullptr);
    if (QLVGraphicsPaintObject *paintObject = item ? paintObjectOf(item) : nullptr) {
        const int type = item->type();
        m_currentType = type;
        m_pro.itemType = type;
        const QLVScreenShotStyleInfo style = paintObject->styleInfo();
        setShowFlags(m_pro, type);
        // Properties the item's type does not use keep their last value for the next tool: text
        // leaves the width alone, an eraser the colour.
        if (type == ScreenDrawItemType::Text) {
            m_pro.fontSize = style.fontSize;
            m_pro.color = style.color;
        } else {
            m_pro.penWidth = style.size;
            m_pro.widthLevel = levelForWidth(style.size, type);
            if (type != ScreenDrawItemType::Eraser)
                m_pro.color = style.color;
        }
    }
    emit emitRefreshProUI(m_pro);
}

void QScreenToolBoxCtr::onRefreshItemData()
{
    if (!m_currentItem)
        return;
    applyProToItem(m_pro, m_currentItem);
    m_currentItem->update();
}
