/*
 * Fills the process-wide application info and style registry with the program's values, and
 * supplies the function that dresses message boxes. The skin functions registered here are not run
 * here: QLVInitStyleManager::InitStyle finds them later by control type and tag, so registration
 * has to come before the first control asks for its skin. The message box part is separate, and
 * works on whichever config it is handed.
 */
#include "ui/style/ApplicationStyle.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVFocusMark.h"
#include "ui/style/QLVInitStyleManager.h"
#include "ui/style/SkinFunctions.h"

#include <QCoreApplication>
#include <QWidget>

// A second call would log a warning for each style registered again, because the registry reports
// a tag that is already taken.
void initApplicationStyle(QWidget *mainWindow)
{
    CAppInfo *info = CAppInfo::instance();
    info->setCompanyName(QStringLiteral("Lumivane"));
    info->setFullProductName(QStringLiteral("Lumivane Vidorra"));
    info->setProductName(QStringLiteral("Vidorra"));
    info->setExtraName(QString());
    info->setMargins(8);
    info->setBarHeights(30, 50);
    if (mainWindow)
        info->setFont(mainWindow->font());

    QLVInitStyleManager *styles = QLVInitStyleManager::instance();
    // This is a copy, so the changes count only once setDefaultColors writes it back; colours not
    // assigned here keep their values.
    StyleColorSet colors = styles->defaultColors();
    colors.titleText = QColor(255, 255, 255);
    colors.second = QColor(102, 102, 102);
    colors.third = QColor(255, 255, 255);
    colors.link = QColor(33, 242, 215);
    styles->setDefaultColors(colors);

    // Filed under its own tag: a lookup for StyleDialog with an empty tag goes to "Common" and
    // does not find this entry.
    styles->registerStyle(StyleDialog, styleDialogBg4, QStringLiteral("LVABOUT_DLG"));
    styles->registerStyle(StyleImageButton, styleCommonButton);
    styles->registerStyle(StyleLabel, styleLabelCommon);
    styles->registerStyle(StyleDropDownList, styleSDComboBoxCommon);
    styles->registerStyle(StyleLineEdit, styleLineEditCommon);
    // Without it every opening of the preferences warned once per quality choice, and the
    // choices stood unskinned in the dark pages.
    styles->registerStyle(StyleRadioButton, styleRadioButtonCommon);
    // The skin's images have no focused look: the keyboard's place gets an outline of its own.
    QLVFocusMark::install();
}

void installMessageBoxStyle()
{
    setMessageBoxCustomizer(customizeMessageBox);
}

void customizeMessageBox(MessageBoxConfig *config)
{
    if (!config)
        return;
    // Translations must be filed under the context QLVMessageBox; without a match the English text
    // is used.
    auto tr = [](const char *text) { return QCoreApplication::translate("QLVMessageBox", text); };
    config->okText = tr("OK");
    config->cancelText = tr("Cancel");
    config->yesText = tr("Yes");
    config->noText = tr("No");
    const QColor white(255, 255, 255);
    const QColor disabled(119, 115, 115);
    for (int i = 0; i < 3; ++i) {
        config->buttonTextColors[i] = white;
        config->emphasisedTextColors[i] = kPaletteDark;
    }
    config->buttonTextColors[3] = disabled;
    config->emphasisedTextColors[3] = disabled;
    config->titleBarHeight = 30;
    config->buttonBarHeight = 50;
    // Starting from the title font keeps its other attributes, such as weight, and the text font
    // then receives them too.
    QFont font = config->titleFont;
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(12);
    config->titleFont = font;
    config->textFont = font;
    // With no colour group named, the colour also holds for the disabled and inactive groups.
    config->palette.setColor(QPalette::WindowText, white);
    config->palette.setColor(QPalette::Text, white);
    config->emphasisedImage = resourcePath() + QStringLiteral("/image/common/btn_common_color.png");
    config->margins = QMargins(8, 8, 8, 8);
    config->closeOffsetX = 0;
    config->closeOffsetY = 0;
    config->iconOffsetY = -7;
}
