/*
 * Plays one movie file on the calling thread, with helper threads behind it. The read thread sorts
 * packets into a queue per stream; the video and subtitle threads decode theirs, while the audio
 * output's callback decodes sound on demand. Play opens the state, runs the loop that polls
 * events, creates pictures and shows them, then closes it. Worker threads never call the sink but
 * set request flags that the loop serves. Pictures are timed against the sound's clock while it
 * runs. Close joins the threads before it frees what they use.
 */
#include "mmedialib/MoviePlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "mmedialib/MovieInput.h"
#include "mmedialib/MoviePacketQueue.h"
#include "mmedialib/MoviePictureConverter.h"
#include "mmedialib/MoviePictureQueue.h"
#include "mmedialib/MovieSubtitleText.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/SignalSlot.h"

namespace {

constexpr size_t kSubtitleQueueSize = 4;
// Beyond this the clocks are too far apart to correct.
constexpr double kNoSyncThreshold = 10.0;
constexpr double kMinSyncThreshold = 0.01;
constexpr double kFirstFrameDelay = 0.04;
constexpr double kMaxTimerLag = 0.1;
constexpr int kSilenceBytes = 1024;
// Failures in a row, not in total: with the 100 ms pause after each, reading gives up after about
// five seconds.
constexpr int kMaxReadErrors = 50;
constexpr auto kReadPause = std::chrono::milliseconds(10);
constexpr auto kReadErrorPause = std::chrono::milliseconds(100);
constexpr auto kRefreshPeriod = std::chrono::milliseconds(2);

double NowSeconds() { return double(NowMilliseconds()) / 1000.0; }

// The reply counts as an answer when it carries the id of the question; otherwise, or without a
// slot, the fallback is returned.
int AskSound(TSignalSlot* sound, int id, int fallback)
{
    if (!sound)
        return fallback;
    TSignalMessage message;
    message.id = id;
    TSignalReply reply;
    sound->HandleMessage(message, reply);
    return reply.id == id ? reply.values[0] : fallback;
}

// Adds 16-bit samples to what the buffer already holds, so the caller has to clear it first. The
// sum is formed in int and clamped: 30000 + 10000 would wrap in 16 bits and is held at 32767
// instead.
void MixSamples(uint8_t* out, const uint8_t* in, int bytes, int volume)
{
    const int count = bytes / 2;
    for (int i = 0; i < count; ++i) {
        int16_t a, b;
        std::memcpy(&a, out + 2 * i, 2);
        std::memcpy(&b, in + 2 * i, 2);
        int mixed = std::clamp(int(a) + int(b) * volume / kMovieMaxVolume, -32768, 32767);
        int16_t value = int16_t(mixed);
        std::memcpy(out + 2 * i, &value, 2);
    }
}

// Where the sound is: the stream time of the sample being heard. The audio thread sets
// it with every buffer it fills; between buffers it moves on with the clock, but never
// past the end of what the output was given.
class TAudioClock {
public:
    void Set(double start, double end, double now)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Running = true;
        m_Start = start;
        m_End = end;
        m_At = now;
    }
    void Stop()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Running = false;
    }
    // False while no sound plays.
    bool Get(double now, double& clock) const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // With start 4.85, end 4.95 and 0.03 s gone by, the clock reads 4.88; after 0.1 s it
        // stands at 4.95 until the next Set. The value is written even when the clock is stopped,
        // so callers must look at the result.
        clock = std::min(m_Start + std::max(now - m_At, 0.0), m_End);
        return m_Running;
    }

private:
    mutable std::mutex m_Mutex;
    bool m_Running = false;
    double m_Start = 0.0;
    double m_End = 0.0;
    double m_At = 0.0;
};

// The video thread's clock of the pictures it queues.
struct TVideoTiming {
    bool started = false;
    double frameTimer = 0.0;
    double lastPts = 0.0;
    // The gap between the last two pictures before any correction to the sound, reused when a
    // timestamp gives no usable gap.
    double lastDelay = kFirstFrameDelay;
};

// Owns the rects inside `subtitle` without a destructor: whoever removes an entry from the queue
// has to call avsubtitle_free on it.
struct TQueuedSubtitle {
    AVSubtitle subtitle {};
    double pts = 0.0;
};

// Everything one playback needs. Run, Refresh, AllocatePicture and the drawing belong to the
// thread that calls Play; the four thread methods have a thread each, and FillAudio runs wherever
// the audio output calls it. Atomics carry single flags between them, while the mutexes guard
// state that has to change together.
class TMoviePlayerState {
public:
    TMoviePlayerState(const TMovieSettings& settings, TMovieFrameSink& sink, TMovieEventSource& events,
        TMovieAudioOutput* audio)
        : m_Settings(settings), m_Sink(sink), m_Events(events), m_AudioOutput(audio)
    {
    }
    ~TMoviePlayerState() { Close(); }

    bool Open();
    // True when the player or the window ended it, false at the end of the file or a failure.
    bool Run();
    void Close();
    bool HasFailed() const { return m_Failed; }
    bool HasDecoded() const { return m_DecodedAny; }
    int GetFramesSkipped() const { return m_FramesSkipped; }

    TMovieResult m_Result;

private:
    AVCodecContext* OpenDecoder(int stream);
    bool OpenAudio();
    void ReadThread();
    void VideoThread();
    void SubtitleThread();
    void RefreshThread();
    bool QueuesFull();
    bool Drained();
    void RequestLoop(bool& flag);
    void Fail();

    bool QueuePicture(AVFrame* frame, double pts, TVideoTiming& timing);
    double PictureDelay(double pts, double now, TVideoTiming& timing);
    void AllocatePicture();
    void Refresh();
    void ShowPicture(const TMoviePicture& picture);
    void ShiftClock(double seconds);
    void DrawSubtitles();
    void FollowFocus();
    void TogglePause();

    void FillAudio(uint8_t* stream, int length);
    int DecodeAudio();
    int ConvertAudio(AVFrame* frame);

    const TMovieSettings& m_Settings;
    TMovieFrameSink& m_Sink;
    TMovieEventSource& m_Events;
    TMovieAudioOutput* m_AudioOutput;

    TMovieInput m_Input;
    int m_VideoStream = -1;
    int m_AudioStream = -1;
    int m_SubtitleStream = -1;
    AVCodecContext* m_VideoCodec = nullptr;
    AVCodecContext* m_AudioCodec = nullptr;
    AVCodecContext* m_SubtitleCodec = nullptr;
    TMoviePacketQueue m_VideoQueue;
    TMoviePacketQueue m_AudioQueue;
    TMoviePacketQueue m_SubtitleQueue;

    std::atomic<bool> m_Abort {false};
    std::atomic<bool> m_Paused {false};
    // True from the refresh thread's request until the loop has served it, so requests do not pile
    // up behind a slow refresh.
    std::atomic<bool> m_RefreshPending {false};
    std::atomic<bool> m_Failed {false};
    std::atomic<bool> m_VideoFinished {false};
    std::atomic<bool> m_AudioFinished {false};
    std::atomic<bool> m_DecodedAny {false};
    std::atomic<bool> m_EndOfFile {false};
    // The sound waits for the first picture, so that both start together.
    std::atomic<bool> m_SoundStarted {false};
    std::atomic<int> m_FramesSkipped {0};

    // The main loop's requests from the other threads.
    std::mutex m_LoopMutex;
    std::condition_variable m_LoopCondition;
    bool m_AllocateRequest = false;
    bool m_RefreshRequest = false;
    bool m_QuitRequest = false;

    // The picture queue, its pictures' size, the skip ratio, and the time a pause or the
    // first picture moved the clock on.
    std::mutex m_PictureMutex;
    std::condition_variable m_PictureCondition;
    TMoviePictureQueue m_Pictures;
    int m_PictureWidth = 0;
    int m_PictureHeight = 0;
    int m_WantedWidth = 0;
    int m_WantedHeight = 0;
    // How many decoded frames go to one queued picture: Refresh raises it by 5 percent for a late
    // picture, QueuePicture lowers it when the queue is full and no refresh is pending.
    double m_SkipRatio = 1.0;
    double m_TimerShift = 0.0;
    bool m_ClockStarted = false; // the first picture has been shown
    TMoviePictureConverter m_Converter; // video thread

    std::mutex m_SubtitleMutex;
    std::condition_variable m_SubtitleCondition;
    std::deque<TQueuedSubtitle> m_Subtitles;

    // Audio thread; the clock is read by the video thread.
    std::vector<uint8_t> m_AudioBuffer;
    int m_AudioSize = 0;
    int m_AudioIndex = 0;
    AVFrame* m_AudioFrame = nullptr;
    SwrContext* m_Resampler = nullptr;
    AVChannelLayout m_ResamplerLayout {};
    int m_ResamplerFormat = -1;
    int m_ResamplerRate = 0;
    int m_OutChannels = 0;
    int m_OutRate = 0;
    // Stream time at the end of the last decoded frame, including samples not yet given to the
    // output.
    double m_AudioDecodedClock = 0.0;
    bool m_AudioSilence = false; // the buffer holds silence put in for missing sound
    TAudioClock m_AudioClock;
    int m_Volume = kMovieMaxVolume;
    bool m_AudioOpen = false;

    // Main thread.
    double m_VideoClock = 0.0;
    double m_PausedAt = 0.0;
    bool m_HadFocus = true;
    bool m_MutedByFocus = false;

    std::thread m_ReadThread;
    std::thread m_VideoThread;
    std::thread m_SubtitleThread;
    std::thread m_RefreshThread;
};

// Opens a decoder for one stream and hands ownership to the caller. A failed open also comes back
// as null, since avcodec_free_context clears the pointer; the caller then goes on without that
// stream.
AVCodecContext* TMoviePlayerState::OpenDecoder(int stream)
{
    AVStream* st = m_Input.GetContext()->streams[stream];
    const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
    if (!codec) {
        LogWarning("%s: no decoder for stream %d", m_Settings.path.c_str(), stream);
        return nullptr;
    }
    AVCodecContext* context = avcodec_alloc_context3(codec);
    if (!context)
        return nullptr;
    context->pkt_timebase = st->time_base;
    // As many decoding threads as the machine has cores.
    context->thread_count = 0;
    if (avcodec_parameters_to_context(context, st->codecpar) < 0 || avcodec_open2(context, codec, nullptr) < 0) {
        LogWarning("%s: could not open the decoder of stream %d", m_Settings.path.c_str(), stream);
        avcodec_free_context(&context);
    }
    return context;
}

bool TMoviePlayerState::OpenAudio()
{
    m_AudioCodec = OpenDecoder(m_AudioStream);
    if (!m_AudioCodec)
        return false;
    const int channels = m_AudioCodec->ch_layout.nb_channels;
    if (m_AudioCodec->sample_rate < 1 || channels < 1) {
        LogError("Invalid sample rate or channel count");
        return false;
    }
    m_OutChannels = channels > 1 ? 2 : 1;
    m_OutRate = m_AudioCodec->sample_rate;
    m_AudioFrame = av_frame_alloc();
    if (!m_AudioFrame || !m_AudioOutput)
        return false;
    int volume = AskSound(m_Settings.sound, eSignalSoundMusicVolume, 100);
    // Scales a percentage to the mixer's range: 50 gives half of kMovieMaxVolume. The volume is
    // read once here, while muting is asked for as buffers are filled.
    m_Volume = std::clamp(volume * kMovieMaxVolume / 100, 0, kMovieMaxVolume);
    m_AudioOpen = m_AudioOutput->Open(m_OutRate, m_OutChannels,
        [this](uint8_t* stream, int length) { FillAudio(stream, length); });
    return m_AudioOpen;
}

// Opens the input and its decoders and starts the threads last, so that they find stream numbers
// and codecs settled. A stream whose decoder fails is dropped by setting its number to -1; the
// movie opens as long as sound or video is left.
bool TMoviePlayerState::Open()
{
    const std::string& path = m_Settings.path;
    if (!m_Input.Open(path, m_Settings.key))
        return false;
    m_Input.ChooseStreams(m_Settings.subtitleLanguage, m_Settings.audioLanguage, m_VideoStream, m_AudioStream,
        m_SubtitleStream);
    if (m_AudioStream >= 0 && !OpenAudio()) {
        if (m_AudioOpen)
            m_AudioOutput->Close();
        m_AudioOpen = false;
        avcodec_free_context(&m_AudioCodec);
        m_AudioStream = -1;
    }
    if (m_VideoStream >= 0 && !(m_VideoCodec = OpenDecoder(m_VideoStream)))
        m_VideoStream = -1;
    if (m_VideoStream < 0 && m_AudioStream < 0) {
        LogError("%s: could not open codecs", path.c_str());
        return false;
    }
    if (m_VideoStream < 0)
        m_SoundStarted = true;
    // Subtitles are drawn over the pictures; without pictures nothing would take them.
    if (m_VideoStream < 0 || (m_SubtitleStream >= 0 && !(m_SubtitleCodec = OpenDecoder(m_SubtitleStream))))
        m_SubtitleStream = -1;

    if (m_VideoStream >= 0 && m_VideoCodec->width > 0 && m_VideoCodec->height > 0) {
        // The picture of the stream's size is made while the first frame is decoded; a
        // frame of another size has its own made when it comes.
        m_WantedWidth = m_VideoCodec->width;
        m_WantedHeight = m_VideoCodec->height;
        m_AllocateRequest = true;
    }
    m_ReadThread = std::thread([this] { ReadThread(); });
    if (m_VideoStream >= 0) {
        m_VideoThread = std::thread([this] { VideoThread(); });
        m_RefreshThread = std::thread([this] { RefreshThread(); });
    }
    if (m_SubtitleStream >= 0)
        m_SubtitleThread = std::thread([this] { SubtitleThread(); });
    return true;
}

// Stops the threads, then frees what they used. It may run twice, from Play and again from the
// destructor: joined threads are no longer joinable and the freed pointers are null. It also
// cleans up after an Open that failed halfway.
void TMoviePlayerState::Close()
{
    m_Abort = true;
    m_VideoQueue.Abort();
    m_AudioQueue.Abort();
    m_SubtitleQueue.Abort();
    {
        // Taking the mutex closes the gap between a waiter's look at m_Abort and its going to
        // sleep; without it the wake-up could be lost and the join below would hang.
        std::lock_guard<std::mutex> lock(m_PictureMutex);
        m_PictureCondition.notify_all();
    }
    {
        std::lock_guard<std::mutex> lock(m_SubtitleMutex);
        m_SubtitleCondition.notify_all();
    }
    for (std::thread* thread : {&m_ReadThread, &m_RefreshThread, &m_VideoThread, &m_SubtitleThread}) {
        if (thread->joinable())
            thread->join();
    }
    // The callback uses the audio codec, frame and resampler, so the output is closed before they
    // are freed.
    if (m_AudioOpen)
        m_AudioOutput->Close();
    m_AudioOpen = false;
    m_VideoQueue.Clear();
    m_AudioQueue.Clear();
    m_SubtitleQueue.Clear();
    for (TQueuedSubtitle& queued : m_Subtitles)
        avsubtitle_free(&queued.subtitle);
    m_Subtitles.clear();
    avcodec_free_context(&m_VideoCodec);
    avcodec_free_context(&m_AudioCodec);
    avcodec_free_context(&m_SubtitleCodec);
    av_frame_free(&m_AudioFrame);
    swr_free(&m_Resampler);
    av_channel_layout_uninit(&m_ResamplerLayout);
    m_Converter.Reset();
    m_Pictures.Clear();
    m_Pictures.Resize(0);
    m_Input.Close();
}

void TMoviePlayerState::RequestLoop(bool& flag)
{
    std::lock_guard<std::mutex> lock(m_LoopMutex);
    flag = true;
    m_LoopCondition.notify_one();
}

void TMoviePlayerState::Fail()
{
    m_Failed = true;
    RequestLoop(m_QuitRequest);
}

// --- read thread ---

bool TMoviePlayerState::QueuesFull()
{
    TMovieQueueLevels levels;
    levels.audio = m_AudioStream >= 0;
    levels.video = m_VideoStream >= 0;
    levels.audioBytes = m_AudioQueue.GetBytes();
    levels.videoBytes = m_VideoQueue.GetBytes();
    levels.subtitleBytes = m_SubtitleQueue.GetBytes();
    levels.videoPackets = m_VideoQueue.GetCount();
    if (!MovieReadingWaits(levels))
        return false;
    // A stream whose first picture needs more than the queues may hold: the sound, which
    // waits for that picture, must not wait for ever.
    if (levels.audioBytes + levels.videoBytes + levels.subtitleBytes > kMovieMaxQueueBytes)
        m_SoundStarted = true;
    return true;
}

// The movie is over when the audio decoder has reached its end and the last picture has left the
// queue. The video thread sets m_VideoFinished after its last Push, so it is tested before the
// queue: an empty queue by itself may just mean that the decoder is slow.
bool TMoviePlayerState::Drained()
{
    if (m_AudioStream >= 0 && !m_AudioFinished)
        return false;
    if (m_VideoStream < 0)
        return true;
    std::lock_guard<std::mutex> lock(m_PictureMutex);
    return m_VideoFinished && m_Pictures.IsEmpty();
}

// After the end of the file this thread stays alive, checking every 10 ms whether the rest has
// been played, because its leaving the loop is what tells Run that the movie is over.
void TMoviePlayerState::ReadThread()
{
    AVFormatContext* context = m_Input.GetContext();
    int errors = 0;
    while (!m_Abort) {
        if (m_EndOfFile) {
            if (Drained())
                break;
            std::this_thread::sleep_for(kReadPause);
            continue;
        }
        if (QueuesFull()) {
            std::this_thread::sleep_for(kReadPause);
            continue;
        }
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            break;
        int result = av_read_frame(context, packet);
        if (result < 0) {
            av_packet_free(&packet);
            // A failed read is retried unless the file is at its end, the I/O layer reports an
            // error, or it is the 51st failure in a row.
            if (result == AVERROR_EOF || avio_feof(context->pb) || context->pb->error || ++errors > kMaxReadErrors) {
                // The decoders give out what they hold; the end comes when all is played.
                for (TMoviePacketQueue* queue : {&m_VideoQueue, &m_AudioQueue, &m_SubtitleQueue})
                    queue->PutMarker(eMoviePacketEnd);
                m_EndOfFile = true;
            } else {
                std::this_thread::sleep_for(kReadErrorPause);
            }
            continue;
        }
        errors = 0;
        if (packet->stream_index == m_VideoStream)
            m_VideoQueue.Put(packet);
        else if (packet->stream_index == m_AudioStream)
            m_AudioQueue.Put(packet);
        else if (packet->stream_index == m_SubtitleStream)
            m_SubtitleQueue.Put(packet);
        else
            av_packet_free(&packet);
    }
    if (!m_Abort)
        RequestLoop(m_QuitRequest);
}

// --- video ---

void TMoviePlayerState::VideoThread()
{
    AVFrame* frame = av_frame_alloc();
    const double timeBase = av_q2d(m_Input.GetContext()->streams[m_VideoStream]->time_base);
    double skipCounter = 0.0;
    TVideoTiming timing;
    while (frame && !m_Abort) {
        TMoviePacket entry;
        if (m_VideoQueue.Get(entry, true) < 0)
            break;
        if (entry.kind == eMoviePacketFlush) {
            avcodec_flush_buffers(m_VideoCodec);
            timing = TVideoTiming();
            continue;
        }
        const bool end = entry.kind == eMoviePacketEnd;
        // A null packet puts the decoder into draining: it gives out the frames it still holds and
        // then reports AVERROR_EOF.
        int result = avcodec_send_packet(m_VideoCodec, end ? nullptr : entry.packet);
        av_packet_free(&entry.packet);
        if (result < 0 && result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
            // A decoder that cannot be drained has nothing more to give.
            m_VideoFinished = m_VideoFinished || end;
        } else {
            while (!m_Abort && (result = avcodec_receive_frame(m_VideoCodec, frame)) >= 0) {
                m_DecodedAny = true;
                double ratio;
                {
                    std::lock_guard<std::mutex> lock(m_PictureMutex);
                    ratio = m_SkipRatio;
                }
                skipCounter += 1.0;
                // The counter spreads the skipped frames evenly. With a ratio of 1.25 it reads
                // 1.0, 2.0, 1.75, 1.5 and 1.25 on five frames in a row: the first is skipped, four
                // are queued and it is back at 0. Taking away at least 1.0 keeps it from growing
                // while the ratio is below one.
                if (skipCounter >= ratio) {
                    skipCounter -= std::max(ratio, 1.0);
                    const int64_t stamp = frame->best_effort_timestamp;
                    double pts = stamp == AV_NOPTS_VALUE ? -1.0 : double(stamp) * timeBase;
                    if (!QueuePicture(frame, pts, timing))
                        break;
                } else {
                    ++m_FramesSkipped;
                }
                av_frame_unref(frame);
            }
            av_frame_unref(frame);
            if (result == AVERROR_EOF) {
                avcodec_flush_buffers(m_VideoCodec);
                m_VideoFinished = true;
            }
        }
        // Without a single picture the sound need not wait any longer.
        if (m_VideoFinished && !timing.started)
            m_SoundStarted = true;
    }
    av_frame_free(&frame);
}

// Converts one frame into the free slot and queues it with its due time, waiting for room as
// needed. Returns false when playback is aborted or the conversion fails. The lock is given up
// during the conversion, so the main loop can go on showing pictures.
bool TMoviePlayerState::QueuePicture(AVFrame* frame, double pts, TVideoTiming& timing)
{
    const int width = frame->width;
    const int height = frame->height;
    std::unique_lock<std::mutex> lock(m_PictureMutex);
    // A full queue with no refresh pending means the main loop keeps up, so fewer frames need
    // skipping: 1.2 becomes 1.14. From the floor of 0.95 two late pictures bring the ratio above
    // one again.
    while (m_Pictures.IsFull() && !m_Abort) {
        if (!m_RefreshPending)
            m_SkipRatio = std::max(0.95, m_SkipRatio * 0.95);
        m_PictureCondition.wait(lock);
    }
    if (m_Abort)
        return false;
    if (m_PictureWidth != width || m_PictureHeight != height) {
        // The pictures of the old size go first: the sink shows one size at a time.
        m_PictureCondition.wait(lock, [&] { return m_Pictures.IsEmpty() || m_Abort; });
        // Zero matches no frame, so the wait below lasts until AllocatePicture has made the new
        // size, and AllocatePicture does not return early.
        m_PictureWidth = m_PictureHeight = 0;
        m_WantedWidth = width;
        m_WantedHeight = height;
        lock.unlock();
        RequestLoop(m_AllocateRequest);
        lock.lock();
        m_PictureCondition.wait(
            lock, [&] { return (m_PictureWidth == width && m_PictureHeight == height) || m_Abort; });
        if (m_Abort)
            return false;
    }
    // The free slot is the decoder's alone until it is queued.
    TMoviePicture& picture = m_Pictures.GetFree();
    lock.unlock();
    if (!m_Converter.Convert(*frame, picture.pixels.data())) {
        Fail();
        return false;
    }

    const double now = NowSeconds();
    // The target is worked out and the picture pushed under one hold of the lock. ShiftClock moves
    // the pictures in the queue and keeps the shift for those not yet timed; a picture timed but
    // not yet queued would miss a pause that ended in between.
    lock.lock();
    picture.target = PictureDelay(pts, now, timing);
    picture.pts = timing.lastPts;
    picture.duration = timing.lastDelay;
    m_Pictures.Push();
    lock.unlock();
    // Unpaced, the picture is shown as soon as it is there.
    if (!m_Settings.pacing)
        RequestLoop(m_RefreshRequest);
    return true;
}

// The time the picture of `pts` is due; under the picture lock.
double TMoviePlayerState::PictureDelay(double pts, double now, TVideoTiming& timing)
{
    if (!timing.started) {
        // The first picture is due at once; the clock starts when it is shown.
        timing.started = true;
        timing.frameTimer = now;
        timing.lastPts = std::max(pts, 0.0);
        m_TimerShift = 0.0;
        return timing.frameTimer;
    }
    if (pts < 0.0)
        pts = timing.lastPts + timing.lastDelay;
    double delay = pts - timing.lastPts;
    // A step back or a leap of ten seconds or more is a break in the timestamps. From 5.00 to
    // 65.00 the picture still waits the last gap, 0.04, while lastPts moves to 65.00 so that the
    // next difference is normal again.
    if (delay <= 0.0 || delay >= kNoSyncThreshold)
        delay = timing.lastDelay;
    // Kept before the correction below; otherwise a doubled delay would become the basis for the
    // next one.
    timing.lastDelay = delay;
    timing.lastPts = pts;
    // A pause or the first picture's showing moved the clock on by that much.
    timing.frameTimer += m_TimerShift;
    m_TimerShift = 0.0;
    // While paused the clock stands, to be moved on by the pause's length.
    const bool running = m_ClockStarted && !m_Paused;
    double sound = 0.0;
    if (running && m_AudioClock.Get(now, sound)) {
        // The sound is the master clock: a picture behind it is due at once, one ahead
        // waits twice as long. Pictures are converted ahead of their time, so they are
        // compared with where the sound will be when they are due.
        const double due = timing.frameTimer + delay;
        // Example with a delay of 0.04: pts 2.00, sound 1.90 and 0.02 s until due give 2.00 - 1.92
        // = 0.08, past the threshold, so the delay becomes 0.08. With the sound at 2.05 the result
        // is -0.07 and the delay 0.
        const double difference = pts - (sound + (due - now));
        const double threshold = std::max(delay, kMinSyncThreshold);
        if (std::fabs(difference) < kNoSyncThreshold) {
            if (difference <= -threshold)
                delay = 0.0;
            else if (difference >= threshold)
                delay = 2.0 * delay;
        }
    }
    // A timer left behind (pictures late or hurried after the sound) starts again from
    // now once a picture is to wait again.
    if (running && delay > 0.0 && now - timing.frameTimer > kMaxTimerLag)
        timing.frameTimer = now;
    timing.frameTimer += delay;
    return timing.frameTimer;
}

// Makes the sink's picture and the slots' buffers for the wanted size, on the main loop's thread.
// The size is published last, under the lock, since that is what QueuePicture waits for. After a
// failure it stays unmatched, and the decoder waits until Close aborts it.
void TMoviePlayerState::AllocatePicture()
{
    int width, height;
    {
        std::lock_guard<std::mutex> lock(m_PictureMutex);
        width = m_WantedWidth;
        height = m_WantedHeight;
        // Already made ahead, for the frame that asked: the decoder may be filling it.
        if (width > 0 && width == m_PictureWidth && height == m_PictureHeight)
            return;
    }
    const bool created = width > 0 && height > 0 && m_Sink.CreatePicture(width, height);
    std::lock_guard<std::mutex> lock(m_PictureMutex);
    if (created) {
        // The decoder waits for this with the queue empty.
        m_Pictures.Resize(TMoviePictureConverter::GetBufferSize(width, height));
        m_PictureWidth = width;
        m_PictureHeight = height;
    } else {
        LogError("%s: the video picture of %dx%d could not be made", m_Settings.path.c_str(), width, height);
        m_Failed = true;
        m_QuitRequest = true;
    }
    m_PictureCondition.notify_all();
}

void TMoviePlayerState::RefreshThread()
{
    while (!m_Abort) {
        if (!m_RefreshPending.exchange(true))
            RequestLoop(m_RefreshRequest);
        std::this_thread::sleep_for(kRefreshPeriod);
    }
}

// Shows at most one picture per call. Pictures that are too late are dropped in passing to reach
// one worth showing; the loop stops when the queue is empty, the first picture is not due yet, or
// one has been shown.
void TMoviePlayerState::Refresh()
{
    if (m_Paused)
        return;
    for (;;) {
        std::unique_lock<std::mutex> lock(m_PictureMutex);
        if (m_Pictures.IsEmpty())
            return;
        TMovieRefreshDecision decision;
        // The first picture is shown as soon as it is there: the clock starts with it.
        if (m_Settings.pacing && m_ClockStarted)
            decision = m_Pictures.Decide(NowSeconds());
        else
            decision.action = eMoviePictureShow;
        if (decision.action == eMoviePictureWait)
            return;
        if (decision.late)
            m_SkipRatio *= 1.05;
        // The reference stays valid without the lock: the picture is popped further down by this
        // same thread, and until then the decoder fills only the other slot.
        const TMoviePicture& picture = m_Pictures.GetFirst();
        m_VideoClock = picture.pts;
        lock.unlock();
        const bool show = decision.action == eMoviePictureShow;
        if (show)
            ShowPicture(picture);
        else
            ++m_Result.framesDropped;
        lock.lock();
        if (show && !m_ClockStarted) {
            // Making and drawing the first picture takes long on some machines: the
            // pictures after it are due from the moment it is on the screen, and the
            // sound starts with it.
            m_ClockStarted = true;
            // A picture due at 50.00 that is on the screen at 50.30 moves everything after it by
            // 0.30. One that is done before its target moves nothing.
            const double shift = std::max(NowSeconds() - picture.target, 0.0);
            m_Pictures.Pop();
            ShiftClock(shift);
            m_SoundStarted = true;
        } else {
            m_Pictures.Pop();
        }
        m_PictureCondition.notify_all();
        if (show)
            return;
    }
}

// Under the picture lock.
void TMoviePlayerState::ShiftClock(double seconds)
{
    m_TimerShift += seconds;
    m_Pictures.ShiftTargets(seconds);
}

void TMoviePlayerState::ShowPicture(const TMoviePicture& picture)
{
    m_Sink.BeginFrame();
    m_Sink.DrawPicture(picture.pixels.data(), picture.target);
    DrawSubtitles();
    m_Sink.EndFrame();
    ++m_Result.framesShown;
}

// --- subtitles ---

void TMoviePlayerState::SubtitleThread()
{
    const double timeBase = av_q2d(m_Input.GetContext()->streams[m_SubtitleStream]->time_base);
    while (!m_Abort) {
        TMoviePacket entry;
        if (m_SubtitleQueue.Get(entry, true) < 0)
            break;
        if (entry.kind != eMoviePacketData) {
            if (entry.kind == eMoviePacketFlush)
                avcodec_flush_buffers(m_SubtitleCodec);
            continue;
        }
        {
            std::unique_lock<std::mutex> lock(m_SubtitleMutex);
            // Room is waited for before decoding. This thread alone adds entries, so the room
            // cannot vanish once the lock is released.
            m_SubtitleCondition.wait(lock, [&] { return m_Subtitles.size() < kSubtitleQueueSize || m_Abort; });
        }
        TQueuedSubtitle queued;
        int got = 0;
        if (!m_Abort && avcodec_decode_subtitle2(m_SubtitleCodec, &queued.subtitle, &got, entry.packet) >= 0 && got) {
            // The decoder's own time counts in AV_TIME_BASE units, so 2500000 is 2.5 s; the
            // packet's counts in the stream's units. With neither, the time stays 0.
            if (queued.subtitle.pts != AV_NOPTS_VALUE)
                queued.pts = double(queued.subtitle.pts) / AV_TIME_BASE;
            else if (entry.packet->pts != AV_NOPTS_VALUE)
                queued.pts = double(entry.packet->pts) * timeBase;
            std::lock_guard<std::mutex> lock(m_SubtitleMutex);
            // The plain copy hands the rects over to the queue, so `queued` must not be freed
            // here.
            m_Subtitles.push_back(queued);
        }
        av_packet_free(&entry.packet);
    }
}

// First removes subtitles that are over, then copies the texts of the current one under the lock
// and draws them after releasing it, so that slow text drawing does not hold up the subtitle
// thread.
void TMoviePlayerState::DrawSubtitles()
{
    std::vector<std::string> texts;
    {
        std::lock_guard<std::mutex> lock(m_SubtitleMutex);
        auto starts = [](const TQueuedSubtitle& s) { return s.pts + s.subtitle.start_display_time / 1000.0; };
        while (!m_Subtitles.empty()) {
            const TQueuedSubtitle& current = m_Subtitles.front();
            // Display times are milliseconds after pts: a subtitle at 10.0 with an end of 3000
            // goes once the clock is past 13.0, or already at 12.5 if the next one starts then.
            const bool ended = m_VideoClock > current.pts + current.subtitle.end_display_time / 1000.0;
            const bool followed = m_Subtitles.size() > 1 && m_VideoClock >= starts(m_Subtitles[1]);
            if (!ended && !followed)
                break;
            avsubtitle_free(&m_Subtitles.front().subtitle);
            m_Subtitles.pop_front();
            m_SubtitleCondition.notify_all();
        }
        if (!m_Subtitles.empty() && m_VideoClock >= starts(m_Subtitles.front())) {
            const AVSubtitle& subtitle = m_Subtitles.front().subtitle;
            for (unsigned i = 0; i < subtitle.num_rects; ++i) {
                const AVSubtitleRect* rect = subtitle.rects[i];
                if (rect->type == SUBTITLE_TEXT && rect->text)
                    texts.emplace_back(rect->text);
                else if (rect->type == SUBTITLE_ASS && rect->ass)
                    texts.push_back(ConvertAssSubtitle(rect->ass));
            }
        }
    }
    // Tested after the clean-up above: without that the queue would fill up and leave the subtitle
    // thread waiting.
    if (!m_Settings.fonts)
        return;
    TPoint position = m_Settings.subtitlePosition;
    if (position.x == -1 && position.y == -1) {
        int width = 0, height = 0;
        m_Sink.GetRenderSize(width, height);
        position = TPoint(width / 2, height - 100);
    }
    for (const std::string& text : texts) {
        if (text.empty())
            continue;
        TSignalMessage message;
        message.id = eSignalDrawMultiLineText;
        message.text = text;
        message.values[0] = position.x;
        message.values[1] = position.y;
        TSignalReply reply;
        m_Settings.fonts->HandleMessage(message, reply);
    }
}

// --- audio ---

int TMoviePlayerState::ConvertAudio(AVFrame* frame)
{
    // Sound may change format in mid-stream, so the resampler is rebuilt when a frame no longer
    // matches it; the output side stays as the device was opened. After a failure m_Resampler is
    // null and the next frame tries again.
    if (!m_Resampler || m_ResamplerFormat != frame->format || m_ResamplerRate != frame->sample_rate ||
        av_channel_layout_compare(&m_ResamplerLayout, &frame->ch_layout) != 0) {
        swr_free(&m_Resampler);
        AVChannelLayout out;
        av_channel_layout_default(&out, m_OutChannels);
        int result = swr_alloc_set_opts2(&m_Resampler, &out, AV_SAMPLE_FMT_S16, m_OutRate, &frame->ch_layout,
            AVSampleFormat(frame->format), frame->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&out);
        if (result < 0 || swr_init(m_Resampler) < 0) {
            swr_free(&m_Resampler);
            return -1;
        }
        av_channel_layout_uninit(&m_ResamplerLayout);
        av_channel_layout_copy(&m_ResamplerLayout, &frame->ch_layout);
        m_ResamplerFormat = frame->format;
        m_ResamplerRate = frame->sample_rate;
    }
    // An upper bound that also covers samples the resampler still holds; the true count comes from
    // swr_convert. Room for 1024 stereo samples takes 1024 * 2 * 2 = 4096 bytes.
    const int room = swr_get_out_samples(m_Resampler, frame->nb_samples);
    if (room <= 0)
        return -1;
    m_AudioBuffer.resize(size_t(room) * size_t(m_OutChannels) * 2);
    uint8_t* out = m_AudioBuffer.data();
    const int got = swr_convert(m_Resampler, &out, room, const_cast<const uint8_t**>(frame->extended_data),
        frame->nb_samples);
    return got < 0 ? -1 : got * m_OutChannels * 2;
}

// Puts the next decoded frame into m_AudioBuffer and returns its size in bytes, or -1 when there
// is nothing to play now. The decoder is asked for a frame first and fed a packet when it reports
// EAGAIN, since one packet may hold several frames.
int TMoviePlayerState::DecodeAudio()
{
    const double timeBase = av_q2d(m_Input.GetContext()->streams[m_AudioStream]->time_base);
    while (!m_Abort) {
        int result = avcodec_receive_frame(m_AudioCodec, m_AudioFrame);
        if (result >= 0) {
            m_DecodedAny = true;
            // The clock is set to the end of the frame: a pts of 2.0 with 1024 samples at 48000 Hz
            // gives about 2.021. Without a pts it grows by the frame's length.
            if (m_AudioFrame->pts != AV_NOPTS_VALUE)
                m_AudioDecodedClock = double(m_AudioFrame->pts) * timeBase;
            if (m_AudioFrame->sample_rate > 0)
                m_AudioDecodedClock += double(m_AudioFrame->nb_samples) / m_AudioFrame->sample_rate;
            const int bytes = ConvertAudio(m_AudioFrame);
            av_frame_unref(m_AudioFrame);
            return bytes;
        }
        if (result == AVERROR_EOF) {
            avcodec_flush_buffers(m_AudioCodec);
            m_AudioFinished = true;
            return -1;
        }
        if (result != AVERROR(EAGAIN))
            return -1;
        TMoviePacket entry;
        // Asks without blocking, because this runs in the audio output's callback, which must
        // deliver in time; FillAudio bridges an empty queue with silence.
        if (m_AudioQueue.Get(entry, false) <= 0)
            return -1;
        if (entry.kind == eMoviePacketFlush) {
            avcodec_flush_buffers(m_AudioCodec);
            continue;
        }
        const bool end = entry.kind == eMoviePacketEnd;
        result = avcodec_send_packet(m_AudioCodec, end ? nullptr : entry.packet);
        av_packet_free(&entry.packet);
        if (result < 0 && result != AVERROR(EAGAIN)) {
            m_AudioFinished = m_AudioFinished || end;
            return -1;
        }
    }
    return -1;
}

// Fills exactly `length` bytes for the audio output. Decoded frames and output buffers differ in
// size, so m_AudioIndex carries the rest of a frame over to the next call. At the end the clock is
// told which stretch of the stream was given.
void TMoviePlayerState::FillAudio(uint8_t* stream, int length)
{
    // MixSamples adds to the buffer, so it has to start from zero; the early return below leaves
    // it as plain silence.
    std::memset(stream, 0, size_t(length));
    // Before the first picture is shown the sound waits with its clock.
    if (m_Paused || m_Abort || !m_SoundStarted)
        return;
    // Muting takes the volume to 0 but decoding goes on, so the clock and the pictures keep their
    // pace.
    const int volume = AskSound(m_Settings.sound, eSignalSoundIsMuted, 0) == 1 ? 0 : m_Volume;
    int sound = 0; // bytes of decoded sound in this buffer
    while (length > 0) {
        if (m_AudioIndex >= m_AudioSize) {
            int size = DecodeAudio();
            m_AudioSilence = size < 0;
            if (m_AudioSilence) {
                size = kSilenceBytes;
                m_AudioBuffer.assign(size_t(size), 0);
            }
            m_AudioSize = size;
            m_AudioIndex = 0;
        }
        const int piece = std::min(length, m_AudioSize - m_AudioIndex);
        MixSamples(stream, m_AudioBuffer.data() + m_AudioIndex, piece, volume);
        stream += piece;
        length -= piece;
        m_AudioIndex += piece;
        sound += m_AudioSilence ? 0 : piece;
    }
    // Once the sound has ended, the pictures left go by their own times.
    if (m_AudioFinished) {
        m_AudioClock.Stop();
        return;
    }
    // The buffer just filled starts to be heard now; silence put in where the sound
    // came too late holds the clock.
    const double bytesPerSecond = double(m_OutRate) * m_OutChannels * 2;
    // For 48000 Hz stereo there are 192000 bytes a second. With the decoded clock at 5.0, 9600
    // bytes left and 19200 mixed, the end is 4.95 and the start 4.85. After a buffer of silence
    // alone, start equals end and the clock stands still.
    const int left = m_AudioSilence ? 0 : m_AudioSize - m_AudioIndex;
    const double end = m_AudioDecodedClock - double(left) / bytesPerSecond;
    m_AudioClock.Set(end - double(sound) / bytesPerSecond, end, NowSeconds());
}

// --- main loop ---

void TMoviePlayerState::FollowFocus()
{
    const bool focus = m_Events.HasInputFocus();
    if (focus == m_HadFocus)
        return;
    m_HadFocus = focus;
    TSignalSlot* sound = m_Settings.sound;
    if (!sound)
        return;
    const bool muted = AskSound(sound, eSignalSoundIsMuted, 0) == 1;
    // Only a mute of our own is lifted again: the player's own choice stays.
    int set = -1;
    // Losing the focus mutes sound that was on and remembers it. If it was muted already the flag
    // stays clear, and the focus coming back changes nothing.
    if (!focus && !muted) {
        set = 1;
        m_MutedByFocus = true;
    } else if (focus && m_MutedByFocus) {
        set = muted ? 0 : -1;
        m_MutedByFocus = false;
    }
    if (set >= 0) {
        TSignalMessage message;
        message.id = eSignalSoundSetMuted;
        message.values[0] = set;
        TSignalReply reply;
        sound->HandleMessage(message, reply);
    }
}

void TMoviePlayerState::TogglePause()
{
    if (!m_Paused) {
        m_PausedAt = NowSeconds();
        m_Paused = true;
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_PictureMutex);
        // Paused at 100.0 and resumed at 107.5, the pictures still to come are due 7.5 s later.
        // This goes before m_Paused is cleared: PictureDelay could otherwise take the pause for a
        // lag and restart its timer, with the shift added on top.
        ShiftClock(NowSeconds() - m_PausedAt);
    }
    m_Paused = false;
}

// Each round takes the waiting events, then serves what the other threads asked for. The wait ends
// after 2 ms even without a request, so that events do not lie unread.
bool TMoviePlayerState::Run()
{
    for (;;) {
        TMovieEvent event;
        bool end = false;
        while (!end && m_Events.Poll(event)) {
            switch (event.kind) {
            case eMovieEventEscape:
                end = true;
                break;
            case eMovieEventQuit:
                m_Result.quitRequested = true;
                end = true;
                break;
            case eMovieEventPause:
                TogglePause();
                break;
            case eMovieEventResize:
                m_Sink.Resize(event.width, event.height);
                break;
            default:
                break;
            }
        }
        if (end)
            return true;
        bool allocate, refresh;
        {
            std::unique_lock<std::mutex> lock(m_LoopMutex);
            m_LoopCondition.wait_for(lock, kRefreshPeriod,
                [&] { return m_AllocateRequest || m_RefreshRequest || m_QuitRequest; });
            if (m_QuitRequest)
                return false;
            allocate = std::exchange(m_AllocateRequest, false);
            refresh = std::exchange(m_RefreshRequest, false);
        }
        if (allocate)
            AllocatePicture();
        if (refresh) {
            FollowFocus();
            Refresh();
            // Cleared after the work is done, which lets QueuePicture tell a busy main loop from
            // an idle one.
            m_RefreshPending = false;
        }
        if (m_Failed)
            return false;
    }
}

} // namespace

TMovieResult TMoviePlayer::Play(const TMovieSettings& settings, TMovieFrameSink& sink, TMovieEventSource& events,
    TMovieAudioOutput* audio)
{
    TMoviePlayerState state(settings, sink, events, audio);
    if (!state.Open())
        return state.m_Result;
    state.m_Result.opened = true;
    const bool stopped = state.Run();
    // Joins the threads first, so the skipped count and the decoded flag are final when they are
    // read.
    state.Close();
    TMovieResult result = state.m_Result;
    result.framesSkipped = state.GetFramesSkipped();
    // A movie stopped by an event counts as played even if nothing was decoded yet; one that ran
    // to its end needs at least one decoded frame.
    result.played = !state.HasFailed() && (stopped || state.HasDecoded());
    if (!result.played && !state.HasFailed())
        LogWarning("Could not decode video file '%s'", settings.path.c_str());
    return result;
}
