// MD5 (RFC 1321) as lower-case hex: stems of thumbnail names and task identifiers, never security.
#pragma once

#include <cstdint>
#include <string>

class CMd5 {
public:
    void compute(const std::string &bytes);
    std::string hexDigest() const;

    // Convenience: the hex digest of the bytes.
    static std::string hexOf(const std::string &bytes);

private:
    void reset();
    void update(const uint8_t *input, size_t length);
    void transform(const uint8_t block[64]);
    void finalize();

    bool m_finalized = false;
    uint8_t m_buffer[64] = { 0 };
    uint32_t m_count[2] = { 0, 0 };
    uint32_t m_state[4] = { 0, 0, 0, 0 };
    uint8_t m_digest[16] = { 0 };
};
