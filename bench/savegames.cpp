// Saving and loading a large game state through a savegame file (the container written
// beside its target, synced and renamed, then read back through a scratch root and into
// the game, as the game control loads), against the same state saved and loaded in
// memory.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/Passwords.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "data/XmlStringWriter.h"
#include "platform/Log.h"
#include "runtime/Savegame.h"

namespace {

// Scenes holding values whose numbers the savegame stores.
void FillState(TQuistralenGame& game, int scenes)
{
    TQuistralenObject root = game.GetGameObject();
    for (int i = 0; i < scenes; ++i) {
        TQuistralenObject scene = game.CreateObject(eTableScenes, root, kFieldGameScenes);
        scene.SetName("Scene " + std::to_string(i));
        for (int j = 0; j < 20; ++j) {
            TQuistralenObject value = game.CreateObject(eTableValues, scene, kFieldSceneValues);
            value.SetName("Value " + std::to_string(j));
            value.SetInt(kFieldValueValue, i * 20 + j, eChangeQuietlyIfDifferent);
        }
    }
}

void BM_SaveAndLoadInMemory(benchmark::State& state)
{
    SetLogToStderr(false);
    TQuistralenGame game;
    FillState(game, int(state.range(0)));
    for (auto _ : state) {
        TXMLStringWriter writer;
        game.SaveAsSavegame(writer);
        const TMemoryBuffer& buffer = writer.GetBuffer();
        TXMLFileReader reader;
        reader.SetSavegame(true);
        reader.OpenFromString(std::string_view(reinterpret_cast<const char*>(buffer.GetData()), size_t(buffer.GetLength())));
        benchmark::DoNotOptimize(game.LoadFromReader(reader, nullptr, true));
    }
    SetLogToStderr(true);
}
BENCHMARK(BM_SaveAndLoadInMemory)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_SaveAndLoadSavegameFile(benchmark::State& state)
{
    SetLogToStderr(false);
    std::string folder = std::filesystem::temp_directory_path().string() + "/qz_bench_XXXXXX";
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    TMSavegame::SetFolder(folder);
    TQuistralenGame game;
    FillState(game, int(state.range(0)));
    const TFileName entry("qtp_savedata.xml#g#-01#00000#");
    for (auto _ : state) {
        TXMLStringWriter writer;
        game.SaveAsSavegame(writer);
        TMSavegame slot(true, 1, 0, 0);
        slot.Save(writer);
        TComposedFileManager::OpenGFile(TFileName(slot.GetFileName()), GetSavegamePassword());
        TQuistralenGame scratch;
        scratch.LoadSavegame(entry, TFileName(folder + "/"));
        benchmark::DoNotOptimize(game.LoadSavegame(entry, TFileName(folder + "/")));
    }
    TComposedFileManager::Reset();
    std::filesystem::remove_all(folder);
    SetLogToStderr(true);
}
BENCHMARK(BM_SaveAndLoadSavegameFile)->Arg(500)->Unit(benchmark::kMillisecond);

} // namespace
