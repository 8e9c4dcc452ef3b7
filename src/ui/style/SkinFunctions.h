// Skin functions: each gives one control the application's dark look (images from the
// "image" folder beside the program, "Tahoma" text, white on dark grey). A null control is
// left alone; a missing image leaves the control without it.
#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>

class QWidget;
class QLabel;
class QLVBaseButton;
class QLVBaseSlider;
class QLVCheckBox;
class QLVColorPickerTool;
class QLVComboBox;
class QLVDateTimeEdit;
class QLVDoubleSpinBox;
class QLVLineEdit;
class QLVMenu;
class QLVRadioButton;
class QLVSDComboBox;
class QLVScrollBar;
class QLVSpinBox;
class QLVTextEdit;

// A copy of the widget's font with family "Tahoma" at the pixel size.
void setWidgetFont(QWidget *widget, int pixelSize);
// The font, made smaller a pixel at a time down to smallestPixels, until the text (its lines
// apart at newlines) is no wider than width. The stand-in fonts of this desktop run wider than
// the ones the layouts were drawn for: a text that would be cut or run under a border takes the
// largest size at which it fits.
QFont fontFittingWidth(QFont font, const QString &text, int width, int smallestPixels);
// The role gets the colour in every colour group; disabled window text becomes grey 102.
void setWidgetColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);

// Frameless dialog settings shared by the dialog skins (title, caption band, corners).
// The dialog and button skins also serve as registry entries (StyleFunction): they skin the
// widget only when it is of their kind.
// The label text is always replaced, also by an empty one. With adjust false the label is
// resized only when both width and height are above 0.
void styleLabel(QLabel *label, int width, int height, int pixelSize, const QString &text, bool adjust);

void styleDialogFrame(QWidget *dialog);
// The background image skins keep the image size as the minimum size; edges never resize.
void styleDialogBg1(QWidget *dialog);
void styleDialogBg3(QWidget *dialog);
void styleDialogBg4(QWidget *dialog);
void styleDialogBg5(QWidget *dialog);
void styleHistoryDialog(QWidget *dialog);
void styleDarkPanel(QWidget *panel);

// "Sized" skins and the others taking a size resize only when width > 0.
void styleCommonButton(QWidget *button);
void styleCommonButtonSized(QLVBaseButton *button, int width, int height);
void styleCommonColorButton(QLVBaseButton *button);
void styleCommonColorButtonSized(QLVBaseButton *button, int width, int height);
void styleResetAllButton(QLVBaseButton *button, int width, int height);
void styleMainDropDownButton(QLVBaseButton *button, int width, int height);
// Always 164 x 40.
void styleScrollTabButton(QLVBaseButton *button);

void styleRadioButton(QLVRadioButton *button);
void styleCheckBox(QLVCheckBox *box);
// Resizes the box from the unchecked image (half its width, its height) first.
void styleCheckBox1(QLVCheckBox *box);
void styleCheckBox2(QLVCheckBox *box);

// Resizes the edit to width x height, also to 0 x 0.
void styleLineEdit(QLVLineEdit *edit, int width, int height);
void styleMainLineEdit(QLVLineEdit *edit, int width, int height);
void styleReadOnlyLineEdit(QLVLineEdit *edit, int width, int height);
void stylePathEdit(QLVLineEdit *edit);
void styleSearchEdit(QLVLineEdit *edit, int width, int height);
void styleTextEdit(QLVTextEdit *edit);

void styleSpinBox(QLVSpinBox *box, int width, int height, const QString &suffix);
void styleSpinBoxAlt(QLVSpinBox *box, int width, int height, const QString &suffix);
void styleDoubleSpinBox(QLVDoubleSpinBox *box, int width, int height);
// The time edits always resize; the date-and-time edits only when width > 0.
void styleTimeEdit(QLVDateTimeEdit *edit, int width, int height);
void styleTimeEdit2(QLVDateTimeEdit *edit, int width, int height);
void styleTimeEditAlt(QLVDateTimeEdit *edit, int width, int height);
void styleDateTimeEdit(QLVDateTimeEdit *edit, int width, int height);
void styleDateTimeEditAlt(QLVDateTimeEdit *edit, int width, int height);

void styleComboBox(QLVComboBox *combo, int width, int height);
void styleMainComboBox(QLVComboBox *combo, int width, int height);
void styleComboBox1(QLVComboBox *combo, int width, int height);
void styleComboBoxPlain(QLVComboBox *combo);

// The delegate-drawn drop-down lists; each gives the popup a new skinned scroll bar.
void styleSDComboBox(QLVSDComboBox *combo, int width, int height);
void styleSDComboBox1(QLVSDComboBox *combo, int width, int height);
// Always resized.
void styleSDComboBoxDark(QLVSDComboBox *combo, int width, int height);

void styleSlider(QLVBaseSlider *slider);
// The three scroll-bar skins differ only in the track and arrow colours.
void styleScrollBar(QLVScrollBar *bar);
void styleScrollBarBlack(QLVScrollBar *bar);
void styleScrollBarGrey(QLVScrollBar *bar);
void styleColorPicker(QLVColorPickerTool *picker);
void styleMenu(QLVMenu *menu);

// Registry adapters (StyleFunction).
// styleLabel with width 0, height 24, 12 px, empty text, no adjusting (type 1).
void styleLabelCommon(QWidget *label);
// styleSDComboBoxDark with width 0 and height 24 (type 11).
void styleSDComboBoxCommon(QWidget *combo);
// styleLineEdit with width 0 and height 0 (type 12).
void styleLineEditCommon(QWidget *edit);
// styleRadioButton (type 4): the quality choices of the output-format pages ask for it.
void styleRadioButtonCommon(QWidget *button);
