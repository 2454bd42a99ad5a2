#pragma once
// JPEG through libjpeg. Library errors end the decode with false (never the process);
// grey pictures come out as RGB; CMYK pictures are refused.

#include "graphics/PictureFormat.h"

class TPictureJPG : public TPictureFormat {
public:
    TPictureJPG() : TPictureFormat(ePictureFormatJPEG) {}
    bool ReadHeader(TPictureStream& file, int& width, int& height) override;
    bool ReadPixels(TPictureStream& file, TPictureMEM& picture) override;
};
