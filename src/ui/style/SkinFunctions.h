// Skin functions: each gives one control the application's dark look (images from the
// "image" folder beside the program, "Tahoma" text, white on dark grey). A null control is
// left alone; a missing image leaves the control without it.
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;
class QLVCheckBox;
class QLVLineEdit;

// A copy of the widget's font with family "Tahoma" at the pixel size.
void setWidgetFont(QWidget *widget, int pixelSize);
// The role gets the colour in every colour group; disabled window text becomes grey 102.
void setWidgetColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);

// Frameless dialog settings shared by the dialog skins (title, caption band, corners).
// The dialog and button skins also serve as registry entries (StyleFunction): they skin the
// widget only when it is of their kind.
void styleDialogFrame(QWidget *dialog);
void styleDialogBg4(QWidget *dialog);
void styleCommonButton(QWidget *button);

void styleCheckBox(QLVCheckBox *box);
// Resizes the edit to width x height, also to 0 x 0.
void styleLineEdit(QLVLineEdit *edit, int width, int height);
// Registry adapter: styleLineEdit with width 0 and height 0.
void styleLineEditCommon(QWidget *edit);
