#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "data/GameFields.h"
#include "data/TextViews.h"
#include "graphics/PictureIOTestUtil.h"
#include "graphics/PictureLoadQueue.h"
#include "mmedialib/SoundInterface.h"
#include "platform/Log.h"
#include "runtime/Character.h"
#include "runtime/DisplayedText.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"
#include "ActionTestGame.h"
#include "SceneTestHost.h"

namespace {

using TLines = std::vector<std::string>;

// Keeps the part after the last slash: "/music/harbour.ogg" gives "harbour.ogg". Without a slash
// the search gives npos, npos + 1 wraps to 0, and the whole name comes back.
std::string FileOf(const std::string& name) { return name.substr(name.find_last_of('/') + 1); }

// Writes what the scene change asks of the sound into the shared log.
class TSceneSound : public TSilentSound {
public:
    explicit TSceneSound(TLines& log) : m_Log(log) {}
    bool OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory, bool fadeIn,
        int kind) override
    {
        // The words for looping and fading in appear when their flags are set, as in "play
        // lighthouse.ogg 100 0 looped waiting kind 0". The keepInMemory flag is not written, so no
        // test can tell its value from the log.
        m_Log.push_back("play " + FileOf(name) + " " + std::to_string(volume) + " " + std::to_string(balance) +
            (loop ? " looped" : "") + (fadeIn ? " waiting" : "") + " kind " + std::to_string(kind));
        return true;
    }
    void Stop(const std::string& name) override { m_Log.push_back("stop " + FileOf(name)); }
    void Keep(const std::string& name) override { m_Log.push_back("keep " + FileOf(name)); }
    void FadeOut(const std::string& name) override { m_Log.push_back("fade out " + FileOf(name)); }
    void FinishFade() override { m_Log.push_back("finish fade"); }
    void SetVolume(const std::string& name, int volume, int balance, int kind) override
    {
        m_Log.push_back("volume " + FileOf(name) + " " + std::to_string(volume) + " " + std::to_string(balance) +
            " kind " + std::to_string(kind));
    }
    void StartFade(int mode, int duration, bool mark) override
    {
        m_Log.push_back("music fade " + std::to_string(mode) + " " + std::to_string(duration) +
            (mark ? " marked" : ""));
    }

private:
    TLines& m_Log;
};

// Frames begun, screens captured (snapshots answered from a queue, true when empty).
class TSceneGraphics : public RecordingGraphics {
public:
    // The view is 640 pixels wide. The scroll tests depend on this: a background of 1280 pixels
    // leaves 1280 - 640 = 640 to scroll.
    explicit TSceneGraphics(TLines& log) : RecordingGraphics(640, 480, true, 8192, 1, 8192), m_Log(log) {}
    void BeginFrame() override { m_Log.push_back("paint"); }
    bool CaptureScreenTexture(TTextureSet*& set) override
    {
        // Each capture uses up one answer, and an empty queue means success. With {true, false}
        // the old scene's snapshot works and the new one's fails.
        const bool ok = snapshots.empty() || snapshots.front();
        if (!snapshots.empty())
            snapshots.erase(snapshots.begin());
        m_Log.push_back(ok ? "snapshot" : "snapshot failed");
        // Set before the failure is returned, so the caller's pointer is null and not left as it
        // was.
        set = nullptr;
        if (!ok)
            return false;
        // The set gets a size but no tiles; FreeTextureSet knows a snapshot by that.
        set = new TTextureSet;
        set->width = 640;
        set->height = 480;
        return true;
    }
    void FreeTextureSet(TTextureSet* set) override
    {
        // Textures with tiles are freed here too, and they would clutter the log. The tiles are
        // read before the base class gets the set, as it may not exist afterwards.
        if (set && set->tiles.empty())
            m_Log.push_back("free snapshot");
        RecordingGraphics::FreeTextureSet(set);
    }
    void CaptureScreen(bool keep) override { m_Log.push_back("capture screen"); }
    void ReleaseScreenshot(bool force) override { m_Log.push_back("release screenshot"); }
    std::vector<bool> snapshots;

private:
    TLines& m_Log;
};

// Logs the transitions and the dialog requests.
class TChangeSceneHost : public TCharactersSceneHost {
public:
    explicit TChangeSceneHost(TLines& log) : m_Log(log) {}
    TGCharacter* GetCurrentRuntimeCharacter() const override
    {
        // The first character added counts as the current one, whatever the game's own link says;
        // with none added there is no current character.
        return characters.empty() ? nullptr : characters.front().get();
    }
    void DrawTransition(int kind, int milliseconds, TTextureSet* oldSnapshot, TTextureSet* newSnapshot) override
    {
        // The words "between snapshots" need both sets, so a transition with just one of them
        // would be told from a proper one in the log.
        m_Log.push_back("transition " + std::to_string(kind) + " " + std::to_string(milliseconds) +
            (oldSnapshot && newSnapshot ? " between snapshots" : ""));
        // Called while the scene change is still under way, which lets a test ask for another
        // change from inside it.
        if (duringTransition)
            duringTransition();
        // The snapshots belong to the host once a transition has been asked for. They are deleted
        // directly and not through FreeTextureSet, so a "free snapshot" line in the log means the
        // scene gave up a snapshot it could not use.
        delete oldSnapshot;
        delete newSnapshot;
    }
    // Counts and moves nothing, so the scroll a test reads afterwards is the one the scene itself
    // has set.
    void CenterOnCurrentCharacter() override { ++centred; }
    TQuistralenObject GetRunningDialog() const override { return dialog; }
    void StartDialog(const TQuistralenObject& started) override
    {
        m_Log.push_back("start dialog " + started.GetName());
        dialog = started;
    }
    void EndDialog() override
    {
        // The name is written before the dialog is cleared; afterwards there would be none to
        // write.
        m_Log.push_back("end dialog " + dialog.GetName());
        dialog = TQuistralenObject();
    }

    TQuistralenObject dialog;
    std::function<void()> duringTransition;
    // How often a set-up centred the view on the current character.
    int centred = 0;

private:
    TLines& m_Log;
};

class SceneChangeTest : public ActionTest {
protected:
    SceneChangeTest()
    {
        // mkdtemp writes the folder's name over the X characters, so this has to be an array of
        // its own and not a pointer to a literal.
        char folder[] = "/tmp/qz_scenes_XXXXXX";
        // On failure m_Folder stays empty, and the destructor then removes nothing.
        if (mkdtemp(folder))
            m_Folder = folder;
        SetGraphicsInterface(&graphics);
        InstallPictureServices(graphics);
        SetSceneHost(&sceneHost);
        host.sound = &sound;
        root = game.GetGameObject();
        // The base fixture's scene takes the part of the harbour, the scene most tests start from.
        harbour = scene;
        harbour.SetPath(kFieldSceneMusic, TFileName("/music/harbour.ogg"), eChangeAndNotify);
        lighthouse = AddScene("Lighthouse");
        lighthouse.SetPath(kFieldSceneMusic, TFileName("/music/lighthouse.ogg"), eChangeAndNotify);
    }
    ~SceneChangeTest() override
    {
        // The view goes first, since its list holds plain pointers to characters that the host
        // owns. Both go while the scene host and the graphics are still set, as their teardown may
        // need them.
        view.reset();
        sceneHost.characters.clear();
        SetSceneHost(nullptr);
        SetGraphicsInterface(nullptr);
        if (!m_Folder.empty())
            std::filesystem::remove_all(m_Folder);
    }

    TQuistralenObject AddScene(const std::string& name)
    {
        TQuistralenObject added = game.CreateObject(eTableScenes, root, kFieldGameScenes);
        added.SetName(name);
        return added;
    }
    TQuistralenObject AddSceneAction(const TQuistralenObject& owner, int executionType,
        const std::vector<TPartSpec>& parts)
    {
        // The action belongs to the scene given as owner, and its execution type decides when the
        // scene runs it. The parts run in the order given.
        TQuistralenObject action = game.CreateObject(eTableActions, owner, kFieldSceneActions);
        action.SetInt(kFieldActionExecutionType, executionType, eChangeAndNotify);
        for (const TPartSpec& spec : parts)
            AddPart(action, spec);
        return action;
    }
    TQuistralenObject AddObjectAt(const TQuistralenObject& owner, const std::string& name, const TPoint& walkTo)
    {
        TQuistralenObject object = game.CreateObject(eTableObjects, owner, kFieldSceneObjects);
        object.SetName(name);
        // Takes away the picture linked to the new object, so the object needs no image file; the
        // tests use its name and its walk-to point.
        object.GetLink(kFieldObjectPicture).Remove();
        object.SetPoint(kFieldObjectWalkTo, walkTo, eChangeAndNotify);
        return object;
    }
    TGCharacter& AddCharacter(const std::string& name, const TQuistralenObject& on)
    {
        TQuistralenObject character = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
        character.SetName(name);
        auto runtime = std::make_unique<THCharacter>(character, on);
        runtime->PlaceOnScene(on, TPoint(50, 50), 270);
        // The host owns the characters through pointers, so the reference returned stays valid
        // when later calls make the vector grow. The first one added is also what the host reports
        // as the current character.
        sceneHost.characters.push_back(std::move(runtime));
        return *sceneHost.characters.back();
    }
    void SetFade(int kind, int milliseconds)
    {
        // The fade is a setting of the game and not of a scene, so it holds for the scene changes
        // that follow until it is set again.
        root.SetInt(kFieldGameSceneFadeKind, kind, eChangeAndNotify);
        root.SetInt(kFieldGameSceneFadeTime, milliseconds, eChangeAndNotify);
    }
    std::string WritePng(const std::string& name, const fixtures::Image& image)
    {
        const std::string path = m_Folder + "/" + name;
        const fixtures::Bytes bytes = fixtures::MakePng(image, false);
        // The stream is a temporary that is closed at the end of this statement, so the file is
        // complete before its path is given to a scene.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
            std::streamsize(bytes.size()));
        return path;
    }

    // Must stay above the three members below, which keep references to it: it is built before
    // them and destroyed after them.
    TLines log;
    TSceneSound sound{log};
    TSceneGraphics graphics{log};
    TChangeSceneHost sceneHost{log};
    TQuistralenObject root;
    TQuistralenObject harbour;
    TQuistralenObject lighthouse;
    // Held by pointer so that a test can swap in a new view, which has no shown scene, no menu and
    // no kept scroll from an earlier case.
    std::unique_ptr<THScene> view = std::make_unique<THScene>();
    std::string m_Folder;
};

// One scene change from the harbour to the lighthouse, with the complete log it has to leave, in
// order.
struct TFadeCase {
    int kind;
    int milliseconds;
    bool transition;
    bool keepMusic;                 // the lighthouse's field 365
    std::vector<bool> snapshots;    // answers of the captures, in order
    TLines expected;
};

TEST_F(SceneChangeTest, FadeKindsDriveTheMusicAndTheTransitions)
{
    // The usual change of music: the old one fades out and the new one starts looped and waiting,
    // at volume 100 and balance 0, for the music fade that follows to bring it in.
    const TLines newMusic = {"fade out harbour.ogg", "play lighthouse.ogg 100 0 looped waiting kind 0"};
    // Puts the lists one after the other, so the shared middle part of the cases needs to be
    // written once.
    auto join = [](std::initializer_list<TLines> parts) {
        TLines all;
        for (const TLines& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // Kind 1 fades in after the switch, kind 2 out before it, each for the full time; kinds 3 and
    // 7 do both with half the time each. Halving is in whole milliseconds, so 1001 gives 500 twice
    // and one is lost. Kinds 4, 5, 6 and 11 run one transition between a snapshot of each scene.
    // Without the transition argument no transition is drawn, but the music fade stays: kind 3
    // still fades in for 500 ms. A lighthouse that keeps the music gets "keep" lines in place of a
    // stop and a start.
    const TFadeCase cases[] = {
        // Half the time out, the switch, half the time in.
        {3, 1000, true, false, {},
            join({{"finish fade", "music fade 2 500 marked", "transition 2 500", "paint", "finish fade"}, newMusic,
                {"music fade 1 500 marked", "transition 1 500", "finish fade"}})},
        {3, 1001, true, false, {},
            join({{"finish fade", "music fade 2 500 marked", "transition 2 500", "paint", "finish fade"}, newMusic,
                {"music fade 1 500 marked", "transition 1 500", "finish fade"}})},
        {3, 1000, false, false, {},
            join({{"paint", "finish fade"}, newMusic, {"music fade 1 500 marked", "finish fade"}})},
        // Without a transition the music still fades in.
        {1, 1000, false, false, {},
            join({{"paint", "finish fade"}, newMusic, {"music fade 1 1000 marked", "finish fade"}})},
        {1, 1000, true, false, {},
            join({{"finish fade", "paint", "finish fade"}, newMusic, {"music fade 1 1000 marked", "transition 1 1000",
                "finish fade"}})},
        {0, 1000, true, false, {},
            join({{"paint", "finish fade"}, newMusic, {"music fade 0 1000 marked", "finish fade"}})},
        // Fading out to black starts the new music at once, without a fade after.
        {2, 1000, true, false, {},
            {"finish fade", "music fade 2 1000 marked", "transition 2 1000", "paint", "finish fade", "stop harbour.ogg",
                "play lighthouse.ogg 100 0 looped kind 0", "finish fade"}},
        {2, 1000, true, true, {},
            {"keep harbour.ogg", "finish fade", "music fade 2 1000 marked", "transition 2 1000", "paint", "finish fade",
                "finish fade"}},
        // Snapshot kinds: the old scene is painted before it is captured.
        {4, 1000, true, false, {},
            join({{"paint", "finish fade", "snapshot", "paint", "finish fade"}, newMusic,
                {"music fade 4 1000 marked", "snapshot", "transition 4 1000 between snapshots", "finish fade"}})},
        {5, 800, true, false, {},
            join({{"paint", "finish fade", "snapshot", "paint", "finish fade"}, newMusic,
                {"music fade 4 800 marked", "snapshot", "transition 5 800 between snapshots", "finish fade"}})},
        {6, 800, true, true, {},
            {"keep harbour.ogg", "paint", "finish fade", "snapshot", "paint", "finish fade", "keep harbour.ogg",
                "music fade 4 800 marked", "snapshot", "transition 6 800 between snapshots", "finish fade"}},
        {7, 1000, true, false, {},
            join({{"finish fade", "music fade 2 500 marked", "transition 8 500", "paint", "finish fade"}, newMusic,
                {"music fade 1 500 marked", "transition 9 500", "finish fade"}})},
        {11, 600, true, false, {},
            join({{"paint", "finish fade", "snapshot", "paint", "finish fade"}, newMusic,
                {"music fade 11 600 marked", "snapshot", "transition 11 600 between snapshots", "finish fade"}})},
        {4, 1000, false, false, {},
            join({{"paint", "finish fade"}, newMusic, {"music fade 4 1000 marked", "finish fade"}})},
        // One failed snapshot frees the other: no transition.
        {4, 1000, true, false, {false},
            join({{"paint", "finish fade", "snapshot failed", "paint", "finish fade"}, newMusic,
                {"music fade 4 1000 marked", "finish fade"}})},
        {4, 1000, true, false, {true, false},
            join({{"paint", "finish fade", "snapshot", "paint", "finish fade"}, newMusic,
                {"music fade 4 1000 marked", "snapshot failed", "free snapshot", "finish fade"}})},
    };
    for (const TFadeCase& c : cases) {
        // Each case starts from a new view, no fade and no music, so that the harbour's music is
        // started afresh and nothing carries over from the case before.
        view = std::make_unique<THScene>();
        SetFade(0, 0);
        sound.EndMusic(false);
        view->ShowScene(harbour, false);
        lighthouse.SetBool(kFieldSceneContinueMusic, c.keepMusic, eChangeAndNotify);
        // Set after the harbour is shown, so that this first change runs without a fade.
        SetFade(c.kind, c.milliseconds);
        graphics.snapshots = c.snapshots;
        // Drops what showing the harbour wrote; the comparison is with the whole log, so one line
        // too many would fail it.
        log.clear();
        view->ShowScene(lighthouse, c.transition);
        EXPECT_EQ(log, c.expected) << "kind " << c.kind << " " << c.milliseconds << " ms"
                                   << (c.transition ? " with transition" : "") << (c.keepMusic ? " keeping" : "");
        EXPECT_EQ(view->GetSceneObject(), lighthouse);
        // When ShowScene returns the change is complete: the view takes new changes again, and the
        // game's cutscene field is off.
        EXPECT_FALSE(view->IsChangingScene());
        EXPECT_FALSE(root.GetBool(kFieldGameCutscene));
    }
}

TEST_F(SceneChangeTest, SceneMusicWithoutAPathFadesOutOrStops)
{
    TQuistralenObject quiet = AddScene("Quiet");
    // Pairs of a fade kind and the line it must bring about. Kind 2 fades out to black before the
    // switch, so the old music is stopped rather than faded a second time.
    for (auto [kind, expected] : {std::pair{0, "fade out harbour.ogg"}, {2, "stop harbour.ogg"}}) {
        view = std::make_unique<THScene>();
        SetFade(0, 0);
        sound.EndMusic(false);
        view->ShowScene(harbour, false);
        SetFade(kind, 1000);
        log.clear();
        view->ShowScene(quiet, false);
        // Looks for the one line wherever it stands, as the full order of a change is covered by
        // the fade cases.
        EXPECT_NE(std::find(log.begin(), log.end(), expected), log.end()) << kind;
        // The sound class here just logs the stop and the fade; the name comes from its base class
        // and has to be empty once no music plays.
        EXPECT_TRUE(sound.GetMusicName().empty());
    }
}

TEST_F(SceneChangeTest, LeaveAndEnterActionsRunAtOnceAndANestedChangeIsRefused)
{
    TQuistralenObject left = AddValue("Left");
    TQuistralenObject entered = AddValue("Entered");
    // Type 32 runs when the scene is left and type 31 when it is entered. The harbour's two
    // actions write different numbers, so a 7 at the end would mean that its enter action ran on
    // leaving.
    AddSceneAction(harbour, 32, {Set(left, 1)});
    AddSceneAction(harbour, 31, {Set(left, 7)});
    AddSceneAction(lighthouse, 31, {Set(entered, 1)});
    view->ShowScene(harbour, false);
    // Showing the harbour has run its enter action, so the value is put back before the change
    // that counts.
    left.SetInt(kFieldValueValue, 0, eChangeAndNotify);

    TQuistralenObject cave = AddScene("Cave");
    // Kind 3 draws two transitions, one before and one after the switch, so the nested change is
    // tried at both moments.
    SetFade(3, 1000);
    sceneHost.duringTransition = [&]() { view->ShowScene(cave, true); };
    TLogCapture capture;
    view->ShowScene(lighthouse, true);
    // No actions are processed in between: the leave and enter actions have done their work by the
    // time ShowScene returns.
    EXPECT_EQ(left.GetInt(kFieldValueValue), 1);
    EXPECT_EQ(entered.GetInt(kFieldValueValue), 1);
    EXPECT_EQ(view->GetSceneObject(), lighthouse);
    EXPECT_EQ(capture.Count(eLogWarning), 2) << "once in each transition";
    EXPECT_TRUE(capture.Contains("The scene change to 'Cave' is refused: a scene change is running"));
    // One fade out for one change; had the change to the cave been let in, it would have added its
    // own.
    EXPECT_EQ(std::count(log.begin(), log.end(), "transition 2 500"), 1);
}

TEST_F(SceneChangeTest, AMenuRoundTripPausesAndShiftsTimersOnce)
{
    TQuistralenObject menu = AddScene("Menu");
    menu.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    TQuistralenObject options = AddScene("Options");
    options.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    TQuistralenObject bob = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    TQuistralenObject talk = game.CreateObject(eTableDialogs, bob, kFieldCharacterDialogs);
    talk.SetName("Talk");
    TQuistralenObject done = AddValue("Done");
    view->ShowScene(harbour, false);
    // The value changes to 1 when the pause has run for 1000 ms, which makes it a clock for the
    // time the actions see.
    StartAction(AddAction("Wait", {Pause(1000), Set(done, 1)}));
    // The first pass starts the pause, so its time counts from here.
    ProcessActions();
    // Put straight into the host, as a dialog that is already running, so that no "start dialog"
    // line comes from the set-up.
    sceneHost.dialog = talk;

    clock.Advance(400);
    log.clear();
    view->ShowScene(menu, false);
    EXPECT_TRUE(view->IsMenuShown());
    // Entering the menu captures the screen of the scene, ends the dialog and keeps it in a field
    // of the game, from where leaving the menu can start it again.
    EXPECT_EQ(std::count(log.begin(), log.end(), "capture screen"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "end dialog Talk"), 1);
    EXPECT_EQ(root.GetLink(kFieldGameDialogAside), talk);
    // The menu does not count as a playable scene, so the harbour stays the one to return to.
    EXPECT_EQ(view->GetLastPlayableScene(), harbour);

    // A menu after a menu captures nothing and restarts no stopwatch.
    clock.Advance(3000);
    ProcessActions();
    log.clear();
    view->ShowScene(options, false);
    EXPECT_TRUE(log.end() == std::find(log.begin(), log.end(), "capture screen"));
    // The second stay brings the menus to 3000 + 2000 = 5000 ms. By the clock the pause of 1000 ms
    // is long over, yet the action waits.
    clock.Advance(2000);
    ProcessActions();
    EXPECT_EQ(done.GetInt(kFieldValueValue), 0) << "stopped in the menu";

    log.clear();
    view->ShowScene(harbour, false);
    EXPECT_FALSE(view->IsMenuShown());
    // Leaving the last menu undoes the entry in full: the capture is released, the dialog starts
    // again and its field is cleared, so it cannot be started a second time.
    EXPECT_EQ(std::count(log.begin(), log.end(), "release screenshot"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "start dialog Talk"), 1);
    EXPECT_TRUE(root.GetLink(kFieldGameDialogAside).IsInvalid());
    // 400 ms of the pause before the menus, the 5000 ms in them do not count.
    clock.Advance(500);
    ProcessActions();
    EXPECT_EQ(done.GetInt(kFieldValueValue), 0);
    // 400 + 500 = 900 ms left the pause running; these 200 make it 1100. Had each of the two menus
    // shifted the timers by itself, the pause would not end here as expected.
    clock.Advance(200);
    ProcessActions();
    EXPECT_EQ(done.GetInt(kFieldValueValue), 1);
}

TEST_F(SceneChangeTest, TimeInAMenuDoesNotCountForACharactersFade)
{
    TQuistralenObject menu = AddScene("Menu");
    menu.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    TGCharacter& hero = AddCharacter("Hero", harbour);
    view->ShowScene(harbour, false);
    // Fades the hero out to 0 within 1000 ms, beginning now.
    hero.StartFade(0, 1000);
    clock.Advance(400);
    view->ShowScene(menu, false);
    clock.Advance(5000);
    view->ShowScene(harbour, false);
    clock.Advance(100);
    // Painted before the alpha is read, so that the value belongs to the present time. 400 + 100 =
    // 500 of 1000 ms give 1 - 0.5 = 0.5; with the 5000 ms of the menu the hero would be gone.
    hero.Paint();
    EXPECT_FLOAT_EQ(hero.GetAlpha(), 0.5f) << "400 ms before the menu and 100 after it";
}

TEST_F(SceneChangeTest, PlacingWithoutAPointTakesTheFirstObjectsWalkToPoint)
{
    TGCharacter& hero = AddCharacter("Hero", harbour);
    // The door is added before the lamp, which makes it the lighthouse's first object, and its
    // point the one to be taken.
    TQuistralenObject door = AddObjectAt(lighthouse, "Door", TPoint(120, 300));
    AddObjectAt(lighthouse, "Lamp", TPoint(400, 100));
    TQuistralenObject empty = AddScene("Empty");
    root.SetLink(kFieldGameCurrentCharacter, hero.GetDataObject(), false);
    view->ShowScene(harbour, false);

    // An invalid character object stands for the game's current character, and the point (-1, -1)
    // for no point given.
    view->ChangeSceneWithCharacter(TQuistralenObject(), lighthouse, false, TPoint(-1, -1), 90);
    EXPECT_EQ(view->GetSceneObject(), lighthouse);
    EXPECT_EQ(hero.GetPosition(), TPoint(120, 300));
    EXPECT_EQ(hero.GetDataObject().GetLink(kFieldCharacterScene), lighthouse);
    // The list holds the characters of the shown scene, and the hero has come along into the
    // lighthouse.
    EXPECT_EQ(view->GetCharacters().size(), 1u);

    // A scene without objects has no walk-to point to offer, so the (-1, -1) itself becomes the
    // position.
    view->ChangeSceneWithCharacter(hero.GetDataObject(), empty, false, TPoint(-1, -1), -1);
    EXPECT_EQ(hero.GetPosition(), TPoint(-1, -1));

    // At an object: its walk-to point, turned away from the object's direction.
    door.SetInt(kFieldObjectDirection, 90, eChangeAndNotify);
    // The scene follows from the object: the door is in the lighthouse. With -1 no direction is
    // given, so the door's own 90 is turned around.
    view->ChangeSceneAtObject(TQuistralenObject(), door, false, -1);
    EXPECT_EQ(view->GetSceneObject(), lighthouse);
    EXPECT_EQ(hero.GetPosition(), TPoint(120, 300));
    EXPECT_EQ(hero.GetDataObject().GetInt(kFieldCharacterDirection), OppositeDirection(90));

    // Moving to a scene that is not shown takes the character off the shown one.
    view->MoveCharacterToScene(hero.GetDataObject(), harbour, TPoint(5, 6));
    EXPECT_TRUE(view->GetCharacters().empty());
    EXPECT_EQ(hero.GetPosition(), TPoint(5, 6));
    // The door is in the shown lighthouse, so this move brings the character back into the list.
    view->MoveCharacterToObject(hero.GetDataObject(), door, 180);
    EXPECT_EQ(view->GetCharacters().size(), 1u);
    EXPECT_EQ(hero.GetPosition(), TPoint(120, 300));
}

TEST_F(SceneChangeTest, ACharacterSayingATextTalksOnInTheNewScene)
{
    TGCharacter& hero = AddCharacter("Hero", harbour);
    TQuistralenObject data = hero.GetDataObject();
    TQuistralenObject outfit = game.CreateObject(eTableOutfits, data, kFieldCharacterOutfits);
    // Empties the animation lists of the new outfit, so that the stand and talk animations added
    // below are the ones to choose from.
    for (int field : {kFieldOutfitStandAnimations, kFieldOutfitWalkAnimations, kFieldOutfitTalkAnimations,
             kFieldOutfitRandomAnimations})
        outfit.SetLinkList(field, TQuistralenObjectList(), false);
    for (const auto& [field, name] : {std::pair {kFieldOutfitStandAnimations, "stand"},
             std::pair {kFieldOutfitTalkAnimations, "talk"}}) {
        TQuistralenObject animation = game.CreateObject(eTableAnimations, outfit, field);
        animation.SetName(name);
        // The direction AddCharacter places a character in; the animation has to match it to be
        // chosen.
        animation.SetInt(kFieldAnimationDirection, 270, eChangeAndNotify);
        animation.SetSpriteList(kFieldAnimationFrames, TSpriteList(2), eChangeAndNotify);
    }
    root.SetLink(kFieldGameCurrentCharacter, data, false);
    view->ShowScene(harbour, false);
    // The last argument passes the change on, so the hero takes the outfit and stands up in it at
    // once. This comes after the scene is shown, so there is a stage to stand on.
    data.SetLink(kFieldCharacterCurrentOutfit, outfit, true);
    ASSERT_EQ(data.GetInt(kFieldCharacterAnimState), eAnimStateStanding);

    TTText::SetCurrentLanguage(root.GetLink(kFieldGameCurrentLanguage));
    TQuistralenObject text = game.CreateObject(eTableTexts, harbour, -1);
    TQuistralenObjectList versions;
    // The text has a version for each language; its words are written to the first one.
    text.GetLinks(kFieldTextLanguages, 0, versions);
    ASSERT_FALSE(versions.empty());
    versions[0].SetString(kFieldTextLanguageText, "Off to the lighthouse, then.", eChangeAndNotify);
    // A text with a speaker sets that character talking as soon as it is built. It is a local
    // object, so it has to last until its end is tested below.
    THText said(game.CreateSaveGameObject(eTableActiveTexts, root), text, &hero, TQuistralenObject(), 0,
        TQuistralenObject(), TPoint(), false, true);
    ASSERT_EQ(data.GetInt(kFieldCharacterAnimState), eAnimStateTalking);

    // The new scene stands its characters up; the one still speaking talks again.
    host.currentScene = lighthouse; // as the game's shown scene is during the change
    view->ChangeSceneWithCharacter(data, lighthouse, false, TPoint(60, 60), -1);
    EXPECT_EQ(data.GetInt(kFieldCharacterAnimState), eAnimStateTalking);
    ASSERT_NE(hero.GetCurrentAnimation(), nullptr);
    // The state alone would not show it: the talk animation must really be running again after the
    // hero was stood up.
    EXPECT_EQ(hero.GetCurrentAnimation()->GetDataObject().GetName(), "talk");
    // The end of the text puts the hero back to standing, although he changed scenes while it ran.
    said.End();
    EXPECT_EQ(data.GetInt(kFieldCharacterAnimState), eAnimStateStanding);
}

TEST_F(SceneChangeTest, TheLightMapIsSampledAtItsScaleAndClamped)
{
    fixtures::Image map{200, 100, std::vector<fixtures::Rgba>(200 * 100)};
    // Each pixel tells its own place: red is x and green twice y. The largest values, 199 and 198,
    // still fit into a byte, and blue stays at 60.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            map.At(x, y) = fixtures::Rgba{uint8_t(x), uint8_t(y * 2), 60, 255};
    TSprite background;
    // Half the size of the map in both directions, so a point of the scene reads the map at twice
    // its coordinates.
    background.SetPath(TFileName(WritePng("background.png", fixtures::Pattern(100, 50))));
    lighthouse.SetSprite(kFieldSceneBackground, background, eChangeAndNotify);
    lighthouse.SetPath(kFieldSceneLightMap, TFileName(WritePng("light.png", map)), eChangeAndNotify);
    // At 100 the light is the map's colour unchanged, which lets the cases below read the pixel
    // from it.
    lighthouse.SetInt(kFieldSceneBrightness, 100, eChangeAndNotify);
    view->ShowScene(lighthouse, false);
    ASSERT_TRUE(view->GetLightMap().HasPixels());

    // Red is in the lowest byte, then green, then blue; the highest byte is 0 for light taken from
    // the map.
    auto colour = [](int r, int g, int b) { return r | (g << 8) | (b << 16); };
    // The point (10, 20) reads pixel (20, 40), which holds red 20 and green 80. Points outside are
    // clamped on each axis by itself: (-5, 70) reads column 0 and the last row, 99, whose green is
    // 198.
    struct Case {
        TPoint point;
        int light;
    } cases[] = {
        {{0, 0}, colour(0, 0, 60)},
        {{10, 20}, colour(20, 80, 60)},   // every second pixel of the map
        {{99, 49}, colour(198, 196, 60)},
        {{-5, 70}, colour(0, 198, 60)},    // clamped to the border
        {{150, -3}, colour(199, 0, 60)},
        // A character a game or savegame puts at the ends of the int range: scaled to
        // the map, its place lies beyond the int range; it still takes the border.
        {{INT32_MAX, INT32_MIN}, colour(199, 0, 60)},
        {{INT32_MIN, INT32_MAX}, colour(0, 198, 60)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(view->GetLightAt(c.point), c.light) << c.point.x << "," << c.point.y;

    // Half the brightness halves the light.
    lighthouse.SetInt(kFieldSceneBrightness, 50, eChangeAndNotify);
    EXPECT_EQ(view->GetLightAt(TPoint(10, 20)), colour(10, 40, 30));

    // A background of no size has no light map: the light is the brightness grey.
    TQuistralenObject dark = AddScene("Dark");
    // The same map as the lighthouse, so the lack of a background is what makes the difference.
    dark.SetPath(kFieldSceneLightMap, lighthouse.GetPath(kFieldSceneLightMap), eChangeAndNotify);
    dark.SetInt(kFieldSceneBrightness, 50, eChangeAndNotify);
    view->ShowScene(dark, false);
    EXPECT_FALSE(view->GetLightMap().HasPixels());
    // Half of 255 is 127, or 7F, in each colour, and the highest byte is FF, unlike light taken
    // from the map. As an int the value is negative, so it is compared unsigned.
    EXPECT_EQ(uint32_t(view->GetLightAt(TPoint(10, 20))), 0xFF7F7F7Fu);
}

TEST_F(SceneChangeTest, TheShownScenesMusicFieldsReachTheSound)
{
    const TFileName storm("/music/storm.ogg");
    // Writing a field of the shown scene acts on the sound at once. New music fades over 3000 ms
    // and its fade is not marked, unlike that of a scene change. A new volume is sent together
    // with the balance the scene has, and a new balance with its volume: 40 goes with -20, and 30
    // with 80.
    struct Case {
        const char* what;
        std::function<void()> change;
        TLines expected;
    } cases[] = {
        {"new music", [&]() { harbour.SetPath(kFieldSceneMusic, storm, eChangeAndNotify); },
            {"finish fade", "fade out harbour.ogg", "play storm.ogg 80 -20 looped waiting kind 0",
                "music fade 4 3000"}},
        {"no music", [&]() { harbour.SetPath(kFieldSceneMusic, TFileName(), eChangeAndNotify); },
            {"finish fade", "fade out harbour.ogg", "music fade 4 3000"}},
        {"volume", [&]() { harbour.SetInt(kFieldSceneMusicVolume, 40, eChangeAndNotify); },
            {"volume harbour.ogg 40 -20 kind 0"}},
        {"balance", [&]() { harbour.SetInt(kFieldSceneMusicBalance, 30, eChangeAndNotify); },
            {"volume harbour.ogg 80 30 kind 0"}},
        {"a scene not shown", [&]() {
             // The harbour is shown, so the lighthouse's fields are stored and the sound hears
             // nothing of them.
             lighthouse.SetPath(kFieldSceneMusic, storm, eChangeAndNotify);
             lighthouse.SetInt(kFieldSceneMusicVolume, 10, eChangeAndNotify);
         },
            {}},
    };
    for (const Case& c : cases) {
        // The view of the previous case still shows the harbour at this point, so the fields are
        // put back quietly; a change with notice would reach the sound.
        harbour.SetPath(kFieldSceneMusic, TFileName("/music/harbour.ogg"), eChangeQuietlyIfDifferent);
        harbour.SetInt(kFieldSceneMusicVolume, 80, eChangeQuietlyIfDifferent);
        harbour.SetInt(kFieldSceneMusicBalance, -20, eChangeQuietlyIfDifferent);
        sound.EndMusic(false);
        view = std::make_unique<THScene>();
        SetFade(0, 0);
        view->ShowScene(harbour, false);
        // Cleared after the harbour is shown, as its own start of music is not part of the case.
        log.clear();
        c.change();
        EXPECT_EQ(log, c.expected) << c.what;
    }
}

TEST_F(SceneChangeTest, TheShownScenesNewWaySystemReachesItsCharacters)
{
    TGCharacter& hero = AddCharacter("Hero", harbour);
    TGCharacter& fisher = AddCharacter("Fisher", lighthouse);
    view->ShowScene(harbour, false);
    // A way system below the scene does nothing yet. The characters get their walk area when the
    // scene's active way system is linked to it.
    TQuistralenObject ways = game.CreateObject(eTableWaySystems, harbour, kFieldSceneWaySystems);
    ways.SetPointList(kFieldWaySystemWalkBorder, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}}, eChangeAndNotify);
    EXPECT_FALSE(hero.HasWalkArea());
    harbour.SetLink(kFieldSceneActiveWaySystem, ways, true);
    EXPECT_TRUE(hero.HasWalkArea());
    // The fisher is in the lighthouse, so the harbour's ways do not concern him.
    EXPECT_FALSE(fisher.HasWalkArea());
    // Clearing the link takes the walk area away again instead of leaving the old one with the
    // character.
    harbour.ClearLink(kFieldSceneActiveWaySystem, true);
    EXPECT_FALSE(hero.HasWalkArea());
}

TEST_F(SceneChangeTest, WritingACharactersSceneMovesItOrChangesTheShownScene)
{
    TGCharacter& hero = AddCharacter("Hero", harbour);
    TGCharacter& fisher = AddCharacter("Fisher", harbour);
    TQuistralenObject heroData = hero.GetDataObject();
    TQuistralenObject fisherData = fisher.GetDataObject();
    AddObjectAt(lighthouse, "Door", TPoint(120, 300));
    AddObjectAt(lighthouse, "Lamp", TPoint(400, 100));
    TQuistralenObject empty = AddScene("Empty");
    // This link decides the outcome below: a new scene for the hero changes the shown scene, one
    // for the fisher does not.
    root.SetLink(kFieldGameCurrentCharacter, heroData, false);
    view->ShowScene(harbour, false);
    // Set after the harbour is shown. From here on a scene change with its transition leaves
    // "transition 2 500" in the log, which serves as the mark that one took place.
    SetFade(3, 1000);
    log.clear();

    // Another character moves without a scene change: to the first object's walk-to
    // point, or where it stands when the scene has no objects.
    fisherData.SetLink(kFieldCharacterScene, lighthouse, true);
    EXPECT_EQ(view->GetSceneObject(), harbour);
    EXPECT_EQ(fisherData.GetLink(kFieldCharacterScene), lighthouse);
    EXPECT_EQ(fisher.GetPosition(), TPoint(120, 300));
    // The fisher leaves the view's list as soon as his scene is written, as the harbour is still
    // the one shown.
    EXPECT_EQ(view->GetCharacters(), std::vector<TGCharacter*> {&hero});
    fisherData.SetLink(kFieldCharacterScene, empty, true);
    EXPECT_EQ(fisherData.GetLink(kFieldCharacterScene), empty);
    // The place is kept from the lighthouse. ChangeSceneWithCharacter differs here: in a scene
    // without objects it leaves the character at (-1, -1).
    EXPECT_EQ(fisher.GetPosition(), TPoint(120, 300));
    EXPECT_TRUE(log.end() == std::find(log.begin(), log.end(), "transition 2 500"));

    // The current character takes the shown scene with it, with the transition, facing
    // as it did.
    heroData.SetInt(kFieldCharacterDirection, 90, eChangeAndNotify);
    heroData.SetLink(kFieldCharacterScene, lighthouse, true);
    EXPECT_EQ(view->GetSceneObject(), lighthouse);
    EXPECT_EQ(heroData.GetLink(kFieldCharacterScene), lighthouse);
    EXPECT_EQ(hero.GetPosition(), TPoint(120, 300));
    EXPECT_EQ(heroData.GetInt(kFieldCharacterDirection), 90);
    // The list now belongs to the lighthouse. The fisher has moved on to the empty scene, so the
    // hero is alone in it.
    EXPECT_EQ(view->GetCharacters(), std::vector<TGCharacter*> {&hero});
    EXPECT_EQ(std::count(log.begin(), log.end(), "transition 2 500"), 1);

    // No scene at all is no place to go: the character stays.
    heroData.ClearLink(kFieldCharacterScene, true);
    EXPECT_EQ(heroData.GetLink(kFieldCharacterScene), lighthouse);
    EXPECT_EQ(view->GetSceneObject(), lighthouse);
}

// The scroll a scene had when a menu was entered over it comes back when the menu (or a
// menu after it) leaves for that scene, wherever it stood; the menus themselves show at
// their own limits.
TEST_F(SceneChangeTest, LeavingAMenuGivesTheSceneItWasEnteredFromItsScrollBack)
{
    TSprite wide;
    // Twice the width of the view, so the scroll can run from 0 to 640.
    wide.SetPath(TFileName(WritePng("wide.png", fixtures::Pattern(1280, 480))));
    harbour.SetSprite(kFieldSceneBackground, wide, eChangeAndNotify);
    TQuistralenObject menu = AddScene("Menu");
    menu.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    TQuistralenObject options = AddScene("Options");
    options.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    const std::vector<TQuistralenObject> oneMenu {menu}, twoMenus {menu, options};
    // The left end, the middle and the right end of a background twice the view's width.
    for (const int scroll : {0, 300, 640}) {
        for (const auto* menus : {&oneMenu, &twoMenus}) {
            SCOPED_TRACE(std::to_string(scroll) + " px, " + std::to_string(menus->size()) + " menus");
            view = std::make_unique<THScene>();
            view->ShowScene(harbour, false);
            view->SetScrollX(float(scroll));
            // The scroll is checked before the menu is entered, since a value clamped here would
            // make the later comparison say nothing.
            ASSERT_EQ(view->GetScrollPos(), TPoint(scroll, 0));
            for (const TQuistralenObject& shown : *menus) {
                view->ShowScene(shown, false);
                // The menus have no background to scroll over. With two menus, this 0 of the first
                // must not replace the scroll kept for the harbour.
                EXPECT_EQ(view->GetScrollPos(), TPoint(0, 0)) << shown.GetName();
            }
            // Reset after the menus, so that it counts the return to the harbour alone.
            sceneHost.centred = 0;
            view->ShowScene(harbour, false);
            EXPECT_EQ(view->GetScrollPos(), TPoint(scroll, 0));
            // Centring would move the view to the current character and lose the scroll just given
            // back, so it has to be left out for this one set-up.
            EXPECT_EQ(sceneHost.centred, 0);
            // Taken once: the next set-up of the scene centres on the hero again.
            view->ShowScene(harbour, false);
            EXPECT_EQ(sceneHost.centred, 1);
        }
    }
}

// The scroll kept for the scene below a menu is that scene's alone; a scroll set from
// outside (a savegame's, a skipped cutscene's none) is for whichever playable scene the
// menu leaves for.
TEST_F(SceneChangeTest, TheReturnScrollGoesOnlyWhereItIsMeantFor)
{
    TSprite wide;
    wide.SetPath(TFileName(WritePng("wide.png", fixtures::Pattern(1280, 480))));
    harbour.SetSprite(kFieldSceneBackground, wide, eChangeAndNotify);
    lighthouse.SetSprite(kFieldSceneBackground, wide, eChangeAndNotify);
    TQuistralenObject menu = AddScene("Menu");
    menu.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    // A point of (-1, -1) is itself a value to be set, meaning no scroll, so "nothing set" needs
    // another mark: (-2, -2).
    struct Case {
        const char* what;
        TPoint set;              // set while the menu shows; (-2, -2): nothing set
        TQuistralenObject* next; // the scene the menu leaves for
        int scroll;              // the scroll there (centring here leaves the menu's 0)
        int centred;
    } cases[] = {
        {"another scene centres on the hero", TPoint(-2, -2), &lighthouse, 0, 1},
        {"a savegame's scroll, the scene below", TPoint(500, 0), &harbour, 500, 0},
        {"a savegame's scroll, another scene", TPoint(500, 0), &lighthouse, 500, 0},
        {"a savegame's scroll past the end is clamped", TPoint(9000, 0), &harbour, 640, 0},
        {"a skipped cutscene's none", TPoint(-1, -1), &harbour, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        view = std::make_unique<THScene>();
        view->ShowScene(harbour, false);
        // The scroll the menu will keep for the harbour. No case expects 200, so finding it would
        // mean that it went to the wrong scene or won over a scroll set later.
        view->SetScrollX(200.0f);
        view->ShowScene(menu, false);
        if (c.set != TPoint(-2, -2))
            view->SetReturnScroll(c.set);
        sceneHost.centred = 0;
        view->ShowScene(*c.next, false);
        EXPECT_EQ(view->GetScrollPos().x, c.scroll);
        EXPECT_EQ(sceneHost.centred, c.centred);
        // What was not taken is gone: coming back to the harbour later centres.
        sceneHost.centred = 0;
        // Shown directly after the scene the menu left for, with no menu between, so there must be
        // no scroll left to take.
        view->ShowScene(harbour, false);
        EXPECT_EQ(sceneHost.centred, 1);
    }
}

// A restore shows the saved scene anew. A playable scene shown before it was never left
// by the loaded game: its leave actions stay out. A menu is really left: its leave actions
// undo what it started, here its looping sound, and the restored scene's music plays.
TEST_F(SceneChangeTest, ARestoreRunsTheLeaveActionsOfAMenuAndOnlyOfAMenu)
{
    TQuistralenObject menu = AddScene("Menu");
    menu.SetBool(kFieldSceneIsMenu, true, eChangeAndNotify);
    menu.SetPath(kFieldSceneMusic, TFileName("/music/menu.ogg"), eChangeAndNotify);
    TQuistralenObject left = AddValue("Left");
    TQuistralenObject entered = AddValue("Entered");
    const TFileName chimes("/sounds/chimes.ogg");
    // Entering the menu starts a looping sound, which goes on until something stops it; the leave
    // action below is what does.
    TQuistralenObject opening = AddSceneAction(menu, 31, {});
    AddPart(opening, {eActionPartPlayLoopingSound, 100}).SetPath(kFieldActionPartFile, chimes, eChangeAndNotify);
    TQuistralenObject closing = AddSceneAction(menu, 32, {});
    AddPart(closing, {eActionPartStopSound}).SetPath(kFieldActionPartFile, chimes, eChangeAndNotify);
    // The menu's leave action adds 1 and the lighthouse's adds 10, so the sum tells which of them
    // ran, and how often.
    AddPart(closing, Add(left, 1));
    AddSceneAction(lighthouse, 32, {Add(left, 10)});
    // Adds instead of setting, so that an enter action run twice by the restore would show as 2.
    AddSceneAction(harbour, 31, {Add(entered, 1)});
    struct Case {
        TQuistralenObject* shown;
        int left;
        bool menu;
    } cases[] = {{&menu, 1, true}, {&lighthouse, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown->GetName());
        log.clear();
        // A new view for each case, which goes through the harbour first and then shows the scene
        // the restore will replace.
        view = std::make_unique<THScene>();
        view->ShowScene(harbour, false);
        view->ShowScene(*c.shown, false);
        // Hides the file name of the same name above. Sounds of actions are logged with kind 1,
        // music with kind 0.
        const bool chimes = std::find(log.begin(), log.end(), "play chimes.ogg 100 0 looped kind 1") != log.end();
        EXPECT_EQ(chimes, c.menu) << ::testing::PrintToString(log);
        // Both values are reset here because showing the harbour has run its enter action, and the
        // case is about the restore alone.
        left.SetInt(kFieldValueValue, 0, eChangeAndNotify);
        entered.SetInt(kFieldValueValue, 0, eChangeAndNotify);
        log.clear();
        // The enter actions of the restored scene run in both cases. The leave actions run for the
        // menu, giving 1, and not for the lighthouse, where the value stays 0.
        view->RestoreScene(harbour);
        EXPECT_EQ(view->GetSceneObject(), harbour);
        EXPECT_EQ(left.GetInt(kFieldValueValue), c.left);
        EXPECT_EQ(entered.GetInt(kFieldValueValue), 1);
        // The sound stops once with the menu; in the other case it was not started, and no stop
        // may be asked for.
        EXPECT_EQ(std::count(log.begin(), log.end(), "stop chimes.ogg"), c.menu ? 1 : 0)
            << ::testing::PrintToString(log);
        EXPECT_NE(std::find(log.begin(), log.end(), "play harbour.ogg 100 0 looped waiting kind 0"), log.end())
            << ::testing::PrintToString(log);
        // Searches for the file's name, as the music's name may come with its folder.
        EXPECT_NE(sound.GetMusicName().find("harbour.ogg"), std::string::npos) << sound.GetMusicName();
    }
}

} // namespace
