// Text drawing through the font manager: glyphs per second for a centred paragraph of 10
// lines with 200 kerning pairs, against one bare back-end call per glyph that draws the
// same rectangles of the same texture (the calls the manager ends in, with nothing in
// front of them). FontsRatio reports the manager's speed as a share of the bare calls'
// speed, median and minimum of alternating rounds (goal: at least 0.5).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PairedRounds.h"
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

    void DrawTextureSet(const TTextureSet* set, const TRect& source, const TRect& destination, float, int) override
    {
        ++drawn;
        if (keep) {
            kept.push_back({source, destination});
            keptSet = set;
        }
    }

    struct Drawn {
        TRect source, destination;
    };
    int64_t drawn = 0;
    bool keep = false;
    std::vector<Drawn> kept;
    const TTextureSet* keptSet = nullptr;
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

        // The peer's calls are the ones of one pass through the manager.
        graphics.keep = true;
        DrawThroughManager();
        graphics.keep = false;
        glyphs = int64_t(graphics.kept.size());
    }

    ~FontBench()
    {
        // Pictures give their textures back while the drawing object is still there.
        manager.reset();
        SetPaintViewProvider(nullptr);
        SetGraphicsInterface(nullptr);
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }

    void DrawThroughManager() { manager->DrawText(m_Text, eAlignCentered, TPoint(640, 100), 1.0f); }

    // Through the interface pointer, as the player calls it, so that the call stays virtual.
    void DrawBareCalls()
    {
        TGraphicsInterface* back = GetGraphicsInterface();
        for (const CountingGraphics::Drawn& glyph : graphics.kept)
            back->DrawTextureSet(graphics.keptSet, glyph.source, glyph.destination, 1.0f, -1);
    }

    CountingGraphics graphics;
    std::unique_ptr<TFontManager> manager = std::make_unique<TFontManager>();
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

void BareDrawCalls(benchmark::State& state)
{
    FontBench bench;
    for (auto _ : state)
        bench.DrawBareCalls();
    state.SetItemsProcessed(int64_t(state.iterations()) * bench.glyphs);
}
BENCHMARK(BareDrawCalls);

// Both in alternating rounds of kRound paragraphs, so that both see the same machine load.
void FontsRatio(benchmark::State& state)
{
    constexpr int kRound = 50;
    FontBench bench;
    TPairedRounds rounds;
    int64_t before = bench.graphics.drawn;
    for (auto _ : state) {
        rounds.Round(
            [&] {
                for (int i = 0; i < kRound; ++i)
                    bench.DrawThroughManager();
            },
            [&] {
                for (int i = 0; i < kRound; ++i)
                    bench.DrawBareCalls();
            });
    }
    // Both sides made the same number of calls.
    if (bench.graphics.drawn - before != int64_t(rounds.path.size()) * 2 * kRound * bench.glyphs)
        state.SkipWithError("the manager and the bare calls drew different numbers of glyphs");
    rounds.Report(state, "ratio", false);
    const double perRound = double(kRound) * double(bench.glyphs);
    state.counters["ns_per_glyph"] = TPairedRounds::Median(rounds.path) * 1e9 / perRound;
    state.counters["peer_ns_per_glyph"] = TPairedRounds::Median(rounds.peer) * 1e9 / perRound;
    state.counters["glyphs"] = double(bench.glyphs);
}
BENCHMARK(FontsRatio)->Iterations(1000);

} // namespace
