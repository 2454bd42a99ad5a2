#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/file.h>

#include "GameTestBed.h"
#include "TestGame.h"
#include "control/GameControl.h"
#include "control/X11WindowWatch.h"
#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/RunningActions.h"
#include "platform/InstanceLock.h"
#include "platform/UserFolders.h"
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"
#include "support/WaveFile.h"

namespace {

// Runs the built player with its user folders, its instance lock and its temporary
// folder in temporary folders of the test, so that players of tests run side by side,
// and one the user runs, never meet.
class PlayerProcessTest : public ::testing::Test {
protected:
    std::vector<std::pair<std::string, std::string>> Env() const
    {
        return {{"XDG_RUNTIME_DIR", runtime.Path()}, {"XDG_DATA_HOME", home / "data"},
                {"XDG_CACHE_HOME", home / "cache"},  {kLockFolderVariable, lock.Path()},
                {"TMPDIR", temporary.Path()},        {"SDL_VIDEODRIVER", "offscreen"},
                {"SDL_AUDIODRIVER", "dummy"},        {"ALSOFT_DRIVERS", "null"}};
    }
    // Holds the instance lock as a running player of the test's user would.
    void HoldTheLock(TInstanceLock& running) const
    {
        TScopedEnv folder(kLockFolderVariable, lock.Path().c_str());
        ASSERT_EQ(running.Acquire("Brakmor-" + GetUserName()), TInstanceLock::eAcquired);
    }
    TChildProcess Start(std::vector<std::string> args)
    {
        args.insert(args.begin(), std::string(QZ_BINARY_DIR) + "/qzplayer");
        return TChildProcess(args, Env(), work.Path(), work / "stderr.log", work / "stdout.log");
    }
    // Waits (up to a minute, for slow machines) until the file holds the text.
    bool WaitForText(const std::string& name, const std::string& text, TChildProcess& child)
    {
        return WaitForText(work, name, text, child);
    }
    bool WaitForText(const TTempFolder& folder, const std::string& name, const std::string& text, TChildProcess& child)
    {
        for (int i = 0; i < 600; ++i) {
            if (folder.Read(name).find(text) != std::string::npos)
                return true;
            if (child.HasEnded())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

    // Waits (up to a minute) for the child to end; how long that took.
    static std::chrono::steady_clock::duration WaitForEnd(TChildProcess& child)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!child.HasEnded() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return std::chrono::steady_clock::now() - start;
    }

    TTempFolder runtime;
    TTempFolder lock;
    TTempFolder temporary;
    TTempFolder home;
    TTempFolder work;
    TTempFolder games;
};

// Asking for the usage is no failure: the usage on standard output, status 0, and no
// error line; a mistyped option still fails with the usage on standard error.
TEST_F(PlayerProcessTest, HelpAnswersOnStandardOutputAndAMistakeStillFails)
{
    const std::string usage = "Usage: qzplayer [-w] [-ns] [-nv] [-r <str>]";
    const std::string mistake = "Unknown long option 'bogus'\n" + usage;
    struct TCase {
        std::vector<std::string> words;
        int status;
        std::string out; // how standard output begins; "" for nothing
        std::string err; // how standard error begins; "" for nothing
    } cases[] = {
        {{"--help"}, 0, usage, ""},
        {{"-h"}, 0, usage, ""},
        {{"-w", "-?", "nowhere.qmd"}, 0, usage, ""},
        {{"--bogus"}, 1, "", mistake},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.words.front());
        TChildProcess child = Start(c.words);
        int status = child.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), c.status);
        std::string out = work.Read("stdout.log");
        std::string err = work.Read("stderr.log");
        for (auto [text, begin] : {std::pair {out, c.out}, std::pair {err, c.err}}) {
            if (begin.empty())
                EXPECT_EQ(text, "");
            else
                EXPECT_EQ(text.rfind(begin, 0), 0u) << text;
        }
        EXPECT_NE((out + err).find("  -ll, --loglevel=<str>"), std::string::npos);
        if (c.status != 0) {
            EXPECT_NE(err.find("Error: Invalid command line parameters. See the usage on standard error.\n"),
                      std::string::npos);
            EXPECT_NE(err.find("Error: Init failed, could not load game\n"), std::string::npos);
        }
    }
}

TEST_F(PlayerProcessTest, SecondInstanceOfTheUserExitsAtOnce)
{
    // The lock as the running player holds it; the child's other runtime folder does not
    // move it.
    TInstanceLock running;
    HoldTheLock(running);
    TChildProcess child = Start({"-w"});
    int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 255); // main returned -1
    EXPECT_EQ(work.Read("stderr.log"), "qzplayer: another instance is already running for this user.\n");
    EXPECT_FALSE(work.Exists("messages.log"));
}

// A start that cannot work says why, and not that another player runs.
TEST_F(PlayerProcessTest, WhileAPlayerRunsAStartThatCannotWorkSaysWhy)
{
    TInstanceLock running;
    HoldTheLock(running);
    struct TCase {
        std::vector<std::string> words;
        std::string said;
    } cases[] = {
        {{"--bogus"}, "Unknown long option 'bogus'"},
        {{"-w", "nowhere.qmd"}, "Error: The game file 'nowhere.qmd' was not found, neither in the working folder '" +
                                    work.Path() + "' nor beside the player in '" + QZ_BINARY_DIR + "/'."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.words.front());
        TChildProcess child = Start(c.words);
        int status = child.Wait();
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1);
        std::string err = work.Read("stderr.log");
        EXPECT_NE(err.find(c.said), std::string::npos) << err;
        EXPECT_NE(err.find("Error: Init failed, could not load game"), std::string::npos) << err;
        EXPECT_EQ(err.find("another instance"), std::string::npos) << err;
        EXPECT_EQ(work.Names(), (std::vector<std::string> {"stderr.log", "stdout.log"})) << "no log is made";
    }
    // The usage asked for is answered too, and with success.
    TChildProcess child = Start({"--help"});
    int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(work.Read("stdout.log").rfind("Usage: qzplayer [-w]", 0), 0u);
    EXPECT_EQ(work.Read("stderr.log"), "");
}

// A temporary folder that no running process holds was left by a killed player; one
// that is held belongs to a running process (a player of a test or a tool).
TEST_F(PlayerProcessTest, StaleTemporaryFoldersAreRemovedOnceTheLockIsHeld)
{
    temporary.Write("qzplayer-Kil1ed/snapshot.png", "left by a kill during a save");
    temporary.Write("qzplayer-InUse7/file", "");
    temporary.Write("qzplayer-File12", "");
    temporary.Write("other-Folder/file", "");
    std::filesystem::create_directory_symlink(temporary / "other-Folder", temporary / "qzplayer-Link12");
    int held = open((temporary / "qzplayer-InUse7").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    {
        // Another player runs: nothing is touched.
        TInstanceLock running;
        HoldTheLock(running);
        TChildProcess child = Start({"-w"});
        child.Wait();
        EXPECT_TRUE(temporary.Exists("qzplayer-Kil1ed/snapshot.png"));
    }
    TTestGameFiles game = WriteTestGame(games.Path());
    TChildProcess child = Start({"-w", "-ll", "info", game.projectFile});
    ASSERT_TRUE(WaitForText("messages.log", "OpenGL version: ", child)) << work.Read("stderr.log");
    child.Signal(SIGTERM);
    child.Wait();
    close(held);
    EXPECT_EQ(temporary.Names(),
        (std::vector<std::string> {"other-Folder", "qzplayer-File12", "qzplayer-InUse7", "qzplayer-Link12"}));
    EXPECT_TRUE(temporary.Exists("other-Folder/file"));
}

TEST_F(PlayerProcessTest, OpensItsWindowLogsTheGlVersionAndShutsDown)
{
    TTestGameFiles game = WriteTestGame(games.Path());
    TChildProcess child = Start({"-w", "-utc", "on", "-ll", "info", game.projectFile});
    ASSERT_TRUE(WaitForText("messages.log", "OpenGL version: ", child)) << work.Read("stderr.log");
    child.Signal(SIGTERM); // becomes the quit event
    int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);

    std::string log = work.Read("messages.log");
    size_t version = log.find("OpenGL version: ");
    size_t down = log.find("Shutting down");
    size_t done = log.find("Shut down\n");
    ASSERT_NE(down, std::string::npos) << log;
    EXPECT_LT(version, down);
    EXPECT_LT(down, done);
    EXPECT_NE(log.find("OpenGL renderer: "), std::string::npos);
    EXPECT_NE(work.Read("stderr.log").find("Warning: Invalid value for command line parameter 'usetexcompression'."),
              std::string::npos);
    // Nothing else is left in the working folder (the game's data folder) but the
    // configuration with the volumes written back.
    EXPECT_EQ(work.Names(), (std::vector<std::string> {"config.ini", "messages.log", "stderr.log", "stdout.log"}));
}

TEST_F(PlayerProcessTest, RunsTheGameFromItsContainerWithoutAnError)
{
    TTestGameFiles game = WriteTestGame(games.Path());
    TChildProcess child = Start({"-w", "-ll", "info", game.containerFile});
    // The last line of the project load: the game is built right after it.
    ASSERT_TRUE(WaitForText("messages.log", "SortLinks finished", child)) << work.Read("stderr.log");
    child.Signal(SIGTERM);
    int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string log = work.Read("messages.log");
    EXPECT_EQ(log.find("Error: "), std::string::npos) << log;
    EXPECT_NE(log.find("Shut down\n"), std::string::npos) << log;
}

TEST_F(PlayerProcessTest, WithoutAGameFileStartUpFails)
{
    TChildProcess child = Start({"-w"});
    int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    std::string err = work.Read("stderr.log");
    EXPECT_NE(err.find("Error: Error loading game from file ''!"), std::string::npos) << err;
    EXPECT_NE(err.find("Error: Init failed, could not load game"), std::string::npos) << err;
    // The reasons are in the log of the data folder that start-up had then.
    std::string log = work.Read("messages.log");
    size_t reason = log.find("Error: Error loading game from file ''!");
    EXPECT_NE(reason, std::string::npos) << log;
    EXPECT_NE(log.find("Error: Init failed, could not load game", reason), std::string::npos) << log;
}

// A FIFO named as the game file ends the start at once, with the reason: nothing waits
// for a writer that never comes.
TEST_F(PlayerProcessTest, AGameFileThatIsAFifoEndsTheStartWithTheReason)
{
    const std::string path = games / "game.qul";
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    TChildProcess child = Start({"-w", path});
    bool ended = false;
    for (int i = 0; i < 600 && !(ended = child.HasEnded()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(ended) << "the player still waits after a minute";
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 1);
    const std::string err = work.Read("stderr.log");
    EXPECT_NE(err.find("Failed to initialize the composed file '" + path + "'. It is not a regular file (it is a FIFO)."),
        std::string::npos) << err;
    EXPECT_NE(err.find("Error loading game from file '" + path + "'!"), std::string::npos) << err;
}

// What must be heard, or must not be, in the demo's sound output, in windows of seconds
// around the end of loading (the end of the last stretch of the loading tone). The
// intro video plays first after loading, with the game's sounds paused; on a loaded
// machine the scene and its music can start seconds later.
struct THeardSound {
    const char* name;
    float frequency; // Hz; 0: noise, such as footsteps
    float from, to;
    float level; // the least level that counts as heard
    bool heard;
};

const THeardSound kDemoSounds[] = {
    {"the loading tone while loading", 660.0f, -std::numeric_limits<float>::infinity(), 0.0f, 0.05f, true},
    {"the loading tone after loading", 660.0f, 0.3f, 8.0f, 0.05f, false},
    {"the hero's footsteps as he walks off", 0.0f, 0.3f, 8.0f, 0.02f, true},
    {"the harbour music (its chord's middle note)", 277.18f, 0.3f, 15.0f, 0.01f, true},
};

constexpr float kBlockSeconds = 0.05f;

float BlockLevel(const TWaveSound& sound, size_t block, float frequency)
{
    const size_t length = size_t(float(sound.rate) * kBlockSeconds);
    const float* samples = sound.mono.data() + block * length;
    return frequency > 0.0f ? ToneLevel(samples, length, sound.rate, frequency) : NoiseLevel(samples, length);
}

size_t BlockCount(const TWaveSound& sound) { return sound.mono.size() / size_t(float(sound.rate) * kBlockSeconds); }

// Seconds from the start to the end of the last block with the loading tone; -1 without it.
float LoadingEnd(const TWaveSound& sound)
{
    const THeardSound& tone = kDemoSounds[0];
    for (size_t block = BlockCount(sound); block-- > 0;) {
        if (BlockLevel(sound, block, tone.frequency) >= tone.level)
            return float(block + 1) * kBlockSeconds;
    }
    return -1.0f;
}

// The demo as a player hears it, through OpenAL Soft's wave-file back end. It runs on a
// virtual X server: the intro video mutes the game's sounds while the window lacks the
// input focus, which an offscreen window never gets.
TEST_F(PlayerProcessTest, TheDemoIsHeardLoadingThenWalking)
{
    TTempFolder sound;
    sound.Write("alsoft.conf", "[wave]\nfile=" + (sound / "demo.wav") + "\n");
    std::vector<std::pair<std::string, std::string>> env = Env();
    env.insert(env.end(),
        {{"SDL_VIDEODRIVER", "x11"}, {"ALSOFT_DRIVERS", "wave"}, {"ALSOFT_CONF", sound / "alsoft.conf"}});
    // The shell on the virtual display leaves the player's process id behind, for the
    // quit signal.
    const std::string shell = "echo $$ > player.pid && exec \"$0\" \"$@\"";
    TChildProcess child({"/bin/bash", QZ_SOURCE_DIR "/scripts/with-xvfb.sh", "/bin/sh", "-c", shell,
                            std::string(QZ_BINARY_DIR) + "/qzplayer", "-w", "-ll", "info",
                            QZ_BINARY_DIR "/games/demo/demo.qmd"},
        env, work.Path(), work / "stderr.log");
    ASSERT_TRUE(WaitForText(home, "data/qzplayer-demo/messages.log", "Demo script: the harbour is ready", child))
        << work.Read("stderr.log");
    const pid_t player = pid_t(std::atoi(work.Read("player.pid").c_str()));
    ASSERT_GT(player, 0);
    // The file is written as the sound is mixed, in real time: wait until it holds the
    // last window after the end of loading.
    float last = 0.0f;
    for (const THeardSound& expected : kDemoSounds)
        last = std::max(last, expected.to);
    TWaveSound output;
    std::string error;
    bool recorded = false;
    for (int i = 0; i < 600 && !recorded && !child.HasEnded(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!ReadWaveSound(sound.Read("demo.wav"), output, error))
            continue;
        const float end = LoadingEnd(output);
        recorded = end >= 0.0f && float(output.mono.size()) / float(output.rate) > end + last + 0.5f;
    }
    kill(player, SIGTERM); // becomes the quit event
    int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << work.Read("stderr.log");
    ASSERT_TRUE(ReadWaveSound(sound.Read("demo.wav"), output, error)) << error;
    const float loadingEnd = LoadingEnd(output);
    ASSERT_GE(loadingEnd, 0.0f) << "the loading tone is never heard";
    const float seconds = float(output.mono.size()) / float(output.rate);
    ASSERT_GE(seconds, loadingEnd + last) << "the sound output ends too soon";

    for (const THeardSound& expected : kDemoSounds) {
        float loudest = 0.0f;
        for (size_t block = 0; block < BlockCount(output); ++block) {
            const float start = float(block) * kBlockSeconds - loadingEnd;
            if (start >= expected.from && start + kBlockSeconds <= expected.to)
                loudest = std::max(loudest, BlockLevel(output, block, expected.frequency));
        }
        EXPECT_EQ(loudest >= expected.level, expected.heard)
            << expected.name << ": loudest " << loudest << " against " << expected.level << ", loading ends at "
            << loadingEnd << " s";
    }
    EXPECT_EQ(home.Read("data/qzplayer-demo/messages.log").find("Error: "), std::string::npos);
}

} // namespace

namespace {

// The test game with a key action "Leave" that quits.
std::string WriteQuittingGame(const std::string& folder)
{
    TQuistralenGame data;
    FillTestGame(data);
    TQuistralenObject root = data.GetGameObject();
    TQuistralenObject leave = data.CreateObject(eTableActions, root, kFieldGameKeyActions);
    leave.SetName("Leave");
    leave.SetInt(kFieldActionExecutionType, 1000, eChangeAndNotify);
    TQuistralenObject quit = data.CreateObject(eTableActionParts, leave, kFieldActionParts);
    quit.SetInt(kFieldActionPartCode, eActionPartQuit, eChangeAndNotify);
    const std::string file = folder + "quit.qmd";
    return WriteGameFile(data, file) ? file : std::string();
}

} // namespace

// Savegame 3 holds the running action "Leave": loaded on start, it quits at once.
TEST_F(PlayerProcessTest, StartsFromTheSavegameGivenOnTheCommandLine)
{
    const std::string gameFile = WriteQuittingGame(games.Path());
    ASSERT_FALSE(gameFile.empty());
    {
        TGameTestBed bed;
        auto control = std::make_unique<THGameControl>(bed.parts);
        bed.LoadGame(*control, gameFile);
        StartAction(TGameTestBed::FindObject(*control->GetGame(), eTableActions, "Leave"));
        control->SaveGame(3);
        DeleteAllActions();
        RemoveFinishedActions();
        TGameTestBed::DeleteControl(control);
    }
    ASSERT_EQ(std::rename((games / "Savegames/bookmark03.dat").c_str(), (games / "Savegames/savegame03.dat").c_str()),
        0);
    TChildProcess child = Start({"-w", "-s", "3", gameFile});
    for (int i = 0; i < 600 && !child.HasEnded(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_TRUE(child.HasEnded()) << work.Read("stderr.log");
    int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(work.Read("stderr.log").find("A new game starts"), std::string::npos) << work.Read("stderr.log");
}

namespace {

// The test game with a definition script whose mainLoop handler never ends.
std::string WriteSpinningGame(const std::string& folder)
{
    TQuistralenGame data;
    FillTestGame(data);
    TQuistralenObject script = data.CreateObject(eTableScripts, data.GetGameObject(), kFieldGameScripts);
    script.SetName("Spin");
    script.SetInt(kFieldScriptKind, 1, eChangeAndNotify);
    script.SetString(kFieldScriptSource,
        "function spin() print('spinning') while true do end end registerEventHandler('mainLoop', 'spin')",
        eChangeAndNotify);
    const std::string file = folder + "spin.qmd";
    return WriteGameFile(data, file) ? file : std::string();
}

} // namespace

// A mainLoop handler that never ends still lets the player quit: the script is stopped
// and the player shuts down as usual, its settings written.
TEST_F(PlayerProcessTest, AScriptThatNeverEndsIsStoppedWhenThePlayerIsAskedToQuit)
{
    const std::string gameFile = WriteSpinningGame(games.Path());
    ASSERT_FALSE(gameFile.empty());
    for (int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(signal));
        for (const char* name : {"config.ini", "messages.log"})
            std::filesystem::remove(work / name);
        TChildProcess child = Start({"-w", "-ll", "info", gameFile});
        ASSERT_TRUE(WaitForText("messages.log", "spinning", child)) << work.Read("stderr.log");
        // Well inside the loop.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_FALSE(child.HasEnded());
        child.Signal(signal);
        const auto took = WaitForEnd(child);
        ASSERT_TRUE(child.HasEnded()) << "the player still runs a minute after the quit";
        EXPECT_LT(took, std::chrono::seconds(3));
        const int status = child.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        const std::string log = work.Read("messages.log");
        const size_t stopped = log.find("Warning: The script 'spin' is stopped at [string \"function spin()");
        EXPECT_NE(stopped, std::string::npos) << log;
        EXPECT_NE(log.find("]:1: it still runs and the player is asked to quit.\n", stopped), std::string::npos) << log;
        EXPECT_NE(log.find("Shut down\n"), std::string::npos) << log;
        EXPECT_EQ(work.Read("config.ini"), "MusicVolume = 100\nSoundVolume = 100\nSpeechVolume = 100\n");
    }
}

namespace {

// An X server of the test's own, to end under a running player.
class TOwnXServer {
public:
    static constexpr const char* kProgram = "/usr/bin/Xvfb";

    // The display's name (":N"); empty when the server did not start.
    std::string Start(const TTempFolder& folder)
    {
        // The server writes its display number once it takes clients.
        m_Server = std::make_unique<TChildProcess>(
            std::vector<std::string> {kProgram, "-displayfd", "1", "-screen", "0", "800x600x24", "-nolisten", "tcp",
                "-noreset"},
            std::vector<std::pair<std::string, std::string>> {}, folder.Path(), folder / "xvfb.log",
            folder / "xvfb.display");
        for (int i = 0; i < 600 && !m_Server->HasEnded(); ++i) {
            const std::string number = folder.Read("xvfb.display");
            if (!number.empty() && number.back() == '\n')
                return ":" + number.substr(0, number.size() - 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return {};
    }
    // As a session that ends: the server closes every connection and goes.
    void End()
    {
        m_Server->Signal(SIGTERM);
        m_Server->Wait();
    }

private:
    std::unique_ptr<TChildProcess> m_Server;
};

} // namespace

// The X server ends under the running player (the session ends, a remote display
// drops), in the intro video and in the harbour: the player says so, writes its
// settings and ends within seconds, by itself and with status 1.
TEST_F(PlayerProcessTest, ALostDisplayEndsThePlayerWithItsSettingsWritten)
{
    if (!std::filesystem::exists(TOwnXServer::kProgram))
        GTEST_SKIP() << "needs Xvfb (the xvfb package)";
    const std::string data = "data/qzplayer-demo/";
    struct TCase {
        const char* name;
        const char* file; // where the player's log shows the step was reached
        std::string text;
    } cases[] = {
        {"during the intro video", "stderr.log", "Video '" QZ_BINARY_DIR "/games/demo/demo.qv000' is read"},
        {"in the harbour", "stderr.log", "Demo arrival: visit 1"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(home / "data");
        TTempFolder serverFolder;
        TOwnXServer server;
        const std::string display = server.Start(serverFolder);
        ASSERT_FALSE(display.empty()) << serverFolder.Read("xvfb.log");
        std::vector<std::pair<std::string, std::string>> env = Env();
        env.insert(env.end(), {{"SDL_VIDEODRIVER", "x11"}, {"DISPLAY", display}});
        TChildProcess child({std::string(QZ_BINARY_DIR) + "/qzplayer", "-w", "-ll", "info",
                                QZ_BINARY_DIR "/games/demo/demo.qmd"},
            env, work.Path(), work / "stderr.log");
        ASSERT_TRUE(WaitForText(c.file, c.text, child)) << work.Read("stderr.log");

        const auto lost = std::chrono::steady_clock::now();
        server.End();
        WaitForEnd(child);
        const auto took = std::chrono::steady_clock::now() - lost;
        ASSERT_TRUE(child.HasEnded()) << "the player still runs a minute after its display went";
        EXPECT_LT(took, std::chrono::seconds(5));
        const int status = child.Wait();
        ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        EXPECT_EQ(WEXITSTATUS(status), TX11WindowWatch::kDisplayLostStatus);

        const std::string line = "Error: The connection to the display '" + display + "' was lost; the player ends.\n";
        const std::string log = home.Read(data + "messages.log");
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(log.find(line) + line.size(), log.size()) << "the line ends the log";
        const std::string err = work.Read("stderr.log");
        for (const char* report : {"runtime error", "Sanitizer", "XIO:", "X Error", "Abnormal program termination"})
            EXPECT_EQ(err.find(report), std::string::npos) << report << "\n" << err;
        EXPECT_EQ(home.Read(data + "config.ini"), "MusicVolume = 100\nSoundVolume = 100\nSpeechVolume = 100\n");
    }
}
