/*
 * Surrounds a text editor with a widget that paints the frame. Text and focus signals of the inner
 * editor come back to the outer widget, which passes the text on and repaints itself. No layout
 * manages the editor, so placeEditor has to run whenever the size or the margins change.
 */
#include "ui/controls/QLVTextEdit.h"

QLVBaseTextEdit::QLVBaseTextEdit(QWidget *parent)
    : QTextEdit(parent)
{
}

void QLVBaseTextEdit::focusInEvent(QFocusEvent *event)
{
    QTextEdit::focusInEvent(event);
    emit emitStartEditing();
}

void QLVBaseTextEdit::focusOutEvent(QFocusEvent *event)
{
    QTextEdit::focusOutEvent(event);
    emit editingFinished();
}

QLVTextEdit::QLVTextEdit(QWidget *parent)
    : QWidget(parent)
    , QLVBaseRectImageDraw(this)
    , m_edit(new QLVBaseTextEdit(this))
{
    setAcceptDrops(false);
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    m_edit->setAcceptDrops(false);
    connect(m_edit, &QTextEdit::textChanged, this, &QLVTextEdit::textEditChange);
    connect(m_edit, &QLVBaseTextEdit::emitStartEditing, this, &QLVTextEdit::editInfocus);
    connect(m_edit, &QLVBaseTextEdit::editingFinished, this, &QLVTextEdit::editOutfocus);
}

bool QLVTextEdit::hasFocus() const
{
    return QWidget::hasFocus() || m_edit->hasFocus();
}

bool QLVTextEdit::setFrameImage(const QString &path)
{
    if (!QLVBaseRectImageDraw::setFrameImage(path))
        return false;
    // The editor's own background and border would cover the frame picture; when loading fails,
    // the editor keeps the style it had.
    m_edit->setStyleSheet(QStringLiteral("QTextEdit {background-color:transparent;border:none}"));
    return true;
}

void QLVTextEdit::setEditMargins(qint16 left, qint16 top, qint16 right, qint16 bottom)
{
    m_editMargins = QMargins(left, top, right, bottom);
    update();
    placeEditor();
    updateGeometry();
}

void QLVTextEdit::textEditChange()
{
    emit textChanged(m_edit->toPlainText());
}

void QLVTextEdit::editInfocus()
{
    // Focus went to the child, which repaints only itself; the frame around it needs its own
    // update.
    update();
}

void QLVTextEdit::editOutfocus()
{
    update();
}

void QLVTextEdit::paintEvent(QPaintEvent *)
{
    paint();
}

void QLVTextEdit::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    placeEditor();
}

void QLVTextEdit::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeEditor();
}

void QLVTextEdit::placeEditor()
{
    // A QRect built from two corners includes both, hence the - 1: width 100 with side margins of
    // 10 spans x 10 to 89, 80 pixels.
    m_edit->setGeometry(QRect(QPoint(m_editMargins.left(), m_editMargins.top()),
        QPoint(width() - 1 - m_editMargins.right(), height() - 1 - m_editMargins.bottom())));
}
