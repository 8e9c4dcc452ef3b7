// Writing user files so that a crash or a full disk never leaves a half-written one, reading an
// XML file with a log line when it is damaged, and keeping a damaged file aside instead of losing it.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class QDomDocument;
class QImage;

// Writes the bytes to a temporary file beside the path and renames it over the path. On any
// failure the old file is untouched, a log line says why, and false is returned. opened, when
// given, tells a caller that reports the two apart whether the file could be opened at all.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr, bool *opened = nullptr);

// Whole or not at all as writeFileAtomically (a kill or a full disk leaves the old file), but not
// pushed to the disk before it returns, so it never waits on the disk: for files the program makes
// again from what it keeps (thumbnails), never for one it cannot (the library, the settings).
// After a power cut such a file may be the old one, or empty.
bool writeRemakeableFile(const QString &path, const QByteArray &data, QString *error = nullptr);

// Encodes the picture in memory (format as QImageWriter names it, the path's suffix when empty;
// quality -1 for the format's default) and writes it with writeFileAtomically: false, with a log
// line and error set, when it cannot be encoded or written, and then no file of it is left. A
// picture saved straight into a file would report success on a full disk with the file's last
// bytes never written. encodedSize, when given, gets the encoded length (for diskTooFullFor).
bool saveImageAtomically(const QImage &image, const QString &path, const QByteArray &format, int quality = -1,
    QString *error = nullptr, qint64 *encodedSize = nullptr);

// Whether a write of bytes into path failed for want of room: the disk that holds the path's
// folder has less than that free. For telling the user why a save failed.
bool diskTooFullFor(const QString &path, qint64 bytes);

// Limits on the program's own XML files. Past them a file is not parsed but taken as damaged:
// a name taken by a folder or a device, a file far larger than the program ever writes (every
// read of it would hold up the start), or elements nested deeper than any file of the program,
// which a recursive parser would follow to the end of the stack.
constexpr qint64 kMaxDataFileSize = 16 * 1024 * 1024;
constexpr qint64 kMaxLibraryFileSize = 256 * 1024 * 1024;
constexpr int kMaxXmlDepth = 256;

enum class DataFileRead { Read, Missing, Damaged };

// Reads one of the program's own XML files whole, for whichever parser then reads the bytes.
// Missing when there is nothing at the path; Damaged, with a log line naming the file and the
// reason (held until the log opens), when the path is not a regular file, cannot be read, is
// larger than maxSize or nests its elements deeper than kMaxXmlDepth. Every XML file the program
// reads at start or when a window opens comes through here. Text that is not UTF-8 is read as it
// is, but the original of such a file is first kept aside (see keepDamagedFile for the name),
// once for the same bytes, since any later save would write back only replacement characters;
// a file shipped beside the program is never written, only named in a line.
DataFileRead readDataFile(const QString &path, QByteArray &bytes, qint64 maxSize = kMaxDataFileSize);

// How deep the elements of the XML text nest, counted in one pass without recursion. Counting
// stops as soon as limit is passed. It errs on the deep side: text that some parser might take
// for an element is counted as one, so no parser goes deeper than this says.
int xmlNestingDepth(const QByteArray &text, int limit);

// Opens and parses an XML file into the document. False when the file cannot be opened, or when
// it is damaged (see readDataFile) or does not parse: then the path and the reason are logged
// and unparsed (when given) is set. The file is closed again on return, so a caller may move it
// aside.
bool readXmlFile(
    const QString &path, QDomDocument &document, bool *unparsed = nullptr, qint64 maxSize = kMaxDataFileSize);

// Whether a zero-byte file counts as damaged. Some files are made empty by the program itself, as
// the place of their first write; the settings, the library and the task list never are, so an
// empty one of those lost what it held.
enum class EmptyFile { Stays, IsDamaged };

// Moves a file that could not be read to "<path>.<yyyyMMdd-hhmmss>.bad" (a number is added
// when that exists), logs a line, and returns the new path; empty when nothing was moved.
// Zero-byte files stay where they are unless empty says they are damaged; a folder or anything
// else that is not a regular file is moved aside too, so the next save can write the file in its
// place. When the same bytes were already kept aside (text that is not UTF-8 is, as it is read),
// that copy is the one kept and the file itself goes. Every file handled here, kept or not, is
// noted for the user (see takeKeptAsideFiles).
QString keepDamagedFile(const QString &path, EmptyFile empty = EmptyFile::Stays);

// A file of the user's found damaged at a read, whose contents the program then started afresh
// without; keptAs is where the old one went, empty when it could not be moved.
// A shipped file is never moved: shipped says it is one, and consequence what the program does
// without it.
struct KeptAsideFile {
    QString path;
    QString keptAs;
    bool shipped = false;
    QString consequence;
};

// A file shipped beside the program that could not be read: standard error and the log get
// "[UI] Shipped file <path> is damaged: <reason>; <consequence>" once a run. When the program
// cannot do its job without the file, tellUser has the user's box name it too (see
// takeKeptAsideFiles); a file it has defaults for, or reads as far as it goes, is only named in
// the line.
void warnShippedFileDamaged(
    const QString &path, const QString &reason, const QString &consequence, bool tellUser = false);

// The files set aside since the last call, oldest first, each once. Thread-safe: the library is
// read on a writer thread.
QList<KeptAsideFile> takeKeptAsideFiles();

// Called on the thread that set a file aside, right after it is noted; the program's window uses
// it to post itself a look at takeKeptAsideFiles. An empty function stops the calls.
void setKeptAsideListener(std::function<void()> listener);
