/*
 * Turns the bytes of a sound file into interleaved 16-bit samples behind one pull-style decoder.
 * OpenSoundDecoder picks libsndfile or libopenmpt by the name's extension, or tries them in that
 * order, and hands back only a decoder whose Open succeeded. Each decoder owns the bytes it reads
 * from, so decoding can go on long after the call that opened it. A caller either streams with
 * Read and Seek or has DecodeWholeSound collect everything up to a size limit.
 */
#include "mmedialib/SoundDecoder.h"

#include <libopenmpt/libopenmpt.h>
#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "platform/Log.h"

namespace {

constexpr int kMaxSampleRate = 384000;
constexpr int kMaxFileChannels = 64;
constexpr int kModuleSampleRate = 44100;
constexpr int kPieceFrames = 4096;

// libsndfile reads the file from our memory copy.
class TSndFileDecoder : public TSoundDecoder {
public:
    explicit TSndFileDecoder(std::vector<uint8_t> bytes)
        : m_Bytes(std::move(bytes))
    {
    }
    ~TSndFileDecoder() override
    {
        if (m_File)
            sf_close(m_File);
    }

    bool Open()
    {
        SF_VIRTUAL_IO io = {&GetLength, &SeekTo, &ReadBytes, &WriteBytes, &Tell};
        SF_INFO info;
        // libsndfile requires the format field to be zero when a file is opened for reading.
        std::memset(&info, 0, sizeof(info));
        // The header is parsed inside this call, so the callbacks already run here and need
        // m_Bytes in place. `this` goes back to each of them as user data, so the object must not
        // move while the file is open.
        m_File = sf_open_virtual(&io, SFM_READ, &info, this);
        if (!m_File)
            return false;
        // A refused file stays open in m_File until the destructor closes it. The channel limit
        // also bounds m_Wide: at most 256 frames of 64 channels, 16384 samples.
        if (info.channels < 1 || info.channels > kMaxFileChannels || info.samplerate < 1
            || info.samplerate > kMaxSampleRate)
            return false;
        m_FileChannels = info.channels;
        m_Channels = std::min(info.channels, 2);
        m_SampleRate = info.samplerate;
        m_Seekable = info.seekable != 0;
        // Floating-point files are scaled to the full 16-bit range.
        sf_command(m_File, SFC_SET_SCALE_FLOAT_INT_READ, nullptr, SF_TRUE);
        return true;
    }

    int Read(int16_t* samples, int frames) override
    {
        // Mono and stereo files already have the caller's layout and are decoded straight into its
        // buffer, which must hold frames * m_Channels samples.
        if (m_FileChannels <= 2) {
            sf_count_t got = sf_readf_short(m_File, samples, frames);
            return got > 0 ? static_cast<int>(got) : 0;
        }
        // Wider files: the first two channels of each frame.
        int done = 0;
        while (done < frames) {
            const int want = std::min(frames - done, kPieceFrames / 16);
            m_Wide.resize(size_t(want) * size_t(m_FileChannels));
            sf_count_t got = sf_readf_short(m_File, m_Wide.data(), want);
            if (got <= 0)
                break;
            for (sf_count_t i = 0; i < got; ++i) {
                // Frame i starts at i * m_FileChannels: with six channels, frame 2 is taken from
                // m_Wide[12] and m_Wide[13].
                samples[2 * (done + i)] = m_Wide[size_t(i) * size_t(m_FileChannels)];
                samples[2 * (done + i) + 1] = m_Wide[size_t(i) * size_t(m_FileChannels) + 1];
            }
            done += static_cast<int>(got);
        }
        return done;
    }

    bool Seek(int64_t frame) override { return m_Seekable && sf_seek(m_File, frame, SEEK_SET) >= 0; }
    bool IsSeekable() const override { return m_Seekable; }

private:
    static sf_count_t GetLength(void* self) { return sf_count_t(static_cast<TSndFileDecoder*>(self)->m_Bytes.size()); }
    static sf_count_t SeekTo(sf_count_t offset, int whence, void* user)
    {
        auto* self = static_cast<TSndFileDecoder*>(user);
        // Any whence other than SEEK_CUR and SEEK_END counts from the start of the bytes.
        sf_count_t base = whence == SEEK_CUR ? self->m_Position : whence == SEEK_END ? sf_count_t(self->m_Bytes.size()) : 0;
        sf_count_t target = base + offset;
        // The position just past the last byte is allowed, as at the end of a real file. A refused
        // seek leaves m_Position as it was.
        if (target < 0 || target > sf_count_t(self->m_Bytes.size()))
            return -1;
        self->m_Position = target;
        return target;
    }
    static sf_count_t ReadBytes(void* out, sf_count_t count, void* user)
    {
        auto* self = static_cast<TSndFileDecoder*>(user);
        const sf_count_t left = sf_count_t(self->m_Bytes.size()) - self->m_Position;
        // A read near the end is cut to what is left: with 100 bytes, position 90 and a request
        // for 64, n is 10, and the next read gives 0.
        const sf_count_t n = std::clamp<sf_count_t>(count, 0, std::max<sf_count_t>(left, 0));
        if (n > 0)
            std::memcpy(out, self->m_Bytes.data() + self->m_Position, size_t(n));
        self->m_Position += n;
        return n;
    }
    // The file is opened with SFM_READ; this only fills the write slot of the callback table.
    static sf_count_t WriteBytes(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t Tell(void* user) { return static_cast<TSndFileDecoder*>(user)->m_Position; }

    // Must outlive m_File, whose callbacks read from it; the destructor closes the file before the
    // members go.
    std::vector<uint8_t> m_Bytes;
    sf_count_t m_Position = 0;
    SNDFILE* m_File = nullptr;
    int m_FileChannels = 0;
    bool m_Seekable = false;
    std::vector<int16_t> m_Wide;
};

// libopenmpt renders the module in stereo; it plays the song once, looping is ours.
class TModuleDecoder : public TSoundDecoder {
public:
    ~TModuleDecoder() override
    {
        if (m_Module)
            openmpt_module_destroy(m_Module);
    }

    // The bytes stay with the decoder for as long as libopenmpt may look at them.
    bool Open(std::vector<uint8_t> bytes)
    {
        m_Bytes = std::move(bytes);
        if (!Create())
            return false;
        m_Channels = 2;
        m_SampleRate = kModuleSampleRate;
        return true;
    }

    int Read(int16_t* samples, int frames) override
    {
        if (!m_Module)
            return 0;
        // Cleared even if nothing is rendered, so the next Seek builds the module anew.
        m_Fresh = false;
        size_t got = openmpt_module_read_interleaved_stereo(m_Module, kModuleSampleRate, size_t(frames), samples);
        return static_cast<int>(got);
    }
    // A module that has played keeps what its song left behind (effect memories and
    // the like) through a seek, so a looped song would not sound as it did the first
    // time: it is made anew from its bytes, as if just opened.
    bool Seek(int64_t frame) override
    {
        // A fresh module already stands at its start, so the Seek(0) of a stream just opened costs
        // no second load.
        if (!m_Fresh && !Create())
            return false;
        if (frame > 0) {
            m_Fresh = false;
            // libopenmpt takes seconds: frame 88200 becomes 2.0.
            openmpt_module_set_position_seconds(m_Module, double(frame) / kModuleSampleRate);
        }
        return true;
    }
    bool IsSeekable() const override { return true; }

private:
    bool Create()
    {
        if (m_Module)
            openmpt_module_destroy(m_Module);
        int error = 0;
        const char* message = nullptr;
        // Overwrites the pointer destroyed above, with null on failure, so the destructor cannot
        // destroy the old module twice.
        m_Module = openmpt_module_create_from_memory2(m_Bytes.data(), m_Bytes.size(), &openmpt_log_func_silent, nullptr,
            &openmpt_error_func_ignore, nullptr, &error, &message, nullptr);
        // The message is allocated by libopenmpt and has to be released through it, whether or not
        // the module was made.
        if (message)
            openmpt_free_string(message);
        m_Fresh = true;
        if (!m_Module)
            return false;
        // With 0 repeats Read comes to 0 at the song's end; endless repeats would run
        // DecodeWholeSound into its limit.
        openmpt_module_set_repeat_count(m_Module, 0);
        // Dithering differs from one module made anew to the next: a looped song would
        // not replay its first pass sample for sample.
        openmpt_module_ctl_set_integer(m_Module, "dither", 0);
        return true;
    }

    std::vector<uint8_t> m_Bytes;
    openmpt_module* m_Module = nullptr;
    bool m_Fresh = false; // nothing read or sought since it was made
};

std::unique_ptr<TSoundDecoder> OpenSndFile(std::vector<uint8_t> bytes)
{
    auto decoder = std::make_unique<TSndFileDecoder>(std::move(bytes));
    if (!decoder->Open())
        return nullptr;
    return decoder;
}

std::unique_ptr<TSoundDecoder> OpenModule(std::vector<uint8_t> bytes)
{
    auto decoder = std::make_unique<TModuleDecoder>();
    if (!decoder->Open(std::move(bytes)))
        return nullptr;
    return decoder;
}

// Gives "xm" for "music/Song.XM#12", and an empty string when there is no extension.
std::string LowerExtension(const std::string& name)
{
    const std::string cut = name.substr(0, name.find('#'));
    const size_t slash = cut.find_last_of('/');
    const size_t dot = cut.find_last_of('.');
    // A dot before the last slash belongs to a folder: "music.v2/intro" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = cut.substr(dot + 1);
    // Through unsigned char, because std::tolower is undefined for negative values other than EOF.
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

} // namespace

std::unique_ptr<TSoundDecoder> OpenSoundDecoder(std::vector<uint8_t> bytes, const std::string& name)
{
    if (bytes.empty())
        return nullptr;
    const std::string extension = LowerExtension(name);
    // A known extension settles the library: when that one refuses the bytes, the other is not
    // tried.
    if (extension == "wav" || extension == "ogg" || extension == "mp3")
        return OpenSndFile(std::move(bytes));
    if (extension == "mod" || extension == "xm" || extension == "s3m" || extension == "it")
        return OpenModule(std::move(bytes));
    // Passed as a copy, since the decoder takes its bytes over and the module attempt below still
    // needs them.
    if (auto decoder = OpenSndFile(bytes))
        return decoder;
    return OpenModule(std::move(bytes));
}

bool DecodeWholeSound(TSoundDecoder& decoder, std::vector<int16_t>& samples, bool* tooLong)
{
    samples.clear();
    if (tooLong)
        *tooLong = false;
    const int channels = decoder.GetChannels();
    // 64 MiB at two bytes each is 33554432 samples, about 380 seconds of 44100 Hz stereo.
    const int64_t maxSamples = kMaxDecodedSoundBytes / int64_t(sizeof(int16_t));
    std::vector<int16_t> piece(size_t(kPieceFrames) * size_t(channels));
    for (;;) {
        const int got = decoder.Read(piece.data(), kPieceFrames);
        // Damage partway through also ends the loop here, and what was decoded before it is kept.
        if (got <= 0)
            break;
        // Tested before the piece is appended, so the samples never pass the limit; reaching it
        // exactly is allowed. Read counts frames, hence the factor: 4096 stereo frames are 8192
        // samples.
        if (int64_t(samples.size()) + int64_t(got) * channels > maxSamples) {
            samples.clear();
            // clear() alone would keep the capacity, here up to many megabytes.
            samples.shrink_to_fit();
            if (tooLong)
                *tooLong = true;
            return false;
        }
        samples.insert(samples.end(), piece.begin(), piece.begin() + ptrdiff_t(got) * channels);
    }
    // An empty result fails with tooLong still false, which lets LoadItem log the format error
    // instead of the length error.
    return !samples.empty();
}

void LogSoundFileError(const std::string& name)
{
    LogError("Failed to open soundfile '%s'. Audio format is probably not supported or file is corrupt.",
        name.c_str());
}
