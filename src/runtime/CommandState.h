#pragma once
// The player's current intention: the selected command, the used item, whether the cursor
// carries it, the object under the cursor and the remembered object, and the command that
// waits while the character walks. Everything but the two object pointers lives in game
// fields, so savegames keep it.
//
// The operations stay virtual so that tests can record what the controls ask of it.

#include <string>

#include "data/QuistralenObject.h"
#include "runtime/ManagedObject.h"

class TGCharacter;

class TCommandState {
public:
    virtual ~TCommandState() = default;
    // No object under the cursor and none remembered.
    virtual void Clear();
    // Drops the used item and the item cursor.
    virtual void ResetCommand();
    // Drops the used item when the cursor carries it (or always, unless onlyItemCursor).
    virtual void ResetItemCommand(bool onlyItemCursor);
    // Drops the used item when it is the object.
    virtual void ResetCommandIf(const TQuistralenObject& object);
    // The object becomes the used item; asCursor: the cursor carries it.
    virtual void SetCommand(const TQuistralenObject& object, bool asCursor);
    // No object under the cursor.
    virtual void ClearObjectUnderCursor();
    // A managed object is being deleted: the object under the cursor and the remembered
    // object stop pointing at it (game field 486 stays).
    virtual void ForgetObject(const TManagedObject* object);
    // The cursor moved onto another object (or none): leave and enter events.
    virtual void SetObjectUnderCursor(TManagedObject* object);
    // The object under the cursor is remembered, in game field 486 too.
    virtual void SaveObject();
    // The remembered object is looked up again from game field 486.
    virtual void RestoreObject();
    // The remembered object becomes the object under the cursor and is clicked.
    virtual void UpdateObjectUnderCursor();
    virtual bool HasNoObject() const;
    // The object under the cursor can be clicked.
    virtual bool IsClickable() const;
    // A click may run the object's default command.
    virtual bool CanExecuteDefault() const;
    // The data object of the object under the cursor; empty when none.
    virtual TQuistralenObject GetUsedObject() const;
    // The current character's managed object when it is on the shown scene.
    virtual TManagedObject* GetCharacterOnScene() const;
    virtual TQuistralenObject GetDefaultCommand() const;
    // The object under the cursor gets an event with the current command.
    virtual void SendEvent(int eventType);
    // The acting character walks to the object first; the event runs when it arrives.
    virtual void StorePendingCommand(int eventType);
    // The object gets the stored event.
    virtual void SendPendingCommand(TManagedObject* object);
    // A character reached the object it walked to.
    virtual void OnCharacterArrived(const TGCharacter* character, const TQuistralenObject& target);
    // What the cursor may hit with the current command.
    virtual THitFilter GetHitFilter() const;
    // Command, used item, preposition and object, as the action text shows them.
    virtual std::string BuildActionText() const;

    TManagedObject* GetObjectUnderCursor() const { return m_ObjectUnderCursor; }
    TManagedObject* GetRememberedObject() const { return m_RememberedObject; }

private:
    TObjectEvent MakeEvent(int eventType) const;
    // The cursor drops its item and 730 turns false.
    void DropItemCursor();

    TManagedObject* m_ObjectUnderCursor = nullptr;
    TManagedObject* m_RememberedObject = nullptr;
};

// The main loop's click kinds (0 left, 1 right, 3 double, 4 long-press release) as event
// types; 0 for any other.
int ClickKindToEventType(int clickKind);
