// What the two skinned drop-down lists share on their closed face: the image arrow button
// over the right end and its placement, and the painting of the frame, text and line edit.
#pragma once

#include <QtGlobal>

#include <functional>

class QComboBox;
class QLineEdit;
class QLVBaseButton;
class QLVBaseRectImageDraw;
class QRect;
class QString;

struct ComboArrowButton {
    QLVBaseButton *button = nullptr;
    // -1: computed at the first layout (right-aligned, vertically centred).
    qint16 x = -1;
    qint16 y = -1;
    qint16 rightMargin = 0;
    qint16 bottomMargin = 0;
    bool keepSize = true;

    ~ComboArrowButton();
    // Drops the current button; a missing file leaves none. The new button opens the popup.
    bool create(QComboBox *combo, const QString &path, bool keepSize);
    void setRect(qint16 x, qint16 y, qint16 rightMargin, qint16 bottomMargin);
    void layout(QComboBox *combo);
};

// The closed combo through the frame mixin: the text line hidden while a line edit shows,
// the right margin kept clear of the arrow, an editable combo's line edit placed inside the
// content margins (placeEdit is told the edit when it had to move), then the mixin paints.
void paintComboFrame(QComboBox *combo, QLVBaseRectImageDraw *skin, const ComboArrowButton &arrow,
    const std::function<void(QLineEdit *, const QRect &)> &placeEdit);
