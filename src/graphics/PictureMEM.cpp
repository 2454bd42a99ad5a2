/*
 * Manages the pixel memory of a picture and the work done directly on it: mirroring, resizing,
 * reading colours and building the opacity mask. The pixels lie in one of three places: heap
 * memory the picture owns, a shared memory block, or memory attached by a caller; FreeBuffer
 * deletes only the first kind. Both reserve methods go through Reserve, which checks the size,
 * picks the place and copies the global pixel layout into the picture. From then on the picture's
 * own layout fields say how its rows and channels are read, so a buffer has to exist before the
 * pixel methods are of use.
 */
#include "graphics/PictureMEM.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#include "data/FileHelpers.h"
#include "graphics/GraphicsInterface.h"
#include "platform/Log.h"

namespace {

// Atomic because buffers are reserved on the preloader threads as well as on the main thread.
std::atomic<bool> g_RgbOrder { true };
std::atomic<bool> g_BottomUp { false };

// The cubic B-spline kernel.
double CubicWeight(double x)
{
    // Built from cubes cut off below zero. The weight is 4/6 at 0, 1/6 at 1 and -1, and 0 from 2
    // outwards, so four neighbouring samples cover it and their weights add up to 1.
    auto p3 = [](double t) { return t > 0.0 ? t * t * t : 0.0; };
    return (p3(x + 2.0) - 4.0 * p3(x + 1.0) + 6.0 * p3(x) - 4.0 * p3(x - 1.0)) / 6.0;
}

// Cuts off the fraction, so 254.9 gives 254. The bounds are tested first because converting a
// double outside the range of uint8_t is undefined.
uint8_t ClampChannel(double value)
{
    if (value <= 0.0)
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<uint8_t>(value);
}

// Decodes without a block may take as much as one into the drawing object's picture
// buffer would have.
int64_t HeapDecodeLimit()
{
    // Without a drawing object, or while its buffer is empty, the default buffer size serves as
    // the limit.
    TGraphicsInterface* graphics = GetGraphicsInterface();
    size_t bytes = graphics ? graphics->GetPictureBuffer().GetSize() : 0;
    return bytes > 0 ? int64_t(bytes) : int64_t(kDefaultPictureBufferKB) * 1024;
}

void LogBlockTooSmall(int64_t size, const std::string& path, int64_t blockBytes)
{
    // Both sizes are rounded down to whole KB, so a near miss can show equal numbers: 1048600
    // bytes against a block of 1048576 reads 1024 KB twice.
    LogError("Could not reserve memory (%lld KB) for image '%s'. Largest available memory "
             "block is %lld KB. Please increase the memory size in the project settings "
             "(fields GamePreloadedPicBufferSize/GamePicBufferSize for max. image size of a "
             "preloaded animation or any other image respectively).",
        static_cast<long long>(size / 1024), path.c_str(),
        static_cast<long long>(blockBytes / 1024));
}

} // namespace

// Affects only buffers reserved afterwards; existing pictures keep the layout they copied.
void SetPicturePixelFormat(bool rgbOrder, bool bottomUp)
{
    g_RgbOrder = rgbOrder;
    g_BottomUp = bottomUp;
}

void GetPicturePixelFormat(bool& rgbOrder, bool& bottomUp)
{
    rgbOrder = g_RgbOrder;
    bottomUp = g_BottomUp;
}

TPictureMEM::TPictureMEM() = default;

TPictureMEM::~TPictureMEM()
{
    FreeBuffer();
}

std::string TPictureMEM::GetPathText() const
{
    return GetPath().GetFullPath();
}

// Block and attached pixels are merely forgotten, as they belong to someone else. The block itself
// stays assigned, so the next reserve uses it again. Calling this twice does no harm.
void TPictureMEM::FreeBuffer()
{
    if (m_Owned)
        delete[] m_Pixels;
    m_Pixels = nullptr;
    m_Owned = false;
    m_InBlock = false;
    m_BytesPerPixel = 0;
    m_RowSize = 0;
    m_HasDecodedHeader = false;
}

bool TPictureMEM::ReserveBuffer(bool alpha)
{
    // Reserve already refuses anything above this limit, so here the heap is bounded by the
    // general maximum alone and not by the picture buffer's size.
    return Reserve(GetWidth(), GetHeight(), alpha, kMaxPictureBytes);
}

bool TPictureMEM::ReserveDecodeBuffer(int width, int height, bool alpha)
{
    return Reserve(width, height, alpha, HeapDecodeLimit());
}

bool TPictureMEM::Reserve(int width, int height, bool alpha, int64_t heapLimit)
{
    // The old pixels go first, so a failed reserve leaves the picture without any. Rows are packed
    // without padding: 100 x 50 with alpha takes rows of 400 bytes and 20000 bytes in all.
    FreeBuffer();
    int bytesPerPixel = alpha ? 4 : 3;
    int64_t size = int64_t(width) * int64_t(height) * bytesPerPixel;
    if (width < 0 || height < 0 || width > kMaxPictureSide || height > kMaxPictureSide
        || size > kMaxPictureBytes) {
        LogWarning("Image size of %s is invalid", GetPathText().c_str());
        return false;
    }
    m_Width = width;
    m_Height = height;
    m_BytesPerPixel = bytesPerPixel;
    m_RowSize = width * bytesPerPixel;

    // A picture with a block never falls back to the heap: if the block is too small, the reserve
    // fails.
    if (m_Block) {
        if (!m_Block->GetData() || int64_t(m_Block->GetSize()) < size) {
            LogBlockTooSmall(size, GetPathText(), int64_t(m_Block->GetSize()));
        } else {
            m_Pixels = m_Block->GetData();
            m_InBlock = true;
        }
    } else if (size > heapLimit) {
        LogBlockTooSmall(size, GetPathText(), heapLimit);
    } else {
        // The nothrow form turns a lack of memory into null, which is logged and ends in false
        // instead of an exception.
        m_Pixels = new (std::nothrow) uint8_t[size == 0 ? 1 : size_t(size)];
        if (m_Pixels) {
            m_Owned = true;
        } else {
            std::string largest = std::to_string(GetLargestFreeMemoryBlock() / 1024);
            LogError("Could not reserve memory (%lld KB) for image '%s'. Largest available "
                     "memory block is %s KB.",
                static_cast<long long>(size / 1024), GetPathText().c_str(), largest.c_str());
        }
    }
    if (!m_Pixels) {
        m_BytesPerPixel = 0;
        m_RowSize = 0;
        return false;
    }
    // Copied at this moment so that a later change of the global layout cannot alter the meaning
    // of pixels already written.
    GetPicturePixelFormat(m_RgbOrder, m_BottomUp);
    return true;
}

void TPictureMEM::ApplyDecodedHeader()
{
    // FreeBuffer clears this flag, so the header has to be applied before the pixels are freed.
    if (!m_HasDecodedHeader)
        return;
    SetSize(m_Decoded.width, m_Decoded.height);
    SetHasAlpha(m_Decoded.alpha);
    // An equal mode is left alone, because setting it again would replace the key colour with 0.
    if (GetTransparency() != m_Decoded.transparency)
        SetTransparency(m_Decoded.transparency, 0);
}

// The memory stays the caller's and must outlive its use here: m_Owned is false after FreeBuffer,
// so it is never deleted by the picture. Rows must be packed without padding, and the layout comes
// from the arguments, not from the global setting.
void TPictureMEM::AttachPixels(uint8_t* pixels, int width, int height, bool alpha,
    bool rgbOrder, bool bottomUp)
{
    FreeBuffer();
    SetSize(width, height);
    SetTransparency(alpha ? eTransparencyAlpha : eTransparencyNone, GetTransparencyColor());
    m_Pixels = pixels;
    m_Width = width;
    m_Height = height;
    m_BytesPerPixel = alpha ? 4 : 3;
    m_RowSize = width * m_BytesPerPixel;
    m_RgbOrder = rgbOrder;
    m_BottomUp = bottomUp;
}

int TPictureMEM::GetPixelColour(int x, int y, double factor) const
{
    // Outside the picture the answer is 0, which cannot be told from black.
    if (!m_Pixels || x < 0 || x >= m_Width)
        return 0;
    const uint8_t* p = GetRow(y);
    if (!p)
        return 0;
    uint8_t red, green, blue, alpha;
    ReadPixel(p + size_t(x) * m_BytesPerPixel, red, green, blue, alpha);
    // Factors of 1 and above change nothing. With 0.5 the colour (200, 100, 50) becomes (100, 50,
    // 25), returned as 0x193264 with red in the lowest byte.
    if (factor < 1.0) {
        red = static_cast<uint8_t>(red * factor);
        green = static_cast<uint8_t>(green * factor);
        blue = static_cast<uint8_t>(blue * factor);
    }
    return red | (green << 8) | (blue << 16);
}

// Swaps whole pixels from both ends towards the middle, byte by byte within each pixel, so the
// channel order survives. The middle pixel of an odd width stays where it is.
void TPictureMEM::MirrorRows()
{
    for (int y = 0; y < m_Height; ++y) {
        uint8_t* left = GetRow(y);
        uint8_t* right = left + size_t(m_Width - 1) * m_BytesPerPixel;
        while (left < right) {
            for (int i = 0; i < m_BytesPerPixel; ++i)
                std::swap(left[i], right[i]);
            left += m_BytesPerPixel;
            right -= m_BytesPerPixel;
        }
    }
}

bool TPictureMEM::BuildOpacityMask(int keyColour, int mode, std::vector<uint8_t>& mask,
    int& stride) const
{
    if (!m_Pixels)
        return false;
    if (mode == eTransparencyAlpha && m_BytesPerPixel != 4)
        return false;
    // One bit stands for a 4 x 4 square, rounded up at the edges, in whole bytes per row. A width
    // of 100 gives 25 bits and a stride of 4; a height of 50 gives 13 rows.
    stride = ((m_Width + 3) / 4 + 7) / 8;
    int rows = (m_Height + 3) / 4;
    mask.assign(size_t(stride) * size_t(rows), 0);
    uint8_t keyRed = keyColour & 0xff, keyGreen = (keyColour >> 8) & 0xff,
            keyBlue = (keyColour >> 16) & 0xff;
    for (int r = 0; r < rows; ++r) {
        // Only the top left pixel of each square is looked at. A set bit means transparent: for x
        // = 40, c is 10, which is bit 2 of byte 1. Modes other than colour key and alpha leave the
        // mask all zero.
        const uint8_t* row = GetRow(r * 4);
        for (int c = 0; c * 4 < m_Width; ++c) {
            uint8_t red, green, blue, alpha = 255;
            ReadPixel(row + size_t(c) * 4 * m_BytesPerPixel, red, green, blue, alpha);
            bool transparent = false;
            if (mode == eTransparencyColorKey)
                transparent = red == keyRed && green == keyGreen && blue == keyBlue;
            else if (mode == eTransparencyAlpha)
                transparent = alpha < 128;
            if (transparent)
                mask[size_t(r) * stride + c / 8] |= uint8_t(1u << (c % 8));
        }
    }
    return true;
}

bool TPictureMEM::ResizeImage(const TPictureMEM& source, int width, int height, bool bgr,
    bool bottomUp)
{
    // The size must be set before ReserveBuffer, which reads it from the sprite. The source has to
    // be another picture, since reserving frees this one's pixels.
    SetSize(width, height);
    if (!source.HasPixels() || !ReserveBuffer(false))
        return false;
    // Replaces the global layout that the reserve has just copied, before any row is written.
    m_RgbOrder = !bgr;
    m_BottomUp = bottomUp;
    if (width == 0 || height == 0)
        return true;

    const int srcWidth = source.m_Width;
    const int srcHeight = source.m_Height;
    const int srcBpp = source.m_BytesPerPixel;
    const double rx = double(srcWidth) / width;
    const double ry = double(srcHeight) / height;
    // The mode comes from this picture and the key colour from the source, so this picture's
    // transparency has to be set before the call.
    const bool keyed = GetTransparency() == eTransparencyColorKey;
    const int key = source.GetTransparencyColor();
    const uint8_t keyRed = key & 0xff, keyGreen = (key >> 8) & 0xff, keyBlue = (key >> 16) & 0xff;

    for (int i = 0; i < height; ++i) {
        // The whole part picks the source row and the fraction weights its neighbours. Going from
        // 100 to 40 columns, rx is 2.5, so column 3 lands on 7.5 and blends source columns 6 to 9.
        double sy = i * ry;
        int iy = static_cast<int>(sy);
        double fy = sy - iy;
        uint8_t* out = GetRow(i);
        for (int j = 0; j < width; ++j) {
            double sx = j * rx;
            int ix = static_cast<int>(sx);
            double fx = sx - ix;
            uint8_t red = 0, green = 0, blue = 0, alpha = 255;
            // The kernel reads from one pixel before to two after, so this keeps all 16 samples
            // inside the source. Elsewhere, and throughout sources under 4 pixels wide or high, a
            // single pixel is copied.
            if (iy >= 1 && iy < srcHeight - 2 && ix >= 1 && ix < srcWidth - 2) {
                double sum[4] = { 0, 0, 0, 0 };
                bool centreIsKey = false;
                for (int k = -1; k <= 2 && !centreIsKey; ++k) {
                    double wy = CubicWeight(fy - k);
                    const uint8_t* row = source.GetRow(iy + k);
                    for (int m = -1; m <= 2; ++m) {
                        uint8_t r, g, b, a = 255;
                        source.ReadPixel(row + size_t(ix + m) * srcBpp, r, g, b, a);
                        // Key-coloured neighbours are left out so that the key does not bleed into
                        // visible pixels. If the centre itself is the key, it is copied exactly,
                        // since a blended value would no longer match and would show.
                        if (keyed && r == keyRed && g == keyGreen && b == keyBlue) {
                            if (k == 0 && m == 0) {
                                red = r;
                                green = g;
                                blue = b;
                                centreIsKey = true;
                                break;
                            }
                            continue;
                        }
                        // The sign is the reverse of the row weight's, which makes no difference
                        // because the kernel is symmetric.
                        double w = CubicWeight(m - fx) * wy;
                        sum[0] += w * r;
                        sum[1] += w * g;
                        sum[2] += w * b;
                        sum[3] += w * a;
                    }
                }
                if (!centreIsKey) {
                    red = ClampChannel(sum[0]);
                    green = ClampChannel(sum[1]);
                    blue = ClampChannel(sum[2]);
                }
            } else {
                int nx = std::min(ix, srcWidth - 1);
                int ny = std::min(iy, srcHeight - 1);
                source.ReadPixel(source.GetRow(ny) + size_t(nx) * srcBpp, red, green, blue, alpha);
            }
            // WritePixel returns the place of the next pixel, which is how out moves along the
            // row.
            out = WritePixel(out, red, green, blue, alpha);
        }
    }
    return true;
}
