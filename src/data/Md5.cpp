/*
 * Computes MD5 digests, piece by piece through TMd5 or in one call through the free functions.
 * Update passes whole 64-byte blocks to Transform, which mixes them into the four words of
 * m_State, and holds any remainder in m_Pending. m_Bytes counts all input, and its value mod 64 is
 * also the fill of m_Pending, so the two must change together. Finish pads through Update and so
 * alters the state: call it once, last.
 */
#include "data/Md5.h"

#include <cstring>

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr int kShift[64] = {
    7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
    5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20, 5, 9, 14, 20,
    4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
    6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21,
};

// n must stay within 1 to 31, since shifting a 32-bit value by 32 is undefined; kShift holds 4 to
// 23.
inline uint32_t RotateLeft(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

} // namespace

TMd5::TMd5()
    : m_State{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476}
{
}

void TMd5::Transform(const uint8_t block[64])
{
    // Words are built byte by byte, least significant first, so neither the host's byte order nor
    // the block's alignment matters.
    uint32_t m[16];
    for (int i = 0; i < 16; ++i)
        m[i] = uint32_t(block[i * 4]) | uint32_t(block[i * 4 + 1]) << 8 | uint32_t(block[i * 4 + 2]) << 16
            | uint32_t(block[i * 4 + 3]) << 24;
    uint32_t a = m_State[0], b = m_State[1], c = m_State[2], d = m_State[3];
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        // The old d is saved before the words shift along; b is computed while a still holds its
        // old value.
        uint32_t next = d;
        d = c;
        c = b;
        b = b + RotateLeft(a + f + kSine[i] + m[g], kShift[i]);
        a = next;
    }
    m_State[0] += a;
    m_State[1] += b;
    m_State[2] += c;
    m_State[3] += d;
}

void TMd5::Update(const void* data, size_t size)
{
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // Taken before m_Bytes grows, or it would no longer describe what m_Pending holds.
    size_t used = size_t(m_Bytes & 63);
    m_Bytes += size;
    if (used > 0) {
        size_t take = 64 - used < size ? 64 - used : size;
        std::memcpy(m_Pending + used, p, take);
        p += take;
        size -= take;
        if (used + take < 64)
            return;
        Transform(m_Pending);
    }
    for (; size >= 64; size -= 64, p += 64)
        Transform(p);
    if (size > 0)
        std::memcpy(m_Pending, p, size);
}

std::array<uint8_t, 16> TMd5::Finish()
{
    // Captured before padding, because Update counts the padding bytes too.
    uint64_t bits = m_Bytes * 8;
    static const uint8_t kPadding[64] = {0x80};
    size_t used = size_t(m_Bytes & 63);
    // Pads to 56 mod 64, leaving 8 bytes for the length: 3 used bytes take 53, while 60 take 60
    // and run into another block. At least one byte is added.
    Update(kPadding, used < 56 ? 56 - used : 120 - used);
    uint8_t length[8];
    for (int i = 0; i < 8; ++i)
        length[i] = uint8_t(bits >> (8 * i));
    // Completes the last block, so Transform runs and nothing stays pending.
    Update(length, 8);
    std::array<uint8_t, 16> out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i * 4 + j] = uint8_t(m_State[i] >> (8 * j));
    return out;
}

std::array<uint8_t, 16> Md5Digest(const void* data, size_t size)
{
    TMd5 md5;
    md5.Update(data, size);
    return md5.Finish();
}

std::string Md5HexDigest(const void* data, int count)
{
    static const char kHex[] = "0123456789abcdef";
    // A negative count is hashed as empty input.
    std::array<uint8_t, 16> digest = Md5Digest(data, count > 0 ? size_t(count) : 0);
    std::string out(32, '0');
    for (int i = 0; i < 16; ++i) {
        out[i * 2] = kHex[digest[i] >> 4];
        out[i * 2 + 1] = kHex[digest[i] & 15];
    }
    return out;
}

std::string Md5HexDigestOfString(std::string_view text)
{
    return Md5HexDigest(text.data(), int(text.size()));
}
