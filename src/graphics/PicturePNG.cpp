/*
 * Decodes PNG data held in memory into a picture's buffer through libpng, and encodes a picture
 * back to PNG. A decode takes two calls on one libpng read structure: ReadHeader opens it, sets
 * the conversions and stops before the image data, and ReadPixels goes on from there.
 * TPngReadState carries the read position and the last error text between them. Encode builds the
 * whole PNG in a byte vector, which Write then puts in a file. The libpng steps that can fail on
 * the data sit in small functions with their own setjmp, so a library error comes back as false.
 */
#include "graphics/PicturePNG.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <unordered_map>

#include <png.h>

#include "graphics/PictureMEM.h"
#include "platform/Log.h"
#include "platform/ReplacementFile.h"

// Everything libpng touches between its set-up and its long jump is plain data: the
// functions that call libpng hold no objects with destructors in their frames, so a
// library error can jump out of them safely.
struct TPngReadState {
    // The read structure and its info stay allocated between ReadHeader and ReadPixels; Finish
    // frees both.
    png_structp png = nullptr;
    png_infop info = nullptr;
    // Borrowed from the stream, not copied: the file's bytes must stay in place until ReadPixels
    // is done.
    const uint8_t* data = nullptr;
    size_t size = 0;
    // Never goes above size, so size - position in ReadFromMemory cannot wrap round.
    size_t position = 0;
    bool patchHeader = false;
    uint8_t header[8] = {};
    // Filled by OnError and read by the log calls after a step has returned false.
    char message[256] = {};
};

namespace {

constexpr size_t kHeaderSizeOffset = 16; // IHDR width and height, two big-endian words
// Rows handed to libpng in one call. The scratch buffers in ReadPixels and Encode and the row
// pointers in WriteImage are all sized by it, so a batch must not grow beyond it.
constexpr int kRowBatch = 10;

// libpng requires that an error handler does not return, so this one ends in a jump to the setjmp
// set last. When encoding, the error pointer is null and the text is dropped.
void OnError(png_structp png, png_const_charp text)
{
    auto* state = static_cast<TPngReadState*>(png_get_error_ptr(png));
    if (state)
        std::snprintf(state->message, sizeof state->message, "%s", text);
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp text)
{
    LogInfo("PNG: %s", text);
}

// Serves libpng's reads from the memory block. Asking for more than is left is an error and never
// a short read, so a truncated file ends the step that was running.
void ReadFromMemory(png_structp png, png_bytep out, size_t count)
{
    auto* state = static_cast<TPngReadState*>(png_get_io_ptr(png));
    if (count > state->size - state->position)
        png_error(png, "unexpected end of file");
    size_t start = state->position;
    std::memcpy(out, state->data + start, count);
    state->position += count;
    // The deciphered size replaces the file's bytes as they pass through, before libpng sees them.
    // The test goes by file offset, so it works however the reads are split: a read of 13 bytes
    // from offset 16 gets header[0] to header[7] in its first 8 bytes, and a read that starts at
    // 24 gets none.
    if (state->patchHeader) {
        for (size_t i = 0; i < 8; ++i) {
            size_t offset = kHeaderSizeOffset + i;
            if (offset >= start && offset < start + count)
                out[offset - start] = state->header[i];
        }
    }
}

// Sets up the read and reports the layout the rows will have after conversion. The outputs are
// written last, so they mean nothing when it returns false.
bool ReadInfo(TPngReadState* state, int* width, int* height, int* colourType, int* passes,
    int* channels, size_t* rowBytes)
{
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, OnError, OnWarning);
    if (!state->png) {
        std::snprintf(state->message, sizeof state->message, "out of memory");
        return false;
    }
    // From here an error in any libpng call below lands on this line a second time and returns
    // false. The structures made so far stay in the state for Finish to free.
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    state->info = png_create_info_struct(state->png);
    if (!state->info)
        png_error(state->png, "out of memory");
    png_set_read_fn(state->png, state, ReadFromMemory);
    // Larger sides fail inside png_read_info. This also keeps the casts of width and height to int
    // in range.
    png_set_user_limits(state->png, kMaxPictureSide, kMaxPictureSide);
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
    // Fuzzing builds accept wrong checksums, since altered input would otherwise be turned away
    // before it reached the decoding code.
    png_set_crc_action(state->png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
#ifdef PNG_IGNORE_ADLER32
    png_set_option(state->png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
#endif
    // Reads the chunks up to the start of the image data. The conversions below depend on the
    // colour type and depth found here.
    png_read_info(state->png, state->info);
    png_uint_32 w = 0, h = 0;
    int bitDepth = 0, type = 0, interlace = 0;
    png_get_IHDR(state->png, state->info, &w, &h, &bitDepth, &type, &interlace, nullptr, nullptr);
    // Every layout becomes 8-bit RGB or RGBA; a tRNS chunk is not turned into alpha.
    if (type == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(state->png);
    // Grey is widened to 8 bits before it is spread over three channels, so a 1-bit pixel of value
    // 1 becomes 255, 255, 255.
    if ((type & PNG_COLOR_MASK_COLOR) == 0) {
        if (bitDepth < 8)
            png_set_expand_gray_1_2_4_to_8(state->png);
        png_set_gray_to_rgb(state->png);
    }
    if (bitDepth == 16)
        png_set_strip_16(state->png);
    *passes = png_set_interlace_handling(state->png);
    // Must come after the conversions are chosen: only then do the channel count and row size
    // below describe the converted rows and not those stored in the file.
    png_read_update_info(state->png, state->info);
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    *colourType = type;
    *channels = png_get_channels(state->png, state->info);
    *rowBytes = png_get_rowbytes(state->png, state->info);
    return true;
}

// The setjmp is set anew in each of these read functions because the frame of the previous one is
// gone once it returns, and a jump into it would be undefined.
bool ReadRows(TPngReadState* state, png_bytepp rows, int count)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_read_rows(state->png, rows, nullptr, static_cast<png_uint_32>(count));
    return true;
}

// Takes a pointer for every row of the image, as libpng goes over the rows once for each interlace
// pass and adds to what the earlier passes left there.
bool ReadImage(TPngReadState* state, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_read_image(state->png, rows);
    return true;
}

bool ReadEnd(TPngReadState* state)
{
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    png_read_end(state->png, nullptr);
    return true;
}

// Pixels of In bytes (RGB or RGBA) to Out bytes in the buffer's colour order; with
// clearTransparent a pixel of alpha 0 loses its colour.
template <int In, int Out, bool Rgb>
void CopyPixels(const uint8_t* in, uint8_t* out, int width, bool clearTransparent)
{
    // Input without an alpha channel counts as opaque (255), so clearTransparent has no effect on
    // it.
    for (int x = 0; x < width; ++x, in += In, out += Out) {
        uint8_t red = in[0], green = in[1], blue = in[2];
        const uint8_t alpha = In == 4 ? in[3] : 255;
        if (clearTransparent && alpha == 0)
            red = green = blue = 0;
        PutPixel<Out, Rgb>(out, red, green, blue, alpha);
    }
}

template <int In, int Out>
void CopyPixels(const uint8_t* in, uint8_t* out, int width, bool clearTransparent, bool rgbOrder)
{
    if (rgbOrder)
        CopyPixels<In, Out, true>(in, out, width, clearTransparent);
    else
        CopyPixels<In, Out, false>(in, out, width, clearTransparent);
}

// One decoded row (8-bit RGB or RGBA) into the picture, by the rules of the mode: grey
// pictures are opaque, a colour key decides the alpha of coloured ones, and in alpha
// mode a wholly transparent pixel is black.
void ConvertRow(const uint8_t* in, int channels, int colourType, TPictureMEM& picture, int y,
    const TColourKey& key, int mode)
{
    uint8_t* out = picture.GetRow(y);
    if (!out)
        return;
    const int width = picture.GetPixelWidth();
    const int bytesPerPixel = picture.GetBytesPerPixel();
    const bool rgbOrder = picture.IsRgbOrder();
    // Only plain grey is meant: grey with alpha follows the rules for coloured pictures.
    const bool grey = colourType == PNG_COLOR_TYPE_GRAY;
    const bool keyed = key.IsActive() && !grey;
    // The key comes before the alpha mode: with an active key, transparent pixels keep their
    // colour, since that colour is what the key is compared with.
    const bool clearTransparent = !grey && !keyed && mode == eTransparencyAlpha && channels == 4;
    // When the layouts agree and no pixel has to change, the row is copied whole. The channel
    // count and the buffer's bytes a pixel may differ, and the other branches cover each pairing.
    if (channels == bytesPerPixel && rgbOrder && !clearTransparent)
        std::memcpy(out, in, size_t(width) * size_t(bytesPerPixel));
    else if (channels == 4 && bytesPerPixel == 4)
        CopyPixels<4, 4>(in, out, width, clearTransparent, rgbOrder);
    else if (channels == 4)
        CopyPixels<4, 3>(in, out, width, clearTransparent, rgbOrder);
    else if (bytesPerPixel == 4)
        CopyPixels<3, 4>(in, out, width, clearTransparent, rgbOrder);
    else
        CopyPixels<3, 3>(in, out, width, clearTransparent, rgbOrder);
    // The key decides the alpha only after the row is in the buffer, so it overrides an alpha that
    // came from the file.
    if (bytesPerPixel == 4 && keyed)
        key.SetRowAlpha(out, size_t(width), rgbOrder);
}

// A coloured row decoded straight into a picture of its own layout: only the mode's
// rule is left to apply, as ConvertRow applies it.
void FinishRowInPlace(uint8_t* row, int channels, TPictureMEM& picture, const TColourKey& key, int mode)
{
    // ReadPixels decodes in place only for RGB order, hence the fixed true below. Rows of 3
    // channels need nothing more.
    const size_t width = size_t(picture.GetPixelWidth());
    if (channels == 4 && key.IsActive()) {
        key.SetRowAlpha(row, width, true);
    } else if (channels == 4 && mode == eTransparencyAlpha) {
        // A wholly transparent pixel is black: the whole pixel is 0.
        for (size_t x = 0; x < width; ++x) {
            uint32_t pixel;
            // Copying through a local word avoids unaligned access. The alpha is taken from its
            // byte and not from the word, so the byte order of the machine does not matter.
            std::memcpy(&pixel, row + 4 * x, 4);
            const uint32_t alpha = uint32_t(row[4 * x + 3]);
            pixel = alpha == 0 ? 0 : pixel;
            std::memcpy(row + 4 * x, &pixel, 4);
        }
    }
}

// --- writing ---

struct TPngWriteState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t>* out = nullptr;
    // Carries a failed allocation out of the catch block in WriteToMemory.
    bool outOfMemory = false;
};

// The exception is stopped here because it must not travel through libpng's C frames. The error is
// raised after the catch block has ended, since a long jump out of a handler would leave the
// exception unfinished.
void WriteToMemory(png_structp png, png_bytep data, size_t count)
{
    auto* state = static_cast<TPngWriteState*>(png_get_io_ptr(png));
    try {
        state->out->insert(state->out->end(), data, data + count);
    } catch (const std::bad_alloc&) {
        state->outOfMemory = true;
    }
    if (state->outOfMemory)
        png_error(png, "out of memory");
}

// The output is a vector, so there is nothing to flush.
void FlushMemory(png_structp) { }

enum TPngLayout { ePngPalette, ePngRgb, ePngRgba };

// indices: one palette index a pixel (palette layout), else null.
bool WriteImage(TPngWriteState* state, const TPictureMEM* picture, TPngLayout layout,
    const png_color* palette, int paletteSize, const uint8_t* indices, uint8_t* rowBuffer)
{
    // The caller owns the vectors and the row buffer, so a jump back to this line skips no
    // destructor.
    if (setjmp(png_jmpbuf(state->png)))
        return false;
    const int width = picture->GetPixelWidth();
    const int height = picture->GetPixelHeight();
    png_set_write_fn(state->png, state, WriteToMemory, FlushMemory);
    png_text texts[3];
    // Zeroed so that the fields not set below hold no stray values.
    std::memset(texts, 0, sizeof texts);
    const char* keys[3] = { "Title", "Author", "Description" };
    const char* values[3] = { kPngTitle, kPngAuthor, kPngDescription };
    for (int i = 0; i < 3; ++i) {
        texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
        texts[i].key = const_cast<char*>(keys[i]);
        texts[i].text = const_cast<char*>(values[i]);
        texts[i].text_length = std::strlen(values[i]);
    }
    png_set_text(state->png, state->info, texts, 3);
    int colourType = layout == ePngPalette ? PNG_COLOR_TYPE_PALETTE
        : layout == ePngRgb                ? PNG_COLOR_TYPE_RGB
                                           : PNG_COLOR_TYPE_RGB_ALPHA;
    png_set_IHDR(state->png, state->info, static_cast<png_uint_32>(width),
        static_cast<png_uint_32>(height), 8, colourType, PNG_INTERLACE_NONE,
        PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Comes after png_set_IHDR, because libpng checks the palette against the colour type and
    // depth given there.
    if (layout == ePngPalette)
        png_set_PLTE(state->png, state->info, palette, paletteSize);
    png_write_info(state->png, state->info);

    const int channels = layout == ePngPalette ? 1 : layout == ePngRgb ? 3 : 4;
    const size_t rowBytes = size_t(width) * channels;
    png_bytep rows[kRowBatch];
    // A height of 23 is written in batches of 10, 10 and 3 rows.
    for (int y = 0; y < height; y += kRowBatch) {
        int count = height - y < kRowBatch ? height - y : kRowBatch;
        for (int i = 0; i < count; ++i) {
            uint8_t* out = rowBuffer + size_t(i) * rowBytes;
            rows[i] = out;
            // Indices are packed with no padding, so row y + i starts at (y + i) * width, whatever
            // the row size of the picture is.
            if (layout == ePngPalette) {
                std::memcpy(out, indices + size_t(y + i) * width, size_t(width));
                continue;
            }
            // GetRow counts from the top and ReadPixel undoes the colour order, so the file comes
            // out top row first in RGB for any buffer layout.
            const uint8_t* in = picture->GetRow(y + i);
            for (int x = 0; x < width; ++x) {
                // ReadPixel sets alpha only for 4-byte pictures; the 255 makes the pixels of a
                // 3-byte picture opaque in an RGBA file.
                uint8_t red, green, blue, alpha = 255;
                in = picture->ReadPixel(in, red, green, blue, alpha);
                *out++ = red;
                *out++ = green;
                *out++ = blue;
                if (channels == 4)
                    *out++ = alpha;
            }
        }
        png_write_rows(state->png, rows, static_cast<png_uint_32>(count));
    }
    png_write_end(state->png, state->info);
    return true;
}

} // namespace

TPicturePNG::TPicturePNG() : TPictureFormat(ePictureFormatPNG), m_State(new TPngReadState) {}

TPicturePNG::~TPicturePNG()
{
    Finish();
}

// May be called repeatedly: the pointers are cleared after the release. ReadPixels then refuses to
// run until ReadHeader has opened a new read.
bool TPicturePNG::Finish()
{
    if (m_State && m_State->png)
        png_destroy_read_struct(&m_State->png, m_State->info ? &m_State->info : nullptr, nullptr);
    if (m_State) {
        m_State->png = nullptr;
        m_State->info = nullptr;
    }
    return true;
}

// Goes by the colour type in the file, not by the number of channels after conversion.
bool TPicturePNG::HasAlpha() const
{
    return m_ColourType == PNG_COLOR_TYPE_RGB_ALPHA || m_ColourType == PNG_COLOR_TYPE_GRAY_ALPHA;
}

bool TPicturePNG::ReadHeader(TPictureStream& file, int& width, int& height)
{
    // Frees a read left from an earlier file; resetting the state without this would lose its
    // pointers.
    Finish();
    *m_State = TPngReadState {};
    std::span<const uint8_t> bytes = file.GetBytes();
    m_State->data = bytes.data();
    m_State->size = bytes.size();
    // Enciphered header sizes are deciphered as they are read; without a key name
    // the bytes are taken as they stand.
    if (file.HasEncipheredPngHeader() && !file.GetPngHeaderKey().empty() && file.GetCipher()
        && bytes.size() >= kHeaderSizeOffset + 8) {
        // The cipher works on a copy in the state, so the stream's own bytes stay as they are.
        // ReadFromMemory puts the copy in place.
        std::memcpy(m_State->header, bytes.data() + kHeaderSizeOffset, 8);
        file.GetCipher()(m_State->header, 8, file.GetPngHeaderKey());
        m_State->patchHeader = true;
    }
    int colourType = -1;
    if (!ReadInfo(m_State.get(), &width, &height, &colourType, &m_Passes, &m_Channels,
            &m_RowBytes)) {
        LogWarning("PNG file %s could not be read: %s", file.GetName().c_str(), m_State->message);
        Finish();
        return false;
    }
    if (width <= 0 || height <= 0 || (m_Channels != 3 && m_Channels != 4)) {
        LogWarning("PNG file %s has an unsupported layout", file.GetName().c_str());
        Finish();
        return false;
    }
    m_ColourType = colourType;
    return true;
}

// Needs a successful ReadHeader on the same file and a picture whose buffer is reserved. After a
// failure, rows that were already decoded remain in the buffer.
bool TPicturePNG::ReadPixels(TPictureStream& file, TPictureMEM& picture)
{
    if (!m_State->png || !picture.HasPixels())
        return false;
    const TColourKey key(picture);
    // The mode comes from the decoded header and not from the sprite, so the header has to be set
    // on the picture before this call.
    const int mode = picture.GetDecodedHeader().transparency;
    const int height = picture.GetPixelHeight();
    // The loops run over the height in the file, not the picture's: libpng must be given every row
    // before ReadEnd, and rows below the picture's edge are decoded and dropped.
    const png_uint_32 imageHeight = png_get_image_height(m_State->png, m_State->info);
    bool ok = true;
    if (m_Passes > 1) {
        // Interlaced rows only come out whole after the last pass.
        size_t total = m_RowBytes * imageHeight;
        std::unique_ptr<uint8_t[]> image(new (std::nothrow) uint8_t[total]);
        std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[imageHeight]);
        if (!image || !rows) {
            LogWarning("PNG file %s: no memory to de-interlace", file.GetName().c_str());
            return false;
        }
        for (png_uint_32 y = 0; y < imageHeight; ++y)
            rows[y] = image.get() + size_t(y) * m_RowBytes;
        ok = ReadImage(m_State.get(), rows.get());
        for (int y = 0; ok && y < height && png_uint_32(y) < imageHeight; ++y)
            ConvertRow(rows[y], m_Channels, m_ColourType, picture, y, key, mode);
    } else {
        std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[m_RowBytes * kRowBatch]);
        if (!buffer)
            return false;
        // Rows that have the picture's own layout are decoded straight into it.
        const bool inPlace = m_ColourType != PNG_COLOR_TYPE_GRAY && m_Channels == picture.GetBytesPerPixel()
            && picture.IsRgbOrder() && m_RowBytes == size_t(picture.GetPixelWidth()) * size_t(m_Channels);
        // The row size must match exactly, since libpng writes a full row of m_RowBytes through
        // each pointer and would otherwise run past the pixels of the picture's row.
        png_bytep rows[kRowBatch];
        for (png_uint_32 y = 0; ok && y < imageHeight; y += kRowBatch) {
            int count = int(imageHeight - y < png_uint_32(kRowBatch) ? imageHeight - y : kRowBatch);
            for (int i = 0; i < count; ++i) {
                // Rows that cannot go into the picture, among them those beyond its height, go to
                // the scratch buffer at their place in the batch.
                uint8_t* row = inPlace && int(y) + i < height ? picture.GetRow(int(y) + i) : nullptr;
                rows[i] = row ? row : buffer.get() + size_t(i) * m_RowBytes;
            }
            ok = ReadRows(m_State.get(), rows, count);
            for (int i = 0; ok && i < count; ++i) {
                if (int(y) + i >= height)
                    continue;
                // The pointer tells where the row was decoded: one already in the picture only
                // needs the rule of the mode, and one in the scratch buffer still has to be
                // converted.
                if (rows[i] == picture.GetRow(int(y) + i))
                    FinishRowInPlace(rows[i], m_Channels, picture, key, mode);
                else
                    ConvertRow(rows[i], m_Channels, m_ColourType, picture, int(y) + i, key, mode);
            }
        }
    }
    if (!ok) {
        LogWarning("PNG file %s could not be read: %s", file.GetName().c_str(), m_State->message);
        return false;
    }
    // The pixels are complete; a damaged end (chunks after the image) does not undo them.
    if (!ReadEnd(m_State.get()))
        LogInfo("PNG file %s: %s after the image data", file.GetName().c_str(), m_State->message);
    return true;
}

bool TPicturePNG::Encode(const TPictureMEM& picture, std::vector<uint8_t>& out)
{
    // The vector is emptied first and again on failure, so the caller never finds part of a PNG in
    // it.
    out.clear();
    const int width = picture.GetPixelWidth();
    const int height = picture.GetPixelHeight();
    if (!picture.HasPixels() || width <= 0 || height <= 0)
        return false;

    // Pictures of fewer than 256 colours become palette PNGs, unless they are keyed.
    TPngLayout layout = picture.GetTransparency() == eTransparencyColorKey ? ePngRgba : ePngRgb;
    png_color palette[256];
    int paletteSize = 0;
    std::vector<uint8_t> indices;
    if (layout == ePngRgb) {
        // Maps each colour to its palette index in order of first appearance. Alpha plays no part
        // in the lookup.
        std::unordered_map<uint32_t, uint8_t> lookup;
        indices.resize(size_t(width) * height);
        bool few = true;
        for (int y = 0; y < height && few; ++y) {
            const uint8_t* in = picture.GetRow(y);
            uint8_t* index = indices.data() + size_t(y) * width;
            for (int x = 0; x < width; ++x) {
                uint8_t red, green, blue, alpha;
                in = picture.ReadPixel(in, red, green, blue, alpha);
                // Red 255, green 128 and blue 0 give 255 + 128 * 256 = 33023.
                uint32_t colour = red | (green << 8) | (blue << 16);
                auto found = lookup.find(colour);
                if (found == lookup.end()) {
                    // The palette holds at most 255 entries. The 256th different colour ends the
                    // search, and the picture is written as RGB.
                    if (paletteSize == 255) {
                        few = false;
                        break;
                    }
                    palette[paletteSize] = png_color { red, green, blue };
                    found = lookup.emplace(colour, uint8_t(paletteSize++)).first;
                }
                index[x] = found->second;
            }
        }
        if (few)
            layout = ePngPalette;
        else
            indices.clear();
    }
    const int channels = layout == ePngPalette ? 1 : layout == ePngRgb ? 3 : 4;
    // Allocated here and not in WriteImage, so that it is released normally after a library error.
    std::unique_ptr<uint8_t[]> rowBuffer(
        new (std::nothrow) uint8_t[size_t(width) * channels * kRowBatch]);
    if (!rowBuffer)
        return false;

    TPngWriteState state;
    state.out = &out;
    state.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (state.png)
        state.info = png_create_info_struct(state.png);
    bool ok = state.png && state.info
        && WriteImage(&state, &picture, layout, palette, paletteSize,
            indices.empty() ? nullptr : indices.data(), rowBuffer.get());
    // Reached on success and on failure alike, so the write structures are freed on both paths.
    png_destroy_write_struct(&state.png, state.info ? &state.info : nullptr);
    if (!ok)
        out.clear();
    return ok;
}

bool TPicturePNG::Write(const std::string& fileName, const TPictureMEM& picture)
{
    // The picture is encoded completely before any file is created, so an encoding error leaves
    // nothing on disk.
    std::vector<uint8_t> bytes;
    if (!Encode(picture, bytes)) {
        LogWarning("Error writing png-file %s", fileName.c_str());
        return false;
    }
    // Written beside the target and renamed over it, so a failure keeps the old file.
    std::string temporary;
    int fd = CreateReplacementFile(fileName, temporary);
    if (fd < 0) {
        LogWarning("Could not create png-file %s", fileName.c_str());
        return false;
    }
    size_t written = 0;
    // One write may take fewer bytes than asked, so the loop goes on from where it stopped. If it
    // ends early, the length comparison below turns that into a failure.
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += size_t(n);
    }
    // The data is forced to disk before the rename; otherwise a crash could leave the final name
    // on a file whose contents never arrived.
    bool ok = written == bytes.size() && ::fsync(fd) == 0;
    // The close stands first in the condition so that it runs even when the write has failed.
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(temporary.c_str(), fileName.c_str()) != 0) {
        std::remove(temporary.c_str());
        LogWarning("Error writing png-file %s", fileName.c_str());
        return false;
    }
    return true;
}
