// One step of a full emitter (frame blend, alpha blending, so the depth sort runs every
// step) at 10k and 100k particles, and the depth sort against std::sort of the same
// keys into the same ranks, as the peer in alternating rounds of the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "graphics/FloatRadixSorter.h"
#include "graphics/ParticleEmitter.h"

#include "PairedRounds.h"

namespace {

// A box of particles that drift with a spread and never die, filled to capacity.
void FillEmitter(TParticleEmitter& emitter, int count)
{
    emitter.Allocate(count, eParticleLayoutBlend);
    SetParticleSeed(1);
    emitter.SetBox({-2, -2, -1}, {2, 2, 1}, {0, 1, 0}, 0.5f, 0.5f);
    emitter.SetFrameGrid(4, 2, -1);
    emitter.SetBlendMode(0);
    emitter.SetLife(1000000, 1000000);
    emitter.SetSpeed(0.001f, 0.01f);
    emitter.SetRate(float(count));
    emitter.Update();
}

// The z keys of a filled emitter, one stride apart as the emitter holds them.
std::vector<float> DepthKeys(int count, int& stride)
{
    TParticleEmitter emitter;
    FillEmitter(emitter, count);
    stride = emitter.GetStride();
    return std::vector<float>(emitter.GetParticle(0), emitter.GetParticle(0) + size_t(count) * size_t(stride));
}

void BM_EmitterStep(benchmark::State& state)
{
    const int count = int(state.range(0));
    TParticleEmitter emitter;
    FillEmitter(emitter, count);
    for (auto _ : state) {
        emitter.Update();
        benchmark::DoNotOptimize(emitter.GetDepthSorter().GetRanks());
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_EmitterStep)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_DepthSort(benchmark::State& state)
{
    const int count = int(state.range(0));
    int stride = 0;
    const std::vector<float> keys = DepthKeys(count, stride);
    const float* z = keys.data() + 2;
    TFloatRadixSorter sorter;
    sorter.Prepare(count, count, stride);
    std::vector<uint32_t> ranks(static_cast<size_t>(count));
    TPairedRounds rounds;
    constexpr int kSortsARound = 20;
    for (auto _ : state) {
        rounds.Round(
            [&] {
                for (int n = 0; n < kSortsARound; ++n) {
                    sorter.ResetRanks(count); // storage order: a whole sort each time
                    sorter.Sort(z, count);
                    benchmark::DoNotOptimize(sorter.GetRanks());
                }
            },
            [&] {
                for (int n = 0; n < kSortsARound; ++n) {
                    for (int i = 0; i < count; ++i)
                        ranks[size_t(i)] = uint32_t(i * stride);
                    std::sort(ranks.begin(), ranks.end(), [z](uint32_t a, uint32_t b) { return z[a] < z[b]; });
                    benchmark::DoNotOptimize(ranks.data());
                }
            });
    }
    rounds.Report(state, "speed_over_std_sort", false);
    state.counters["us_per_sort"] = TPairedRounds::Median(rounds.path) * 1e6 / kSortsARound;
}
BENCHMARK(BM_DepthSort)->Arg(10000)->Arg(100000)->Iterations(21)->Unit(benchmark::kMillisecond);

} // namespace
