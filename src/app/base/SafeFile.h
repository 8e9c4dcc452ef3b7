// Writing user files so that a crash or a full disk never leaves a half-written one, reading an
// XML file with a log line when it is damaged, and keeping a damaged file aside instead of losing it.
#pragma once

#include <QByteArray>
#include <QString>

class QDomDocument;

// Writes the bytes to a temporary file beside the path and renames it over the path. On any
// failure the old file is untouched, a log line says why, and false is returned. opened, when
// given, tells a caller that reports the two apart whether the file could be opened at all.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr, bool *opened = nullptr);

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

// Moves a file that could not be read to "<path>.<yyyyMMdd-hhmmss>.bad" (a number is added
// when that exists), logs a line, and returns the new path; empty when nothing was moved.
// Zero-byte files are not damaged and stay where they are; a folder or anything else that is
// not a regular file is moved aside too, so the next save can write the file in its place.
QString keepDamagedFile(const QString &path);
