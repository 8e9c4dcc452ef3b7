/*
 * Splits the drawing of a combo box between three helpers: the skin mixin paints the closed face,
 * a delegate the popup rows, and a proxy style the popup's frame. The popup setters only pass
 * values on to the delegate or the style. A change of the current text runs through
 * drawTextChange() to showText(), which updates the face and the tool tip. The style belongs to
 * the combo but is also used by the popup window, so showPopup() hands it over and the destructor
 * withdraws it before deleting it.
 */
#include "ui/controls/QLVSDComboBox.h"

#include "ui/itemviews/QBaseIconListDelegate.h"
#include "ui/style/QLVBaseButton.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>

#include <cmath>

QLVComboboxStyle::QLVComboboxStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void QLVComboboxStyle::setPopupFrame(int width, const QColor &color)
{
    m_frameWidth = width;
    m_frameColor = color;
}

// The frame is a fill of the whole rectangle, not an outline. What stays visible as a border is
// the strip that subElementRect() keeps free of contents, so both must use the same rectangle and
// m_frameWidth: at width 1, a 100 x 50 popup is filled whole and its contents cover the inner 98 x
// 48.
void QLVComboboxStyle::drawPrimitive(
    PrimitiveElement element, const QStyleOption *option, QPainter *painter, const QWidget *widget) const
{
    if (element != PE_Frame) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    painter->save();
    painter->fillRect(option->rect, m_frameColor);
    painter->restore();
}

QRect QLVComboboxStyle::subElementRect(SubElement element, const QStyleOption *option, const QWidget *widget) const
{
    if (element == SE_FrameContents)
        return option->rect.adjusted(m_frameWidth, m_frameWidth, -m_frameWidth, -m_frameWidth);
    return QProxyStyle::subElementRect(element, option, widget);
}

int QLVComboboxStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    switch (metric) {
    case PM_ComboBoxFrameWidth:
        return 10;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
        return 0;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

int QLVComboboxStyle::styleHint(
    StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *returnData) const
{
    // With 0 the popup opens as a plain list at the combo's edge, not as a menu laid over the
    // current item.
    if (hint == SH_ComboBox_Popup)
        return 0;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QRect QLVComboboxStyle::subControlRect(
    ComplexControl control, const QStyleOptionComplex *option, SubControl subControl, const QWidget *widget) const
{
    // The popup is never narrower than the closed combo: a 120 pixel combo with a minimum of 0
    // gets 120.
    if (control == CC_ComboBox && subControl == SC_ComboBoxListBoxPopup)
        return QRect(0, 0, qMax(option->rect.width(), m_minPopupWidth), option->rect.height());
    return QProxyStyle::subControlRect(control, option, subControl, widget);
}

QLVSDComboBox::QLVSDComboBox(QWidget *parent)
    : QComboBox(parent)
    , QLVBaseRectImageDraw(this)
{
    m_styleSheet = styleSheet();
    // The delegate must exist before the colour calls below, since setPopupTextColors() writes
    // straight into it.
    m_delegate = new QComboBoxItemDelegate(this);
    m_delegate->setItemBackgroundColor(QColor(255, 255, 255));
    m_delegate->setSelectionColor(QColor(0, 125, 215));
    setPopupTextColors(Qt::black, Qt::white);
    m_delegate->setFont(font());
    setItemDelegate(m_delegate);
    // setStyle() does not take ownership, so the style stays ours to delete in the destructor.
    m_style = new QLVComboboxStyle;
    setStyle(m_style);
    connect(this, QOverload<int>::of(&QComboBox::currentIndexChanged), m_delegate, &QComboBoxItemDelegate::changeIndex);
    connect(this, &QComboBox::currentTextChanged, this, &QLVSDComboBox::drawTextChange);
    // Lets mouseReleaseEvent() open the popup by emitting the signal, which other listeners can
    // receive too.
    connect(this, &QLVSDComboBox::emitShowPopup, this, &QLVSDComboBox::showPopup);
}

QLVSDComboBox::~QLVSDComboBox()
{
    // The popup frame and the combo point at the style; give them the application's first.
    if (QWidget *popup = view()->parentWidget())
        popup->setStyle(nullptr);
    // The base class destructors run after this body, so the widget must not be left holding the
    // deleted style.
    setStyle(nullptr);
    delete m_style;
}

void QLVSDComboBox::showText(const QString &text)
{
    setToolTip(text);
    setText(text);
}

bool QLVSDComboBox::setFrameImage(const QString &path)
{
    if (!QLVBaseRectImageDraw::setFrameImage(path))
        return false;
    m_styleSheet += QStringLiteral("QComboBox {background-color:transparent;border:none}");
    m_styleSheet += QStringLiteral("QComboBox QAbstractItemView{background-color:transparent;}");
    // setStyleSheet() replaces the previous sheet, hence the accumulated text is passed whole.
    setStyleSheet(m_styleSheet);
    return true;
}

void QLVSDComboBox::setArrowButtonImage(const QString &path, bool keepSize)
{
    if (m_arrow.create(this, path, keepSize))
        m_arrow.button->setFocusPolicy(Qt::NoFocus);
}

void QLVSDComboBox::setArrowButtonRect(qint16 x, qint16 y, qint16 rightMargin, qint16 bottomMargin)
{
    m_arrow.setRect(x, y, rightMargin, bottomMargin);
    update();
    updateGeometry();
}

int QLVSDComboBox::widthShowingWhole(const QString &text) const
{
    // Example: an advance of 40.3 becomes 41 + 1 = 42. With margins of 3 left and 5 right, and an
    // arrow 18 wide with a right margin of 2, the right side takes max(5, 20) = 20, and the result
    // is 42 + 3 + 20 = 65.
    const QMargins margins = contentMargins();
    int right = margins.right();
    if (m_arrow.button)
        right = std::max(right, m_arrow.button->width() + m_arrow.rightMargin);
    // Eliding measures the shaped line to a fraction of a pixel; the whole-pixel advance can fall
    // short of it.
    const int textWidth = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(text))) + 1;
    return textWidth + margins.left() + right;
}

void QLVSDComboBox::resizeKeepingArrowAtEnd(const QSize &size)
{
    // Must come before resize(), while width() is still the old width and before the resize event
    // lays the arrow out again. Going from 100 to 130 wide moves an arrow at x 80 to 80 + 130 -
    // 100 = 110; a negative x is left as it is.
    if (m_arrow.button && m_arrow.x >= 0)
        m_arrow.x = qint16(m_arrow.x + size.width() - width());
    resize(size);
}

void QLVSDComboBox::setStateTextColors(
    const QColor &normal, const QColor &hover, const QColor &pressed, const QColor &disabled)
{
    QLVBaseRectImageDraw::setStateTextColors(normal, hover, pressed, disabled);
    m_normalText = normal;
    m_disabledText = disabled;
    QPalette p = palette();
    // Without a colour group this sets the colour for all groups, so the disabled colour has to be
    // set after it or it would be overwritten.
    p.setColor(QPalette::Text, normal);
    p.setColor(QPalette::Disabled, QPalette::Text, disabled);
    setPalette(p);
}

void QLVSDComboBox::setPopupTextColors(const QColor &normal, const QColor &selected)
{
    m_delegate->setTextColor(normal);
    m_delegate->setSelectedTextColor(selected);
}

void QLVSDComboBox::setPopupItemMargins(qint16 left, qint16 top, qint16 right, qint16 bottom)
{
    m_delegate->setItemMargins(left, top, right, bottom);
}

void QLVSDComboBox::setPopupItemBackground(const QColor &color)
{
    m_delegate->setItemBackgroundColor(color);
}

void QLVSDComboBox::setPopupSelectionColor(const QColor &color)
{
    m_delegate->setSelectionColor(color);
}

void QLVSDComboBox::setPopupItemHeight(int height)
{
    if (height >= 0)
        m_delegate->setItemHeight(height);
}

void QLVSDComboBox::setPopupFont(const QFont &font)
{
    m_delegate->setFont(font);
}

void QLVSDComboBox::setPopupBorder(int width, const QColor &color)
{
    // Only stores the values in the style; nothing here repaints a popup that is already open.
    m_style->setPopupFrame(width, color);
}

void QLVSDComboBox::showPopup()
{
    // Done before the popup opens, because from then on the mouse events go to the popup window
    // and not to the combo.
    resetState();
    // Qt builds the popup frame as a window of its own, which does not inherit the combo's style.
    if (QWidget *popup = view()->parentWidget(); popup && popup->style() != m_style)
        popup->setStyle(m_style);
    QComboBox::showPopup();
}

void QLVSDComboBox::drawTextChange(const QString &text)
{
    showText(text);
}

void QLVSDComboBox::mousePressEvent(QMouseEvent *event)
{
    // An editable combo with an arrow button gets no press handling at all here, neither the
    // mixin's nor Qt's, so pressing its face does not open the list. emitClicked() is sent in both
    // cases.
    if (!m_arrow.button || !isEditable()) {
        handleMousePress(event);
        QComboBox::mousePressEvent(event);
    }
    emit emitClicked();
}

void QLVSDComboBox::mouseReleaseEvent(QMouseEvent *event)
{
    handleMouseRelease(event);
    QComboBox::mouseReleaseEvent(event);
    // lineEdit() is null unless the combo is editable, so this opens the popup only for an
    // editable combo whose line edit was explicitly hidden.
    if (lineEdit() && lineEdit()->isHidden())
        emit emitShowPopup();
}

void QLVSDComboBox::enterEvent(QEvent *event)
{
    handleEnter(event);
    QWidget::enterEvent(event);
}

void QLVSDComboBox::leaveEvent(QEvent *event)
{
    handleLeave(event);
    QWidget::leaveEvent(event);
}

void QLVSDComboBox::changeEvent(QEvent *event)
{
    handleChange(event);
    QComboBox::changeEvent(event);
}

void QLVSDComboBox::wheelEvent(QWheelEvent *event)
{
    // Returning before the base call keeps a blocked wheel from changing the current entry.
    if (wheelBlocked(event))
        return;
    QComboBox::wheelEvent(event);
}

void QLVSDComboBox::showEvent(QShowEvent *event)
{
    QComboBox::showEvent(event);
    // Placed on show as well as on resize, so the arrow gets its position even if no resize event
    // follows.
    m_arrow.layout(this);
}

void QLVSDComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    m_arrow.layout(this);
}

void QLVSDComboBox::paintEvent(QPaintEvent *event)
{
    // Without a frame image the stock combo is painted; with one, QComboBox's own painting is
    // skipped and paintComboFrame() takes its place.
    if (!hasFrameImage()) {
        QComboBox::paintEvent(event);
        return;
    }
    // Unlike QLVComboBox, the line edit only gets its place, no style sheet.
    paintComboFrame(this, this, m_arrow, [](QLineEdit *edit, const QRect &rect) { edit->setGeometry(rect); });
}
