/*
 * Manages one malloc block with a length and a capacity, and compresses, inflates or XORs its
 * content in place. Appends reach Grow through EnsureRoom and keep the content, while Reserve,
 * Clear and Allocate go through Replace when the block is too small, which discards it. Compress
 * and Deompress build their result in a second block and swap it in only on success. Most
 * operations report failure as false rather than throwing.
 */
#include "data/MemoryBuffer.h"

#include <zlib.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "data/Md5.h"
#include "platform/Log.h"

void XorWithPasswordKey(void* data, size_t size, std::string_view password, size_t keyOffset)
{
    if (password.empty() || size == 0)
        return;
    // The key is derived anew on each call and never kept.
    std::string hex = Md5HexDigestOfString(password);
    uint8_t key[32];
    // Folding the offset in here lets the loops below index the key from zero: with keyOffset 5,
    // key[0] is hex[5] and key[11] wraps to hex[0]. Data handled in pieces matches a single run if
    // each call passes its piece's start position.
    for (size_t i = 0; i < 32; ++i)
        key[i] = uint8_t(hex[(keyOffset + i) & 15]);
    uint8_t* p = static_cast<uint8_t*>(data);
    size_t i = 0;
    // Whole 16-byte steps as two words; the key is repeated so any offset lines up.
    uint64_t k0, k1;
    std::memcpy(&k0, key, 8);
    std::memcpy(&k1, key + 8, 8);
    for (; i + 16 <= size; i += 16) {
        uint64_t w0, w1;
        // memcpy allows an unaligned p, and since key and data are loaded alike, the host's byte
        // order does not matter.
        std::memcpy(&w0, p + i, 8);
        std::memcpy(&w1, p + i + 8, 8);
        w0 ^= k0;
        w1 ^= k1;
        std::memcpy(p + i, &w0, 8);
        std::memcpy(p + i + 8, &w1, 8);
    }
    // i is a multiple of 16 here, so the tail carries on from key[0].
    for (; i < size; ++i)
        p[i] ^= key[i & 15];
    std::memset(key, 0, sizeof key);
}

// The source is left without a block, so only one object ever frees it.
TMemoryBuffer::TMemoryBuffer(TMemoryBuffer&& other) noexcept
    : m_Data(std::exchange(other.m_Data, nullptr))
    , m_Length(std::exchange(other.m_Length, 0))
    , m_Capacity(std::exchange(other.m_Capacity, 0))
{
}

TMemoryBuffer& TMemoryBuffer::operator=(TMemoryBuffer&& other) noexcept
{
    // Without this test, moving a buffer onto itself would free its own content.
    if (this != &other) {
        Free();
        m_Data = std::exchange(other.m_Data, nullptr);
        m_Length = std::exchange(other.m_Length, 0);
        m_Capacity = std::exchange(other.m_Capacity, 0);
    }
    return *this;
}

void TMemoryBuffer::Free()
{
    std::free(m_Data);
    m_Data = nullptr;
    m_Length = 0;
    m_Capacity = 0;
}

// m_Capacity keeps its old value, so a capacity test must also check m_Data, as Reserve, Grow and
// GetCapacity do.
void TMemoryBuffer::FreeData()
{
    std::free(m_Data);
    m_Data = nullptr;
    m_Length = 0;
}

// The old block goes before the new one is taken, so the two never coexist, but a failure leaves
// the buffer empty. A capacity of 0 still takes one byte, because malloc(0) may return null and
// would look like a failure.
bool TMemoryBuffer::Replace(int capacity)
{
    FreeData();
    m_Capacity = 0;
    // malloc rather than new: running out of memory is a logged failure, not a throw.
    m_Data = static_cast<uint8_t*>(std::malloc(capacity > 0 ? size_t(capacity) : 1));
    if (!m_Data) {
        LogError("Out of memory: a buffer of %d bytes could not be taken", capacity);
        return false;
    }
    m_Capacity = capacity;
    return true;
}

// When the present block is large enough, content and length stay as they are; Clear is the call
// that also resets the length.
bool TMemoryBuffer::Reserve(int n)
{
    if (n < 0)
        return false;
    if (m_Data && m_Capacity >= n)
        return true;
    return Replace(n);
}

bool TMemoryBuffer::Clear(int n)
{
    bool ok = Reserve(n);
    m_Length = 0;
    return ok;
}

bool TMemoryBuffer::Grow(int n)
{
    if (n < 0)
        return false;
    if (m_Data && m_Capacity >= n)
        return true;
    // Taken before the old block is freed, so a failure leaves the content intact.
    uint8_t* block = static_cast<uint8_t*>(std::malloc(n > 0 ? size_t(n) : 1));
    if (!block) {
        LogError("Out of memory: a buffer of %d bytes could not be taken", n);
        return false;
    }
    if (m_Data && m_Length > 0)
        std::memcpy(block, m_Data, size_t(m_Length));
    std::free(m_Data);
    m_Data = block;
    m_Capacity = n;
    if (m_Length > n)
        m_Length = n;
    return true;
}

bool TMemoryBuffer::EnsureRoom(int extra)
{
    if (extra < 0)
        return false;
    // Summed in 64 bits, since length plus extra can pass INT_MAX.
    if (m_Data && int64_t(m_Length) + extra <= m_Capacity)
        return true;
    // Grows by kGrowStep or by extra, whichever is larger: a full 100-byte buffer given 10 more
    // bytes goes to 4194404. Close to INT_MAX the spare room is dropped and only the exact need is
    // tried.
    int64_t wanted = int64_t(m_Length) + (extra > kGrowStep ? extra : kGrowStep);
    if (wanted > INT_MAX)
        wanted = int64_t(m_Length) + extra;
    if (wanted > INT_MAX) {
        LogError("A buffer of %d bytes cannot grow by %d bytes", m_Length, extra);
        return false;
    }
    return Grow(int(wanted));
}

bool TMemoryBuffer::Append(const void* bytes, int n)
{
    // Appending nothing succeeds without touching the block, so bytes may then be null; a negative
    // count fails.
    if (n <= 0)
        return n == 0;
    if (!EnsureRoom(n))
        return false;
    std::memcpy(m_Data + m_Length, bytes, size_t(n));
    m_Length += n;
    return true;
}

bool TMemoryBuffer::Assign(const TMemoryBuffer& other)
{
    // Clear would reset the length before the copy, so assigning a buffer to itself has to stop
    // here.
    if (this == &other)
        return true;
    if (!Clear(other.m_Length))
        return false;
    return Append(other.m_Data, other.m_Length);
}

TMemoryBuffer& TMemoryBuffer::operator<<(uint8_t value)
{
    Append(&value, 1);
    return *this;
}

TMemoryBuffer& TMemoryBuffer::operator<<(uint32_t value)
{
    // Shifts fix the order on any host: 0x01020304 is stored as 01 02 03 04.
    uint8_t bytes[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    Append(bytes, 4);
    return *this;
}

TMemoryBuffer& TMemoryBuffer::operator<<(std::string_view text)
{
    // Checked before the cast to int, which could not hold a larger size.
    if (text.size() > size_t(INT_MAX))
        LogError("A text of %zu bytes does not fit in a buffer", text.size());
    else
        Append(text.data(), int(text.size()));
    return *this;
}

bool TMemoryBuffer::Compress()
{
    uLong sourceLength = uLong(m_Length);
    // compress2 is certain to fit only with compressBound bytes of room; taking the larger of the
    // two estimates keeps that guarantee.
    uLong bound = compressBound(sourceLength);
    uLong classic = uLong(double(sourceLength) * 1.001) + 12;
    uLong destLength = bound > classic ? bound : classic;
    if (destLength > uLong(INT_MAX)) {
        LogError("TMemoryBuffer::Compress failed (srclen: %d, destlen: %d)", m_Length, 0);
        return false;
    }
    uint8_t* block = static_cast<uint8_t*>(std::malloc(size_t(destLength)));
    if (!block) {
        LogError("TMemoryBuffer::Compress failed (srclen: %d, destlen: %d)", m_Length, 0);
        return false;
    }
    // Gives zlib a valid pointer when there is no block; the length is then 0, so the byte is not
    // read.
    static const Bytef kNothing = 0;
    int rc = compress2(block, &destLength, m_Data ? m_Data : &kNothing, sourceLength, Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) {
        LogError("TMemoryBuffer::Compress failed (srclen: %d, destlen: %d)", m_Length, int(destLength));
        std::free(block);
        return false;
    }
    // compress2 has overwritten destLength with the compressed size, so the block's size is worked
    // out again.
    int capacity = int(bound > classic ? bound : classic);
    std::free(m_Data);
    m_Data = block;
    m_Capacity = capacity;
    m_Length = int(destLength);
    return true;
}

bool TMemoryBuffer::Deompress(int uncompressedSize)
{
    // Refused before malloc, so an absurd size costs no memory.
    if (uncompressedSize < 0 || uncompressedSize > kMaxUncompressedSize) {
        LogError("TMemoryBuffer::Deompress failed (srclen: %d, destlen: %d)", m_Length, uncompressedSize);
        return false;
    }
    uint8_t* block = static_cast<uint8_t*>(std::malloc(uncompressedSize > 0 ? size_t(uncompressedSize) : 1));
    if (!block) {
        LogError("TMemoryBuffer::Deompress failed (srclen: %d, destlen: %d)", m_Length, uncompressedSize);
        return false;
    }
    static const Bytef kNothing = 0;
    uLongf destLength = uLongf(uncompressedSize);
    // uncompressedSize is an upper limit: a stream that inflates to 300 bytes in a block of 1000
    // succeeds with length 300 and capacity 1000, while one needing more than 1000 fails.
    int rc = uncompress(block, &destLength, m_Data ? m_Data : &kNothing, uLong(m_Length));
    if (rc != Z_OK) {
        LogError("TMemoryBuffer::Deompress failed (srclen: %d, destlen: %d)", m_Length, uncompressedSize);
        std::free(block);
        return false;
    }
    std::free(m_Data);
    m_Data = block;
    m_Capacity = uncompressedSize;
    m_Length = int(destLength);
    return true;
}

bool TMemoryBuffer::Xor(std::string_view password)
{
    // Having no block counts as success, as there is nothing to change.
    if (m_Data)
        XorWithPasswordKey(m_Data, size_t(m_Length), password);
    return true;
}

uint8_t* TMemoryBuffer::GetData()
{
    if (!m_Data)
        LogError("Accessing buffer of memory file but buffer does not exist");
    return m_Data;
}

const uint8_t* TMemoryBuffer::GetData() const
{
    if (!m_Data)
        LogError("Accessing buffer of memory file but buffer does not exist");
    return m_Data;
}

bool TMemoryBuffer::SetLength(int n)
{
    // Without a block GetCapacity is 0, so only a length of 0 is accepted. Raising the length does
    // not initialise the bytes it takes in.
    if (n < 0 || n > GetCapacity())
        return false;
    m_Length = n;
    return true;
}

bool TMemoryBuffer::Allocate(int n)
{
    // This comes before the size limit, so a block that is already large enough is reused even for
    // n above kMaxMemoryFileSize.
    if (n >= 0 && m_Data && m_Capacity >= n) {
        // The block is reused; the length follows the new content, so no bytes of the
        // previous content remain visible.
        m_Length = n;
        return true;
    }
    FreeData();
    m_Capacity = 0;
    if (n < 0 || n > kMaxMemoryFileSize)
        return false;
    if (!Replace(n))
        return false;
    // Replace leaves the length at 0, so it is set only once the block exists.
    m_Length = n;
    return true;
}
