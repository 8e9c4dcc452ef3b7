/*
 * Connects an item with its scene's cursors and undo stack. Everything goes through drawSceneOf,
 * which gives null for a null item, an item in no scene and a scene of another class.
 */
#include "screenshot/QLVAnnotationItem.h"

#include "screenshot/QLVSCUndoCommands.h"
#include "screenshot/QLVScreenDrawScene.h"

#include <QGraphicsItem>
#include <QUndoStack>

QLVScreenDrawScene *drawSceneOf(const QGraphicsItem *item)
{
    return item ? qobject_cast<QLVScreenDrawScene *>(item->scene()) : nullptr;
}

QCursor drawCursorOf(const QGraphicsItem *item, QLVScreenDrawCursors::CursorShape shape)
{
    const QLVScreenDrawScene *scene = drawSceneOf(item);
    return screenDrawCursor(scene ? scene->drawSetting() : nullptr, shape);
}

void pushAnnotationChange(const QGraphicsItem *item, GraphicsItemState &oldState)
{
    GraphicsItemState newState;
    saveAnnotationState(item, newState);
    QLVScreenDrawScene *scene = drawSceneOf(item);
    // QUndoStack::push calls the command's redo at once, on an item already in the new state.
    if (scene && scene->undoStack())
        scene->undoStack()->push(new QLVSCItemChangeCommand(scene, oldState, newState));
    oldState = newState;
}
