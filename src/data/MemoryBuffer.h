#pragma once
// A growable byte block with zlib compression, big-endian appends and the game
// files' XOR cipher. Lengths are ints, as in the files that store them; every size
// from a file is checked before it reaches a buffer.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// XORs `size` bytes with the key stream of `password`: the first 16 characters of
// the password's MD5 digest in lower-case hex, byte i taking key character
// (keyOffset + i) mod 16. An empty password changes nothing.
void XorWithPasswordKey(void* data, size_t size, std::string_view password, size_t keyOffset = 0);

class TMemoryBuffer {
public:
    // Appends grow the block by this much so that many small appends copy rarely.
    static constexpr int kGrowStep = 4 * 1024 * 1024;
    // Memory files (sounds played from memory, entries loaded whole) stay below 15 MiB.
    static constexpr int kMaxMemoryFileSize = 15 * 1024 * 1024 - 1;
    // No decompressed block is larger than this, whatever a file claims.
    static constexpr int kMaxUncompressedSize = 1024 * 1024 * 1024;

    TMemoryBuffer() = default;
    ~TMemoryBuffer() { Free(); }
    TMemoryBuffer(const TMemoryBuffer&) = delete;
    TMemoryBuffer& operator=(const TMemoryBuffer&) = delete;
    TMemoryBuffer(TMemoryBuffer&& other) noexcept;
    TMemoryBuffer& operator=(TMemoryBuffer&& other) noexcept;

    // Frees the block; length and capacity 0.
    void Free();
    // Frees the block; length 0.
    void FreeData();
    void Release() { FreeData(); }

    // Keeps a block of at least n bytes, else discards the content and takes one of n.
    bool Reserve(int n);
    // Reserve(n) and length 0.
    bool Clear(int n = 0);
    // Makes the block at least n bytes, keeping the content.
    bool Grow(int n);
    bool Append(const void* bytes, int n);
    // Replaces the content with a copy of `other`'s.
    bool Assign(const TMemoryBuffer& other);

    TMemoryBuffer& operator<<(uint8_t value);
    TMemoryBuffer& operator<<(char value) { return *this << uint8_t(value); }
    // Four bytes, most significant first.
    TMemoryBuffer& operator<<(int32_t value) { return *this << uint32_t(value); }
    TMemoryBuffer& operator<<(uint32_t value);
    // The UTF-8 bytes, no terminator.
    TMemoryBuffer& operator<<(std::string_view text);
    TMemoryBuffer& operator<<(const std::string& text) { return *this << std::string_view(text); }
    TMemoryBuffer& operator<<(const char* text) { return *this << std::string_view(text ? text : ""); }

    // zlib stream of the content, in place. False (content kept) on failure.
    bool Compress();
    // Inflates the content in place into a block of the given size. False (content
    // kept) when the data is not a zlib stream or does not fit.
    bool Deompress(int uncompressedSize);
    bool Decompress(int uncompressedSize) { return Deompress(uncompressedSize); }
    // Enciphers or deciphers in place; the key stream starts at the first byte.
    bool Xor(std::string_view password);

    // The block; logs an error and gives null when there is none.
    uint8_t* GetData();
    const uint8_t* GetData() const;
    // The block or null, without a log line.
    uint8_t* Data() { return m_Data; }
    const uint8_t* Data() const { return m_Data; }
    int GetLength() const { return m_Length; }
    int GetCapacity() const { return m_Data ? m_Capacity : 0; }
    bool IsEmpty() const { return m_Length == 0; }
    // Length within the block's capacity.
    bool SetLength(int n);
    std::string_view View() const
    {
        return m_Data ? std::string_view(reinterpret_cast<const char*>(m_Data), size_t(m_Length)) : std::string_view();
    }

    // Prepares the buffer to be filled with n bytes read from a file: length n.
    // A block of at least n bytes is reused; otherwise it is freed and a new one is
    // taken, refused (false, buffer empty) for n above kMaxMemoryFileSize.
    bool Allocate(int n);

private:
    bool Replace(int capacity); // new empty block
    bool EnsureRoom(int extra);

    uint8_t* m_Data = nullptr;
    int m_Length = 0;
    int m_Capacity = 0;
};
