// Saving and loading a large game state through a savegame file (the container written
// beside its target, synced and renamed, then opened and read back into the game as the
// game control loads it: checked first, then read), against the same state saved and
// loaded in memory. Both run in alternating rounds; the ratio is the file round trip's
// processor time over the in-memory one's.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PairedRounds.h"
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

bool SaveAndLoadInMemory(TQuistralenGame& game)
{
    TXMLStringWriter writer;
    game.SaveAsSavegame(writer);
    const TMemoryBuffer& buffer = writer.GetBuffer();
    TXMLFileReader reader;
    reader.SetSavegame(true);
    reader.OpenFromString(std::string_view(reinterpret_cast<const char*>(buffer.GetData()), size_t(buffer.GetLength())));
    return game.LoadFromReader(reader, nullptr, true);
}

bool SaveAndLoadSavegameFile(TQuistralenGame& game, const std::string& folder)
{
    TXMLStringWriter writer;
    game.SaveAsSavegame(writer);
    TMSavegame slot(true, 1, 0, 0);
    if (!slot.Save(writer))
        return false;
    if (!TComposedFileManager::OpenGFile(TFileName(slot.GetFileName()), GetSavegamePassword()))
        return false;
    return game.LoadSavegame(TFileName("qtp_savedata.xml#g#-01#00000#"), TFileName(folder + "/"));
}

void BM_SavegameRoundTrip(benchmark::State& state)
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
    TPairedRounds rounds;
    bool ok = true;
    for (auto _ : state) {
        rounds.Round([&] { ok = SaveAndLoadSavegameFile(game, folder) && ok; },
            [&] { ok = SaveAndLoadInMemory(game) && ok; });
    }
    if (!ok)
        state.SkipWithError("a round trip failed");
    rounds.Report(state, "file_over_memory", true);
    TComposedFileManager::Reset();
    std::filesystem::remove_all(folder);
    SetLogToStderr(true);
}
BENCHMARK(BM_SavegameRoundTrip)->Arg(500)->Unit(benchmark::kMillisecond)->MinTime(3.0);

} // namespace
