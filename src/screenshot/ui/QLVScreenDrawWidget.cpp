#include "screenshot/ui/QLVScreenDrawWidget.h"

#include "screenshot/CScreenDrawSetting.h"
#include "screenshot/QLVScreenDrawScene.h"
#include "screenshot/ui/QLVScreenDrawView.h"

#include <QPainter>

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
    connect(m_view, &QLVScreenDrawView::emitViewScaleChange, m_scene, &QLVScreenDrawScene::onViewScaleChange);
}

QLVScreenDrawWidget::~QLVScreenDrawWidget()
{
    delete m_scene;
    delete m_view;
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
