#include "TestGame.h"

#include <fstream>

#include "data/ComposedFile.h"
#include "data/GameFields.h"
#include "data/Passwords.h"
#include "data/Quistralen.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"

namespace {

TQuistralenObject Make(TQuistralenGame& game, int table, const TQuistralenObject& parent, int field,
    const std::string& name)
{
    TQuistralenObject object = game.CreateObject(table, parent, field);
    object.SetName(name);
    return object;
}

TQuistralenObject KeyAction(TQuistralenGame& game, const std::string& name, int code,
    std::initializer_list<std::pair<int, int>> parts)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject action = Make(game, eTableActions, root, kFieldGameKeyActions, name);
    action.SetInt(kFieldActionExecutionType, code, eChangeAndNotify);
    int index = 0;
    for (auto [partCode, value] : parts) {
        TQuistralenObject part =
            Make(game, eTableActionParts, action, kFieldActionParts, name + " part " + std::to_string(index++));
        part.SetInt(kFieldActionPartCode, partCode, eChangeAndNotify);
        part.SetInt(kFieldActionPartValue1, value, eChangeAndNotify);
    }
    return action;
}

void Script(TQuistralenGame& game, const std::string& name, int kind, const std::string& text)
{
    TQuistralenObject script = Make(game, eTableScripts, game.GetGameObject(), kFieldGameScripts, name);
    script.SetInt(kFieldScriptKind, kind, eChangeAndNotify);
    script.SetString(kFieldScriptSource, text, eChangeAndNotify);
}

} // namespace

void FillTestGame(TQuistralenGame& game)
{
    TQuistralenObject root = game.GetGameObject();
    root.SetPoint(kFieldGameResolution, TPoint(640, 480), eChangeAndNotify);
    root.SetString(kFieldGameDataFolder, "", eChangeAndNotify);

    TQuistralenObject hall = Make(game, eTableScenes, root, kFieldGameScenes, "Hall");
    TQuistralenObject options = Make(game, eTableScenes, root, kFieldGameScenes, "Options");
    options.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    root.SetLink(kFieldGameStartScene, hall, false);

    TQuistralenObject door = Make(game, eTableObjects, hall, kFieldSceneObjects, "Door");
    door.SetPoint(kFieldObjectWalkTo, TPoint(100, 400), eChangeAndNotify);
    door.SetInt(kFieldObjectDirection, -1, eChangeAndNotify);

    TQuistralenObject hero = Make(game, eTableCharacters, root, kFieldGameCharacters, "Hero");
    hero.SetLink(kFieldCharacterStartObject, door, false);
    Make(game, eTableCharacters, root, kFieldGameCharacters, "Cat");
    root.SetLink(kFieldGameStartCharacter, hero, false);

    game.GetGameObject().GetLink(kFieldGameCurrentLanguage).SetName("English");
    Make(game, eTableLanguages, root, kFieldGameLanguages, "Deutsch");

    TQuistralenObject arrow = Make(game, eTableCursors, root, kFieldGameCursors, "Arrow");
    TQuistralenObject verbs = Make(game, eTableInterfaces, root, kFieldGameInterfaces, "Verbs");
    TQuistralenObject walk = Make(game, eTableButtons, verbs, kFieldInterfaceButtons, "Walk");
    walk.SetLink(kFieldButtonCursor, arrow, false);
    Make(game, eTableButtons, verbs, kFieldInterfaceButtons, "Look");

    Make(game, eTableFonts, root, kFieldGameFonts, "Sans");

    // Space skips texts; Escape opens a menu; F1 skips texts through the switch part.
    KeyAction(game, "Skip", ' ', {{12, 0}, {107, 0}});
    KeyAction(game, "Menu", 27, {{153, 0}});
    KeyAction(game, "Help", 282, {{153, 1}});
    KeyAction(game, "Skip again", ' ', {});

    Script(game, "Setup", 1, "x = 1<br/>y = 2<br/>");
    Script(game, "Later", 0, "never()");
    Script(game, "More", 1, "z = 3");
}

bool WriteGameFile(TQuistralenGame& game, const std::string& path)
{
    TQuistralen::SetLoadSaveSwitch(true);
    return game.SaveProjectFile(TFileName(path));
}

bool WriteContainer(const std::string& projectFile, const std::string& containerFile, int fillerEntries)
{
    TComposedFile container;
    container.Create(-1, eComposedMain, true);
    for (int i = 0; i < fillerEntries; ++i) {
        std::string filler = containerFile + ".filler" + std::to_string(i) + ".txt";
        std::ofstream(filler) << "filler " << i;
        if (!container.AddFile(TFileName(filler), nullptr, eEntryCompressed, false))
            return false;
    }
    return container.AddFile(TFileName(projectFile), nullptr, eEntryCompressed | eEntryEnciphered, false) &&
        container.Write(TFileName(containerFile), GetMainContainerPassword());
}

TTestGameFiles WriteTestGame(const std::string& folder)
{
    TTestGameFiles files;
    TQuistralenGame game;
    FillTestGame(game);
    std::string project = folder + "game.qmd";
    std::string container = folder + "game.qul";
    if (WriteGameFile(game, project) && WriteContainer(project, container, 11)) {
        files.projectFile = project;
        files.containerFile = container;
    }
    return files;
}
