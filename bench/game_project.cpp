// A large game project (more than 50 MB of project XML, hundreds of thousands of data
// objects, scaled by the argument) loaded from its file as the player does it, against
// pugixml's own parse of the same file in the same run: warm (rounds taking turns in
// this process) and fresh (each load in a new process, with its memory peak and what
// stays resident afterwards). BM_WriteProject writes the project back as XML.

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <malloc.h>
#include <stdlib.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "platform/Stopwatch.h"

#include "../tests/data/GeneratedProject.h"
#include "ChildProcess.h"
#include "PairedRounds.h"

namespace {

constexpr int kScenes = 300;

// The project of a scale, written once into a private folder removed at exit.
const std::string& ProjectFile(int scale)
{
    static std::map<int, std::string> files;
    static std::string folder;
    auto found = files.find(scale);
    if (found != files.end())
        return found->second;
    if (folder.empty()) {
        char name[] = "/tmp/qz_bench_project_XXXXXX";
        if (!mkdtemp(name))
            return files[scale];
        folder = name;
        std::atexit([] { std::filesystem::remove_all(folder); });
    }
    SetLogToStderr(false);
    TQuistralenGame game;
    FillGeneratedProject(game, kScenes * scale);
    TXMLWriter writer;
    game.Save(false, writer);
    SetLogToStderr(true);
    std::string path = folder + "/project" + std::to_string(scale) + ".qmd";
    std::ofstream(path, std::ios::binary).write(writer.GetText().data(), std::streamsize(writer.GetText().size()));
    return files[scale] = path;
}

double FileMegabytes(const std::string& path)
{
    std::error_code error;
    return double(std::filesystem::file_size(path, error)) / 1e6;
}

bool ParseInto(pugi::xml_document& document, const std::string& path)
{
    return bool(document.load_file(path.c_str(), pugi::parse_default, pugi::encoding_auto));
}

bool LoadFile(TQuistralenGame& game, const std::string& path)
{
    return game.LoadProjectFile(TFileName(path));
}

int CountObjects(const TQuistralenGame& game)
{
    int objects = 0;
    for (int table = 0; table < kSchemaTableCount; ++table)
        objects += game.GetTableSize(table);
    return objects;
}

void BM_LoadProjectWarm(benchmark::State& state)
{
    const std::string& path = ProjectFile(int(state.range(0)));
    SetLogToStderr(false);
    TPairedRounds rounds;
    int objects = 0;
    bool ok = true;
    for (auto _ : state) {
        // Both sides build their result inside the timing and lose it outside.
        auto game = std::make_unique<TQuistralenGame>();
        auto document = std::make_unique<pugi::xml_document>();
        rounds.Round([&] { ok = LoadFile(*game, path) && ok; }, [&] { ok = ParseInto(*document, path) && ok; });
        state.PauseTiming();
        objects = CountObjects(*game);
        game.reset();
        document.reset();
        state.ResumeTiming();
    }
    SetLogToStderr(true);
    if (!ok)
        state.SkipWithError("the project did not load");
    rounds.Report(state, "ratio_to_parse", true);
    state.counters["objects"] = objects;
    state.counters["megabytes"] = FileMegabytes(path);
}
BENCHMARK(BM_LoadProjectWarm)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(6)->UseRealTime();

// A child process of this program (QZ_BENCH_CHILD names its work): "load <path>",
// "parse <path>" or "idle" run once and print the time, the memory peak and what stays
// resident afterwards; "warm-load <path>" and "warm-parse <path>" run one round for
// each line on their input and print its time, so that their heaps stay warm.
struct TChildFigures {
    double seconds = 0;
    double peakMegabytes = 0;
    double residentMegabytes = 0;
    double inUseMegabytes = 0;
    bool ok = false;
};

// A "VmRSS:" or "VmHWM:" figure of this process in megabytes; the peak of the
// resource usage would also count the process this one was started from.
double StatusMegabytes(const char* field)
{
    double megabytes = 0;
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        long kilobytes = 0;
        while (std::fgets(line, sizeof line, status)) {
            if (std::strncmp(line, field, std::strlen(field)) == 0
                && std::sscanf(line + std::strlen(field), "%ld", &kilobytes) == 1)
                megabytes = double(kilobytes) * 1024.0 / 1e6;
        }
        std::fclose(status);
    }
    return megabytes;
}

// One round of a warm child: the work's processor time; what it built is destroyed
// after the timing, and the freed memory stays with the process for the next round.
double WarmRound(bool load, const std::string& path, bool& ok)
{
    if (load) {
        auto game = std::make_unique<TQuistralenGame>();
        double seconds = TPairedRounds::Time([&] { ok = LoadFile(*game, path); });
        return seconds;
    }
    auto document = std::make_unique<pugi::xml_document>();
    return TPairedRounds::Time([&] { ok = ParseInto(*document, path); });
}

int RunChild(const char* request)
{
    std::string what(request);
    size_t space = what.find(' ');
    std::string path = space == std::string::npos ? std::string() : what.substr(space + 1);
    std::string verb = what.substr(0, space);
    SetLogToStderr(false);
    bool ok = true;
    if (verb == "warm-load" || verb == "warm-parse") {
        // Freed memory stays with the process, the large buffers too (never mapped on
        // their own): from the second round on neither side pays for fresh pages.
        mallopt(M_MMAP_MAX, 0);
        mallopt(M_TRIM_THRESHOLD, INT_MAX);
        char line[64];
        while (std::fgets(line, sizeof line, stdin)) {
            double seconds = WarmRound(verb == "warm-load", path, ok);
            std::printf("%d %.6f\n", ok ? 1 : 0, seconds);
            std::fflush(stdout);
        }
        return 0;
    }
    double seconds = 0;
    std::unique_ptr<TQuistralenGame> game;
    if (verb == "load") {
        game = std::make_unique<TQuistralenGame>();
        seconds = TPairedRounds::Time([&] { ok = LoadFile(*game, path); });
        // The player gives the memory the load no longer needs back once, after it.
        ReturnFreeMemory();
    } else if (verb == "parse") {
        pugi::xml_document document;
        seconds = TPairedRounds::Time([&] { ok = ParseInto(document, path); });
    }
    struct mallinfo2 info = mallinfo2();
    std::printf("%d %.6f %.3f %.3f %.3f\n", ok ? 1 : 0, seconds, StatusMegabytes("VmHWM:"),
        StatusMegabytes("VmRSS:"), double(info.uordblks + info.hblkhd) / 1e6);
    std::fflush(stdout);
    return 0;
}

// This program again, doing the work the request names.
class TChild : public TChildProcess {
public:
    explicit TChild(const std::string& request) : TChildProcess({"/proc/self/exe"}, "QZ_BENCH_CHILD=" + request) {}
};

TChildFigures SpawnChild(const std::string& request)
{
    TChildFigures figures;
    TChild child(request);
    std::string output = child.ReadLine();
    if (!child.Finish())
        return figures;
    int ok = 0;
    if (std::sscanf(output.c_str(), "%d %lf %lf %lf %lf", &ok, &figures.seconds, &figures.peakMegabytes,
            &figures.residentMegabytes, &figures.inUseMegabytes) == 5)
        figures.ok = ok == 1;
    return figures;
}

// The load and the parse each in processes of their own that stay up, rounds taking
// turns between the two: each heap is warm from the round before (a first round is
// not counted), as a player that loads a second project finds it. Of processes of one
// program, the one started first tends to run a few per cent slower for its whole
// life; each side therefore has two, started load, parse, parse, load, and a round of
// each side is the mean of its two.
void BM_LoadProjectWarmProcesses(benchmark::State& state)
{
    const std::string& path = ProjectFile(int(state.range(0)));
    TChild firstLoader("warm-load " + path);
    TChild firstParser("warm-parse " + path);
    TChild secondParser("warm-parse " + path);
    TChild secondLoader("warm-load " + path);
    bool ok = true;
    auto round = [&](TChild& child) {
        double seconds = 0;
        int good = 0;
        if (std::sscanf(child.Ask("round\n").c_str(), "%d %lf", &good, &seconds) != 2 || good != 1)
            ok = false;
        return seconds;
    };
    for (TChild* child : {&firstLoader, &firstParser, &secondParser, &secondLoader})
        round(*child);
    TPairedRounds rounds;
    for (auto _ : state) {
        double load = 0, parse = 0;
        rounds.Round([&] { load = (round(firstLoader) + round(secondLoader)) / 2; },
            [&] { parse = (round(firstParser) + round(secondParser)) / 2; });
        rounds.path.back() = load;
        rounds.peer.back() = parse;
    }
    for (TChild* child : {&firstLoader, &firstParser, &secondParser, &secondLoader})
        ok = child->Finish() && ok;
    if (!ok)
        state.SkipWithError("a warm process did not load the project");
    rounds.Report(state, "ratio_to_parse", true);
    state.counters["megabytes"] = FileMegabytes(path);
}
BENCHMARK(BM_LoadProjectWarmProcesses)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(9)->UseRealTime();

void BM_LoadProjectFresh(benchmark::State& state)
{
    const std::string& path = ProjectFile(int(state.range(0)));
    const double megabytes = FileMegabytes(path);
    TChildFigures idle = SpawnChild("idle");
    TPairedRounds rounds;
    std::vector<double> loadPeaks, parsePeaks, resident, inUse;
    bool ok = idle.ok;
    for (auto _ : state) {
        TChildFigures load, parse;
        rounds.Round([&] { load = SpawnChild("load " + path); }, [&] { parse = SpawnChild("parse " + path); });
        ok = ok && load.ok && parse.ok;
        // The time inside the process: the paired round's clock also counts its start.
        rounds.path.back() = load.seconds;
        rounds.peer.back() = parse.seconds;
        loadPeaks.push_back(load.peakMegabytes - idle.peakMegabytes);
        parsePeaks.push_back(parse.peakMegabytes - idle.peakMegabytes);
        resident.push_back(load.residentMegabytes - idle.residentMegabytes);
        inUse.push_back(load.inUseMegabytes - idle.inUseMegabytes);
    }
    if (!ok)
        state.SkipWithError("a fresh process did not load the project");
    rounds.Report(state, "ratio_to_parse", true);
    state.counters["megabytes"] = megabytes;
    state.counters["peak_to_file"] = TPairedRounds::Median(loadPeaks) / megabytes;
    state.counters["parse_peak_to_file"] = TPairedRounds::Median(parsePeaks) / megabytes;
    state.counters["resident_after_MB"] = TPairedRounds::Median(resident);
    state.counters["in_use_after_MB"] = TPairedRounds::Median(inUse);
}
BENCHMARK(BM_LoadProjectFresh)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_WriteProject(benchmark::State& state)
{
    const std::string& path = ProjectFile(1);
    SetLogToStderr(false);
    TQuistralenGame game;
    if (!LoadFile(game, path))
        state.SkipWithError("the project did not load");
    const size_t size = size_t(FileMegabytes(path) * 1e6 + 0.5);
    for (auto _ : state) {
        TXMLWriter writer;
        benchmark::DoNotOptimize(game.Save(false, writer));
        if (writer.GetText().size() != size)
            state.SkipWithError("the project was not written back as read");
    }
    SetLogToStderr(true);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    // As the player's start-up does before it opens a game: projects are written and
    // read in its table order, with the fields it expects.
    TQuistralen::SetLoadSaveSwitch(true);
    if (const char* request = std::getenv("QZ_BENCH_CHILD"))
        return RunChild(request);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
