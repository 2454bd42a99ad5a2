#include "mmedialib/MoviePictureConverter.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/Log.h"

namespace {

// The conversion's vector code was seen writing up to 15 pixels past the last row.
constexpr size_t kTailPixels = 32;
// Rows are made opaque by the conversion up to a multiple of this many pixels.
constexpr int kOpaqueBlockPixels = 64;

} // namespace

size_t TMoviePictureConverter::GetBufferSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    return (size_t(width) * size_t(height) + kTailPixels) * kBytesPerPixel;
}

bool TMoviePictureConverter::Convert(const AVFrame& frame, uint8_t* pixels)
{
    const int width = frame.width;
    const int height = frame.height;
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    // Subsampled chroma (4:2:0, 4:2:2) has a converter of its own that is exact and
    // fast. Chroma at full width (4:4:4, RGB) would be halved by the fast bilinear
    // scaler before it is put back, which fringes every vertical colour edge up to
    // 3 pixels wide; a filter of its own keeps it whole, one chroma sample a pixel.
    const bool fullWidthChroma = format && format->log2_chroma_w == 0;
    m_Scaler = sws_getCachedContext(m_Scaler, width, height, AVPixelFormat(frame.format), width, height,
        AV_PIX_FMT_BGRA, fullWidthChroma ? SWS_BILINEAR | SWS_FULL_CHR_H_INT : SWS_FAST_BILINEAR, nullptr, nullptr,
        nullptr);
    if (!m_Scaler) {
        LogError("Cannot initialize the conversion context!");
        return false;
    }
    uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
    int strides[4] = {width * kBytesPerPixel, 0, 0, 0};
    if (sws_scale(m_Scaler, frame.data, frame.linesize, 0, height, planes, strides) != height) {
        LogError("The video frame could not be converted to RGB");
        return false;
    }
    // The picture is opaque, as it is drawn. The vector code writes whole blocks of pixels
    // opaque; the pixels after a row's last block are left to plain code that leaves
    // their alpha as it found it, and a frame's own transparency is not shown at all.
    const bool ownAlpha = format && (format->flags & AV_PIX_FMT_FLAG_ALPHA);
    const int from = ownAlpha ? 0 : width - width % kOpaqueBlockPixels;
    if (from < width) {
        for (int y = 0; y < height; ++y) {
            uint8_t* row = pixels + size_t(y) * size_t(width) * kBytesPerPixel;
            for (int x = from; x < width; ++x)
                row[size_t(x) * kBytesPerPixel + 3] = 255;
        }
    }
    return true;
}

void TMoviePictureConverter::Reset()
{
    sws_freeContext(m_Scaler);
    m_Scaler = nullptr;
}
