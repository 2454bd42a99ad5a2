/*
 * Feeds the FFmpeg demultiplexer from a file descriptor through its own read and seek callbacks,
 * which share the current position and decipher the scrambled start on the way. OpenContainer sets
 * up the descriptor, the I/O context and the format context in that order, and Close takes them
 * down in reverse. Open goes on to read the stream information, while ProbeScore stops at the
 * recognised format.
 */
#include "mmedialib/MovieInput.h"

#include <unistd.h>

#include <cerrno>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

#include "data/File.h"
#include "data/MemoryBuffer.h"
#include "mmedialib/MovieLanguage.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"

namespace {

constexpr int kIOBufferSize = 64 * 1024;

std::string StreamLanguage(const AVStream* stream)
{
    const AVDictionaryEntry* entry = av_dict_get(stream->metadata, "language", nullptr, 0);
    return entry && entry->value ? entry->value : "";
}

// The last stream of that type whose language is the wanted one, else `chosen`.
int LastStreamOfLanguage(const AVFormatContext* context, AVMediaType type, const std::string& language, int chosen)
{
    if (language.empty())
        return chosen;
    for (unsigned i = 0; i < context->nb_streams; ++i) {
        const AVStream* stream = context->streams[i];
        if (stream->codecpar->codec_type == type && IsSameLanguage(StreamLanguage(stream), language))
            chosen = int(i);
    }
    return chosen;
}

} // namespace

TMovieInput::~TMovieInput() { Close(); }

void TMovieInput::Close()
{
    // The format context goes first because it still refers to the I/O context. With custom I/O,
    // FFmpeg leaves that one to be freed here.
    if (m_Context)
        avformat_close_input(&m_Context);
    if (m_IO) {
        // The buffer is freed through the context, since FFmpeg may have replaced the one first
        // allocated, and avio_context_free does not free it.
        av_freep(&m_IO->buffer);
        avio_context_free(&m_IO);
    }
    if (m_File >= 0) {
        ::close(m_File);
        m_File = -1;
    }
    m_Position = 0;
    m_Size = 0;
}

int TMovieInput::ReadPacket(void* opaque, uint8_t* buffer, int size)
{
    TMovieInput& self = *static_cast<TMovieInput*>(opaque);
    const int64_t got = ReadFullyAt(self.m_File, buffer, size_t(size), self.m_Position);
    if (got < 0)
        return AVERROR(EIO);
    if (got == 0)
        return AVERROR_EOF;
    const int64_t header = TFile::kScrambledHeaderSize;
    if (!self.m_Key.empty() && self.m_Position < header) {
        // Only the part of this read that lies inside the scrambled header is deciphered. With a
        // 300 byte header, a read at position 200 has its first 100 bytes treated; the position is
        // passed along to line the key up with the file.
        size_t scrambled = size_t(std::min<int64_t>(int64_t(got), header - self.m_Position));
        XorWithPasswordKey(buffer, scrambled, self.m_Key, size_t(self.m_Position));
    }
    self.m_Position += int64_t(got);
    return int(got);
}

int64_t TMovieInput::Seek(void* opaque, int64_t offset, int whence)
{
    TMovieInput& self = *static_cast<TMovieInput*>(opaque);
    // FFmpeg may combine this flag with any of the modes below, so it is removed before the
    // comparison.
    whence &= ~AVSEEK_FORCE;
    int64_t target;
    switch (whence) {
    // This is a question about the size, not a move: the position stays as it is.
    case AVSEEK_SIZE:
        return self.m_Size;
    case SEEK_SET:
        target = offset;
        break;
    case SEEK_CUR:
        target = self.m_Position + offset;
        break;
    case SEEK_END:
        target = self.m_Size + offset;
        break;
    default:
        return -1;
    }
    if (target < 0)
        return -1;
    // A target past the end is accepted; only a negative one is refused.
    self.m_Position = target;
    return target;
}

bool TMovieInput::OpenContainer(const std::string& path, const std::string& key, bool quiet)
{
    Close();
    TRegularFile file = OpenRegularFile(path);
    m_File = file.fd;
    bool ok = m_File >= 0;
    if (ok) {
        m_Size = file.size;
        m_Key = key;
        uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kIOBufferSize));
        m_IO = buffer ? avio_alloc_context(buffer, kIOBufferSize, 0, this, ReadPacket, nullptr, Seek) : nullptr;
        // When no I/O context was made, the buffer still belongs to this method; av_free accepts
        // null if it was the buffer that failed.
        if (!m_IO)
            av_free(buffer);
        m_Context = m_IO ? avformat_alloc_context() : nullptr;
        ok = m_Context != nullptr;
    }
    if (ok) {
        m_Context->pb = m_IO;
        m_Context->flags |= AVFMT_FLAG_CUSTOM_IO;
        // A failed open frees the context.
        ok = avformat_open_input(&m_Context, path.c_str(), nullptr, nullptr) >= 0;
    }
    if (!ok) {
        if (!quiet) {
            const std::string reason = OpenFailureSentence(file.failure);
            LogWarning("Could not open video file '%s'%s%s", path.c_str(), reason.empty() ? "" : ". ", reason.c_str());
        }
        Close();
    }
    return ok;
}

bool TMovieInput::Open(const std::string& path, const std::string& key)
{
    if (!OpenContainer(path, key, false))
        return false;
    if (avformat_find_stream_info(m_Context, nullptr) < 0) {
        LogWarning("%s: could not find codec parameters", path.c_str());
        Close();
        return false;
    }
    return true;
}

int TMovieInput::ProbeScore(const std::string& path, const std::string& key)
{
    TMovieInput input;
    return input.OpenContainer(path, key, true) ? input.m_Context->probe_score : 0;
}

void TMovieInput::ChooseStreams(const std::string& subtitleLanguage, const std::string& audioLanguage, int& video,
    int& audio, int& subtitle) const
{
    video = audio = subtitle = -1;
    if (!m_Context)
        return;
    video = av_find_best_stream(m_Context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    audio = av_find_best_stream(m_Context, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
    // A failed search returns a negative error code, which is brought down to the -1 callers are
    // promised.
    video = video < 0 ? -1 : video;
    audio = audio < 0 ? -1 : audio;
    subtitle = LastStreamOfLanguage(m_Context, AVMEDIA_TYPE_SUBTITLE, subtitleLanguage, -1);
    // The audio found above stays when no stream has the wanted language, whereas subtitles have
    // no such fallback. With audio streams 1 "eng", 2 "fra" and 3 "fre", asking for "fr" gives 3.
    audio = LastStreamOfLanguage(m_Context, AVMEDIA_TYPE_AUDIO, audioLanguage, audio);
}
