#include "app/MainWindow.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "ui/style/ApplicationStyle.h"

#include <QLabel>

namespace {

// Opens "log.txt" in the common data folder and writes the banner.
void startLog()
{
    const QString folder = commonAppDataPath(QStringLiteral("Lumivane"), QStringLiteral("Lumivane Vidorra"));
    setLogFilePath(folder + QStringLiteral("/log.txt"));
    initLog(folder.toUtf8().constData(), "log.txt");
    writeLog("[UI] --------------- %s (version %s) ---------------", "Lumivane Vidorra", "2.5.0.56");
    writeLog("[UI] Build Time: %s, %s", __DATE__, __TIME__);
    writeLog("[UI] System Version :%s", osVersionString().toUtf8().constData());
}

// The settings object is loaded once, when the holder receives it, and saved at process exit.
void loadSettings()
{
    auto *setting = new QProjectSetting;
    setting->useDefaultPath();
    CSettingHolder::instance()->setProjectSetting(setting);
    if (setting->bc_show_logs) {
        setLogEnabled(true);
        startLog();
    }
}

} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainWindow"));
    // The identity, skin defaults and message-box look come first: every skinned window
    // built from here on reads them.
    initApplicationStyle(this);
    loadSettings();
    installMessageBoxStyle();
    setWindowTitle(CAppInfo::instance()->fullProductName());
    auto *central = new QLabel(CAppInfo::instance()->fullProductName(), this);
    central->setAlignment(Qt::AlignCenter);
    central->setAttribute(Qt::WA_MouseTracking);
    setCentralWidget(central);
    resize(sizeHint());
}

QSize MainWindow::sizeHint() const
{
    return QSize(900, 284);
}

void MainWindow::handleMessage(const QString &message)
{
    Q_UNUSED(message)
}
