/*
 * Carries out the start-up and shutdown steps by passing them to the game control, the graphics
 * object and the script host. CreateGameControl has to come first, since the steps that go through
 * the control do nothing or report failure without one. PreLoad and InitGame share one reader,
 * which InitGame closes. The control, its game data and the graphics object are owned here through
 * raw pointers; each delete method clears its pointer, so it can be called again without harm.
 */
#include "control/GameServices.h"

#include "control/GameControl.h"
#include "control/GameParts.h"
#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenGame.h"
#include "graphics/GraphicsOGL.h"
#include "graphics/PictureLoadQueue.h"
#include "mmedialib/SoundInterface.h"
#include "platform/Log.h"
#include "platform/Memory.h"
#include "runtime/Savegame.h"
#include "script/ScriptHost.h"

TGameStartupServices::TGameStartupServices(TGameWindow& window, TGameParts& parts)
    : m_Window(window), m_Parts(parts)
{
}

// Deletes whatever an earlier shutdown call has left; for pointers already cleared these calls do
// nothing. The control goes before the game data it works on.
TGameStartupServices::~TGameStartupServices()
{
    DeleteGameControl();
    DeleteGameData();
    DeleteGraphics();
}

void TGameStartupServices::EnableDataOrderingAfterLoad() { TQuistralen::SetLoadSaveSwitch(true); }

// A repeated call replaces the earlier control and data. The new control supplies the game data,
// but this class deletes it, which lets the data stay alive after DeleteGameControl.
TMainLoopControl* TGameStartupServices::CreateGameControl()
{
    DeleteGameControl();
    DeleteGameData();
    m_Control = new THGameControl(m_Parts);
    m_GameData = m_Control->GetGame();
    return m_Control;
}

bool TGameStartupServices::PreLoad(const std::string& inputFile, bool useLocalFolder)
{
    return m_Control && m_Control->PreLoad(inputFile, m_Reader, useLocalFolder);
}

// Without a control the caller gets the default settings.
TGameStartSettings TGameStartupServices::GetGameStartSettings()
{
    TGameStartSettings settings;
    if (!m_Control)
        return settings;
    TQuistralenObject game = m_Control->GetGame()->GetGameObject();
    settings.dataFolderOuter = game.GetString(kFieldGameOuterDataFolder);
    settings.dataFolderName = game.GetString(kFieldGameDataFolder);
    const TPoint& size = game.GetPoint(kFieldGameResolution);
    settings.gameSize = {size.x, size.y};
    settings.longPressMilliseconds = game.GetInt(kFieldGameLongPressTime);
    settings.introVideo = game.GetPath(kFieldGameIntroVideo).GetFullPath();
    settings.introVideoFlag = game.GetBool(kFieldGamePlayIntro);
    settings.preloaderThreads = game.GetInt(kFieldGameGraphicsSetting731);
    settings.preloaderBufferKilobytes = game.GetInt(kFieldGameGraphicsSetting732);
    settings.pictureBufferKilobytes = game.GetInt(kFieldGameGraphicsSetting733);
    return settings;
}

void TGameStartupServices::CreateGraphics(const TGraphicsOptions& options)
{
    DeleteGraphics();
    TGameWindow* window = &m_Window;
    // The swap callback holds a plain pointer to the window, so the window must outlive the
    // graphics object.
    auto* graphics = new TGraphicsOGL([window] { window->SwapBuffers(); }, options.textureForWidescreen,
        options.textureCompression, options.textureCompressionQuality, options.pictureBufferKilobytes,
        options.preloaderThreads, options.preloaderBufferKilobytes);
    m_Graphics = graphics;
    SetGraphicsInterface(graphics);
    // The sprite cache, the loading queue and the pictures' pixel layout.
    InstallPictureServices(*graphics);
}

void TGameStartupServices::SetVolumes(int music, int sound, int speech)
{
    if (m_Control && m_Control->GetSoundInterface())
        m_Control->GetSoundInterface()->SetVolumes(music, sound, speech);
}

void TGameStartupServices::SetSoundsDisabled(bool disabled)
{
    if (m_Control && m_Control->GetSoundInterface())
        m_Control->GetSoundInterface()->SetDisabled(disabled);
}

void TGameStartupServices::SetVideosEnabled(bool enabled)
{
    if (m_Control)
        m_Control->SetVideosEnabled(enabled);
}

// The script host is handed the game data pointer itself, so this belongs after CreateGameControl,
// and the scripts have to be shut down before DeleteGameData.
void TGameStartupServices::InitScriptCommands(const std::string& dataFolder)
{
    GetScriptHost().Init(m_GameData, dataFolder);
}

// The viewport goes in as a wish and comes back as the rectangle left by Init. On failure it is
// unchanged.
bool TGameStartupServices::SetUpGraphics(const TSize& surfaceSize, const TSize& gameSize, TViewport& viewport)
{
    TGraphicsInterface* graphics = m_Graphics;
    if (!graphics)
        return false;
    TRect rect(viewport.x, viewport.y, viewport.width, viewport.height);
    if (!graphics->Init(surfaceSize.width, surfaceSize.height, gameSize.width, gameSize.height, rect))
        return false;
    viewport = {rect.x, rect.y, rect.width, rect.height};
    return true;
}

// The result is held back so that the reader is closed and memory returned after a failed load as
// well.
bool TGameStartupServices::InitGame(const std::string& language)
{
    bool ok = m_Control && m_Control->InitGame(m_Reader, language);
    m_Reader.Close();
    // The file's bytes and the load's scratch memory are free now; the pages go back
    // once, here, rather than during the load.
    ReturnFreeMemory();
    return ok;
}

void TGameStartupServices::WatchGameObject()
{
    if (m_Control)
        m_Control->WatchGameObject();
}

void TGameStartupServices::PlayVideo(const std::string& file, bool flag, int soundMode)
{
    if (m_Control)
        m_Control->PlayVideo(TFileName(file), flag, soundMode);
}

// On a failed load the new game is already started here, scene first and then its start action, so
// the caller must not start it again. Without a control, false means that nothing was started.
bool TGameStartupServices::LoadGame(int slot)
{
    if (!m_Control)
        return false;
    TMSavegame savegame(false, slot, -1, -1);
    if (m_Control->LoadGame(savegame))
        return true;
    // A savegame that does not load leaves the new game's state: it starts as new.
    LogWarning("Savegame %d could not be loaded. A new game starts.", slot);
    EnterCurrentScene();
    RunStartAction();
    return false;
}

void TGameStartupServices::EnterCurrentScene()
{
    if (m_Control)
        m_Control->EnterCurrentScene();
}

void TGameStartupServices::RunStartAction()
{
    if (m_Control)
        m_Control->RunStartAction();
}

// The three values are written only when the result is true.
bool TGameStartupServices::GetVolumes(int& music, int& sound, int& speech)
{
    TSoundInterface* object = m_Control ? m_Control->GetSoundInterface() : nullptr;
    if (!object)
        return false;
    music = object->GetMusicVolume();
    sound = object->GetSoundVolume();
    speech = object->GetSpeechVolume();
    return true;
}

void TGameStartupServices::DeleteGameControl()
{
    delete m_Control;
    m_Control = nullptr;
}

void TGameStartupServices::ShutdownScriptSystem() { GetScriptHost().Shutdown(); }

// The leading colons pick the global function; without them the method would call itself without
// end.
void TGameStartupServices::ShutdownDataModel() { ::ShutdownDataModel(); }

void TGameStartupServices::DeleteGameData()
{
    m_Reader.Close();
    delete m_GameData;
    m_GameData = nullptr;
}

// Must run before DeleteGameControl and DeleteGraphics, because the sound object is reached
// through the one and the picture queue through the other.
void TGameStartupServices::StopThreads()
{
    if (TSoundInterface* sound = m_Control ? m_Control->GetSoundInterface() : nullptr)
        sound->StopThreads();
    if (TPictureLoadQueue* queue = GetPictureLoadQueue(m_Graphics))
        queue->StopPreloaders();
}

void TGameStartupServices::DeleteGraphics()
{
    if (!m_Graphics)
        return;
    // The cache is emptied while the graphics object still exists and is still the installed
    // interface.
    m_Graphics->CacheClear();
    // Another graphics object installed in the meantime stays in place; only a pointer to the one
    // deleted here is taken back.
    if (GetGraphicsInterface() == m_Graphics)
        SetGraphicsInterface(nullptr);
    delete m_Graphics;
    m_Graphics = nullptr;
}
