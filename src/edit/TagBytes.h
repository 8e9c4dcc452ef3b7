// Fixed-width integers in the byte orders the tag formats use: the one reader and writer of each
// width that every tag handler calls.
#pragma once

#include <cstddef>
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

inline uint64_t readBe64(const uint8_t *p)
{
    return uint64_t(readBe32(p)) << 32 | readBe32(p + 4);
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

// Writers into bytes already there (a size field patched once its object is built). They are
// constexpr so that constant tables such as GUIDs can be built with them.
constexpr void storeBe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (24 - 8 * i));
}

constexpr void storeBe64(uint8_t *p, uint64_t v)
{
    storeBe32(p, uint32_t(v >> 32));
    storeBe32(p + 4, uint32_t(v));
}

// The writer of readSynchsafe32: v must be below 2^28.
constexpr void storeSynchsafe32(uint8_t *p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t((v >> (21 - 7 * i)) & 0x7F);
}

constexpr void storeLe16(uint8_t *p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

constexpr void storeLe32(uint8_t *p, uint32_t v)
{
    storeLe16(p, v);
    storeLe16(p + 2, v >> 16);
}

constexpr void storeLe64(uint8_t *p, uint64_t v)
{
    storeLe32(p, uint32_t(v));
    storeLe32(p + 4, uint32_t(v >> 32));
}

inline void appendBytes(std::vector<uint8_t> &out, const void *bytes, size_t n)
{
    const uint8_t *p = static_cast<const uint8_t *>(bytes);
    out.insert(out.end(), p, p + n);
}

// Appends the n bytes a store function above writes.
template <size_t n, typename Value>
void appendStored(std::vector<uint8_t> &out, Value v, void (*store)(uint8_t *, Value))
{
    uint8_t bytes[n] = {};
    store(bytes, v);
    appendBytes(out, bytes, n);
}

inline void appendBe32(std::vector<uint8_t> &out, uint32_t v)
{
    appendStored<4>(out, v, storeBe32);
}

inline void appendLe16(std::vector<uint8_t> &out, uint32_t v)
{
    appendStored<2>(out, v, storeLe16);
}

inline void appendLe32(std::vector<uint8_t> &out, uint32_t v)
{
    appendStored<4>(out, v, storeLe32);
}

inline void appendLe64(std::vector<uint8_t> &out, uint64_t v)
{
    appendStored<8>(out, v, storeLe64);
}
