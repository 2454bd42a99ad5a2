#pragma once
// The player's current intention: the selected command, the used item, the object under
// the cursor and the remembered object. Most of it lives in game fields; the master
// control owns the rest.
//
// Only the operations the game control uses so far are here (keep them virtual: tests
// replace them). Until managed objects exist, TBasicCommandState stands in: there is
// never an object under the cursor and the action text is empty.

#include <string>

#include "data/QuistralenObject.h"

class TManagedObject;

class TCommandState {
public:
    virtual ~TCommandState() = default;
    // No object under the cursor and none remembered.
    virtual void Clear() = 0;
    // The remembered object is looked up again from game field 486.
    virtual void RestoreObject() = 0;
    // Drops the used item and the item cursor.
    virtual void ResetCommand() = 0;
    // Drops the used item when the cursor carries it (or always, unless onlyItemCursor).
    virtual void ResetItemCommand(bool onlyItemCursor) = 0;
    // No object under the cursor.
    virtual void ClearObjectUnderCursor() = 0;
    // The data object of the object under the cursor; empty when none.
    virtual TQuistralenObject GetUsedObject() const = 0;
    // The object under the cursor can be clicked.
    virtual bool IsClickable() const = 0;
    // Command, used item, preposition and object, as the action text shows them.
    virtual std::string BuildActionText() const = 0;
    // A managed object is being deleted: the object under the cursor and the remembered
    // object stop pointing at it (game field 486 stays).
    virtual void ForgetObject(const TManagedObject* object) {}
    // The acting character walks to the object first; the event runs when it arrives.
    virtual void StorePendingCommand(int eventType) {}
};

class TBasicCommandState : public TCommandState {
public:
    void Clear() override {}
    void RestoreObject() override {}
    void ResetCommand() override {}
    void ResetItemCommand(bool onlyItemCursor) override {}
    void ClearObjectUnderCursor() override {}
    TQuistralenObject GetUsedObject() const override { return {}; }
    bool IsClickable() const override { return false; }
    std::string BuildActionText() const override { return {}; }
};
