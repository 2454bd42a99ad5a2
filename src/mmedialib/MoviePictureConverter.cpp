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
    m_Scaler = sws_getCachedContext(m_Scaler, width, height, AVPixelFormat(frame.format), width, height,
        AV_PIX_FMT_BGRA, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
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
    // The frame's own transparency is not shown: the picture is opaque, as drawn.
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(AVPixelFormat(frame.format));
    if (format && (format->flags & AV_PIX_FMT_FLAG_ALPHA)) {
        const size_t pixelCount = size_t(width) * size_t(height);
        for (size_t i = 0; i < pixelCount; ++i)
            pixels[i * kBytesPerPixel + 3] = 255;
    }
    return true;
}

void TMoviePictureConverter::Reset()
{
    sws_freeContext(m_Scaler);
    m_Scaler = nullptr;
}
