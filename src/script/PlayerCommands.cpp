/*
 * Script commands for controlling the running player: actions, animations, volumes, the mouse
 * pointer, screenshots, callbacks and Steam statistics. BuildSyntax declares the arguments,
 * Prepare copies them from the parser into members and checks them where needed, and Execute works
 * from those members alone. Bad arguments are logged and end the command with false before Execute
 * runs. A missing game control, sound or Steam interface is no such error: the command then does
 * nothing or answers with a fallback value. Commands with an answer pass it through the shared
 * command result, which is filled first and then pushed.
 */
#include "script/PlayerCommands.h"

#include <cmath>

#include "control/GameControl.h"
#include "control/InputTranslator.h"
#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "graphics/GraphicsInterface.h"
#include "graphics/PictureMEM.h"
#include "graphics/PicturePNG.h"
#include "mmedialib/SoundInterface.h"
#include "mmedialib/SteamSDK.h"
#include "platform/NumberUtil.h"
#include "platform/StringUtil.h"
#include "runtime/DisplayedText.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"

namespace {

enum TVolumeType { eMusicVolume = 0, eSoundVolume = 1, eSpeechVolume = 2 };

// The position of a name is the case number in CmdRegisterEventHandler::Execute, and
// kMouseEventIndex must match the place of "mouseEvent". Adding or moving a name means changing
// all three together.
const char* const kEventNames[] = {"animationStarted", "animationStopped", "textStarted", "textStopped",
    "mainLoop", "mouseEvent"};
constexpr int kMouseEventIndex = 5;
// Mouse codes run from 1 to this number when a handler is registered without a list of its own.
constexpr int kMouseCodeCount = 13;
// Position 0 is tested by number in CmdRegisterHookFunction::Execute, and the other entry takes
// the else branch, so a further name needs a branch of its own there.
const char* const kHookNames[] = {"setTextPosition", "getActionText"};

// The index of the name in the table, compared with letter case; -1 when absent.
template <size_t N>
int IndexOf(const char* const (&names)[N], const std::string& name)
{
    for (size_t i = 0; i < N; ++i)
        if (name == names[i])
            return static_cast<int>(i);
    return -1;
}

// Null stands both for no game control and for a control without sound, so callers make one test.
TSoundInterface* Sound()
{
    TGameControl* control = GetGameControl();
    return control ? control->GetSoundInterface() : nullptr;
}

TSteamSDK* Steam()
{
    TGameControl* control = GetGameControl();
    return control ? control->GetSteamSDK() : nullptr;
}

// Both volume commands call this before Execute. CmdGetVolume relies on it, since its last branch
// takes whatever is neither music nor sound to be speech.
bool CheckVolumeType(int type)
{
    if (type == eMusicVolume || type == eSoundVolume || type == eSpeechVolume)
        return true;
    LogWarning("Invalid sound type %d.", type);
    return false;
}

// A data object of another table must not start as an action or animation: the object
// would be read as one.
bool IsOfTable(const TQuistralenObject& object, int table)
{
    return object.IsValid() && object.GetKey().tableId == table;
}

void PushResult(lua_State* L)
{
    GetCommandResult().PushToLua(L);
}

// Running actions and animations are passed here as pointers to their base object. Null becomes
// the empty object, so a script gets an object value whether or not the start succeeded.
void PushObjectResult(lua_State* L, const TQuistralenObject* object)
{
    GetCommandResult().SetObject(object ? *object : TQuistralenObject());
    PushResult(L);
}

void PushBoolResult(lua_State* L, bool value)
{
    GetCommandResult().SetBool(value);
    PushResult(L);
}

// An absent argument and an explicitly empty string give the same result. Callers that must tell
// them apart ask the parser directly, as CmdCreateScreenshot does.
std::string StringArgument(const TArgParser& parser, int index)
{
    TArgValue value;
    return parser.GetArgument(index, value) ? value.GetString() : std::string();
}

} // namespace

// Scales a game point to the size of the viewport and then adds the viewport's offset. With a game
// of 320 by 200 and a viewport of 640 by 400 at (10,20), the point (100,50) becomes 200 and 100
// after scaling, so the window point is (210,120). Fractions are cut toward zero before the offset
// is added. Points outside the game are not clipped and map to places outside the viewport.
bool MapGamePointToWindow(int x, int y, int gameWidth, int gameHeight, int viewportX, int viewportY,
    int viewportWidth, int viewportHeight, int& windowX, int& windowY)
{
    // Guards the divisions below. The outputs stay untouched on failure, so the caller must test
    // the result before using them.
    if (gameWidth <= 0 || gameHeight <= 0)
        return false;
    // A script may give any int: the point saturates rather than wraps.
    windowX = TruncateToInt(double(viewportX) + std::trunc(double(x) / gameWidth * viewportWidth));
    windowY = TruncateToInt(double(viewportY) + std::trunc(double(y) / gameHeight * viewportHeight));
    return true;
}

// --- actions and animations ---

void CmdStartAction::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Starts an action, or returns it when it already runs.";
    syntax.AddArgument(eArgObject, true);
    syntax.AddArgumentDoc("action", "The action (table Actions).");
    syntax.AddReturnDoc("qulobject", "The running action, or the empty object.");
}

bool CmdStartAction::Prepare(lua_State* L)
{
    TArgValue value;
    if (m_Parser.GetArgument(0, value))
        m_Action = value.GetObject();
    return Execute(L);
}

bool CmdStartAction::Execute(lua_State* L)
{
    // An object of another table is not started and gives the same empty result as a start that
    // returned null. The command itself still returns true in both cases.
    THAction* action = IsOfTable(m_Action, eTableActions) ? StartAction(m_Action) : nullptr;
    PushObjectResult(L, action);
    return true;
}

void CmdStopAction::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Stops a running action, given by its running object (such as currentAction).";
    syntax.AddArgument(eArgObject, true);
    syntax.AddArgumentDoc("action", "The running action.");
}

bool CmdStopAction::Prepare(lua_State* L)
{
    TArgValue value;
    if (m_Parser.GetArgument(0, value))
        m_Action = value.GetObject();
    return Execute(L);
}

bool CmdStopAction::Execute(lua_State* L)
{
    // The argument is the running object that startAction handed out, not the entry of the Actions
    // table, which is why there is no table check as in CmdStartAction. Nothing is pushed.
    StopAction(m_Action, false);
    return true;
}

void CmdStartAnimation::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Starts an animation.";
    // The order of the AddArgument calls fixes the numbers Prepare uses with GetArgument: the
    // animation is 0 and the reverse switch is 1. Inserting an argument shifts the ones after it.
    // Flags are fetched by their long name instead and do not depend on order.
    syntax.AddArgument(eArgObject, true);
    syntax.AddArgumentDoc("animation", "The animation (table Animations).");
    syntax.AddArgument(eArgBool, false);
    syntax.AddArgumentDoc("reverse", "Play it backwards (default false).");
    syntax.AddReturnDoc("qulobject", "The running animation, or the empty object.");
}

bool CmdStartAnimation::Prepare(lua_State* L)
{
    TArgValue value;
    if (m_Parser.GetArgument(0, value))
        m_Animation = value.GetObject();
    if (m_Parser.GetArgument(1, value))
        m_Reverse = value.GetBool();
    return Execute(L);
}

bool CmdStartAnimation::Execute(lua_State* L)
{
    // The table test comes first, so StartOwnedAnimation sees only valid objects of the Animations
    // table.
    TGAnimation* animation =
        IsOfTable(m_Animation, eTableAnimations) ? StartOwnedAnimation(m_Animation, m_Reverse) : nullptr;
    PushObjectResult(L, animation);
    return true;
}

void CmdStopAnimation::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Stops an animation a script or an action part started.";
    syntax.AddArgument(eArgObject, true);
    syntax.AddArgumentDoc("animation", "The animation (table Animations).");
}

bool CmdStopAnimation::Prepare(lua_State* L)
{
    TArgValue value;
    if (m_Parser.GetArgument(0, value))
        m_Animation = value.GetObject();
    return Execute(L);
}

bool CmdStopAnimation::Execute(lua_State* L)
{
    StopOwnedAnimation(m_Animation);
    return true;
}

// --- volumes ---

void CmdGetVolume::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Reads a volume.";
    syntax.AddArgument(eArgInt, true);
    syntax.AddArgumentDoc("type", "0 music, 1 sound, 2 speech.");
    syntax.AddReturnDoc("int", "The volume, 0 to 100.");
}

bool CmdGetVolume::Prepare(lua_State* L)
{
    TArgValue value;
    if (m_Parser.GetArgument(0, value))
        m_Type = value.GetInt();
    // Leaving here skips Execute, so no result is pushed for an invalid type.
    if (!CheckVolumeType(m_Type))
        return false;
    return Execute(L);
}

bool CmdGetVolume::Execute(lua_State* L)
{
    // The answer stays 0 when there is no sound interface, so 0 does not prove that the volume was
    // turned down.
    int volume = 0;
    if (TSoundInterface* sound = Sound()) {
        volume = m_Type == eMusicVolume ? sound->GetMusicVolume()
            : m_Type == eSoundVolume    ? sound->GetSoundVolume()
                                        : sound->GetSpeechVolume();
    }
    GetCommandResult().SetInt(volume);
    PushResult(L);
    return true;
}

void CmdSetVolume::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Sets a volume.";
    syntax.AddArgument(eArgInt, true);
    syntax.AddArgumentDoc("type", "0 music, 1 sound, 2 speech.");
    syntax.AddArgument(eArgInt, true);
    syntax.AddArgumentDoc("volume", "0 to 100.");
}

bool CmdSetVolume::Prepare(lua_State* L)
{
    TArgValue value;
    if (m_Parser.GetArgument(0, value))
        m_Type = value.GetInt();
    if (m_Parser.GetArgument(1, value))
        m_Volume = value.GetInt();
    // The type is checked before the volume, so a call with both wrong logs only the type. Both
    // limits, 0 and 100, are accepted.
    if (!CheckVolumeType(m_Type))
        return false;
    if (m_Volume < 0 || m_Volume > 100) {
        LogWarning("Invalid volume %d. Volume must be between 0 and 100.", m_Volume);
        return false;
    }
    return Execute(L);
}

bool CmdSetVolume::Execute(lua_State* L)
{
    if (TSoundInterface* sound = Sound()) {
        // The call takes all three volumes at once, and -1 fills the places that were not chosen:
        // type 1 with volume 40 passes (-1, 40, -1). The range check in Prepare keeps a script
        // from passing -1 as the volume itself.
        sound->SetVolumes(m_Type == eMusicVolume ? m_Volume : -1, m_Type == eSoundVolume ? m_Volume : -1,
            m_Type == eSpeechVolume ? m_Volume : -1);
    }
    return true;
}

// --- the cursor ---

void CmdGetCursorPos::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "The mouse position in game coordinates.";
    syntax.AddReturnDoc("point", "The position.");
}

bool CmdGetCursorPos::Prepare(lua_State* L) { return Execute(L); }

bool CmdGetCursorPos::Execute(lua_State* L)
{
    // Without a game control the point is pushed as its default constructor left it.
    TPoint position;
    if (TGameControl* control = GetGameControl())
        control->GetMousePosition(position.x, position.y);
    GetCommandResult().SetPoint(position);
    PushResult(L);
    return true;
}

void CmdSetCursorPos::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Moves the mouse pointer to a point of the game.";
    syntax.AddArgument(eArgPoint, true);
    syntax.AddArgumentDoc("pos", "The position in game coordinates.");
}

bool CmdSetCursorPos::Prepare(lua_State* L)
{
    TArgValue value;
    if (m_Parser.GetArgument(0, value)) {
        m_X = value.GetPoint().x;
        m_Y = value.GetPoint().y;
    }
    return Execute(L);
}

bool CmdSetCursorPos::Execute(lua_State* L)
{
    // No game control means there is nothing to place the pointer in, which counts as done. A
    // control whose game has no size is reported and returns false instead.
    TGameControl* control = GetGameControl();
    if (!control)
        return true;
    int gameWidth = 0;
    int gameHeight = 0;
    control->GetGameSize(gameWidth, gameHeight);
    // The viewport comes from the input settings and places the game picture inside the window.
    // The script's point has to be mapped through it, because the pointer is moved in window
    // coordinates.
    const TViewport& viewport = ProgramInputSettings().viewport;
    int windowX = 0;
    int windowY = 0;
    if (!MapGamePointToWindow(m_X, m_Y, gameWidth, gameHeight, viewport.x, viewport.y, viewport.width,
            viewport.height, windowX, windowY)) {
        LogWarning("The game has no size: the cursor cannot be placed.");
        return false;
    }
    WarpPointer(windowX, windowY);
    return true;
}

// --- screenshots ---

void CmdCreateScreenshot::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Takes a screenshot: into a PNG file, or as the picture of the following savegames.";
    syntax.AddArgument(eArgString, false);
    syntax.AddArgumentDoc("saveTo", "A .png file to write; without it the savegame screenshot is taken.");
    syntax.AddFlag("clr", "clear", eArgBool, false);
    syntax.SetFlagDoc("clear", "Release the savegame screenshot instead.");
}

bool CmdCreateScreenshot::Prepare(lua_State* L)
{
    TArgValue value;
    if (m_Parser.GetArgument(0, value)) {
        m_Target = value.GetString();
        // Kept apart from the text so that an empty file name is refused as a bad path, while a
        // missing one selects the savegame screenshot.
        m_HasTarget = true;
    }
    if (m_Parser.GetFlag("clear", value))
        m_Clear = value.GetBool();
    if (m_HasTarget) {
        TFileName name(m_Target);
        // A Lua string may contain a zero byte, at which C string functions would end the name. It
        // is refused before the extension is looked at, since the name checked and the name opened
        // could otherwise differ.
        if (m_Target.empty() || m_Target.find('\0') != std::string::npos || !name.HasName()) {
            LogError("'%s' is not a valid path.", m_Target.c_str());
            return false;
        }
        // The extension is compared without its dot and in lower case, so "shot.PNG" passes and
        // "shot" does not.
        if (!name.HasExt() || ToLowerAscii(name.GetExt()) != "png") {
            LogError("Screenshot can only be saved to a file with .png file extension.");
            return false;
        }
        // The value of the flag counts, not its presence: a file name together with clear set to
        // false is accepted.
        if (m_Clear) {
            LogError("When the flag '%s' is specified the 'saveTo' Parameter is not allowed.", "clear");
            return false;
        }
    }
    return Execute(L);
}

bool CmdCreateScreenshot::Execute(lua_State* L)
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    if (!graphics)
        return true;
    // Without a file name the command deals only with the savegame screenshot, which the graphics
    // interface keeps. It is captured or, with the clear flag, released, and no file is written.
    if (!m_HasTarget) {
        if (m_Clear)
            graphics->ReleaseScreenshot(true);
        else
            graphics->CaptureScreen(true);
        return true;
    }
    // Declared before the picture, which is given a pointer to these pixels. Locals are destroyed
    // in reverse order, so the pixels outlast the picture, and `image` must not be changed between
    // attaching and writing.
    TScreenImage image;
    // A capture that reports success but holds no pixels is treated as failed too. Failures from
    // here on are logged, yet the command returns true, so a script cannot tell them from a saved
    // file.
    if (!graphics->CaptureScreenTo(image) || image.IsEmpty()) {
        LogError("Creating screenshot failed.");
        return true;
    }
    TPictureMEM picture;
    picture.AttachPixels(image.pixels.data(), image.width, image.height, image.bytesPerPixel == 4,
        image.rgbOrder, image.bottomUp);
    if (!TPicturePNG::Write(m_Target, picture))
        LogError("Saving screenshot failed.");
    return true;
}

// --- handlers and hooks ---

void CmdRegisterEventHandler::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Names the global function called for an event; an empty name switches it off.";
    syntax.AddArgument(eArgString, true);
    syntax.AddArgumentDoc("event",
        "animationStarted, animationStopped, textStarted, textStopped, mainLoop or mouseEvent.");
    syntax.AddArgument(eArgString, true);
    syntax.AddArgumentDoc("eventHandler", "The name of the global function.");
    syntax.AddArgument(eArgIntList, false);
    syntax.AddArgumentDoc("eventFlags", "For mouseEvent: the mouse codes to receive (default all).");
}

bool CmdRegisterEventHandler::Prepare(lua_State* L)
{
    const std::string event = StringArgument(m_Parser, 0);
    m_Handler = StringArgument(m_Parser, 1);
    // The comparison respects letter case, so "mainloop" is unsupported. A missing event name
    // arrives as the empty string and is refused in the same way.
    m_Event = IndexOf(kEventNames, event);
    if (m_Event < 0) {
        LogWarning("Unsupported event '%s'.", event.c_str());
        return false;
    }
    TArgValue flags;
    const bool hasFlags = m_Parser.GetArgument(2, flags);
    // Only the mouse event has codes to choose from. A list given for another event is refused
    // rather than ignored, and the handler registered before stays in place.
    if (hasFlags && m_Event != kMouseEventIndex) {
        LogWarning("The parameter \"eventFlags\" cannot be specified for the event '%s'.", event.c_str());
        return false;
    }
    if (m_Event == kMouseEventIndex) {
        // The full set of codes depends on the argument being absent, not on the list being empty,
        // so a given list is passed on just as it is.
        if (hasFlags) {
            m_MouseEvents.assign(flags.GetIntList().begin(), flags.GetIntList().end());
        } else {
            for (int code = 1; code <= kMouseCodeCount; ++code)
                m_MouseEvents.push_back(code);
        }
    }
    return Execute(L);
}

// The animation and text handlers are set through free functions and need no game control. The
// main loop and mouse handlers belong to the control, and without one the registration is dropped
// silently, with true returned. An empty handler name goes the same way as any other, since the
// receiver is told only a name.
bool CmdRegisterEventHandler::Execute(lua_State* L)
{
    TGameControl* control = GetGameControl();
    switch (m_Event) {
    case 0:
        SetAnimationStartedHandler(m_Handler);
        break;
    case 1:
        SetAnimationStoppedHandler(m_Handler);
        break;
    case 2:
        SetTextStartedHandler(m_Handler);
        break;
    case 3:
        SetTextStoppedHandler(m_Handler);
        break;
    case 4:
        if (control)
            control->SetMainLoopHandler(m_Handler);
        break;
    case kMouseEventIndex:
        if (control)
            control->SetMouseEventHandler(m_Handler, m_MouseEvents);
        break;
    }
    return true;
}

void CmdRegisterHookFunction::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Names the global function the player asks instead of doing its own work.";
    syntax.AddArgument(eArgString, true);
    syntax.AddArgumentDoc("hook", "setTextPosition or getActionText.");
    syntax.AddArgument(eArgString, true);
    syntax.AddArgumentDoc("hookFunction", "The name of the global function.");
}

bool CmdRegisterHookFunction::Prepare(lua_State* L)
{
    const std::string hook = StringArgument(m_Parser, 0);
    m_Function = StringArgument(m_Parser, 1);
    // Only the hook's name is checked. The function's name is handed on without looking it up in
    // Lua.
    m_Hook = IndexOf(kHookNames, hook);
    if (m_Hook < 0) {
        LogWarning("Unsupported hook '%s'.", hook.c_str());
        return false;
    }
    return Execute(L);
}

bool CmdRegisterHookFunction::Execute(lua_State* L)
{
    // The text position hook is set without a game control, while the action text hook is stored
    // in the control and is skipped when there is none.
    if (m_Hook == 0) {
        SetTextPositionHook(m_Function);
    } else if (TGameControl* control = GetGameControl()) {
        control->SetActionTextHook(m_Function);
    }
    return true;
}

// --- stats and achievements ---

void CmdGetSteamStat::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Reads a stat of the Steam user statistics.";
    syntax.AddArgument(eArgString, true);
    syntax.AddArgumentDoc("apiName", "The stat's API name.");
    syntax.AddReturnDoc("int", "The stat, or -1.");
}

bool CmdGetSteamStat::Prepare(lua_State* L)
{
    m_Name = StringArgument(m_Parser, 0);
    return Execute(L);
}

bool CmdGetSteamStat::Execute(lua_State* L)
{
    TSteamSDK* steam = Steam();
    // Without Steam the answer is -1, so a script cannot tell this case from a stat whose value is
    // really -1.
    GetCommandResult().SetInt(steam ? steam->GetStat(m_Name) : -1);
    PushResult(L);
    return true;
}

void CmdSetSteamStat::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Sets and stores a stat of the Steam user statistics.";
    syntax.AddArgument(eArgString, true);
    syntax.AddArgumentDoc("apiName", "The stat's API name.");
    syntax.AddArgument(eArgInt, true);
    syntax.AddArgumentDoc("value", "The new value.");
    syntax.AddReturnDoc("bool", "Success.");
}

bool CmdSetSteamStat::Prepare(lua_State* L)
{
    m_Name = StringArgument(m_Parser, 0);
    TArgValue value;
    if (m_Parser.GetArgument(1, value))
        m_Value = value.GetInt();
    return Execute(L);
}

bool CmdSetSteamStat::Execute(lua_State* L)
{
    TSteamSDK* steam = Steam();
    // The test for null comes first and stops the evaluation, so without Steam nothing is called
    // and the script gets false. The other commands below that push a bool rely on the same order.
    PushBoolResult(L, steam && steam->SetStat(m_Name, m_Value));
    return true;
}

void CmdResetSteamStats::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Resets every stat of the Steam user statistics.";
    syntax.AddArgument(eArgBool, false);
    syntax.AddArgumentDoc("resetAchievements", "The achievements too (default false).");
    syntax.AddReturnDoc("bool", "Success.");
}

bool CmdResetSteamStats::Prepare(lua_State* L)
{
    TArgValue value;
    if (m_Parser.GetArgument(0, value))
        m_Achievements = value.GetBool();
    return Execute(L);
}

bool CmdResetSteamStats::Execute(lua_State* L)
{
    TSteamSDK* steam = Steam();
    // m_Achievements is false unless the script asks for more, so a plain call passes false and
    // leaves the wider reset to an explicit request.
    PushBoolResult(L, steam && steam->ResetAllStats(m_Achievements));
    return true;
}

void CmdGetSteamAchievement::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Reads an achievement.";
    syntax.AddArgument(eArgString, true);
    syntax.AddArgumentDoc("apiName", "The achievement's API name.");
    syntax.AddReturnDoc("bool", "The achievement is set (false on failure).");
}

bool CmdGetSteamAchievement::Prepare(lua_State* L)
{
    m_Name = StringArgument(m_Parser, 0);
    return Execute(L);
}

bool CmdGetSteamAchievement::Execute(lua_State* L)
{
    TSteamSDK* steam = Steam();
    // False covers both an achievement that is not set and a missing Steam interface.
    PushBoolResult(L, steam && steam->GetAchievement(m_Name));
    return true;
}

void CmdSetSteamAchievement::BuildSyntax(TArgSyntax& syntax)
{
    syntax.m_Description = "Sets or clears an achievement and stores it.";
    syntax.AddArgument(eArgString, true);
    syntax.AddArgumentDoc("apiName", "The achievement's API name.");
    syntax.AddFlag("clr", "clear", eArgBool, false);
    syntax.SetFlagDoc("clear", "Clear the achievement instead.");
    syntax.AddReturnDoc("bool", "Success.");
}

bool CmdSetSteamAchievement::Prepare(lua_State* L)
{
    m_Name = StringArgument(m_Parser, 0);
    TArgValue value;
    if (m_Parser.GetFlag("clear", value))
        m_Clear = value.GetBool();
    return Execute(L);
}

bool CmdSetSteamAchievement::Execute(lua_State* L)
{
    TSteamSDK* steam = Steam();
    // One command serves both directions, and the flag selects the call. The result tells whether
    // that call succeeded, not whether the achievement is now set: a successful clear also gives
    // true.
    PushBoolResult(L, steam && (m_Clear ? steam->ClearAchievement(m_Name) : steam->SetAchievement(m_Name)));
    return true;
}

// Registration goes by type, one template call for each command class, and nothing collects the
// classes by itself. A new command therefore needs its own line here.
void RegisterPlayerCommands(lua_State* L)
{
    RegisterCommand<CmdStartAction>(L);
    RegisterCommand<CmdStopAction>(L);
    RegisterCommand<CmdStartAnimation>(L);
    RegisterCommand<CmdStopAnimation>(L);
    RegisterCommand<CmdGetVolume>(L);
    RegisterCommand<CmdSetVolume>(L);
    RegisterCommand<CmdGetCursorPos>(L);
    RegisterCommand<CmdSetCursorPos>(L);
    RegisterCommand<CmdCreateScreenshot>(L);
    RegisterCommand<CmdRegisterEventHandler>(L);
    RegisterCommand<CmdRegisterHookFunction>(L);
    RegisterCommand<CmdGetSteamStat>(L);
    RegisterCommand<CmdSetSteamStat>(L);
    RegisterCommand<CmdResetSteamStats>(L);
    RegisterCommand<CmdGetSteamAchievement>(L);
    RegisterCommand<CmdSetSteamAchievement>(L);
}
