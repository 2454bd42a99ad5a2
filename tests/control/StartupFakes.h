/*
 * Stands in for the services and the window that start-up drives, and writes the calls it gets as
 * short texts into one shared list. Because both fakes append to the same TCalls, a test can
 * compare the order of steps across them with a single list. Public fields set beforehand decide
 * what the fakes answer, such as a failing pre-load or an unknown desktop size. The list belongs
 * to the test and has to outlive both fakes.
 */
#pragma once
// Start-up's subsystems and window as recorders, so its steps are seen in order.

#include <functional>
#include <string>
#include <vector>

#include "control/GameWindow.h"
#include "control/StartupServices.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"
#include "RecordingControl.h"

using TCalls = std::vector<std::string>;

// The list is held by pointer, not by reference, so that a test can assign a fresh object over a
// used one and so reset its answers between cases.
class TRecordingServices : public TStartupServices {
public:
    explicit TRecordingServices(TCalls& calls) : m_Calls(&calls) {}

    void EnableDataOrderingAfterLoad() override { Add("ordering"); }
    TMainLoopControl* CreateGameControl() override
    {
        Add("create-control");
        // The control is a member, so DeleteGameControl below has nothing to free and just records
        // the call.
        return &control;
    }
    bool PreLoad(const std::string& inputFile, bool useLocalFolder) override
    {
        Add(Format("preload '%s' %d", inputFile.c_str(), useLocalFolder));
        // Logged inside the call, as a real pre-load would give its reason, so tests can see where
        // the line lands among start-up's own.
        if (!preLoadError.empty())
            LogError("%s", preLoadError.c_str());
        return preLoadResult;
    }
    TGameStartSettings GetGameStartSettings() override
    {
        Add("settings");
        return game;
    }
    void CreateGraphics(const TGraphicsOptions& o) override
    {
        // The options are kept for a test to look at, as the recorded text does not show them.
        graphics = o;
        Add("create-graphics");
    }
    void SetVolumes(int music, int sound, int speech) override { Add(Format("volumes %d %d %d", music, sound, speech)); }
    void SetSoundsDisabled(bool disabled) override { Add(Format("sounds-disabled %d", disabled)); }
    void SetVideosEnabled(bool enabled) override { Add(Format("videos-enabled %d", enabled)); }
    void InitScriptCommands(const std::string& dataFolder) override
    {
        scriptFolder = dataFolder;
        Add("scripts");
    }
    bool SetUpGraphics(const TSize& surface, const TSize& gameSize, TViewport& viewport) override
    {
        Add(Format("setup %dx%d %dx%d", surface.width, surface.height, gameSize.width, gameSize.height));
        // A width of 0, the default, leaves the caller's viewport as it came in.
        if (setUpViewport.width > 0)
            viewport = setUpViewport;
        return setUpResult;
    }
    bool InitGame(const std::string& language) override
    {
        Add(Format("init-game '%s'", language.c_str()));
        return initGameResult;
    }
    void WatchGameObject() override { Add("watch"); }
    void PlayVideo(const std::string& file, bool flag, int mode) override
    {
        Add(Format("video '%s' %d %d", file.c_str(), flag, mode));
        // Runs after the call is recorded, while start-up is still inside Init, so a test can act
        // in the middle of the start.
        if (duringVideo)
            duringVideo();
    }
    bool LoadGame(int slot) override
    {
        Add(Format("load-game %d", slot));
        return true;
    }
    void EnterCurrentScene() override { Add("enter-scene"); }
    void RunStartAction() override { Add("start-action"); }
    bool GetVolumes(int& music, int& sound, int& speech) override
    {
        Add("get-volumes");
        // The volumes are filled in even when the result says there is no sound object.
        music = volumes[0];
        sound = volumes[1];
        speech = volumes[2];
        return hasSound;
    }
    void DeleteGameControl() override { Add("delete-control"); }
    void ShutdownScriptSystem() override { Add("shutdown-scripts"); }
    void ShutdownDataModel() override { Add("shutdown-data"); }
    void DeleteGameData() override { Add("delete-game-data"); }
    void DeleteGraphics() override { Add("delete-graphics"); }
    void StopThreads() override { Add("stop-threads"); }

    TRecordingControl control;
    std::function<void()> duringVideo; // runs inside PlayVideo
    TGameStartSettings game;
    TGraphicsOptions graphics;
    std::string scriptFolder;
    bool preLoadResult = true;
    std::string preLoadError; // the reason the pre-load logs
    bool setUpResult = true;
    bool initGameResult = true;
    TViewport setUpViewport {0, 0, 0, 0};
    bool hasSound = false;
    int volumes[3] = {100, 100, 100};

private:
    void Add(const std::string& call) { m_Calls->push_back(call); }
    TCalls* m_Calls;
};

// Opens no real window; it remembers whether Open succeeded, which decides if Close has anything
// to record.
class TFakeWindow : public TGameWindow {
public:
    explicit TFakeWindow(TCalls& calls) : m_Calls(&calls) {}

    bool GetDesktopSize(TSize& size) override
    {
        size = desktop;
        // A width of 0, the default, means that the display size is unknown.
        return desktop.width > 0;
    }
    bool Open(const TSize& size, bool fullScreen, TSize& surfaceSize) override
    {
        m_Calls->push_back(Format("open %dx%d %s", size.width, size.height, fullScreen ? "full" : "window"));
        surfaceSize = size;
        // A failed Open leaves the window closed, so a later Close records nothing.
        m_Open = openResult;
        return openResult;
    }
    bool IsOpen() const override { return m_Open; }
    void Center() override { m_Calls->push_back("center"); }
    void HideCursor() override { m_Calls->push_back("hide-cursor"); }
    void SwapBuffers() override {}
    bool IsQuitPending() override { return quitPending; }
    void Close() override
    {
        // Closing a window that is not open leaves no trace, so "close-window" in a list proves
        // that one had been opened.
        if (m_Open)
            m_Calls->push_back("close-window");
        m_Open = false;
    }

    TSize desktop {0, 0};
    bool openResult = true;
    bool quitPending = false;

private:
    TCalls* m_Calls;
    bool m_Open = false;
};
