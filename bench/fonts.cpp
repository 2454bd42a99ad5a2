// Text drawing through the font manager: glyphs per second for a centred paragraph of 10
// lines with 200 kerning pairs, against drawing the same glyph rectangles of the same
// picture directly. FontsRatio reports the manager's speed as a share of the direct
// speed (goal: at least 0.5).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/graphics/PictureFixtures.h"
#include "../tests/graphics/RecordingGraphics.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "graphics/FontManager.h"
#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"

namespace {

// Counts glyphs instead of drawing them, and can keep what was asked for.
class CountingGraphics : public RecordingGraphics {
public:
    CountingGraphics() : RecordingGraphics(1280, 720, true, 4096, 1, 1024) {}

    void DrawTextureSet(const TTextureSet*, const TRect& source, const TRect& destination, float, int) override
    {
        ++drawn;
        if (keep)
            kept.push_back({source, destination});
    }

    struct Drawn {
        TRect source, destination;
    };
    int64_t drawn = 0;
    bool keep = false;
    std::vector<Drawn> kept;
};

bool WholeScreen(TPaintView& view)
{
    view = TPaintView{{0, 0}, {0, 0}, 1280, 720};
    return true;
}

const std::string kAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,!?'-:";

// 200 pairs of letters and digits, values 1 to 3.
std::string KerningPairs()
{
    std::string kerning;
    for (int i = 0; i < 200; ++i) {
        if (!kerning.empty())
            kerning += '|';
        kerning += kAlphabet[size_t(i * 7) % 62];
        kerning += kAlphabet[size_t(i * 13 + 5) % 62];
        kerning += "=" + std::to_string(1 + i % 3);
    }
    return kerning;
}

// Ten lines of ordinary prose, between 40 and 70 characters.
std::string Paragraph()
{
    const char* const lines[] = {
        "The tide came in over the old harbour wall,",
        "and the fishing boats knocked against the pier.",
        "Nobody had opened the chest since the storm;",
        "its lock was green with salt and its lid was warped.",
        "Vera looked at the sky. Rain, again, by the evening.",
        "She counted the coins: 17, maybe 18 if lucky.",
        "Was it enough for the ferry to Tarrow Point?",
        "The ferryman's answer was always the same - no.",
        "AVAVA WAVY TOTAL: kerning tries every pair it knows",
        "until the last lantern on the quay went out.",
    };
    std::string text;
    for (const char* line : lines)
        text += std::string(text.empty() ? "" : "\n") + line;
    return text;
}

class FontBench {
public:
    FontBench()
    {
        char folder[] = "/tmp/qz_bench_fonts_XXXXXX";
        if (mkdtemp(folder) == nullptr)
            return;
        m_Folder = folder;
        SetGraphicsInterface(&graphics);
        InstallPictureServices(graphics);
        SetPaintViewProvider(WholeScreen);

        const std::string path = m_Folder + "/font.png";
        const fixtures::Bytes png = fixtures::MakePng(fixtures::Pattern(256, 128), true);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));

        m_Game.ResetToNewGame();
        TQuistralenObject font = m_Game.CreateObject(eTableFonts, m_Game.GetGameObject(), kFieldGameFonts);
        TSprite sprite;
        sprite.SetPath(TFileName(path));
        font.SetSprite(kFieldFontPicture, sprite, eChangeIfDifferent);
        TRectList rects;
        for (size_t i = 0; i < kAlphabet.size(); ++i)
            rects.push_back(TRect(int(i % 16) * 16, int(i / 16) * 20, 8 + int(i % 5), 18));
        font.SetRectList(kFieldFontRects, rects, eChangeIfDifferent);
        font.SetString(kFieldFontAlphabet, kAlphabet, eChangeIfDifferent);
        font.SetInt(kFieldFontSpacing, 1, eChangeIfDifferent);
        font.SetString(kFieldFontKerning, KerningPairs(), eChangeIfDifferent);
        TQuistralenObjectList fonts;
        fonts.Add(font);
        manager->LoadFonts(fonts);
        manager->SelectFont(font);

        // The same rectangles drawn directly, from one pass through the manager.
        direct = std::make_unique<TPictureIO>(sprite, false);
        graphics.keep = true;
        DrawThroughManager();
        graphics.keep = false;
        glyphs = int64_t(graphics.kept.size());
    }

    ~FontBench()
    {
        // Pictures give their textures back while the drawing object is still there.
        direct.reset();
        manager.reset();
        SetPaintViewProvider(nullptr);
        SetGraphicsInterface(nullptr);
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }

    void DrawThroughManager() { manager->DrawText(m_Text, eAlignCentered, TPoint(640, 100), 1.0f); }

    void DrawDirectly()
    {
        for (const CountingGraphics::Drawn& glyph : graphics.kept) {
            direct->SetPosition(TPoint(glyph.destination.x, glyph.destination.y));
            direct->DrawPart(glyph.source, 1.0f, -1);
        }
    }

    CountingGraphics graphics;
    std::unique_ptr<TFontManager> manager = std::make_unique<TFontManager>();
    std::unique_ptr<TPictureIO> direct;
    int64_t glyphs = 0;

private:
    std::string m_Folder;
    TQuistralenGame m_Game;
    std::string m_Text = Paragraph();
};

void FontManagerGlyphs(benchmark::State& state)
{
    FontBench bench;
    for (auto _ : state)
        bench.DrawThroughManager();
    state.SetItemsProcessed(int64_t(state.iterations()) * bench.glyphs);
    state.counters["glyphs"] = double(bench.glyphs);
}
BENCHMARK(FontManagerGlyphs);

void DirectGlyphs(benchmark::State& state)
{
    FontBench bench;
    for (auto _ : state)
        bench.DrawDirectly();
    state.SetItemsProcessed(int64_t(state.iterations()) * bench.glyphs);
}
BENCHMARK(DirectGlyphs);

// Both ways in turn, so that both see the same machine load.
void FontsRatio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    FontBench bench;
    Clock::duration manager{}, direct{};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        for (int i = 0; i < 20; ++i)
            bench.DrawThroughManager();
        Clock::time_point middle = Clock::now();
        for (int i = 0; i < 20; ++i)
            bench.DrawDirectly();
        Clock::time_point end = Clock::now();
        manager += middle - start;
        direct += end - middle;
    }
    state.counters["ratio"] = manager.count() > 0 ? double(direct.count()) / double(manager.count()) : 0.0;
}
BENCHMARK(FontsRatio);

} // namespace
