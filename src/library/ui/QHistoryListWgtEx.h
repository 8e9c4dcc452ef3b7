// The list of library entries in the library window: it owns the long-lived library manager, the
// table model, sort model, delegate and view; it turns clicks and its menu into requests to the
// window's player, removes entries (optionally with their files), renames files in place, opens
// an entry's folder, filters and sorts the rows and writes edited tags back into the file. At
// construction it loads the library (and once imports the older history file), and has the files
// changed since they were listed read again on a thread of its own, their thumbnails made after.
#pragma once

#include "library/HistoryFileFigures.h"
#include "library/HistoryFileStamp.h"
#include "library/ui/QHistoryModelEx.h"
#include "media/records/ConvertedInfo.h"
#include "media/records/VEAudioTagInfo.h"
#include "media/records/VEEditConfig.h"
#include "ui/frame/QLVFrameWindows.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSet>
#include <QSharedPointer>
#include <QVector>

#include <atomic>

class LVConverterObject;
class QAction;
class QConvertProgressDlg;
struct ConvertTaskInfo;
class QHistoryDelegateEx;
class QHistoryManager;
class QLabel;
class QLVMenu;
class QTableViewEx;
class QXMLElement;
class QThreadPool;
class QVideoEditingSettings;

class QHistoryListWgtEx : public QLVWidget {
    Q_OBJECT
public:
    using FileType = HistoryFileType;
    // Reasons of a refused rename.
    enum RenameFailure {
        NameHasSpecialCharacters = 0,
        NameIsDuplicated = 1,
        RenameFailed = 2,
        FileIsMissing = 3,
        NameIsOnlyDots = 4,
        NameIsTooLong = 5,
        FolderDoesNotAnswer = 6, // nothing was done
        RenamedOnceFolderAnswers = 7, // the rename ends on its own once the folder answers
        Renamed = 8, // told only of a rename that ended late
    };

    explicit QHistoryListWgtEx(QWidget *parent = nullptr);
    ~QHistoryListWgtEx() override;

    void relayout() override;

    // The attached edit settings of the entry in the view's current row; null when none.
    QVideoEditingSettings *currentEditSettings() const;
    // The attached edit settings of the entry in the player; null when none. The tag dialog
    // edits these, and saveAudioTags writes this same entry, wherever the current row has gone.
    QVideoEditingSettings *playingEditSettings() const;
    bool isListEmpty() const;
    bool hasEntries() const;
    void currentFileInfo(QString &path, int &type, bool &supportsTags) const;
    int currentFileType() const;
    // The first row whose file is exactly path (file names are case-sensitive here) becomes
    // current and is opened; false when none matches.
    bool selectFile(const QString &path);
    void selectRow(int row);
    void sortBy(int key, bool ascending);
    // Writes the playing entry's edited tags into its file; a failure is reported in a box.
    void saveAudioTags();
    // False, with the user told why, while the entry's tags are not read: its folder did not answer
    // when they were to be read, and they are read once it answers. Until then the tag dialog
    // would show empty fields for the tags the file holds.
    bool tagsCanBeEdited(const QHistoryChunk *chunk);
    void updateEmptyState();

    // The tags of a media file read from its header; empty when it is missing or unreadable.
    static VEAudioTagInfo readAudioTags(const QString &path);
    // "RecordHistory.xml" in the per-user data folder.
    static QString libraryFilePath();
    // Makes the thumbnail of the file at path, of the library's media type, from the picture it
    // holds (its first frame, a sound file's cover, an image itself), where the thumbnails of the
    // library's files are kept; the thumbnail's path, or empty when the file gives no picture (its
    // row shows the placeholder). Decodes a picture: for a worker thread.
    static QString makeFileThumbnail(const QString &path, const QString &mediaType);

    QHistoryManager *manager() const { return m_manager; }
    // Lists at once the entries another writer of the program (the main screen's library writer)
    // saved in the library file while the list is open: new rows, in the list's order, with the
    // row in the player kept.
    void showSavedEntries(const QList<QSharedPointer<QXMLElement>> &entries);
    QTableViewEx *view() const { return m_historyView; }
    QHistoryModelEx *tableModel() { return &m_model; }
    QHistorySortModelEx *sortModel() const { return m_sortModel; }
    QHistoryDelegateEx *delegate() const { return m_delegate; }
    QLVMenu *menu() const { return m_menu; }
    QLabel *emptyLabel() const { return m_labNothing; }
    QHistoryChunk *currentEntry() const { return m_current; }
    QHistoryChunk *playingEntry() const { return m_playing; }

signals:
    void emitPlayFile(const QString &path, bool bImage, bool bStart, qint64 nSeekTime);
    void emitClosePlayFile(bool bNeedSeekTime);
    void emitChangeNameFailureToolTip(const QPoint &point, int reson);
    void emitCurrentItemChanged(bool bSingle, int type, bool bSupportID3);
    void emitConvertFinish();
    void emitEdit();
    void emitEditImage();
    void emitEditSettings(QVideoEditingSettings *settings);
    void emitCancelSelect();
    void sigClickInvalidRect();
    // The check made when the list opens has ended: every entry whose file changed since it was
    // listed (cut short, or written again by another program) shows the file's size and length,
    // and the library file holds them.
    void sigFilesChecked();
    // Then, the files found changed with a picture (and a played file that changed) have their
    // thumbnails made anew, their rows show them, and the library file names them. Also announced
    // when there was none to make.
    void sigThumbnailsMade();

public slots:
    void OnSearchString(const QString &text);
    bool showFileType(int type);
    void ClickItemView(const QModelIndex &index);
    void doubleClickItemView(const QModelIndex &index);
    void OnCurrentIndexChanged(const QModelIndex &index);
    // Enter on the selection: the current row plays, as after a double click.
    void OnEnterSelect();
    void showTableMenu(const QPoint &pos);
    void showToolTip(const QModelIndex &index);
    void ActDeleteFile();
    void ActDeleteAll();
    void ActPlayFile();
    void OnActRename();
    void OnActLocation();
    void OnActEdit();
    void OnChangeName(const QModelIndex &index);
    void sraechItem(const QModelIndex &index);
    void OnLocateCurrentItem();
    void ItemNameChange(const QModelIndex &index, const QString &newName);
    void changeNameFailureToolTip(const QPoint &point, int reason);
    void disposeFile(const QStringList &pathList, int type);
    void OnSetCurrentPlayTime(qint64 nPlayTime);
    // The length of the playing entry's file as the player read it, in microseconds.
    void OnMediaDuration(qint64 duration);
    void OnShowCurrentItemID3Tag();

    // New entries and exports: a player snapshot, an edited screenshot, a trimmed copy.
    void OnAddSnapshot(const QString &strFilePath);
    void OnExport(bool bDelOriginFile, const QImage &newImg);
    void OnExport(bool bDelOriginFile);
    void convertFile(const VEEditConfig &editConfig);
    void getConvertParamConfig(ConvertTaskInfo &task, QHistoryChunk *chunk);
    void convertedStart();
    void convertedFinish(bool seccess);
    void convertProgress(uint pro);
    void cancelConvert();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void initEmptyLabel();
    void createMenu();
    void initView();
    void loadLibrary();
    // An entry whose file changed since the entry took its figures from it, as the thread that
    // reads the file has it: the entry is only the key of the answer, never read there.
    struct ChangedFile {
        const QHistoryChunk *entry;
        QString path;
        QString mediaType;
        bool newContent; // not the file listed: its thumbnail is made anew
        // The entry holds the file's figures already; only its thumbnail is still to be made.
        bool figuresTaken = false;
        // Sound has no picture: its file gives no thumbnail.
        bool getsThumbnail() const { return newContent && mediaType != QLatin1String("Audio"); }
    };
    static ChangedFile changedFileOf(const QHistoryChunk *chunk, bool newContent, bool figuresTaken = false);
    // Every entry, or (onlyFolder not null) those not looked at before whose folder answers now.
    QVector<ChangedFile> checkEntryFiles(const QString &onlyFolder = QString());
    // A folder that did not answer has answered: its entries are checked against their files, and
    // the row shown is shown again.
    void lookAgain(const QString &folder);
    // The tags of the entries noted unread whose folder answers now, read on a thread of their
    // own: a folder that answered once may fall silent again.
    void readTagsOfAnsweringFolders();
    void takeReadTags(const QString &path, const VEAudioTagInfo &tags);
    // The reading thread reads the figures of every file first, then makes the thumbnails.
    void readChangedFiles(const QVector<ChangedFile> &files);
    // The thumbnail of a played file whose figures were taken already, made at once.
    void remakePlayedThumbnail(const ChangedFile &file);
    void takePlayedThumbnail(const ChangedFile &file, const QString &thumbnail);
    // What the reading thread found: the file's figures; a file with new content then waits for
    // its thumbnail.
    void takeReadFile(const ChangedFile &file, const HistoryFileFigures &figures);
    // The thumbnail made anew from a file with new content (empty when the file gave no picture).
    void takeThumbnail(const ChangedFile &file, const QString &thumbnail);
    void finishFileCheck();
    void finishThumbnails();
    // Writes the library file when an entry took something from its file since it was last written.
    bool saveCheckedEntries();
    // The files whose thumbnails are still to be made, noted beside the library file before it
    // holds their new figures: those of a list closed or killed before they were made are made
    // when the list opens next. No note when there are none.
    static QString thumbnailNotePath();
    static QHash<QString, HistoryFileStamp> readThumbnailNote();
    void noteThumbnailsDue();
    void stopFileCheck();
    void attachEditSettings();
    void importLegacyHistory();
    QHistoryChunk *entryFromLegacyRecord(ConvertedInfo &record);
    void freeLegacyRecords();
    void openFirstRow();

    // The entry of a row of the sort model; null when it maps to none.
    QHistoryChunk *entryOfRow(const QModelIndex &proxyIndex) const;
    // The row of the table model that shows the entry; -1 when it is not in the library.
    int rowOfEntry(const QHistoryChunk *chunk) const;
    // The entry takes the figures of its file as it is now (QHistoryChunk::takeFileFigures); its
    // row shows them at once. False when it held them.
    bool takeFileFigures(QHistoryChunk *chunk, const HistoryFileFigures &figures);
    QModelIndex rowAtMenuPosition() const;
    void makePlaying(QHistoryChunk *chunk);
    // After the rows were rebuilt or filtered, with nothing selected: the row of the file in the
    // player is selected again, and the window hears of it (Delete and Open folder follow it).
    void reselectPlayingRow();
    // Clears the weak pointers that point at the entry; closes the player for the current one.
    void forgetEntry(QHistoryChunk *chunk);
    void removeRows(const QModelIndexList &rows, bool deleteFiles);
    int askRemove(const QString &text, bool *deleteFiles, int width, int height);
    // Deletes the files, each within its folder's bounded look; the paths of those that stay (their
    // folder silent, a refusal), the user told which, and of those deleted once it answers.
    QStringList deleteFilesWithin(const QStringList &paths);
    void showLateDelete(const QString &path, bool deleted, const QString &why);
    bool askRemoveMissing();
    QString renameEntryFile(const QModelIndex &index, const QString &newName);
    // The file's looks and its move for a rename, on the folder's look thread: a RenameFailure, or
    // Renamed.
    static int movedFile(const QString &oldPath, const QString &newPath, const QString &folder, const QString &name);
    // The library and the row follow what came of the move; the path the entry names after it.
    QString endEntryRename(
        const QString &oldPath, const QString &newPath, const QString &listedPath, int moved, bool late);
    void writeEntryAudioTags(QHistoryChunk *chunk);
    // What a tag save found, on the thread that wrote the file.
    struct WrittenTags {
        bool saved = false;
        HistoryFileFigures figures; // of the file as the save left it
    };
    // Shows the end of a tag save: at once, or once the folder answered (late).
    void takeWrittenTags(const QString &path, const WrittenTags &written, bool late);

    // Exports.
    void createConverter();
    void removeExportSource();
    QHistoryChunk *newEntryFromExport(const QHistoryChunk *source, const QString &path);
    void showExportSucceeded(const QString &path);
    // With the reason when the disk is full, as a recording's message gives it.
    void showExportFailed(bool diskFull = false);
    void showExportRefused();
    bool exportHoldsRange(const QString &path) const;
    bool isLibraryEntry(const QHistoryChunk *chunk) const;

    QHistoryModelEx m_model;
    QHistorySortModelEx *m_sortModel = nullptr;
    QList<ConvertedInfo *> *m_legacyRecords = nullptr;
    QHistoryDelegateEx *m_delegate = nullptr;
    QHistoryChunk *m_current = nullptr;
    QHistoryChunk *m_playing = nullptr;
    QPoint m_menuPos { 1, 1 };
    QLVMenu *m_menu = nullptr;
    QAction *m_actDelete = nullptr;
    QAction *m_actDeleteAll = nullptr;
    QAction *m_actPlay = nullptr;
    QAction *m_actLocation = nullptr;
    QAction *m_actRename = nullptr;
    QAction *m_actEdit = nullptr;
    qint64 m_playTime = 0;
    QHistoryManager *m_manager = nullptr;

    // The trim export: the converter and its progress dialog, made on the first export; the
    // entry exported, taken when the conversion starts; whether that entry goes when it ends.
    LVConverterObject *m_converter = nullptr;
    QConvertProgressDlg *m_convertDlg = nullptr;
    QHistoryChunk *m_exportSource = nullptr;
    bool m_delOriginFile = false;
    qint64 m_exportLength = 0; // of the range being exported, microseconds
    // Set while the program, not the user, makes a row current (at load, after a sort or a filter,
    // on a file named by the caller): such a row keeps its new mark, and a missing file there is
    // marked, not asked about.
    bool m_selectingByProgram = false;

    // The thread that reads changed files (at the opening check, and for a played file without a
    // picture that changed since), made when a file is first to be read; the flag that ends
    // it early; whether an entry took new figures, so that the library file is written at the end.
    QThreadPool *m_fileReader = nullptr;
    // The thread that makes the thumbnail of a played file found changed; the flag ends it too.
    QThreadPool *m_playedReader = nullptr;
    std::atomic<bool> m_stopFileCheck { false };
    bool m_checkChangedEntries = false;
    // The files of the entries whose folder did not answer a look: their rows show what the
    // library file holds until it does.
    QSet<QString> m_unlookedFiles;
    // The audio entries whose tags were not read, their folder silent, by path; those being read.
    QSet<QString> m_unreadTags;
    QSet<QString> m_readingTags;
    // The entries whose files' figures were taken and whose thumbnails are not yet made, by path,
    // with the stamp of the file the figures were taken from.
    QHash<QString, HistoryFileStamp> m_thumbnailsDue;

    QLabel *m_labNothing = nullptr;
    QTableViewEx *m_historyView = nullptr;
};
