// The watermark dialog on the test desktop (openbox and a compositor), driven by xdotool: the
// overlay window lying exactly on the preview, typing a text and resizing it on the overlay with
// either button, pictures chosen through Qt's file dialog, OK, Cancel, Close, Escape, "Remove
// all" and the full-screen preview.
#include "app/base/AppPaths.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "overlay/QGestureSubject.h"
#include "overlay/QLVGOGestureManager.h"
#include "overlay/ui/QGestureEditWindow.h"
#include "overlay/ui/QImageWatermarkWgt.h"
#include "overlay/ui/QTextWatermarkWgt.h"
#include "overlay/ui/QWatermarkDlgEx.h"
#include "overlay/ui/QWatermarkViewWgt.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/controls/QLVTextEdit.h"
#include "ui/controls/QTipWidget.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// The holder is filled by initTestCase(), so this may be used from init() onwards but not earlier.
QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

// Where the preview should be on the screen: its place in the dialog, from where the X server
// has the dialog.
QRect previewOnScreen(QWatermarkDlgEx &dlg)
{
    const QPoint origin = desktop::xGeometry(&dlg).topLeft();
    return QRect(origin + QPoint(QWatermarkDlgEx::kPreviewLeft, QWatermarkDlgEx::kPreviewTop),
        QSize(QWatermarkDlgEx::kPreviewWidth, QWatermarkDlgEx::kPreviewHeight));
}

// Both rectangles are asked for anew on each poll, because the window manager moves the two
// windows in its own time and either may still be under way. Returns false if they do not meet
// within the timeout.
bool editWindowOnPreview(QWatermarkDlgEx &dlg, int timeoutMs = 5000)
{
    return QTest::qWaitFor([&] { return desktop::xGeometry(dlg.editWindow()) == previewOnScreen(dlg); }, timeoutMs);
}

bool showDialog(QWatermarkDlgEx &dlg)
{
    // open() returns at once, unlike exec(), so the test can go on driving the dialog from
    // outside.
    dlg.open();
    // The order matters: the preview's place on the screen can be compared only once both windows
    // are up. On failure the three rectangles are logged, which shows which window was in the
    // wrong place.
    if (desktop::waitForShown(&dlg) && desktop::waitForShown(dlg.editWindow()) && editWindowOnPreview(dlg))
        return true;
    qWarning() << "dialog" << desktop::xGeometry(&dlg) << "edit window" << desktop::xGeometry(dlg.editWindow())
               << "preview" << previewOnScreen(dlg);
    return false;
}

// A point of a text item (fractions of its rectangle) on the screen, through the overlay surface.
QPoint itemPointOnScreen(QWatermarkDlgEx &dlg, const GestureItem &item, double fx, double fy)
{
    // The result adds three parts: the overlay window's origin on the screen, the surface's place
    // in that window, and the pixel on the surface. With a surface 530 wide, an item at x 0.4 and
    // width 0.2 has its right edge at 0.6 x 530 = 318. Fractions above 1 give points beyond the
    // item, and its rotation is not taken into account.
    QLVGOGestureWidget *surface = dlg.editWindow()->gestureWidget();
    const double x = (item.x + item.width * fx) * surface->width();
    const double y = (item.y + item.height * fy) * surface->height();
    return desktop::xGeometry(dlg.editWindow()).topLeft() + surface->pos() + QPoint(qRound(x), qRound(y));
}

// The button is an X button number, 1 for left and 3 for right.
bool dragWith(int button, const QPoint &from, const QPoint &to)
{
    if (!desktop::movePointer(from) || !desktop::pressButton(button))
        return false;
    bool moved = true;
    const int steps = 12;
    // The way is cut into twelve moves, so the overlay sees a drag and not a single jump.
    // Multiplying before dividing keeps the steps even, and the last one, 12 / 12, lands exactly
    // on the target.
    for (int i = 1; i <= steps && moved; ++i)
        moved = desktop::movePointer(from + (to - from) * i / steps);
    // The release stands first in the condition so that it happens even after a failed move.
    // Otherwise the button would stay down on the desktop for the tests that follow.
    return desktop::releaseButton(button) && moved;
}

} // namespace

// Each test opens its own dialog over one shared host window. Two sets of records must be kept
// apart: those of the pages, from textSetting() and imageSetting(), show an edit while the dialog
// is open, whereas settings() holds the stored values, which an edit reaches through OK.
class TestWatermarkDlg : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so the tests themselves need not check
        // for the tools again.
        SKIP_WITHOUT_DISPLAY();
        if (!testsupport::toolExists(QStringLiteral("xdotool")) || !testsupport::toolExists(QStringLiteral("xwininfo")))
            QSKIP("needs xdotool and xwininfo");
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        // init() writes through settings() before each test, so the holder must have its project
        // setting by the end of this function.
        auto *setting = new QProjectSetting;
        setting->useDefaultPath();
        CSettingHolder::instance()->setProjectSetting(setting);
        QVERIFY(m_pictures.isValid());
        // The main screen the dialog belongs to: a window manager treats a parentless modal dialog
        // as modal for every window of the program, its own overlay included.
        m_host = std::make_unique<QWidget>();
        m_host->setWindowTitle(QStringLiteral("watermark test host"));
        m_host->setGeometry(40, 40, 300, 200);
        m_host->show();
        QVERIFY(desktop::waitForShown(m_host.get()));
    }

    // If the set-up was skipped, m_host is still null and the reset does nothing.
    void cleanupTestCase() { m_host.reset(); }

    void init()
    {
        QProjectSetting *s = settings();
        // The defaults and the background 0 are the values that the cancel test later expects to
        // find unchanged.
        s->textWatermark.setDefaults();
        s->imageWatermark.setDefaults();
        s->n_watermark_background = 0;
        s->eRecordMode = RecordModeScreen;
        // The preview canvas expected below has the shape of this size: 530 x 1080 / 1920 = 298.1,
        // so 530 x 298.
        s->record.szRec = QSize(1920, 1080);
    }

    void editWindowLiesOnThePreviewAndStaysThere()
    {
        QWatermarkDlgEx dlg(m_host.get());
        QVERIFY(showDialog(dlg));
        QCOMPARE(desktop::xGeometry(&dlg).size(), QSize(850, 620));
        // The window is 11 rows higher than the canvas. The surface therefore starts at row 5,
        // with 6 rows left below it.
        QCOMPARE(desktop::xGeometry(dlg.editWindow()).size(), QSize(530, 309));
        // The overlay's surface: the 530 x 298 canvas letterboxed in the window.
        QCOMPARE(dlg.editWindow()->gestureWidget()->geometry(), QRect(0, 5, 530, 298));

        const QRect before = desktop::xGeometry(&dlg);
        QVERIFY(desktop::xdotool({ QStringLiteral("windowmove"), QString::number(dlg.winId()),
            QString::number(before.x() + 97), QString::number(before.y() + 53) }));
        // Waiting for the dialog to leave its old place comes first. Without it the next check
        // could succeed at once on the old position, before the move had happened. Any change is
        // enough, as a window manager need not honour the exact coordinates.
        QVERIFY(QTest::qWaitFor(
            [&] { return desktop::xGeometry(&dlg).topLeft() != before.topLeft(); }, testsupport::kDesktopAnswerMs));
        QVERIFY2(editWindowOnPreview(dlg), "the edit window did not follow the dialog");

        // Escape on the overlay keeps the dialog open.
        QVERIFY(desktop::click(previewOnScreen(dlg).center() + QPoint(0, 100)));
        QTRY_VERIFY(dlg.editWindow()->isActiveWindow());
        QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
        QTest::qWait(0);
        QVERIFY(dlg.isVisible());
        // A dialog that is still open also reports Rejected, so it is the visibility that tells it
        // apart from a closed one.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(dlg.editWindow()->isVisible());
    }

    void typedTextIsResizedOnTheOverlayWithEitherButton()
    {
        QWatermarkDlgEx dlg(m_host.get());
        QVERIFY(showDialog(dlg));
        QTextWatermarkWgt *page = dlg.m_wgtTextWMParams;
        // This is a reference to the page's live record, so the waits below see each change
        // without fetching it again.
        WatermarkTextSetting &s = *page->textSetting();

        QVERIFY(desktop::click(desktop::centreOnScreen(page->m_teText)));
        QVERIFY(desktop::typeText(QStringLiteral("Hello")));
        // Keystrokes travel through the X server and arrive later, hence the retrying comparison.
        QTRY_COMPARE(s.strText, QStringLiteral("Hello"));
        // The text item became the overlay's current item.
        const QList<GestureData> &selected = dlg.editWindow()->gestureManager()->selectedItems();
        QCOMPARE(selected.size(), 1);
        QVERIFY(selected.first().textItem);

        // Either button resizes: each run starts from 36 points in the centre and doubles the item
        // by dragging its bottom-right handle to where the corner of a twice as large item lies.
        for (int button : { 1, 3 }) {
            QVERIFY(desktop::click(desktop::centreOnScreen(page->m_cmbSize->lineEdit())));
            // Selecting everything first makes the typed number replace the old one. This matters
            // in the second run, which finds the 72 left by the first.
            QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+a")));
            QVERIFY(desktop::typeText(QStringLiteral("36")));
            QVERIFY(desktop::pressKeys(QStringLiteral("Return")));
            // An entry of 36 gives a scale of 36 x 100 / 28 = 128.57 percent, the same both ways.
            QTRY_VERIFY(qAbs(s.dScaleX - 3600.0 / 28) < 1e-9);
            QCOMPARE(s.dScaleY, s.dScaleX);
            // Centring gives both runs the same start. The first drag leaves the text at a free
            // position with alignment -1, and the second run has to undo that.
            QVERIFY(desktop::click(desktop::centreOnScreen(page->m_wgtAlign->button(4))));
            QTRY_COMPARE(s.nAlign, 4);

            // The item is fetched after size and alignment have settled, since the drag's points
            // are computed from its rectangle.
            const GestureItem item = dlg.gestureSubject()->textItem();
            // The top-left corner stays fixed during this drag, so the fraction (2, 2) of the old
            // rectangle is the bottom-right corner of one twice as large.
            QVERIFY(dragWith(button, itemPointOnScreen(dlg, item, 1, 1), itemPointOnScreen(dlg, item, 2, 2)));
            // Waiting for the size box lets the drag's events arrive, so the record can then be
            // checked without further waits.
            QTRY_COMPARE(page->m_cmbSize->currentText(), QStringLiteral("72"));
            const double doubled = 2 * 3600.0 / 28;
            // The pointer moves in whole pixels, so the drag cannot hit 257.14 percent exactly;
            // one percent of deviation is allowed.
            QVERIFY2(qAbs(s.dScaleX / doubled - 1) < 0.01, qPrintable(QString::number(s.dScaleX)));
            QVERIFY2(qAbs(s.dScaleY / doubled - 1) < 0.01, qPrintable(QString::number(s.dScaleY)));
            QCOMPARE(s.nAlign, -1);
        }
        dlg.reject();
    }

    // What is typed shows light on the box's dark ground, whatever colour the watermark has.
    void typedTextIsReadableInItsBox()
    {
        QWatermarkDlgEx dlg(m_host.get());
        QVERIFY(showDialog(dlg));
        QTextWatermarkWgt *page = dlg.m_wgtTextWMParams;
        // This blue has a lightness of (200 + 20) / 2 = 110. Letters drawn in it would add nothing
        // to the count of pixels above 200, so the check below tells the box's own text colour
        // from the watermark's.
        page->textSetting()->colorText = QColor(20, 40, 200);
        QVERIFY(desktop::click(desktop::centreOnScreen(page->m_teText)));
        QVERIFY(desktop::typeText(QStringLiteral("HHHH")));
        QTRY_COMPARE(page->textSetting()->strText, QStringLiteral("HHHH"));
        // The widget is painted into an image and tested pixel by pixel; a match adds one, as true
        // converts to 1.
        auto count = [&](const std::function<bool(const QColor &)> &test) {
            const QImage face = page->m_teText->grab().toImage();
            int found = 0;
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    found += test(face.pixelColor(x, y));
            return found;
        };
        // More than 20 light pixels are asked for, so a few stray ones do not pass for four
        // letters. The box may be repainted late, hence the retry.
        QTRY_VERIFY(count([](const QColor &c) { return c.lightness() > 200; }) > 20);
        // No pixel may be nearly black, which also means that the box's dark ground itself has a
        // lightness of at least 12.
        QCOMPARE(count([](const QColor &c) { return c.lightness() < 12; }), 0);
        dlg.reject();
    }

    void picturesThroughTheFileDialog()
    {
        const QString wide = picture(QStringLiteral("wide.png"), QSize(1000, 500));
        const QString square = picture(QStringLiteral("square.png"), QSize(100, 100));
        const QString broken = m_pictures.filePath(QStringLiteral("broken.png"));
        // The name ends in .png but the content is text, so the file can be chosen and yet not be
        // loaded as an image.
        QVERIFY(testsupport::writeFile(broken, "this is no picture"));

        QWatermarkDlgEx dlg(m_host.get());
        QVERIFY(showDialog(dlg));
        QImageWatermarkWgt *page = dlg.m_wgtImgWMParams;
        WatermarkImageSetting &s = *page->imageSetting();
        // Two buttons share a name: dlg.m_btnImage brings the picture page into view, while
        // page->m_btnImage, used in choose(), opens the file dialog.
        QVERIFY(desktop::click(desktop::centreOnScreen(dlg.m_btnImage)));
        QTRY_VERIFY(page->isVisible());

        // Chooses one file and returns true only if the click worked, the file dialog was
        // answered, the overlay was hidden meanwhile and the file dialog is gone again.
        auto choose = [&](const QString &path) {
            // The overlay lies above every window: it must step aside while the dialog is up.
            bool answered = false;
            bool overlayShownMeanwhile = false;
            QWidget *overlay = dlg.editWindow();
            // Locals are destroyed in reverse order, so this object, declared after the flags,
            // goes before them, and no late answer can write to a flag that no longer exists.
            QObject answering; // the answer is given only while these locals live
            // The answer is prepared before the click, because the click is what brings up the
            // file dialog.
            desktop::answerFileDialog(&answering, path, &answered,
                [&overlayShownMeanwhile, overlay] { overlayShownMeanwhile = overlay && overlay->isVisible(); });
            const bool clicked = desktop::click(desktop::centreOnScreen(page->m_btnImage));
            return clicked && QTest::qWaitFor([&] { return answered; }, testsupport::kDesktopAnswerMs)
                && !overlayShownMeanwhile
                && QTest::qWaitFor(
                    [] {
                        // The watermark dialog is modal itself, so a modal widget may rightly
                        // remain. The wait is over once that widget is not a file dialog, which
                        // keeps the next call from meeting the old one.
                        return !QApplication::activeModalWidget()
                            || !qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                    },
                    testsupport::kDesktopAnswerMs);
        };
        QVERIFY(choose(wide));
        QTRY_COMPARE(s.strImagePath, wide);
        // Back in the dialog, the overlay is back on the preview.
        QVERIFY(editWindowOnPreview(dlg));
        QTRY_VERIFY(dlg.editWindow()->isVisible());
        // The first picture is scaled to fit: 26.5 percent of 1000 pixels is 265, half of the 530
        // pixel canvas.
        QCOMPARE(s.dScale, 26.5);
        QVERIFY(choose(square));
        QTRY_COMPARE(s.strImagePath, square);
        // Replacing a picture keeps the scale, although the new one is only 100 pixels wide.
        QCOMPARE(s.dScale, 26.5);
        // choose() succeeds here too, since the file dialog accepts the name. It is the record
        // that refuses the file and keeps the previous picture.
        QVERIFY(choose(broken));
        QCOMPARE(s.strImagePath, square);

        QVERIFY(desktop::click(desktop::centreOnScreen(page->m_btnDel)));
        QTRY_VERIFY(s.strImagePath.isEmpty());
        QVERIFY(choose(square));
        QTRY_COMPARE(s.strImagePath, square);
        // After a deletion the scale is chosen afresh, so the same square picture now gets 50 and
        // not the 26.5 it had as a replacement.
        QCOMPARE(s.dScale, 50.0);

        // "Remove all" empties both pages.
        dlg.m_wgtTextWMParams->m_teText->textEdit()->setPlainText(QStringLiteral("gone soon"));
        QVERIFY(desktop::click(desktop::centreOnScreen(dlg.m_btnRemove)));
        QTRY_VERIFY(s.strImagePath.isEmpty());
        QVERIFY(dlg.m_wgtTextWMParams->textSetting()->strText.isEmpty());
        QCOMPARE(page->m_btnImage->text(), QStringLiteral("Add image watermark"));
        QVERIFY(dlg.m_wgtTextWMParams->m_teText->textEdit()->toPlainText().isEmpty());
        // The stored path has been empty all along: none of the pictures chosen above reached the
        // settings, as OK was not pressed.
        QCOMPARE(settings()->imageWatermark.strImagePath, QString());
        dlg.reject();
    }

    void okStoresEverything()
    {
        QWatermarkDlgEx dlg(m_host.get());
        QVERIFY(showDialog(dlg));
        editSomething(dlg);
        QVERIFY(desktop::click(desktop::centreOnScreen(dlg.m_btnOK)));
        QTRY_COMPARE(dlg.result(), int(QDialog::Accepted));
        // The value 2 is what choosing the dark background in editSomething() stores.
        QCOMPARE(settings()->n_watermark_background, 2);
        QCOMPARE(settings()->textWatermark.strText, QStringLiteral("Kept"));
        // An opacity of 50 percent becomes 255 x 0.5 = 127.5, rounded to 128.
        QCOMPARE(settings()->textWatermark.setting.alpha, 128);
        QCOMPARE(settings()->imageWatermark.setting.angle, 90);
    }

    void cancelCloseAndEscapeChangeNothing_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close button") << "close";
        QTest::newRow("Escape") << "escape";
    }

    void cancelCloseAndEscapeChangeNothing()
    {
        QFETCH(QString, way);
        QWatermarkDlgEx dlg(m_host.get());
        QVERIFY(showDialog(dlg));
        editSomething(dlg);
        if (way == QLatin1String("cancel")) {
            QVERIFY(desktop::click(desktop::centreOnScreen(dlg.m_btnCancel)));
        } else if (way == QLatin1String("close")) {
            QVERIFY(desktop::click(desktop::centreOnScreen(dlg.m_btnClose)));
        } else {
            // The label is clicked to make the dialog the active window. Escape on the overlay
            // would leave the dialog open, as the first test shows.
            QVERIFY(desktop::click(desktop::centreOnScreen(dlg.m_labPreview)));
            QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
        }
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        // These are the values init() set, while editSomething() had changed all four in the
        // dialog.
        QCOMPARE(settings()->n_watermark_background, 0);
        QVERIFY(settings()->textWatermark.strText.isEmpty());
        QCOMPARE(settings()->textWatermark.setting.alpha, 255);
        QCOMPARE(settings()->imageWatermark.setting.angle, 0);
    }

    void fullScreenPreviewAndBack()
    {
        QWatermarkDlgEx dlg(m_host.get());
        QVERIFY(showDialog(dlg));
        const QRect screen = QApplication::primaryScreen()->geometry();
        QWatermarkViewWgt *view = dlg.m_wgtView;
        // The toast's time is counted in its own steps: a busy machine may run them late.
        QSignalSpy steps(view->toast()->timer(), &QTimer::timeout);
        QVERIFY(desktop::click(desktop::centreOnScreen(dlg.m_btnFullScreen)));
        // The window manager resizes the dialog in its own time, so the checks of canvas and
        // controls wait until it covers the screen.
        QVERIFY(QTest::qWaitFor([&] { return desktop::xGeometry(&dlg) == screen; }, testsupport::kDesktopAnswerMs));
        QCOMPARE(view->canvasSize(), QSize(1920, 1080));
        // The preview is drawn for a width of 530, so the full width of 1920 enlarges it 1920 /
        // 530 = 3.62 times.
        QVERIFY(qAbs(view->rendererScale() - 1920.0 / 530) < 1e-9);
        QVERIFY(view->toast()->isVisible());
        QCOMPARE(view->toast()->label()->text(), QStringLiteral("Press \"Esc\" to exit Full-Screen Preview"));
        QVERIFY(!dlg.m_btnOK->isVisible());
        QVERIFY(!dlg.m_wgtTextWMParams->isVisible());
        QVERIFY(QTest::qWaitFor(
            [&] { return desktop::xGeometry(dlg.editWindow()) == screen; }, testsupport::kDesktopAnswerMs));
        // The limit of 30 seconds only bounds the waiting on a busy machine; how long the toast
        // stays is judged from its steps below.
        QVERIFY(QTest::qWaitFor([&] { return !view->toast()->isVisible(); }, 30000));
        // Steps times interval gives the time the toast meant to stay, whatever the clock says. At
        // 100 ms a step, for example, 35 steps make 3500 and pass, and 36 do not.
        const int shownMs = steps.count() * view->toast()->timer()->interval();
        QVERIFY2(shownMs < 3600, qPrintable(QString::number(shownMs)));

        // Escape where the pointer is, on the overlay: back to the dialog, which stays open.
        QVERIFY(desktop::click(screen.center()));
        QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
        // The size alone is compared, since the dialog may come back at another place;
        // editWindowOnPreview() then checks that the overlay found it there.
        QVERIFY(QTest::qWaitFor(
            [&] { return desktop::xGeometry(&dlg).size() == QSize(850, 620); }, testsupport::kDesktopAnswerMs));
        QVERIFY(dlg.isVisible());
        QVERIFY(!dlg.isFullScreenPreview());
        QCOMPARE(view->canvasSize(), QSize(530, 298));
        QVERIFY(dlg.m_btnOK->isVisible());
        QVERIFY(dlg.m_wgtTextWMParams->isVisible());
        QVERIFY(editWindowOnPreview(dlg));
        dlg.reject();
    }

    void galleryWatermarkDialog()
    {
        SKIP_UNLESS_NAMED();
        // The records are filled before the dialog is built, so that it opens with the text and
        // the picture already in them.
        settings()->textWatermark.strText = QStringLiteral("Watermark");
        settings()->imageWatermark.strImagePath = picture(QStringLiteral("gallery.png"), QSize(200, 100));
        settings()->imageWatermark.dScale = 40;
        // Alignment 0 puts the picture in the top-left corner, where the pixel is probed below. At
        // 40 percent it is 80 x 40 pixels.
        settings()->imageWatermark.nAlign = 0;
        QWatermarkDlgEx dlg(m_host.get());
        QVERIFY(showDialog(dlg));
        dlg.m_wgtTextWMParams->m_teText->textEdit()->setPlainText(QStringLiteral("Watermark"));
        // Three things must follow in order before a pixel means anything: the view has finished
        // drawing, the dialog is painted, and the result is on the screen, which the polling below
        // waits for.
        QVERIFY(QTest::qWaitFor([&] { return !dlg.m_wgtView->isDirty(); }, testsupport::kDesktopAnswerMs));
        QVERIFY(desktop::waitForPainted(&dlg));
        // The picture at the top-left corner of the preview is on the screen (seen through the
        // overlay, whose alpha-1 fill darkens it by a unit at most).
        const QPoint corner = previewOnScreen(dlg).topLeft() + QPoint(10, 20);
        // The probe is 20 rows down, and the canvas starts at row 5, so it lies 15 rows into the
        // 40-row picture. The limits are loose enough for the slight darkening by the overlay.
        QVERIFY(QTest::qWaitFor(
            [&] {
                const QColor c = desktop::screenPixel(corner);
                return c.red() > 240 && c.green() < 16 && c.blue() < 16;
            },
            testsupport::kDesktopAnswerMs));
        QVERIFY(desktop::saveScreenshot(desktop::xGeometry(&dlg),
            desktop::artifactFolder(QStringLiteral("gallery")) + QStringLiteral("/watermark_dialog.png")));
        dlg.reject();
    }

private:
    // Writes a plain red picture and returns its path, or an empty string if saving failed. A name
    // used twice overwrites the earlier file.
    QString picture(const QString &name, const QSize &size)
    {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString path = m_pictures.filePath(name);
        return image.save(path) ? path : QString();
    }

    // Edits on both pages and the background, none of which may reach the settings before OK.
    void editSomething(QWatermarkDlgEx &dlg)
    {
        QVERIFY(desktop::click(desktop::centreOnScreen(dlg.m_rbDark)));
        QTRY_VERIFY(dlg.m_rbDark->isChecked());
        // The view must have switched as well as the button, as the mode is what the preview is
        // drawn with.
        QCOMPARE(dlg.m_wgtView->mode(), int(QWatermarkViewWgt::Dark));
        QVERIFY(desktop::click(desktop::centreOnScreen(dlg.m_wgtTextWMParams->m_teText)));
        QVERIFY(desktop::typeText(QStringLiteral("Kept")));
        QTRY_COMPARE(dlg.m_wgtTextWMParams->textSetting()->strText, QStringLiteral("Kept"));
        // Setting the values in code needs no page to be in view, so the picture's rotation can
        // change while the text page is open.
        dlg.m_wgtTextWMParams->m_opacity.spin->setValue(50);
        dlg.m_wgtImgWMParams->m_rotate.spin->setValue(90);
        // The edits are in the dialog by now, so an empty text here shows that the stored record
        // is still untouched.
        QCOMPARE(settings()->textWatermark.strText, QString());
    }

    // The folder lives as long as the test object and is removed with it, so picture paths stay
    // valid across the tests.
    QTemporaryDir m_pictures;
    std::unique_ptr<QWidget> m_host;
};

// Q_OBJECT is used inside this .cpp file, so the generated .moc file has to be included below the
// class.
QTEST_MAIN(TestWatermarkDlg)
#include "tst_WatermarkDlg.moc"
