#pragma once
// Sound files decoded from memory into 16-bit samples: WAV, Ogg Vorbis and MP3 through
// libsndfile, tracker modules (mod, xm, s3m, it) through libopenmpt. The bytes come
// from a game file and are not trusted: every size is checked and decoding goes in
// pieces.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TSoundDecoder {
public:
    virtual ~TSoundDecoder() = default;
    // 1 or 2; files with more channels give their first two.
    int GetChannels() const { return m_Channels; }
    int GetSampleRate() const { return m_SampleRate; }
    // Up to `frames` frames of interleaved samples; fewer at the end, 0 after it or on
    // a damaged file.
    virtual int Read(int16_t* samples, int frames) = 0;
    // To a frame from the start; false when the file cannot seek there.
    virtual bool Seek(int64_t frame) = 0;
    virtual bool IsSeekable() const = 0;

protected:
    int m_Channels = 0;
    int m_SampleRate = 0;
};

// Whole-file decoding stops here: 64 MiB of samples.
constexpr int64_t kMaxDecodedSoundBytes = 64LL * 1024 * 1024;

// The decoder for the bytes of the file `name`: by its extension (up to the first "#",
// any letter case), else the first that can read them. Null when none can.
std::unique_ptr<TSoundDecoder> OpenSoundDecoder(std::vector<uint8_t> bytes, const std::string& name);

// Everything the decoder gives, in pieces; false when it gives nothing or more than
// kMaxDecodedSoundBytes, and then `tooLong` (when given) tells which.
bool DecodeWholeSound(TSoundDecoder& decoder, std::vector<int16_t>& samples, bool* tooLong = nullptr);

// The line logged for a sound file that cannot be played.
void LogSoundFileError(const std::string& name);
