#pragma once
// A byte block reserved once and lent to one picture at a time, so pictures can be
// decoded without heap traffic (the main thread's picture buffer, each preloader's block).

#include <cstddef>
#include <cstdint>
#include <memory>

class TPictureMemoryBlock {
public:
    // An allocation failure leaves an empty block (size 0), which refuses every picture.
    explicit TPictureMemoryBlock(size_t bytes);
    TPictureMemoryBlock(const TPictureMemoryBlock&) = delete;
    TPictureMemoryBlock& operator=(const TPictureMemoryBlock&) = delete;

    uint8_t* GetData() { return m_Data.get(); }
    size_t GetSize() const { return m_Size; }

private:
    std::unique_ptr<uint8_t[]> m_Data;
    size_t m_Size = 0;
};
