// Program entry: one instance per user, SDL, start-up, the main loop and shutdown.

#include <SDL.h>

#include <cstdio>

#include "control/GameParts.h"
#include "control/GameServices.h"
#include "control/MainLoop.h"
#include "control/SdlGameWindow.h"
#include "control/Startup.h"
#include "platform/CrashDumpWriter.h"
#include "platform/InstanceLock.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"
#include "platform/UserFolders.h"

int main(int argc, char** argv)
{
    TCrashDumpWriter::Install("qzplayer");

    TInstanceLock instanceLock;
    if (instanceLock.Acquire(Format("Brakmor-%s", GetUserName().c_str())) == TInstanceLock::eAlreadyRunning) {
        std::fputs("qzplayer: another instance is already running for this user.\n", stderr);
        return -1;
    }

    std::string programPath = argc > 0 && argv[0] ? argv[0] : "";
    TSize windowSize {640, 480};
    TSize gameSize {640, 480};

    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        LogError("Unable to open SDL: %s", SDL_GetError());
        return 1;
    }
    // Sound for videos only; a machine without a sound device still plays.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        LogWarning("Unable to open SDL audio: %s", SDL_GetError());
    std::atexit(SDL_Quit);

    TSdlGameWindow window;
    TGameStartupServices services(window, DefaultGameParts());
    TInputSettings& input = ProgramInputSettings();
    TStartup startup(services, window, input);
    if (!startup.Init(programPath, windowSize, gameSize, argc, argv) || !startup.GetGameControl()) {
        LogError("Init failed, could not load game");
        startup.Shutdown();
        return 1;
    }

    TSdlEventSource events(window);
    TMainLoop loop(*startup.GetGameControl(), events, input);
    loop.Run();

    instanceLock.Release();
    startup.Shutdown();
    return 0;
}
