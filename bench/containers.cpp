// Reading compressed, enciphered container entries against plain zlib inflation of
// the same data, in alternating rounds. The container path adds opening a window,
// reading, deciphering and buffer bookkeeping; "ratio_to_inflate" is its throughput
// over that of inflate alone (1.0 means the extra work is free; the aim is at least
// 0.9, and it cannot honestly pass 1.0).

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <vector>

#include "data/ComposedFile.h"
#include "data/FileHelpers.h"
#include "platform/Log.h"

#include "PairedRounds.h"

namespace {

constexpr int kEntries = 200;
constexpr int kEntrySize = 256 * 1024;
const char* const kPassword = "BENCHKEY";

// Filled once by Build and then shared by both benchmarks. A container that can't be written or
// opened leaves ok false, and each benchmark checks it before using the rest.
struct TFixture {
    TComposedFile container;
    std::vector<std::vector<uint8_t>> compressed; // as stored, deciphered
    int64_t totalBytes = 0;
    bool ok = false;
};

// Text-like data: words from a small vocabulary in a pseudo-random order, which
// compresses about as well as a project file or a script.
std::vector<uint8_t> EntryData(int seed)
{
    static const char* const kWords[] = {"scene", "character", "walk", "door", "item", "action", "<object ",
        "id=\"", "\"/>\n", "animation", "0", "17", "true", "text", "sound", "\t"};
    std::vector<uint8_t> out;
    out.reserve(kEntrySize);
    // The seed alone decides the data, so entry i is the same in each run. The arithmetic wraps at
    // 32 bits, as unsigned overflow is defined to do.
    uint32_t x = uint32_t(seed) * 2654435761u + 7;
    while (out.size() < size_t(kEntrySize)) {
        x = x * 1103515245u + 12345u;
        // The index comes from bits 16 to 19, because the low bits of such a generator repeat
        // after very short cycles. For seed 0, x goes from 7 to 3429651764, whose upper half 52332
        // leaves 12 modulo 16, so the text starts with "true".
        const char* word = kWords[(x >> 16) % 16];
        // The size test inside the loop cuts the last word short, so an entry has exactly
        // kEntrySize bytes, the length the reading benchmark checks for.
        while (*word && out.size() < size_t(kEntrySize))
            out.push_back(uint8_t(*word++));
        if ((x >> 8) % 3 == 0 && out.size() < size_t(kEntrySize))
            out.push_back(uint8_t('a' + (x >> 20) % 26));
    }
    return out;
}

void Build(TFixture& f)
{
    TComposedFile writer;
    writer.Create(-1, eComposedMain, true);
    // Sized in advance because the writer is handed pointers to the elements; growing the vector
    // between calls would move them.
    std::vector<TMemoryBuffer> buffers(kEntries);
    for (int i = 0; i < kEntries; ++i) {
        std::vector<uint8_t> data = EntryData(i);
        buffers[size_t(i)].Append(data.data(), int(data.size()));
        writer.AddBuffer(&buffers[size_t(i)], TFileName("entry" + std::to_string(i) + ".xml"), nullptr,
            eEntryCompressed | eEntryEnciphered);
        f.totalBytes += int64_t(data.size());
    }
    TFileName path(GetTemporaryFolder() + "/bench.qul");
    if (!writer.Write(path, kPassword) || !f.container.Open(path, kPassword, -1))
        return;
    for (int i = 0; i < kEntries; ++i) {
        TMemoryBuffer stored;
        f.container.LoadEntry(stored, TFileName("x"), i);
        // LoadEntry leaves the bytes enciphered here; applying the password gives the zlib stream
        // that uncompress needs, so the peer has no deciphering to do in its rounds.
        stored.Xor(kPassword);
        f.compressed.emplace_back(stored.Data(), stored.Data() + stored.GetLength());
    }
    f.ok = true;
}

TFixture& Fixture()
{
    static TFixture fixture;
    // The comma expression runs Build during the first call only, after the fixture above exists,
    // so whichever benchmark runs first pays for it outside its timed loop.
    static bool built = (Build(fixture), true);
    (void)built;
    return fixture;
}

double PlainInflateSeconds(const TFixture& f, int64_t rounds)
{
    std::vector<uint8_t> out(kEntrySize);
    auto start = std::chrono::steady_clock::now();
    for (int64_t r = 0; r < rounds; ++r) {
        for (const std::vector<uint8_t>& blob : f.compressed) {
            // uncompress reads the room available from length and overwrites it with the inflated
            // size, so it is set anew for each blob.
            uLongf length = uLongf(out.size());
            uncompress(out.data(), &length, blob.data(), uLong(blob.size()));
            benchmark::DoNotOptimize(out.data());
        }
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PlainInflate(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("the container could not be written");
        return;
    }
    for (auto _ : state)
        PlainInflateSeconds(f, 1);
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
}

void BM_ContainerRead(benchmark::State& state)
{
    TFixture& f = Fixture();
    if (!f.ok) {
        state.SkipWithError("the container could not be written");
        return;
    }
    TMemoryBuffer buffer;
    TPairedRounds rounds;
    auto readEntries = [&] {
        for (int i = 0; i < kEntries; ++i) {
            TFile file;
            f.container.OpenEntry(file, TFileName("entry.xml#v#-01#00000#"), i);
            if (!file.ReadAllDecoded(buffer) || buffer.GetLength() != kEntrySize)
                state.SkipWithError("an entry did not decode");
            benchmark::DoNotOptimize(buffer.Data());
        }
    };
    for (auto _ : state)
        rounds.Round(readEntries, [&] { PlainInflateSeconds(f, 1); });
    state.SetBytesProcessed(state.iterations() * f.totalBytes);
    // With false the ratio is inflate time over container time: 45 ms against 50 ms gives 0.9.
    rounds.Report(state, "ratio_to_inflate", false);
}

} // namespace

BENCHMARK(BM_PlainInflate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ContainerRead)->Unit(benchmark::kMillisecond);
