#pragma once
// Shared body of the picture fuzzers: decode the input as one format, as the preloader
// threads do (into a 16 MB block) and as kept pixels are (on the heap, held to the
// picture buffer's size), plain and colour-keyed.

#include <cstddef>
#include <cstdint>
#include <string>

#include "graphics/PictureFormat.h"
#include "graphics/PictureMEM.h"
#include "platform/Log.h"

inline void FuzzDecode(const uint8_t* data, size_t size, const char* extension,
    TPictureMemoryBlock* block)
{
    TPictureMEM picture;
    picture.SetMemoryBlock(block);
    if (size & 1)
        picture.SetTransparency(eTransparencyColorKey, 0x00ff00);
    TPictureStream stream(std::span<const uint8_t>(data, size), "fuzz");
    if (size & 2)
        stream.SetEncipheredPngHeader("fuzz", [](uint8_t* bytes, size_t count, const std::string& key) {
            for (size_t i = 0; i < count; ++i)
                bytes[i] ^= uint8_t(key[i % key.size()]);
        });
    if (DecodePicture(stream, extension, picture)) {
        // Touch every pixel the decoder claims to have written.
        volatile uint8_t sink = 0;
        for (int y = 0; y < picture.GetPixelHeight() && picture.GetRowSize() > 0; ++y)
            sink = sink ^ picture.GetRow(y)[picture.GetRowSize() - 1];
    }
}

inline int FuzzPicture(const uint8_t* data, size_t size, const char* extension)
{
    static TPictureMemoryBlock block;
    static bool ready = [] {
        SetLogToStderr(false);
        return block.Reserve(16384 * 1024);
    }();
    if (!ready)
        return 0;
    FuzzDecode(data, size, extension, &block);
    FuzzDecode(data, size, extension, nullptr);
    return 0;
}
