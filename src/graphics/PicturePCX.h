#pragma once
// Our own PCX decoder: 8-bit palette files and 24-bit three-plane files, run-length coded.

#include <cstdint>

#include "graphics/PictureFormat.h"

class TPicturePCX : public TPictureFormat {
public:
    TPicturePCX() : TPictureFormat(ePictureFormatPCX) {}
    bool ReadHeader(TPictureStream& file, int& width, int& height) override;
    bool ReadPixels(TPictureStream& file, TPictureMEM& picture) override;

private:
    uint8_t m_Header[128] = {};
    bool m_HasPalette = false;
    int m_BytesPerLine = 0;
    int m_Palette[256] = {};
};
