/*
 * Turns the object under the cursor, the selected command and the used item into events for scene
 * objects. The two object pointers are kept here, while commands, items and the waiting command
 * live in fields of the game object, so most methods work on both. SendEvent delivers the present
 * command at once; StorePendingCommand copies it for a walk, and SendPendingCommand delivers that
 * copy on arrival. The object pointers are plain ones, so ForgetObject has to be called before an
 * object they may name is destroyed.
 */
#include "runtime/CommandState.h"

#include "data/GameFields.h"
#include "data/SceneViews.h"
#include "data/SchemaTables.h"
#include "runtime/ActionHost.h"
#include "runtime/Character.h"
#include "runtime/SceneHost.h"

namespace {

TQuistralenObject Game() { return GetActionHost().GetGameObject(); }

// A data object that is missing counts as none.
TQuistralenObject DataOf(const TManagedObject* object)
{
    if (!object || object->IsInvalid())
        return {};
    return *object;
}

void SetLinkOrClear(TQuistralenObject game, int fieldId, const TQuistralenObject& target)
{
    if (target.IsValid())
        game.SetLink(fieldId, target, true);
    else
        game.ClearLink(fieldId, true);
}

} // namespace

void TCommandState::Clear()
{
    m_ObjectUnderCursor = nullptr;
    m_RememberedObject = nullptr;
}

void TCommandState::DropItemCursor()
{
    // Carrying nothing is how the cursor drops its item.
    GetSceneHost().CarryItem({});
    Game().SetBool(kFieldGameItemFlag, false, eChangeIfDifferent);
}

void TCommandState::ResetCommand()
{
    Game().ClearLink(kFieldGameUsedItem, true);
    DropItemCursor();
}

// With onlyItemCursor set, a used item that is not carried on the cursor is left alone. The flag
// is read before anything is cleared, since DropItemCursor resets it.
void TCommandState::ResetItemCommand(bool onlyItemCursor)
{
    TQuistralenObject game = Game();
    const bool carried = game.GetBool(kFieldGameItemFlag);
    if (!onlyItemCursor || carried)
        game.ClearLink(kFieldGameUsedItem, true);
    if (carried)
        DropItemCursor();
}

void TCommandState::ResetCommandIf(const TQuistralenObject& object)
{
    TQuistralenObject game = Game();
    if (game.GetLink(kFieldGameUsedItem) != object)
        return;
    game.ClearLink(kFieldGameUsedItem, true);
    if (game.GetBool(kFieldGameItemFlag))
        DropItemCursor();
}

void TCommandState::SetCommand(const TQuistralenObject& object, bool asCursor)
{
    TQuistralenObject game = Game();
    SetLinkOrClear(game, kFieldGameUsedItem, object);
    // An invalid object is never carried, so passing one clears the link, the flag and the cursor
    // even when asCursor is set.
    const bool carried = asCursor && object.IsValid();
    game.SetBool(kFieldGameItemFlag, carried, eChangeIfDifferent);
    GetSceneHost().CarryItem(carried ? object : TQuistralenObject());
}

void TCommandState::ClearObjectUnderCursor()
{
    m_ObjectUnderCursor = nullptr;
    Game().ClearLink(kFieldGameObjectUnderCursor, true);
}

// Compares pointers only and sends the object no leave event.
void TCommandState::ForgetObject(const TManagedObject* object)
{
    if (!object)
        return;
    if (object == m_RememberedObject)
        m_RememberedObject = nullptr;
    if (object == m_ObjectUnderCursor)
        ClearObjectUnderCursor();
}

void TCommandState::SetObjectUnderCursor(TManagedObject* object)
{
    // Without this test, an unmoved cursor would send leave and enter again on each call.
    if (object == m_ObjectUnderCursor)
        return;
    TManagedObject* character = GetCharacterOnScene();
    // The old object hears of leaving before the new one hears of entering. Both events run before
    // the pointer and the game field change, so their handlers still find the old object here.
    if (m_ObjectUnderCursor)
        m_ObjectUnderCursor->HandleEvent(TObjectEvent(eObjectEventLeave, {}, {}, false, character));
    if (object)
        object->HandleEvent(TObjectEvent(eObjectEventEnter, {}, {}, false, character));
    m_ObjectUnderCursor = object;
    SetLinkOrClear(Game(), kFieldGameObjectUnderCursor, DataOf(object));
}

void TCommandState::SaveObject()
{
    // Held locally so that the test at the end can tell whether the object under the cursor was
    // exchanged while the link was written.
    TManagedObject* object = m_ObjectUnderCursor;
    m_RememberedObject = object;
    // Told: the game control looks the object up again, as after a savegame.
    TQuistralenObject data = DataOf(object);
    if (data.IsValid())
        Game().SetLink(kFieldGameRememberedObject, data, true);
    else
        Game().ClearLink(kFieldGameRememberedObject, true);
    // What the look-up does not find (a savegame slot) stays the object remembered.
    if (!m_RememberedObject && data.IsValid() && m_ObjectUnderCursor == object)
        m_RememberedObject = object;
}

void TCommandState::RestoreObject()
{
    TQuistralenObject remembered = Game().GetLink(kFieldGameRememberedObject);
    m_RememberedObject = remembered.IsValid() ? GetSceneHost().FindManagedObject(remembered) : nullptr;
}

// Puts the remembered object back under the cursor and clicks it. The object there before gets a
// leave event, unless it is the same one; the remembered object gets the left click but no enter
// event.
void TCommandState::UpdateObjectUnderCursor()
{
    if (m_ObjectUnderCursor && m_ObjectUnderCursor != m_RememberedObject)
        m_ObjectUnderCursor->HandleEvent(TObjectEvent(eObjectEventLeave, {}, {}, false, GetCharacterOnScene()));
    m_ObjectUnderCursor = m_RememberedObject;
    SetLinkOrClear(Game(), kFieldGameObjectUnderCursor, DataOf(m_RememberedObject));
    SendEvent(eObjectEventLeftClick);
}

bool TCommandState::HasNoObject() const { return DataOf(m_ObjectUnderCursor).IsInvalid(); }

bool TCommandState::IsClickable() const
{
    if (!m_ObjectUnderCursor)
        return false;
    // Only a button of type 0 refuses clicks. Validity is tested before the key is read, and an
    // object without valid data counts as clickable.
    const bool button = m_ObjectUnderCursor->IsValid() && m_ObjectUnderCursor->GetKey().tableId == eTableButtons;
    return !(button && m_ObjectUnderCursor->GetInt(kFieldButtonType) == 0);
}

bool TCommandState::CanExecuteDefault() const
{
    if (!m_ObjectUnderCursor || !m_ObjectUnderCursor->AcceptsDefaultCommand())
        return false;
    TQuistralenObject game = Game();
    TQuistralenObject command = game.GetLink(kFieldGameSelectedCommand);
    // The selected command must be the default one of the interface it belongs to, and no item may
    // be carried.
    return command.IsValid() && command.GetParent().GetLink(kFieldInterfaceDefaultCommand) == command &&
        !game.GetBool(kFieldGameItemFlag);
}

TQuistralenObject TCommandState::GetUsedObject() const { return DataOf(m_ObjectUnderCursor); }

// Gives null when the current character is on another scene than the one shown; events built
// meanwhile carry no character.
TManagedObject* TCommandState::GetCharacterOnScene() const
{
    TGCharacter* character = GetSceneHost().GetCurrentRuntimeCharacter();
    if (!character)
        return nullptr;
    TQuistralenObject scene = GetActionHost().GetCurrentScene();
    if (scene.IsInvalid() || character->GetDataObject().GetLink(kFieldCharacterScene) != scene)
        return nullptr;
    return character->GetManagedObject();
}

TQuistralenObject TCommandState::GetDefaultCommand() const { return Game().GetLink(kFieldGameSelectedCommand); }

TObjectEvent TCommandState::MakeEvent(int eventType) const
{
    TQuistralenObject game = Game();
    return TObjectEvent(eventType, game.GetLink(kFieldGameSelectedCommand), game.GetLink(kFieldGameUsedItem),
        game.GetBool(kFieldGameItemFlag), GetCharacterOnScene());
}

void TCommandState::SendEvent(int eventType)
{
    if (m_ObjectUnderCursor)
        m_ObjectUnderCursor->HandleEvent(MakeEvent(eventType));
}

// Takes a copy of the command, so selecting another one during the walk does not change what is
// delivered on arrival.
void TCommandState::StorePendingCommand(int eventType)
{
    TQuistralenObject game = Game();
    SetLinkOrClear(game, kFieldGamePendingCommand, game.GetLink(kFieldGameSelectedCommand));
    SetLinkOrClear(game, kFieldGamePendingUsedItem, game.GetLink(kFieldGameUsedItem));
    game.SetBool(kFieldGamePendingItemFlag, game.GetBool(kFieldGameItemFlag), eChangeQuietlyIfDifferent);
    game.SetInt(kFieldGamePendingEventType, eventType, eChangeQuietlyIfDifferent);
}

void TCommandState::SendPendingCommand(TManagedObject* object)
{
    if (!object)
        return;
    TQuistralenObject game = Game();
    // Everything but the character comes from the stored copy; the character is looked up at the
    // moment of sending.
    object->HandleEvent(TObjectEvent(game.GetInt(kFieldGamePendingEventType), game.GetLink(kFieldGamePendingCommand),
        game.GetLink(kFieldGamePendingUsedItem), game.GetBool(kFieldGamePendingItemFlag), GetCharacterOnScene()));
}

void TCommandState::OnCharacterArrived(const TGCharacter* character, const TQuistralenObject& target)
{
    // Walks of other characters end here without an event, since the waiting command belongs to
    // the current one.
    if (!character || character != GetSceneHost().GetCurrentRuntimeCharacter() || !GetCharacterOnScene())
        return;
    SendPendingCommand(GetSceneHost().FindManagedObject(target));
}

THitFilter TCommandState::GetHitFilter() const
{
    THitFilter filter;
    TQuistralenObject command = Game().GetLink(kFieldGameSelectedCommand);
    if (command.IsInvalid()) {
        filter.characters = false;
        return filter;
    }
    // A mode outside 0..2 filters as 0.
    const int mode = command.GetInt(kFieldButtonHitFilter);
    if (mode == 2) {
        filter.characters = false;
        return filter;
    }
    // Mode 1 turns objects off and mode 2, handled above, turns characters off. A mode such as 7
    // passes both tests and filters like 0.
    filter.objects = mode != 1;
    // The current character cannot be hit by a command that is not usable on it.
    if (!command.GetBool(kFieldButtonUsableOnCharacter))
        filter.excludedCharacter = GetActionHost().GetCurrentCharacter();
    return filter;
}

std::string TCommandState::BuildActionText() const
{
    TQuistralenObject game = Game();
    if (GetActionHost().GetCurrentScene().GetBool(kFieldSceneIsMenu))
        return {};
    std::string text;
    // While an item is carried, the text is just the name of the object. Otherwise a command named
    // Use with the text with, a used item Key and an object Door give "Use Key with Door".
    if (!game.GetBool(kFieldGameItemFlag)) {
        text = TTButton(game.GetLink(kFieldGameSelectedCommand)).GetDisplayName();
        if (!text.empty())
            text += ' ';
        TQuistralenObject item = game.GetLink(kFieldGameUsedItem);
        if (item.IsValid()) {
            TTButton command(game.GetLink(kFieldGameSelectedCommand));
            text += TTObject(item).GetDisplayName() + ' ' + command.GetText() + ' ';
        }
    }
    // A remembered object takes precedence over the one under the cursor.
    if (m_RememberedObject && m_RememberedObject->IsValid())
        text += m_RememberedObject->GetDisplayName();
    else if (m_ObjectUnderCursor)
        text += m_ObjectUnderCursor->GetDisplayName();
    return text;
}

int ClickKindToEventType(int clickKind)
{
    switch (clickKind) {
    case 0:
        return eObjectEventLeftClick;
    case 1:
        return eObjectEventRightClick;
    case 3:
        return eObjectEventDoubleClick;
    case 4:
        return eObjectEventLongPress;
    // Kind 2 and unknown kinds give 0, which is none of the event types returned above.
    default:
        return 0;
    }
}
