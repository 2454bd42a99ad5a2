#pragma once
// Orders float keys that lie one stride apart without moving them: the ranks list the
// keys' offsets (in floats from the first key) in ascending key order. The ranks are
// kept between calls, and a sort whose previous order still holds costs one walk.

#include <cstdint>
#include <vector>

class TFloatRadixSorter {
public:
    TFloatRadixSorter() = default;
    TFloatRadixSorter(const TFloatRadixSorter&) = delete;
    TFloatRadixSorter& operator=(const TFloatRadixSorter&) = delete;

    void Release();
    // Ranks back to storage order for n keys (at most the capacity).
    void ResetRanks(int n);
    // New buffers for a capacity and stride, unless all three values are the current ones.
    void Resize(int capacity, int n, int stride);
    // Makes the buffers fit; true when the ranks were reset to storage order.
    bool Prepare(int capacity, int n, int stride);
    // Sorts the first n keys into the ranks; false (logged) when n exceeds the capacity.
    bool Sort(const float* keys, int n);

    const uint32_t* GetRanks() const { return m_Ranks.data(); }
    int GetCapacity() const { return m_Capacity; }
    int GetCount() const { return m_Count; }
    int GetStride() const { return m_Stride; }
    // Radix passes the last sort ran (0 when the order already held).
    int GetLastPassCount() const { return m_LastPasses; }

private:
    void SwapRanks() { m_Ranks.swap(m_SecondRanks); }

    int m_Capacity = 0;
    int m_Count = 0;
    int m_Stride = 0;
    std::vector<uint32_t> m_Ranks;
    std::vector<uint32_t> m_SecondRanks;
    uint32_t m_Histogram[4][256] = {};
    uint32_t m_Offsets[256] = {};
    int m_LastPasses = 0;
};
