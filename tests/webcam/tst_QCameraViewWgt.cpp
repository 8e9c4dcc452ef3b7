// The webcam picture widget: the notice before a picture and after a clear, the transformed
// frames that follow the widget's size and the mirror and turn settings, and the settings
// background whose transparent corners stay transparent.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "app/base/AppPaths.h"
#include "webcam/QCameraViewWgt.h"

namespace {

// Left half red, right half blue, with a green band along the top: every mirror and quarter
// turn puts a different colour in each corner.
QImage asymmetricFrame(int width, int height)
{
    QImage frame(width, height, QImage::Format_RGB32);
    QPainter painter(&frame);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    painter.fillRect(0, 0, width, height / 8, Qt::green);
    return frame;
}

bool near(const QColor &a, const QColor &b, int tolerance = 40)
{
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
        && qAbs(a.blue() - b.blue()) <= tolerance;
}

// Pushes one frame and waits for the thread's picture to arrive.
bool transformedOnce(QCameraViewWgt &view, const QImage &frame)
{
    view.pushFrame(QImage()); // clears the last picture, so the wait sees the new one
    view.pushFrame(frame);
    QElapsedTimer clock;
    clock.start();
    while (!view.hasFrame() && clock.elapsed() < testsupport::kDesktopAnswerMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return view.hasFrame();
}

} // namespace

class tst_QCameraViewWgt : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void noticeBeforeAPictureAndAfterAClear();
    void resizingChangesTheTransformedSize();
    void mirrorAndTurnReachTheNextFrame_data();
    void mirrorAndTurnReachTheNextFrame();
    void settingsBackgroundKeepsTransparentCorners();
    void galleryCameraView();
};

void tst_QCameraViewWgt::initTestCase()
{
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    QVERIFY(!QImage(resourcePath("/image/CameraPreviewWgt/icon_no_camera.png")).isNull());
}

void tst_QCameraViewWgt::noticeBeforeAPictureAndAfterAClear()
{
    QCameraViewWgt view;
    view.resize(320, 240);
    view.show();
    QVERIFY(!view.hasFrame());
    const QImage icon(resourcePath("/image/CameraPreviewWgt/icon_no_camera.png"));
    const QRect iconRect((320 - icon.width()) / 2, (240 - icon.height() - 40) / 2, icon.width(), icon.height());
    auto showsNotice = [&] {
        const QImage shot = view.grab().toImage();
        int iconInk = 0;
        for (int y = iconRect.top(); y <= iconRect.bottom(); ++y)
            for (int x = iconRect.left(); x <= iconRect.right(); ++x)
                iconInk += qGray(shot.pixel(x, y)) > 60;
        int textInk = 0; // grey 153 letters in the band under the icon
        for (int y = iconRect.bottom() + 2; y < iconRect.bottom() + 41; ++y)
            for (int x = 0; x < 320; ++x)
                textInk += qGray(shot.pixel(x, y)) > 100;
        return iconInk > 20 && textInk > 20 && qGray(shot.pixel(5, 5)) < 10;
    };
    QVERIFY(showsNotice());

    QVERIFY(transformedOnce(view, asymmetricFrame(640, 480)));
    QVERIFY(!showsNotice());
    view.setFrame(nullptr);
    QVERIFY(!view.hasFrame());
    QVERIFY(showsNotice());
}

void tst_QCameraViewWgt::resizingChangesTheTransformedSize()
{
    QCameraViewWgt view;
    view.resize(320, 240);
    view.show();
    QVERIFY(transformedOnce(view, asymmetricFrame(640, 480)));
    QCOMPARE(view.frame().size(), QSize(320, 240));
    view.resize(160, 90);
    QVERIFY(transformedOnce(view, asymmetricFrame(640, 480)));
    QCOMPARE(view.frame().size(), QSize(120, 90)); // 4:3 fitted into 160 x 90
}

void tst_QCameraViewWgt::mirrorAndTurnReachTheNextFrame_data()
{
    QTest::addColumn<bool>("flipH");
    QTest::addColumn<int>("angle");
    QTest::addColumn<QColor>("left");
    QTest::addColumn<QColor>("right");
    QTest::newRow("straight") << false << 0 << QColor(Qt::red) << QColor(Qt::blue);
    QTest::newRow("mirrored") << true << 0 << QColor(Qt::blue) << QColor(Qt::red);
    QTest::newRow("half turn") << false << 180 << QColor(Qt::blue) << QColor(Qt::red);
    // A quarter turn clockwise brings the green top band to the right edge and the red half up.
    QTest::newRow("quarter turn") << false << 90 << QColor(Qt::red) << QColor(Qt::green);
}

void tst_QCameraViewWgt::mirrorAndTurnReachTheNextFrame()
{
    QFETCH(bool, flipH);
    QFETCH(int, angle);
    QFETCH(QColor, left);
    QFETCH(QColor, right);
    QCameraViewWgt view;
    view.resize(320, 240);
    view.show();
    view.setMirror(flipH, false);
    view.setRotation(angle);
    QVERIFY(transformedOnce(view, asymmetricFrame(640, 480)));
    const QImage &frame = view.frame();
    const int y = frame.height() / 4; // below the green band of the upright picture
    QVERIFY2(near(frame.pixelColor(2, y), left), qPrintable(frame.pixelColor(2, y).name()));
    QVERIFY2(
        near(frame.pixelColor(frame.width() - 3, y), right), qPrintable(frame.pixelColor(frame.width() - 3, y).name()));
}

void tst_QCameraViewWgt::settingsBackgroundKeepsTransparentCorners()
{
    const QImage background(resourcePath("/image/SettingDlg/bg_mouse.png"));
    QVERIFY(!background.isNull());
    QCOMPARE(qAlpha(background.pixel(0, 0)), 0); // the generated panel has round corners
    QImage canvas(200, 150, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    paintCameraPicture(painter, canvas.rect(), asymmetricFrame(640, 480), background);
    painter.end();
    QCOMPARE(qAlpha(canvas.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(canvas.pixel(199, 149)), 0);
    QVERIFY(near(canvas.pixelColor(40, 75), Qt::red));
    QVERIFY(near(canvas.pixelColor(160, 75), Qt::blue));
    QCOMPARE(canvas.pixelColor(100, 75).alpha(), 255);

    // Through the widget: a picture with the background on still shows clear corners.
    QCameraViewWgt view;
    view.setBackgroundColor(Qt::transparent);
    view.setSettingsBackground(true);
    view.resize(200, 150);
    view.show();
    QVERIFY(transformedOnce(view, asymmetricFrame(640, 480)));
    QImage shot(view.size(), QImage::Format_ARGB32_Premultiplied);
    shot.fill(Qt::transparent);
    view.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(qAlpha(shot.pixel(0, 0)), 0);
    QVERIFY(near(shot.pixelColor(40, 75), Qt::red));
}

void tst_QCameraViewWgt::galleryCameraView()
{
    SKIP_UNLESS_NAMED();
    const QString folder = desktop::artifactFolder("webcam");
    QCameraViewWgt notice;
    notice.resize(320, 180);
    notice.show();
    QVERIFY(notice.grab().save(folder + "/camera-view-notice.png"));
    QCameraViewWgt picture;
    picture.resize(320, 180);
    picture.setShape(1);
    picture.show();
    QVERIFY(transformedOnce(picture, asymmetricFrame(640, 360)));
    QVERIFY(picture.grab().save(folder + "/camera-view-round.png"));
    qInfo("gallery saved in %s", qPrintable(folder));
}

QTEST_MAIN(tst_QCameraViewWgt)
#include "tst_QCameraViewWgt.moc"
