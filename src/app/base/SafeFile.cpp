#include "app/base/SafeFile.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QTextCodec>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

bool failedWrite(const QString &path, const QString &why, QString *error)
{
    writeLog("Failed to write %s: %s", path.toUtf8().constData(), why.toUtf8().constData());
    if (error)
        *error = why;
    return false;
}

} // namespace

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error, bool *opened)
{
    QSaveFile file(path);
    QString why;
    const bool open = file.open(QIODevice::WriteOnly);
    if (opened)
        *opened = open;
    // A small write only fills the file's buffer; this Qt's commit renames the file into place
    // even when the flush on closing it fails (a full disk), leaving it empty. The flush is asked
    // for here, so its failure counts.
    if (!open || file.write(data) != data.size() || !file.flush() || !file.commit())
        why = file.errorString();
    if (why.isEmpty())
        return true;
    file.cancelWriting();
    return failedWrite(path, why, error);
}

bool writeRemakeableFile(const QString &path, const QByteArray &data, QString *error)
{
    // QSaveFile syncs the file to the disk as it commits: here the temporary file is renamed over
    // the path as soon as its bytes are written. Beside the path, so that the rename stays on one
    // file system.
    QTemporaryFile file(path + QStringLiteral(".XXXXXX"));
    QString why;
    if (!file.open() || file.write(data) != data.size() || !file.flush())
        why = file.errorString();
    else if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        why = qt_error_string(errno);
    if (why.isEmpty()) {
        file.setAutoRemove(false);
        return true;
    }
    return failedWrite(path, why, error);
}

bool saveImageAtomically(const QImage &image, const QString &path, const QByteArray &format, int quality,
    QString *error, qint64 *encodedSize)
{
    const QByteArray kind = format.isEmpty() ? QFileInfo(path).suffix().toLatin1() : format;
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, kind);
    writer.setQuality(quality);
    if (image.isNull() || !writer.write(image)) {
        const QString why = image.isNull() ? QStringLiteral("no picture") : writer.errorString();
        writeLog("The picture %s could not be encoded as %s: %s", path.toUtf8().constData(), kind.constData(),
            why.toUtf8().constData());
        if (error)
            *error = why;
        return false;
    }
    if (encodedSize)
        *encodedSize = encoded.size();
    return writeFileAtomically(path, encoded, error);
}

bool diskTooFullFor(const QString &path, qint64 bytes)
{
    const QStorageInfo disk(QFileInfo(path).absolutePath());
    return disk.isValid() && disk.bytesAvailable() < qMax<qint64>(bytes, 1);
}

namespace {

// Standard error has the line at once; the log has it when it opens: most of these files are
// read before the settings say whether to log.
void logDataFileProblem(const QString &path, const QString &reason)
{
    writeWarning(QStringLiteral("[UI] Data file %1 is not read: %2").arg(path, reason).toUtf8().constData());
}

const char *skipPast(const char *from, const char *end, const char *terminator)
{
    const std::size_t length = std::strlen(terminator);
    for (const char *p = from; p + length <= end; ++p) {
        if (std::memcmp(p, terminator, length) == 0)
            return p + length;
    }
    return end;
}

bool startsWith(const char *p, const char *end, const char *prefix)
{
    const std::size_t length = std::strlen(prefix);
    return std::size_t(end - p) >= length && std::memcmp(p, prefix, length) == 0;
}

// From just after the '<' of a start tag to just after its '>'. A quote opens a value only right
// after '=', as parsers read it, so a stray quote cannot hide the tags that follow.
const char *skipStartTag(const char *p, const char *end, bool *selfClosing)
{
    char lastSign = 0;
    while (p < end && *p != '>') {
        if ((*p == '"' || *p == '\'') && lastSign == '=') {
            const char *close = static_cast<const char *>(std::memchr(p + 1, *p, std::size_t(end - p - 1)));
            p = close ? close + 1 : end;
            lastSign = '"';
            continue;
        }
        if (!std::isspace(static_cast<unsigned char>(*p)))
            lastSign = *p;
        ++p;
    }
    *selfClosing = lastSign == '/';
    return p < end ? p + 1 : end;
}

bool isUtf8(const QByteArray &bytes)
{
    QTextCodec *codec = QTextCodec::codecForName("UTF-8");
    QTextCodec::ConverterState state;
    (void)codec->toUnicode(bytes.constData(), bytes.size(), &state);
    return state.invalidChars == 0 && state.remainingChars == 0;
}

// Files shipped beside the program: every user and every start reads them, and nothing here
// writes into that folder.
bool isShippedFile(const QString &path)
{
    const QString folder = QDir::cleanPath(resourcePath());
    return !folder.isEmpty()
        && QDir::cleanPath(QFileInfo(path).absoluteFilePath()).startsWith(folder + QLatin1Char('/'));
}

// A file already kept aside for the path that holds exactly these bytes; empty when none does.
QString keptCopyOf(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    const QDir folder = info.dir();
    for (const QFileInfo &kept : folder.entryInfoList({ info.fileName() + QStringLiteral(".*.bad") }, QDir::Files)) {
        if (kept.size() != bytes.size())
            continue;
        QFile same(kept.filePath());
        if (same.open(QIODevice::ReadOnly) && same.readAll() == bytes)
            return kept.filePath();
    }
    return QString();
}

// keptCopyOf for the file as it is on disk, read only when a kept file of its size is there.
QString keptCopyOfFile(const QString &path)
{
    const QFileInfo info(path);
    const QFileInfoList kept = info.dir().entryInfoList({ info.fileName() + QStringLiteral(".*.bad") }, QDir::Files);
    if (std::none_of(kept.begin(), kept.end(), [&](const QFileInfo &k) { return k.size() == info.size(); }))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return keptCopyOf(path, file.readAll());
}

// "<path>.<yyyyMMdd-hhmmss>.bad", with a number added when that exists.
QString freeKeptAsideName(const QString &path)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = QStringLiteral("%1.%2.bad").arg(path, stamp);
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1.%2-%3.bad").arg(path, stamp).arg(n);
    return target;
}

// Text that is not UTF-8 is read with replacement characters, and the next save of the file
// would keep only those: the original is kept aside first, once for the same bytes.
void keepUndecodableOriginal(const QString &path, const QByteArray &bytes)
{
    if (isShippedFile(path)) {
        writeWarning(QStringLiteral("[UI] Data file %1 holds text that is not UTF-8; it is read with replacement "
                                    "characters")
                         .arg(path)
                         .toUtf8()
                         .constData());
        return;
    }
    if (!keptCopyOf(path, bytes).isEmpty())
        return;
    const QString target = freeKeptAsideName(path);
    if (!writeFileAtomically(target, bytes)) {
        writeWarning(QStringLiteral("[UI] Data file %1 holds text that is not UTF-8, and its original could not be "
                                    "kept aside")
                         .arg(path)
                         .toUtf8()
                         .constData());
        return;
    }
    writeWarning(QStringLiteral("[UI] Data file %1 holds text that is not UTF-8; the original is kept as %2")
                     .arg(path, target)
                     .toUtf8()
                     .constData());
}

struct KeptAsideNotes {
    QMutex mutex;
    QList<KeptAsideFile> files;
    // Every path noted in this run, told or not: the user hears of a file once a start.
    QSet<QString> noted;
    QSet<QString> warnedShipped;
    std::function<void()> listener;
};

KeptAsideNotes &keptAsideNotes()
{
    static KeptAsideNotes notes;
    return notes;
}

void noteKeptAside(const KeptAsideFile &file)
{
    const QString &path = file.path;
    KeptAsideNotes &notes = keptAsideNotes();
    std::function<void()> listener;
    {
        QMutexLocker lock(&notes.mutex);
        if (notes.noted.contains(path))
            return;
        notes.noted.insert(path);
        notes.files.append(file);
        listener = notes.listener;
    }
    if (listener)
        listener();
}

} // namespace

int xmlNestingDepth(const QByteArray &text, int limit)
{
    const char *p = text.constData();
    const char *end = p + text.size();
    int depth = 0;
    int deepest = 0;
    while (p < end) {
        const char *open = static_cast<const char *>(std::memchr(p, '<', std::size_t(end - p)));
        if (!open)
            break;
        p = open + 1;
        if (startsWith(p, end, "!--")) {
            p = skipPast(p + 3, end, "-->");
        } else if (startsWith(p, end, "![CDATA[")) {
            p = skipPast(p + 8, end, "]]>");
        } else if (startsWith(p, end, "!") || startsWith(p, end, "?")) {
            // Declarations and instructions end at their first '>' for the purpose of counting:
            // whatever a parser might read after it is counted.
            p = skipPast(p, end, ">");
        } else if (startsWith(p, end, "/")) {
            depth = qMax(0, depth - 1);
            p = skipPast(p, end, ">");
        } else {
            bool selfClosing = false;
            p = skipStartTag(p, end, &selfClosing);
            if (!selfClosing && ++depth > deepest) {
                deepest = depth;
                if (deepest > limit)
                    return deepest;
            }
        }
    }
    return deepest;
}

DataFileRead readDataFile(const QString &path, QByteArray &bytes, qint64 maxSize)
{
    bytes.clear();
    const QFileInfo info(path);
    if (!info.exists())
        return DataFileRead::Missing;
    if (!info.isFile()) {
        logDataFileProblem(
            path, info.isDir() ? QStringLiteral("a folder has its name") : QStringLiteral("not a regular file"));
        return DataFileRead::Damaged;
    }
    if (info.size() > maxSize) {
        logDataFileProblem(
            path, QStringLiteral("%1 bytes, more than the %2 it may hold").arg(info.size()).arg(maxSize));
        return DataFileRead::Damaged;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        logDataFileProblem(path, file.errorString());
        return DataFileRead::Damaged;
    }
    // Read no more than the limit, even when the file grew since it was measured.
    bytes = file.read(maxSize + 1);
    if (bytes.size() > maxSize || file.error() != QFileDevice::NoError) {
        logDataFileProblem(
            path, bytes.size() > maxSize ? QStringLiteral("it grew past its limit") : file.errorString());
        bytes.clear();
        return DataFileRead::Damaged;
    }
    if (xmlNestingDepth(bytes, kMaxXmlDepth) > kMaxXmlDepth) {
        logDataFileProblem(path, QStringLiteral("elements nested more than %1 deep").arg(kMaxXmlDepth));
        bytes.clear();
        return DataFileRead::Damaged;
    }
    if (!isUtf8(bytes))
        keepUndecodableOriginal(path, bytes);
    return DataFileRead::Read;
}

bool readXmlFile(const QString &path, QDomDocument &document, bool *unparsed, qint64 maxSize)
{
    if (unparsed)
        *unparsed = false;
    QByteArray bytes;
    const DataFileRead read = readDataFile(path, bytes, maxSize);
    if (read != DataFileRead::Read) {
        if (unparsed)
            *unparsed = read == DataFileRead::Damaged;
        return false;
    }
    QString error;
    if (document.setContent(bytes, false, &error))
        return true;
    if (unparsed)
        *unparsed = true;
    writeLogOrHold(QStringLiteral("[UI] Xml Path:%1").arg(path).toUtf8().constData());
    writeLogOrHold(QStringLiteral("[UI] %1").arg(error).toUtf8().constData());
    std::fprintf(
        stderr, "%s\n", QStringLiteral("[UI] Data file %1 does not parse: %2").arg(path, error).toUtf8().constData());
    return false;
}

QString keepDamagedFile(const QString &path, EmptyFile empty)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (info.isFile() && info.size() == 0 && empty == EmptyFile::Stays)
        return QString();
    // The read kept the same bytes aside already (text that is not UTF-8): one copy is enough.
    const QString copy = info.isFile() ? keptCopyOfFile(path) : QString();
    if (!copy.isEmpty() && QFile::remove(path)) {
        writeWarning(QStringLiteral("Damaged file %1 kept as %2").arg(path, copy).toUtf8().constData());
        noteKeptAside({ path, copy });
        return copy;
    }
    const QString target = freeKeptAsideName(path);
    if (!QFile::rename(path, target)) {
        writeWarning(QStringLiteral("Damaged file %1 could not be kept aside").arg(path).toUtf8().constData());
        noteKeptAside({ path, QString() });
        return QString();
    }
    writeWarning(QStringLiteral("Damaged file %1 kept as %2").arg(path, target).toUtf8().constData());
    noteKeptAside({ path, target });
    return target;
}

void warnShippedFileDamaged(const QString &path, const QString &reason, const QString &consequence, bool tellUser)
{
    {
        KeptAsideNotes &notes = keptAsideNotes();
        QMutexLocker lock(&notes.mutex);
        if (notes.warnedShipped.contains(path))
            return;
        notes.warnedShipped.insert(path);
    }
    writeWarning(
        QStringLiteral("[UI] Shipped file %1 is damaged: %2; %3").arg(path, reason, consequence).toUtf8().constData());
    if (tellUser)
        noteKeptAside({ path, QString(), true, consequence });
}

QList<KeptAsideFile> takeKeptAsideFiles()
{
    KeptAsideNotes &notes = keptAsideNotes();
    QMutexLocker lock(&notes.mutex);
    QList<KeptAsideFile> taken;
    taken.swap(notes.files);
    return taken;
}

void setKeptAsideListener(std::function<void()> listener)
{
    KeptAsideNotes &notes = keptAsideNotes();
    QMutexLocker lock(&notes.mutex);
    notes.listener = std::move(listener);
}
