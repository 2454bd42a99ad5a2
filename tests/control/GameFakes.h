/*
 * Stands in for the cursor, sound, scene, dialog and other parts that a control obtains from a
 * parts factory. TFakeParts passes its log to the parts it makes, gives the caller ownership and
 * keeps plain pointers to most of them. Through those pointers a test sets public fields, which
 * become the answers the control gets, and afterwards it compares the text in the log. The text
 * and script fakes have no factory method and are built directly on a log. The log has to outlive
 * the parts, because most of them write a last line when they are destroyed.
 */
#pragma once
// Parts of the master and game control that write what is done with them into one
// shared log, so tests see the order of paint passes, update steps and teardown.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "control/Console.h"
#include "data/QuistralenObjectList.h"
#include "control/CursorControl.h"
#include "control/GameParts.h"
#include "control/LoadingControl.h"
#include "graphics/FontManager.h"
#include "mmedialib/SoundInterface.h"
#include "mmedialib/SteamSDK.h"
#include "mmedialib/VideoPlayer.h"
#include "platform/StringUtil.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/Dialog.h"
#include "runtime/DisplayedText.h"
#include "runtime/Interface.h"
#include "runtime/Polygon.h"
#include "runtime/Scene.h"
#include "script/ScriptHost.h"

using TLog = std::vector<std::string>;

// Gives a fake its link to the log without owning it. There is no default constructor, so a fake
// can't be built without a log.
class TLogged {
public:
    explicit TLogged(TLog& log) : m_Log(&log) {}
    // Can be const because only the pointer is constant in a const object, not the log it points
    // to. Lines are appended, so their order in the log is the order of the calls.
    void Add(const std::string& line) const { m_Log->push_back(line); }

private:
    TLog* m_Log;
};

// Mixes the part's interface with TLogged, the pattern the other fakes follow. The inherited
// constructor takes just the log, and the fields start from their own initialisers.
class TFakeCursor : public TCursorControl, public TLogged {
public:
    using TLogged::TLogged;
    // The body runs before the TLogged base is destroyed, so Add still works here. Such lines in
    // several fakes show the order in which the control deletes its parts.
    ~TFakeCursor() override { Add("delete cursor control"); }
    void AddCursor(const TQuistralenObject& cursor) override { Add("add cursor " + cursor.GetName()); }
    void AddCursorCommand(int cursorId, int commandId) override
    {
        Add(Format("cursor command %d %d", cursorId, commandId));
    }
    // Leaves no line, so a test can't see this call in the log; only the keep-state variant below
    // is recorded.
    void SetCursor(bool active, int id, bool byCursorId) override {}
    // The last word tells how the id was meant: 7 with byCursorId true gives "cursor keep state 7
    // cursor", and with false "cursor keep state 7 command".
    void SetCursorKeepState(int id, bool byCursorId) override
    {
        Add(Format("cursor keep state %d %s", id, byCursorId ? "cursor" : "command"));
    }
    void SetActive() override
    {
        active = true;
        Add("cursor active");
    }
    void SetInactive() override
    {
        active = false;
        Add("cursor inactive");
    }
    bool IsActive() const override { return active; }
    // Stored without a log line, so moving the cursor doesn't disturb a comparison of the log;
    // GetPosition returns the stored point.
    void SetPosition(int x, int y) override { position = TPoint(x, y); }
    TPoint GetPosition() const override { return position; }
    bool HasItem() const override { return item; }
    void Paint() override { Add("paint cursor"); }

    bool active = false;
    // No method here changes it, so HasItem answers false until a test sets the field.
    bool item = false;
    TPoint position;
};

class TFakeLoading : public TLoadingControl, public TLogged {
public:
    using TLogged::TLogged;
    ~TFakeLoading() override { Add("delete loading control"); }
    // Keeps the whole screen description in info, so a test can check more than the size that goes
    // into the line. The sound pointer is not used.
    void SetLoadingScreen(const TLoadingScreenInfo& screen, TSoundInterface* sound) override
    {
        info = screen;
        Add(Format("loading screen %dx%d", screen.screenSize.width, screen.screenSize.height));
    }
    void SetProgress(int done, int total) override { Add(Format("progress %d/%d", done, total)); }
    void EndLoading(TSoundInterface* sound) override { Add("end loading"); }
    void Paint() override { Add("paint loading"); }

    TLoadingScreenInfo info;
};

class TFakeSound : public TSilentSound, public TLogged {
public:
    using TLogged::TLogged;
    ~TFakeSound() override { Add("delete sound"); }
    void SetMuted(bool muted) override
    {
        // The qualified name calls the base version directly. A plain SetMuted here would call
        // this override again without end.
        TSoundInterface::SetMuted(muted);
        Add(muted ? "mute" : "unmute");
    }
    void ResumeAll() override { Add("resume sounds"); }
    void PauseAll() override { Add("pause sounds"); }
    void StopAll() override { Add("stop sounds"); }
    void Stop(const std::string& name) override { Add("stop " + name); }
    // The numbers follow the parameter order: volume 80, balance -20 and kind 1 for "step.ogg"
    // give "volume step.ogg 80 -20 1".
    void SetVolume(const std::string& name, int volume, int balance, int kind) override
    {
        Add(Format("volume %s %d %d %d", name.c_str(), volume, balance, kind));
    }
    // Answers false for any name, even after a volume or resume call, so code that asks about a
    // sound finds it not playing.
    bool IsPlaying(const std::string& name) override { return false; }
    void FadeTick(bool finish) override { Add(finish ? "fade tick finish" : "fade tick"); }
    void ApplyVolumes(int music, int sound, int speech) override {}
};

class TFakeFonts : public TFontManager, public TLogged {
public:
    using TLogged::TLogged;
    ~TFakeFonts() override { Add("delete fonts"); }
    void HandleMessage(const TSignalMessage& message, TSignalReply& reply) override { reply.id = 0; }
    // Logs only how many fonts came in; the cast makes the size match the int that %d expects.
    void LoadFonts(const TQuistralenObjectList& fonts) override { Add(Format("load %d fonts", int(fonts.size()))); }
    // An invalid object is logged as "none", so its name is never asked for.
    void SelectFont(const TQuistralenObject& font) override
    {
        Add("select font " + (font.IsValid() ? font.GetName() : std::string("none")));
    }
    // The text is ignored: an empty string and a long sentence both measure 50 by 20 unless a test
    // changes the two fields. Positions worked out from the extent therefore don't depend on a
    // real font.
    void GetTextExtent(const std::string& text, int& width, int& height) override
    {
        width = textWidth;
        height = textHeight;
    }
    // Alignment and alpha don't appear in the line, so a test can check only the text and the
    // position it was drawn at.
    void DrawText(const std::string& text, int alignment, const TPoint& position, float alpha) override
    {
        Add(Format("draw text '%s' at %d,%d", text.c_str(), position.x, position.y));
    }

    int textWidth = 50;
    int textHeight = 20;
};

// Overrides nothing but the destructor; other calls run the code of TSteamSDK itself.
class TFakeStats : public TSteamSDK, public TLogged {
public:
    using TLogged::TLogged;
    ~TFakeStats() override { Add("delete stats"); }
};

// Answers from plain fields that a test sets, and logs resets and events instead of carrying them
// out.
class TFakeCommandState : public TCommandState, public TLogged {
public:
    using TLogged::TLogged;
    // Neither logs nor resets the fields, so values set by a test survive this call.
    void Clear() override {}
    void RestoreObject() override { Add("restore object"); }
    void ResetCommand() override { Add("reset command"); }
    void ResetItemCommand(bool onlyItemCursor) override
    {
        Add(onlyItemCursor ? "reset item cursor" : "reset item command");
    }
    void ClearObjectUnderCursor() override
    {
        usedObject = TQuistralenObject();
        Add("clear object under cursor");
    }
    TQuistralenObject GetUsedObject() const override { return usedObject; }
    bool IsClickable() const override { return clickable; }
    // A fixed sentence that doesn't depend on the stored objects, so a test of the action text has
    // to expect exactly these words.
    std::string BuildActionText() const override { return "Use Key with Door"; }
    // The object under the cursor is kept, not told; events are written down.
    void SetObjectUnderCursor(TManagedObject* object) override { objectUnderCursor = object; }
    // Derived from the stored pointer, so it follows SetObjectUnderCursor at once, and passing
    // null there makes it true.
    bool HasNoObject() const override { return objectUnderCursor == nullptr; }
    bool CanExecuteDefault() const override { return defaultApplies; }
    void SendEvent(int eventType) override { Add(Format("event %d", eventType)); }
    THitFilter GetHitFilter() const override { return {}; }

    bool clickable = false;
    bool defaultApplies = false;
    TManagedObject* objectUnderCursor = nullptr;
    TQuistralenObject usedObject;
};

// The result is fixed when the player is made. TFakeParts passes the value videoResult has at that
// moment, so a test must set it before the control asks for a player.
class TFakeVideoPlayer : public TVideoPlayer, public TLogged {
public:
    TFakeVideoPlayer(TLog& log, bool result) : TLogged(log), m_Result(result) {}
    bool Play(const TVideoRequest& request) override
    {
        // The cast prints the flag as a number, so a set bool reads "flag 1".
        Add(Format("play video %s flag %d", request.file.GetFullPath().c_str(), int(request.flag)));
        return m_Result;
    }

private:
    bool m_Result;
};

// A scene view that records its passes; it shows what it was given.
class TFakeScene : public TGScene, public TLogged {
public:
    using TLogged::TLogged;
    ~TFakeScene() override { Add("delete scene"); }
    const TQuistralenObject& GetSceneObject() const override { return scene; }
    // Changes the scene silently, whereas ShowScene stores the same field and also logs it. The
    // log thus tells a shown scene from one that was merely set.
    void SetSceneObject(const TQuistralenObject& object) override { scene = object; }
    // The transition argument is neither stored nor logged; an invalid object appears as "show
    // scene none".
    void ShowScene(const TQuistralenObject& object, bool transition) override
    {
        scene = object;
        Add("show scene " + (object.IsValid() ? object.GetName() : std::string("none")));
    }
    std::vector<TGCharacter*> GetCharacters() const override { return characters; }
    void SortPaintList() override { Add("sort paint list"); }
    void ObjectFadeTick() override { Add("object fade"); }
    bool IsMenuShown() const override { return menu; }
    bool IsChangingScene() const override { return changing; }
    void SetReturnScroll(const TPoint& point) override { Add(Format("return scroll %d,%d", point.x, point.y)); }
    void Paint() override { Add("paint scene"); }
    // Returns the same object for any position and filter, so a test picks the hit by setting
    // objectAt, not by choosing coordinates.
    TManagedObject* ObjectAt(const TWindowPoint& window, const THitFilter& filter) const override { return objectAt; }
    void SelectSavegameSlotAt(const TWindowPoint& window) override
    {
        Add(Format("slot at %d,%d", window.x, window.y));
    }
    // Compares the data object behind each shown object and returns the first match, or null if
    // there is none. The entries are dereferenced, so the list must not hold null pointers.
    TManagedObject* FindManagedObject(const TQuistralenObject& data) const override
    {
        for (TManagedObject* object : shownObjects) {
            if (*object == data)
                return object;
        }
        return nullptr;
    }
    // With menu set and savedScroll at 40,0 the caller gets lastPlayable and 40,0. Without a menu
    // it gets the current scene and the scroll position reported by the base class, and the saved
    // fields are ignored.
    TQuistralenObject GetLastPlayableScene(TPoint& returnScroll) const override
    {
        returnScroll = menu ? savedScroll : GetScrollPos();
        return menu ? lastPlayable : scene;
    }
    void DropKeptObjects() override { Add("drop kept objects"); }

    TManagedObject* objectAt = nullptr;
    // The objects the scene shows, found by their data object.
    std::vector<TManagedObject*> shownObjects;
    // While a menu is shown: the scene it was opened over and that scene's scroll.
    TQuistralenObject lastPlayable;
    TPoint savedScroll;
    // GetSceneObject returns a reference to this field, so a reference held by a caller sees later
    // scene changes.
    TQuistralenObject scene;
    std::vector<TGCharacter*> characters;
    bool menu = false;
    bool changing = false;
};

class TFakeDialog : public TGDialog, public TLogged {
public:
    using TLogged::TLogged;
    ~TFakeDialog() override { Add("delete dialog"); }
    bool IsRunning() const override { return running; }
    bool HasHoveredLine() const override { return hovered; }
    void Paint() override { Add("paint dialog"); }
    // Logs the position and reports -1 wherever it is asked; whether a line counts as hovered
    // comes from the separate hovered field.
    int HitTest(const TWindowPoint& window) override
    {
        Add(Format("dialog hover %d,%d", window.x, window.y));
        return -1;
    }
    void Click(const TWindowPoint& window, int clickKind) override
    {
        Add(Format("dialog click %d,%d kind %d", window.x, window.y, clickKind));
    }

    // Set by the test alone: no method of this class starts or ends the dialog, so IsRunning keeps
    // its answer until the field is changed.
    bool running = false;
    bool hovered = false;
};

class TFakeConsole : public TConsole, public TLogged {
public:
    using TLogged::TLogged;
    ~TFakeConsole() override { Add("delete console"); }
    void Paint() override { Add("paint console"); }
    void SetMargins() override { Add("console margins"); }
    // The key is logged whether or not it is taken. takesKeys decides only the result, so a test
    // can try both outcomes with the same key.
    bool OnKeyDown(int unicode, int keySymbol, int modifiers) override
    {
        Add("console key " + std::to_string(keySymbol));
        return takesKeys;
    }
    bool takesKeys = false;
};

class TFakeCharacter : public TGCharacter, public TLogged {
public:
    // The two objects go to the base class and are also kept here, so a test can check what the
    // character was created with; startScene doesn't change when the character is placed later.
    TFakeCharacter(TLog& log, const TQuistralenObject& character, const TQuistralenObject& scene)
        : TGCharacter(character, scene), TLogged(log), data(character), startScene(scene)
    {
    }
    // Reads the name at the moment of deletion, so the data object must still be able to give it
    // then.
    ~TFakeCharacter() override { Add("delete character " + data.GetName()); }
    const TQuistralenObject& GetDataObject() const override { return data; }
    void ReloadOutfit() override { Add("reload outfit " + data.GetName()); }
    void PlaceOnScene(const TQuistralenObject& scene, const TPoint& point, int direction) override
    {
        // The c_str pointers stay valid during the call even if GetName returns a temporary, since
        // temporaries live until the end of the full expression. Without a valid scene the line
        // reads like "place Hero on none at 10,20 facing 3".
        Add(Format("place %s on %s at %d,%d facing %d", data.GetName().c_str(),
            scene.IsValid() ? scene.GetName().c_str() : "none", point.x, point.y, direction));
        // Stored so that GetPosition agrees with the last placement; the walking steps below only
        // log and never move the character.
        position = point;
    }
    void UpdateIdle() override { Add("idle " + data.GetName()); }
    void ResetIdleTimer() override { Add("idle reset " + data.GetName()); }
    void StepWalking() override { Add("walk " + data.GetName()); }
    void UpdateApproachAndFollow() override { Add("follow " + data.GetName()); }
    void FinishWalk() override { Add("finish walk " + data.GetName()); }
    void StopAnimation(bool refresh) override
    {
        Add("stop animation " + data.GetName() + (refresh ? " refresh" : ""));
    }
    void RebuildInventoryInterfaces() override { Add("inventory " + data.GetName()); }
    // Returns a copy of the list, but the pointers in it are not owned by the character; whoever
    // fills inventory must keep the interfaces alive.
    std::vector<TGInterface*> GetInventoryInterfaces() const override { return inventory; }
    TPoint GetPosition() const override { return position; }
    TManagedObject* GetManagedObject() override { return shown; }
    int GetScale() const override { return scale; }
    bool IsWalkSoundPlaying() const override { return walkSoundPlaying; }
    const TFileName& GetWalkSound() const override { return walkSound; }

    TQuistralenObject data;
    TQuistralenObject startScene;
    std::vector<TGInterface*> inventory;
    TPoint position;
    int scale = 100;
    bool walkSoundPlaying = false;
    // Has a value even while walkSoundPlaying is false; the two fields are independent and a test
    // sets the second to simulate a sound in progress.
    TFileName walkSound {"step.ogg"};
    TManagedObject* shown = nullptr;
};

class TFakeInterface : public TGInterface, public TLogged {
public:
    TFakeInterface(TLog& log, const TQuistralenObject& interface) : TLogged(log), data(interface) {}
    ~TFakeInterface() override { Add("delete interface " + data.GetName()); }
    const TQuistralenObject& GetDataObject() const override { return data; }
    void Paint() override { Add("paint interface " + data.GetName()); }
    // Covers its area; the one button covers all of it.
    bool Contains(const TWindowPoint& window) const override
    {
        // The width is tested first, so an area without width contains no point, whatever
        // InsideBox would say.
        return area.width > 0 && InsideBox(area, TPoint(window.x, window.y));
    }
    // Null can mean a point outside the area or an interface without a button; Contains tells the
    // two apart.
    TManagedObject* ObjectAt(const TWindowPoint& window) const override { return Contains(window) ? button : nullptr; }
    // Checks for null before dereferencing, then compares by data object, so an interface without
    // a button finds nothing.
    TManagedObject* FindButton(const TQuistralenObject& object) const override
    {
        return button && *button == object ? button : nullptr;
    }

    TQuistralenObject data;
    TRect area;
    TManagedObject* button = nullptr;
};

class TFakeText : public TGText, public TLogged {
public:
    // The name serves only to tell several texts apart in the log; it is taken by value and moved
    // into the field.
    TFakeText(TLog& log, std::string name, bool isRunning) : TLogged(log), m_Name(std::move(name)), running(isRunning)
    {
    }
    ~TFakeText() override { Add("delete text " + m_Name); }
    const TQuistralenObject& GetTextObject() const override { return textObject; }
    bool IsRunning() const override { return running; }
    // Logs first, then stops the text only if endsAtCheck is set. A running text with that field
    // set logs its check once and answers false from IsRunning afterwards; otherwise it goes on
    // running.
    void CheckEnd() override
    {
        Add("check end " + m_Name);
        if (endsAtCheck)
            running = false;
    }
    void End() override { Add("end text " + m_Name); }
    void Paint(float alpha) override { Add("paint text " + m_Name); }

    std::string m_Name;
    bool running;
    bool endsAtCheck = false;
    TQuistralenObject textObject;
};

// Parts that make the fakes above and keep pointers to the last ones made.
class TFakeParts : public TGameParts {
public:
    // Holds the log by reference, so the log must exist before the factory and outlive it.
    explicit TFakeParts(TLog& log) : m_Log(log) {}

    std::unique_ptr<TCursorControl> CreateCursorControl() override { return Keep(cursor, m_Log); }
    std::unique_ptr<TLoadingControl> CreateLoadingControl() override { return Keep(loading, m_Log); }
    std::unique_ptr<TSoundInterface> CreateSoundObject() override { return Keep(sound, m_Log); }
    std::unique_ptr<TFontManager> CreateFontManager() override { return Keep(fonts, m_Log); }
    std::unique_ptr<TSteamSDK> CreateStatsWrapper() override { return Keep(stats, m_Log); }
    std::unique_ptr<TCommandState> CreateCommandState() override { return Keep(commandState, m_Log); }
    // The player is not kept, so a test sees it only through its log line and steers it through
    // videoResult.
    std::unique_ptr<TVideoPlayer> CreateVideoPlayer() override
    {
        return std::make_unique<TFakeVideoPlayer>(m_Log, videoResult);
    }
    std::unique_ptr<TGScene> CreateScene() override { return Keep(scene, m_Log); }
    std::unique_ptr<TGDialog> CreateDialog() override { return Keep(dialog, m_Log); }
    std::unique_ptr<TConsole> CreateConsole() override { return Keep(console, m_Log); }
    std::unique_ptr<TGCharacter> CreateCharacter(const TQuistralenObject& character,
        const TQuistralenObject& scene) override
    {
        auto made = std::make_unique<TFakeCharacter>(m_Log, character, scene);
        // The plain pointer is stored before ownership goes to the caller. Entries stay in
        // creation order and are not removed when a character is deleted, so they may be used only
        // while the control still holds it.
        characters.push_back(made.get());
        return made;
    }
    std::unique_ptr<TGInterface> CreateInterface(const TQuistralenObject& interface) override
    {
        auto made = std::make_unique<TFakeInterface>(m_Log, interface);
        interfaces.push_back(made.get());
        return made;
    }

    // These pointers own nothing. Each is null until its part is created, moves to the newest part
    // when another is made, and must not be followed once the control has deleted the part.
    TFakeCursor* cursor = nullptr;
    TFakeLoading* loading = nullptr;
    TFakeSound* sound = nullptr;
    TFakeFonts* fonts = nullptr;
    TFakeStats* stats = nullptr;
    TFakeCommandState* commandState = nullptr;
    TFakeScene* scene = nullptr;
    TFakeDialog* dialog = nullptr;
    TFakeConsole* console = nullptr;
    std::vector<TFakeCharacter*> characters;
    std::vector<TFakeInterface*> interfaces;
    bool videoResult = true;

private:
    // T is deduced from the pointer field, so passing cursor makes a TFakeCursor. The field is set
    // through the reference, and the unique_ptr then converts to the interface type in the calling
    // method.
    template <typename T>
    static std::unique_ptr<T> Keep(T*& keep, TLog& log)
    {
        auto made = std::make_unique<T>(log);
        keep = made.get();
        return made;
    }

    TLog& m_Log;
};

// A script side that records what it is asked.
class TFakeScriptHost : public TScriptHost, public TLogged {
public:
    using TLogged::TLogged;
    void Init(TQuistralen* game, const std::string& dataFolder) override { Add("scripts init"); }
    void Shutdown() override { Add("scripts shutdown"); }
    // Only writes the text down; no script is executed, so a test sees no effects beyond this
    // line.
    void RunString(const std::string& text) override { Add("run script '" + text + "'"); }
    // The object isn't logged, so calls for different objects leave the same line if the handler
    // name is the same.
    void CallEventHandler(const std::string& name, const TQuistralenObject* object) override
    {
        Add("call " + name);
    }
    void CallMouseEventHandler(const std::string& name, int event, const TPoint& position) override
    {
        Add(Format("call %s %d at %d,%d", name.c_str(), event, position.x, position.y));
    }
    // Returns the same text for any hook name, so a test can recognise it where the control uses
    // the result.
    std::string CallStringHook(const std::string& name, const TPoint& position) override
    {
        Add(Format("hook %s at %d,%d", name.c_str(), position.x, position.y));
        return "hooked text";
    }
};
