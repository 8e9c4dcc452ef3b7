/*
 * Builds a row of checkable image buttons from a fixed table and turns presses and clicks into
 * signals for the chosen tool, drawing on or off and cropping on or off. A press is handled before
 * its click: the press may put the chosen tool away, and the click then reports a tool only if its
 * button is still checked. Membership in the button group decides which buttons are counted,
 * spaced and placed, while the list of tools keeps the removed ones so that they can return.
 */
#include "screenshot/ui/QLVSelectShapeWgt.h"

#include "app/base/AppPaths.h"
#include "screenshot/QLVGraphicsPaintObject.h"
#include "ui/style/QLVBaseButton.h"

#include <QButtonGroup>
#include <QPainter>

namespace {
// The tip stays untranslated here and is looked up with tr() when the button is built, because the
// table is static data.
struct ToolButtonRow {
    int id;
    const char *image;
    const char *tip;
};

// The row on the screen, which is also the order the group receives them in.
const ToolButtonRow kTools[] = {
    { ScreenDrawItemType::ClipRect, "/image/ScreenShot/btn_clip.png", QT_TRANSLATE_NOOP("QLVSelectShapeWgt", "Cut") },
    { ScreenDrawItemType::Rect, "/image/ScreenShot/btn_rect.png", QT_TRANSLATE_NOOP("QLVSelectShapeWgt", "Rect") },
    { ScreenDrawItemType::Ellipse, "/image/ScreenShot/btn_ellipse.png",
        QT_TRANSLATE_NOOP("QLVSelectShapeWgt", "Ellipse") },
    { ScreenDrawItemType::Line, "/image/ScreenShot/btn_line.png", QT_TRANSLATE_NOOP("QLVSelectShapeWgt", "Line") },
    { ScreenDrawItemType::Arrow, "/image/ScreenShot/btn_arrow.png", QT_TRANSLATE_NOOP("QLVSelectShapeWgt", "Arrow") },
    { ScreenDrawItemType::Path, "/image/ScreenShot/btn_path.png", QT_TRANSLATE_NOOP("QLVSelectShapeWgt", "Path") },
    { ScreenDrawItemType::Marker, "/image/ScreenShot/btn_marker.png",
        QT_TRANSLATE_NOOP("QLVSelectShapeWgt", "Marker") },
    { ScreenDrawItemType::SortTag, "/image/ScreenShot/btn_sortTag.png",
        QT_TRANSLATE_NOOP("QLVSelectShapeWgt", "Sort tag") },
    { ScreenDrawItemType::Text, "/image/ScreenShot/btn_text.png", QT_TRANSLATE_NOOP("QLVSelectShapeWgt", "Text") },
    { ScreenDrawItemType::Eraser, "/image/ScreenShot/btn_eraser.png",
        QT_TRANSLATE_NOOP("QLVSelectShapeWgt", "Eraser") },
};

constexpr int kGapAfterText = 20;
} // namespace

QLVSelectShapeWgt::QLVSelectShapeWgt(QWidget *parent)
    : QLVWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setBackgroundColor(Qt::transparent);
    setAttribute(Qt::WA_TranslucentBackground);
    for (const ToolButtonRow &row : kTools) {
        auto *button = new QLVBaseButton(this);
        button->setImagePath(resourcePath(QString::fromLatin1(row.image)));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        button->setToolTip(tr(row.tip));
        m_group->addButton(button, row.id);
        m_tools.append({ row.id, button });
        connect(button, &QAbstractButton::pressed, this, &QLVSelectShapeWgt::OnBtnCancelSelect);
    }
    connect(m_group, &QButtonGroup::idClicked, this, &QLVSelectShapeWgt::OnBtnGroup);
}

QLVBaseButton *QLVSelectShapeWgt::toolButton(int id) const
{
    for (const auto &tool : m_tools) {
        if (tool.first == id)
            return tool.second;
    }
    return nullptr;
}

// A tool taken out leaves the group as well as the screen, so the spacing is worked out again for
// the rest. Its button stays in m_tools, where toolButton() finds it when it is to come back.
void QLVSelectShapeWgt::setToolInGroup(int id, bool inGroup)
{
    QLVBaseButton *button = toolButton(id);
    if (!button)
        return;
    if (inGroup && !m_group->buttons().contains(button))
        m_group->addButton(button, id);
    else if (!inGroup)
        m_group->removeButton(button);
    button->setVisible(inGroup);
    relayout();
    update();
}

void QLVSelectShapeWgt::setCutVisible(bool visible)
{
    setToolInGroup(ScreenDrawItemType::ClipRect, visible);
}

void QLVSelectShapeWgt::setEraserVisible(bool visible)
{
    setToolInGroup(ScreenDrawItemType::Eraser, visible);
}

// The 20 held back is the extra gap that relayout() puts after Text. With a width of 400 and 10
// buttons the spacing is (400 - 180 - 20) / 9 = 22. Fewer than two buttons have no gap between
// them, and the early return avoids a division by zero.
int QLVSelectShapeWgt::buttonSpacing() const
{
    const int n = m_group->buttons().size();
    if (n < 2)
        return 0;
    return (width() - kButtonSize * n - 20) / (n - 1);
}

void QLVSelectShapeWgt::uncheckAll()
{
    // An exclusive group refuses to uncheck its checked button, so setChecked(false) would do
    // nothing without this.
    m_group->setExclusive(false);
    for (QAbstractButton *button : m_group->buttons())
        button->setChecked(false);
    m_group->setExclusive(true);
}

void QLVSelectShapeWgt::OnSelectItemChange(int id)
{
    uncheckAll();
    if (QAbstractButton *button = m_group->button(id)) {
        // A tool put away by a second press was left uncheckable, and setChecked() has no effect
        // on such a button.
        button->setCheckable(true);
        button->setChecked(true);
    }
}

void QLVSelectShapeWgt::cleanSelected()
{
    uncheckAll();
}

void QLVSelectShapeWgt::OnBtnCancelSelect()
{
    auto *button = qobject_cast<QAbstractButton *>(sender());
    if (!button)
        return;
    // Undoes the uncheckable state of an earlier second press, so that the click now under way can
    // check the tool again.
    button->setCheckable(true);
    if (!button->isChecked())
        return;
    // The chosen tool pressed again: it is put away, and the click that follows checks nothing.
    m_group->setExclusive(false);
    button->setChecked(false);
    // The release would otherwise toggle the button back on. Left uncheckable, it reaches
    // OnBtnGroup() unchecked, and that returns without a signal.
    button->setCheckable(false);
    m_group->setExclusive(true);
    if (m_group->id(button) == ScreenDrawItemType::ClipRect)
        emit emitBtnSelectClip(false);
    else
        emit emitCreateItemEnable(false);
}

void QLVSelectShapeWgt::OnBtnGroup(int id)
{
    QAbstractButton *button = m_group->button(id);
    if (!button || !button->isChecked())
        return;
    // Drawing and cropping exclude each other, so choosing one also switches the other off. The
    // shape is announced before drawing is enabled, so a listener already knows what to draw. An
    // id that fits neither branch emits nothing.
    if (id < ScreenDrawItemType::AnnotationEnd) {
        emit emitSelectShapeChange(id);
        emit emitCreateItemEnable(true);
        emit emitBtnSelectClip(false);
    } else if (id == ScreenDrawItemType::ClipRect) {
        emit emitBtnSelectClip(true);
        emit emitCreateItemEnable(false);
    }
}

void QLVSelectShapeWgt::relayout()
{
    const int spacing = buttonSpacing();
    const int y = height() / 2 - 8;
    int k = 0;
    bool afterText = false;
    for (const auto &tool : qAsConst(m_tools)) {
        if (!m_group->buttons().contains(tool.second))
            continue;
        // Only the button right after Text gets the extra gap, and it is not carried further, so
        // Eraser has to stay last in the row. At width 400 with all 10 buttons, Eraser lands at 9
        // * (22 + 18) + 20 = 380.
        const int x = k * (spacing + kButtonSize) + (afterText ? kGapAfterText : 0);
        tool.second->move(x, y);
        afterText = tool.first == ScreenDrawItemType::Text;
        ++k;
    }
}

void QLVSelectShapeWgt::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    QLVBaseButton *text = toolButton(ScreenDrawItemType::Text);
    QLVBaseButton *eraser = toolButton(ScreenDrawItemType::Eraser);
    const int textRight = text->geometry().right();
    // The separator stands midway between Text and Eraser, or 18 pixels past Text when Eraser is
    // hidden. Both tools must stay in kTools, since their buttons are used here directly.
    const int x = eraser->isVisible() ? (textRight + eraser->x()) / 2 : textRight + 18;
    const int y = (height() - 16) / 2;
    QPainter painter(this);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(x, y, x, y + 16);
}
