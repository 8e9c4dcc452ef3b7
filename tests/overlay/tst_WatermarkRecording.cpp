// A watermark made in the dialog by xdotool lands in a recording: an opaque red picture at its
// first size in the centre and a 72-point text at the bottom right, recorded over a window of
// one colour and read back from the file by ffmpeg.
#include "app/base/AppPaths.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "format/CurrentFormatParams.h"
#include "overlay/ui/QGestureEditWindow.h"
#include "overlay/ui/QImageWatermarkWgt.h"
#include "overlay/ui/QTextWatermarkWgt.h"
#include "overlay/ui/QWatermarkDlgEx.h"
#include "record/QRecordObject.h"
#include "record/base/CurrentRecordScreen.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVTextEdit.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QtTest>

namespace {

// Screen rectangle that is recorded. A frame pixel is the screen position minus (100, 100), and
// the expected sizes and positions below are worked out for 640 x 480, so they change with it.
const QRect kArea(100, 100, 640, 480);
// Must match neither isRed nor isDark. Within isPanel's tolerance its red stays below 56 and its
// blue above 144, so no pixel can count as both background and watermark.
const QColor kPanel(40, 90, 160);

// Plain backdrop for the recording. Bypassing the window manager keeps it from being decorated or
// moved, so it covers exactly the geometry it is given.
class Panel : public QWidget {
public:
    Panel()
        : QWidget(nullptr, Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint)
    {
        // Qt need not clear the background first, because paintEvent fills the whole rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override { QPainter(this).fillRect(rect(), kPanel); }
};

QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

bool isRed(QRgb p)
{
    // Wide limits, because lossy video coding shifts the pure red (255, 0, 0) of the picture.
    return qRed(p) > 190 && qGreen(p) < 70 && qBlue(p) < 70;
}

bool isPanel(QRgb p)
{
    return qAbs(qRed(p) - kPanel.red()) < 16 && qAbs(qGreen(p) - kPanel.green()) < 16
        && qAbs(qBlue(p) - kPanel.blue()) < 16;
}

bool isDark(QRgb p)
{
    // The brightest channel decides, so glyph edges blended with the panel colour drop out and
    // only the solid strokes count.
    return qMax(qRed(p), qMax(qGreen(p), qBlue(p))) < 40;
}

// Smallest rectangle around the pixels that pass the test; empty if none does. Matches at (3, 4)
// and (10, 6) give left 3, top 4, width 8, height 3. A single stray match stretches it, so a check
// of the box also covers the rest of the region. The region must lie inside the frame.
QRect boundsOf(const QImage &frame, const QRect &region, bool (*test)(QRgb))
{
    QRect bounds;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            if (test(frame.pixel(x, y)))
                bounds |= QRect(x, y, 1, 1);
    return bounds;
}

} // namespace

class TestWatermarkRecording : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the test functions as well.
        SKIP_WITHOUT_DISPLAY();
        for (const char *tool : { "xdotool", "xwininfo", "ffmpeg" })
            if (!testsupport::toolExists(QLatin1String(tool)))
                QSKIP("needs xdotool, xwininfo and ffmpeg");
        QVERIFY(m_dir.isValid());
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        auto *project = new QProjectSetting;
        project->setDefaults();
        CSettingHolder::instance()->setProjectSetting(project);
        // A pointer drawn into the frames could add dark pixels and stretch the text's box.
        project->mouse.bShow = false;
        project->record.posRec = kArea.topLeft();
        project->record.szRec = kArea.size();
        project->record.bSystemAudio = false;
        project->record.bMicAudio = false;
        project->eRecordMode = RecordModeScreen;
        QString name;
        QRect screen;
        locateScreenAt(QPoint(0, 0), name, screen);
        setCurrentRecordScreenName(name);
        // QRect's right and bottom are inclusive: a screen 1920 wide starting at 0 passes 1919.
        setCurrentRecordScreenRect(screen.left(), screen.top(), screen.right(), screen.bottom());

        createFormatSettingGlobals();
        CurrentFormatParams *format = videoFormatParams();
        format->format = "MP4";
        format->suffix = "mp4";
        format->videoCodec = "H264";
        format->videoCodecId = NXC_CODEC_H264;
        format->fps = 30;
        format->scale = 1;
        format->quality = 90;
        setCurrentOutputFormat(format);
    }

    void cleanupTestCase() { releaseFormatSettingGlobals(); }

    void watermarkMadeInTheDialogIsRecorded()
    {
        QImage red(200, 100, QImage::Format_RGB32);
        red.fill(Qt::red);
        const QString picture = m_dir.filePath(QStringLiteral("red.png"));
        QVERIFY(red.save(picture));

        {
            // The inner scope destroys the dialog before recording starts, so it cannot cover the
            // area.
            QWatermarkDlgEx dlg;
            // open() returns at once, unlike exec(), so the test can go on to drive the dialog.
            dlg.open();
            QVERIFY(desktop::waitForShown(&dlg));
            QVERIFY(desktop::waitForShown(dlg.editWindow()));
            QTextWatermarkWgt *text = dlg.m_wgtTextWMParams;
            QVERIFY(desktop::click(desktop::centreOnScreen(text->m_teText)));
            QVERIFY(desktop::typeText(QStringLiteral("Hi")));
            QVERIFY(desktop::click(desktop::centreOnScreen(text->m_cmbSize->lineEdit())));
            // Selecting everything first makes the typed 72 replace the size already there instead
            // of adding to it.
            QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+a")));
            QVERIFY(desktop::typeText(QStringLiteral("72")));
            QVERIFY(desktop::pressKeys(QStringLiteral("Return")));
            QTRY_COMPARE(QTextWatermarkWgt::currentFontSize(*text->textSetting()), 72);

            QImageWatermarkWgt *image = dlg.m_wgtImgWMParams;
            QVERIFY(desktop::click(desktop::centreOnScreen(dlg.m_btnImage)));
            QTRY_VERIFY(image->isVisible());
            bool answered = false;
            QObject answering; // the answer is given only while these locals live
            // Set up before the click, since that click is what brings up the file dialog.
            desktop::answerFileDialog(&answering, picture, &answered);
            QVERIFY(desktop::click(desktop::centreOnScreen(image->m_btnImage)));
            QTRY_VERIFY_WITH_TIMEOUT(answered, testsupport::kDesktopAnswerMs);
            QTRY_COMPARE(image->imageSetting()->strImagePath, picture);
            // 200 x 100 fitted into the 412 x 309 canvas of a 640 x 480 area: 412 wide, half of
            // that is more than the picture, so the first size is the largest, 50 %.
            QCOMPARE(image->imageSetting()->dScale, 50.0);
            QVERIFY(desktop::click(desktop::centreOnScreen(dlg.m_btnOK)));
            QTRY_COMPARE(dlg.result(), int(QDialog::Accepted));
        }
        QCOMPARE(settings()->imageWatermark.strImagePath, picture);
        QCOMPARE(settings()->textWatermark.strText, QStringLiteral("Hi"));

        Panel panel;
        // Reaches 20 pixels past the area on each side, so the recorded edges show only the panel.
        panel.setGeometry(kArea.adjusted(-20, -20, 20, 20));
        panel.show();
        QVERIFY(desktop::waitForPainted(&panel));
        // Reads the real screen, since a painted widget may not be visible there yet.
        QVERIFY(QTest::qWaitFor([&] { return isPanel(desktop::screenPixel(kArea.topLeft() + QPoint(5, 5)).rgb()); },
            testsupport::kDesktopAnswerMs));

        const QString output = m_dir.filePath(QStringLiteral("watermarked.mp4"));
        QRecordObject object;
        object.setRecordMode(RecordModeScreen);
        object.setupWindowFilter();
        QVERIFY(object.startRecord(output, 100, true));
        // Recording must run past the 0.7 seconds at which the still is taken.
        QVERIFY(QTest::qWaitFor(
            [&] { return nxc_recorder_get_time(object.recorder()) >= 1000000; }, testsupport::kDesktopAnswerMs));
        object.stopRecord();

        const QString still = m_dir.filePath(QStringLiteral("frame.png"));
        // PNG is lossless, so colour errors in the still come from the recording and its decoding.
        testsupport::runTool(
            "ffmpeg", { "-nostdin", "-v", "error", "-y", "-ss", "0.7", "-i", output, "-frames:v", "1", still });
        const QImage frame(still);
        // A still that could not be read has size 0 x 0 and ends the test here, before fixed
        // coordinates are read.
        QCOMPARE(frame.size(), kArea.size());
        // Saved ahead of the pixel checks, so both pictures are there to look at when one fails.
        desktop::saveScreenshot(kArea, desktop::artifactFolder(QStringLiteral("watermark")) + "/screen.png");
        frame.save(desktop::artifactFolder(QStringLiteral("watermark")) + "/recorded.png");

        // Recording scale 640 / 412: the 100 x 50 preview picture becomes 155 x 78, centred.
        const QRect block = boundsOf(frame, frame.rect(), isRed);
        QVERIFY2(qAbs(block.width() - 155) <= 2 && qAbs(block.height() - 78) <= 2,
            qPrintable(QStringLiteral("%1x%2").arg(block.width()).arg(block.height())));
        // Integer rounding alone uses part of the tolerance: a 155 x 78 block at (242, 201) has
        // its QRect centre at (319, 239), a distance of 2.
        QVERIFY2((block.center() - QPoint(320, 240)).manhattanLength() <= 3,
            qPrintable(QStringLiteral("%1,%2").arg(block.center().x()).arg(block.center().y())));
        // The bounding box would be the same for a hollow shape; this shows the middle is filled.
        QVERIFY(isRed(frame.pixel(320, 240)));

        // The black text in the bottom-right box, nowhere else.
        const QRect textBox = boundsOf(frame, frame.rect(), isDark);
        QVERIFY(!textBox.isEmpty());
        // 39 is half the picture's height of 78, so the text must start right of the middle and
        // below the picture. Dark pixels elsewhere would pull left or top back and fail this.
        QVERIFY2(textBox.left() > 320 && textBox.top() > 240 + 39,
            qPrintable(QStringLiteral("%1,%2").arg(textBox.left()).arg(textBox.top())));
        // The text must also reach within 80 pixels of the right and bottom edges.
        QVERIFY(textBox.right() >= 560 && textBox.bottom() >= 400);

        // The window's colour elsewhere.
        for (const QPoint &p : { QPoint(20, 20), QPoint(620, 20), QPoint(20, 460), QPoint(320, 100), QPoint(100, 240) })
            QVERIFY2(isPanel(frame.pixel(p)), qPrintable(QColor(frame.pixel(p)).name()));
    }

private:
    // Holds the picture, the recording and the still, and is deleted with the test object.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestWatermarkRecording)
#include "tst_WatermarkRecording.moc"
