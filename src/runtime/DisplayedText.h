#pragma once
// A text shown on screen: the blocking active text, background texts of characters and
// texts shown at objects. The game control owns them and ends them when their time is
// over.
//
// Only what the game control uses so far is here; texts are created by the text code.

#include <memory>
#include <string>
#include "data/Geometry.h"

class TQuistralenObject;

// The global functions scripts name for texts: called when a text starts and when it
// ends, and asked to place a text (true: the script placed it). Empty names are off.
void SetTextStartedHandler(const std::string& name);
void SetTextStoppedHandler(const std::string& name);
void SetTextPositionHook(const std::string& name);
const std::string& GetTextStartedHandler();
const std::string& GetTextStoppedHandler();
const std::string& GetTextPositionHook();

class TGText {
public:
    virtual ~TGText() = default;
    // The text data object it shows.
    virtual const TQuistralenObject& GetTextObject() const = 0;
    // The text still shows (its running flag, text field 529).
    virtual bool IsRunning() const = 0;
    // Ends the text when its time is over.
    virtual void CheckEnd() = 0;
    // Ends the text now (its speech stops, its character stops talking).
    virtual void End() = 0;
    virtual void Paint(float alpha) = 0;
    // Savegames: the elapsed time goes into the text's record, and a text rebuilt from
    // one continues its clock from it.
    virtual void StoreElapsed() {}
    virtual void Restart() {}

    // The anchor (horizontal centre and top) of a text of that size next to a character
    // shown in `character`: centred above it, else beside it on the side with more room,
    // kept inside `area`.
    static TPoint PlaceNextToCharacter(const TRect& character, int width, int height, const TRect& area);
};

// Every displayed text pauses (a menu is shown) and continues. The text handling fills
// these in; until then there is nothing to pause.
void PauseAllTexts();
void ResumeAllTexts();
// A text rebuilt from a savegame's active-text record and its text data object; null
// until the text handling can make one.
std::unique_ptr<TGText> MakeSavedText(const TQuistralenObject& activeText, const TQuistralenObject& text);
