// The task list and the task editor on the test desktop, driven by xdotool as a user drives
// them: adding a weekly task (its row, its timer unit checked by systemd-analyze, the task file
// read by xmllint), a task's times typed in to the second and the length listed, cancelling, the warning boxes that
// keep the editor open, the secondary-monitor question, a region dragged over the overlay, and the row's cell buttons
// read back by pixel.
#include "TaskUiTestSupport.h"

#include "app/base/CAppInfo.h"
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "platform/SystemdUserTimers.h"
#include "record/base/QMultiMonitorEnumerator.h"
#include "schedule/QRecordTaskManager.h"
#include "schedule/ui/QMultiSelectComboBox.h"
#include "schedule/ui/QRecordTaskListDlg.h"
#include "schedule/ui/QRecordTaskModel.h"
#include "schedule/ui/QTaskEditDialog.h"
#include "ui/capture/QRecordCropDlg.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/controls/QLVLineEdit.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/frame/QAskTipDlg.h"
#include "ui/itemviews/QLVBaseSortModel.h"
#include "ui/itemviews/QLVTableView.h"
#include "ui/style/QLVBaseButton.h"

#include <QApplication>
#include <QDirIterator>
#include <QLabel>
#include <QListWidget>
#include <QtTest>

using namespace scheduletest;
using namespace taskui;

namespace {

// A second monitor on the left half of the test display, added with xrandr for this program.
const QString kSideMonitor = QStringLiteral("TASKSIDE");

// What a user does, one step after the other: each step waits until it is ready, then acts.
// Steps run from a timer, so they also run inside the modal loops that earlier steps open (the
// editor, a warning box): the step that opened a box is still under way while the next one
// answers it.
class Script : public QObject {
public:
    struct Step {
        QString what;
        std::function<bool()> ready;
        std::function<void()> act;
    };

    void add(
        const QString &what, std::function<bool()> ready, std::function<void()> act = [] {})
    {
        m_steps.append({ what, std::move(ready), std::move(act) });
    }
    void run()
    {
        m_clock.start();
        scheduleTick();
    }
    bool finished() const { return (m_next >= m_steps.size() || !failure.isEmpty()) && m_depth == 0; }

    QString failure;

private:
    // A timer does not fire again while its own handler runs, so every tick is a timer of its own:
    // the next one is armed before a step acts, and fires inside the loop the step opens.
    void scheduleTick()
    {
        QTimer::singleShot(20, this, [this] { tick(); });
    }
    void tick()
    {
        if (!failure.isEmpty() || m_next >= m_steps.size())
            return;
        scheduleTick();
        const Step step = m_steps.at(m_next);
        if (!step.ready()) {
            if (m_clock.elapsed() > testsupport::kDesktopAnswerMs) {
                failure = QStringLiteral("waited in vain: ") + step.what;
                QWidget *modal = QApplication::activeModalWidget();
                if (modal)
                    failure
                        += QStringLiteral(" (on top: %1").arg(QString::fromLatin1(modal->metaObject()->className()));
                if (auto *box = qobject_cast<QLVMessageBox *>(modal))
                    failure += QStringLiteral(" \"%1\"").arg(box->text());
                if (modal)
                    failure += QLatin1Char(')');
                qWarning().noquote() << failure;
                unwind();
            }
            return;
        }
        ++m_next;
        m_clock.restart();
        qInfo().noquote() << "step:" << step.what;
        ++m_depth;
        step.act();
        --m_depth;
    }
    // Ends every open modal dialog, so that the steps under way return.
    static void unwind()
    {
        for (int i = 0; i < 10; ++i) {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                break;
            dialog->reject();
            dialog->hide();
        }
    }

    QList<Step> m_steps;
    int m_next = 0;
    int m_depth = 0;
    QElapsedTimer m_clock;
};

bool exposed(QWidget *widget)
{
    return widget && widget->isVisible() && widget->windowHandle() && widget->windowHandle()->isExposed();
}

bool clickWidget(QWidget *widget)
{
    return desktop::click(desktop::centreOnScreen(widget));
}

QString unitPath(const QString &name, const char *suffix)
{
    return userUnitFolder() + QLatin1Char('/') + userTimerBaseName(name) + QLatin1String(suffix);
}

QString linkPath(const QString &name)
{
    return userUnitFolder() + QStringLiteral("/timers.target.wants/") + userTimerBaseName(name)
        + QStringLiteral(".timer");
}

QStringList filesBelow(const QString &folder)
{
    QStringList files;
    for (QDirIterator it(folder, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
         it.hasNext();)
        files << it.next();
    return files;
}

QString productName()
{
    return CAppInfo::instance()->fullProductName();
}

// The message box on top, once it is on the screen and found by its title.
QLVMessageBox *shownBox()
{
    auto *box = qobject_cast<QLVMessageBox *>(QApplication::activeModalWidget());
    if (!exposed(box) || desktop::windowsNamed(productName()).isEmpty())
        return nullptr;
    return box;
}

} // namespace

class TestTaskWindowsOnScreen : public QObject {
    Q_OBJECT
    RecordingSystemctl m_systemctl;
    ListedCameras m_cameras;
    std::unique_ptr<QRecordTaskManager> m_manager;
    std::unique_ptr<QRecordTaskListDlg> m_list;
    std::unique_ptr<desktop::ExtraMonitor> m_sideMonitor;

    QTaskEditDialog *editor() const { return m_list->editor(); }

    void openList()
    {
        m_list = std::make_unique<QRecordTaskListDlg>();
        m_list->setManager(m_manager.get());
        m_list->move(60, 60);
        m_list->show();
        QVERIFY(desktop::waitForShown(m_list.get()));
    }

    // The steps from the list's "Add Task" to the editor on the screen.
    void addOpensEditor(Script &script)
    {
        script.add(
            "the list on the screen", [this] { return exposed(m_list.get()); },
            [this] { clickWidget(m_list->addTaskButton()); });
        script.add("the editor on the screen",
            [this] { return exposed(editor()) && QApplication::activeModalWidget() == editor(); });
    }

    static void runScript(Script &script)
    {
        script.run();
        QTRY_VERIFY_WITH_TIMEOUT(script.finished(), 120000);
        QVERIFY2(script.failure.isEmpty(), qPrintable(script.failure));
    }

    // A cell button's rectangle in the list window: the status column holds 16 px buttons 1 px
    // apart from its left edge, in the order switch, edit, delete.
    QRect cellButton(int row, int slot) const
    {
        const QRect cell = m_list->tableView()->visualRect(m_list->sortModel()->index(row, 5));
        const QRect button(cell.left() + slot * 17, cell.top() + (cell.height() - 16) / 2, 16, 16);
        return button.translated(m_list->tableView()->viewport()->mapTo(m_list.get(), QPoint(0, 0)));
    }
    // The fill of a cell button left of its glyph: which of the four frames is drawn, if any.
    QColor buttonFill(int row, int slot) const
    {
        const QRect button = cellButton(row, slot);
        return desktop::windowPixel(m_list.get(), QPoint(button.left() + 2, button.center().y()));
    }
    bool hoverRow(int row)
    {
        const QRect cell = m_list->tableView()->visualRect(m_list->sortModel()->index(row, 1));
        return desktop::movePointer(
            desktop::onScreen(m_list->tableView()->viewport(), QPoint(cell.right() - 4, cell.center().y())));
    }

private slots:
    void initTestCase()
    {
        SKIP_WITHOUT_DISPLAY();
        if (!testsupport::toolExists(QStringLiteral("xdotool")))
            QSKIP("needs xdotool");
        initAppIdentity();
        setUpProgram(m_systemctl, m_cameras);
        // The left half of the screen is also a monitor of its own, not the primary one.
        const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
        m_sideMonitor
            = std::make_unique<desktop::ExtraMonitor>(kSideMonitor, QRect(0, 0, screen.width() / 2, screen.height()));
    }

    void cleanupTestCase() { m_sideMonitor.reset(); }

    void init()
    {
        QDir(userUnitFolder()).removeRecursively();
        QFile::remove(QRecordTaskManager::defaultTaskFilePath());
        settings()->general.bWarningTaskDisplay = true;
        settings()->general.bWarningDeleteTask = true;
        settings()->general.bWarningDeleteAllTask = true;
        m_manager = std::make_unique<QRecordTaskManager>();
    }

    void cleanup()
    {
        m_list.reset();
        m_manager.reset();
    }

    void addWeeklyTaskFromTheList()
    {
        openList();
        QVERIFY(m_list->emptyPanel()->isVisible());
        QVERIFY(!m_list->removeAllButton()->isEnabled());
        Script script;
        addOpensEditor(script);
        script.add(
            "the name typed", [] { return true; },
            [this] {
                clickWidget(editor()->m_editName);
                desktop::pressKeys(QStringLiteral("ctrl+a"));
                desktop::typeText(QStringLiteral("Morning show"));
            });
        script.add(
            "the screen ticked", [this] { return editor()->m_editName->text() == QStringLiteral("Morning show"); },
            [this] {
                // A new task records nothing until a source is ticked.
                QVERIFY(!editor()->m_btnOk->isEnabled());
                QLVCheckBox *screen = editor()->m_chkScreen;
                desktop::click(desktop::onScreen(screen, QPoint(5, screen->height() / 2)));
            });
        script.add(
            "the picker opened", [this] { return editor()->m_btnOk->isEnabled(); },
            [this] { clickWidget(editor()->m_cmbRepeat); });
        script.add(
            "Monday and Friday ticked",
            [this] {
                QListWidget *popup = editor()->m_cmbRepeat->popupList();
                return popup && exposed(popup->window());
            },
            [this] {
                clickWidget(editor()->m_cmbRepeat->itemCheckBox(1));
                clickWidget(editor()->m_cmbRepeat->itemCheckBox(5));
            });
        script.add(
            "the picker closed", [this] { return editor()->m_cmbRepeat->mask() == 34; },
            [] { desktop::pressKeys(QStringLiteral("Escape")); });
        script.add(
            "OK clicked", [this] { return !editor()->m_cmbRepeat->popupList()->window()->isVisible(); },
            [this] {
                QCOMPARE(editor()->m_cmbRepeat->shownText(), QStringLiteral("Mon Fri"));
                QCOMPARE(editor()->m_timeEditStart->displayFormat(), QStringLiteral("hh:mm:ss"));
                clickWidget(editor()->m_btnOk);
            });
        script.add("the editor closed", [this] { return !editor()->isVisible(); });
        runScript(script);

        QCOMPARE(m_list->rowCount(), 1);
        QCOMPARE(m_list->sortModel()->index(0, 1).data().toString(), QStringLiteral("Morning show"));
        QCOMPARE(m_list->sortModel()->index(0, 4).data().toString(), QStringLiteral("Mon Fri"));
        QVERIFY(!m_list->emptyPanel()->isVisible());
        QVERIFY(m_list->removeAllButton()->isEnabled());
        QCOMPARE(m_manager->taskCount(), 1);
        const QString name = m_manager->tasks().front()->name;

        int code = -1;
        const QByteArray verify = testsupport::runTool(QStringLiteral("systemd-analyze"),
            { QStringLiteral("verify"), QStringLiteral("--user"), unitPath(name, ".timer"),
                unitPath(name, ".service") },
            &code);
        QVERIFY2(code == 0, verify.constData());
        QVERIFY(QFileInfo(linkPath(name)).isSymLink());
        const QString file = QRecordTaskManager::defaultTaskFilePath();
        QCOMPARE(testsupport::xpath(file, QStringLiteral("string(/TaskList/Task[1]/Trigger/@RepeatType)")),
            QStringLiteral("34"));
        QCOMPARE(testsupport::xpath(file, QStringLiteral("string(/TaskList/Task[1]/@Name)")), name);
    }

    // A weekly task from 13:27:00 to 13:28:00, the times typed in as a user types them: the list
    // shows it a minute long, the task file holds both times to the second, and the list made
    // again from that file shows the same minute. The editor opens on a start made from "now",
    // whose part of a second the time fields do not show.
    void typedTimesAreKeptToTheSecond()
    {
        openList();
        const auto shown = [](const QDateTimeEdit *edit) { return edit->time().toString(QStringLiteral("hh:mm:ss")); };
        // As a user types a time: a click on a section selects it (the field does so once the
        // click is over), and two digits replace it. Each section is clicked and typed once the
        // field has taken the one before; sections are typed in the order given, so that a time
        // below the field's least one (the stop's) never stands in the field on the way.
        const auto addTypingOf = [this](Script &script, const QString &what, QLVDateTimeEdit *QTaskEditDialog::*field,
                                     const QString &time, const QList<int> &order, std::function<bool()> ready) {
            const QStringList sections = time.split(QLatin1Char(':'));
            for (const int index : order) {
                script.add(QStringLiteral("%1's section %2 clicked").arg(what).arg(index), ready, [this, field, index] {
                    QDateTimeEdit *edit = editor()->*field;
                    // Selected already when the field moved on to it by itself: a click then would
                    // select it again while it is being typed in.
                    const auto *line = edit->findChild<QLineEdit *>();
                    if (edit->hasFocus() && line && line->hasSelectedText() && edit->currentSectionIndex() == index)
                        return;
                    const int x = 12 + index * edit->fontMetrics().horizontalAdvance(QStringLiteral("00:"));
                    desktop::click(desktop::onScreen(edit, QPoint(x, edit->height() / 2)));
                });
                script.add(
                    QStringLiteral("%1's section %2 typed").arg(what).arg(index),
                    [this, field, index] {
                        QDateTimeEdit *edit = editor()->*field;
                        const auto *line = edit->findChild<QLineEdit *>();
                        return edit->hasFocus() && line && line->hasSelectedText()
                            && edit->currentSectionIndex() == index;
                    },
                    [section = sections.at(index)] { desktop::typeText(section); });
                ready = [this, field, index, section = sections.at(index)] {
                    return (editor()->*field)->sectionText((editor()->*field)->sectionAt(index)) == section;
                };
            }
            script.add(
                QStringLiteral("%1 left").arg(what),
                [this, field, time] { return (editor()->*field)->text().startsWith(time); },
                [] { desktop::pressKeys(QStringLiteral("Tab")); });
        };
        Script script;
        addOpensEditor(script);
        script.add(
            "the screen ticked", [] { return true; },
            [this] {
                QLVCheckBox *screen = editor()->m_chkScreen;
                desktop::click(desktop::onScreen(screen, QPoint(5, screen->height() / 2)));
            });
        script.add(
            "the picker opened", [this] { return editor()->m_btnOk->isEnabled(); },
            [this] { clickWidget(editor()->m_cmbRepeat); });
        script.add(
            "Wednesday ticked",
            [this] {
                QListWidget *popup = editor()->m_cmbRepeat->popupList();
                return popup && exposed(popup->window());
            },
            [this] { clickWidget(editor()->m_cmbRepeat->itemCheckBox(3)); });
        script.add(
            "the picker closed", [this] { return editor()->m_cmbRepeat->mask() == 8; },
            [] { desktop::pressKeys(QStringLiteral("Escape")); });
        addTypingOf(script, QStringLiteral("the start"), &QTaskEditDialog::m_timeEditStart, QStringLiteral("13:27:00"),
            { 0, 1, 2 }, [this] {
                return !editor()->m_cmbRepeat->popupList()->window()->isVisible()
                    && editor()->m_timeEditStart->displayFormat() == QStringLiteral("hh:mm:ss");
            });
        addTypingOf(script, QStringLiteral("the stop"), &QTaskEditDialog::m_timeEditStop, QStringLiteral("13:28:00"),
            { 1, 2, 0 }, [this, shown] { return shown(editor()->m_timeEditStart) == QStringLiteral("13:27:00"); });
        script.add(
            "OK clicked", [this, shown] { return shown(editor()->m_timeEditStop) == QStringLiteral("13:28:00"); },
            [this] {
                QVERIFY(editor()->m_rbStopTime->isChecked());
                clickWidget(editor()->m_btnOk);
            });
        script.add("the editor closed", [this] { return !editor()->isVisible(); });
        runScript(script);

        QCOMPARE(m_list->rowCount(), 1);
        QCOMPARE(m_list->sortModel()->index(0, 2).data().toString(), QStringLiteral("13:27:00"));
        QCOMPARE(m_list->sortModel()->index(0, 3).data().toString(), QStringLiteral("00:01:00"));
        const QString file = QRecordTaskManager::defaultTaskFilePath();
        const qint64 start = testsupport::xpath(file, "string(/TaskList/Task[1]/Trigger/@StartTime)").toLongLong();
        const qint64 stop = testsupport::xpath(file, "string(/TaskList/Task[1]/Date/COMMON/llc_stopTime)").toLongLong();
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(start).time(), QTime(13, 27, 0));
        QCOMPARE(QDateTime::fromMSecsSinceEpoch(stop).time(), QTime(13, 28, 0));

        m_list.reset();
        m_manager = std::make_unique<QRecordTaskManager>();
        QVERIFY(m_manager->loadTaskList(file));
        openList();
        QCOMPARE(m_list->rowCount(), 1);
        QCOMPARE(m_list->sortModel()->index(0, 3).data().toString(), QStringLiteral("00:01:00"));
    }

    // The Repeat list: the day names show whole beside their boxes, and a click on a name ticks
    // the day as a click on its box does, once, with the list kept open.
    void repeatListTicksADayWhereverItsRowIsClicked()
    {
        openList();
        Script script;
        addOpensEditor(script);
        script.add(
            "the picker opened", [] { return true; }, [this] { clickWidget(editor()->m_cmbRepeat); });
        script.add(
            "Wednesday's name clicked",
            [this] {
                QListWidget *popup = editor()->m_cmbRepeat->popupList();
                return popup && exposed(popup->window());
            },
            [this] {
                QMultiSelectComboBox *days = editor()->m_cmbRepeat;
                for (int row = 0; row < days->count(); ++row) {
                    QLVComboBoxItem *item = days->itemWidget(row);
                    const QRect box = days->itemCheckBox(row)->geometry();
                    QVERIFY2(box.right() < item->contentMargins().left(), qPrintable(days->itemText(row)));
                    QVERIFY2(item->requiredWidth(item->font(), days->itemText(row)) <= item->width(),
                        qPrintable(days->itemText(row)));
                }
                QLVComboBoxItem *wednesday = days->itemWidget(3);
                const int nameLeft = wednesday->contentMargins().left();
                desktop::click(desktop::onScreen(wednesday, QPoint(nameLeft + 20, wednesday->height() / 2)));
            });
        script.add(
            "Monday's box clicked",
            [this] {
                return editor()->m_cmbRepeat->mask() == 8 && exposed(editor()->m_cmbRepeat->popupList()->window());
            },
            [this] { clickWidget(editor()->m_cmbRepeat->itemCheckBox(1)); });
        script.add(
            "Wednesday's name clicked again",
            [this] {
                return editor()->m_cmbRepeat->mask() == 10 && exposed(editor()->m_cmbRepeat->popupList()->window());
            },
            [this] {
                // The row's far end, as far as the list shows it.
                QLVComboBoxItem *wednesday = editor()->m_cmbRepeat->itemWidget(3);
                QWidget *rows = editor()->m_cmbRepeat->popupList()->viewport();
                const QPoint middle = wednesday->mapTo(rows, QPoint(0, wednesday->height() / 2));
                desktop::click(desktop::onScreen(rows, QPoint(rows->width() - 10, middle.y())));
            });
        script.add(
            "the picker closed",
            [this] {
                return editor()->m_cmbRepeat->mask() == 2 && exposed(editor()->m_cmbRepeat->popupList()->window());
            },
            [] { desktop::pressKeys(QStringLiteral("Escape")); });
        script.add(
            "Cancel clicked", [this] { return !editor()->m_cmbRepeat->popupList()->window()->isVisible(); },
            [this] {
                QCOMPARE(editor()->m_cmbRepeat->shownText(), QStringLiteral("Mon"));
                clickWidget(editor()->m_btnCancel);
            });
        script.add("the editor closed", [this] { return !editor()->isVisible(); });
        runScript(script);
    }

    void cancelAfterAddTaskLeavesNothing()
    {
        openList();
        Script script;
        addOpensEditor(script);
        script.add(
            "Cancel clicked", [] { return true; }, [this] { clickWidget(editor()->m_btnCancel); });
        script.add("the editor closed", [this] { return !editor()->isVisible(); });
        runScript(script);
        QCOMPARE(m_list->rowCount(), 0);
        QCOMPARE(m_manager->taskCount(), 0);
        QVERIFY(m_list->emptyPanel()->isVisible());
        QCOMPARE(filesBelow(userUnitFolder()), QStringList());
        const QString file = QRecordTaskManager::defaultTaskFilePath();
        QVERIFY(!QFileInfo::exists(file) || testsupport::xpath(file, "count(/TaskList/Task)") == QStringLiteral("0"));
    }

    void refusalsKeepTheEditorOpen()
    {
        auto *night = new QRecordTaskInfo;
        m_manager->initNewTask(night);
        night->title = QStringLiteral("Night");
        night->recordType = QRecordTaskInfo::RecordScreen;
        m_manager->addTask(night);
        openList();

        struct Case {
            QString what;
            std::function<void(QTaskEditDialog *)> change;
            QString text;
        };
        const QDate day = QDate::currentDate().addDays(2);
        const QList<Case> cases {
            { "empty name", [](QTaskEditDialog *e) { e->m_editName->setText(QString()); },
                "Task name cannot be empty or the same as the existing task." },
            { "a name in use", [](QTaskEditDialog *e) { e->m_editName->setText(QStringLiteral("Night")); },
                "Task name cannot be empty or the same as the existing task." },
            { "duration 00:00:00",
                [](QTaskEditDialog *e) {
                    e->m_rbDuration->click();
                    e->m_timeEditDuration->setTime(QTime(0, 0, 0));
                },
                "The time interval should be at least one second." },
            { "a start a minute ago",
                [](QTaskEditDialog *e) {
                    e->m_rbStopRecord->click();
                    e->m_timeEditStart->setDateTime(QDateTime::currentDateTime().addSecs(-60));
                },
                "Start time needs to be in the future." },
            { "a stop before the start",
                [day](QTaskEditDialog *e) {
                    e->m_rbStopTime->click();
                    e->m_timeEditStart->setDateTime(QDateTime(day, QTime(23, 59)));
                    e->m_timeEditStop->setDateTime(QDateTime(day, QTime(0, 0)));
                },
                "The stop time must be later than the start time." },
        };
        QStringList seen;
        Script script;
        addOpensEditor(script);
        for (const Case &c : cases) {
            script.add(
                QStringLiteral("OK with ") + c.what, [this] { return QApplication::activeModalWidget() == editor(); },
                [this, c] {
                    auto *task = new QRecordTaskInfo;
                    m_manager->initNewTask(task);
                    task->recordType = QRecordTaskInfo::RecordScreen;
                    editor()->loadFromTask(task, true);
                    delete task;
                    c.change(editor());
                    clickWidget(editor()->m_btnOk);
                });
            script.add(
                QStringLiteral("the warning about ") + c.what, [] { return shownBox() != nullptr; },
                [&seen] {
                    QLVMessageBox *box = shownBox();
                    seen << box->text();
                    clickWidget(box->buttons().first());
                });
            script.add(QStringLiteral("the editor still open after ") + c.what,
                [this] { return QApplication::activeModalWidget() == editor() && exposed(editor()); });
        }
        script.add(
            "Cancel", [] { return true; }, [this] { clickWidget(editor()->m_btnCancel); });
        script.add("the editor closed", [this] { return !editor()->isVisible(); });
        runScript(script);
        QStringList expected;
        for (const Case &c : cases)
            expected << c.text;
        QCOMPARE(seen, expected);
        QCOMPARE(m_manager->taskCount(), 1);
    }

    void secondaryMonitorAndCustomRegion()
    {
        if (!m_sideMonitor || !m_sideMonitor->added())
            QSKIP("xrandr could not add a monitor to the test display");
        openList();
        QVERIFY(editor()->m_cmbDispaly->findText(kSideMonitor) >= 0);
        const QRect primary = editor()->m_cmbDispaly->currentData().toRect();
        QString question;
        Script script;
        // A region dragged over the overlay of the primary monitor.
        addOpensEditor(script);
        script.add(
            "the custom region chosen", [] { return true; },
            [this] {
                editor()->m_chkScreen->click();
                emit editor()->m_cmbScreen->activated(1);
            });
        script.add(
            "a region dragged", [this] { return exposed(editor()->overlay()) && exposed(editor()->magnifier()); },
            [this, primary] {
                desktop::drag(primary.topLeft() + QPoint(100, 120), primary.topLeft() + QPoint(400, 320));
            });
        script.add(
            "the region stored",
            [this] { return !editor()->overlay()->isVisible() && editor()->m_cmbScreen->currentIndex() == 1; },
            [this] {
                QCOMPARE(editor()->region(), QRect(100, 120, 300, 200));
                QCOMPARE(editor()->m_cmbScreen->itemText(1), QStringLiteral("Custom (x:100,y:120, 300 x 200)"));
                QVERIFY(!editor()->magnifier()->isVisible());
                QVERIFY(exposed(editor()));
                // The overlay covered the screen: its unmap reaches the X server before the click,
                // which would otherwise land on the overlay on a busy machine.
                QVERIFY(desktop::syncWithX());
                clickWidget(editor()->m_btnOk);
            });
        script.add("the first task added", [this] { return !editor()->isVisible() && m_list->rowCount() == 1; });
        // The side monitor: the region goes back to the whole screen, and OK asks first.
        for (int round = 0; round < 3; ++round) {
            addOpensEditor(script);
            script.add(
                "the side monitor chosen", [] { return true; },
                [this, round] {
                    editor()->m_chkScreen->click();
                    editor()->m_cmbDispaly->setCurrentIndex(editor()->m_cmbDispaly->findText(kSideMonitor));
                    QCOMPARE(editor()->m_cmbScreen->currentIndex(), 0);
                    clickWidget(editor()->m_btnOk);
                    Q_UNUSED(round);
                });
            if (round < 2) {
                script.add(
                    "the question", [] { return shownBox() != nullptr; },
                    [&question, round] {
                        auto *box = qobject_cast<QAskTipDlg *>(shownBox());
                        QVERIFY(box);
                        question = box->text();
                        if (round == 1)
                            desktop::click(
                                desktop::onScreen(box->checkBox(), QPoint(5, box->checkBox()->height() / 2)));
                        clickWidget(box->buttons().first());
                    });
            }
            script.add(QStringLiteral("task %1 added").arg(round + 2),
                [this, round] { return !editor()->isVisible() && m_list->rowCount() == round + 2; });
        }
        runScript(script);
        QCOMPARE(question,
            QStringLiteral("When recording the secondary screen, the floating toolbar is recorded along "
                           "with it."));
        QVERIFY(!settings()->general.bWarningTaskDisplay);
        auto *first = static_cast<QRecordTaskInfo *>(m_manager->tasks().front());
        QCOMPARE(first->screenRect, QRect(100, 120, 300, 200));
        auto *last = static_cast<QRecordTaskInfo *>(m_manager->tasks().back());
        QCOMPARE(last->screenDisplay, kSideMonitor);
        QVERIFY(last->screenRect.isEmpty());
    }

    // Every text of the editor is whole, by the metrics of the fonts it is drawn in: inside its
    // widget and inside the panel, clear of the panel's right border (8 px of shadow outside it);
    // on the screen the border beside the tip's lines shows no ink of the tip.
    void editorTextsFitInsideThePanel()
    {
        openList();
        editor()->show();
        QVERIFY(desktop::waitForPainted(editor()));
        const int border = QTaskEditDialog::kWidth - 8 - 1;
        for (QLabel *label : editor()->findChildren<QLabel *>()) {
            if (!label->isVisible() || label->text().isEmpty() || label->parentWidget() != editor())
                continue;
            const QRect text = QFontMetrics(label->font()).boundingRect(QRect(0, 0, 10000, 1000), 0, label->text());
            const QString what = label->text().left(20);
            QVERIFY2(text.width() <= label->width() && text.height() <= label->height(), qPrintable(what));
            QVERIFY2(label->x() + text.width() < border, qPrintable(what));
        }
        QLabel *tip = editor()->m_labTip;
        // The border's own shade steps by a level toward the panel's bottom corner, which the
        // tip's last rows reach; ink of the light text would stand out from it by far more.
        const QColor borderColour = desktop::windowPixel(editor(), QPoint(border, tip->y() - 20));
        for (int y = tip->y(); y < tip->y() + tip->height(); ++y) {
            const QColor shown = desktop::windowPixel(editor(), QPoint(border, y));
            QVERIFY2(qAbs(shown.red() - borderColour.red()) <= 4 && qAbs(shown.green() - borderColour.green()) <= 4
                    && qAbs(shown.blue() - borderColour.blue()) <= 4,
                qPrintable(
                    QStringLiteral("%1 at row %2, border %3").arg(shown.name()).arg(y).arg(borderColour.name())));
        }
        editor()->hide();
    }

    // The tip's two lines stand at least a font height apart, as the font's metrics ask, and as
    // the screen shows them (pixel rows of ink, read below the label too) each line is whole and
    // clear of the other: both have ascenders and descenders (k, y, p over d, g), so both runs of
    // ink are equally tall, with rows of the panel between them and below the last.
    void tipLinesStandAFontHeightApart()
    {
        openList();
        editor()->show();
        QVERIFY(desktop::waitForPainted(editor()));
        QLabel *tip = editor()->m_labTip;
        const QFontMetrics metrics(tip->font());
        QVERIFY(tip->text().contains(QLatin1Char('\n')));
        const QImage shot = desktop::grabScreen(QRect(desktop::onScreen(tip, QPoint(0, 0)), tip->size() + QSize(0, 6)));
        const QColor panel = desktop::screenPixel(desktop::onScreen(tip, QPoint(0, -4)));
        const QList<testsupport::InkRun> lines = testsupport::inkRuns(shot, panel);
        QVERIFY2(lines.size() == 2, qPrintable(QStringLiteral("%1 runs of ink").arg(lines.size())));
        const QString rows = QStringLiteral("rows %1-%2 and %3-%4 of %5")
                                 .arg(lines[0].first)
                                 .arg(lines[0].last)
                                 .arg(lines[1].first)
                                 .arg(lines[1].last)
                                 .arg(tip->height());
        QVERIFY2(lines[1].first - lines[0].first >= metrics.height(), qPrintable(rows));
        QVERIFY2(lines[1].first - lines[0].last > 1, qPrintable(rows));
        QVERIFY2(lines[1].size() == lines[0].size(), qPrintable(rows));
        QVERIFY2(lines[1].last < tip->height(), qPrintable(rows));
        QVERIFY(tip->height() >= 2 * metrics.height());
        editor()->hide();
    }

    // A custom region's text shows whole in the region combo, the monitor combo 20 px right of
    // it and inside the panel; a region taken back leaves the combo at its own width.
    void regionComboShowsItsTextWhole()
    {
        openList();
        editor()->show();
        QVERIFY(desktop::waitForPainted(editor()));
        auto *region = editor()->m_cmbScreen;
        auto *monitor = editor()->m_cmbDispaly;
        const int border = QTaskEditDialog::kWidth - 8 - 1;
        const QVector<QRect> regions { QRect(0, 0, 640, 480), QRect(1000, 500, 920, 580), QRect(0, 0, 1920, 1080),
            QRect(QPoint(0, 0), QPoint(-1, -1)) };
        for (const QRect &rect : regions) {
            editor()->setRegion(rect.left(), rect.top(), rect.right(), rect.bottom());
            const QString text = region->currentText();
            const int textWidth = region->fontMetrics().horizontalAdvance(text);
            QVERIFY2(8 + textWidth + 17 <= region->width(),
                qPrintable(QString("%1: %2 px in %3").arg(text).arg(textWidth).arg(region->width())));
            QCOMPARE(monitor->x(), region->x() + region->width() + 20);
            QVERIFY2(monitor->x() + monitor->width() < border, qPrintable(text));
        }
        QCOMPARE(region->width(), 150);
        QCOMPARE(monitor->width(), 150);
        editor()->hide();
    }

    void galleryTaskWindows()
    {
        SKIP_UNLESS_NAMED();
        openList();
        QVERIFY(desktop::waitForPainted(m_list.get()));
        const QString folder = desktop::artifactFolder(QStringLiteral("schedule"));
        QVERIFY(desktop::saveScreenshot(desktop::xGeometry(m_list.get()), folder + "/task-list-empty.png"));
        for (const int mask : { 0, 34, 127 }) {
            auto *task = new QRecordTaskInfo;
            m_manager->initNewTask(task);
            task->name += QString::number(mask);
            task->repeatMask = mask;
            task->recordType = QRecordTaskInfo::RecordScreen | QRecordTaskInfo::RecordSound;
            m_manager->addTask(task);
        }
        // A once-only task that came due while another recording ran.
        auto *missed = new QRecordTaskInfo;
        m_manager->initNewTask(missed);
        missed->name += QStringLiteral("missed");
        missed->startTime = QDateTime::currentDateTime().addSecs(-600).toMSecsSinceEpoch();
        missed->stopTime = missed->startTime + 600000;
        missed->recordType = QRecordTaskInfo::RecordScreen;
        m_manager->addTask(missed);
        m_manager->markNotRun(missed);
        m_list.reset();
        openList();
        QVERIFY(hoverRow(1));
        QVERIFY(desktop::waitForPainted(m_list.get()));
        QVERIFY(desktop::saveScreenshot(desktop::xGeometry(m_list.get()), folder + "/task-list.png"));
        editor()->loadFromTask(static_cast<QRecordTaskInfo *>(m_manager->tasks().at(1)), false);
        editor()->show();
        QVERIFY(desktop::waitForPainted(editor()));
        QVERIFY(desktop::saveScreenshot(desktop::xGeometry(editor()), folder + "/task-editor.png"));
        editor()->hide();
    }

    void cellButtonsSwitchAndDelete()
    {
        const QDateTime soon = QDateTime::currentDateTime().addMSecs(1500);
        auto *passing = new QRecordTaskInfo;
        m_manager->initNewTask(passing);
        passing->title = QStringLiteral("Soon");
        passing->startTime = soon.toMSecsSinceEpoch();
        passing->stopTime = soon.addSecs(600).toMSecsSinceEpoch();
        m_manager->addTask(passing);
        auto *weekly = new QRecordTaskInfo;
        m_manager->initNewTask(weekly);
        weekly->name += QStringLiteral("w");
        weekly->title = QStringLiteral("Weekly");
        weekly->repeatMask = 127;
        weekly->startTime = soon.addSecs(3600).toMSecsSinceEpoch();
        weekly->stopTime = soon.addSecs(7200).toMSecsSinceEpoch();
        m_manager->addTask(weekly);
        m_list = std::make_unique<QRecordTaskListDlg>();
        m_list->setManager(m_manager.get());
        QCOMPARE(passing->state, int(TaskStateOn));
        // The start passes while the list is closed.
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentDateTime() > soon, testsupport::kDesktopAnswerMs);
        m_list->move(60, 60);
        m_list->show();
        QVERIFY(desktop::waitForPainted(m_list.get()));
        QCOMPARE(passing->state, int(TaskStateExpired));

        const QColor normal(49, 49, 49);
        const QColor background = buttonFill(0, 2);
        // Away from the rows: each shows its switch alone; the expired one's is drawn disabled.
        QVERIFY(desktop::movePointer(QPoint(5, 5)));
        QTRY_VERIFY(buttonFill(1, 0) == normal);
        const QColor disabled = buttonFill(0, 0);
        QVERIFY2(
            disabled != normal && disabled.red() < normal.red() && disabled != background, qPrintable(disabled.name()));
        QCOMPARE(buttonFill(0, 1), buttonFill(0, 2)); // no edit, no delete outside the hovered row
        // The hovered expired row: delete alone is drawn enabled.
        QVERIFY(hoverRow(0));
        QTRY_COMPARE(buttonFill(0, 2), normal);
        QCOMPARE(buttonFill(0, 1), disabled);
        QCOMPARE(buttonFill(0, 0), disabled);
        QVERIFY(hoverRow(1));
        QTRY_COMPARE(buttonFill(1, 1), normal);
        QCOMPARE(buttonFill(1, 2), normal);

        // The weekly task's switch takes its timer's link away and gives it back.
        const QString weeklyName = weekly->name;
        QVERIFY(QFileInfo(linkPath(weeklyName)).isSymLink());
        QVERIFY(desktop::click(desktop::onScreen(m_list.get(), cellButton(1, 0).center())));
        QTRY_COMPARE(weekly->state, int(TaskStateOff));
        QVERIFY(!QFileInfo::exists(linkPath(weeklyName)) && !QFileInfo(linkPath(weeklyName)).isSymLink());
        QVERIFY(QFileInfo::exists(unitPath(weeklyName, ".timer")));
        QVERIFY(desktop::click(desktop::onScreen(m_list.get(), cellButton(1, 0).center())));
        QTRY_COMPARE(weekly->state, int(TaskStateOn));
        QVERIFY(QFileInfo(linkPath(weeklyName)).isSymLink());

        // Deleting asks until "Don't remind me" is ticked once.
        Script script;
        script.add(
            "delete clicked", [] { return true; },
            [this] {
                hoverRow(0);
                desktop::click(desktop::onScreen(m_list.get(), cellButton(0, 2).center()));
            });
        script.add(
            "the question answered with Don't remind me", [] { return shownBox() != nullptr; },
            [] {
                auto *box = qobject_cast<QAskTipDlg *>(shownBox());
                QVERIFY(box);
                QCOMPARE(box->text(), QStringLiteral("Are you sure to remove the task(s)?"));
                desktop::click(desktop::onScreen(box->checkBox(), QPoint(5, box->checkBox()->height() / 2)));
                clickWidget(box->buttons().first());
            });
        script.add(
            "the second delete clicked", [this] { return m_list->rowCount() == 1; },
            [this] {
                hoverRow(0);
                desktop::click(desktop::onScreen(m_list.get(), cellButton(0, 2).center()));
            });
        script.add("the list empty", [this] { return m_list->rowCount() == 0; });
        runScript(script);
        QVERIFY(!settings()->general.bWarningDeleteTask);
        QCOMPARE(m_manager->taskCount(), 0);
        QVERIFY(!QFileInfo::exists(unitPath(weeklyName, ".timer")));
        QTRY_VERIFY(m_list->emptyPanel()->isVisible());
    }
};

QTEST_MAIN(TestTaskWindowsOnScreen)
#include "tst_TaskWindowsOnScreen.moc"
