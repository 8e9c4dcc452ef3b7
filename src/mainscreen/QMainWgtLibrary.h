// The main screen's hand-over to the library: the entries of finished files and split parts and
// of pictures taken, written in order on one writer thread, and the library window it opens.
#pragma once

#include "library/QHistoryManager.h"
#include "mainscreen/PendingRecordings.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>

class QHistoryChunk;
class QHistoryDlgEx;
class QLVMessageBox;
class QMainWgt;
class QThreadPool;
class QTimer;

class QMainWgtLibrary : public QObject {
public:
    // What one load and save of the library did: the files it listed, the entries as saved (for
    // the library window, when open), and the entries it handed back (owned) because the engine
    // still finishes their files.
    struct HistoryWrite {
        QStringList saved;
        QHistoryManager::StoredEntries stored;
        QList<QHistoryChunk *> notFinal;
    };

    explicit QMainWgtLibrary(QMainWgt &screen);
    // Every entry handed over whose file is final is in the library file when this returns; the
    // others stay named as pending, for the next start.
    ~QMainWgtLibrary() override;

    // The library file the main screen enters its files into.
    static QString historyFilePath();
    void OnSaveRecordFileInfo();
    void OnAddSnapshotToXML(const QString &path);
    // Returns once every entry handed over so far is in the library file, but for those whose part
    // or file the engine still finishes after a few seconds: those are returned.
    QStringList finishHistoryWrites();
    // The same, waiting for the parts for partsWaitMs at most.
    QStringList finishHistoryWrites(int partsWaitMs);
    // The entries waiting for the event loop go to the writer now.
    void flushHistoryChunks();
    void OnHistoryDlg();
    // The library window for that media type with the file selected; the level meters rest meanwhile.
    void openLibraryDialog(int mediaType, const QString &file);
    // The recording into path was cut short by a full disk: its file ends on its last whole part.
    // Once its stop has entered it, it waits for room on its disk to be made whole.
    void noteCutShort(const QString &path);
    // Tells text over the main screen in a box that waits for no answer and closes by itself once
    // every one of parts is listed. The box, which may close earlier.
    QLVMessageBox *tellUntilListed(const QString &text, const QStringList &parts);
    // Names the parts still being finished or written (with what their folder has still to take) in
    // a box over the window, which closes by itself once they are listed; none while the program
    // ends.
    void tellUnfinished(QWidget *over);

private:
    struct WriterResults;

    void queueHistoryChunk(QHistoryChunk *chunk);
    // As flushHistoryChunks; the writer waits for the files of the entries for fileWaitMs at most.
    void writeHistoryChunksWaiting(int fileWaitMs);
    // What the writer did: entries whose file is not final wait for it apart; those saved are
    // listed in the library window when it is open.
    void takeWriterResults();
    // Hands the entries whose file is final now over to the writer.
    void lookForFinalFiles();
    // The folder of some file the engine writes or finishes (a file being written, a part not listed
    // yet) is slow or does not answer (folderlag::folderState): a wait of moments does not see the
    // files finished. A folder whose files tell nothing is looked into for a moment.
    bool writesLag() const;
    // The text of the box that names the parts not listed yet, each with all that its folder has
    // still to take of it, as they stand now.
    QString unfinishedText() const;
    // Keeps that box's figures current while it stands.
    void refreshUnfinished();
    // The parts not listed because the engine still finishes them, as they stand now.
    QStringList unfinishedParts() const;
    // Completes the recordings (see pendingrecordings::recover) on the writer's thread, after the
    // entries handed over before them; those whose disk has no room come back to wait for it.
    void completeRecordings(const QList<pendingrecordings::Named> &recordings);
    // Completes a recording a killed run left (see pendingrecordings::recover) on a thread of its
    // own: a slow or silent folder holds neither the library writer nor another recording. It is
    // listed, and the library window shows it, once done.
    void completeLeftRecording(const pendingrecordings::Named &recording);
    // What a completion of recordings found, handed to the library window while it lives.
    static void handOverRecovered(WriterResults &results, const HistoryWrite &written,
        const QList<pendingrecordings::Named> &waiting, const QList<pendingrecordings::LostEnd> &lost);
    void waitForRoom(const QList<pendingrecordings::Named> &recordings);
    // Names, in one box, the recordings whose end the last run lost and how many seconds of it.
    void tellLostEnds(const QList<pendingrecordings::LostEnd> &lost);
    // Hands the waiting recordings whose disk has room now over to completeRecordings.
    void lookForRoom();

    QMainWgt &m_screen;
    QList<QHistoryChunk *> m_pendingHistory; // library entries waiting for the event loop
    QThreadPool *m_pHistoryWriter = nullptr; // loads and saves the library off the GUI thread
    QThreadPool *m_pRecoverer = nullptr; // completes what a killed run left
    std::shared_ptr<WriterResults> m_writerResults; // shared with the writer's jobs
    QList<QHistoryChunk *> m_waitingForFile; // entries whose file the engine still finishes
    QTimer *m_finalTimer = nullptr; // runs while an entry waits for its file
    QPointer<QLVMessageBox> m_unfinishedBox; // names the parts not listed yet
    QStringList m_unfinishedShown; // the parts it names that are not listed yet
    QTimer *m_unfinishedTimer = nullptr; // runs while that box stands
    // The boxes of tellUntilListed, each with the parts it waits for.
    struct BoxUntilListed {
        QPointer<QLVMessageBox> box;
        QStringList parts;
    };
    QList<BoxUntilListed> m_boxesUntilListed;
    QHash<QString, pendingrecordings::Named> m_cutShort; // by noteCutShort, until their stop enters them
    QList<pendingrecordings::Named> m_waitingForRoom;
    QTimer *m_roomTimer = nullptr; // runs while a recording waits for room
    QHistoryDlgEx *m_openLibrary = nullptr; // the library window while it runs
};
