#include "library/ui/QImageShowWgt.h"

#include "app/base/FolderLook.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "app/base/QGASender.h"
#include "library/EntryFileLook.h"
#include "library/ui/QImageControlWgt.h"
#include "screenshot/CScreenDrawSetting.h"
#include "screenshot/QLVBaseGraphicsItem.h"
#include "screenshot/QLVGraphicsPictureItem.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/QScreenToolBoxCtr.h"
#include "screenshot/ui/QLVScreenDrawView.h"
#include "screenshot/ui/QLVScreenDrawWidget.h"
#include "screenshot/ui/QScreenToolBox.h"
#include "ui/frame/QAskTipDlg.h"

#include <QPainter>
#include <QUndoStack>
#include <QWheelEvent>

#include <algorithm>
#include <optional>

namespace {

const QColor kBackground(40, 40, 40);
// The crop outline and its handles in the viewer.
const QColor kCropColor(35, 237, 211);
const QColor kCropHandleBorder(255, 255, 255);
constexpr int kCropPenWidth = 2;
constexpr int kCropHandleSize = 14;
constexpr int kCropHandleBorderWidth = 2;

} // namespace

QImageShowWgt::QImageShowWgt(QWidget *parent)
    : QLVWidget(parent)
{
    m_canvas = new QLVScreenDrawWidget(this);
    installEventFilter(this);
    m_canvas->installEventFilter(this);
    m_canvas->view()->installEventFilter(this);
    m_canvas->scene()->installEventFilter(this);
    // The view takes the wheel for itself and drops it; the viewer zooms with it instead.
    m_canvas->view()->viewport()->installEventFilter(this);

    // The scene follows the controller's drawing switch once it has the controller.
    m_controller = new QScreenToolBoxCtr;
    m_canvas->setEditorCtrl(m_controller);
    m_controller->setDrawWidget(m_canvas);

    m_undoStack = new QUndoStack(this);
    setDrawingStyle();
    makeViewOpaque();
}

// The canvas's view is see-through for the screen drawing; here it paints the viewer's own
// background itself, so a zoom repaints the view alone and nothing beneath it.
void QImageShowWgt::makeViewOpaque()
{
    QLVScreenDrawView *view = m_canvas->view();
    view->setAttribute(Qt::WA_TranslucentBackground, false);
    view->setAttribute(Qt::WA_NoSystemBackground, false);
    view->setStyleSheet(QStringLiteral("border:0px"));
    view->setBackgroundBrush(kBackground);
    view->viewport()->setAttribute(Qt::WA_OpaquePaintEvent, true);
}

QImageShowWgt::~QImageShowWgt()
{
    // The canvas goes before the controller: its scene still reports to the controller while
    // its items are removed.
    delete m_undoStack;
    QLVScreenDrawWidget *canvas = m_canvas;
    m_canvas = nullptr;
    delete canvas;
    delete m_controller;
}

void QImageShowWgt::setDrawingStyle()
{
    ScreenDrawStyle crop = m_canvas->drawSetting()->cropStyle();
    crop.size = kCropPenWidth;
    crop.color = kCropColor;
    crop.handleFillColor = kCropColor;
    crop.handleBorderColor = kCropHandleBorder;
    crop.handleWidth = kCropHandleSize;
    crop.handleHeight = kCropHandleSize;
    crop.handleBorderWidth = kCropHandleBorderWidth;
    m_canvas->drawSetting()->setCropStyle(crop);
    m_canvas->drawSetting()->cursorMap()->setCursor(QLVScreenDrawCursors::Draw, QCursor(Qt::ArrowCursor));
    m_canvas->scene()->setUndoStack(m_undoStack);
}

void QImageShowWgt::setMargins(int left, int top, int right, int bottom)
{
    m_left = left;
    m_top = top;
    m_right = right;
    m_bottom = bottom;
}

void QImageShowWgt::attachControlBar(QImageControlWgt *bar)
{
    m_bar = bar;
    if (!bar)
        return;
    bar->setScale(m_scale);
    connect(bar, &QImageControlWgt::emitScale, this, &QImageShowWgt::OnSetScale);
    if (QScreenToolBox *box = bar->toolBox()) {
        QLVScreenDrawScene *scene = m_canvas->scene();
        box->setController(m_controller);
        box->setUndoStack(m_undoStack);
        connect(box, &QScreenToolBox::emitDrawShapeChanged, scene, &QLVScreenDrawScene::createItemTypeChange);
        connect(box, &QScreenToolBox::emitOnBtnChilkedCut, scene, &QLVScreenDrawScene::onClipPicture);
        connect(box, &QScreenToolBox::emitOnBtnChilkedCut, this, &QImageShowWgt::OnBtnImageClip);
        connect(box, &QScreenToolBox::emitOnBtnExport, this, &QImageShowWgt::OnBtnExport);
        connect(box, &QScreenToolBox::emitOnBtnCancel, this, &QImageShowWgt::OnBtnCancel);
        connect(scene, &QLVScreenDrawScene::emitPictureHasChange, box, &QScreenToolBox::setBtnExportEnable);
    }
    connect(bar, &QImageControlWgt::emitRefreshShowSize, this, &QImageShowWgt::OnShowSizeChange);
}

// ---- Fitting ----

QRect QImageShowWgt::canvasRect(const QSize &viewer) const
{
    return QRect(m_left, m_top, viewer.width() - m_left - m_right, viewer.height() - m_top - m_bottom);
}

double QImageShowWgt::fitScale(const QSize &canvas, const QSize &picture)
{
    if (picture.width() <= 0 || picture.height() <= 0)
        return 1.0;
    const QRect fitted
        = fitSizeInRect(QRect(0, 0, canvas.width() - 1, canvas.height() - 1), picture.width(), picture.height());
    return std::clamp(double(fitted.width()) / picture.width(), kMinScale, kMaxScale);
}

void QImageShowWgt::placeCanvas()
{
    m_canvas->setGeometry(canvasRect(size()));
    // A canvas whose size did not change gets no resize event, yet the scene must match it.
    m_canvas->refreshSize();
}

QSize QImageShowWgt::renderedSize() const
{
    QLVGraphicsPictureItem *picture = m_canvas->scene()->pictureItem();
    if (!picture)
        return QSize();
    const QRectF source = QLVBaseGraphicsItem::normalizedRect(picture->renderRect());
    return QSize(int(source.width()), int(source.height()));
}

void QImageShowWgt::zoomTo(double scale)
{
    m_canvas->view()->zoom(scale);
}

void QImageShowWgt::loadImage(const QString &path)
{
    m_filePath = path;
    if (path.isEmpty())
        return;
    // Read within its folder's bounded look: a folder silent since the row was looked at shows
    // no picture rather than holding the window.
    const std::optional<QImage> read = folderlook::within<QImage>(
        folderlook::folderOf(path), [path] { return QImage(path); }, EntryFileLook::kActWait);
    const QImage picture = read.value_or(QImage());
    if (!read)
        writeLog("[UI] The picture %s is not shown: its folder does not answer.", qPrintable(path));
    else if (picture.isNull())
        writeLog("[UI] The picture %s cannot be read.", qPrintable(path));
    placeCanvas();
    m_scale = fitScale(m_canvas->size(), picture.size());
    if (m_bar) {
        m_bar->setScale(m_scale);
        m_bar->setEditMode(false);
        if (m_bar->toolBox())
            m_bar->toolBox()->resetToolBox();
    }
    m_canvas->InitDrawWgt();
    zoomTo(m_scale);
    QLVScreenDrawScene *scene = m_canvas->scene();
    scene->setPicture(picture);
    // Every zoom would throw a device cache away and fill it again: drawing the exposed part
    // straight into the view costs less.
    scene->pictureItem()->setCacheMode(QGraphicsItem::NoCache);
    connect(scene->pictureItem(), &QLVGraphicsPictureItem::emitDoubleClick, this, &QImageShowWgt::emitFullScreen);
}

void QImageShowWgt::refreshShowImage()
{
    // The size alone decides the fit: the picture with its drawings is never rendered here.
    const QSize rendered = renderedSize();
    if (rendered.width() < 1 || rendered.height() < 1)
        return;
    placeCanvas();
    m_scale = fitScale(m_canvas->size(), rendered);
    if (m_bar)
        m_bar->setScale(m_scale);
    zoomTo(m_scale);
    m_canvas->scene()->centerPicture();
}

// ---- Zoom ----

void QImageShowWgt::OnSetScale(double dScale)
{
    m_scale = std::max(dScale, m_minScale);
    zoomTo(m_scale);
}

void QImageShowWgt::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    const bool zoomIn = delta >= 1;
    if ((zoomIn && m_scale >= m_maxScale) || (delta < 0 && m_scale <= m_minScale)) {
        QWidget::wheelEvent(event);
        return;
    }
    m_scale = zoomIn ? std::min(m_scale + kWheelStep, m_maxScale) : std::max(m_scale - kWheelStep, m_minScale);
    if (m_bar)
        m_bar->setScale(m_scale);
    zoomTo(m_scale);
    event->accept();
}

// ---- Events ----

// A double click on the viewer, the canvas or its view goes full screen (on the picture, the
// picture itself asks for it); a wheel turn over the view zooms.
bool QImageShowWgt::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_canvas)
        return false;
    if (watched == m_canvas->view()->viewport()) {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *wheel = static_cast<QWheelEvent *>(event);
        wheel->accept();
        wheelEvent(wheel);
        return wheel->isAccepted();
    }
    const bool ours
        = watched == this || watched == m_canvas || watched == m_canvas->view() || watched == m_canvas->scene();
    if (ours && event->type() == QEvent::MouseButtonDblClick) {
        emit emitFullScreen();
        return true;
    }
    return QLVWidget::eventFilter(watched, event);
}

void QImageShowWgt::resizeEvent(QResizeEvent *event)
{
    QLVWidget::resizeEvent(event);
    refreshShowImage();
}

// The fill covers the whole viewer, so the frame colour under it is never seen.
void QImageShowWgt::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), kBackground);
}

// ---- The tool box's actions ----

void QImageShowWgt::OnClose() { }

void QImageShowWgt::OnBtnExport()
{
    bool deleteSource = false;
    QAskTipDlg box(parentWidget());
    box.addButton(tr("OK"), 1, true);
    box.addButton(tr("Cancel"), 0, false);
    box.setTitle(tr("Export"));
    box.setText(tr("The new file will be saved to the local output folder and displayed in\nthe list on the right."));
    box.setCheckBoxText(tr("Delete the original file"));
    box.setDontAskResult(&deleteSource);
    if (box.exec() != 1)
        return;
    QLVScreenDrawScene *scene = m_canvas->scene();
    const QImage picture = scene ? scene->renderImage() : QImage();
    emit emitExport(deleteSource, picture);
}

void QImageShowWgt::OnBtnCancel()
{
    loadImage(m_filePath);
}

void QImageShowWgt::OnBtnImageClip(bool b)
{
    if (b)
        QGASender::instance()->OnHistoryImageCrop();
}

// The frame window holding the viewer (the library dialog) lays itself out again, which gives
// the zoom bar the height of its mode.
void QImageShowWgt::OnShowSizeChange()
{
    if (auto *frame = dynamic_cast<QBaseDrawWidget *>(parentWidget()))
        frame->relayout();
}
