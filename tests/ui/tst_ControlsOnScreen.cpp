// The skinned controls and message boxes on the test desktop, driven like a user with xdotool:
// each kind of message box answers its buttons and close button with its result code, a
// digits-only edit takes "007" and refuses letters, a slider jumps to the pressed point, a held
// spin arrow repeats, the wheel leaves an unfocused control alone. Screenshots of every
// control in its states are saved under test-artifacts/ui for people to look at.
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "ui/controls/QLVBaseProgress.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVComboBox.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVScrollBar.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/controls/QLVTextEdit.h"
#include "ui/frame/QLVAboutDlg.h"
#include "ui/frame/QLVFrameWindows.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/ApplicationStyle.h"
#include "ui/style/SkinFunctions.h"

#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "ui/SkinTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QTimer>
#include <functional>

namespace {

const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);
const QColor kWhite(255, 255, 255);
const QColor kGrey(102, 102, 102);

using skintest::image;

// Saved where people look at the pictures of the controls.
bool saveScreenRegion(const QRect &region, const QString &name)
{
    return desktop::saveScreenshot(region, desktop::artifactFolder("ui") + "/" + name);
}

QLabel *caption(QWidget *parent, const QString &text, int x, int y)
{
    auto *label = new QLabel(text, parent);
    setWidgetFont(label, 11);
    setWidgetColor(label, QPalette::WindowText, QColor(160, 160, 160));
    label->move(x, y);
    // The size depends on the font, so it is taken only after the font has been set.
    label->adjustSize();
    return label;
}

// Skins as the application's skin table gives them for these controls.
template <class Spin> void skinSpin(Spin *spin, const QString &frame, int width, int height, int arrowRight)
{
    setWidgetFont(spin, 12);
    setWidgetColor(spin, QPalette::Text, kWhite);
    setWidgetColor(spin, QPalette::WindowText, kWhite);
    // The palette is read back after the colours above were set, and only the disabled text is
    // changed in the copy. Starting from a new QPalette would lose the white.
    QPalette palette = spin->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text, kGrey);
    spin->setPalette(palette);
    // StrongFocus accepts focus by Tab and by click but not by the wheel, so a wheel turn over the
    // control cannot focus it first and then count as a turn with focus.
    spin->setFocusPolicy(Qt::StrongFocus);
    spin->setWheelPolicy(QLVBaseRectImageDraw::WheelWithFocus);
    spin->setFrameImage(image(frame));
    spin->setArrowRect(-1, 4, qint16(arrowRight), 4);
    spin->setArrowImages(image("common/spinbox_arrow_up.png"), image("common/spinbox_arrow_down.png"), true);
    spin->setTextMargins(3, 0, 0, 0);
    spin->resize(width, height);
}

void skinCombo(QLVComboBox *combo, int width, int height)
{
    combo->setFrameImage(image("common/cmb_common.png"));
    combo->setArrowButtonImage(image("common/btn_arrow.png"), true);
    combo->setFrameStates(true);
    combo->setItemHeight(20);
    // This value follows the width given, 132 for a width of 150, so a combo that is resized later
    // needs it set again.
    combo->setArrowButtonRect(qint16(width - 18), -1, 0, 0);
    combo->setContentMargins(8, 0, 17, 1);
    combo->resize(width, height);
    combo->setPopupItemMargins(2, 0, 0, 0);
    combo->setStateTextColors(kWhite, kWhite, kWhite, kGrey);
    combo->setPopupBorder(1, kGrey);
    combo->setItemBackgroundColor(QColor(49, 49, 49));
    combo->setItemSelectedColor(QColor(24, 24, 24));
    combo->setItemTextColors(kWhite, kWhite, kWhite, kGrey);
    combo->setFrame(true);
    // The copy keeps the combo's font family and changes only the pixel size for the popup's
    // items.
    QFont font = combo->font();
    font.setPixelSize(12);
    combo->setItemFont(font);
    setWidgetFont(combo, 12);
    setWidgetColor(combo, QPalette::WindowText, kWhite);
}

void skinSlider(QLVBaseSlider *slider)
{
    slider->setOrientation(QLVBaseProgress::Horizontal);
    slider->setBottomImage(image("common/slider_bottom.png"));
    slider->setTopImage(image("common/slider_top.png"));
    slider->setHandleImage(image("common/slider_btn.png"));
    slider->setGrooveMargins(4, 4);
    slider->setFormat(QString());
}

// Arrows, arrow area and track share one colour, so only the grey handle stands out. The struct is
// returned by value, and savesControlGallery() changes a copy of it for one lighter bar.
ScrollBarStyleInfo darkScrollBar()
{
    ScrollBarStyleInfo info;
    info.alwaysShowArrows = true;
    info.handleRadius = 2;
    info.arrowFrame = false;
    info.handleInset = 3;
    const QColor dark(24, 24, 24);
    info.trackColor = info.trackHoverColor = info.arrowAreaColor = dark;
    info.arrowColor = info.arrowHoverColor = info.arrowPressedColor = dark;
    info.handleColor = info.handlePressedColor = info.handleHoverColor = kGrey;
    return info;
}

// The caller gets a hidden window that nobody else owns. WA_DeleteOnClose deletes it together with
// its child controls once close() is called, so tests end with close() and must not use the window
// or its controls after that.
QLVWidget *darkWindow(const QSize &size)
{
    auto *window = new QLVWidget;
    window->setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    window->setBackgroundColor(QColor(24, 24, 24));
    window->resize(size);
    window->setAttribute(Qt::WA_DeleteOnClose);
    return window;
}

// Runs a modal box; once it is on screen, saves its picture and does what act asks.
int runBox(const std::function<int()> &run, const QString &shotName, const std::function<void(QLVMessageBox *)> &act)
{
    // Queued before run() is entered, because run() blocks in the box's modal loop and the zero
    // timer fires inside that loop. The captures are references to this function's parameters, so
    // they hold only while run() is still on the stack.
    QTimer::singleShot(0, [&] {
        QLVMessageBox *box = nullptr;
        // The timer may fire before the box is visible, so this polls, and qWaitFor() keeps
        // handling events so that the box can appear. Asking for the active modal widget also
        // finds a box that run() creates internally, as the static QLVMessageBox::exec() does.
        const bool shown = QTest::qWaitFor(
            [&] {
                box = qobject_cast<QLVMessageBox *>(QApplication::activeModalWidget());
                return box && box->isVisible();
            },
            testsupport::kDesktopAnswerMs);
        if (!shown)
            return;
        // Only a picture needs painted pixels. With no name, or when waitForPainted() fails,
        // nothing is saved and the box merely has to be shown before act() aims at it. The saved
        // region is the box's rectangle laid round its centre on the screen, 12 pixels wider on
        // each side.
        if (!shotName.isEmpty() && desktop::waitForPainted(box))
            saveScreenRegion(
                QRect(desktop::centreOnScreen(box) - box->rect().center(), box->size()).adjusted(-12, -12, 12, 12),
                shotName);
        else
            (void)desktop::waitForShown(box);
        // This runs inside the modal loop, so act() has to bring the box to close; run() returns
        // only then.
        act(box);
    });
    return run();
}

} // namespace

// The cases put real windows on the display and send them pointer and key input, then read the
// controls' state. Such input comes back as window system events, handled only while the event
// loop runs, which is why results are mostly read through QTRY macros or after a wait. Modal boxes
// go through runBox(), since their exec() blocks the test; the control cases use darkWindow() and
// the skin helpers above.
class TestControlsOnScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase() skips the whole class, so the cases below need not check for
        // the display or for xdotool themselves.
        SKIP_WITHOUT_DISPLAY();
        if (!testsupport::toolExists("xdotool"))
            QSKIP("needs xdotool");
        setResourceFolder(kStage);
        QApplication::setFont(skintest::tahoma12());
        QWidget main;
        initApplicationStyle(&main);
        installMessageBoxStyle();
    }

    void messageBoxAnswersItsButtons_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("code");
        // button: the index of the button to click, -1 the close button, -2 the Escape key.
        QTest::newRow("error ok") << 1 << 4 << 0 << 0x400;
        QTest::newRow("error close") << 1 << 4 << -1 << 0x200000;
        QTest::newRow("warning cancel") << 2 << 1 << 0 << 0x400000;
        // This row and the next use the same kind of box: index 0 of buttons() must answer 0x4000
        // and index 1 must answer 0x10000, so the order of the buttons is tested together with
        // their codes.
        QTest::newRow("help yes") << 4 << 5 << 0 << 0x4000;
        QTest::newRow("help no") << 4 << 5 << 1 << 0x10000;
        QTest::newRow("success emphasised ok") << 9 << 3 << 0 << 0x400;
        QTest::newRow("no buttons close") << 3 << 0 << -1 << 0x200000;
        // Escape is told apart from the close button: it answers 0, where the close button answers
        // 0x200000.
        QTest::newRow("escape") << 4 << 1 << -2 << 0;
    }

    void messageBoxAnswersItsButtons()
    {
        QFETCH(int, kind);
        QFETCH(int, icon);
        QFETCH(int, button);
        QString title;
        // Filled in by the act callback while the box exists, because the static exec() hands back
        // only the code. No list has a size of -1, so the last check shows whether the callback
        // ran at all.
        int buttonCount = -1;
        // Each row gets a picture of its own, named after its tag with the spaces replaced: "error
        // ok" is saved as msgbox_error_ok.png.
        QString shot = QStringLiteral("msgbox_%1.png").arg(QString(QTest::currentDataTag()).replace(' ', '_'));
        const int result = runBox(
            [&] {
                return QLVMessageBox::exec(nullptr,
                    QStringLiteral("The output folder cannot be written. Choose another folder in the settings and "
                                   "try again."),
                    QString(), icon, kind);
            },
            shot,
            [&](QLVMessageBox *box) {
                title = box->title();
                buttonCount = box->buttons().size();
                // A key press goes to the active window, so the box is activated first. A click
                // needs only the pointer over its target.
                if (button == -2) {
                    box->activateWindow();
                    (void)QTest::qWaitForWindowActive(box, testsupport::kDesktopAnswerMs);
                    (void)desktop::pressKeys("Escape");
                } else {
                    (void)desktop::click(
                        desktop::centreOnScreen(button == -1 ? box->closeButton() : box->buttons().at(button)));
                }
            });
        // QTEST fetches the "code" column itself, which is why there is no QFETCH for it above.
        QTEST(result, "code");
        QCOMPARE(title, QStringLiteral("Lumivane Vidorra"));
        QVERIFY(buttonCount >= 0);
    }

    void noteBoxAnswersAndRemembers()
    {
        QJXNoteMessageBox note;
        note.setIconType(QLVMessageBox::WarningIcon);
        note.setMessage(QStringLiteral("Recording the whole screen may include private windows."));
        bool checked = false;
        // The box is a local object here, so the callback reaches its parts through note and
        // ignores the pointer that runBox() found.
        const int result = runBox([&] { return note.exec(); }, QStringLiteral("notebox.png"),
            [&](QLVMessageBox *) {
                (void)desktop::click(desktop::centreOnScreen(note.checkBox()));
                (void)QTest::qWaitFor([&] { return note.isDontRemind(); }, testsupport::kDesktopAnswerMs);
                // The click arrives as an event from the X server, so the state is read only after
                // the wait has given the box time to handle it.
                checked = note.isDontRemind();
                (void)desktop::click(desktop::centreOnScreen(note.okButton()));
            });
        QCOMPARE(result, 1);
        QVERIFY(checked);
        // The choice must outlive the dialog: a caller reads it after exec() has returned.
        QVERIFY(note.isDontRemind());

        QJXNoteMessageBox cancelled;
        cancelled.setMessage(QStringLiteral("Stop the recording?"));
        QCOMPARE(runBox([&] { return cancelled.exec(); }, QString(),
                     [&](QLVMessageBox *) { (void)desktop::click(desktop::centreOnScreen(cancelled.cancelButton())); }),
            0);
        // Closing is not the same answer as cancelling: Cancel gives 0 but the close button
        // 0x200000. A caller that tests only for a non-zero result would take a closed box for OK,
        // which gives 1.
        QJXNoteMessageBox closed;
        closed.setMessage(QStringLiteral("Stop the recording?"));
        QCOMPARE(runBox([&] { return closed.exec(); }, QString(),
                     [&](QLVMessageBox *) { (void)desktop::click(desktop::centreOnScreen(closed.closeButton())); }),
            0x200000);

        // Without Cancel, OK takes its place at the right.
        QJXNoteMessageBox alone;
        alone.setMessage(QStringLiteral("Done."));
        alone.setCancelVisible(false);
        alone.show();
        QVERIFY(QTest::qWaitForWindowExposed(&alone, testsupport::kDesktopAnswerMs));
        // QRect::right() is the last pixel inside, so a gap of 20 needs the extra 1: in a box 400
        // wide the button's right is 379.
        QCOMPARE(alone.okButton()->geometry().right(), alone.width() - 20 - 1);
        alone.close();
    }

    // Each line of a message stands apart: one line's descenders do not meet the next line's
    // accents. Rows of the painted text are read off the box's picture.
    void messageLinesStandApart()
    {
        QLVMessageBox box;
        // The first line is all letters with tails and the second begins with accented capitals,
        // so this pair is where neighbouring lines come closest.
        box.setText(
            QStringLiteral("gjpqy gjpqy gjpqy\n\u00c5\u00c9\u00ce bdfhl \u00c5\u00c9\u00ce\ngjpqy \u00c5\u00c9\u00ce"));
        box.setButtonKind(QLVMessageBox::OkButton);
        box.createButtons();
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box, testsupport::kDesktopAnswerMs));
        const QImage picture = box.grab().toImage();
        const QRect text = box.textRect();
        // The text starts textIndent() pixels into textRect(). The strip before it stays free of
        // ink, and the background is sampled there.
        const int left = text.left() + box.textIndent();
        const QColor ink = box.palette().color(QPalette::Text);
        // Sums the differences of the three channels: 0 for equal colours, 765 between black and
        // white.
        auto distance = [](const QColor &a, const QColor &b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) + qAbs(a.blue() - b.blue());
        };
        // A row is inked when some pixel of it is nearer the text colour than the row's
        // background left of the text is.
        QVector<int> runs; // the heights of the inked runs, top to bottom
        QVector<int> gaps; // the blank rows between them
        int blank = 0;
        bool inRun = false;
        for (int y = text.top(); y <= text.bottom(); ++y) {
            // Sampled anew for each row, so a background that changes from top to bottom is not
            // taken for ink.
            const QColor background = picture.pixelColor(text.left() + 2, y);
            bool inked = false;
            for (int x = left; x < left + box.textSize().width() && !inked; ++x) {
                const QColor pixel = picture.pixelColor(x, y);
                // Both tests must hold, so the soft edges of letters do not count. With white ink
                // on (49, 49, 49), a pixel of (150, 150, 150) is 303 from the background but 315
                // from the ink, and is passed over.
                inked = distance(pixel, background) > 120 && distance(pixel, ink) < distance(pixel, background);
            }
            // A new run starts where an inked row follows a blank one. Rows of ink, ink, blank,
            // blank, ink give runs of 2 and 1 and one gap of 2.
            if (inked && !inRun) {
                // Blank rows above the first line are dropped here because runs is still empty,
                // and those below the last line are never added because no run follows them.
                if (!runs.isEmpty())
                    gaps.append(blank);
                runs.append(0);
            }
            if (inked)
                ++runs.last();
            blank = inked ? 0 : blank + 1;
            inRun = inked;
        }
        // Saved before the checks, so a failing run leaves its picture too.
        saveScreenRegion(QRect(box.mapToGlobal(QPoint(0, 0)), box.size()), QStringLiteral("msgbox_lines.png"));
        // The count is checked before the gaps: lines that touch merge into one run and leave
        // fewer gaps, and the loop below could then pass on the ones that remain. A blank row
        // right across one line would add a run.
        QVERIFY2(runs.size() == 3, qPrintable(QStringLiteral("%1 inked runs").arg(runs.size())));
        for (int gap : gaps)
            QVERIFY2(gap >= 2, qPrintable(QStringLiteral("%1 blank rows between lines").arg(gap)));
        box.close();
    }

    // A box on screen whose words change (the figure of what is left to write, kept current)
    // shows the new words: the X server's picture of its text changes with them.
    void shownMessageShowsItsNewWords()
    {
        QLVMessageBox box;
        box.setUp(QStringLiteral("part.mp4 (75.5 MB left to write)"), QString(), QLVMessageBox::WarningIcon,
            QLVMessageBox::OkButton);
        box.show();
        QVERIFY(desktop::waitForPainted(&box));
        // Reads the window's pixels from the X server. box.grab() would make the widget paint
        // itself afresh and show the new words even if the window on screen still had the old
        // ones.
        const auto shownText = [&box] {
            const QRect text = box.textRect();
            return QGuiApplication::primaryScreen()
                ->grabWindow(box.winId(), text.x(), text.y(), text.width(), text.height())
                .toImage()
                .convertToFormat(QImage::Format_RGB32);
        };
        const QImage before = shownText();
        // A null picture would differ from any real one, and the comparison below would then pass
        // without proving anything.
        QVERIFY(!before.isNull());
        box.setText(QStringLiteral("part.mp4 (12.0 MB left to write)"));
        // The macro runs the event loop between its tries, which lets a pending repaint reach the
        // window.
        QTRY_VERIFY(shownText() != before);
        box.close();
    }

    void digitsOnlyEditTakes007()
    {
        QLVWidget *window = darkWindow(QSize(240, 60));
        auto *edit = new QLVLineEdit(window);
        styleLineEdit(edit, 160, 24);
        edit->move(40, 18);
        edit->setPositiveNumberValidator();
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window, testsupport::kDesktopAnswerMs));
        QVERIFY(desktop::click(desktop::centreOnScreen(edit)));
        // Typed keys go to the widget that has the focus, so typing waits until the click has
        // given it to the edit.
        QTRY_VERIFY(edit->hasFocus());
        // The letters a, b and x are refused and 0, 0, 7 remain. The leading zeros stay because
        // the edit holds text, not a number.
        QVERIFY(desktop::typeText("a0b07x"));
        QTRY_COMPARE(edit->text(), QStringLiteral("007"));
        // Every key has been handled: the trailing letter did not come in late.
        QCOMPARE(edit->text(), QStringLiteral("007"));
        window->close();
    }

    void sliderJumpsToThePressedPoint_data()
    {
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<int>("along");
        QTest::addColumn<double>("expected");
        // The slider is 200 long with 4 taken off each end, so the groove spans 192 pixels and the
        // value is (along - 4) / 192 * 100: 100 gives 50 and 196 gives 100. A press at 2 lies
        // before the groove and leaves the starting 20.
        QTest::newRow("middle") << false << 100 << 50.0;
        QTest::newRow("inside the start margin: ignored") << false << 2 << 20.0;
        QTest::newRow("last pixel of the groove") << false << 196 << 100.0;
        // The vertical slider counts from the bottom up: 4 is the top end of the groove and gives
        // 100, while 196 would give 0.
        QTest::newRow("vertical top is the maximum") << true << 4 << 100.0;
        QTest::newRow("vertical middle") << true << 100 << 50.0;
    }

    void sliderJumpsToThePressedPoint()
    {
        QFETCH(bool, vertical);
        QFETCH(int, along);
        QFETCH(double, expected);
        QLVWidget *window = darkWindow(QSize(260, 260));
        auto *slider = new QLVBaseSlider(window);
        slider->setOrientation(vertical ? QLVBaseProgress::Vertical : QLVBaseProgress::Horizontal);
        slider->setGeometry(vertical ? QRect(120, 30, 20, 200) : QRect(30, 120, 200, 20));
        slider->setGrooveMargins(4, 4);
        // The start differs from the 50 and 100 that the jumping rows expect, so a press that did
        // nothing cannot pass for a jump.
        slider->setValue(20.0);
        window->show();
        QVERIFY(desktop::waitForShown(window));
        // The press falls in the middle of the slider's 20 pixels of thickness; only the place
        // along its length varies between rows.
        const QPoint point = vertical ? QPoint(10, along) : QPoint(along, 10);
        QVERIFY(desktop::click(desktop::onScreen(slider, point)));
        QTRY_COMPARE(slider->value(), expected);
        window->close();
    }

    void heldSpinArrowRepeats()
    {
        QLVWidget *window = darkWindow(QSize(200, 60));
        auto *spin = new QLVSpinBox(window);
        skinSpin(spin, "common/edit1.png", 100, 26, 6);
        spin->setRange(0, 100);
        spin->setValue(10);
        spin->move(40, 16);
        window->show();
        QVERIFY(desktop::waitForShown(window));
        QVERIFY(desktop::movePointer(desktop::centreOnScreen(spin->arrows().upButton())));
        // The arrow repeats on the 100 ms ticks after the sixth, so the third repeat comes about
        // 900 ms after the press, never sooner than the seventh tick.
        QElapsedTimer held;
        // The clock starts before the press is sent, so the time spent sending it can only
        // lengthen the measured hold and never make the repeats look too early.
        held.start();
        QVERIFY(desktop::pressButton());
        QTRY_COMPARE_WITH_TIMEOUT(spin->value(), 13, testsupport::kDesktopAnswerMs);
        QVERIFY2(held.elapsed() >= 700, qPrintable(QString::number(held.elapsed())));
        QVERIFY(desktop::releaseButton());
        // An id of 0 means that no repeat timer is running, so the value is read only once the
        // repeats have ended.
        QTRY_VERIFY(spin->arrows().repeatTimerId() == 0);
        // Three repeats while held and one click at the release; a loaded machine may miss or
        // gain one tick.
        QVERIFY2(qAbs(spin->value() - 14) <= 1, qPrintable(QString::number(spin->value())));
        window->close();
    }

    void wheelLeavesAnUnfocusedControlAlone()
    {
        QLVWidget *window = darkWindow(QSize(260, 100));
        auto *spin = new QLVSpinBox(window);
        skinSpin(spin, "common/edit1.png", 100, 26, 6);
        spin->setRange(0, 100);
        spin->setValue(10);
        spin->move(20, 20);
        // The edit is there to take the focus, so that the spin box is without it at the first
        // wheel turn.
        auto *edit = new QLVLineEdit(window);
        styleLineEdit(edit, 100, 24);
        edit->move(140, 20);
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window, testsupport::kDesktopAnswerMs));
        QVERIFY(desktop::click(desktop::centreOnScreen(edit)));
        QTRY_VERIFY(edit->hasFocus());
        QVERIFY(desktop::movePointer(desktop::centreOnScreen(spin) - QPoint(20, 0)));
        // On X11 button 4 is one wheel step up, the step that takes the focused spin box from 10
        // to 11 further down.
        QVERIFY(desktop::clickButton(4));
        QCOMPARE(spin->value(), 10);
        // With focus the same wheel turn steps it.
        spin->setFocus();
        // The pointer has not moved since the first turn, so the focus is the only thing that
        // differs at the second.
        QTRY_VERIFY(spin->hasFocus());
        QVERIFY(desktop::clickButton(4));
        QTRY_COMPARE(spin->value(), 11);
        window->close();
    }

    void savesControlGallery()
    {
        SKIP_UNLESS_NAMED();
        QLVWidget *window = darkWindow(QSize(820, 420));
        window->move(20, 20);
        int y = 16;
        // Writes the caption and moves y down for the next row, but returns the y from before the
        // move, where this row's controls go. The first call returns 16 and leaves y at 60.
        auto row = [&](const QString &title) {
            caption(window, title, 20, y + 4);
            const int top = y;
            y += 44;
            return top;
        };

        int top = row(QStringLiteral("Line edits"));
        auto *edit = new QLVLineEdit(window);
        styleLineEdit(edit, 150, 26);
        edit->setText(QStringLiteral("Recording 01"));
        edit->move(150, top);
        auto *hovered = new QLVLineEdit(window);
        styleLineEdit(hovered, 150, 26);
        hovered->setFrameImage(image("common/cmb_common.png"));
        // The qualified name calls the QLVBaseRectImageDraw member itself, whatever QLVLineEdit
        // may have under the same name.
        hovered->QLVBaseRectImageDraw::setFrameStates(true);
        hovered->setText(QStringLiteral("Hovered"));
        hovered->move(310, top);
        // A hand-made Enter event brings up the hovered look without the pointer, which is needed
        // later for the popup's second row.
        QEvent enter(QEvent::Enter);
        hovered->handleEnter(&enter);
        auto *disabled = new QLVLineEdit(window);
        styleLineEdit(disabled, 150, 26);
        disabled->setText(QStringLiteral("Disabled"));
        disabled->setEnabled(false);
        disabled->move(470, top);
        auto *search = new QLVLineEdit(window);
        styleLineEdit(search, 160, 26);
        search->setFrameImage(image("common/search.png"));
        search->setIconImage(image("common/search_ico.png"));
        search->setIconRect(10, -1, 9, -2);
        search->setTextMargins(30, 0, 0, 0);
        search->setPlaceholderText(QStringLiteral("Search"));
        search->move(630, top);

        top = row(QStringLiteral("Text edit"));
        auto *text = new QLVTextEdit(window);
        text->setFrameImage(image("common/edit.png"));
        text->setEditMargins(1, 0, 2, 1);
        setWidgetFont(text->textEdit(), 11);
        setWidgetColor(text->textEdit(), QPalette::Text, kWhite);
        text->textEdit()->setPlainText(QStringLiteral("Notes for this recording: intro, demo, questions."));
        text->setGeometry(150, top, 310, 38);
        // The text edit is 38 high where the line edits are 26. With 4 more pixels the next row
        // starts 48 below this one, which leaves 10 between them.
        y += 4;

        top = row(QStringLiteral("Check boxes"));
        const QStringList checkTexts = { "Unchecked", "Checked", "Disabled", "Disabled on" };
        for (int i = 0; i < 4; ++i) {
            auto *check = new QLVCheckBox(window);
            styleCheckBox(check);
            check->setText(checkTexts.at(i));
            // The two conditions give every pairing of ticked and enabled, in the order of
            // checkTexts: box 3, "Disabled on", is ticked because 3 is odd and disabled because it
            // is not below 2.
            check->setChecked(i % 2 == 1);
            check->setEnabled(i < 2);
            check->adjustSizeToContents();
            check->move(150 + i * 130, top + 4);
        }
        top = row(QStringLiteral("Radio buttons"));
        const QStringList radioTexts = { "Off", "On", "Disabled" };
        for (int i = 0; i < 3; ++i) {
            auto *radio = new QLVRadioButton(window);
            // Radio buttons with the same parent exclude each other by default. This row shows the
            // second and third both checked, so the exclusion has to be off.
            radio->setAutoExclusive(false);
            radio->setStyleImages(
                image("common/Edit_selections_yes.png"), image("common/Edit_selections_no.png"), false, true);
            setWidgetFont(radio, 12);
            setWidgetColor(radio, QPalette::WindowText, kWhite);
            radio->setText(radioTexts.at(i));
            radio->setChecked(i >= 1);
            radio->setEnabled(i < 2);
            radio->adjustSizeToContents();
            radio->move(150 + i * 130, top + 4);
        }
        for (int i = 0; i < 2; ++i) {
            auto *tab = new QLVRadioButton(window);
            tab->setAutoExclusive(false);
            tab->setStyleImages(image("common/btn_common.png"), QString(), true, false);
            tab->setText(i == 0 ? QStringLiteral("MP4") : QStringLiteral("GIF"));
            tab->setTextColors(kWhite, kWhite, kWhite, kGrey);
            tab->setChecked(i == 0);
            tab->resize(70, 26);
            // The two tabs share the row with the radio buttons, the last of which starts at 150 +
            // 2 * 130 = 410; the tabs stand at 560 and 640.
            tab->move(560 + i * 80, top);
        }

        top = row(QStringLiteral("Combo boxes"));
        auto *combo = new QLVComboBox(window);
        skinCombo(combo, 150, 26);
        combo->addItems({ "Full screen", "Custom area", "Window", "Webcam only" });
        combo->move(150, top);
        auto *comboOff = new QLVComboBox(window);
        skinCombo(comboOff, 150, 26);
        comboOff->addItems({ "Disabled" });
        comboOff->setEnabled(false);
        comboOff->move(310, top);

        top = row(QStringLiteral("Spin and time"));
        auto *spin = new QLVSpinBox(window);
        skinSpin(spin, "common/edit1.png", 100, 26, 6);
        spin->setSuffix(QStringLiteral(" fps"));
        spin->setRange(1, 60);
        spin->setValue(30);
        spin->move(150, top);
        auto *dbl = new QLVDoubleSpinBox(window);
        skinSpin(dbl, "common/edit1.png", 100, 26, 6);
        dbl->setValue(1.5);
        dbl->move(260, top);
        auto *dateTime = new QLVDateTimeEdit(window);
        skinSpin(dateTime, "common/edit.png", 170, 26, 8);
        dateTime->setDisplayFormat(QStringLiteral("yyyy/MM/dd hh:mm:ss"));
        dateTime->setDateTime(QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59)));
        dateTime->move(370, top);
        auto *time = new QLVTimeEdit(window);
        skinSpin(time, "common/edit.png", 100, 26, 8);
        time->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        time->setTime(QTime(0, 10, 0));
        time->move(550, top);
        auto *spinOff = new QLVSpinBox(window);
        skinSpin(spinOff, "common/edit1.png", 80, 26, 6);
        spinOff->setEnabled(false);
        spinOff->move(660, top);

        top = row(QStringLiteral("Progress bars"));
        const double fills[3] = { 0, 35, 100 };
        for (int i = 0; i < 3; ++i) {
            auto *bar = new QLVBaseProgress(window);
            bar->setBottomImage(image("common/slider_bottom.png"));
            bar->setTopImage(image("common/slider_top.png"));
            bar->setFormat(QString());
            bar->setGeometry(150 + i * 130, top + 8, 110, 10);
            bar->setValue(fills[i]);
        }
        auto *plain = new QLVBaseProgress(window);
        // The vertical slider further down uses this palette too, so a change here shows in both.
        QPalette palette = plain->palette();
        palette.setColor(QPalette::Window, QColor(49, 49, 49));
        palette.setColor(QPalette::Highlight, QColor(33, 242, 215));
        palette.setColor(QPalette::WindowText, kWhite);
        plain->setPalette(palette);
        setWidgetFont(plain, 11);
        plain->setGeometry(540, top + 2, 150, 20);
        plain->setValue(60.0);
        // Four percent of 40 pixels is about 1.6, so this bar shows how the top image looks when
        // there is hardly anything to fill.
        auto *small = new QLVBaseProgress(window);
        small->setBottomImage(image("common/slider_bottom.png"));
        small->setTopImage(image("common/slider_top.png"));
        small->setFormat(QString());
        small->setGeometry(700, top + 8, 40, 10);
        small->setValue(4.0);

        top = row(QStringLiteral("Sliders"));
        auto *slider = new QLVBaseSlider(window);
        slider->setGeometry(150, top, 200, 20);
        skinSlider(slider);
        slider->setValue(30.0);
        auto *sliderOff = new QSliderDisabled(window);
        sliderOff->setGeometry(370, top, 200, 20);
        skinSlider(sliderOff);
        sliderOff->setValue(70.0);
        sliderOff->setEnabled(false);
        auto *vertical = new QLVBaseSlider(window);
        vertical->setOrientation(QLVBaseProgress::Vertical);
        vertical->setPalette(palette);
        vertical->setFormat(QString());
        vertical->setEndRadius(3);
        // Placed by fixed numbers in a column of its own and not by row(). It starts at y = 100
        // because the search edit in the first row reaches to x = 790; the vertical scroll bar
        // beside it does the same.
        vertical->setGeometry(772, 100, 6, 160);
        vertical->setValue(65.0);

        top = row(QStringLiteral("Scroll bars"));
        auto *vbar = new QLVScrollBar(Qt::Vertical, window);
        vbar->setStyleInfo(darkScrollBar());
        vbar->setRange(0, 100);
        // In Qt's reckoning the content is the range plus one page step, here 100 + 30, so the
        // visible page is 30 of 130.
        vbar->setPageStep(30);
        vbar->setValue(40);
        vbar->setGeometry(796, 100, 10, 160);
        auto *hbar = new QLVScrollBar(Qt::Horizontal, window);
        // A separate copy, so the lighter track and the hidden arrows apply to this bar only and
        // the other two stay dark.
        ScrollBarStyleInfo light = darkScrollBar();
        light.alwaysShowArrows = false;
        light.trackColor = light.arrowAreaColor = QColor(49, 49, 49);
        hbar->setStyleInfo(light);
        hbar->setRange(0, 100);
        hbar->setPageStep(25);
        hbar->setValue(20);
        hbar->setGeometry(150, top + 6, 250, 10);
        auto *arrows = new QLVScrollBar(Qt::Horizontal, window);
        arrows->setStyleInfo(darkScrollBar());
        arrows->setRange(0, 100);
        arrows->setPageStep(25);
        arrows->setValue(60);
        arrows->setGeometry(420, top + 6, 250, 10);

        window->show();
        QVERIFY(desktop::waitForPainted(window));
        QVERIFY(saveScreenRegion(desktop::xGeometry(window), QStringLiteral("controls.png")));

        // The combo's popup, open, with the pointer over its second row.
        combo->showPopup();
        QListWidget *list = combo->popupList();
        // The popup is looked up through list->window(), and it needs its own wait: the gallery
        // window being painted says nothing about it.
        QVERIFY(QTest::qWaitForWindowExposed(list->window(), testsupport::kDesktopAnswerMs));
        // visualItemRect() answers in the viewport's coordinates, so the point is mapped from
        // list->viewport() and not from the list, whose frame would shift it.
        QVERIFY(desktop::hover(desktop::onScreen(list->viewport(), list->visualItemRect(list->item(1)).center()),
            [&] { return combo->itemWidget(1)->isHovered(); }));
        QVERIFY(desktop::waitForPainted(list->window()));
        const QRect popup = list->window()->geometry();
        // The combo's geometry is relative to the gallery window, while the popup's is on the
        // screen. The combo's is moved by the window's screen position first; only then can the
        // two be united into one region, widened by 10 pixels on each side.
        QVERIFY(saveScreenRegion(
            combo->geometry().translated(desktop::xGeometry(window).topLeft()).united(popup).adjusted(-10, -10, 10, 10),
            QStringLiteral("combo_popup.png")));
        // Checked again after the picture, so a row that lost its hovered look in the meantime
        // does not go unnoticed.
        QVERIFY(combo->itemWidget(1)->isHovered());
        // The combo is deleted with the window, so its popup is put away before the window closes.
        combo->hidePopup();
        window->close();
        qInfo("controls saved in %s", qPrintable(desktop::artifactFolder("ui")));
    }

    void savesAboutDialog()
    {
        QLVAboutDlg about;
        about.show();
        QVERIFY(QTest::qWaitForWindowExposed(&about, testsupport::kDesktopAnswerMs));
        QCOMPARE(about.size(), QSize(416, 256));
        QVERIFY(desktop::waitForPainted(&about));
        // The dialog's rectangle is laid round its centre on the screen and widened by 10 on each
        // side, so 416 x 256 is saved as 436 x 276.
        QVERIFY(saveScreenRegion(
            QRect(desktop::centreOnScreen(&about) - about.rect().center(), about.size()).adjusted(-10, -10, 10, 10),
            QStringLiteral("about.png")));
        QVERIFY(desktop::click(desktop::centreOnScreen(about.closeButton())));
        // The dialog is a local object, so closing it hides it and it can still be asked whether
        // it is visible.
        QTRY_VERIFY(!about.isVisible());
    }
};

// The macro's main() creates the QApplication that widgets need. The .moc include below it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestControlsOnScreen)
#include "tst_ControlsOnScreen.moc"
