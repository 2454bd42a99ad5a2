/*
 * Keeps a list of cursor records and one running animation for the look on screen. SetCursor picks
 * a record and goes through SetActive or SetInactive to ShowLook, which hides the old animation
 * and starts the new one with this object as its owner. m_Current is an index into the list, and
 * an index equal to the list's size means that no cursor is current. SetPosition only stores the
 * mouse point; Paint and GetPosition use it later, and in both a carried item takes precedence
 * over the animation.
 */
#include "control/CursorControl.h"

#include <algorithm>

#include "data/GameFields.h"
#include "graphics/PictureIO.h"
#include "runtime/CommandState.h"
#include "runtime/RunningAnimations.h"
#include "runtime/SceneHost.h"
#include "runtime/SceneObject.h"

namespace {

// The look's animation loops for as long as it shows, and listings name it after the
// cursor.
void PrepareLook(TQuistralenObject animation, const std::string& name)
{
    if (animation.IsInvalid())
        return;
    animation.SetInt(kFieldAnimationLoops, 0, eChangeAndNotify);
    animation.SetName(name);
    PreloadAnimation(animation);
}

} // namespace

TCursorControl::TCursorControl() = default;

TCursorControl::~TCursorControl()
{
    // The animation outlives the cursor when the animations go last.
    if (m_CursorAnimation)
        m_CursorAnimation->RemoveOwner(this);
    m_CursorAnimation = nullptr;
}

// The range check turns the "none" index into null: with three records, 0 to 2 give a record and 3
// gives null. The list keeps ownership.
TCursorControl::TCursorRecord* TCursorControl::Current() const
{
    return m_Current < m_Cursors.size() ? m_Cursors[m_Current].get() : nullptr;
}

int TCursorControl::GetCurrentCursorId() const
{
    const TCursorRecord* current = Current();
    return current ? current->id : -1;
}

void TCursorControl::AddCursor(const TQuistralenObject& cursor)
{
    const int id = cursor.GetKey().objectId;
    const bool known = std::any_of(m_Cursors.begin(), m_Cursors.end(),
        [id](const std::unique_ptr<TCursorRecord>& record) { return record->id == id; });
    // A known id returns before m_Current is touched, so the current cursor stays chosen.
    if (known)
        return;
    auto record = std::make_unique<TCursorRecord>();
    record->id = id;
    record->activeAnimation = cursor.GetLink(kFieldCursorActiveAnimation);
    record->inactiveAnimation = cursor.GetLink(kFieldCursorInactiveAnimation);
    PrepareLook(record->activeAnimation, cursor.GetName() + " (active)");
    PrepareLook(record->inactiveAnimation, cursor.GetName() + " (inactive)");
    m_Cursors.push_back(std::move(record));
    // The "none" index has to grow with the list. With two records 2 meant none, but after the
    // push 2 is the new record, so it becomes 3.
    m_Current = m_Cursors.size();
}

void TCursorControl::AddCursorCommand(int cursorId, int commandId)
{
    for (const auto& record : m_Cursors) {
        if (record->id == cursorId) {
            record->commands.push_back(commandId);
            return;
        }
    }
}

void TCursorControl::SetCursor(bool active, int id, bool byCursorId)
{
    // Cleared before the search, so after an unknown id SetActive and SetInactive do nothing until
    // a later call finds a cursor.
    m_Current = m_Cursors.size();
    auto found = std::find_if(m_Cursors.begin(), m_Cursors.end(), [&](const std::unique_ptr<TCursorRecord>& record) {
        if (byCursorId)
            return record->id == id;
        // A command listed under several cursors selects the one that was added first.
        return std::find(record->commands.begin(), record->commands.end(), id) != record->commands.end();
    });
    if (found == m_Cursors.end())
        return;
    // The field is emptied before the hide call, so it never points to an animation that is being
    // taken away. ShowLook then finds nothing left to hide.
    if (TGAnimation* shown = m_CursorAnimation) {
        m_CursorAnimation = nullptr;
        HideAnimationOfOwner(shown, this);
    }
    m_Current = size_t(found - m_Cursors.begin());
    // The flag set the other way round, so the look always starts again.
    (*found)->active = !active;
    if (active)
        SetActive();
    else
        SetInactive();
}

// IsActive is evaluated before SetCursor clears the current cursor. When none was current it gives
// false, so the new cursor starts inactive.
void TCursorControl::SetCursorKeepState(int id, bool byCursorId) { SetCursor(IsActive(), id, byCursorId); }

// Needs a current cursor, because the record is used without a null check; SetActive and
// SetInactive test for one first.
void TCursorControl::ShowLook(bool active)
{
    TCursorRecord* current = Current();
    current->active = active;
    if (TGAnimation* shown = m_CursorAnimation) {
        m_CursorAnimation = nullptr;
        HideAnimationOfOwner(shown, this);
    }
    m_CursorAnimation =
        StartAnimation(active ? current->activeAnimation : current->inactiveAnimation, this, false, 100);
}

void TCursorControl::SetActive()
{
    // Comparing the flag keeps repeated calls from restarting the animation at its beginning.
    const TCursorRecord* current = Current();
    if (current && !current->active)
        ShowLook(true);
}

void TCursorControl::SetInactive()
{
    const TCursorRecord* current = Current();
    if (current && current->active)
        ShowLook(false);
}

bool TCursorControl::IsActive() const
{
    const TCursorRecord* current = Current();
    return current && current->active;
}

void TCursorControl::SetItem(const TQuistralenObject& item)
{
    // Dropped before the validity check, so an invalid item also removes the one carried so far.
    m_ItemCursor.reset();
    if (item.IsValid())
        m_ItemCursor = std::make_unique<TGItem>(item, true);
}

void TCursorControl::ClearItem()
{
    if (!m_ItemCursor)
        return;
    // SetItem left the cursor animation in place and Paint merely skipped it, so dropping the item
    // is enough to show it again. Without a command state the look becomes inactive.
    m_ItemCursor.reset();
    const TCommandState* state = GetSceneHost().GetCommandState();
    if (state && state->IsClickable())
        SetActive();
    else
        SetInactive();
}

bool TCursorControl::HasItem() const { return m_ItemCursor != nullptr; }

void TCursorControl::SetPosition(int x, int y) { m_Position = TPoint(x, y); }

TPoint TCursorControl::GetPosition() const
{
    if (m_ItemCursor)
        return m_ItemCursor->GetDrawPosition();
    TPoint position = m_Position;
    if (m_CursorAnimation && m_CursorAnimation->GetCurrentPicture()) {
        const int hotSpotX = m_CursorAnimation->GetDataObject().GetPoint(kFieldAnimationCentre).x;
        // The picture's left edge is the mouse minus the hot spot, and adding the width gives its
        // right edge: mouse 100, hot spot 8 and width 32 give 124. The y stays that of the mouse.
        position.x = int(int64_t(m_Position.x) - hotSpotX + m_CursorAnimation->GetCurrentPicture()->GetScaledWidth());
    }
    return position;
}

// Drawn in the coordinates of the control that paints it: the master control's screen.
void TCursorControl::Paint()
{
    if (m_ItemCursor) {
        // The item receives the mouse position only here, so SetPosition alone does not move it.
        m_ItemCursor->SetItemPosition(m_Position);
        m_ItemCursor->Paint();
        return;
    }
    if (m_CursorAnimation) {
        m_CursorAnimation->SetFieldsPercent(m_Position, -1);
        m_CursorAnimation->Draw(1.0f, -1, -1);
    }
}

void TCursorControl::RemoveAnimation(TGAnimation* animation)
{
    // Another animation's removal must not clear the field, which may already hold the successor.
    // Clearing a match keeps Paint and the destructor from using an animation that is gone.
    if (animation == m_CursorAnimation)
        m_CursorAnimation = nullptr;
}
