/*
 * Loads games from project files and containers and checks the state reached or the error logged.
 * Loading has two steps that share one reader: PreLoad opens the file and reads the start-up part,
 * and InitGame reads the whole project and builds the runtime. The fake parts write what they are
 * told to a log, which the tests search for lines and their order. The state of the composed file
 * manager is static and outlives a control, so NewControl resets it between loads. The last test
 * checks the search for the game file by itself.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/Passwords.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "data/TextViews.h"
#include "data/XmlFileReader.h"
#include "graphics/RecordingGraphics.h"
#include "platform/Log.h"
#include "support/NotRegularFile.h"
#include "support/TempFolder.h"

namespace {

bool Has(const TLog& log, const std::string& line) { return std::find(log.begin(), log.end(), line) != log.end(); }

// An absent line gives the log's size, which is greater than the index of every line present.
size_t IndexOf(const TLog& log, const std::string& line)
{
    return size_t(std::find(log.begin(), log.end(), line) - log.begin());
}

// The stream is a temporary, so the file is written and closed when the statement ends. Binary
// mode keeps the bytes as given on every platform.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A game control built from fake parts, loading the test game.
class GameLoadingTest : public ::testing::Test, protected TGameTestBed {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp keeps the test body from running; TearDown still runs, then
        // with an empty control.
        ASSERT_FALSE(files.projectFile.empty());
        NewControl();
    }
    void TearDown() override { DeleteControl(control); }
    void NewControl()
    {
        // The old control goes first, then the static container state, so that the new one starts
        // without a container left active by the load before.
        DeleteControl(control);
        TComposedFileManager::Reset();
        control = std::make_unique<THGameControl>(parts);
    }

    bool Load(const std::string& file, const std::string& language = "")
    {
        // InitGame runs only after a successful PreLoad and continues with the same reader. A
        // false result does not tell which step failed, so tests that care call the two
        // themselves.
        return control->PreLoad(file, reader, true) && control->InitGame(reader, language);
    }
    TQuistralenObject Game() const { return control->GetGame()->GetGameObject(); }
    TQuistralenObject Find(int table, const std::string& name) const
    {
        TQuistralenObject object;
        // The result of the search is ignored, so this is meant for names the loaded game is known
        // to have.
        control->GetGame()->GetObjectByName(name, table, object);
        return object;
    }
    // A variant of the test game written to game-variant.qmd.
    template <typename TChange>
    std::string WriteVariant(TChange change)
    {
        TQuistralenGame game;
        FillTestGame(game);
        change(game);
        std::string path = folder / "game-variant.qmd";
        // The function returns a path, and a fatal assertion works only in functions returning
        // void, so a failed write is reported and the test goes on. Each variant overwrites the
        // one before and must be loaded before the next is written.
        EXPECT_TRUE(WriteGameFile(game, path));
        return path;
    }

    TXMLFileReader reader;
    std::unique_ptr<THGameControl> control;
};

// Shared by the project file and the container, which must both lead to the same state. It needs a
// finished Load and the log of that load.
void ExpectTheStartScene(THGameControl& control, const TLog& log)
{
    // The scene view fills the screen and shows the start scene.
    EXPECT_EQ(control.GetActiveControl(), &control.GetScene());
    EXPECT_EQ(control.GetScene().GetSceneObject().GetName(), "Hall");
    TQuistralenObject game = control.GetGame()->GetGameObject();
    EXPECT_EQ(game.GetLink(kFieldGameShownScene).GetName(), "Hall");
    // The loading screen drew one frame per table and is gone.
    EXPECT_TRUE(Has(log, "loading screen 640x480"));
    for (int table = 1; table <= kSchemaTableCount; ++table)
        EXPECT_TRUE(Has(log, Format("progress %d/%d", table, kSchemaTableCount))) << table;
    // The last table's frame comes before the end of loading, and the loading control is deleted
    // only after that. The literal 36 ties this check to the present number of tables.
    EXPECT_LT(IndexOf(log, "progress 36/36"), IndexOf(log, "end loading"));
    EXPECT_LT(IndexOf(log, "end loading"), IndexOf(log, "delete loading control"));
    EXPECT_EQ(control.GetLoadingControl(), nullptr);
    // The start character stands at the start object, facing down.
    ASSERT_NE(control.GetCurrentCharacter(), nullptr);
    EXPECT_EQ(control.GetCurrentCharacter()->GetDataObject().GetName(), "Hero");
    EXPECT_EQ(control.GetFollowedCharacter(), control.GetCurrentCharacter());
    EXPECT_EQ(game.GetLink(kFieldGameCurrentCharacter).GetName(), "Hero");
    EXPECT_EQ(game.GetLink(kFieldGameFollowedCharacter).GetName(), "Hero");
    EXPECT_TRUE(Has(log, "place Hero on Hall at 100,400 facing 270"));
    // A character without a scene is placed as well, on none and at the origin, so each of the two
    // gets a defined position.
    EXPECT_TRUE(Has(log, "place Cat on none at 0,0 facing 270"));
    EXPECT_EQ(control.GetCharacters().size(), 2u);
    // No mouse move has arrived yet, which the control marks with -1,-1, a point outside the
    // window.
    EXPECT_EQ(control.GetLastMousePosition(), TWindowPoint(-1, -1));
}

TEST_F(GameLoadingTest, LoadsTheProjectFileAndReachesTheStartScene)
{
    ASSERT_TRUE(Load(files.projectFile));
    ExpectTheStartScene(*control, log);
    EXPECT_FALSE(TComposedFileManager::IsActive());
    EXPECT_EQ(control->GetGameFile().GetFullPath(), files.projectFile);
    // Each loading frame is drawn between a begun and an ended frame.
    size_t begins = std::count(graphics.log.begin(), graphics.log.end(), "Begin");
    // One begun frame per table means that nothing else draws during the load. The equal number of
    // ends is a matter of count; the order is not looked at.
    EXPECT_EQ(begins, size_t(kSchemaTableCount));
    EXPECT_EQ(std::count(graphics.log.begin(), graphics.log.end(), "End"), begins);
}

TEST_F(GameLoadingTest, LoadsTheContainerWhoseLastEntryIsTheProject)
{
    ASSERT_TRUE(Load(files.containerFile));
    ExpectTheStartScene(*control, log);
    // Unlike after a project file, the container stays active once the game is loaded.
    EXPECT_TRUE(TComposedFileManager::IsActive());
    EXPECT_EQ(TComposedFileManager::GetMainFile().GetEntryCount(), 12);
}

TEST_F(GameLoadingTest, TheRuntimeIsBuiltFromTheProject)
{
    ASSERT_TRUE(Load(files.projectFile));
    // Ids are looked up by name instead of written into the expected line, so the test does not
    // depend on how the test game numbers its objects.
    int arrow = Find(eTableCursors, "Arrow").GetKey().objectId;
    int walk = Find(eTableButtons, "Walk").GetKey().objectId;
    EXPECT_TRUE(Has(log, "add cursor Arrow"));
    EXPECT_TRUE(Has(log, Format("cursor command %d %d", arrow, walk)));
    EXPECT_TRUE(Has(log, "load 1 fonts"));
    ASSERT_EQ(parts.interfaces.size(), 1u);
    EXPECT_EQ(parts.interfaces[0]->GetDataObject().GetName(), "Verbs");
    EXPECT_EQ(control->GetAllInterfaces().size(), 1u);
    EXPECT_TRUE(Has(log, "console margins"));
    EXPECT_FLOAT_EQ(control->GetScrollSpeed(), 0.3f);
    int width = 0, height = 0;
    control->GetGameSize(width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // The game's scroll state starts afresh.
    TQuistralenObject game = Game();
    EXPECT_TRUE(game.GetBool(kFieldGameFollowCharacter));
    EXPECT_FALSE(game.GetBool(kFieldGameScrolling));
}

TEST_F(GameLoadingTest, KeyBindingsFollowTheKeyActionsInOrder)
{
    ASSERT_TRUE(Load(files.projectFile));
    const std::vector<TKeyBinding>& bindings = control->GetKeyBindings();
    // Four actions give four bindings although two share the space key: bindings are not merged by
    // code. The fixed count also guards the indexing below.
    ASSERT_EQ(bindings.size(), 4u);
    struct Expected {
        const char* action;
        int code;
        bool whileBlocked;
    };
    const Expected expected[] = {
        {"Skip", ' ', true},        // a part skips the text
        {"Menu", 27, false},        // the switch part without its value 1
        {"Help", 282, true},        // the switch part with value 1
        {"Skip again", ' ', false}, // same key: found only after the first
    };
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(bindings[i].action.GetName(), expected[i].action);
        EXPECT_EQ(bindings[i].code, expected[i].code) << expected[i].action;
        EXPECT_EQ(bindings[i].worksWhileBlocked, expected[i].whileBlocked) << expected[i].action;
    }
}

TEST_F(GameLoadingTest, DefinitionScriptsRunInOrderWithLineFeeds)
{
    ASSERT_TRUE(Load(files.projectFile));
    std::vector<std::string> runs;
    // The search from position 0 backwards can match only at the start, so it is a test for a
    // prefix. Copying keeps the log's order, and comparing whole lists also rules out a third
    // script.
    std::copy_if(log.begin(), log.end(), std::back_inserter(runs),
        [](const std::string& line) { return line.rfind("run script", 0) == 0; });
    EXPECT_EQ(runs, (std::vector<std::string> {"run script 'x = 1\ny = 2\n'", "run script 'z = 3'"}));
}

struct LanguageCase {
    const char* option;
    const char* expected;
};

TEST_F(GameLoadingTest, TheLanguageComesFromTheOptionOrTheGame)
{
    const LanguageCase cases[] = {
        {"", "English"},        // the game's language
        {"Deutsch", "Deutsch"}, // the option
        {"deutsch", "English"}, // names match with case: the first language
        {"Klingon", "English"}, // unknown: the first language of the table
    };
    for (const LanguageCase& c : cases) {
        // The current language is static and would survive from the case before. After "Deutsch"
        // the case "deutsch" must go back to English, which shows that each load sets it anew.
        NewControl();
        ASSERT_TRUE(Load(files.projectFile, c.option)) << c.option;
        EXPECT_EQ(TTText::GetCurrentLanguage(), Find(eTableLanguages, c.expected).GetKey().objectId) << c.option;
    }
}

TEST_F(GameLoadingTest, AnUpperCaseProjectExtensionIsAProjectFile)
{
    std::string upper = folder / "GAME.QMD";
    std::filesystem::copy_file(files.projectFile, upper);
    ASSERT_TRUE(Load(upper));
    EXPECT_EQ(control->GetScene().GetSceneObject().GetName(), "Hall");
}

TEST_F(GameLoadingTest, AnEmptyContainerIsReadThroughItsFirstEntry)
{
    TComposedFile empty;
    // A valid container without entries: it passes the header check, and the load fails only when
    // it asks for the first entry, the 00000 in the expected message.
    empty.Create(-1, eComposedMain, true);
    std::string path = folder / "empty.qul";
    ASSERT_TRUE(empty.Write(TFileName(path), GetMainContainerPassword()));
    // Capturing starts after the container is written, so only lines from PreLoad are searched.
    TLogCapture capture;
    EXPECT_FALSE(control->PreLoad(path, reader, true));
    EXPECT_TRUE(capture.Contains("empty.qul#v#-01#00000#")) << (capture.Lines().empty() ? "" : capture.Lines()[0].text);
}

TEST_F(GameLoadingTest, PreLoadFailsCleanlyOnBadFiles)
{
    // The text breaks off inside a tag, so the file opens but does not parse. The second file can
    // be opened too but lacks the container header.
    WriteText(folder / "broken.qmd", "<T100 T17=\"151\"><T116");
    WriteText(folder / "fake.qul", "not a container at all");
    const std::string names[] = {"", folder / "missing.qmd", folder / "broken.qmd", folder / "fake.qul",
        folder / "missing.qul"};
    for (const std::string& name : names) {
        TLogCapture capture;
        EXPECT_FALSE(control->PreLoad(name, reader, true)) << name;
        // An empty name has to fail like the others, but no error line is demanded for it.
        if (!name.empty()) {
            EXPECT_GT(capture.Count(eLogError), 0) << name;
        }
    }
}

// The game file named on the command line or in "config.ini" may be a FIFO, a folder
// or a file the player may not read: the load fails at once and says why, as a
// container and as a project file.
class GameLoadingNamedTest : public GameLoadingTest, public ::testing::WithParamInterface<TNotRegularKind> {};

TEST_P(GameLoadingNamedTest, AGameFileThatIsNoRegularFileFailsWithTheReason)
{
    // The reason depends on the kind of file, and both messages must end with it, whichever of the
    // two ways the file is opened.
    const std::string reason = NotRegularReason(GetParam());
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"named.qul", "Failed to initialize the composed file '" + folder / "named.qul" + "'. " + reason},
        {"named.qmd", "The project file " + folder / "named.qmd" + " could not be opened. " + reason},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TNotRegularFile named(GetParam(), folder / c.name);
        // Not every kind can be made everywhere. The skip leaves the whole test, so the second
        // name is not tried either.
        if (!named.SkipReason().empty())
            GTEST_SKIP() << named.SkipReason();
        NewControl();
        TLogCapture capture;
        EXPECT_FALSE(control->PreLoad(folder / c.name, reader, true));
        EXPECT_TRUE(capture.Contains(c.message));
        // A container that could not be opened must not be left registered as the active one.
        EXPECT_FALSE(TComposedFileManager::IsActive());
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, GameLoadingNamedTest, QZ_NOT_REGULAR_KINDS);

// A game file of 2 GiB of zeros is told to be no container by its first bytes.
TEST_F(GameLoadingTest, AGameFileOf2GiBOfZerosHasNoContainerHeader)
{
    const std::string path = folder / "zeros.qul";
    WriteText(path, "");
    std::error_code error;
    // Growing the empty file fills it with zeros without writing them. The cast comes before the
    // shift because 2147483648 is one more than a 32-bit int can hold. The error code keeps a file
    // system that refuses the size from throwing.
    std::filesystem::resize_file(path, uintmax_t(1) << 31, error);
    if (error)
        GTEST_SKIP() << "no sparse file of 2 GiB can be made in " << folder.Path();
    TLogCapture capture;
    EXPECT_FALSE(control->PreLoad(path, reader, true));
    EXPECT_TRUE(capture.Contains("The file " + path + " is not a composed file. It has no container header"));
}

TEST_F(GameLoadingTest, ThePreLoadReadsTheLoadingScreenAndTheSavegameFolder)
{
    std::string path = WriteVariant([](TQuistralenGame& game) {
        TQuistralenObject loading = game.GetGameObject().GetLink(kFieldGameLoading);
        TSprite bar;
        bar.SetPath(TFileName("bar.png"));
        bar.SetPosition(TPoint(100, 400));
        loading.SetSprite(kFieldLoadingPicture2, bar, eChangeAndNotify);
        loading.SetBool(kFieldLoadingSwitch, true, eChangeAndNotify);
        loading.SetPath(kFieldLoadingFile, TFileName("loading.ogg"), eChangeAndNotify);
    });
    // InitGame is not called: all that is checked below must already be known after the first
    // step.
    ASSERT_TRUE(control->PreLoad(path, reader, false));
    const TLoadingScreenInfo& info = control->GetLoadingScreen();
    EXPECT_EQ(info.bar.GetPath().GetFullPath(), "bar.png");
    EXPECT_EQ(info.barPosition, TPoint(100, 400));
    // The switch and this flag have opposite senses: the true stored above comes out as false.
    EXPECT_FALSE(info.barGrows);
    EXPECT_EQ(info.sound.GetFullPath(), "loading.ogg");
    // A game without a data-folder name keeps its savegames beside the game file.
    EXPECT_EQ(control->GetSavegameFolder(), folder.Path() + "Savegames");
    EXPECT_FALSE(control->UsesLocalFolder());
}

TEST_F(GameLoadingTest, GamesWithoutAPlayableCharacterAreRefused)
{
    // The start character links a scene, so the project itself loads.
    auto startAtScene = [](TQuistralenGame& game) {
        // A link to a scene is enough for the project's own check of the start character. It names
        // no character, so the load gets as far as the checks made by InitGame.
        TQuistralenObject options;
        game.GetObjectByName("Options", eTableScenes, options);
        game.GetGameObject().SetLink(kFieldGameStartCharacter, options, false);
    };
    struct Case {
        const char* message;
        std::function<void(TQuistralenGame&)> change;
    };
    const Case cases[] = {
        {"There must be at least one character for a valid game.",
            [&](TQuistralenGame& game) {
                TQuistralenObjectList characters;
                game.GetObjects(eTableCharacters, characters, false);
                // The characters are gathered in a list of their own first, so deleting them does
                // not disturb the loop. The start link is set after that, when its old target is
                // gone.
                for (const TQuistralenObject& character : characters)
                    game.DeleteObject(character);
                startAtScene(game);
            }},
        {"An active character must be defined for a valid game.", startAtScene},
    };
    for (const Case& c : cases) {
        std::string path = WriteVariant(c.change);
        NewControl();
        TLogCapture capture;
        EXPECT_FALSE(Load(path)) << c.message;
        std::vector<TLogCapture::Line> lines = capture.Lines();
        auto message = std::find_if(lines.begin(), lines.end(), [&](auto& l) { return l.text == c.message; });
        auto failed = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.text == "Failed to initialize game."; });
        // Both iterators are dereferenced below, so a missing line has to end the test here.
        ASSERT_NE(message, lines.end()) << c.message;
        ASSERT_NE(failed, lines.end()) << c.message;
        EXPECT_EQ(message->level, eLogError);
        EXPECT_EQ(failed->level, eLogError);
        // The particular reason is logged before the general failure, so a reader of the log meets
        // the cause first.
        EXPECT_LT(message, failed);
    }
}

TEST_F(GameLoadingTest, AProjectThatCannotBeLoadedNamesTheGameFile)
{
    // The start-up part reads; the whole project fails its start-character check.
    std::string path =
        WriteVariant([](TQuistralenGame& game) { game.GetGameObject().ClearLink(kFieldGameStartCharacter, false); });
    TLogCapture capture;
    ASSERT_TRUE(control->PreLoad(path, reader, true));
    EXPECT_FALSE(control->InitGame(reader, ""));
    EXPECT_TRUE(capture.Contains("Error loading game data from file '" + path + "'"));
    // This failure comes while the project is read, earlier than the character checks above, and
    // is reported by the line with the file's name instead of the general one.
    EXPECT_FALSE(capture.Contains("Failed to initialize game."));
}

// The demo game the build makes, in both of its forms.
class DemoLoadingTest : public GameLoadingTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(DemoLoadingTest, TheDemoLoadsAndShowsItsHarbour)
{
    // The demo is read from the build folder, so it has to be built before these tests run. Both
    // forms must pass the same checks.
    std::string file = std::string(QZ_BINARY_DIR) + "/games/demo/" + GetParam();
    TLogCapture capture;
    ASSERT_TRUE(Load(file)) << file;
    // The capture was set up before the load, so a single error line from either step fails the
    // test, even if the game starts.
    EXPECT_EQ(capture.Count(eLogError), 0);
    EXPECT_EQ(control->GetActiveControl(), &control->GetScene());
    EXPECT_EQ(control->GetScene().GetSceneObject().GetName(), "Harbour");
    EXPECT_EQ(Game().GetLink(kFieldGameShownScene).GetName(), "Harbour");
    for (int table = 1; table <= kSchemaTableCount; ++table)
        EXPECT_TRUE(Has(log, Format("progress %d/%d", table, kSchemaTableCount))) << table;
    EXPECT_EQ(control->GetLoadingControl(), nullptr);
    ASSERT_NE(control->GetCurrentCharacter(), nullptr);
    EXPECT_EQ(control->GetCurrentCharacter()->GetDataObject().GetName(), "Hero");
    EXPECT_TRUE(Has(log, "place Hero on Harbour at 200,436 facing 270"));
}

INSTANTIATE_TEST_SUITE_P(BothForms, DemoLoadingTest, ::testing::Values("demo.qmd", "demo.qul"));

TEST(ResolveGameFileTest, WorkingFolderFirstThenBesideTheExecutable)
{
    TTempFolder work;
    TTempFolder program;
    // "here.qul" lies in both folders and "there.qul" only beside the executable, so the first
    // shows which folder wins and the second that the other is searched at all.
    work.Write("here.qul", "x");
    program.Write("here.qul", "x");
    program.Write("there.qul", "x");
    std::string workFolder = work.Path();
    std::string exeFolder = program.Path();
    EXPECT_EQ(ResolveGameFile("here.qul", workFolder, exeFolder).GetFullPath(), work / "here.qul");
    EXPECT_EQ(ResolveGameFile("there.qul", workFolder, exeFolder).GetFullPath(), program / "there.qul");
    // The folder "sub" does not exist. The name is still found because the step into it and back
    // is removed, and the result no longer contains it.
    EXPECT_EQ(ResolveGameFile("sub/../here.qul", workFolder, exeFolder).GetFullPath(), work / "here.qul");
    // Found without regard to case in the working folder.
    EXPECT_EQ(ResolveGameFile("HERE.QUL", workFolder, exeFolder).GetFullPath(), work / "HERE.QUL");
    // Nowhere: the executable's folder, where the player used to look.
    EXPECT_EQ(ResolveGameFile("nowhere.qul", workFolder, exeFolder).GetFullPath(), program / "nowhere.qul");
    // An absolute path is returned as it is, with neither folder put before it and although no
    // such file was made.
    EXPECT_EQ(ResolveGameFile("/abs/game.qmd", workFolder, exeFolder).GetFullPath(), "/abs/game.qmd");
}

} // namespace
