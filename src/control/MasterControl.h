#pragma once
// The top of the screen: receives the numbered messages of loading, transitions and the
// video player, owns the cursor control, the loading control, the sound object, the
// font manager and the stats wrapper, keeps the interface lists, the mouse, quit,
// screen-shake and edge-scroll state, and paints each frame. Abstract: the game control
// fills in the game's own operations.

#include <memory>
#include <string>
#include <vector>

#include "control/LoadingControl.h"
#include "control/MainLoopControl.h"
#include "platform/SignalSlot.h"
#include "data/Geometry.h"
#include "data/QuistralenObject.h"
#include "platform/Stopwatch.h"
#include "runtime/PaintControl.h"

class TCommandState;
class TCursorControl;
class TFontManager;
class TGameParts;
class TGInterface;
class TQuistralenGame;
class TSoundInterface;
class TSteamSDK;

class TMasterControl : public TMainLoopControl, public TSignalSlot, public TPaintControl {
public:
    // Makes, in this order, the cursor control, the loading control, the sound object,
    // the font manager and the stats wrapper from the parts (which must outlive it).
    explicit TMasterControl(TGameParts& parts);
    ~TMasterControl() override;

    // 256 draws one loading frame, 4113 runs an update, 8193 paints the interfaces and
    // 8194 paints a frame without presenting it; other ids are ignored.
    void HandleMessage(const TSignalMessage& message, TSignalReply& reply) override;

    // What the game control fills in.
    void Update() override = 0;
    // True when a dialog is shown.
    virtual bool PaintDialog() = 0;
    // True when an active (blocking) text is shown.
    virtual bool PaintTexts() = 0;
    virtual void PaintConsole() = 0;

    // One frame: shake, the active control, the interfaces, texts, dialog, overlays
    // with the action text, the console and the cursor. present begins and ends the
    // frame on the drawing object.
    void Paint(bool present) override;
    // The paint part of the master control draws nothing of its own.
    void Paint() override {}
    // The shown interfaces, last to first, unless interfaces are hidden.
    void PaintInterfaces();

    // The script's mouse handler first (when it asked for this kind), then the game.
    void DispatchMouseEvent(int event, int x, int y) override;
    bool IsQuitRequested() override { return m_QuitRequested; }
    bool TakeDiscardPendingMouseEvent() override;
    // True once after a video played: its own event loop took the pointer's motion.
    bool TakePointerStale() override;
    void SetSoundMuted(bool muted) override;

    TQuistralenGame* GetGame() const { return m_Game; }
    TCommandState& GetCommandState() const { return *m_CommandState; }
    TPaintControl* GetActiveControl() const { return m_ActiveControl; }
    TCursorControl* GetCursorControl() const { return m_CursorControl.get(); }
    TLoadingControl* GetLoadingControl() const { return m_LoadingControl.get(); }
    TSoundInterface* GetSoundInterface() const { return m_Sound.get(); }
    TFontManager* GetFontManager() const { return m_FontManager.get(); }
    TSteamSDK* GetSteamSDK() const { return m_SteamSDK.get(); }
    void GetGameSize(int& width, int& height) const;
    void GetMousePosition(int& x, int& y) const;
    bool IsMouseInScrollZone() const { return m_MouseInScrollZone; }
    std::vector<TGInterface*> GetAllInterfaces() const { return m_AllInterfaces; }
    std::vector<TGInterface*> GetActiveInterfaces() const { return m_ShownInterfaces; }
    float GetScrollSpeed() const { return m_ScrollSpeed; }

    void RequestQuit() { m_QuitRequested = true; }
    // The pending mouse event of this frame is dropped (a scene changed under it).
    void DiscardPendingMouseEvent() { m_DiscardPendingMouseEvent = true; }
    void SetVideosEnabled(bool enabled) { m_VideosEnabled = enabled; }
    bool AreVideosEnabled() const { return m_VideosEnabled; }
    void SetMouseEventHandler(const std::string& function, const std::vector<int>& events);
    void SetActionTextHook(const std::string& function) { m_ActionTextHook = function; }
    void SetLoadingScreen(const TLoadingScreenInfo& info) { m_LoadingScreen = info; }
    const TLoadingScreenInfo& GetLoadingScreen() const { return m_LoadingScreen; }
    // Gives the loading control the loading screen at the game size and the sound.
    void ResizeLoadingControl();

    // Shakes the picture by up to amplitude pixels, with new offsets every interval ms.
    void StartQuake(int amplitude, int intervalMilliseconds);
    void StopQuake() { m_Shaking = false; }
    bool IsShaking() const { return m_Shaking; }
    const TPoint& GetShakeOffset() const { return m_ShakeOffset; }

    // Once a frame: scrolls a scrollable active control while the mouse is at an edge.
    void ScrollAtScreenEdges();
    // The pixels a scroll moves after the milliseconds since its last step (one after a
    // long pause, so the view never jumps).
    double ScrollStep(int32_t elapsed) const;

    // Plays a video (sound mode 2 stops all sounds, 1 pauses and resumes them, 0 pauses
    // them); false when videos are off, the name is empty or it could not be played.
    bool PlayVideo(const TFileName& file, bool flag, int soundMode);

protected:
    TGameParts& GetParts() const { return m_Parts; }
    void SetGame(TQuistralenGame* game) { m_Game = game; }
    void SetGameSize(int width, int height) { m_GameSize = {width, height}; }
    void SetActiveControl(TPaintControl* control) { m_ActiveControl = control; }
    void SetScrollSpeed(float pixelsPerMillisecond) { m_ScrollSpeed = pixelsPerMillisecond; }
    void DeleteLoadingControl();
    std::vector<TGInterface*>& AllInterfaces() { return m_AllInterfaces; }
    std::vector<TGInterface*>& ShownInterfaces() { return m_ShownInterfaces; }
    // The game object, or an empty handle before a game exists.
    TQuistralenObject GetGameObject() const;

private:
    void PickShakeOffset();
    void PaintOverlays(int mode);

    TGameParts& m_Parts;
    TQuistralenGame* m_Game = nullptr;
    std::unique_ptr<TCommandState> m_CommandState;
    TPaintSize m_GameSize;
    std::string m_MouseEventHandler;
    std::vector<int> m_MouseEventKinds;
    std::string m_ActionTextHook;
    TPaintControl* m_ActiveControl = nullptr;
    std::vector<TGInterface*> m_AllInterfaces;
    std::vector<TGInterface*> m_ShownInterfaces;
    std::unique_ptr<TCursorControl> m_CursorControl;
    std::unique_ptr<TLoadingControl> m_LoadingControl;
    std::unique_ptr<TSoundInterface> m_Sound;
    std::unique_ptr<TFontManager> m_FontManager;
    std::unique_ptr<TSteamSDK> m_SteamSDK;
    TLoadingScreenInfo m_LoadingScreen;
    float m_ScrollSpeed = 0.0f;
    bool m_QuitRequested = false;
    bool m_DiscardPendingMouseEvent = false;
    bool m_PointerStale = false;
    TPoint m_MousePosition;
    bool m_MouseInScrollZone = true;
    bool m_Shaking = false;
    int m_ShakeAmplitude = 0;
    int m_ShakeInterval = 1;
    TPoint m_ShakeOffset;
    TStopwatch m_ShakeStopwatch;
    bool m_VideosEnabled = true;
    bool m_EdgeScrollStarted = false;
    TStopwatch m_EdgeScrollStopwatch;
};
