// The one look into a folder that waits for it a bounded time, and what those looks found of each
// folder: a folder that does not answer (a share whose server is gone, a stick pulled out) holds
// the look's own thread for as long as it is silent, never the caller's, and is not looked into
// again until that look has ended. Whoever judges a folder (record/RecordFolderLag.h) reads what
// is noted here beside what the engine knows of the files it writes there.
#pragma once

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace folderlook {

// The folder a path lies in, as looks note it.
QString folderOf(const QString &path);
// Runs look on a thread of its own, detached, and waits for it within wait: true once it ran.
// A look that did not end in time notes its folder silent until it ends; meanwhile no other look
// into that folder runs (false at once). A wait of 0 does not look.
bool ranWithin(const QString &folder, std::function<void()> look, std::chrono::milliseconds wait);
// What look answers when it does within wait (see ranWithin).
template <typename T>
std::optional<T> within(const QString &folder, std::function<T()> look, std::chrono::milliseconds wait)
{
    // Written by the look's thread before it notes its end; read only after that end was seen.
    const auto answer = std::make_shared<std::optional<T>>();
    if (!ranWithin(
            folder, [answer, look = std::move(look)] { *answer = look(); }, wait))
        return std::nullopt;
    return *answer;
}
// A look into folder has not answered in its time and has not ended since.
bool silent(const QString &folder);
// A look into folder would wait now: a look into it did not answer, or the judge set here (what
// the engine writes there: record/RecordFolderLag.h) finds it slow or silent.
bool busy(const QString &folder);
void setBusyJudge(std::function<bool(const QString &folder)> judge);
// Called on the look's thread each time a late look ends: its folder answers again.
void setAnsweredAgain(std::function<void(const QString &folder)> told);

} // namespace folderlook
