#pragma once
// Reads a WAV file as OpenAL Soft's wave-file back end writes it (16-bit or float
// samples, plain or extensible header) and measures what can be heard in it.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct TWaveSound {
    int rate = 0;
    std::vector<float> mono; // the channels' mean, -1..1
};

// False with the reason when the bytes are not a WAV file of a known sample type. A data
// chunk size the writer never filled in (0 or too large) runs to the end of the file.
inline bool ReadWaveSound(const std::string& bytes, TWaveSound& sound, std::string& error)
{
    auto u16 = [&](size_t at) { return uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        error = "not a WAV file";
        return false;
    }
    int channels = 0, bits = 0;
    bool isFloat = false;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const std::string id = bytes.substr(at, 4);
        size_t size = u32(at + 4);
        const size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + size <= bytes.size()) {
            uint32_t tag = u16(body);
            channels = int(u16(body + 2));
            sound.rate = int(u32(body + 4));
            bits = int(u16(body + 14));
            if (tag == 0xFFFE && size >= 26)
                tag = u16(body + 24); // the sub-format's first two bytes
            isFloat = tag == 3;
        } else if (id == "data") {
            if (size == 0 || body + size > bytes.size())
                size = bytes.size() - body;
            const bool known = (bits == 16 && !isFloat) || (bits == 32 && isFloat);
            if (channels < 1 || sound.rate < 1 || !known) {
                error = "unknown sample type: " + std::to_string(channels) + " channels of " + std::to_string(bits) +
                    " bits";
                return false;
            }
            const size_t frameBytes = size_t(channels) * size_t(bits / 8);
            sound.mono.resize(size / frameBytes);
            for (size_t frame = 0; frame < sound.mono.size(); ++frame) {
                float sum = 0.0f;
                for (int channel = 0; channel < channels; ++channel) {
                    const size_t offset = body + frame * frameBytes + size_t(channel) * size_t(bits / 8);
                    if (isFloat) {
                        const uint32_t raw = u32(offset);
                        float value = 0.0f;
                        std::memcpy(&value, &raw, sizeof value);
                        sum += value;
                    } else {
                        sum += float(int16_t(u16(offset))) / 32768.0f;
                    }
                }
                sound.mono[frame] = sum / float(channels);
            }
            return true;
        }
        at = body + size + (size & 1);
    }
    error = "no data chunk";
    return false;
}

// The amplitude of one frequency in the samples (Goertzel); a sine of amplitude a gives
// about a.
inline float ToneLevel(const float* samples, size_t count, int rate, float frequency)
{
    const double step = 2.0 * M_PI * frequency / rate;
    const double coefficient = 2.0 * std::cos(step);
    double previous = 0.0, beforePrevious = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double current = samples[i] + coefficient * previous - beforePrevious;
        beforePrevious = previous;
        previous = current;
    }
    const double power =
        previous * previous + beforePrevious * beforePrevious - coefficient * previous * beforePrevious;
    return count ? float(2.0 * std::sqrt(std::max(power, 0.0)) / double(count)) : 0.0f;
}

// The loudness of what changes fast from sample to sample: noise and high sounds count,
// low notes hardly (the root mean square of the first difference).
inline float NoiseLevel(const float* samples, size_t count)
{
    double sum = 0.0;
    for (size_t i = 1; i < count; ++i)
        sum += double(samples[i] - samples[i - 1]) * double(samples[i] - samples[i - 1]);
    return count > 1 ? float(std::sqrt(sum / double(count - 1))) : 0.0f;
}
