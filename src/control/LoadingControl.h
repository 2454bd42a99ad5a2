#pragma once
// The loading screen shown while the project loads: a background picture, a progress
// bar and an optional looping sound. The game file names it (its first loading-screen
// object); the master control keeps the description and owns the control until the
// game is built, drawing one frame for each progress message.
//
// Only the operations the game control uses are here (keep them virtual: tests replace
// them). Until pictures can be drawn, TPlainLoadingControl stands in: it keeps the
// progress and draws nothing, so the loading frames show the cleared screen.

#include "data/Geometry.h"
#include "data/Sprite.h"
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
    virtual void SetLoadingScreen(const TLoadingScreenInfo& info, TSoundInterface* sound) = 0;
    // Positions and cuts the bar: done of total tables read.
    virtual void SetProgress(int done, int total) = 0;
    // Loading has ended; the control is deleted right after.
    virtual void EndLoading(TSoundInterface* sound) = 0;
};

class TPlainLoadingControl : public TLoadingControl {
public:
    void SetLoadingScreen(const TLoadingScreenInfo& info, TSoundInterface* sound) override { m_Info = info; }
    void SetProgress(int done, int total) override
    {
        m_Done = done;
        m_Total = total;
    }
    void EndLoading(TSoundInterface* sound) override {}
    void Paint() override { MakeCurrent(); }

    int GetDone() const { return m_Done; }
    int GetTotal() const { return m_Total; }

private:
    TLoadingScreenInfo m_Info;
    int m_Done = 0;
    int m_Total = 0;
};
