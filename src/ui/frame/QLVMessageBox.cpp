/*
 * Lays out, paints and runs the program's message boxes. A box takes its look when constructed,
 * after which setUp() fills in title, buttons, icon type and text; setText() wraps and measures
 * the text at once, while the icon is loaded and the box sized in showEvent(). placeContents()
 * fixes the icon and text areas that relayout() and the drawing methods then use. A click on a row
 * button ends the dialog with that button's result code. The note box keeps its own two buttons
 * outside the base row and places them itself.
 */
#include "ui/frame/QLVMessageBox.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "platform/X11Windows.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/frame/ToolkitUtilities.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVInitStyleManager.h"
#include "ui/style/SkinFunctions.h"

#include <QApplication>
#include <QFile>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

// Null until one is installed. It runs in the constructor only, so boxes already built and records
// passed to setConfig() are not adjusted.
MessageBoxCustomizer g_customizer = nullptr;

QString imageIn(const MessageBoxConfig &config, const QString &name)
{
    return normalizedPath(config.imageFolder + QLatin1Char('/') + name);
}

QString iconFileName(int type)
{
    switch (type) {
    case QLVMessageBox::WarningIcon:
        return QStringLiteral("warning.png");
    case QLVMessageBox::SuccessIcon:
        return QStringLiteral("Success.png");
    case QLVMessageBox::ErrorIcon:
        return QStringLiteral("error.png");
    case QLVMessageBox::HelpIcon:
        return QStringLiteral("help.png");
    default:
        return QString();
    }
}

// The button look of the box: the common strip, or the emphasised one when asked for and present.
void skinBoxButton(QLVBaseButton *button, const MessageBoxConfig &config, bool emphasised)
{
    const QColor *colors = config.buttonTextColors;
    QString image = imageIn(config, QStringLiteral("btn_common.png"));
    // emphasisedImage is a path of its own, not a name inside imageFolder. Image and text colours
    // change together, so a missing file leaves both at the common look.
    if (emphasised && !config.emphasisedImage.isEmpty() && QFile::exists(config.emphasisedImage)) {
        image = config.emphasisedImage;
        colors = config.emphasisedTextColors;
    }
    button->setImagePath(image, true);
    button->setTextColors(colors[0], colors[1], colors[2], colors[3]);
    button->setFont(config.buttonFont);
}

} // namespace

MessageBoxConfig::MessageBoxConfig()
    : okText(QStringLiteral("OK"))
    , cancelText(QStringLiteral("Cancel"))
    , yesText(QStringLiteral("Yes"))
    , noText(QStringLiteral("No"))
    , buttonTextColors { Qt::black, Qt::black, Qt::black, Qt::black }
    , emphasisedTextColors { Qt::black, Qt::black, Qt::black, Qt::black }
    , titleFont(CAppInfo::instance()->font())
    , textFont(CAppInfo::instance()->font())
    , titleBarHeight(CAppInfo::instance()->titleBarHeight())
    , buttonBarHeight(CAppInfo::instance()->buttonBarHeight())
    , margins(CAppInfo::instance()->margins())
    , imageFolder(appDirPath() + QStringLiteral("/pic/"))
{
}

void setMessageBoxCustomizer(MessageBoxCustomizer customizer)
{
    g_customizer = customizer;
}

QLVMessageBox::QLVMessageBox(QWidget *parent)
    : QLVDialog(parent)
    , m_defaultTitle(CAppInfo::instance()->fullProductName())
    , m_btnClose(new QLVBaseButton(this))
{
    if (g_customizer)
        g_customizer(&m_config);
    setPalette(m_config.palette);
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(m_defaultTitle);

    const QMargins &m = m_config.margins;
    const int titleBar = m_config.titleBarHeight;
    setBackgroundImage(imageIn(m_config, QStringLiteral("bg_msg.png")), false);
    int iconWidth = 0;
    int iconTop = 5;
    if (m_config.showTitleIcon) {
        const QString path = imageIn(m_config, QStringLiteral("msg_title_icon.png"));
        setTitleIcon(path);
        const QImage icon(path);
        iconWidth = icon.width();
        iconTop = m.top() + (titleBar - icon.height()) / 2;
    }
    setTitleIconRect(QRect(m.left() + 10, iconTop, 0, 0));
    setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setTitleRect(QRect(m.left() + iconWidth + 15, m.top(), 0, titleBar));
    setCaptionHeight(m.top() + titleBar);
    QBaseDrawWidget::setTitle(m_defaultTitle);
    setFont(m_config.titleFont);
    setResizeEdges(0);
    setNinePatchCorners(58, 58, 58, 58, 58, 58, 58, 58);

    // Margins of 10, a title bar of 30 and a button bar of 40 give 20 + 70 + 82 = 172, and a width
    // of int(278.296) = 278. placeContents() never goes below this size.
    m_defaultHeight = m.top() + m.bottom() + titleBar + m_config.buttonBarHeight + 82;
    m_defaultWidth = int(m_defaultHeight * 1.618);
    resize(m_defaultWidth, m_defaultHeight);

    m_btnClose->setImagePath(imageIn(m_config, QStringLiteral("btn_close.png")), true);
    m_btnClose->setToolTip(tr("Close"));
    connect(m_btnClose, &QLVBaseButton::clicked, this, &QLVMessageBox::OnBtnClose);
}

// The close button and the row buttons are children and go with the box.
QLVMessageBox::~QLVMessageBox() = default;

// Text already measured and buttons already made keep the old look, so call this before setText()
// and createButtons(). The default size also stays as the constructor computed it.
void QLVMessageBox::setConfig(const MessageBoxConfig &config)
{
    m_config = config;
    setPalette(m_config.palette);
}

MessageBoxConfig QLVMessageBox::config() const
{
    return m_config;
}

void QLVMessageBox::setTitle(const QString &text)
{
    QBaseDrawWidget::setTitle(text);
}

void QLVMessageBox::setIconType(int type)
{
    m_iconType = type;
}

// The box becomes the parent and so deletes the widget with itself. A widget set earlier stays a
// child but is no longer laid out.
void QLVMessageBox::setContentWidget(QWidget *widget)
{
    m_content = widget;
    if (widget)
        widget->setParent(this);
}

QLVBaseButton *QLVMessageBox::addButton(const QString &text, int resultCode, bool emphasised)
{
    auto *button = new QLVBaseButton(this);
    skinBoxButton(button, m_config, emphasised);
    button->setText(text);
    button->setResultCode(resultCode);
    const int textWidth = QFontMetrics(m_config.buttonFont).boundingRect(text).width();
    // Short captions get the minimum: 50 px of text gives 80, while 90 px gives 110.
    button->resize(qMax(m_minButtonWidth, textWidth + 20), button->height());
    m_buttons.append(button);
    connect(button, &QLVBaseButton::clicked, this, &QLVMessageBox::OnBtnDone);
    return button;
}

void QLVMessageBox::setButtonKind(int kind)
{
    m_buttonKind = kind;
}

// The buttons are deleted at once, so pointers from addButton() or buttons() become invalid, and a
// button's own click handler must not call this.
void QLVMessageBox::clearButtons()
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
}

void QLVMessageBox::createButtons()
{
    clearButtons();
    // Strips the emphasis bits so the kind can be compared: 12 becomes 4, Yes and No with Yes
    // emphasised. A mix such as 3 matches no case and makes no buttons.
    const int kind = m_buttonKind & ~(EmphasiseFirst | EmphasiseSecond);
    const bool first = m_buttonKind & EmphasiseFirst;
    const bool second = m_buttonKind & EmphasiseSecond;
    if (kind == OkButton) {
        addButton(m_config.okText, ResultOk, first);
    } else if (kind == CancelButton) {
        addButton(m_config.cancelText, ResultCancel, second);
    } else if (kind == YesNoButtons) {
        addButton(m_config.yesText, ResultYes, first);
        addButton(m_config.noText, ResultNo, second);
    }
}

void QLVMessageBox::setText(const QString &text)
{
    m_text = text;
    m_laidOutText = text;
    m_textWidth = 0;
    m_textHeight = 0;
    // A box on screen whose words change (a figure kept current) shows the new ones.
    update();
    if (text.isEmpty())
        return;
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    // Each paragraph wraps alone, so line breaks in the message survive.
    for (QString &paragraph : paragraphs)
        paragraph = wrapText(paragraph, m_config.textFont, m_maxTextWidth);
    m_laidOutText = paragraphs.join(QLatin1Char('\n'));
    const QFontMetrics metrics(m_config.textFont);
    const QStringList lines = m_laidOutText.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const QRect r = metrics.boundingRect(QRect(0, 0, 0, 0), Qt::TextSingleLine, line);
        m_textWidth = qMax(m_textWidth, r.width());
        m_textHeight += r.height();
    }
    // Three lines of 15 px with gaps of 3 come to 45 + 6 = 51. A visible box is repainted but
    // keeps its size; the new measurements count at the next show.
    m_textHeight += (lines.size() - 1) * lineGap();
}

// The font's own line spacing lets one line's descenders meet the next line's accents.
int QLVMessageBox::lineGap() const
{
    // A 15 px font gives 3 and a 24 px one 6. setText() and drawText() both use this gap, so the
    // measured and drawn heights agree.
    return qMax(3, QFontMetrics(m_config.textFont).height() / 4);
}

void QLVMessageBox::loadIcon()
{
    // Cleared first, so a type without a picture or with a missing file leaves no icon from an
    // earlier show.
    m_icon = QImage();
    const QString name = iconFileName(m_iconType);
    if (!name.isEmpty() && QFile::exists(imageIn(m_config, name)))
        m_icon.load(imageIn(m_config, name));
}

void QLVMessageBox::placeContents()
{
    const QMargins &m = m_config.margins;
    const int titleBar = m_config.titleBarHeight;
    const int buttonBar = m_config.buttonBarHeight;
    m_textIndent = 20;
    int textWidth = qMax(0, m_textWidth);
    if (m_content)
        textWidth = qMax(textWidth, m_content->width());
    int areaWidth = textWidth + 40;
    const int areaHeight = qMax(0, m_textHeight) + 40;
    int iconArea = 0;
    // With an icon the text starts right at the end of the icon area. Text 200 wide beside a 48 px
    // icon takes 88 + 220; without the icon it takes 240, indented by 20.
    if (!m_icon.isNull()) {
        iconArea = m_icon.width() + 40;
        areaWidth = textWidth + 20;
        m_textIndent = 0;
    }
    int rowWidth = m.left() + 2 * m_config.buttonRowPadding + m.right();
    for (QLVBaseButton *b : m_buttons)
        rowWidth += b->width();
    // Without the check an empty row would subtract one spacing.
    if (!m_buttons.isEmpty())
        rowWidth += m_config.buttonSpacing * (m_buttons.size() - 1);

    int width;
    if (m_config.fixedWidth > 0)
        width = qMax(m_defaultWidth, m_config.fixedWidth);
    else
        width = qMax(qMax(m.left() + m.right() + iconArea + areaWidth, m_defaultWidth), rowWidth);
    int height;
    if (m_config.fixedHeight > 0)
        height = qMax(m_defaultHeight, m_config.fixedHeight);
    else
        height = qMax(titleBar + buttonBar + m.top() + m.bottom() + areaHeight, m_defaultHeight);

    // Spare height is shared above and below. In a box 172 high with 90 for margins and bars, a 15
    // px line has an area of 55, leaving 27 / 2 = 13 above it.
    const int gap = (height - titleBar - buttonBar - m.top() - m.bottom() - areaHeight) / 2;
    const int top = m.top() + titleBar + gap;
    m_iconRect = QRect(m.left(), top, iconArea, areaHeight);
    m_textRect = QRect(m.left() + iconArea, top, areaWidth, areaHeight);
    // Added after the gap is worked out, so the text stays put and the widget gets its own strip
    // above the buttons. A fixed height is not extended.
    if (m_config.fixedHeight <= 0 && m_content)
        height += m_content->height() + 12;
    resize(width, height);
}

void QLVMessageBox::showEvent(QShowEvent *event)
{
    // The icon comes first because its width shapes the layout, and sizing comes before centring,
    // which needs the final size.
    loadIcon();
    placeContents();
    // Only the first show centres the box, so a later one leaves it where the user moved it.
    if (!m_centred) {
        m_centred = true;
        if (parentWidget()) {
            centerWidgetOnFrame(parentWidget(), this);
        } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect g = screen->geometry();
            move((g.width() - width()) / 2, (g.height() - height()) / 2);
        }
    }
    QLVDialog::showEvent(event);
}

void QLVMessageBox::relayout()
{
    const QMargins &m = m_config.margins;
    const int w = width();
    const int h = height();
    const int buttonBar = m_config.buttonBarHeight;
    if (m_content)
        m_content->move(m_textRect.left() + m_textIndent, h - m_content->height() - m.bottom() - buttonBar - 20);
    m_btnClose->move(w - m_btnClose->width() - m.right() - m_config.closeOffsetX, m.top() + m_config.closeOffsetY);
    m_btnClose->setEnabled(m_config.closeEnabled);
    int x = w - m_config.buttonRowPadding - m.right();
    // Filled from the right, so the last button added is the rightmost. In a box 278 wide with
    // margin 10 and padding 20, two 80 px buttons land at 168 and 73.
    for (int i = m_buttons.size() - 1; i >= 0; --i) {
        QLVBaseButton *b = m_buttons.at(i);
        x -= b->width();
        b->move(x, h - m.bottom() - buttonBar + (buttonBar - b->height()) / 2);
        x -= m_config.buttonSpacing;
    }
}

void QLVMessageBox::paintEvent(QPaintEvent *event)
{
    // Calls QWidget's handler directly, since the frame's own would paint the background a second
    // time. Icon and text must follow the background to lie on top of it.
    QWidget::paintEvent(event);
    paintBackground();
    QPainter painter(this);
    drawIcon(&painter);
    drawText(&painter);
}

void QLVMessageBox::drawIcon(QPainter *painter)
{
    if (m_icon.isNull())
        return;
    painter->save();
    const QRect target(m_iconRect.left() + (m_iconRect.width() - m_icon.width()) / 2,
        m_iconRect.top() + (m_iconRect.height() - m_icon.height()) / 2 - m_config.iconOffsetY, m_icon.width(),
        m_icon.height());
    drawImageSmooth(painter, target, m_icon.rect(), m_icon);
    painter->restore();
}

void QLVMessageBox::drawText(QPainter *painter)
{
    if (m_laidOutText.isEmpty())
        return;
    painter->save();
    const QRect target(m_textRect.left() + m_textIndent, m_textRect.top() + (m_textRect.height() - m_textHeight) / 2,
        m_textWidth, m_textHeight);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(m_config.textFont);
    painter->setPen(palette().color(QPalette::Text));
    // The step must equal what setText() counted per line, 15 + 3 = 18 for a 15 px font, or the
    // block would drift from its centred rectangle.
    const int pitch = QFontMetrics(m_config.textFont).height() + lineGap();
    QRect line(target.topLeft(), QSize(target.width(), QFontMetrics(m_config.textFont).height()));
    for (const QString &text : m_laidOutText.split(QLatin1Char('\n'))) {
        painter->drawText(line, Qt::TextSingleLine, text);
        line.translate(0, pitch);
    }
    painter->restore();
}

void QLVMessageBox::OnBtnDone()
{
    auto *button = qobject_cast<QLVBaseButton *>(sender());
    // A code of -1 leaves the box open on a click. sender() is null when the slot is called
    // directly, and then nothing happens.
    if (button && button->resultCode() != -1)
        done(button->resultCode());
}

void QLVMessageBox::OnBtnClose()
{
    done(ResultClose);
}

namespace {

// A window of the program that stands above every managed window and takes every click on the
// screen, the screenshot's frozen screen say: the window manager cannot put a box above it, so a
// box raised meanwhile would open unseen beneath it and, being modal, leave it deaf to every click.
// The capture frame's layers stand there too, but the clicks fall through them (or reach them only
// on the frame's edges): a box the window manager places beneath them is seen and answered.
bool overlayIsUp()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        const Qt::WindowFlags flags = top->windowFlags();
        // The screen is tested before it is used, and the X11 query is reached only on the xcb
        // platform. A window of 1920 by 1040 on a 1920 by 1080 screen does not count as covering
        // it.
        if (top->isVisible() && (flags & Qt::BypassWindowManagerHint) && (flags & Qt::WindowStaysOnTopHint)
            && !(flags & Qt::WindowTransparentForInput) && top->screen()
            && top->geometry().contains(top->screen()->geometry())
            && (QGuiApplication::platformName() != QLatin1String("xcb") || x11TakesInputEverywhere(top->winId())))
            return true;
    }
    return false;
}

} // namespace

void QLVMessageBox::setUp(const QString &text, const QString &title, int iconType, int buttonKind)
{
    if (!title.isEmpty())
        setTitle(title);
    else if (!m_config.keepDefaultTitle)
        setTitle(QString());
    setButtonKind(buttonKind);
    createButtons();
    setIconType(iconType);
    setText(text);
}

int QLVMessageBox::exec(QWidget *parent, const QString &text, const QString &title, int iconType, int buttonKind)
{
    QLVMessageBox box(parent);
    box.setUp(text, title, iconType, buttonKind);
    if (overlayIsUp()) {
        // Above the overlay, as it is, and given the keyboard, which no window manager does here.
        box.setWindowFlags(box.windowFlags() | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
        // Runs once exec() has shown the box and its event loop turns; raising it now would act on
        // a hidden window. The flags are set before that, since changing them hides a visible
        // window.
        QTimer::singleShot(0, &box, [&box] {
            box.raise();
            box.activateWindow();
        });
    } else if (parent && (parent->windowFlags() & Qt::WindowStaysOnTopHint)) {
        // Without the flag the box could open beneath a parent that stays on top.
        box.setWindowFlags(box.windowFlags() | Qt::WindowStaysOnTopHint);
    }
    return box.QDialog::exec();
}

QLVMessageBox *QLVMessageBox::showWarning(QWidget *parent, const QString &text, const QString &title)
{
    // The box deletes itself when closed, so the returned pointer is valid only until then or
    // until the parent goes.
    auto *box = new QLVMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setUp(text, title, WarningIcon, OkButton | EmphasiseFirst);
    box->setWindowTitle(title);
    box->show();
    return box;
}

// The row of the base stays empty unless setUp() or createButtons() is called, since neither
// button is added through addButton().
QJXNoteMessageBox::QJXNoteMessageBox(QWidget *parent)
    : QLVMessageBox(parent)
    , m_btnOk(new QLVBaseButton(this))
    , m_btnCancel(new QLVBaseButton(this))
    , m_check(new QLVCheckBox(this))
{
    QLVInitStyleManager::InitStyle(
        this, StyleDialog, QStringLiteral("STYLE_MESSAGE_DLG"), QStringLiteral("QJXNoteMessageBox::Init()"));
    InitCtrl();
}

void QJXNoteMessageBox::InitCtrl()
{
    const QString note = QStringLiteral("QJXNoteMessageBox::InitCtrl");
    const MessageBoxConfig box = config();
    // The registry has no entries for the emphasised button and the check box; without one
    // they take the box's own button look and the common check box, so that no native
    // control stands in the dark dialog.
    if (!QLVInitStyleManager::InitStyle(m_btnOk, StyleImageButton, QStringLiteral("BUTTON_STRESS"), note))
        skinBoxButton(m_btnOk, box, true);
    if (!QLVInitStyleManager::InitStyle(m_check, StyleCheckBox, QString(), note))
        styleCheckBox(m_check);
    if (!QLVInitStyleManager::InitStyle(m_btnCancel, StyleImageButton, QString(), note))
        skinBoxButton(m_btnCancel, box, false);
    QFont font = m_check->font();
    font.setPixelSize(12);
    m_check->setFont(font);
    QPalette palette = m_check->palette();
    palette.setColor(QPalette::WindowText, QColor(102, 102, 102));
    m_check->setPalette(palette);
    m_btnOk->resize(66, 25);
    m_btnCancel->resize(66, 25);
    m_btnOk->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    m_check->setText(tr("Don't remind me again."));
    setContentWidget(m_check);
    // placeContents() reads the check box's size, so it must fit its text before the box shows.
    m_check->adjustSizeToContents();
    connect(m_btnOk, &QLVBaseButton::clicked, this, &QDialog::accept);
    connect(m_btnCancel, &QLVBaseButton::clicked, this, &QWidget::close);
    connect(m_check, &QCheckBox::toggled, this, &QJXNoteMessageBox::OnBtnChecked);
}

void QJXNoteMessageBox::setIconType(int type)
{
    QLVMessageBox::setIconType(type);
}

void QJXNoteMessageBox::setMessage(const QString &text)
{
    QLVMessageBox::setText(text);
}

void QJXNoteMessageBox::setCancelVisible(bool visible)
{
    m_btnCancel->setVisible(visible);
    relayout();
}

void QJXNoteMessageBox::setDontRemind(bool value)
{
    // Stored directly because toggled is not emitted when the state stays the same.
    m_dontRemind = value;
    m_check->setChecked(value);
}

void QJXNoteMessageBox::OnBtnChecked(bool bCheck)
{
    m_dontRemind = bCheck;
}

void QJXNoteMessageBox::relayout()
{
    QLVMessageBox::relayout();
    const QMargins s = shadowMargins();
    const int w = width();
    const int h = height();
    // isVisibleTo() tells whether Cancel would show along with the box; isVisible() would be false
    // until the box is on screen.
    QLVBaseButton *last = m_btnCancel->isVisibleTo(this) ? m_btnCancel : m_btnOk;
    last->move(w - s.right() - last->width() - 20, h - 50 + (50 - last->height()) / 2 - s.bottom());
    if (last == m_btnCancel)
        m_btnOk->move(m_btnCancel->x() - m_btnOk->width() - 10, m_btnCancel->y());
}
