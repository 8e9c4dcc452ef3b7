// Fixed-width integers in the byte orders the tag formats use.
#pragma once

#include <cstdint>
#include <vector>

inline uint32_t readBe16(const uint8_t *p)
{
    return uint32_t(p[0]) << 8 | p[1];
}

inline uint32_t readBe24(const uint8_t *p)
{
    return uint32_t(p[0]) << 16 | readBe16(p + 1);
}

inline uint32_t readBe32(const uint8_t *p)
{
    return readBe16(p) << 16 | readBe16(p + 2);
}

inline uint32_t readLe16(const uint8_t *p)
{
    return uint32_t(p[1]) << 8 | p[0];
}

inline uint32_t readLe32(const uint8_t *p)
{
    return readLe16(p + 2) << 16 | readLe16(p);
}

inline uint64_t readLe64(const uint8_t *p)
{
    return uint64_t(readLe32(p + 4)) << 32 | readLe32(p);
}

// Four bytes of seven bits each, most significant first.
inline uint32_t readSynchsafe32(const uint8_t *p)
{
    return uint32_t(p[0] & 0x7F) << 21 | uint32_t(p[1] & 0x7F) << 14 | uint32_t(p[2] & 0x7F) << 7 | (p[3] & 0x7F);
}

inline void appendBe32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

inline void appendLe16(std::vector<uint8_t> &out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

inline void appendLe32(std::vector<uint8_t> &out, uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(uint8_t(v >> shift));
}

inline void appendLe64(std::vector<uint8_t> &out, uint64_t v)
{
    appendLe32(out, uint32_t(v));
    appendLe32(out, uint32_t(v >> 32));
}

inline void appendBytes(std::vector<uint8_t> &out, const void *bytes, size_t n)
{
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    out.insert(out.end(), p, p + n);
}
