#include "app/base/FolderLook.h"

#include "app/base/Log.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace {

struct Looks {
    std::mutex mutex;
    QHash<QString, int> late; // the folders with a look that did not answer in time, and how many
    std::function<void(const QString &)> answeredAgain;
    std::function<bool(const QString &)> busyJudge;
};

// Never destroyed: a look may end after the program's teardown.
Looks &looks()
{
    static Looks *all = new Looks;
    return *all;
}

// One look, shared by the caller and the thread that looks.
struct Look {
    std::mutex mutex;
    std::condition_variable done;
    bool ended = false;
    bool late = false; // the caller gave up on it: its folder is silent until it ends
};

QString key(const QString &folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

namespace folderlook {

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

bool silent(const QString &folder)
{
    Looks &all = looks();
    std::lock_guard<std::mutex> lock(all.mutex);
    return all.late.contains(key(folder));
}

bool busy(const QString &folder)
{
    if (silent(folder))
        return true;
    std::function<bool(const QString &)> judge;
    {
        Looks &all = looks();
        std::lock_guard<std::mutex> lock(all.mutex);
        judge = all.busyJudge;
    }
    return judge && judge(key(folder));
}

void setBusyJudge(std::function<bool(const QString &)> judge)
{
    Looks &all = looks();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.busyJudge = std::move(judge);
}

void setAnsweredAgain(std::function<void(const QString &)> told)
{
    Looks &all = looks();
    std::lock_guard<std::mutex> lock(all.mutex);
    all.answeredAgain = std::move(told);
}

bool ranWithin(const QString &folder, std::function<void()> look, std::chrono::milliseconds wait)
{
    const QString name = key(folder);
    if (wait.count() <= 0 || silent(name))
        return false;
    const auto one = std::make_shared<Look>();
    std::thread([one, name, look = std::move(look)] {
        look();
        bool late;
        {
            std::lock_guard<std::mutex> lock(one->mutex);
            one->ended = true;
            late = one->late;
        }
        one->done.notify_all();
        std::function<void(const QString &)> told;
        {
            Looks &all = looks();
            std::lock_guard<std::mutex> lock(all.mutex);
            if (late && --all.late[name] <= 0) {
                all.late.remove(name);
                told = all.answeredAgain;
            }
        }
        if (!late)
            return;
        writeLog("[UI] the folder %s answers again", name.toUtf8().constData());
        if (told)
            told(name);
    }).detach();
    std::unique_lock<std::mutex> lock(one->mutex);
    if (one->done.wait_for(lock, wait, [&one] { return one->ended; }))
        return true;
    // Noted silent before the look can end: its end then finds the folder to take off the list.
    one->late = true;
    {
        Looks &all = looks();
        std::lock_guard<std::mutex> silentLock(all.mutex);
        ++all.late[name];
    }
    lock.unlock();
    writeLog("[UI] the folder %s does not answer %lld ms after a look", name.toUtf8().constData(),
        static_cast<long long>(wait.count()));
    return false;
}

} // namespace folderlook
