// The auto-stop editors on the test desktop: loading, checking and storing the rule, the
// error box clicked away by xdotool, the dialog and the recording toolbar's popup.
#include "app/base/AppPaths.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QAutoStopDlg.h"
#include "mainscreen/QAutoStopWgt.h"
#include "mainscreen/QRecordingAutoStopWgt.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLabel>
#include <QTimer>
#include <QtTest>

namespace {

// Looks the setting up through the holder on each call, so it gives the object that initTestCase()
// installs; call it only after that has run.
QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

// Answers the next message box with a real click on its first button; keeps its text.
class BoxAnswerer : public QObject {
public:
    // Both fields keep these starting values until a box has been answered, so a test that reads
    // clicked as false knows that no real click reached a box.
    QString text;
    bool clicked = false;

    // Call this before the action that opens the box. The test reads the result straight after
    // click() returns, so the polling has to run inside the box's own event loop while that click
    // is still in progress.
    void arm()
    {
        QTimer::singleShot(0, this, [this] { poll(); });
    }

private:
    // Tries again every 20 ms until the active modal widget is a message box that has buttons and
    // is shown. There is no limit on the tries, but the timers have this object as their context,
    // so destroying the answerer ends them.
    void poll()
    {
        auto *box = qobject_cast<QLVMessageBox *>(QApplication::activeModalWidget());
        if (!box || box->buttons().isEmpty() || !desktop::waitForShown(box, 100)) {
            QTimer::singleShot(20, this, [this] { poll(); });
            return;
        }
        // The text is read before the click, since the click may close the box.
        text = box->text();
        clicked = desktop::click(desktop::centreOnScreen(box->buttons().first()));
        // Without a successful click nothing would close the modal box and the test would hang;
        // closing it here lets the test go on and fail on clicked instead.
        if (!clicked)
            box->done(0);
    }
};

} // namespace

// Each private slot is a test run by Qt Test, with init() called before each. They share the one
// settings object, so a test that changes other settings than the two auto-stop rules must restore
// them itself.
class TestAutoStopEditors : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
        // The program's own face for "Tahoma", as the program loads it at start.
        QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
        auto *setting = new QProjectSetting;
        setting->useDefaultPath();
        CSettingHolder::instance()->setProjectSetting(setting);
    }

    // Puts both rules back to their defaults, so that no test sees what an earlier one stored. The
    // flag is cleared too, because an active one-off rule would be loaded by the popup in place of
    // the user's rule.
    void init()
    {
        QProjectSetting *s = settings();
        s->autoStop.setDefaults();
        s->oneOffAutoStop.setDefaults();
        s->oneOffAutoStop.bOneOffSet = false;
    }

    void zeroLengthIsRefusedAndTheDialogStays()
    {
        if (!testsupport::toolExists("xdotool"))
            QSKIP("needs xdotool");
        QAutoStopDlg dlg;
        dlg.show();
        QVERIFY(desktop::waitForShown(&dlg));
        QAutoStopWgt *editor = dlg.editor();
        editor->m_chkAutoStop->setChecked(true);
        // Index 0 stops by length and index 1 by a stop time; the length is checked here because
        // the first is chosen.
        editor->m_cmbCondition->setCurrentIndex(0);
        editor->m_deLength->setTime(QTime(0, 0, 0));
        BoxAnswerer answerer;
        answerer.arm();
        // Returns only once the box has been answered, so the checks below need no waiting.
        dlg.m_btnOK->click();
        QVERIFY(answerer.clicked);
        QCOMPARE(answerer.text, QStringLiteral("Recording length error!"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(settings()->autoStop.bAutoStop, false); // nothing stored
    }

    void lengthIsStoredInMillisecondsAndShownAgain()
    {
        QAutoStopDlg dlg;
        dlg.show();
        QAutoStopWgt *editor = dlg.editor();
        editor->m_chkAutoStop->setChecked(true);
        editor->m_cmbCondition->setCurrentIndex(0);
        editor->m_deLength->setTime(QTime(1, 30, 0));
        editor->m_cmbComplete->setCurrentIndex(3);
        // The repeat combo maps index 1 to bRepeat true, while the completion combo's index is
        // stored as it is.
        editor->m_cmbRepeat->setCurrentIndex(1);
        dlg.m_btnOK->click();
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        const AutoStopSetting &rule = settings()->autoStop;
        // 1 h 30 min is 5400 s, stored as 5400000 ms.
        QCOMPARE(rule.nLength, qint64(5400000));
        QVERIFY(rule.bAutoStop);
        QCOMPARE(rule.eRecordComplete, 3);
        QVERIFY(rule.bRepeat);
        // Saving the user's rule resets the one-off rule to a copy of it.
        QCOMPARE(settings()->oneOffAutoStop.nLength, qint64(5400000));
        QVERIFY(!settings()->oneOffAutoStop.bOneOffSet);

        // A newly built editor shows the stored rule without any reload call, which proves the
        // values went through the settings and not just the first editor's controls.
        QAutoStopWgt again(false);
        QCOMPARE(again.m_deLength->time().toString(QStringLiteral("hh:mm:ss")), QStringLiteral("01:30:00"));
        QCOMPARE(again.m_cmbRepeat->currentIndex(), 1);
    }

    // The stored stop time must lie one hour after some moment between the dialog's creation and
    // the check, hence the two bounds. Cancel does not bring yesterday's time back.
    void pastStopTimeMovesAnHourAheadEvenAfterCancel()
    {
        QProjectSetting *s = settings();
        s->autoStop.setStopTime(QDateTime::currentDateTime().addDays(-1));
        const QDateTime before = QDateTime::currentDateTime();
        QAutoStopDlg dlg;
        dlg.show();
        dlg.m_btnCancel->click();
        QVERIFY(!dlg.isVisible());
        const QDateTime stored = s->autoStop.dtStopTime;
        QVERIFY(stored >= before.addSecs(3600));
        QVERIFY(stored <= QDateTime::currentDateTime().addSecs(3600));
        // Compared in whole seconds, so a difference in milliseconds does not matter.
        QCOMPARE(dlg.editor()->m_deStopTime->dateTime().toSecsSinceEpoch(), stored.toSecsSinceEpoch());
    }

    void repeatRowFollowsConditionAndCheckBox()
    {
        QAutoStopWgt editor(false);
        editor.show();
        editor.m_chkAutoStop->setChecked(true);
        editor.m_cmbCondition->setCurrentIndex(1);
        // The handler is called directly, so the checks do not depend on the combo's own signal
        // reaching it.
        editor.OnConditionChanged(1);
        QVERIFY(!editor.m_cmbRepeat->isEnabled());
        QVERIFY(!editor.m_labRepeat->isEnabled());
        QVERIFY(editor.m_deStopTime->isVisible());
        QVERIFY(!editor.m_deLength->isVisible());
        editor.m_cmbCondition->setCurrentIndex(0);
        editor.OnConditionChanged(0);
        QVERIFY(editor.m_cmbRepeat->isEnabled());
        // With the check box off, going to the stop time and back to the length must not enable
        // the repeat row again.
        editor.m_chkAutoStop->setChecked(false);
        editor.m_cmbCondition->setCurrentIndex(1);
        editor.OnConditionChanged(1);
        editor.m_cmbCondition->setCurrentIndex(0);
        editor.OnConditionChanged(0);
        QVERIFY(!editor.m_cmbRepeat->isEnabled());
        QVERIFY(!editor.m_cmbCondition->isEnabled());
    }

    void editorLayout()
    {
        QAutoStopWgt editor(false);
        editor.resize(424, 250);
        editor.show();
        QCOMPARE(editor.m_chkAutoStop->pos(), QPoint(30, 20));
        // bottom() is the last pixel row inside a widget, so adding 21 leaves 20 free rows: a
        // check box at y 20 that is 20 high has bottom 39, and the combo starts at y 60.
        QCOMPARE(editor.m_cmbCondition->pos(), QPoint(183, editor.m_chkAutoStop->geometry().bottom() + 21));
        QCOMPARE(editor.m_cmbComplete->y(), editor.m_deLength->geometry().bottom() + 13);
        QCOMPARE(editor.m_labComplete->x(), 60);
        QCOMPARE(editor.m_labComplete->y(),
            editor.m_cmbComplete->y() + (editor.m_cmbComplete->height() - editor.m_labComplete->height()) / 2);
        QCOMPARE(editor.m_cmbComplete->itemText(1), QStringLiteral("Exit ") + settings()->strTitle);
    }

    // A length is typed as a user types it: a click on the hours, then the digits, each section
    // passing on to the next once full.
    void typedLengthIsTaken()
    {
        if (!testsupport::toolExists("xdotool"))
            QSKIP("needs xdotool");
        QAutoStopDlg dlg;
        dlg.show();
        QVERIFY(desktop::waitForShown(&dlg));
        QAutoStopWgt *editor = dlg.editor();
        QVERIFY(desktop::click(desktop::centreOnScreen(editor->m_chkAutoStop)));
        QTRY_VERIFY(editor->m_deLength->isEnabled());
        // The field takes input only once the check box is on. A point 14 pixels from its left
        // edge falls on the hours, where typing has to start.
        QVERIFY(desktop::click(desktop::onScreen(editor->m_deLength, QPoint(14, editor->m_deLength->height() / 2))));
        QTRY_VERIFY(editor->m_deLength->hasFocus());
        QVERIFY(desktop::typeText(QStringLiteral("012345")));
        QTRY_COMPARE(editor->m_deLength->time(), QTime(1, 23, 45));
        // The cursor is still in the seconds: BackSpace takes the 5 off 45, and the 7 then makes
        // 47.
        QVERIFY(desktop::pressKeys(QStringLiteral("BackSpace")));
        QVERIFY(desktop::typeText(QStringLiteral("7")));
        QTRY_COMPARE(editor->m_deLength->time(), QTime(1, 23, 47));
        dlg.m_btnOK->click();
        // 1:23:47 is 3600 + 1380 + 47 = 5027 s, so 5027000 ms.
        QCOMPARE(settings()->autoStop.nLength, qint64((3600 + 23 * 60 + 47) * 1000));
    }

    // Every label of the editor shows its whole text, descenders too, whichever condition shows.
    void labelsShowTheirWholeText()
    {
        QAutoStopDlg dlg;
        dlg.show();
        QVERIFY(desktop::waitForShown(&dlg));
        QAutoStopWgt *editor = dlg.editor();
        for (int condition : { 0, 1 }) {
            editor->m_cmbCondition->setCurrentIndex(condition);
            editor->OnConditionChanged(condition);
            for (QLabel *label : editor->findChildren<QLabel *>()) {
                // Labels hidden under the current condition are skipped; they are measured when
                // the other one shows them.
                if (!label->isVisibleTo(editor) || label->text().isEmpty())
                    continue;
                const QSize needed = label->fontMetrics().size(Qt::TextSingleLine, label->text());
                QVERIFY2(label->height() >= needed.height() && label->width() >= needed.width(),
                    qPrintable(QStringLiteral("%1: %2x%3 for %4x%5")
                                   .arg(label->text())
                                   .arg(label->width())
                                   .arg(label->height())
                                   .arg(needed.width())
                                   .arg(needed.height())));
            }
        }
    }

    void popupStoresTheOneOffRule()
    {
        QRecordingAutoStopWgt popup;
        popup.reloadSettings();
        popup.show();
        QVERIFY(popup.editor()->isRepeatHidden());
        QVERIFY(!popup.editor()->m_cmbRepeat->isVisible());
        QVERIFY(!popup.editor()->m_labRepeat->isVisible());
        QCOMPARE(popup.size(), QSize(424, 209));
        popup.editor()->m_chkAutoStop->setChecked(false);
        popup.editor()->m_deLength->setTime(QTime(0, 0, 0)); // not checked while off
        QSignalSpy autostop(&popup, &QRecordingAutoStopWgt::emitAutostop);
        QSignalSpy finished(&popup, &QRecordingAutoStopWgt::sigEditFinished);
        popup.m_btnOK->click();
        QCOMPARE(autostop.count(), 1);
        QCOMPARE(autostop.first().first().toBool(), false);
        QCOMPARE(finished.count(), 1);
        QVERIFY(!popup.isVisible());
        // Pressing OK marks the one-off rule as set even when it turns auto-stop off.
        QVERIFY(settings()->oneOffAutoStop.bOneOffSet);
        QVERIFY(!settings()->oneOffAutoStop.bAutoStop);

        // An active one-off rule is what the popup edits next time; the user's rule is untouched.
        settings()->oneOffAutoStop.nLength = 60000;
        settings()->autoStop.nLength = 120000;
        // The two lengths differ so that the result tells which rule was loaded: 60000 ms shows as
        // one minute, the user's 120000 would show as two.
        popup.reloadSettings();
        QCOMPARE(popup.editor()->m_deLength->time(), QTime(0, 1, 0));
    }

    void popupTaskModeShowsOnlyTheNotice()
    {
        QRecordingAutoStopWgt popup;
        popup.show();
        popup.setTaskMode(true);
        QCOMPARE(popup.size(), QSize(424, 50));
        QVERIFY(popup.notice()->isVisible());
        QVERIFY(!popup.editor()->isVisible());
        QVERIFY(!popup.m_btnOK->isVisible());
        QCOMPARE(popup.notice()->text(), QStringLiteral("Recording based on the scheduled task setting."));
        // Leaving task mode must restore the full size and hide the notice, as the same popup is
        // used again.
        popup.setTaskMode(false);
        QCOMPARE(popup.size(), QSize(424, 209));
        QVERIFY(!popup.notice()->isVisible());
        QSignalSpy finished(&popup, &QRecordingAutoStopWgt::sigEditFinished);
        // Cancel also reports the end of editing and hides the popup, just as OK does.
        popup.m_btnCancel->click();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!popup.isVisible());
    }
};

QTEST_MAIN(TestAutoStopEditors)
#include "tst_AutoStopEditors.moc"
