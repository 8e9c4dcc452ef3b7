// The recording screen's small notices without a display: the shut-down countdown driven tick
// by tick, the game tips box and its setting, and the camera-loading indicator's layout.
#include "app/base/AppPaths.h"
#include "common/TestSupport.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QCameraOpeningDlg.h"
#include "mainscreen/QGameTipsDlg.h"
#include "mainscreen/QShutdownTipsDlg.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QProgressIndicator.h"
#include "ui/style/QLVBaseButton.h"

#include <QLabel>
#include <QTimer>
#include <QtTest>

// Drives three dialogs directly and checks their texts, geometry, result codes and the setting
// they write. Qt Test runs initTestCase first, which puts a QProjectSetting into the
// CSettingHolder singleton; the game tips test later changes and reads that same object. The
// countdown tests call OnCountDown by hand instead of waiting for the one-second timer, so a whole
// count runs without delay. Each test builds its own dialogs on the stack, so only the settings
// carry over from one to the next.
class TestNotices : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // QStringLiteral takes only a string literal, so the build has to define the macro with
        // its quotes.
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        auto *setting = new QProjectSetting;
        setting->useDefaultPath();
        CSettingHolder::instance()->setProjectSetting(setting);
    }

    // Shown 30 at once and at the first tick, then 29 ... 1; accepted at tick 31.
    void countdownLeftAloneAccepts()
    {
        QShutdownTipsDlg box;
        // The number is the result code: Cancel's 0 comes back from result() in the cancel test,
        // and a box left alone ends with 1, the code given here.
        box.addButton(QStringLiteral("Shut down"), 1, true);
        box.addButton(QStringLiteral("Cancel"), 0, false);
        box.show();
        QCOMPARE(box.text(), QStringLiteral("Computer will shut down after 30 seconds."));
        box.startCountDown();
        QVERIFY(box.countDownTimer()->isActive());
        QCOMPARE(box.countDownTimer()->interval(), 1000);
        QStringList shown;
        // No events are processed inside this loop, so the running timer can't slip in a tick of
        // its own.
        for (int tick = 1; tick <= 30; ++tick) {
            box.OnCountDown();
            // Split at spaces, the text has "Computer" at index 0 and "after" at 4, so index 5 is
            // the number alone.
            shown << box.text().section(QLatin1Char(' '), 5, 5);
        }
        QStringList expected;
        // Tick n shows 31 - n: tick 1 still shows 30 and tick 30 shows 1.
        for (int s = 30; s >= 1; --s)
            expected << QString::number(s);
        QCOMPARE(shown, expected);
        QVERIFY(box.isVisible());
        box.OnCountDown();
        QVERIFY(!box.isVisible());
        QCOMPARE(box.result(), 1);
        QVERIFY(!box.countDownTimer()->isActive());
    }

    void secondStartDoesNotRestart()
    {
        QShutdownTipsDlg box;
        box.startCountDown();
        QTimer *timer = box.countDownTimer();
        const int before = timer->remainingTime();
        // Waits until some of the interval has passed, so that a restart would be noticeable. A
        // timer already due reports 0 and can't go lower, hence the second condition.
        QTRY_VERIFY(timer->remainingTime() < before || before <= 0);
        const int running = timer->remainingTime();
        box.startCountDown();
        // A restarted timer would be back near 1000 ms, above the value read just before.
        QVERIFY(timer->remainingTime() <= running);
    }

    void cancelAndCloseEndTheCount()
    {
        QShutdownTipsDlg box;
        QLVBaseButton *cancel = box.addButton(QStringLiteral("Cancel"), 0, false);
        box.show();
        box.startCountDown();
        for (int tick = 0; tick < 10; ++tick)
            box.OnCountDown();
        // The counter runs one ahead of the text: after ten ticks it holds 20 while the box shows
        // 21.
        QCOMPARE(box.remainingSeconds(), 20);
        cancel->click();
        QCOMPARE(box.result(), 0);
        QVERIFY(!box.countDownTimer()->isActive());
        // Ending the count also puts the seconds back to 30, ready for another start.
        QCOMPARE(box.remainingSeconds(), 30);

        QShutdownTipsDlg closed;
        closed.show();
        closed.startCountDown();
        closed.OnCountDown();
        closed.closeButton()->click();
        // The close button has a result code of its own, so callers can tell it from Cancel's 0.
        QCOMPARE(closed.result(), 0x200000);
        QVERIFY(!closed.countDownTimer()->isActive());
    }

    void sleepTextFromTheStart()
    {
        QShutdownTipsDlg box;
        box.setSleep(true);
        QCOMPARE(box.text(), QStringLiteral("Computer will sleep after 30 seconds."));
        box.startCountDown();
        box.OnCountDown();
        QCOMPARE(box.text(), QStringLiteral("Computer will sleep after 30 seconds."));
        box.OnCountDown();
        QCOMPARE(box.text(), QStringLiteral("Computer will sleep after 29 seconds."));
    }

    void gameTipsBoxWritesTheSettingAtOnce()
    {
        QProjectSetting *s = CSettingHolder::instance()->projectSetting();
        // The check box is the inverse of this setting: warning on means unticked, and ticking it
        // turns the warning off.
        s->general.bWarningGameRecording = true;
        QGameTipsDlg dlg;
        dlg.show();
        QCOMPARE(dlg.size(), QSize(410, 162));
        QVERIFY(!dlg.m_chkRemind->isChecked());
        QTest::mouseClick(dlg.m_chkRemind, Qt::LeftButton, {}, QPoint(5, dlg.m_chkRemind->height() / 2));
        QCOMPARE(s->general.bWarningGameRecording, false);
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.m_labTip->pos(), QPoint(20, 20));
        // QRect::bottom() is y + height - 1, so this leaves nine clear rows between the labels.
        QCOMPARE(dlg.m_labText->y(), dlg.m_labTip->geometry().bottom() + 10);
        QCOMPARE(dlg.m_btnOK->x(), 410 - dlg.m_btnOK->width() - 20);
        // The check box is centred in the bottom 50 pixels: one 20 high would sit at 112 + 15 =
        // 127.
        QCOMPARE(dlg.m_chkRemind->y(), 162 - 50 + (50 - dlg.m_chkRemind->height()) / 2);

        QGameTipsDlg again;
        QVERIFY(again.m_chkRemind->isChecked()); // the setting is off now
        dlg.m_btnOK->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    void cameraLoadingLayoutAtItsSize()
    {
        QCameraOpeningDlg dlg;
        dlg.resize(152, 36);
        dlg.show();
        // At a height of 36, a margin of 8 above and below centres the 20 pixel indicator.
        QCOMPARE(dlg.m_wgtIndicator->geometry(), QRect(8, 8, 20, 20));
        QCOMPARE(dlg.m_labText->x(), 35);
        QCOMPARE(dlg.m_labText->text(), QStringLiteral("Camera loading..."));
        // The animation follows visibility: it runs once the box is shown and stops on hide.
        QVERIFY(dlg.m_wgtIndicator->isAnimated());
        dlg.hide();
        QVERIFY(!dlg.m_wgtIndicator->isAnimated());
    }
};

QTEST_MAIN(TestNotices)
#include "tst_Notices.moc"
