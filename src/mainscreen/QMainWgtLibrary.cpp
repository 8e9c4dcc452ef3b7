// What the main screen hands to the library: pictures taken during a recording or from the
// webcam, and the entries of finished files.
#include "mainscreen/QMainWgt.h"

#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "record/QRecordObject.h"

// The screenshot flow of the idle main screen (selector, editor and toast) is wired in by the
// screenshot windows; until then the hotkey only says so.
void QMainWgt::takeHotkeyScreenshot()
{
    writeLog("[UI] The screenshot hotkey has no screenshot window to open");
}

void QMainWgt::OnBtnSnapshot()
{
    const QProjectSetting *s = currentProjectSetting();
    if (!s || !m_pRecordObject)
        return;
    const QString path = makeSnapshotPath(
        s->outputPath.strSnapshotOPath, QStringLiteral("ScreenCapture"), s->general.strSnapshotFormat);
    if (path.isEmpty()) {
        writeLog("[UI] No snapshot: the snapshot folder cannot be made");
        return;
    }
    m_pRecordObject->takeSnapshot(path);
}
