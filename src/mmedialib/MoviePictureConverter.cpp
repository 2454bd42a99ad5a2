#include "mmedialib/MoviePictureConverter.h"

extern "C" {
#include <libavutil/frame.h>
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
    // The fourth byte is left to the converter (not always opaque), so drawing ignores it.
    m_Scaler = sws_getCachedContext(m_Scaler, width, height, AVPixelFormat(frame.format), width, height,
        AV_PIX_FMT_RGB0, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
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
    return true;
}

void TMoviePictureConverter::Reset()
{
    sws_freeContext(m_Scaler);
    m_Scaler = nullptr;
}
