#pragma once
// The demo as the player runs it, for the in-process frame tests: the real parts and the
// OpenGL back end on a hidden window, a manual clock, and frames read back after each
// paint; with the fixtures several of those tests build on.

#include <gtest/gtest.h>
#include <lua.hpp>
#include <pugixml.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "control/Console.h"
#include "control/CursorControl.h"
#include "control/GameControl.h"
#include "control/GameParts.h"
#include "control/InputTranslator.h"
#include "control/MainLoop.h"
#include "control/MouseEvents.h"
#include "data/ActionViews.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/MemoryBuffer.h"
#include "data/Quistralen.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/SText.h"
#include "data/XmlFileReader.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "graphics/GraphicsOGL.h"
#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"
#include "mmedialib/SoundDecoder.h"
#include "mmedialib/SoundInterface.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/Dialog.h"
#include "runtime/Interface.h"
#include "runtime/Polygon.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Savegame.h"
#include "runtime/Scene.h"
#include "runtime/SceneObject.h"
#include "graphics/GraphicsOGLFixture.h"
#include "DemoImageChecks.h"
#include "IdleEvents.h"
#include "SdlEvents.h"
#include "script/LuaBridge.h"
#include "script/ScriptSystem.h"
#include "mmedialib/RecordingSound.h"
#include "support/TempFolder.h"
#include "SavegameReading.h"
#include "SceneChangeFrames.h"
#include "ScriptedEvents.h"

// One fixture type for every file of the frame tests: GoogleTest requires it of a suite.
namespace demo_frames {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The demo as the player runs it: the real parts and the OpenGL back end on a hidden
// window, a manual clock, and frames read back after each paint.
class DemoFrameTest : public GraphicsOGLFixture {
protected:
    void SetUp() override
    {
        // As the player's start-up sets it.
        TQuistralen::SetLoadSaveSwitch(true);
        TXMLFileReader reader;
        PreLoadDemo(reader);
        if (HasFatalFailure())
            return;
        if (!context.Open(kWidth, kHeight))
            GTEST_SKIP() << "no OpenGL context: " << context.Error();
        // Picture buffers large enough for the wide background.
        graphics = std::make_unique<TSceneChangeFrames>(clock);
        ASSERT_TRUE(graphics->Init(kWidth, kHeight, kWidth, kHeight, viewport));
        SetGraphicsInterface(graphics.get());
        InstallPictureServices(*graphics);
        StartDemo(reader);
    }
    void PreLoadDemo(TXMLFileReader& reader)
    {
        TComposedFileManager::Reset();
        control = std::make_unique<THGameControl>(Parts());
        ASSERT_TRUE(control->PreLoad(GameFile(), reader, true));
    }
    void StartDemo(TXMLFileReader& reader)
    {
        ASSERT_TRUE(control->InitGame(reader, ""));
        // Savegames the demo writes stay in the test's own folder.
        TMSavegame::SetFolder(savegames.Path() + "Savegames");
        control->WatchGameObject();
        WhileLoading();
        control->EnterCurrentScene();
        control->RunStartAction();
    }
    // The player started again on the same window and folders: the game ends, and a new
    // control loads the project anew, so nothing made while the game before ran is there.
    void StartAnew()
    {
        EndDemo();
        TXMLFileReader reader;
        PreLoadDemo(reader);
        if (!HasFatalFailure())
            StartDemo(reader);
    }
    // The player's own parts unless a test records what the game does with one of them.
    virtual TGameParts& Parts() { return DefaultGameParts(); }
    // The demo as the build writes it, from its project file.
    virtual std::string GameFile() { return QZ_BINARY_DIR "/games/demo/demo.qmd"; }
    // What the game's scripts would do once the game is built, before its scene is shown.
    virtual void WhileLoading() {}
    // Takes down what WhileLoading set up, then the game.
    virtual void EndDemo()
    {
        std::unique_ptr<TQuistralenGame> game(control ? control->GetGame() : nullptr);
        input.reset();
        control.reset();
        game.reset();
    }
    void TearDown() override
    {
        EndDemo();
        SetPaintViewProvider(nullptr);
        SetGraphicsInterface(nullptr);
        TMSavegame::SetFolder(previousSavegames);
        GraphicsOGLFixture::TearDown();
    }

    // One frame: the game steps, then paints; the picture is read back.
    TestImage Frame(int milliseconds)
    {
        clock.Advance(milliseconds);
        control->Update();
        control->Paint(true);
        return Capture();
    }
    // One turn of the main loop: the queued SDL events are translated, then the frame's
    // mouse input is dispatched, the game steps and paints; the picture is read back.
    TestImage LoopFrame(int milliseconds, std::initializer_list<SDL_Event> events = {})
    {
        if (!input)
            input = std::make_unique<TInputTranslator>(*control, settings);
        for (const SDL_Event& event : events)
            input->HandleEvent(event);
        input->FlushPendingKey();
        clock.Advance(milliseconds);
        input->RunFrameInput();
        control->Update();
        control->Paint(true);
        return Capture();
    }
    // The character the game starts with.
    TGCharacter* Hero() const
    {
        return control->FindCharacter(control->GetGame()->GetGameObject().GetLink(kFieldGameStartCharacter));
    }
    // The demo's picture, decoded.
    static std::unique_ptr<TPictureIO> Decoded(const std::string& name) { return DecodedPath("pics/" + name); }
    // A picture as the project names it, relative to the game's folder.
    static std::unique_ptr<TPictureIO> DecodedPath(const std::string& path)
    {
        auto picture = std::make_unique<TPictureIO>();
        EXPECT_TRUE(picture->Load(TFileName(QZ_BINARY_DIR "/games/demo/" + path), ePictureLoadDecodeOnly)) << path;
        return picture;
    }
    // An object of the game by its table and name.
    TQuistralenObject Named(int table, const std::string& name) const
    {
        TQuistralenObject found;
        EXPECT_TRUE(control->GetGame()->GetObjectByName(name, table, found)) << name;
        return found;
    }
    TGCharacter* CharacterNamed(const std::string& name) const
    {
        return control->FindCharacter(Named(eTableCharacters, name));
    }
    TQuistralenObject Harbour() const { return control->GetGame()->GetGameObject().GetLink(kFieldGameStartScene); }
    // The harbour's walk border: the quay, then the crates cut out of it.
    std::vector<std::vector<TPoint>> WalkBorder() const
    {
        TPointList points;
        Harbour().GetLink(kFieldSceneActiveWaySystem).GetPointList(kFieldWaySystemWalkBorder, points);
        std::vector<std::vector<TPoint>> polygons(1);
        for (const TPoint& point : points) {
            if (point == TPoint(-10000, -10000))
                polygons.emplace_back();
            else
                polygons.back().push_back(point);
        }
        return polygons;
    }
    static TRect Bounds(const std::vector<TPoint>& polygon) { return BoundingBox(TPolygonList{polygon}); }
    // The crates' foot, cut out of the floor.
    TRect Crates() const { return Bounds(WalkBorder().at(1)); }
    std::vector<TPoint> WayPoints() const
    {
        TQuistralenObjectList points;
        Harbour().GetLink(kFieldSceneActiveWaySystem).GetLinks(kFieldWaySystemPoints, 0, points);
        std::vector<TPoint> positions;
        for (const TQuistralenObject& point : points)
            positions.push_back(point.GetPoint(kFieldPointPosition));
        return positions;
    }
    // On the back row of way points, behind the crates near their right end.
    TPoint BehindTheCrates() const
    {
        int back = INT_MAX;
        for (const TPoint& point : WayPoints())
            back = std::min(back, point.y);
        const TRect crates = Crates();
        return TPoint(crates.x + crates.width - 10, back);
    }

    TManualClock clock;
    TScopedClock scopedClock {clock};
    std::unique_ptr<THGameControl> control;
    TInputSettings settings;
    // Made once the control exists; fed as the main loop feeds it.
    std::unique_ptr<TInputTranslator> input;
    TTempFolder savegames;
    std::string previousSavegames = TMSavegame::GetFolderName();
};

// The demo with a sound object that records what the game asks of it and knows what
// plays.
class DemoSoundTest : public DemoFrameTest {
protected:
    class TPlayingSound : public TRecordingSound {
    public:
        using TRecordingSound::TRecordingSound;
        bool OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory, bool fadeIn,
            int kind) override
        {
            playing.insert(name);
            return TRecordingSound::OpenAndPlay(name, volume, balance, loop, keepInMemory, fadeIn, kind);
        }
        void Stop(const std::string& name) override
        {
            playing.erase(name);
            TRecordingSound::Stop(name);
        }
        void StopAll() override
        {
            playing.clear();
            m_Calls.push_back("StopAll");
        }
        bool IsPlaying(const std::string& name) override { return playing.count(name) > 0; }

        std::set<std::string> playing;
    };
    class TRecordingParts : public TGameParts {
    public:
        explicit TRecordingParts(std::vector<std::string>& calls) : m_Calls(calls) {}
        std::unique_ptr<TSoundInterface> CreateSoundObject() override
        {
            return std::make_unique<TPlayingSound>(m_Calls);
        }

    private:
        std::vector<std::string>& m_Calls;
    };
    TGameParts& Parts() override { return parts; }

    std::vector<std::string> calls;
    TRecordingParts parts {calls};
};

// The game's text records whose segment is that text (the active text, remarks and
// object texts alike).
inline std::vector<TQuistralenObject> TextRecords(TQuistralenGame& game, const std::string& segment)
{
    TQuistralenObjectList records;
    game.GetObjects(eTableActiveTexts, records, false);
    std::vector<TQuistralenObject> found;
    for (const TQuistralenObject& record : records) {
        if (record.GetBool(kFieldActiveTextRunning) && record.GetString(kFieldActiveTextSegment) == segment)
            found.push_back(record);
    }
    return found;
}

// The demo with its scripts: the arrival's script part runs a moment after the start.
class DemoArrivalScriptTest : public DemoFrameTest {
protected:
    void WhileLoading() override { ASSERT_TRUE(InitScriptCommands(control->GetGame(), "")); }
    void EndDemo() override
    {
        ShutdownScriptSystem();
        DemoFrameTest::EndDemo();
    }
    std::vector<std::string> LinesStarting(const TLogCapture& capture, const std::string& start) const
    {
        std::vector<std::string> found;
        for (const auto& line : capture.Lines()) {
            if (line.text.rfind(start, 0) == 0)
                found.push_back(line.text);
        }
        return found;
    }
    static std::string AllLines(const TLogCapture& capture)
    {
        std::string text;
        for (const auto& line : capture.Lines())
            text += line.text + "\n";
        return text;
    }
    std::string Global(const std::string& expression) const
    {
        lua_State* L = GetLuaState();
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != 0)
            return "<error>";
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    }
};

// The scene parts the lighthouse's doors and the pause menu use, as their rows say, for
// a build that does not have them yet; the built-in ones are left as they are.
class TSceneParts {
public:
    TSceneParts()
    {
        Install(10, [](TActionPass& pass, const TTActionPart& part) {
            GetShownSceneView()->ChangeSceneAtObject(part.GetLink(kFieldActionPartTarget2),
                part.GetLink(kFieldActionPartTarget), part.GetInt(kFieldActionPartValue1) != 0,
                part.GetInt(kFieldActionPartValue2));
        });
        Install(46, [](TActionPass& pass, const TTActionPart& part) {
            GetShownSceneView()->ShowScene(part.GetLink(kFieldActionPartTarget),
                part.GetInt(kFieldActionPartValue1) != 0);
        });
        Install(54, [](TActionPass& pass, const TTActionPart& part) {
            GetShownSceneView()->ShowScene(part.GetLink(kFieldActionPartTarget).GetLink(kFieldCharacterScene),
                part.GetInt(kFieldActionPartValue1) != 0);
        });
    }
    ~TSceneParts()
    {
        for (int code : m_Installed)
            SetActionPartFunction(code, nullptr);
    }

private:
    void Install(int code, TActionPartFunction function)
    {
        if (GetActionPartFunction(code))
            return;
        SetActionPartFunction(code, function);
        m_Installed.push_back(code);
    }
    std::vector<int> m_Installed;
};

inline double Distance(const TPoint& a, const TPoint& b) { return std::hypot(double(a.x - b.x), double(a.y - b.y)); }

} // namespace demo_frames

using namespace demo_frames;
