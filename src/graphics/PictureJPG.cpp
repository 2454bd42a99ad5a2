#include "graphics/PictureJPG.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>

#include "graphics/PictureMEM.h"
#include "platform/Log.h"

namespace {

// Real pictures have a handful of scans; a stream with more is crafted to stall us.
constexpr int kMaxScans = 1000;

struct TJpegError {
    jpeg_error_mgr manager;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    const char* name; // the file named in warnings
};

void ErrorExit(j_common_ptr info)
{
    TJpegError* error = reinterpret_cast<TJpegError*>(info->err);
    (*info->err->format_message)(info, error->message);
    std::longjmp(error->jump, 1);
}

// The library's warnings. A stream that ends early decodes with grey rows where the
// data is missing: that is a failure, as it is for the other formats (the library reads
// ahead, so even a file without just its end marker cannot be told from one cut in the
// last rows). Other damage leaves a usable picture and is reported once, like the
// library does.
void EmitMessage(j_common_ptr info, int level)
{
    if (level >= 0)
        return;
    TJpegError* error = reinterpret_cast<TJpegError*>(info->err);
    if (info->err->msg_code == JWRN_JPEG_EOF)
        ErrorExit(info);
    if (info->err->num_warnings++ == 0 && error->name) {
        char text[JMSG_LENGTH_MAX];
        (*info->err->format_message)(info, text);
        LogWarning("JPEG file %s: %s", error->name, text);
    }
}

void LimitScans(j_common_ptr info)
{
    if (info->is_decompressor
        && reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxScans) {
        TJpegError* error = reinterpret_cast<TJpegError*>(info->err);
        std::snprintf(error->message, sizeof error->message, "more than %d scans", kMaxScans);
        std::longjmp(error->jump, 1);
    }
}

enum TJpegResult { eJpegOk, eJpegError, eJpegCmyk };

} // namespace

// The decompressor from the header on: the pixels go on from where the header left it,
// so the header is decoded once.
struct TPictureJPG::TState {
    jpeg_decompress_struct info;
    TJpegError error;
    jpeg_progress_mgr progress;
    const uint8_t* data = nullptr;
    size_t size = 0;
};

namespace {

// The library leaves by a long jump on errors, so the functions that call it hold no
// objects with destructors: only plain data lives in their frames.
TJpegResult ReadJpegHeader(TPictureJPG::TState& state, const uint8_t* data, size_t size, const char* name, int* width,
    int* height, char* message)
{
    jpeg_decompress_struct& info = state.info;
    TJpegError& error = state.error;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = ErrorExit;
    error.manager.emit_message = EmitMessage;
    error.message[0] = 0;
    // The header is read once: damage found in it is reported from here.
    error.name = name;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::memcpy(message, error.message, sizeof error.message);
        return eJpegError;
    }
    jpeg_create_decompress(&info);
    state.progress.progress_monitor = LimitScans;
    info.progress = &state.progress;
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    *width = static_cast<int>(info.image_width);
    *height = static_cast<int>(info.image_height);
    if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        jpeg_destroy_decompress(&info);
        return eJpegCmyk;
    }
    state.data = data;
    state.size = size;
    return eJpegOk;
}

// Decodes the pixels of a decompressor whose header was read, and destroys it.
TJpegResult DecodeJpegPixels(TPictureJPG::TState& state, const char* name, TPictureMEM* picture, const TColourKey* key,
    char* message)
{
    jpeg_decompress_struct& info = state.info;
    TJpegError& error = state.error;
    error.name = name;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::memcpy(message, error.message, sizeof error.message);
        return eJpegError;
    }
    // The library writes the buffer's own layout, so rows go straight into it.
    const int bytesPerPixel = picture->GetBytesPerPixel();
    if (bytesPerPixel == 4)
        info.out_color_space = picture->IsRgbOrder() ? JCS_EXT_RGBX : JCS_EXT_BGRX;
    else
        info.out_color_space = picture->IsRgbOrder() ? JCS_EXT_RGB : JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    const bool direct = static_cast<int>(info.output_width) == picture->GetPixelWidth();
    const size_t rowBytes = size_t(std::min(static_cast<int>(info.output_width), picture->GetPixelWidth()))
        * size_t(bytesPerPixel);
    const bool keyed = bytesPerPixel == 4 && key->IsActive();
    constexpr int kRowsAtOnce = 16;
    // Rows the buffer cannot take in place (another width, or past its height) go
    // through a few scratch rows.
    JSAMPARRAY scratch = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
        info.output_width * JDIMENSION(bytesPerPixel), kRowsAtOnce);
    JSAMPROW rows[kRowsAtOnce];
    while (info.output_scanline < info.output_height) {
        const int first = static_cast<int>(info.output_scanline);
        const int wanted = std::min(kRowsAtOnce, static_cast<int>(info.output_height) - first);
        for (int i = 0; i < wanted; ++i) {
            uint8_t* row = direct ? picture->GetRow(first + i) : nullptr;
            rows[i] = row ? row : scratch[i];
        }
        const int count = static_cast<int>(jpeg_read_scanlines(&info, rows, JDIMENSION(wanted)));
        for (int i = 0; i < count; ++i) {
            uint8_t* out = picture->GetRow(first + i);
            if (!out)
                continue;
            if (rows[i] != out)
                std::memcpy(out, rows[i], rowBytes);
            if (keyed)
                key->SetRowAlpha(out, rowBytes / 4, picture->IsRgbOrder());
        }
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return eJpegOk;
}

bool Report(TJpegResult result, const TPictureStream& file, const char* message)
{
    if (result == eJpegCmyk)
        LogWarning("JPEG file %s uses CMYK colours, which are not supported",
            file.GetName().c_str());
    else if (result == eJpegError)
        LogWarning("JPEG file %s could not be decoded: %s", file.GetName().c_str(), message);
    return result == eJpegOk;
}

} // namespace

TPictureJPG::TPictureJPG() : TPictureFormat(ePictureFormatJPEG) {}

TPictureJPG::~TPictureJPG()
{
    Finish();
}

bool TPictureJPG::Finish()
{
    if (m_State)
        jpeg_destroy_decompress(&m_State->info);
    m_State.reset();
    return true;
}

bool TPictureJPG::ReadHeader(TPictureStream& file, int& width, int& height)
{
    Finish();
    char message[JMSG_LENGTH_MAX];
    std::span<const uint8_t> bytes = file.GetBytes();
    auto state = std::make_unique<TState>();
    TJpegResult result
        = ReadJpegHeader(*state, bytes.data(), bytes.size(), file.GetName().c_str(), &width, &height, message);
    if (result == eJpegOk)
        m_State = std::move(state);
    return Report(result, file, message);
}

bool TPictureJPG::ReadPixels(TPictureStream& file, TPictureMEM& picture)
{
    char message[JMSG_LENGTH_MAX];
    std::span<const uint8_t> bytes = file.GetBytes();
    if (!m_State || m_State->data != bytes.data() || m_State->size != bytes.size()) {
        int width = 0, height = 0;
        Finish();
        auto state = std::make_unique<TState>();
        TJpegResult header
            = ReadJpegHeader(*state, bytes.data(), bytes.size(), file.GetName().c_str(), &width, &height, message);
        if (header != eJpegOk)
            return Report(header, file, message);
        m_State = std::move(state);
    }
    if (!picture.HasPixels()) {
        Finish();
        return false;
    }
    const TColourKey key(picture);
    TJpegResult result = DecodeJpegPixels(*m_State, file.GetName().c_str(), &picture, &key, message);
    // The decode destroyed the decompressor, whatever its result.
    m_State.reset();
    return Report(result, file, message);
}
