#pragma once
// Plays one video in its own event loop, with its sound and subtitles. The master
// control prepares a player for every video it shows.
//
// Until the video decoder is part of the player, TNoVideoPlayer stands in: it logs that
// the video was not played and reports failure.

#include <string>

#include "data/Geometry.h"
#include "platform/FileName.h"

class TSoundInterface;
class TFontManager;

struct TVideoRequest {
    TFileName file;
    TSoundInterface* sound = nullptr;  // asked for the music volume, muted flag
    TFontManager* fonts = nullptr;     // subtitles, with the font already selected
    TPoint position {-1, -1};          // where the picture goes (game field 736)
    std::string firstText;             // game fields 737 and 738
    std::string secondText;
    bool scrambled = false;            // the file's first bytes are scrambled (field 699)
    int mode = 1;
    bool flag = false;                 // the caller's flag
};

class TVideoPlayer {
public:
    virtual ~TVideoPlayer() = default;
    // Plays until the video ends; false when it could not be played.
    virtual bool Play(const TVideoRequest& request) = 0;
};

class TNoVideoPlayer : public TVideoPlayer {
public:
    bool Play(const TVideoRequest& request) override;
};
