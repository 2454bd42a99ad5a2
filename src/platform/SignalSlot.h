#pragma once
// Numbered messages between objects that hold a pointer to their receiver: one
// synchronous call, no queue. The master control, the sound object and the font
// manager receive them; loading, texts, transitions and the video player send.
// Header-only and in the bottom layer so that data, graphics and media can send without linking control.

#include <string>

enum TSignalId : int {
    eSignalLoadingProgress = 256,
    eSignalSoundIsPlaying = 4096,
    eSignalSoundIsMuted = 4097,
    eSignalSoundSetMuted = 4098,
    eSignalSoundIsDisabled = 4099,
    eSignalSoundMusicVolume = 4100,
    eSignalSoundSpeechVolume = 4101,
    eSignalSoundPlay = 4104,
    eSignalSoundStop = 4111,
    eSignalSoundFadeTick = 4112,
    eSignalUpdate = 4113,
    eSignalPaintInterfaces = 8193,
    eSignalPaintNoPresent = 8194,
    eSignalDrawText = 8195,
    eSignalDrawMultiLineText = 8196,
};

struct TSignalMessage {
    int id = 0;
    std::string text;
    std::string file;
    int values[4] = {-1, -1, -1, -1};
};

// Same layout as the message; id 0 means "not answered".
struct TSignalReply {
    int id = 0;
    std::string text;
    std::string file;
    int values[4] = {-1, -1, -1, -1};
};

class TSignalSlot {
public:
    virtual ~TSignalSlot() = default;
    virtual void HandleMessage(const TSignalMessage& message, TSignalReply& reply) = 0;
};
