// Fuzzes the sound decoders with whole files from memory. The first byte picks the
// name the file is opened by (an extension of each decoder, or none to try them all);
// the rest is the file. A few seconds are decoded, then the start again after a seek.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "mmedialib/SoundDecoder.h"
#include "platform/Log.h"

// libsndfile 1.2 leaves the Vorbis set-up of some damaged Ogg files behind when it gives
// up on them: a library leak of a few kilobytes per such file, not one of ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:vorbis_info_init\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetLogToStderr(false);
        return true;
    }();
    (void)quiet;
    static const char* const names[] = {"f.wav", "f.ogg", "f.mp3", "f.mod", "f.xm", "f.s3m", "f.it", "f.dat"};
    if (size < 1)
        return 0;
    const char* name = names[data[0] % 8];
    std::vector<uint8_t> bytes(data + 1, data + size);
    std::unique_ptr<TSoundDecoder> decoder = OpenSoundDecoder(std::move(bytes), name);
    if (!decoder)
        return 0;
    std::vector<int16_t> piece(size_t(4096) * size_t(decoder->GetChannels()));
    volatile int16_t sink = 0;
    for (int round = 0; round < 64; ++round) {
        const int got = decoder->Read(piece.data(), 4096);
        if (got <= 0)
            break;
        sink = sink ^ piece[size_t(got) * size_t(decoder->GetChannels()) - 1];
    }
    if (decoder->Seek(0) && decoder->Read(piece.data(), 4096) > 0)
        sink = sink ^ piece[0];
    return 0;
}
