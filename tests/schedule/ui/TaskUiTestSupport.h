// What the task window tests share: the staged images, a settings object, a systemctl stand-in
// (schedule tests never reach a service manager), a camera back-end with or without cameras,
// and tasks with a start relative to now.
#pragma once

#include "../ScheduleTestSupport.h"

#include "app/base/AppPaths.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/base/CameraBackend.h"
#include "record/base/QLVCameraManager.h"

#include <QFontDatabase>

namespace taskui {

// Cameras that are listed but never opened; none when the list is empty.
class ListedCameras : public CameraBackend {
public:
    QList<CameraDescription> cameras;

    QList<CameraDescription> availableCameras() override { return cameras; }
    CameraDescription defaultCamera() override { return cameras.isEmpty() ? CameraDescription() : cameras.first(); }
    std::unique_ptr<CameraSession> open(const CameraDescription &) override { return nullptr; }
};

inline QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

inline void setUpProgram(scheduletest::RecordingSystemctl &systemctl, ListedCameras &cameras)
{
    setResourceFolder(QStringLiteral(VIDORRA_STAGE_DIR));
    // The stand-in for Tahoma that the program loads at start: the windows are seen in it.
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"));
    systemctl.install();
    setCameraProbeEnabled(false);
    setCameraBackend(&cameras);
    if (!settings()) {
        auto *setting = new QProjectSetting;
        setting->useDefaultPath();
        CSettingHolder::instance()->setProjectSetting(setting);
    }
}

// Local midnight of the day after tomorrow plus a time of day: far enough to be in the future.
inline QDateTime laterDay(const QTime &time)
{
    return QDateTime(QDate::currentDate().addDays(2), time);
}

} // namespace taskui
