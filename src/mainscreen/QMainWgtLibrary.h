// The main screen's hand-over to the library: the entries of finished files and split parts and
// of pictures taken, written in order on one writer thread, and the library window it opens.
#pragma once

#include "library/QHistoryManager.h"
#include "mainscreen/PendingRecordings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

class QHistoryChunk;
class QHistoryDlgEx;
class QMainWgt;
class QThreadPool;
class QTimer;

class QMainWgtLibrary : public QObject {
public:
    explicit QMainWgtLibrary(QMainWgt &screen);
    // Every entry handed over is in the library file when this returns.
    ~QMainWgtLibrary() override;

    // The library file the main screen enters its files into.
    static QString historyFilePath();
    void OnSaveRecordFileInfo();
    void OnAddSnapshotToXML(const QString &path);
    // Returns once every entry handed over so far is in the library file.
    void finishHistoryWrites();
    // The entries waiting for the event loop go to the writer now.
    void flushHistoryChunks();
    void OnHistoryDlg();
    // The library window for that media type with the file selected; the level meters rest meanwhile.
    void openLibraryDialog(int mediaType, const QString &file);
    // The recording into path was cut short by a full disk: its file ends on its last whole part.
    // Once its stop has entered it, it waits for room on its disk to be made whole.
    void noteCutShort(const QString &path);

private:
    void queueHistoryChunk(QHistoryChunk *chunk);
    // Completes the recordings (see pendingrecordings::recover) on the writer's thread, after the
    // entries handed over before them; those whose disk has no room come back to wait for it.
    void completeRecordings(const QList<pendingrecordings::Named> &recordings);
    void waitForRoom(const QList<pendingrecordings::Named> &recordings);
    // Hands the waiting recordings whose disk has room now over to completeRecordings.
    void lookForRoom();
    // Hands entries the writer saved to the library window, when it is open.
    void showInOpenLibrary(const QHistoryManager::StoredEntries &entries);

    QMainWgt &m_screen;
    QList<QHistoryChunk *> m_pendingHistory; // library entries waiting for the event loop
    QThreadPool *m_pHistoryWriter = nullptr; // loads and saves the library off the GUI thread
    QHash<QString, pendingrecordings::Named> m_cutShort; // by noteCutShort, until their stop enters them
    QList<pendingrecordings::Named> m_waitingForRoom;
    QTimer *m_roomTimer = nullptr; // runs while a recording waits for room
    QHistoryDlgEx *m_openLibrary = nullptr; // the library window while it runs
};
