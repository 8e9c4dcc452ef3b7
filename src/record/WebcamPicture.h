// The webcam picture that screen recordings carry over their frames: placed, sized, mirrored and
// turned as the camera settings say, in a rectangle or the circle inscribed in it.
#pragma once

#include <QRect>

class CameraSetting;
class QImage;

// The shapes of the picture (eShape).
enum WebcamShape { WebcamRectangle = 0, WebcamCircle = 1 };

// Draws the webcam frame into the image. The target's left and top are dOverlayLeft and
// dOverlayTop of the image's size, its width and height dOverlayScaleW and dOverlayScaleH of the
// frame's, each truncated. A frame turned by a quarter (nAngle 90 or 270) is mirrored, turned and
// cut to the target's aspect before it is fitted; at any other angle it is stretched to the
// target, mirrored and turned. Other shapes, an empty target or a null frame draw nothing.
void drawWebcamPicture(QImage &image, const QImage &frame, const CameraSetting &camera);

// The square, centred in a picture of that size, whose inscribed circle is the round webcam
// picture: side min(width, height), its corner at half the spare width and height rounded down.
QRect webcamCircleSquare(const QSize &size);
// The picture with everything outside that circle painted over, antialiased: black for the
// thumbnail and the recording's mask, transparent (32-bit with alpha) for snapshots.
QImage blackenOutsideCircle(const QImage &picture);
QImage clearOutsideCircle(const QImage &picture);
