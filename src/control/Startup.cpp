/*
 * Takes the player from its command line to a running game and back down. Settings build up in
 * m_Settings: defaults, then the command line, then up to two passes over the configuration file,
 * which cannot change what the command line fixed. Start does nothing until ReadCommandLine has
 * succeeded. It loads the game file early, because the data folder, resolution and buffer sizes
 * come from it, and creates graphics, window and game data afterwards. Flags record how far this
 * got; Shutdown and EndWithoutDisplay read them to decide what to save or delete. Either one
 * clears m_Started, which turns the other into a no-op.
 */
#include "control/Startup.h"

#include <SDL_error.h>

#include <cstdint>
#include <cstdio>

#include "control/CommandLine.h"
#include "control/ConfigFile.h"
#include "control/GameControl.h"
#include "platform/CrashDumpWriter.h"
#include "platform/FileName.h"
#include "platform/Log.h"
#include "platform/SystemChecks.h"
#include "platform/UserFolders.h"

const char* const kLogFileName = "messages.log";

namespace {

// Copy of m_DataFolder for code that has no TStartup at hand. Whoever changes the member must
// change this too; it keeps its last value after Shutdown.
std::string g_DataFolder;

} // namespace

// The order follows the struct's fields. The program folder is the current working folder, not the
// one the executable lies in.
TStartupFolders DefaultStartupFolders() { return {GetCurrentFolder(), GetUserDataFolder(), GetExecutableFolder()}; }

const std::string& GetDataFolder() { return g_DataFolder; }

// Only stores its arguments. The services, window and input settings are held by reference and
// must outlive this object, because the destructor may still call the services and the window.
TStartup::TStartup(TStartupServices& services, TGameWindow& window, TInputSettings& input, TStartupFolders folders)
    : m_Services(services), m_Window(window), m_Input(input), m_Folders(std::move(folders))
{
}

TStartup::~TStartup() { Shutdown(); }

bool TStartup::Init(const std::string& programPath, TSize& windowSize, TSize& gameSize, int argc,
                    const char* const* argv)
{
    // Shutdown takes down what a failed start left, from the first step on.
    m_Started = true;
    // When the command line is refused, Start is not run, but m_Started is already set, so
    // Shutdown still goes through its steps.
    return ReadCommandLine(windowSize, argc, argv) && Start(windowSize, gameSize);
}

bool TStartup::ReadCommandLine(const TSize& windowSize, int argc, const char* const* argv)
{
    // Everything an earlier run left is reset here, so a second call starts from the defaults
    // again.
    m_CommandLineRead = false;
    m_HelpRequested = false;
    m_Running = false;
    m_GameEntered = false;
    // Defaults. The key translation and repeat live in the main loop's translator.
    m_Settings = TStartupSettings();
    m_Settings.windowSize = windowSize;
    m_LogFileOption.clear();

    // Only warnings and errors until the settings say otherwise.
    SetLogLevel(eLogWarning);

    m_ProgramFolder = m_Folders.programFolder;
    // The program folder stands in as data folder until ChooseDataFolder finds another, so
    // GetDataFolder is usable from here on.
    m_DataFolder = m_ProgramFolder;
    g_DataFolder = m_DataFolder;

    // With no arguments commandLineGiven stays false, which lets the first configuration pass name
    // the game file. With options but no game name, that pass still runs but may not supply one.
    if (argc > 1 && !ParseCommandLine(argc, argv)) {
        if (!m_HelpRequested)
            LogError("Invalid command line parameters. See the usage on standard error.");
        return false;
    }

    // First configuration pass, from the program folder.
    m_FirstPassRan = false;
    // A game named on the command line skips this pass; m_FirstPassRan then makes Start read the
    // file later, even if the data folder turns out to be the program folder.
    if (m_Settings.inputFile.empty()) {
        ReadConfig(m_DataFolder, !m_Settings.commandLineGiven);
        m_FirstPassRan = true;
    }
    SetLogLevel(m_Settings.logLevel);

    // Before anything is opened (the sound device takes seconds): a mistyped name fails at once.
    if (!m_Settings.inputFile.empty() && !FindGameFile()) {
        LogError("Error loading game from file '%s'!", m_Settings.inputFile.c_str());
        return false;
    }
    m_CommandLineRead = true;
    return true;
}

// Looks up, without regard to case, the one path that ResolveGameFile picks from the name and both
// folders. The message depends on what was tried: an absolute name has no folder to report, and an
// empty or identical second folder is not listed twice.
bool TStartup::FindGameFile() const
{
    const std::string& name = m_Settings.inputFile;
    const std::string& working = m_Folders.programFolder;
    const std::string& beside = m_Folders.executableFolder;
    if (!FindFileNoCase(ResolveGameFile(name, working, beside).GetFullPath()).empty())
        return true;
    if (TFileName(name).IsAbsolute())
        LogError("The game file '%s' was not found.", name.c_str());
    else if (beside.empty() || beside == working)
        LogError("The game file '%s' was not found in the working folder '%s'.", name.c_str(), working.c_str());
    else
        LogError("The game file '%s' was not found, neither in the working folder '%s' nor beside the player in '%s'.",
                 name.c_str(), working.c_str(), beside.c_str());
    return false;
}

bool TStartup::Start(TSize& windowSize, TSize& gameSize)
{
    // Returns before m_Started is set, so a Start refused here gives Shutdown nothing to do.
    if (!m_CommandLineRead)
        return false;
    // Set again for callers that run ReadCommandLine and Start themselves instead of Init.
    m_Started = true;
    if (!m_LogFileOption.empty()) {
        // A log file that cannot be opened leaves the data folder's log in its place.
        if (OpenLogFile(m_LogFileOption))
            m_Settings.logFile = m_LogFileOption;
        else
            LogWarning("Could not open the log file '%s'.", m_LogFileOption.c_str());
    }

    m_Services.EnableDataOrderingAfterLoad();
    m_GameControl = m_Services.CreateGameControl();

    // Must come before GetGameStartSettings, whose values are the game's own. On failure no data
    // folder has been chosen yet, so the log opened below lies in the program folder.
    if (!m_Services.PreLoad(m_Settings.inputFile, m_Settings.useLocalFolder)) {
        LogError("Error loading game from file '%s'!", m_Settings.inputFile.c_str());
        // The reasons for refusing the game go to the log of the data folder known now.
        OpenDataFolderLog();
        return false;
    }
    TGameStartSettings game = m_Services.GetGameStartSettings();

    // The result is not needed: on false m_DataFolder is still the program folder. The crash
    // dumps, the log, the second configuration pass and the script commands below all use the
    // folder, so it has to be settled first.
    ChooseDataFolder(game);
    TCrashDumpWriter::SetFolder(m_DataFolder);

    OpenDataFolderLog();

    // Second configuration pass, from the data folder; the game file is already open.
    // The volumes saved at exit live there, so it is read whenever it is another file.
    if (!m_FirstPassRan || m_DataFolder != m_ProgramFolder)
        ReadConfig(m_DataFolder, false);
    SetLogLevel(m_Settings.logLevel);

    if (!VerifyPlayAccess("qulplayer.exe")) {
        LogError("User does not have permissions to play this game.");
        return false;
    }
    if (!IsSupportedSystem()) {
        LogError("Player does not run on this operating system. The player runs on Windows 2000 and newer Windows "
                 "versions.");
        return false;
    }

    // For example "-w" with "-r Desktop" warns, while "-w" with "-r 800x600" is valid and sets the
    // window's size.
    if (!m_Settings.fullScreen && m_Settings.resolutionGiven && m_Settings.resolutionMode != eResolutionSize)
        LogWarning("The command line parameter 'resolution' can only be used in fullscreen mode. Parameter is "
                   "ignored.");

    TGraphicsOptions graphics;
    graphics.textureForWidescreen = m_Settings.textureForWidescreen;
    graphics.textureCompression = m_Settings.textureCompression;
    graphics.textureCompressionQuality = m_Settings.textureCompressionQuality;
    graphics.pictureBufferKilobytes = game.pictureBufferKilobytes;
    graphics.preloaderThreads = game.preloaderThreads;
    graphics.preloaderBufferKilobytes = game.preloaderBufferKilobytes;
    m_Services.CreateGraphics(graphics);
    // Tells Shutdown that there is a drawing object to delete, also when a later step fails.
    m_GraphicsCreated = true;

    // Comes after the second configuration pass, so that volumes saved in the data folder take
    // effect.
    m_Services.SetVolumes(m_Settings.musicVolume, m_Settings.soundVolume, m_Settings.speechVolume);
    if (m_Settings.noSounds)
        m_Services.SetSoundsDisabled(true);
    if (m_Settings.noVideos)
        m_Services.SetVideosEnabled(false);

    m_Services.InitScriptCommands(m_DataFolder);

    gameSize = game.gameSize;
    m_Input.gameWidth = gameSize.width;
    m_Input.gameHeight = gameSize.height;
    // Starts as the whole game area; OpenWindow replaces it with what SetUpGraphics returns.
    m_Input.viewport = {0, 0, gameSize.width, gameSize.height};
    // Only an explicit size survives; the other modes begin at the game's size, and fullscreen may
    // still exchange it for the desktop's below.
    if (m_Settings.resolutionMode != eResolutionSize)
        m_Settings.windowSize = gameSize;

    m_Input.longPressMilliseconds = game.longPressMilliseconds;

    if (m_Settings.fullScreen) {
        TSize desktop;
        // If the desktop size cannot be had, the size chosen so far stays.
        if (m_Window.GetDesktopSize(desktop) && desktop.height > 0) {
            // "Auto" takes the desktop only on displays wider than 3:2.
            bool wide = static_cast<long long>(desktop.width) * 2 > static_cast<long long>(desktop.height) * 3;
            if (m_Settings.resolutionMode == eResolutionDesktop ||
                (m_Settings.resolutionMode == eResolutionAuto && wide))
                m_Settings.windowSize = desktop;
        }
    }
    windowSize = m_Settings.windowSize;

    if (!OpenWindow(windowSize, gameSize)) {
        LogError("Unable to open screen surface.");
        return false;
    }
    m_Window.HideCursor();

    // Runs with the window and graphics ready. No message is added, since InitGame logs its own
    // reason.
    if (!m_Services.InitGame(m_Settings.language))
        return false;
    m_Services.WatchGameObject();
    // From here on the volumes are the user's, also for a display lost in the intro.
    m_Running = true;

    if (m_Settings.intro) {
        m_Services.PlayVideo(game.introVideo, game.introVideoFlag, 2);
        // Closed during the intro: the player ends without entering the game, which
        // would show its first scene's transition to a window that is gone.
        if (m_Window.IsQuitPending()) {
            LogInfo("The player is asked to quit during the intro video; the game is not entered.");
            return true;
        }
    }

    // A slot number replaces the normal beginning: the current scene is not entered here and the
    // start action is not run. The default of -1 means no slot.
    if (m_Settings.savegameNumber >= 0) {
        m_Services.LoadGame(m_Settings.savegameNumber);
    } else {
        m_Services.EnterCurrentScene();
        m_Services.RunStartAction();
    }
    m_GameEntered = true;
    return true;
}

// Copies the options into m_Settings and marks those that the configuration file may not override.
// A bad value only brings a warning and leaves the setting as it was; false comes solely from
// Parse.
bool TStartup::ParseCommandLine(int argc, const char* const* argv)
{
    TCommandLine line;
    std::string errorText;
    if (!line.Parse(argc, argv, errorText)) {
        // Asking for the usage is no error: it is the answer, on standard output.
        m_HelpRequested = line.IsHelpRequested();
        FILE* out = m_HelpRequested ? stdout : stderr;
        std::fputs(errorText.c_str(), out);
        std::fflush(out);
        return false;
    }
    TStartupSettings& s = m_Settings;
    s.inputFile = line.GetParameter();
    s.commandLineGiven = true;
    std::string value;

    if (line.Found("w")) {
        s.fullScreen = false;
        s.fixedFullScreen = true;
    }
    if (line.Found("ns"))
        s.noSounds = true;
    if (line.Found("nv"))
        s.noVideos = true;
    if (line.GetValue("r", value)) {
        // Fixed even if the value is then refused: the mode stays at its default and the
        // configuration file does not change it.
        s.fixedResolution = true;
        s.resolutionGiven = true;
        if (!ParseResolutionValue(value, s.resolutionMode, s.windowSize))
            LogWarning("Invalid value for command line parameter 'resolution'.");
    }
    if (line.GetValue("utw", value)) {
        s.fixedTextureForWidescreen = true;
        if (!ParseWordPair(value, "true", "false", s.textureForWidescreen))
            LogWarning("Invalid value for command line parameter 'usetexforwidescreen'.");
    }
    if (line.GetValue("utc", value) && !ParseCompressionValue(value, s.textureCompression))
        LogWarning("Invalid value for command line parameter 'usetexcompression'.");
    if (line.GetValue("tcq", value) && !ParseCompressionQualityValue(value, s.textureCompressionQuality))
        LogWarning("Invalid value for command line parameter 'texcompressionquality'.");
    if (line.GetValue("ll", value)) {
        s.fixedLogLevel = true;
        if (!ParseLogLevelValue(value, s.logLevel))
            LogWarning("Invalid value for command line parameter 'loglevel'.");
    }
    if (line.GetValue("lf", value))
        m_LogFileOption = value;
    long number = 0;
    if (line.GetNumber("s", number)) {
        s.fixedSavegame = true;
        // Checked as long before narrowing to int. A number outside 0 to INT32_MAX becomes -1, so
        // "-5" starts the game normally.
        s.savegameNumber = number >= 0 && number <= INT32_MAX ? static_cast<int>(number) : -1;
    }
    if (line.GetValue("l", value)) {
        s.fixedLanguage = true;
        s.language = value;
    }
    if (line.GetValue("uld", value) && !ParseWordPair(value, "true", "false", s.useLocalFolder))
        LogWarning("Invalid value for command line parameter 'uselocaldir'.");
    return true;
}

// Hands ReadConfigFile the addresses it may write to. A null target withholds a setting, so the
// command line's value survives both passes.
void TStartup::ReadConfig(const std::string& folder, bool withInputFile)
{
    TStartupSettings& s = m_Settings;
    TConfigTargets t;
    t.inputFile = withInputFile ? &s.inputFile : nullptr;
    t.fullScreen = s.fixedFullScreen ? nullptr : &s.fullScreen;
    t.intro = &s.intro;
    t.resolutionMode = s.fixedResolution ? nullptr : &s.resolutionMode;
    t.windowSize = s.fixedResolution ? nullptr : &s.windowSize;
    t.textureForWidescreen = s.fixedTextureForWidescreen ? nullptr : &s.textureForWidescreen;
    // Texture compression and its quality are never fixed: the file always wins.
    t.textureCompression = &s.textureCompression;
    t.textureCompressionQuality = &s.textureCompressionQuality;
    t.logLevel = s.fixedLogLevel ? nullptr : &s.logLevel;
    t.language = s.fixedLanguage ? nullptr : &s.language;
    t.musicVolume = &s.musicVolume;
    t.soundVolume = &s.soundVolume;
    t.speechVolume = &s.speechVolume;
    ReadConfigFile(folder, t);
}

// False means the program folder stays in use after a logged error. An empty folder name is no
// error: the game simply asks for no folder of its own.
bool TStartup::ChooseDataFolder(const TGameStartSettings& game)
{
    if (game.dataFolderName.empty())
        return true;
    std::string subfolder = GameDataSubfolder(game.dataFolderOuter, game.dataFolderName);
    if (subfolder.empty()) {
        std::string name = game.dataFolderOuter.empty() ? game.dataFolderName
                                                        : game.dataFolderOuter + "/" + game.dataFolderName;
        LogError("The game's data folder name '%s' is not a plain folder name; the program folder is used.",
                 name.c_str());
        return false;
    }
    if (m_Folders.userDataFolder.empty()) {
        LogError("The user's data folder is unknown; the program folder is used.");
        return false;
    }
    // Joined without a separator, so the user's folder must already end with one.
    std::string folder = m_Folders.userDataFolder + subfolder;
    if (!CreateFolders(folder, 0700))
        LogError("Could not create the data folder '%s'.", folder.c_str());
    m_DataFolder = folder;
    g_DataFolder = m_DataFolder;
    return true;
}

void TStartup::OpenDataFolderLog()
{
    // The log file setting is filled in only after the "-lf" file was opened, so a failed one
    // still ends up here.
    if (!m_Settings.logFile.empty())
        return;
    std::string logPath = m_DataFolder + kLogFileName;
    if (!OpenLogFile(logPath))
        LogWarning("Could not open the log file '%s'.", logPath.c_str());
}

bool TStartup::OpenWindow(const TSize& windowSize, const TSize& gameSize)
{
    TSize surface;
    if (!m_Window.Open(windowSize, m_Settings.fullScreen, surface))
        return false;
    // Worked on as a copy, so m_Input keeps its old viewport if the graphics set-up fails.
    TViewport viewport = m_Input.viewport;
    if (!m_Services.SetUpGraphics(surface, gameSize, viewport)) {
        LogError("problem with initialization of graphics interface: %s", SDL_GetError());
        // The hint only makes sense when the picture has to be fitted to a window of another size.
        if (!(windowSize == gameSize))
            LogError("Make sure graphics driver is up-to-date. If this does not work disabling wide-screen support "
                     "could help.");
        return false;
    }
    m_Input.viewport = viewport;
    if (!m_Settings.fullScreen)
        m_Window.Center();
    return true;
}

// Undoes whatever Start reached.
void TStartup::Shutdown()
{
    if (!m_Started)
        return;
    // Cleared first, so a second call or the destructor returns at once.
    m_Started = false;
    LogInfo("Shutting down");
    if (m_GameControl) {
        // Has to precede the next lines: WriteSettings needs both m_Running and the game control.
        WriteSettings();
        m_Running = false;
        m_Services.DeleteGameControl();
        m_GameControl = nullptr;
    }
    // These three calls depend on no flag, so the services must accept them after a start that
    // failed early.
    m_Services.ShutdownScriptSystem();
    m_Services.ShutdownDataModel();
    m_Services.DeleteGameData();
    if (m_GraphicsCreated) {
        m_Services.DeleteGraphics();
        m_GraphicsCreated = false;
    }
    // The GL context outlives the drawing object, which frees its textures in it.
    m_Window.Close();
    LogInfo("Shut down");
    CloseLogFile();
}

void TStartup::WriteSettings()
{
    // After a failed start the volumes are only the defaults: the user's file stays.
    int music = 0;
    int sound = 0;
    int speech = 0;
    // The tests run left to right, so the volumes are not even asked for unless the game was set
    // up.
    if (m_GameControl && m_Running && m_Services.GetVolumes(music, sound, speech))
        WriteConfigVolumes(m_DataFolder, music, sound, speech);
}

void TStartup::EndWithoutDisplay()
{
    if (!m_Started)
        return;
    // Keeps the destructor's Shutdown from closing the window on a display that is gone.
    m_Started = false;
    WriteSettings();
    m_Running = false;
    m_Services.StopThreads();
    CloseLogFile();
}
