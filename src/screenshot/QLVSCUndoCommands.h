// Undo records of the annotations, one per kind of edit. Each is pushed after its change was
// made, so the push's redo only marks it done; undo finds items again by id, never by pointer,
// because items are deleted and re-created.
#pragma once

#include "screenshot/QLVGraphicsPaintObject.h"

#include <QList>
#include <QUndoCommand>

class QGraphicsScene;

class QLVSCBaseUndoCommand : public QUndoCommand {
public:
    explicit QLVSCBaseUndoCommand(QUndoCommand *parent = nullptr)
        : QUndoCommand(parent)
    {
    }
    ~QLVSCBaseUndoCommand() override;

    void redo() override { m_done = true; }

    // The scene's annotation item with the state's id, or null.
    static QGraphicsItem *findItem(QGraphicsScene *scene, const GraphicsItemState &state);

protected:
    bool m_done = false;
};

class QLVSCItemCreateCommand : public QLVSCBaseUndoCommand {
public:
    QLVSCItemCreateCommand(QGraphicsScene *scene, const GraphicsItemState &state, QUndoCommand *parent = nullptr);
    void undo() override;

private:
    QGraphicsScene *m_scene;
    GraphicsItemState m_state;
};

class QLVSCItemRemoveCommand : public QLVSCBaseUndoCommand {
public:
    QLVSCItemRemoveCommand(QGraphicsScene *scene, const GraphicsItemState &state, QUndoCommand *parent = nullptr);
    void undo() override;

private:
    QGraphicsScene *m_scene;
    GraphicsItemState m_state;
};

class QLVSCItemChangeCommand : public QLVSCBaseUndoCommand {
public:
    QLVSCItemChangeCommand(QGraphicsScene *scene, const GraphicsItemState &oldState, const GraphicsItemState &newState,
        QUndoCommand *parent = nullptr);
    void undo() override;

private:
    QGraphicsScene *m_scene;
    GraphicsItemState m_oldState;
    GraphicsItemState m_newState;
};

class QLVSCItemRemoveAllCommand : public QLVSCBaseUndoCommand {
public:
    QLVSCItemRemoveAllCommand(
        QGraphicsScene *scene, const QList<GraphicsItemState> &states, QUndoCommand *parent = nullptr);
    void undo() override;

private:
    QGraphicsScene *m_scene;
    QList<GraphicsItemState> m_states;
};
