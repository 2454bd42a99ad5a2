/*
 * Key and mouse events are taken in as they come, but they leave by two routes. Key presses and
 * releases go to the main loop control while events are handled, a press being held back until its
 * text arrives or the next event shows there is none. Mouse events only update the position and
 * one pending slot, which RunFrameInput hands out once a frame, so a later click or notch replaces
 * an earlier one not yet dispatched. Key repeat and long press run on stopwatches and need their
 * per-frame calls even when no event arrives.
 */
#include "control/InputTranslator.h"

#include "control/KeyTranslation.h"
#include "platform/Utf8.h"

namespace {

// The key handlers take 16-bit Unicode values; characters beyond that have none.
int Unicode16(uint32_t cp) { return cp <= 0xFFFF ? static_cast<int>(cp) : 0; }

} // namespace

// Callers share one object by reference, built on the first call. The translator keeps such a
// reference too, so a changed value counts from the next event or frame.
TInputSettings& ProgramInputSettings()
{
    static TInputSettings settings;
    return settings;
}

namespace {

std::function<void(int, int)>& PointerWarp()
{
    static std::function<void(int, int)> warp;
    return warp;
}

} // namespace

void SetPointerWarp(std::function<void(int windowX, int windowY)> warp) { PointerWarp() = std::move(warp); }

void WarpPointer(int windowX, int windowY)
{
    // Calling an empty std::function throws, hence the test.
    if (PointerWarp())
        PointerWarp()(windowX, windowY);
}

// Control and settings are kept as references and must outlive the translator; the warp function
// is owned and may be empty.
TInputTranslator::TInputTranslator(TMainLoopControl& control, const TInputSettings& settings, TWarpFunction warp)
    : m_Control(control), m_Settings(settings), m_Warp(std::move(warp))
{
}

void TInputTranslator::HandleEvent(const SDL_Event& event)
{
    // Text is handled before the flush below, which would otherwise send the waiting press without
    // its character and forget that a repeat's text is to be dropped.
    if (event.type == SDL_TEXTINPUT) {
        OnTextInput(event.text.text);
        return;
    }
    // Text belongs to the key event right before it; anything else closes that pairing.
    FlushPendingKey();
    switch (event.type) {
    case SDL_KEYDOWN:
        OnKeyPressed(event.key);
        break;
    case SDL_KEYUP:
        OnKeyReleased(event.key);
        break;
    case SDL_MOUSEMOTION:
        OnMouseMotion(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
        OnMouseButtonDown(event.button.button);
        break;
    case SDL_MOUSEBUTTONUP:
        OnMouseButtonUp(event.button.button);
        break;
    case SDL_MOUSEWHEEL: {
        // A wheel notch was a press and release of buttons 4 and 5; the release counts.
        int y = event.wheel.y;
        // A flipped wheel reports the opposite sign, so -1 becomes 1 and counts as up. A purely
        // horizontal scroll has y 0 and leaves the pending event as it was.
        if (event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            y = -y;
        if (y > 0)
            m_PendingMouseEvent = eEvtMouseWheelUp;
        else if (y < 0)
            m_PendingMouseEvent = eEvtMouseWheelDown;
        break;
    }
    case SDL_WINDOWEVENT:
        OnWindowEvent(event.window);
        break;
    case SDL_QUIT:
        m_Running = false;
        break;
    default:
        break;
    }
}

void TInputTranslator::FlushPendingKey()
{
    m_DropNextText = false;
    if (!m_WaitingForText.valid)
        return;
    // The copy is taken and the slot emptied before delivery, so the same press cannot go out
    // twice if the handler leads back here.
    TKeyPress press = m_WaitingForText;
    m_WaitingForText.valid = false;
    DeliverKeyPress(press);
}

void TInputTranslator::OnKeyPressed(const SDL_KeyboardEvent& key)
{
    // HandleEvent has just cleared the flag, so it covers only text that directly follows this
    // repeat.
    if (key.repeat) {
        m_DropNextText = true;
        return;
    }
    TKeyPress press;
    press.valid = true;
    press.scancode = key.keysym.scancode;
    press.symbol = TranslateKeySymbol(key.keysym.sym);
    press.modifiers = TranslateModifiers(key.keysym.mod);
    press.unicode = UnicodeWithoutText(key.keysym.sym, press.modifiers);
    // Ctrl without Alt. Ctrl+C already has its value 3 and goes out at once; with Alt held as well
    // the layout may still type a character, so the press waits.
    bool control = (press.modifiers & 0x00C0) && !(press.modifiers & 0x0300);
    if (KeyMayProduceText(key.keysym.sym) && !(control && press.unicode > 0 && press.unicode < 32)) {
        m_WaitingForText = press;
        return;
    }
    DeliverKeyPress(press);
}

// The first character completes the waiting press and any further ones go out with key symbol 0.
// Empty text delivers nothing, and the press stays waiting for the flush. A first character beyond
// 16 bits still sends its key, with Unicode 0.
void TInputTranslator::OnTextInput(const char* text)
{
    if (m_DropNextText) {
        m_DropNextText = false;
        return;
    }
    std::string_view chars(text);
    size_t pos = 0;
    bool first = true;
    while (pos < chars.size()) {
        char32_t cp = Utf8Next(chars, pos);
        if (first && m_WaitingForText.valid) {
            TKeyPress press = m_WaitingForText;
            m_WaitingForText.valid = false;
            press.unicode = Unicode16(cp);
            DeliverKeyPress(press);
        } else {
            // Composed text without a key of its own (input methods, dead keys); a
            // character beyond 16 bits has nothing to deliver.
            if (int unicode = Unicode16(cp))
                m_Control.OnKeyDown(unicode, 0, TranslateModifiers(SDL_GetModState()));
        }
        first = false;
    }
}

void TInputTranslator::DeliverKeyPress(const TKeyPress& press)
{
    // Modifiers and unknown keys leave the current repeat alone: with A held, pressing Shift does
    // not stop A, which goes on with the modifiers and character of its own press.
    if (press.symbol != eKeyUnknown && !IsModifierKey(press.symbol)) {
        m_Repeat = press;
        m_RepeatWatch.Restart();
        m_NextRepeatAt = m_Settings.keyRepeatDelayMilliseconds;
    }
    m_Control.OnKeyDown(press.unicode, press.symbol, press.modifiers);
}

void TInputTranslator::OnKeyReleased(const SDL_KeyboardEvent& key)
{
    // Compared by scancode, the physical key, because the key code can change with the layout
    // while the key is down. Releasing another key does not end the repeat.
    if (m_Repeat.valid && m_Repeat.scancode == key.keysym.scancode)
        m_Repeat.valid = false;
    int symbol = TranslateKeySymbol(key.keysym.sym);
    // Releases carry no text; only the keypad's plus and minus are given their
    // characters, as games bind them by character.
    int unicode = 0;
    if (symbol == eKeyKeypadPlus)
        unicode = '+';
    else if (symbol == eKeyKeypadMinus)
        unicode = '-';
    m_Control.OnKeyUp(unicode, symbol, TranslateModifiers(key.keysym.mod));
}

void TInputTranslator::GenerateKeyRepeat()
{
    // A delay of 0 or less turns key repeat off.
    if (!m_Repeat.valid || m_Settings.keyRepeatDelayMilliseconds <= 0)
        return;
    int32_t held = m_RepeatWatch.GetElapsed();
    if (held < m_NextRepeatAt)
        return;
    // One repeat per call: a stalled frame does not release a burst of presses.
    int interval = m_Settings.keyRepeatIntervalMilliseconds > 0 ? m_Settings.keyRepeatIntervalMilliseconds : 1;
    // Counted from now, not from the time that was due. With 500 and 50, a call at 520 ms repeats
    // and sets 570; if the next call comes at 900, it sends one press and sets 950.
    m_NextRepeatAt = held + interval;
    m_Control.OnKeyDown(m_Repeat.unicode, m_Repeat.symbol, m_Repeat.modifiers);
}

void TInputTranslator::SetPointerPosition(int windowX, int windowY) { OnMouseMotion(windowX, windowY, false); }

void TInputTranslator::OnMouseMotion(int windowX, int windowY, bool warp)
{
    const TViewport& vp = m_Settings.viewport;
    // Also keeps the divisions below from dividing by zero; the last position stays.
    if (vp.width <= 0 || vp.height <= 0)
        return;
    int x = windowX - vp.x;
    int y = windowY - vp.y;
    bool clamped = false;
    if (x < 0 || x > vp.width - 1) {
        x = x < 0 ? 0 : vp.width - 1;
        clamped = true;
    }
    if (y < 0 || y > vp.height - 1) {
        y = y < 0 ? 0 : vp.height - 1;
        clamped = true;
    }
    // Puts the system pointer back on the nearest edge of the picture.
    if (clamped && warp && m_Warp)
        m_Warp(vp.x + x, vp.y + y);
    // Dividing as double and truncating keeps the result below the game size: in a viewport 1280
    // wide and a game 640 wide, x 1279 gives 639.5 and so 639.
    m_MouseX = static_cast<int>(static_cast<double>(x) / vp.width * m_Settings.gameWidth);
    m_MouseY = static_cast<int>(static_cast<double>(y) / vp.height * m_Settings.gameHeight);
}

void TInputTranslator::OnMouseButtonDown(int button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        m_LongPressArmed = true;
        m_PressWatch.Restart();
        m_PendingMouseEvent = eEvtMouseLeftButtonDown;
        break;
    case SDL_BUTTON_RIGHT:
        m_PendingMouseEvent = eEvtMouseRightButtonDown;
        break;
    case SDL_BUTTON_MIDDLE:
        m_PendingMouseEvent = eEvtMouseMiddleButtonDown;
        break;
    default:
        // The side buttons have no event; the wheel arrives as wheel events.
        break;
    }
}

// A left release becomes a hold, a double click or a plain release, depending on two stopwatches.
// Only short clicks restart the double-click watch, and it runs from release to release, so three
// quick clicks after a pause give one plain release and two double clicks.
void TInputTranslator::OnMouseButtonUp(int button)
{
    switch (button) {
    case SDL_BUTTON_LEFT:
        m_LongPressArmed = false;
        m_PendingMouseEvent = eEvtMouseLeftButtonUp;
        if (m_PressWatch.GetElapsed() >= m_Settings.longPressMilliseconds) {
            m_PendingMouseEvent = eEvtMouseLeftButtonHold;
        } else {
            if (m_DoubleClickWatch.GetElapsed() < kDoubleClickMilliseconds)
                m_PendingMouseEvent = eEvtMouseLeftButtonDoubleClick;
            m_DoubleClickWatch.Restart();
        }
        break;
    case SDL_BUTTON_RIGHT:
        m_PendingMouseEvent = eEvtMouseRightButtonUp;
        break;
    case SDL_BUTTON_MIDDLE:
        m_PendingMouseEvent = eEvtMouseMiddleButtonUp;
        break;
    default:
        break;
    }
}

void TInputTranslator::OnWindowEvent(const SDL_WindowEvent& window)
{
    switch (window.event) {
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        m_InputFocus = true;
        m_Control.SetSoundMuted(false);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        m_InputFocus = false;
        // The release may go to another window and never arrive here, which would leave the key
        // repeating. HandleEvent has already flushed a waiting press, so a repeat begun by that
        // flush ends here too.
        m_Repeat.valid = false;
        m_Control.SetSoundMuted(true);
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
        m_ApplicationActive = false;
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_SHOWN:
        m_ApplicationActive = true;
        break;
    default:
        break;
    }
}

// The move is sent every frame, even when the pointer rests, and before the other events.
void TInputTranslator::RunFrameInput()
{
    m_Control.DispatchMouseEvent(eEvtMouseMove, m_MouseX, m_MouseY);
    if (m_LongPressArmed && m_PressWatch.GetElapsed() >= m_Settings.longPressMilliseconds) {
        // Disarmed before dispatch, so one press reports holding once however long it lasts; the
        // release later adds its own hold event.
        m_LongPressArmed = false;
        m_Control.DispatchMouseEvent(eEvtMouseLeftButtonHolding, m_MouseX, m_MouseY);
    }
    if (m_Control.TakeDiscardPendingMouseEvent()) {
        m_PendingMouseEvent = 0;
    } else if (m_PendingMouseEvent != 0) {
        int event = m_PendingMouseEvent;
        // Emptied first, so the handler finds no pending event and one set during the dispatch is
        // not wiped afterwards.
        m_PendingMouseEvent = 0;
        m_Control.DispatchMouseEvent(event, m_MouseX, m_MouseY);
    }
}
