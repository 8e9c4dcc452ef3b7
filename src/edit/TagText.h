// Text of the tag families: decoding the many byte encodings they store into UTF-16, and back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// How a tag's bytes are to be read as text.
enum TextSource {
    TextSourceDetect = 0, // UTF-8 when the bytes are valid UTF-8, else as ANSI
    TextSourceAnsi = 1, // the ANSI code page (Windows-1252)
    TextSourceUtf8 = 2,
    TextSourceUtf16Le = 3,
    TextSourceUtf16Be = 4,
};

// Output encodings of encodeWideText.
enum WideTextEncoding {
    WideTextAnsi = 1,
    WideTextUtf8 = 2,
};

// Decodes up to length bytes (or up to the first terminator: one zero byte, or one zero unit for
// UTF-16) into UTF-16. Bytes that have no character become U+FFFD (UTF-8) or the control code of
// the same number (ANSI), as the system converters do.
std::u16string decodeTagText(const uint8_t *bytes, size_t length, TextSource source);

// UTF-8 as detection accepts it: one-, two- and three-byte sequences only; empty is valid.
bool isDetectableUtf8(const uint8_t *bytes, size_t length);

// Well-formed UTF-8 of one- to four-byte sequences (no overlong forms, no surrogates, nothing past
// U+10FFFF), up to the terminator; the empty text is valid. Tag texts that fail are taken as
// Windows-1252.
bool isValidUtf8(const char *text);

// Encodes UTF-16 text (up to its first zero unit) as ANSI (characters without a code become
// "?") or UTF-8, without terminator. complete, when given, tells whether every character had a
// code, that is whether the text reads back as it was.
std::string encodeWideText(const std::u16string &text, WideTextEncoding mode, bool *complete = nullptr);

std::u16string utf8ToWide(const std::string &text);
std::string wideToUtf8(const std::u16string &text);
