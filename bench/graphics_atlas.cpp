// Drawing many small sprites from the atlas per frame (Mesa's software renderer when
// headless), and packing pictures into the atlas without GL.

#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "../tests/graphics/GlTestContext.h"
#include "graphics/GraphicsOGL.h"

namespace {

constexpr int kRenderWidth = 1024;
constexpr int kRenderHeight = 768;
constexpr int kSpriteCount = 64;
constexpr int kSpriteSize = 32;

// The context is declared first and so destroyed last: graphics and its uploaded pictures are
// given back while the GL context still exists.
struct SpriteScene {
    GlTestContext context;
    std::unique_ptr<TGraphicsOGL> graphics;
    std::vector<TTextureSet*> sprites;

    bool Open()
    {
        // The final 0 keeps a driver already set in the environment, so a caller can choose
        // another one.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (!context.Open(kRenderWidth, kRenderHeight))
            return false;
        graphics = std::make_unique<TGraphicsOGL>(nullptr, false, false, 1, 64, 1, 64);
        TRect viewport;
        if (!graphics->Init(kRenderWidth, kRenderHeight, kRenderWidth, kRenderHeight, viewport))
            return false;
        std::vector<uint8_t> pixels(kSpriteSize * kSpriteSize * 4);
        for (int i = 0; i < kSpriteCount; ++i) {
            // Each picture differs: red runs from 0 to 252 over the 64 sprites. Green wraps every
            // 256 bytes, which is two rows of 32 pixels at 4 bytes. Alpha 200 leaves the sprites
            // partly transparent.
            for (size_t p = 0; p < pixels.size(); p += 4) {
                pixels[p] = uint8_t(i * 4);
                pixels[p + 1] = uint8_t(p);
                pixels[p + 2] = uint8_t(255 - i);
                pixels[p + 3] = 200;
            }
            TTextureSet* set = nullptr;
            if (!graphics->UploadPicture(set, pixels.data(), kSpriteSize, kSpriteSize, 4,
                    kSpriteSize * 4, false))
                return false;
            sprites.push_back(set);
        }
        return true;
    }
    // Also runs after a failed Open. Sprites are pushed only once graphics exists, so with a null
    // graphics the loop has nothing to free. The sets must go before the graphics object that
    // frees them.
    ~SpriteScene()
    {
        for (TTextureSet* set : sprites)
            graphics->FreeTextureSet(set);
        graphics.reset();
    }
};

void BM_DrawAtlasSprites(benchmark::State& state)
{
    SpriteScene scene;
    if (!scene.Open()) {
        state.SkipWithError(("no GL context: " + scene.context.Error()).c_str());
        return;
    }
    const int count = int(state.range(0));
    TGraphicsOGL& graphics = *scene.graphics;
    for (auto _ : state) {
        graphics.BeginFrame();
        for (int i = 0; i < count; ++i) {
            // The modulus keeps the whole sprite on the target: x stays below 1024 - 32 = 992, so
            // i = 27 gives 999 % 992 = 7. The positions are the same in every frame.
            const int x = (i * 37) % (kRenderWidth - kSpriteSize);
            const int y = (i * 53) % (kRenderHeight - kSpriteSize);
            graphics.DrawTextureSet(scene.sprites[size_t(i % kSpriteCount)],
                {0, 0, kSpriteSize, kSpriteSize}, {x, y, kSpriteSize, kSpriteSize}, 1.0f, -1);
        }
        graphics.EndFrame();
        // GL may only queue the draws; waiting here puts the drawing itself into the measured
        // time.
        glFinish();
    }
    state.counters["textures"] = double(graphics.GetTextureCount());
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_DrawAtlasSprites)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// Stands in for GL, so that the atlas's own bookkeeping is what gets timed. Each record comes from
// new and must come back through DeleteTexture.
class NullCreator : public TTextureCreator {
public:
    bool CreateTexture(int width, int height, int bytesPerTexel, TTexture& texture) override
    {
        texture.glTexture = new TGLTexture{nullptr, 1, width, height, bytesPerTexel};
        return true;
    }
    void DeleteTexture(TGLTexture*& texture) override
    {
        delete texture;
        texture = nullptr;
    }
};

// Every picture placed, then every picture given back: microseconds a picture for both.
template <typename TSize>
void PackAndRelease(benchmark::State& state, TSize size)
{
    // Declared before the atlas, which refers to it, so it outlives the atlas.
    NullCreator creator;
    TTextureAtlas atlas(creator);
    const int count = int(state.range(0));
    std::vector<TTextureSet> sets(static_cast<size_t>(count));
    // Worked out before the timed loop, which keeps the cost of the size function out of the
    // result.
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < count; ++i)
        sizes.push_back(size(i));
    int textures = 0;
    for (auto _ : state) {
        for (int i = 0; i < count; ++i)
            atlas.AllocateTiles(sizes[size_t(i)].first, sizes[size_t(i)].second, 4, sets[size_t(i)], false);
        // Read while all pictures are placed, before the tiles are released.
        textures = atlas.GetTextureCount();
        for (int i = 0; i < count; ++i)
            for (const TTileRecord& tile : sets[size_t(i)].tiles)
                atlas.ReleaseTile(tile);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["textures"] = textures;
    // The rate divides millions of pictures by seconds, and the inversion turns that into
    // microseconds a picture: 10 iterations of 1000 pictures in 0.05 s give 0.01 / 0.05 = 0.2,
    // inverted 5.
    state.counters["us_per_picture"] = benchmark::Counter(double(state.iterations()) * count / 1e6,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Sizes 8 to 127 by 8 to 97 in a fixed pattern.
void BM_AtlasPackAndRelease(benchmark::State& state)
{
    // For example, i = 4 gives 8 + 148 % 120 = 36 by 8 + 212 % 90 = 40. The pairs repeat after 360
    // pictures.
    PackAndRelease(state, [](int i) { return std::make_pair(8 + (i * 37) % 120, 8 + (i * 53) % 90); });
}
BENCHMARK(BM_AtlasPackAndRelease)->Arg(100)->Arg(1000)->Arg(3000)->Arg(10000);

// Random widths and heights of 4 to 254 pixels (a fixed seed).
void BM_AtlasPackAndReleaseRandom(benchmark::State& state)
{
    std::mt19937 random(37);
    std::uniform_int_distribution<int> side(4, 254);
    std::vector<std::pair<int, int>> sizes;
    for (int i = 0; i < int(state.range(0)); ++i) {
        // Drawn in a statement of its own: the order in which two arguments are evaluated is
        // unspecified, so width and height could swap between compilers.
        const int w = side(random);
        sizes.emplace_back(w, side(random));
    }
    PackAndRelease(state, [&](int i) { return sizes[size_t(i)]; });
}
BENCHMARK(BM_AtlasPackAndReleaseRandom)->Arg(1000)->Arg(3000)->Arg(10000);

} // namespace
