// The webcam picture drawn over a grey frame without a display: where it lands, which way it
// faces after mirroring and turning, and the circle shape.
#include "config/CameraSetting.h"
#include "record/WebcamPicture.h"

#include <QImage>
#include <QPainter>
#include <QtTest>

#include <thread>

namespace {

const QColor kGrey(64, 64, 64);

// An 80 x 60 webcam frame: left half red, right half blue, with a green band along the top and a
// yellow one down the left edge, so both mirrorings, every turn and the cut of a quarter turn can
// be read off the result.
QImage webcamFrame()
{
    QImage frame(80, 60, QImage::Format_RGB32);
    frame.fill(Qt::blue);
    QPainter painter(&frame);
    painter.fillRect(0, 0, 40, 60, Qt::red);
    painter.fillRect(0, 0, 80, 10, Qt::green);
    painter.fillRect(0, 0, 8, 60, Qt::yellow);
    return frame;
}

// Names the colour of a pixel roughly: "red", "blue", "green", "grey" or its hex name.
QString colourAt(const QImage &image, const QPoint &point)
{
    const QColor pixel(image.pixel(point));
    if (pixel == kGrey)
        return "grey";
    if (pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60)
        return "red";
    if (pixel.blue() > 200 && pixel.red() < 60 && pixel.green() < 60)
        return "blue";
    if (pixel.green() > 200 && pixel.red() < 60 && pixel.blue() < 60)
        return "green";
    if (pixel.red() > 200 && pixel.green() > 200 && pixel.blue() < 60)
        return "yellow";
    return pixel.name();
}

CameraSetting placed(double left, double top, double scale)
{
    CameraSetting camera;
    camera.setDefaults();
    camera.bFlipH = false;
    camera.bFlipV = false;
    camera.nAngle = 0;
    camera.eShape = WebcamRectangle;
    camera.dOverlayLeft = left;
    camera.dOverlayTop = top;
    camera.dOverlayScaleW = scale;
    camera.dOverlayScaleH = scale;
    return camera;
}

using Probes = QVector<QPair<QPoint, QString>>;

} // namespace

Q_DECLARE_METATYPE(CameraSetting)

class tst_WebcamPicture : public QObject {
    Q_OBJECT

private slots:
    void picture_data();
    void picture();
    void nullFrameDrawsNothing();
};

void tst_WebcamPicture::picture_data()
{
    QTest::addColumn<CameraSetting>("camera");
    QTest::addColumn<Probes>("probes"); // points of the 200 x 200 frame and the colour found there

    // Left 0.5 and top 0.25 of 200 x 200, half of 80 x 60: the target is (100, 50) 40 x 30,
    // red left and blue right under a green band 5 px high.
    const CameraSetting plain = placed(0.5, 0.25, 0.5);
    QTest::newRow("placed and sized") << plain
                                      << Probes { { { 105, 65 }, "red" }, { { 135, 65 }, "blue" },
                                             { { 120, 51 }, "green" }, { { 99, 65 }, "grey" }, { { 140, 65 }, "grey" },
                                             { { 120, 49 }, "grey" }, { { 120, 80 }, "grey" } };
    // A new settings record shows the camera the way it delivers its rows: top down.
    CameraSetting outOfTheBox;
    outOfTheBox.setDefaults();
    outOfTheBox.dOverlayLeft = 0.5;
    outOfTheBox.dOverlayTop = 0.25;
    outOfTheBox.dOverlayScaleW = outOfTheBox.dOverlayScaleH = 0.5;
    QTest::newRow("out of the box") << outOfTheBox
                                    << Probes { { { 105, 65 }, "red" }, { { 135, 65 }, "blue" },
                                           { { 120, 51 }, "green" } };
    CameraSetting flipH = plain;
    flipH.bFlipH = true;
    QTest::newRow("mirrored left to right")
        << flipH << Probes { { { 105, 65 }, "blue" }, { { 135, 65 }, "red" }, { { 120, 51 }, "green" } };
    CameraSetting flipV = plain;
    flipV.bFlipV = true;
    QTest::newRow("mirrored top to bottom")
        << flipV << Probes { { { 105, 60 }, "red" }, { { 110, 51 }, "red" }, { { 120, 78 }, "green" } };
    CameraSetting half = plain;
    half.nAngle = 180;
    QTest::newRow("turned half way") << half
                                     << Probes { { { 105, 65 }, "blue" }, { { 135, 65 }, "red" },
                                            { { 120, 78 }, "green" } };

    // A quarter turn clockwise puts the left half on top and the green band at the right; the
    // turned 60 x 80 is cut to 60 x 45 in its middle (rows 17 to 62), which leaves out the yellow
    // band along its top, and is fitted into 40 x 30.
    CameraSetting quarter = plain;
    quarter.nAngle = 90;
    QTest::newRow("turned a quarter") << quarter
                                      << Probes { { { 110, 51 }, "red" }, { { 110, 55 }, "red" },
                                             { { 110, 75 }, "blue" }, { { 138, 55 }, "green" } };
    // Mirrored before the turn: the right half comes on top, the band stays at the right.
    CameraSetting quarterMirrored = quarter;
    quarterMirrored.bFlipH = true;
    QTest::newRow("mirrored, then turned a quarter")
        << quarterMirrored << Probes { { { 110, 55 }, "blue" }, { { 110, 75 }, "red" }, { { 138, 55 }, "green" } };

    // The circle inscribed in the 40 x 30 target: 30 across, centred, so the corners and the
    // sides beyond 5 px keep the grey.
    CameraSetting circle = plain;
    circle.eShape = WebcamCircle;
    QTest::newRow("circle") << circle
                            << Probes { { { 110, 65 }, "red" }, { { 130, 65 }, "blue" }, { { 101, 65 }, "grey" },
                                   { { 138, 65 }, "grey" }, { { 101, 51 }, "grey" }, { { 138, 78 }, "grey" } };

    CameraSetting unknown = plain;
    unknown.eShape = 2;
    QTest::newRow("unknown shape draws nothing") << unknown << Probes { { { 120, 65 }, "grey" } };
    QTest::newRow("empty target draws nothing") << placed(0.5, 0.25, 0.01) << Probes { { { 100, 50 }, "grey" } };
}

void tst_WebcamPicture::picture()
{
    QFETCH(CameraSetting, camera);
    QFETCH(Probes, probes);
    QImage image(200, 200, QImage::Format_RGB32);
    image.fill(kGrey);
    drawWebcamPicture(image, webcamFrame(), camera);
    for (const auto &probe : probes) {
        const QString found = colourAt(image, probe.first);
        QVERIFY2(found == probe.second,
            qPrintable(
                QString("(%1, %2): %3, not %4").arg(probe.first.x()).arg(probe.first.y()).arg(found, probe.second)));
    }

    // The overlay worker makes the picture ahead on its own thread; drawn as it is, it must give
    // the same frame. One made before the size changed is made again instead of drawn stretched.
    const QImage frame = webcamFrame();
    QImage prepared;
    std::thread([&] { prepared = webcamOverlayPicture(frame, overlayLook(camera)); }).join();
    CameraSetting before = camera;
    before.dOverlayScaleW = before.dOverlayScaleH = 0.3;
    const QImage stale = webcamOverlayPicture(frame, overlayLook(before));
    for (const QImage &ahead : { prepared, stale }) {
        QImage drawn(200, 200, QImage::Format_RGB32);
        drawn.fill(kGrey);
        drawWebcamPicture(drawn, frame, camera, ahead);
        QCOMPARE(drawn, image);
    }
}

void tst_WebcamPicture::nullFrameDrawsNothing()
{
    QImage image(50, 50, QImage::Format_RGB32);
    image.fill(kGrey);
    const QImage before = image;
    drawWebcamPicture(image, QImage(), placed(0, 0, 1));
    QCOMPARE(image, before);
}

QTEST_MAIN(tst_WebcamPicture)
#include "tst_WebcamPicture.moc"
