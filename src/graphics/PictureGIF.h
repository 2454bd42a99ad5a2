#pragma once
// Our own GIF decoder: the first image of the file, LZW with up to 12-bit codes,
// interlaced or not. Extensions (transparency index, frames, comments) are skipped;
// only the sprite's colour key makes GIF pixels transparent.

#include <cstdint>

#include "graphics/PictureFormat.h"

class TPictureGIF : public TPictureFormat {
public:
    TPictureGIF() : TPictureFormat(ePictureFormatGIF) {}
    bool ReadHeader(TPictureStream& file, int& width, int& height) override;
    bool ReadPixels(TPictureStream& file, TPictureMEM& picture) override;

private:
    bool ReadColourTable(TPictureStream& file, int packed);
    bool SkipExtension(TPictureStream& file);
    // Next code of the current size; false at the end of the data.
    bool ReadCode(TPictureStream& file, int& code);

    // LZW state
    int m_CodeSize = 0;
    int m_ClearCode = 0;
    int m_EndCode = 0;
    int m_FirstFree = 0;
    int m_NextCode = 0;
    int m_Limit = 0;
    // bit reader
    int m_BitCount = 0;
    uint32_t m_Bits = 0;
    int m_BlockLeft = 0;
    bool m_DataEnded = false;

    int m_Width = 0;
    int m_Height = 0;
    bool m_Interlaced = false;
    int m_MinCodeSize = 0;
    int m_Palette[256] = {};
};
