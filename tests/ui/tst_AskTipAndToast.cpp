// The "Don't remind me" message box and the fading toast, without a display: the bound flag,
// the check box's place in the button band, and the toast's fade driven tick by tick.
#include "app/base/AppPaths.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QTipWidget.h"
#include "ui/frame/QAskTipDlg.h"

#include <QLabel>
#include <QTimer>
#include <QtTest>

// Drives a message box and a toast widget by direct calls and simulated clicks, and reads the
// outcome from flags, geometry, palettes and pixels. The slots build their own widgets, so only
// the resource folder set by initTestCase() is shared between them. The toast cases set the
// durations and the interval before show(), because showing is what starts the countdown. The fade
// cases then call OnTimer() by hand, so the result depends on the number of ticks and not on real
// time.
class TestAskTipAndToast : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR)); }

    void askTipWritesTheBoxIntoTheBoundFlag()
    {
        QAskTipDlg box;
        box.setText(QStringLiteral("Delete the file?"));
        box.addButton(QStringLiteral("OK"), 1, true);
        box.addButton(QStringLiteral("Cancel"), 0, false);
        box.show();
        QCOMPARE(box.title(), QStringLiteral("Lumivane Vidorra"));
        // Starts as true, so the false read after binding can only have come from
        // setDontAskResult().
        bool flag = true;
        box.setDontAskResult(&flag);
        QCOMPARE(flag, false); // written at once on binding

        QTest::mouseClick(box.checkBox(), Qt::LeftButton, {}, QPoint(5, box.checkBox()->height() / 2));
        QVERIFY(box.checkBox()->isChecked());
        QCOMPARE(flag, true);

        // Ticked before binding: the state arrives on binding.
        QAskTipDlg other;
        other.checkBox()->setChecked(true);
        bool late = false;
        other.setDontAskResult(&late);
        QCOMPARE(late, true);
        // Unbound: a click reports nowhere and does not crash.
        other.setDontAskResult(nullptr);
        // The slot is called directly with the opposite state: had the box kept the old pointer,
        // late would now turn false.
        other.OnDontAskAgain(false);
        QCOMPARE(late, true);
    }

    void askTipBoxSitsLeftInTheButtonBand()
    {
        QAskTipDlg box;
        box.setText(QStringLiteral("Overwrite?"));
        box.addButton(QStringLiteral("OK"), 1, true);
        box.show();
        const QMargins m = box.config().margins;
        QLVCheckBox *check = box.checkBox();
        const int width = check->width();
        QCOMPARE(check->x(), m.left() + 20);
        // The band is 50 pixels high above the bottom margin, and the check box is centred in it:
        // one 20 pixels high starts 15 below the band's top.
        QCOMPARE(check->y(), box.height() - m.bottom() - 50 + (50 - check->height()) / 2);
        box.setCheckBoxText(QStringLiteral("Never ask me again about overwriting files"));
        QVERIFY(check->width() > width);
        QCOMPARE(check->x(), m.left() + 20);
    }

    // show 3000, fade 1000, tick 40: 50 ticks at alpha 170, 163 at tick 51, hidden at tick 75.
    void toastKeepsFadesAndHides()
    {
        QWidget parent;
        parent.resize(600, 400);
        auto *toast = new QTipWidget(&parent);
        toast->setShowDuration(3000);
        toast->setFadeDuration(1000);
        toast->setTimerInterval(40);
        toast->resize(400, 60);
        parent.show();
        toast->show();
        QVERIFY(toast->timer()->isActive());
        QCOMPARE(toast->timer()->interval(), 40);
        toast->timer()->stop(); // driven by hand from here
        // Tick 50 leaves 3000 - 50 * 40 = 1000 ms, exactly the fade time, so the alpha is still
        // full there.
        for (int tick = 1; tick <= 50; ++tick) {
            toast->OnTimer();
            QCOMPARE(toast->currentAlpha(), 170);
        }
        // Tick 51 is the first with less than the fade time left: 170 * 960 / 1000 = 163.2, which
        // gives 163.
        toast->OnTimer();
        QCOMPARE(toast->remaining(), 960);
        QCOMPARE(toast->currentAlpha(), 163);
        // The text fades with the box.
        QCOMPARE(toast->label()->palette().color(QPalette::WindowText).alpha(), 163);
        QCOMPARE(toast->label()->palette().color(QPalette::Text).alpha(), 163);
        for (int tick = 52; tick <= 74; ++tick) {
            toast->OnTimer();
            QVERIFY2(toast->isVisible(), qPrintable(QString::number(tick)));
        }
        // Tick 75 uses up the last 40 ms, and reaching zero both hides the toast and stops its
        // timer.
        toast->OnTimer();
        QVERIFY(!toast->isVisible());
        QVERIFY(!toast->timer()->isActive());
    }

    void toastHiddenMidFadeRestartsOpaque()
    {
        QWidget parent;
        auto *toast = new QTipWidget(&parent);
        toast->setShowDuration(3000);
        toast->setFadeDuration(1000);
        toast->setTimerInterval(40);
        parent.show();
        toast->show();
        // Sixty ticks leave 600 of the 3000 ms, well inside the fade. The loop does not run the
        // event loop, so only these calls count.
        for (int tick = 0; tick < 60; ++tick)
            toast->OnTimer();
        QVERIFY(toast->currentAlpha() < 170);
        toast->hide();
        QVERIFY(!toast->timer()->isActive());
        toast->show();
        // Showing again has to reset the label's palette as well as the alpha and the remaining
        // time, or the text would start out faded.
        QCOMPARE(toast->currentAlpha(), 170);
        QCOMPARE(toast->remaining(), 3000);
        QCOMPARE(toast->label()->palette().color(QPalette::WindowText).alpha(), 170);
    }

    void toastWithoutDurationStays()
    {
        QWidget parent;
        auto *toast = new QTipWidget(&parent);
        toast->setShowDuration(0);
        parent.show();
        toast->show();
        QVERIFY(!toast->timer()->isActive());
        QVERIFY(toast->isVisible());
    }

    void toastCentresItsLabelAndPaintsTheRoundedBox()
    {
        QTipWidget toast;
        toast.setShowDuration(0);
        toast.resize(400, 60);
        toast.show();
        QLabel *label = toast.label();
        QCOMPARE(label->pos(), QPoint((400 - label->width()) / 2, (60 - label->height()) / 2));
        QImage picture(toast.size(), QImage::Format_ARGB32);
        picture.fill(Qt::transparent);
        // Without DrawWindowBackground the widget's own background is left out, so pixels the
        // toast does not paint keep the transparent fill.
        toast.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
        QCOMPARE(picture.pixelColor(200, 2).alpha(), 170);
        QCOMPARE(picture.pixelColor(0, 0).alpha(), 0); // outside the rounded corner
    }
};

QTEST_MAIN(TestAskTipAndToast)
#include "tst_AskTipAndToast.moc"
