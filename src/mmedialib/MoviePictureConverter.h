#pragma once
// Turns decoded video frames into the pictures the frame sink shows: blue, green, red
// and an opaque alpha a pixel, top row first, rows without padding. That is the layout
// GL drivers keep pictures in, so the upload is a plain copy, where three-byte or
// red-first rows are repacked pixel by pixel on every upload; the colours are those of a
// conversion to RGB24.

#include <cstddef>
#include <cstdint>

struct AVFrame;
struct SwsContext;

class TMoviePictureConverter {
public:
    static constexpr int kBytesPerPixel = 4;

    TMoviePictureConverter() = default;
    TMoviePictureConverter(const TMoviePictureConverter&) = delete;
    TMoviePictureConverter& operator=(const TMoviePictureConverter&) = delete;
    ~TMoviePictureConverter() { Reset(); }

    // The bytes a picture of that size needs: a little more than its pixels, as the
    // vector code of the conversion writes whole blocks of pixels past the last row's end.
    static size_t GetBufferSize(int width, int height);
    // Converts the frame at its own size into pixels of GetBufferSize(width, height)
    // bytes; false after a logged error.
    bool Convert(const AVFrame& frame, uint8_t* pixels);
    void Reset();

private:
    SwsContext* m_Scaler = nullptr;
};
