// The editor controller through which a tool box drives the annotation scene: the current
// tool, the style of new items and the item being edited.
#pragma once

#include "screenshot/QLVGraphicsPaintObject.h"

#include <QObject>

class IScreenDrawCanvas;
class QGraphicsItem;

class QLVScreenDrawProEditorCtrl : public QObject {
    Q_OBJECT
public:
    explicit QLVScreenDrawProEditorCtrl(QObject *parent = nullptr);

    int currentType() const { return m_currentType; }
    QGraphicsItem *currentItem() const { return m_currentItem; }
    qint64 currentItemId() const { return annotationItemId(m_currentItem); }
    void setDrawWidget(IScreenDrawCanvas *canvas) { m_drawWidget = canvas; }
    IScreenDrawCanvas *drawWidget() const { return m_drawWidget; }

    // Fills the style of a new item of this type from the current properties.
    virtual void styleForType(QLVScreenShotStyleInfo &style, int type) = 0;
    virtual void reset();

public slots:
    virtual void setCurSelectItme(QGraphicsItem *item) = 0;
    virtual void onRefreshItemData() = 0;

signals:
    void emitOnBtnDelete();
    void emitOnBtnClearAll();
    void emitDrawEnable(bool enable);
    void emitDrawCountChange(int count);
    void emitHaveSelectItem(bool have);

protected:
    QGraphicsItem *m_currentItem = nullptr;
    int m_currentType = ScreenDrawItemType::None;
    IScreenDrawCanvas *m_drawWidget = nullptr;
};
