/*
 * Runs the complete start-up from command line words to a scene that updates and paints, and then
 * shuts it down. The tests write a small game to a temporary folder, hand a path to TStartup, and
 * judge the outcome by the captured log and by the control that the services report. The control,
 * graphics and file manager are reached through globals, so one run is shut down before the next
 * begins.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "TestGame.h"
#include "control/GameControl.h"
#include "control/GameParts.h"
#include "control/GameServices.h"
#include "control/SdlGameWindow.h"
#include "control/Startup.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenGame.h"
#include "graphics/GraphicsInterface.h"
#include "platform/Log.h"
#include "runtime/Savegame.h"
#include "runtime/Scene.h"
#include "support/TempFolder.h"

namespace {

// The whole start-up with the game's own services and a real (offscreen) window.
class GameStartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
        files = WriteTestGame(games.Path());
        ASSERT_FALSE(files.projectFile.empty());
    }
    // Runs even when SetUp failed or the test never started anything, so startup may be null. Log
    // level and file manager are global and would carry over into the next test.
    void TearDown() override
    {
        if (startup)
            startup->Shutdown();
        startup.reset();
        SetLogLevel(eLogWarning);
        TComposedFileManager::Reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    bool Start(const std::string& gameFile, const char* slot = nullptr)
    {
        // The new object is built before the assignment deletes the old one, so a second start
        // needs a Shutdown first.
        startup = std::make_unique<TStartup>(services, window, input, TStartupFolders {program.Path(), userData.Path(), ""});
        const char* words[] = {"qzplayer", "-w", gameFile.c_str()};
        const char* withSlot[] = {"qzplayer", "-w", "-s", slot, gameFile.c_str()};
        TSize windowSize {640, 480};
        TSize gameSize;
        // The counts must match the arrays: without a slot the -s pair is left out.
        return slot ? startup->Init("qzplayer", windowSize, gameSize, 5, withSlot)
                    : startup->Init("qzplayer", windowSize, gameSize, 3, words);
    }

    TTempFolder games;
    TTempFolder program;
    TTempFolder userData;
    TTestGameFiles files;
    TSdlGameWindow window;
    // Takes the window, so it is declared after it; startup comes last and is destroyed first.
    TGameStartupServices services {window, DefaultGameParts()};
    TInputSettings input;
    std::unique_ptr<TStartup> startup;
};

TEST_F(GameStartupTest, TheProjectFileAndTheContainerBothReachTheFirstScene)
{
    for (const std::string& file : {files.projectFile, files.containerFile}) {
        // A fresh capture per file, so an error is counted against the start that logged it.
        TLogCapture capture;
        ASSERT_TRUE(Start(file)) << file;
        THGameControl* control = services.GetControl();
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(startup->GetGameControl(), control);
        EXPECT_EQ(GetGameControl(), control);
        EXPECT_EQ(control->GetActiveControl(), &control->GetScene());
        EXPECT_EQ(control->GetScene().GetSceneObject().GetName(), "Hall") << file;
        EXPECT_EQ(control->GetGame()->GetGameObject().GetLink(kFieldGameShownScene).GetName(), "Hall");
        EXPECT_NE(GetGraphicsInterface(), nullptr);
        EXPECT_EQ(input.gameWidth, 640);
        // A few frames as the main loop runs them.
        for (int frame = 0; frame < 3; ++frame) {
            control->Update();
            control->Paint(true);
        }
        EXPECT_EQ(capture.Count(eLogError), 0) << file;
        // Both globals must be empty afterwards, and the control is not touched again.
        startup->Shutdown();
        EXPECT_EQ(GetGameControl(), nullptr);
        EXPECT_EQ(GetGraphicsInterface(), nullptr);
        // The volumes went back into the data folder's configuration.
        EXPECT_NE(program.Read("config.ini").find("MusicVolume = 100"), std::string::npos);
    }
}

TEST_F(GameStartupTest, AMissingGameFileEndsStartUpWithItsMessage)
{
    // Must exist before Start, since the message is logged during that call.
    TLogCapture capture;
    std::string missing = games / "missing.qmd";
    EXPECT_FALSE(Start(missing));
    EXPECT_TRUE(capture.Contains("Error loading game from file '" + missing + "'!"));
}

TEST_F(GameStartupTest, ASavegameThatDoesNotLoadAtStartStartsANewGameWithAWarning)
{
    struct TCase {
        const char* title;
        const char* content; // null: no file
    } const cases[] = {{"no file", nullptr}, {"not a savegame", "QUL3 and nothing more"}};
    const std::string path = games / "Savegames/savegame07.dat";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.title);
        std::filesystem::create_directories(games / "Savegames");
        // Removing a file that is not there is no error, so both cases can begin this way.
        std::filesystem::remove(path);
        // The temporary stream closes at the end of its statement, so the content is written out
        // before the start reads it.
        if (c.content)
            std::ofstream(path) << c.content;
        TLogCapture capture;
        // Slot 7 maps to savegame07.dat in the Savegames folder beside the game file. A save that
        // cannot be loaded must not fail the start.
        ASSERT_TRUE(Start(files.projectFile, "7"));
        EXPECT_EQ(TMSavegame::GetFolderName(), games / "Savegames");
        THGameControl* control = services.GetControl();
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(capture.Contains("Savegame 7 could not be loaded. A new game starts."));
        EXPECT_EQ(control->GetScene().GetSceneObject().GetName(), "Hall");
        EXPECT_EQ(control->GetGame()->GetGameObject().GetLink(kFieldGameShownScene).GetName(), "Hall");
        control->Update();
        control->Paint(true);
        // The file is left as it was.
        EXPECT_EQ(std::filesystem::exists(path), c.content != nullptr);
        startup->Shutdown();
        startup.reset();
    }
}

} // namespace
