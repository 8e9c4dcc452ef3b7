/*
 * Dresses widgets in the dark skin: a function takes a widget and sets its images, colours, font,
 * margins and often its size through the widget's own setters. Settings shared by several variants
 * sit in the helpers of the unnamed namespace, and the public functions add what differs. Those
 * that take a plain QWidget fit the style registry's function type and cast down to the class they
 * need. A null widget, or one of the wrong class, is left alone. Several steps read back what an
 * earlier one wrote, above all palettes and fonts, so their order counts.
 */
#include "ui/style/SkinFunctions.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/controls/QLVTextEdit.h"
#include "ui/frame/QBaseDrawWidget.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVMenu.h"

#include "ui/itemviews/QBaseIconListDelegate.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>

namespace {

const QColor kWhite(255, 255, 255);
const QColor kGrey102(102, 102, 102);
const QColor kButtonDisabled(119, 115, 115);

// Plain concatenation with no separator added, which is why the paths passed in begin with a
// slash.
QString skinImage(const QString &relative)
{
    return resourcePath() + relative;
}

// Only the width is tested. A width of 0 keeps the present size whatever the height says, so (0,
// 24) changes nothing.
void resizeIfWide(QWidget *widget, int width, int height)
{
    if (width > 0)
        widget->resize(width, height);
}

void styleDialogWithImage(QWidget *dialog, const QString &image)
{
    // Tested before anything is set, so a widget that is no QBaseDrawWidget stays wholly
    // unchanged.
    auto *frame = dynamic_cast<QBaseDrawWidget *>(dialog);
    if (!frame)
        return;
    frame->setBackgroundImage(skinImage(image), true);
    styleDialogFrame(dialog);
}

// The first three text colours are the same; only the disabled one differs.
void styleStripButton(QLVBaseButton *button, const QString &image, const QColor &text, const QColor &disabled)
{
    button->setImagePath(skinImage(image), true);
    button->setTextColors(text, text, text, disabled);
}

void styleHalvesCheckBox(QLVCheckBox *box, const QString &checked, const QString &unchecked)
{
    box->setBoxImages(skinImage(checked), skinImage(unchecked), QString(), true);
}

void styleCheckBoxText(QLVCheckBox *box)
{
    setWidgetFont(box, 12);
    setWidgetColor(box, QPalette::WindowText, kWhite);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, kWhite);
    box->setPalette(palette);
}

void whiteTextGreyWhenDisabled(QWidget *widget, QPalette::ColorRole role)
{
    // setWidgetColor writes the role for all colour groups, the disabled one included. The grey
    // has to be written afterwards, into a palette read back from the widget, or white would
    // replace it.
    setWidgetColor(widget, role, kWhite);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Disabled, role, kGrey102);
    widget->setPalette(palette);
}

// What differs between the spin box and time edit skins. Image paths are relative to the resource
// directory, the arrow values go to setArrowRect in this order, and pixelSize is the font size.
struct SpinSkin {
    const char *frame;
    const char *up;
    const char *down;
    qint16 arrow[4];
    int textMargin;
    int pixelSize;
};

const SpinSkin kSpinBox { "/image/common/edit1.png", "/image/common/spinbox_arrow_up.png",
    "/image/common/spinbox_arrow_down.png", { -1, 4, 6, 4 }, 3, 12 };
// Differs from kSpinBox in its three images only; geometry and font size are the same.
const SpinSkin kSpinBoxAlt { "/image/common/edit.png", "/image/common/spinbox_arrow_up_1.png",
    "/image/common/spinbox_arrow_down_1.png", { -1, 4, 6, 4 }, 3, 12 };
const SpinSkin kTimeEdit { "/image/common/edit.png", "/image/common/spinbox_arrow_up.png",
    "/image/common/spinbox_arrow_down.png", { -1, 4, 8, 4 }, 7, 11 };
const SpinSkin kTimeEdit2 { "/image/common/edit2.png", "/image/common/spinbox_arrow_up.png",
    "/image/common/spinbox_arrow_down.png", { -1, 6, 6, 6 }, 4, 12 };
// kTimeEdit with the other pair of arrow images.
const SpinSkin kTimeEditAlt { "/image/common/edit.png", "/image/common/spinbox_arrow_up_1.png",
    "/image/common/spinbox_arrow_down_1.png", { -1, 4, 8, 4 }, 7, 11 };

// Spin boxes: font and colours first, the images last.
template <class Box> void applySpinSkin(Box *box, const SpinSkin &skin)
{
    // The font and colour helpers test for null, but the calls on the box below do not, so callers
    // check the pointer first.
    setWidgetFont(box, skin.pixelSize);
    // Both text roles get the same pair of colours, white and, when disabled, grey.
    whiteTextGreyWhenDisabled(box, QPalette::WindowText);
    whiteTextGreyWhenDisabled(box, QPalette::Text);
    // StrongFocus accepts focus by Tab and by click, but not by turning the wheel over the box.
    box->setFocusPolicy(Qt::StrongFocus);
    box->setWheelPolicy(QLVBaseRectImageDraw::WheelWithFocus);
    box->setFrameImage(skinImage(QLatin1String(skin.frame)));
    box->setArrowRect(skin.arrow[0], skin.arrow[1], skin.arrow[2], skin.arrow[3]);
    box->setArrowImages(skinImage(QLatin1String(skin.up)), skinImage(QLatin1String(skin.down)), true);
    box->setTextMargins(skin.textMargin, 0, 0, 0);
}

// Date/time edits: focus, images, format, size and margins first, font and colours last.
void applyTimeSkin(
    QLVDateTimeEdit *edit, const SpinSkin &skin, const QString &format, int width, int height, bool alwaysResize)
{
    edit->setFocusPolicy(Qt::StrongFocus);
    edit->setWheelPolicy(QLVBaseRectImageDraw::WheelWithFocus);
    edit->setFrameImage(skinImage(QLatin1String(skin.frame)));
    edit->setArrowRect(skin.arrow[0], skin.arrow[1], skin.arrow[2], skin.arrow[3]);
    edit->setArrowImages(skinImage(QLatin1String(skin.up)), skinImage(QLatin1String(skin.down)), true);
    edit->setDisplayFormat(format);
    // The time-only skins pass true, so even a width of 0 is applied. The date and time skins pass
    // false, and a width of 0 then keeps the size the widget has.
    if (alwaysResize)
        edit->resize(width, height);
    else
        resizeIfWide(edit, width, height);
    edit->setTextMargins(skin.textMargin, 0, 0, 0);
    setWidgetFont(edit, skin.pixelSize);
    whiteTextGreyWhenDisabled(edit, QPalette::Text);
}

// Without an AM/PM marker in the format, hh runs from 00 to 23: five past two in the afternoon
// shows as 14:05:00.
const QString kTimeFormat = QStringLiteral("hh:mm:ss");
const QString kDateTimeFormat = QStringLiteral("yyyy/MM/dd hh:mm:ss");

// Callers that pass false either set the item margins themselves, as styleMainComboBox does, or
// leave them as they were, as styleComboBoxPlain does.
void comboPopupColours(QLVComboBox *combo, bool withItemMargins)
{
    if (withItemMargins)
        combo->setPopupItemMargins(2, 0, 0, 0);
    combo->setStateTextColors(kWhite, kWhite, kWhite, kGrey102);
    combo->setPopupBorder(1, kGrey102);
    combo->setItemBackgroundColor(QColor(49, 49, 49));
    combo->setItemSelectedColor(kPaletteDark);
    combo->setItemTextColors(kWhite, kWhite, kWhite, kGrey102);
}

void comboFonts(QLVComboBox *combo)
{
    // Copied before setWidgetFont changes the family, so the popup items keep the combo's former
    // family at 12 pixels while the combo itself turns to Tahoma. Swapping the steps would change
    // the items' font.
    QFont itemFont = combo->font();
    itemFont.setPixelSize(12);
    combo->setItemFont(itemFont);
    setWidgetFont(combo, 12);
    setWidgetColor(combo, QPalette::WindowText, kWhite);
}

void comboFrameAndArrow(QLVComboBox *combo, const QString &frame)
{
    combo->setFrameImage(skinImage(frame));
    combo->setArrowButtonImage(skinImage(QStringLiteral("/image/common/btn_arrow.png")), true);
    combo->setFrameStates(true);
}

void sdComboColours(QLVSDComboBox *combo)
{
    combo->setStateTextColors(kWhite, kWhite, kWhite, kGrey102);
    combo->setPopupBorder(1, kGrey102);
    combo->setPopupItemBackground(QColor(49, 49, 49));
    combo->setPopupSelectionColor(kPaletteDark);
    combo->setPopupTextColors(kWhite, kWhite);
    combo->setPopupItemMargins(2, 0, 0, 0);
}

void sdComboFrame(QLVSDComboBox *combo, const QString &frame)
{
    combo->setFrameImage(skinImage(frame));
    combo->setArrowButtonImage(skinImage(QStringLiteral("/image/common/btn_arrow.png")), true);
    combo->setFrameStates(true);
    combo->setPopupItemHeight(20);
}

void sdComboScrollBarAndFonts(QLVSDComboBox *combo, void (*skin)(QLVScrollBar *))
{
    // Created without a parent because setVerticalScrollBar hands it to the view, which also
    // deletes the bar it had before. Styling the same combo again therefore does not pile up bars.
    auto *bar = new QLVScrollBar(Qt::Vertical);
    skin(bar);
    combo->view()->setVerticalScrollBar(bar);
    // Taken before the combo's own font changes, for the same reason as in comboFonts.
    QFont popupFont = combo->font();
    popupFont.setPixelSize(12);
    combo->setPopupFont(popupFont);
    setWidgetFont(combo, 12);
    setWidgetColor(combo, QPalette::WindowText, kWhite);
}

void styleSDComboLight(QLVSDComboBox *combo, const QString &frame, int width, int height)
{
    sdComboFrame(combo, frame);
    sdComboColours(combo);
    // Counted from the width argument, not from the widget: 120 puts the arrow at 102. Pass the
    // width the combo will really have, and one that fits into 16 bits.
    combo->setArrowButtonRect(qint16(width - 18), -1, 8, 0);
    combo->setContentMargins(8, 0, 17, 1);
    resizeIfWide(combo, width, height);
    sdComboScrollBarAndFonts(combo, styleScrollBarGrey);
    combo->itemDelegate()->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// Shared by the three scroll bar skins, which differ in the track colour alone; the handle has the
// same grey in all its states.
void styleScrollBarTrack(QLVScrollBar *bar, const QColor &track)
{
    if (!bar)
        return;
    ScrollBarStyleInfo info;
    info.alwaysShowArrows = true;
    info.handleRadius = 2;
    info.arrowFrame = false;
    info.handleInset = 3;
    info.trackColor = info.trackHoverColor = info.arrowAreaColor = track;
    // The arrows get the colour of the track and of the area they lie on, so they do not stand out
    // although they are switched on.
    info.arrowColor = info.arrowHoverColor = info.arrowPressedColor = track;
    info.handleColor = info.handlePressedColor = info.handleHoverColor = kGrey102;
    bar->setStyleInfo(info);
}

} // namespace

void setWidgetFont(QWidget *widget, int pixelSize)
{
    if (!widget)
        return;
    // Starts from the widget's present font, so weight, italics and the like survive; only family
    // and size are replaced.
    QFont font = widget->font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    widget->setFont(font);
}

// Tries one pixel size less at a time until the text fits. From 14 with a smallest size of 11 it
// measures 14, 13 and 12, then returns 11 unmeasured, so the result can still be too wide. A font
// sized in points reports a pixel size of -1 and comes back unchanged for any smallest size from 0
// up.
QFont fontFittingWidth(QFont font, const QString &text, int width, int smallestPixels)
{
    while (font.pixelSize() > smallestPixels
        && QFontMetrics(font).boundingRect(QRect(0, 0, 10000, 1000), 0, text).width() > width)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

void setWidgetColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    // Done whatever the role is. For WindowText it replaces the colour just set for the disabled
    // state; for another role, such as Text, the disabled entry keeps the given colour until the
    // caller writes its own.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kGrey102);
    widget->setPalette(palette);
}

void styleDialogFrame(QWidget *dialog)
{
    auto *frame = dynamic_cast<QBaseDrawWidget *>(dialog);
    if (!frame)
        return;
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    // Replaces all earlier window flags and hides a dialog that is already visible, so style a
    // dialog before showing it.
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    dialog->setWindowTitle(CAppInfo::instance()->fullProductName());
    frame->setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    frame->setTitleRect(QRect(18, 8, 0, 30));
    setWidgetColor(dialog, QPalette::WindowText, kWhite);
    frame->setCaptionHeight(38);
    frame->setResizeEdges(0);
    setWidgetFont(dialog, 12);
    frame->setNinePatchCorners(50, 50, 50, 50, 50, 60, 50, 60);
}

void styleLabel(QLabel *label, int width, int height, int pixelSize, const QString &text, bool adjust)
{
    if (!label)
        return;
    setWidgetFont(label, pixelSize);
    setWidgetColor(label, QPalette::WindowText, kWhite);
    // Replaces the text the label had, so a caller that wants to keep it must pass it in.
    label->setText(text);
    // The size hint depends on font and text, so both are set first. With adjust on, width and
    // height are ignored; otherwise both must be above zero, and (0, 24) leaves the size alone.
    if (adjust)
        label->resize(label->sizeHint());
    else if (width > 0 && height > 0)
        label->resize(width, height);
}

// This and the next three dialog skins differ in their background image only.
void styleDialogBg1(QWidget *dialog)
{
    styleDialogWithImage(dialog, QStringLiteral("/image/common/bg_1.png"));
}

void styleDialogBg3(QWidget *dialog)
{
    styleDialogWithImage(dialog, QStringLiteral("/image/common/bg_3.png"));
}

void styleDialogBg4(QWidget *dialog)
{
    styleDialogWithImage(dialog, QStringLiteral("/image/common/bg_4.png"));
}

void styleDialogBg5(QWidget *dialog)
{
    styleDialogWithImage(dialog, QStringLiteral("/image/common/bg_5.png"));
}

// Close to styleDialogFrame but not built on it: the background is not translucent, the caption is
// 30 high instead of 38, the corners are larger and the window title is left alone.
void styleHistoryDialog(QWidget *dialog)
{
    auto *frame = dynamic_cast<QBaseDrawWidget *>(dialog);
    if (!frame)
        return;
    frame->setBackgroundImage(skinImage(QStringLiteral("/image/history_dlg/bg_history.png")), true);
    dialog->setAttribute(Qt::WA_TranslucentBackground, false);
    // Adds to the flags the dialog has, where styleDialogFrame replaces them.
    dialog->setWindowFlags(dialog->windowFlags() | Qt::Dialog | Qt::FramelessWindowHint);
    frame->setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    frame->setTitleRect(QRect(10, 0, 0, 30));
    setWidgetColor(dialog, QPalette::WindowText, kWhite);
    frame->setCaptionHeight(30);
    frame->setResizeEdges(0);
    setWidgetFont(dialog, 12);
    frame->setNinePatchCorners(80, 80, 80, 80, 80, 80, 80, 80);
}

// A flat colour instead of an image; caption, title, font and window flags stay as they were.
void styleDarkPanel(QWidget *panel)
{
    auto *frame = dynamic_cast<QBaseDrawWidget *>(panel);
    if (!frame)
        return;
    frame->setResizeEdges(0);
    frame->setBackgroundColor(kPaletteDark);
}

// The registry form of styleCommonButtonSized; it gives the same look and never touches the size.
void styleCommonButton(QWidget *widget)
{
    auto *button = qobject_cast<QLVBaseButton *>(widget);
    if (!button)
        return;
    button->setImagePath(skinImage(QStringLiteral("/image/common/btn_common.png")), true);
    button->setTextColors(kWhite, kWhite, kWhite, kButtonDisabled);
    setWidgetFont(button, 12);
}

void styleCommonButtonSized(QLVBaseButton *button, int width, int height)
{
    if (!button)
        return;
    styleStripButton(button, QStringLiteral("/image/common/btn_common.png"), kWhite, kButtonDisabled);
    resizeIfWide(button, width, height);
    setWidgetFont(button, 12);
}

void styleCommonColorButton(QLVBaseButton *button)
{
    // A width of 0 makes resizeIfWide skip the resize.
    styleCommonColorButtonSized(button, 0, 0);
}

void styleCommonColorButtonSized(QLVBaseButton *button, int width, int height)
{
    if (!button)
        return;
    // The text is dark here, unlike the white on the other buttons; only the disabled colour is
    // shared with the common button.
    styleStripButton(button, QStringLiteral("/image/common/btn_common_color.png"), kPaletteDark, kButtonDisabled);
    resizeIfWide(button, width, height);
    setWidgetFont(button, 12);
}

void styleResetAllButton(QLVBaseButton *button, int width, int height)
{
    if (!button)
        return;
    styleStripButton(button, QStringLiteral("/image/common/btn_reset_all.png"), kWhite, kButtonDisabled);
    resizeIfWide(button, width, height);
    setWidgetFont(button, 12);
}

void styleMainDropDownButton(QLVBaseButton *button, int width, int height)
{
    if (!button)
        return;
    styleStripButton(button, QStringLiteral("/image/cmb_main.png"), kWhite, kGrey102);
    resizeIfWide(button, width, height);
    button->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Text and arrow positions come from the arguments even when a width of 0 skips the resize, so
    // pass the size the button really has. For 120 by 24 the arrow goes to x 102 and y 9, as 19 /
    // 2 is rounded down.
    button->setTextRect(QRect(8, 0, width - 22, 0));
    setWidgetFont(button, 12);
    button->setIconImage(skinImage(QStringLiteral("/image/common/btn_arrow.png")));
    button->setIconStates(true);
    button->setIconRect(QRect(width - 18, (height - 5) / 2, 10, 6));
    button->setCheckable(true);
}

void styleScrollTabButton(QLVBaseButton *button)
{
    if (!button)
        return;
    styleStripButton(button, QStringLiteral("/image/SettingDlg/btn_scrolltab.png"), kWhite, kGrey102);
    button->setCheckable(true);
    button->setTextRect(QRect(20, 0, 0, 0));
    // A fixed size, set on each call; a caller that wants another must resize afterwards.
    button->resize(164, 40);
    setWidgetFont(button, 12);
    button->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void styleRadioButton(QLVRadioButton *button)
{
    if (!button)
        return;
    button->setStyleImages(skinImage(QStringLiteral("/image/common/Edit_selections_yes.png")),
        skinImage(QStringLiteral("/image/common/Edit_selections_no.png")), false, true);
    setWidgetFont(button, 12);
    setWidgetColor(button, QPalette::WindowText, kWhite);
}

void styleCheckBox(QLVCheckBox *box)
{
    if (!box)
        return;
    box->setBoxImages(skinImage(QStringLiteral("/image/common/btn_check_on.png")),
        skinImage(QStringLiteral("/image/common/btn_check_off.png")), QString(), false);
    styleCheckBoxText(box);
}

void styleCheckBox1(QLVCheckBox *box)
{
    if (!box)
        return;
    // Loaded only to be measured. The box becomes half as wide as the image, so one of 32 by 16
    // gives a box of 16 by 16; if the image cannot be loaded, the size stays as it was.
    const QImage unchecked(skinImage(QStringLiteral("/image/common/btn_check_off_1.png")));
    if (!unchecked.isNull())
        box->resize(unchecked.width() / 2, unchecked.height());
    styleHalvesCheckBox(
        box, QStringLiteral("/image/common/btn_check_on_1.png"), QStringLiteral("/image/common/btn_check_off_1.png"));
    styleCheckBoxText(box);
}

// Leaves the size to the caller, where styleCheckBox1 takes it from the image.
void styleCheckBox2(QLVCheckBox *box)
{
    if (!box)
        return;
    styleHalvesCheckBox(
        box, QStringLiteral("/image/common/btn_check_on_2.png"), QStringLiteral("/image/common/btn_check_off_2.png"));
    styleCheckBoxText(box);
}

void styleLineEdit(QLVLineEdit *edit, int width, int height)
{
    if (!edit)
        return;
    edit->setFrameImage(skinImage(QStringLiteral("/image/common/edit.png")));
    // Runs without a test, so zeros are applied as well, down to the widget's minimum size.
    edit->resize(width, height);
    edit->setTextMargins(4, 0, 0, 0);
    setWidgetFont(edit, 11);
    setWidgetColor(edit, QPalette::Text, kWhite);
    // Copied after the text colour is set, so the palette handed on carries the white as well as
    // the grey for disabled text.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, kGrey102);
    edit->setEditPalette(palette);
    // ClickFocus leaves the field out of the Tab order.
    edit->setFocusPolicy(Qt::ClickFocus);
}

void styleMainLineEdit(QLVLineEdit *edit, int width, int height)
{
    if (!edit)
        return;
    // Has to run first: it sets the plain frame and a margin of 4, which the two calls below
    // replace.
    styleLineEdit(edit, width, height);
    edit->setFrameImage(skinImage(QStringLiteral("/image/edit_main.png")));
    edit->setTextMargins(8, 0, 0, 0);
}

void styleReadOnlyLineEdit(QLVLineEdit *edit, int width, int height)
{
    if (!edit)
        return;
    // Gives the ordinary look; the calls below then take away editing and the context menu, while
    // the cursor stays a text cursor.
    styleLineEdit(edit, width, height);
    edit->setContextMenuPolicy(Qt::NoContextMenu);
    edit->setReadOnly(true);
    edit->setCursor(Qt::IBeamCursor);
    edit->setTextAlignment(Qt::AlignCenter);
}

// Does not go through styleLineEdit and never resizes the field, so its size is left to the caller
// or a layout.
void stylePathEdit(QLVLineEdit *edit)
{
    if (!edit)
        return;
    edit->setFrameImage(skinImage(QStringLiteral("/image/SettingDlg/text_edit_path.png")));
    edit->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    edit->setReadOnly(true);
    setWidgetFont(edit, 11);
    setWidgetColor(edit, QPalette::Text, kWhite);
    edit->setTextMargins(4, 0, 0, 0);
    edit->setFocusPolicy(Qt::ClickFocus);
}

void styleSearchEdit(QLVLineEdit *edit, int width, int height)
{
    if (!edit)
        return;
    edit->setFrameImage(skinImage(QStringLiteral("/image/common/search.png")));
    edit->setIconImage(skinImage(QStringLiteral("/image/common/search_ico.png")));
    // Zero width and height (right = left - 1, bottom = top - 1) take the image's size.
    edit->setIconRect(10, -1, 9, -2);
    // The icon starts at 10, so one up to 20 pixels wide stays clear of the text.
    edit->setTextMargins(30, 0, 0, 0);
    setWidgetFont(edit, 11);
    setWidgetColor(edit, QPalette::Text, kWhite);
    resizeIfWide(edit, width, height);
    edit->setFocusPolicy(Qt::ClickFocus);
}

void styleTextEdit(QLVTextEdit *edit)
{
    if (!edit)
        return;
    edit->setFrameImage(skinImage(QStringLiteral("/image/common/edit.png")));
    edit->setEditMargins(1, 0, 2, 1);
    // Hides the bar only; text longer than the field can still be scrolled with the cursor keys.
    edit->textEdit()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetFont(edit, 11);
    setWidgetColor(edit, QPalette::Text, kWhite);
    // The frame gave the inner editor a style sheet (for its clear ground), and a widget with a
    // style sheet no longer takes its parent's palette: the text colour goes into the sheet too.
    edit->textEdit()->setStyleSheet(
        QStringLiteral("QTextEdit {background-color:transparent;border:none;color:%1}").arg(kWhite.name()));
    // Set on the outer widget and on the inner editor, since each has a focus policy of its own
    // and Tab would otherwise still stop at one of them.
    edit->setFocusPolicy(Qt::ClickFocus);
    edit->textEdit()->setFocusPolicy(Qt::ClickFocus);
}

void styleSpinBox(QLVSpinBox *box, int width, int height, const QString &suffix)
{
    if (!box)
        return;
    box->setSuffix(suffix);
    resizeIfWide(box, width, height);
    // The null test above is needed because applySpinSkin uses the pointer unchecked.
    applySpinSkin(box, kSpinBox);
}

void styleSpinBoxAlt(QLVSpinBox *box, int width, int height, const QString &suffix)
{
    if (!box)
        return;
    box->setSuffix(suffix);
    resizeIfWide(box, width, height);
    applySpinSkin(box, kSpinBoxAlt);
}

// Same skin as styleSpinBox, but the suffix is left as it is.
void styleDoubleSpinBox(QLVDoubleSpinBox *box, int width, int height)
{
    if (!box)
        return;
    resizeIfWide(box, width, height);
    applySpinSkin(box, kSpinBox);
}

// The time skins always resize, so width and height must be real values here and in the next two
// functions.
void styleTimeEdit(QLVDateTimeEdit *edit, int width, int height)
{
    if (edit)
        applyTimeSkin(edit, kTimeEdit, kTimeFormat, width, height, true);
}

void styleTimeEdit2(QLVDateTimeEdit *edit, int width, int height)
{
    if (edit)
        applyTimeSkin(edit, kTimeEdit2, kTimeFormat, width, height, true);
}

void styleTimeEditAlt(QLVDateTimeEdit *edit, int width, int height)
{
    if (edit)
        applyTimeSkin(edit, kTimeEditAlt, kTimeFormat, width, height, true);
}

// The look of styleTimeEdit with the date in front; a width of 0 keeps the present size.
void styleDateTimeEdit(QLVDateTimeEdit *edit, int width, int height)
{
    if (edit)
        applyTimeSkin(edit, kTimeEdit, kDateTimeFormat, width, height, false);
}

void styleDateTimeEditAlt(QLVDateTimeEdit *edit, int width, int height)
{
    if (edit)
        applyTimeSkin(edit, kTimeEditAlt, kDateTimeFormat, width, height, false);
}

void styleComboBox(QLVComboBox *combo, int width, int height)
{
    if (!combo)
        return;
    comboFrameAndArrow(combo, QStringLiteral("/image/common/cmb_common.png"));
    combo->setItemHeight(20);
    // Same rule as in the other combos: 18 pixels in from the width passed, which the resize below
    // then makes the real one.
    combo->setArrowButtonRect(qint16(width - 18), -1, 0, 0);
    combo->setContentMargins(8, 0, 17, 1);
    combo->resize(width, height);
    comboPopupColours(combo, true);
    combo->setFrame(true);
    comboFonts(combo);
}

void styleMainComboBox(QLVComboBox *combo, int width, int height)
{
    if (!combo)
        return;
    comboFrameAndArrow(combo, QStringLiteral("/image/cmb_main.png"));
    combo->setArrowButtonRect(qint16(width - 18), -1, 0, 0);
    combo->setContentMargins(8, 0, 18, 1);
    combo->resize(width, height);
    // Set here because comboPopupColours is told to leave the margins out; the values are the same
    // as the ones it would use.
    combo->setPopupItemMargins(2, 0, 0, 0);
    combo->setItemHeight(20);
    comboPopupColours(combo, false);
    comboFonts(combo);
}

// Unlike styleComboBox, sets no item height, so the popup rows keep the height they had.
void styleComboBox1(QLVComboBox *combo, int width, int height)
{
    if (!combo)
        return;
    comboFrameAndArrow(combo, QStringLiteral("/image/common/cmb_common1.png"));
    combo->setArrowButtonRect(qint16(width - 18), -1, 0, 0);
    combo->setContentMargins(8, 0, 17, 1);
    combo->resize(width, height);
    comboPopupColours(combo, true);
    combo->setFrame(true);
    comboFonts(combo);
}

// Touches popup, colours and fonts only: frame image, arrow and size are not set, and rows are 25
// high instead of 20.
void styleComboBoxPlain(QLVComboBox *combo)
{
    if (!combo)
        return;
    combo->setPopupMinWidth(86);
    combo->setItemHeight(25);
    comboPopupColours(combo, false);
    comboFonts(combo);
}

void styleSDComboBox(QLVSDComboBox *combo, int width, int height)
{
    if (combo)
        styleSDComboLight(combo, QStringLiteral("/image/common/cmb_common.png"), width, height);
}

void styleSDComboBox1(QLVSDComboBox *combo, int width, int height)
{
    if (!combo)
        return;
    // Besides the frame image, this is the one difference from styleSDComboBox: Tab passes the
    // combo by.
    combo->setFocusPolicy(Qt::ClickFocus);
    styleSDComboLight(combo, QStringLiteral("/image/common/cmb_common1.png"), width, height);
}

void styleSDComboBoxDark(QLVSDComboBox *combo, int width, int height)
{
    if (!combo)
        return;
    sdComboFrame(combo, QStringLiteral("/image/common/cmb_common.png"));
    // Does not depend on the width, unlike the offset in styleSDComboLight, so the width may be
    // settled later.
    combo->setArrowButtonRect(-1, -1, 8, 0);
    combo->setContentMargins(8, 0, 17, 1);
    combo->resize(width, height);
    sdComboColours(combo);
    // The popup's scroll bar gets the kPaletteDark track here, where styleSDComboLight uses the
    // grey one.
    sdComboScrollBarAndFonts(combo, styleScrollBar);
    combo->setFrame(true);
}

void styleSlider(QLVBaseSlider *slider)
{
    if (!slider)
        return;
    // Overrides the orientation the slider was created with, so this skin suits horizontal sliders
    // only.
    slider->setOrientation(Qt::Horizontal);
    slider->setBottomImage(skinImage(QStringLiteral("/image/common/slider_bottom.png")));
    slider->setTopImage(skinImage(QStringLiteral("/image/common/slider_top.png")));
    slider->setHandleImage(skinImage(QStringLiteral("/image/common/slider_btn.png")));
    slider->setGrooveMargins(4, 4);
    slider->setFormat(QString());
}

void styleScrollBar(QLVScrollBar *bar)
{
    styleScrollBarTrack(bar, kPaletteDark);
}

void styleScrollBarBlack(QLVScrollBar *bar)
{
    styleScrollBarTrack(bar, QColor(0, 0, 0));
}

void styleScrollBarGrey(QLVScrollBar *bar)
{
    styleScrollBarTrack(bar, QColor(49, 49, 49));
}

void styleColorPicker(QLVColorPickerTool *picker)
{
    if (!picker)
        return;
    picker->setFollowCursor(false);
    picker->setTextAlignment(Qt::AlignCenter);
    picker->setColorSwatch(false);
    picker->setMagnifierOffset(18, 18);
    picker->setMagnifierWidth(164);
    picker->setMagnifierHeight(120);
    picker->setLabelHeight(40);
    picker->setLabelFrame(true);
    picker->setFrameWidths(1, 1);
    picker->setZoom(4);
    QFont font = picker->font();
    font.setPixelSize(14);
    picker->setFont(font);
    QPalette palette = picker->palette();
    // Alpha 200 of 255 lets about a fifth of what lies behind show through.
    palette.setColor(QPalette::Active, QPalette::Window, QColor(0, 0, 0, 200));
    palette.setColor(QPalette::Active, QPalette::Highlight, kWhite);
    palette.setColor(QPalette::Active, QPalette::Text, kWhite);
    palette.setColor(QPalette::Active, QPalette::Link, QColor(35, 237, 211));
    // Apart from this entry only the Active group is written; the Inactive group keeps the colours
    // it had.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, kWhite);
    picker->setPalette(palette);
}

// Items, empty area and disabled items share one ground, so a disabled item differs by its grey
// text alone. The selected text colour is not set and stays at the menu's default white. Call it
// before the menu is shown, as the setters do not repaint.
void styleMenu(QLVMenu *menu)
{
    if (!menu)
        return;
    menu->setPanelWidth(1);
    menu->setFrameColor(kGrey102);
    menu->setEmptyAreaColor(QColor(49, 49, 49));
    menu->setItemBackgroundColor(QColor(49, 49, 49));
    menu->setTextColor(kWhite);
    menu->setSelectedBackgroundColor(kPaletteDark);
    menu->setDisabledTextColor(kGrey102);
    menu->setDisabledBackgroundColor(QColor(49, 49, 49));
    menu->setSeparatorColor(kGrey102);
}

void styleLabelCommon(QWidget *label)
{
    // A width of 0 keeps the label's size, but the empty text is written to the label, so set the
    // real text after this skin has run.
    styleLabel(qobject_cast<QLabel *>(label), 0, 24, 12, QString(), false);
}

void styleSDComboBoxCommon(QWidget *combo)
{
    // styleSDComboBoxDark resizes without testing the values, so the 0 is applied and the real
    // width has to come from a layout or a later resize.
    styleSDComboBoxDark(qobject_cast<QLVSDComboBox *>(combo), 0, 24);
}

void styleLineEditCommon(QWidget *edit)
{
    // Here too the zeros reach resize, and the size must be given afterwards.
    styleLineEdit(qobject_cast<QLVLineEdit *>(edit), 0, 0);
}

void styleRadioButtonCommon(QWidget *button)
{
    // A widget of another class casts to null and is passed over silently; as skin functions
    // return nothing, InitStyle cannot tell its caller.
    styleRadioButton(qobject_cast<QLVRadioButton *>(button));
}
