// Lua calls into the player and back. A Lua loop calling getTime through the command
// framework against the same loop calling a bare C function that pushes a number; an
// event handler called through the bridge against a bare lua_getglobal + lua_pcall.
// Each reports the time per call; the Ratio benchmarks report framework time / bare
// time (goal: at most 5). CommandSameWorkRatio compares with a bare function that also
// reads the stopwatch, so it shows the framework's own share. ScriptVariables10k saves
// and loads 10,000 nested script variables against creating and reading as many
// objects of the same shape through the data layer.

#include <benchmark/benchmark.h>
#include <lua.hpp>

#include <chrono>
#include <memory>
#include <string>

#include "PairedRounds.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/Log.h"
#include "platform/Stopwatch.h"
#include "script/LuaBridge.h"
#include "script/ScriptSystem.h"
#include "script/ScriptVariables.h"

namespace {

constexpr int kCallsPerChunk = 1000;

int BareNumber(lua_State* L)
{
    lua_pushnumber(L, 1);
    return 1;
}

// getTime's own work without the framework: read a stopwatch, push the number.
int BareTime(lua_State* L)
{
    static TStopwatch stopwatch;
    lua_pushnumber(L, stopwatch.GetElapsed());
    return 1;
}

// The script system with a bare function and an empty handler beside the commands.
class ScriptBench {
public:
    ScriptBench()
    {
        InitScriptCommands(nullptr, "");
        L = GetLuaState();
        lua_register(L, "bareNumber", BareNumber);
        lua_register(L, "bareTime", BareTime);
        RunLuaString("function handler() end "
                     "function viaFramework() for i = 1, 1000 do getTime() end end "
                     "function viaBare() for i = 1, 1000 do bareNumber() end end "
                     "function viaBareTime() for i = 1, 1000 do bareTime() end end");
    }
    ~ScriptBench() { ShutdownScriptSystem(); }

    void CallChunk(const char* name)
    {
        lua_getglobal(L, name);
        lua_pcall(L, 0, 0, 0);
    }
    void HandlerThroughBridge()
    {
        for (int i = 0; i < kCallsPerChunk; ++i)
            CallLuaEventHandler(m_Handler, nullptr);
    }
    void HandlerBare()
    {
        for (int i = 0; i < kCallsPerChunk; ++i) {
            lua_getglobal(L, "handler");
            lua_pcall(L, 0, 0, 0);
        }
    }

    lua_State* L = nullptr;

private:
    const std::string m_Handler = "handler";
};

void PerCall(benchmark::State& state)
{
    state.counters["per_call"] = benchmark::Counter(
        double(state.iterations()) * kCallsPerChunk, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// A Lua loop of 1000 calls, the chunk named.
void CommandLoop(benchmark::State& state, const char* chunk)
{
    ScriptBench bench;
    for (auto _ : state)
        bench.CallChunk(chunk);
    PerCall(state);
}
BENCHMARK_CAPTURE(CommandLoop, ThroughFramework, "viaFramework");
BENCHMARK_CAPTURE(CommandLoop, BareFunction, "viaBare");
BENCHMARK_CAPTURE(CommandLoop, BareSameWork, "viaBareTime");

void HandlerCalls(benchmark::State& state, bool throughBridge)
{
    ScriptBench bench;
    for (auto _ : state) {
        if (throughBridge)
            bench.HandlerThroughBridge();
        else
            bench.HandlerBare();
    }
    PerCall(state);
}
BENCHMARK_CAPTURE(HandlerCalls, ThroughBridge, true);
BENCHMARK_CAPTURE(HandlerCalls, Bare, false);

// Both halves timed in the same iterations, so the ratio does not depend on load.
template <typename First, typename Second>
void Ratio(benchmark::State& state, First framework, Second bare)
{
    using Clock = std::chrono::steady_clock;
    ScriptBench bench;
    Clock::duration slow {}, fast {};
    for (auto _ : state) {
        Clock::time_point start = Clock::now();
        framework(bench);
        Clock::time_point middle = Clock::now();
        bare(bench);
        slow += middle - start;
        fast += Clock::now() - middle;
    }
    state.counters["ratio"] = fast.count() > 0 ? double(slow.count()) / double(fast.count()) : 0.0;
}

void CommandRatio(benchmark::State& state)
{
    Ratio(state, [](ScriptBench& b) { b.CallChunk("viaFramework"); }, [](ScriptBench& b) { b.CallChunk("viaBare"); });
}
BENCHMARK(CommandRatio);

// The framework against a bare function that does getTime's work too.
void CommandSameWorkRatio(benchmark::State& state)
{
    Ratio(
        state, [](ScriptBench& b) { b.CallChunk("viaFramework"); }, [](ScriptBench& b) { b.CallChunk("viaBareTime"); });
}
BENCHMARK(CommandSameWorkRatio);

void HandlerRatio(benchmark::State& state)
{
    Ratio(state, [](ScriptBench& b) { b.HandlerThroughBridge(); }, [](ScriptBench& b) { b.HandlerBare(); });
}
BENCHMARK(HandlerRatio);

// 100 tables of 99 numbers under one global: 10,000 variables below it, as a game's
// bookkeeping tables hold them.
constexpr int kVariableTables = 100;
constexpr int kVariablesPerTable = 99;

// The peer: the same objects with the same fields made and read back through the
// data layer, without Lua.
void MakeAndReadObjects(TQuistralenGame& game)
{
    // Named as Lua names them: a letter and a number.
    auto make = [&game](const TQuistralenObject& parent, char letter, int number, int valueType) {
        const bool global = parent.IsInvalid();
        std::string name = global ? std::string("bookkeeping") : std::to_string(number);
        if (!global)
            name.insert(name.begin(), letter);
        TQuistralenObject entry = game.CreateObject(
            eTableScriptVariables, parent, global ? -1 : kFieldScriptVariableMembers);
        entry.SetName(name);
        entry.SetInt(kFieldScriptVariableKeyType, LUA_TSTRING, eChangeAndNotify);
        entry.SetInt(kFieldScriptVariableValueType, valueType, eChangeAndNotify);
        entry.SetBool(kFieldScriptVariableGlobal, global, eChangeAndNotify);
        return entry;
    };
    TQuistralenObject top = make(TQuistralenObject(), 0, 0, LUA_TTABLE);
    for (int t = 1; t <= kVariableTables; ++t) {
        TQuistralenObject table = make(top, 't', t, LUA_TTABLE);
        for (int v = 1; v <= kVariablesPerTable; ++v) {
            TQuistralenObject entry = make(table, 'v', v, LUA_TNUMBER);
            entry.SetString(kFieldScriptVariableValue, std::to_string(v * 0.5), eChangeAndNotify);
        }
    }
    TQuistralenObjectList all, tables, entries;
    game.GetObjects(eTableScriptVariables, all, false);
    double sum = 0;
    for (const TQuistralenObject& global : all) {
        if (!global.GetBool(kFieldScriptVariableGlobal))
            continue;
        global.GetLinks(kFieldScriptVariableMembers, 0, tables);
        for (const TQuistralenObject& table : tables) {
            table.GetLinks(kFieldScriptVariableMembers, 0, entries);
            for (const TQuistralenObject& entry : entries) {
                sum += entry.GetInt(kFieldScriptVariableKeyType) + entry.GetInt(kFieldScriptVariableValueType) +
                    double(entry.GetName().size() + entry.GetString(kFieldScriptVariableValue).size());
            }
        }
    }
    benchmark::DoNotOptimize(sum);
}

// Path: SaveLuaGlobals then LoadLuaGlobals on a fresh game; "ratio_to_objects" is its
// time over the peer's.
void ScriptVariables10k(benchmark::State& state)
{
    SetLogLevel(eLogError);
    ScriptBench bench;
    RunLuaString("bookkeeping = {} for t = 1, " + std::to_string(kVariableTables) +
        " do local table = {} bookkeeping['t' .. t] = table for v = 1, " + std::to_string(kVariablesPerTable) +
        " do table['v' .. v] = v * 0.5 end end");
    TPairedRounds rounds;
    for (auto _ : state) {
        auto saved = std::make_unique<TQuistralenGame>();
        auto made = std::make_unique<TQuistralenGame>();
        rounds.Round(
            [&] {
                SaveLuaGlobals(saved.get());
                LoadLuaGlobals(saved.get());
            },
            [&] { MakeAndReadObjects(*made); });
        state.PauseTiming();
        saved.reset();
        made.reset();
        state.ResumeTiming();
    }
    rounds.Report(state, "ratio_to_objects", true);
    state.counters["variables"] = kVariableTables * (kVariablesPerTable + 1);
}
BENCHMARK(ScriptVariables10k)->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace
