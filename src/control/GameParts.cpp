/*
 * Builds the concrete objects behind the control classes and returns them as unique_ptr, so the
 * caller owns what it gets. Several are returned as a base type: the scene is a THScene, the sound
 * object a TSoundOpenAL, the video player a TSdlVideoPlayer. The methods are virtual, so a derived
 * class can replace single pieces and keep the rest.
 */
#include "control/GameParts.h"

#include "control/Console.h"
#include "control/CursorControl.h"
#include "control/LoadingControl.h"
#include "graphics/FontManager.h"
#include "mmedialib/SoundOpenAL.h"
#include "mmedialib/SteamSDK.h"
#include "mmedialib/SdlVideoPlayer.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/Dialog.h"
#include "runtime/Interface.h"
#include "runtime/Scene.h"

std::unique_ptr<TCursorControl> TGameParts::CreateCursorControl() { return std::make_unique<TCursorControl>(); }

std::unique_ptr<TLoadingControl> TGameParts::CreateLoadingControl()
{
    return std::make_unique<TLoadingControl>();
}

std::unique_ptr<TSoundInterface> TGameParts::CreateSoundObject() { return std::make_unique<TSoundOpenAL>(); }

std::unique_ptr<TFontManager> TGameParts::CreateFontManager() { return std::make_unique<TFontManager>(); }

std::unique_ptr<TSteamSDK> TGameParts::CreateStatsWrapper() { return std::make_unique<TSteamSDK>(); }

std::unique_ptr<TCommandState> TGameParts::CreateCommandState() { return std::make_unique<TCommandState>(); }

std::unique_ptr<TVideoPlayer> TGameParts::CreateVideoPlayer() { return std::make_unique<TSdlVideoPlayer>(); }

std::unique_ptr<TGScene> TGameParts::CreateScene() { return std::make_unique<THScene>(); }

std::unique_ptr<TGDialog> TGameParts::CreateDialog() { return std::make_unique<TGDialog>(); }

std::unique_ptr<TConsole> TGameParts::CreateConsole() { return std::make_unique<TConsole>(); }

std::unique_ptr<TGCharacter> TGameParts::CreateCharacter(const TQuistralenObject& character,
    const TQuistralenObject& scene)
{
    return std::make_unique<THCharacter>(character, scene);
}

std::unique_ptr<TGInterface> TGameParts::CreateInterface(const TQuistralenObject& interface)
{
    return std::make_unique<THInterface>(interface);
}

TGameParts& DefaultGameParts()
{
    // Built on the first call and shared by later ones. Callers get a reference to this one object
    // and must not delete it.
    static TGameParts parts;
    return parts;
}
