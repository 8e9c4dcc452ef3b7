#include "library/EntryFileLook.h"

#include "app/base/FolderLook.h"
#include "app/base/Log.h"

#include <QMetaObject>

EntryFileLook *EntryFileLook::instance()
{
    static EntryFileLook *look = [] {
        auto *made = new EntryFileLook; // lives as long as the program
        // Any late look into a folder that answers again, the library's own or a recording's.
        folderlook::setAnsweredAgain([made](const QString &folder) {
            QMetaObject::invokeMethod(
                made, [made, folder] { emit made->folderAnswered(folder); }, Qt::QueuedConnection);
        });
        return made;
    }();
    return look;
}

bool EntryFileLook::answers(const QString &path)
{
    return !folderlook::silent(folderlook::folderOf(path));
}

bool EntryFileLook::answersPromptly(const QString &path)
{
    return !folderlook::busy(folderlook::folderOf(path));
}

std::optional<HistoryFileStamp> EntryFileLook::stampWithin(const QString &path, std::chrono::milliseconds wait)
{
    const QString folder = folderlook::folderOf(path);
    if (!answers(path))
        return std::nullopt;
    const std::optional<HistoryFileStamp> stamp = folderlook::within<HistoryFileStamp>(
        folder, [path] { return HistoryFileStamp::of(path); }, wait);
    if (!stamp)
        writeLog("[Library] the folder %s does not answer %lld ms after a look; its entries show what the library "
                 "holds until it does",
            folder.toUtf8().constData(), static_cast<long long>(wait.count()));
    return stamp;
}
