// The audio tag writer's editor: it recognises the type of an audio file, attaches a tag handler
// for every tag family found or expected in it, and writes the changed families back in place.
// Results are int codes: 0 success, 1 nothing to do, -1 failure.
#pragma once

#include "edit/CTagHandler.h"

#include <memory>

// The file type, from the file name's extension.
enum AudioFileType {
    AudioFileUnknown = -1,
    AudioFileWav = 0,
    AudioFileWma = 1,
    AudioFileMp3 = 2,
    AudioFileAac = 3,
    AudioFileM4a = 4,
    AudioFileOgg = 5,
    AudioFileApe = 6,
    AudioFileFlac = 7,
};

AudioFileType audioFileTypeOfPath(const char *path);

// The tag kinds (bits over AudioTagKind) that a file of the type keeps when its tags are written
// (the kinds of the family the writer puts them in); none for an unknown type. A form that offers
// a field outside them would take a value that the write drops.
uint32_t keptTagKinds(AudioFileType type);

// Whether the stream holds audio of the kind, scanning a little way behind an ID3v2 block: the
// offset of the first frame (of the header for APE), or -1.
int64_t probeMpegAudio(CTagStream *stream);
int64_t probeAdtsAudio(CTagStream *stream);
int64_t probeApeAudio(CTagStream *stream);

class IAudioTagEditor {
public:
    // Opens an existing file (UTF-8 path) for reading and writing and attaches its handlers.
    virtual int open(const char *utf8Path) = 0;
    // Attaches the handlers of the stream's type; the stream stays the caller's.
    virtual int attach(CTagStream *stream) = 0;
    virtual int close() = 0;
    // Writes the changed families; the file changes only when every one of them succeeded.
    virtual int save() = 0;
    // Appends a value to the handler of format (TagFormat, -1 for the file's primary handler).
    // Text is NUL-terminated UTF-16LE, binary values are length bytes.
    virtual int addItem(int format, int kind, int isBinary, int length, const void *data) = 0;
    virtual int clearAllItems() = 0;
    // Removes the values of one kind (AudioTagKind) from every family; the others stay.
    virtual int clearItemsOfKind(int kind) = 0;
    virtual ~IAudioTagEditor() = default;
};

class CAudioTagEditor : public IAudioTagEditor {
public:
    CAudioTagEditor() = default;
    ~CAudioTagEditor() override;
    CAudioTagEditor(const CAudioTagEditor &) = delete;
    CAudioTagEditor &operator=(const CAudioTagEditor &) = delete;

    int open(const char *utf8Path) override;
    int attach(CTagStream *stream) override;
    int close() override;
    int save() override;
    int addItem(int format, int kind, int isBinary, int length, const void *data) override;
    int clearAllItems() override;
    int clearItemsOfKind(int kind) override;

    int fileType() const { return m_fileType; }
    // The handler in a slot (TagFormat), or null.
    CTagHandler *handler(int format) const;

private:
    bool takeType(int type, CTagStream *stream);
    int primaryFormat() const;
    // Parses the file again after a failed save, so that the handlers match it.
    void reloadAll();

    std::unique_ptr<CTagStream> m_ownedStream;
    CTagStream *m_stream = nullptr;
    std::unique_ptr<CTagHandler> m_handlers[TagFormatCount];
    bool m_dirty[TagFormatCount] = {};
    int m_fileType = AudioFileUnknown;
    int m_pendingType = AudioFileUnknown; // from the extension, while open runs
};

// The entry points the rest of the program uses.
IAudioTagEditor *createAudioTagEditor();
void destroyAudioTagEditor(IAudioTagEditor *editor);
