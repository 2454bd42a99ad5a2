#pragma once
// PNG through libpng, reading and writing. Every colour type and depth is read as 8-bit
// RGB or RGBA (libpng expands palettes and low-bit grey, strips 16-bit samples and
// de-interlaces). The writer stores screenshots and thumbnails, as a palette PNG when
// the picture has few colours.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "graphics/PictureFormat.h"

struct TPngReadState;

class TPicturePNG : public TPictureFormat {
public:
    TPicturePNG();
    ~TPicturePNG() override;
    bool ReadHeader(TPictureStream& file, int& width, int& height) override;
    bool ReadPixels(TPictureStream& file, TPictureMEM& picture) override;
    bool Finish() override;
    bool HasAlpha() const override;

    int GetColourType() const { return m_ColourType; }

    // Encodes the picture's pixels as a PNG file image.
    static bool Encode(const TPictureMEM& picture, std::vector<uint8_t>& out);
    // Writes the picture as a PNG file: written beside the target and renamed over it.
    static bool Write(const std::string& fileName, const TPictureMEM& picture);

private:
    std::unique_ptr<TPngReadState> m_State;
    int m_ColourType = -1;
    int m_Passes = 1;
    int m_Channels = 0;
    size_t m_RowBytes = 0;
};

// The text chunks the writer puts into every PNG.
constexpr const char* kPngTitle = "Quistralen";
constexpr const char* kPngAuthor = "Quistralen Team";
constexpr const char* kPngDescription = "https://qzplayer.invalid/";
