#pragma once
// What the shown scene and its objects ask of the rest of the running game: the game
// size, the characters, scrolling to them, the cursor, the interfaces and the command
// state. The game control implements it and installs itself; until it does (and in
// tests) TBasicSceneHost stands in: a game of no size, no characters, and every request
// does nothing.

#include <vector>

#include "runtime/PaintControl.h"

class TFontManager;
class TGCharacter;
class TGInterface;
class TCommandState;
class TManagedObject;
class TQuistralenObject;
struct TTextureSet;

class TSceneHost {
public:
    virtual ~TSceneHost() = default;

    virtual TPaintSize GetGameSize() const = 0;
    // Every runtime character of the game, in project order.
    virtual std::vector<TGCharacter*> GetAllCharacters() const = 0;
    // The character the player controls; null when none.
    virtual TGCharacter* GetCurrentRuntimeCharacter() const = 0;
    virtual void CenterOnCurrentCharacter() = 0;
    virtual void ScrollToFollowedCharacter(const TQuistralenObject& character) = 0;
    virtual void ArrangeInterfaces() = 0;
    // An interface moved, resized or changed its shown flag; followMouse drags a panel
    // that follows the mouse.
    virtual void ArrangeInterfacesFor(bool followMouse, TGInterface* interface) {}
    // The cursor: byCursorId picks a cursor by its own id, otherwise by a command's id.
    virtual void SetCursor(bool active, int id, bool byCursorId) = 0;
    // The pending mouse event of this frame is dropped (a scene changed under it).
    virtual void DiscardPendingMouseEvent() = 0;
    // The mouse moved again to its last position: what lies under it is found again.
    virtual void ResendMousePosition() = 0;
    // The managed object the shown scene (or an interface) shows for a data object.
    virtual TManagedObject* FindManagedObject(const TQuistralenObject& data) const = 0;
    // The cursor carries an item (dragging it).
    virtual void CarryItem(const TQuistralenObject& item) = 0;
    // The interface slot that shows an item handles its events first; null when none.
    virtual TManagedObject* FindItemSlot(const TManagedObject& item) const = 0;
    // The player's current intention; null when there is none (tests).
    virtual TCommandState* GetCommandState() const = 0;
    // No blocking text and no dialog is shown: characters may play idle animations.
    virtual bool IsTextAndDialogFree() const = 0;
    // A text of this character is being said.
    virtual bool IsCharacterSpeaking(const TQuistralenObject& character) const = 0;
    // The game is being reset: animations that end start nothing new.
    virtual bool IsResetting() const = 0;
    // Every interface of the game.
    virtual std::vector<TGInterface*> GetAllInterfaces() const = 0;
    // A character says a text (its comment on a command).
    virtual void ShowActiveText(const TQuistralenObject& character, const TQuistralenObject& text,
        int parameter) = 0;

    // Where interfaces draw their action text; null when there is none (tests).
    virtual TFontManager* GetFontManager() const { return nullptr; }

    // What a scene change asks of the texts and the dialog: object texts handed to the
    // new scene's objects; the running dialog's data object (empty when none), started
    // again after a menu and ended when one is entered.
    virtual void ReattachObjectTexts() {}
    virtual TQuistralenObject GetRunningDialog() const;
    virtual void StartDialog(const TQuistralenObject& dialog) {}
    virtual void EndDialog() {}

    // What a scene change draws: the shown interfaces and the texts over the scene, and
    // a transition that keeps the game running while it plays (it frees both snapshots).
    virtual void PaintInterfaces() {}
    virtual void PaintTexts() {}
    virtual void DrawTransition(int kind, int milliseconds, TTextureSet* oldSnapshot, TTextureSet* newSnapshot);

    // The cursor by a cursor's or a command's id, keeping whether it looks active.
    virtual void SetCursorKeepState(int id, bool byCursorId) {}
    // The interfaces shown now, in their shown order.
    virtual std::vector<TGInterface*> GetActiveInterfaces() const { return {}; }
    // The current character's interfaces are shown again: those it no longer has are
    // hidden, the others refreshed.
    virtual void UpdateInterfaces() {}
};

class TBasicSceneHost : public TSceneHost {
public:
    TPaintSize GetGameSize() const override { return {}; }
    std::vector<TGCharacter*> GetAllCharacters() const override { return {}; }
    TGCharacter* GetCurrentRuntimeCharacter() const override { return nullptr; }
    void CenterOnCurrentCharacter() override {}
    void ScrollToFollowedCharacter(const TQuistralenObject& character) override {}
    void ArrangeInterfaces() override {}
    void SetCursor(bool active, int id, bool byCursorId) override {}
    void DiscardPendingMouseEvent() override {}
    void ResendMousePosition() override {}
    TManagedObject* FindManagedObject(const TQuistralenObject& data) const override { return nullptr; }
    void CarryItem(const TQuistralenObject& item) override {}
    TManagedObject* FindItemSlot(const TManagedObject& item) const override { return nullptr; }
    TCommandState* GetCommandState() const override { return nullptr; }
    bool IsTextAndDialogFree() const override { return true; }
    bool IsCharacterSpeaking(const TQuistralenObject& character) const override { return false; }
    bool IsResetting() const override { return false; }
    std::vector<TGInterface*> GetAllInterfaces() const override { return {}; }
    void ShowActiveText(const TQuistralenObject& character, const TQuistralenObject& text, int parameter) override {}
};

// The installed host, or a TBasicSceneHost when none is installed.
TSceneHost& GetSceneHost();
// Installs a host for the whole program (nullptr restores the stand-in).
void SetSceneHost(TSceneHost* host);
