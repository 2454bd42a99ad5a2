/*
 * Runs TStartup from command line to shutdown against recording services and a fake window, and
 * compares the calls, the log and the files it leaves. Init builds a new TStartup over temporary
 * program and user folders, so one test can start several times, while services, window and files
 * carry over unless a case resets them. Tests that compare calls clear the shared list or go
 * through Shutdown, which clears it. Log, log level and data folder are process-wide, so most
 * tests shut a start down before the next one.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "control/Startup.h"
#include "platform/CrashDumpWriter.h"
#include "platform/Log.h"
#include "StartupFakes.h"
#include "support/TempFolder.h"

namespace {

// The members' order matters: services and window are built with calls, and startup, declared
// after what it is given, is destroyed before it.
class StartupTest : public ::testing::Test {
public:
    StartupTest() : services(calls), window(calls) {}
    // A start can change the global log level, for example through -ll, so it is put back for the
    // tests that follow.
    ~StartupTest() override { SetLogLevel(eLogWarning); }

    // Runs Init with the program name and these words; the program folder and the
    // user's data folder are temporary.
    bool Init(std::vector<const char*> words)
    {
        words.insert(words.begin(), "qzplayer");
        // The last folder, the one beside the player, is empty here; the test that needs it builds
        // its own TStartup.
        startup = std::make_unique<TStartup>(services, window, input,
                                             TStartupFolders {program.Path(), userData.Path(), ""});
        // Init writes the size it chose back into windowSize, so each start begins again from
        // 640x480.
        windowSize = {640, 480};
        return startup->Init("qzplayer", windowSize, gameSize, static_cast<int>(words.size()), words.data());
    }
    TCalls Shutdown()
    {
        // Drops what the start recorded, so the result holds the shutdown's calls alone.
        calls.clear();
        startup->Shutdown();
        return calls;
    }

    TTempFolder program;
    TTempFolder userData;
    TCalls calls;
    TRecordingServices services;
    TFakeWindow window;
    TInputSettings input;
    std::unique_ptr<TStartup> startup;
    TSize windowSize;
    TSize gameSize;
};

// The whole sequence of a windowed start without a game file. The pre-load comes before the
// settings and the window, because the game's own size, 800x600 here, decides how large the window
// is opened.
TEST_F(StartupTest, StepsRunInOrderAndShutdownTakesThemDown)
{
    services.game.gameSize = {800, 600};
    services.game.longPressMilliseconds = 750;
    services.game.introVideo = "intro.ogv";
    services.game.introVideoFlag = true;
    ASSERT_TRUE(Init({"-w"}));
    EXPECT_EQ(calls, (TCalls {"ordering", "create-control", "preload '' 1", "settings", "create-graphics",
                              "volumes 100 100 100", "scripts", "open 800x600 window", "setup 800x600 800x600",
                              "center", "hide-cursor", "init-game ''", "watch", "video 'intro.ogv' 1 2",
                              "enter-scene", "start-action"}));
    // Init hands its results out in several ways: the control by a getter, the sizes through its
    // reference parameters, and the input settings in the object given to the constructor.
    EXPECT_EQ(startup->GetGameControl(), &services.control);
    EXPECT_EQ(gameSize, (TSize {800, 600}));
    EXPECT_EQ(windowSize, (TSize {800, 600}));
    EXPECT_EQ(input.gameWidth, 800);
    EXPECT_EQ(input.longPressMilliseconds, 750);
    EXPECT_EQ(input.viewport.width, 800);
    EXPECT_TRUE(IsLogFileOpen());
    EXPECT_EQ(GetLogFilePath(), program / "messages.log");

    // The volumes are read first, while the sound side still exists. The graphics go before the
    // window that they draw in.
    EXPECT_EQ(Shutdown(), (TCalls {"get-volumes", "delete-control", "shutdown-scripts", "shutdown-data",
                                   "delete-game-data", "delete-graphics", "close-window"}));
    EXPECT_FALSE(IsLogFileOpen());
    EXPECT_TRUE(Shutdown().empty()); // a second shutdown does nothing
}

TEST_F(StartupTest, OptionsReachTheirSubsystems)
{
    program.Write("game.qul", "");
    ASSERT_TRUE(Init({"-ns", "-nv", "-s", "3", "-l", "Deutsch", "-uld", "false", "-utc", "enabled", "-tcq", "low",
                      "-utw", "false", "-g", "d3d", "game.qul"}));
    // The third call, after "ordering" and "create-control"; the 0 comes from "-uld false".
    EXPECT_EQ(calls[2], "preload 'game.qul' 0");
    for (const char* call : {"sounds-disabled 1", "videos-enabled 0", "init-game 'Deutsch'", "load-game 3"})
        EXPECT_NE(std::find(calls.begin(), calls.end(), call), calls.end()) << call;
    // A savegame replaces the scene entry and the start action.
    EXPECT_EQ(std::find(calls.begin(), calls.end(), "enter-scene"), calls.end());
    EXPECT_TRUE(services.graphics.textureCompression);
    EXPECT_EQ(services.graphics.textureCompressionQuality, eCompressionLow);
    EXPECT_FALSE(services.graphics.textureForWidescreen);
}

// A shutdown after a failed start takes down what that start had reached. The control is deleted
// once it was made, the graphics once they were created, and the window is closed once it was
// open. No case asks for the volumes, as none got the game set up.
TEST_F(StartupTest, FailuresLogTheirMessageAndShutdownCleansUp)
{
    struct TCase {
        const char* name;
        std::function<void(StartupTest&)> arrange;
        std::vector<const char*> words;
        const char* message;
        TCalls shutdown;
    } cases[] = {
        {"unknown option", [](StartupTest&) {}, {"--bogus"},
         "Invalid command line parameters. See the usage on standard error.",
         {"shutdown-scripts", "shutdown-data", "delete-game-data"}},
        {"game not loadable",
         [](StartupTest& t) {
             // The file has to exist, or the start would end at the check for it and never reach
             // the failing pre-load.
             t.program.Write("broken.qul", "");
             t.services.preLoadResult = false;
         },
         {"-w", "broken.qul"}, "Error loading game from file 'broken.qul'!",
         {"delete-control", "shutdown-scripts", "shutdown-data", "delete-game-data"}},
        {"game file not there", [](StartupTest&) {}, {"-w", "nowhere.qul"},
         "The game file 'nowhere.qul' was not found in the working folder '",
         {"shutdown-scripts", "shutdown-data", "delete-game-data"}},
        {"window", [](StartupTest& t) { t.window.openResult = false; }, {"-w"}, "Unable to open screen surface.",
         {"delete-control", "shutdown-scripts", "shutdown-data", "delete-game-data", "delete-graphics"}},
        {"graphics set-up", [](StartupTest& t) { t.services.setUpResult = false; }, {"-w", "-r", "800x600"},
         "Make sure graphics driver is up-to-date. If this does not work disabling wide-screen support could help.",
         {"delete-control", "shutdown-scripts", "shutdown-data", "delete-game-data", "delete-graphics",
          "close-window"}},
        {"game data", [](StartupTest& t) { t.services.initGameResult = false; }, {"-w"}, "",
         {"delete-control", "shutdown-scripts", "shutdown-data", "delete-game-data", "delete-graphics",
          "close-window"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // Assigning new fakes clears the failure arranged by the case before, while startup's view
        // of them stays the same objects. The case's own failure is arranged after that.
        services = TRecordingServices(calls);
        window = TFakeWindow(calls);
        c.arrange(*this);
        TLogCapture log;
        EXPECT_FALSE(Init(c.words));
        // An empty message means that the case checks no text, as start-up is not expected to name
        // one.
        if (c.message[0]) {
            EXPECT_TRUE(log.Contains(c.message));
        }
        EXPECT_EQ(Shutdown(), c.shutdown);
    }
}

// The usage asked for is the whole answer: nothing starts, nothing is logged as failed.
TEST_F(StartupTest, AHelpRequestStartsNothingAndLogsNoError)
{
    // The capture spans both starts, so the error checks for the help request have to come before
    // the mistaken option is tried.
    TLogCapture log;
    EXPECT_FALSE(Init({"-w", "--help"}));
    EXPECT_TRUE(startup->IsHelpRequested());
    EXPECT_EQ(log.Count(eLogError), 0);
    EXPECT_FALSE(log.Contains("Invalid command line parameters"));
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(IsLogFileOpen());

    // A mistake is no help request.
    EXPECT_FALSE(Init({"--bogus"}));
    // Both starts return false, so IsHelpRequested is what tells a wanted usage text from a wrong
    // command line.
    EXPECT_FALSE(startup->IsHelpRequested());
    EXPECT_TRUE(log.Contains("Invalid command line parameters. See the usage on standard error."));
}

// A game file that is not there ends the start before anything is opened (the sound
// device takes seconds to open) or written, and the message says where it was looked for.
TEST_F(StartupTest, AGameFileThatIsNotThereEndsTheStartBeforeAnythingOpens)
{
    // A second place where a game file is looked for, besides the working folder. The table has
    // one file in each, one whose case differs from the name on disk, one in neither, and one
    // given by its full path, for which no folders are named.
    TTempFolder beside;
    beside.Write("there.qmd", "");
    program.Write("here.qmd", "");
    const std::string absent = program / "absent.qmd";
    struct TCase {
        std::string file;
        std::string message; // empty: found
    } cases[] = {
        {"here.qmd", ""},
        {"HERE.QMD", ""},
        {"there.qmd", ""},
        {"nowhere.qmd", "The game file 'nowhere.qmd' was not found, neither in the working folder '" + program.Path() +
                            "' nor beside the player in '" + beside.Path() + "'."},
        {absent, "The game file '" + absent + "' was not found."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        calls.clear();
        TLogCapture log;
        // Built by hand because the fixture's Init passes no folder beside the player.
        startup = std::make_unique<TStartup>(services, window, input,
                                             TStartupFolders {program.Path(), userData.Path(), beside.Path()});
        const char* words[] = {"qzplayer", "-w", c.file.c_str()};
        windowSize = {640, 480};
        bool started = startup->Init("qzplayer", windowSize, gameSize, 3, words);
        EXPECT_EQ(started, c.message.empty());
        if (c.message.empty()) {
            // The name reaches the pre-load as it was typed, so 'HERE.QMD' keeps its capitals
            // although the file is here.qmd.
            EXPECT_EQ(calls[2], "preload '" + c.file + "' 1");
        } else {
            // The text after << is evaluated on failure alone, so front() is not called on an
            // empty list.
            EXPECT_TRUE(calls.empty()) << calls.front();
            EXPECT_TRUE(log.Contains(c.message)) << c.message;
            EXPECT_TRUE(log.Contains("Error loading game from file '" + c.file + "'!"));
            EXPECT_FALSE(program.Exists("messages.log"));
        }
        startup->Shutdown();
        // A log left by a found file would make the check that none was written fail in the next
        // case. Removing a file that is not there is no error.
        std::filesystem::remove(program / "messages.log");
    }
}

// The log's folder depends on the game, so the file opens after the options are parsed and the
// pre-load has run. Warnings and errors from before then have to be held back and written in their
// order, also when the start fails.
TEST_F(StartupTest, LinesLoggedBeforeTheLogOpensReachIt)
{
    struct TCase {
        const char* name;
        std::function<void(StartupTest&)> arrange;
        std::vector<const char*> words;
        bool started;
        std::vector<const char*> logged; // in this order in messages.log
    } cases[] = {
        {"option warning", [](StartupTest&) {}, {"-w", "-utc", "on"}, true,
         {"Warning: Invalid value for command line parameter 'usetexcompression'."}},
        {"refused game",
         [](StartupTest& t) {
             t.program.Write("typo.qul", "");
             t.services.preLoadResult = false;
             t.services.preLoadError = "The container 'typo.qul' is damaged.";
         },
         {"-w", "-ll", "wrong", "typo.qul"}, false,
         {"Warning: Invalid value for command line parameter 'loglevel'.",
          "Error: The container 'typo.qul' is damaged.", "Error: Error loading game from file 'typo.qul'!"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh object drops the pre-load failure of an earlier case; the calls are not compared
        // here, so they need no clearing.
        services = TRecordingServices(calls);
        c.arrange(*this);
        EXPECT_EQ(Init(c.words), c.started);
        startup->Shutdown();
        std::string log = program.Read("messages.log");
        size_t at = 0;
        for (const char* line : c.logged) {
            size_t found = log.find(line);
            EXPECT_NE(found, std::string::npos) << line << "\n" << log;
            // Each line has to start at or after the place of the one before, which checks the
            // order and not just the presence.
            EXPECT_GE(found, at) << line;
            at = found;
        }
        std::filesystem::remove(program / "messages.log");
    }
    // A command line that is not understood is no game start: no log is made.
    EXPECT_FALSE(Init({"--bogus"}));
    // The loop has removed its last log, so a file found here could come from this start alone.
    startup->Shutdown();
    EXPECT_FALSE(program.Exists("messages.log"));
}

// Each case sets one option in config.ini and mostly a different value on the command line. The
// language and the widescreen option come out as the command line says, while texture compression
// and its quality keep what the file says: Disabled beats "enabled" and Low beats "high".
TEST_F(StartupTest, CommandLineWinsOverConfigExceptForTextureCompression)
{
    struct TCase {
        const char* config;
        std::vector<const char*> words;
        std::function<bool(const TStartupSettings&)> expect;
    } cases[] = {
        {"Fullscreen = Yes", {"-w"}, [](auto& s) { return !s.fullScreen; }},
        {"UseTextureCompression = Disabled", {"-utc", "enabled"}, [](auto& s) { return !s.textureCompression; }},
        {"TextureCompressionQuality = Low", {"-tcq", "high"},
         [](auto& s) { return s.textureCompressionQuality == eCompressionLow; }},
        {"LogLevel = Error", {"-ll", "info"}, [](auto& s) { return s.logLevel == 5; }},
        {"Language = English", {"-l", "Deutsch"}, [](auto& s) { return s.language == "Deutsch"; }},
        {"Resolution = 800x600", {"-w", "-r", "game"},
         [](auto& s) { return s.resolutionMode == eResolutionGame; }},
        {"UseTextureForWidescreen = No", {"-utw", "true"}, [](auto& s) { return s.textureForWidescreen; }},
        {"MusicVolume = 40\nIntro = No", {"-w"}, [](auto& s) { return s.musicVolume == 40 && !s.intro; }},
        // File counts only when the program got no arguments at all.
        {"File = game.qmd", {}, [](auto& s) { return s.inputFile == "game.qmd"; }},
        {"File = game.qmd", {"-w"}, [](auto& s) { return s.inputFile.empty(); }},
        // With a game file the first pass is skipped and the second reads the same file.
        {"Intro = No\nFile = other.qmd", {"game.qul"},
         [](auto& s) { return !s.intro && s.inputFile == "game.qul"; }},
    };
    // Both files are needed, because a named game file that does not exist ends the start before
    // the later settings are read.
    program.Write("game.qul", "");
    program.Write("game.qmd", "");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.config);
        program.Write("config.ini", c.config);
        // The result is not checked, as the merged settings are what counts here.
        Init(c.words);
        EXPECT_TRUE(c.expect(startup->GetSettings()));
        startup->Shutdown();
    }
}

// A value that is not understood is no reason to stop: the start succeeds, one option is skipped,
// and the setting keeps its default. The accepted words differ by option, so "on" and "yes" are
// refused here, and a resolution needs a small x.
TEST_F(StartupTest, InvalidOptionValuesWarnAndLeaveTheSetting)
{
    struct TCase {
        std::vector<const char*> words;
        const char* warning;
        std::function<bool(const TStartupSettings&)> unchanged;
    } cases[] = {
        {{"-r", "1024X768"}, "Invalid value for command line parameter 'resolution'.",
         [](auto& s) { return s.resolutionMode == eResolutionAuto; }},
        {{"-utw", "maybe"}, "Invalid value for command line parameter 'usetexforwidescreen'.",
         [](auto& s) { return s.textureForWidescreen; }},
        {{"-utc", "on"}, "Invalid value for command line parameter 'usetexcompression'.",
         [](auto& s) { return !s.textureCompression; }},
        {{"-tcq", "best"}, "Invalid value for command line parameter 'texcompressionquality'.",
         [](auto& s) { return s.textureCompressionQuality == eCompressionMedium; }},
        {{"-ll", "debug"}, "Invalid value for command line parameter 'loglevel'.",
         [](auto& s) { return s.logLevel == 2; }},
        {{"-uld", "yes"}, "Invalid value for command line parameter 'uselocaldir'.",
         [](auto& s) { return s.useLocalFolder; }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.warning);
        TLogCapture log;
        ASSERT_TRUE(Init(c.words));
        EXPECT_TRUE(log.Contains(c.warning));
        EXPECT_TRUE(c.unchanged(startup->GetSettings()));
        startup->Shutdown();
    }
}

// In a window the display size plays no part, and "desktop" is ignored with a warning. In full
// screen without -r, a display wider than 3:2 is used at its own size: 1920x1200 is 1.6 and is
// taken, while 1280x1024 is 1.25 and leaves 640x480. An explicit size, "game" or "desktop"
// overrides that choice.
TEST_F(StartupTest, WindowSizeFollowsModeAndDisplay)
{
    struct TCase {
        std::vector<const char*> words;
        TSize desktop;
        const char* open;
        bool resolutionWarning;
    } cases[] = {
        {{"-w", "-r", "1024x768"}, {1920, 1080}, "open 1024x768 window", false},
        {{"-w", "-r", "desktop"}, {1920, 1080}, "open 640x480 window", true},
        {{"-w"}, {1920, 1080}, "open 640x480 window", false},
        {{}, {1920, 1200}, "open 1920x1200 full", false},
        {{}, {1440, 960}, "open 640x480 full", false}, // exactly 3:2 is not wider
        {{}, {1280, 1024}, "open 640x480 full", false},
        {{}, {0, 0}, "open 640x480 full", false}, // display unknown
        {{"-r", "desktop"}, {1440, 960}, "open 1440x960 full", false},
        {{"-r", "game"}, {1920, 1200}, "open 640x480 full", false},
        {{"-r", "800x600"}, {1920, 1200}, "open 800x600 full", false},
    };
    const char* warning = "The command line parameter 'resolution' can only be used in fullscreen mode. Parameter is "
                          "ignored.";
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.open);
        // Several cases expect the same open line, so one left from an earlier case would hide a
        // wrong size.
        calls.clear();
        window.desktop = c.desktop;
        TLogCapture log;
        ASSERT_TRUE(Init(c.words));
        EXPECT_NE(std::find(calls.begin(), calls.end(), c.open), calls.end());
        // Compared both ways: the warning has to be absent wherever the option is valid or not
        // given.
        EXPECT_EQ(log.Contains(warning), c.resolutionWarning);
        startup->Shutdown();
    }
}

// The window is 800 wide and the picture 640, which leaves (800 - 640) / 2 = 80 on each side. The
// input settings have to take the viewport that the set-up wrote back, or pointer positions would
// be off by that border.
TEST_F(StartupTest, GraphicsSetUpMayChangeTheViewport)
{
    services.setUpViewport = {80, 0, 640, 480};
    ASSERT_TRUE(Init({"-w", "-r", "800x480"}));
    EXPECT_EQ(input.viewport.x, 80);
    EXPECT_EQ(input.viewport.width, 640);
}

// With an outer and an inner name the data folder is outer/inner below the user's folder; with one
// name it is that folder alone. Log, crash dump and script data all follow it.
TEST_F(StartupTest, GameFolderNamesChooseTheDataFolder)
{
    services.game.dataFolderOuter = "Studio";
    services.game.dataFolderName = "My Game";
    userData.Write("Studio/My Game/config.ini", "MusicVolume = 33\n");
    program.Write("config.ini", "MusicVolume = 44\nSoundVolume = 55\n");
    ASSERT_TRUE(Init({}));
    std::string folder = userData / "Studio/My Game/";
    EXPECT_EQ(startup->GetDataFolder(), folder);
    EXPECT_EQ(GetDataFolder(), folder);
    EXPECT_EQ(services.scriptFolder, folder);
    EXPECT_EQ(GetLogFilePath(), folder + "messages.log");
    // rfind with a start of 0 can match at the beginning only, so this asks whether the dump path
    // starts with the folder.
    EXPECT_EQ(TCrashDumpWriter::GetDumpPath().rfind(folder, 0), 0u);
    // Both names given: the data folder's file is read after the program folder's.
    EXPECT_EQ(startup->GetSettings().musicVolume, 33);
    // The data folder's file has no SoundVolume, so the program folder's 55 stays: the files are
    // merged key by key.
    EXPECT_EQ(startup->GetSettings().soundVolume, 55);
    startup->Shutdown();

    // One name: the folder is created, and read after the program folder's file as well.
    services.game.dataFolderOuter = "";
    services.game.dataFolderName = "Other";
    ASSERT_TRUE(Init({}));
    EXPECT_EQ(startup->GetDataFolder(), userData / "Other/");
    EXPECT_TRUE(userData.Exists("Other/messages.log"));
    // The new folder has no config.ini yet, so the program folder's 44 holds until the file with
    // 22 is written below.
    EXPECT_EQ(startup->GetSettings().musicVolume, 44);
    startup->Shutdown();
    userData.Write("Other/config.ini", "MusicVolume = 22\n");
    ASSERT_TRUE(Init({}));
    EXPECT_EQ(startup->GetSettings().musicVolume, 22);
    EXPECT_EQ(startup->GetSettings().soundVolume, 55);
    startup->Shutdown();
}

// What the player makes for a game is the user's alone, whatever the umask.
TEST_F(StartupTest, TheDataFolderItsLogAndItsConfigArePrivate)
{
    services.game.dataFolderOuter = "Studio";
    services.game.dataFolderName = "Game";
    // Without a sound object the shutdown writes no volumes, and there would be no config.ini to
    // look at.
    services.hasSound = true;
    // With a umask of 0 the system takes no permission bits away, so the modes seen below are the
    // ones the player asked for.
    mode_t old = umask(0);
    bool started = Init({"-w"});
    startup->Shutdown();
    // Put back before the first assertion that can leave the test, as the umask belongs to the
    // whole process.
    umask(old);
    ASSERT_TRUE(started);
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        // The mask 07777 drops the file type and keeps the permission bits; -1, for a path that is
        // not there, equals no expected mode.
        return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    EXPECT_EQ(modeOf(userData / "Studio"), 0700);
    EXPECT_EQ(modeOf(userData / "Studio/Game"), 0700);
    EXPECT_EQ(modeOf(userData / "Studio/Game/messages.log"), 0600);
    EXPECT_EQ(modeOf(userData / "Studio/Game/config.ini"), 0600);
}

// A game names its own data folder, so the name must not lead elsewhere: dots, both kinds of slash
// and an embedded zero byte are refused in either part. The start still succeeds, with the program
// folder instead and one error in the log.
TEST_F(StartupTest, GameFolderNamesThatLeaveTheDataFolderAreRefusedInTheLog)
{
    struct TCase {
        const char* outer;
        std::string name;
        const char* shown;
    } cases[] = {
        {"", "..", "'..'"},
        {"", "../../evil", "'../../evil'"},
        {"", "a/b", "'a/b'"},
        {"", ".", "'.'"},
        {"", "a\\b", "'a\\b'"},
        {"", std::string("a\0b", 3), "'a'"},
        {"Studio", "..", "'Studio/..'"},
        {"..", "Game", "'../Game'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.shown);
        services.game.dataFolderOuter = c.outer;
        services.game.dataFolderName = c.name;
        TLogCapture log;
        ASSERT_TRUE(Init({}));
        EXPECT_EQ(startup->GetDataFolder(), program.Path());
        EXPECT_EQ(log.Count(eLogError), 1);
        startup->Shutdown();
        std::string error = std::string("Error: The game's data folder name ") + c.shown +
                            " is not a plain folder name; the program folder is used.\n";
        // The whole line is looked for in the program folder's log, which also shows that the log
        // went where the message says.
        EXPECT_NE(program.Read("messages.log").find(error), std::string::npos) << program.Read("messages.log");
    }
}

TEST_F(StartupTest, ALogFileThatCannotBeOpenedFallsBackToTheDataFolder)
{
    // The folder "logs" does not exist yet and is not made for the log, so opening this file
    // fails.
    std::string named = program / "logs/player.log";
    services.game.dataFolderName = "Game";
    ASSERT_TRUE(Init({"-w", "-lf", named.c_str()}));
    EXPECT_EQ(GetLogFilePath(), userData / "Game/messages.log");
    startup->Shutdown();
    // The failure is told in the log that was opened in its place, or the user would not learn
    // where the lines went.
    EXPECT_NE(userData.Read("Game/messages.log").find("Warning: Could not open the log file '" + named + "'."),
              std::string::npos);

    // One that opens is the log, and no other is made.
    std::filesystem::create_directory(program / "logs");
    // Removed so that the last check speaks of the second start and not of the first one's log.
    std::filesystem::remove(userData / "Game/messages.log");
    ASSERT_TRUE(Init({"-w", "-lf", named.c_str()}));
    EXPECT_EQ(GetLogFilePath(), named);
    startup->Shutdown();
    EXPECT_FALSE(userData.Exists("Game/messages.log"));
}

TEST_F(StartupTest, VolumesAreWrittenBackWhenThereIsASoundObject)
{
    services.hasSound = true;
    services.volumes[0] = 10;
    services.volumes[1] = 20;
    services.volumes[2] = 30;
    ASSERT_TRUE(Init({"-w"}));
    // The file appears at shutdown and not during the start; until then nothing is written.
    EXPECT_FALSE(program.Exists("config.ini"));
    startup->Shutdown();
    EXPECT_EQ(program.Read("config.ini"), "MusicVolume = 10\nSoundVolume = 20\nSpeechVolume = 30\n");

    // A game with its own data folder gets them there; the program folder's file stays.
    services.game.dataFolderName = "Game";
    program.Write("config.ini", "MusicVolume = 30\n");
    ASSERT_TRUE(Init({"-w"}));
    startup->Shutdown();
    // The 30 was read from here at the start, but the shutdown writes the volumes to the game's
    // own folder and leaves this file as it was.
    EXPECT_EQ(program.Read("config.ini"), "MusicVolume = 30\n");
    EXPECT_EQ(userData.Read("Game/config.ini"), "MusicVolume = 10\nSoundVolume = 20\nSpeechVolume = 30\n");
}

// A start that failed has no volumes of the user's to save, so writing would replace real settings
// with defaults. The cases stop at different depths, from a missing file to the game's set-up,
// each with and without a data folder of the game's own.
TEST_F(StartupTest, AFailedStartLeavesEveryConfigAlone)
{
    struct TCase {
        const char* name;
        std::function<void(StartupTest&)> arrange;
        std::vector<const char*> words;
    } cases[] = {
        {"mistyped game file", [](StartupTest& t) { t.services.preLoadResult = false; }, {"typo.qmd"}},
        {"no game file", [](StartupTest& t) { t.services.preLoadResult = false; }, {}},
        {"window", [](StartupTest& t) { t.window.openResult = false; }, {"-w", "game.qmd"}},
        {"game data", [](StartupTest& t) { t.services.initGameResult = false; }, {"-w", "game.qmd"}},
    };
    const std::string config = "Intro = No\nMusicVolume = 30\nSoundVolume = 40\n";
    program.Write("game.qmd", "");
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool ownFolder : {false, true}) {
            services = TRecordingServices(calls);
            window = TFakeWindow(calls);
            // With a sound object present, a wrong write would show up in the files.
            services.hasSound = true;
            services.game.dataFolderName = ownFolder ? "Game" : "";
            c.arrange(*this);
            program.Write("config.ini", config);
            EXPECT_FALSE(Init(c.words));
            startup->Shutdown();
            EXPECT_EQ(program.Read("config.ini"), config);
            EXPECT_FALSE(userData.Exists("Game/config.ini"));
        }
        // Nor is one made where the player was started.
        std::filesystem::remove(program / "config.ini");
        // Runs once more with the failure still arranged, now with no config.ini, to see that none
        // is created.
        EXPECT_FALSE(Init(c.words));
        startup->Shutdown();
        EXPECT_FALSE(program.Exists("config.ini"));
    }
}

} // namespace

// The display is lost (the process ends right after): from the intro video on the
// volumes are written as a shutdown would, the threads stop, and nothing else is
// called, for any other step could reach the window system. Before the game was set
// up the user's file stays.
TEST_F(StartupTest, AnEndWithoutTheDisplayWritesTheSettingsAndStopsTheThreadsOnly)
{
    const std::string volumes = "MusicVolume = 10\nSoundVolume = 20\nSpeechVolume = 30\n";
    services.hasSound = true;
    services.volumes[0] = 10;
    services.volumes[1] = 20;
    services.volumes[2] = 30;
    services.game.introVideo = "intro.ogv";
    TCalls ended;
    services.duringVideo = [&] {
        calls.clear();
        startup->EndWithoutDisplay();
        // Copied at once, because Init carries on when the video returns and could record more
        // calls.
        ended = calls;
    };
    ASSERT_TRUE(Init({"-w"}));
    EXPECT_EQ(ended, (TCalls {"get-volumes", "stop-threads"}));
    EXPECT_EQ(program.Read("config.ini"), volumes);
    EXPECT_FALSE(IsLogFileOpen());
    // Ending without the display counts as the shutdown, so a later Shutdown must not touch the
    // window or the graphics.
    EXPECT_TRUE(Shutdown().empty()) << "nothing is shut down after";

    services.duringVideo = nullptr;
    // Removed so that the second end, after a complete start this time, has to write the file
    // anew.
    std::filesystem::remove(program / "config.ini");
    ASSERT_TRUE(Init({"-w"}));
    calls.clear();
    startup->EndWithoutDisplay();
    EXPECT_EQ(calls, (TCalls {"get-volumes", "stop-threads"}));
    EXPECT_EQ(program.Read("config.ini"), volumes);

    program.Write("config.ini", "MusicVolume = 44\n");
    // The game's set-up fails, so the volumes are not even asked for: the threads stop and the
    // user's 44 stays.
    services.initGameResult = false;
    EXPECT_FALSE(Init({"-w"}));
    calls.clear();
    startup->EndWithoutDisplay();
    EXPECT_EQ(calls, (TCalls {"stop-threads"}));
    EXPECT_EQ(program.Read("config.ini"), "MusicVolume = 44\n");
}

// A quit asked during the intro video (the window closed or destroyed) ends the start
// there: the game's first scene is not entered, and the shutdown writes the settings.
TEST_F(StartupTest, AQuitDuringTheIntroVideoLeavesTheGameUnentered)
{
    services.hasSound = true;
    services.volumes[0] = 10;
    services.game.introVideo = "intro.ogv";
    // The flag is raised while the video plays, so start-up has to ask the window again after
    // PlayVideo returns.
    services.duringVideo = [&] { window.quitPending = true; };
    // A quit is no failure: Init still returns true, and IsGameEntered tells the caller not to run
    // the game.
    ASSERT_TRUE(Init({"-w"}));
    EXPECT_EQ(calls.back(), "video 'intro.ogv' 0 2");
    EXPECT_FALSE(startup->IsGameEntered());
    EXPECT_EQ(Shutdown().front(), "get-volumes");
    // The music volume was set to 10 above; the other two are the fake's default of 100.
    EXPECT_EQ(program.Read("config.ini"), "MusicVolume = 10\nSoundVolume = 100\nSpeechVolume = 100\n");

    // The same start without the quit goes on past the video to the start action, which shows that
    // the quit alone held it back.
    window.quitPending = false;
    services.duringVideo = nullptr;
    ASSERT_TRUE(Init({"-w"}));
    EXPECT_EQ(calls.back(), "start-action");
    EXPECT_TRUE(startup->IsGameEntered());
}
