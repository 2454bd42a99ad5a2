/*
 * Sorts float keys through their bit patterns, one byte per pass from the lowest to the one with
 * the sign, and moves ranks instead of keys. Each pass reads one rank buffer, writes the other and
 * swaps the two, so the result is always in the first. Prepare or Resize must make room
 * beforehand, since Sort refuses to grow the buffers. Sort starts from the ranks the previous call
 * left, which is what makes an unchanged order cheap.
 */
#include "graphics/FloatRadixSorter.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Log.h"

namespace {

inline uint32_t Bits(float key) { return std::bit_cast<uint32_t>(key); }

} // namespace

void TFloatRadixSorter::Release()
{
    m_Ranks = {};
    m_SecondRanks = {};
    m_Capacity = 0;
    m_Count = 0;
}

void TFloatRadixSorter::ResetRanks(int n)
{
    if (m_Capacity <= 0 || m_Ranks.empty())
        return;
    m_Count = std::clamp(n, 0, m_Capacity);
    // With a stride of 4, three keys get the ranks 0, 4 and 8, so a rank indexes the key array
    // directly.
    for (int i = 0; i < m_Count; ++i)
        m_Ranks[size_t(i)] = uint32_t(i) * uint32_t(m_Stride);
}

void TFloatRadixSorter::Resize(int capacity, int n, int stride)
{
    if (capacity == m_Capacity && n == m_Count && stride == m_Stride)
        return;
    if (capacity <= 0 || stride <= 0) {
        LogError("Depth sort buffers of %d keys %d floats apart refused", capacity, stride);
        Release();
        return;
    }
    m_Ranks.assign(size_t(capacity), 0);
    m_SecondRanks.assign(size_t(capacity), 0);
    m_Capacity = capacity;
    m_Stride = stride;
    ResetRanks(n);
}

bool TFloatRadixSorter::Prepare(int capacity, int n, int stride)
{
    if (capacity <= 0)
        return false;
    if (m_Capacity >= capacity && stride == m_Stride) {
        // With the same count the ranks keep their last order, which the next sort may find still
        // valid.
        if (n == m_Count)
            return false;
        ResetRanks(n);
        return true;
    }
    // A changed stride alone keeps the present capacity, so the buffers never shrink here.
    Resize(m_Capacity >= capacity ? m_Capacity : capacity, n, stride);
    return true;
}

bool TFloatRadixSorter::Sort(const float* keys, int n)
{
    m_LastPasses = 0;
    if (n > m_Capacity) {
        LogError("Depth sort of %d keys refused: room for %d", n, m_Capacity);
        return false;
    }
    if (n < 2 || keys == nullptr)
        return true;
    if (n != m_Count)
        ResetRanks(n);

    std::memset(m_Histogram, 0, sizeof m_Histogram);
    const uint32_t* ranks = m_Ranks.data();
    bool ordered = true;
    float previous = keys[ranks[0]];
    const size_t stride = size_t(m_Stride);
    for (int i = 0; i < n; ++i) {
        // The order check ends at the first descending pair, but the walk goes on because the
        // passes need complete histograms.
        if (ordered && i > 0) {
            const float current = keys[ranks[i]];
            if (current < previous)
                ordered = false;
            previous = current;
        }
        const uint32_t bits = Bits(keys[size_t(i) * stride]);
        ++m_Histogram[0][bits & 0xFF];
        ++m_Histogram[1][(bits >> 8) & 0xFF];
        ++m_Histogram[2][(bits >> 16) & 0xFF];
        ++m_Histogram[3][bits >> 24];
    }
    if (ordered)
        return true;

    uint32_t negatives = 0;
    for (int k = 128; k < 256; ++k)
        negatives += m_Histogram[3][k];

    const uint32_t count = uint32_t(n);
    const uint32_t first = Bits(keys[0]);
    for (int byte = 0; byte < 3; ++byte) {
        const uint32_t* row = m_Histogram[byte];
        const int shift = byte * 8;
        if (row[(first >> shift) & 0xFF] == count)
            continue; // every key shares this byte
        m_Offsets[0] = 0;
        for (int k = 1; k < 256; ++k)
            m_Offsets[k] = m_Offsets[k - 1] + row[k - 1];
        const uint32_t* from = m_Ranks.data();
        uint32_t* to = m_SecondRanks.data();
        // Walking the ranks in their present order keeps the pass stable, so the order made by
        // lower bytes survives.
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t rank = from[i];
            to[m_Offsets[(Bits(keys[rank]) >> shift) & 0xFF]++] = rank;
        }
        SwapRanks();
        ++m_LastPasses;
    }

    // The top byte holds the sign: negative keys go first, in reversed order, since a
    // larger bit pattern is a smaller negative float.
    const uint32_t* row = m_Histogram[3];
    const uint32_t top = first >> 24;
    if (row[top] == count) {
        if (top >= 128) {
            std::reverse_copy(m_Ranks.begin(), m_Ranks.begin() + n, m_SecondRanks.begin());
            SwapRanks();
            ++m_LastPasses;
        }
        return true;
    }
    // Positive buckets start behind the negatives and fill upwards; negative buckets run from 255
    // down to 128 and fill from their ends. For the keys -1, -2 and 3 the top bytes are 191, 192
    // and 64: bucket 192 ends at 1, bucket 191 ends at 2 and bucket 64 starts at 2, giving -2, -1,
    // 3.
    m_Offsets[0] = negatives;
    for (int k = 1; k < 128; ++k)
        m_Offsets[k] = m_Offsets[k - 1] + row[k - 1];
    m_Offsets[255] = 0;
    for (int k = 254; k >= 128; --k)
        m_Offsets[k] = m_Offsets[k + 1] + row[k + 1];
    for (int k = 128; k < 256; ++k)
        m_Offsets[k] += row[k];
    const uint32_t* from = m_Ranks.data();
    uint32_t* to = m_SecondRanks.data();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t rank = from[i];
        const uint32_t t = Bits(keys[rank]) >> 24;
        if (t < 128)
            to[m_Offsets[t]++] = rank;
        else
            to[--m_Offsets[t]] = rank;
    }
    SwapRanks();
    ++m_LastPasses;
    return true;
}
