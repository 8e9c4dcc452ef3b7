/*
 * Remembers the item by id and looks it up when undoing, so the record holds no pointer to an item
 * that may be deleted and created again meanwhile.
 */
#include "screenshot/ui/QLVSCStyleChangeCommand.h"

#include "screenshot/ui/QScreenToolBox.h"

QLVSCStyleChangeCommand::QLVSCStyleChangeCommand(QScreenToolBox *toolBox, QGraphicsScene *scene, qint64 itemId,
    const ScreenDrawPro &oldPro, const ScreenDrawPro &newPro, QUndoCommand *parent)
    : QLVSCBaseUndoCommand(parent)
    , m_toolBox(toolBox)
    , m_oldPro(oldPro)
    , m_newPro(newPro)
    , m_scene(scene)
    , m_itemId(itemId)
{
}

void QLVSCStyleChangeCommand::undo()
{
    if (!m_scene || !m_toolBox)
        return;
    GraphicsItemState key;
    key.id = m_itemId;
    // When no item is found, undo changes nothing.
    if (QGraphicsItem *item = findItem(m_scene, key))
        m_toolBox->applyStyleUndo(item, m_oldPro);
}
