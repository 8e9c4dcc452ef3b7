/*
 * Lays the skin mixin under a QLineEdit by passing mouse, hover, change and paint events first to
 * the mixin and then to Qt, while the wheel reaches Qt only if the mixin does not block it.
 */
#include "ui/controls/QLVLineEdit.h"

#include <QRegularExpressionValidator>
#include <QWheelEvent>

QLVLineEdit::QLVLineEdit(QWidget *parent)
    : QLineEdit(parent)
    , QLVBaseRectImageDraw(this)
{
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setAcceptDrops(false);
}

bool QLVLineEdit::setFrameImage(const QString &path)
{
    if (!QLVBaseRectImageDraw::setFrameImage(path))
        return false;
    // Clears the edit's own background and border, which would otherwise cover the frame image
    // painted just before it.
    setStyleSheet(QStringLiteral("QLineEdit {background-color:transparent;border:none; padding: 0px 0px 1px -2px}"));
    setTextMargins(3, 0, 2, 0);
    return true;
}

void QLVLineEdit::setPositiveNumberValidator()
{
    // An empty field or "00" is an intermediate state: it can be typed, but hasAcceptableInput()
    // stays false until a digit from 1 to 9 follows.
    const QRegularExpression pattern(QStringLiteral("^[0-9]*[1-9][0-9]*$"));
    setValidator(new QRegularExpressionValidator(pattern, this));
}

void QLVLineEdit::setTextAlignment(int flags)
{
    setAlignment(Qt::Alignment(flags));
}

void QLVLineEdit::setEditPalette(const QPalette &palette)
{
    setPalette(palette);
}

void QLVLineEdit::setPlaceholderText(const QString &text)
{
    QLineEdit::setPlaceholderText(text);
}

void QLVLineEdit::mousePressEvent(QMouseEvent *event)
{
    handleMousePress(event);
    QLineEdit::mousePressEvent(event);
}

void QLVLineEdit::mouseReleaseEvent(QMouseEvent *event)
{
    handleMouseRelease(event);
    QLineEdit::mouseReleaseEvent(event);
}

void QLVLineEdit::enterEvent(QEvent *event)
{
    handleEnter(event);
    QWidget::enterEvent(event);
}

void QLVLineEdit::leaveEvent(QEvent *event)
{
    handleLeave(event);
    QWidget::leaveEvent(event);
}

void QLVLineEdit::changeEvent(QEvent *event)
{
    handleChange(event);
    QLineEdit::changeEvent(event);
}

void QLVLineEdit::wheelEvent(QWheelEvent *event)
{
    if (wheelBlocked(event))
        return;
    // QWidget's handler ignores the event, so an unblocked wheel goes on to the parent.
    QWidget::wheelEvent(event);
}

void QLVLineEdit::paintEvent(QPaintEvent *event)
{
    paint();
    QLineEdit::paintEvent(event);
}
