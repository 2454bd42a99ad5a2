// Picture decoding throughput (megapixels per second) per format at full-HD and sprite
// sizes, and the preloader's speed-up with 1, 2 and 3 threads.

#include <benchmark/benchmark.h>

#include <stdlib.h>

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

void Decode(benchmark::State& state)
{
    const int format = int(state.range(0));
    const int width = int(state.range(1)), height = int(state.range(2));
    const Bytes& bytes = File(format, width, height);
    TPictureMemoryBlock block;
    block.Reserve(size_t(width) * height * 4);
    for (auto _ : state) {
        TPictureMEM picture;
        picture.SetMemoryBlock(&block);
        TPictureStream stream(bytes, "bench");
        if (!DecodePicture(stream, Extension(format), picture)) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(picture.GetPixels());
    }
    state.counters["MP/s"] = benchmark::Counter(
        double(width) * height * double(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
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

double g_OneThreadSeconds = 0;

// threads 0: every frame loaded on the main thread when it is drawn.
void Preload(benchmark::State& state)
{
    const int threads = int(state.range(0));
    SetLogToStderr(false);
    RecordingGraphics graphics(1920, 1080, true, 40000, threads > 0 ? threads : 1, 16384);
    SetGraphicsInterface(&graphics);
    InstallPictureServices(graphics);
    auto& queue = *static_cast<TPictureLoadQueue*>(graphics.GetLoadQueue());
    auto& cache = *static_cast<TSpriteCache*>(graphics.GetSpriteCache());
    const auto& files = FrameFiles();
    for (auto _ : state) {
        std::vector<std::unique_ptr<TPictureIO>> frames;
        std::vector<TPictureIO*> raw;
        for (const std::string& file : files) {
            TSprite sprite;
            sprite.SetPath(TFileName(file));
            frames.push_back(std::make_unique<TPictureIO>(sprite, false));
            raw.push_back(frames.back().get());
        }
        if (threads > 0)
            queue.AddPictures(raw);
        // The animation shows its frames in order.
        for (TPictureIO* frame : raw)
            if (!frame->EnsureTexture(false))
                state.SkipWithError("a frame failed");
        state.PauseTiming();
        for (TPictureIO* frame : raw)
            cache.Remove(frame->GetCacheKey());
        frames.clear();
        state.ResumeTiming();
    }
    SetGraphicsInterface(nullptr);
    state.counters["frames/s"]
        = benchmark::Counter(double(kFrames) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void PreloadWithSpeedUp(benchmark::State& state)
{
    auto start = std::chrono::steady_clock::now();
    Preload(state);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()
        / double(std::max<benchmark::IterationCount>(1, state.iterations()));
    if (state.range(0) == 1)
        g_OneThreadSeconds = seconds;
    if (g_OneThreadSeconds > 0)
        state.counters["speed-up vs 1 thread"] = g_OneThreadSeconds / seconds;
}

} // namespace

// format: 0 PNG RGB, 1 PNG RGBA, 2 JPEG, 3 GIF, 4 PCX
BENCHMARK(Decode)->Apply(DecodeArguments)->Unit(benchmark::kMillisecond)->UseRealTime();

// Argument: preloader threads (0: no preloading, the main thread loads every frame).
BENCHMARK(PreloadWithSpeedUp)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();
