// The library list's loading: the library file, its entries whose files are gone or changed since
// they were listed, the edit settings (with the tags of audio files) of every entry, and the
// one-time import of the older history file.
#include "library/ui/QHistoryListWgtEx.h"

#include "app/base/AppPaths.h"
#include "app/base/FolderLook.h"
#include "app/base/Log.h"
#include "app/base/SafeFile.h"
#include "config/LegacyHistoryStore.h"
#include "edit/QVideoEditingSettings.h"
#include "engine/KillPoint.h"
#include "engine/nxc_info.h"
#include "library/EntryFileLook.h"
#include "library/HistoryFileFigures.h"
#include "library/QHistoryManager.h"
#include "library/ui/QHistoryDelegateEx.h"
#include "library/ui/QTableViewEx.h"
#include "media/LVConverterObject.h"
#include "media/LVInfoManager.h"
#include "record/SnapshotInfo.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSet>
#include <QThreadPool>

#include <thread>

namespace {
// The handle modes of the media information: a tag reader reads the file's header only.
constexpr int kTagReadingMode = 2;
constexpr int kProbeMode = -1;

const QString kAudio = QStringLiteral("Audio");

QVideoEditingSettings *newEditSettings(const QString &path, bool audio)
{
    auto *settings = new QVideoEditingSettings;
    if (audio)
        settings->setAudioTagInfo(QHistoryListWgtEx::readAudioTags(path));
    return settings;
}

// The container name of a file, from its demuxer names and major brand.
QString probeFormat(const QString &path)
{
    nxc_info *info = nxc_info_create(kProbeMode);
    if (!info)
        return QString();
    QString format;
    if (nxc_info_open(info, path.toUtf8().constData())) {
        const auto *demuxer = static_cast<const char *>(nxc_info_get_metadata(info, "ffmpeg_format"));
        const auto *brand = static_cast<const char *>(nxc_info_get_metadata(info, "major_brand"));
        format = QString::fromStdString(containerNameFromDemuxer(demuxer ? demuxer : "", brand ? brand : ""));
        nxc_info_close(info);
    }
    nxc_info_release(info);
    return format;
}

// "1920*1080" as two numbers; anything that does not split in two gives 0 and 0.
QSize sizeFromResolutionText(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('*'));
    if (parts.size() != 2)
        return QSize(0, 0);
    return QSize(parts[0].toInt(nullptr, 10), parts[1].toInt(nullptr, 10));
}

} // namespace

QString QHistoryListWgtEx::libraryFilePath()
{
    return appDataPath() + QStringLiteral("/RecordHistory.xml");
}

VEAudioTagInfo QHistoryListWgtEx::readAudioTags(const QString &path)
{
    if (!QFile::exists(path))
        return VEAudioTagInfo();
    LVInfoManager info;
    info.createInfoHandle(kTagReadingMode);
    info.openFile(path, -1, false);
    return info.readAudioTags();
}

void QHistoryListWgtEx::loadLibrary()
{
    const QString path = libraryFilePath();
    // A damaged file is set aside by the load: whether one was there is known only before it.
    const bool fileExisted = QFileInfo::exists(path);
    m_manager->load(path, true);
    if (m_manager->count() == 0) {
        if (!fileExisted)
            importLegacyHistory();
        updateEmptyState();
        readChangedFiles({});
        return;
    }
    const QVector<ChangedFile> changed = checkEntryFiles();
    attachEditSettings();
    openFirstRow();
    updateEmptyState();
    readChangedFiles(changed);
}

QHistoryListWgtEx::ChangedFile QHistoryListWgtEx::changedFileOf(
    const QHistoryChunk *chunk, bool newContent, bool figuresTaken)
{
    return { chunk, chunk->filePath(), chunk->value(QStringLiteral("MediaType")).toString(), newContent, figuresTaken };
}

// Every entry against its file, one stat each. An entry whose file is missing stays, marked, until
// the user removes it: the file may be on a disk that is not mounted now, and the entry would
// otherwise be lost with the next save. A file changed since its entry took its figures (cut short
// or written again by another program), and an entry whose stored length is no length, is to be
// read again; the others are not opened. An entry stored before modification times were kept
// takes its file's when the sizes agree.
// Each stat is taken off the GUI thread: an entry whose folder does not answer within moments shows
// what the library file holds, and is checked once the folder answers (lookAgain).
QVector<QHistoryListWgtEx::ChangedFile> QHistoryListWgtEx::checkEntryFiles(const QString &onlyFolder)
{
    QVector<ChangedFile> changed;
    const QHash<QString, HistoryFileStamp> noted = readThumbnailNote();
    for (QHistoryChunk *chunk : m_manager->chunks()) {
        if (!onlyFolder.isNull() && !m_unlookedFiles.contains(chunk->filePath()))
            continue;
        const std::optional<HistoryFileStamp> looked = EntryFileLook::instance()->stampWithin(chunk->filePath());
        if (!looked) {
            m_unlookedFiles.insert(chunk->filePath());
            continue;
        }
        m_unlookedFiles.remove(chunk->filePath());
        const HistoryFileStamp stamp = *looked;
        chunk->setHighlighted(!stamp.exists);
        const QHistoryChunk::FileCheck check = chunk->checkFile(stamp);
        if (check == QHistoryChunk::FileCheck::Changed) {
            changed.append(changedFileOf(chunk, true));
            continue;
        }
        if (check == QHistoryChunk::FileCheck::NoTimeKept) {
            chunk->setFileStamp(stamp);
            m_checkChangedEntries = true;
        }
        // The entry took the figures of its file as it is, and was closed or killed before the
        // thumbnail was made.
        const auto note = noted.constFind(chunk->filePath());
        const bool thumbnailDue = note != noted.constEnd() && check != QHistoryChunk::FileCheck::Missing
            && note->size == stamp.size && note->modified == stamp.modified;
        if (thumbnailDue)
            m_thumbnailsDue.insert(chunk->filePath(), stamp);
        if (thumbnailDue || check == QHistoryChunk::FileCheck::LengthUnreadable)
            changed.append(changedFileOf(chunk, thumbnailDue, check != QHistoryChunk::FileCheck::LengthUnreadable));
    }
    return changed;
}

// A changed file with a picture gets a thumbnail made anew, where new library files keep theirs
// (the old one showed what the file held before); none when the file gives no picture (the row
// then shows the placeholder, not the picture of what the file was).
QString QHistoryListWgtEx::makeFileThumbnail(const QString &path, const QString &mediaType)
{
    const QImage picture = mediaType == QLatin1String("Image") ? QImage(path) : mediaCoverImage(path);
    if (picture.isNull())
        return QString();
    const QString thumbnail = thumbnailPathOf(path, QStringLiteral("JPG"));
    return writeThumbnail(picture, thumbnail, QStringLiteral("JPG")) ? thumbnail : QString();
}

// The changed files are read on a thread of their own, so that the window opens as soon as it did
// before. Every row takes its file's figures as they come, and the library file is written once
// they are all read; only then are the thumbnails of the files with new content made, which takes
// longer (a picture is decoded and encoded), and the library file is written again. Both ends are
// announced from the event loop, also when nothing is to be read.
void QHistoryListWgtEx::readChangedFiles(const QVector<ChangedFile> &files)
{
    if (files.isEmpty()) {
        QMetaObject::invokeMethod(this, &QHistoryListWgtEx::finishFileCheck, Qt::QueuedConnection);
        QMetaObject::invokeMethod(this, &QHistoryListWgtEx::finishThumbnails, Qt::QueuedConnection);
        return;
    }
    if (!m_fileReader) {
        m_fileReader = new QThreadPool(this);
        m_fileReader->setMaxThreadCount(1);
    }
    m_fileReader->start([this, files] {
        QVector<ChangedFile> pictures;
        for (const ChangedFile &file : files) {
            if (m_stopFileCheck)
                return;
            if (file.figuresTaken) {
                pictures.append(file);
                continue;
            }
            const HistoryFileFigures figures = HistoryFileFigures::of(file.path, file.mediaType);
            if (figures.stamp.exists && file.getsThumbnail())
                pictures.append(file);
            QMetaObject::invokeMethod(
                this, [this, file, figures] { takeReadFile(file, figures); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(this, &QHistoryListWgtEx::finishFileCheck, Qt::QueuedConnection);
        for (const ChangedFile &file : pictures) {
            if (m_stopFileCheck)
                return;
            const QString thumbnail = makeFileThumbnail(file.path, file.mediaType);
            QMetaObject::invokeMethod(
                this, [this, file, thumbnail] { takeThumbnail(file, thumbnail); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(this, &QHistoryListWgtEx::finishThumbnails, Qt::QueuedConnection);
    });
}

// The played file's thumbnail has a thread of its own: behind the opening check it would wait for
// the figures and thumbnails of every other changed file of the library.
void QHistoryListWgtEx::remakePlayedThumbnail(const ChangedFile &file)
{
    if (!m_playedReader) {
        m_playedReader = new QThreadPool(this);
        m_playedReader->setMaxThreadCount(1);
    }
    m_playedReader->start([this, file] {
        if (m_stopFileCheck)
            return;
        const QString thumbnail = makeFileThumbnail(file.path, file.mediaType);
        QMetaObject::invokeMethod(
            this, [this, file, thumbnail] { takePlayedThumbnail(file, thumbnail); }, Qt::QueuedConnection);
    });
}

void QHistoryListWgtEx::takePlayedThumbnail(const ChangedFile &file, const QString &thumbnail)
{
    // The opening check may still be reading: the entries whose figures it took are noted before
    // the library file holds them, and the played file stays noted until the library file names
    // its thumbnail.
    noteThumbnailsDue();
    takeThumbnail(file, thumbnail);
    finishThumbnails();
}

void QHistoryListWgtEx::takeReadFile(const ChangedFile &file, const HistoryFileFigures &figures)
{
    // The entry may have been removed, or its file renamed, while the file was read.
    const int row = rowOfEntry(file.entry);
    if (row < 0 || !figures.stamp.exists)
        return;
    QHistoryChunk *chunk = m_manager->chunks()[size_t(row)];
    if (chunk->filePath() != file.path)
        return;
    if (file.mediaType != QLatin1String("Image") && figures.length <= 0)
        writeLog(
            "[UI] The length of %s could not be read; its entry keeps the one it had", file.path.toUtf8().constData());
    if (takeFileFigures(chunk, figures))
        m_checkChangedEntries = true;
    if (file.getsThumbnail())
        m_thumbnailsDue.insert(file.path, figures.stamp);
}

void QHistoryListWgtEx::takeThumbnail(const ChangedFile &file, const QString &thumbnail)
{
    m_thumbnailsDue.remove(file.path);
    const int row = rowOfEntry(file.entry);
    if (row < 0)
        return;
    QHistoryChunk *chunk = m_manager->chunks()[size_t(row)];
    if (chunk->filePath() != file.path)
        return;
    // The row's picture is drawn from a cache by the thumbnail's path: the new one is read.
    QHistoryDelegateEx::forgetPicture(chunk->value(QStringLiteral("CoverPath")).toString());
    QHistoryDelegateEx::forgetPicture(thumbnail);
    if (chunk->value(QStringLiteral("CoverPath")).toString() != thumbnail) {
        chunk->setValue(QStringLiteral("CoverPath"), QNodeValue(thumbnail));
        m_checkChangedEntries = true;
    }
    m_model.updateRow(row);
}

bool QHistoryListWgtEx::saveCheckedEntries()
{
    // Not written, the entries still differ from their files: they are read again next time.
    if (m_checkChangedEntries && !m_manager->saveNow()) {
        writeLog("[UI] The library file was not written after its changed files were read");
        return false;
    }
    m_checkChangedEntries = false;
    return true;
}

void QHistoryListWgtEx::finishFileCheck()
{
    noteThumbnailsDue();
    saveCheckedEntries();
    nxc::holdForKillAt("library-figures-saved");
    emit sigFilesChecked();
}

void QHistoryListWgtEx::finishThumbnails()
{
    // The note goes only once the library file names the new thumbnails.
    if (saveCheckedEntries())
        noteThumbnailsDue();
    emit sigThumbnailsMade();
}

QString QHistoryListWgtEx::thumbnailNotePath()
{
    return libraryFilePath() + QStringLiteral(".thumbnails");
}

// The note: [path, size, modification time] for every file.
QHash<QString, HistoryFileStamp> QHistoryListWgtEx::readThumbnailNote()
{
    QFile note(thumbnailNotePath());
    if (!note.open(QIODevice::ReadOnly))
        return {};
    QHash<QString, HistoryFileStamp> due;
    for (const QJsonValue &value : QJsonDocument::fromJson(note.read(kMaxDataFileSize)).array()) {
        const QJsonArray file = value.toArray();
        HistoryFileStamp stamp;
        stamp.exists = true;
        stamp.size = quint64(file.at(1).toDouble());
        stamp.modified = quint64(file.at(2).toDouble());
        due.insert(file.at(0).toString(), stamp);
    }
    return due;
}

void QHistoryListWgtEx::noteThumbnailsDue()
{
    const QString path = thumbnailNotePath();
    if (m_thumbnailsDue.isEmpty()) {
        if (QFile::exists(path) && !QFile::remove(path))
            writeLog("[UI] The note of thumbnails to make, %s, could not be removed", path.toUtf8().constData());
        return;
    }
    QJsonArray files;
    for (auto due = m_thumbnailsDue.cbegin(); due != m_thumbnailsDue.cend(); ++due)
        files.append(QJsonArray { due.key(), double(due->size), double(due->modified) });
    // Synced as the library file is: the library file written next relies on it.
    writeFileAtomically(path, QJsonDocument(files).toJson(QJsonDocument::Compact));
}

// The reading thread answers to this list: it ends before anything it answers to goes. What it
// would still have answered is dropped with the list.
void QHistoryListWgtEx::stopFileCheck()
{
    m_stopFileCheck = true;
    for (QThreadPool *reader : { m_fileReader, m_playedReader })
        if (reader)
            reader->waitForDone();
    // The library file is written as the list goes, with the figures its rows took.
    if (!m_thumbnailsDue.isEmpty())
        noteThumbnailsDue();
}

void QHistoryListWgtEx::showSavedEntries(const QList<QSharedPointer<QXMLElement>> &entries)
{
    const QList<QHistoryChunk *> added = m_manager->adoptSavedEntries(entries);
    for (QHistoryChunk *chunk : added) {
        // A folder known silent is not read from here either.
        const bool audio = chunk->value(QStringLiteral("MediaType")).toString() == kAudio;
        const bool silent = !EntryFileLook::answers(chunk->filePath());
        if (audio && silent)
            m_unreadTags.insert(chunk->filePath());
        chunk->setAttachedObject(newEditSettings(chunk->filePath(), audio && !silent));
    }
    m_model.refreshAll();
    updateEmptyState();
    reselectPlayingRow();
}

void QHistoryListWgtEx::attachEditSettings()
{
    // The tags of a file in a folder that does not answer are not read here, where the window
    // would wait for them: they are read once it answers (lookAgain).
    for (QHistoryChunk *chunk : m_manager->chunks()) {
        const bool audio = chunk->value(QStringLiteral("MediaType")).toString() == kAudio;
        const bool silent = m_unlookedFiles.contains(chunk->filePath());
        if (audio && silent)
            m_unreadTags.insert(chunk->filePath());
        chunk->setAttachedObject(newEditSettings(chunk->filePath(), audio && !silent));
    }
}

void QHistoryListWgtEx::readTagsOfAnsweringFolders()
{
    QStringList paths;
    for (const QString &path : qAsConst(m_unreadTags))
        if (!m_readingTags.contains(path) && !m_unlookedFiles.contains(path) && EntryFileLook::answers(path))
            paths << path;
    if (paths.isEmpty())
        return;
    for (const QString &path : qAsConst(paths))
        m_readingTags.insert(path);
    writeLog("[UI] Reading the tags of %d file(s) whose folder answers again", int(paths.size()));
    // Detached: a folder silent again holds this thread, never the window nor the list's end. The
    // answers go through an object that lives as long as the program, to a list that may be gone.
    const QPointer<QHistoryListWgtEx> list(this);
    std::thread([list, paths] {
        for (const QString &path : paths) {
            const VEAudioTagInfo tags = readAudioTags(path);
            QMetaObject::invokeMethod(
                EntryFileLook::instance(),
                [list, path, tags] {
                    if (list)
                        list->takeReadTags(path, tags);
                },
                Qt::QueuedConnection);
        }
    }).detach();
}

void QHistoryListWgtEx::takeReadTags(const QString &path, const VEAudioTagInfo &tags)
{
    m_readingTags.remove(path);
    if (!m_unreadTags.remove(path))
        return;
    if (!tags.known)
        writeLog("[UI] The tags of %s could not be read; a save keeps them as the file holds them",
            path.toUtf8().constData());
    for (QHistoryChunk *chunk : m_manager->chunks())
        if (chunk->filePath() == path)
            if (QVideoEditingSettings *settings = QHistoryChunkEx::editSettingsOf(chunk))
                settings->setAudioTagInfo(tags);
}

void QHistoryListWgtEx::openFirstRow()
{
    m_model.refreshAll();
    if (m_sortModel->rowCount() == 0)
        return;
    const QModelIndex first = m_sortModel->index(0, 0);
    const QScopedValueRollback<bool> byProgram(m_selectingByProgram, true);
    m_historyView->setCurrentIndex(first);
    ClickItemView(first);
}

void QHistoryListWgtEx::importLegacyHistory()
{
    if (!m_legacyRecords) {
        m_legacyRecords = new QList<ConvertedInfo *>;
        loadConvertedInfos(m_legacyRecords);
    }
    // The older file may list a file more than once; the library keeps one entry per file.
    QSet<QString> imported;
    for (int i = m_legacyRecords->size() - 1; i >= 0; --i) {
        ConvertedInfo &record = *m_legacyRecords->at(i);
        // A path that was not UTF-8 in the file names no file this program can find, and is not
        // known to be gone: its entry stays in the older file as it is.
        if (record.filePath.contains(QChar::ReplacementCharacter))
            continue;
        // A folder that does not answer is not one whose file is gone: its record comes over.
        const QString file = record.filePath;
        if (!folderlook::within<bool>(
                folderlook::folderOf(file), [file] { return QFile::exists(file); }, EntryFileLook::kWait)
                 .value_or(true)) {
            removeConvertedInfo(record.filePath);
            continue;
        }
        const QString key = normalizedPath(record.filePath);
        if (imported.contains(key))
            continue;
        imported.insert(key);
        m_manager->chunks().push_back(entryFromLegacyRecord(record));
    }
    openFirstRow();
    freeLegacyRecords();
}

QHistoryChunk *QHistoryListWgtEx::entryFromLegacyRecord(ConvertedInfo &record)
{
    if (record.format.isEmpty()) {
        record.format = probeFormat(record.filePath);
        saveConvertedInfo(record);
    }
    const QSize size = sizeFromResolutionText(record.resolutionText);
    const QString mediaType = !record.videoFile ? kAudio
        : record.imageFile                      ? QStringLiteral("Image")
                                                : QStringLiteral("Video");
    auto *chunk = new QHistoryChunkEx;
    chunk->setValue(QStringLiteral("FilePath"), QNodeValue(record.filePath));
    chunk->setValue(QStringLiteral("Duration"), QNodeValue(record.duration));
    chunk->setValue(QStringLiteral("FileSize"), QNodeValue(record.fileSize));
    chunk->setValue(QStringLiteral("CreateTime"),
        QNodeValue(quint64(QDateTime::fromMSecsSinceEpoch(record.createTime).toTime_t())));
    chunk->setValue(QStringLiteral("Title"), QNodeValue(record.title));
    chunk->setValue(QStringLiteral("Artist"), QNodeValue(record.artist));
    chunk->setValue(QStringLiteral("Album"), QNodeValue(record.album));
    chunk->setValue(QStringLiteral("CoverPath"), QNodeValue(record.thumbnailPath));
    chunk->setValue(QStringLiteral("Width"), QNodeValue(size.width()));
    chunk->setValue(QStringLiteral("Height"), QNodeValue(size.height()));
    chunk->setValue(QStringLiteral("FormatType"), QNodeValue(record.format));
    chunk->setValue(QStringLiteral("MediaType"), QNodeValue(mediaType));
    chunk->setValue(QStringLiteral("IsNewFile"), QNodeValue(record.newFile));
    chunk->setAttachedObject(newEditSettings(record.filePath, !record.videoFile));
    return chunk;
}

void QHistoryListWgtEx::freeLegacyRecords()
{
    if (!m_legacyRecords)
        return;
    qDeleteAll(*m_legacyRecords);
    delete m_legacyRecords;
    m_legacyRecords = nullptr;
}
