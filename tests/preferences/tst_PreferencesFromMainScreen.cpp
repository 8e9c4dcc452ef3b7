// The preferences as the user reaches them: the main screen's settings button opens the dialog;
// values changed there and confirmed with OK reach the settings file at a normal quit (read back
// by xmllint) and show again in the pages after a restart; the start option writes and removes
// the autostart entry; Cancel stores nothing. The webcam page works over a fake camera back-end.
#include "common/DesktopDriver.h"
#include "common/TestSupport.h"

#include "app/KeyApplication.h"
#include "app/MainWindow.h"
#include "app/base/AppPaths.h"
#include "app/base/RunAtLogin.h"
#include "config/CSettingHolder.h"
#include "config/QLVAppShortcutManager.h"
#include "config/QLVShortCutItem.h"
#include "config/QLVShortcutCombined.h"
#include "config/QProjectSetting.h"
#include "mainscreen/QCameraDeviceWgt.h"
#include "mainscreen/QMainWgt.h"
#include "mainscreen/SelectRecordInputWgt.h"
#include "preferences/QGeneralSettingWgt.h"
#include "preferences/QHotkeySettingWgt.h"
#include "preferences/QMouseSettingWgt.h"
#include "preferences/QOutputPathSettingWgt.h"
#include "preferences/QSettingsDlg.h"
#include "ui/controls/QLVCheckBox.h"
#include "ui/controls/QLVSDComboBox.h"
#include "ui/controls/QLVSpinBox.h"
#include "ui/style/QLVBaseButton.h"
#include "webcam/QCameraSettingWgt.h"
#include "webcam/settings/FakeCameraBackend.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QSettingsDlg *openDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *dialog = qobject_cast<QSettingsDlg *>(w); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

template <class Page> Page *pageOf(QSettingsDlg *dialog)
{
    for (QBaseSettingWgt *page : dialog->pages())
        if (auto *p = qobject_cast<Page *>(page))
            return p;
    return nullptr;
}

} // namespace

class tst_PreferencesFromMainScreen : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void okStoresAndSurvivesRestart();
    void cancelStoresNothing();
    void opensCentredWhereTheMainScreenIs();
    void okWritesTheFileAtOnce();
    void openingWarnsOfNoMissingStyle();

private:
    std::unique_ptr<MainWindow> openMainWindow();
    // Clicks the settings button and runs the body while the dialog's exec() runs; the dialog
    // is cancelled afterwards if the body left it open. False when it never opened.
    bool whilePreferencesOpen(MainWindow *window, const std::function<void(QSettingsDlg *)> &body);

    KeyNativeEventFilter m_filter;
    QTemporaryDir m_dir;
    fakecamera::Backend m_cameras;
};

void tst_PreferencesFromMainScreen::initTestCase()
{
    SKIP_WITHOUT_DISPLAY();
    for (const char *tool : { "xdotool", "xmllint" })
        if (!testsupport::toolExists(QString::fromLatin1(tool)))
            QSKIP("needs xdotool and xmllint");
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    qApp->installNativeEventFilter(&m_filter);
    m_cameras.devices = { fakecamera::typicalWebcam(),
        fakecamera::typicalWebcam(QStringLiteral("/dev/fake1"), QStringLiteral("Second Cam")) };
    setCameraBackend(&m_cameras);
    // Every run starts from fresh settings, as a first start does (the program's name names its
    // data folder only once the main window has set it up).
    for (const char *name : { "/ProjectDatas.xml", "/shortcut.xml" })
        QFile::remove(appDataPath(QStringLiteral("Lumivane Vidorra")) + QLatin1String(name));
}

void tst_PreferencesFromMainScreen::cleanupTestCase()
{
    qApp->removeNativeEventFilter(&m_filter);
    QLVAppShortcutManager::release();
    setCameraBackend(nullptr);
}

std::unique_ptr<MainWindow> tst_PreferencesFromMainScreen::openMainWindow()
{
    auto window = std::make_unique<MainWindow>();
    window->move(200, 200);
    window->show();
    if (!desktop::waitForShown(window.get())
        || !QTest::qWaitForWindowExposed(window.get(), testsupport::kDesktopAnswerMs))
        return nullptr;
    // The main screen's own hot-key set-up comes later; the shipped defaults stand in for it.
    QLVAppShortcutManager::instance()->loadShortcuts(
        QStringLiteral("/nonexistent/shortcut.xml"), QStringLiteral(VIDORRA_STAGE_DIR "/shortcutDefault.xml"));
    QLVShortcutCombined *set = QLVAppShortcutManager::instance()->activeSet();
    for (int i = 0; set && i < set->count(); ++i)
        set->itemAt(i)->registerHotKey();
    // The webcam panel lists the cameras as the main screen's webcam start-up will have it do.
    window->mainScreen()->cameraPanel()->loadCameraList();
    return window;
}

bool tst_PreferencesFromMainScreen::whilePreferencesOpen(
    MainWindow *window, const std::function<void(QSettingsDlg *)> &body)
{
    bool ran = false;
    bool finished = false;
    std::function<void(int)> poll = [&](int triesLeft) {
        QTimer::singleShot(20, [&, triesLeft] {
            QSettingsDlg *dialog = openDialog();
            if (!dialog) {
                if (triesLeft > 0)
                    poll(triesLeft - 1);
                else
                    finished = true;
                return;
            }
            ran = true;
            body(dialog);
            if (openDialog() == dialog)
                dialog->cancelButton()->click();
            finished = true;
        });
    };
    poll(500);
    QLVBaseButton *button = window->mainScreen()->settingButton();
    if (!button->isEnabled() || !desktop::click(desktop::centreOnScreen(button)))
        return false;
    QDeadlineTimer deadline(60000);
    while (!finished && !deadline.hasExpired())
        QTest::qWait(20);
    return ran;
}

void tst_PreferencesFromMainScreen::okStoresAndSurvivesRestart()
{
    const QString folder = m_dir.filePath(QStringLiteral("videos"));
    QVERIFY(QDir().mkpath(folder));
    const QString autostart = autostartEntryPath(QApplication::applicationFilePath());
    QFile::remove(autostart);
    {
        auto window = openMainWindow();
        QVERIFY(window);
        QVERIFY(window->mainScreen()->settingButton()->isEnabled());
        QVERIFY(whilePreferencesOpen(window.get(), [&](QSettingsDlg *dialog) {
            QStringList titles;
            for (QBaseSettingWgt *page : dialog->pages())
                titles.append(page->pageTitle());
            QCOMPARE(titles, (QStringList { "General", "Files", "Video", "Audio", "Webcam", "Mouse", "Hotkeys" }));
            QCOMPARE(pageOf<QCameraSettingWgt>(dialog)->height(), 463);
            auto *general = pageOf<QGeneralSettingWgt>(dialog);
            general->m_cmbSnapshotFormat->setCurrentIndex(1);
            general->m_cmbClose->setCurrentIndex(1);
            QVERIFY(!general->m_chkAutoStart->isChecked());
            general->m_chkAutoStart->setChecked(true);
            auto *mouse = pageOf<QMouseSettingWgt>(dialog);
            mouse->m_chkHighlightShow->setChecked(true);
            mouse->m_chkLClick->setChecked(true);

            // "Change" in Qt's own folder dialog, chosen as the user would.
            auto *files = pageOf<QOutputPathSettingWgt>(dialog);
            bool chose = false;
            QTimer::singleShot(50, [&] {
                for (QWidget *w : QApplication::topLevelWidgets())
                    if (auto *chooser = qobject_cast<QFileDialog *>(w); chooser && chooser->isVisible()) {
                        // Typed into the name field, as a user may, then confirmed.
                        auto *name = chooser->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                        if (!name)
                            return;
                        name->setText(folder);
                        QMetaObject::invokeMethod(chooser, "accept");
                        chose = true;
                    }
            });
            QMetaObject::invokeMethod(files, "on_m_btnVideoSelectPath_clicked");
            QVERIFY(chose);
            QCOMPARE(files->videoFolder(), folder);

            // A new Start/Stop key typed into its field.
            dialog->selectPage(QStringLiteral("Hotkeys"));
            auto *hotkeys = pageOf<QHotkeySettingWgt>(dialog);
            QTRY_VERIFY(hotkeys->m_leStart->isVisible());
            // Clicked until it has the focus (the dialog may still be activating): five clicks at
            // most, each given a fifth of the desktop's bound to answer.
            for (int attempt = 0; attempt < 5 && !hotkeys->m_leStart->hasFocus(); ++attempt) {
                QVERIFY(desktop::click(desktop::centreOnScreen(hotkeys->m_leStart)));
                (void)QTest::qWaitFor(
                    [&] { return hotkeys->m_leStart->hasFocus(); }, testsupport::kDesktopAnswerMs / 5);
            }
            QVERIFY(hotkeys->m_leStart->hasFocus());
            QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+shift+r")));
            QTRY_COMPARE(
                hotkeys->m_leStart->text(), shortcutDisplayText(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier));

            // The webcam page: the second camera, a quarter turn (then the mirror flips the
            // picture's vertical axis), the circle and another tolerance.
            dialog->selectPage(QStringLiteral("Webcam"));
            auto *webcam = pageOf<QCameraSettingWgt>(dialog);
            QTRY_VERIFY(webcam->m_btnRotate->isVisible());
            QCOMPARE(webcam->m_cmbCamera->currentText(), QStringLiteral("Fake Webcam"));
            webcam->m_cmbCamera->setCurrentIndex(1);
            emit webcam->m_cmbCamera->activated(1);
            QVERIFY(desktop::click(desktop::centreOnScreen(webcam->m_btnRotate)));
            QTRY_COMPARE(webcam->rotation(), 90);
            QVERIFY(desktop::click(desktop::centreOnScreen(webcam->m_btnFlipH)));
            QTRY_VERIFY(webcam->flipV());
            webcam->m_cmbShape->setCurrentIndex(1);
            emit webcam->m_cmbShape->activated(1);
            webcam->m_spinTolerance->setValue(33);

            QVERIFY(desktop::click(desktop::centreOnScreen(dialog->okButton())));
            QTRY_VERIFY(!dialog->isVisible());
        }));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QFile::exists(autostart));
        QSignalSpy fired(QLVAppShortcutManager::instance()->activeSet()->findItem(1), &QLVShortCutItem::activated);
        QVERIFY(desktop::pressKeys(QStringLiteral("ctrl+shift+r")));
        QTRY_COMPARE(fired.count(), 1);
        QVERIFY(QFile::exists(appDataPath() + QStringLiteral("/shortcut.xml")));
        QCOMPARE(testsupport::xmllintStatus(appDataPath() + QStringLiteral("/shortcut.xml")), 0);
    }
    // A normal quit writes the settings file.
    CSettingHolder::release();
    const QString project = appDataPath() + QStringLiteral("/ProjectDatas.xml");
    QCOMPARE(testsupport::xmllintStatus(project), 0);
    QCOMPARE(
        testsupport::xpath(project, QStringLiteral("string(//q_general.strSnapshotFormat)")), QStringLiteral("PNG"));
    QCOMPARE(testsupport::xpath(project, QStringLiteral("string(//bc_auto_close_min)")), QStringLiteral("0"));
    QCOMPARE(testsupport::xpath(project, QStringLiteral("string(//q_outputpath.strVideoOPath)")), folder);
    QCOMPARE(testsupport::xpath(project, QStringLiteral("string(//q_mouse.bHighlightShow)")), QStringLiteral("1"));
    QCOMPARE(testsupport::xpath(project, QStringLiteral("string(//q_mouse.bHighlightLeftClick)")), QStringLiteral("1"));
    QCOMPARE(testsupport::xpath(project, QStringLiteral("string(//q_hotkey.strStartStop)")),
        QStringLiteral("%1*%2").arg(int(Qt::ControlModifier | Qt::ShiftModifier)).arg(int(Qt::Key_R)));
    const std::pair<const char *, const char *> cameraKeys[] = {
        { "q_camera.nAngle", "90" },
        { "q_camera.bFlipH", "0" },
        { "q_camera.bFlipV", "1" },
        { "q_camera.eShape", "1" },
        { "q_camera.nTolerace", "33" },
        { "q_camera.nThickness", "10" },
        { "q_camera.bUseChroma", "0" },
        { "q_camera.strInitDeviceID", "/dev/fake1" },
    };
    for (const auto &[key, value] : cameraKeys)
        QCOMPARE(
            testsupport::xpath(project, QStringLiteral("string(//%1)").arg(QLatin1String(key))), QLatin1String(value));

    // The next start's pages show them; the start option off removes the entry.
    auto window = openMainWindow();
    QVERIFY(window);
    QVERIFY(whilePreferencesOpen(window.get(), [&](QSettingsDlg *dialog) {
        auto *general = pageOf<QGeneralSettingWgt>(dialog);
        QCOMPARE(general->m_cmbSnapshotFormat->currentText(), QStringLiteral("PNG"));
        QCOMPARE(general->m_cmbClose->currentIndex(), 1);
        QVERIFY(general->m_chkAutoStart->isChecked());
        QCOMPARE(pageOf<QOutputPathSettingWgt>(dialog)->m_leVideo->text(), folder);
        QVERIFY(pageOf<QMouseSettingWgt>(dialog)->m_chkHighlightShow->isChecked());
        QCOMPARE(pageOf<QHotkeySettingWgt>(dialog)->m_leStart->text(),
            shortcutDisplayText(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier));
        general->m_chkAutoStart->setChecked(false);
        dialog->okButton()->click();
    }));
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!QFile::exists(autostart));
}

void tst_PreferencesFromMainScreen::cancelStoresNothing()
{
    auto window = openMainWindow();
    QVERIFY(window);
    QProjectSetting *s = currentProjectSetting();
    const QString format = s->general.strSnapshotFormat;
    const bool highlight = s->mouse.bHighlightShow;
    const CameraSetting camera = s->camera;
    QVERIFY(whilePreferencesOpen(window.get(), [&](QSettingsDlg *dialog) {
        auto *general = pageOf<QGeneralSettingWgt>(dialog);
        general->m_cmbSnapshotFormat->setCurrentIndex(general->m_cmbSnapshotFormat->currentIndex() == 0 ? 1 : 0);
        pageOf<QMouseSettingWgt>(dialog)->m_chkHighlightShow->toggle();
        auto *webcam = pageOf<QCameraSettingWgt>(dialog);
        webcam->OnBtnRotate();
        webcam->OnBtnFlipH();
        webcam->m_spinTolerance->setValue(camera.nTolerace + 7);
        webcam->OnCameraActivated(0);
        QVERIFY(desktop::click(desktop::centreOnScreen(dialog->cancelButton())));
        QTRY_VERIFY(!dialog->isVisible());
    }));
    QCOMPARE(s->general.strSnapshotFormat, format);
    QCOMPARE(s->mouse.bHighlightShow, highlight);
    QCOMPARE(s->camera.nAngle, camera.nAngle);
    QCOMPARE(s->camera.bFlipH, camera.bFlipH);
    QCOMPARE(s->camera.bFlipV, camera.bFlipV);
    QCOMPARE(s->camera.nTolerace, camera.nTolerace);
    QVERIFY(s->camera.cameraInfo == camera.cameraInfo);
}

// The preferences open centred over the main screen where the X server shows it (they opened
// over the screen's corner when Qt's record of the main window's place had fallen behind).
void tst_PreferencesFromMainScreen::opensCentredWhereTheMainScreenIs()
{
    auto window = openMainWindow();
    QVERIFY(window);
    // Away and back, as around a recording or a screenshot.
    window->hide();
    QTRY_VERIFY(!window->isVisible());
    window->show();
    QVERIFY(desktop::waitForShown(window.get()));
    QWidget *screen = window->mainScreen();
    QPoint wanted;
    QRect shown;
    QVERIFY(whilePreferencesOpen(window.get(), [&](QSettingsDlg *dialog) {
        QVERIFY(desktop::waitForShown(dialog));
        shown = desktop::xGeometry(dialog);
        wanted = desktop::onScreen(screen, QPoint(0, 0))
            + QPoint((screen->width() - dialog->width()) / 2, (screen->height() - dialog->height()) / 2);
    }));
    QVERIFY2((shown.topLeft() - wanted).manhattanLength() <= 2,
        qPrintable(
            QStringLiteral("at %1,%2, wanted at %3,%4").arg(shown.x()).arg(shown.y()).arg(wanted.x()).arg(wanted.y())));
}

// OK keeps the change in the file at once: a crash or a kill afterwards loses nothing. So does a
// choice on the main screen (the system sound switch here), once the burst of changes is over.
void tst_PreferencesFromMainScreen::okWritesTheFileAtOnce()
{
    const QString project = appDataPath(QStringLiteral("Lumivane Vidorra")) + QStringLiteral("/ProjectDatas.xml");
    auto window = openMainWindow();
    QVERIFY(window);
    // Whatever start-up wrote goes; only what follows counts.
    QTest::qWait(kSettingsSaveDelayMs * 2);
    QFile::remove(project);
    QString chosen;
    QVERIFY(whilePreferencesOpen(window.get(), [&](QSettingsDlg *dialog) {
        auto *general = pageOf<QGeneralSettingWgt>(dialog);
        general->m_cmbSnapshotFormat->setCurrentIndex(general->m_cmbSnapshotFormat->currentIndex() == 0 ? 1 : 0);
        chosen = general->m_cmbSnapshotFormat->currentText();
        QVERIFY(desktop::click(desktop::centreOnScreen(dialog->okButton())));
        QTRY_VERIFY(!dialog->isVisible());
        // Before the dialog's loop has even returned.
        QCOMPARE(testsupport::xpath(project, QStringLiteral("string(//q_general.strSnapshotFormat)")), chosen);
    }));
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(testsupport::xmllintStatus(project), 0);

    // The system sound switch of the main screen's input panel.
    const bool systemSound = currentProjectSetting()->record.bSystemAudio;
    window->mainScreen()->inputPanel()->OnBtnSystemAudio();
    QTRY_COMPARE(testsupport::xpath(project, QStringLiteral("string(//q_record.bSystemAudio)")),
        QString::number(systemSound ? 0 : 1));
}

// Every style the pages ask the registry for is there: no "StyleFun not configured" warning.
void tst_PreferencesFromMainScreen::openingWarnsOfNoMissingStyle()
{
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
              if (type == QtWarningMsg && message.contains(QLatin1String("StyleFun not configured")))
                  warnings << message;
          });
    auto window = openMainWindow();
    bool shown = false;
    if (window)
        shown = whilePreferencesOpen(window.get(), [](QSettingsDlg *dialog) { dialog->cancelButton()->click(); });
    qInstallMessageHandler(previous);
    QVERIFY(shown);
    QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join('\n')));
}

QTEST_MAIN(tst_PreferencesFromMainScreen)
#include "tst_PreferencesFromMainScreen.moc"
