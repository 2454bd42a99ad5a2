#pragma once
// Turns SDL2 events into the player's input: key presses and releases with classic key
// numbers and Unicode values, our own key repeat, the mouse position in game
// coordinates, and the one pending mouse event of a frame (with double click and long
// press). A plain object fed with events; time comes from the program clock, so tests
// run it without a window.

#include <SDL_events.h>

#include <cstdint>
#include <functional>

#include "control/MainLoopControl.h"
#include "platform/Stopwatch.h"

// The rectangle of the window that shows the game picture.
struct TViewport {
    int x = 0;
    int y = 0;
    int width = 640;
    int height = 480;
};

// What the translation needs to know of the window and the game; start-up fills the
// program-wide one and the game control changes the long-press time.
struct TInputSettings {
    TViewport viewport;
    int gameWidth = 640;
    int gameHeight = 480;
    int longPressMilliseconds = 600;
    int keyRepeatDelayMilliseconds = 500;
    int keyRepeatIntervalMilliseconds = 50;
};

TInputSettings& ProgramInputSettings();

// Moves the system pointer to a point of the window (scripts place the cursor). The
// running main loop installs the function; without one nothing moves.
void SetPointerWarp(std::function<void(int windowX, int windowY)> warp);
void WarpPointer(int windowX, int windowY);

class TInputTranslator {
public:
    using TWarpFunction = std::function<void(int windowX, int windowY)>;

    TInputTranslator(TMainLoopControl& control, const TInputSettings& settings, TWarpFunction warp = nullptr);

    // Handles one queued event.
    void HandleEvent(const SDL_Event& event);
    // Called when the queue is empty: a key press still waiting for its text goes out.
    void FlushPendingKey();
    // Sends a repeated key press when the held key's time has come.
    void GenerateKeyRepeat();
    // The input part of a frame: the move, the long press once it is reached, and the
    // pending mouse event unless the game control asks to drop it.
    void RunFrameInput();
    // The pointer's place read from the system rather than from a motion event: taken
    // like a move, but the pointer is not warped.
    void SetPointerPosition(int windowX, int windowY);

    bool IsApplicationActive() const { return m_ApplicationActive; }
    bool HasInputFocus() const { return m_InputFocus; }
    bool IsRunning() const { return m_Running; }
    int GetPendingMouseEvent() const { return m_PendingMouseEvent; }
    int GetMouseX() const { return m_MouseX; }
    int GetMouseY() const { return m_MouseY; }

private:
    struct TKeyPress {
        bool valid = false;
        int scancode = 0;
        int unicode = 0;
        int symbol = 0;
        int modifiers = 0;
    };

    void OnKeyPressed(const SDL_KeyboardEvent& key);
    void OnKeyReleased(const SDL_KeyboardEvent& key);
    void OnTextInput(const char* text);
    void DeliverKeyPress(const TKeyPress& press);
    void OnMouseMotion(int windowX, int windowY, bool warp = true);
    void OnMouseButtonDown(int button);
    void OnMouseButtonUp(int button);
    void OnWindowEvent(const SDL_WindowEvent& window);

    TMainLoopControl& m_Control;
    const TInputSettings& m_Settings;
    TWarpFunction m_Warp;

    bool m_ApplicationActive = true;
    bool m_InputFocus = true;
    bool m_Running = true;
    int m_MouseX = 0;
    int m_MouseY = 0;
    int m_PendingMouseEvent = 0;
    bool m_LongPressArmed = false;
    TStopwatch m_PressWatch;
    TStopwatch m_DoubleClickWatch;

    // A key press whose Unicode value may still come with a text event.
    TKeyPress m_WaitingForText;
    // The system repeats a held key with a key event and its text; both are dropped,
    // as our own repeat stands in for them.
    bool m_DropNextText = false;
    // The held key that repeats, and the time of its next repeat since the press.
    TKeyPress m_Repeat;
    TStopwatch m_RepeatWatch;
    int32_t m_NextRepeatAt = 0;
};
