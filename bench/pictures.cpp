// Picture decoding throughput (megapixels per second) per format at full-HD and sprite
// sizes, PNG and JPEG against the bare library decoding the same bytes into a buffer of
// the same layout in alternating rounds ("ratio_to_library": the library's time over
// ours, 1.0 means the player adds nothing), and the preloader's speed-up with 1, 2 and
// 3 threads over one thread measured in the same benchmark. GIF's peer is giflib (when
// the build found it) with its colour map applied row by row. PCX has no C library: its
// peer is Pillow (Debian's python3-pil) decoding the same bytes to RGB in a Python
// process that stays up and times each decode itself ("ratio_to_pillow"); without
// Pillow it is a plain row decoder written here ("ratio_to_row_decoder").

#include <benchmark/benchmark.h>

#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <stdlib.h>

#include <jpeglib.h>
#ifdef QZ_BENCH_GIFLIB
#include <gif_lib.h>
#endif

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../tests/graphics/PictureFixtures.h"
#include "../tests/graphics/RecordingGraphics.h"
#include "graphics/PictureFormat.h"
#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"
#include "graphics/PictureMEM.h"
#include "graphics/SpriteCache.h"
#include "platform/Log.h"

#include "ChildProcess.h"
#include "PairedRounds.h"

namespace {

using fixtures::Bytes;
using fixtures::Image;
using fixtures::Rgba;

// Smooth gradients with some texture: closer to game art than noise or flat colour.
Image Artwork(int width, int height)
{
    Image image { width, height, std::vector<Rgba>(size_t(width) * height) };
    uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1103515245u + 12345u;
            int grain = int((seed >> 16) & 7);
            image.At(x, y) = Rgba { uint8_t((x * 255 / width + grain) & 255),
                uint8_t((y * 255 / height + grain) & 255), uint8_t(((x + y) / 8 * 16) & 255),
                uint8_t(x % 64 < 8 ? 0 : 255) };
        }
    return image;
}

enum Format { ePng, ePngAlpha, eJpeg, eGif, ePcx };

const char* Extension(int format)
{
    switch (format) {
    case eJpeg:
        return "jpg";
    case eGif:
        return "gif";
    case ePcx:
        return "pcx";
    default:
        return "png";
    }
}

const Bytes& File(int format, int width, int height)
{
    static std::map<std::tuple<int, int, int>, Bytes> files;
    auto key = std::make_tuple(format, width, height);
    auto found = files.find(key);
    if (found != files.end())
        return found->second;
    Image image = Artwork(width, height);
    Bytes bytes;
    if (format == ePng || format == ePngAlpha) {
        bytes = fixtures::MakePng(image, format == ePngAlpha);
    } else if (format == eJpeg) {
        bytes = fixtures::MakeJpeg(image, { JCS_RGB, false, 90, false });
    } else {
        // 256 colours from the top bits of the artwork.
        std::vector<Rgba> palette;
        for (int i = 0; i < 256; ++i)
            palette.push_back(Rgba { uint8_t((i >> 5) * 36), uint8_t(((i >> 2) & 7) * 36),
                uint8_t((i & 3) * 85) });
        std::vector<uint8_t> indices;
        for (const Rgba& c : image.pixels)
            indices.push_back(uint8_t((c.r >> 5) << 5 | (c.g >> 5) << 2 | (c.b >> 6)));
        if (format == eGif) {
            fixtures::GifSpec spec;
            spec.globalPalette = palette;
            bytes = fixtures::MakeGif(width, height, indices, spec);
        } else {
            bytes = fixtures::MakePcxPalette(width, height, indices, palette);
        }
    }
    return files.emplace(key, std::move(bytes)).first->second;
}

struct TPngSource {
    const uint8_t* data;
    size_t size;
    size_t position;
};

// libpng alone: 8-bit RGB or RGBA rows straight into the buffer.
bool BarePng(const Bytes& bytes, std::vector<uint8_t>& pixels)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    TPngSource source { bytes.data(), bytes.size(), 0 };
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &source, [](png_structp p, png_bytep out, png_size_t count) {
        auto* from = static_cast<TPngSource*>(png_get_io_ptr(p));
        if (from->size - from->position < count)
            png_error(p, "short");
        std::memcpy(out, from->data + from->position, count);
        from->position += count;
    });
    png_read_info(png, info);
    const size_t rowBytes = png_get_rowbytes(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    pixels.resize(rowBytes * height);
    for (png_uint_32 y = 0; y < height; ++y)
        rows.push_back(pixels.data() + rowBytes * y);
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// libjpeg-turbo alone: RGB rows straight into the buffer.
bool BareJpeg(const Bytes& bytes, std::vector<uint8_t>& pixels)
{
    jpeg_decompress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const size_t rowBytes = size_t(info.output_width) * 3;
    pixels.resize(rowBytes * info.output_height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = pixels.data() + rowBytes * info.output_scanline;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Writes one row of palette indices as RGB or RGBA pixels.
void PaletteRow(const uint8_t* indices, int width, const uint8_t (*colours)[3], int bytesPerPixel, uint8_t* out)
{
    for (int x = 0; x < width; ++x, out += bytesPerPixel) {
        const uint8_t* colour = colours[indices[x]];
        out[0] = colour[0];
        out[1] = colour[1];
        out[2] = colour[2];
        if (bytesPerPixel == 4)
            out[3] = 255;
    }
}

#ifdef QZ_BENCH_GIFLIB
// giflib alone: the first image's rows decoded and mapped through its colour map.
bool BareGif(const Bytes& bytes, int bytesPerPixel, std::vector<uint8_t>& pixels)
{
    TPngSource source { bytes.data(), bytes.size(), 0 };
    int error = 0;
    GifFileType* gif = DGifOpen(&source, [](GifFileType* file, GifByteType* out, int count) {
        auto* from = static_cast<TPngSource*>(file->UserData);
        size_t n = std::min(size_t(count), from->size - from->position);
        std::memcpy(out, from->data + from->position, n);
        from->position += n;
        return int(n);
    }, &error);
    if (!gif)
        return false;
    bool ok = false;
    GifRecordType record;
    while (DGifGetRecordType(gif, &record) == GIF_OK && record != TERMINATE_RECORD_TYPE) {
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* extension = nullptr;
            if (DGifGetExtension(gif, &code, &extension) != GIF_OK)
                break;
            while (extension && DGifGetExtensionNext(gif, &extension) == GIF_OK) {
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE || DGifGetImageDesc(gif) != GIF_OK)
            break;
        const int width = gif->Image.Width, height = gif->Image.Height;
        const ColorMapObject* map = gif->Image.ColorMap ? gif->Image.ColorMap : gif->SColorMap;
        if (!map || gif->Image.Interlace)
            break;
        uint8_t colours[256][3] {};
        for (int i = 0; i < map->ColorCount && i < 256; ++i) {
            colours[i][0] = map->Colors[i].Red;
            colours[i][1] = map->Colors[i].Green;
            colours[i][2] = map->Colors[i].Blue;
        }
        const size_t rowBytes = size_t(width) * bytesPerPixel;
        pixels.resize(rowBytes * height);
        std::vector<GifPixelType> line(width);
        ok = true;
        for (int y = 0; y < height && ok; ++y) {
            ok = DGifGetLine(gif, line.data(), width) == GIF_OK;
            PaletteRow(line.data(), width, colours, bytesPerPixel, pixels.data() + rowBytes * y);
        }
        break;
    }
    DGifCloseFile(gif, &error);
    return ok;
}
#endif

// A plain 8-bit palette PCX decoder: each row's run-length code into one line, then
// the line through the palette at the end of the file.
bool BarePcx(const Bytes& bytes, int bytesPerPixel, std::vector<uint8_t>& pixels)
{
    if (bytes.size() < 128 + 769 || bytes[3] != 8 || bytes[65] != 1)
        return false;
    auto u16 = [&](size_t at) { return int(bytes[at] | bytes[at + 1] << 8); };
    const int width = u16(8) - u16(4) + 1, height = u16(10) - u16(6) + 1, lineLength = u16(66);
    if (width <= 0 || height <= 0 || lineLength < width || bytes[bytes.size() - 769] != 12)
        return false;
    const uint8_t(*colours)[3] = reinterpret_cast<const uint8_t(*)[3]>(bytes.data() + bytes.size() - 768);
    const size_t rowBytes = size_t(width) * bytesPerPixel;
    pixels.resize(rowBytes * height);
    std::vector<uint8_t> line(lineLength);
    const uint8_t* in = bytes.data() + 128;
    const uint8_t* end = bytes.data() + bytes.size() - 769;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < lineLength;) {
            if (in >= end)
                return false;
            uint8_t value = *in++;
            int count = 1;
            if ((value & 0xC0) == 0xC0) {
                if (in >= end)
                    return false;
                count = value & 0x3F;
                value = *in++;
            }
            count = std::min(count, lineLength - x);
            std::memset(line.data() + x, value, size_t(count));
            x += count;
        }
        PaletteRow(line.data(), width, colours, bytesPerPixel, pixels.data() + rowBytes * y);
    }
    return true;
}

// Pillow opening and converting the bytes of a file to RGB, once for each line it is
// sent, answering with the processor time of that decode in seconds.
constexpr const char* kPillowDecoder = R"(
import io, sys, time
from PIL import Image
data = open(sys.argv[1], 'rb').read()
Image.open(io.BytesIO(data)).convert('RGB')
print('ready', flush=True)
for line in sys.stdin:
    start = time.process_time()
    Image.open(io.BytesIO(data)).convert('RGB')
    print('%.9f' % (time.process_time() - start), flush=True)
)";

// The bytes in a file of a private folder removed at exit, for a peer in another process.
std::string WriteTemporaryFile(const Bytes& bytes, const std::string& name)
{
    static std::string folder;
    if (folder.empty()) {
        char pattern[] = "/tmp/qz_bench_pictures_XXXXXX";
        if (!mkdtemp(pattern))
            return {};
        folder = pattern;
        std::atexit([] { std::filesystem::remove_all(folder); });
    }
    std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

// Pillow's decode of a PCX file as the peer; null when Python or Pillow is missing.
std::unique_ptr<TChildProcess> StartPillow(const Bytes& bytes, int width, int height)
{
    std::string path = WriteTemporaryFile(bytes, "peer" + std::to_string(width) + "x" + std::to_string(height) + ".pcx");
    if (path.empty())
        return nullptr;
    // Debian's Python first: its Pillow is the package's.
    for (const char* program : {"/usr/bin/python3", "python3"}) {
        auto python = std::make_unique<TChildProcess>(std::vector<std::string>{program, "-c", kPillowDecoder, path});
        if (python->IsRunning() && python->ReadLine() == "ready")
            return python;
    }
    return nullptr;
}

void Decode(benchmark::State& state)
{
    const int format = int(state.range(0));
    const int width = int(state.range(1)), height = int(state.range(2));
    const Bytes& bytes = File(format, width, height);
    TPictureMemoryBlock block;
    block.Reserve(size_t(width) * height * 4);
    std::vector<uint8_t> barePixels;
#ifdef QZ_BENCH_GIFLIB
    const bool paired = true;
#else
    const bool paired = format != eGif;
#endif
    TPairedRounds rounds;
    bool ok = true;
    int bytesPerPixel = 3;
    auto decode = [&] {
        TPictureMEM picture;
        picture.SetMemoryBlock(&block);
        TPictureStream stream(bytes, "bench");
        ok = DecodePicture(stream, Extension(format), picture) && ok;
        bytesPerPixel = picture.GetBytesPerPixel();
        benchmark::DoNotOptimize(picture.GetPixels());
    };
    // The peers of the palette formats write the layout the player's picture has.
    decode();
    std::unique_ptr<TChildProcess> pillow = format == ePcx ? StartPillow(bytes, width, height) : nullptr;
    double pillowSeconds = 0;
    auto bare = [&] {
        switch (format) {
        case eJpeg:
            ok = BareJpeg(bytes, barePixels) && ok;
            break;
#ifdef QZ_BENCH_GIFLIB
        case eGif:
            ok = BareGif(bytes, bytesPerPixel, barePixels) && ok;
            break;
#endif
        case ePcx:
            if (pillow) {
                pillowSeconds = 0;
                std::string answer = pillow->Ask("decode\n");
                ok = std::sscanf(answer.c_str(), "%lf", &pillowSeconds) == 1 && ok;
            } else {
                ok = BarePcx(bytes, bytesPerPixel, barePixels) && ok;
            }
            break;
        default:
            ok = BarePng(bytes, barePixels) && ok;
        }
        benchmark::DoNotOptimize(barePixels.data());
    };
    for (auto _ : state) {
        if (paired)
            rounds.Round(decode, bare);
        else
            decode();
        // Pillow's own time, without the messages to and from its process.
        if (paired && pillow)
            rounds.peer.back() = pillowSeconds;
        if (!ok) {
            state.SkipWithError("decode failed");
            break;
        }
    }
    const double megapixels = double(width) * height / 1e6;
    if (paired) {
        rounds.Report(state, format != ePcx ? "ratio_to_library" : pillow ? "ratio_to_pillow" : "ratio_to_row_decoder", false);
        state.counters["MP/s"] = megapixels / TPairedRounds::Median(rounds.path);
    } else {
        state.counters["MP/s"] = benchmark::Counter(megapixels * double(state.iterations()), benchmark::Counter::kIsRate);
    }
    state.counters["file KB"] = double(bytes.size()) / 1024.0;
}

void DecodeArguments(benchmark::internal::Benchmark* b)
{
    for (int format : { ePng, ePngAlpha, eJpeg, eGif, ePcx })
        for (auto [w, h] : { std::pair { 1920, 1080 }, std::pair { 256, 256 }, std::pair { 64, 64 } })
            b->Args({ format, w, h });
    b->ArgNames({ "format", "w", "h" });
}

constexpr int kFrames = 24;
constexpr int kSide = 512;

// The frames of one animation, written once into a private folder.
const std::vector<std::string>& FrameFiles()
{
    static std::vector<std::string> files = [] {
        char folder[] = "/tmp/qz_bench_frames_XXXXXX";
        std::vector<std::string> paths;
        if (!mkdtemp(folder))
            return paths;
        for (int i = 0; i < kFrames; ++i) {
            fixtures::Image image = fixtures::Pattern(kSide, kSide);
            for (auto& p : image.pixels)
                p.b = uint8_t(p.b + i);
            fixtures::Bytes bytes = fixtures::MakePng(image, true);
            std::string path = std::string(folder) + "/frame" + std::to_string(i) + ".png";
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
            paths.push_back(path);
        }
        static char removeAtExit[sizeof folder];
        std::memcpy(removeAtExit, folder, sizeof folder);
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        return paths;
    }();
    return files;
}

// One round: the animation's frames loaded with the preloader's threads (0: none, the
// main thread loads every frame when it is drawn), timed from the first request to
// the last frame's texture; making and ending the threads is not timed.
double PreloadRound(int threads, bool& ok)
{
    RecordingGraphics graphics(1920, 1080, true, 40000, threads > 0 ? threads : 1, 16384);
    SetGraphicsInterface(&graphics);
    InstallPictureServices(graphics);
    auto& queue = *static_cast<TPictureLoadQueue*>(graphics.GetLoadQueue());
    auto& cache = *static_cast<TSpriteCache*>(graphics.GetSpriteCache());
    std::vector<std::unique_ptr<TPictureIO>> frames;
    std::vector<TPictureIO*> raw;
    for (const std::string& file : FrameFiles()) {
        TSprite sprite;
        sprite.SetPath(TFileName(file));
        frames.push_back(std::make_unique<TPictureIO>(sprite, false));
        raw.push_back(frames.back().get());
    }
    auto start = std::chrono::steady_clock::now();
    if (threads > 0)
        queue.AddPictures(raw);
    // The animation shows its frames in order.
    for (TPictureIO* frame : raw)
        ok = frame->EnsureTexture(false) && ok;
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (TPictureIO* frame : raw)
        cache.Remove(frame->GetCacheKey());
    frames.clear();
    SetGraphicsInterface(nullptr);
    return seconds;
}

// Rounds with the argument's threads and with one thread take turns (wall clock: the
// threads work in parallel), so the speed-up does not depend on the benchmarks run
// before it.
void PreloadWithSpeedUp(benchmark::State& state)
{
    const int threads = int(state.range(0));
    SetLogToStderr(false);
    FrameFiles();
    std::vector<double> these, one;
    bool ok = true;
    for (auto _ : state) {
        bool first = these.size() % 2 == 0;
        if (!first)
            one.push_back(PreloadRound(1, ok));
        these.push_back(PreloadRound(threads, ok));
        if (first)
            one.push_back(PreloadRound(1, ok));
        state.SetIterationTime(these.back());
    }
    SetLogToStderr(true);
    if (!ok)
        state.SkipWithError("a frame failed");
    state.counters["frames/s"] = double(kFrames) / TPairedRounds::Median(these);
    state.counters["speed-up vs 1 thread"] = TPairedRounds::Median(one) / TPairedRounds::Median(these);
    state.counters["speed-up min"] = TPairedRounds::Min(one) / TPairedRounds::Min(these);
}

} // namespace

// format: 0 PNG RGB, 1 PNG RGBA, 2 JPEG, 3 GIF, 4 PCX
BENCHMARK(Decode)->Apply(DecodeArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: preloader threads (0: no preloading, the main thread loads every frame).
BENCHMARK(PreloadWithSpeedUp)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
