// The mouse in the running game: what lies under the cursor, which interfaces it is
// over, and what clicks, double clicks, long presses and holding do.

#include "control/CursorControl.h"
#include "control/GameControl.h"
#include "control/MouseEvents.h"
#include "data/GameFields.h"
#include "data/SceneViews.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/Dialog.h"
#include "runtime/Interface.h"
#include "runtime/RunningActions.h"
#include "runtime/Scene.h"

namespace {

// Settings of the click modes (378, 380, 385, 562).
constexpr int kModeActionOnly = 3;
constexpr int kModeActionThenEvent = 4;

// Animation states of a character that click blocking (643) waits for.
constexpr int kAnimStateExplicit = 4;
constexpr int kAnimStateRandom = 5;
constexpr int kBlockDuringExplicit = 1;
constexpr int kBlockDuringAny = 2;

// Right-click settings (304).
enum TRightClickMode : int {
    eRightClickDefaultCommand = 1,
    eRightClickNextCommand = 2,
    eRightClickActionOnly = 3,
    eRightClickActionThenEvent = 4,
};

bool ListHolds(const TQuistralenObjectList& list, const TQuistralenObject& object)
{
    for (const TQuistralenObject& entry : list) {
        if (entry == object)
            return true;
    }
    return false;
}

} // namespace

// Searches the scene, then the characters, then the buttons of the active interfaces, and the
// first match wins. A character that has no managed object does not end the search. Null means
// that the data is invalid or that none of the three has an object for it.
TManagedObject* TGameControl::FindObject(const TQuistralenObject& data) const
{
    if (data.IsInvalid())
        return nullptr;
    if (TManagedObject* object = m_Scene->FindManagedObject(data))
        return object;
    if (TGCharacter* character = FindCharacter(data)) {
        if (TManagedObject* shown = character->GetManagedObject())
            return shown;
    }
    for (TGInterface* interface : GetActiveInterfaces()) {
        if (TManagedObject* button = interface->FindButton(data))
            return button;
    }
    return nullptr;
}

bool TGameControl::AreInterfacesHidden() const
{
    const TQuistralenObject game = GetGameObject();
    return game.GetBool(kFieldGameInterfacesHidden) ||
        (game.GetBool(kFieldGameMenuHidesInterfaces) && m_Scene->GetSceneObject().GetBool(kFieldSceneIsMenu));
}

// The cursor position is stored in every case, but a hidden cursor or a running dialog ends the
// work early, leaving m_LastMousePosition and the list of interfaces under the cursor as they
// were. Otherwise the list is built anew, the object under the cursor is chosen, and interfaces
// that are in the old list but not in the new one start their hide action.
void TGameControl::OnMouseMove(int x, int y)
{
    TCursorControl* cursor = GetCursorControl();
    cursor->SetPosition(x, y);
    if (!cursor->IsShown())
        return;
    const TWindowPoint point(x, y);
    if (m_Dialog->IsRunning()) {
        m_Dialog->HitTest(point);
        return;
    }
    m_LastMousePosition = point;
    // The old list is kept aside for the comparison at the end. An empty one takes its place at
    // once, as the code below and OnMouseClick rely on the pointer not being null.
    std::unique_ptr<TQuistralenObjectList> left = std::move(m_InterfacesUnderCursor);
    m_InterfacesUnderCursor = std::make_unique<TQuistralenObjectList>();
    TCommandState& state = GetCommandState();
    if (!AreInterfacesHidden()) {
        // A copy: entering an object may start actions that change the shown list.
        for (TGInterface* interface : GetActiveInterfaces()) {
            if (!interface->Contains(point))
                continue;
            // Only the first interface under the point supplies the object, so this test must come
            // before the Add. With A and B overlapping, A is asked for its object and both are
            // listed.
            if (m_InterfacesUnderCursor->empty())
                state.SetObjectUnderCursor(interface->ObjectAt(point));
            m_InterfacesUnderCursor->Add(interface->GetDataObject());
        }
    }
    if (m_InterfacesUnderCursor->empty())
        state.SetObjectUnderCursor(m_Scene->ObjectAt(point, state.GetHitFilter()));
    for (const TQuistralenObject& interface : *left) {
        // Hidden interfaces are not added above, so when they become hidden with the cursor over
        // one, the next move starts its hide action too.
        if (!ListHolds(*m_InterfacesUnderCursor, interface))
            StartAction(interface.GetLink(kFieldInterfaceHideAction));
    }
}

// Setting 1 blocks clicks in state 4 only, setting 2 in states 4 and 5; with another setting, or
// without a current character, clicks pass.
bool TGameControl::IsClickBlocked() const
{
    const int blocking = GetGameObject().GetInt(kFieldGameClickBlocking);
    if (!m_CurrentCharacter || (blocking != kBlockDuringExplicit && blocking != kBlockDuringAny))
        return false;
    const int animState = m_CurrentCharacter->GetDataObject().GetInt(kFieldCharacterAnimState);
    return animState == kAnimStateExplicit || (blocking == kBlockDuringAny && animState == kAnimStateRandom);
}

// The click is turned from window into view coordinates and stored as the walk target with a
// notification. A character in another scene than the shown one is left alone, since the point
// belongs to the shown scene.
void TGameControl::WalkCurrentCharacterTo(const TWindowPoint& window)
{
    if (!m_CurrentCharacter)
        return;
    TQuistralenObject character = m_CurrentCharacter->GetDataObject();
    const TQuistralenObject& scene = m_Scene->GetSceneObject();
    if (scene.IsInvalid() || character.GetLink(kFieldCharacterScene) != scene)
        return;
    character.SetPoint(kFieldCharacterWalkTarget, m_Scene->ScreenToView(window), eChangeAndNotify);
}

// True tells OnMouseClick that the click is used up and no event follows. Modes 1 and 2 return
// true even when a shown menu or a missing command leaves nothing to do; 3 returns true after its
// action, 4 returns false, so the event comes as well.
bool TGameControl::RightClick()
{
    TQuistralenObject game = GetGameObject();
    const int mode = game.GetInt(kFieldGameRightClickMode);
    switch (mode) {
    case eRightClickDefaultCommand:
    case eRightClickNextCommand: {
        if (m_Scene->IsMenuShown())
            return true;
        const TQuistralenObject command = game.GetLink(kFieldGameSelectedCommand);
        if (command.IsInvalid())
            return true;
        TQuistralenObject interface = command.GetParent();
        if (mode == eRightClickNextCommand) {
            TTInterface(interface).SelectNextButton();
            return true;
        }
        const TQuistralenObject first = interface.GetLink(kFieldInterfaceDefaultCommand);
        if (first.IsValid())
            interface.SetLink(kFieldInterfaceCurrentCommand, first, true);
        else
            interface.ClearLink(kFieldInterfaceCurrentCommand, true);
        return true;
    }
    case eRightClickActionOnly:
    case eRightClickActionThenEvent:
        StartAction(game.GetLink(kFieldGameRightClickAction));
        return mode == eRightClickActionOnly;
    default:
        return false;
    }
}

void TGameControl::OnMouseClick(int x, int y, int clickKind)
{
    TCursorControl* cursor = GetCursorControl();
    if (!cursor->IsShown()) {
        SkipText();
        return;
    }
    const TWindowPoint point(x, y);
    if (m_Dialog->IsRunning()) {
        m_Dialog->Click(point, clickKind);
        return;
    }
    if (IsClickBlocked())
        return;
    TQuistralenObject game = GetGameObject();
    TCommandState& state = GetCommandState();
    // The double click and the long-press release share their modes: 3 runs the action
    // alone, 4 runs it before the event.
    auto modeAction = [&](int modeField, int actionField) {
        const int mode = game.GetInt(modeField);
        if (mode == kModeActionOnly || mode == kModeActionThenEvent)
            StartAction(game.GetLink(actionField));
        return mode != kModeActionOnly;
    };
    switch (clickKind) {
    case eClickLeft:
        if (game.GetInt(kFieldGameLeftClickMode) == kModeActionThenEvent)
            StartAction(game.GetLink(kFieldGameLeftClickAction));
        break;
    case eClickRight:
        // An item on the cursor is dealt with before the right-click mode is looked at, and the
        // click ends there.
        if (cursor->HasItem()) {
            state.ResetItemCommand(true);
            return;
        }
        if (RightClick())
            return;
        break;
    case eClickLeftDouble:
        if (!modeAction(kFieldGameLeftDoubleClickMode, kFieldGameLeftDoubleClickAction))
            return;
        break;
    case eClickLeftLongPress:
        if (!modeAction(kFieldGameLongPressReleaseMode, kFieldGameLongPressReleaseAction))
            return;
        break;
    default:
        break;
    }
    // The slot is selected before the event goes out, so that whatever the event starts comes
    // after the selection.
    if (m_Scene->IsMenuShown() && clickKind != eClickRight)
        m_Scene->SelectSavegameSlotAt(point);
    const bool overInterface = !m_InterfacesUnderCursor->empty();
    if (!overInterface && state.HasNoObject())
        WalkCurrentCharacterTo(point);
    // Here the walk replaces the event, whereas the walk for no object above does not end the
    // click by itself.
    if (!overInterface && state.CanExecuteDefault()) {
        WalkCurrentCharacterTo(point);
        return;
    }
    state.SendEvent(ClickKindToEventType(clickKind));
}

// Holding starts its action only in mode 4 and sends no event itself.
void TGameControl::OnMouseHold(int x, int y)
{
    TQuistralenObject game = GetGameObject();
    if (GetCursorControl()->IsShown() && game.GetInt(kFieldGameLeftHoldMode) == kModeActionThenEvent)
        StartAction(game.GetLink(kFieldGameLeftHoldAction));
}
