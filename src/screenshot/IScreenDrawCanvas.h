// What the annotation scene and its editor controller may ask of the canvas that shows the
// scene. The canvas is a widget (screenshot/ui); the model reaches it only through this, so it
// needs no widget, and a test can hand the scene a fake.
#pragma once

class QCursor;

class IScreenDrawCanvas {
public:
    virtual ~IScreenDrawCanvas() = default;

    // The pointer over the drawing surface: normal, outside the drawing area or drawing. The
    // scene calls it only when that changes.
    virtual void showCanvasCursor(const QCursor &cursor) = 0;
};
