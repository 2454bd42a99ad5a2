#pragma once
// A text shown on screen: the blocking active text, background texts of characters and
// texts shown at objects. Each is the running side of an active-text record (its
// segments and timing) that knows its speaking character or owner object, its anchor
// (in the scene's coordinates like what it is said by; a free text's in the window), its
// font and its laid-out lines. Every displayed text is in one program-wide
// list, so all of them pause and continue together while a menu is shown.

#include <memory>
#include <string>
#include <vector>

#include "data/EventHandlerInterface.h"
#include "data/Geometry.h"
#include "data/SText.h"
#include "graphics/FontManager.h"
#include "runtime/TextOwner.h"

class TGCharacter;
class TGText;

// The global functions scripts name for texts: called when a text starts and when it
// ends, and asked to place a text (true: the script placed it). Empty names are off.
void SetTextStartedHandler(const std::string& name);
void SetTextStoppedHandler(const std::string& name);
void SetTextPositionHook(const std::string& name);
const std::string& GetTextStartedHandler();
const std::string& GetTextStoppedHandler();
const std::string& GetTextPositionHook();

class TGText : public TSText {
public:
    // A text rebuilt from a savegame: the record is kept as it was saved (Restart
    // continues it); the text joins the list of displayed texts.
    TGText(const TQuistralenObject& activeText, const TQuistralenObject& text);
    // A new text, set up at once: said by `character` (may be null), or shown at
    // `owner` (empty for character and free texts), in `font` at `anchor` when no
    // character places it.
    TGText(const TQuistralenObject& activeText, const TQuistralenObject& text, TGCharacter* character,
        const TQuistralenObject& owner, int alignment, const TQuistralenObject& font, const TPoint& anchor,
        bool background, bool timed);
    // Leaves the list and its owner, ends the text and removes its record.
    ~TGText() override;

    // The text data object it shows.
    virtual const TQuistralenObject& GetTextObject() const { return GetText(); }
    // The text still shows (its running flag).
    virtual bool IsRunning() const;
    // Ends the text now (its speech stops, its character stops talking).
    virtual void End() { Stop(); }
    virtual void Paint(float alpha);
    void CheckEnd() override;
    void Stop() override;
    void NextSegment() override;

    // The current segment laid out into lines in the text's font.
    void Layout();
    // Places the text next to its character (or lets the script's hook place it).
    void PositionAboveCharacter();
    // Savegames: the elapsed time goes into the record (a pause left out), and a text
    // rebuilt from one continues its clock from it.
    virtual void StoreElapsed();
    virtual void Restart();
    void Pause();
    // Continues after a pause; the paused time is left out of the segment's time.
    void Resume();

    TGCharacter* GetSpeakingCharacter() const { return m_Character; }
    TTextOwner* GetTextOwner() const { return m_Owner; }
    // Only the owner's side calls these: it keeps the link in step.
    void SetTextOwner(TTextOwner* owner) { m_Owner = owner; }
    const std::vector<std::string>& GetLines() const { return m_Lines; }
    bool IsPositioned() const { return m_Positioned; }
    int GetAlignment() const { return m_Alignment; }

    // A text deleted while one of its own calls runs (a script handler ended it) goes
    // when that call returns.
    static void Dispose(std::unique_ptr<TGText> text);

    // The anchor (horizontal centre and top) of a text of that size next to a character
    // shown in `character`: centred above it, else beside it on the side with more room,
    // kept inside `area`.
    static TPoint PlaceNextToCharacter(const TRect& character, int width, int height, const TRect& area);

protected:
    // Only for stand-ins in tests: no record, nothing set up.
    TGText();

private:
    class TBusy;
    void SetUp(TGCharacter* character, const TQuistralenObject& owner, int alignment, const TQuistralenObject& font,
        const TPoint& anchor, bool background);
    void Join();
    bool IsInCurrentScene() const;
    // Neither said by a character nor shown at an object: anchored in the window.
    bool IsFreeText() const;

    std::vector<std::string> m_Lines;
    std::vector<TTextExtent> m_Sizes;
    bool m_Positioned = false;
    TGCharacter* m_Character = nullptr;
    int m_Alignment = 0;
    TTextOwner* m_Owner = nullptr;
    int m_Busy = 0;
    bool m_DeletePending = false;
    bool m_Stopping = false;
};

// The text the game control makes: it also listens to its record.
class THText : public TGText, public TEventHandlerInterface {
public:
    THText(const TQuistralenObject& activeText, const TQuistralenObject& text);
    THText(const TQuistralenObject& activeText, const TQuistralenObject& text, TGCharacter* character,
        const TQuistralenObject& owner, int alignment, const TQuistralenObject& font, const TPoint& anchor,
        bool background, bool timed);
    ~THText() override;
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override {}
};

// Every displayed text pauses (a menu is shown) and continues.
void PauseAllTexts();
void ResumeAllTexts();
// The characters standing in that scene who are saying a text talk again.
void RestartTalkingInScene(const TQuistralenObject& scene);
// The displayed texts, in the order they were made.
const std::vector<TGText*>& GetDisplayedTexts();
// A text rebuilt from a savegame's active-text record and its text data object.
std::unique_ptr<TGText> MakeSavedText(const TQuistralenObject& activeText, const TQuistralenObject& text);
