#pragma once
// The game's own mouse cursor: one record per cursor of the project with an active and
// an inactive look, the current cursor, and an item picture that replaces the cursor
// while an item is carried. The master control owns it and paints it last.
//
// The operations stay virtual: tests replace them.

#include <memory>
#include <string>
#include <vector>

#include "data/Geometry.h"
#include "data/QuistralenObject.h"
#include "runtime/AnimationOwner.h"
#include "runtime/PaintControl.h"

class TGAnimation;
class TGItem;

class TCursorControl : public TPaintControl, public TAnimationOwner {
public:
    TCursorControl();
    // Leaves the owner list of the animation it shows and deletes the item cursor.
    ~TCursorControl() override;

    // A record for the cursor object unless one with its id exists; both looks are
    // loaded ahead and loop. No cursor is current afterwards.
    virtual void AddCursor(const TQuistralenObject& cursor);
    // The command (button) id joins that cursor's commands; nothing for an unknown id.
    virtual void AddCursorCommand(int cursorId, int commandId);
    // Chooses the current cursor by its own id or by one of its commands; the chosen
    // look starts again. An id nobody knows leaves the old picture on screen.
    virtual void SetCursor(bool active, int id, bool byCursorId);
    // SetCursor keeping the present look.
    virtual void SetCursorKeepState(int id, bool byCursorId);
    // Switch the current cursor's look; nothing when it already has that look.
    virtual void SetActive();
    virtual void SetInactive();
    virtual bool IsActive() const;
    // The item's picture replaces the cursor (an invalid item: no item cursor).
    virtual void SetItem(const TQuistralenObject& item);
    // The cursor comes back, active over a clickable object.
    virtual void ClearItem();
    virtual bool HasItem() const;
    // Where the cursor is drawn: the mouse position in game coordinates.
    virtual void SetPosition(int x, int y);
    // Where a text next to the cursor starts: right of the cursor picture.
    virtual TPoint GetPosition() const;
    void Paint() override;

    void RemoveAnimation(TGAnimation* animation) override;
    std::string GetOwnerName() const override { return "_Cursor"; }
    TObjectKey GetOwnerKey() const override { return {}; }

    // The running animation of the current look, or null.
    TGAnimation* GetCursorAnimation() const { return m_CursorAnimation; }
    // The id of the current cursor; -1 when none is current.
    int GetCurrentCursorId() const;

private:
    struct TCursorRecord {
        TQuistralenObject activeAnimation;
        TQuistralenObject inactiveAnimation;
        bool active = false;
        std::vector<int> commands;
        int id = -1;
    };

    TCursorRecord* Current() const;
    // The current record's look becomes the given one; the animation starts again.
    void ShowLook(bool active);

    std::vector<std::unique_ptr<TCursorRecord>> m_Cursors;
    size_t m_Current = 0;
    TPoint m_Position;
    TGAnimation* m_CursorAnimation = nullptr;
    std::unique_ptr<TGItem> m_ItemCursor;
};
