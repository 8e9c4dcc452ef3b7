// One library entry: a recording or screenshot and what is known about it, stored as one
// "HISTORY_ITEM" element of the library file.
#pragma once

#include "config/QNodeValue.h"
#include "ui/itemdata/IBaseChunk.h"

#include <QString>

class QXMLElement;
struct HistoryFileFigures;
struct HistoryFileStamp;

// What the library list needs of an entry beyond the list row: whether it is in the player.
class IHistoryChunk : public IBaseChunk {
public:
    // Library entries are only touched on the GUI thread, so they carry no lock.
    IHistoryChunk()
        : IBaseChunk(false)
    {
    }

    void setPlaying(bool playing) { m_playing = playing; }
    bool isPlaying() const { return m_playing; }

private:
    bool m_playing = false;
};

class QHistoryChunk : public IHistoryChunk {
public:
    QHistoryChunk();
    explicit QHistoryChunk(const QXMLElement *element);
    // A copy of every stored field except the new-file flag, which the copy starts without, and
    // the modification time of the file, which a copy made for another file must take from it.
    explicit QHistoryChunk(const QHistoryChunk *other);

    // How the file's stamp stands against the size and modification time the entry holds. An
    // entry stored before modification times were kept (or made by a part of the program that
    // keeps none) holds no time: it goes by its size. An entry whose stored length is no length
    // (negative, not a number, beyond any recording) has its figures read from its file again,
    // as one whose file changed, though the file is the one it was listed with.
    enum class FileCheck { Missing, AsStored, NoTimeKept, Changed, LengthUnreadable };
    FileCheck checkFile(const HistoryFileStamp &stamp) const;
    // The entry holds the file's size and modification time ("FileSize", "ModifyTime").
    void setFileStamp(const HistoryFileStamp &stamp);
    // The entry takes what its file gave: stamp, length and picture size; a figure the file did
    // not give (no length of a picture, no picture of a sound) stays as stored. False when the
    // entry held them all already.
    bool takeFileFigures(const HistoryFileFigures &figures);
    // The stored "Duration" was no length; it reads as 0 until the file's is taken, and is written
    // back as it was read until then, never as the 0 it reads as.
    bool lengthUnreadable() const { return m_lengthUnreadable; }
    // Whether a stored "Duration" reads as a length (a missing one reads as none, 0).
    static bool isStoredLength(const QNodeValue &value);
    // The text of every field as toElement writes it: two entries of one form are stored alike.
    QString storedForm() const;

    void setDefaults();
    // Keys are trimmed and compared case-sensitively; unknown and derived keys are ignored.
    void setValue(const QString &key, const QNodeValue &value);
    // The field of a key, the derived "Resolution" and "AudioQuality", else the empty text.
    QNodeValue value(const QString &key) const;

    // Normalises the two paths in place, then builds a new "HISTORY_ITEM" owned by the caller.
    QXMLElement *toElement();
    void readElement(const QXMLElement *element);

    virtual QString displayText(const QString &key, int format) const;

    QString filePath() const { return m_filePath; }
    QString category() const { return m_category; }
    bool isNewFile() const { return m_isNewFile; }

private:
    enum Field : int;
    static int fieldOf(const QString &key);
    QNodeValue fieldValue(int field) const;
    // The field as the library file holds it: an unreadable length as it was read.
    QNodeValue storedValue(int field) const;
    void setField(int field, const QNodeValue &value);
    void copyValues(const QHistoryChunk &other);
    void normalizePaths();

    QString m_filePath;
    quint64 m_fileSize = 0;
    quint64 m_duration = 0;
    quint64 m_createTime = 0;
    quint64 m_playPosition = 0;
    qint32 m_width = 0;
    qint32 m_height = 0;
    quint64 m_bitRate = 0;
    quint64 m_sampleRate = 0;
    qint32 m_channels = 0;
    QString m_artist;
    QString m_title;
    QString m_album;
    QString m_coverPath;
    bool m_isNewFile = false;
    QString m_category;
    QString m_mediaType;
    QString m_formatType;
    QString m_owner;
    QString m_unfinished;
    QString m_listed;
    quint64 m_modifyTime = 0;
    bool m_lengthUnreadable = false;
    QString m_unreadableLength; // the stored text of an unreadable length
};
