#pragma once
// The loading screen shown while the project loads: a background picture centred on
// the screen, a progress bar on it and an optional looping sound. The game file names
// it (its first loading-screen object); the master control keeps the description and
// owns the control until the game is built, drawing one frame for each progress
// message.
//
// The operations the game control uses stay virtual: tests replace them.

#include "data/Geometry.h"
#include "data/Sprite.h"
#include "graphics/PictureIO.h"
#include "platform/FileName.h"
#include "runtime/PaintControl.h"

class TSoundInterface;

struct TLoadingScreenInfo {
    TSprite background;     // loading-screen field 353
    TSprite bar;            // field 355
    bool barGrows = true;   // not field 356
    TFileName sound;        // field 357
    TPoint barPosition;     // the position of the bar sprite
    TPaintSize screenSize;  // the game size
};

class TLoadingControl : public TPaintControl {
public:
    // Loads the pictures and starts the sound (sound may be null).
    virtual void SetLoadingScreen(const TLoadingScreenInfo& info, TSoundInterface* sound);
    // Positions and cuts the bar: done of total tables read.
    virtual void SetProgress(int done, int total);
    // Loading has ended; the control is deleted right after. Stops the loading sound
    // unless other music has replaced it.
    virtual void EndLoading(TSoundInterface* sound);
    void Paint() override;

private:
    TRect m_BarArea;     // the bar's place on the background and the bar picture's size
    TRect m_ShownPart;   // of the bar picture
    TPoint m_BarOrigin;  // screen position of the bar picture
    bool m_BarGrows = true;
    TPictureIO m_Bar;
    TPictureIO m_Background;
    TFileName m_Sound;   // the loading sound that was started
};
