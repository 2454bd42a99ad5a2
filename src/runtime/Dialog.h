#pragma once
// The dialog panel: the lines the player chooses from while a dialog runs. The game
// control owns the one panel; a dialog runs while the panel has a dialog object.
//
// Only what the game control uses so far is here. Until dialogs run, TNoDialog stands
// in: no dialog ever runs.

#include "data/Geometry.h"
#include "data/QuistralenObject.h"
#include "runtime/PaintControl.h"

class TGDialog : public TPaintControl {
public:
    // A dialog runs (its data object is not empty).
    virtual bool IsRunning() const = 0;
    // The mouse is over one of the lines.
    virtual bool HasHoveredLine() const = 0;
    // The mouse moved to the screen point: the line under it is hovered.
    virtual void HitTest(const TPoint& screen) {}
    // A click of the main loop's kind at the screen point chooses a line.
    virtual void Click(const TPoint& screen, int clickKind) {}
};

class TNoDialog : public TGDialog {
public:
    bool IsRunning() const override { return false; }
    bool HasHoveredLine() const override { return false; }
};
