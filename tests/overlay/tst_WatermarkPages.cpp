// The watermark editor's two pages and its preview, offscreen: the size box and its rules, text
// measurement, the default font, a picture's first size, undecodable pictures, the canvas and
// its backgrounds, and the preview's one redraw per tick.
#include "app/base/AppPaths.h"
#include "common/TestSupport.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "overlay/ui/QImageWatermarkWgt.h"
#include "overlay/ui/QTextWatermarkWgt.h"
#include "overlay/ui/QWatermarkViewWgt.h"
#include "record/base/CurrentRecordScreen.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/controls/QLVTextEdit.h"
#include "ui/controls/QTipWidget.h"
#include "ui/style/QLVBaseButton.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

namespace {

// The project setting that the pages copy their records from and that applyToSettings writes back
// to. Usable once initTestCase has installed it, since the result is dereferenced without a check.
QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

// Types into the size box and finishes the edit as Return does.
void typeSize(QTextWatermarkWgt &page, const QString &text)
{
    // QLineEdit::setText neither consults the validator nor emits editingFinished, so the signal
    // is emitted by hand. A text the validator would refuse therefore reaches the page; a test of
    // the validator has to send a real key press instead.
    QLineEdit *edit = page.m_cmbSize->lineEdit();
    edit->setText(text);
    emit edit->editingFinished();
}

// The record holds no size in points, only a base point size and a scale in percent. With a base
// of 28, a scale of 3600 / 28 (about 128.57) gives 36 points again.
double shownSize(const WatermarkTextSetting &s)
{
    return s.dScaleX * s.dPointSize / 100;
}

// Saves an opaque red picture, its format chosen by the suffix of the name. An empty path means
// the save failed, and a caller passing it on to choosePicture then fails there.
QString writePicture(const QTemporaryDir &dir, const QString &name, const QSize &size)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const QString path = dir.filePath(name);
    return image.save(path) ? path : QString();
}

} // namespace

// Drives the pages by their own widgets and reads the results from the records they hold. None of
// the pages or previews is shown, so visibility is asked with isHidden or isVisibleTo, which do
// not depend on a visible top-level window.
class TestWatermarkPages : public QObject {
    Q_OBJECT

private slots:
    // Runs once, before the first init, which writes through the project setting installed here.
    // Without it settings() would have no record to hand out.
    void initTestCase()
    {
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        auto *setting = new QProjectSetting;
        setting->useDefaultPath();
        CSettingHolder::instance()->setProjectSetting(setting);
    }

    // Runs before each test function and each data row. The pages copy the records when they are
    // constructed, so a test that wants other starting values must set them after this and before
    // it creates the page.
    void init()
    {
        settings()->textWatermark.setDefaults();
        settings()->imageWatermark.setDefaults();
        settings()->eRecordMode = RecordModeScreen;
        // 16:9, which gives the 530 x 298 canvas that the preview tests expect.
        settings()->record.szRec = QSize(1920, 1080);
    }

    void defaultFontPrefersArialUnicodeThenArial_data()
    {
        QTest::addColumn<QStringList>("families");
        QTest::addColumn<QString>("substituteOfArialUnicode");
        QTest::addColumn<QString>("substituteOfArial");
        // An index into families, or -1 when there is nothing to choose from.
        QTest::addColumn<int>("expected");
        // Listed names win over substitutes, and "Arial Unicode MS" wins wherever it stands.
        QTest::newRow("both listed") << QStringList { "Arial", "DejaVu Sans", "Arial Unicode MS" } << ""
                                     << "" << 2;
        // The substitute for "Arial Unicode MS" stands at 0 here, yet the result is 1: a real
        // Arial is looked for before a substitute is considered.
        QTest::newRow("only Arial listed") << QStringList { "DejaVu Sans", "Arial" } << "DejaVu Sans"
                                           << "" << 1;
        // Debian ships neither: fontconfig's substitutes decide, in the same order of preference.
        QTest::newRow("unicode substitute listed") << QStringList { "A", "DejaVu Sans", "Nimbus Sans" } << "DejaVu Sans"
                                                   << "Nimbus Sans" << 1;
        // "Bitstream" is not in the list, so the search goes on to Arial's substitute at index 2.
        QTest::newRow("Arial substitute listed") << QStringList { "A", "DejaVu Sans", "Nimbus Sans" } << "Bitstream"
                                                 << "Nimbus Sans" << 2;
        // Neither the names nor their substitutes are in the list, so the first family is taken.
        QTest::newRow("no substitute listed") << QStringList { "A", "B" } << "C"
                                              << "D" << 0;
        QTest::newRow("empty list") << QStringList {} << "C"
                                    << "D" << -1;
    }

    void defaultFontPrefersArialUnicodeThenArial()
    {
        QFETCH(QStringList, families);
        QFETCH(QString, substituteOfArialUnicode);
        QFETCH(QString, substituteOfArial);
        QFETCH(int, expected);
        // Takes the place of the system's font matching, so the rows give the same result whatever
        // fonts the machine has. A name other than "Arial" gets the other substitute.
        auto resolve = [&](const QString &name) {
            return name == QLatin1String("Arial") ? substituteOfArial : substituteOfArialUnicode;
        };
        QCOMPARE(QTextWatermarkWgt::defaultFontIndex(families, resolve), expected);
    }

    void newRecordGetsAFamilyOfTheList()
    {
        // No family is chosen here: constructing the page must be enough to settle one and to show
        // the same name in the box as in the record.
        QTextWatermarkWgt page;
        const QString family = page.textSetting()->strFontName;
        QVERIFY(!family.isEmpty());
        QCOMPARE(page.m_cmbFont->currentText(), family);
    }

    void sizesFromTheListAndTyped()
    {
        QTextWatermarkWgt page;
        WatermarkTextSetting &s = *page.textSetting();
        // Attached after construction, so signals from filling the page do not count.
        QSignalSpy redraw(&page, &QTextWatermarkWgt::emitUpdateWatermarkText);

        const int index36 = page.m_cmbSize->findText(QStringLiteral("36"));
        // activated is the signal of a user's choice. Setting the current index from code would
        // not emit it, so it is emitted directly.
        emit page.m_cmbSize->activated(index36);
        QVERIFY(qAbs(s.dScaleX - 3600.0 / 28) < 1e-9);
        QCOMPARE(s.dScaleY, s.dScaleX);
        QCOMPARE(redraw.count(), 1);

        // Below the smallest size: shown and used as 6. The validator refuses what lies above 1000.
        typeSize(page, QStringLiteral("3"));
        QCOMPARE(page.m_cmbSize->currentText(), QStringLiteral("6"));
        QVERIFY(qAbs(shownSize(s) - 6) < 1e-9);
        QLineEdit *edit = page.m_cmbSize->lineEdit();
        edit->setText(QStringLiteral("5000"));
        // A real key press, unlike typeSize, passes through the validator. Return on a refused
        // text emits no editingFinished, so the size stays at the 6 set before.
        QTest::keyClick(edit, Qt::Key_Return);
        QVERIFY(qAbs(shownSize(s) - 6) < 1e-9);

        // The same size again changes nothing.
        typeSize(page, QStringLiteral("40"));
        // Taken after the first 40, which does redraw, so that the comparison sees just the
        // repeated one.
        const int before = redraw.count();
        typeSize(page, QStringLiteral("40"));
        QCOMPARE(redraw.count(), before);
    }

    // The size typed last is not the size the text has: a choice from the list or a drag on the
    // overlay changes it too, and typing the old size again must take.
    void typingASizeAgainAfterOtherChangesTakes()
    {
        QTextWatermarkWgt page;
        WatermarkTextSetting &s = *page.textSetting();
        typeSize(page, QStringLiteral("40"));
        // Now 40 is the size typed last while the text is at 72. A page comparing new input with
        // the last typed text would ignore the next 40; it has to compare with the record.
        emit page.m_cmbSize->activated(page.m_cmbSize->findText(QStringLiteral("72")));
        QVERIFY(qAbs(shownSize(s) - 72) < 1e-9);
        typeSize(page, QStringLiteral("40"));
        QVERIFY(qAbs(shownSize(s) - 40) < 1e-9);

        // An overlay drag writes the scales directly and the page shows them when it ends.
        s.dScaleX = s.dScaleY = 45 * 100.0 / s.dPointSize;
        // The drag has bypassed the page's widgets, so the box still shows 40 until this call
        // reads the scale back from the record.
        page.OnUpdateFontSizeVal();
        QCOMPARE(page.m_cmbSize->currentText(), QStringLiteral("45"));
        // The size shown this way is also found as the last item of the list.
        QCOMPARE(page.m_cmbSize->itemText(page.m_cmbSize->count() - 1), QStringLiteral("45"));
        typeSize(page, QStringLiteral("40"));
        QVERIFY(qAbs(shownSize(s) - 40) < 1e-9);
    }

    void verticalTextMeasuresOneLineWidePerCharacterHigh()
    {
        QTextWatermarkWgt page;
        WatermarkTextSetting &s = *page.textSetting();
        page.m_teText->textEdit()->setPlainText(QStringLiteral("ABC"));
        QVERIFY(s.nWidth > s.nHeight);
        // Switching the direction must measure the text again by itself, since the text does not
        // change. The box goes from wide to tall: one line height across and three down for "ABC".
        page.m_btnVertically->click();
        QVERIFY(s.bVertically);
        // Built from the record's family and base point size, without the scale: nWidth and
        // nHeight describe the unscaled text.
        QFont font(s.strFontName);
        font.setPointSizeF(s.dPointSize);
        const int line = QFontMetrics(font).height();
        QCOMPARE(s.nWidth, line);
        QCOMPARE(s.nHeight, 3 * line);
    }

    void firstCharacterReportsTheItemAndDeleteEmpties()
    {
        QTextWatermarkWgt page;
        QSignalSpy shown(&page, &QTextWatermarkWgt::emitShowTextGestureRect);
        page.m_teText->textEdit()->setPlainText(QStringLiteral("H"));
        // Replaces a text that is not empty, so it must not report the item a second time.
        page.m_teText->textEdit()->setPlainText(QStringLiteral("Hi"));
        QCOMPARE(shown.count(), 1);
        QVERIFY(!page.m_btnDel->isHidden());
        // Deleting clears the text in the page's record and hides the button again, which brings
        // the page back to its empty state.
        page.m_btnDel->click();
        QVERIFY(page.textSetting()->strText.isEmpty());
        QVERIFY(page.m_btnDel->isHidden());
    }

    void slidersAndSpinBoxesFollowEachOther()
    {
        QTextWatermarkWgt page;
        WatermarkTextSetting &s = *page.textSetting();
        // The slider runs in alpha steps and the spin box in percent: 128 x 100 / 255 is 50.2,
        // shown as 50. The other way, 20 percent is 20 x 255 / 100 = 51.
        page.m_opacity.slider->setValue(128.0);
        QCOMPARE(page.m_opacity.spin->value(), 50);
        QCOMPARE(s.setting.alpha, 128);
        page.m_opacity.spin->setValue(20);
        QCOMPARE(s.setting.alpha, 51);
        page.m_rotate.spin->setValue(90);
        QCOMPARE(s.nAngle, 90);
        QCOMPARE(page.m_rotate.slider->value(), 90.0);
        // The stagger spin box reaches 40 while its slider stops at 20.
        page.m_tiling.staggered.spin->setValue(30);
        // The slider, set to follow, stops at its own maximum of 20. That clamped value must not
        // come back and overwrite the 30 in the record.
        QCOMPARE(s.nTileStaggered, 30);
        QCOMPARE(page.m_tiling.staggered.slider->value(), 20.0);
        // Tiling and alignment exclude each other: checking the box enables the spacing controls
        // and disables the alignment group.
        page.m_tiling.tiled->setChecked(true);
        QVERIFY(s.bTiled);
        QVERIFY(page.m_tiling.space.slider->isEnabled());
        QVERIFY(!page.m_wgtAlign->isEnabled());
    }

    void pageStartsFromACopyAndWritesOnlyOnApply()
    {
        // Set before the page exists, because the constructor takes the copy. From then on edits
        // stay in the page's record until applyToSettings.
        settings()->textWatermark.strText = QStringLiteral("kept");
        QTextWatermarkWgt page;
        QCOMPARE(page.m_teText->textEdit()->toPlainText(), QStringLiteral("kept"));
        page.m_teText->textEdit()->setPlainText(QStringLiteral("changed"));
        QCOMPARE(settings()->textWatermark.strText, QStringLiteral("kept"));
        page.applyToSettings();
        QCOMPARE(settings()->textWatermark.strText, QStringLiteral("changed"));
    }

    void firstScaleOfANewPicture_data()
    {
        QTest::addColumn<QSize>("picture");
        // In percent of the picture's own size: half of the factor that fits it into the canvas,
        // kept between 1 and 50.
        QTest::addColumn<double>("expected");
        // 1000 x 500 fits 530 x 298 as 530 x 265: half of 530 / 1000 is 0.265.
        QTest::newRow("wide") << QSize(1000, 500) << 26.5;
        // 100 x 100 fits as 298 x 298: 1.49, limited to one half.
        QTest::newRow("small") << QSize(100, 100) << 50.0;
        // 10000 x 10 fits as 530 x 1 (rounded): 0.0265 stays above the 1 % floor.
        QTest::newRow("thin") << QSize(10000, 10) << 2.65;
        // Half of 530 / 100000 is 0.265 percent, which the floor raises to 1.
        QTest::newRow("huge") << QSize(100000, 1000) << 1.0;
    }

    void firstScaleOfANewPicture()
    {
        QFETCH(QSize, picture);
        QFETCH(double, expected);
        QVERIFY(qAbs(QImageWatermarkWgt::firstScale(picture, QSize(530, 298)) - expected) < 1e-9);
    }

    void choosingPictures()
    {
        QTemporaryDir dir;
        const QString wide = writePicture(dir, QStringLiteral("wide.png"), QSize(1000, 500));
        const QString square = writePicture(dir, QStringLiteral("square.png"), QSize(100, 100));
        const QString broken = dir.filePath(QStringLiteral("broken.png"));
        QVERIFY(testsupport::writeFile(broken, "not a picture at all"));

        QImageWatermarkWgt page;
        // Needed before the first picture is chosen, as its scale is worked out from the canvas.
        page.setCanvasSize(530, 298);
        // Refers to the page's live record, so later checks see what each choice has changed.
        WatermarkImageSetting &s = *page.imageSetting();
        QSignalSpy added(&page, &QImageWatermarkWgt::emitNewAddImage);
        QSignalSpy redraw(&page, &QImageWatermarkWgt::emitUpdateWatermarkImage);

        // The suffix says PNG but the bytes do not decode. The refusal must leave the record, the
        // button text and the overlay as they were.
        QVERIFY(!page.choosePicture(broken));
        QVERIFY(s.strImagePath.isEmpty());
        QCOMPARE(page.m_btnImage->text(), QStringLiteral("Add image watermark"));
        QCOMPARE(redraw.count(), 0);

        QVERIFY(page.choosePicture(wide));
        QCOMPARE(s.dScale, 26.5);
        // The spin box holds whole numbers and shows 26.5 as 27. The record must keep 26.5, so the
        // rounded value may not be written back.
        QCOMPARE(page.m_size.spin->value(), 27);
        QCOMPARE(QSize(s.nWidth, s.nHeight), QSize(1000, 500));
        QCOMPARE(added.count(), 1);
        QVERIFY(!page.m_btnDel->isHidden());

        // A second picture keeps the size; a broken one leaves everything as it was.
        QVERIFY(page.choosePicture(square));
        QCOMPARE(s.dScale, 26.5);
        // emitNewAddImage announces the step from no picture to one, not a replacement.
        QCOMPARE(added.count(), 1);
        QVERIFY(!page.choosePicture(broken));
        QCOMPARE(s.strImagePath, square);

        // Deleted, the next picture is new again.
        page.m_btnDel->click();
        QVERIFY(s.strImagePath.isEmpty());
        QVERIFY(page.choosePicture(square));
        QCOMPARE(s.dScale, 50.0);
        QCOMPARE(added.count(), 2);
    }

    void pictureWhoseFileIsGoneCountsAsNone()
    {
        settings()->imageWatermark.strImagePath = QStringLiteral("/nonexistent/gone.png");
        // A leftover scale that shows which path is taken: had the missing file counted as a
        // picture, the next one would keep 80 instead of getting the 50 of a new one.
        settings()->imageWatermark.dScale = 80;
        QImageWatermarkWgt page;
        page.setCanvasSize(530, 298);
        QCOMPARE(page.m_btnImage->text(), QStringLiteral("Add image watermark"));
        QTemporaryDir dir;
        QVERIFY(page.choosePicture(writePicture(dir, QStringLiteral("p.png"), QSize(100, 100))));
        QCOMPARE(page.imageSetting()->dScale, 50.0);
    }

    void chooserStartFolder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::newRow("folder of the picture") << "/home/u/pics/a.png"
                                               << "/home/u/pics";
        // A backslash is an ordinary character of a Linux file name.
        QTest::newRow("backslash kept") << "/home/u/a\\b/c.png"
                                        << "/home/u/a\\b";
        // Without a current picture the chooser opens in the user's pictures folder.
        QTest::newRow("none: pictures folder")
            << "" << QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    }

    void chooserStartFolder()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QCOMPARE(QImageWatermarkWgt::startFolder(path), expected);
    }

    void imageControlsRanges()
    {
        QImageWatermarkWgt page;
        QCOMPARE(page.m_size.spin->maximum(), 399);
        QCOMPARE(page.m_size.slider->maximum(), 400.0);
        // The spin box ends one short of the slider. At the slider's end it shows 399, while the
        // record must keep the slider's 400.
        page.m_size.slider->setValue(400.0);
        QCOMPARE(page.imageSetting()->dScale, 400.0);
        QCOMPARE(page.m_size.spin->value(), 399);
    }

    void canvasSizes()
    {
        // The canvas fits the recorded size into 530 x 309 and keeps its proportions. Here the
        // width limits: 530 x 1080 / 1920 = 298.1. For 640 x 480 the height does: 309 x 640 / 480
        // = 412.
        QCOMPARE(QWatermarkViewWgt::normalCanvasSize(QSize(1920, 1080)), QSize(530, 298));
        QCOMPARE(QWatermarkViewWgt::normalCanvasSize(QSize(640, 480)), QSize(412, 309));
        // A size that is not valid has no proportions to keep, so the whole area is used.
        QCOMPARE(QWatermarkViewWgt::normalCanvasSize(QSize()), QSize(530, 309));
        QCOMPARE(
            QWatermarkViewWgt::fullScreenCanvasSize(QSize(1920, 1080), QRect(0, 0, 1920, 1080)), QSize(1920, 1080));
        // The same fit, with the screen as the limit: 1080 x 640 / 480 = 1440 wide.
        QCOMPARE(QWatermarkViewWgt::fullScreenCanvasSize(QSize(640, 480), QRect(0, 0, 1920, 1080)), QSize(1440, 1080));
    }

    void backgroundsAndOneRedrawPerTick()
    {
        QTextWatermarkWgt text;
        QImageWatermarkWgt image;
        QWatermarkViewWgt view;
        // The view works on the pages' own records, so the pages must outlive it. Declared after
        // them, it is destroyed first.
        view.setTextSetting(text.textSetting());
        view.setImageSetting(image.imageSetting());
        QCOMPARE(view.canvasSize(), QSize(530, 298));
        // The checkerboard: white at the corner, grey one cell on.
        QCOMPARE(QColor(view.canvas()->pixel(0, 0)), QColor(Qt::white));
        QCOMPARE(QColor(view.canvas()->pixel(8, 0)), QColor(204, 204, 204));
        // A change of mode repaints at once: the pixel is read without returning to the event
        // loop.
        view.setMode(QWatermarkViewWgt::Light);
        QCOMPARE(QColor(view.canvas()->pixel(8, 0)), QColor(Qt::white));
        view.setMode(QWatermarkViewWgt::Dark);
        QCOMPARE(QColor(view.canvas()->pixel(8, 0)), QColor(Qt::black));

        // A plain background for the search below; on the checkerboard a grey cell would pass for
        // text. The spy comes after this call, so its repaint is not counted.
        view.setMode(QWatermarkViewWgt::Light);
        QSignalSpy redrawn(&view, &QWatermarkViewWgt::emitCanvasRedrawn);
        text.m_teText->textEdit()->setPlainText(QStringLiteral("Hello"));
        for (int i = 0; i < 5; ++i)
            view.OnNeedUpdate();
        QVERIFY(redrawn.wait(testsupport::kDesktopAnswerMs));
        QCOMPARE(redrawn.count(), 1);
        // Keeps the event loop running for three more intervals, long enough for a second redraw
        // from the five requests to show up.
        QVERIFY(!redrawn.wait(3 * QWatermarkViewWgt::kRedrawIntervalMs));
        // The black text is drawn: some canvas pixel is no longer the white background.
        const QImage canvas = *view.canvas();
        bool drawn = false;
        for (int y = 0; y < canvas.height() && !drawn; ++y)
            for (int x = 0; x < canvas.width() && !drawn; ++x)
                drawn = QColor(canvas.pixel(x, y)) != QColor(Qt::white);
        QVERIFY(drawn);
    }

    void fullScreenCanvasScaleAndToast()
    {
        QTextWatermarkWgt text;
        QImageWatermarkWgt image;
        QWatermarkViewWgt view;
        view.setTextSetting(text.textSetting());
        view.setImageSetting(image.imageSetting());
        const QRect screen = getCurrentRecordScreenRect();
        view.setFullScreen(true);
        // Computed from the real screen, so the test holds on a desktop of whatever size.
        const QSize expected = QWatermarkViewWgt::fullScreenCanvasSize(QSize(1920, 1080), screen);
        QCOMPARE(view.canvasSize(), expected);
        // The renderer's scale is the canvas width relative to the normal 530, so that the
        // watermark grows with the canvas: 1920 wide would give about 3.62.
        QVERIFY(qAbs(view.rendererScale() - double(expected.width()) / 530) < 1e-9);
        QVERIFY(view.toast()->isVisibleTo(&view));
        // Leaving full screen must restore the canvas size and the scale together and take the
        // toast away.
        view.setFullScreen(false);
        QCOMPARE(view.canvasSize(), QSize(530, 298));
        QCOMPARE(view.rendererScale(), 1.0);
        QVERIFY(!view.toast()->isVisibleTo(&view));
    }
};

// Creates the QApplication that widgets need. The moc output is included below because the test
// class is declared in a source file, not in a header.
QTEST_MAIN(TestWatermarkPages)
#include "tst_WatermarkPages.moc"
