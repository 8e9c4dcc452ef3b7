/*
 * Converts tag text between stored bytes and UTF-16 in memory. Eight-bit text passes through iconv
 * in both directions, with UTF-16LE byte strings as the form in between, while stored UTF-16 is
 * assembled unit by unit without iconv. Characters that cannot be converted are replaced rather
 * than failing the whole text. Two separate UTF-8 checks exist, and they accept different things:
 * the looser one picks the encoding when decoding is asked to detect it, the strict one is for
 * callers.
 */
#include "edit/TagText.h"

#include "edit/TagBytes.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <vector>

namespace {

const char *const kAnsiCodePage = "WINDOWS-1252";

// One iconv run over the whole input. An input sequence that has no counterpart is replaced by
// what replace() gives for it and skipped by its unit size.
template <typename Replace>
std::string convert(const char *to, const char *from, const char *input, size_t length, size_t unit, Replace replace)
{
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return out;
    // Room for four output bytes per input byte, so one round normally suffices; if iconv still
    // reports E2BIG, the loop goes on with the buffer emptied.
    std::vector<char> buffer(length * 4 + 16);
    char *in = const_cast<char *>(input);
    size_t inLeft = length;
    while (inLeft > 0) {
        char *dst = buffer.data();
        size_t dstLeft = buffer.size();
        const size_t rc = iconv(cd, &in, &inLeft, &dst, &dstLeft);
        // Output produced before a stop is kept first, so that the replacement lands in its right
        // place.
        out.append(buffer.data(), size_t(dst - buffer.data()));
        if (rc != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        // EILSEQ, or EINVAL for a sequence cut off at the end.
        const size_t skip = std::min(inLeft, unit);
        // The replacement is spliced in raw and so must already be in the target encoding.
        // Skipping at least one byte each time guarantees that the loop ends.
        out += replace(in, skip);
        in += skip;
        inLeft -= skip;
    }
    iconv_close(cd);
    return out;
}

// Low byte first, to match the UTF-16LE named in the iconv calls.
std::string utf16Bytes(char16_t c)
{
    return std::string { char(c & 0xFF), char(c >> 8) };
}

std::u16string fromUtf16Bytes(const std::string &bytes)
{
    std::u16string text;
    text.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
    return text;
}

std::string toUtf16Bytes(const std::u16string &text)
{
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t c : text)
        bytes += utf16Bytes(c);
    return bytes;
}

// With a unit of one byte, each rejected byte is replaced on its own: UTF-8 cut off after E2 82
// gives two U+FFFD.
std::u16string decodeEightBit(const uint8_t *bytes, size_t length, bool ansi)
{
    const char *input = reinterpret_cast<const char *>(bytes);
    const char *from = ansi ? kAnsiCodePage : "UTF-8";
    return fromUtf16Bytes(convert("UTF-16LE", from, input, length, 1, [ansi](const char *p, size_t) {
        // Windows-1252 leaves five bytes undefined; Windows maps them to the control codes.
        return utf16Bytes(ansi ? char16_t(uint8_t(*p)) : char16_t(0xFFFD));
    }));
}

size_t terminated(const uint8_t *bytes, size_t length)
{
    size_t n = 0;
    while (n < length && bytes[n])
        ++n;
    return n;
}

} // namespace

// Checks the shape of sequences but not their values, so overlong forms pass here though
// isValidUtf8 refuses them. A four-byte sequence fails, which makes decodeTagText read such a text
// as Windows-1252 when detecting.
bool isDetectableUtf8(const uint8_t *bytes, size_t length)
{
    for (size_t i = 0; i < length;) {
        const uint8_t c = bytes[i];
        size_t follow = 0;
        if (c < 0x80)
            follow = 0;
        else if ((c & 0xE0) == 0xC0)
            follow = 1;
        else if ((c & 0xF0) == 0xE0)
            follow = 2;
        else
            return false;
        // Since i is below length, the subtraction cannot wrap; a sequence running past the end is
        // refused before its bytes are read.
        if (follow >= length - i)
            return false;
        for (size_t k = 1; k <= follow; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80)
                return false;
        }
        i += follow + 1;
    }
    return true;
}

bool isValidUtf8(const char *text)
{
    if (!text)
        return true;
    const auto *bytes = reinterpret_cast<const unsigned char *>(text);
    while (*bytes) {
        const unsigned char lead = *bytes;
        int more = 0;
        uint32_t code = 0;
        // The smallest code that needs this many bytes. C0 AF decodes to 0x2F, below 0x80, and is
        // refused as overlong.
        uint32_t least = 0;
        if (lead < 0x80) {
            ++bytes;
            continue;
        } else if ((lead & 0xE0) == 0xC0) {
            more = 1, code = lead & 0x1F, least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            more = 2, code = lead & 0x0F, least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            more = 3, code = lead & 0x07, least = 0x10000;
        } else {
            return false; // a stray continuation byte or no lead byte at all
        }
        for (int i = 1; i <= more; ++i) {
            if ((bytes[i] & 0xC0) != 0x80)
                return false; // cut off (the terminator stops here too) or not a continuation
            // Six bits join per continuation byte: E2 82 AC goes from 0x02 over 0x82 to 0x20AC.
            code = code << 6 | (bytes[i] & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        bytes += more + 1;
    }
    return true;
}

std::u16string decodeTagText(const uint8_t *bytes, size_t length, TextSource source)
{
    if (!bytes)
        return std::u16string();
    if (source == TextSourceUtf16Le || source == TextSourceUtf16Be) {
        std::u16string text;
        // An odd last byte is ignored. A byte order mark is not interpreted but copied as a
        // character, so the caller has to know the byte order.
        for (size_t i = 0; i + 1 < length; i += 2) {
            const char16_t c = char16_t(source == TextSourceUtf16Le ? readLe16(bytes + i) : readBe16(bytes + i));
            if (c == 0)
                break;
            text.push_back(c);
        }
        return text;
    }
    // Cut at the terminator before detecting, so that bytes behind it cannot sway the choice of
    // encoding.
    length = terminated(bytes, length);
    if (source == TextSourceDetect)
        source = isDetectableUtf8(bytes, length) ? TextSourceUtf8 : TextSourceAnsi;
    return decodeEightBit(bytes, length, source != TextSourceUtf8);
}

std::string encodeWideText(const std::u16string &wide, WideTextEncoding mode, bool *complete)
{
    // When there is no zero unit, find gives npos and substr keeps the whole text.
    const std::u16string text = wide.substr(0, wide.find(char16_t(0)));
    const std::string bytes = toUtf16Bytes(text);
    const bool ansi = mode == WideTextAnsi;
    bool replaced = false;
    std::string out = convert(ansi ? kAnsiCodePage : "UTF-8", "UTF-16LE", bytes.data(), bytes.size(), 2,
        [ansi, &replaced](const char *, size_t) {
            replaced = true;
            return std::string(ansi ? "?" : "\xEF\xBF\xBD");
        });
    if (complete)
        *complete = !replaced;
    return out;
}

// Stops at the first zero byte, as decodeTagText does, even if the string goes on.
std::u16string utf8ToWide(const std::string &text)
{
    return decodeTagText(reinterpret_cast<const uint8_t *>(text.data()), text.size(), TextSourceUtf8);
}

std::string wideToUtf8(const std::u16string &text)
{
    return encodeWideText(text, WideTextUtf8);
}
