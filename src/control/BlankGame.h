/*
 * Both classes meet their interfaces with empty bodies or fixed answers, so the calls of a normal
 * start and end can be made without a game behind them. The services own the control and pass it
 * the window they were given. Both hold that window by reference, so it must outlive them.
 */
#pragma once
// What runs until a game can be loaded: a game control that paints black frames and
// start-up services that keep to the game's default settings.

#include "control/GameWindow.h"
#include "control/StartupServices.h"

class TBlankGameControl : public TMainLoopControl {
public:
    explicit TBlankGameControl(TGameWindow& window) : m_Window(window) {}

    void OnMouseDown(int x, int y, int button) override {}
    void OnMouseMove(int x, int y) override {}
    void OnMouseClick(int x, int y, int clickKind) override {}
    void OnMouseHold(int x, int y) override {}
    void OnKeyDown(int unicode, int keySymbol, int modifiers) override {}
    void Update() override {}
    void Paint(bool present) override;
    // This control never asks to quit, so the end of the program has to be triggered from
    // elsewhere.
    bool IsQuitRequested() override { return false; }
    bool TakeDiscardPendingMouseEvent() override { return false; }
    void SetSoundMuted(bool muted) override {}

private:
    TGameWindow& m_Window;
};

class TBlankStartupServices : public TStartupServices {
public:
    explicit TBlankStartupServices(TGameWindow& window) : m_Window(window) {}
    ~TBlankStartupServices() override;

    void EnableDataOrderingAfterLoad() override {}
    TMainLoopControl* CreateGameControl() override;
    bool PreLoad(const std::string& inputFile, bool useLocalFolder) override;
    // Each call builds a fresh set of default values; nothing from the input file enters it.
    TGameStartSettings GetGameStartSettings() override { return TGameStartSettings(); }
    void CreateGraphics(const TGraphicsOptions& options) override {}
    void SetVolumes(int music, int sound, int speech) override {}
    void SetSoundsDisabled(bool disabled) override {}
    void SetVideosEnabled(bool enabled) override {}
    void InitScriptCommands(const std::string& dataFolder) override {}
    // Works out the viewport alone and succeeds even for empty sizes, for which the viewport is
    // the game's size at 0, 0.
    bool SetUpGraphics(const TSize& surfaceSize, const TSize& gameSize, TViewport& viewport) override;
    bool InitGame(const std::string& language) override { return true; }
    void WatchGameObject() override {}
    void PlayVideo(const std::string& file, bool flag, int soundMode) override {}
    bool LoadGame(int slot) override { return true; }
    void EnterCurrentScene() override {}
    void RunStartAction() override {}

    // False tells the caller that the three references were not filled.
    bool GetVolumes(int& music, int& sound, int& speech) override { return false; }
    void DeleteGameControl() override;
    void ShutdownScriptSystem() override {}
    void ShutdownDataModel() override {}
    void DeleteGameData() override {}
    void DeleteGraphics() override {}

private:
    TGameWindow& m_Window;
    // Owned, and null while no control exists; both CreateGameControl and the destructor go
    // through DeleteGameControl to release it.
    TBlankGameControl* m_Control = nullptr;
};

// The centred rectangle of the game's aspect within the surface.
TViewport LetterboxViewport(const TSize& surfaceSize, const TSize& gameSize);
