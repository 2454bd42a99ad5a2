// Fuzzes the video reader: the first byte says whether the file's first bytes are
// scrambled, the rest is the file. It is opened through the player's own reading
// (deciphering as it reads), its streams are chosen by language, a few packets are
// read, and subtitle packets are decoded and turned into text as the player shows them.
#include <cstddef>
#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "FuzzFile.h"
#include "mmedialib/MovieInput.h"
#include "mmedialib/MovieSubtitleText.h"
#include "platform/Log.h"

namespace {

constexpr int kMaxPackets = 64;
const char* const kKey = "FUZZVID1";

// The subtitle decoder of the stream, or null.
AVCodecContext* OpenSubtitles(AVFormatContext* context, int stream)
{
    if (stream < 0)
        return nullptr;
    const AVCodec* codec = avcodec_find_decoder(context->streams[stream]->codecpar->codec_id);
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder && (avcodec_parameters_to_context(decoder, context->streams[stream]->codecpar) < 0 ||
                       avcodec_open2(decoder, codec, nullptr) < 0))
        avcodec_free_context(&decoder);
    return decoder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetLogToStderr(false);
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    (void)quiet;
    static TFuzzFile file;
    if (size < 1)
        return 0;
    const std::string& path = file.Fill(data + 1, size - 1);
    TMovieInput input;
    if (!input.Open(path, (data[0] & 1) ? kKey : ""))
        return 0;
    int video, audio, subtitle;
    input.ChooseStreams("en", "fra", video, audio, subtitle);
    AVFormatContext* context = input.GetContext();
    AVCodecContext* subtitles = OpenSubtitles(context, subtitle);
    AVPacket* packet = av_packet_alloc();
    for (int i = 0; packet && i < kMaxPackets && av_read_frame(context, packet) >= 0; ++i) {
        AVSubtitle decoded {};
        int got = 0;
        if (subtitles && packet->stream_index == subtitle &&
            avcodec_decode_subtitle2(subtitles, &decoded, &got, packet) >= 0 && got) {
            for (unsigned r = 0; r < decoded.num_rects; ++r) {
                if (decoded.rects[r]->ass)
                    ConvertAssSubtitle(decoded.rects[r]->ass);
            }
            avsubtitle_free(&decoded);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    avcodec_free_context(&subtitles);
    return 0;
}
