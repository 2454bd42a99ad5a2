/*
 * Passes the requests of running actions and of the scene view on to the game control, its scene,
 * command state, cursor and sound interface, or to the free functions for running animations.
 * Callers mostly name things by data object; where a runtime character is needed, the control
 * looks it up first. Parts that can be absent, such as the cursor control, the sound interface and
 * the graphics interface, are tested before use, and a request to an absent one is dropped without
 * a report. The control is used unchecked, since it is held by reference.
 */
#include "control/GameActionHost.h"

#include "control/CursorControl.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "graphics/GraphicsInterface.h"
#include "mmedialib/SoundInterface.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/Dialog.h"
#include "runtime/Interface.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"

namespace {

// Turns a runtime character into the data object that actions work with. A null character becomes
// a default object, so callers need no separate null case.
TQuistralenObject DataObjectOf(const TGCharacter* character)
{
    return character ? character->GetDataObject() : TQuistralenObject();
}

} // namespace

TQuistralenObject TGameActionHost::GetGameObject() const
{
    // The control can be without a game; the answer is then a default object instead of a null
    // access.
    TQuistralenGame* game = m_Control.GetGame();
    return game ? game->GetGameObject() : TQuistralenObject();
}

void TGameActionHost::RequestQuit() { m_Control.RequestQuit(); }

TQuistralenObject TGameActionHost::GetCurrentCharacter() const
{
    return DataObjectOf(m_Control.GetCurrentCharacter());
}

TQuistralenObject TGameActionHost::GetCharacter(const TQuistralenObject& object) const
{
    return DataObjectOf(m_Control.GetCharacter(object));
}

TQuistralenObject TGameActionHost::GetCurrentScene() const { return m_Control.GetScene().GetSceneObject(); }

// The answer is the command state's used object as it stands at the moment of the call; nothing is
// searched for at the mouse position here.
TQuistralenObject TGameActionHost::GetObjectUnderCursor() const { return m_Control.GetCommandState().GetUsedObject(); }

bool TGameActionHost::SavegameExists(int slot) { return m_Control.SavegameExists(slot); }

void TGameActionHost::SaveGame(int slot) { m_Control.SaveGame(slot); }

void TGameActionHost::LoadGameSlot(int slot) { m_Control.LoadGameSlot(slot); }

void TGameActionHost::DeleteSavegame(int slot) { m_Control.DeleteSavegame(slot); }

void TGameActionHost::ScrollSavegameSlots(bool back) { m_Control.GetScene().ScrollSavegameSlots(back); }

void TGameActionHost::FinishAllWalks() { m_Control.FinishAllWalks(); }

void TGameActionHost::ResetScroll() { m_Control.ResetScroll(); }

void TGameActionHost::ResetCommand() { m_Control.ResetCommand(); }

void TGameActionHost::SetCurrentCharacter(const TQuistralenObject& character, const TQuistralenObject& scene,
    bool transition)
{
    // The control takes the transition flag before the scene, the other way round from this
    // method's own parameters.
    m_Control.SetCurrentCharacter(character, transition, scene);
}

void TGameActionHost::SetReturnScroll(int x, int y) { m_Control.GetScene().SetReturnScroll(TPoint(x, y)); }

// The leading :: is needed: without it the name would find this method first, and the call would
// repeat itself without end. The same holds for the other animation requests that share a name
// with a free function.
void TGameActionHost::HideAnimation(const TQuistralenObject& animation) { ::HideAnimation(animation); }

// The data object is first resolved to its runtime character. When FindCharacter gives null, there
// is nothing to stop and the request ends quietly.
void TGameActionHost::StopCharacterAnimation(const TQuistralenObject& character)
{
    // Refreshed, so the character stands again once the skipped animation is gone.
    if (TGCharacter* runtime = m_Control.FindCharacter(character))
        runtime->StopAnimation(true);
}

void TGameActionHost::StopText(const TQuistralenObject& text) { m_Control.StopText(text); }

void TGameActionHost::StopPlayingSound(const TFileName& file)
{
    TSoundInterface* sound = m_Control.GetSoundInterface();
    // Sounds are identified by their full path, the same string PlaySound hands to Play. Both
    // methods must keep building it the same way, or a started sound would not be found again.
    const std::string name = file.GetFullPath();
    if (sound && sound->IsPlaying(name))
        sound->Stop(name);
}

void TGameActionHost::PlaySound(const TFileName& file, int volume, int balance, bool loop, int kind, bool fade)
{
    // Without a sound interface the request is dropped, so an action can ask for a sound without
    // testing for one.
    if (TSoundInterface* sound = m_Control.GetSoundInterface())
        sound->Play(file.GetFullPath(), volume, balance, loop, kind, fade);
}

void TGameActionHost::ResumeAllSounds()
{
    if (TSoundInterface* sound = m_Control.GetSoundInterface())
        sound->ResumeAll();
}

TSoundInterface* TGameActionHost::GetSoundInterface() { return m_Control.GetSoundInterface(); }

bool TGameActionHost::PlayVideo(const TFileName& file, bool flag, int soundMode)
{
    return m_Control.PlayVideo(file, flag, soundMode);
}

// --- the scene view's questions ---

TPaintSize TGameActionHost::GetGameSize() const
{
    TPaintSize size;
    m_Control.GetGameSize(size.width, size.height);
    return size;
}

std::vector<TGCharacter*> TGameActionHost::GetAllCharacters() const
{
    // The list is a copy, but its pointers are borrowed: the control keeps the characters, so a
    // pointer must not be deleted or kept beyond its character's life.
    std::vector<TGCharacter*> characters;
    for (const auto& character : m_Control.GetCharacters())
        characters.push_back(character.get());
    return characters;
}

TGCharacter* TGameActionHost::GetCurrentRuntimeCharacter() const { return m_Control.GetCurrentCharacter(); }

void TGameActionHost::CenterOnCurrentCharacter() { m_Control.CenterOnCurrentCharacter(); }

void TGameActionHost::ScrollToFollowedCharacter(const TQuistralenObject& character)
{
    m_Control.ScrollToFollowedCharacter(character);
}

// Takes the same path as ArrangeInterfacesFor, with mouse following off and null in place of an
// interface.
void TGameActionHost::ArrangeInterfaces() { m_Control.ArrangeInterfaces(false, nullptr); }
void TGameActionHost::UpdateInterfaces() { m_Control.UpdateInterfaces(); }

void TGameActionHost::ArrangeInterfacesFor(bool followMouse, TGInterface* interface)
{
    m_Control.ArrangeInterfaces(followMouse, interface);
}

TFontManager* TGameActionHost::GetFontManager() const { return m_Control.GetFontManager(); }

void TGameActionHost::SetCursor(bool active, int id, bool byCursorId)
{
    // The control may have no cursor control; the choice of cursor is then lost, not stored for
    // later.
    if (TCursorControl* cursor = m_Control.GetCursorControl())
        cursor->SetCursor(active, id, byCursorId);
}

void TGameActionHost::DiscardPendingMouseEvent() { m_Control.DiscardPendingMouseEvent(); }

void TGameActionHost::ResendMousePosition() { m_Control.ResendMousePosition(); }

TManagedObject* TGameActionHost::FindManagedObject(const TQuistralenObject& data) const
{
    return m_Control.FindObject(data);
}

void TGameActionHost::CarryItem(const TQuistralenObject& item)
{
    TCursorControl* cursor = m_Control.GetCursorControl();
    if (!cursor)
        return;
    // SetItem with an invalid item would drop the picture but leave the cursor's look as it was.
    // ClearItem also sets the look anew, active or inactive, by whether the command state is
    // clickable.
    if (item.IsValid())
        cursor->SetItem(item);
    else
        cursor->ClearItem();
}

TManagedObject* TGameActionHost::FindItemSlot(const TManagedObject& item) const
{
    // The order of the active interfaces decides: if two of them show the item, the slot of the
    // earlier one is returned. Null means that none of them shows it. Entries are used without a
    // null check.
    for (TGInterface* interface : m_Control.GetActiveInterfaces()) {
        if (TManagedObject* slot = interface->FindItemSlot(item))
            return slot;
    }
    return nullptr;
}

// The address of the control's own command state, so the result is never null here, though callers
// such as TCursorControl::ClearItem test for it.
TCommandState* TGameActionHost::GetCommandState() const { return &m_Control.GetCommandState(); }

bool TGameActionHost::IsTextAndDialogFree() const { return m_Control.IsTextAndDialogFree(); }

bool TGameActionHost::IsCharacterSpeaking(const TQuistralenObject& character) const
{
    return m_Control.IsCharacterSpeaking(character);
}

void TGameActionHost::ShowActiveText(const TQuistralenObject& character, const TQuistralenObject& text, int alignment)
{
    // This overload takes the character before the text, while the longer one takes the text
    // first. Both are TQuistralenObject, so the compiler cannot notice a swap. Font and position
    // are passed as defaults.
    m_Control.ShowActiveText(text, m_Control.FindCharacter(character), alignment, TQuistralenObject(), TPoint());
}

void TGameActionHost::ShowActiveText(const TQuistralenObject& text, const TQuistralenObject& character, int alignment,
    const TQuistralenObject& font, const TPoint& position)
{
    // The character arrives as a data object and is looked up here. A null result is passed on to
    // the control and does not cancel the text.
    m_Control.ShowActiveText(text, m_Control.FindCharacter(character), alignment, font, position);
}

void TGameActionHost::ShowBackgroundText(const TQuistralenObject& text, const TQuistralenObject& character,
    int alignment, const TQuistralenObject& font, const TPoint& position)
{
    m_Control.ShowBackgroundText(text, m_Control.FindCharacter(character), alignment, font, position);
}

void TGameActionHost::ShowObjectText(const TQuistralenObject& text, const TQuistralenObject& object, int alignment,
    const TQuistralenObject& font, const TPoint& position)
{
    // The object is passed on as data, without a character lookup, so it need not be a character.
    m_Control.ShowObjectText(text, object, alignment, font, position);
}

void TGameActionHost::StopObjectText(const TQuistralenObject& object) { m_Control.StopObjectText(object); }

void TGameActionHost::SkipText() { m_Control.SkipText(); }

bool TGameActionHost::IsActiveText(const TQuistralenObject& text) const { return m_Control.IsActiveText(text); }

bool TGameActionHost::IsResetting() const { return m_Control.IsResetting(); }

std::vector<TGInterface*> TGameActionHost::GetAllInterfaces() const { return m_Control.GetAllInterfaces(); }

void TGameActionHost::ReattachObjectTexts() { m_Control.ReattachObjectTexts(); }
TQuistralenObject TGameActionHost::GetRunningDialog() const { return m_Control.GetDialog(); }
void TGameActionHost::StartDialog(const TQuistralenObject& dialog) { m_Control.StartDialog(dialog); }
void TGameActionHost::EndDialog() { m_Control.EndDialog(); }
void TGameActionHost::PaintInterfaces() { m_Control.PaintInterfaces(); }
void TGameActionHost::PaintTexts() { m_Control.PaintTexts(); }

void TGameActionHost::DrawTransition(int kind, int milliseconds, TTextureSet* oldSnapshot, TTextureSet* newSnapshot)
{
    // Without a graphics interface the call returns at once and no transition is drawn. The sound
    // interface is passed on unchecked and may be null.
    if (TGraphicsInterface* graphics = GetGraphicsInterface())
        graphics->DrawTransition(kind, milliseconds, oldSnapshot, newSnapshot, m_Control.GetSoundInterface(),
            &m_Control);
}

// --- what the animation, interface and cursor parts ask ---

void TGameActionHost::StartOwnedAnimation(const TQuistralenObject& animation, bool reverse)
{
    ::StartOwnedAnimation(animation, reverse);
}

void TGameActionHost::StopOwnedAnimation(const TQuistralenObject& animation) { ::StopOwnedAnimation(animation); }
void TGameActionHost::PreloadAnimation(const TQuistralenObject& animation) { ::PreloadAnimation(animation); }
void TGameActionHost::UnloadAnimation(const TQuistralenObject& animation) { ::UnloadAnimation(animation); }

bool TGameActionHost::IsAnimationPlaying(const TQuistralenObject& object) const
{
    // Tested first, so the key of an invalid object is never used to choose a case.
    if (object.IsInvalid())
        return false;
    // The table in the object's key decides how the question is answered. An object of a table
    // other than the two below counts as not playing.
    switch (object.GetKey().tableId) {
    // Running and active: a preloaded animation is in the list but does not play.
    case eTableAnimations: return IsAnimationActive(object);
    // A character plays only while its state field is exactly 4; a state of 3, for instance, gives
    // false.
    case eTableCharacters: return object.GetInt(kFieldCharacterAnimState) == 4;
    default: return false;
    }
}

void TGameActionHost::SetCursorKeepState(int id, bool byCursorId)
{
    // The cursor control works out the present look itself, so this request carries no active
    // flag, unlike SetCursor.
    if (TCursorControl* cursor = m_Control.GetCursorControl())
        cursor->SetCursorKeepState(id, byCursorId);
}

std::vector<TGInterface*> TGameActionHost::GetActiveInterfaces() const { return m_Control.GetActiveInterfaces(); }
