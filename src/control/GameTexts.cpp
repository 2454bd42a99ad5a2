// The game control's texts: the one blocking active text, the characters' background
// texts and the texts shown at objects. Each text gets its own active-text record so
// that it can be saved. Script handlers run when texts start and end and may start or
// stop other texts, so a text is always taken out of its list before it is ended, and
// lists are walked over a copy.

#include <algorithm>

#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "runtime/Character.h"
#include "runtime/Dialog.h"
#include "runtime/DisplayedText.h"
#include "runtime/ManagedObject.h"
#include "runtime/Scene.h"

namespace {

using TTextList = std::vector<std::unique_ptr<TGText>>;

// The text is said by or shown at that data object.
bool IsShownFor(const TGText& text, const TQuistralenObject& owner)
{
    return owner.IsValid() && text.IsValid() && text.GetLink(kFieldActiveTextOwner) == owner;
}

// Takes the first text the test accepts out of the list; null when none.
template <typename TTest>
std::unique_ptr<TGText> TakeFirst(TTextList& list, TTest test)
{
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& text) { return test(*text); });
    if (it == list.end())
        return nullptr;
    std::unique_ptr<TGText> taken = std::move(*it);
    list.erase(it);
    return taken;
}

bool Holds(const TTextList& list, const TGText* text)
{
    return std::any_of(list.begin(), list.end(), [&](const auto& held) { return held.get() == text; });
}

std::vector<TGText*> Snapshot(const TTextList& list)
{
    std::vector<TGText*> texts;
    for (const auto& text : list)
        texts.push_back(text.get());
    return texts;
}

void EndAndDelete(std::unique_ptr<TGText> text)
{
    if (!text)
        return;
    text->End();
    TGText::Dispose(std::move(text));
}

} // namespace

std::unique_ptr<TGText> TGameControl::MakeText(const TQuistralenObject& text, TGCharacter* character,
    const TQuistralenObject& owner, int alignment, const TQuistralenObject& font, const TPoint& position,
    bool background)
{
    TQuistralenObject record;
    if (TQuistralenGame* game = GetGame())
        record = game->CreateSaveGameObject(eTableActiveTexts, text);
    return std::make_unique<THText>(record, text, character, owner, alignment, font, position, background, true);
}

void TGameControl::DeleteAllTexts()
{
    for (TTextList* list : {&m_CharacterTexts, &m_ObjectTexts}) {
        while (!list->empty())
            EndAndDelete(TakeFirst(*list, [](const TGText&) { return true; }));
    }
    RemoveActiveText();
}

void TGameControl::RemoveActiveText()
{
    // Cleared first: a handler the ending text calls sees no active text.
    std::unique_ptr<TGText> text = std::move(m_ActiveText);
    GetGameObject().ClearLink(kFieldGameActiveText, true);
    TGText::Dispose(std::move(text));
}

void TGameControl::StopText(const TQuistralenObject& text)
{
    EndAndDelete(TakeFirst(m_CharacterTexts, [&](const TGText& shown) { return shown.GetTextObject() == text; }));
    if (m_ActiveText && m_ActiveText->GetTextObject() == text)
        RemoveActiveText();
}

void TGameControl::ShowActiveText(const TQuistralenObject& text, TGCharacter* character, int alignment,
    const TQuistralenObject& font, const TPoint& position)
{
    if (character) {
        const TQuistralenObject& said = character->GetDataObject();
        EndAndDelete(TakeFirst(m_CharacterTexts, [&](const TGText& shown) { return IsShownFor(shown, said); }));
    }
    RemoveActiveText();
    std::unique_ptr<TGText> made = MakeText(text, character, TQuistralenObject(), alignment, font, position, false);
    if (!made->IsRunning()) {
        TGText::Dispose(std::move(made));
        return;
    }
    TGText* shown = made.get();
    m_ActiveText = std::move(made);
    GetGameObject().SetLink(kFieldGameActiveText, *shown, true);
}

void TGameControl::ShowBackgroundText(const TQuistralenObject& text, TGCharacter* character, int alignment,
    const TQuistralenObject& font, const TPoint& position)
{
    if (character && IsCharacterSpeaking(character->GetDataObject()))
        return;
    m_CharacterTexts.push_back(MakeText(text, character, TQuistralenObject(), alignment, font, position, true));
}

void TGameControl::ShowObjectText(const TQuistralenObject& text, const TQuistralenObject& object, int alignment,
    const TQuistralenObject& font, const TPoint& position)
{
    StopObjectText(object);
    m_ObjectTexts.push_back(MakeText(text, nullptr, object, alignment, font, position, false));
    TGText* shown = m_ObjectTexts.back().get();
    if (TManagedObject* managed = FindObject(object))
        managed->SetCurrentText(shown);
}

void TGameControl::StopObjectText(const TQuistralenObject& object)
{
    TGText::Dispose(TakeFirst(m_ObjectTexts, [&](const TGText& shown) { return IsShownFor(shown, object); }));
}

void TGameControl::SkipText()
{
    const TQuistralenObject game = GetGameObject();
    if (game.GetBool(kFieldGameCutscene) && !game.GetBool(kFieldGameSkipTextsWhileBlocked))
        return;
    if (!IsActiveTextRunning())
        return;
    TGText* text = m_ActiveText.get();
    text->NextSegment();
    // A handler may have replaced or removed it meanwhile.
    if (m_ActiveText.get() == text && !text->IsRunning())
        RemoveActiveText();
}

bool TGameControl::IsActiveText(const TQuistralenObject& text) const
{
    return IsActiveTextRunning() && m_ActiveText->GetTextObject() == text;
}

// Only the active text holds keys back; characters' remarks run beside the game.
bool TGameControl::IsActiveTextRunning() const { return m_ActiveText && m_ActiveText->IsRunning(); }

bool TGameControl::IsTextAndDialogFree() const
{
    return !IsActiveTextRunning() && !m_Dialog->IsRunning();
}

bool TGameControl::IsCharacterSpeaking(const TQuistralenObject& character) const
{
    if (IsActiveTextRunning() && IsShownFor(*m_ActiveText, character))
        return true;
    return std::any_of(m_CharacterTexts.begin(), m_CharacterTexts.end(),
        [&](const auto& text) { return text->IsRunning() && IsShownFor(*text, character); });
}

void TGameControl::ReattachObjectTexts()
{
    for (TGText* text : Snapshot(m_ObjectTexts)) {
        if (!Holds(m_ObjectTexts, text) || text->IsInvalid())
            continue;
        const TQuistralenObject object = text->GetLink(kFieldActiveTextOwner);
        if (object.IsInvalid() || object.GetKey().tableId != eTableObjects)
            continue;
        if (TManagedObject* managed = m_Scene->FindManagedObject(object))
            managed->SetCurrentText(text);
    }
}

void TGameControl::CheckTextEnds()
{
    for (TGText* text : Snapshot(m_CharacterTexts)) {
        if (Holds(m_CharacterTexts, text) && text->IsRunning())
            text->CheckEnd();
    }
    // Object texts are timed by their objects; finished ones go here.
    while (std::unique_ptr<TGText> finished =
               TakeFirst(m_ObjectTexts, [](const TGText& text) { return !text.IsRunning(); }))
        TGText::Dispose(std::move(finished));
    if (IsActiveTextRunning()) {
        TGText* text = m_ActiveText.get();
        text->CheckEnd();
        // Cleared before the text goes, so the cursor returns in this frame.
        if (m_ActiveText.get() == text && !text->IsRunning())
            RemoveActiveText();
    }
}

bool TGameControl::PaintTexts()
{
    // Finished background texts go first, each taken out before it ends.
    while (std::unique_ptr<TGText> finished =
               TakeFirst(m_CharacterTexts, [](const TGText& text) { return !text.IsRunning(); }))
        EndAndDelete(std::move(finished));
    m_Scene->MakeCurrent();
    for (TGText* text : Snapshot(m_CharacterTexts)) {
        if (Holds(m_CharacterTexts, text))
            text->Paint(1.0f);
    }
    if (IsActiveTextRunning()) {
        m_ActiveText->Paint(1.0f);
        return true;
    }
    return false;
}
