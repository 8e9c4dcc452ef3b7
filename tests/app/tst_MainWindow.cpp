// The main window in this process under the harness: the skinned 900 x 284 panel with its title
// buttons and the main screen below the caption band, the main menu and the log switch, the close
// choice and the tray (hosted by trayer), the compact recording look beside the recorded area or
// put away with its notice, and what start-up leaves: the output folder, the font warning, the
// players' picture and sound outputs.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"
#include "common/TrayHost.h"
#include "mainscreen/QuietRecording.h"

#include "UrlRecorder.h"
#include "app/MainWindow.h"
#include "app/QLVOnlineService.h"
#include "app/QLVUpdateChecker.h"
#include "app/QRecorderMessage.h"
#include "app/QShowCloseDlg.h"
#include "app/base/AppPaths.h"
#include "app/base/Log.h"
#include "app/base/OnlineConfig.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/Player.h"
#include "mainscreen/QMainWgt.h"
#include "preferences/QSettingsDlg.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVColorPickerTool.h"
#include "ui/frame/QLVAboutDlg.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVMenu.h"

#include <QAction>
#include <QDesktopServices>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QString kStage = QStringLiteral(VIDORRA_STAGE_DIR);

QProjectSetting *settings()
{
    return currentProjectSetting();
}

// Runs the action once on a modal dialog of type Dialog as soon as it is the active modal widget
// and on the screen, from inside the dialog's own event loop.
template <typename Dialog> class OnModal : public QObject {
public:
    explicit OnModal(std::function<void(Dialog *)> action)
        : m_action(std::move(action))
    {
        connect(&m_poll, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
            if (!dialog || !desktop::waitForShown(dialog, 0))
                return;
            m_poll.stop();
            ran = true;
            m_action(dialog);
        });
        m_poll.start(30);
    }
    bool ran = false;

private:
    QTimer m_poll;
    std::function<void(Dialog *)> m_action;
};

// The label of the dialog that shows a link, as the user sees one, or null.
QLabel *shownLink(QWidget *dialog)
{
    for (QLabel *label : dialog->findChildren<QLabel *>())
        if (label->isVisible() && label->text().contains(QLatin1String("href=")))
            return label;
    return nullptr;
}

// The menu as text: entries by their text, separators as "|".
QStringList menuLayout(QMenu *menu)
{
    QStringList entries;
    for (QAction *action : menu->actions())
        entries << (action->isSeparator() ? QStringLiteral("|") : action->text());
    return entries;
}

QColor windowText(QWidget *widget)
{
    return widget->palette().color(QPalette::Active, QPalette::WindowText);
}

// The window as the X server has it: shown (mapped) or not.
bool mapped(QWidget *window)
{
    return testsupport::runTool(QStringLiteral("xwininfo"), { "-id", QString::number(window->winId()) })
        .contains("IsViewable");
}

} // namespace

class tst_MainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void startUpRegistersThePlayersOutputs();
    void startsAsTheSkinnedPanel();
    void mainMenuAndTheLogSwitch();
    void menuOpensThePreferences();
    void menuLinksAndTheAutomaticUpdateCheck();
    void menuSaysWhatItCannotDo();
    void closeChoiceAndTheTray();
    void recordingLookBesideTheArea();
    void comesBackWhereItWasMovedTo();
    void noRoomOnAnotherScreenPutsItAwayWithANotice();
    void screenChangeKeepsTheRelativePlace();
    void missingFontFileIsLoggedAndTheWindowShows();

private:
    std::unique_ptr<MainWindow> openMainWindow();
};

void tst_MainWindow::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "xwininfo" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool and xwininfo");
    setResourceFolder(kStage);
}

void tst_MainWindow::init()
{
    // Every window starts from the defaults: no settings file is left behind by a test.
    QFile::remove(appDataPath() + QStringLiteral("/ProjectDatas.xml"));
}

std::unique_ptr<MainWindow> tst_MainWindow::openMainWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->move(300, 300);
    window->show();
    if (!desktop::waitForShown(window.get())
        || !QTest::qWaitForWindowExposed(window.get(), testsupport::kDesktopAnswerMs))
        return nullptr;
    return window;
}

void tst_MainWindow::startUpRegistersThePlayersOutputs()
{
    // Nothing in this process registered them before the first window.
    QVERIFY(nxc::registeredPlayerOutput().sink.open == nullptr);
    auto window = openMainWindow();
    QVERIFY(window);
    const nxc::PlayerOutput output = nxc::registeredPlayerOutput();
    QVERIFY(output.sink.open && output.sink.write && output.sink.close);
    QVERIFY(output.presenter.present);
}

void tst_MainWindow::startsAsTheSkinnedPanel()
{
    const QString converted = documentsDataPath() + QStringLiteral("/Converted");
    QDir(converted).removeRecursively();
    auto window = openMainWindow();
    QVERIFY(window);
    QVERIFY(QFileInfo(converted).isDir());

    QCOMPARE(desktop::xGeometry(window.get()).size(), QSize(900, 284));
    QVERIFY(desktop::windowsNamed(QStringLiteral("Lumivane Vidorra")).contains(window->winId()));
    QVERIFY(window->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window->minimumSize(), QSize(76, 44));
    QCOMPARE(window->mainScreen()->geometry(), QRect(8, 38, 884, 238));

    // Close, minimise and menu from the right edge, 9 px inside; no maximise button.
    QLVBaseButton *close = window->closeButton();
    QCOMPARE(close->geometry(), QRect(900 - 9 - 30, 9, 30, 30));
    QCOMPARE(window->minimizeButton()->geometry(), QRect(close->x() - 30, 9, 30, 30));
    QCOMPARE(window->menuButton()->geometry(), QRect(close->x() - 60, 9, 30, 30));
    for (QLVBaseButton *button : { close, window->minimizeButton(), window->menuButton() })
        QVERIFY(button->isVisible());
    QCOMPARE(close->toolTip(), QStringLiteral("Close"));
    QCOMPARE(window->menuButton()->toolTip(), QStringLiteral("Menu"));

    // The tray entries, in order.
    QCOMPARE(menuLayout(window->trayMenu()), QStringList({ "Hidden (&H)", "Show Window (&S)", "|", "Quit (&Q)" }));
    QVERIFY(window->trayIcon()->isVisible());

    // The minimise button minimises.
    QVERIFY(desktop::click(desktop::centreOnScreen(window->minimizeButton())));
    QTRY_VERIFY(window->isMinimized());
    window->showNormal();
}

void tst_MainWindow::mainMenuAndTheLogSwitch()
{
    auto window = openMainWindow();
    QVERIFY(window);
    const QStringList logsOff { "Preferences", "|", "Home", "Help", "Check for Updates", "|", "About" };
    QCOMPARE(menuLayout(window->mainMenu()), logsOff);

    // Switched on from the preferences (the main screen passes it on): Show Logs... before the
    // second separator, the banner in the log, the setting stored.
    const QString log = commonAppDataPath(QStringLiteral("Lumivane"), QStringLiteral("Lumivane Vidorra"))
        + QStringLiteral("/log.txt");
    QFile::remove(log);
    emit window->mainScreen()->sigShowLog(true);
    QCOMPARE(menuLayout(window->mainMenu()),
        QStringList({ "Preferences", "|", "Home", "Help", "Check for Updates", "Show Logs...", "|", "About" }));
    QVERIFY(testsupport::readFile(log).contains("] [UI] --------------- Lumivane Vidorra (version 2.5.0.56)"));
    QVERIFY(settings()->bc_show_logs);
    QCOMPARE(logFilePath(), log);
    // On twice keeps one entry.
    window->setLogEnable(true);
    QCOMPARE(window->mainMenu()->actions().count(window->showLogAction()), 1);

    emit window->mainScreen()->sigShowLog(false);
    QCOMPARE(menuLayout(window->mainMenu()), logsOff);
    QVERIFY(!settings()->bc_show_logs);
    QVERIFY(!isLogEnabled());
}

void tst_MainWindow::menuOpensThePreferences()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QVERIFY(desktop::click(desktop::centreOnScreen(window->menuButton())));
    QLVMenu *menu = window->mainMenu();
    QTRY_VERIFY(menu->isVisible());
    QVERIFY(desktop::waitForShown(menu));
    bool opened = false;
    OnModal<QSettingsDlg> preferences([&](QSettingsDlg *dialog) {
        opened = true;
        dialog->reject();
    });
    const QRect entry = menu->actionGeometry(menu->actions().first());
    QVERIFY(desktop::click(desktop::onScreen(menu, entry.center())));
    QTRY_VERIFY_WITH_TIMEOUT(preferences.ran, testsupport::kDesktopAnswerMs);
    QVERIFY(opened);
    QTRY_VERIFY(!QApplication::activeModalWidget());
}

void tst_MainWindow::menuLinksAndTheAutomaticUpdateCheck()
{
    UrlRecorder urls;
    QDesktopServices::setUrlHandler("https", &urls, "open");
    QJsonObject root;
    root.insert("productId", "361");
    root.insert("linkUrl", "https://links.example.test/api/product/redirect?pid=%1&page_type=%2");
    QVERIFY(testsupport::writeFile(userOnlineConfigPath(), QJsonDocument(root).toJson()));
    auto window = openMainWindow();
    QFile::remove(userOnlineConfigPath());
    QVERIFY(window);

    // Home and Help open the product pages with the interface language.
    const QString language = CSettingHolder::instance()->languageCode();
    QVERIFY(!language.isEmpty());
    const QList<QAction *> entries = window->mainMenu()->actions();
    entries.at(2)->trigger();
    entries.at(3)->trigger();
    QDesktopServices::unsetUrlHandler("https");
    QCOMPARE(urls.opened.size(), 2);
    QCOMPARE(urls.opened.at(0).toString(),
        "https://links.example.test/api/product/redirect?pid=361&page_type=home&lang=" + language);
    QCOMPARE(urls.opened.at(1).toString(),
        "https://links.example.test/api/product/redirect?pid=361&page_type=help&lang=" + language);

    // About's link, clicked as a user does, opens the same home page.
    QDesktopServices::setUrlHandler("https", &urls, "open");
    QString linkText;
    OnModal<QLVAboutDlg> about([&](QLVAboutDlg *dialog) {
        if (QLabel *link = shownLink(dialog)) {
            linkText = link->text();
            const int textWidth = link->fontMetrics().horizontalAdvance(QStringLiteral("links.example.test"));
            desktop::click(desktop::onScreen(link, QPoint(textWidth / 2, link->height() / 2)));
            QTest::qWaitFor([&] { return urls.opened.size() == 3; }, testsupport::kDesktopAnswerMs);
        }
        dialog->close();
    });
    entries.last()->trigger();
    QDesktopServices::unsetUrlHandler("https");
    QVERIFY(about.ran);
    QVERIFY2(linkText.contains(QLatin1String(">links.example.test</a>")), qPrintable(linkText));
    QCOMPARE(urls.opened.size(), 3);
    QCOMPARE(urls.opened.at(2), urls.opened.at(0));

    // Automatic checks follow bc_auto_update at start and the preferences' switch afterwards.
    QVERIFY(settings()->bc_auto_update);
    QLVUpdateChecker *checker = window->onlineService()->updateChecker();
    QVERIFY(checker->automaticCheck());
    emit window->mainScreen()->sigAutoUpdate(false);
    QVERIFY(!checker->automaticCheck());
    emit window->mainScreen()->sigAutoUpdate(true);
    QVERIFY(checker->automaticCheck());
}

// With the shipped online settings and no file manager on the desktop, the menu's entries still
// answer: Home says it is not configured, Show Logs... where the log is; both leave a log line.
void tst_MainWindow::menuSaysWhatItCannotDo()
{
    QFile::remove(userOnlineConfigPath());
    QTemporaryDir tools;
    QVERIFY(testsupport::writeFile(tools.filePath("xdg-open"), "#!/bin/sh\nexit 3\n"));
    QFile(tools.filePath("xdg-open")).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", tools.path().toUtf8() + ":" + oldPath);
    auto window = openMainWindow();
    QVERIFY(window);
    window->setLogEnable(true);
    const QString log = logFilePath();
    auto shownBox = [](const QString &title) -> QWidget * {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->windowTitle() == title)
                return widget;
        return nullptr;
    };

    window->mainMenu()->actions().at(2)->trigger(); // Home
    QTRY_COMPARE_WITH_TIMEOUT(desktop::windowsNamed("Not Configured").size(), 1, testsupport::kDesktopAnswerMs);
    QVERIFY(testsupport::readFile(log).contains("[UI] Home is not configured"));
    shownBox("Not Configured")->close();

    // About has no link to offer either: no placeholder address to send the browser to.
    bool linkShown = true;
    OnModal<QLVAboutDlg> about([&](QLVAboutDlg *dialog) {
        linkShown = shownLink(dialog) != nullptr;
        dialog->close();
    });
    window->mainMenu()->actions().last()->trigger();
    QVERIFY(about.ran);
    QVERIFY(!linkShown);

    window->showLogAction()->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(desktop::windowsNamed("No File Manager").size(), 1, testsupport::kDesktopAnswerMs);
    auto *box = qobject_cast<QLVMessageBox *>(shownBox("No File Manager"));
    QVERIFY(box);
    QVERIFY2(box->text().contains(log), qPrintable(box->text()));
    QVERIFY(testsupport::readFile(log).contains("[UI] showFileInExplorer: no file manager for " + log.toUtf8()));
    box->close();
    qputenv("PATH", oldPath);
    window->setLogEnable(false);
}

void tst_MainWindow::closeChoiceAndTheTray()
{
    TrayHost tray;
    if (!tray.isUp())
        QSKIP("needs trayer for a system tray");
    auto window = openMainWindow();
    QVERIFY(window);
    QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    QProjectSetting *s = settings();
    QVERIFY(s->bc_pop_close_message && s->bc_auto_close_min);

    // First the dialog's own close button: nothing changes, the window stays.
    QSize dialogSize;
    QColor exitColour;
    QColor minColour;
    bool exitPreselected = false;
    {
        OnModal<QShowCloseDlg> dismiss([&](QShowCloseDlg *dialog) {
            dialogSize = desktop::xGeometry(dialog).size();
            exitPreselected = dialog->isExitChecked() && !dialog->minimizeRadio()->isChecked();
            exitColour = windowText(dialog->exitRadio());
            minColour = windowText(dialog->minimizeRadio());
            desktop::click(desktop::centreOnScreen(dialog->closeButton()));
        });
        QVERIFY(desktop::click(desktop::centreOnScreen(window->closeButton())));
        QTRY_VERIFY_WITH_TIMEOUT(dismiss.ran && !QApplication::activeModalWidget(), testsupport::kDesktopAnswerMs);
    }
    QCOMPARE(dialogSize, QSize(315, 170));
    QVERIFY(exitPreselected);
    QCOMPARE(exitColour, QColor(33, 242, 215));
    QCOMPARE(minColour, QColor(255, 255, 255));
    QVERIFY(s->bc_pop_close_message && s->bc_auto_close_min);
    QVERIFY(window->isVisible() && mapped(window.get()));

    // "Minimize to Tray" with "Don't remind me": hidden, both settings off.
    {
        OnModal<QShowCloseDlg> choose([&](QShowCloseDlg *dialog) {
            desktop::click(desktop::centreOnScreen(dialog->minimizeRadio()));
            minColour = windowText(dialog->minimizeRadio());
            exitColour = windowText(dialog->exitRadio());
            desktop::click(desktop::centreOnScreen(dialog->noteCheck()));
            desktop::click(desktop::centreOnScreen(dialog->okButton()));
        });
        QVERIFY(desktop::click(desktop::centreOnScreen(window->closeButton())));
        QTRY_VERIFY_WITH_TIMEOUT(choose.ran && !QApplication::activeModalWidget(), testsupport::kDesktopAnswerMs);
    }
    QCOMPARE(minColour, QColor(33, 242, 215));
    QCOMPARE(exitColour, QColor(255, 255, 255));
    QTRY_VERIFY(!window->isVisible() && !mapped(window.get()));
    QVERIFY(!s->bc_pop_close_message);
    QVERIFY(!s->bc_auto_close_min);

    // A right click on the tray icon only opens its menu.
    QTRY_VERIFY(window->trayIcon()->geometry().isValid());
    const QPoint icon = window->trayIcon()->geometry().center();
    QVERIFY(desktop::click(icon, 3));
    QTRY_VERIFY(window->trayMenu()->isVisible());
    QVERIFY(!window->isVisible());
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QTRY_VERIFY(!window->trayMenu()->isVisible());
    QVERIFY(!window->isVisible());

    // A left click shows the window.
    QVERIFY(desktop::click(icon));
    QTRY_VERIFY(window->isVisible() && mapped(window.get()));

    // Asked no more: the next close hides the window at once.
    bool asked = false;
    OnModal<QShowCloseDlg> never([&](QShowCloseDlg *dialog) {
        asked = true;
        dialog->close();
    });
    QVERIFY(desktop::click(desktop::centreOnScreen(window->closeButton())));
    QTRY_VERIFY(!window->isVisible() && !mapped(window.get()));
    QVERIFY(!asked);

    // The tray menu's entries show and hide it.
    window->trayMenu()->actions().at(1)->trigger();
    QTRY_VERIFY(window->isVisible());
    window->trayMenu()->actions().at(0)->trigger();
    QTRY_VERIFY(!window->isVisible());
}

void tst_MainWindow::recordingLookBesideTheArea()
{
    QTemporaryDir output;
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = output.path();
    setQuietRecording(s, s->record.posRec, s->record.szRec, false);

    struct Case {
        QRect area;
        QRect expected;
    };
    // The default area: below it, right-aligned. The whole screen: over its top right corner.
    const QList<Case> cases { { QRect(0, 0, 640, 480), QRect(42, 483, 600, 44) },
        { QRect(0, 0, 1920, 1080), QRect(1320, 0, 600, 44) } };
    // The logo's place and size in the caption band before any recording.
    const QRect iconRect = window->titleIconRect();
    for (const Case &c : cases) {
        s->record.posRec = c.area.topLeft();
        s->record.szRec = c.area.size();
        screen->AreaRectChange();
        // Where the window manager has the window: Qt may not have heard of its place yet.
        const QPoint before = desktop::xGeometry(window.get()).topLeft();
        screen->StartRecord(false);
        QTRY_VERIFY_WITH_TIMEOUT(screen->isRecording(), testsupport::kDesktopAnswerMs);
        QTRY_COMPARE(window->geometry(), c.expected);
        QVERIFY(!window->closeButton()->isVisible());
        QCOMPARE(screen->geometry(), QRect(0, 0, 600, 44));
        QTRY_COMPARE(desktop::xGeometry(window.get()), c.expected);
        screen->StopRecord(true);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isRecording(), testsupport::kDesktopAnswerMs);
        QTRY_COMPARE(window->geometry(), QRect(before, QSize(900, 284)));
        QTRY_COMPARE(desktop::xGeometry(window.get()), QRect(before, QSize(900, 284)));
        QCOMPARE(screen->geometry(), QRect(8, 38, 884, 238));
        QTRY_VERIFY(window->closeButton()->isVisible());
        // The logo is back at its small size beside the title, not drawn large over it.
        QCOMPARE(window->titleIconRect(), iconRect);
    }
}

void tst_MainWindow::comesBackWhereItWasMovedTo()
{
    QTemporaryDir output;
    auto window = openMainWindow();
    QVERIFY(window);
    QMainWgt *screen = window->mainScreen();
    QProjectSetting *s = settings();
    s->outputPath.strVideoOPath = output.path();
    setQuietRecording(s, QPoint(0, 0), QSize(640, 480), false);
    screen->AreaRectChange();
    const QString id = QString::number(window->winId());
    const QSize panel(900, 284);
    // The user drags the window twice (another program moves it, as a window manager would);
    // the second place is the one to come back to.
    const auto moveTwice = [&](const QPoint &first, const QPoint &second) {
        for (const QPoint &to : { first, second }) {
            if (!desktop::xdotool({ "windowmove", id, QString::number(to.x()), QString::number(to.y()) }))
                return false;
            if (!QTest::qWaitFor([&] { return desktop::xGeometry(window.get()) == QRect(to, panel); },
                    testsupport::kDesktopAnswerMs))
                return false;
        }
        return true;
    };

    QVERIFY(moveTwice(QPoint(700, 500), QPoint(820, 560)));
    screen->StartRecord(false);
    QTRY_VERIFY_WITH_TIMEOUT(screen->isRecording(), testsupport::kDesktopAnswerMs);
    QTRY_COMPARE(desktop::xGeometry(window.get()), QRect(42, 483, 600, 44));
    screen->StopRecord(true);
    QTRY_VERIFY_WITH_TIMEOUT(!screen->isRecording(), testsupport::kDesktopAnswerMs);
    QTRY_COMPARE(desktop::xGeometry(window.get()), QRect(820, 560, 900, 284));
    QTRY_COMPARE(window->geometry(), QRect(820, 560, 900, 284));

    // A screenshot hides the window while the region is chosen; leaving it shows the window again.
    QVERIFY(moveTwice(QPoint(400, 250), QPoint(520, 330)));
    screen->OnBtnScreenShot();
    QTRY_VERIFY(!mapped(window.get()));
    // The magnifier holds the keyboard while the region is chosen.
    QTRY_VERIFY(screen->screenshotMagnifier()->isPicking());
    QVERIFY(desktop::pressKeys(QStringLiteral("Escape")));
    QTRY_VERIFY(window->isVisible());
    QVERIFY(desktop::waitForShown(window.get()));
    QTRY_COMPARE(desktop::xGeometry(window.get()), QRect(520, 330, 900, 284));
    QTRY_COMPARE(window->geometry(), QRect(520, 330, 900, 284));
}

void tst_MainWindow::noRoomOnAnotherScreenPutsItAwayWithANotice()
{
    TrayHost tray;
    if (!tray.isUp())
        QSKIP("needs trayer for a system tray");
    auto window = openMainWindow();
    QVERIFY(window);
    QTRY_VERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    QProjectSetting *s = settings();
    QVERIFY(s->general.bWarningHideToolbar);
    // The right half of the display stands in for a second screen.
    const QRect other(960, 0, 960, 1080);

    // Round one leaves "Don't remind me" unchecked, round two checks it, round three sees no notice.
    for (int round = 0; round < 3; ++round) {
        window->OnScreenChanged(QGuiApplication::primaryScreen()->geometry());
        window->move(300, 300);
        QTRY_COMPARE(desktop::xGeometry(window.get()).topLeft(), QPoint(300, 300));
        QTRY_COMPARE(window->pos(), QPoint(300, 300));
        window->OnScreenChanged(other);
        QCOMPARE(window->screenRect(), other);
        // 300 / 1920 * 960 + 960 = 1110 would leave it: centred, (960 + (960 - 900) / 2, (1080 - 284) / 2).
        QTRY_COMPARE(desktop::xGeometry(window.get()).topLeft(), QPoint(990, 398));
        QTRY_COMPARE(window->pos(), QPoint(990, 398));

        bool hiddenMeanwhile = false;
        QString text;
        OnModal<QRecorderMessage> notice([&](QRecorderMessage *message) {
            hiddenMeanwhile = !window->isVisible();
            text = message->messageLabel()->text();
            if (round == 1)
                desktop::click(desktop::centreOnScreen(message->noteCheck()));
            desktop::click(desktop::centreOnScreen(message->okButton()));
        });
        // The recorded area fills that screen (the main screen resets it when the window shows).
        s->record.posRec = QPoint(0, 0);
        s->record.szRec = other.size();
        window->OnSwitchUI(true, RecordModeScreen);
        QVERIFY2(notice.ran == (round < 2), qPrintable(QStringLiteral("round %1").arg(round)));
        if (notice.ran) {
            QVERIFY(hiddenMeanwhile);
            QCOMPARE(text, QStringLiteral("The recording toolbar has been minimized to tray."));
        }
        QCOMPARE(s->general.bWarningHideToolbar, round == 0);
        QVERIFY(!window->isVisible());
        // Centred on that screen: 960 + (960 - 600) / 2, (1080 - 44) / 2.
        QTRY_COMPARE(window->geometry(), QRect(1140, 518, 600, 44));

        // Back to the panel where it stood.
        window->OnSwitchUI(false, RecordModeScreen);
        QTRY_COMPARE(window->geometry(), QRect(990, 398, 900, 284));
        window->show();
        QVERIFY(desktop::waitForShown(window.get()));
        QTRY_COMPARE(desktop::xGeometry(window.get()), QRect(990, 398, 900, 284));
    }
}

void tst_MainWindow::screenChangeKeepsTheRelativePlace()
{
    auto window = openMainWindow();
    QVERIFY(window);
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    QCOMPARE(window->screenRect(), primary);
    window->move(480, 270);
    // The window manager has moved it before the screen change reads its place.
    QTRY_COMPARE(desktop::xGeometry(window.get()).topLeft(), QPoint(480, 270));
    QTRY_COMPARE(window->pos(), QPoint(480, 270));
    // The same rectangle: nothing moves.
    window->OnScreenChanged(primary);
    QCOMPARE(window->pos(), QPoint(480, 270));
    // A smaller screen it still fits on: the same relative place, 480 / 1920 * 1600 = 400,
    // 270 / 1080 * 900 = 225.
    window->OnScreenChanged(QRect(0, 0, 1600, 900));
    QTRY_COMPARE(desktop::xGeometry(window.get()).topLeft(), QPoint(400, 225));
    // Back to the primary screen from a place where it would not fit: centred.
    window->move(100, 400);
    QTRY_COMPARE(desktop::xGeometry(window.get()).topLeft(), QPoint(100, 400));
    QTRY_COMPARE(window->pos(), QPoint(100, 400));
    window->OnScreenChanged(QRect(0, 0, 960, 440));
    QCOMPARE(window->pos(), QPoint((960 - 900) / 2, (440 - 284) / 2));
    QTRY_COMPARE(desktop::xGeometry(window.get()).topLeft(), QPoint((960 - 900) / 2, (440 - 284) / 2));
}

void tst_MainWindow::missingFontFileIsLoggedAndTheWindowShows()
{
    // The staged tree without TDefault.dat, through links.
    QTemporaryDir tree;
    for (const QFileInfo &entry : QDir(kStage).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
        if (entry.fileName() != QLatin1String("TDefault.dat"))
            QVERIFY(QFile::link(entry.absoluteFilePath(), tree.filePath(entry.fileName())));
    QVERIFY(QFile::exists(kStage + QStringLiteral("/TDefault.dat")));
    QVERIFY(testsupport::writeFile(appDataPath() + QStringLiteral("/ProjectDatas.xml"),
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<Root_Item>\r\n    <COMMON>\r\n"
        "        <bc_show_logs>1</bc_show_logs>\r\n    </COMMON>\r\n</Root_Item>\r\n"));
    const QString log = commonAppDataPath(QStringLiteral("Lumivane"), QStringLiteral("Lumivane Vidorra"))
        + QStringLiteral("/log.txt");
    const QByteArray warning("] [UI] Warning: Load font TDefault failed.\n");

    // With the file: no warning.
    QFile::remove(log);
    {
        auto window = openMainWindow();
        QVERIFY(window);
        QVERIFY(testsupport::readFile(log).contains("] [UI] --------------- Lumivane Vidorra"));
        QVERIFY(!testsupport::readFile(log).contains(warning));
    }
    // Without it: the warning, and the window still shows at its size.
    QFile::remove(log);
    setResourceFolder(tree.path());
    {
        auto window = openMainWindow();
        setResourceFolder(kStage);
        QVERIFY(window);
        QVERIFY(testsupport::readFile(log).contains(warning));
        QCOMPARE(desktop::xGeometry(window.get()).size(), QSize(900, 284));
        window->setLogEnable(false);
    }
}

QTEST_MAIN(tst_MainWindow)
#include "tst_MainWindow.moc"
