/*
 * Computes an MD5 digest over a byte string held in memory. compute resets the state, feeds the
 * bytes through update, which hands each full 64-byte block to transform, and lets finalize add
 * the padding and length. hexDigest then formats the stored result.
 */
#include "app/base/CMd5.h"

#include <cstdio>
#include <cstring>

namespace {

inline uint32_t rotl(uint32_t x, int c)
{
    // The shift counts in kShifts run from 4 to 23, so neither shift reaches 0 or 32, where
    // shifting a 32-bit value would be undefined.
    return (x << c) | (x >> (32 - c));
}

const uint32_t kSines[64] = { 0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613,
    0xfd469501, 0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8, 0x21e1cde6,
    0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a, 0xfffa3942, 0x8771f681,
    0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70, 0x289b7ec6, 0xeaa127fa, 0xd4ef3085,
    0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665, 0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039,
    0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1, 0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82,
    0xbd3af235, 0x2ad7d2bb, 0xeb86d391 };

const int kShifts[64] = { 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9,
    14, 20, 5, 9, 14, 20, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 6, 10, 15, 21, 6, 10, 15, 21, 6,
    10, 15, 21, 6, 10, 15, 21 };

} // namespace

void CMd5::reset()
{
    m_finalized = false;
    m_count[0] = m_count[1] = 0;
    m_state[0] = 0x67452301;
    m_state[1] = 0xefcdab89;
    m_state[2] = 0x98badcfe;
    m_state[3] = 0x10325476;
    memset(m_buffer, 0, sizeof(m_buffer));
}

void CMd5::compute(const std::string &bytes)
{
    reset();
    update(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
    finalize();
}

std::string CMd5::hexDigest() const
{
    // Before compute has run there is no digest, and the result is an empty string.
    if (!m_finalized)
        return std::string();
    // 32 digits plus the terminator: the last snprintf writes to offsets 30 to 32.
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02x", m_digest[i]);
    return std::string(text, 32);
}

std::string CMd5::hexOf(const std::string &bytes)
{
    CMd5 md5;
    md5.compute(bytes);
    return md5.hexDigest();
}

void CMd5::update(const uint8_t *input, size_t length)
{
    // m_count holds the message length in bits, low word first. Shifting by 3 gives bytes, and the
    // mask leaves how many are waiting in m_buffer, 0 to 63.
    size_t index = (m_count[0] >> 3) & 0x3f;
    const uint64_t bits = static_cast<uint64_t>(length) << 3;
    const uint32_t low = m_count[0];
    m_count[0] += static_cast<uint32_t>(bits);
    // A sum smaller than the old value means the low word wrapped, so one is carried into the high
    // word.
    if (m_count[0] < low)
        ++m_count[1];
    m_count[1] += static_cast<uint32_t>(bits >> 32);

    const size_t partLen = 64 - index;
    size_t i = 0;
    // With 60 bytes waiting and 10 arriving, 4 complete the block and are transformed, the loop
    // finds no further full block, and the remaining 6 go to the start of the buffer.
    if (length >= partLen) {
        memcpy(&m_buffer[index], input, partLen);
        transform(m_buffer);
        for (i = partLen; i + 63 < length; i += 64)
            transform(&input[i]);
        index = 0;
    }
    memcpy(&m_buffer[index], &input[i], length - i);
}

void CMd5::transform(const uint8_t block[64])
{
    uint32_t m[16];
    // Words are assembled low byte first by shifts, so the result doesn't depend on the machine's
    // byte order or on the alignment of the input.
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16
            | uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            // Each group of 16 steps reads all 16 words in its own order; here steps 16, 17 and 18
            // take words 1, 6 and 11.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
        }
        const uint32_t next = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kSines[i] + m[g], kShifts[i]);
        a = next;
    }
    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
}

void CMd5::finalize()
{
    if (m_finalized)
        return;
    // The length is saved before padding, because update also counts the padding bytes and would
    // change it.
    uint8_t bits[8];
    for (int i = 0; i < 4; ++i) {
        bits[i] = uint8_t(m_count[0] >> (8 * i));
        bits[i + 4] = uint8_t(m_count[1] >> (8 * i));
    }
    static const uint8_t padding[64] = { 0x80 };
    const size_t index = (m_count[0] >> 3) & 0x3f;
    // Padding fills up to byte 56 of a block, leaving 8 for the length. With 3 bytes waiting it is
    // 53 long; with 60 waiting it is also 60, running into an extra block. It is at least 1, so
    // the 0x80 marker always fits, and at most 64, the size of the array.
    const size_t padLen = index < 56 ? 56 - index : 120 - index;
    update(padding, padLen);
    update(bits, 8);
    // The digest takes each state word low byte first, matching how transform reads its input.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            m_digest[i * 4 + j] = uint8_t(m_state[i] >> (8 * j));
    memset(m_buffer, 0, sizeof(m_buffer));
    m_count[0] = m_count[1] = 0;
    m_finalized = true;
}
