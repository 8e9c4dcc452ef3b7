/*
 * Gives a skinned combo box its image arrow and paints its closed face. create() makes the button,
 * layout() puts it in place, and paintComboFrame() reads the button's position to keep the text
 * and the line edit clear of it, so layout comes before painting.
 */
#include "ui/controls/ComboBoxFrame.h"

#include "ui/controls/QLVBaseRectImageDraw.h"
#include "ui/style/QLVBaseButton.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>

ComboArrowButton::~ComboArrowButton()
{
    delete button;
}

bool ComboArrowButton::create(QComboBox *combo, const QString &path, bool keep)
{
    delete button;
    button = nullptr;
    if (!QFile::exists(path))
        return false;
    button = new QLVBaseButton(combo);
    button->setImagePath(path, true);
    button->show();
    QObject::connect(button, &QLVBaseButton::clicked, combo, &QComboBox::showPopup);
    keepSize = keep;
    return true;
}

void ComboArrowButton::setRect(qint16 left, qint16 top, qint16 right, qint16 bottom)
{
    x = left;
    y = top;
    rightMargin = right;
    bottomMargin = bottom;
}

void ComboArrowButton::layout(QComboBox *combo)
{
    if (!button)
        return;
    // A computed position is stored and later calls reuse it. A 200 px combo with a 20 px button
    // and a right margin of 4 gives x = 176.
    if (x < 0)
        x = qint16(combo->width() - button->width() - rightMargin);
    if (y < 0)
        y = qint16((combo->height() - button->height() - bottomMargin) / 2);
    if (keepSize)
        button->move(x, y);
    else
        button->setGeometry(
            QRect(QPoint(x, y), QPoint(combo->width() - 1 - rightMargin, combo->height() - 1 - bottomMargin)));
}

void paintComboFrame(QComboBox *combo, QLVBaseRectImageDraw *skin, const ComboArrowButton &arrow,
    const std::function<void(QLineEdit *, const QRect &)> &placeEdit)
{
    QLineEdit *edit = combo->lineEdit();
    skin->setTextVisible(!combo->isEditable() || (edit && edit->isHidden()));
    // The margin is raised, not lowered: an arrow at x = 176 in a 200 px combo needs at least 24.
    // An arrow in the left half leaves it alone.
    if (arrow.button && combo->width() / 2 < arrow.button->x()) {
        QMargins m = skin->contentMargins();
        if (m.right() < combo->width() - arrow.button->x()) {
            m.setRight(combo->width() - arrow.button->x());
            skin->setContentMargins(m);
        }
    }
    if (combo->isEditable() && edit) {
        const QMargins m = skin->contentMargins();
        const QRect editRect(
            QPoint(m.left(), m.top()), QPoint(combo->width() - 1 - m.right(), combo->height() - 1 - m.bottom()));
        if (edit->x() != m.left())
            placeEdit(edit, editRect);
    }
    skin->paint();
}
