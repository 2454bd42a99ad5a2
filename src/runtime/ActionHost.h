#pragma once
// What running actions ask of the rest of the running game: the few game-control,
// scene, character, text and sound services the flow parts, the cutscene skip and the
// savegame rebuild need. The game control implements it and installs itself; until it
// does (and in tests) TBasicActionHost stands in: no game, no characters, no scene,
// nothing under the cursor, no savegames, and every request does nothing.

#include "data/Geometry.h"
#include "data/QuistralenObject.h"
#include "platform/FileName.h"

class TSoundInterface;

class TActionHost {
public:
    virtual ~TActionHost() = default;

    // The running game's root data object; empty when no game is loaded.
    virtual TQuistralenObject GetGameObject() const = 0;
    // The main loop ends after this frame.
    virtual void RequestQuit() = 0;

    // The data object of the character the player controls; empty when none.
    virtual TQuistralenObject GetCurrentCharacter() const = 0;
    // The data object of the runtime character made for the given object: the current
    // character when the object is empty or names no character.
    virtual TQuistralenObject GetCharacter(const TQuistralenObject& object) const = 0;
    // The data object of the shown scene; empty when no scene is shown.
    virtual TQuistralenObject GetCurrentScene() const = 0;
    // The data object under the cursor, as the command state sees it; empty when none.
    virtual TQuistralenObject GetObjectUnderCursor() const = 0;
    // Slot -1 the selected list entry, -2 the entry under the mouse, -3 any list
    // savegame, 0 and above that autosave.
    virtual bool SavegameExists(int slot) = 0;
    // The same slots: save the running game, load it (the running actions are replaced),
    // delete the file; page the menu's savegame list.
    virtual void SaveGame(int slot) {}
    virtual void LoadGameSlot(int slot) {}
    virtual void DeleteSavegame(int slot) {}
    virtual void ScrollSavegameSlots(bool back) {}

    // What a skipped cutscene leaves behind: walks finished at once, the scroll reset,
    // the command reset, the collected character and scene made current, and the next
    // scene set-up centred on the current character.
    virtual void FinishAllWalks() = 0;
    virtual void ResetScroll() = 0;
    virtual void ResetCommand() = 0;
    virtual void SetCurrentCharacter(const TQuistralenObject& character, const TQuistralenObject& scene,
        bool transition) = 0;
    virtual void SetReturnScroll(int x, int y) = 0;

    // What the skip prologue undoes of a cutscene that has already run a while.
    virtual void HideAnimation(const TQuistralenObject& animation) = 0;
    virtual void StopCharacterAnimation(const TQuistralenObject& character) = 0;
    virtual void StopText(const TQuistralenObject& text) = 0;
    // Stops the sound of that file when it plays.
    virtual void StopPlayingSound(const TFileName& file) = 0;
    // Resumes every paused sound (a video paused them).
    virtual void ResumeAllSounds() = 0;
    // A sound of the given kind (0 music, 1 sound, 2 speech): animation frame sounds.
    virtual void PlaySound(const TFileName& file, int volume, int balance, bool loop, int kind, bool fade) = 0;
    // The sound object the sound parts address; null when the game has none.
    virtual TSoundInterface* GetSoundInterface() = 0;
    // Plays a video full screen and returns when it ends; sound mode 2 stops all sounds,
    // 1 pauses and resumes them, 0 pauses them. False when nothing was played.
    virtual bool PlayVideo(const TFileName& file, bool flag, int soundMode) = 0;

    // The texts the text parts show through the game control: the blocking active text
    // and a background text said by a character (empty: a free text), a text at an
    // object; alignment, font and position are handed to the displayed text.
    virtual void ShowActiveText(const TQuistralenObject& text, const TQuistralenObject& character, int alignment,
        const TQuistralenObject& font, const TPoint& position)
    {
    }
    virtual void ShowBackgroundText(const TQuistralenObject& text, const TQuistralenObject& character,
        int alignment, const TQuistralenObject& font, const TPoint& position)
    {
    }
    virtual void ShowObjectText(const TQuistralenObject& text, const TQuistralenObject& object, int alignment,
        const TQuistralenObject& font, const TPoint& position)
    {
    }
    virtual void StopObjectText(const TQuistralenObject& object) {}
    virtual void SkipText() {}
    // The active text shows that text and runs.
    virtual bool IsActiveText(const TQuistralenObject& text) const { return false; }

    // Animations the animation parts start, stop, preload and wait for; an animation
    // plays while running and active, a character while it plays an explicit animation.
    virtual void StartOwnedAnimation(const TQuistralenObject& animation, bool reverse) {}
    virtual void StopOwnedAnimation(const TQuistralenObject& animation) {}
    virtual void PreloadAnimation(const TQuistralenObject& animation) {}
    virtual void UnloadAnimation(const TQuistralenObject& animation) {}
    virtual bool IsAnimationPlaying(const TQuistralenObject& object) const { return false; }
};

class TBasicActionHost : public TActionHost {
public:
    TQuistralenObject GetGameObject() const override { return {}; }
    void RequestQuit() override {}
    TQuistralenObject GetCurrentCharacter() const override { return {}; }
    TQuistralenObject GetCharacter(const TQuistralenObject& object) const override;
    TQuistralenObject GetCurrentScene() const override { return {}; }
    TQuistralenObject GetObjectUnderCursor() const override { return {}; }
    bool SavegameExists(int slot) override { return false; }
    void FinishAllWalks() override {}
    void ResetScroll() override {}
    void ResetCommand() override {}
    void SetCurrentCharacter(const TQuistralenObject& character, const TQuistralenObject& scene,
        bool transition) override
    {
    }
    void SetReturnScroll(int x, int y) override {}
    void HideAnimation(const TQuistralenObject& animation) override {}
    void StopCharacterAnimation(const TQuistralenObject& character) override {}
    void StopText(const TQuistralenObject& text) override {}
    void StopPlayingSound(const TFileName& file) override {}
    void ResumeAllSounds() override {}
    void PlaySound(const TFileName& file, int volume, int balance, bool loop, int kind, bool fade) override {}
    TSoundInterface* GetSoundInterface() override { return nullptr; }
    bool PlayVideo(const TFileName& file, bool flag, int soundMode) override { return false; }
};

// The installed host, or a TBasicActionHost when none is installed.
TActionHost& GetActionHost();
// Installs a host for the whole program (nullptr restores the stand-in).
void SetActionHost(TActionHost* host);
