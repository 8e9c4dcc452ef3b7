// The webcam picture that screen recordings carry over their frames: placed, sized, mirrored and
// turned as the camera settings say, in a rectangle or the circle inscribed in it.
#pragma once

#include <QImage>
#include <QRect>

class CameraSetting;

// The shapes of the picture (eShape).
enum WebcamShape { WebcamRectangle = 0, WebcamCircle = 1 };

// How the webcam picture looks over a screen recording, from the camera settings.
struct WebcamOverlayLook {
    bool flipH = false;
    bool flipV = false;
    int angle = 0; // degrees
    int shape = WebcamRectangle;
    double scaleW = 0.25; // factors of the frame's size
    double scaleH = 0.25;
};
WebcamOverlayLook overlayLook(const CameraSetting &camera);

// The frame as it is laid over a recording: its width and height scaleW and scaleH of the
// frame's, each truncated. A frame turned by a quarter (angle 90 or 270) is mirrored, turned and
// cut to that aspect before it is fitted; at any other angle it is stretched, mirrored and turned.
// Premultiplied when it carries alpha, cut round for the circle. Null for other shapes, an empty
// size or a null frame. Safe on any thread.
QImage webcamOverlayPicture(const QImage &frame, const WebcamOverlayLook &look);

// Draws the webcam frame into the image at dOverlayLeft and dOverlayTop of the image's size
// (truncated). A picture the overlay worker already made from the frame is drawn as it is when
// its size still fits the settings; otherwise the frame is made into one here.
void drawWebcamPicture(QImage &image, const QImage &frame, const CameraSetting &camera, const QImage &prepared = {});

// The square, centred in a picture of that size, whose inscribed circle is the round webcam
// picture: side min(width, height), its corner at half the spare width and height rounded down.
QRect webcamCircleSquare(const QSize &size);
// The picture with everything outside that circle painted over, antialiased: black for the
// thumbnail and the recording's mask, transparent (32-bit with alpha) for snapshots.
QImage blackenOutsideCircle(const QImage &picture);
QImage clearOutsideCircle(const QImage &picture);
