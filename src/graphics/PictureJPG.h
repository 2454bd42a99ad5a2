#pragma once
// JPEG through libjpeg. Library errors end the decode with false (never the process);
// grey pictures come out as RGB; CMYK pictures are refused.

#include <memory>

#include "graphics/PictureFormat.h"

class TPictureJPG : public TPictureFormat {
public:
    struct TState;

    TPictureJPG();
    ~TPictureJPG() override;
    // The header is read once: the decompressor stays for the pixels that follow.
    bool ReadHeader(TPictureStream& file, int& width, int& height) override;
    bool ReadPixels(TPictureStream& file, TPictureMEM& picture) override;
    bool Finish() override;

private:
    std::unique_ptr<TState> m_State;
};
