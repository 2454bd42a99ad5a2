// Program entry: the command line, one instance per user, SDL, start-up, the main loop
// and shutdown.

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "control/GameParts.h"
#include "control/GameServices.h"
#include "control/MainLoop.h"
#include "control/SdlGameWindow.h"
#include "control/Startup.h"
#include "control/X11WindowWatch.h"
#include "data/FileHelpers.h"
#include "platform/CrashDumpWriter.h"
#include "platform/InstanceLock.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"
#include "platform/UserFolders.h"
#include "script/LuaBridge.h"

namespace {

// SDL ends when main returns, after the shutdown, and never from an exit handler: an
// exit from elsewhere would have SDL talk to a display that may be gone.
class TSdlSession {
public:
    TSdlSession() = default;
    ~TSdlSession() { SDL_Quit(); }
    TSdlSession(const TSdlSession&) = delete;
    TSdlSession& operator=(const TSdlSession&) = delete;
};

} // namespace

int main(int argc, char** argv)
{
    TCrashDumpWriter::Install("qzplayer");

    std::string programPath = argc > 0 && argv[0] ? argv[0] : "";
    TSize windowSize {640, 480};
    TSize gameSize {640, 480};

    TSdlGameWindow window;
    TGameStartupServices services(window, DefaultGameParts());
    TInputSettings& input = ProgramInputSettings();
    TStartup startup(services, window, input);
    // Before the lock: a start that cannot work says why even while a player runs.
    if (!startup.ReadCommandLine(windowSize, argc, argv)) {
        if (startup.IsHelpRequested())
            return 0;
        LogError("Init failed, could not load game");
        return 1;
    }

    TInstanceLock instanceLock;
    switch (instanceLock.Acquire(Format("Brakmor-%s", GetUserName().c_str()))) {
    case TInstanceLock::eAlreadyRunning:
        std::fputs("qzplayer: another instance is already running for this user.\n", stderr);
        return -1;
    case TInstanceLock::eAcquired:
        // No other player of the user runs: what a killed one left in its temporary
        // folder is of no use to anyone.
        RemoveStaleTemporaryFolders();
        break;
    case TInstanceLock::eUnavailable:
        if (const char* folder = std::getenv(kLockFolderVariable); folder && folder[0])
            LogWarning("The instance lock folder '%s' given by %s is not a private folder of this user; other players "
                       "of the user are not refused.",
                       folder, kLockFolderVariable);
        break;
    }

    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        LogError("Unable to open SDL: %s", SDL_GetError());
        return 1;
    }
    // Every return from here on has shut the player down first.
    TSdlSession sdl;
    TX11WindowWatch::WatchDisplay([&startup] { startup.EndWithoutDisplay(); });
    // A script that never ends still lets the player quit: the quit event (the window
    // closed or destroyed, SIGTERM, SIGINT) waits in SDL's queue while the script runs.
    SetLuaQuitCheck([&window] { return window.IsQuitPending(); });
    // Sound for videos only; a machine without a sound device still plays.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        LogWarning("Unable to open SDL audio: %s", SDL_GetError());

    if (!startup.Start(windowSize, gameSize) || !startup.GetGameControl()) {
        LogError("Init failed, could not load game");
        startup.Shutdown();
        return 1;
    }

    if (startup.IsGameEntered()) {
        TSdlEventSource events(window);
        TMainLoop loop(*startup.GetGameControl(), events, input);
        loop.Run();
    }

    instanceLock.Release();
    startup.Shutdown();
    return 0;
}
