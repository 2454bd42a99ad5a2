#pragma once
// Sound files made in memory for the tests: libsndfile writes WAV, Ogg Vorbis and MP3,
// and a small four-channel module is put together byte by byte.

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// The sample of a channel at a frame, -1..1.
using TSoundWave = std::function<float(int frame, int channel)>;

inline TSoundWave SineWave(float frequency, float amplitude, int sampleRate)
{
    return [=](int frame, int) { return amplitude * std::sin(6.2831853f * frequency * float(frame) / float(sampleRate)); };
}

// The encoded file, empty when libsndfile cannot write the format.
inline std::vector<uint8_t> EncodeSound(int format, int channels, int sampleRate, int frames, const TSoundWave& wave)
{
    struct TSink {
        std::vector<uint8_t> bytes;
        sf_count_t position = 0;
    } sink;
    SF_VIRTUAL_IO io;
    io.get_filelen = [](void* user) { return sf_count_t(static_cast<TSink*>(user)->bytes.size()); };
    io.seek = [](sf_count_t offset, int whence, void* user) {
        auto* s = static_cast<TSink*>(user);
        sf_count_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? sf_count_t(s->bytes.size()) : 0;
        s->position = std::max<sf_count_t>(0, base + offset);
        return s->position;
    };
    io.read = [](void* out, sf_count_t count, void* user) {
        auto* s = static_cast<TSink*>(user);
        sf_count_t n = std::clamp<sf_count_t>(sf_count_t(s->bytes.size()) - s->position, 0, count);
        std::memcpy(out, s->bytes.data() + s->position, size_t(n));
        s->position += n;
        return n;
    };
    io.write = [](const void* in, sf_count_t count, void* user) {
        auto* s = static_cast<TSink*>(user);
        if (s->bytes.size() < size_t(s->position + count))
            s->bytes.resize(size_t(s->position + count));
        std::memcpy(s->bytes.data() + s->position, in, size_t(count));
        s->position += count;
        return count;
    };
    io.tell = [](void* user) { return static_cast<TSink*>(user)->position; };
    SF_INFO info;
    std::memset(&info, 0, sizeof(info));
    info.samplerate = sampleRate;
    info.channels = channels;
    info.format = format;
    if (!sf_format_check(&info))
        return {};
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!file)
        return {};
    std::vector<float> piece;
    for (int frame = 0; frame < frames; frame += 1024) {
        const int n = std::min(1024, frames - frame);
        piece.resize(size_t(n) * size_t(channels));
        for (int i = 0; i < n; ++i) {
            for (int c = 0; c < channels; ++c)
                piece[size_t(i) * size_t(channels) + size_t(c)] = wave(frame + i, c);
        }
        sf_writef_float(file, piece.data(), n);
    }
    sf_close(file);
    return sink.bytes;
}

// A note or an effect in the pattern of MakeModuleWith: a period of 0 plays no note,
// a sample of 0 keeps the channel's sample.
struct TModuleCell {
    int row;
    int channel;
    int period;
    int sample;
    int effect;
    int parameter;
};

// A ProTracker module ("M.K.", four channels) with one looping square-wave sample and
// one pattern of 64 rows holding these cells.
inline std::vector<uint8_t> MakeModuleWith(const std::vector<TModuleCell>& cells)
{
    std::vector<uint8_t> bytes(1084, 0);
    std::memcpy(bytes.data(), "qz test module", 14);
    const int sampleWords = 16;
    uint8_t* sample = bytes.data() + 20;
    sample[22] = 0;
    sample[23] = sampleWords; // length in words
    sample[25] = 64;          // volume
    sample[29] = sampleWords; // repeat length in words: the whole sample loops
    bytes[950] = 1;           // song length
    bytes[951] = 127;
    bytes[952] = 0;           // order 0: pattern 0
    std::memcpy(bytes.data() + 1080, "M.K.", 4);
    std::vector<uint8_t> pattern(64 * 4 * 4, 0);
    for (const TModuleCell& c : cells) {
        uint8_t* cell = pattern.data() + (c.row * 4 + c.channel) * 4;
        cell[0] = uint8_t((c.sample & 0xF0) | ((c.period >> 8) & 0x0F));
        cell[1] = uint8_t(c.period & 0xFF);
        cell[2] = uint8_t(((c.sample & 0x0F) << 4) | (c.effect & 0x0F));
        cell[3] = uint8_t(c.parameter);
    }
    bytes.insert(bytes.end(), pattern.begin(), pattern.end());
    for (int i = 0; i < sampleWords * 2; ++i)
        bytes.push_back(i < sampleWords ? 0x40 : 0xC0);
    return bytes;
}

// The first row plays the sample on every channel at speed 1, so the song lasts 64 rows
// of 20 ms.
inline std::vector<uint8_t> MakeModule()
{
    const int period = 214;
    return MakeModuleWith({{0, 0, period, 1, 0xF, 1}, {0, 1, period, 1, 0, 0}, {0, 2, period, 1, 0, 0},
        {0, 3, period, 1, 0, 0}});
}
