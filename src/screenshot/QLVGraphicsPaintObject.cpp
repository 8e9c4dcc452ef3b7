/*
 * Hands out annotation ids and gives access to an annotation through a plain QGraphicsItem
 * pointer. The type number selects the class to cast to, so it must match the object's real class.
 */
#include "screenshot/QLVGraphicsPaintObject.h"

#include "screenshot/QLVBaseGraphicsItem.h"
#include "screenshot/QLVGraphicsTextItem.h"

#include <QDateTime>
#include <algorithm>
#include <atomic>

Q_LOGGING_CATEGORY(lcScreenDraw, "vidorra.screenshot", QtInfoMsg)

qint64 newAnnotationItemId()
{
    static std::atomic<qint64> last { 0 };
    const qint64 now = QDateTime::currentDateTime().toMSecsSinceEpoch();
    qint64 previous = last.load();
    qint64 id = 0;
    do {
        // With the last id 1000, a clock at 1000 or set back to 900 gives 1001. If another thread
        // gets in first, the failed exchange reloads previous and the id is computed again.
        id = std::max(now, previous + 1);
    } while (!last.compare_exchange_weak(previous, id));
    return id;
}

QLVGraphicsPaintObject *paintObjectOf(QGraphicsItem *item)
{
    if (!item || !ScreenDrawItemType::isAnnotation(item->type()))
        return nullptr;
    // The interface is a second base class at another address, so the cast must go through the
    // concrete class.
    if (item->type() == ScreenDrawItemType::Text)
        return static_cast<QLVGraphicsTextItem *>(item);
    return static_cast<QLVBaseGraphicsItem *>(item);
}

qint64 annotationItemId(const QGraphicsItem *item)
{
    if (!item || !ScreenDrawItemType::isAnnotation(item->type()))
        return 0;
    if (item->type() == ScreenDrawItemType::Text)
        return static_cast<const QLVGraphicsTextItem *>(item)->itemId();
    return static_cast<const QLVBaseGraphicsItem *>(item)->itemId();
}

void saveAnnotationState(const QGraphicsItem *item, GraphicsItemState &state)
{
    // For other items the state is left untouched.
    if (!item || !ScreenDrawItemType::isAnnotation(item->type()))
        return;
    if (item->type() == ScreenDrawItemType::Text)
        static_cast<const QLVGraphicsTextItem *>(item)->saveState(state);
    else
        static_cast<const QLVBaseGraphicsItem *>(item)->saveState(state);
}
