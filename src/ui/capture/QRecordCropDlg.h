// The full-screen area overlay. Selecting: the recording screen is dimmed, the window under the
// cursor is offered, a left drag spans a rectangle and crosshair lines follow the cursor. Frame:
// the movable, resizable capture frame. Recording: a dashed outline whose dashes travel
// clockwise around the recorded region and can flicker when a snapshot is taken.
#pragma once

#include "ui/capture/QVariableSizeWgt.h"

#include <QCursor>
#include <QTimer>

// The magnifier label of the region selectors: "(<width>x<height>)" of the selection (right -
// left + 1 by bottom - top + 1); empty for null.
QString selectionSizeText(const QRect *rect);

class QRecordCropDlg : public QVariableSizeWgt {
    Q_OBJECT
public:
    enum DragState { Hovering, Dragging, DragFinished };
    // The dash tile: 15 px of dash and 5 of gap, 2 px thick.
    static constexpr int kDashPeriod = 20;
    static constexpr int kDashLength = 15;
    static constexpr int kMarchInterval = 50;
    static constexpr int kFlickInterval = 100;
    static constexpr int kFlickSteps = 3;

    explicit QRecordCropDlg(QWidget *parent = nullptr);

    void setSelecting(bool on);
    bool isSelecting() const { return m_selecting; }
    void setSelectCursor(const QString &path);
    void setRecording(bool on);
    bool isRecording() const { return m_recording; }
    void setPaused(bool on);
    bool isPaused() const { return m_paused; }
    int dashOffset() const { return m_dashOffset; }
    bool flickVisible() const { return m_flickVisible; }
    QRect selection() const { return m_selection; }
    // Hands a press, release or move that a window floating over the overlay received to the
    // overlay's own handler; other events are ignored.
    void dispatchMouseEvent(QEvent *event);

    // Where each side of the outline starts in the dash pattern, given the top side's phase and
    // the sides' lengths in travel order: the pattern runs on across the corners.
    static QVector<int> sidePhases(int topPhase, const QVector<int> &sideLengths);

signals:
    void emitSelectAreaRect(const QRect &rect);
    void emitSelectingAreaRect(const QRect &rect);
    void emitCursorPos(const QPoint &pos);

public slots:
    void recordTimer();
    void OnFlick();
    void OnFlickChange();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void hoverWindow(const QPoint &global);
    // In a drag that has moved, the selection is the rectangle the two points span.
    void spanSelection();
    void paintSelecting(QPainter *painter);
    void paintSelection(QPainter *painter);
    void paintOutline(QPainter *painter);
    QRect outlineRect() const;
    QVector<QRect> outlineSides() const;
    // Repaints the outline alone while recording, else the whole window.
    void updateOutline();
    // Lets the pointer through everywhere the current mode paints nothing.
    void renewInputRegion();
    // What a selecting paint changes for this selection and crosshair position.
    QRegion selectingRegion(const QRect &selection, const QPoint &cursor) const;

    bool m_recording = false;
    bool m_paused = false;
    QTimer *m_marchTimer = nullptr;
    int m_dashOffset = kDashPeriod;
    QRect m_selection { QPoint(0, 0), QPoint(-1, -1) };
    bool m_selecting = false;
    int m_dragState = Hovering;
    QPoint m_pressPoint;
    QPoint m_currentPoint;
    QTimer *m_flickTimer = nullptr;
    int m_flickCount = kFlickSteps;
    bool m_flickVisible = true;
    QCursor m_selectCursor { Qt::CrossCursor };
    QVector<QRect> m_inputRegion;
    QPoint m_paintedCursor; // where the last selecting paint drew the crosshair
};
