// Looks at the files of the library's entries off the GUI thread: a folder that does not answer (a
// share whose server is gone) holds a thread of its own for as long as it is silent, never the
// window. A folder found silent is not looked into again until that look answers; then every
// window that showed its entries as the library file holds them is told to look again.
#pragma once

#include "library/HistoryFileStamp.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class EntryFileLook : public QObject {
    Q_OBJECT
public:
    static EntryFileLook *instance();
    // What a look waits for its folder: one that answers does so within moments.
    static constexpr std::chrono::milliseconds kWait { 300 };
    // The stamp of path, or nothing when its folder did not answer within wait, or has not answered
    // a look since before (it is not waited for again).
    std::optional<HistoryFileStamp> stampWithin(const QString &path, std::chrono::milliseconds wait = kWait);
    // No look into the folder of path waits for it now.
    static bool answers(const QString &path);
    // Nor is it busy taking a recording more slowly than it is made: a file read there (a player's
    // opening) waits behind the recording's writes.
    static bool answersPromptly(const QString &path);

    // What became of an act on a user's file (a tag save, a rename, a delete) run by actWithin.
    enum class Act {
        Done, // it ended within its wait
        Late, // its folder did not answer in time: it ends on its own thread once the folder answers
        NotRun, // its folder has not answered an earlier look: nothing was done
    };
    // What an act holds the window for its folder: past it the window goes on and the user is told.
    static constexpr std::chrono::milliseconds kActWait { 500 };
    // Runs act within the bounded look into the folder of path, whole on the look's thread. A late
    // act's end is handed to ended on the GUI thread, unless context is gone by then.
    Act actWithin(const QString &path, std::function<void()> act, QObject *context, std::function<void()> ended,
        std::chrono::milliseconds wait = kActWait);

signals:
    // A folder that did not answer a look has answered it; on the GUI thread.
    void folderAnswered(const QString &folder);
};
