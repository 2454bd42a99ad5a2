// Key presses of the running game: the console first, then Escape for a cutscene, then
// the game's key actions. Key releases arrive here with codes raised by 10000.

#include "control/Console.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
#include "runtime/Dialog.h"
#include "runtime/DisplayedText.h"
#include "runtime/RunningActions.h"
#include "runtime/Scene.h"

namespace {

constexpr int kEscapeSymbol = 27;

} // namespace

const TKeyBinding* TGameControl::FindKeyBinding(int unicode, int keySymbol) const
{
    // The character when there is one (its low 16 bits, signed), else the key symbol.
    const int16_t character = static_cast<int16_t>(unicode & 0xFFFF);
    const int code = character != 0 ? character : keySymbol;
    for (const TKeyBinding& binding : m_KeyBindings) {
        if (binding.code == code)
            return &binding;
    }
    return nullptr;
}

void TGameControl::OnKeyDown(int unicode, int keySymbol, int modifiers)
{
    if (!m_Scene || m_Scene->IsChangingScene())
        return;
    if (m_Console && m_Console->OnKeyDown(unicode, keySymbol, modifiers))
        return;
    const TQuistralenObject game = GetGameObject();
    bool blocked;
    if (game.GetLink(kFieldGameCutsceneAction).IsValid()) {
        if (keySymbol == kEscapeSymbol) {
            SkipCutscene();
            return;
        }
        blocked = true;
    } else {
        blocked = game.GetBool(kFieldGameCutscene);
    }
    if (!blocked) {
        HandleKeyBinding(unicode, keySymbol, modifiers);
        return;
    }
    if (!game.GetBool(kFieldGameSkipTextsWhileBlocked))
        return;
    const TKeyBinding* binding = FindKeyBinding(unicode, keySymbol);
    if (binding && binding->worksWhileBlocked && IsActiveTextRunning())
        StartAction(binding->action);
}

void TGameControl::HandleKeyBinding(int unicode, int keySymbol, int modifiers)
{
    const TKeyBinding* binding = FindKeyBinding(unicode, keySymbol);
    if (!binding)
        return;
    if (binding->worksWhileBlocked) {
        StartAction(binding->action);
        return;
    }
    const bool dialogRuns = m_Dialog && m_Dialog->IsRunning();
    if ((!dialogRuns || GetGameObject().GetBool(kFieldGameActionsDuringDialog)) && !IsActiveTextRunning())
        StartAction(binding->action);
}
