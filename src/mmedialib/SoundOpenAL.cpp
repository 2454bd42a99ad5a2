#include "mmedialib/SoundOpenAL.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "data/ComposedFileManager.h"
#include "data/File.h"
#include "mmedialib/SoundDecoder.h"
#include "platform/Clock.h"
#include "platform/Log.h"

namespace {

constexpr int kStreamBuffers = 4;
constexpr int kStreamBufferFrames = 4096;
constexpr int kFeederIntervalMilliseconds = 10;
// The loopback render feeds the streams at least this often, as the thread would.
constexpr int kRenderPieceFrames = 1024;
constexpr float kHalfPi = 1.57079633f;
constexpr float kSixthPi = 0.52359878f;

// The objects whose feeder thread runs. An exit() from anywhere (a script's os.exit, a
// library's error handler) stops them first: OpenAL Soft's own clean-up at exit runs
// after the exit handlers, and a feeder still calling OpenAL then would race it. Never
// destroyed, for they are used at exit.
std::mutex& g_FeedersLock = *new std::mutex;
std::vector<TSoundOpenAL*>& g_Feeders = *new std::vector<TSoundOpenAL*>;

void StopFeedersAtExit()
{
    std::lock_guard<std::mutex> lock(g_FeedersLock);
    for (TSoundOpenAL* sound : g_Feeders)
        sound->StopThreads();
    g_Feeders.clear();
}

void AddFeeder(TSoundOpenAL* sound)
{
    std::lock_guard<std::mutex> lock(g_FeedersLock);
    static const bool registered = std::atexit(StopFeedersAtExit) == 0;
    (void)registered;
    g_Feeders.push_back(sound);
}

void RemoveFeeder(TSoundOpenAL* sound)
{
    std::lock_guard<std::mutex> lock(g_FeedersLock);
    g_Feeders.erase(std::remove(g_Feeders.begin(), g_Feeders.end(), sound), g_Feeders.end());
}

ALenum BufferFormat(int channels) { return channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16; }

class TOpenALSoundItem : public TSoundItem {
public:
    TOpenALSoundItem()
    {
        alGetError();
        alGenSources(1, &m_Source);
        if (alGetError() != AL_NO_ERROR) {
            m_Source = 0;
            return;
        }
        // Balance is a direction around the listener, never a distance.
        alSourcei(m_Source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSourcef(m_Source, AL_ROLLOFF_FACTOR, 0.0f);
    }
    ~TOpenALSoundItem() override
    {
        if (m_Source) {
            alSourceStop(m_Source);
            alSourcei(m_Source, AL_BUFFER, 0);
            alDeleteSources(1, &m_Source);
        }
        if (!m_Buffers.empty())
            alDeleteBuffers(ALsizei(m_Buffers.size()), m_Buffers.data());
    }

    bool HasSource() const { return m_Source != 0; }

    // A sound kept in memory: one buffer with the whole of it.
    bool SetWhole(const std::vector<int16_t>& samples, int channels, int sampleRate)
    {
        m_Channels = channels;
        m_Buffers.resize(1);
        alGetError();
        alGenBuffers(1, m_Buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            m_Buffers.clear();
            return false;
        }
        alBufferData(m_Buffers[0], BufferFormat(channels), samples.data(), ALsizei(samples.size() * sizeof(int16_t)),
            sampleRate);
        alSourcei(m_Source, AL_BUFFER, ALint(m_Buffers[0]));
        m_Frames = int64_t(samples.size()) / channels;
        return alGetError() == AL_NO_ERROR;
    }

    // A streamed sound: its decoder and the buffers it refills.
    bool SetStream(std::unique_ptr<TSoundDecoder> decoder)
    {
        m_Decoder = std::move(decoder);
        m_Channels = m_Decoder->GetChannels();
        m_Piece.resize(size_t(kStreamBufferFrames) * size_t(m_Channels));
        m_Buffers.resize(kStreamBuffers);
        alGetError();
        alGenBuffers(kStreamBuffers, m_Buffers.data());
        if (alGetError() != AL_NO_ERROR) {
            m_Buffers.clear();
            return false;
        }
        m_Free = m_Buffers;
        return Restart(0) && m_Queued > 0;
    }

    void Prepare(bool loop)
    {
        m_Loop = loop;
        m_Wanted = false;
        if (m_Decoder) {
            // A new stream is queued from its start already; one that ended while
            // being queued starts over to loop.
            if (loop && m_DecoderEnded)
                Restart(0);
        } else {
            alSourceRewind(m_Source);
            alSourcei(m_Source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        }
    }

    void Play() override
    {
        m_Wanted = true;
        if (m_Decoder) {
            Reclaim();
            FillFree();
            // Still stopped, it has played all it holds (FillFree restarts a dry stream
            // with its new piece): played again, it would repeat them.
            const ALint state = State();
            if (state == AL_PAUSED || state == AL_INITIAL)
                alSourcePlay(m_Source);
        } else if (State() != AL_PLAYING) {
            alSourcePlay(m_Source);
        }
    }
    void Stop() override
    {
        m_Wanted = false;
        if (State() == AL_PLAYING)
            alSourcePause(m_Source);
    }
    void SetPosition(int position) override
    {
        if (m_Decoder) {
            Restart(std::max(position, 0));
            if (m_Wanted)
                alSourcePlay(m_Source);
        } else if (m_Frames > 0) {
            alSourcei(m_Source, AL_SAMPLE_OFFSET, ALint(std::clamp<int64_t>(position, 0, m_Frames - 1)));
        }
    }
    void Silence() override
    {
        alSourcef(m_Source, AL_GAIN, 0.0f);
        ApplyBalance();
    }
    void ApplyFadeFactor(float factor) override
    {
        alSourcef(m_Source, AL_GAIN, std::clamp(m_ScaledVolume * factor, 0.0f, 1.0f));
        ApplyBalance();
    }
    bool IsPlaying() override { return m_Wanted && !HasEnded(); }
    bool IsSeekable() override { return !m_Decoder || m_Decoder->IsSeekable(); }

    // Refills the played buffers of a stream and restarts it after an underrun; true
    // once the sound has played to its end. A paused sound or one waiting for its
    // fade-in has not ended.
    bool Feed()
    {
        if (m_Decoder) {
            Reclaim();
            FillFree();
        }
        return HasEnded();
    }

private:
    ALint State() const
    {
        ALint state = AL_STOPPED;
        alGetSourcei(m_Source, AL_SOURCE_STATE, &state);
        return state;
    }

    bool HasEnded() const
    {
        if (!m_Wanted || State() != AL_STOPPED)
            return false;
        return !m_Decoder || (m_DecoderEnded && m_Queued == 0);
    }

    // Mono sounds take a direction, stereo sounds turn their two channel angles.
    void ApplyBalance()
    {
        const float balance = std::clamp(m_Balance, -1.0f, 1.0f);
        if (m_Channels == 2) {
            float angles[2] = {kSixthPi, -kSixthPi};
            if (balance < 0.0f) {
                angles[0] += -balance * (kHalfPi - kSixthPi);
                angles[1] += -balance * (kHalfPi + kSixthPi);
            } else {
                angles[0] -= balance * (kHalfPi + kSixthPi);
                angles[1] -= balance * (kHalfPi - kSixthPi);
            }
            alSourcefv(m_Source, AL_STEREO_ANGLES, angles);
        } else {
            alSource3f(m_Source, AL_POSITION, balance, 0.0f, -std::sqrt(1.0f - balance * balance));
        }
    }

    // The buffers the source has played go back to the free list. A stopped source
    // counts all it holds as played: true, since a piece queued into a stopped source
    // is followed at once by playing or rewinding it (FillFree).
    void Reclaim()
    {
        ALint processed = 0;
        alGetSourcei(m_Source, AL_BUFFERS_PROCESSED, &processed);
        processed = std::min<ALint>(processed, m_Queued);
        if (processed <= 0)
            return;
        std::array<ALuint, kStreamBuffers> played {};
        alGetError();
        alSourceUnqueueBuffers(m_Source, processed, played.data());
        if (alGetError() != AL_NO_ERROR)
            return;
        m_Free.insert(m_Free.end(), played.begin(), played.begin() + processed);
        m_Queued -= processed;
    }

    // Empties the queue and fills it again from the frame given. Rewound, not stopped:
    // the new buffers wait unplayed until the source plays.
    bool Restart(int64_t frame)
    {
        alSourceRewind(m_Source);
        alSourcei(m_Source, AL_BUFFER, 0);
        m_Free = m_Buffers;
        m_Queued = 0;
        m_DecoderEnded = false;
        const bool sought = m_Decoder->Seek(frame);
        FillFree();
        return sought;
    }

    // Decodes into the free buffers and queues them. The source may run dry while a
    // piece is decoded: what it held has then all been heard and is reclaimed before
    // the piece goes in, and the source plays on from that piece at once (or, when it
    // must wait, is rewound so that the piece waits with it). Played again with the
    // heard buffers still queued, it would start with them again.
    void FillFree()
    {
        while (!m_Free.empty() && !m_DecoderEnded) {
            const int frames = Decode();
            if (frames <= 0)
                break;
            const bool dry = State() == AL_STOPPED;
            if (dry)
                Reclaim();
            ALuint buffer = m_Free.back();
            m_Free.pop_back();
            alBufferData(buffer, BufferFormat(m_Channels), m_Piece.data(),
                ALsizei(size_t(frames) * size_t(m_Channels) * sizeof(int16_t)), m_Decoder->GetSampleRate());
            alSourceQueueBuffers(m_Source, 1, &buffer);
            ++m_Queued;
            if (dry && m_Wanted)
                alSourcePlay(m_Source);
            else if (dry)
                alSourceRewind(m_Source);
        }
    }

    // One buffer's worth; a looping sound seeks back to its start at the end.
    int Decode()
    {
        int done = 0;
        bool rewound = false;
        while (done < kStreamBufferFrames) {
            const int got = m_Decoder->Read(m_Piece.data() + size_t(done) * size_t(m_Channels), kStreamBufferFrames - done);
            if (got > 0) {
                done += got;
                rewound = false;
                continue;
            }
            // A file that gives nothing right after its start has nothing to loop.
            if (!m_Loop || rewound || !m_Decoder->Seek(0)) {
                m_DecoderEnded = true;
                break;
            }
            rewound = true;
        }
        return done;
    }

    ALuint m_Source = 0;
    std::vector<ALuint> m_Buffers;
    int m_Channels = 1;
    int64_t m_Frames = 0;
    bool m_Loop = false;
    bool m_Wanted = false; // played and neither stopped nor paused since
    std::unique_ptr<TSoundDecoder> m_Decoder;
    std::vector<ALuint> m_Free;
    std::vector<int16_t> m_Piece;
    int m_Queued = 0;
    bool m_DecoderEnded = false;
};

// Why a sound's bytes could not be had, where the container manager does not say it: it
// logs why a plain file or a container could not be opened (a container when the game
// loaded, once), not which entry that leaves without bytes, nor a read that broke off.
void LogUnreadSound(const std::string& name, const std::string& itemName)
{
    TComposedEntryName entry;
    if (!TComposedFileManager::ParseEntryName(TFileName(name), entry)) {
        TFile file;
        if (file.OpenRead(TComposedFileManager::ResolveGamePath(TFileName(name))))
            LogError("Sound file '%s' is not played: it could not be read whole.", itemName.c_str());
        return;
    }
    const TComposedFile* container = TComposedFileManager::GetFile(entry);
    if (!container || container->GetPath().IsEmpty()) {
        LogError("Sound file '%s' is not played: the game has no container of kind '%c' numbered %d.",
            itemName.c_str(), ComposedKindLetter(entry.kind), entry.number);
        return;
    }
    const std::string path = container->GetPath().GetFullPath();
    if (container->GetEntryCount() == 0)
        LogError("Sound file '%s' is not played: its container '%s' was refused when the game loaded.",
            itemName.c_str(), path.c_str());
    else if (!container->GetEntry(entry.index))
        LogError("Sound file '%s' is not played: its container '%s' has no entry %d.", itemName.c_str(),
            path.c_str(), entry.index);
    else
        LogError("Sound file '%s' is not played: it could not be read from its container '%s'.", itemName.c_str(),
            path.c_str());
}

} // namespace

TSoundOpenAL::TSoundOpenAL()
{
    m_Device = alcOpenDevice(nullptr);
    if (m_Device)
        m_Context = alcCreateContext(m_Device, nullptr);
    if (!m_Context || !alcMakeContextCurrent(m_Context)) {
        LogError("Unable to open Sound Device!");
        Close();
        return;
    }
    m_Feeder = std::thread([this] { FeederLoop(); });
    AddFeeder(this);
}

TSoundOpenAL::TSoundOpenAL(const TLoopback& loopback)
{
    m_Loopback = true;
    auto openLoopback =
        reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    m_RenderSamples = alcGetProcAddress(nullptr, "alcRenderSamplesSOFT");
    if (openLoopback && m_RenderSamples)
        m_Device = openLoopback(nullptr);
    if (m_Device) {
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
            ALC_FREQUENCY, loopback.sampleRate, ALC_HRTF_SOFT, ALC_FALSE, ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
        m_Context = alcCreateContext(m_Device, attributes);
    }
    if (!m_Context || !alcMakeContextCurrent(m_Context)) {
        LogError("Unable to open Sound Device!");
        Close();
    }
}

TSoundOpenAL::~TSoundOpenAL()
{
    RemoveFeeder(this);
    StopThreads();
    StopAll();
    Close();
}

void TSoundOpenAL::StopThreads()
{
    m_Quit = true;
    if (m_Feeder.joinable())
        m_Feeder.join();
}

void TSoundOpenAL::Close()
{
    if (m_Context) {
        if (alcGetCurrentContext() == m_Context)
            alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_Context);
        m_Context = nullptr;
    }
    if (m_Device) {
        alcCloseDevice(m_Device);
        m_Device = nullptr;
    }
}

void TSoundOpenAL::FeederLoop()
{
    while (!m_Quit) {
        FeedStreams();
        SleepMilliseconds(kFeederIntervalMilliseconds);
    }
}

void TSoundOpenAL::FeedStreams()
{
    std::lock_guard lock(GetLock());
    std::vector<TSoundItem*> ended;
    for (const auto& item : GetItems()) {
        if (static_cast<TOpenALSoundItem*>(item.get())->Feed())
            ended.push_back(item.get());
    }
    for (TSoundItem* item : ended)
        ItemEnded(item);
}

bool TSoundOpenAL::Render(float* stereo, int frames)
{
    if (!m_Loopback || !m_Context)
        return false;
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(m_RenderSamples);
    while (frames > 0) {
        const int piece = std::min(frames, kRenderPieceFrames);
        FeedStreams();
        render(m_Device, stereo, piece);
        stereo += size_t(piece) * 2;
        frames -= piece;
    }
    FeedStreams();
    return true;
}

std::unique_ptr<TSoundItem> TSoundOpenAL::LoadItem(const std::string& name, bool keepInMemory)
{
    const std::string itemName = name.substr(0, name.find('#'));
    TMemoryBuffer file;
    std::vector<uint8_t> bytes;
    if (!TComposedFileManager::LoadToMemory(file, TFileName(name))) {
        // The reason is logged once, by the container manager or here; the line on the
        // audio format would only mislead.
        LogUnreadSound(name, itemName);
        return nullptr;
    }
    if (file.GetLength() > 0)
        bytes.assign(file.Data(), file.Data() + file.GetLength());
    file.Free();
    auto item = std::make_unique<TOpenALSoundItem>();
    bool ready = false;
    bool tooLong = false;
    if (!bytes.empty() && item->HasSource()) {
        std::unique_ptr<TSoundDecoder> decoder = OpenDecoder(std::move(bytes), name);
        if (keepInMemory) {
            std::vector<int16_t> samples;
            ready = decoder && DecodeWholeSound(*decoder, samples, &tooLong)
                && item->SetWhole(samples, decoder->GetChannels(), decoder->GetSampleRate());
        } else {
            ready = decoder && item->SetStream(std::move(decoder));
        }
    }
    if (tooLong) {
        LogError("Sound file '%s' is too long to be kept in memory: it decodes to more than %lld MiB. Play it as "
                 "music or as a streamed sound.",
            itemName.c_str(), static_cast<long long>(kMaxDecodedSoundBytes / (1024 * 1024)));
        return nullptr;
    }
    if (!ready) {
        LogSoundFileError(itemName);
        return nullptr;
    }
    return item;
}

std::unique_ptr<TSoundDecoder> TSoundOpenAL::OpenDecoder(std::vector<uint8_t> bytes, const std::string& name)
{
    return OpenSoundDecoder(std::move(bytes), name);
}

void TSoundOpenAL::PrepareItem(TSoundItem& item, bool loop) { static_cast<TOpenALSoundItem&>(item).Prepare(loop); }
