#include "DemoSavegames.h"

#include "DemoFont.h"
#include "DemoHarbour.h"
#include "DemoScript.h"
#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "runtime/ActionInterpreter.h"

namespace {

// Key codes of F5, F7 and F9 as key actions see them.
constexpr int kKeyF5 = 286;
constexpr int kKeyF7 = 288;
constexpr int kKeyF9 = 290;
constexpr int kQuickSlot = 1;
// The window, which the logbook fills.
constexpr int kLogbookWidth = 640;
constexpr int kLogbookHeight = 480;
// Execution type of an object's action: a left click, at once.
constexpr int kLeftClickAtOnce = 7;

// The logbook's buttons, below its savegame areas, each a picture with its label.
struct TLogbookButton {
    const char* label;
    const char* picture;
    TRect border;
    int code;
    int value1;
};
const TLogbookButton kButtons[] = {
    {"Previous", "logbook_previous.png", TRect(40, 370, 120, 40), eActionPartPageSavegames, 1},
    // Into the chosen area; the action ends before the save, so the savegame holds
    // nothing of it.
    {"Save", "logbook_save.png", TRect(180, 370, 120, 40), eActionPartLoadOrSaveGame, 0},
    {"Delete", "logbook_delete.png", TRect(320, 370, 120, 40), eActionPartDeleteSavegame, 0},
    {"Next", "logbook_next.png", TRect(460, 370, 120, 40), eActionPartPageSavegames, 0},
    // The chosen savegame; the game it holds replaces the logbook.
    {"Load", "logbook_load.png", TRect(180, 425, 120, 40), eActionPartLoadOrSaveGame, 1},
    {"Back", "logbook_back.png", TRect(320, 425, 120, 40), eActionPartShowCharacter, 1},
};

TQuistralenObject AddKeyAction(TQuistralenGame& game, const std::string& name, int key)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject action = DemoMake(game, eTableActions, root, kFieldGameKeyActions, name);
    action.SetInt(kFieldActionExecutionType, key, eChangeIfDifferent);
    return action;
}

void AddAutosaveKey(TQuistralenGame& game, const std::string& name, int key, bool load, int slot)
{
    TQuistralenObject action = AddKeyAction(game, name, key);
    if (!load) {
        DemoPart(game, action, name, eActionPartLoadOrSaveAutosave, 0, slot);
        return;
    }
    // A load before the first save does nothing rather than log that the file is missing.
    DemoPart(game, action, "IF the autosave exists", eActionPartIfSavegameExists, 3, slot);
    DemoPart(game, action, name, eActionPartLoadOrSaveAutosave, 1, slot);
    DemoPart(game, action, "END IF", eActionPartEndIf, 0);
}

void AddLogbookButtons(TQuistralenGame& game, const TQuistralenObject& logbook, const TDemoPicturePath& pathOf)
{
    const TQuistralenObject hero = game.GetGameObject().GetLink(kFieldGameStartCharacter);
    for (const TLogbookButton& button : kButtons) {
        TQuistralenObject object = DemoObject(game, logbook, button.label, pathOf(button.picture), button.border);
        TQuistralenObject action = DemoMake(game, eTableActions, object, kFieldObjectActions, button.label);
        action.SetInt(kFieldActionExecutionType, kLeftClickAtOnce, eChangeIfDifferent);
        TQuistralenObject part = DemoPart(game, action, button.label, button.code, button.value1);
        // "Back" shows the scene the hero is in, as the pause menu's does.
        if (button.code == eActionPartShowCharacter)
            part.SetLink(kFieldActionPartTarget, hero, false);
    }
}

// Once the welcome has counted the visit, an autosave that goes on after its part when
// loaded: the script after it then tells the visit the savegame holds. Savegames are not
// made while the scene changes, and actions go on running during its fade: the welcome
// first waits out the whole fade.
void AddLighthouseAutosave(TQuistralenGame& game, const TQuistralenObject& root)
{
    TQuistralenObject lighthouse, welcome;
    if (!root.FindLinkByName("Lighthouse", kFieldGameScenes, lighthouse) ||
        !lighthouse.FindLinkByName("Welcome", kFieldSceneActions, welcome))
        return;
    DemoPart(game, welcome, "Wait for the fade", eActionPartPause, 2 * root.GetInt(kFieldGameSceneFadeTime));
    TQuistralenObject before = DemoPart(game, welcome, "Mark the autosave", eActionPartRunPartScript, 0);
    before.SetString(kFieldActionPartString, DemoBeforeAutosaveScript(), eChangeIfDifferent);
    DemoPart(game, welcome, "Autosave", eActionPartLoadOrSaveAutosave, 0, kDemoLighthouseSlot, 1);
    TQuistralenObject after = DemoPart(game, welcome, "Tell a loaded visit", eActionPartRunPartScript, 0);
    after.SetString(kFieldActionPartString, DemoAfterAutosaveScript(), eChangeIfDifferent);
}

} // namespace

std::vector<std::string> DemoSavegamesPictureNames()
{
    std::vector<std::string> names;
    for (const TLogbookButton& button : kButtons)
        names.push_back(button.picture);
    return names;
}

void AddDemoSavegames(TQuistralenGame& game, const TQuistralenObject& font, const TDemoPicturePath& pathOf)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject logbook = DemoMake(game, eTableScenes, root, kFieldGameScenes, "Logbook");
    logbook.SetBool(kFieldSceneIsMenu, true, eChangeIfDifferent);
    logbook.SetSprite(kFieldSceneBackground, DemoSprite(pathOf("harbour.png"), TPoint(0, 0)), eChangeIfDifferent);
    // The harbour's picture is wider than the window: the logbook keeps its left part,
    // whatever the harbour's scroll, so that its buttons stand where they are drawn.
    logbook.SetRect(kFieldSceneScrollBounds, TRect(0, 0, kLogbookWidth, kLogbookHeight), eChangeIfDifferent);
    logbook.SetLink(kFieldSceneFont, font, false);
    // Three snapshots of 120 x 90 one above the other, each with its text below it: a
    // savegame's text is wider than its snapshot.
    logbook.SetRectList(kFieldSceneSavegameAreas,
        {TRect(260, 20, 120, 90), TRect(260, 135, 120, 90), TRect(260, 250, 120, 90)}, eChangeIfDifferent);
    logbook.SetInt(kFieldSceneSavegameScrollStep, 3, eChangeIfDifferent);
    // The pause menu's hand.
    TQuistralenObject hand;
    if (root.FindLinkByName("Menu hand", kFieldGameCursors, hand))
        logbook.SetLink(kFieldSceneCursor, hand, false);
    AddLogbookButtons(game, logbook, pathOf);
    TQuistralenObject open = AddKeyAction(game, "Logbook", kDemoLogbookKey);
    DemoPart(game, open, "Show scene", eActionPartShowScene, 1).SetLink(kFieldActionPartTarget, logbook, false);

    AddAutosaveKey(game, "Quick save", kKeyF5, false, kQuickSlot);
    AddAutosaveKey(game, "Quick load", kKeyF9, true, kQuickSlot);
    AddLighthouseAutosave(game, root);
    AddAutosaveKey(game, "Load the lighthouse visit", kKeyF7, true, kDemoLighthouseSlot);
}

std::vector<std::pair<std::string, TDemoPicture>> DrawDemoSavegamesPictures()
{
    std::vector<std::pair<std::string, TDemoPicture>> pictures;
    for (const TLogbookButton& button : kButtons) {
        const int width = button.border.width, height = button.border.height;
        TDemoPicture picture(width, height);
        picture.FillRect(0, 0, width, height, 0xf1faee);
        picture.FillRect(3, 3, width - 6, height - 6, 0xa8dadc);
        const int textWidth = DemoTextWidth(button.label);
        DrawDemoText(picture, (width - textWidth) / 2, (height - kDemoFontHeight) / 2, button.label, 0x1d3557);
        pictures.emplace_back(button.picture, std::move(picture));
    }
    return pictures;
}
