#include "screenshot/ui/QLVScreenDrawWidget.h"

#include "screenshot/CScreenDrawSetting.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/ui/QLVScreenDrawView.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmapCache>
#include <QScreen>
#include <algorithm>

QLVScreenDrawWidget::QLVScreenDrawWidget(QWidget *parent)
    : QWidget(parent)
    , m_view(nullptr)
    , m_scene(nullptr)
    , m_setting(new CScreenDrawSetting)
{
    setAutoFillBackground(false);
    m_view = new QLVScreenDrawView(this);
    m_scene = new QLVScreenDrawScene(this);
    m_view->setScene(m_scene);
    m_scene->setDrawSetting(m_setting);
    m_scene->setCanvas(this);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scene->setItemIndexMethod(QGraphicsScene::NoIndex);
    m_view->show();
    reservePixmapCache();
    connect(m_view, &QLVScreenDrawView::emitViewScaleChange, m_scene, &QLVScreenDrawScene::onViewScaleChange);
}

// Every annotation keeps its picture in Qt's pixmap cache, so a repaint only copies it. Hundreds
// of annotations over a full screen need far more than Qt's default 10 MB; with too little room
// the pictures push each other out and every repaint draws every stroke again.
void QLVScreenDrawWidget::reservePixmapCache()
{
    const QSize screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->size() : QSize();
    const qreal ratio = qGuiApp->devicePixelRatio();
    const int screenKb = int(screen.width() * ratio * screen.height() * ratio * 4 / 1024);
    const int wantedKb = std::max(kMinPixmapCacheKb, kScreensOfPixmapCache * screenKb);
    if (QPixmapCache::cacheLimit() < wantedKb)
        QPixmapCache::setCacheLimit(wantedKb);
}

QLVScreenDrawWidget::~QLVScreenDrawWidget()
{
    // The scene goes by hand, before the drawing setting its items read; the view goes with the
    // widget.
    delete m_scene;
    delete m_setting;
}

void QLVScreenDrawWidget::setEditorCtrl(QLVScreenDrawProEditorCtrl *ctrl)
{
    m_scene->setEditorCtrl(ctrl);
}

void QLVScreenDrawWidget::showCanvasCursor(const QCursor &cursor)
{
    m_view->viewport()->setCursor(cursor);
}

void QLVScreenDrawWidget::refreshSize()
{
    const QRect area = rect();
    m_view->setGeometry(area);
    m_view->centerOn(QRectF(area).center());
    m_scene->setSceneRect(area);
}

void QLVScreenDrawWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    refreshSize();
}

// While drawing, a nearly invisible fill makes a translucent canvas take the mouse over the
// drawing area.
void QLVScreenDrawWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!m_scene->drawEnabled())
        return;
    QPainter painter(this);
    painter.fillRect(m_scene->pictureRect(), QColor(0, 0, 0, 1));
}

void QLVScreenDrawWidget::InitDrawWgt()
{
    m_scene->clearAllItem();
    m_scene->setDrawEnable(false);
    m_view->zoomToFit(true);
    m_view->viewport()->update();
}

void QLVScreenDrawWidget::OnDrawTypeChange(int id)
{
    m_scene->setCurrentTool(id);
}
