/*
 * Declares one adapter that serves both the action host and the scene host interface through a
 * single reference to the game control. Code that knows only one of the interfaces can thus reach
 * the game without depending on the control's class. Apart from that reference it holds no state,
 * so each answer is fetched anew when asked. The animation requests are the exception in their
 * route: most go to free functions, not to the control.
 */
#pragma once
// What the running actions ask of the game, answered by the game control: the game
// control owns one, installs it while it exists, and every answer and request goes to
// the game control or the parts it holds.

#include "runtime/ActionHost.h"
#include "runtime/SceneHost.h"

// A forward declaration is enough, because the header only stores and takes a reference; the
// implementation file includes the full class.
class TGameControl;

class TGameActionHost : public TActionHost, public TSceneHost {
public:
    // Only binds the reference and calls nothing on the control, so the host can be built while
    // the control itself is still under construction.
    explicit TGameActionHost(TGameControl& control) : m_Control(control) {}

    TQuistralenObject GetGameObject() const override;
    void RequestQuit() override;
    // Gives the character's data object, or a default object when there is none.
    // GetCurrentRuntimeCharacter gives the pointer to the running character instead.
    TQuistralenObject GetCurrentCharacter() const override;
    TQuistralenObject GetCharacter(const TQuistralenObject& object) const override;
    TQuistralenObject GetCurrentScene() const override;
    TQuistralenObject GetObjectUnderCursor() const override;
    bool SavegameExists(int slot) override;
    void SaveGame(int slot) override;
    void LoadGameSlot(int slot) override;
    void DeleteSavegame(int slot) override;
    void ScrollSavegameSlots(bool back) override;
    void FinishAllWalks() override;
    void ResetScroll() override;
    void ResetCommand() override;
    // The scene comes before the transition flag here; the control's method of the same name has
    // them in the other order.
    void SetCurrentCharacter(const TQuistralenObject& character, const TQuistralenObject& scene,
        bool transition) override;
    void SetReturnScroll(int x, int y) override;
    void HideAnimation(const TQuistralenObject& animation) override;
    void StopCharacterAnimation(const TQuistralenObject& character) override;
    void StopText(const TQuistralenObject& text) override;
    // Does nothing unless the file is playing at that moment.
    void StopPlayingSound(const TFileName& file) override;
    void ResumeAllSounds() override;
    void PlaySound(const TFileName& file, int volume, int balance, bool loop, int kind, bool fade) override;
    // Can be null, so callers must test it before use.
    TSoundInterface* GetSoundInterface() override;
    bool PlayVideo(const TFileName& file, bool flag, int soundMode) override;
    void StartOwnedAnimation(const TQuistralenObject& animation, bool reverse) override;
    void StopOwnedAnimation(const TQuistralenObject& animation) override;
    void PreloadAnimation(const TQuistralenObject& animation) override;
    void UnloadAnimation(const TQuistralenObject& animation) override;
    // Answers for animations and characters; an invalid object or one of another table gives
    // false.
    bool IsAnimationPlaying(const TQuistralenObject& object) const override;

    // What the scene view asks.
    TPaintSize GetGameSize() const override;
    // The vector belongs to the caller, the characters in it do not.
    std::vector<TGCharacter*> GetAllCharacters() const override;
    TGCharacter* GetCurrentRuntimeCharacter() const override;
    void CenterOnCurrentCharacter() override;
    void ScrollToFollowedCharacter(const TQuistralenObject& character) override;
    void ArrangeInterfaces() override;
    void UpdateInterfaces() override;
    void ArrangeInterfacesFor(bool followMouse, TGInterface* interface) override;
    TFontManager* GetFontManager() const override;
    void SetCursor(bool active, int id, bool byCursorId) override;
    void DiscardPendingMouseEvent() override;
    void ResendMousePosition() override;
    TManagedObject* FindManagedObject(const TQuistralenObject& data) const override;
    // TCursorControl::ClearItem asks this through the scene host to choose the look of the
    // returning cursor, so the host must be installed by then.
    TCommandState* GetCommandState() const override;
    // The cursor shows the item's picture; an invalid item gives the cursor back.
    void CarryItem(const TQuistralenObject& item) override;
    // The first shown interface's slot that shows the item.
    TManagedObject* FindItemSlot(const TManagedObject& item) const override;
    bool IsTextAndDialogFree() const override;
    bool IsCharacterSpeaking(const TQuistralenObject& character) const override;
    bool IsResetting() const override;
    std::vector<TGInterface*> GetAllInterfaces() const override;
    // A character's comment: an active text with that alignment.
    void ShowActiveText(const TQuistralenObject& character, const TQuistralenObject& text, int alignment) override;
    // The text comes first here, unlike in the three-argument overload above. Check the order when
    // changing a call from one to the other, since both arguments have the same type.
    void ShowActiveText(const TQuistralenObject& text, const TQuistralenObject& character, int alignment,
        const TQuistralenObject& font, const TPoint& position) override;
    void ShowBackgroundText(const TQuistralenObject& text, const TQuistralenObject& character, int alignment,
        const TQuistralenObject& font, const TPoint& position) override;
    // Takes a data object of whatever kind and does no character lookup, in contrast to the active
    // and background texts.
    void ShowObjectText(const TQuistralenObject& text, const TQuistralenObject& object, int alignment,
        const TQuistralenObject& font, const TPoint& position) override;
    void StopObjectText(const TQuistralenObject& object) override;
    void SkipText() override;
    bool IsActiveText(const TQuistralenObject& text) const override;
    void ReattachObjectTexts() override;
    TQuistralenObject GetRunningDialog() const override;
    void StartDialog(const TQuistralenObject& dialog) override;
    void EndDialog() override;
    void PaintInterfaces() override;
    void PaintTexts() override;
    // Runs with the game control receiving the updates and paints of its frames.
    void DrawTransition(int kind, int milliseconds, TTextureSet* oldSnapshot, TTextureSet* newSnapshot) override;
    void SetCursorKeepState(int id, bool byCursorId) override;
    std::vector<TGInterface*> GetActiveInterfaces() const override;

private:
    // A reference, not ownership: the control must outlive this object, and the host cannot be
    // pointed at another control later.
    TGameControl& m_Control;
};
