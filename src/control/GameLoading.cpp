// Loading a game into the game control: the game file and its containers before the
// window opens, then the whole project and the runtime built from it.

#include <string>

#include "control/Console.h"
#include "control/CursorControl.h"
#include "control/GameControl.h"
#include "control/GameParts.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/Passwords.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "data/Table.h"
#include "data/TextViews.h"
#include "data/XmlFileReader.h"
#include "graphics/FontManager.h"
#include "graphics/GraphicsInterface.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"
#include "platform/UserFolders.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/Character.h"
#include "runtime/Interface.h"
#include "runtime/Savegame.h"
#include "runtime/Scene.h"
#include "script/ScriptHost.h"

namespace {

// Action-part codes that make a key work while input is blocked: skipping a text, and
// the command that does so when its first value is 1.
constexpr int kPartSkipText = 107;
constexpr int kPartSkipTextSwitch = 153;
constexpr int kDefinitionScript = 1;
// A start object without a direction faces down.
constexpr int kDefaultDirection = 270;

TQuistralenObjectList TableObjects(const TQuistralenGame& game, int tableIndex)
{
    TQuistralenObjectList list;
    game.GetObjects(tableIndex, list, false);
    return list;
}

// A container base path from the game is relative to the game file's folder, like
// every plain game file.
TComposedContainerList ContainerList(const TQuistralenObject& game, int countField, int pathField)
{
    TComposedContainerList list;
    list.count = game.GetInt(countField);
    list.path = TComposedFileManager::ResolveGamePath(game.GetPath(pathField));
    return list;
}

} // namespace

// An absolute name is only normalized. A relative one is tried in the working folder first:
// "game.qul" with folders /work and /app gives /work/game.qul if it is found there, otherwise
// /app/game.qul. That second path is returned without looking for it, so a file missing in both
// places shows up only when the caller opens it.
TFileName ResolveGameFile(const std::string& name, const std::string& workingFolder,
    const std::string& executableFolder)
{
    TFileName file(name);
    if (file.IsAbsolute()) {
        file.Normalize();
        return file;
    }
    TFileName inWorkingFolder(name);
    inWorkingFolder.MakeAbsolute(workingFolder);
    if (!FindFileNoCase(inWorkingFolder.GetFullPath()).empty() || executableFolder.empty())
        return inWorkingFolder;
    TFileName besideExecutable(name);
    besideExecutable.MakeAbsolute(executableFolder);
    return besideExecutable;
}

// Runs before InitGame, which relies on the game file and game object set up here. The order
// matters: the containers are reset, the main file is opened if the extension calls for it, the
// version is read from the project, and only then can the game object's fields name the savegame
// folder and the other containers. On false InitComposedFiles has not run, though the game file
// and folder may already have changed.
bool TGameControl::PreLoad(const std::string& fileName, TXMLFileReader& reader, bool useLocalFolder)
{
    if (fileName.empty())
        return false;
    m_GameFile = ResolveGameFile(fileName, GetCurrentFolder(), GetExecutableFolder());

    // Nothing of an earlier game's containers may answer for this one.
    TComposedFileManager::Reset();
    TComposedFileManager::SetGameFolder(m_GameFile.GetPath());
    TFileName projectFile = m_GameFile;
    const std::string& extension = m_GameFile.GetExt();
    if (EqualsNoCase(extension, "qul") || EqualsNoCase(extension, "exe")) {
        if (!TComposedFileManager::OpenMainFile(m_GameFile, GetMainContainerPassword()))
            return false;
        // The project is the container's last entry.
        int count = TComposedFileManager::GetMainFile().GetEntryCount();
        // Entries count from 0, so a container with 5 entries gives index 4. An empty one gives 0,
        // which keeps the index from becoming -1.
        projectFile = MakeComposedEntryName(m_GameFile, eComposedMain, -1, count > 0 ? count - 1 : 0);
    }

    if (!GetGame()->ReadVersion(projectFile, reader))
        return false;
    if (GetGameObject().IsValid()) {
        ChooseSavegameFolder(useLocalFolder);
        ReadLoadingScreen();
    } else {
        SetLoadingScreen(TLoadingScreenInfo());
    }
    InitComposedFiles();
    return true;
}

void TGameControl::ChooseSavegameFolder(bool useLocalFolder)
{
    m_UseLocalFolder = useLocalFolder;
    TQuistralenObject game = GetGameObject();
    const std::string& outer = game.GetString(kFieldGameOuterDataFolder);
    const std::string& own = game.GetString(kFieldGameDataFolder);
    std::string base = GetUserDataFolder();
    // The same folder as start-up's data folder; names that would leave the user's
    // folder keep savegames beside the game, as start-up keeps the data in the program
    // folder.
    std::string subfolder = GameDataSubfolder(outer, own);
    // The parts are joined as they are, so the base and the subfolder have to bring their own
    // separators. If either is empty, the folder is derived from the game file instead.
    if (!subfolder.empty() && !base.empty())
        TMSavegame::SetFolder(base + subfolder + "Savegames");
    else
        TMSavegame::SetFolderFromGameFile(m_GameFile);
    TMSavegame::SetUseLocalFolder(useLocalFolder);
    // One player runs per user: a replacement file still there was left by a crash.
    RemoveStaleSavegameFiles();
}

const std::string& TGameControl::GetSavegameFolder() const { return TMSavegame::GetFolderName(); }

void TGameControl::ReadLoadingScreen()
{
    TLoadingScreenInfo info;
    TQuistralenObjectList loadings = TableObjects(*GetGame(), eTableLoadings);
    if (!loadings.empty()) {
        const TQuistralenObject& loading = loadings.Front();
        info.background = loading.GetSprite(kFieldLoadingPicture1);
        info.bar = loading.GetSprite(kFieldLoadingPicture2);
        info.barGrows = !loading.GetBool(kFieldLoadingSwitch);
        info.sound = loading.GetPath(kFieldLoadingFile);
        info.barPosition = info.bar.GetPosition();
    }
    SetLoadingScreen(info);
}

void TGameControl::InitComposedFiles()
{
    TQuistralenObject game = GetGameObject();
    // The five lists have the same type, so the compiler would not notice two of them swapped:
    // their order must match the parameters of Init.
    TComposedFileManager::Init(GetMainContainerPassword(),
        ContainerList(game, kFieldGameContainerCountO, kFieldGameContainerPathO),
        ContainerList(game, kFieldGameContainerCountS, kFieldGameContainerPathS),
        ContainerList(game, kFieldGameContainerCountC, kFieldGameContainerPathC),
        ContainerList(game, kFieldGameContainerCountI, kFieldGameContainerPathI),
        ContainerList(game, kFieldGameVideoCount, kFieldGameVideoPath));
}

// Follows PreLoad. The texture settings and the resolution are applied before the project is
// loaded, so the loading control already has its size while LoadProject runs. Language, cursors
// and scroll speed are read afterwards, from the loaded project. On false the loading control is
// still there, since only the successful end deletes it here.
bool TGameControl::InitGame(TProjectFileReader& reader, const std::string& language)
{
    // Part names and part functions exist before the definition scripts or the start
    // action can run an action.
    InitActionInterpreter();
    TQuistralenObject game = GetGameObject();
    TGraphicsInterface* graphics = GetGraphicsInterface();
    if (graphics) {
        graphics->SetTextureFilter(game.GetInt(kFieldGameMinFilter) != 0, game.GetInt(kFieldGameMagFilter) != 0);
        graphics->PreallocateTextures(game.GetInt(kFieldGamePreallocatedTextures1),
            game.GetInt(kFieldGamePreallocatedTextures2));
    }

    const TPoint& size = game.GetPoint(kFieldGameResolution);
    SetGameSize(size.x, size.y);
    Reset(size.x, size.y);
    if (GetLoadingControl())
        GetLoadingControl()->Reset(size.x, size.y);
    ResizeLoadingControl();

    if (!GetGame()->LoadProject(reader, false, this)) {
        LogError("Error loading game data from file '%s'", m_GameFile.GetFullPath().c_str());
        return false;
    }
    // The game object now holds the whole project's values.
    game = GetGameObject();
    if (graphics)
        graphics->SetCacheSize(game.GetInt(kFieldGameSpriteCacheSize));

    ChooseLanguage(language);
    AddCursors();
    // Stored in thousandths: 1000 gives 1.0, 250 gives 0.25.
    SetScrollSpeed(float(game.GetInt(kFieldGameScrollSpeed)) / 1000.0f);

    if (!BuildGame()) {
        LogError("Failed to initialize game.");
        return false;
    }
    SetActiveControl(m_Scene.get());
    if (GetLoadingControl())
        GetLoadingControl()->EndLoading(GetSoundInterface());
    DeleteLoadingControl();
    return true;
}

// An empty name stands for the game's current language. A name that matches nothing goes to the
// first language of the table, not to the game's current one. With no languages at all, the
// current language of TTText is left as it was.
void TGameControl::ChooseLanguage(const std::string& language)
{
    std::string name = language;
    if (name.empty())
        name = GetGameObject().GetLink(kFieldGameCurrentLanguage).GetName();
    TQuistralenObjectList languages = TableObjects(*GetGame(), eTableLanguages);
    for (const TQuistralenObject& candidate : languages) {
        if (candidate.GetName() == name) {
            TTText::SetCurrentLanguage(candidate);
            return;
        }
    }
    if (!languages.empty())
        TTText::SetCurrentLanguage(languages.Front());
}

// Cursors are added before the buttons are walked, so that a command is attached to a cursor
// already added. Both are passed by the object number of their key, and a button without a valid
// cursor link is left out.
void TGameControl::AddCursors()
{
    TCursorControl* cursors = GetCursorControl();
    for (const TQuistralenObject& cursor : TableObjects(*GetGame(), eTableCursors))
        cursors->AddCursor(cursor);
    for (const TQuistralenObject& button : TableObjects(*GetGame(), eTableButtons)) {
        TQuistralenObject cursor = button.GetLink(kFieldButtonCursor);
        if (cursor.IsValid())
            cursors->AddCursorCommand(cursor.GetKey().objectId, button.GetKey().objectId);
    }
}

// Characters come first because the interface steps go through them: RebuildCharacterInterfaces
// visits each one, while UpdateInterfaces, ArrangeInterfaces and SyncDefaultCommand ask the
// current one. Fonts are loaded before the console takes their count, and the definition scripts
// run once characters, interfaces and key bindings exist. The only failure passed on is that of
// CreateCharacters.
bool TGameControl::BuildGame()
{
    TQuistralenObject game = GetGameObject();
    TQuistralenObject startScene = game.GetLink(kFieldGameStartScene);
    m_Scene->SetSceneObject(startScene);
    game.SetLink(kFieldGameShownScene, startScene, true);

    game.SetBool(kFieldGameFollowCharacter, true, eChangeQuietlyIfDifferent);
    game.SetBool(kFieldGameScrolling, false, eChangeQuietlyIfDifferent);
    game.SetPoint(kFieldGameScrollPosition, TPoint(0, 0), eChangeQuietlyIfDifferent);
    game.SetInt(kFieldGameHorizontalFollowState, 0, eChangeQuietlyIfDifferent);
    game.SetInt(kFieldGameVerticalFollowState, 0, eChangeQuietlyIfDifferent);

    SetActiveControl(m_Scene.get());
    m_CurrentCharacter = nullptr;
    m_LastMousePosition = TWindowPoint(-1, -1);

    BuildAllActionAreas(game);
    if (!CreateCharacters())
        return false;
    CreateInterfaces();
    RebuildCharacterInterfaces();
    UpdateInterfaces();
    // Laid out before anything is painted, so that no frame shows them out of place.
    ArrangeInterfaces(false, nullptr);
    SyncDefaultCommand();
    LoadFonts();
    BuildKeyBindings();
    RunDefinitionScripts();
    TFontManager* fonts = GetFontManager();
    m_Console->SetGame(GetGame(), fonts ? fonts->GetFontCount() : 0);
    m_Console->SetFontManager(fonts);
    m_Console->SetMargins();
    return true;
}

// Places each character at the walk-to point of its start object, in the scene that is that
// object's parent. Returns false when the table is empty or when the game's start character is not
// among those built, so after true m_CurrentCharacter is not null.
bool TGameControl::CreateCharacters()
{
    TQuistralenObjectList characters = TableObjects(*GetGame(), eTableCharacters);
    if (characters.empty()) {
        LogError("There must be at least one character for a valid game.");
        return false;
    }
    for (const TQuistralenObject& character : characters) {
        TQuistralenObject start = character.GetLink(kFieldCharacterStartObject);
        TQuistralenObject scene = start.GetParent();
        std::unique_ptr<TGCharacter> runtime = GetParts().CreateCharacter(character, scene);
        if (!runtime)
            continue;
        runtime->ReloadOutfit();
        int direction = start.GetInt(kFieldObjectDirection);
        // A direction of -1 counts as not set and becomes 270; other values, 0 included, are
        // passed on unchanged.
        runtime->PlaceOnScene(scene, start.GetPoint(kFieldObjectWalkTo),
            direction == -1 ? kDefaultDirection : direction);
        m_Characters.push_back(std::move(runtime));
    }

    TQuistralenObject game = GetGameObject();
    TGCharacter* current = FindCharacter(game.GetLink(kFieldGameStartCharacter));
    if (!current) {
        LogError("An active character must be defined for a valid game.");
        return false;
    }
    // These are plain pointers: m_Characters owns the characters, so they hold only as long as the
    // character stays in that list.
    m_CurrentCharacter = current;
    m_FollowedCharacter = current;
    const TQuistralenObject& data = current->GetDataObject();
    game.SetLink(kFieldGameCurrentCharacter, data, false);
    game.SetLink(kFieldGameFollowedCharacter, data, false);
    game.SetLink(kFieldGameSelectedCommand, data.GetLink(kFieldCharacterCurrentCommand), false);

    // ArrangeInterfaces hands the character's items to its interfaces when this differs from the
    // current character. Setting it equal here makes the first layout in BuildGame skip that step,
    // which then waits for a change of character.
    m_InterfaceOwner = current;
    ResendMousePosition();
    return true;
}

void TGameControl::CreateInterfaces()
{
    TQuistralenObjectList interfaces;
    GetGameObject().GetLinksSorted(kFieldGameInterfaces, interfaces);
    for (const TQuistralenObject& interface : interfaces) {
        // The list holds plain pointers, so release() gives up ownership here and this function no
        // longer deletes the interface. A null from the factory is skipped and never enters the
        // list.
        if (std::unique_ptr<TGInterface> runtime = GetParts().CreateInterface(interface))
            AllInterfaces().push_back(runtime.release());
    }
}

void TGameControl::RebuildCharacterInterfaces()
{
    for (const auto& character : m_Characters)
        character->RebuildInventoryInterfaces();
}

// The first interface of the current character with a valid current command decides, and later
// ones are not asked. If the character already has that command, only the game's selected command
// is set; otherwise the command goes to the character's link and the game's link is not touched
// here.
void TGameControl::SyncDefaultCommand()
{
    if (!m_CurrentCharacter)
        return;
    for (TGInterface* interface : m_CurrentCharacter->GetInventoryInterfaces()) {
        TQuistralenObject command = interface->GetDataObject().GetLink(kFieldInterfaceCurrentCommand);
        if (command.IsInvalid())
            continue;
        TQuistralenObject character = m_CurrentCharacter->GetDataObject();
        if (character.GetLink(kFieldCharacterCurrentCommand) == command)
            GetGameObject().SetLink(kFieldGameSelectedCommand, command, true);
        else
            character.SetLink(kFieldCharacterCurrentCommand, command, true);
        return;
    }
}

void TGameControl::LoadFonts() { GetFontManager()->LoadFonts(TableObjects(*GetGame(), eTableFonts)); }

// Clearing first lets the list be rebuilt without doubled entries. Each key action gets a binding,
// even one without parts, with its execution type as the code. One matching part is enough to set
// the flag: code 107 does so with whatever value, code 153 only when its first value is 1.
void TGameControl::BuildKeyBindings()
{
    m_KeyBindings.clear();
    TQuistralenObjectList actions;
    GetGameObject().GetLinksSorted(kFieldGameKeyActions, actions);
    for (const TQuistralenObject& action : actions) {
        TKeyBinding binding;
        binding.code = action.GetInt(kFieldActionExecutionType);
        binding.action = action;
        TQuistralenObjectList parts;
        action.GetLinks(kFieldActionParts, 0, parts);
        for (const TQuistralenObject& part : parts) {
            int code = part.GetInt(kFieldActionPartCode);
            if (code == kPartSkipText || (code == kPartSkipTextSwitch && part.GetInt(kFieldActionPartValue1) == 1)) {
                binding.worksWhileBlocked = true;
                break;
            }
        }
        m_KeyBindings.push_back(binding);
    }
}

void TGameControl::RunDefinitionScripts()
{
    TQuistralenObjectList scripts;
    GetGameObject().GetLinksSorted(kFieldGameScripts, scripts);
    // Scripts of another kind are skipped; the rest run one after another in the sorted order of
    // the game's links.
    for (const TQuistralenObject& script : scripts) {
        if (script.GetInt(kFieldScriptKind) != kDefinitionScript)
            continue;
        GetScriptHost().RunString(ScriptTextWithLineFeeds(script.GetString(kFieldScriptSource)));
    }
}
