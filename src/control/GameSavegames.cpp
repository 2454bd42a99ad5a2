// Saving the running game into a savegame slot and rebuilding it from one: what runs
// outside the game data is written into it first, and read back from it in a fixed
// order after a load.

#include <memory>

#include "control/GameActionHost.h"
#include "control/GameControl.h"
#include "data/ComposedFileManager.h"
#include "data/FileHelpers.h"
#include "data/GameFields.h"
#include "data/Passwords.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlStringWriter.h"
#include "mmedialib/ModelRegistry.h"
#include "platform/Log.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/DisplayedText.h"
#include "runtime/Interface.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Savegame.h"
#include "runtime/Scene.h"
#include "script/ScriptHost.h"

namespace {

const char* const kSavedStateEntry = "qtp_savedata.xml#g#-01#00000#";

// A link read from a savegame is used only when it names an object of its table.
TQuistralenObject LinkOfTable(const TQuistralenObject& object, int field, int table)
{
    TQuistralenObject link = object.GetLink(field);
    return link.IsValid() && link.GetKey().tableId == table ? link : TQuistralenObject();
}

} // namespace

// Slot -1 is the menu's selected list entry (a new one past the last with create);
// any other slot an autosave made for this one operation.
TMSavegame* TGameControl::FindSavegameSlot(int slot, bool create, std::unique_ptr<TMSavegame>& autosave)
{
    if (slot == -1)
        return m_Scene->GetSavegameSlot(create);
    autosave = std::make_unique<TMSavegame>(true, slot, 0, 0);
    return autosave.get();
}

void TGameControl::SaveGame(int slot)
{
    std::unique_ptr<TMSavegame> autosave;
    TMSavegame* target = FindSavegameSlot(slot, true, autosave);
    if (!target)
        return;
    TQuistralenGame* game = GetGame();
    if (!game)
        return;
    StoreState();
    TXMLStringWriter writer;
    if (game->SaveAsSavegame(writer))
        target->Save(writer);
    else
        LogWarning("SaveGame: Write to disk failed");
    RemoveTemporaryFiles();
    game->ClearSavegameTable(eTableScriptVariables);
    GetGameObject().SetLink(kFieldGameShownScene, m_Scene->GetSceneObject(), false);
}

void TGameControl::StoreState()
{
    TQuistralenObject game = GetGameObject();
    // Without a current character the savegame is named after the scene shown now.
    TQuistralenObject scene = m_CurrentCharacter ? m_CurrentCharacter->GetDataObject().GetLink(kFieldCharacterScene)
                                                 : TQuistralenObject();
    if (!scene.IsValid())
        scene = m_Scene->GetSceneObject();
    game.SetString(kFieldGameSavegameText, MakeSavegameText(scene), eChangeIfDifferent);

    TPoint scroll;
    TQuistralenObject playable = m_Scene->GetLastPlayableScene(scroll);
    game.SetLink(kFieldGameShownScene, playable, false);
    game.SetPoint(kFieldGameScrollPosition, scroll, eChangeQuietlyIfDifferent);
    game.SetLink(kFieldGameRunningDialog, GetDialog(), false);

    if (m_ActiveText)
        m_ActiveText->StoreElapsed();
    for (auto* list : {&m_CharacterTexts, &m_ObjectTexts}) {
        for (auto& text : *list)
            text->StoreElapsed();
    }
    PrepareRunningActionsForSave();
    PrepareRunningAnimationsForSave();
    for (auto& character : m_Characters)
        character->BeforeSave();
    // Only the globals of now: what a load or an earlier store left in the table would
    // be saved beside them.
    GetGame()->ClearSavegameTable(eTableScriptVariables);
    GetScriptHost().SaveGlobals(GetGame());
}

void TGameControl::LoadGameSlot(int slot)
{
    std::unique_ptr<TMSavegame> autosave;
    TMSavegame* target = FindSavegameSlot(slot, false, autosave);
    if (!target)
        return;
    m_Resetting = true;
    LoadGame(*target);
    m_Resetting = false;
}

bool TGameControl::LoadGame(TMSavegame& slot)
{
    // A slot of the shown menu's list goes with the menu when the restore leaves it.
    const std::string file = slot.GetFileName();
    TQuistralenGame* game = GetGame();
    if (!game || !TComposedFileManager::OpenGFile(TFileName(file), GetSavegamePassword()))
        return false;
    // The read is checked before it changes anything: a savegame that does not read
    // leaves the running game as it was.
    if (!game->LoadSavegame(TFileName(kSavedStateEntry), m_GameFile)) {
        LogError("The savegame %s could not be read; the game goes on", file.c_str());
        return false;
    }
    RestoreState();
    LogMessage("The savegame %s is loaded", file.c_str());
    return true;
}

void TGameControl::RestoreState()
{
    // The saved animations mostly show the models the running ones show: those stay
    // loaded through the restore instead of going and loading again.
    TModelKeep keepModels;
    TQuistralenObject game = GetGameObject();
    GetMenuStopwatch().Restart();
    SetScrollSpeed(float(game.GetInt(kFieldGameScrollSpeed)) / 1000.0f);
    // Read before the texts go: removing the active text clears the link.
    TQuistralenObject activeRecord = LinkOfTable(game, kFieldGameActiveText, eTableActiveTexts);
    DeleteAllTexts();

    TGCharacter* current = FindCharacter(LinkOfTable(game, kFieldGameCurrentCharacter, eTableCharacters));
    if (current)
        m_CurrentCharacter = current;
    TQuistralenObject shownScene = LinkOfTable(game, kFieldGameShownScene, eTableScenes);
    TQuistralenObject dialog = LinkOfTable(game, kFieldGameRunningDialog, eTableDialogs);
    // The saved dialog replaces one that runs now.
    EndDialog();
    if (dialog.IsValid())
        StartDialog(dialog);

    bool objectTexts = false;
    TQuistralenObjectList records;
    GetGame()->GetObjects(eTableActiveTexts, records, false);
    for (const TQuistralenObject& record : records) {
        TQuistralenObject textObject = record.GetLink(kFieldActiveTextText);
        if (!textObject.IsValid() || textObject.GetKey().tableId != eTableTexts)
            continue;
        std::unique_ptr<TGText> text = MakeSavedText(record, textObject);
        if (!text)
            continue;
        text->Restart();
        TQuistralenObject owner = record.GetLink(kFieldActiveTextOwner);
        // A text at a character is that character's text; only other owners hold
        // object texts.
        if (owner.IsValid() && owner.GetKey().tableId != eTableCharacters) {
            m_ObjectTexts.push_back(std::move(text));
            objectTexts = true;
        } else if (record == activeRecord && !m_ActiveText) {
            m_ActiveText = std::move(text);
            game.SetLink(kFieldGameActiveText, record, false);
        } else {
            m_CharacterTexts.push_back(std::move(text));
        }
    }

    for (TGInterface* interface : GetAllInterfaces())
        interface->DeleteItems();
    m_Scene->DropKeptObjects();
    LoadAction();
    LoadAnimation();
    for (auto& character : m_Characters)
        character->AfterLoad();
    for (TGInterface* interface : GetAllInterfaces())
        interface->Update();
    GetCommandState().RestoreObject();
    UpdateInterfaces();
    GetScriptHost().LoadGlobals(GetGame());
    // The globals hold them now; the next save stores them afresh.
    GetGame()->ClearSavegameTable(eTableScriptVariables);

    m_Scene->SetReturnScroll(game.GetPoint(kFieldGameScrollPosition));
    if (shownScene.IsValid())
        m_Scene->RestoreScene(shownScene);
    if (objectTexts)
        ReattachObjectTexts();
    m_Scene->SetSceneFlag(!game.GetBool(kFieldGameScrolling) && m_Scene->GetSceneObject().GetBool(kFieldSceneEdgeScrolling));
    m_FollowedCharacter = FindCharacter(LinkOfTable(game, kFieldGameFollowedCharacter, eTableCharacters));

    TQuistralenObject language = LinkOfTable(game, kFieldGameCurrentLanguage, eTableLanguages);
    game.ClearLink(kFieldGameCurrentLanguage, false);
    if (language.IsValid())
        game.SetLink(kFieldGameCurrentLanguage, language, true);
    if (game.GetBool(kFieldGameShake))
        StartQuake(game.GetInt(kFieldGameShakeStrength), game.GetInt(kFieldGameShakeInterval));
    else
        StopQuake();
    ResendMousePosition();
}

bool TGameControl::SavegameExists(int slot)
{
    if (slot == -1) {
        TMSavegame* entry = m_Scene->GetSavegameSlot(false);
        return entry && entry->Exists();
    }
    if (slot == -2) {
        TMSavegame* entry = m_Scene->SavegameSlotAt(m_LastMousePosition);
        return entry && entry->Exists();
    }
    if (slot == -3)
        return AnySavegameExists();
    if (slot < -3)
        return false;
    return TMSavegame(true, slot, 0, 0).Exists();
}

void TGameControl::DeleteSavegame(int slot)
{
    if (slot == -1) {
        TMSavegame* entry = m_Scene->GetSavegameSlot(false);
        if (entry && entry->Delete())
            m_Scene->DeleteSelectedSavegameSlot();
        return;
    }
    TMSavegame(true, slot, 0, 0).Delete();
}
