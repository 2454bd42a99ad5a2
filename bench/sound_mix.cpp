// Mixing a busy scene's sounds: 16 looping streams (Ogg Vorbis, decoded as they play)
// and 16 looping sounds kept in memory, mixed through OpenAL Soft's loopback device on
// this one thread. "audio_share" is the time taken per second of audio: the goal is at
// most 0.05.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/mmedialib/SoundFiles.h"
#include "mmedialib/SoundOpenAL.h"
#include "platform/Log.h"

namespace {

constexpr int kRate = 44100;

std::string WriteSound(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes)
{
    const std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path;
}

void BM_MixStreamsAndKeptSounds(benchmark::State& state)
{
    char pattern[] = "/tmp/qz_bench_sound_XXXXXX";
    const std::string folder = mkdtemp(pattern) ? pattern : "";
    if (folder.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    TSoundOpenAL sound(TSoundOpenAL::TLoopback {kRate});
    for (int i = 0; i < 16; ++i) {
        const std::string stream = WriteSound(folder, "stream" + std::to_string(i) + ".ogg",
            EncodeSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, kRate, kRate * 2, SineWave(110.0f + 20 * i, 0.05f, kRate)));
        const std::string kept = WriteSound(folder, "kept" + std::to_string(i) + ".wav",
            EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 22050, SineWave(300.0f + 25 * i, 0.05f, 22050)));
        if (!sound.OpenAndPlay(stream, 100, i * 12 - 90, true, false, false, eSoundMusic)
            || !sound.OpenAndPlay(kept, 80, 90 - i * 12, true, true, false, eSoundInMemory)) {
            state.SkipWithError("the sounds could not be played");
            std::filesystem::remove_all(folder);
            return;
        }
    }
    std::vector<float> mix(size_t(kRate) * 2);
    for (auto _ : state) {
        // One second of audio.
        sound.Render(mix.data(), kRate);
        benchmark::DoNotOptimize(mix.data());
    }
    state.counters["audio_share"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    sound.StopAll();
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_MixStreamsAndKeptSounds)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
