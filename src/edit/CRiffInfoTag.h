// Tags of WAV files: the text values of the "LIST" chunk of type "INFO" in the RIFF container.
#pragma once

#include "edit/CTagHandler.h"

class CRiffInfoTag : public CTagHandler {
public:
    explicit CRiffInfoTag(CTagStream *stream);

    int reload() override;
    int save() override;

    int64_t listOffset() const { return m_listOffset; }
    int64_t listLength() const { return m_listLength; }

private:
    // Finds the INFO list among the chunks; false on a read failure.
    bool findInfoList(CTagStream *reader);
    void parseInfoList(CTagStream *reader);
    std::vector<uint8_t> buildList() const;
    // Replaces the list's region by list (empty: removes it) and sets the RIFF size; 0 or -1.
    int writeList(const std::vector<uint8_t> &list);

    uint32_t m_riffSize = 0;
    int64_t m_listOffset = 0; // of the INFO list's "LIST" header; 0 without one
    int64_t m_listLength = 0; // with its 8-byte header; 0 without one
};
