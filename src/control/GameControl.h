#pragma once
// The root of the running game: the master control plus the project data, the scene
// view, the characters, the displayed texts, the dialog panel, the key bindings, the
// console and the game file. One instance (a THGameControl), made by start-up, reached
// through the program-wide pointer, deleted at shutdown.

#include <memory>
#include <string>
#include <vector>

#include "control/MasterControl.h"
#include "data/EventHandlerInterface.h"
#include "data/QuistralenObject.h"
#include "data/QuistralenObjectList.h"
#include "platform/FileName.h"
#include "platform/Stopwatch.h"

class TConsole;
class TGameActionHost;
class TGCharacter;
class TGDialog;
class TGScene;
class TGText;
class TManagedObject;
class TMSavegame;
class TProjectFileReader;
class TQuistralenGame;
class TXMLFileReader;

// A key bound to an action (one per key action of the game, in the game's order).
struct TKeyBinding {
    int code = 0;                   // compared with the Unicode value or the key symbol
    bool worksWhileBlocked = false; // the action skips texts
    TQuistralenObject action;
};

// Where a walk sound is placed: the character's offset in the view gives the balance
// (-100 at the left edge, 100 at the right), its scale the volume (0..100).
struct TWalkSoundPlacement {
    int volume = 0;
    int balance = 0;
};
TWalkSoundPlacement PlaceWalkSound(int characterX, int scrollX, int viewWidth, int scalePercent);

// A relative game file is looked for in the working folder first, then beside the
// executable; an absolute one is taken as it is.
TFileName ResolveGameFile(const std::string& name, const std::string& workingFolder,
    const std::string& executableFolder);

class TGameControl : public TMasterControl {
public:
    // Makes the project data (deleted by shutdown, not here) and sets the program-wide
    // game-control pointer.
    explicit TGameControl(TGameParts& parts);
    ~TGameControl() override;

    // --- game loading ---
    // Opens the game file (a main container, whose last entry is the project, or a
    // project file) and reads what start-up needs before the window exists.
    bool PreLoad(const std::string& fileName, TXMLFileReader& reader, bool useLocalFolder);
    // Reads the whole project while drawing the loading screen, then builds the game.
    bool InitGame(TProjectFileReader& reader, const std::string& language);
    bool BuildGame();
    bool CreateCharacters();
    void CreateInterfaces();
    void RebuildCharacterInterfaces();
    void SyncDefaultCommand();
    void LoadFonts();
    void BuildKeyBindings();
    void RunDefinitionScripts();

    // --- start of a new game ---
    // Stops every sound and enters the shown scene again.
    void EnterCurrentScene();
    // Starts the game's new-game action and runs the running actions once.
    void RunStartAction();

    // --- savegames ---
    // Slot -1 is the selected entry of the menu's savegame list (a new one past the last
    // when saving); other slots are autosaves.
    void SaveGame(int slot);
    void LoadGameSlot(int slot);
    // True when the state was read and the running game rebuilt from it; a savegame that
    // cannot be read leaves the running game as it was.
    bool LoadGame(TMSavegame& slot);
    // Slot -2 is the list entry under the mouse, -3 any list savegame.
    bool SavegameExists(int slot);
    void DeleteSavegame(int slot);
    // The running state into the game data, and the running game rebuilt from it.
    void StoreState();
    void RestoreState();

    // --- the frame ---
    // The fifteen steps, in their order.
    void Update() override;
    bool PaintDialog() override;
    bool PaintTexts() override;
    void PaintConsole() override;

    // --- input ---
    void OnMouseDown(int x, int y, int button) override {}
    // The object and the interfaces under the cursor; interfaces the mouse left start
    // their leave action.
    void OnMouseMove(int x, int y) override;
    // The configured click actions, a walk on the floor or by the default command, and
    // the event to the object under the cursor.
    void OnMouseClick(int x, int y, int clickKind) override;
    // The holding action while the left button stays down.
    void OnMouseHold(int x, int y) override;
    // The right-click setting; true when the click is fully handled.
    bool RightClick();
    void OnKeyDown(int unicode, int keySymbol, int modifiers) override;
    // The key-binding step of a key press that input does not block.
    void HandleKeyBinding(int unicode, int keySymbol, int modifiers);
    // The first binding of the key's code, or null.
    const TKeyBinding* FindKeyBinding(int unicode, int keySymbol) const;
    bool IsActiveTextRunning() const;

    // --- what the game control owns ---
    TGScene& GetScene() const { return *m_Scene; }
    // The dialog panel; GetDialog answers the running dialog's data object.
    TGDialog& GetDialogPanel() const { return *m_Dialog; }
    TConsole& GetConsole() const { return *m_Console; }
    TGCharacter* GetCurrentCharacter() const { return m_CurrentCharacter; }
    TGCharacter* GetFollowedCharacter() const { return m_FollowedCharacter; }
    const std::vector<std::unique_ptr<TGCharacter>>& GetCharacters() const { return m_Characters; }
    // The runtime character of a data object; the current character when not found.
    TGCharacter* GetCharacter(const TQuistralenObject& character) const;
    TGCharacter* FindCharacter(const TQuistralenObject& character) const;
    // What shows a data object: the scene's object, else its character, else its button
    // in the shown interfaces; null when none.
    TManagedObject* FindObject(const TQuistralenObject& data) const;
    // The data objects of the interfaces the mouse is over, in their shown order.
    const TQuistralenObjectList& GetInterfacesUnderCursor() const { return *m_InterfacesUnderCursor; }
    const std::vector<TKeyBinding>& GetKeyBindings() const { return m_KeyBindings; }
    const TFileName& GetGameFile() const { return m_GameFile; }
    // Where savegames of this game go (from the game's data-folder names).
    const std::string& GetSavegameFolder() const;
    bool UsesLocalFolder() const { return m_UseLocalFolder; }
    const TWindowPoint& GetLastMousePosition() const { return m_LastMousePosition; }
    bool IsResetting() const { return m_Resetting; }
    void SetMainLoopHandler(const std::string& function) { m_MainLoopHandler = function; }
    // --- texts (GameTexts.cpp) ---
    // Ends and deletes every character and object text, then the active text.
    void DeleteAllTexts();
    void RemoveActiveText();
    // Ends and deletes the first character text showing the text data object; then
    // removes the active text when it shows it.
    void StopText(const TQuistralenObject& text);
    // The blocking text, said by the character (null: a free text); the character's
    // background text goes and the text replaces the running active text.
    void ShowActiveText(const TQuistralenObject& text, TGCharacter* character, int alignment,
        const TQuistralenObject& font, const TPoint& position);
    // A remark that does not block; ignored while the character is saying anything.
    void ShowBackgroundText(const TQuistralenObject& text, TGCharacter* character, int alignment,
        const TQuistralenObject& font, const TPoint& position);
    // A text shown at an object (one per object), drawn by the object when it is shown.
    void ShowObjectText(const TQuistralenObject& text, const TQuistralenObject& object, int alignment,
        const TQuistralenObject& font, const TPoint& position);
    void StopObjectText(const TQuistralenObject& object);
    // The active text shows that text and runs.
    bool IsActiveText(const TQuistralenObject& text) const;
    // No running active text and no dialog.
    bool IsTextAndDialogFree() const;
    // The running active text or a background text is said by that character.
    bool IsCharacterSpeaking(const TQuistralenObject& character) const;
    void FinishAllWalks();
    // No object under the cursor, no used item, no remembered object, no interfaces
    // under the cursor.
    void ResetCommand();

    // --- seams of the scrolling, character and interface handling ---
    virtual void SetCurrentCharacter(const TQuistralenObject& character, bool sceneChange,
        const TQuistralenObject& scene);
    // Starts following at once when the followed character stands past a border.
    virtual void ScrollToFollowedCharacter(const TQuistralenObject& character);
    virtual void CenterOnCurrentCharacter();
    // After a skipped cutscene: the scroll target at once, then the current character
    // centred when the view follows it.
    virtual void ResetScroll();
    // Hands the current character's items to its interfaces when it changed, docks the
    // shown interfaces and gives the scene view the room they leave.
    virtual void ArrangeInterfaces(bool followMouse, TGInterface* interface);
    // The shown interfaces become the current character's, each refreshed.
    virtual void UpdateInterfaces();
    // Moves the mouse again to its last position (the object under it may have changed).
    virtual void ResendMousePosition();
    // A click while the cursor is hidden advances the running active text (unless
    // input is blocked by a cutscene that does not let texts be skipped).
    virtual void SkipText();
    // Object texts are handed to the objects of the scene shown now.
    virtual void ReattachObjectTexts();
    // The running dialog's data object (empty when none).
    virtual TQuistralenObject GetDialog() const;
    // Shows the dialog with the current character's dialog cursor, unless one runs.
    // A dialog with no line to choose ends at once: nothing else could end it.
    virtual void StartDialog(const TQuistralenObject& dialog);
    // Clears the panel; the cursor goes back to the selected command's.
    virtual void EndDialog();

protected:
    // The steps of Update, in their order.
    // Scrolls to the target or along with the followed character; true when it moved.
    virtual bool FollowScroll();
    virtual void UpdateWalkSounds();
    virtual void UpdateIdleCharacters();
    virtual void StepAnimations();
    virtual void StepCharacters();
    virtual void UpdateCursorState();
    virtual void CheckTextEnds();
    virtual void RunActions();
    virtual void RemoveFinished();
    virtual void ScrollEdges();
    virtual void SortScene();
    virtual void TickSoundFade();
    virtual void UploadFinishedPictures();
    virtual void TrimTextureCache();
    virtual void CallMainLoopHandler();

    // Texts the text handling creates.
    std::unique_ptr<TGText>& ActiveText() { return m_ActiveText; }
    std::vector<std::unique_ptr<TGText>>& CharacterTexts() { return m_CharacterTexts; }
    std::vector<std::unique_ptr<TGText>>& ObjectTexts() { return m_ObjectTexts; }
    void SetFollowedCharacter(TGCharacter* character) { m_FollowedCharacter = character; }

private:
    // A displayed text with a new active-text record for it.
    std::unique_ptr<TGText> MakeText(const TQuistralenObject& text, TGCharacter* character,
        const TQuistralenObject& owner, int alignment, const TQuistralenObject& font, const TPoint& position,
        bool background);
    void ChooseSavegameFolder(bool useLocalFolder);
    TMSavegame* FindSavegameSlot(int slot, bool create, std::unique_ptr<TMSavegame>& autosave);
    void ReadLoadingScreen();
    void InitComposedFiles();
    void ChooseLanguage(const std::string& language);
    void AddCursors();
    // Interfaces are not shown (479, or a menu scene that hides them by 628).
    bool AreInterfacesHidden() const;
    // Clicks wait while the current character plays an animation that 643 names.
    bool IsClickBlocked() const;
    // The character stands on the scene the view shows.
    bool IsOnShownScene(const TGCharacter* character) const;
    // The current character walks to the screen point when it is on the shown scene.
    void WalkCurrentCharacterTo(const TWindowPoint& window);

    TGCharacter* m_FollowedCharacter = nullptr;
    std::unique_ptr<TGScene> m_Scene;
    TGCharacter* m_CurrentCharacter = nullptr;
    std::vector<std::unique_ptr<TGCharacter>> m_Characters;
    TGCharacter* m_InterfaceOwner = nullptr;
    std::unique_ptr<TGText> m_ActiveText;
    std::vector<std::unique_ptr<TGText>> m_CharacterTexts;
    std::vector<std::unique_ptr<TGText>> m_ObjectTexts;
    std::unique_ptr<TGDialog> m_Dialog;
    TWindowPoint m_LastMousePosition;
    std::unique_ptr<TQuistralenObjectList> m_InterfacesUnderCursor;
    std::vector<TKeyBinding> m_KeyBindings;
    std::string m_MainLoopHandler;
    std::unique_ptr<TConsole> m_Console;
    TFileName m_GameFile;
    bool m_UseLocalFolder = true;
    bool m_Resetting = false;
    int64_t m_LastCacheTotal = 0;
    bool m_WalkSoundsStarted = false;
    TStopwatch m_WalkSoundStopwatch;
    TStopwatch m_FollowScrollStopwatch;
    // Installed for the running actions while this control exists.
    std::unique_ptr<TGameActionHost> m_ActionHost;
};

// The one game control, or null.
TGameControl* GetGameControl();

// The game control that reacts to changes of the game object's fields.
class THGameControl : public TGameControl, public TEventHandlerInterface {
public:
    explicit THGameControl(TGameParts& parts);
    // Stops watching the game object first.
    ~THGameControl() override;

    // Registers the field-change handler on the game object (once the game is built).
    void WatchGameObject();
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override;

private:
    bool m_Watching = false;
};
