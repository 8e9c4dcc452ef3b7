/*
 * Builds the drawing tool bar and keeps its controls in step with a controller's style record and
 * an undo stack. User choices run from the pickers through changeStyle() into the controller, and
 * onto the stack when an item is selected; the controller's refresh signal comes back through
 * InitToolBoxWgt(). The mode, fixed at construction, decides which buttons show, how the two
 * panels are laid out and whether the bar can be dragged. Styling and shape changes have no effect
 * until setController() has been called, and undo needs setUndoStack(). A small dialog at the end
 * hosts the bar for recordings.
 */
#include "screenshot/ui/QScreenToolBox.h"

#include "app/base/AppPaths.h"
#include "app/base/QGASender.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/ui/QLVSCStyleChangeCommand.h"
#include "screenshot/ui/QLVScreenDrawWidget.h"
#include "screenshot/ui/QLVSelectShapeWgt.h"
#include "screenshot/ui/QSCStylePickers.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/frame/ToolkitUtilities.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/SkinFunctions.h"

#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QUndoStack>

namespace {
constexpr int kButtonGap = 22;
constexpr int kSelectorWidthScreenshot = 304;
constexpr int kSelectorWidth = 340;
constexpr int kPaletteWidth = 240;

// x of a control placed gap after another: the other's x + width - 1 + gap.
int after(const QWidget *other, int gap)
{
    // For example, a control at x 18 that is 304 wide, with a gap of 22, puts the next one at 18 +
    // 304 - 1 + 22 = 343.
    return other->x() + other->width() - 1 + gap;
}

int centredY(const QWidget *panel, const QWidget *control)
{
    // The result is relative to the panel, so it fits controls that are children of that panel.
    return panel->height() / 2 - control->height() / 2;
}
} // namespace

QScreenToolBox::QScreenToolBox(int mode, QWidget *parent)
    : QLVWidget(parent)
    , m_mode(mode)
{
    m_undoShortcut = new QShortcut(QKeySequence(QStringLiteral("Ctrl+Z")), this);
    m_undoShortcut->setContext(Qt::WindowShortcut);
    // The panels come first because the controls below, makeImageButton() included, take them as
    // parents.
    m_stylePanel = new QLVWidget(this);
    m_toolsPanel = new QLVWidget(this);
    m_stylePanel->setBackgroundColor(Qt::transparent);
    m_toolsPanel->setBackgroundColor(Qt::transparent);
    m_lineColor = new QSCLineColorWidget(m_stylePanel);
    m_lineWidth = new QSCLineWidthWidget(m_stylePanel);
    m_fontSize = new QLVComboBox(m_stylePanel);
    m_selectShape = new QLVSelectShapeWgt(m_toolsPanel);
    m_btnUndo = makeImageButton(QStringLiteral("btn_undo.png"), tr("Undo"));
    m_btnDelete = makeImageButton(QStringLiteral("btn_delete.png"), tr("Delete"));
    m_btnClear = makeImageButton(QStringLiteral("btn_clear.png"), tr("Clear"));
    m_btnSave = makeImageButton(QStringLiteral("btn_save.png"), tr("Save to file"));
    m_btnCopy = makeImageButton(QStringLiteral("btn_copy.png"), tr("Copy to clipboard"));
    m_btnClose = makeImageButton(QStringLiteral("btn_close.png"), tr("Close"));
    // These two are children of the box itself, not of the tools panel, so relayout() places them
    // in box coordinates.
    m_btnCancel = new QLVBaseButton(this);
    m_btnExport = new QLVBaseButton(this);
    styleCommonButtonSized(m_btnCancel, 75, 25);
    styleCommonColorButtonSized(m_btnExport, 75, 25);
    m_btnCancel->setText(tr("Cancel"));
    m_btnExport->setText(tr("Export"));
    styleComboBox(m_fontSize, 70, 22);
    // Filled before the signal is connected below, so the list's automatic first selection does
    // not count as a font size change.
    m_fontSize->addItems({ "14", "16", "20", "24", "32", "48", "72" });
    m_fontSize->hide();

    connect(m_btnSave, &QAbstractButton::clicked, this, &QScreenToolBox::emitOnBtnSaveFile);
    connect(m_btnCopy, &QAbstractButton::clicked, this, &QScreenToolBox::emitOnBtnSaveClip);
    connect(m_btnClose, &QAbstractButton::clicked, this, &QScreenToolBox::emitOnBtnClose);
    connect(m_btnExport, &QAbstractButton::clicked, this, &QScreenToolBox::emitOnBtnExport);
    connect(m_btnCancel, &QAbstractButton::clicked, this, &QScreenToolBox::emitOnBtnCancel);
    QGASender *analytics = QGASender::instance();
    connect(m_btnSave, &QAbstractButton::clicked, analytics, &QGASender::OnScreenShotSave);
    connect(m_btnCopy, &QAbstractButton::clicked, analytics, &QGASender::OnScreenShotCopy);
    connect(m_btnClose, &QAbstractButton::clicked, analytics, &QGASender::OnScreenShotClose);
    connect(m_selectShape, &QLVSelectShapeWgt::emitBtnSelectClip, this, &QScreenToolBox::emitOnBtnChilkedCut);
    connect(m_selectShape, &QLVSelectShapeWgt::emitSelectShapeChange, this, &QScreenToolBox::OnShapeChanged);
    connect(m_selectShape, &QLVSelectShapeWgt::emitCreateItemEnable, this, &QScreenToolBox::OnShowDrawWgt);
    // The index is ignored and the text read back, since the text itself is the size. Changes made
    // by code arrive here too unless the list's signals are blocked.
    connect(m_fontSize, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
        [this](int) { OnFontSizeChanged(m_fontSize->currentText()); });
    connect(m_lineColor, &QSCLineColorWidget::emitChangeFinished, this, &QScreenToolBox::OnLineColorChanged);
    connect(m_lineWidth, &QSCLineWidthWidget::emitChangeFinished, this, &QScreenToolBox::OnLineWidthChanged);
    connect(m_undoShortcut, &QShortcut::activated, this, &QScreenToolBox::OnUndo);

    m_btnDelete->setEnabled(false);
    m_btnClear->setEnabled(false);
    m_btnUndo->setEnabled(false);
    m_btnExport->setEnabled(false);
    m_undoShortcut->setEnabled(false);
    setBackgroundColor(m_mode == ImageEditMode ? QColor(34, 34, 34, 255) : QColor(Qt::transparent));
    applyModeVisibility();
    // The box filters its own events, which is how eventFilter() gets the mouse for dragging.
    if (m_mode == ScreenshotMode)
        installEventFilter(this);
    m_stylePanel->hide();
    update();
}

QLVBaseButton *QScreenToolBox::makeImageButton(const QString &image, const QString &tip)
{
    // The button lands in the tools panel, and without a focus policy a click on it leaves the
    // keyboard focus where it was.
    auto *button = new QLVBaseButton(m_toolsPanel);
    button->setImagePath(resourcePath(QStringLiteral("/image/ScreenShot/") + image));
    button->setFocusPolicy(Qt::NoFocus);
    button->setToolTip(tip);
    return button;
}

// Runs at construction and again on every reset. It hides what a mode does not use and never shows
// a button again, which is enough because the mode does not change.
void QScreenToolBox::applyModeVisibility()
{
    switch (m_mode) {
    case ScreenshotMode:
        m_selectShape->setCutVisible(false);
        m_selectShape->setEraserVisible(false);
        m_btnExport->hide();
        m_btnCancel->hide();
        break;
    case ImageEditMode:
        m_selectShape->setCutVisible(true);
        m_selectShape->setEraserVisible(false);
        m_btnClose->hide();
        m_btnSave->hide();
        m_btnCopy->hide();
        break;
    default:
        m_selectShape->setCutVisible(false);
        m_selectShape->setEraserVisible(true);
        for (QWidget *hidden : { m_btnExport, m_btnClose, m_btnCancel, m_btnSave, m_btnCopy, m_btnDelete })
            hidden->hide();
        // A recording allows neither deletion by OnActDelete() nor the undo shortcut;
        // OnHaveSelectItem() and canUndo() check the mode so that later signals do not turn them
        // back on.
        m_deleteAllowed = false;
        m_undoShortcut->setEnabled(false);
        break;
    }
}

// Links both directions: the controller's refreshes and counts reach the box, and the box's
// changes and delete or clear requests reach the controller. Null is ignored and keeps the present
// controller. Connections are added without removing earlier ones, so call it once per box.
void QScreenToolBox::setController(QScreenToolBoxCtr *controller)
{
    if (!controller)
        return;
    m_controller = controller;
    connect(controller, &QScreenToolBoxCtr::emitRefreshProUI, this, &QScreenToolBox::InitToolBoxWgt);
    connect(this, &QScreenToolBox::emitDrawProChange, controller, &QScreenToolBoxCtr::onRefreshItemData);
    connect(m_btnDelete, &QAbstractButton::clicked, controller, &QScreenToolBoxCtr::emitOnBtnDelete);
    connect(this, &QScreenToolBox::emitDeleteSelected, controller, &QScreenToolBoxCtr::emitOnBtnDelete);
    connect(m_btnClear, &QAbstractButton::clicked, controller, &QScreenToolBoxCtr::emitOnBtnClearAll);
    connect(controller, &QScreenToolBoxCtr::emitHaveSelectItem, this, &QScreenToolBox::OnHaveSelectItem);
    connect(controller, &QScreenToolBoxCtr::emitDrawCountChange, this, &QScreenToolBox::OnDrawCountChange);
    connect(m_selectShape, &QLVSelectShapeWgt::emitCreateItemEnable, controller, &QScreenToolBoxCtr::emitDrawEnable);
}

void QScreenToolBox::setUndoStack(QUndoStack *stack)
{
    // A null stack is stored as well, which turns OnUndo() and the recording in changeStyle() into
    // no-ops. Each call with a stack adds connections, so one call per box is expected.
    m_undoStack = stack;
    if (!stack)
        return;
    connect(stack, &QUndoStack::canUndoChanged, this, &QScreenToolBox::canUndo);
    connect(m_btnUndo, &QAbstractButton::clicked, this, &QScreenToolBox::OnUndo);
}

void QScreenToolBox::resetToolBox()
{
    m_selectShape->cleanSelected();
    m_lineColor->setCurrentColor(QColor());
    // Level -1 lies outside the picker's levels 0 to 3, so it stands for no choice.
    m_lineWidth->setCurrentLevel(-1);
    if (m_controller)
        m_controller->reset();
    // Signals are not blocked here: if the index really changes, OnFontSizeChanged() writes 14
    // into the controller's record, after the controller's own reset.
    m_fontSize->setCurrentIndex(0);
    m_btnDelete->setEnabled(false);
    m_btnClear->setEnabled(false);
    m_btnUndo->setEnabled(false);
    m_btnExport->setEnabled(false);
    applyModeVisibility();
    m_stylePanel->hide();
    update();
}

bool QScreenToolBox::isStylePanelShown() const
{
    // Asks isHidden() rather than isVisible(), so the answer does not depend on whether the box
    // itself is on the screen.
    return !m_stylePanel->isHidden();
}

// Carries a style record into the controls, the opposite way to changeStyle().
void QScreenToolBox::InitToolBoxWgt(ScreenDrawPro pro)
{
    m_selectShape->OnSelectItemChange(pro.itemType);
    m_lineColor->setCurrentColor(pro.color);
    m_lineWidth->setCurrentLevel(pro.widthLevel);
    {
        // Without the blocker, setting the index would run OnFontSizeChanged() and could push an
        // undo step for a change the user did not make. A size missing from the list, such as 18,
        // leaves the selection as it is.
        const QSignalBlocker quiet(m_fontSize);
        const int index = m_fontSize->findText(QString::number(pro.fontSize));
        if (index >= 0)
            m_fontSize->setCurrentIndex(index);
    }
    m_lineColor->setVisible(pro.showColor);
    m_lineWidth->setVisible(pro.showWidth);
    m_fontSize->setVisible(pro.showFontSize);
    // The palette's place depends on which size control is shown, so the layout follows the
    // visibility changes.
    relayout();
    update();
}

void QScreenToolBox::OnShapeChanged(int type)
{
    if (!m_controller)
        return;
    // Listeners hear of the change before the controller takes the new type.
    emit emitDrawShapeChanged();
    m_controller->OnSelectShapeChanged(type);
    if (m_mode != RecordingMode)
        return;
    QGASender *analytics = QGASender::instance();
    switch (type) {
    case ScreenDrawItemType::Path:
        analytics->OnRecordingDrawPen();
        break;
    case ScreenDrawItemType::Text:
        analytics->OnRecordingDrawText();
        break;
    case ScreenDrawItemType::SortTag:
        analytics->OnRecordingDrawNumber();
        break;
    case ScreenDrawItemType::Marker:
        analytics->OnRecordingDrawHighlight();
        break;
    default:
        break;
    }
}

void QScreenToolBox::OnShowDrawWgt(bool bShow)
{
    m_stylePanel->setVisible(bShow);
    // The painted background covers the lower half only while the style panel is shown, so the box
    // needs a repaint.
    update();
}

void QScreenToolBox::OnHaveSelectItem(bool bHave)
{
    m_btnDelete->setEnabled(bHave);
    if (m_mode != RecordingMode)
        m_deleteAllowed = bHave;
}

void QScreenToolBox::OnDrawCountChange(int count)
{
    m_btnClear->setEnabled(count != 0);
}

// Follows the undo stack's state; during a recording the button still follows it while the
// shortcut stays off.
void QScreenToolBox::canUndo(bool bCan)
{
    m_btnUndo->setEnabled(bCan);
    if (m_mode != RecordingMode)
        m_undoShortcut->setEnabled(bCan);
}

void QScreenToolBox::OnUndo()
{
    if (m_undoStack)
        m_undoStack->undo();
}

void QScreenToolBox::OnActDelete()
{
    // The request leaves through a signal that setController() joins to the same controller signal
    // as the Delete button.
    if (m_deleteAllowed)
        emit emitDeleteSelected();
}

void QScreenToolBox::cleanShapeSelected()
{
    m_selectShape->cleanSelected();
    m_stylePanel->hide();
    update();
}

void QScreenToolBox::setBtnExportEnable(bool enable)
{
    m_btnExport->setEnabled(enable);
}

void QScreenToolBox::setBtnCancelEnable(bool enable)
{
    m_btnCancel->setEnabled(enable);
}

// Takes the record before and after the step, so the undo command holds both complete states. The
// three style slots share it and differ in the setter they pass. With no item selected the record
// still changes, but nothing is pushed.
template <class Change> void QScreenToolBox::changeStyle(Change change, const char *undoText)
{
    if (!m_controller)
        return;
    const ScreenDrawPro oldPro = m_controller->drawPro();
    change(m_controller);
    emit emitDrawProChange();
    const ScreenDrawPro newPro = m_controller->drawPro();
    QGraphicsItem *item = m_controller->currentItem();
    // A draw widget of another type gives null here, and the change is then not recorded.
    auto *canvas = dynamic_cast<QLVScreenDrawWidget *>(m_controller->drawWidget());
    if (m_undoStack && item && canvas) {
        // The command gets the item's id rather than its pointer.
        auto *command
            = new QLVSCStyleChangeCommand(this, canvas->scene(), m_controller->currentItemId(), oldPro, newPro);
        command->setText(QString::fromLatin1(undoText));
        // The stack takes ownership and runs the command's redo() at once, although
        // emitDrawProChange has already gone out for the same change.
        m_undoStack->push(command);
    }
}

void QScreenToolBox::OnLineColorChanged(QColor color)
{
    changeStyle([&](QScreenToolBoxCtr *c) { c->setColor(color); }, "Style-ColorChange");
}

void QScreenToolBox::OnLineWidthChanged(int level)
{
    changeStyle([&](QScreenToolBoxCtr *c) { c->setWidthLevel(level); }, "Style-PenWidthChange");
}

void QScreenToolBox::OnFontSizeChanged(const QString &text)
{
    bool ok = false;
    const int size = text.toInt(&ok, 10);
    // Text that is not a number, such as the empty text of a list without a selection, leaves the
    // record alone.
    if (!ok)
        return;
    changeStyle([&](QScreenToolBoxCtr *c) { c->setFontSize(size); }, "Style-FontSizeChange");
}

// Puts a whole record onto an item without passing through changeStyle(), which would push a new
// step. The controls are refreshed only if that item is the current one, so they keep describing
// the selection.
void QScreenToolBox::applyStyleUndo(QGraphicsItem *item, const ScreenDrawPro &pro)
{
    if (!m_controller || !item)
        return;
    m_controller->adoptPro(item, pro);
    if (item == m_controller->currentItem())
        InitToolBoxWgt(pro);
}

// Drags the screenshot bar by its own surface. Mouse presses, moves and releases that reach the
// box are consumed, whichever button is used, but only the left one starts or ends a drag.
bool QScreenToolBox::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this || m_mode != ScreenshotMode)
        return QLVWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            m_dragging = true;
            // Keeps the distance from pointer to box corner. With the box at (100, 50), a press at
            // (130, 60) stores 30 and 10, and a move to (200, 90) puts the box at (170, 80).
            m_dragX = mouse->globalPos().x() - x();
            m_dragY = mouse->globalPos().y() - y();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (m_dragging)
            move(mouse->globalPos().x() - m_dragX, mouse->globalPos().y() - m_dragY);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            m_dragging = false;
        return true;
    default:
        return QLVWidget::eventFilter(watched, event);
    }
}

// The font list and the width picker share one origin as alternatives, and the palette follows the
// one in use. With origin 18, gap 40 and the width picker shown, the palette starts at 18 + 110 -
// 1 + 40 = 167.
void QScreenToolBox::layoutStylePanel(int origin, int paletteGap)
{
    const int panelHeight = m_stylePanel->height();
    m_fontSize->move(origin, centredY(m_stylePanel, m_fontSize));
    m_lineWidth->setGeometry(origin, 0, 110, panelHeight);
    const QWidget *sizeControl = m_lineWidth->isHidden() ? static_cast<QWidget *>(m_fontSize) : m_lineWidth;
    m_lineColor->setGeometry(after(sizeControl, paletteGap), 0, kPaletteWidth, panelHeight);
}

void QScreenToolBox::relayout()
{
    const int w = width();
    const int h = height();
    if (m_mode == ImageEditMode) {
        // The image editor has the styles in the upper half and the tools below; the other modes
        // have it the other way round.
        m_stylePanel->setGeometry(174, 0, 400, h / 2);
        // The 200 units left free on the right are where Cancel and Export go.
        m_toolsPanel->setGeometry(0, h / 2, w - 200, h / 2);
        m_selectShape->setGeometry(0, 0, kSelectorWidth, m_toolsPanel->height());
        const int spacing = m_selectShape->buttonSpacing();
        QWidget *previous = m_selectShape;
        for (QLVBaseButton *button : { m_btnUndo, m_btnDelete, m_btnClear }) {
            button->move(after(previous, spacing), centredY(m_toolsPanel, button));
            previous = button;
        }
        // Three quarters of the height is the middle of the lower half: for a height of 80 and a
        // 25 high button, 60 - 12 = 48.
        const int y = int(h * 0.75 - m_btnCancel->height() / 2);
        m_btnCancel->move(w - m_btnCancel->width(), y);
        m_btnExport->move(m_btnCancel->x() - 10 - m_btnExport->width(), y);
        layoutStylePanel(0, 20);
        return;
    }
    // At a height of 80 the tools take y 4 to 35 and the styles y 41 to 72, so the tools stay
    // inside the upper half that is painted when the styles are hidden.
    m_toolsPanel->setGeometry(4, 4, w - 8, h / 2 - 8);
    m_stylePanel->setGeometry(4, h / 2 + 1, w - 8, h / 2 - 8);
    const int panelHeight = m_toolsPanel->height();
    if (m_mode == ScreenshotMode) {
        m_selectShape->setGeometry(18, 0, kSelectorWidthScreenshot, panelHeight);
        QWidget *previous = m_selectShape;
        for (QLVBaseButton *button : { m_btnUndo, m_btnDelete, m_btnClear, m_btnCopy, m_btnSave, m_btnClose }) {
            button->move(after(previous, kButtonGap), centredY(m_toolsPanel, button));
            previous = button;
        }
    } else {
        // Just Undo and Clear are placed, as applyModeVisibility() hides the other buttons in this
        // mode.
        m_selectShape->setGeometry(18, 0, kSelectorWidth, panelHeight);
        m_btnUndo->move(after(m_selectShape, kButtonGap), centredY(m_toolsPanel, m_btnUndo));
        m_btnClear->move(after(m_btnUndo, kButtonGap), centredY(m_toolsPanel, m_btnClear));
    }
    layoutStylePanel(18, 40);
}

void QScreenToolBox::paintEvent(QPaintEvent *event)
{
    QLVWidget::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const bool styleShown = isStylePanelShown();
    if (m_mode != ImageEditMode) {
        // With the styles hidden the lower half stays unpainted, so the bar looks half as tall
        // without being resized.
        const int bottom = styleShown ? height() : height() / 2;
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(24, 24, 24, 225));
        painter.drawPath(roundedRectPath(0, 0, width(), bottom, 4));
    }
    if (!styleShown || m_lineColor->isHidden())
        return;
    const QWidget *sizeControl = !m_fontSize->isHidden() ? static_cast<QWidget *>(m_fontSize) : m_lineWidth;
    if (sizeControl->isHidden())
        return;
    // Halfway between the size control and the palette, moved from panel to box coordinates. With
    // the control ending at 127, the palette at 167 and the panel at 4, the line stands at 4 + 147
    // = 151.
    const int x = m_stylePanel->x() + (sizeControl->geometry().right() + m_lineColor->x()) / 2;
    if (x - m_stylePanel->x() <= 0)
        return;
    const int y = m_stylePanel->y() + (m_stylePanel->height() - 20) / 2;
    // Antialiasing goes off so that the one pixel line stays sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(Qt::white, 1));
    painter.drawLine(x, y, x, y + 20);
}

QScreenToolBoxDlg::QScreenToolBoxDlg(QWidget *parent)
    : QDialog(parent)
    , m_toolBox(new QScreenToolBox(QScreenToolBox::RecordingMode, this))
    , m_backing(new QImage(kWidth, kHeight, QImage::Format_ARGB32))
{
    setWindowFlags(windowFlags() | Qt::Tool | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    resize(kWidth, kHeight);
    // Alpha 1 of 255 is all but invisible, yet leaves no pixel of the image fully transparent.
    m_backing->fill(QColor(0, 0, 0, 1));
}

QScreenToolBoxDlg::~QScreenToolBoxDlg()
{
    // A QImage has no QObject parent to free it, unlike the tool box, which goes with the dialog.
    delete m_backing;
}

void QScreenToolBoxDlg::resetToolBox()
{
    m_toolBox->resetToolBox();
    update();
}

void QScreenToolBoxDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The box is fitted to the window at every showing, not in the constructor.
    m_toolBox->setGeometry(rect());
}

void QScreenToolBoxDlg::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.drawImage(rect(), *m_backing);
}
