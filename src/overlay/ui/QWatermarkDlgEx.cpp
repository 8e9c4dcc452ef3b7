/*
 * Joins the two watermark pages, the preview and the gesture overlay into one dialog. The pages
 * own the records, and the preview and the gesture subject receive pointers to them, so each works
 * on the same data. An edit on a page goes by signal to the subject for geometry or angle and to
 * the preview for a redraw; a drag on the overlay changes the record first and then has the page
 * refresh its controls. The overlay is a window of its own, so the dialog must place, show, hide
 * and raise it as focus, position and full-screen state change. OK writes the pages' records to
 * the project.
 */
#include "overlay/ui/QWatermarkDlgEx.h"

#include "app/base/AppPaths.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/QGASender.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "overlay/QGestureSubject.h"
#include "overlay/QLVGOGestureManager.h"
#include "overlay/ui/QGestureEditWindow.h"
#include "overlay/ui/QImageWatermarkWgt.h"
#include "overlay/ui/QTextWatermarkWgt.h"
#include "overlay/ui/QWatermarkViewWgt.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/style/DarkPalette.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

namespace {

const QSize kDialogSize(850, 620);
constexpr int kColumnWidth = 274; // the right-hand column of tabs and pages
constexpr int kTabWidth = 112;
constexpr int kTabHeight = 22;
const QColor kSeparatorColor(34, 34, 34);
const QColor kSelectedRadio(33, 242, 215);
const QColor kHandleColor(255, 70, 112);

} // namespace

QWatermarkDlgEx::QWatermarkDlgEx(QWidget *parent)
    : QLVDialog(parent)
{
    setObjectName(QStringLiteral("QWatermarkDlgEx"));
    buildForm();
    // Return finishes typing in the size box; in a dialog it would also press a default button.
    for (QPushButton *button : findChildren<QPushButton *>())
        button->setAutoDefault(false);
    styleDialogBg5(this);
    setTitle(tr("Watermark"));
    setFixedSize(kDialogSize);

    m_btnMax->hide();
    m_btnRestore->hide();
    m_btnMin->hide();
    m_btnClose->setImagePath(resourcePath(QStringLiteral("/image/btn_close.png")), false);
    styleResetAllButton(m_btnRemove, 92, 25);
    styleCommonColorButton(m_btnOK);
    styleCommonButton(m_btnCancel);
    initTabs();
    setWidgetFont(m_btnFullScreen, 12);
    m_btnFullScreen->setImagePath(resourcePath(QStringLiteral("/image/WatermarkDlg/btn_fullscreen.png")), false);
    // The image page needs the preview's canvas size to work out the first scale of a newly added
    // picture.
    const QSize canvas = m_wgtView->canvasSize();
    m_wgtImgWMParams->setCanvasSize(canvas.width(), canvas.height());
    initPreview();
    // Has to precede connectControls, which connects the signals of the m_subject created here.
    initOverlay();
    connectControls();
    retranslate();
    // Comes after retranslate, because the texts decide the widths of the radio buttons that are
    // placed side by side.
    relayout();
    m_wgtView->setFocus();
}

QWatermarkDlgEx::~QWatermarkDlgEx()
{
    // The edit window goes first: it holds the subject by pointer.
    delete m_editWindow;
    // The subject has no parent and needs this delete. The edit window is a child of the dialog;
    // left to the parent it would be destroyed later than the subject.
    delete m_subject;
}

void QWatermarkDlgEx::buildForm()
{
    auto button = [this](const char *name) {
        auto *b = new QLVBaseButton(this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    m_btnOK = button("m_btnOK");
    m_btnCancel = button("m_btnCancel");
    m_btnClose = button("m_btnClose");
    m_btnMin = button("m_btnMin");
    m_btnRestore = button("m_btnRestore");
    m_btnMax = button("m_btnMax");
    m_btnText = button("m_btnText");
    m_btnImage = button("m_btnImage");
    m_btnRemove = button("m_btnRemove");
    m_btnFullScreen = button("m_btnFullScreen");
    m_wgtTextWMParams = new QTextWatermarkWgt(this);
    m_wgtTextWMParams->setObjectName(QStringLiteral("m_wgtTextWMParams"));
    m_wgtImgWMParams = new QImageWatermarkWgt(this);
    m_wgtImgWMParams->setObjectName(QStringLiteral("m_wgtImgWMParams"));
    m_labPreview = new QLabel(this);
    m_labPreview->setObjectName(QStringLiteral("m_labPreview"));
    auto radio = [this](const char *name) {
        auto *r = new QLVRadioButton(this);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    m_rbTransparent = radio("m_rbTransparent");
    m_rbLight = radio("m_rbLight");
    m_rbDark = radio("m_rbDark");
    m_wgtView = new QWatermarkViewWgt(this);
    m_wgtView->setObjectName(QStringLiteral("m_wgtView"));
}

// The current tab is both checked and disabled. Were it enabled, a second click would uncheck it
// and leave no tab marked; selectTab keeps the same rule.
void QWatermarkDlgEx::initTabs()
{
    const struct {
        QLVBaseButton *button;
        const char *image;
    } tabs[] = { { m_btnText, "/image/SettingDlg/btn_tab_left.png" },
        { m_btnImage, "/image/SettingDlg/btn_tab_right.png" } };
    for (const auto &tab : tabs) {
        setWidgetFont(tab.button, 12);
        tab.button->setTextColors(Qt::white, Qt::white, kPaletteDark, QColor(119, 115, 115));
        tab.button->setImagePath(resourcePath(QLatin1String(tab.image)), true);
        tab.button->resize(kTabWidth, kTabHeight);
        tab.button->setCheckable(true);
    }
    m_btnText->setChecked(true);
    m_btnText->setEnabled(false);
    m_wgtImgWMParams->hide();
}

void QWatermarkDlgEx::initPreview()
{
    for (QLVRadioButton *r : { m_rbTransparent, m_rbLight, m_rbDark })
        styleRadioButton(r);
    QProjectSetting *settings = currentProjectSetting();
    const int stored = settings ? settings->n_watermark_background : 0;
    // A stored number that is neither Light nor Dark becomes Transparent, so selectMode gets one
    // of the three known modes.
    const int mode = stored == QWatermarkViewWgt::Light || stored == QWatermarkViewWgt::Dark
        ? stored
        : int(QWatermarkViewWgt::Transparent);
    selectMode(mode);
    // The preview keeps using the pages' own records, which is why a page changes its record in
    // place and then asks for OnNeedUpdate.
    m_wgtView->setImageSetting(m_wgtImgWMParams->imageSetting());
    m_wgtView->setTextSetting(m_wgtTextWMParams->textSetting());
    m_wgtView->OnNeedUpdate();
}

// Sets up the subject completely before the edit window gets it, and that window before it is
// attached to the preview. The canvas follows from the size of the recording; without a project an
// invalid QSize goes into normalCanvasSize.
void QWatermarkDlgEx::initOverlay()
{
    QProjectSetting *settings = currentProjectSetting();
    const QSize recording = settings ? settings->recordRect().size() : QSize();
    const QSize canvas = QWatermarkViewWgt::normalCanvasSize(recording);

    m_subject = new QGestureSubject;
    m_subject->setCanvasSize(canvas.width(), canvas.height());
    m_subject->setTextSetting(m_wgtTextWMParams->textSetting());
    m_subject->setImageSetting(m_wgtImgWMParams->imageSetting());

    m_editWindow = new QGestureEditWindow(this);
    m_editWindow->setObjectName(QStringLiteral("QGestureEditWindow"));
    // Key presses go to the edit window while it has the focus, so the dialog sees Escape there
    // through eventFilter.
    m_editWindow->installEventFilter(this);
    m_editWindow->gestureManager()->setRotateHandlePosition(RotateAbove);
    m_editWindow->gestureManager()->setColors(kHandleColor, Qt::black);
    m_editWindow->setGestureSubject(m_subject);
    m_wgtView->attachEditWindow(m_editWindow);
    // Shown with the dialog (showEvent). Out of the window manager's hands, it lies above every
    // managed window, so it steps aside while any other window has the keyboard: a file or colour
    // chooser of the pages, another program.
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &QWatermarkDlgEx::followFocusWindow);
}

// The dialog and the overlay both count as ours, so a click on the overlay does not hide it.
void QWatermarkDlgEx::followFocusWindow(QWindow *focus)
{
    if (!m_editWindow || !isVisible())
        return;
    // Qt reports a null focus window when another program takes the keyboard. The null test comes
    // first because windowHandle() can be null too, and two nulls would otherwise compare as
    // equal.
    const bool ours = focus && (focus == windowHandle() || focus == m_editWindow->windowHandle());
    if (!ours) {
        m_editWindow->hide();
    } else if (!m_editWindow->isVisible()) {
        // Placed before it is shown, so that it does not appear at an old position first.
        m_wgtView->OnUpdateGestureOperatorPos();
        m_editWindow->show();
        m_editWindow->raise();
    }
}

void QWatermarkDlgEx::showEvent(QShowEvent *event)
{
    QLVDialog::showEvent(event);
    // After the dialog's own window, which is mapped once this handler returns.
    QTimer::singleShot(0, this, [this] {
        // Tested again because the dialog may have been hidden between the show event and this
        // call. With this as the timer's context, the call is dropped if the dialog is destroyed.
        if (!m_editWindow || !isVisible())
            return;
        m_wgtView->OnUpdateGestureOperatorPos();
        m_editWindow->show();
        m_editWindow->raise();
    });
}

void QWatermarkDlgEx::changeEvent(QEvent *event)
{
    QLVDialog::changeEvent(event);
    // The window manager raises the dialog when it is activated; the overlay goes back on top.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_editWindow && m_editWindow->isVisible())
        m_editWindow->raise();
}

// Needs the pages, the preview and m_subject to exist. The text page has already filled itself in
// its constructor, so the signals of that first fill reach nobody here; initPreview and
// initOverlay have passed the records on directly instead.
void QWatermarkDlgEx::connectControls()
{
    connect(m_btnOK, &QAbstractButton::clicked, this, &QWatermarkDlgEx::OnBtnOK);
    // Close and Cancel both reject without calling applyToSettings; the pages' working copies are
    // simply dropped with the dialog.
    connect(m_btnClose, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(m_btnText, &QAbstractButton::clicked, this, &QWatermarkDlgEx::OnBtnTabs);
    connect(m_btnImage, &QAbstractButton::clicked, this, &QWatermarkDlgEx::OnBtnTabs);
    connect(m_btnRemove, &QAbstractButton::clicked, this, &QWatermarkDlgEx::OnBtnRemoveAll);
    connect(m_btnFullScreen, &QAbstractButton::clicked, this, &QWatermarkDlgEx::OnBtnFullScreen);

    QTextWatermarkWgt *text = m_wgtTextWMParams;
    QImageWatermarkWgt *image = m_wgtImgWMParams;
    connect(text, &QTextWatermarkWgt::emitUpdateTextGeometry, this, &QWatermarkDlgEx::OnUpdateGestureGeometry);
    connect(image, &QImageWatermarkWgt::emitUpdateImageGeometry, this, &QWatermarkDlgEx::OnUpdateGestureGeometry);
    connect(text, &QTextWatermarkWgt::emitUpdateTextRotate, this, &QWatermarkDlgEx::OnUpdateGestureRotate);
    connect(image, &QImageWatermarkWgt::emitUpdateImageRotate, this, &QWatermarkDlgEx::OnUpdateGestureRotate);
    connect(text, &QTextWatermarkWgt::emitShowTextGestureRect, this, &QWatermarkDlgEx::OnShowTextGestureRect);
    connect(text, &QTextWatermarkWgt::emitUpdateWatermarkText, m_wgtView, &QWatermarkViewWgt::OnNeedUpdate);
    connect(image, &QImageWatermarkWgt::emitUpdateWatermarkImage, m_wgtView, &QWatermarkViewWgt::OnNeedUpdate);
    connect(image, &QImageWatermarkWgt::emitNewAddImage, this, &QWatermarkDlgEx::OnNewAddImageWatermark);
    connect(m_subject, &QGestureSubject::emitSelectItem, this, &QWatermarkDlgEx::OnSelectWatermarkGestureRect);
    connect(m_subject, &QGestureSubject::emitOperateItem, this, &QWatermarkDlgEx::OnWatermarkGestureOperated);
    connect(m_subject, &QGestureSubject::emitOperateEnd, this, &QWatermarkDlgEx::OnWatermarkGestureOperatedEnd);
    // clicked, unlike toggled, is not emitted by setChecked, so selectMode can check a radio
    // button without being called again.
    connect(m_rbTransparent, &QAbstractButton::clicked, this, &QWatermarkDlgEx::on_m_rbTransparent_clicked);
    connect(m_rbLight, &QAbstractButton::clicked, this, &QWatermarkDlgEx::on_m_rbLight_clicked);
    connect(m_rbDark, &QAbstractButton::clicked, this, &QWatermarkDlgEx::on_m_rbDark_clicked);
}

// Changes the radio buttons' sizes, so relayout has to run after it.
void QWatermarkDlgEx::retranslate()
{
    m_btnClose->setToolTip(tr("Close"));
    m_btnRemove->setText(tr("Remove all"));
    m_btnOK->setText(tr("OK"));
    m_btnCancel->setText(tr("Cancel"));
    m_btnText->setText(tr("Text"));
    m_btnImage->setText(tr("Image"));
    styleLabel(m_labPreview, 0, 0, 12, tr("Preview:"), true);
    const struct {
        QLVRadioButton *button;
        QString text;
    } radios[] = { { m_rbTransparent, tr("Transparent Mode") }, { m_rbLight, tr("Light Mode") },
        { m_rbDark, tr("Dark Mode") } };
    for (const auto &r : radios) {
        r.button->setText(r.text);
        r.button->adjustSizeToContents();
    }
    m_btnFullScreen->setToolTip(tr("Full screen"));
}

// The preview holds this state and the dialog keeps no flag of its own. Within OnBtnFullScreen the
// answer changes at the setFullScreen call, and not at showFullScreen or showNormal.
bool QWatermarkDlgEx::isFullScreenPreview() const
{
    return m_wgtView->isFullScreenPreview();
}

void QWatermarkDlgEx::applyRadioColors(QLVRadioButton *selected)
{
    for (QLVRadioButton *r : { m_rbTransparent, m_rbLight, m_rbDark })
        setWidgetColor(r, QPalette::WindowText, r == selected ? kSelectedRadio : QColor(Qt::white));
}

// Expects one of the three QWatermarkViewWgt modes: the radio button falls back to Transparent for
// any other number, while the preview gets the number as it is.
void QWatermarkDlgEx::selectMode(int mode)
{
    QLVRadioButton *selected = mode == QWatermarkViewWgt::Light ? m_rbLight
        : mode == QWatermarkViewWgt::Dark                       ? m_rbDark
                                                                : m_rbTransparent;
    selected->setChecked(true);
    m_wgtView->setMode(mode);
    applyRadioColors(selected);
}

// The settings are written before accept(), so they are complete by the time the dialog reports
// its result. Without a project nothing is stored and the dialog closes all the same.
void QWatermarkDlgEx::OnBtnOK()
{
    if (QProjectSetting *settings = currentProjectSetting()) {
        settings->n_watermark_background = m_rbLight->isChecked() ? QWatermarkViewWgt::Light
            : m_rbDark->isChecked()                               ? QWatermarkViewWgt::Dark
                                                                  : QWatermarkViewWgt::Transparent;
    }
    m_wgtTextWMParams->applyToSettings();
    m_wgtImgWMParams->applyToSettings();
    accept();
}

// Changes the tabs and pages without telling the subject, so that it can serve both a tab click
// and a selection coming from the overlay.
void QWatermarkDlgEx::selectTab(bool text)
{
    m_btnText->setChecked(text);
    m_btnText->setEnabled(!text);
    m_btnImage->setChecked(!text);
    m_btnImage->setEnabled(text);
    // In full screen the pages must stay hidden, so just the tab buttons change. If the image is
    // selected on the overlay meanwhile, SetCtrlsHidden(false) reads the checked tab on the way
    // back and shows the image page.
    if (isFullScreenPreview())
        return;
    m_wgtTextWMParams->setVisible(text);
    m_wgtImgWMParams->setVisible(!text);
}

// The way from tab to overlay: after the page switch the subject is told to select the matching
// item, true for the text and false for the image. OnSelectWatermarkGestureRect is the way back
// and does not call the subject, which keeps the two from calling each other in turn.
void QWatermarkDlgEx::OnBtnTabs()
{
    if (sender() == m_btnText) {
        QGASender::instance()->OnWatermarkTextClick();
        selectTab(true);
        m_subject->OnBlockSelectChange(true);
    } else if (sender() == m_btnImage) {
        QGASender::instance()->OnWatermarkImageClick();
        selectTab(false);
        m_subject->OnBlockSelectChange(false);
    }
}

void QWatermarkDlgEx::OnSelectWatermarkGestureRect(bool bText)
{
    selectTab(bText);
}

// For the text this resets the page's working copy, so Cancel afterwards still leaves the stored
// text watermark as it was.
void QWatermarkDlgEx::OnBtnRemoveAll()
{
    m_wgtImgWMParams->resetToDefaults();
    m_wgtTextWMParams->resetToDefaults();
}

// The gesture has already changed the record through the shared pointer; what remains is to show
// the new values in the controls and redraw the preview.
void QWatermarkDlgEx::OnWatermarkGestureOperated(bool bText)
{
    if (bText)
        m_wgtTextWMParams->OnUpdateCtrlsVal();
    else
        m_wgtImgWMParams->OnUpdateCtrlsVal();
    m_wgtView->OnNeedUpdate();
}

// The text page gets its font size once the gesture is over, since OnUpdateCtrlsVal leaves the
// size box as it is.
void QWatermarkDlgEx::OnWatermarkGestureOperatedEnd(bool bText)
{
    if (bText)
        m_wgtTextWMParams->OnUpdateFontSizeVal();
}

// Both pages' geometry signals arrive here, and sender() decides which item the subject updates.
// Called directly, it matches neither page and does nothing.
void QWatermarkDlgEx::OnUpdateGestureGeometry()
{
    if (!m_subject)
        return;
    if (sender() == m_wgtTextWMParams)
        m_subject->OnUpdateItemGeometry(true);
    else if (sender() == m_wgtImgWMParams)
        m_subject->OnUpdateItemGeometry(false);
}

// Told apart by sender() as in OnUpdateGestureGeometry, but for a change of angle, which the pages
// signal separately from a change of size.
void QWatermarkDlgEx::OnUpdateGestureRotate()
{
    if (!m_subject)
        return;
    if (sender() == m_wgtTextWMParams)
        m_subject->OnUpdateItemRotate(true);
    else if (sender() == m_wgtImgWMParams)
        m_subject->OnUpdateItemRotate(false);
}

// Comes when the text goes from empty to not empty, so that the new text is selected on the
// overlay at once. A text loaded from the settings does not trigger it, as the page is filled
// before the signals are connected.
void QWatermarkDlgEx::OnShowTextGestureRect()
{
    if (m_subject)
        m_subject->OnBlockSelectChange(true);
}

void QWatermarkDlgEx::OnNewAddImageWatermark()
{
    if (m_subject)
        m_subject->OnBlockSelectChange(false);
}

void QWatermarkDlgEx::on_m_rbTransparent_clicked()
{
    selectMode(QWatermarkViewWgt::Transparent);
}

void QWatermarkDlgEx::on_m_rbLight_clicked()
{
    selectMode(QWatermarkViewWgt::Light);
}

void QWatermarkDlgEx::on_m_rbDark_clicked()
{
    selectMode(QWatermarkViewWgt::Dark);
}

// The minimise, restore and maximise buttons are left out on purpose of the list: the constructor
// hides them for good, and listing them would bring them up on leaving full screen. Of the two
// pages, the one whose tab is checked comes back.
void QWatermarkDlgEx::SetCtrlsHidden(bool bHidden)
{
    const QList<QWidget *> controls = { m_btnOK, m_btnCancel, m_btnClose, m_btnText, m_btnImage, m_labPreview,
        m_rbTransparent, m_rbLight, m_rbDark, m_btnRemove, m_btnFullScreen };
    for (QWidget *w : controls)
        w->setVisible(!bHidden);
    m_wgtTextWMParams->setVisible(!bHidden && m_btnText->isChecked());
    m_wgtImgWMParams->setVisible(!bHidden && m_btnImage->isChecked());
}

void QWatermarkDlgEx::OnBtnFullScreen()
{
    // A window of fixed size tells the window manager it cannot be resized, and X11 window
    // managers then refuse it the full screen: the size is freed while the preview fills it.
    if (!isFullScreenPreview()) {
        setMinimumSize(0, 0);
        // QWIDGETSIZE_MAX is Qt's value for no upper limit; together with the zero minimum it
        // undoes setFixedSize.
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        showFullScreen();
        SetCtrlsHidden(true);
        m_wgtView->setFullScreen(true);
    } else {
        showNormal();
        setFixedSize(kDialogSize);
        SetCtrlsHidden(false);
        m_wgtView->setFullScreen(false);
    }
    // Runs after setFullScreen, because relayout asks the preview which of the two layouts
    // applies.
    relayout();
    m_wgtView->update();
    // Resizing and showing the dialog anew can put it above the overlay, which has to lie on top
    // to be used.
    m_editWindow->raise();
}

// Leaves full screen on Escape while the overlay has the keyboard; keyPressEvent does the same for
// the dialog itself. The event is not swallowed here, as the base class decides what becomes of
// it.
bool QWatermarkDlgEx::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_editWindow && event->type() == QEvent::KeyPress && isFullScreenPreview()
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape)
        OnBtnFullScreen();
    return QLVDialog::eventFilter(watched, event);
}

void QWatermarkDlgEx::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && isFullScreenPreview()) {
        OnBtnFullScreen();
        // Without this return, QDialog's own handling of Escape would reject the dialog instead of
        // just ending full screen. Outside full screen Escape takes that path.
        return;
    }
    QLVDialog::keyPressEvent(event);
}

void QWatermarkDlgEx::paintEvent(QPaintEvent *event)
{
    QLVDialog::paintEvent(event);
    if (isFullScreenPreview())
        return;
    QPainter painter(this);
    // A QRect made from two points includes both corners: at 850 x 620 the panel runs from (8, 38)
    // to (576, 561), which is 569 x 524 pixels. The separator covers columns 576 and 577, so it
    // overlaps the panel's last column.
    const QRect panel(QPoint(8, 38), QPoint(width() - kColumnWidth, height() - 59));
    painter.fillRect(panel, kPaletteDark);
    painter.fillRect(QRect(width() - kColumnWidth, panel.top(), 2, panel.height()), kSeparatorColor);
}

void QWatermarkDlgEx::moveEvent(QMoveEvent *event)
{
    QLVDialog::moveEvent(event);
    // As a window of its own, the overlay does not move along with the dialog and has to be placed
    // again after each move.
    m_wgtView->OnUpdateGestureOperatorPos();
}

void QWatermarkDlgEx::relayout()
{
    if (!m_btnFullScreen)
        return;
    const int w = width();
    const int h = height();
    if (isFullScreenPreview()) {
        // The preview fills the window, and the other controls are hidden, so their positions can
        // wait for the return to normal size.
        m_wgtView->setGeometry(rect());
        return;
    }
    m_wgtView->setGeometry(kPreviewLeft, kPreviewTop, kPreviewWidth, kPreviewHeight);
    m_btnClose->move(w - 9 - m_btnClose->width(), 8);

    // Above the preview: its label and the three backgrounds.
    const int radioTop = kPreviewTop - 34;
    m_labPreview->move(kPreviewLeft, radioTop);
    int x = m_labPreview->x() + m_labPreview->width() + 16;
    for (QLVRadioButton *r : { m_rbTransparent, m_rbLight, m_rbDark }) {
        r->move(x, radioTop + (m_labPreview->height() - r->height()) / 2);
        x += r->width() + 20;
    }
    // Below it, at the right end: the full-screen button.
    const int previewBottom = kPreviewTop + kPreviewHeight;
    m_btnFullScreen->move(kPreviewLeft + kPreviewWidth - m_btnFullScreen->width(), previewBottom + 10);

    // The right-hand column: the two tabs, then the visible page.
    const int column = w - kColumnWidth + 2;
    // With a width of 850 the column starts at 578, just right of the separator, and is 264 wide,
    // which leaves 8 pixels to the dialog's edge. The two tabs take 224 of it, so they start at
    // 598 and 710.
    const int columnWidth = kColumnWidth - 10;
    const int tabsLeft = column + (columnWidth - 2 * kTabWidth) / 2;
    m_btnText->move(tabsLeft, 50);
    m_btnImage->move(tabsLeft + kTabWidth, 50);
    // Both pages share one rectangle, since one is visible at a time. At a height of 620 it starts
    // at 82 and is 479 high, ending just above the panel's last row.
    const QRect page(column, 50 + kTabHeight + 10, columnWidth, h - 59 - (50 + kTabHeight + 10));
    m_wgtTextWMParams->setGeometry(page);
    m_wgtImgWMParams->setGeometry(page);

    // The bottom strip: "Remove all" at the left, OK and Cancel at the right.
    const int top = h - 58 + (50 - m_btnCancel->height()) / 2;
    m_btnCancel->move(w - 29 - m_btnCancel->width(), top);
    // Placed from Cancel's position, so Cancel has to be moved first.
    m_btnOK->move(m_btnCancel->x() - 17 - m_btnOK->width(), top);
    m_btnRemove->move(kPreviewLeft, h - 58 + (50 - m_btnRemove->height()) / 2);
}
