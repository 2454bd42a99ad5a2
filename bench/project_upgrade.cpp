// A version-99 project of about 50,000 action parts and 1,000 character interfaces,
// loaded with its upgrade to this version (BM_LoadOldProject), against the same game
// loaded from a file of this version (BM_LoadCurrentProject). The old load reports its
// time as a ratio to the current one (ratio_to_current); the goal is at most 2.

#include <benchmark/benchmark.h>

#include <string>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"
#include "platform/Stopwatch.h"

namespace {

constexpr int kCharacters = 100;
constexpr int kInterfacesPerCharacter = 10;
constexpr int kScenes = 100;
constexpr int kObjectsPerScene = 10;
constexpr int kActionsPerObject = 5;
constexpr int kPartsPerAction = 10;
// Codes the steps convert, including those that follow interfaces and their members.
constexpr int kCodes[] = {11, 50, 1, 3, 97, 96, 41, 43, 108, 74, 19, 20, 56, 112, 90, 95, 30, 103, 123, 7};

TQuistralenObject Make(TQuistralenGame& game, int table, const TQuistralenObject& parent, int fieldId,
    const std::string& name)
{
    TQuistralenObject object = game.CreateObject(table, parent, fieldId);
    object.SetName(name);
    return object;
}

void FillOldGame(TQuistralenGame& game)
{
    TQuistralenObject root = game.GetGameObject();
    std::vector<TQuistralenObject> buttons, conditions, interfaces;
    TQuistralenObject first;
    for (int c = 0; c < kCharacters; ++c) {
        TQuistralenObject character = Make(game, eTableCharacters, root, kFieldGameCharacters, "C" + std::to_string(c));
        if (c == 0)
            root.SetLink(kFieldGameStartCharacter, character, false);
        for (int i = 0; i < kInterfacesPerCharacter; ++i) {
            TQuistralenObject interface =
                Make(game, eTableInterfaces, character, kFieldCharacterInventoryInterfaces, "I" + std::to_string(i));
            interfaces.push_back(interface);
            for (int b = 0; b < 3; ++b) {
                TQuistralenObject button = Make(game, eTableButtons, interface, kFieldInterfaceButtons, "B");
                button.SetInt(kFieldButtonOldKind, b, eChangeQuietlyIfDifferent);
                buttons.push_back(button);
            }
            conditions.push_back(Make(game, eTableConditions, interface, kFieldInterfaceConditions, "Open"));
            Make(game, eTableValues, interface, kFieldInterfaceValues, "Count");
        }
    }
    int count = 0;
    for (int s = 0; s < kScenes; ++s) {
        TQuistralenObject scene = Make(game, eTableScenes, root, kFieldGameScenes, "S" + std::to_string(s));
        for (int o = 0; o < kObjectsPerScene; ++o) {
            TQuistralenObject object = Make(game, eTableObjects, scene, kFieldSceneObjects, "O" + std::to_string(o));
            for (int a = 0; a < kActionsPerObject; ++a) {
                TQuistralenObject action = Make(game, eTableActions, object, kFieldObjectActions, "Use");
                for (int p = 0; p < kPartsPerAction; ++p, ++count) {
                    TQuistralenObject part = Make(game, eTableActionParts, action, kFieldActionParts, "Part");
                    int code = kCodes[count % std::size(kCodes)];
                    part.SetInt(kFieldActionPartCode, code, eChangeQuietlyIfDifferent);
                    part.SetInt(kFieldActionPartValue1, count % 4, eChangeQuietlyIfDifferent);
                    part.SetInt(kFieldActionPartValue2, count % 3, eChangeQuietlyIfDifferent);
                    if (code == 56 || code == 112 || code == 90)
                        part.SetLink(kFieldActionPartTarget, interfaces[count % interfaces.size()], false);
                    else if (code == 95)
                        part.SetLink(kFieldActionPartTarget, buttons[count % buttons.size()], false);
                    else if (code == 7)
                        part.SetLink(kFieldActionPartTarget2, conditions[count % conditions.size()], false);
                }
            }
        }
    }
}

struct TTexts {
    std::string old;
    std::string current;
};

const TTexts& Texts()
{
    static const TTexts texts = [] {
        SetLogToStderr(false);
        TTexts out;
        {
            TQuistralenGame game;
            game.ClearAll();
            game.BuildSchema(99, TQuistralenGame::kCurrentVersion);
            game.AllocateObsoleteBlocks();
            FillOldGame(game);
            TXMLWriter writer;
            game.SaveAtVersion(writer, 99);
            out.old = writer.GetText();
        }
        TQuistralenGame upgraded;
        TXMLFileReader reader;
        if (reader.OpenFromString(out.old) && upgraded.LoadProject(reader, false)) {
            TXMLWriter writer;
            upgraded.Save(false, writer);
            out.current = writer.GetText();
        }
        SetLogToStderr(true);
        return out;
    }();
    return texts;
}

double gCurrentMilliseconds = 0.0;

double Load(benchmark::State& state, const std::string& text)
{
    SetLogToStderr(false);
    int64_t total = 0;
    int parts = 0;
    for (auto _ : state) {
        TQuistralenGame game;
        TStopwatch stopwatch;
        TXMLFileReader reader;
        bool ok = !text.empty() && reader.OpenFromString(text) && game.LoadProject(reader, false);
        total += stopwatch.GetElapsed();
        if (!ok)
            state.SkipWithError("the project did not load");
        parts = game.GetTableSize(eTableActionParts);
        state.PauseTiming(); // the project is destroyed outside the measured time
        game.ResetToNewGame();
        state.ResumeTiming();
    }
    SetLogToStderr(true);
    state.counters["action_parts"] = parts;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    return double(total) / double(state.iterations());
}

void BM_LoadCurrentProject(benchmark::State& state)
{
    gCurrentMilliseconds = Load(state, Texts().current);
}
BENCHMARK(BM_LoadCurrentProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LoadOldProject(benchmark::State& state)
{
    double milliseconds = Load(state, Texts().old);
    if (gCurrentMilliseconds > 0)
        state.counters["ratio_to_current"] = milliseconds / gCurrentMilliseconds;
}
BENCHMARK(BM_LoadOldProject)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
