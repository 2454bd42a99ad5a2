// A version-99 project of about 50,000 action parts and 1,000 character interfaces,
// loaded with its upgrade to this version (BM_LoadOldProject), against the same game
// loaded from a file of this version (BM_LoadCurrentProject). The old load reports its
// time as a ratio to the current one (ratio_to_current); the goal is at most 2.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"

#include "PairedRounds.h"

namespace {

// Builds one game in memory, writes it as version 99 text, then loads that text and saves the
// result, so that both benchmarks read the same content in two formats. Texts does this on first
// use and keeps both strings for the rest of the run; LoadOnce times one load of either string
// into a fresh game. A failure anywhere on the way ends up in the ok flag, which the benchmarks
// turn into an error after their loop.
constexpr int kCharacters = 100;
constexpr int kInterfacesPerCharacter = 10;
// The part count is 100 * 10 * 5 * 10 = 50,000. With the 20 codes below, each code is used exactly
// 2,500 times; a total that is no multiple of 20 would favour the codes at the head of the table.
constexpr int kScenes = 100;
constexpr int kObjectsPerScene = 10;
constexpr int kActionsPerObject = 5;
constexpr int kPartsPerAction = 10;
// Codes the steps convert, including those that follow interfaces and their members.
constexpr int kCodes[] = {11, 50, 1, 3, 97, 96, 41, 43, 108, 74, 19, 20, 56, 112, 90, 95, 30, 103, 123, 7};

// Names need not be unique: all buttons are called B and all parts Part.
TQuistralenObject Make(TQuistralenGame& game, int table, const TQuistralenObject& parent, int fieldId,
    const std::string& name)
{
    TQuistralenObject object = game.CreateObject(table, parent, fieldId);
    object.SetName(name);
    return object;
}

// Characters come before scenes because the action parts link to the interfaces, buttons and
// conditions collected in the first half. Those lists must not be empty, as their sizes are the
// divisors that pick a link's target.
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
                // Each interface gets one button of each kind 0, 1 and 2, so a button's index in
                // the list modulo 3 is its kind.
                button.SetInt(kFieldButtonOldKind, b, eChangeQuietlyIfDifferent);
                buttons.push_back(button);
            }
            conditions.push_back(Make(game, eTableConditions, interface, kFieldInterfaceConditions, "Open"));
            Make(game, eTableValues, interface, kFieldInterfaceValues, "Count");
        }
    }
    // Runs on across actions and scenes without a reset, so an action's ten parts take one half of
    // the code table and the next action's the other half.
    int count = 0;
    for (int s = 0; s < kScenes; ++s) {
        TQuistralenObject scene = Make(game, eTableScenes, root, kFieldGameScenes, "S" + std::to_string(s));
        for (int o = 0; o < kObjectsPerScene; ++o) {
            TQuistralenObject object = Make(game, eTableObjects, scene, kFieldSceneObjects, "O" + std::to_string(o));
            for (int a = 0; a < kActionsPerObject; ++a) {
                TQuistralenObject action = Make(game, eTableActions, object, kFieldObjectActions, "Use");
                for (int p = 0; p < kPartsPerAction; ++p, ++count) {
                    TQuistralenObject part = Make(game, eTableActionParts, action, kFieldActionParts, "Part");
                    // For count 35 the index is 35 % 20 = 15, which gives code 95, the values 3
                    // and 2, and a link to buttons[35], a button of kind 2.
                    int code = kCodes[count % std::size(kCodes)];
                    part.SetInt(kFieldActionPartCode, code, eChangeQuietlyIfDifferent);
                    // As 4 divides 20, a code meets the same first value every time, while the
                    // second value runs through 0, 1 and 2 for each code. Reordering the table
                    // changes which first value a code gets.
                    part.SetInt(kFieldActionPartValue1, count % 4, eChangeQuietlyIfDifferent);
                    part.SetInt(kFieldActionPartValue2, count % 3, eChangeQuietlyIfDifferent);
                    // Each of these codes recurs every 20 parts, so over 1,000 interfaces it
                    // reaches 50 different ones, 50 times each.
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

// The reference stays valid until the program ends, so callers may hold it across all their
// rounds.
const TTexts& Texts()
{
    static const TTexts texts = [] {
        SetLogToStderr(false);
        TTexts out;
        {
            // The inner block destroys the old game and its writer before the upgrade starts; only
            // the text is carried over.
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
        // If opening or loading fails, the current text stays empty, and LoadOnce reports that as
        // a failed load.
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

// One load of the text in a fresh game: its processor time; the game is destroyed
// after the timing.
double LoadOnce(const std::string& text, bool& ok, int& parts)
{
    TQuistralenGame game;
    double seconds = TPairedRounds::Time([&] {
        TXMLFileReader reader;
        // The earlier result comes last in the chain, so a failure in one round sticks but later
        // rounds still do, and time, the whole load.
        ok = !text.empty() && reader.OpenFromString(text) && game.LoadProject(reader, false) && ok;
    });
    parts = game.GetTableSize(eTableActionParts);
    return seconds;
}

void BM_LoadCurrentProject(benchmark::State& state)
{
    // Fetched before the log is silenced, because the first call to Texts switches the log back on
    // when it finishes.
    const std::string& text = Texts().current;
    SetLogToStderr(false);
    bool ok = true;
    int parts = 0;
    std::vector<double> seconds;
    for (auto _ : state)
        seconds.push_back(LoadOnce(text, ok, parts));
    SetLogToStderr(true);
    if (!ok)
        state.SkipWithError("the project did not load");
    // The median covers the loads alone, whereas the benchmark's own time per iteration also
    // includes destroying each game.
    state.counters["ms_median"] = TPairedRounds::Median(seconds) * 1e3;
    state.counters["action_parts"] = parts;
}
BENCHMARK(BM_LoadCurrentProject)->Unit(benchmark::kMillisecond)->Iterations(3);

// The old project and its upgraded copy loaded in alternating rounds: the upgrade's
// cost as the old load's time over the current one's.
void BM_LoadOldProject(benchmark::State& state)
{
    const std::string& old = Texts().old;
    const std::string& current = Texts().current;
    SetLogToStderr(false);
    bool ok = true;
    int parts = 0, currentParts = 0;
    TPairedRounds rounds;
    for (auto _ : state) {
        double oldSeconds = 0, currentSeconds = 0;
        rounds.Round([&] { oldSeconds = LoadOnce(old, ok, parts); }, [&] { currentSeconds = LoadOnce(current, ok, currentParts); });
        // Round has timed the whole of each LoadOnce call, destruction of the game included. Its
        // newest entries are replaced by the times of the loads alone, so the ratio leaves the
        // teardown out.
        rounds.path.back() = oldSeconds;
        rounds.peer.back() = currentSeconds;
    }
    SetLogToStderr(true);
    if (!ok)
        state.SkipWithError("a project did not load");
    rounds.Report(state, "ratio_to_current", true);
    state.counters["action_parts"] = parts;
}
BENCHMARK(BM_LoadOldProject)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace
