#pragma once
// Makes the pieces the master control and the game control own: the cursor and loading
// controls, the sound object, the font manager, the stats wrapper, the command state,
// the scene view, the dialog panel, the console, and the characters, interfaces and
// video players they build later. The default parts are the player's own; tests hand
// in parts that record what the controls do with them.

#include <memory>

class TCommandState;
class TConsole;
class TCursorControl;
class TFontManager;
class TGCharacter;
class TGDialog;
class TGInterface;
class TGScene;
class TLoadingControl;
class TQuistralenObject;
class TSoundInterface;
class TSteamSDK;
class TVideoPlayer;

class TGameParts {
public:
    virtual ~TGameParts() = default;

    virtual std::unique_ptr<TCursorControl> CreateCursorControl();
    virtual std::unique_ptr<TLoadingControl> CreateLoadingControl();
    virtual std::unique_ptr<TSoundInterface> CreateSoundObject();
    virtual std::unique_ptr<TFontManager> CreateFontManager();
    virtual std::unique_ptr<TSteamSDK> CreateStatsWrapper();
    virtual std::unique_ptr<TCommandState> CreateCommandState();
    virtual std::unique_ptr<TVideoPlayer> CreateVideoPlayer();
    virtual std::unique_ptr<TGScene> CreateScene();
    virtual std::unique_ptr<TGDialog> CreateDialog();
    virtual std::unique_ptr<TConsole> CreateConsole();
    // A character of the project on its start scene (empty when it has none).
    virtual std::unique_ptr<TGCharacter> CreateCharacter(const TQuistralenObject& character,
        const TQuistralenObject& scene);
    virtual std::unique_ptr<TGInterface> CreateInterface(const TQuistralenObject& interface);
};

// The player's own parts; lives as long as the program.
TGameParts& DefaultGameParts();
