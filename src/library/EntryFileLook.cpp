#include "library/EntryFileLook.h"

#include "app/base/Log.h"

#include <QFileInfo>
#include <QMetaObject>
#include <QSet>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// The folders whose look has not answered, shared with the looks' threads, which may outlive
// every window.
struct SilentFolders {
    std::mutex mutex;
    QSet<QString> folders;
};

SilentFolders &silentFolders()
{
    static SilentFolders *silent = new SilentFolders; // never destroyed: a look may end after exit
    return *silent;
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

// One look, shared by the waiting caller and the thread that looks.
struct Look {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<HistoryFileStamp> stamp;
    bool late = false; // the caller gave up on it: the folder is silent until it ends
};

} // namespace

EntryFileLook *EntryFileLook::instance()
{
    static EntryFileLook *look = new EntryFileLook; // lives as long as the program
    return look;
}

bool EntryFileLook::answers(const QString &path)
{
    SilentFolders &silent = silentFolders();
    std::lock_guard<std::mutex> lock(silent.mutex);
    return !silent.folders.contains(folderOf(path));
}

std::optional<HistoryFileStamp> EntryFileLook::stampWithin(const QString &path, std::chrono::milliseconds wait)
{
    const QString folder = folderOf(path);
    if (!answers(path))
        return std::nullopt;
    const auto look = std::make_shared<Look>();
    // Detached: a folder that does not answer holds this thread, never the window nor the exit.
    std::thread([look, path, folder] {
        const HistoryFileStamp stamp = HistoryFileStamp::of(path);
        bool late;
        {
            std::lock_guard<std::mutex> lock(look->mutex);
            look->stamp = stamp;
            late = look->late;
        }
        look->done.notify_all();
        if (!late)
            return;
        {
            SilentFolders &silent = silentFolders();
            std::lock_guard<std::mutex> lock(silent.mutex);
            silent.folders.remove(folder);
        }
        writeLog("[Library] the folder %s answers again", folder.toUtf8().constData());
        EntryFileLook *self = instance();
        QMetaObject::invokeMethod(
            self, [self, folder] { emit self->folderAnswered(folder); }, Qt::QueuedConnection);
    }).detach();
    std::unique_lock<std::mutex> lock(look->mutex);
    if (look->done.wait_for(lock, wait, [&look] { return look->stamp.has_value(); }))
        return look->stamp;
    // Noted silent before the look can end: its end then finds the folder to take off the list.
    look->late = true;
    {
        SilentFolders &silent = silentFolders();
        std::lock_guard<std::mutex> silentLock(silent.mutex);
        silent.folders.insert(folder);
    }
    lock.unlock();
    writeLog("[Library] the folder %s does not answer %lld ms after a look; its entries show what the library "
             "holds until it does",
        folder.toUtf8().constData(), static_cast<long long>(wait.count()));
    return std::nullopt;
}
