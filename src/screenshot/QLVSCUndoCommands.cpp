/*
 * Reverses annotation edits from saved item states: a creation is undone by removing the item, a
 * deletion by rebuilding it, a change by writing the old state back into the living item, and a
 * clear by rebuilding the whole list. The removal and restore methods of the draw scene push no
 * records themselves, so the undo stack stays as it is while they run.
 */
#include "screenshot/QLVSCUndoCommands.h"

#include "screenshot/QLVBaseGraphicsItem.h"
#include "screenshot/QLVGraphicsTextItem.h"
#include "screenshot/QLVScreenDrawScene.h"

QLVSCBaseUndoCommand::~QLVSCBaseUndoCommand() = default;

// Walks the scene's items and stops at the first match. A null scene or an unknown id gives null.
QGraphicsItem *QLVSCBaseUndoCommand::findItem(QGraphicsScene *scene, const GraphicsItemState &state)
{
    if (!scene)
        return nullptr;
    for (QGraphicsItem *item : scene->items()) {
        if (ScreenDrawItemType::isAnnotation(item->type()) && annotationItemId(item) == state.id)
            return item;
    }
    return nullptr;
}

QLVSCItemCreateCommand::QLVSCItemCreateCommand(
    QGraphicsScene *scene, const GraphicsItemState &state, QUndoCommand *parent)
    : QLVSCBaseUndoCommand(parent)
    , m_scene(scene)
    , m_state(state)
{
    setText(QStringLiteral("Create Item"));
}

void QLVSCItemCreateCommand::undo()
{
    auto *scene = qobject_cast<QLVScreenDrawScene *>(m_scene);
    if (!scene)
        return;
    if (QGraphicsItem *item = findItem(scene, m_state))
        scene->removeDrawItem(item, true);
}

QLVSCItemRemoveCommand::QLVSCItemRemoveCommand(
    QGraphicsScene *scene, const GraphicsItemState &state, QUndoCommand *parent)
    : QLVSCBaseUndoCommand(parent)
    , m_scene(scene)
    , m_state(state)
{
    setText(QStringLiteral("Delete Item"));
}

void QLVSCItemRemoveCommand::undo()
{
    auto *scene = qobject_cast<QLVScreenDrawScene *>(m_scene);
    // An item that already carries this id blocks the restore, because with two of them later
    // lookups would be ambiguous.
    if (!scene || findItem(scene, m_state))
        return;
    scene->restoreItem(m_state, true);
}

QLVSCItemChangeCommand::QLVSCItemChangeCommand(
    QGraphicsScene *scene, const GraphicsItemState &oldState, const GraphicsItemState &newState, QUndoCommand *parent)
    : QLVSCBaseUndoCommand(parent)
    , m_scene(scene)
    , m_oldState(oldState)
    , m_newState(newState)
{
    setText(QStringLiteral("Item change"));
}

void QLVSCItemChangeCommand::undo()
{
    QGraphicsItem *item = findItem(m_scene, m_oldState);
    if (!item)
        return;
    // Text items derive from a different base than the other annotations, so the type must pick
    // the cast before restoreState is called.
    if (item->type() == ScreenDrawItemType::Text)
        static_cast<QLVGraphicsTextItem *>(item)->restoreState(m_oldState);
    else
        static_cast<QLVBaseGraphicsItem *>(item)->restoreState(m_oldState);
}

QLVSCItemRemoveAllCommand::QLVSCItemRemoveAllCommand(
    QGraphicsScene *scene, const QList<GraphicsItemState> &states, QUndoCommand *parent)
    : QLVSCBaseUndoCommand(parent)
    , m_scene(scene)
    , m_states(states)
{
    setText(QStringLiteral("Remove All"));
}

void QLVSCItemRemoveAllCommand::undo()
{
    if (auto *scene = qobject_cast<QLVScreenDrawScene *>(m_scene))
        scene->restoreItems(m_states);
}
