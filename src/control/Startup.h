#pragma once
// Start-up and shutdown of the player: from the command line, "config.ini" and the
// game's own settings to an open window and a running game, and back down again in
// the reverse order.

#include <string>

#include "control/GameWindow.h"
#include "control/InputTranslator.h"
#include "control/StartupServices.h"
#include "control/StartupSettings.h"

// The folders start-up works with; tests point them at temporary folders.
struct TStartupFolders {
    std::string programFolder;  // "config.ini" of the first pass; the data folder by default
    std::string userDataFolder; // where games with a data-folder name keep their data
    std::string executableFolder; // where a game file not in the program folder is looked for
};
TStartupFolders DefaultStartupFolders();

extern const char* const kLogFileName;

class TStartup {
public:
    TStartup(TStartupServices& services, TGameWindow& window, TInputSettings& input,
             TStartupFolders folders = DefaultStartupFolders());
    ~TStartup();

    // True when the game runs. windowSize goes in as the default window size and comes
    // back as the window's size; gameSize comes back as the game's resolution.
    // ReadCommandLine, then Start.
    bool Init(const std::string& programPath, TSize& windowSize, TSize& gameSize, int argc, const char* const* argv);
    // The first steps, which open and write nothing: the command line, the program
    // folder's "config.ini" when the command line names no game, and the look-up of the
    // game file. False (logged) when the player cannot start: the command line is not
    // understood or the game file named is not there. False without an error when the
    // command line asks for the usage, which is then on standard output.
    bool ReadCommandLine(const TSize& windowSize, int argc, const char* const* argv);
    // The last ReadCommandLine answered a help request: nothing is to start, and nothing failed.
    bool IsHelpRequested() const { return m_HelpRequested; }
    // The rest of start-up, after a successful ReadCommandLine.
    bool Start(TSize& windowSize, TSize& gameSize);
    // Safe after a failed Init and when called twice.
    void Shutdown();
    // The window system is gone and the process ends right after: writes the settings as
    // Shutdown would and stops the threads, with no step that could reach the window
    // system; then closes the log. Nothing is shut down otherwise.
    void EndWithoutDisplay();

    TMainLoopControl* GetGameControl() const { return m_GameControl; }
    // After a successful Start: false when a quit during the intro video ended the start
    // before the game's first scene; the main loop is then not run.
    bool IsGameEntered() const { return m_GameEntered; }
    const TStartupSettings& GetSettings() const { return m_Settings; }
    const std::string& GetProgramFolder() const { return m_ProgramFolder; }
    const std::string& GetDataFolder() const { return m_DataFolder; }

private:
    bool ParseCommandLine(int argc, const char* const* argv);
    // Logs where a game file that is not there was looked for.
    bool FindGameFile() const;
    void ReadConfig(const std::string& folder, bool withInputFile);
    bool ChooseDataFolder(const TGameStartSettings& game);
    // "messages.log" in the data folder, unless "-lf" named the log.
    void OpenDataFolderLog();
    bool OpenWindow(const TSize& windowSize, const TSize& gameSize);
    // The volumes back into the data folder's "config.ini" once the game was set up.
    void WriteSettings();

    TStartupServices& m_Services;
    TGameWindow& m_Window;
    TInputSettings& m_Input;
    TStartupFolders m_Folders;

    TStartupSettings m_Settings;
    std::string m_LogFileOption; // "-lf", opened when start-up goes on
    bool m_CommandLineRead = false;
    bool m_HelpRequested = false;
    bool m_FirstPassRan = false;
    std::string m_ProgramFolder;
    std::string m_DataFolder;
    TMainLoopControl* m_GameControl = nullptr;
    bool m_GraphicsCreated = false;
    bool m_Started = false;
    bool m_Running = false; // the game was set up (from the intro video on)
    bool m_GameEntered = false;
};

// The data folder of the running game (ends with "/"); the working directory until
// start-up has chosen it.
const std::string& GetDataFolder();
