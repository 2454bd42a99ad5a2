#pragma once
// The game's own mouse cursor: one record per cursor of the project with an active and
// an inactive look, the current cursor, and an item picture that replaces the cursor
// while an item is carried. The master control owns it and paints it last.
//
// Only the operations the game control uses so far are here (keep them virtual: tests
// replace them). Until the cursor animations are part of the player, TPlainCursorControl
// stands in: it keeps the position and the look and draws nothing.

#include "data/Geometry.h"
#include "runtime/PaintControl.h"

class TQuistralenObject;

class TCursorControl : public TPaintControl {
public:
    // A record for the cursor object unless one with its id exists.
    virtual void AddCursor(const TQuistralenObject& cursor) = 0;
    // The command (button) id joins that cursor's commands.
    virtual void AddCursorCommand(int cursorId, int commandId) = 0;
    // Chooses the current cursor by its own id or by one of its commands.
    virtual void SetCursor(bool active, int id, bool byCursorId) = 0;
    // SetCursor keeping the present look.
    virtual void SetCursorKeepState(int id, bool byCursorId) = 0;
    virtual void SetActive() = 0;
    virtual void SetInactive() = 0;
    virtual bool IsActive() const = 0;
    // Where the cursor is drawn: the mouse position in game coordinates.
    virtual void SetPosition(int x, int y) = 0;
    // Where a text next to the cursor starts.
    virtual TPoint GetPosition() const = 0;
};

class TPlainCursorControl : public TCursorControl {
public:
    void AddCursor(const TQuistralenObject& cursor) override {}
    void AddCursorCommand(int cursorId, int commandId) override {}
    void SetCursor(bool active, int id, bool byCursorId) override { m_Active = active; }
    void SetCursorKeepState(int id, bool byCursorId) override {}
    void SetActive() override { m_Active = true; }
    void SetInactive() override { m_Active = false; }
    bool IsActive() const override { return m_Active; }
    void SetPosition(int x, int y) override { m_Position = TPoint(x, y); }
    TPoint GetPosition() const override { return m_Position; }
    void Paint() override { MakeCurrent(); }

private:
    TPoint m_Position;
    bool m_Active = false;
};
