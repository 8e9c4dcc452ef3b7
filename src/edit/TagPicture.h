// Recognising cover pictures by their first bytes.
#pragma once

#include <cstddef>
#include <cstdint>

enum TagPictureType { TagPictureUnknown, TagPictureJpeg, TagPicturePng, TagPictureGif, TagPictureBmp };

struct TagPictureInfo {
    TagPictureType type = TagPictureUnknown; // Unknown is written as JPEG by every family
    const char *mimeType = "image/jpeg";
    int width = 0;
    int height = 0;
    int depth = 0;
};

// The picture's type, MIME type and, for the formats that carry them, its size and bit depth.
TagPictureInfo detectTagPicture(const uint8_t *bytes, size_t length);

inline bool isRecognisedTagPicture(const uint8_t *bytes, size_t length)
{
    return detectTagPicture(bytes, length).type != TagPictureUnknown;
}
