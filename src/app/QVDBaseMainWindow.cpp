#include "app/QVDBaseMainWindow.h"

#include "app/QRecorderMessage.h"
#include "app/QShowCloseDlg.h"
#include "app/WindowPlacement.h"
#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "app/base/MachineIdentifier.h"
#include "app/base/OnlineConfig.h"
#include "app/base/QGASender.h"
#include "app/base/QLVGAManager.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "engine/nxc_record.h"
#include "mainscreen/QMainWgt.h"
#include "platform/EngineOutput.h"
#include "platform/X11Windows.h"
#include "record/base/CurrentRecordScreen.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/frame/ShownDialogs.h"
#include "ui/style/ApplicationStyle.h"
#include "ui/style/QLVBaseButton.h"
#include "ui/style/QLVMenu.h"
#include "ui/style/SkinFunctions.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <algorithm>

namespace {

// The panel look and the compact recording look.
const QSize kPanelSize(900, 284);
const QSize kRecordingSize(600, 44);
// In the panel look the title buttons sit this far inside the top right corner.
constexpr int kTitleButtonInset = 9;
// The caption band and shadow around the main screen in the panel look.
constexpr int kScreenLeft = 8;
constexpr int kScreenTop = 38;
// Nine-patch corners of the background in the panel look (none in the recording look).
constexpr int kPanelCorners = 38;

} // namespace

QVDBaseMainWindow::QVDBaseMainWindow(QWidget *parent)
    : QLVInitMainWindow(parent)
{
    enableDebugPrivilege();
    // The window's generated form: its name, first size and an empty central widget.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    resize(562, 172);
    setFocusPolicy(Qt::StrongFocus);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    setWindowTitle(QCoreApplication::translate("MainWindow", "MainWindow"));
    QMetaObject::connectSlotsByName(this);
}

QVDBaseMainWindow::~QVDBaseMainWindow()
{
    // The main screen goes first, while the window it reports to still exists: it stops a
    // running recording and saves its task list.
    delete m_pMainWgt;
    m_pMainWgt = nullptr;
    QGASender::release();
    QLVGAManager::release();
    forgetExit();
}

// The whole start-up of the window, in order; the main screen is created afterwards.
void QVDBaseMainWindow::initWindow()
{
    startAnalytics();
    readScreenRect();
    startEngine();
    refreshHook();
    QCoreApplication::setAttribute(Qt::AA_DontCreateNativeWidgetSiblings, true);
    setAttribute(Qt::WA_TranslucentBackground, true);
    initFrame(true);
    if (QProjectSetting *settings = currentProjectSetting())
        setAutoUpdate(settings->bc_auto_update);

    const QString font = resourcePath() + QStringLiteral("/TDefault.dat");
    if (QFontDatabase::addApplicationFont(font) == -1) {
        writeLog("[UI] Warning: Load font TDefault failed.");
        warnShippedFileDamaged(font,
            QFileInfo::exists(font) ? QStringLiteral("it is not a font") : QStringLiteral("it is missing"),
            QStringLiteral("text uses the system's font"));
    }

    setBackgroundImage(resourcePath() + QStringLiteral("/image/background.png"), false);
    setResizeEdges(0);
    setMinimumSize(76, 44);
    resetWindowSize();
    OnSwitchGridViewInfo(false);

    const QString output = documentsDataPath() + QStringLiteral("/Converted/");
    if (!QDir(output).exists() && !QDir().mkdir(output))
        writeLog("[UI] Output folder %s could not be made", output.toUtf8().constData());
}

void QVDBaseMainWindow::createSettings()
{
    // The identity, skin defaults and the common label and drop-down styles come first: every
    // skinned window built from here on reads them.
    initApplicationStyle(this);
    auto *setting = new QProjectSetting;
    setting->useDefaultPath();
    CSettingHolder::instance()->setProjectSetting(setting);
}

void QVDBaseMainWindow::installStyles()
{
    installMessageBoxStyle();
}

void QVDBaseMainWindow::styleMainMenu()
{
    styleMenu(m_pMainMenu);
}

// The engine needs no settings: it starts before they are read. Its log lines go to the
// program's log, and its players show in X windows and sound on the default sink.
void QVDBaseMainWindow::startEngine()
{
    nxc_engine_set_log_function([](void *, const char *line) { writeLog("%s", line); }, nullptr);
    installEngineOutput();
    // 0 lets the engine choose; -1 passes on that the count is unknown.
    const int count = QThread::idealThreadCount() == -1 ? -1 : 0;
    writeLog("[UI] cpu count:%d", count);
    nxc_engine_set_thread_count(count);
    nxc_engine_op_1276(1, 1);
    nxc_engine_op_1276(0, 1);
    nxc_engine_op_121(0, 1);
    nxc_engine_op_919(0);
    nxc_engine_op_116(0);
    nxc_engine_set_data_dir(appDataPath().toUtf8().constData());
}

void QVDBaseMainWindow::startAnalytics()
{
    QLVGAManager *manager = QLVGAManager::instance();
    manager->start(analyticsClientId(OnlineConfig::load().productId), QStringLiteral("Lumivane Vidorra"));
    manager->readConfig(resourcePath() + QStringLiteral("/GAConfigure.dat"));
}

void QVDBaseMainWindow::readScreenRect()
{
    if (QScreen *primary = QGuiApplication::primaryScreen())
        m_rcScreen = primary->geometry();
}

void QVDBaseMainWindow::createMainScreen(int launchMode)
{
    m_nLaunchMode = launchMode;
    m_pMainWgt = new QMainWgt(launchMode, this);
    m_pMainWgt->showHotkeyOccupiedMessage(m_pTrayIcon, m_pTrayMenu);
    connect(m_pMainWgt, SIGNAL(sigRecordToolbarMinBtn()), this, SLOT(OnBtnMin()));
    connect(m_pMainWgt, SIGNAL(sigMessageToParentProcess(QString)), this, SLOT(sendMessageToProgress(QString)));
    connect(m_pMainWgt, SIGNAL(sigPress()), this, SLOT(OnGetPressPos()));
    connect(m_pMainWgt, SIGNAL(sigMoveOffset(QPoint)), this, SLOT(OnMoveOffset(QPoint)));
    connect(m_pMainWgt, SIGNAL(sigScreenChanged(QRect)), this, SLOT(OnScreenChanged(QRect)));
    connect(m_pMainWgt, SIGNAL(sigAutoUpdate(bool)), this, SLOT(setAutoUpdate(bool)));
    connect(m_pMainWgt, SIGNAL(sigShowLog(bool)), this, SLOT(setLogEnable(bool)));
    connect(m_pMainWgt, SIGNAL(sigExit()), this, SLOT(OnExit()));
    connect(m_pMainWgt, SIGNAL(sigMainwindowSwitchUI(bool, Record_Mode)), this, SLOT(OnSwitchUI(bool, Record_Mode)));
    // The title buttons stay above the main screen's top edge.
    for (QLVBaseButton *button : { m_btnClose, m_btnMin, m_btnMenu, m_btnMax, m_btnRestore })
        if (button)
            button->raise();
    relayout();
}

void QVDBaseMainWindow::retranslateUi()
{
    QLVInitMainWindow::retranslateUi();
    if (m_pMainWgt)
        m_pMainWgt->retranslateUi();
}

void QVDBaseMainWindow::ActOnPreferDlg()
{
    if (m_pMainWgt)
        m_pMainWgt->OnBtnSetting(QString());
}

// The area frame steps aside while the About dialog is open.
void QVDBaseMainWindow::aboutDialogShown(bool shown)
{
    Q_UNUSED(shown)
    if (m_pMainWgt)
        m_pMainWgt->OnShowAraeRecordDlg();
}

// The close button: ask (unless told not to), then quit with a fade or hide to the tray.
void QVDBaseMainWindow::OnClose()
{
    QProjectSetting *settings = currentProjectSetting();
    if (!settings) {
        quitWithFade();
        return;
    }
    if (settings->bc_pop_close_message) {
        QShowCloseDlg dialog(this);
        if (windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
        centerWidget(&dialog);
        // The area frame stands above every window the window manager stacks: it would cross
        // the question, so it steps aside while the question is open.
        if (m_pMainWgt)
            m_pMainWgt->OnShowAraeRecordDlg();
        const int answer = dialog.exec();
        if (m_pMainWgt)
            m_pMainWgt->OnShowAraeRecordDlg();
        if (answer != QDialog::Accepted)
            return;
        if (dialog.isDontRemindChecked())
            settings->bc_pop_close_message = false;
        settings->bc_auto_close_min = dialog.isExitChecked();
        saveProjectSetting();
        if (dialog.isExitChecked())
            quitWithFade();
        else
            hideToTray();
        return;
    }
    if (settings->bc_auto_close_min) {
        if (m_pMainWgt)
            m_pMainWgt->setHiddenWaitImage(true);
        quitWithFade();
    } else {
        hideToTray();
    }
}

void QVDBaseMainWindow::quitWithFade()
{
    // The fade is the start of the end: it counts in the exit's bound.
    beginExit();
    QLVInitMainWindow::OnClose();
}

void QVDBaseMainWindow::OnExit()
{
    if (m_pMainWgt)
        m_pMainWgt->setHiddenWaitImage(true);
    quitWithFade();
}

void QVDBaseMainWindow::endOnSignal(int signalNumber, qint64 sender)
{
    // Who asked is worth a line: a recording cut short by a session manager or a stray kill is
    // told apart from one the user ended.
    if (sender > 0)
        writeLog("[UI] Signal %d from process %lld (%s): the program ends", signalNumber, sender,
            processExecutableName(quint32(sender)).toUtf8().constData());
    else
        writeLog("[UI] Signal %d: the program ends", signalNumber);
    endProgram();
}

void QVDBaseMainWindow::trayActQuitWindows()
{
    endProgram();
}

void QVDBaseMainWindow::endProgram()
{
    beginExit();
    // What waits in memory for a slow disk goes to the local disk from now on, where the next
    // start finds it should the exit's bound end the process before that disk takes it.
    nxc_recorder_keep_pending_writes(0);
    if (m_pMainWgt)
        m_pMainWgt->hideForExit();
    else
        hide();
    saveProjectSetting();
    if (m_pMainWgt)
        m_pMainWgt->stopRecordingForExit();
    QCoreApplication::quit();
}

void QVDBaseMainWindow::hideToTray()
{
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
        return;
    }
    writeLog("[UI] No system tray to come back from: the window is minimised instead of hidden");
    showMinimized();
}

void QVDBaseMainWindow::OnBtnMin()
{
    if (windowFlags().testFlag(Qt::Tool))
        hideToTray();
    else
        showMinimized();
}

void QVDBaseMainWindow::LangugeChangeSet(bool changed)
{
    if (changed)
        refreshHook();
}

void QVDBaseMainWindow::OnGetPressPos()
{
    m_pressPos = pos();
}

void QVDBaseMainWindow::OnMoveOffset(const QPoint &offset)
{
    move(m_pressPos + offset);
}

void QVDBaseMainWindow::OnSwitchGridViewInfo(bool recording)
{
    const int c = recording ? 0 : kPanelCorners;
    setNinePatchCorners(c, c, c, c, c, c, c, c);
}

void QVDBaseMainWindow::OnSwitchUI(bool recording, Record_Mode mode)
{
    if (recording) {
        setBackgroundImage(resourcePath() + QStringLiteral("/image/record_tool_dlg/backgroud_recording.png"), false);
        setTitle(QString());
        setTitleIcon(QString());
        if (mode == RecordModeWebcam) {
            QFont small = font();
            small.setPixelSize(12);
            setFont(small);
            setTitleRect(QRect(0, 5, 0, 0));
            setTitleAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        }
        m_savedPos = pos();
        resize(kRecordingSize);
        switch (mode) {
        case RecordModeScreen:
        case RecordModeGame:
        case RecordModeWindow:
            if (!placeBesideRecordArea()) {
                move(centreInScreen(m_rcScreen, size()));
                showToolbarNotice(mode);
            }
            break;
        case RecordModeAudio:
            move(centreInScreen(m_rcScreen, size()));
            break;
        case RecordModeWebcam:
            if (m_pMainWgt)
                move(m_pMainWgt->getCameraToolbarPos());
            break;
        default:
            break;
        }
        if (m_pMainWgt)
            m_pMainWgt->setGeometry(QRect(QPoint(0, 0), kRecordingSize));
    } else {
        setBackgroundImage(resourcePath() + QStringLiteral("/image/background.png"), false);
        // Loading the logo sizes its rectangle to the image; the caption keeps its small logo.
        const QRect iconRect = titleIconRect();
        setTitleIcon(resourcePath() + QStringLiteral("/image/common/dlg_logo.png"));
        setTitleIconRect(iconRect);
        setTitle(QStringLiteral("Lumivane Vidorra"));
        if (mode == RecordModeWebcam) {
            QFont large = font();
            large.setPixelSize(15);
            setFont(large);
            setTitleRect(QRect(38, 14, 0, 0));
            setTitleAlignment(Qt::AlignLeft);
        }
        resize(kPanelSize);
        move(m_savedPos);
        if (m_pMainWgt)
            m_pMainWgt->setGeometry(kScreenLeft, kScreenTop, width() - 16, height() - 46);
    }
    setMinimizeBoxEnabled(this, !recording);
    OnSwitchGridViewInfo(recording);
}

void QVDBaseMainWindow::showToolbarNotice(Record_Mode mode)
{
    QProjectSetting *settings = currentProjectSetting();
    if ((m_pMainWgt && m_pMainWgt->isTaskRecording()) || mode == RecordModeGame || !settings
        || !settings->general.bWarningHideToolbar)
        return;
    QRecorderMessage notice;
    if (mode == RecordModeWindow || windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        notice.setWindowFlags(notice.windowFlags() | Qt::WindowStaysOnTopHint);
    centerWidget(&notice);
    notice.exec();
    settings->general.bWarningHideToolbar = notice.isRemindChecked();
}

bool QVDBaseMainWindow::placeBesideRecordArea()
{
    if (m_pMainWgt)
        m_pMainWgt->setShownBesideArea(true);
    const QProjectSetting *settings = currentProjectSetting();
    const QRect area = settings ? QRect(settings->record.posRec, settings->record.szRec) : QRect();
    const QScreen *primary = QGuiApplication::primaryScreen();
    const BesideAreaPlace place = placeBesideArea(m_rcScreen, area, size(), primary ? primary->geometry() : m_rcScreen);
    if (place.side != BesideAreaPlace::Hidden) {
        move(place.pos);
        return true;
    }
    // Centred before it goes: a move of a window being unmapped would be undone by the window
    // manager's last word on where it stood.
    move(centreInScreen(m_rcScreen, size()));
    // Without a tray the window could not come back: it is minimised and stays "beside".
    if (QSystemTrayIcon::isSystemTrayAvailable() && m_pMainWgt)
        m_pMainWgt->setShownBesideArea(false);
    hideToTray();
    return false;
}

void QVDBaseMainWindow::OnScreenChanged(const QRect &rect)
{
    if (rect == m_rcScreen)
        return;
    const QRect old = m_rcScreen;
    m_rcScreen = rect;
    move(keepRelativePlace(old, rect, pos(), size()));
}

// The recorder's title bar: close, minimise and menu from the right, hidden while recording;
// the main screen below the caption band, or filling the compact recording look.
void QVDBaseMainWindow::relayout()
{
    QLVInitMainWindow::relayout();
    if (!m_btnClose)
        return;
    const bool recording = m_pMainWgt && m_pMainWgt->isRecording();
    for (QLVBaseButton *button : { m_btnClose, m_btnMin, m_btnMenu })
        button->setVisible(!recording);
    m_btnMax->setEnabled(false);
    m_btnMax->hide();
    m_btnClose->move(width() - kTitleButtonInset - m_btnClose->width(), kTitleButtonInset);
    m_btnMin->move(m_btnClose->x() - m_btnMin->width(), kTitleButtonInset);
    m_btnMenu->move(m_btnMin->x() - m_btnMenu->width(), kTitleButtonInset);
    if (!m_pMainWgt)
        return;
    if (recording)
        m_pMainWgt->setGeometry(QRect(QPoint(0, 0), kRecordingSize));
    else
        m_pMainWgt->setGeometry(kScreenLeft, kScreenTop, width() - 16, height() - 46);
}

void QVDBaseMainWindow::showEvent(QShowEvent *event)
{
    QLVInitMainWindow::showEvent(event);
    if (m_pMainWgt)
        m_pMainWgt->handleMainWindowEvent(0);
    // Files found damaged while the window was hidden are told now, over it.
    QTimer::singleShot(0, this, &QVDBaseMainWindow::tellOfDamagedFiles);
    if (!m_shownOnce) {
        m_shownOnce = true;
        // Over the window, once it is on the screen; files found damaged later (the library is
        // read when it is first needed) post their own look.
        QPointer<QVDBaseMainWindow> window(this);
        setKeptAsideListener([window] {
            QMetaObject::invokeMethod(
                qApp,
                [window] {
                    if (window)
                        window->tellOfDamagedFiles();
                },
                Qt::QueuedConnection);
        });
    }
}

namespace {

// What the program started afresh without, for a file it found damaged.
QString whatWasReset(const QString &path)
{
    const QString name = QFileInfo(path).fileName();
    if (name == QLatin1String("ProjectDatas.xml") || name == QLatin1String("VideoDefaultSetting.xml"))
        return QVDBaseMainWindow::tr("every setting was reset to its default");
    if (name == QLatin1String("RecordHistory.xml"))
        return QVDBaseMainWindow::tr("the library starts empty (your recordings stay in their folders)");
    if (name == QLatin1String("record_Task.xml"))
        return QVDBaseMainWindow::tr("the scheduled tasks are gone");
    if (name == QLatin1String("shortcut.xml"))
        return QVDBaseMainWindow::tr("the hotkeys are back to their defaults");
    return QVDBaseMainWindow::tr("what it held starts afresh");
}

QString whereKept(const KeptAsideFile &file)
{
    if (file.shipped)
        return QVDBaseMainWindow::tr("It is part of the program: installing the program again repairs it.");
    return file.keptAs.isEmpty()
        ? QVDBaseMainWindow::tr("The damaged file could not be kept aside.")
        : QVDBaseMainWindow::tr("The damaged file was kept as %1.").arg(QDir::toNativeSeparators(file.keptAs));
}

QString oneFileText(const KeptAsideFile &file)
{
    const QString path = QDir::toNativeSeparators(file.path);
    if (file.shipped)
        return QVDBaseMainWindow::tr("The file %1 could not be read, so %2. %3")
            .arg(path, file.consequence, whereKept(file));
    if (QFileInfo(file.path).fileName() == QLatin1String("ProjectDatas.xml")
        || QFileInfo(file.path).fileName() == QLatin1String("VideoDefaultSetting.xml"))
        return QVDBaseMainWindow::tr("The settings file %1 was damaged, so %2. %3")
            .arg(path, whatWasReset(file.path), whereKept(file));
    return QVDBaseMainWindow::tr("The file %1 was damaged, so %2. %3")
        .arg(path, whatWasReset(file.path), whereKept(file));
}

} // namespace

QString QVDBaseMainWindow::damagedFilesText(const QList<KeptAsideFile> &files)
{
    if (files.isEmpty())
        return QString();
    if (files.size() == 1)
        return oneFileText(files.first());
    QStringList lines { tr("Some of the program's files could not be read:") };
    for (const KeptAsideFile &file : files)
        lines << QStringLiteral("\u2022 ") + oneFileText(file);
    return lines.join(QStringLiteral("\n\n"));
}

void QVDBaseMainWindow::tellOfDamagedFiles()
{
    // One box at a time, over a window on the screen: this one, or the window in use while it is
    // hidden (the library, whose file is read when it opens); what comes meanwhile waits.
    QWidget *over = isVisible() ? this : QApplication::activeWindow();
    if (!over && !shownDialogs().isEmpty())
        over = shownDialogs().last();
    if (m_damagedFilesTelling || !over)
        return;
    QList<KeptAsideFile> files = takeKeptAsideFiles();
    const QProjectSetting *settings = currentProjectSetting();
    QString file;
    QString keptAs;
    if (settings && settings->settingsWereReset(&file, &keptAs) && !m_settingsResetTold) {
        m_settingsResetTold = true;
        const bool listed
            = std::any_of(files.begin(), files.end(), [&](const KeptAsideFile &f) { return f.path == file; });
        if (!listed)
            files.prepend({ file, keptAs, false, QString() });
    }
    if (files.isEmpty())
        return;
    for (const KeptAsideFile &told : qAsConst(files))
        writeLog("[UI] Told of a damaged file: %s", told.path.toUtf8().constData());
    m_damagedFilesTelling = true;
    QLVMessageBox::exec(over, damagedFilesText(files), CAppInfo::instance()->fullProductName(),
        QLVMessageBox::WarningIcon, QLVMessageBox::OkButton);
    m_damagedFilesTelling = false;
    // Files found while the box was up.
    QTimer::singleShot(0, this, &QVDBaseMainWindow::tellOfDamagedFiles);
}

void QVDBaseMainWindow::hideEvent(QHideEvent *event)
{
    QLVInitMainWindow::hideEvent(event);
    if (m_pMainWgt)
        m_pMainWgt->handleMainWindowEvent(1);
}

void QVDBaseMainWindow::moveEvent(QMoveEvent *event)
{
    QLVInitMainWindow::moveEvent(event);
    if (m_pMainWgt)
        m_pMainWgt->handleMainWindowEvent(2);
}

// Closing the window ends the program, also when the area frame or another of the main screen's
// windows is still up (Qt would only quit after the last of them).
void QVDBaseMainWindow::closeEvent(QCloseEvent *event)
{
    event->accept();
    // A close request of the window manager in the middle of a recording ends it as the end of
    // the session does: the file is finished and entered in the library.
    endProgram();
}
