/*
 * Edits a private copy of the text watermark record and announces changes by signal. A control's
 * handler writes its field, calls measureText when the text block or its size may differ, then
 * emits emitUpdateWatermarkText to ask for a redraw. In the other direction updateAllControls
 * fills the controls from the record, while OnUpdateCtrlsVal and OnUpdateFontSizeVal show values
 * changed from outside through the textSetting() pointer. The constructor has to build, connect
 * and then fill, because the first measurement of a stored text comes from the connected text
 * handler. The project settings are written in applyToSettings.
 */
#include "overlay/ui/QTextWatermarkWgt.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "config/WatermarkSetting.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/controls/QLVTextEdit.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QTextEdit>

#include <cmath>

namespace {

constexpr int kSmallestSize = 6;
constexpr int kLargestSize = 1000;
constexpr int kNoTypedSize = 28; // what a record that never had a size typed counts as
constexpr int kLeft = 20;
constexpr int kRightMargin = 19; // the text field is the page width less 39: 20 left, 19 right
constexpr int kSliderLeft = 114;

// The first and last entries equal kSmallestSize and kLargestSize. Keep them in step:
// on_m_cmbSize_activated hands the picked number to setFontSize without clamping it.
const QStringList &sizeList()
{
    static const QStringList sizes = { "6", "7", "8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26",
        "28", "36", "48", "72", "80", "88", "96", "104", "120", "144", "200", "250", "300", "350", "400", "500", "600",
        "700", "800", "900", "1000" };
    return sizes;
}

// QFontInfo describes the font Qt really picked for the request, so the result can differ from the
// name asked for when that family is not installed.
QString fontconfigFamily(const QString &name)
{
    return QFontInfo(QFont(name)).family();
}

} // namespace

QTextWatermarkWgt::QTextWatermarkWgt(QWidget *parent)
    : QWatermarkPageWgt(parent)
{
    m_opacitySliderRounding = 0.5;
    setBackgroundColor(kPaletteDark);
    buildForm();
    connectControls();
    QProjectSetting *settings = currentProjectSetting();
    // A copy of the project's record, or a default record when no project is there, so cancelling
    // the editor leaves the settings as they were.
    m_setting = std::make_unique<WatermarkTextSetting>(settings ? settings->textWatermark : WatermarkTextSetting());
    updateAllControls();
}

// Defined here, where WatermarkTextSetting is complete: the header merely forward-declares it, and
// unique_ptr cannot delete an incomplete type.
QTextWatermarkWgt::~QTextWatermarkWgt() = default;

void QTextWatermarkWgt::buildForm()
{
    m_labText = new QLabel(this);
    m_labText->setObjectName(QStringLiteral("m_labText"));
    styleLabel(m_labText, 0, 0, 12, tr("Text watermark:"), true);
    m_teText = new QLVTextEdit(this);
    m_teText->setObjectName(QStringLiteral("m_teText"));
    styleTextEdit(m_teText);
    m_teText->textEdit()->setPlaceholderText(tr("Please enter text."));
    m_btnDel = new QLVBaseButton(this);
    m_btnDel->setObjectName(QStringLiteral("m_btnDel"));
    m_btnDel->setImagePath(resourcePath(QStringLiteral("/image/WatermarkDlg/btn_delete.png")), false);
    m_btnDel->setToolTip(tr("Delete"));
    m_btnDel->hide();

    m_labStyle = new QLabel(this);
    m_labStyle->setObjectName(QStringLiteral("m_labStyle"));
    styleLabel(m_labStyle, 0, 0, 12, tr("Style:"), true);
    m_cmbFont = new QLVSDComboBox(this);
    m_cmbFont->setObjectName(QStringLiteral("m_cmbFont"));
    styleSDComboBox(m_cmbFont, 143, 24);
    m_cmbFont->setMaxVisibleItems(20);
    m_cmbFont->addItems(QFontDatabase().families(QFontDatabase::Any));
    m_cmbSize = new QLVSDComboBox(this);
    m_cmbSize->setObjectName(QStringLiteral("m_cmbSize"));
    // Must come before any use of lineEdit(), which is null for a combo box that is not editable;
    // connectControls and mousePressEvent rely on it.
    m_cmbSize->setEditable(true);
    // Typed sizes are applied by the page, never added to the list by the combo box itself.
    m_cmbSize->setInsertPolicy(QComboBox::NoInsert);
    styleSDComboBox(m_cmbSize, 72, 24);
    m_cmbSize->setMaxVisibleItems(20);
    m_cmbSize->addItems(sizeList());
    // The lower bound is 1, not kSmallestSize, because QLineEdit holds back editingFinished while
    // the validator does not accept the text. A typed 3 therefore still reaches
    // OnFontSizeEditFinished, which raises it to 6.
    m_cmbSize->setValidator(new QIntValidator(1, kLargestSize, m_cmbSize));

    m_btnColor = new QColorButton(this);
    m_btnColor->setObjectName(QStringLiteral("m_btnColor"));
    m_btnColor->resize(18, 18);
    m_btnColor->setBorderColor(Qt::white, false);
    m_btnColor->setBorderWidth(2);
    m_btnBold = createStyleButton(QStringLiteral("m_btnBold"), QStringLiteral("btn_bold.png"), tr("Bold"));
    m_btnItalic = createStyleButton(QStringLiteral("m_btnItalic"), QStringLiteral("btn_italic.png"), tr("Italic"));
    m_btnUnderLine
        = createStyleButton(QStringLiteral("m_btnUnderLine"), QStringLiteral("btn_underline.png"), tr("Underline"));
    m_btnDeleteLine
        = createStyleButton(QStringLiteral("m_btnDeleteLine"), QStringLiteral("btn_strikeout.png"), tr("Strikeout"));
    m_btnVertically
        = createStyleButton(QStringLiteral("m_btnVertically"), QStringLiteral("btn_vertical.png"), tr("Vertical"));

    createOpacityAndRotation();
    createPositionAndTiling(QStringLiteral("btn_text_align.png"));
}

// The button is checkable, so its clicked signal carries the new state, which OnBtnFont stores as
// it comes.
QLVBaseButton *QTextWatermarkWgt::createStyleButton(const QString &name, const QString &image, const QString &tip)
{
    auto *button = new QLVBaseButton(this);
    button->setObjectName(name);
    button->setImagePath(resourcePath(QStringLiteral("/image/WatermarkDlg/") + image), false);
    button->setToolTip(tip);
    button->setCheckable(true);
    return button;
}

// The combo boxes are connected by activated, which Qt emits for a user's choice and not for
// setCurrentIndex. That lets selectFont and showFontSize set the boxes without running the
// handlers again.
void QTextWatermarkWgt::connectControls()
{
    connectSharedControls();
    connect(m_btnColor, &QAbstractButton::clicked, this, &QTextWatermarkWgt::OnBtnColor);
    for (QLVBaseButton *button : { m_btnBold, m_btnItalic, m_btnUnderLine, m_btnDeleteLine, m_btnVertically })
        connect(button, &QAbstractButton::clicked, this, &QTextWatermarkWgt::OnBtnFont);
    connect(m_cmbSize->lineEdit(), &QLineEdit::editingFinished, this, &QTextWatermarkWgt::OnFontSizeEditFinished);
    connect(m_teText, &QLVTextEdit::textChanged, this, &QTextWatermarkWgt::on_m_teText_textChanged);
    connect(m_cmbFont, qOverload<int>(&QComboBox::activated), this, &QTextWatermarkWgt::on_m_cmbFont_activated);
    connect(m_cmbSize, qOverload<int>(&QComboBox::activated), this, &QTextWatermarkWgt::on_m_cmbSize_activated);
    connect(m_btnDel, &QAbstractButton::clicked, this, &QTextWatermarkWgt::on_m_btnDel_clicked);
}

void QTextWatermarkWgt::applyToSettings()
{
    QProjectSetting *settings = currentProjectSetting();
    if (m_setting && settings)
        settings->textWatermark = *m_setting;
}

// Resets the record in place, so pointers handed out by textSetting() stay valid. The redraw
// signal is emitted here because updateAllControls sends it just when the text itself changes.
void QTextWatermarkWgt::resetToDefaults()
{
    if (!m_setting)
        return;
    m_setting->setDefaults();
    updateAllControls();
    emit emitUpdateWatermarkText();
}

// Adding 0.5 before the cut to int rounds to the nearest size: a scale of 130 on a base of 28
// points is 36.4 and shows as 36, a scale of 131 is 36.68 and shows as 37.
int QTextWatermarkWgt::currentFontSize(const WatermarkTextSetting &setting)
{
    return int(setting.dScaleX * setting.dPointSize / 100 + 0.5);
}

// Listed names win over substituted ones, so the whole list is searched before resolve is asked.
// With "Arial" at 0 and "Arial Unicode MS" at 1 the answer is 1, as the first hit on "Arial" is
// merely remembered. With neither listed, and resolve turning just "Arial" into a listed
// "Liberation Sans", the answer is that family's index.
int QTextWatermarkWgt::defaultFontIndex(
    const QStringList &families, const std::function<QString(const QString &)> &resolve)
{
    if (families.isEmpty())
        return -1;
    int arial = -1;
    for (int i = 0; i < families.size(); ++i) {
        if (families[i] == QLatin1String("Arial Unicode MS"))
            return i;
        if (families[i] == QLatin1String("Arial") && arial < 0)
            arial = i;
    }
    if (arial >= 0)
        return arial;
    // Neither name is a family here; fontconfig may still map each to one that is.
    for (const QString &wanted : { QStringLiteral("Arial Unicode MS"), QStringLiteral("Arial") }) {
        // An empty resolve function counts as no match, which leads to the first family.
        const int index = resolve ? families.indexOf(resolve(wanted)) : -1;
        if (index >= 0)
            return index;
    }
    return 0;
}

// Brings the font box and the record into agreement. A stored family that is not in the list falls
// back to the first entry, and the shown name is written back so that measureText uses the font
// the user sees. With an empty list the record keeps its name.
void QTextWatermarkWgt::selectFont()
{
    int index = -1;
    if (!m_setting->strFontName.isEmpty()) {
        index = qMax(0, m_cmbFont->findText(m_setting->strFontName, Qt::MatchExactly));
    } else {
        QStringList families;
        for (int i = 0; i < m_cmbFont->count(); ++i)
            families << m_cmbFont->itemText(i);
        index = defaultFontIndex(families, fontconfigFamily);
    }
    if (m_cmbFont->count() > 0) {
        m_cmbFont->setCurrentIndex(index);
        m_setting->strFontName = m_cmbFont->itemText(index);
    }
}

// Fills the controls from the record without passing through the click handlers: setChecked does
// not emit clicked. selectFont has to run before the text is set or measured, because it may
// replace the family name that the measurement uses.
void QTextWatermarkWgt::updateAllControls()
{
    if (!m_setting)
        return;
    WatermarkTextSetting &s = *m_setting;
    m_btnColor->setColor(s.colorText, true);
    m_btnBold->setChecked(s.setting.bold);
    m_btnItalic->setChecked(s.setting.italic);
    m_btnUnderLine->setChecked(s.setting.underline);
    m_btnDeleteLine->setChecked(s.setting.strikeout);
    m_btnVertically->setChecked(s.bVertically);
    showSharedFields();
    selectFont();
    if (s.setting.fontSize < 1)
        s.setting.fontSize = kNoTypedSize;
    {
        const QSignalBlocker block(m_cmbSize);
        showFontSize(currentFontSize(s));
    }
    // The text handler measures the block and reports the item when the text appears.
    if (m_teText->textEdit()->toPlainText() != s.strText)
        m_teText->textEdit()->setPlainText(s.strText);
    else
        measureText();
    m_btnDel->setVisible(!s.strText.isEmpty());
}

// Items are compared as numbers. An appended size stays in the list, unsorted: 37 goes in after
// 1000, and the next call with 37 finds that entry again.
void QTextWatermarkWgt::showFontSize(int size)
{
    const QString text = QString::number(size);
    int index = -1;
    for (int i = 0; i < m_cmbSize->count() && index < 0; ++i) {
        if (m_cmbSize->itemText(i).toInt() == size)
            index = i;
    }
    if (index < 0) {
        m_cmbSize->addItem(text);
        index = m_cmbSize->count() - 1;
    }
    m_cmbSize->setCurrentIndex(index);
    m_cmbSize->setEditText(m_cmbSize->itemText(index));
}

void QTextWatermarkWgt::OnUpdateCtrlsVal()
{
    if (!m_setting)
        return;
    const QSignalBlocker block(m_cmbSize);
    showAngleAndAlignment();
}

// Separate from OnUpdateCtrlsVal because showFontSize appends sizes that are not listed; run at
// each step of a drag it would leave an entry for every such size passed. The box shows
// kSmallestSize at the least, and the record's scale is not changed here.
void QTextWatermarkWgt::OnUpdateFontSizeVal()
{
    if (!m_setting)
        return;
    const QSignalBlocker block(m_cmbSize);
    showFontSize(qMax(currentFontSize(*m_setting), kSmallestSize));
}

// Measures the text at the base point size, so nWidth and nHeight do not include dScaleX and
// dScaleY. Callers must have checked m_setting. The geometry signal goes out for an empty text as
// well, so listeners also learn that the block has shrunk.
void QTextWatermarkWgt::measureText()
{
    WatermarkTextSetting &s = *m_setting;
    QFont font(s.strFontName);
    font.setPointSizeF(s.dPointSize);
    // 75 and 50 are QFont::Bold and QFont::Normal on the 0 to 99 weight scale.
    font.setWeight(s.setting.bold ? 75 : 50);
    font.setItalic(s.setting.italic);
    font.setUnderline(s.setting.underline);
    font.setStrikeOut(s.setting.strikeout);
    const QFontMetrics metrics(font);
    if (s.bVertically) {
        // Vertical text is one character per row, each in a square cell of one line height: five
        // characters at a line height of 30 give 30 x 150.
        s.nWidth = metrics.height();
        s.nHeight = s.strText.size() * metrics.height();
    } else {
        // Line breaks are honoured, so the width is that of the widest line and the height covers
        // all lines.
        const QSize size = metrics.size(Qt::TextExpandTabs, s.strText);
        s.nWidth = size.width();
        s.nHeight = size.height();
    }
    emit emitUpdateTextGeometry();
}

// The inverse of currentFontSize: size 36 on a base of 24 points gives a scale of 150. dPointSize
// must not be zero. The base stays as it is, so measureText is called here for its geometry signal
// rather than for new numbers.
void QTextWatermarkWgt::setFontSize(int size)
{
    m_setting->dScaleX = size * 100.0 / m_setting->dPointSize;
    m_setting->dScaleY = m_setting->dScaleX;
    measureText();
    emit emitUpdateWatermarkText();
}

// Runs for typing and also when updateAllControls or the delete button changes the text.
void QTextWatermarkWgt::on_m_teText_textChanged()
{
    if (!m_setting)
        return;
    // Read before the record is overwritten, to catch the step from no text to some text. The
    // gesture rectangle is then asked for after measureText, when the record already holds the new
    // block size.
    const bool wasEmpty = m_setting->strText.isEmpty();
    m_setting->strText = m_teText->textEdit()->toPlainText();
    m_btnDel->setVisible(!m_setting->strText.isEmpty());
    measureText();
    update();
    if (wasEmpty && !m_setting->strText.isEmpty())
        emit emitShowTextGestureRect();
    emit emitUpdateWatermarkText();
}

void QTextWatermarkWgt::on_m_btnDel_clicked()
{
    // The record is not touched here; clearing the field leads to on_m_teText_textChanged, which
    // stores the empty text and hides this button.
    m_teText->textEdit()->clear();
}

void QTextWatermarkWgt::on_m_cmbFont_activated(int index)
{
    if (!m_setting)
        return;
    m_setting->strFontName = m_cmbFont->itemText(index);
    measureText();
    emit emitUpdateWatermarkText();
}

void QTextWatermarkWgt::on_m_cmbSize_activated(int index)
{
    if (m_setting)
        setFontSize(m_cmbSize->itemText(index).toInt());
}

// editingFinished comes on Return and again when the focus leaves, so an unchanged size must end
// here without a signal. An empty box reads as 0 and is ignored.
void QTextWatermarkWgt::OnFontSizeEditFinished()
{
    if (!m_setting)
        return;
    int size = m_cmbSize->currentText().toInt();
    // Compared with the size the record has now, not with the last one typed: the list and a
    // drag on the overlay change the size too.
    if (size == currentFontSize(*m_setting) || size < 1)
        return;
    // Keeps the number as typed, before clamping: after typing 3 the record holds fontSize 3,
    // while the box and the scale are set for 6.
    m_setting->setting.fontSize = size;
    if (size < kSmallestSize || size > kLargestSize) {
        size = qBound(kSmallestSize, size, kLargestSize);
        const QSignalBlocker block(m_cmbSize);
        m_cmbSize->setEditText(QString::number(size));
    }
    setFontSize(size);
}

void QTextWatermarkWgt::OnBtnColor()
{
    if (!m_setting)
        return;
    const QColor color
        = QColorDialog::getColor(m_setting->colorText, this, QString(), QColorDialog::DontUseNativeDialog);
    // An invalid colour means that the dialog was cancelled.
    if (!color.isValid())
        return;
    m_btnColor->setColor(color, true);
    m_setting->colorText = color;
    emit emitUpdateWatermarkText();
}

// One slot for five buttons, told apart by sender(), so it works just as the target of their
// signals; a direct call falls through to the return and changes nothing. A new style button needs
// a branch here as well as its entry in connectControls.
void QTextWatermarkWgt::OnBtnFont(bool checked)
{
    if (!m_setting)
        return;
    QObject *button = sender();
    if (button == m_btnBold)
        m_setting->setting.bold = checked;
    else if (button == m_btnItalic)
        m_setting->setting.italic = checked;
    else if (button == m_btnUnderLine)
        m_setting->setting.underline = checked;
    else if (button == m_btnDeleteLine)
        m_setting->setting.strikeout = checked;
    else if (button == m_btnVertically)
        m_setting->bVertically = checked;
    else
        return;
    measureText();
    emit emitUpdateWatermarkText();
}

void QTextWatermarkWgt::mousePressEvent(QMouseEvent *event)
{
    // A click on the page's background ends typing in the size box; losing the focus finishes it.
    if (m_cmbSize->lineEdit()->hasFocus())
        m_cmbSize->lineEdit()->clearFocus();
    QLVWidget::mousePressEvent(event);
}

void QTextWatermarkWgt::relayout()
{
    if (!m_tiling.tiled)
        return;
    const int right = width() - kRightMargin;
    m_labText->move(kLeft, 8);
    m_teText->setGeometry(kLeft, 28, width() - 39, 53);
    // QRect::right() and bottom() name the last pixel inside, hence the + 1: the button's last
    // column and row end 7 pixels before those of the text field.
    m_btnDel->move(m_teText->geometry().right() - 7 - m_btnDel->width() + 1,
        m_teText->geometry().bottom() - 7 - m_btnDel->height() + 1);
    m_btnDel->raise();
    m_labStyle->move(kLeft, 89);
    m_cmbFont->move(kLeft, 107);
    m_cmbSize->move(right - m_cmbSize->width(), 107);

    // The colour button and the five style buttons, spread with equal gaps over the width.
    const QList<QWidget *> row
        = { m_btnColor, m_btnBold, m_btnItalic, m_btnUnderLine, m_btnDeleteLine, m_btnVertically };
    const int rowTop = m_cmbFont->y() + m_cmbFont->height() + 20;
    int used = 0;
    for (QWidget *w : row)
        used += w->width();
    // For a page 264 wide, right is 245; a colour button of 18 and five buttons of 24 use 138 of
    // the 225 pixels, which leaves gaps of 17.4. x stays a double so that the fractions add up:
    // the buttons start at 20, 55 and 96 instead of drifting left.
    const double gap = double(right - kLeft - used) / (row.size() - 1);
    double x = kLeft;
    for (QWidget *w : row) {
        // Centres each widget in a row 24 high; the colour button of 18 sits 3 pixels lower than
        // the row's top.
        w->move(int(x), rowTop + (24 - w->height()) / 2);
        x += w->width() + gap;
    }

    m_opacity.place(kLeft, right, rowTop + 24 + 30 - 8, kSliderLeft);
    m_rotate.place(kLeft, right, m_opacity.bottom() + 8, kSliderLeft);
    const int gridTop = m_rotate.bottom() + 14;
    m_labPosition->move(kLeft, gridTop);
    m_wgtAlign->move(m_labPosition->x() + m_labPosition->width() + 20, gridTop);
    m_tiling.place(kLeft, right, m_wgtAlign->y() + m_wgtAlign->height() + 15, kSliderLeft);
}

// Gives the base page direct access to the fields both tabs have in common. The pointers lead into
// m_setting, so the record must not be replaced while they are in use, and their order has to
// follow the declaration of SharedFields.
QWatermarkPageWgt::SharedFields QTextWatermarkWgt::sharedFields()
{
    if (!m_setting)
        return {};
    return { &m_setting->setting.alpha, &m_setting->nAngle, &m_setting->nTileSpace, &m_setting->nTileStaggered,
        &m_setting->bTiled, &m_setting->nAlign };
}

// This and the next two overrides turn the base page's notices into this tab's own signals, which
// the dialog connects separately to redraw, geometry and rotation.
void QTextWatermarkWgt::recordChanged()
{
    emit emitUpdateWatermarkText();
}

void QTextWatermarkWgt::geometryChanged()
{
    emit emitUpdateTextGeometry();
}

void QTextWatermarkWgt::angleChanged()
{
    emit emitUpdateTextRotate();
}
