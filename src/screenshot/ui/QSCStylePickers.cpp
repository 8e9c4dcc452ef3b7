/*
 * Offers two rows of exclusive buttons, one for the line colour and one for the line width. The
 * button's id in its group carries the choice: an index into the palette for colours, the level
 * itself for widths. A click that changes the value stores it and emits a signal, while the
 * setters store and check without emitting, so an owner can show a value without getting it back
 * as a user's change.
 */
#include "screenshot/ui/QSCStylePickers.h"

#include "app/base/AppPaths.h"

#include <QButtonGroup>
#include <QPainter>

namespace {
constexpr int kSwatchSize = 18;
constexpr int kWidthButtonGap = 20;

// Checks exactly the button of the id (none when no button has it).
void checkOnly(QButtonGroup *group, int id)
{
    group->setExclusive(false);
    for (QAbstractButton *button : group->buttons())
        button->setChecked(group->id(button) == id);
    group->setExclusive(true);
}
} // namespace

QSCColorButton::QSCColorButton(QWidget *parent)
    : QLVBaseButton(parent)
{
}

void QSCColorButton::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void QSCColorButton::paintEvent(QPaintEvent *event)
{
    QLVBaseButton::paintEvent(event);
    QPainter painter(this);
    // Painted after the base class, over the button's image; the inset of 2 leaves its edge
    // visible, so a 19 pixel swatch gets a 15 by 15 field of colour.
    painter.fillRect(QRect(2, 2, width() - 4, height() - 4), m_color);
}

QList<QColor> QSCLineColorWidget::palette()
{
    return { QColor(255, 0, 0, 255), QColor(255, 133, 0, 255), QColor(254, 254, 4, 255), QColor(0, 254, 0, 255),
        QColor(255, 0, 255, 255), QColor(42, 88, 255, 255), QColor(255, 255, 255, 255), QColor(0, 0, 0, 255) };
}

QSCLineColorWidget::QSCLineColorWidget(QWidget *parent)
    : QLVWidget(parent)
    , m_group(new QButtonGroup(this))
    , m_colors(palette())
{
    setBackgroundColor(Qt::transparent);
    setFocusPolicy(Qt::ClickFocus);
    for (int i = 0; i < m_colors.size(); ++i) {
        auto *swatch = new QSCColorButton(this);
        swatch->setImagePath(resourcePath(QStringLiteral("/image/ScreenShot/btn_outline.png")));
        swatch->setFixedSize(19, 19);
        swatch->setCheckable(true);
        swatch->setFocusPolicy(Qt::ClickFocus);
        swatch->setColor(m_colors[i]);
        // The id equals the index in m_colors; swatch(), OnRadioChange() and relayout() rely on
        // that.
        m_group->addButton(swatch, i);
    }
    m_currentColor = m_colors.first();
    m_group->button(0)->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, &QSCLineColorWidget::OnRadioChange);
}

QSCColorButton *QSCLineColorWidget::swatch(int index) const
{
    return static_cast<QSCColorButton *>(m_group->button(index));
}

void QSCLineColorWidget::setCurrentColor(const QColor &color)
{
    m_currentColor = color;
    // A colour outside the palette gives index -1, which no swatch has, so none stays checked
    // while the colour is still kept as current.
    checkOnly(m_group, m_colors.indexOf(color));
}

void QSCLineColorWidget::OnRadioChange(int index)
{
    if (index < 0 || index >= m_colors.size() || m_colors[index] == m_currentColor)
        return;
    m_currentColor = m_colors[index];
    emit emitChangeFinished(m_currentColor);
}

void QSCLineColorWidget::relayout()
{
    const int n = m_colors.size();
    // At width 200 the eight swatches get (200 - 144) / 7 = 8 between them, so they start 26 apart
    // and the last one at 182.
    const int spacing = (width() - kSwatchSize * n) / (n - 1);
    for (int i = 0; i < n; ++i)
        m_group->button(i)->move(i * (spacing + kSwatchSize), height() / 2 - 9);
}

QSCLineWidthWidget::QSCLineWidthWidget(QWidget *parent)
    : QLVWidget(parent)
    , m_group(new QButtonGroup(this))
{
    setBackgroundColor(Qt::transparent);
    setFocusPolicy(Qt::ClickFocus);
    for (int level : qAsConst(m_levels)) {
        auto *button = new QLVBaseButton(this);
        // Levels count from 0 and the image names from 1: level 0 shows btn_size_1.png.
        button->setImagePath(resourcePath(QStringLiteral("/image/ScreenShot/btn_size_%1.png").arg(level + 1)));
        button->setCheckable(true);
        button->setFocusPolicy(Qt::ClickFocus);
        m_group->addButton(button, level);
    }
    m_group->button(0)->setChecked(true);
    connect(m_group, &QButtonGroup::idClicked, this, &QSCLineWidthWidget::OnRadioChange);
}

QLVBaseButton *QSCLineWidthWidget::levelButton(int level) const
{
    return static_cast<QLVBaseButton *>(m_group->button(level));
}

void QSCLineWidthWidget::setCurrentLevel(int level)
{
    m_currentLevel = level;
    checkOnly(m_group, level);
}

void QSCLineWidthWidget::OnRadioChange(int index)
{
    // Levels run from 0 to 3; a further one in m_levels would emit nothing until this limit is
    // raised. Clicking the current level again is no change.
    if (index < 0 || index > 3 || index == m_currentLevel)
        return;
    m_currentLevel = index;
    emit emitChangeFinished(index);
}

void QSCLineWidthWidget::relayout()
{
    int x = 0;
    for (int level : qAsConst(m_levels)) {
        QAbstractButton *button = m_group->button(level);
        button->move(x, (height() - button->height()) / 2);
        // Each step uses the button's own width, so the gaps stay equal even if the images differ:
        // widths of 10 and 14 put the first three buttons at 0, 30 and 64.
        x += button->width() + kWidthButtonGap;
    }
}
