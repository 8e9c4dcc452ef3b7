// The frameless base windows: a panel or window (QLVWidget), a dialog (QLVDialog) and a main
// window (QLVMainWindow). Each joins a Qt widget class with the frame mixin and hands its
// events to the mixin after the Qt handler has run (the generic event handler asks the mixin
// first, which never consumes the event).
#pragma once

#include "ui/frame/QBaseDrawWidget.h"

#include <QDialog>
#include <QMainWindow>
#include <QMouseEvent>
#include <QWidget>

template <class QtBase> class QLVFrameWindow : public QtBase, public QBaseDrawWidget {
public:
    QLVFrameWindow(QWidget *parent, int kind)
        : QtBase(parent)
        , QBaseDrawWidget(this, kind)
    {
    }

    // The frame's own maximised flag: the Qt window state never changes.
    using QBaseDrawWidget::isMaximized;

protected:
    bool event(QEvent *e) override
    {
        onHoverMove(e);
        return QtBase::event(e);
    }
    void mousePressEvent(QMouseEvent *e) override
    {
        QtBase::mousePressEvent(e);
        beginDrag(e);
    }
    void mouseReleaseEvent(QMouseEvent *e) override
    {
        QtBase::mouseReleaseEvent(e);
        endDrag(e);
    }
    void mouseDoubleClickEvent(QMouseEvent *e) override
    {
        QtBase::mouseDoubleClickEvent(e);
        onDoubleClick(e);
    }
    void mouseMoveEvent(QMouseEvent *e) override
    {
        QtBase::mouseMoveEvent(e);
        onMouseMove(e);
    }
    void focusOutEvent(QFocusEvent *e) override
    {
        QtBase::focusOutEvent(e);
        clearPressed();
    }
    void paintEvent(QPaintEvent *e) override
    {
        QtBase::paintEvent(e);
        paintBackground();
    }
    void resizeEvent(QResizeEvent *e) override
    {
        QtBase::resizeEvent(e);
        updateFrameLayout();
    }
    void showEvent(QShowEvent *e) override
    {
        QtBase::showEvent(e);
        updateFrameLayout();
    }
};

class QLVWidget : public QLVFrameWindow<QWidget> {
    Q_OBJECT
public:
    explicit QLVWidget(QWidget *parent = nullptr);
};

class QLVDialog : public QLVFrameWindow<QDialog> {
    Q_OBJECT
public:
    explicit QLVDialog(QWidget *parent = nullptr);

public slots:
    int exec() override;
};

class QLVMainWindow : public QLVFrameWindow<QMainWindow> {
    Q_OBJECT
public:
    explicit QLVMainWindow(QWidget *parent = nullptr);
};

// The fade used when a window quits: opacity from 1 to 0 in 400 ms, then the window closes.
class QDialogColseAnimation : public QObject {
    Q_OBJECT
public:
    static void start(QWidget *window);

private:
    QDialogColseAnimation() = default;
};
