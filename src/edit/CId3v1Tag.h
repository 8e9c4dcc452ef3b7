// The 128-byte ID3v1 (and ID3v1.1) block at the end of MPEG-style files.
#pragma once

#include "edit/CTagHandler.h"

class CId3v1Tag : public CTagHandler {
public:
    explicit CId3v1Tag(CTagStream *stream);

    int reload() override;
    int save() override;

private:
    // Reads the last 128 bytes; 1 when they are an ID3v1 block, 0 when not, -1 on a read error.
    int readBlock(uint8_t *block);
};
