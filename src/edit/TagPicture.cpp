/*
 * Identifies a picture by its leading bytes, then reads size and depth from fixed header positions
 * or by walking the PNG chunks or JPEG segments. Type and MIME type are set before the size is
 * looked for, so a picture cut short is still recognised, with the numbers left at 0.
 */
#include "edit/TagPicture.h"

#include "edit/TagBytes.h"

#include <cstring>

namespace {

void readPngHeader(const uint8_t *bytes, size_t length, TagPictureInfo &info)
{
    for (size_t at = 8; at + 8 <= length;) {
        const uint32_t chunk = readBe32(bytes + at);
        if (std::memcmp(bytes + at + 4, "IHDR", 4) == 0) {
            // Ten bytes of the chunk are needed: width and height at four each, then bit depth and
            // colour type.
            if (at + 8 + 10 > length)
                return;
            const uint8_t *data = bytes + at + 8;
            const int colourType = data[9];
            info.width = int(readBe32(data));
            info.height = int(readBe32(data + 4));
            // Bits per sample times channels: colour type 6 at 8 bits gives 8 * (3 + 1) = 32, and
            // palette type 3 counts as one channel.
            info.depth = data[8] * (((colourType & 3) == 2 ? 3 : 1) + ((colourType & 4) ? 1 : 0));
            return;
        }
        if (chunk > length - at - 12)
            return;
        at += 12 + chunk;
    }
}

void readJpegFrame(const uint8_t *bytes, size_t length, TagPictureInfo &info)
{
    for (size_t at = 2; at + 4 <= length;) {
        if (bytes[at] != 0xFF)
            return;
        // Marker C0 is the baseline frame header; a file with another frame type keeps size 0.
        if (bytes[at + 1] == 0xC0) {
            if (at + 9 > length)
                return;
            info.height = int(readBe16(bytes + at + 5));
            info.width = int(readBe16(bytes + at + 7));
            info.depth = 3 * bytes[at + 4];
            return;
        }
        // The segment length counts its own two bytes but not the marker, hence the extra 2.
        at += 2 + readBe16(bytes + at + 2);
    }
}

} // namespace

TagPictureInfo detectTagPicture(const uint8_t *bytes, size_t length)
{
    TagPictureInfo info;
    // Four bytes are the longest signature compared below.
    if (!bytes || length < 4)
        return info;
    if ((bytes[0] == 0x89 && std::memcmp(bytes + 1, "PNG", 3) == 0)
        || (bytes[0] == 0x8A && std::memcmp(bytes + 1, "MNG", 3) == 0)) {
        info.type = TagPicturePng;
        info.mimeType = "image/png";
        readPngHeader(bytes, length, info);
    } else if (bytes[0] == 0xFF && bytes[1] == 0xD8) {
        info.type = TagPictureJpeg;
        readJpegFrame(bytes, length, info);
    } else if (std::memcmp(bytes, "GIF", 3) == 0) {
        info.type = TagPictureGif;
        info.mimeType = "image/gif";
        if (length >= 11) {
            info.width = int(readLe16(bytes + 6));
            info.height = int(readLe16(bytes + 8));
            info.depth = (bytes[10] & 7) + 1;
        }
    } else if (bytes[0] == 'B' && bytes[1] == 'M') {
        info.type = TagPictureBmp;
        info.mimeType = "image/bmp";
        if (length >= 30) {
            info.width = int(readLe32(bytes + 18));
            info.height = int(readLe32(bytes + 22));
            info.depth = int(readLe16(bytes + 28));
        }
    }
    return info;
}
