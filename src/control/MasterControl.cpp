/*
 * Paints the frame in layers, offers mouse events to the script before the game, and runs the
 * screen shake, edge scrolling and videos for the game control derived from it. DispatchMouseEvent
 * stores the mouse position that the edge scrolling and the action text hook read later. The
 * derived class sets the active control, the game size and the scroll speed, and supplies the
 * texts, dialog and console that Paint calls in turn. Requests to the main loop, such as a stale
 * pointer, are flags that are cleared when read.
 */
#include "control/MasterControl.h"

#include <algorithm>

#include "control/CursorControl.h"
#include "control/GameParts.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "graphics/FontManager.h"
#include "graphics/GraphicsInterface.h"
#include "mmedialib/SoundInterface.h"
#include "mmedialib/SteamSDK.h"
#include "mmedialib/VideoPlayer.h"
#include "platform/NumberUtil.h"
#include "platform/Random.h"
#include "runtime/CommandState.h"
#include "runtime/Interface.h"
#include "script/ScriptHost.h"

namespace {

// The longest gap that still scrolls in proportion to time; ScrollStep treats a longer one as a
// pause.
constexpr int kEdgeScrollPauseMilliseconds = 500;

// Placement of the action text. A value outside these three still draws the text, at position (0,
// 0).
enum TActionTextMode : int {
    eDrawNoActionText = 0,
    eDrawActionTextAtCurrentPos = 1,
    eDrawActionTextAtRect = 2,
};

// PlayVideo tests only for the last two, so an unknown value acts like 0: sounds are paused and
// not resumed.
enum TVideoSoundMode : int {
    eVideoPausesSounds = 0,
    eVideoResumesSounds = 1,
    eVideoStopsSounds = 2,
};

} // namespace

TMasterControl::TMasterControl(TGameParts& parts)
    : m_Parts(parts), m_CommandState(parts.CreateCommandState())
{
    m_CursorControl = parts.CreateCursorControl();
    m_LoadingControl = parts.CreateLoadingControl();
    m_Sound = parts.CreateSoundObject();
    m_FontManager = parts.CreateFontManager();
    m_SteamSDK = parts.CreateStatsWrapper();
    // Pictures are placed in the coordinates of the control that paints them.
    InstallPaintViewProvider();
}

TMasterControl::~TMasterControl()
{
    // The loading control holds a plain pointer to the sound object once ResizeLoadingControl has
    // run, so it goes first. Left to the members' reverse order, the sound object would be
    // destroyed before it.
    m_CursorControl.reset();
    m_LoadingControl.reset();
    m_FontManager.reset();
    m_Sound.reset();
    m_SteamSDK.reset();
    // The interfaces belong to the game control.
    m_AllInterfaces.clear();
    m_ShownInterfaces.clear();
}

// The reply id is cleared for ignored messages too. A loading step draws a complete frame of its
// own, while the two paint messages leave beginning and ending the frame to the sender.
void TMasterControl::HandleMessage(const TSignalMessage& message, TSignalReply& reply)
{
    reply.id = 0;
    switch (message.id) {
    case eSignalLoadingProgress:
        if (m_LoadingControl) {
            m_LoadingControl->SetProgress(message.values[0], message.values[1]);
            TGraphicsInterface* graphics = GetGraphicsInterface();
            if (graphics)
                graphics->BeginFrame();
            m_LoadingControl->Paint();
            if (graphics)
                graphics->EndFrame();
        }
        break;
    case eSignalUpdate:
        Update();
        break;
    case eSignalPaintInterfaces:
        PaintInterfaces();
        break;
    case eSignalPaintNoPresent:
        Paint(false);
        break;
    default:
        break;
    }
}

TQuistralenObject TMasterControl::GetGameObject() const
{
    return m_Game ? m_Game->GetGameObject() : TQuistralenObject();
}

void TMasterControl::PickShakeOffset()
{
    // A shake of no strength stands still rather than take a remainder by zero.
    if (m_ShakeAmplitude <= 0) {
        m_ShakeOffset = TPoint(0, 0);
        return;
    }
    // Computed in 64 bits: twice a huge amplitude from a script does not overflow.
    int64_t range = int64_t(m_ShakeAmplitude) * 2;
    // With amplitude 4 the range is 8, so a remainder of 0 to 7 becomes an offset of -4 to 3.
    int x = int(GameRandom() % range - m_ShakeAmplitude);
    int y = int(GameRandom() % range - m_ShakeAmplitude);
    m_ShakeOffset = TPoint(x, y);
}

// The amplitude must be set before the first offset is picked. Picking it here makes the next
// frame shake at once, and the restarted stopwatch gives that offset its full interval. An
// interval of 0 or less becomes 1 ms.
void TMasterControl::StartQuake(int amplitude, int intervalMilliseconds)
{
    m_ShakeAmplitude = amplitude;
    m_Shaking = true;
    m_ShakeInterval = intervalMilliseconds > 0 ? intervalMilliseconds : 1;
    PickShakeOffset();
    m_ShakeStopwatch.Restart();
}

void TMasterControl::Paint(bool present)
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    // Held locally, so the control whose scroll position was shifted is also the one restored at
    // the end, even if painting changes the active control.
    TPaintControl* active = m_ActiveControl;

    // The shake moves the picture through the scroll position for this frame only; the
    // exact position is kept too, so slow scrolls go on while the picture shakes.
    bool shaking = m_Shaking && active;
    TPaintControl::TScrollF kept;
    if (shaking) {
        kept = active->GetScrollPosF();
        // Frames within the interval reuse the offset, so the rate of the shake does not follow
        // the frame rate.
        if (m_ShakeStopwatch.GetElapsed() > m_ShakeInterval) {
            PickShakeOffset();
            m_ShakeStopwatch.Restart();
        }
        // The offset is subtracted: scroll 100 with offset 3 paints from 97, with offset -3 from
        // 103. Saturating keeps a huge offset from wrapping round.
        TPoint whole = active->GetScrollPos();
        active->SetScrollPos(TPoint(SaturateToInt(int64_t(whole.x) - m_ShakeOffset.x),
            SaturateToInt(int64_t(whole.y) - m_ShakeOffset.y)));
    }

    if (present && graphics)
        graphics->BeginFrame();

    // While the project loads there is no active control and nothing is drawn.
    if (active) {
        active->Paint();
        PaintInterfaces();

        bool activeShown = active->IsShown();
        bool overlays = false;
        int mode = eDrawNoActionText;
        // A blocking text leaves the mode at 0 and skips the dialog, so neither dialog nor action
        // text is drawn with it; the console and the cursor still are. A dialog likewise
        // suppresses the action text.
        if (activeShown && !PaintTexts()) {
            MakeCurrent();
            mode = GetGameObject().GetInt(kFieldGameActionTextMode);
            bool dialogShown = PaintDialog();
            overlays = !dialogShown && mode != eDrawNoActionText && m_CursorControl && m_CursorControl->IsShown();
        }
        if (overlays) {
            PaintOverlays(mode);
        } else {
            MakeCurrent();
            PaintConsole();
            if (m_CursorControl && m_CursorControl->IsShown())
                m_CursorControl->Paint();
        }
    }

    if (present && graphics)
        graphics->EndFrame();

    if (shaking)
        active->SetScrollPosF(kept.x, kept.y);
}

// Replaces the plain console and cursor drawing of Paint when there is an action text, which goes
// on top of both. The caller has already checked that the cursor control exists and is shown.
void TMasterControl::PaintOverlays(int mode)
{
    TQuistralenObject game = GetGameObject();
    m_FontManager->SelectFont(game.GetLink(kFieldGameActionTextFont));
    PaintConsole();
    m_CursorControl->Paint();

    std::string text;
    if (!m_ActionTextHook.empty())
        text = GetScriptHost().CallStringHook(m_ActionTextHook, m_MousePosition);
    else
        text = m_CommandState->BuildActionText();

    int width = 0;
    int height = 0;
    m_FontManager->GetTextExtent(text, width, height);
    TPoint position(0, 0);
    if (mode == eDrawActionTextAtCurrentPos) {
        position = m_CursorControl->GetPosition();
        // Pushes the text back inside the right edge: at game width 800, a text 120 wide at x 750
        // would end at 870, so it moves to 680. The bottom edge works the same way.
        if (int64_t(position.x) + width > m_GameSize.width)
            position.x = m_GameSize.width - width;
        if (int64_t(position.y) + height > m_GameSize.height)
            position.y = m_GameSize.height - height;
    } else if (mode == eDrawActionTextAtRect) {
        const TRect& r = game.GetRect(kFieldGameActionTextRect);
        // Centres the text across the rectangle and puts it at its top: x 100 and width 200 with a
        // text 60 wide give 100 + 100 - 30 = 170.
        position = TPoint(SaturateToInt(int64_t(r.x) + (r.width >> 1) - (width >> 1)), r.y);
    }
    m_FontManager->DrawText(text, eAlignLeft, position, 1.0f);
}

void TMasterControl::PaintInterfaces()
{
    TQuistralenObject game = GetGameObject();
    if (game.GetBool(kFieldGameInterfacesHidden))
        return;
    TQuistralenObject scene = game.GetLink(kFieldGameShownScene);
    if (scene.IsInvalid())
        return;
    if (game.GetBool(kFieldGameMenuHidesInterfaces) && scene.GetBool(kFieldSceneIsMenu))
        return;
    // Painting from the back of the list puts its first interface on top of the others.
    for (auto it = m_ShownInterfaces.rbegin(); it != m_ShownInterfaces.rend(); ++it)
        (*it)->Paint();
}

void TMasterControl::DispatchMouseEvent(int event, int x, int y)
{
    if (!m_MouseEventHandler.empty() &&
        std::find(m_MouseEventKinds.begin(), m_MouseEventKinds.end(), event) != m_MouseEventKinds.end())
        GetScriptHost().CallMouseEventHandler(m_MouseEventHandler, event, TPoint(x, y));
    // Stored only after the script's handler has run: during that call GetMousePosition still
    // gives the previous event's point, and the new one comes as the argument.
    m_MousePosition = TPoint(x, y);
    TMainLoopControl::DispatchMouseEvent(event, x, y);
}

bool TMasterControl::TakeDiscardPendingMouseEvent()
{
    bool discard = m_DiscardPendingMouseEvent;
    m_DiscardPendingMouseEvent = false;
    return discard;
}

bool TMasterControl::TakePointerStale()
{
    bool stale = m_PointerStale;
    m_PointerStale = false;
    return stale;
}

void TMasterControl::SetSoundMuted(bool muted)
{
    if (m_Sound)
        m_Sound->SetMuted(muted);
}

void TMasterControl::GetGameSize(int& width, int& height) const
{
    width = m_GameSize.width;
    height = m_GameSize.height;
}

void TMasterControl::GetMousePosition(int& x, int& y) const
{
    x = m_MousePosition.x;
    y = m_MousePosition.y;
}

// Replaces both the function and the list of kinds. An empty function name or an empty list stops
// the script calls; the game gets its events either way.
void TMasterControl::SetMouseEventHandler(const std::string& function, const std::vector<int>& events)
{
    m_MouseEventHandler = function;
    m_MouseEventKinds = events;
}

// SetLoadingScreen and SetGameSize only store their values, so this has to run after them for the
// loading control to see the change.
void TMasterControl::ResizeLoadingControl()
{
    if (!m_LoadingControl)
        return;
    m_LoadingScreen.screenSize = m_GameSize;
    m_LoadingControl->SetLoadingScreen(m_LoadingScreen, m_Sound.get());
}

// Loading messages and ResizeLoadingControl check for the control, so both do nothing from here
// on.
void TMasterControl::DeleteLoadingControl() { m_LoadingControl.reset(); }

// At a speed of 0.5, 16 ms give 8 pixels and 500 ms give 250, but 501 ms give just 1.
double TMasterControl::ScrollStep(int32_t elapsed) const
{
    return elapsed > kEdgeScrollPauseMilliseconds ? 1.0 : double(elapsed) * m_ScrollSpeed;
}

void TMasterControl::ScrollAtScreenEdges()
{
    // The first call starts the stopwatch, so time before it does not count as scrolling time.
    if (!m_EdgeScrollStarted) {
        m_EdgeScrollStarted = true;
        m_EdgeScrollStopwatch.Restart();
    }
    if (m_QuitRequested)
        return;
    m_MouseInScrollZone = false;
    TPaintControl* active = m_ActiveControl;
    if (active && active->GetSceneFlag()) {
        TQuistralenObject game = GetGameObject();
        const int contentWidth = active->GetSceneSize().width;
        const int contentHeight = active->GetSceneSize().height;
        const double sx = active->GetScrollPosF().x;
        const double sy = active->GetScrollPosF().y;
        const int bx = game.GetInt(kFieldGameEdgeScrollWidthX);
        const int by = game.GetInt(kFieldGameEdgeScrollWidthY);
        const int64_t mx = m_MousePosition.x;
        const int64_t my = m_MousePosition.y;
        const int64_t gw = m_GameSize.width;
        const int64_t gh = m_GameSize.height;

        // The borders belong to the zone: with width 800 and border 10, x is inside from 11 to
        // 789, and 10 or 790 already scrolls. Without a scrollable scene the zone flag stays
        // false.
        bool inside = bx < mx && mx < gw - bx && by < my && my < gh - by;
        m_MouseInScrollZone = !inside;

        int32_t elapsed = m_EdgeScrollStopwatch.GetElapsed();
        double step = ScrollStep(elapsed);

        // Scrolls right only while content remains beyond the view: width 800 at scroll 200 needs
        // content wider than 1000. The axes are tested separately, so a corner scrolls both.
        if (mx >= gw - bx && double(gw) + sx < contentWidth)
            active->SetScrollX(float(sx + step));
        if (mx <= bx && sx > 0.0)
            active->SetScrollX(float(sx - step));
        if (my >= gh - by && double(gh) + sy < contentHeight)
            active->SetScrollY(float(sy + step));
        if (my <= by && sy > 0.0)
            active->SetScrollY(float(sy - step));
    }
    // Restarted even when nothing scrolled, so the next step covers only the time since this call
    // and not the time the mouse spent away from the edge.
    m_EdgeScrollStopwatch.Restart();
}

// The early returns come before any sound is touched, so a video that is switched off, unnamed or
// without a player leaves the sounds running.
bool TMasterControl::PlayVideo(const TFileName& file, bool flag, int soundMode)
{
    if (!m_VideosEnabled || file.IsEmpty())
        return false;
    std::unique_ptr<TVideoPlayer> player = m_Parts.CreateVideoPlayer();
    if (!player)
        return false;

    // The current picture stays behind the video until its first frame.
    if (TGraphicsInterface* graphics = GetGraphicsInterface())
        graphics->BeginFrame();
    if (m_ActiveControl)
        m_ActiveControl->Paint();
    PaintInterfaces();
    MakeCurrent();

    TQuistralenObject game = GetGameObject();
    TQuistralenObject subtitleFont = game.GetLink(kFieldGameVideoObject);
    if (subtitleFont.IsInvalid())
        subtitleFont = game.GetLink(kFieldGameActionTextFont);
    m_FontManager->SelectFont(subtitleFont);

    if (soundMode == eVideoStopsSounds)
        m_Sound->StopAll();
    else
        m_Sound->PauseAll();

    TVideoRequest request;
    request.file = file;
    request.sound = m_Sound.get();
    request.fonts = m_FontManager.get();
    request.subtitlePosition = game.GetPoint(kFieldGameVideoPosition);
    request.subtitleLanguage = game.GetString(kFieldGameVideoText1);
    request.audioLanguage = game.GetString(kFieldGameVideoText2);
    request.scrambled = game.GetBool(kFieldGameVideosScrambled);
    request.mode = 1;
    request.flag = flag;
    bool played = player->Play(request);
    // Set whatever Play returned; the main loop then asks the system for the pointer's place
    // before its next frame.
    m_PointerStale = true;

    if (soundMode == eVideoResumesSounds)
        m_Sound->ResumeAll();
    return played;
}
