#include "screenshot/ui/QLVScreenShotDlg.h"

#include "app/base/CAppInfo.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "screenshot/CScreenDrawSetting.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/QScreenToolBoxCtr.h"
#include "screenshot/ui/QDrawBorderDlg.h"
#include "screenshot/ui/QLVScreenDrawWidget.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/frame/ToolkitUtilities.h"

#include <QApplication>
#include <QClipboard>
#include <QDebug>
#include <QDesktopWidget>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QUndoStack>
#include <QWindow>

namespace {
std::function<void(QWidget *, const QString &)> &failureNotice()
{
    static std::function<void(QWidget *, const QString &)> notice;
    return notice;
}
} // namespace

void QLVScreenShotDlg::setFailureNotice(std::function<void(QWidget *, const QString &)> notice)
{
    failureNotice() = std::move(notice);
}

QLVScreenShotDlg::QLVScreenShotDlg(QWidget *parent)
    : QDialog(parent)
{
    const QRect desktop = QApplication::desktop()->geometry();
    setGeometry(0, 0, desktop.width(), desktop.height());
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint | Qt::WindowStaysOnTopHint);
    setWindowState(Qt::WindowNoState);
    setAttribute(Qt::WA_TranslucentBackground);

    m_canvas = new QLVScreenDrawWidget(this);
    m_border = new QDrawBorderDlg(this);
    m_toolBox = new QScreenToolBox(QScreenToolBox::ScreenshotMode, this);
    m_toolBox->setFixedSize(kToolBoxWidth, kToolBoxHeight);
    m_toolBox->hide();

    m_controller = new QScreenToolBoxCtr;
    m_toolBox->setController(m_controller);
    m_canvas->setEditorCtrl(m_controller);
    m_controller->setDrawWidget(m_canvas);
    m_canvas->drawSetting()->cursorMap()->setCursor(1, QCursor(Qt::ArrowCursor));
    m_border->hide();

    QLVScreenDrawScene *scene = m_canvas->scene();
    connect(m_toolBox, &QScreenToolBox::emitDrawShapeChanged, scene, &QLVScreenDrawScene::createItemTypeChange);
    // A new tool draws at the next press: the shape just drawn (still selected) or the text
    // still being typed would otherwise take that press for themselves.
    connect(m_toolBox, &QScreenToolBox::emitDrawShapeChanged, this, &QLVScreenShotDlg::endEditing);
    connect(m_toolBox, &QScreenToolBox::emitOnBtnSaveFile, this, &QLVScreenShotDlg::OnBtnSaveFile);
    connect(m_toolBox, &QScreenToolBox::emitOnBtnClose, this, &QLVScreenShotDlg::emitScreenShotFinished);
    connect(m_toolBox, &QScreenToolBox::emitOnBtnSaveClip, this, &QLVScreenShotDlg::OnBtnCopyClip);
    connect(m_controller, &QScreenToolBoxCtr::emitDrawEnable, this, &QLVScreenShotDlg::setDrawEnable);
    connect(scene, &QLVScreenDrawScene::emitItemCountChange, this, &QLVScreenShotDlg::OnItemCountChange);

    m_undoStack = new QUndoStack(this);
    scene->setUndoStack(m_undoStack);
    m_canvas->resize(size());
    scene->setHasPicture(true);
    m_toolBox->setUndoStack(m_undoStack);

    connect(m_border, &QDrawBorderDlg::emitBorderRect, this, &QLVScreenShotDlg::borderChange);
    connect(m_border, &QDrawBorderDlg::emitPressMove, this, &QLVScreenShotDlg::OnStartChangeBorder);
    connect(m_border, &QDrawBorderDlg::emitMovedOrChanged, this, &QLVScreenShotDlg::OnEndChangeBorder);
}

QLVScreenShotDlg::~QLVScreenShotDlg()
{
    // The scene's items go before the stack that names them, and the controller has no parent.
    delete m_canvas;
    m_canvas = nullptr;
    delete m_undoStack;
    delete m_controller;
    delete m_frozen;
}

void QLVScreenShotDlg::setScreenImage(const QImage &image)
{
    delete m_frozen;
    // A grab of the screen holds in each pixel's fourth byte whatever the X server pads with, and a
    // painter copies that byte as the alpha of this see-through window: the compositor would lay
    // the live desktop over the picture (a double exposure, the dimming lost). Our own copy is
    // opaque, the same pixels the saved file gets.
    QImage frozen = image.copy();
    if (frozen.format() == QImage::Format_RGB32)
        frozen.reinterpretAsFormat(QImage::Format_ARGB32); // Qt's conversion then sets every alpha
    frozen.convertTo(QImage::Format_RGB32);
    m_frozen = new QImage(frozen);
    update();
}

void QLVScreenShotDlg::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    if (m_canvas)
        m_canvas->setGeometry(rect());
    if (m_border)
        m_border->setGeometry(rect());
}

void QLVScreenShotDlg::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_frozen && !m_frozen->isNull())
        drawImageSmooth(&painter, rect(), m_frozen->rect(), *m_frozen);
    if (m_border->isHidden())
        return;
    QPainterPath outside;
    outside.setFillRule(Qt::OddEvenFill);
    outside.addRect(rect());
    outside.addRect(m_selection);
    painter.setPen(Qt::NoPen);
    painter.fillPath(outside, QColor(0, 0, 0, 128));
    // Nearly invisible, so the region still takes the mouse on a translucent window.
    painter.fillRect(m_selection, QColor(0, 0, 0, 1));
}

void QLVScreenShotDlg::selectRegion(const QRect &rect)
{
    m_selection = rect;
    m_border->setBorderRect(rect.topLeft(), rect.size());
    m_border->show();
    update();
    OnEndChangeBorder();
    if (QLVScreenDrawScene *scene = m_canvas->scene()) {
        scene->setDrawArea(QRectF(m_selection));
        scene->setDrawEnable(false);
    }
    m_border->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    // An override-redirect window gets the keyboard only when asked to take it.
    activateWindow();
}

void QLVScreenShotDlg::borderChange(QRect rect)
{
    m_selection = rect;
    m_canvas->scene()->setDrawArea(QRectF(rect));
    m_canvas->show();
    update();
}

void QLVScreenShotDlg::setDrawEnable(bool bDraw)
{
    if (QLVScreenDrawScene *scene = m_canvas->scene()) {
        scene->setDrawArea(QRectF(m_selection));
        scene->setDrawEnable(bDraw);
    }
    if (bDraw)
        m_border->setMovable(false);
    m_border->setAttribute(Qt::WA_TransparentForMouseEvents, bDraw);
}

void QLVScreenShotDlg::OnItemCountChange(int count)
{
    m_border->setMovable(count == 0);
    if (count == 0)
        m_toolBox->cleanShapeSelected();
}

void QLVScreenShotDlg::OnStartChangeBorder()
{
    if (QLVScreenDrawScene *scene = m_canvas->scene()) {
        scene->cleanAllSelected();
        m_canvas->repaint();
        m_border->setKeepInsideRect(scene->annotationBoundingRect(true).toRect());
    }
    m_toolBox->hide();
}

QPoint QLVScreenShotDlg::toolBoxPlace(const QRect &s, const QRect &d, const QSize &toolBox)
{
    const int w = toolBox.width();
    const int h = toolBox.height();
    const int a = h / 2 + 9;
    QPoint place(d.right() - (w - 1) - 3, 0);
    if (d.bottom() - s.bottom() > a)
        place = QPoint(s.right() - (w - 1) - 3, s.bottom() + 9);
    else if (s.top() - d.top() > a)
        place = QPoint(s.right() - (w - 1) - 3, s.top() - a + 9);
    // Beside a selection narrower than the box near the left edge, the box would start off the
    // screen and its first tools could not be clicked: it starts at the screen's left edge.
    place.setX(qMax(d.left(), place.x()));
    return place;
}

void QLVScreenShotDlg::OnEndChangeBorder()
{
    m_toolBox->move(toolBoxPlace(m_selection, rect(), m_toolBox->size()));
    m_toolBox->show();
    m_toolBox->raise();
}

QPointF QLVScreenShotDlg::pixelRatio() const
{
    // The window's own screen: a dialog not yet on any screen takes the primary one.
    const QScreen *screen = windowHandle() ? windowHandle()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen || !m_frozen)
        return QPointF(1, 1);
    const QSize logical = screen->geometry().size();
    return QPointF(double(m_frozen->width()) / logical.width(), double(m_frozen->height()) / logical.height());
}

void QLVScreenShotDlg::composeImage(QImage &out)
{
    QLVScreenDrawScene *scene = m_canvas ? m_canvas->scene() : nullptr;
    if (!m_frozen || m_frozen->isNull() || !scene)
        return;
    const QRect r = scene->pictureRect().toRect();
    const QPointF ratio = pixelRatio();
    const QRect crop(
        int(r.x() * ratio.x()), int(r.y() * ratio.y()), int(ratio.x() * r.width()), int(ratio.y() * r.height()));
    out = m_frozen->copy(crop);
    if (out.isNull())
        return;
    endEditing();
    m_canvas->repaint();
    QPainter painter(&out);
    scene->renderUncached(&painter, QRectF(0, 0, out.width(), out.height()), QRectF(r));
}

void QLVScreenShotDlg::endEditing()
{
    QLVScreenDrawScene *scene = m_canvas ? m_canvas->scene() : nullptr;
    if (!scene)
        return;
    // A text loses its caret and dotted frame with the focus; an empty one goes.
    scene->setFocusItem(nullptr);
    scene->cleanAllSelected();
}

void QLVScreenShotDlg::showFailure(const QString &reason)
{
    const QString text = reason.isEmpty() ? tr("Export failed!") : tr("Export failed!") + QLatin1Char('\n') + reason;
    writeLog(
        "[UI] The screenshot could not be exported%s%s", reason.isEmpty() ? "" : ": ", reason.toUtf8().constData());
    if (failureNotice()) {
        failureNotice()(this, text);
        return;
    }
    QLVMessageBox::exec(this, text, CAppInfo::instance()->fullProductName(), QLVMessageBox::ErrorIcon,
        QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
}

void QLVScreenShotDlg::OnBtnSaveFile()
{
    const QProjectSetting *s = currentProjectSetting();
    const QString folder = s ? s->outputPath.strSnapshotOPath : QString();
    const QString format = s ? s->general.strSnapshotFormat : QString();
    const QString path = makeSnapshotPath(folder, QStringLiteral("ScreenCapture"), format);
    QImage image;
    composeImage(image);
    qint64 encodedSize = -1;
    if (path.isEmpty() || !saveImageAtomically(image, path, format.toUtf8(), 100, nullptr, &encodedSize)) {
        // Encoded but not written: the disk may have had no room for it.
        showFailure(encodedSize >= 0 && diskTooFullFor(path, encodedSize)
                ? tr("The disk is full: free some space on it, or choose another folder, and save again.")
                : QString());
        return;
    }
    qDebug() << "savePath" << path;
    emit emitSaveFileFinish(path);
    emit emitScreenShotFinished();
}

void QLVScreenShotDlg::OnBtnCopyClip()
{
    QImage image;
    composeImage(image);
    // Nothing to copy is a failure, as a failed save is.
    if (image.isNull()) {
        showFailure();
        return;
    }
    QGuiApplication::clipboard()->setImage(image, QClipboard::Clipboard);
    emit emitCopyClipFinish();
    emit emitScreenShotFinished();
}

void QLVScreenShotDlg::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    if ((key == Qt::Key_Delete || key == Qt::Key_Backspace) && event->modifiers() == Qt::NoModifier)
        m_toolBox->OnActDelete();
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter)
        return;
    QDialog::keyPressEvent(event);
}
