// The undo record of a colour, line-width or font-size change made from the tool box while an
// item was selected. It lives beside the tool box, which applies the old style on undo.
#pragma once

#include "screenshot/QLVSCUndoCommands.h"
#include "screenshot/QScreenToolBoxCtr.h"

class QScreenToolBox;

class QLVSCStyleChangeCommand : public QLVSCBaseUndoCommand {
public:
    QLVSCStyleChangeCommand(QScreenToolBox *toolBox, QGraphicsScene *scene, qint64 itemId, const ScreenDrawPro &oldPro,
        const ScreenDrawPro &newPro, QUndoCommand *parent = nullptr);
    void undo() override;

private:
    QScreenToolBox *m_toolBox;
    ScreenDrawPro m_oldPro;
    ScreenDrawPro m_newPro;
    QGraphicsScene *m_scene;
    qint64 m_itemId;
};
