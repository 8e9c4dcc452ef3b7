#include "library/EntryFileLook.h"

#include "app/base/FolderLook.h"
#include "app/base/Log.h"

#include <QMetaObject>
#include <QPointer>

#include <mutex>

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

EntryFileLook::Act EntryFileLook::actWithin(const QString &path, std::function<void()> act, QObject *context,
    std::function<void()> ended, std::chrono::milliseconds wait)
{
    // Shared by the caller and the look's thread: an act the caller gave up on before it began
    // never begins, so that NotRun means nothing was done; one it gave up on after hands its end
    // to the GUI thread.
    struct Turn {
        std::mutex mutex;
        bool begun = false;
        bool ended = false;
        bool givenUp = false;
    };
    const auto turn = std::make_shared<Turn>();
    const QPointer<QObject> told(context);
    auto look = [this, turn, told, act = std::move(act), ended] {
        {
            std::lock_guard<std::mutex> lock(turn->mutex);
            if (turn->givenUp)
                return;
            turn->begun = true;
        }
        act();
        {
            std::lock_guard<std::mutex> lock(turn->mutex);
            turn->ended = true;
            if (!turn->givenUp)
                return;
        }
        // The look's own object lives as long as the program; the context is asked on its thread.
        QMetaObject::invokeMethod(
            this,
            [told, ended] {
                if (told)
                    ended();
            },
            Qt::QueuedConnection);
    };
    const QString folder = folderlook::folderOf(path);
    if (folderlook::ranWithin(folder, std::move(look), wait))
        return Act::Done;
    std::lock_guard<std::mutex> lock(turn->mutex);
    turn->givenUp = true;
    if (turn->ended)
        return Act::Done;
    writeLog("[Library] the folder %s does not answer %lld ms after an act on %s; %s", folder.toUtf8().constData(),
        static_cast<long long>(wait.count()), path.toUtf8().constData(),
        turn->begun ? "it ends once the folder answers" : "nothing was done");
    return turn->begun ? Act::Late : Act::NotRun;
}
