// Where a screen recording grabs: the area of the settings in device pixels, the windows left
// out of it, and the followed window's place as it moves.
#pragma once

#include <QList>
#include <QRect>
#include <QtGui/qwindowdefs.h>

class FrameSource;
class QWindowEnumerator;

class RecordCaptureArea {
public:
    enum Follow { Unmoved, Moved, Lost };

    RecordCaptureArea(FrameSource &source, QWindowEnumerator &windows);

    void setFilterWindows(const QList<WId> &exclude, const QList<WId> &include);
    void setExcludeOverlappingWindows(bool exclude) { m_excludeOwnOverlapping = exclude; }
    // Computes the area from the settings for the mode and hands it to the frame source.
    void compute(int mode);
    // False when the wanted exclusion cannot be in force.
    bool setupWindowFilter(int mode);
    QList<WId> exclusionList() const;
    // The area the recording started with; the same size at the place the last move left it.
    QRect startRect() const { return QRect(m_captureX, m_captureY, m_captureWidth, m_captureHeight); }
    QRect captureRect() const { return QRect(m_captureLeft, m_captureTop, m_captureWidth, m_captureHeight); }
    // Reads where the window is now into area (device pixels). Moved also gives its rectangle in
    // logical pixels relative to the recording screen, as the settings now keep it.
    Follow followWindow(WId window, QRect *area, QRect *moved);

private:
    FrameSource &m_source;
    QWindowEnumerator &m_windows;
    int m_captureX = 0;
    int m_captureY = 0;
    int m_captureWidth = 100;
    int m_captureHeight = 100;
    int m_captureLeft = 0;
    int m_captureTop = 0;
    int m_captureRight = -1;
    int m_captureBottom = -1;
    QList<WId> m_excludeWindows;
    QList<WId> m_includeWindows;
    bool m_excludeOwnOverlapping = false;
};
