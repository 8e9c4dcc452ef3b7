#include "screenshot/ui/QDrawScreenWgt.h"

#include "platform/X11Windows.h"
#include "screenshot/CScreenDrawSetting.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/QScreenToolBoxCtr.h"
#include "screenshot/ui/QLVScreenDrawWidget.h"
#include "screenshot/ui/QScreenToolBox.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QUndoStack>

QDrawScreenWgt::QDrawScreenWgt(QWidget *parent)
    : QLVWidget(parent)
    , m_canvas(nullptr)
    , m_controller(nullptr)
    , m_undoStack(nullptr)
{
    const QRect desktop = QApplication::desktop()->geometry();
    setGeometry(0, 0, desktop.width(), desktop.height());
    setBackgroundColor(Qt::transparent);
    m_canvas = new QLVScreenDrawWidget(this);
    m_controller = new QScreenToolBoxCtr;
    m_canvas->setEditorCtrl(m_controller);
    m_controller->setDrawWidget(m_canvas);
    m_canvas->drawSetting()->cursorMap()->setCursor(1, QCursor(Qt::ArrowCursor));
    m_undoStack = new QUndoStack(this);
    m_canvas->scene()->setUndoStack(m_undoStack);
    m_canvas->resize(size());
    m_canvas->drawSetting()->setItemsEditable(false);
    // The scene already follows the controller's drawing switch (setEditorCtrl).
    connect(m_canvas->scene(), &QLVScreenDrawScene::emitCreateNewItemFinish, this, &QDrawScreenWgt::OnAddNewItem);
}

QDrawScreenWgt::~QDrawScreenWgt()
{
    // The items go before the stack whose commands name them.
    delete m_canvas;
    delete m_undoStack;
    delete m_controller;
}

void QDrawScreenWgt::setToolBox(QScreenToolBox *toolBox)
{
    if (!toolBox)
        return;
    toolBox->setController(m_controller);
    toolBox->setUndoStack(m_undoStack);
    connect(
        toolBox, &QScreenToolBox::emitDrawShapeChanged, m_canvas->scene(), &QLVScreenDrawScene::createItemTypeChange);
}

void QDrawScreenWgt::initDrawWidget()
{
    m_canvas->InitDrawWgt();
    // The records name items that are gone now; kept, they would also keep the stack's "can
    // undo" state, so the next drawing's first record would not enable Undo again.
    m_undoStack->clear();
}

void QDrawScreenWgt::setDrawArea(const QRect &area)
{
    m_canvas->scene()->setDrawArea(QRectF(area));
}

void QDrawScreenWgt::clearSelection()
{
    m_canvas->scene()->cleanAllSelected();
}

void QDrawScreenWgt::OnAddNewItem(int type)
{
    if (type == ScreenDrawItemType::Eraser)
        emit emitAddNewEraser();
}

void QDrawScreenWgt::showEvent(QShowEvent *event)
{
    QLVWidget::showEvent(event);
    m_canvas->setGeometry(rect());
}

void QDrawScreenWgt::resizeEvent(QResizeEvent *event)
{
    QLVWidget::resizeEvent(event);
    m_canvas->setGeometry(rect());
}

QDrawScreenDlg::QDrawScreenDlg(bool mouseTransparent, QWidget *parent)
    : QDialog(parent)
{
    const QRect desktop = QApplication::desktop()->geometry();
    setGeometry(0, 0, desktop.width(), desktop.height());
    setAttribute(Qt::WA_TransparentForMouseEvents, mouseTransparent);
    setAttribute(Qt::WA_TranslucentBackground);
    Qt::WindowFlags flags = windowFlags() | Qt::Tool | Qt::BypassWindowManagerHint | Qt::FramelessWindowHint;
    // On X11 the attribute only stops Qt's own delivery; the window flag gives the window an
    // empty input shape, so clicks reach the other programs' windows beneath.
    if (mouseTransparent)
        flags |= Qt::WindowStaysOnTopHint | Qt::WindowTransparentForInput;
    setWindowFlags(flags);
}

void QDrawScreenDlg::setContentWidget(QWidget *widget)
{
    m_content = widget;
    if (widget) {
        widget->setParent(this);
        widget->setGeometry(rect());
        widget->show();
    }
    update();
}

void QDrawScreenDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The layer lies over the whole screen, in every recording from the main screen: until its
    // first paint it would show the screen as it was when it appeared, and a recording starting
    // meanwhile would take that still picture for its first frames.
    x11MapTransparent(winId());
}

void QDrawScreenDlg::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 1));
}

void QDrawScreenDlg::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}
