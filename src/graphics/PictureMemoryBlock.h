#pragma once
// A byte block reserved once and lent to one picture at a time, so pictures can be
// decoded (also on the preloader threads) without heap traffic per picture.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

class TPictureMemoryBlock {
public:
    TPictureMemoryBlock() = default;
    TPictureMemoryBlock(const TPictureMemoryBlock&) = delete;
    TPictureMemoryBlock& operator=(const TPictureMemoryBlock&) = delete;

    // Replaces the block by one of the given size; false (and no block) when the memory
    // cannot be had. The bytes are not cleared: the pages are only touched when used.
    bool Reserve(size_t bytes)
    {
        Free();
        if (bytes == 0)
            return false;
        m_Data.reset(new (std::nothrow) uint8_t[bytes]);
        m_Size = m_Data ? bytes : 0;
        return m_Data != nullptr;
    }
    void Free()
    {
        m_Data.reset();
        m_Size = 0;
    }

    uint8_t* GetData() const { return m_Data.get(); }
    size_t GetSize() const { return m_Size; }
    bool IsReserved() const { return m_Data != nullptr; }

private:
    std::unique_ptr<uint8_t[]> m_Data;
    size_t m_Size = 0;
};
