// Drawing on the screen during a recording: a desktop-sized canvas with no picture under it
// (the eraser clears pixels) whose finished strokes are inert, and the transparent windows that
// carry it: one lets the mouse through to the desktop, the other takes it while drawing is on.
#pragma once

#include "ui/frame/QLVFrameWindows.h"

#include <QDialog>

class QLVScreenDrawWidget;
class QScreenToolBox;
class QScreenToolBoxCtr;
class QUndoStack;

class QDrawScreenWgt : public QLVWidget {
    Q_OBJECT
public:
    explicit QDrawScreenWgt(QWidget *parent = nullptr);
    ~QDrawScreenWgt() override;

    void setToolBox(QScreenToolBox *toolBox);
    void initDrawWidget();
    void setDrawArea(const QRect &area);
    void clearSelection();
    QLVScreenDrawWidget *canvas() const { return m_canvas; }
    QScreenToolBoxCtr *controller() const { return m_controller; }
    QUndoStack *undoStack() const { return m_undoStack; }

public slots:
    void OnAddNewItem(int type);

signals:
    void emitAddNewEraser();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLVScreenDrawWidget *m_canvas;
    QScreenToolBoxCtr *m_controller;
    QUndoStack *m_undoStack;
};

class QDrawScreenDlg : public QDialog {
    Q_OBJECT
public:
    explicit QDrawScreenDlg(bool mouseTransparent, QWidget *parent = nullptr);

    void setContentWidget(QWidget *widget);
    QWidget *contentWidget() const { return m_content; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QWidget *m_content = nullptr;
};
