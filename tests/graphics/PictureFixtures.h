/*
 * Turns colour grids or palette indices into complete picture files in memory, so that a decoder's
 * output can be compared with the values that went in. Image holds the colours, and the Spec
 * structs choose the variant to write. The PNG and JPEG builders feed rows to the library writers.
 * MakeGif writes headers and palettes, reorders rows if asked, then passes the indices through
 * GifLzw and GifSubBlocks. The PCX builders write a fixed header and encode line by line. The
 * functions share no state; helpers append to the caller's buffer, and pixel and index arrays are
 * read without size checks.
 */
#pragma once
// Picture files made on the fly for the tests and benchmarks: PNG and JPEG through the
// libraries, GIF and PCX assembled by hand. Header-only so the benchmarks can use it.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace fixtures {

using Bytes = std::vector<uint8_t>;

struct Rgba {
    // Opaque by default, so a colour written as three values equals an opaque pixel; the
    // comparison includes alpha.
    uint8_t r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

// A picture of colours, row after row.
struct Image {
    int width = 0, height = 0;
    std::vector<Rgba> pixels;
    // The row is widened to size_t before multiplying, so large pictures do not overflow int.
    Rgba& At(int x, int y) { return pixels[size_t(y) * width + x]; }
    const Rgba& At(int x, int y) const { return pixels[size_t(y) * width + x]; }
};

// Colours that change along both axes, so misplaced rows and columns show.
inline Image Pattern(int width, int height)
{
    Image image { width, height, std::vector<Rgba>(size_t(width) * height) };
    // The sums wrap at 8 bits. Pixel (1, 0) is 19, 5, 85 and pixel (0, 1) is 1, 42, 85, so swapped
    // axes give other colours.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.At(x, y) = Rgba { uint8_t(x * 19 + y), uint8_t(y * 37 + 5),
                uint8_t((x * y * 7) ^ 0x55), uint8_t((x + y) * 16) };
    return image;
}

// ---------------------------------------------------------------- PNG

struct PngSpec {
    int colourType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<Rgba> palette;       // colour type 3
    // Entry i is the alpha of palette entry i; a shorter list leaves the later colours opaque.
    std::vector<uint8_t> transparency; // tRNS of a palette
};

inline void PngWriteToVector(png_structp png, png_bytep data, size_t size)
{
    // libpng delivers the file in pieces, each appended to the vector registered with
    // png_set_write_fn.
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + size);
}

// samples(x, y) gives the channel values of a pixel in the file's own depth
// (palette: the index), as many as the colour type has channels.
inline Bytes MakePng(int width, int height, const PngSpec& spec,
    const std::function<std::vector<int>(int x, int y)>& samples)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // No error handlers were given, so libpng reports a failure by jumping back here, and the
    // caller gets an empty vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWriteToVector, nullptr);
    png_set_IHDR(png, info, width, height, spec.bitDepth, spec.colourType,
        spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    // Palette and transparency have to be set before png_write_info, which writes the chunks that
    // precede the pixels.
    if (spec.colourType == PNG_COLOR_TYPE_PALETTE) {
        std::vector<png_color> colours;
        for (const Rgba& c : spec.palette)
            colours.push_back(png_color { c.r, c.g, c.b });
        png_set_PLTE(png, info, colours.data(), int(colours.size()));
        if (!spec.transparency.empty())
            png_set_tRNS(png, info, spec.transparency.data(), int(spec.transparency.size()),
                nullptr);
    }
    png_write_info(png, info);
    // One for a palette, four for RGBA. Surplus values from samples are ignored, which lets the
    // Image overload return alpha for RGB files too.
    int channels = png_get_channels(png, info);
    size_t rowBytes = png_get_rowbytes(png, info);
    // Zeroed because depths below 8 OR several samples into one byte.
    std::vector<Bytes> rows(height, Bytes(rowBytes, 0));
    for (int y = 0; y < height; ++y) {
        int bit = 0;
        for (int x = 0; x < width; ++x) {
            std::vector<int> values = samples(x, y);
            for (int c = 0; c < channels; ++c) {
                int v = values[c];
                if (spec.bitDepth == 16) {
                    // PNG stores 16-bit samples high byte first.
                    rows[y][bit / 8] = uint8_t(v >> 8);
                    rows[y][bit / 8 + 1] = uint8_t(v);
                } else if (spec.bitDepth == 8) {
                    rows[y][bit / 8] = uint8_t(v);
                } else {
                    // The leftmost pixel takes the highest bits: at depth 2, pixel 1 starts at bit
                    // 2 and is shifted by 8 - 2 - 2 = 4. A value must fit the depth, or it spills
                    // into its left neighbour.
                    int shift = 8 - spec.bitDepth - bit % 8;
                    rows[y][bit / 8] |= uint8_t(v << shift);
                }
                bit += spec.bitDepth;
            }
        }
    }
    std::vector<png_bytep> pointers;
    for (Bytes& row : rows)
        pointers.push_back(row.data());
    // Full rows are passed even for an interlaced file; libpng picks out the pixels of each pass
    // itself.
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An 8-bit RGB or RGBA PNG of an image.
inline Bytes MakePng(const Image& image, bool alpha)
{
    PngSpec spec;
    spec.colourType = alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB;
    return MakePng(image.width, image.height, spec, [&](int x, int y) {
        const Rgba& c = image.At(x, y);
        return std::vector<int> { c.r, c.g, c.b, c.a };
    });
}

// ---------------------------------------------------------------- JPEG

struct JpegSpec {
    J_COLOR_SPACE input = JCS_RGB; // JCS_GRAYSCALE, JCS_RGB or JCS_CMYK
    bool progressive = false;
    int quality = 100;
    bool fullChroma = true; // no subsampling: flat blocks then decode almost exactly
};

inline Bytes MakeJpeg(const Image& image, const JpegSpec& spec)
{
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    // The standard handler ends the process on a fatal error, so no failure path follows.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    // A null pointer makes libjpeg allocate the buffer, which this function then owns and frees.
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = image.width;
    info.image_height = image.height;
    // Has to be set before jpeg_set_defaults, which derives the file's colour space and components
    // from it.
    info.in_color_space = spec.input;
    info.input_components = spec.input == JCS_GRAYSCALE ? 1 : spec.input == JCS_CMYK ? 4 : 3;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, spec.quality, TRUE);
    // By default luma has factors of 2 against 1 for chroma; lowering luma to 1 makes them equal.
    // Grayscale has one component and needs nothing.
    if (spec.fullChroma && info.num_components >= 3)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (spec.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    Bytes row(size_t(image.width) * info.input_components);
    while (info.next_scanline < info.image_height) {
        int y = int(info.next_scanline);
        for (int x = 0; x < image.width; ++x) {
            const Rgba& c = image.At(x, y);
            uint8_t* p = row.data() + size_t(x) * info.input_components;
            if (spec.input == JCS_GRAYSCALE) {
                p[0] = c.g;
            } else if (spec.input == JCS_CMYK) {
                // The colours go in as raw ink values, without conversion from RGB.
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 0;
            } else {
                p[0] = c.r, p[1] = c.g, p[2] = c.b;
            }
        }
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and its size are final only after jpeg_finish_compress, and destroying the
    // compressor does not free them.
    Bytes out(buffer, buffer + size);
    free(buffer);
    return out;
}

// ---------------------------------------------------------------- GIF

// LZW code stream of palette indices, as GIF stores it (without sub-blocks).
inline Bytes GifLzw(const std::vector<uint8_t>& indices, int minCodeSize)
{
    Bytes out;
    uint32_t bits = 0;
    int bitCount = 0;
    int codeSize = minCodeSize + 1;
    // Indices must lie below the clear code. With size 2 the colours are 0 to 3, clear is 4, end
    // is 5 and the first string gets 6.
    const int clear = 1 << minCodeSize, end = clear + 1;
    int next = end + 1;
    std::map<std::pair<int, int>, int> table;
    auto emit = [&](int code) {
        // Codes are packed from the low bit up. At most 7 bits are left over when a code of up to
        // 12 bits arrives, so 32 bits suffice.
        bits |= uint32_t(code) << bitCount;
        bitCount += codeSize;
        while (bitCount >= 8) {
            out.push_back(uint8_t(bits));
            bits >>= 8;
            bitCount -= 8;
        }
    };
    emit(clear);
    if (!indices.empty()) {
        int prefix = indices[0];
        for (size_t i = 1; i < indices.size(); ++i) {
            int k = indices[i];
            auto found = table.find({ prefix, k });
            if (found != table.end()) {
                prefix = found->second;
                continue;
            }
            // prefix is the longest string already in the table; it goes out, and the string one
            // index longer gets the next code.
            emit(prefix);
            table[{ prefix, k }] = next++;
            // Widens once a code needing the extra bit exists: at 3 bits, assigning code 8 makes
            // next 9, and 9 > 8 gives 4 bits. A decoder adds its strings one code later, hence >
            // and not >=.
            if (next > (1 << codeSize) && codeSize < 12)
                ++codeSize;
            // All 12-bit codes are taken. The clear code must go out at the old width before
            // codeSize is reset, or the reader loses its place in the bits.
            if (next == 4096) {
                emit(clear);
                table.clear();
                next = end + 1;
                codeSize = minCodeSize + 1;
            }
            prefix = k;
        }
        emit(prefix);
    }
    emit(end);
    if (bitCount > 0)
        out.push_back(uint8_t(bits));
    return out;
}

// Cuts the data into blocks with a one-byte length: 300 bytes become 255 and 45, then a closing
// zero. Empty data leaves just the zero.
inline void GifSubBlocks(Bytes& out, const Bytes& data)
{
    for (size_t i = 0; i < data.size(); i += 255) {
        size_t n = std::min<size_t>(255, data.size() - i);
        out.push_back(uint8_t(n));
        out.insert(out.end(), data.begin() + i, data.begin() + i + n);
    }
    out.push_back(0);
}

struct GifSpec {
    int minCodeSize = 8;
    bool interlaced = false;
    std::vector<Rgba> globalPalette;   // size a power of two, 2..256, or empty
    std::vector<Rgba> localPalette;    // likewise
    Bytes extensions;                  // raw blocks placed before the image
};

inline void GifPalette(Bytes& out, const std::vector<Rgba>& palette)
{
    for (const Rgba& c : palette) {
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
}

// Gives the header's size field, where n stands for 2 << n colours: 4 colours give 1, 16 give 3,
// 256 give 7.
inline int GifTableBits(size_t count)
{
    int bits = 0;
    while ((size_t(2) << bits) < count)
        ++bits;
    return bits;
}

// indices are in display order; interlaced files store the rows in pass order.
inline Bytes MakeGif(int width, int height, const std::vector<uint8_t>& indices,
    const GifSpec& spec)
{
    // Signature and screen descriptor take 13 bytes, so without extensions the image descriptor
    // starts at 13 plus three bytes per global colour.
    Bytes out = { 'G', 'I', 'F', '8', '9', 'a', uint8_t(width), uint8_t(width >> 8),
        uint8_t(height), uint8_t(height >> 8) };
    out.push_back(spec.globalPalette.empty()
            ? 0
            : uint8_t(0x80 | GifTableBits(spec.globalPalette.size())));
    out.push_back(0);
    out.push_back(0);
    GifPalette(out, spec.globalPalette);
    out.insert(out.end(), spec.extensions.begin(), spec.extensions.end());
    out.insert(out.end(), { 0x2C, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8),
                              uint8_t(height), uint8_t(height >> 8) });
    uint8_t packed = spec.interlaced ? 0x40 : 0;
    if (!spec.localPalette.empty())
        packed |= uint8_t(0x80 | GifTableBits(spec.localPalette.size()));
    out.push_back(packed);
    GifPalette(out, spec.localPalette);
    std::vector<uint8_t> stored;
    if (spec.interlaced) {
        // Height 10 stores rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9. A pass that starts
        // beyond the height adds nothing.
        const int start[4] = { 0, 4, 2, 1 }, step[4] = { 8, 8, 4, 2 };
        for (int pass = 0; pass < 4; ++pass)
            for (int y = start[pass]; y < height; y += step[pass])
                stored.insert(stored.end(), indices.begin() + size_t(y) * width,
                    indices.begin() + size_t(y + 1) * width);
    } else {
        // Taken at whatever length it has, so a caller can code fewer pixels than the header
        // claims; the interlaced branch needs full rows.
        stored = indices;
    }
    out.push_back(uint8_t(spec.minCodeSize));
    GifSubBlocks(out, GifLzw(stored, spec.minCodeSize));
    out.push_back(0x3B);
    return out;
}

// ---------------------------------------------------------------- PCX

// Run-length codes of one line, runs cut at the line end.
inline void PcxLine(Bytes& out, const uint8_t* line, int length)
{
    for (int x = 0; x < length;) {
        int run = 1;
        while (x + run < length && run < 63 && line[x + run] == line[x])
            ++run;
        // Bytes from 192 up announce a run, with the count in the low six bits, hence at most 63.
        // A single 200 therefore becomes 193, 200, while three fives become 195, 5 and a lone 5
        // stays one byte.
        if (run > 1 || line[x] >= 192) {
            out.push_back(uint8_t(192 | run));
        }
        out.push_back(line[x]);
        x += run;
    }
}

inline Bytes PcxHeader(int width, int height, int planes, int bytesPerLine)
{
    Bytes out(128, 0);
    out[0] = 10;
    out[1] = 5;
    out[2] = 1;
    out[3] = 8;
    // The format holds the last column and row, not the size: width 300 is stored as 299, bytes 43
    // and 1.
    out[8] = uint8_t(width - 1), out[9] = uint8_t((width - 1) >> 8);
    out[10] = uint8_t(height - 1), out[11] = uint8_t((height - 1) >> 8);
    out[65] = uint8_t(planes);
    out[66] = uint8_t(bytesPerLine), out[67] = uint8_t(bytesPerLine >> 8);
    return out;
}

// An 8-bit palette PCX; lines padded to an even length as the format wants.
inline Bytes MakePcxPalette(int width, int height, const std::vector<uint8_t>& indices,
    const std::vector<Rgba>& palette)
{
    // Width 5 gives 6. The copy below writes only width bytes, so the padding byte stays 0.
    int bytesPerLine = width + (width & 1);
    Bytes out = PcxHeader(width, height, 1, bytesPerLine);
    Bytes line(bytesPerLine, 0);
    for (int y = 0; y < height; ++y) {
        std::memcpy(line.data(), indices.data() + size_t(y) * width, width);
        PcxLine(out, line.data(), bytesPerLine);
    }
    // The palette follows the pixels as a marker and 768 bytes whatever its length, with black for
    // missing colours, so it can be found from the end of the file.
    out.push_back(12);
    for (int i = 0; i < 256; ++i) {
        Rgba c = i < int(palette.size()) ? palette[i] : Rgba {};
        out.push_back(c.r);
        out.push_back(c.g);
        out.push_back(c.b);
    }
    return out;
}

// Writes each row as a red, a green and a blue line. Each is encoded by its own PcxLine call, so
// no run crosses from one plane into the next.
inline Bytes MakePcx24(const Image& image)
{
    int bytesPerLine = image.width + (image.width & 1);
    Bytes out = PcxHeader(image.width, image.height, 3, bytesPerLine);
    Bytes line(bytesPerLine, 0);
    for (int y = 0; y < image.height; ++y) {
        for (int plane = 0; plane < 3; ++plane) {
            for (int x = 0; x < image.width; ++x) {
                const Rgba& c = image.At(x, y);
                line[x] = plane == 0 ? c.r : plane == 1 ? c.g : c.b;
            }
            PcxLine(out, line.data(), bytesPerLine);
        }
    }
    return out;
}

} // namespace fixtures
