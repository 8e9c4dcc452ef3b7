// The main screen's hand-over to the library: the entries of finished files and split parts and
// of pictures taken, written in order on one writer thread, and the library window it opens.
#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QHistoryChunk;
class QMainWgt;
class QThreadPool;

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

private:
    void queueHistoryChunk(QHistoryChunk *chunk);

    QMainWgt &m_screen;
    QList<QHistoryChunk *> m_pendingHistory; // library entries waiting for the event loop
    QThreadPool *m_pHistoryWriter = nullptr; // loads and saves the library off the GUI thread
};
