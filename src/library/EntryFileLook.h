// Looks at the files of the library's entries off the GUI thread: a folder that does not answer (a
// share whose server is gone) holds a thread of its own for as long as it is silent, never the
// window. A folder found silent is not looked into again until that look answers; then every
// window that showed its entries as the library file holds them is told to look again.
#pragma once

#include "library/HistoryFileStamp.h"

#include <QObject>
#include <QString>

#include <chrono>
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

signals:
    // A folder that did not answer a look has answered it; on the GUI thread.
    void folderAnswered(const QString &folder);
};
