#pragma once
// A picture's decoded pixels: an RGB or RGBA buffer with its size and byte layout.
// It is also the sprite it was loaded for (path, transparency, scale), because the
// decoders need the colour key and the messages need the path.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Sprite.h"
#include "graphics/PictureMemoryBlock.h"

// The byte layout pictures take when they reserve a buffer. The drawing back end sets
// it once before any picture is decoded (OpenGL: RGB order, top row first); preloader
// threads only read it.
void SetPicturePixelFormat(bool rgbOrder, bool bottomUp);
void GetPicturePixelFormat(bool& rgbOrder, bool& bottomUp);

// Sides above this are refused, and so is any buffer above kMaxPictureBytes: sides of
// 100000 would overflow 32-bit sizes and no texture could hold such a picture anyway.
constexpr int kMaxPictureSide = 100000;
constexpr int64_t kMaxPictureBytes = int64_t(1) << 30;

// What a decode found in a file: its size, whether it has an alpha channel and the
// transparency mode the sprite resolves to. It stays beside the pixels until the sprite
// takes it on the thread that owns the sprite, so a preloader thread never writes
// sprite fields that the main thread reads.
struct TDecodedHeader {
    int width = 0;
    int height = 0;
    bool alpha = false;
    TTransparencyMode transparency = eTransparencyUndefined;
};

class TPictureMEM : public TSprite {
public:
    TPictureMEM();
    ~TPictureMEM();
    TPictureMEM(const TPictureMEM&) = delete;
    TPictureMEM& operator=(const TPictureMEM&) = delete;

    // The block is used by the next reservation; it is not owned.
    void SetMemoryBlock(TPictureMemoryBlock* block) { m_Block = block; }
    TPictureMemoryBlock* GetMemoryBlock() const { return m_Block; }

    // Reserves width x height (the sprite's size) with 3 or 4 bytes a pixel.
    bool ReserveBuffer(bool alpha);
    // The buffer of a decode: the size comes from the file, not the sprite. Without a
    // block it is held to the size the drawing object's picture buffer allows, so a
    // small file claiming a huge size cannot take the heap.
    bool ReserveDecodeBuffer(int width, int height, bool alpha);
    void FreeBuffer();
    // Shows external pixels without copying (screen captures); they are not owned.
    void AttachPixels(uint8_t* pixels, int width, int height, bool alpha, bool rgbOrder,
        bool bottomUp);

    bool HasPixels() const { return m_Pixels != nullptr; }
    uint8_t* GetPixels() const { return m_Pixels; }
    bool IsInBlock() const { return m_Pixels != nullptr && m_InBlock; }
    int GetPixelWidth() const { return m_Width; }
    int GetPixelHeight() const { return m_Height; }
    int GetBytesPerPixel() const { return m_BytesPerPixel; }
    int GetRowSize() const { return m_RowSize; }
    bool IsBottomUp() const { return m_BottomUp; }
    bool IsRgbOrder() const { return m_RgbOrder; }

    uint8_t* GetRow(int y) const
    {
        if (!m_Pixels || y < 0 || y >= m_Height)
            return nullptr;
        int stored = m_BottomUp ? m_Height - 1 - y : y;
        return m_Pixels + size_t(stored) * size_t(m_RowSize);
    }

    const uint8_t* ReadPixel(const uint8_t* p, uint8_t& red, uint8_t& green, uint8_t& blue,
        uint8_t& alpha) const
    {
        red = p[m_RgbOrder ? 0 : 2];
        green = p[1];
        blue = p[m_RgbOrder ? 2 : 0];
        if (m_BytesPerPixel == 4)
            alpha = p[3];
        return p + m_BytesPerPixel;
    }

    uint8_t* WritePixel(uint8_t* p, uint8_t red, uint8_t green, uint8_t blue,
        uint8_t alpha) const
    {
        if (!p)
            return nullptr;
        p[m_RgbOrder ? 0 : 2] = red;
        p[1] = green;
        p[m_RgbOrder ? 2 : 0] = blue;
        if (m_BytesPerPixel == 4)
            p[3] = alpha;
        return p + m_BytesPerPixel;
    }

    // 0xBBGGRR of the pixel, each channel scaled by factor when it is below 1.
    int GetPixelColour(int x, int y, double factor = 1.0) const;
    void MirrorRows();
    // One bit for every 4 x 4 block (its top-left pixel), 1 = transparent.
    bool BuildOpacityMask(int keyColour, int mode, std::vector<uint8_t>& mask,
        int& stride) const;
    // Cubic B-spline resize of source into this picture (3 bytes a pixel).
    bool ResizeImage(const TPictureMEM& source, int width, int height, bool bgr,
        bool bottomUp);

    // The header of the pixels being (or just) decoded; no longer valid once the
    // pixels are freed or replaced.
    void SetDecodedHeader(const TDecodedHeader& header)
    {
        m_Decoded = header;
        m_HasDecodedHeader = true;
    }
    const TDecodedHeader& GetDecodedHeader() const { return m_Decoded; }
    // Gives the sprite the decoded size, alpha flag and resolved mode, when the pixels
    // came from a decode.
    void ApplyDecodedHeader();

    // The path as messages show it.
    std::string GetPathText() const;

private:
    bool Reserve(int width, int height, bool alpha, int64_t heapLimit);

    TPictureMemoryBlock* m_Block = nullptr;
    uint8_t* m_Pixels = nullptr;
    bool m_Owned = false;
    bool m_InBlock = false;
    int m_Width = 0;
    int m_Height = 0;
    int m_BytesPerPixel = 0;
    int m_RowSize = 0;
    bool m_BottomUp = false;
    bool m_RgbOrder = true;
    TDecodedHeader m_Decoded;
    bool m_HasDecodedHeader = false;
};
