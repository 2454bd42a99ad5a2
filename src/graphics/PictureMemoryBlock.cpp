#include "graphics/PictureMemoryBlock.h"

#include <new>

#include "platform/Log.h"

TPictureMemoryBlock::TPictureMemoryBlock(size_t bytes)
{
    // Left uninitialised: pages are only touched by the pictures that use them.
    m_Data.reset(new (std::nothrow) uint8_t[bytes == 0 ? 1 : bytes]);
    if (m_Data)
        m_Size = bytes;
    else
        LogError("Could not reserve a picture memory block of %zu KB", bytes / 1024);
}
