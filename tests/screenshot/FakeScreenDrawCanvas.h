// A canvas for a scene shown nowhere: it keeps every cursor the scene asks it to show.
#pragma once

#include "screenshot/IScreenDrawCanvas.h"

#include <QCursor>
#include <QList>

class FakeScreenDrawCanvas : public IScreenDrawCanvas {
public:
    void showCanvasCursor(const QCursor &cursor) override { shapes.append(cursor.shape()); }

    QList<Qt::CursorShape> shapes;
};
