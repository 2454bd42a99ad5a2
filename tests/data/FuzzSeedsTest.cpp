// The fuzz targets' seed corpora: every target starts from inputs of its own, and the
// game project target's seeds are real games and savegames, so that its mutations
// begin deep in the loader.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "platform/Log.h"

namespace {

namespace fs = std::filesystem;

const fs::path kFuzzFolder = fs::path(QZ_SOURCE_DIR) / "fuzz";

TEST(FuzzSeeds, EveryFuzzTargetHasSeeds)
{
    int targets = 0;
    for (const fs::directory_entry& source : fs::directory_iterator(kFuzzFolder)) {
        if (source.path().extension() != ".cpp")
            continue;
        ++targets;
        std::string name = source.path().stem().string();
        fs::path corpus = kFuzzFolder / "corpus" / name;
        int seeds = 0;
        if (fs::is_directory(corpus)) {
            for (const fs::directory_entry& seed : fs::directory_iterator(corpus))
                seeds += seed.is_regular_file() && seed.file_size() > 0 ? 1 : 0;
        }
        EXPECT_GT(seeds, 0) << name << " has no seed in " << corpus;
    }
    EXPECT_GT(targets, 0);
}

TEST(FuzzSeeds, GameProjectSeedsAreAGameAndASavegame)
{
    fs::path corpus = kFuzzFolder / "corpus" / "game_project";
    ASSERT_TRUE(fs::exists(kFuzzFolder / "game_project.cpp"));
    ASSERT_TRUE(fs::is_directory(corpus));
    int projects = 0;
    int savegames = 0;
    for (const fs::directory_entry& seed : fs::directory_iterator(corpus)) {
        TFileName path(seed.path().string());
        TLogCapture capture;
        TQuistralenGame game;
        TXMLFileReader reader;
        if (game.ReadVersion(path, reader) && game.LoadProject(reader, false)) {
            ++projects;
        } else {
            capture.Clear();
            game.ResetToNewGame();
            ASSERT_TRUE(game.LoadSavegame(path, TFileName(path.GetPath()))) << path.GetFullPath();
            ++savegames;
        }
        EXPECT_EQ(capture.Count(eLogError), 0) << path.GetFullPath();
        EXPECT_EQ(capture.Count(eLogWarning), 0) << path.GetFullPath();
    }
    EXPECT_GT(projects, 0);
    EXPECT_GT(savegames, 0);
}

// The savegame restore and the script variables start from a savegame of the demo that
// reads cleanly over the demo game and holds script variables, nested ones among them.
TEST(FuzzSeeds, SavegameSeedsAreSavegamesWithScriptVariables)
{
    const TFileName demo(std::string(QZ_BINARY_DIR) + "/games/demo/demo.qmd");
    // As the player reads a game.
    TQuistralen::SetLoadSaveSwitch(true);
    struct TSwitchOff {
        ~TSwitchOff() { TQuistralen::SetLoadSaveSwitch(false); }
    } switchOff;
    // Seeds made from the demo's to hold what a restore must cope with give the warning
    // they were made for, and that alone; every other seed reads cleanly.
    const std::map<std::string, std::string> crafted = {
        {"crafted_wrong_tables.xml", "which names no object of that table; the link is dropped"},
        {"crafted_newer_version.xml", "The savegame has data version 999, newer than this player's"},
    };
    for (const char* target : {"savegame_restore", "script_variables"}) {
        SCOPED_TRACE(target);
        fs::path corpus = kFuzzFolder / "corpus" / target;
        ASSERT_TRUE(fs::is_directory(corpus));
        for (const fs::directory_entry& seed : fs::directory_iterator(corpus)) {
            TFileName path(seed.path().string());
            TLogCapture capture;
            TQuistralenGame game;
            ASSERT_TRUE(game.LoadProjectFile(demo)) << demo.GetFullPath();
            ASSERT_TRUE(game.LoadSavegame(path, TFileName(path.GetPath()))) << path.GetFullPath();
            EXPECT_EQ(capture.Count(eLogError), 0) << path.GetFullPath();
            const auto made = crafted.find(seed.path().filename().string());
            if (made == crafted.end()) {
                EXPECT_EQ(capture.Count(eLogWarning), 0) << path.GetFullPath();
            } else {
                EXPECT_GT(capture.Count(eLogWarning), 0) << path.GetFullPath();
                for (const TLogCapture::Line& line : capture.Lines()) {
                    if (line.level == eLogWarning) {
                        EXPECT_NE(line.text.find(made->second), std::string::npos) << line.text;
                    }
                }
            }
            TQuistralenObjectList variables;
            game.GetObjects(eTableScriptVariables, variables, false);
            int nested = 0;
            for (const TQuistralenObject& variable : variables)
                nested += variable.GetBool(kFieldScriptVariableGlobal) ? 0 : 1;
            EXPECT_GT(variables.size(), 0u) << path.GetFullPath();
            EXPECT_GT(nested, 0) << path.GetFullPath();
        }
    }
}

} // namespace
