// Video frames become opaque four-byte pictures, blue first, with the colours of the
// RGB24 conversion, at sizes whose rows end inside a block of the converter's vector code
// too.
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include <cstdint>
#include <vector>

#include "mmedialib/MoviePictureConverter.h"

namespace {

// A frame in the decoder's usual layout with a pattern in every plane.
AVFrame* PatternFrame(int width, int height, AVPixelFormat format = AV_PIX_FMT_YUV420P)
{
    AVFrame* frame = av_frame_alloc();
    frame->width = width;
    frame->height = height;
    frame->format = format;
    if (av_frame_get_buffer(frame, 0) < 0) {
        av_frame_free(&frame);
        return nullptr;
    }
    // The fourth plane (transparency) is as high as the picture.
    const int planes = format == AV_PIX_FMT_YUVA420P ? 4 : 3;
    for (int plane = 0; plane < planes; ++plane) {
        const int rows = plane == 0 ? height : (height + 1) / 2;
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < frame->linesize[plane]; ++x)
                frame->data[plane][y * frame->linesize[plane] + x] = uint8_t(x * 7 + y * 13 + plane * 50);
        }
    }
    return frame;
}

// The same frame through a three-byte conversion, with room to spare after it.
std::vector<uint8_t> Rgb24(const AVFrame& frame)
{
    SwsContext* scaler = sws_getContext(frame.width, frame.height, AVPixelFormat(frame.format), frame.width,
        frame.height, AV_PIX_FMT_RGB24, SWS_FAST_BILINEAR, nullptr, nullptr, nullptr);
    std::vector<uint8_t> rgb(size_t(frame.width) * size_t(frame.height) * 3 + 4096, 0);
    uint8_t* planes[4] = {rgb.data(), nullptr, nullptr, nullptr};
    int strides[4] = {frame.width * 3, 0, 0, 0};
    sws_scale(scaler, frame.data, frame.linesize, 0, frame.height, planes, strides);
    sws_freeContext(scaler);
    return rgb;
}

TEST(MoviePictureConverter, PicturesHaveTheColoursOfRgb24AndStayInTheirBuffer)
{
    const struct {
        int width, height;
        AVPixelFormat format = AV_PIX_FMT_YUV420P;
    } sizes[] = {{1, 1}, {2, 2}, {8, 8}, {21, 10}, {24, 10}, {40, 20}, {160, 120}, {1279, 719}, {1280, 720},
        // A frame with its own transparency still makes an opaque picture.
        {21, 10, AV_PIX_FMT_YUVA420P}, {160, 120, AV_PIX_FMT_YUVA420P}};
    constexpr uint8_t kGuard = 0xAB;
    TMoviePictureConverter converter;
    for (const auto& size : sizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " " +
            av_get_pix_fmt_name(size.format));
        AVFrame* frame = PatternFrame(size.width, size.height, size.format);
        ASSERT_NE(frame, nullptr);
        const size_t bytes = TMoviePictureConverter::GetBufferSize(size.width, size.height);
        ASSERT_GE(bytes, size_t(size.width) * size_t(size.height) * 4);
        // Columns the converter leaves alone stay as they were in both.
        std::vector<uint8_t> picture(bytes, 0);
        picture.resize(bytes + 256, kGuard);
        ASSERT_TRUE(converter.Convert(*frame, picture.data()));
        const std::vector<uint8_t> rgb = Rgb24(*frame);
        int differences = 0;
        int seeThrough = 0;
        for (size_t i = 0; i < size_t(size.width) * size_t(size.height); ++i) {
            for (size_t c = 0; c < 3; ++c)
                differences += picture[i * 4 + c] != rgb[i * 3 + 2 - c] ? 1 : 0;
            seeThrough += picture[i * 4 + 3] != 255 ? 1 : 0;
        }
        EXPECT_EQ(differences, 0);
        EXPECT_EQ(seeThrough, 0);
        for (size_t i = bytes; i < picture.size(); ++i)
            ASSERT_EQ(picture[i], kGuard) << "written past the buffer at " << i - bytes;
        av_frame_free(&frame);
    }
    EXPECT_EQ(TMoviePictureConverter::GetBufferSize(0, 10), 0u);
}

} // namespace
