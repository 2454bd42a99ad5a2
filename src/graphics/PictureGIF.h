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

    int m_Width = 0;
    int m_Height = 0;
    bool m_Interlaced = false;
    int m_MinCodeSize = 0;
    int m_Palette[256] = {};
};
