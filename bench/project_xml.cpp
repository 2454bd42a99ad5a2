// Field access, bulk creation with name look-ups, and the XML round trip of a project
// with many objects.

#include <benchmark/benchmark.h>

#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"

// The small schema of the object model's tests.
#include "../tests/data/TestSchema.cpp"

using namespace testschema;

namespace {

// Fills a small test project with five objects per scene, one scene and its four items, for the
// look-up and round trip benchmarks; the field access one needs just a single scene. Scene names
// are unique, while the item names repeat in every scene.
void FillProject(TTestProject& project, int scenes)
{
    for (int i = 0; i < scenes; ++i) {
        TQuistralenObject scene = project.AddScene("Scene " + std::to_string(i));
        scene.SetRect(kSceneSize, TRect(0, 0, 640, 480), eChangeQuietlyIfDifferent);
        for (int j = 0; j < 4; ++j) {
            TQuistralenObject item = project.AddItem(scene, "Item " + std::to_string(j));
            item.SetInt(kItemWeight, j, eChangeQuietlyIfDifferent);
        }
    }
}

void BM_FieldAccess(benchmark::State& state)
{
    TTestProject project;
    TQuistralenObject scene = project.AddScene("Hall");
    int32_t value = 0;
    for (auto _ : state) {
        // The value rises at each step, so it always differs from the stored one and the write is
        // never a no-change case.
        scene.SetInt(kSceneNew, ++value, eChangeQuietlyIfDifferent);
        benchmark::DoNotOptimize(scene.GetInt(kSceneNew));
    }
}
BENCHMARK(BM_FieldAccess);

void BM_CreateThenLookUpByName(benchmark::State& state)
{
    for (auto _ : state) {
        // Building and destroying the project are part of the measured time; with 1,000 scenes
        // that is 5,000 objects for a single look-up.
        TTestProject project;
        FillProject(project, static_cast<int>(state.range(0)));
        TQuistralenObject found;
        benchmark::DoNotOptimize(project.GetObjectByName("Scene 7", kScenes, found));
    }
}
BENCHMARK(BM_CreateThenLookUpByName)->Arg(1000);

void BM_WriteAndReadProject(benchmark::State& state)
{
    SetLogToStderr(false);
    TTestProject source;
    FillProject(source, static_cast<int>(state.range(0)));
    TXMLWriter writer;
    source.Save(false, writer);
    // Saved once before the loop, so every round parses the same text, whatever it has just
    // written itself.
    const std::string text = writer.GetText();
    for (auto _ : state) {
        TXMLWriter out;
        source.Save(false, out);
        TTestProject project;
        TXMLFileReader reader;
        reader.OpenFromString(text);
        benchmark::DoNotOptimize(project.LoadFromReader(reader, nullptr, false));
    }
    // Counts the text once per iteration, although each iteration both writes and reads a project
    // of that size.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    SetLogToStderr(true);
}
BENCHMARK(BM_WriteAndReadProject)->Arg(2000);

} // namespace
