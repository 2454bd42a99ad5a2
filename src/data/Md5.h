#pragma once
// MD5 (RFC 1321). Used only to derive the XOR cipher's key stream from a password,
// so its output has to match the digests the game tools compute, byte for byte.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class TMd5 {
public:
    TMd5();
    void Update(const void* data, size_t size);
    std::array<uint8_t, 16> Finish();

private:
    void Transform(const uint8_t block[64]);

    uint32_t m_State[4];
    uint64_t m_Bytes = 0;
    uint8_t m_Pending[64];
};

std::array<uint8_t, 16> Md5Digest(const void* data, size_t size);
// 32 lower-case hexadecimal characters.
std::string Md5HexDigest(const void* data, int count);
std::string Md5HexDigestOfString(std::string_view text);
