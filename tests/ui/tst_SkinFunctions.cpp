// The skin functions without a display: the edge cases of sizes, texts and images, the
// registry adapters, and the three scroll-bar skins that differ only in their track colours.
#include "app/base/AppPaths.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/controls/QLVTextEdit.h"
#include "ui/frame/QLVFrameWindows.h"
#include "ui/style/ApplicationStyle.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVInitStyleManager.h"
#include "ui/style/QLVMenu.h"
#include "ui/style/SkinFunctions.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>
#include <functional>

using MakeSkinned = std::function<QWidget *()>;
// QtTest keeps the values of a data column by meta-type, so the factory type has to be declared
// before it can be a column.
Q_DECLARE_METATYPE(MakeSkinned)

namespace {

const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);

// The fields are compared one by one, so a field added to ScrollBarStyleInfo goes unnoticed here
// until it is listed. The six colours of trackColours are left out; arrowDisabledColor is in, so
// the three skins have to share it.
bool sameExceptTrack(const ScrollBarStyleInfo &a, const ScrollBarStyleInfo &b)
{
    return a.extent == b.extent && a.alwaysShowArrows == b.alwaysShowArrows && a.arrowFrame == b.arrowFrame
        && a.handleColor == b.handleColor && a.handlePressedColor == b.handlePressedColor
        && a.handleHoverColor == b.handleHoverColor && a.handleInset == b.handleInset
        && a.handleRadius == b.handleRadius && a.arrowDisabledColor == b.arrowDisabledColor;
}

QList<QColor> trackColours(const ScrollBarStyleInfo &i)
{
    return { i.trackColor, i.trackHoverColor, i.arrowAreaColor, i.arrowColor, i.arrowHoverColor, i.arrowPressedColor };
}

} // namespace

class TestSkinFunctions : public QObject {
    Q_OBJECT

private slots:
    // QtTest runs this once before the tests, so the resource folder and the style stay in force
    // for the whole class. A test that points the folder elsewhere has to set it back to kStage
    // before it ends.
    void initTestCase()
    {
        setResourceFolder(kStage);
        initApplicationStyle(nullptr);
    }

    // The null calls carry no check of their own: they pass by returning, and a skin that followed
    // the null pointer would bring down the whole run.
    void nullControlsAreLeftAlone()
    {
        styleLabel(nullptr, 1, 1, 12, QStringLiteral("x"), true);
        styleDialogBg1(nullptr);
        styleHistoryDialog(nullptr);
        styleDarkPanel(nullptr);
        styleCommonButtonSized(nullptr, 10, 10);
        styleMainDropDownButton(nullptr, 10, 10);
        styleScrollTabButton(nullptr);
        styleRadioButton(nullptr);
        styleCheckBox1(nullptr);
        styleSearchEdit(nullptr, 1, 1);
        styleTextEdit(nullptr);
        styleSpinBox(nullptr, 1, 1, QString());
        styleTimeEdit(nullptr, 1, 1);
        styleComboBox(nullptr, 1, 1);
        styleComboBoxPlain(nullptr);
        styleSlider(nullptr);
        styleScrollBarGrey(nullptr);
        styleMenu(nullptr);
        styleLabelCommon(nullptr);
        // A widget of the wrong kind handed to an adapter is left as it was.
        QWidget plain;
        plain.resize(33, 44);
        styleLabelCommon(&plain);
        QCOMPARE(plain.size(), QSize(33, 44));
    }

    // One row per edge case: what the skin does to a control of a known starting size.
    void sizesAndTexts_data()
    {
        // The column holds a factory instead of a widget, so a control is made when its row runs.
        // The explicit MakeSkinned around a lambda matters: QtTest compares the type of a value
        // with that of its column, and a bare lambda has a type of its own.
        QTest::addColumn<MakeSkinned>("make");
        QTest::addColumn<QSize>("size");

        // Width 0 turns off the resize as a whole: the height of 24 is ignored too, and the label
        // stays at 50 x 20.
        QTest::newRow("label adjust false, width 0 keeps the size") << MakeSkinned([] {
            auto *label = new QLabel(QStringLiteral("old"));
            label->resize(50, 20);
            styleLabel(label, 0, 24, 12, QString(), false);
            return label;
        }) << QSize(50, 20);
        QTest::newRow("label with width and height resizes") << MakeSkinned([] {
            auto *label = new QLabel;
            styleLabel(label, 70, 24, 12, QStringLiteral("t"), false);
            return label;
        }) << QSize(70, 24);
        // The strip image sizes the button (one 80 x 30 frame); width 0 adds no resize of its own.
        QTest::newRow("sized button with width 0 keeps the image size") << MakeSkinned([] {
            // Neither the old 61 x 23 nor the requested height of 40 survives: the expected 80 x
            // 30 is the image's frame alone.
            auto *button = new QLVBaseButton;
            button->resize(61, 23);
            styleCommonButtonSized(button, 0, 40);
            return button;
        }) << QSize(80, 30);
        QTest::newRow("sized button with a width resizes") << MakeSkinned([] {
            auto *button = new QLVBaseButton;
            styleCommonButtonSized(button, 100, 26);
            return button;
        }) << QSize(100, 26);
        // Here 0 is an ordinary size and not a request to keep the old one, unlike the label and
        // the sized button above.
        QTest::newRow("line edit 0 x 0 is resized to 0 x 0") << MakeSkinned([] {
            auto *edit = new QLVLineEdit;
            edit->resize(80, 24);
            styleLineEdit(edit, 0, 0);
            return edit;
        }) << QSize(0, 0);
        QTest::newRow("scroll tab button is always 164 x 40") << MakeSkinned([] {
            auto *button = new QLVBaseButton;
            button->resize(10, 10);
            styleScrollTabButton(button);
            return button;
        }) << QSize(164, 40);
        QTest::newRow("check box 1 sized from the unchecked image's half") << MakeSkinned([] {
            auto *box = new QLVCheckBox;
            box->resize(200, 50);
            styleCheckBox1(box);
            return box;
        }) << QSize(16, 16);
        // This row and the next start from the same 90 x 20 and pass the same 0 and 22, so they
        // pin down the difference: the time edit takes the width of 0, while the date time edit
        // keeps both its old width and height.
        QTest::newRow("time edit resizes even to width 0") << MakeSkinned([] {
            auto *edit = new QLVDateTimeEdit;
            edit->resize(90, 20);
            styleTimeEdit(edit, 0, 22);
            return edit;
        }) << QSize(0, 22);
        QTest::newRow("date time edit with width 0 keeps its size") << MakeSkinned([] {
            auto *edit = new QLVDateTimeEdit;
            edit->resize(90, 20);
            styleDateTimeEdit(edit, 0, 22);
            return edit;
        }) << QSize(90, 20);
        QTest::newRow("combo skin resizes") << MakeSkinned([] {
            auto *combo = new QLVComboBox;
            combo->resize(90, 20);
            styleComboBox(combo, 120, 24);
            return combo;
        }) << QSize(120, 24);
    }

    void sizesAndTexts()
    {
        QFETCH(MakeSkinned, make);
        QFETCH(QSize, size);
        // The factory returns a widget without a parent, so the scoped pointer has to delete it,
        // also when the comparison fails and returns early. No layout acts on the unshown widget,
        // so its size is the one the skin left.
        QScopedPointer<QWidget> widget(make());
        QCOMPARE(widget->size(), size);
    }

    void labelTypeOneShowsNoTextUntilItsOwnerSetsOne()
    {
        QLabel label(QStringLiteral("before"));
        QVERIFY(QLVInitStyleManager::InitStyle(&label, StyleLabel));
        QCOMPARE(label.text(), QString());
        QCOMPARE(label.font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(label.font().pixelSize(), 12);
        QCOMPARE(label.palette().color(QPalette::WindowText), QColor(255, 255, 255));
        QCOMPARE(label.palette().color(QPalette::Disabled, QPalette::WindowText), QColor(102, 102, 102));
    }

    void dialogWithAMissingImageStillGetsTheFrameSettings()
    {
        QTemporaryDir empty;
        setResourceFolder(empty.path());
        QLVDialog dialog;
        // A value other than 0, so that the 0 expected below shows a change made by the skin.
        dialog.setResizeEdges(15);
        styleDialogBg1(&dialog);
        // Put back before the first comparison: a failing QCOMPARE leaves the function at once,
        // and later tests would then look for their images in the empty folder.
        setResourceFolder(kStage);
        QCOMPARE(dialog.resizeEdges(), 0);
        QCOMPARE(dialog.captionHeight(), 38);
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Lumivane Vidorra"));
    }

    void historyDialogKeepsItsTitleAndIsOpaque()
    {
        QLVDialog dialog;
        dialog.setWindowTitle(QStringLiteral("History"));
        // Set first, so that the check below sees the skin clear the attribute and not just a
        // dialog that did not have it.
        dialog.setAttribute(Qt::WA_TranslucentBackground);
        styleHistoryDialog(&dialog);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("History"));
        QVERIFY(!dialog.testAttribute(Qt::WA_TranslucentBackground));
        QCOMPARE(dialog.captionHeight(), 30);
        QVERIFY(dialog.minimumWidth() >= 240);
    }

    void dropDownButtonPlacesItsArrowFromTheWidth()
    {
        QLVBaseButton button;
        styleMainDropDownButton(&button, 120, 30);
        QCOMPARE(button.size(), QSize(120, 30));
        // Worked from 120 x 30: the arrow of 10 x 6 ends 8 px before the right edge, so x = 120 -
        // 8 - 10 = 102, and it is centred in height, so y = (30 - 6) / 2 = 12.
        QCOMPARE(button.iconRect(), QRect(102, 12, 10, 6));
        QVERIFY(button.isCheckable());
        QVERIFY(button.hasImage());
    }

    void scrollBarSkinsDifferOnlyInTheTrackColours()
    {
        QLVScrollBar dark, black, grey;
        styleScrollBar(&dark);
        styleScrollBarBlack(&black);
        styleScrollBarGrey(&grey);
        const ScrollBarStyleInfo &d = dark.barStyle()->info();
        // With the other fields shown equal to the dark bar's, the handle checks made on the dark
        // bar at the end hold for the black and grey ones too.
        QVERIFY(sameExceptTrack(d, black.barStyle()->info()));
        QVERIFY(sameExceptTrack(d, grey.barStyle()->info()));
        for (const QColor &c : trackColours(d))
            QCOMPARE(c, QColor(24, 24, 24));
        for (const QColor &c : trackColours(black.barStyle()->info()))
            QCOMPARE(c, QColor(0, 0, 0));
        for (const QColor &c : trackColours(grey.barStyle()->info()))
            QCOMPARE(c, QColor(49, 49, 49));
        QCOMPARE(d.handleColor, QColor(102, 102, 102));
        QCOMPARE(d.handleRadius, 2);
        QCOMPARE(d.handleInset, 3);
        QCOMPARE(d.arrowDisabledColor, ScrollBarStyleInfo().arrowDisabledColor);
    }

    void spinAndTextEditsTakeTheirFonts()
    {
        QLVSpinBox spin;
        styleSpinBox(&spin, 60, 24, QStringLiteral(" s"));
        QCOMPARE(spin.suffix(), QStringLiteral(" s"));
        QCOMPARE(spin.font().pixelSize(), 12);
        QCOMPARE(spin.wheelPolicy(), int(QLVBaseRectImageDraw::WheelWithFocus));
        // StrongFocus takes focus by Tab and click but not by the wheel, so turning the wheel over
        // the box does not move the focus there.
        QCOMPARE(spin.focusPolicy(), Qt::StrongFocus);
        QLVDateTimeEdit edit;
        styleDateTimeEdit(&edit, 150, 24);
        QCOMPARE(edit.displayFormat(), QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        QCOMPARE(edit.font().pixelSize(), 11);
        QLVTextEdit text;
        styleTextEdit(&text);
        QCOMPARE(text.textEdit()->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(text.textEdit()->focusPolicy(), Qt::ClickFocus);
    }
};

// Creates the application object and runs the slots. The class with Q_OBJECT is defined in this
// source file, so its moc output has to be included after it.
QTEST_MAIN(TestSkinFunctions)
#include "tst_SkinFunctions.moc"
