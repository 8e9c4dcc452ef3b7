// The concrete editor controller between the drawing tool box and the scene: it keeps the
// drawing properties, turns them into the style of new items, loads them from a selected item
// and writes changes back into it.
#pragma once

#include "screenshot/QLVScreenDrawProEditorCtrl.h"

#include <QColor>
#include <QMetaType>

struct ScreenDrawPro {
    int widthLevel = 1;
    int itemType = ScreenDrawItemType::None;
    QColor color = QColor(255, 0, 0, 255);
    int penWidth = 0;
    bool showWidth = true;
    bool showColor = true;
    bool showFontSize = true;
    int fontSize = 13;
};
Q_DECLARE_METATYPE(ScreenDrawPro)

class QScreenToolBoxCtr : public QLVScreenDrawProEditorCtrl {
    Q_OBJECT
public:
    explicit QScreenToolBoxCtr(QObject *parent = nullptr);

    ScreenDrawPro drawPro() const { return m_pro; }
    void setColor(const QColor &color) { m_pro.color = color; }
    void setWidthLevel(int level);
    void setFontSize(int size) { m_pro.fontSize = size; }

    static int widthForLevel(int level, int type);
    static int levelForWidth(int width, int type);
    static void styleFromPro(QLVScreenShotStyleInfo &style, const ScreenDrawPro &pro, int type);

    void styleForType(QLVScreenShotStyleInfo &style, int type) override;
    void reset() override;
    void applyProToItem(const ScreenDrawPro &pro, QGraphicsItem *item);
    void adoptPro(QGraphicsItem *item, const ScreenDrawPro &pro);

public slots:
    void OnSelectShapeChanged(int type);
    void setCurSelectItme(QGraphicsItem *item) override;
    void onRefreshItemData() override;

signals:
    void emitRefreshProUI(ScreenDrawPro pro);

private:
    static void setShowFlags(ScreenDrawPro &pro, int type);

    ScreenDrawPro m_pro;
};
