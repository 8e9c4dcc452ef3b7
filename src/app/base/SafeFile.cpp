#include "app/base/SafeFile.h"

#include "app/base/AppPaths.h"
#include "app/base/Log.h"

#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextCodec>

#include <cctype>
#include <cstdio>
#include <cstring>

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error, bool *opened)
{
    QSaveFile file(path);
    QString why;
    const bool open = file.open(QIODevice::WriteOnly);
    if (opened)
        *opened = open;
    if (!open || file.write(data) != data.size() || !file.commit())
        why = file.errorString();
    if (why.isEmpty())
        return true;
    file.cancelWriting();
    writeLog("Failed to write %s: %s", path.toUtf8().constData(), why.toUtf8().constData());
    if (error)
        *error = why;
    return false;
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
    const QFileInfo info(path);
    const QDir folder = info.dir();
    for (const QFileInfo &kept : folder.entryInfoList({ info.fileName() + QStringLiteral(".*.bad") }, QDir::Files)) {
        if (kept.size() != bytes.size())
            continue;
        QFile same(kept.filePath());
        if (same.open(QIODevice::ReadOnly) && same.readAll() == bytes)
            return;
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = QStringLiteral("%1.%2.bad").arg(path, stamp);
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1.%2-%3.bad").arg(path, stamp).arg(n);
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

QString keepDamagedFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (info.isFile() && info.size() == 0)
        return QString();
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString target = QStringLiteral("%1.%2.bad").arg(path, stamp);
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = QStringLiteral("%1.%2-%3.bad").arg(path, stamp).arg(n);
    if (!QFile::rename(path, target)) {
        writeWarning(QStringLiteral("Damaged file %1 could not be kept aside").arg(path).toUtf8().constData());
        return QString();
    }
    writeWarning(QStringLiteral("Damaged file %1 kept as %2").arg(path, target).toUtf8().constData());
    return target;
}
