// Whether a frame may let the engine show the last picture again instead of making a new one,
// so that a still screen costs neither a grab nor a conversion. A picture is made of the screen's
// area, the pointer (cursor shape and position, highlight) and the effects drawn over them; it
// repeats only when none of them changed since the picture was made.
#pragma once

#include <QPoint>
#include <QRect>
#include <QtGlobal>

struct FrameInputs {
    QRect area; // the captured rectangle of the screen
    QPoint pointer; // where the cursor and its highlight are drawn
    quint32 cursorSerial = 0; // the shape drawn (the server numbers each cursor it shows)
    bool screenChanged = true; // something was drawn in the area
    bool moving = true; // a click effect or a webcam picture: no two pictures are alike
    bool pictureWanted = true; // a snapshot or the thumbnail waits for a new picture
};

class FrameReuse {
public:
    bool canRepeat(const FrameInputs &now) const;
    // The engine took a new picture made from these inputs.
    void made(const FrameInputs &inputs);
    // The engine's last picture is unknown (a new recording, a picture that was not taken).
    void forget() { m_known = false; }

private:
    bool m_known = false;
    FrameInputs m_last;
};
