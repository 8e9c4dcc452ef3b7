// The library list's new entries: a player snapshot becomes an image entry, an edited screenshot a
// new picture file and entry, and the trim range of the entry in the player a new file made by the
// converter, with its thumbnail, optionally replacing its source.
#include "library/ui/QHistoryListWgtEx.h"

#include "app/base/AppPaths.h"
#include "app/base/CAppInfo.h"
#include "app/base/FolderLook.h"
#include "app/base/GlobalHelpers.h"
#include "app/base/Log.h"
#include "config/CSettingHolder.h"
#include "config/QProjectSetting.h"
#include "edit/QVideoEditingSettings.h"
#include "library/EntryFileLook.h"
#include "library/HistoryFileFigures.h"
#include "library/QHistoryManager.h"
#include "library/ui/QTableViewEx.h"
#include "library/ui/TrimExportRule.h"
#include "media/LVConverterObject.h"
#include "media/records/MediaDuration.h"
#include "media/records/MediaJobParams.h"
#include "media/ui/QConvertProgressDlg.h"
#include "record/SnapshotInfo.h"
#include "ui/WindowHelpers.h"
#include "ui/frame/QLVMessageBox.h"
#include "ui/frame/ToolkitUtilities.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

const QString kFilePath = QStringLiteral("FilePath");
const QString kMediaType = QStringLiteral("MediaType");
const QString kFormatType = QStringLiteral("FormatType");
const QString kCoverPath = QStringLiteral("CoverPath");
// displayText format of a path's file name with its extension.
constexpr int kFileNameFormat = 7;
// disposeFile: remove the entry's file from the disk.
constexpr int kDeleteFiles = 2;
// The success box: its size and the result of its second button.
constexpr int kSuccessBoxWidth = 316;
constexpr int kSuccessBoxHeight = 146;
constexpr int kOpenFolderResult = 214;
// Library thumbnails are always JPG pictures under this suffix.
const QString kThumbnailFormat = QStringLiteral("JPG");

QString productTitle()
{
    return CAppInfo::instance()->fullProductName();
}

const QProjectSetting *settings()
{
    return CSettingHolder::instance()->projectSetting();
}

QString snapshotFolder()
{
    return settings() ? settings()->outputPath.strSnapshotOPath : QString();
}

QString snapshotFormat()
{
    return settings() ? settings()->general.strSnapshotFormat : kThumbnailFormat;
}

// The output folder of an export by the source's media type, with a separator at its end.
QString exportFolderFor(const QString &mediaType)
{
    QString folder;
    if (const QProjectSetting *setting = settings()) {
        if (mediaType == QLatin1String("Video"))
            folder = setting->outputPath.strVideoOPath;
        else if (mediaType == QLatin1String("Image"))
            folder = setting->outputPath.strSnapshotOPath;
        else
            folder = setting->outputPath.strAudioOPath;
    }
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// The path itself when no file is there, else the first free "<base>_<n>.<ext>": two pictures
// exported within one millisecond get two files.
QString freePathLike(const QString &path)
{
    if (!QFileInfo::exists(path))
        return path;
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const int dot = path.lastIndexOf(QLatin1Char('.'));
    const bool hasSuffix = dot > slash;
    const QString base = hasSuffix ? path.left(dot) : path;
    const QString suffix = hasSuffix ? path.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = QStringLiteral("%1_%2%3").arg(base).arg(n).arg(suffix);
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Writes the picture into a new file at path (never over an existing one); on any failure no
// file is left and false is returned with a log line.
bool savePictureAsNewFile(const QImage &picture, const QString &path, const QByteArray &format)
{
    if (picture.isNull() || path.isEmpty())
        return false;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, format.constData(), 100)) {
        writeLog("[UI] Export: cannot encode the picture as \"%s\"", format.constData());
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        writeLog("[UI] Export: cannot create \"%s\": %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return false;
    }
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        writeLog("[UI] Export: cannot write \"%s\": %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        file.remove();
        return false;
    }
    return true;
}

// The tag block of an export. The converter leaves the new file with this block's tags only, so it
// carries the entry's tags as the tag dialog shows and saves them; an entry whose tags were never
// read (a video) gives the source file's own.
AudioTagParams exportTagBlock(const VEAudioTagInfo &entryTags, const QString &sourcePath)
{
    VEAudioTagInfo tags = entryTags;
    bool any = !tags.coverImage.empty();
    for (int i = 0; i < VEAudioTagTexts::Count && !any; ++i)
        any = !tags.textAt(i).empty();
    if (!any)
        tags = QHistoryListWgtEx::readAudioTags(sourcePath);
    AudioTagParams block;
    static_cast<VEAudioTagTexts &>(block) = tags;
    block.coverSize = qBound(0, tags.coverSize, int(tags.coverImage.size()));
    return block;
}

} // namespace

QVideoEditingSettings *QHistoryListWgtEx::playingEditSettings() const
{
    return QHistoryChunkEx::editSettingsOf(m_playing);
}

bool QHistoryListWgtEx::isLibraryEntry(const QHistoryChunk *chunk) const
{
    const auto &chunks = m_manager->chunks();
    return chunk && std::find(chunks.begin(), chunks.end(), chunk) != chunks.end();
}

void QHistoryListWgtEx::OnAddSnapshot(const QString &strFilePath)
{
    const ConvertedInfo record = makeSnapshotInfo(strFilePath);
    auto *chunk = new QHistoryChunkEx;
    chunk->setValue(kFilePath, QNodeValue(record.filePath));
    chunk->setValue(QStringLiteral("Duration"), QNodeValue(quint64(record.duration)));
    chunk->setValue(QStringLiteral("FileSize"), QNodeValue(quint64(record.fileSize)));
    chunk->setValue(QStringLiteral("CreateTime"), QNodeValue(quint64(record.createTime)));
    chunk->setValue(QStringLiteral("Title"), QNodeValue(record.title));
    chunk->setValue(QStringLiteral("Artist"), QNodeValue(record.artist));
    chunk->setValue(QStringLiteral("Album"), QNodeValue(record.album));
    chunk->setValue(kCoverPath, QNodeValue(record.thumbnailPath));
    chunk->setValue(QStringLiteral("Width"), QNodeValue(record.width));
    chunk->setValue(QStringLiteral("Height"), QNodeValue(record.height));
    chunk->setValue(kFormatType, QNodeValue(record.format));
    chunk->setValue(kMediaType, QNodeValue(QStringLiteral("Image")));
    chunk->setValue(QStringLiteral("IsNewFile"), QNodeValue(record.newFile));
    chunk->setAttachedObject(new QVideoEditingSettings);
    m_manager->addChunk(chunk, false);
    m_model.refreshAll();
    updateEmptyState();
    reselectPlayingRow();
}

void QHistoryListWgtEx::OnExport(bool bDelOriginFile, const QImage &newImg)
{
    if (!m_playing)
        return;
    const QString format = snapshotFormat();
    const QString path = freePathLike(makeSnapshotPath(snapshotFolder(), QStringLiteral("ScreenCapture"), format));
    if (!savePictureAsNewFile(newImg, path, format.toUtf8())) {
        showExportFailed();
        return;
    }
    OnAddSnapshot(path);
    if (bDelOriginFile && m_playing) {
        QHistoryChunk *source = m_playing;
        source->setPlaying(false);
        m_playing = nullptr;
        m_current = nullptr;
        emit emitCancelSelect();
        const QString sourcePath = source->filePath();
        m_manager->removeChunk(source, true);
        disposeFile({ sourcePath }, kDeleteFiles);
    }
    m_model.refreshAll();
    updateEmptyState();
    reselectPlayingRow();
    showExportSucceeded(path);
}

void QHistoryListWgtEx::OnExport(bool bDelOriginFile)
{
    const QVideoEditingSettings *settings = playingEditSettings();
    if (!settings) {
        writeLog("[UI] Export: no file is open in the player");
        return;
    }
    VEEditConfig config;
    settings->getEditConfig(config);
    if (!config.hasTrim())
        return;
    // The engine reads a run of length 0 as "to the end": an empty range would make a copy of the
    // rest of the file, and a range at the very end a file with nothing in it.
    const QString source = m_playing->filePath();
    const qint64 length = trimexport::rangeLength(config.trimStart, config.trimEnd, mediaDurationOfFile(source));
    if (!trimexport::isExportable(length)) {
        writeLog("[UI] Export: the range %llu-%llu of \"%s\" is too short to export",
            static_cast<unsigned long long>(config.trimStart), static_cast<unsigned long long>(config.trimEnd),
            qUtf8Printable(source));
        showExportRefused();
        return;
    }
    m_delOriginFile = bDelOriginFile;
    convertFile(config);
}

void QHistoryListWgtEx::createConverter()
{
    if (!m_convertDlg) {
        m_convertDlg = new QConvertProgressDlg;
        connect(m_convertDlg, &QConvertProgressDlg::emitCancel, this, &QHistoryListWgtEx::cancelConvert);
    }
    if (!m_converter) {
        m_converter = new LVConverterObject(this);
        connect(m_converter, &LVConverterObject::emitConvertedStart, this, &QHistoryListWgtEx::convertedStart,
            Qt::QueuedConnection);
        connect(m_converter, &LVConverterObject::emitConvertedFinish, this, &QHistoryListWgtEx::convertedFinish,
            Qt::QueuedConnection);
        connect(m_converter, &LVConverterObject::emitConvertProgress, this, &QHistoryListWgtEx::convertProgress,
            Qt::QueuedConnection);
    }
}

void QHistoryListWgtEx::convertFile(const VEEditConfig &editConfig)
{
    if (!m_playing)
        return;
    // The source's length and the export's folder are looked at within their folders' bounded
    // looks: while either folder does not answer nothing is exported, and the user is told.
    const QString sourcePath = m_playing->filePath();
    ConvertTaskInfo task;
    getConvertParamConfig(task, m_playing);
    const std::optional<qint64> sourceLength = folderlook::within<qint64>(
        folderlook::folderOf(sourcePath), [sourcePath] { return mediaDurationOfFile(sourcePath); },
        EntryFileLook::kActWait);
    // A fresh install has no output folder yet; the engine writes only into one that exists.
    const QString outputFolder = task.outputFolder;
    const std::optional<bool> folderMade = outputFolder.isEmpty()
        ? std::optional<bool>(true)
        : folderlook::within<bool>(
            outputFolder, [outputFolder] { return QDir().mkpath(outputFolder); }, EntryFileLook::kActWait);
    if (!sourceLength || !folderMade) {
        const QString silent = !sourceLength ? folderlook::folderOf(sourcePath) : outputFolder;
        writeLog("[UI] Export of %s not made: the folder %s does not answer", qUtf8Printable(sourcePath),
            qUtf8Printable(silent));
        QLVMessageBox::exec(parentWidget() ? parentWidget() : this,
            tr("Nothing was exported: the folder %1 does not answer. Export again once it answers.")
                .arg(QDir::toNativeSeparators(silent)),
            productTitle(), QLVMessageBox::WarningIcon, QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
        return;
    }
    if (!*folderMade)
        writeLog("[UI] Export: cannot make the folder \"%s\"", qUtf8Printable(outputFolder));
    createConverter();
    // The source is fixed here: what the view's current row is when the job ends does not matter.
    m_exportSource = m_playing;
    m_exportLength = trimexport::rangeLength(editConfig.trimStart, editConfig.trimEnd, *sourceLength);
    task.editConfig = editConfig;
    task.job->trimStart = qint64(editConfig.trimStart);
    task.job->trimLength = editConfig.trimEnd == 0 ? 0 : qint64(editConfig.trimEnd) - qint64(editConfig.trimStart);
    task.job->editConfig = editConfig;
    task.job->tags = exportTagBlock(editConfig.tags, task.inputPath);
    m_converter->setTask(task);
    m_converter->startConvert();
}

void QHistoryListWgtEx::getConvertParamConfig(ConvertTaskInfo &task, QHistoryChunk *chunk)
{
    if (!chunk)
        return;
    const QString format = chunk->value(kFormatType).toString();
    qDebug() << "------format:" << format;
    writeLog("[UI] %s", qUtf8Printable(QStringLiteral("Format:%1").arg(format.toLower())));

    MediaJobParams job;
    // Null, not empty, when there is no format: the converter then has no container to choose.
    job.formatName = format.isEmpty() ? QByteArray() : format.toLower().toUtf8();
    job.alternateOpen = false;
    job.tagsOnly = true;
    task.job.reset(new MediaJobParams(job));
    task.inputPath = chunk->filePath();
    task.outputFolder = exportFolderFor(chunk->value(kMediaType).toString());
    task.inputName = chunk->displayText(kFilePath, kFileNameFormat);
    const int dot = task.inputName.lastIndexOf(QLatin1Char('.'));
    task.inputExtension = dot >= 0 ? task.inputName.mid(dot + 1) : QString();
}

void QHistoryListWgtEx::convertedStart()
{
    if (!m_convertDlg)
        return;
    m_convertDlg->setProgress(0);
    centerWidgetOver(m_convertDlg, parentWidget() ? parentWidget() : this);
    m_convertDlg->exec();
}

void QHistoryListWgtEx::convertProgress(uint pro)
{
    if (m_convertDlg)
        m_convertDlg->setProgress(float(pro));
}

void QHistoryListWgtEx::cancelConvert()
{
    if (m_converter)
        m_converter->stopConvert();
}

void QHistoryListWgtEx::convertedFinish(bool seccess)
{
    if (m_convertDlg)
        m_convertDlg->close();
    const ConvertTaskInfo task = m_converter ? m_converter->task() : ConvertTaskInfo();
    const QString newPath = task.outputPath;
    QHistoryChunk *source = isLibraryEntry(m_exportSource) ? m_exportSource : nullptr;
    m_exportSource = nullptr;
    if (seccess && !exportHoldsRange(newPath)) {
        // What the engine made is not the part asked for: nothing of it reaches the library, and
        // the source stays.
        seccess = false;
        QFile::remove(newPath);
    }
    if (!seccess) {
        m_delOriginFile = false;
        showExportFailed(m_converter && m_converter->failedForFullDisk());
    } else if (source) {
        // The new entry is in the library before its source goes: a failure in between loses
        // no recording.
        m_manager->addChunk(newEntryFromExport(source, newPath), false);
        const bool sourceDeleted = m_delOriginFile && source == m_playing;
        if (m_delOriginFile) {
            m_exportSource = source;
            removeExportSource();
        }
        m_delOriginFile = false;
        m_model.refreshAll();
        updateEmptyState();
        // The new file takes the place of the one it was cut from: the player and its bar show it,
        // not the range of a file that is gone.
        if (!sourceDeleted || !selectFile(newPath))
            reselectPlayingRow();
        showExportSucceeded(newPath);
    }
    emit emitConvertFinish();
}

// The new file must hold the whole range: the engine may have found less than the source's header
// promised (a file cut short), or nothing it could write.
bool QHistoryListWgtEx::exportHoldsRange(const QString &path) const
{
    const qint64 length = mediaDurationOfFile(path);
    if (trimexport::holdsRange(length, m_exportLength))
        return true;
    writeLog("[UI] Export: \"%s\" lasts %lld us, the range asked for %lld us; not kept", qUtf8Printable(path),
        static_cast<long long>(length), static_cast<long long>(m_exportLength));
    return false;
}

QHistoryChunk *QHistoryListWgtEx::newEntryFromExport(const QHistoryChunk *source, const QString &path)
{
    QString coverPath;
    if (source->value(kMediaType).toString() == QLatin1String("Audio")) {
        coverPath = source->value(kCoverPath).toString();
    } else {
        coverPath = thumbnailPathOf(path, kThumbnailFormat);
        if (!QFileInfo::exists(coverPath))
            saveThumbnailOnce(mediaCoverImage(path), coverPath, kThumbnailFormat);
    }
    auto *entry = new QHistoryChunkEx(source);
    entry->setValue(kFilePath, QNodeValue(path));
    entry->takeFileFigures(HistoryFileFigures::of(path, source->value(kMediaType).toString()));
    entry->setValue(QStringLiteral("CreateTime"), QNodeValue(quint64(fileCreationTime(path).toSecsSinceEpoch())));
    entry->setValue(kCoverPath, QNodeValue(coverPath));
    entry->setValue(QStringLiteral("IsNewFile"), QNodeValue(true));
    entry->setAttachedObject(new QVideoEditingSettings);
    return entry;
}

// Removes the entry that the export was made from, with its file. The view's current row is not
// asked: the keyboard may have moved it to another entry while the job ran.
void QHistoryListWgtEx::removeExportSource()
{
    QHistoryChunk *source = m_exportSource;
    m_exportSource = nullptr;
    if (!isLibraryEntry(source))
        return;
    forgetEntry(source);
    const QString path = source->filePath();
    m_manager->removeChunk(source, true);
    disposeFile({ path }, kDeleteFiles);
}

void QHistoryListWgtEx::showExportFailed(bool diskFull)
{
    const QString text
        = diskFull ? tr("The disk is full, so the export has stopped.\nNothing of it was kept.") : tr("Export failed!");
    QLVMessageBox::exec(parentWidget() ? parentWidget() : this, text, productTitle(), QLVMessageBox::ErrorIcon,
        QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
}

void QHistoryListWgtEx::showExportRefused()
{
    QLVMessageBox::exec(parentWidget() ? parentWidget() : this,
        tr("The part to export is too short. Choose an end time at least 0.1 seconds after the start time."),
        productTitle(), QLVMessageBox::ErrorIcon, QLVMessageBox::OkButton | QLVMessageBox::EmphasiseFirst);
}

void QHistoryListWgtEx::showExportSucceeded(const QString &path)
{
    QLVMessageBox box(parentWidget() ? parentWidget() : this);
    MessageBoxConfig config = box.config();
    config.fixedWidth = kSuccessBoxWidth;
    config.fixedHeight = kSuccessBoxHeight;
    box.setConfig(config);
    box.setTitle(productTitle());
    box.setText(tr("Export successfully!"));
    box.setIconType(QLVMessageBox::SuccessIcon);
    box.addButton(tr("OK"), 1, true);
    box.addButton(tr("Open folder"), kOpenFolderResult, false);
    if (box.exec() == kOpenFolderResult)
        showFileInExplorer(path.toUtf8());
}
