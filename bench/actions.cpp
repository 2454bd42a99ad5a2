// Running actions over many frames: the time the interpreter takes per action part.

#include <benchmark/benchmark.h>

#include <string>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/RunningActions.h"

#include "../tests/data/GeneratedProject.h"
#include "PairedRounds.h"

namespace {

struct TPart {
    int code;
    int value1;
    int value2;
    bool linkValue;
    bool linkCondition;
};

class TActionGame {
public:
    TActionGame()
    {
        scene = game.CreateObject(eTableScenes, game.GetGameObject(), kFieldGameScenes);
    }

    TQuistralenObject AddAction(int number, const std::vector<TPart>& parts)
    {
        TQuistralenObject action = game.CreateObject(eTableActions, scene, kFieldSceneActions);
        action.SetName("Action " + std::to_string(number));
        TQuistralenObject value = game.CreateObject(eTableValues, scene, kFieldSceneValues);
        TQuistralenObject condition = game.CreateObject(eTableConditions, scene, kFieldSceneConditions);
        for (const TPart& spec : parts) {
            TQuistralenObject part = game.CreateObject(eTableActionParts, action, kFieldActionParts);
            part.SetInt(kFieldActionPartCode, spec.code, eChangeAndNotify);
            part.SetInt(kFieldActionPartValue1, spec.value1, eChangeAndNotify);
            part.SetInt(kFieldActionPartValue2, spec.value2, eChangeAndNotify);
            if (spec.linkValue)
                part.SetLink(kFieldActionPartTarget, value, false);
            if (spec.linkCondition)
                part.SetLink(kFieldActionPartTarget, condition, false);
        }
        return action;
    }

    TQuistralenGame game;
    TQuistralenObject scene;
};

// A counting loop with nested blocks and a pause that ends every frame: 13 parts a
// frame, most of them value and condition work.
const std::vector<TPart> kLoop = {
    {eActionPartSetValue, 1, 1, true, false},        // 1: value += 1
    {eActionPartIfValue, 5, 1000000, true, false},   // 2: IF value > 1000000 (never)
    {eActionPartSetValue, 0, 0, true, false},        // 3:   value := 0
    {eActionPartElse, 0, 0, false, false},           // 4: ELSE
    {eActionPartIfCondition, 0, 0, false, true},     // 5:   IF condition is true
    {eActionPartSetCondition, 1, 0, false, true},    // 6:     condition := false
    {eActionPartElse, 0, 0, false, false},           // 7:   ELSE
    {eActionPartSetCondition, 0, 0, false, true},    // 8:     condition := true
    {eActionPartEndIf, 0, 0, false, false},          // 9:   END IF
    {eActionPartSetValue, 3, 1, true, false},        // 10:  value *= 1
    {eActionPartEndIf, 0, 0, false, false},          // 11: END IF
    {eActionPartPause, 0, 0, false, false},          // 12: pause 0 ms
    {eActionPartJump, 1, 1, false, false},           // 13: jump to 1
};

void RunningActionLoops(benchmark::State& state)
{
    SetLogLevel(eLogError);
    TManualClock clock;
    TScopedClock scopedClock(clock);
    TActionGame world;
    for (int i = 0; i < state.range(0); ++i)
        StartAction(world.AddAction(i, kLoop));
    ProcessActions();
    uint64_t before = GetExecutedActionPartCount();
    for (auto _ : state) {
        clock.Advance(1);
        ProcessActions();
        RemoveFinishedActions();
    }
    double parts = static_cast<double>(GetExecutedActionPartCount() - before);
    state.counters["parts"] = parts;
    state.counters["time_per_part"] = benchmark::Counter(parts, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(parts));
    DeleteAllActions();
}
BENCHMARK(RunningActionLoops)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// Short actions that start, run and leave every frame, as clicks and animation frames
// start them: the list, the active objects and the part run together.
void ActionStartRunAndRemove(benchmark::State& state)
{
    SetLogLevel(eLogError);
    TManualClock clock;
    TScopedClock scopedClock(clock);
    TActionGame world;
    std::vector<TQuistralenObject> actions;
    for (int i = 0; i < state.range(0); ++i)
        actions.push_back(world.AddAction(i, {kLoop.begin(), kLoop.begin() + 11}));
    uint64_t before = GetExecutedActionPartCount();
    for (auto _ : state) {
        for (const TQuistralenObject& action : actions)
            StartAction(action);
        ProcessActions();
        RemoveFinishedActions();
    }
    double parts = static_cast<double>(GetExecutedActionPartCount() - before);
    state.counters["time_per_part"] = benchmark::Counter(parts, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetItemsProcessed(static_cast<int64_t>(parts));
}
BENCHMARK(ActionStartRunAndRemove)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A referencing link set again and again on the generated project of 300 scenes (the
// 83.5 MB project of bench_game_project) and on one four times its size, in turns, each
// naming in turn as many scenes spread over its project: "ratio_to_small" is the large
// project's time over the small one's.
void SetLinkByProjectSize(benchmark::State& state)
{
    SetLogLevel(eLogError);
    const int scenes = int(state.range(0));
    const int kTargets = scenes;
    struct TWorld {
        TQuistralenGame game;
        TQuistralenObject holder;
        std::vector<TQuistralenObject> targets;
    };
    auto build = [&](TWorld& world, int sceneCount) {
        FillGeneratedProject(world.game, sceneCount);
        // The same number of targets in both projects, spread over the whole of each: a
        // link costs the same when it touches as many objects, whatever the size.
        TQuistralenObjectList scenes;
        world.game.GetObjects(eTableScenes, scenes, false);
        const size_t step = scenes.size() / size_t(kTargets);
        for (size_t i = 0; i < size_t(kTargets); ++i)
            world.targets.push_back(scenes[i * step]);
        TQuistralenObjectList parts;
        world.game.GetObjects(eTableActionParts, parts, false);
        world.holder = parts[parts.size() / 2];
    };
    TWorld small, large;
    build(small, scenes);
    build(large, scenes * 4);
    constexpr int kLinks = 1000;
    auto setLinks = [&](TWorld& world) {
        for (int i = 0; i < kLinks; ++i)
            world.holder.SetLink(kFieldActionPartTarget, world.targets[size_t(i) % world.targets.size()], false);
    };
    TPairedRounds rounds;
    for (auto _ : state)
        rounds.Round([&] { setLinks(large); }, [&] { setLinks(small); });
    rounds.Report(state, "ratio_to_small", true);
    state.counters["us_per_link"] = TPairedRounds::Median(rounds.path) * 1e6 / kLinks;
}
BENCHMARK(SetLinkByProjectSize)->Arg(300)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace
