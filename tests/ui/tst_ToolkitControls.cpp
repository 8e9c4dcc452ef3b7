// The skinned input controls without a display: the frame mixin's states and strips, the
// positive-number validator, check-box geometry, combo-box popup rules, spin-box arrows and
// press-and-hold repeat driven tick by tick, wheel policies, the progress bar's value rules,
// the slider's geometry, the scroll bar's painting and the message box's sizes.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/ApplicationStyle.h"
#include "ui/style/QLVInitStyleManager.h"
#include "ui/style/SkinFunctions.h"

#include "common/TestSupport.h"
#include "ui/SkinTestSupport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QListWidget>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <cmath>

namespace {

// The macro has to expand to a string literal, because QStringLiteral builds its data at compile
// time. A build that does not define it fails here.
const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);

using skintest::centreColour;
using skintest::image;

// A strip whose four frames are filled with four known colours, as a file.
QString writeStrip(const QTemporaryDir &dir, int width, int height)
{
    // The name holds only the width, so a second strip of the same width in the same directory
    // overwrites the first. The tests use 402 and 400.
    const QString path = dir.filePath(QStringLiteral("strip%1.png").arg(width));
    skintest::fourColourStrip(width, height).save(path);
    return path;
}

// Delivers one wheel event straight to the widget, whatever lies under the real pointer. The
// position is the widget's centre and delta is in eighths of a degree, so 120 is one notch up and
// -120 one notch down.
void sendWheel(QWidget *widget, int delta)
{
    const QPoint pos(widget->width() / 2, widget->height() / 2);
    // The pixel delta stays empty, so a control sees the movement only through angleDelta().
    QWheelEvent wheel(QPointF(pos), QPointF(widget->mapToGlobal(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

} // namespace

// Each test builds its own controls on the stack; what they share is the temporary directory and
// the application-wide setup from initTestCase. A slot ending in _data supplies the rows for the
// slot of the same name without that ending, which then runs once per row.
class TestToolkitControls : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    // Qt Test runs this once before the other slots, and a failed check in it keeps them from
    // running. The resource folder is set before the two style installers are called.
    void initTestCase()
    {
        // The result is not checked: without the font file Qt substitutes another family. That is
        // why the text-dependent widths below are calculated from the control's own font metrics
        // instead of being written as numbers.
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        setResourceFolder(kStage);
        QVERIFY(m_dir.isValid());
        QWidget window;
        QFont font(QStringLiteral("Tahoma"));
        font.setPixelSize(12);
        window.setFont(font);
        initApplicationStyle(&window);
        installMessageBoxStyle();
    }

    void frameMixinShowsTheStateFrames()
    {
        // A 402-pixel strip still gives 100-pixel frames; its last two columns are never drawn.
        QLVLineEdit edit;
        // The edit is sized to one frame, 402 / 4 = 100 pixels by 30, so the colour at its centre
        // tells which frame is drawn: red is state 0 and yellow is state 3.
        QVERIFY(edit.setFrameImage(writeStrip(m_dir, 402, 30)));
        edit.setFrameStates(true);
        edit.resize(100, 30);
        QCOMPARE(centreColour(&edit), QColor(Qt::red));
        QEvent enter(QEvent::Enter);
        // The handlers are called directly, not through sendEvent, so the checks cover the mixin's
        // own reaction and its return values.
        edit.handleEnter(&enter);
        QCOMPARE(centreColour(&edit), QColor(Qt::green));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // The return value rises from 1 to 2 when a second press arrives with no release in
        // between.
        QCOMPARE(edit.handleMousePress(&press), 1);
        QCOMPARE(edit.handleMousePress(&press), 2);
        QCOMPARE(centreColour(&edit), QColor(Qt::blue));
        // The release ends in the normal state although the pointer is still over the edit.
        edit.handleMouseRelease(&press);
        QCOMPARE(edit.state(), 0);
        // Enabling and disabling reach the mixin through the ordinary QWidget call; no separate
        // state setter is needed, and enabling again returns to state 0.
        edit.setEnabled(false);
        QCOMPARE(edit.state(), 3);
        QCOMPARE(centreColour(&edit), QColor(Qt::yellow));
        edit.setEnabled(true);
        QCOMPARE(edit.state(), 0);
        // A load that fails returns false and also drops the image that was set before, so the
        // edit does not go on showing the old skin.
        QVERIFY(!edit.setFrameImage(m_dir.filePath("missing.png")));
        QVERIFY(!edit.hasFrameImage());
    }

    void iconIsCentredOnceAndTextElided()
    {
        QLVLineEdit edit;
        edit.setFrameImage(image("common/edit.png"));
        edit.resize(200, 30);
        QImage icon(14, 10, QImage::Format_ARGB32);
        icon.fill(Qt::magenta);
        QVERIFY(edit.setIconImage(icon));
        // A y of -1 asks for vertical centring: (30 - 10) / 2 = 10. The icon keeps its own 14 by
        // 10 size and covers columns 10 to 23 and rows 10 to 19, so the checks hit its two
        // opposite corners and the row just above it.
        edit.setIconRect(10, -1, 9, -2);
        QImage shot = edit.grab().toImage();
        QCOMPARE(shot.pixelColor(10, 10), QColor(Qt::magenta));
        QCOMPARE(shot.pixelColor(23, 19), QColor(Qt::magenta));
        QVERIFY(shot.pixelColor(10, 9) != QColor(Qt::magenta));
        // A later resize keeps the first centring.
        edit.resize(200, 50);
        shot = edit.grab().toImage();
        // Centring again would give (50 - 10) / 2 = 20 and leave row 10 without the icon, so
        // magenta here proves that the first result was stored.
        QCOMPARE(shot.pixelColor(12, 10), QColor(Qt::magenta));
    }

    // Leading zeros are allowed as long as the number itself is above zero: "007" passes while
    // "000" does not.
    void positiveNumberValidator_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("acceptable");
        QTest::newRow("007") << "007" << true;
        QTest::newRow("10") << "10" << true;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("000") << "000" << false;
        QTest::newRow("letters") << "12a" << false;
        QTest::newRow("minus") << "-5" << false;
    }

    void positiveNumberValidator()
    {
        QFETCH(QString, text);
        QFETCH(bool, acceptable);
        QLVLineEdit edit;
        edit.setPositiveNumberValidator();
        int pos = 0;
        // Only Acceptable counts as a pass. Intermediate and Invalid are not told apart, so a
        // rejected row does not say whether the user could still type the text.
        QCOMPARE(edit.validator()->validate(text, pos) == QValidator::Acceptable, acceptable);
    }

    void lineEditSkinOnlyWithItsImage()
    {
        QLVLineEdit edit;
        // The common style sets the sheet and the 11-pixel font but leaves the size at 0 by 0
        // here, so the caller has to give the edit its size.
        styleLineEditCommon(&edit);
        QCOMPARE(edit.size(), QSize(0, 0));
        QVERIFY(edit.styleSheet().contains("transparent"));
        QCOMPARE(edit.font().pixelSize(), 11);
        QLVLineEdit plain;
        plain.setFrameImage(m_dir.filePath("missing.png"));
        // When the image cannot be loaded, the style sheet stays empty too.
        QVERIFY(plain.styleSheet().isEmpty());
    }

    void checkBoxGeometry()
    {
        // The picture holds two 16-pixel halves side by side, so a 32 by 16 image gives a 16 by 16
        // box. It is declared before the check box that receives its address and therefore
        // outlives it.
        QImage box(32, 16, QImage::Format_ARGB32);
        box.fill(Qt::white);
        QLVCheckBox check;
        check.resize(100, 12);
        check.setBoxImages(&box, &box, nullptr, true, true);
        QCOMPARE(check.boxRect(), QRect(0, 0, 16, 16));
        // The text starts after the 16-pixel box and a 5-pixel gap: 16 + 5 = 21.
        QCOMPARE(check.textRect().left(), 21);
        // A box higher than the control enlarges the control, keeping its width.
        QCOMPARE(check.size(), QSize(100, 16));
        check.setText(QStringLiteral("Remember"));
        check.adjustSizeToContents();
        // The fractional text width is rounded up before the gap and the box are added; an advance
        // of 55.3 would give 56 + 5 + 16 = 77. Rounding down would make the control narrower than
        // its text.
        QCOMPARE(check.width(), int(std::ceil(QFontMetricsF(check.font()).horizontalAdvance("Remember"))) + 5 + 16);
        check.setText(QString());
        check.adjustSizeToContents();
        // Without text the gap goes as well, leaving just the 16 pixels of the box.
        QCOMPARE(check.width(), 16);
    }

    void checkBoxDrawsHalvesAndTogglesAnywhere()
    {
        // The left half is green and the right half grey, which shows whether the enabled or the
        // disabled picture is drawn.
        QImage box(32, 16, QImage::Format_ARGB32);
        for (int x = 0; x < 32; ++x)
            for (int y = 0; y < 16; ++y)
                box.setPixelColor(x, y, x < 16 ? Qt::green : Qt::gray);
        QLVCheckBox check;
        check.resize(200, 30);
        check.setBoxImages(&box, &box, nullptr, true, true);
        QImage shot = check.grab().toImage();
        // In a 30-pixel control the box is centred at (30 - 16) / 2 = 7, so row 7 is its first row
        // and row 6 still belongs to the background.
        QCOMPARE(shot.pixelColor(8, 7), QColor(Qt::green));
        QVERIFY(shot.pixelColor(8, 6) != QColor(Qt::green));
        check.setEnabled(false);
        QCOMPARE(check.grab().toImage().pixelColor(8, 15), QColor(Qt::gray));
        check.setEnabled(true);
        // The box covers columns 0 to 15 and there is no text, so a click at x 190 toggles only
        // because the whole control reacts.
        QTest::mouseClick(&check, Qt::LeftButton, Qt::NoModifier, QPoint(190, 15));
        QVERIFY(check.isChecked());
    }

    void radioButtonLookTogglesAtThePress()
    {
        QLVRadioButton radio;
        radio.setAutoExclusive(false);
        radio.setStyleImages(image("common/btn_common.png"), QString(), true, false);
        QVERIFY(radio.hasButtonLook());
        QCOMPARE(radio.size(), QSize(80, 30));
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        // No release is sent, so the button has to become checked in its press handling. A stock
        // Qt button would wait for the release.
        QApplication::sendEvent(&radio, &press);
        QVERIFY(radio.isChecked());
    }

    void comboShowsFirstItemAndKeepsOneRulePerSetter()
    {
        QLVComboBox combo;
        QVERIFY(combo.setFrameImage(image("common/cmb_common.png")));
        QVERIFY(combo.popupList());
        combo.resize(100, 24);
        // Adding the first item to an empty combo makes it current, which has to fill both the
        // tooltip and the text the mixin draws, without a call to setCurrentIndex.
        combo.addItem(QStringLiteral("First"));
        combo.addItem(QStringLiteral("Second"));
        QCOMPARE(combo.toolTip(), QStringLiteral("First"));
        QCOMPARE(combo.QLVBaseRectImageDraw::text(), QStringLiteral("First"));
        QCOMPARE(combo.count(), 2);
        QVERIFY(combo.itemWidget(1));
        // A second call to the same setter has to replace its rule in the accumulated sheet, not
        // append another. 24 is 0x18, so only #181818 may remain and the 49 of the first call must
        // be gone.
        combo.setItemBackgroundColor(QColor(49, 49, 49));
        combo.setItemBackgroundColor(QColor(24, 24, 24));
        QCOMPARE(combo.accumulatedStyleSheet().count("QListView::item {background: "), 1);
        QVERIFY(combo.accumulatedStyleSheet().contains("QListView::item {background: #181818;}"));
        combo.setCurrentIndex(1);
        QCOMPARE(combo.QLVBaseRectImageDraw::text(), QStringLiteral("Second"));
        // Item 1 is the current one, so renaming it has to update the popup's row and also the
        // tooltip.
        combo.setItemText(1, QStringLiteral("Renamed"));
        QCOMPARE(combo.popupList()->item(1)->text(), QStringLiteral("Renamed"));
        QCOMPARE(combo.toolTip(), QStringLiteral("Renamed"));
    }

    void comboPopupWidth()
    {
        QLVComboBox combo;
        combo.setFrameImage(image("common/cmb_common.png"));
        combo.resize(100, 24);
        combo.setPopupBorder(1, QColor(102, 102, 102));
        combo.addItem(QStringLiteral("a"));
        combo.showPopup();
        // With short items the popup follows the combo, less the border on both sides: 100 - 2 * 1
        // = 98. The sheet is read after showPopup in each of the three steps.
        QVERIFY(combo.accumulatedStyleSheet().contains("min-width: 98px}"));
        combo.hidePopup();
        const QString wide = QStringLiteral("A much wider item than the combo itself");
        combo.addItem(wide);
        combo.showPopup();
        const int needed = combo.itemWidget(1)->requiredWidth(combo.font(), wide);
        QVERIFY(needed > 100);
        // Once an item needs more than the combo offers, its required width goes into the sheet as
        // it is, with no border taken off.
        QVERIFY(combo.accumulatedStyleSheet().contains(QStringLiteral("min-width: %1px}").arg(needed)));
        combo.hidePopup();
        combo.setPopupMinWidth(150);
        combo.showPopup();
        QVERIFY(combo.accumulatedStyleSheet().contains("min-width: 150px}"));
        // The minimum set by the caller takes the place of the calculated width, and each opening
        // replaces the earlier min-width rule instead of stacking up another.
        QCOMPARE(combo.accumulatedStyleSheet().count("min-width"), 1);
        combo.hidePopup();
    }

    void comboArrowSitsAtTheRightAndPushesTheText()
    {
        QLVComboBox combo;
        combo.setFrameImage(image("common/cmb_common.png"));
        combo.setArrowButtonImage(image("common/btn_arrow.png"), true);
        QVERIFY(combo.arrowButton());
        QCOMPARE(combo.arrowButton()->width(), 10);
        combo.resize(120, 26);
        combo.show();
        // The arrow is 10 pixels wide and ends at the right edge: 120 - 10 = 110. Vertically it is
        // centred with integer division.
        QCOMPARE(combo.arrowButton()->x(), 110);
        QCOMPARE(combo.arrowButton()->y(), (26 - combo.arrowButton()->height()) / 2);
        // Grabbing paints the combo at once, so the margin is read after a paint. It equals the
        // arrow's width and keeps the text from running under the arrow.
        combo.grab();
        QCOMPARE(combo.contentMargins().right(), 10);
        // A later resize keeps the arrow where the first layout put it.
        combo.resize(160, 26);
        // Following the new width would give 160 - 10 = 150.
        QCOMPARE(combo.arrowButton()->x(), 110);
    }

    void wheelPolicyTwoNeedsFocus()
    {
        QWidget window;
        auto *spin = new QLVSpinBox(&window);
        auto *combo = new QLVComboBox(&window);
        auto *edit = new QLVLineEdit(&window);
        spin->setRange(0, 10);
        spin->setValue(5);
        combo->addItems({ "a", "b", "c" });
        combo->setCurrentIndex(1);
        // The casts give the three different classes one common pointer type, which the braced
        // list needs to deduce its element type.
        for (QLVBaseRectImageDraw *control : { static_cast<QLVBaseRectImageDraw *>(spin),
                 static_cast<QLVBaseRectImageDraw *>(combo), static_cast<QLVBaseRectImageDraw *>(edit) })
            control->setWheelPolicy(QLVBaseRectImageDraw::WheelWithFocus);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, testsupport::kDesktopAnswerMs));
        edit->setFocusPolicy(Qt::StrongFocus);
        // The focus goes to the edit, so neither the spin box nor the combo has it when the wheel
        // events arrive.
        edit->setFocus();
        QVERIFY(!spin->hasFocus());
        sendWheel(spin, 120);
        sendWheel(combo, -120);
        // Had the events been taken, the spin box would show 6 and the combo would have moved to
        // index 2.
        QCOMPARE(spin->value(), 5);
        QCOMPARE(combo->currentIndex(), 1);
        // Policy 0 lets the wheel work without focus, so one notch steps from 5 to 6.
        spin->setWheelPolicy(0);
        sendWheel(spin, 120);
        QCOMPARE(spin->value(), 6);
        // This policy wins over focus: the spin box is given the focus and still does not step.
        spin->setWheelPolicy(QLVBaseRectImageDraw::WheelIgnored);
        spin->setFocus();
        sendWheel(spin, 120);
        QCOMPARE(spin->value(), 6);
        // A line edit that takes the wheel leaves it to its parent; a blocked one swallows it.
        const QPoint pos(1, 1);
        // Builds its own event because sendWheel does not report whether the event was accepted.
        // The policy stays set on the edit after the call.
        auto wheelAccepted = [&](int policy) {
            edit->setWheelPolicy(policy);
            QWheelEvent wheel(QPointF(pos), QPointF(edit->mapToGlobal(pos)), QPoint(), QPoint(0, 120), Qt::NoButton,
                Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(edit, &wheel);
            return wheel.isAccepted();
        };
        QVERIFY(!wheelAccepted(0));
        QVERIFY(wheelAccepted(QLVBaseRectImageDraw::WheelIgnored));
    }

    void spinArrowsLayout_data()
    {
        QTest::addColumn<int>("arrowY");
        QTest::addColumn<int>("upTop");
        QTest::addColumn<int>("upHeight");
        QTest::addColumn<int>("downTop");
        QTest::addColumn<int>("downHeight");
        // The two arrows share the height left below the inset, which counts only at the top.
        // Flush gives 24 / 2 = 12 each; an inset of 2 gives (24 - 2) / 2 = 11, so up covers rows 2
        // to 12 and down rows 13 to 23.
        QTest::newRow("flush") << 0 << 0 << 12 << 12 << 12;
        QTest::newRow("inset 2") << 2 << 2 << 11 << 13 << 11;
    }

    void spinArrowsLayout()
    {
        QFETCH(int, arrowY);
        QLVSpinBox spin;
        spin.setArrowImages(image("common/spinbox_arrow_up.png"), image("common/spinbox_arrow_down.png"), false);
        // An x of -1 puts the 12-pixel arrows at the right edge, at 80 - 12 = 68. Zero for width
        // and height leaves the size to the layout.
        spin.setArrowRect(-1, qint16(arrowY), 0, 0);
        spin.resize(80, 24);
        spin.show();
        QVERIFY(QTest::qWaitForWindowExposed(&spin, testsupport::kDesktopAnswerMs));
        QLVBaseButton *up = spin.arrows().upButton();
        QLVBaseButton *down = spin.arrows().downButton();
        QTEST(up->y(), "upTop");
        QTEST(up->height(), "upHeight");
        QTEST(down->y(), "downTop");
        QTEST(down->height(), "downHeight");
        QCOMPARE(up->x(), 80 - 12);
    }

    void spinRepeatStepsAfterSixTicks()
    {
        // Nine ticks of the 100 ms repeat (a hold of about 950 ms) step three times; the click on
        // release adds the fourth.
        QLVSpinBox spin;
        spin.setRange(0, 100);
        spin.setValue(10);
        spin.setArrowImages(image("common/spinbox_arrow_up.png"), image("common/spinbox_arrow_down.png"), true);
        QLVBaseButton *up = spin.arrows().upButton();
        QTest::mousePress(up, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        // The press starts the timer, so its id can be read only now. It is 0 while no repeat is
        // running.
        const int timer = spin.arrows().repeatTimerId();
        QVERIFY(timer != 0);
        // Ticks are handed to the spin box directly and the loop never returns to the event loop,
        // so the real timer cannot add any. Indexes 0 to 5 leave the value at 10; 6, 7 and 8 bring
        // 11, 12 and 13.
        for (int tick = 0; tick < 9; ++tick) {
            QTimerEvent event(timer);
            QApplication::sendEvent(&spin, &event);
            QCOMPARE(spin.value(), 10 + qMax(0, tick - 5));
        }
        // The release still counts as a click, even after repeated steps, and moves 13 to 14. It
        // must also stop the timer.
        QTest::mouseRelease(up, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(spin.value(), 14);
        QCOMPARE(spin.arrows().repeatTimerId(), 0);
        // A short click steps exactly once, with no tick involved.
        QTest::mouseClick(spin.arrows().downButton(), Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QCOMPARE(spin.value(), 13);
    }

    void dateTimeEditReportsEveryStep()
    {
        QLVDateTimeEdit edit;
        edit.setDisplayFormat(QStringLiteral("hh:mm:ss"));
        edit.setTime(QTime(1, 2, 3));
        // The spy is created after setTime, so only the step is counted.
        QSignalSpy edited(&edit, &QLVDateTimeEdit::emitTimeEdited);
        edit.stepUp();
        QCOMPARE(edited.count(), 1);
        // The signal carries the displayed text; the qualified call picks the Qt base class's
        // text(). The hours are the current section at first, so the step turns 1:02:03 into
        // 2:02:03.
        QCOMPARE(edited.last().at(0).toString(), edit.QDateTimeEdit::text());
        QCOMPARE(edit.time(), QTime(2, 2, 3));
        QLVTimeEdit time;
        QCOMPARE(time.time(), QTime(0, 0, 0));
    }

    void disabledSpinShowsFrameThreeButDoubleSpinKeepsFrameZero()
    {
        const QString strip = writeStrip(m_dir, 400, 30);
        QLVSpinBox spin;
        QLVDoubleSpinBox dbl;
        spin.setFrameImage(strip);
        dbl.setFrameImage(strip);
        // Both boxes get the same strip and the same flag, yet only the plain spin box follows its
        // enabled state. Moving the two onto shared handling would change what a disabled double
        // spin box shows.
        spin.QLVBaseRectImageDraw::setFrameStates(true);
        dbl.QLVBaseRectImageDraw::setFrameStates(true);
        spin.setEnabled(false);
        dbl.setEnabled(false);
        QCOMPARE(spin.state(), 3);
        QCOMPARE(dbl.state(), 0);
    }

    void progressValueAndRange()
    {
        QLVBaseProgress bar;
        QSignalSpy changed(&bar, &QLVBaseProgress::valueChanged);
        // A difference this small from the starting value counts as no change, so no signal is
        // sent.
        bar.setValue(0.0000001);
        QCOMPARE(changed.count(), 0);
        bar.setValue(150.0);
        // The signal carries the value after clamping, 100, not the 150 passed in.
        QCOMPARE(changed.last().at(0).toDouble(), 100.0);
        // An empty range is widened by raising the maximum by one, to 5 and 6. The value drops
        // from 100 to 6 to fit, but without a signal, so the count stays at 1.
        bar.setRange(5, 5);
        QCOMPARE(bar.minimum(), 5.0);
        QCOMPARE(bar.maximum(), 6.0);
        QCOMPARE(bar.value(), 6.0);
        QCOMPARE(changed.count(), 1);
        // Bounds given in the wrong order are put right, not rejected.
        bar.setRange(10, 0);
        QCOMPARE(bar.minimum(), 0.0);
        QCOMPARE(bar.maximum(), 10.0);
    }

    void progressText_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("percent") << "%p%" << 100.0 << 42.0 << "42.0%";
        // %m counts the steps with both ends included, so a range of 0 to 9 gives 10.0. Values are
        // written with one decimal.
        QTest::newRow("value of steps") << "%v of %m" << 9.0 << 3.0 << "3.0 of 10.0";
    }

    void progressText()
    {
        QFETCH(QString, format);
        QFETCH(double, max);
        QFETCH(double, value);
        QLVBaseProgress bar;
        bar.setFormat(format);
        // The range comes first, because setValue clamps to the range in force at that moment.
        bar.setRange(0, max);
        bar.setValue(value);
        QTEST(bar.valueText(bar.value()), "text");
    }

    void endRadiusIsLoweredForGood()
    {
        QLVBaseProgress bar;
        bar.resize(100, 10);
        bar.setEndRadius(20);
        bar.grab();
        // The radius can be at most half the height, 10 / 2 = 5. The lowered number overwrites the
        // 20 that was asked for, so the taller bar below, which would have room for 20, still has
        // 5.
        QCOMPARE(bar.endRadius(), 5);
        bar.resize(100, 40);
        bar.grab();
        QCOMPARE(bar.endRadius(), 5);
    }

    void sliderMarginsAndHandle()
    {
        QLVBaseSlider slider;
        slider.resize(200, 20);
        // Four frames side by side make a handle 64 / 4 = 16 pixels wide.
        QImage handle(64, 16, QImage::Format_ARGB32);
        handle.fill(Qt::white);
        const QString path = m_dir.filePath("handle.png");
        handle.save(path);
        slider.setHandleImage(path);
        slider.setGrooveMargins(0, 0);
        // Margins of 0 are raised to half the handle, 16 / 2 = 8, which leaves room for the handle
        // at both ends of the groove.
        QCOMPARE(slider.startMargin(), 8);
        QCOMPARE(slider.endMargin(), 8);
        // 150 + 60 = 210 does not fit into a width of 200, so both margins fall back to 0.
        slider.setGrooveMargins(150, 60);
        QCOMPARE(slider.startMargin(), 0);
        QCOMPARE(slider.endMargin(), 0);
        QLVBaseSlider plain;
        plain.resize(200, 20);
        plain.setHandleImage(m_dir.filePath("missing.png"));
        // Without a picture the handle is 10 pixels wide and, in this case, as high as the slider.
        QCOMPARE(plain.handleButton()->size(), QSize(10, 20));
    }

    void sliderKeysStepByAHundredth()
    {
        QLVBaseSlider slider;
        slider.setRange(0, 200);
        slider.setValue(100.0);
        QSignalSpy progress(&slider, &QLVBaseSlider::sendProgressValue);
        QTest::keyClick(&slider, Qt::Key_Right);
        // One step is a hundredth of the range: 200 / 100 = 2. Down and Left each take one off
        // again, 102 to 100 to 98.
        QCOMPARE(slider.value(), 102.0);
        QTest::keyClick(&slider, Qt::Key_Down);
        QTest::keyClick(&slider, Qt::Key_Left);
        QCOMPARE(slider.value(), 98.0);
        // Keys change the value without sending sendProgressValue, so a listener on that signal
        // alone does not hear of them.
        QCOMPARE(progress.count(), 0);
    }

    void sliderDisabledSwapsItsFill()
    {
        QSliderDisabled slider;
        slider.setHandleImage(image("common/slider_btn.png"));
        slider.setEnabled(false);
        QVERIFY(!slider.isEnabled());
        // Disabling the slider must reach the handle button, whose state is its own. The casts are
        // there because QCOMPARE wants the same type on both sides.
        QCOMPARE(slider.handleButton()->state(), int(QLVBaseButtonDraw::Disabled));
        slider.setEnabled(true);
        QCOMPARE(slider.handleButton()->state(), int(QLVBaseButtonDraw::Normal));
    }

    void scrollBarExtentAndPainting()
    {
        QLVScrollBar bar(Qt::Vertical);
        QCOMPARE(bar.width(), 10);
        // The widget is 10 pixels wide while its style reports an extent of 11; the two numbers
        // are separate and must not be derived from one another.
        QCOMPARE(bar.style()->pixelMetric(QStyle::PM_ScrollBarExtent), 11);
        ScrollBarStyleInfo info;
        info.trackColor = QColor(24, 24, 24);
        info.arrowAreaColor = QColor(24, 24, 24);
        info.handleColor = QColor(200, 0, 0);
        bar.setStyleInfo(info);
        // The local struct is changed after it was handed over. The bar has to keep its own copy,
        // so the colour remains red.
        info.handleColor = Qt::blue;
        QCOMPARE(bar.barStyle()->info().handleColor, QColor(200, 0, 0));
        bar.resize(10, 200);
        bar.setRange(0, 100);
        bar.setPageStep(50);
        QImage shot = bar.grab().toImage();
        bool handleSeen = false;
        // Scans the whole middle column, so the check does not depend on where the handle sits or
        // how long it is.
        for (int y = 0; y < 200; ++y)
            handleSeen = handleSeen || shot.pixelColor(5, y) == QColor(200, 0, 0);
        QVERIFY(handleSeen);
        // Nothing to scroll: no handle.
        bar.setRange(0, 0);
        shot = bar.grab().toImage();
        for (int y = 0; y < 200; ++y)
            QVERIFY(shot.pixelColor(5, y) != QColor(200, 0, 0));
    }

    void messageBoxSizes()
    {
        QLVMessageBox empty;
        QCOMPARE(empty.defaultSize(), QSize(288, 178));
        QLVMessageBox box;
        const QFont font = box.config().textFont;
        QCOMPARE(font.pixelSize(), 12);
        QString text;
        // Measured with the font the box itself uses, the text ends up at about 600 pixels or
        // more, well beyond the 500 allowed for a line, so the box has to wrap it.
        while (QFontMetrics(font).horizontalAdvance(text) < 600)
            text += QStringLiteral("word ");
        box.setText(text.trimmed());
        QVERIFY(box.laidOutText().contains('\n'));
        QVERIFY(box.textSize().width() <= 500);
        QString shortText = QStringLiteral("OK");
        QLVBaseButton *narrow = box.addButton(shortText, 1, false);
        QCOMPARE(narrow->width(), 80);
        QString longText = QStringLiteral("Keep the recording and continue");
        QLVBaseButton *wide = box.addButton(longText, 2, false);
        // A button is as wide as its text plus 20 pixels, but at least 80. A text of 30 pixels
        // would give 50 and is raised to 80; one of 180 gives 200.
        QCOMPARE(wide->width(), qMax(80, QFontMetrics(box.config().buttonFont).boundingRect(longText).width() + 20));
    }

    // The codes have the values of QMessageBox's standard buttons Ok, Cancel, Yes and No. Kind 3
    // is 1 and 2 together and makes no button at all, while kind 9 is 8 and 1 and makes the same
    // code as plain ok.
    void messageBoxButtonKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("ok") << 1 << QList<int> { 0x400 };
        QTest::newRow("cancel") << 2 << QList<int> { 0x400000 };
        QTest::newRow("ok and cancel together") << 3 << QList<int> {};
        QTest::newRow("yes no") << 4 << QList<int> { 0x4000, 0x10000 };
        QTest::newRow("emphasised ok") << 9 << QList<int> { 0x400 };
    }

    void messageBoxButtonKinds()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, codes);
        QLVMessageBox box;
        box.setButtonKind(kind);
        // The buttons are made by this call, so the kind has to be set before it.
        box.createButtons();
        QList<int> made;
        for (QLVBaseButton *b : box.buttons())
            made << b->resultCode();
        // Comparing lists also checks the number and the order of the buttons, so yes has to come
        // before no.
        QCOMPARE(made, codes);
    }
};

// Supplies main() with an application object and runs the slots. The moc output is included after
// it because a class with Q_OBJECT declared in a .cpp file would otherwise lack its meta-object
// code.
QTEST_MAIN(TestToolkitControls)
#include "tst_ToolkitControls.moc"
