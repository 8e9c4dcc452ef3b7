// The Vorbis comment body (vendor, then NAME=value entries in UTF-8) that FLAC and Ogg files
// share, with cover pictures carried as FLAC picture structures.
#pragma once

#include "edit/CTagItemList.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a comment body into items of the given format (TagFormatFlac or TagFormatOggVorbis) and
// hands out the vendor string. Comments are read as far as the body is consistent; a comment
// without "=" or with an empty value ends the reading. 0, or -1 when the body cannot even hold
// its vendor.
int parseVorbisComments(const uint8_t *body, size_t length, int format, CTagItemList &items, std::string *vendor);

// Appends the comments of the prepared items to a body that already holds the vendor length and
// vendor; an empty vendor is first replaced by the default of the container (TagFormatFlac,
// TagFormatOggVorbis). FLAC pictures go into blocks of their own and are skipped here; an Ogg
// picture that does not fit into space is left out. The body length, or -1 when not even the
// vendor fits into space.
int buildVorbisComments(const CTagItemList &items, std::vector<uint8_t> &body, int container, size_t space);

// The body with vendor (at most 60 bytes of it are kept) and comments.
std::vector<uint8_t> buildVorbisCommentBody(const CTagItemList &items, const std::string &vendor, int container);

// A FLAC picture structure for a cover: front cover, empty description, MIME type and size
// from the picture's own header.
std::vector<uint8_t> buildFlacPicture(const uint8_t *picture, size_t length);

// Adds the picture held by a FLAC picture structure as a binary item; -1 when the structure is
// too short or holds no picture bytes.
int addFlacPictureItem(const uint8_t *bytes, size_t length, CTagItemList &items, int format);

// RFC 4648 base64 with "=" padding.
std::string base64Encode(const uint8_t *bytes, size_t length);
// Skips CR and LF and stops at the first "="; -1 for any other character outside the alphabet.
int base64Decode(const char *text, size_t length, std::vector<uint8_t> &out);
