/*
 * Gives Qt's spin boxes and date/time edits a drawn frame and image buttons for arrows.
 * QLVSpinArrows creates and places the buttons and runs the repeat, while a macro writes the event
 * handlers through which each control forwards to it. A press starts a timer on the owning
 * control, whose timerEvent hands the ticks back to onTimer() until the release stops it; the
 * clicked signal makes the single step. Positions and images are stored first and take effect in
 * layout(), which runs when the control is shown or resized. A null up button means that the
 * control keeps its native arrows.
 */
#include "ui/controls/QLVSpinBox.h"

#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QWheelEvent>

// The owner must already be a constructed widget, since its attributes are changed here; the
// controls therefore hold this object as a member, built after their Qt base class.
QLVSpinArrows::QLVSpinArrows(QAbstractSpinBox *owner)
    : m_owner(owner)
{
    owner->setAcceptDrops(false);
    owner->setAttribute(Qt::WA_MacShowFocusRect, false);
}

// The buttons are the spin box's children and go with it.
QLVSpinArrows::~QLVSpinArrows() = default;

// The pointers are cleared because a null m_up is the sign for "no image buttons" that layout(),
// press() and the controls' paintEvent test.
void QLVSpinArrows::deleteButtons()
{
    delete m_up;
    delete m_down;
    m_up = m_down = nullptr;
}

bool QLVSpinArrows::createButtons(const QString &upPath, const QString &downPath, bool keepSize)
{
    // The old buttons go before the file is checked, so a failed call also takes the control back
    // to its native arrows. Only the up image is checked; the down button is created without a
    // test of its path.
    deleteButtons();
    if (!QFile::exists(upPath))
        return false;
    m_up = new QLVBaseButton(m_owner);
    m_down = new QLVBaseButton(m_owner);
    m_up->setImagePath(upPath, true);
    m_down->setImagePath(downPath, true);
    for (QLVBaseButton *button : { m_up, m_down }) {
        // Without this a click on an arrow could take the keyboard focus away from the field being
        // edited.
        button->setFocusPolicy(Qt::NoFocus);
        // A child created after its parent was shown stays hidden until it is shown explicitly.
        button->show();
    }
    m_keepSize = keepSize;
    return true;
}

// Stores the placement for the next layout(). A negative x asks for the buttons to be set against
// the right margin.
void QLVSpinArrows::setRect(qint16 x, qint16 y, qint16 rightMargin, qint16 bottomMargin)
{
    m_x = x;
    m_y = y;
    m_right = rightMargin;
    m_bottom = bottomMargin;
    m_owner->update();
    m_owner->updateGeometry();
}

void QLVSpinArrows::layout()
{
    if (!m_up)
        return;
    const int w = m_owner->width();
    const int h = m_owner->height();
    // The column is derived from the up button's width: a control 100 wide, a button 16 wide and a
    // right margin of 2 give x = 82. The result replaces the negative value, so later layouts
    // reuse it until setRect() stores another.
    if (m_x < 0)
        m_x = qint16(w - m_up->width() - m_right);
    // With the size kept, the buttons are only moved, one to the top margin and one to the bottom
    // margin; otherwise they are stretched to share the height.
    if (m_keepSize) {
        m_up->move(m_x, m_y);
        m_down->move(m_x, h - m_down->height() - m_bottom);
        return;
    }
    const int half = (h - m_bottom - m_y) / 2;
    // QRect counts its corner points as inside, hence the two - 1 terms. For a height of 24 with
    // top and bottom margins of 1, half is 11: the up button covers rows 1 to 11 and the down
    // button rows 12 to 22.
    m_up->setGeometry(QRect(QPoint(m_x, m_y), QPoint(w - 1 - m_right, m_y + half - 1)));
    m_down->setGeometry(m_x, h - half - m_bottom, m_up->width(), h - m_y - half - m_bottom);
}

void QLVSpinArrows::press(QObject *sender)
{
    if (!m_up)
        return;
    // Any sender other than the up button counts as down, so this must be reached through a signal
    // of one of the two buttons.
    m_repeatUp = sender == m_up;
    m_ticks = 0;
    // A timer still running from an earlier press would keep ticking next to the new one, with its
    // id lost.
    if (m_timerId)
        m_owner->killTimer(m_timerId);
    m_timerId = m_owner->startTimer(100, Qt::CoarseTimer);
}

void QLVSpinArrows::release()
{
    if (m_timerId)
        m_owner->killTimer(m_timerId);
    // Zero stands for "no repeat running"; press() and onTimer() both rely on it.
    m_timerId = 0;
}

bool QLVSpinArrows::onTimer(int timerId)
{
    // The owner receives ticks of Qt's own timers too, so anything but the current repeat timer is
    // turned away.
    if (!m_timerId || timerId != m_timerId)
        return false;
    // The ticks numbered 0 to 5 only count, which keeps a short click from repeating. A button
    // held for about 950 ms steps at 700, 800 and 900 ms. stepBy is virtual, so a date/time edit
    // also reports its new text for these steps.
    if (m_ticks > 5)
        m_owner->stepBy(m_repeatUp ? 1 : -1);
    ++m_ticks;
    return true;
}

namespace {

// A template because the controls share no base class that has both the style sheet and the frame.
template <class Control> bool setSpinFrame(Control *control, const QString &path, const QString &styleSheet)
{
    // The qualified name picks the mixin's function; a plain call would find the control's own
    // setFrameImage, which calls this one, and never end.
    if (!control->QLVBaseRectImageDraw::setFrameImage(path))
        return false;
    // Native background and border are switched off only once the image has been accepted, so a
    // failed load leaves the control's style sheet as it was.
    control->setStyleSheet(styleSheet);
    return true;
}

void setEditMargins(QLineEdit *edit, int left, int top, int right, int bottom)
{
    if (edit)
        edit->setTextMargins(left, top, right, bottom);
}

} // namespace

// The four controls share their handlers; these macros keep one definition of each.
#define VIDORRA_SPIN_COMMON(Class, Base)                                                                               \
    void Class::setTextMargins(int left, int top, int right, int bottom)                                               \
    {                                                                                                                  \
        setEditMargins(lineEdit(), left, top, right, bottom);                                                          \
    }                                                                                                                  \
    void Class::setArrowImages(const QString &upPath, const QString &downPath, bool keepSize)                          \
    {                                                                                                                  \
        m_arrows.setImages(this, upPath, downPath, keepSize);                                                          \
    }                                                                                                                  \
    void Class::setArrowRect(qint16 x, qint16 y, qint16 rightMargin, qint16 bottomMargin)                              \
    {                                                                                                                  \
        m_arrows.setRect(x, y, rightMargin, bottomMargin);                                                             \
    }                                                                                                                  \
    void Class::pressBtn()                                                                                             \
    {                                                                                                                  \
        m_arrows.press(sender());                                                                                      \
    }                                                                                                                  \
    void Class::releseBtn()                                                                                            \
    {                                                                                                                  \
        m_arrows.release();                                                                                            \
    }                                                                                                                  \
    void Class::focusInEvent(QFocusEvent *event)                                                                       \
    {                                                                                                                  \
        Base::focusInEvent(event);                                                                                     \
        emit emitStartEditing();                                                                                       \
    }                                                                                                                  \
    void Class::wheelEvent(QWheelEvent *event)                                                                         \
    {                                                                                                                  \
        if (!wheelBlocked(event))                                                                                      \
            Base::wheelEvent(event);                                                                                   \
    }                                                                                                                  \
    void Class::showEvent(QShowEvent *event)                                                                           \
    {                                                                                                                  \
        Base::showEvent(event);                                                                                        \
        m_arrows.layout();                                                                                             \
    }                                                                                                                  \
    void Class::resizeEvent(QResizeEvent *event)                                                                       \
    {                                                                                                                  \
        Base::resizeEvent(event);                                                                                      \
        m_arrows.layout();                                                                                             \
    }                                                                                                                  \
    void Class::timerEvent(QTimerEvent *event)                                                                         \
    {                                                                                                                  \
        Base::timerEvent(event);                                                                                       \
        m_arrows.onTimer(event->timerId());                                                                            \
    }                                                                                                                  \
    void Class::paintEvent(QPaintEvent *event)                                                                         \
    {                                                                                                                  \
        paint();                                                                                                       \
        if (!m_arrows.upButton())                                                                                      \
            Base::paintEvent(event);                                                                                   \
    }

// Each use defines the handlers for one control, which must have an m_arrows member and an
// emitStartEditing signal. The Qt handler runs first in showEvent and resizeEvent, so the arrows
// are laid out last. In paintEvent the frame is painted first, and Qt's own painting, native
// arrows included, follows only while there are no image buttons; the text is in a child line
// edit, which paints itself. changeEvent is not part of the macro.
VIDORRA_SPIN_COMMON(QLVSpinBox, QSpinBox)
VIDORRA_SPIN_COMMON(QLVDoubleSpinBox, QDoubleSpinBox)
VIDORRA_SPIN_COMMON(QLVDateTimeEdit, QDateTimeEdit)

QLVSpinBox::QLVSpinBox(QWidget *parent)
    : QSpinBox(parent)
    , QLVBaseRectImageDraw(this)
    , m_arrows(this)
{
}

bool QLVSpinBox::setFrameImage(const QString &path)
{
    // The selector names this class, while the other controls use their Qt class; a type selector
    // matches derived classes too, so the one for QDateTimeEdit also reaches QLVTimeEdit.
    return setSpinFrame(this, path, QStringLiteral("QLVSpinBox {background-color:transparent;border:none}"));
}

void QLVSpinBox::changeEvent(QEvent *event)
{
    // The frame mixin sees the change before Qt does.
    handleChange(event);
    QSpinBox::changeEvent(event);
}

// Base classes are constructed before members and in the order of declaration, so the mixin and
// the arrows both receive a finished QDoubleSpinBox.
QLVDoubleSpinBox::QLVDoubleSpinBox(QWidget *parent)
    : QDoubleSpinBox(parent)
    , QLVBaseRectImageDraw(this)
    , m_arrows(this)
{
}

bool QLVDoubleSpinBox::setFrameImage(const QString &path)
{
    return setSpinFrame(this, path, QStringLiteral("QDoubleSpinBox {background-color:transparent;border:none}"));
}

QLVDateTimeEdit::QLVDateTimeEdit(QWidget *parent)
    : QDateTimeEdit(parent)
    , QLVBaseRectImageDraw(this)
    , m_arrows(this)
{
    init();
}

QLVDateTimeEdit::QLVDateTimeEdit(const QVariant &value, QVariant::Type parserType, QWidget *parent)
    : QDateTimeEdit(value, parserType, parent)
    , QLVBaseRectImageDraw(this)
    , m_arrows(this)
{
    init();
}

// Both hooks hang on the line edit that the Qt constructor made. A line edit installed later
// through setLineEdit would have neither of them.
void QLVDateTimeEdit::init()
{
    // textEdited is sent for typing but not for text set by the program, which is why stepBy()
    // emits the signal itself.
    connect(lineEdit(), &QLineEdit::textEdited, this, &QLVDateTimeEdit::emitTimeEdited);
    lineEdit()->installEventFilter(this);
}

bool QLVDateTimeEdit::setFrameImage(const QString &path)
{
    return setSpinFrame(this, path, QStringLiteral("QDateTimeEdit {background-color:transparent;border:none}"));
}

void QLVDateTimeEdit::stepBy(int steps)
{
    QDateTimeEdit::stepBy(steps);
    // Emitted after the base class has stepped, so the text is the new one. It is sent even when
    // the step changed nothing, for instance at the end of the range.
    emit emitTimeEdited(QDateTimeEdit::text());
}

// Goes through the stepBy() override, so a click on an arrow button reports its text in the same
// way as a repeat.
void QLVDateTimeEdit::stepUp()
{
    stepBy(1);
}

void QLVDateTimeEdit::stepDown()
{
    stepBy(-1);
}

void QLVDateTimeEdit::changeEvent(QEvent *event)
{
    handleChange(event);
    QDateTimeEdit::changeEvent(event);
}

// A click leaves only a caret in a full field, where every digit typed would make the time
// invalid and be refused: the clicked section is selected, so digits replace it and move on to
// the next section, as after Tab.
bool QLVDateTimeEdit::eventFilter(QObject *watched, QEvent *event)
{
    // The base class filters first and its answer is returned unchanged; the code below only
    // watches the event.
    const bool result = QDateTimeEdit::eventFilter(watched, event);
    // Text that the user selected by dragging or double-clicking is left alone. A filter runs
    // before the line edit handles the event, so the selection is queued and made after the
    // release has been dealt with; the section is read again at that time. With this object as
    // context, the queued call is dropped if the control is destroyed first.
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && !lineEdit()->hasSelectedText()
        && !isReadOnly() && currentSection() != NoSection)
        QMetaObject::invokeMethod(
            this, [this] { setSelectedSection(currentSection()); }, Qt::QueuedConnection);
    return result;
}

// Starts at midnight, and the time type makes the editor show and parse a time without a date.
QLVTimeEdit::QLVTimeEdit(QWidget *parent)
    : QLVDateTimeEdit(QTime(0, 0, 0, 0), QVariant::Time, parent)
{
}
