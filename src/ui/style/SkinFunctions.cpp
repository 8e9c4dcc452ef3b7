#include "ui/style/SkinFunctions.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/frame/QBaseDrawWidget.h"
#include "ui/style/QLVBaseButton.h"

namespace {

const QColor kWhite(255, 255, 255);
const QColor kGrey102(102, 102, 102);
const QColor kButtonDisabled(119, 115, 115);

QString skinImage(const QString &relative)
{
    return resourcePath() + relative;
}

} // namespace

void setWidgetFont(QWidget *widget, int pixelSize)
{
    if (!widget)
        return;
    QFont font = widget->font();
    font.setFamily(QStringLiteral("Tahoma"));
    font.setPixelSize(pixelSize);
    widget->setFont(font);
}

void setWidgetColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    if (!widget)
        return;
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kGrey102);
    widget->setPalette(palette);
}

void styleDialogFrame(QWidget *dialog)
{
    auto *frame = dynamic_cast<QBaseDrawWidget *>(dialog);
    if (!frame)
        return;
    dialog->setAttribute(Qt::WA_TranslucentBackground);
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

void styleDialogBg4(QWidget *dialog)
{
    auto *frame = dynamic_cast<QBaseDrawWidget *>(dialog);
    if (!frame)
        return;
    frame->setBackgroundImage(skinImage(QStringLiteral("/image/common/bg_4.png")), true);
    styleDialogFrame(dialog);
}

void styleCommonButton(QWidget *widget)
{
    auto *button = qobject_cast<QLVBaseButton *>(widget);
    if (!button)
        return;
    button->setImagePath(skinImage(QStringLiteral("/image/common/btn_common.png")), true);
    button->setTextColors(kWhite, kWhite, kWhite, kButtonDisabled);
    setWidgetFont(button, 12);
}

void styleCheckBox(QLVCheckBox *box)
{
    if (!box)
        return;
    box->setBoxImages(skinImage(QStringLiteral("/image/common/btn_check_on.png")),
        skinImage(QStringLiteral("/image/common/btn_check_off.png")), QString(), false);
    setWidgetFont(box, 12);
    setWidgetColor(box, QPalette::WindowText, kWhite);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Active, QPalette::WindowText, kWhite);
    box->setPalette(palette);
}

void styleLineEdit(QLVLineEdit *edit, int width, int height)
{
    if (!edit)
        return;
    edit->setFrameImage(skinImage(QStringLiteral("/image/common/edit.png")));
    edit->resize(width, height);
    edit->setTextMargins(4, 0, 0, 0);
    setWidgetFont(edit, 11);
    setWidgetColor(edit, QPalette::Text, kWhite);
    QPalette palette = edit->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, kGrey102);
    edit->setEditPalette(palette);
    edit->setFocusPolicy(Qt::ClickFocus);
}

void styleLineEditCommon(QWidget *edit)
{
    styleLineEdit(qobject_cast<QLVLineEdit *>(edit), 0, 0);
}
