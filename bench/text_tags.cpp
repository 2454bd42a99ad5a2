// Value tags and segmenting of a 64 KiB text with 100 and with 1000 tags (half value
// tags, half pause tags). TextTagsRatio reports the time of 1000 tags over the time of
// 100 (goal: at most 12, i.e. no rescanning of the whole text per tag).

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SText.h"
#include "data/SchemaTables.h"
#include "data/TextViews.h"
#include "platform/Log.h"

namespace {

class TextTagsBench {
public:
    TextTagsBench()
    {
        SetLogToStderr(false);
        TQuistralenObject root = m_Game.GetGameObject();
        TTText::SetCurrentLanguage(root.GetLink(kFieldGameCurrentLanguage));
        TQuistralenObject scene = m_Game.CreateObject(eTableScenes, root, kFieldGameScenes);
        TQuistralenObject value = m_Game.CreateObject(eTableValues, scene, kFieldSceneValues);
        value.SetName("Tide");
        value.SetInt(kFieldValueValue, 3, eChangeAndNotify);
        m_Text = scene.GetLink(kFieldSceneNameText);
    }

    // 64 KiB of words with `tags` tags spread evenly.
    void SetTags(int tags)
    {
        const size_t size = 64 * 1024;
        std::string text;
        text.reserve(size + 16);
        size_t step = size / size_t(tags);
        for (int i = 0; i < tags; ++i) {
            text += i % 2 ? "<p10ms>" : "<v=Tide>";
            while (text.size() < step * size_t(i + 1))
                text += "wave ";
        }
        TQuistralenObjectList versions;
        m_Text.GetLinks(kFieldTextLanguages, 0, versions);
        versions[0].SetString(kFieldTextLanguageText, text, eChangeAndNotify);
    }

    // Expands the value tags and walks every segment.
    int Run()
    {
        TQuistralenObject active = m_Game.CreateSaveGameObject(eTableActiveTexts, m_Game.GetGameObject());
        int segments = 0;
        {
            TSText text(active, m_Text, nullptr, true);
            for (; text.GetBool(kFieldActiveTextRunning); ++segments)
                text.NextSegment();
        }
        active.Remove();
        return segments;
    }

private:
    TQuistralenGame m_Game;
    TQuistralenObject m_Text;
};

void TextTags(benchmark::State& state)
{
    TextTagsBench bench;
    bench.SetTags(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.Run());
}
BENCHMARK(TextTags)->Arg(100)->Arg(1000);

// Both sizes in turn, so that both see the same machine load.
void TextTagsRatio(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    TextTagsBench few, many;
    few.SetTags(100);
    many.SetTags(1000);
    Clock::duration fewTime{}, manyTime{};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        benchmark::DoNotOptimize(few.Run());
        Clock::time_point middle = Clock::now();
        benchmark::DoNotOptimize(many.Run());
        manyTime += Clock::now() - middle;
        fewTime += middle - start;
    }
    state.counters["ratio"] = fewTime.count() > 0 ? double(manyTime.count()) / double(fewTime.count()) : 0.0;
}
BENCHMARK(TextTagsRatio);

} // namespace
