#pragma once
// The subsystems that start-up and shutdown call in their fixed order: the game control
// with the game loader, the drawing object, the sound object and the script side. Each
// operation is one step; the game's implementation (GameServices.h) fills them.

#include <string>

#include "control/InputTranslator.h"
#include "control/MainLoopControl.h"
#include "control/StartupSettings.h"

// The game's own settings that start-up reads right after the pre-load.
struct TGameStartSettings {
    std::string dataFolderOuter; // may be empty
    std::string dataFolderName;  // empty: the program folder is the data folder
    TSize gameSize {640, 480};
    int longPressMilliseconds = 600;
    std::string introVideo;
    bool introVideoFlag = false;
    // Picture-memory and preloader settings of the drawing object.
    int preloaderThreads = 3;
    int preloaderBufferKilobytes = 16384;
    int pictureBufferKilobytes = 40000;
};

// What the drawing object is built with.
struct TGraphicsOptions {
    bool textureForWidescreen = true;
    bool textureCompression = false;
    int textureCompressionQuality = eCompressionMedium;
    int pictureBufferKilobytes = 40000;
    int preloaderThreads = 3;
    int preloaderBufferKilobytes = 16384;
};

class TStartupServices {
public:
    virtual ~TStartupServices() = default;

    // Start-up, in the order it calls them.
    virtual void EnableDataOrderingAfterLoad() = 0;
    virtual TMainLoopControl* CreateGameControl() = 0;
    // Opens the game file; false when it cannot be loaded.
    virtual bool PreLoad(const std::string& inputFile, bool useLocalFolder) = 0;
    virtual TGameStartSettings GetGameStartSettings() = 0;
    virtual void CreateGraphics(const TGraphicsOptions& options) = 0;
    virtual void SetVolumes(int music, int sound, int speech) = 0;
    virtual void SetSoundsDisabled(bool disabled) = 0;
    virtual void SetVideosEnabled(bool enabled) = 0;
    virtual void InitScriptCommands(const std::string& dataFolder) = 0;
    // The drawing object's set-up once the window is open; may change the viewport.
    virtual bool SetUpGraphics(const TSize& surfaceSize, const TSize& gameSize, TViewport& viewport) = 0;
    // Builds the game data; false after logging why.
    virtual bool InitGame(const std::string& language) = 0;
    virtual void WatchGameObject() = 0;
    virtual void PlayVideo(const std::string& file, bool flag, int soundMode) = 0;
    virtual bool LoadGame(int slot) = 0;
    virtual void EnterCurrentScene() = 0;
    virtual void RunStartAction() = 0;

    // Shutdown, in the order it calls them.
    // The current volumes; false when there is no sound object.
    virtual bool GetVolumes(int& music, int& sound, int& speech) = 0;
    virtual void DeleteGameControl() = 0;
    virtual void ShutdownScriptSystem() = 0;
    virtual void ShutdownDataModel() = 0;
    virtual void DeleteGameData() = 0;
    // Clears the texture cache and deletes the drawing object.
    virtual void DeleteGraphics() = 0;

    // The end without the window system: the threads of the sound and the drawing
    // object stop, nothing else is touched.
    virtual void StopThreads() = 0;
};
