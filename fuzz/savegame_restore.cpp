// Restores crafted savegames into the running demo game, as F9 or a load action does:
// the fuzz input is the saved state (the XML of a savegame's first entry), packed into a
// savegame container as the player writes one. The game runs with the player's own
// parts and scripts, drawn by a back end without GL that converts alphas and places
// tiles as the GL one does, so that what it computes is checked too. Before each input
// the game goes back to a savegame of its own start, so that what an input does depends
// on that input alone; after the restore the game runs and paints a few frames, where
// the restored state is used. With QZ_FUZZ_SEED_FOLDER set, the state of that start is
// written there as "demo_start.xml" (the seed in fuzz/corpus, made again when the demo
// changes).

#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "control/GameControl.h"
#include "control/GameParts.h"
#include "data/ComposedFile.h"
#include "data/File.h"
#include "data/MemoryBuffer.h"
#include "data/Passwords.h"
#include "data/Quistralen.h"
#include "data/QuistralenGame.h"
#include "data/XmlFileReader.h"
#include "graphics/PictureLoadQueue.h"
#include "graphics/RecordingGraphics.h"
#include "mmedialib/SoundOpenAL.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/Savegame.h"
#include "script/ScriptHost.h"

namespace {

constexpr int kStartSlot = 1;
constexpr int kInputSlot = 2;
constexpr int kFramesAfterRestore = 4;

// The player's parts with a sound object that mixes only when asked, so nothing plays.
class TFuzzParts : public TGameParts {
public:
    std::unique_ptr<TSoundInterface> CreateSoundObject() override
    {
        return std::make_unique<TSoundOpenAL>(TSoundOpenAL::TLoopback {});
    }
};

struct TRunningDemo {
    TManualClock clock;
    TFuzzParts parts;
    // Picture memory enough for the demo's pictures: without it no picture loads, nothing
    // is drawn, and what the drawing back end computes from a restored fade or place is
    // never reached.
    RecordingGraphics graphics {640, 480, true, 16384, 1, 4096};
    std::unique_ptr<THGameControl> control;
    std::string folder;

    bool Start()
    {
        // Savegames on a memory file system where there is one: each input writes one.
        char pattern[] = "/dev/shm/qz_fuzz_XXXXXX";
        char fallback[] = "/tmp/qz_fuzz_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            made = mkdtemp(fallback);
        if (!made)
            return false;
        folder = made;
        SetClock(&clock);
        // Each drawn frame takes 16 ms, so that a scene change's transition, which runs
        // frames until its time is up, ends.
        graphics.clock = &clock;
        graphics.frameStep = 16;
        TQuistralen::SetLoadSaveSwitch(true);
        SetGraphicsInterface(&graphics);
        InstallPictureServices(graphics);
        control = std::make_unique<THGameControl>(parts);
        control->SetVideosEnabled(false);
        TXMLFileReader reader;
        if (!control->PreLoad(QZ_DEMO_GAME, reader, true))
            return false;
        GetScriptHost().Init(control->GetGame(), folder + "/");
        if (!control->InitGame(reader, ""))
            return false;
        TMSavegame::SetFolder(folder);
        control->WatchGameObject();
        control->EnterCurrentScene();
        control->RunStartAction();
        RunFrames(kFramesAfterRestore);
        // The state a visit to the lighthouse keeps, so that the start (and the seed)
        // holds a nested table among its script variables.
        GetScriptHost().RunString("demoState = {visits = 1, seen = {chest = true}}");
        control->SaveGame(kStartSlot);
        return TMSavegame(true, kStartSlot, 0, 0).Exists();
    }
    void RunFrames(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.Advance(40);
            control->Update();
            control->Paint(true);
            graphics.log.clear();
        }
    }
    bool WriteSeed(const std::string& seeds)
    {
        TComposedFile container;
        TFile entry;
        TMemoryBuffer state;
        if (!container.Open(TFileName(TMSavegame(true, kStartSlot, 0, 0).GetFileName()), GetSavegamePassword(), -1)
            || !container.OpenEntry(entry, TFileName("qtp_savedata.xml#g#-01#00000#"), 0)
            || !entry.ReadAllDecoded(state))
            return false;
        FILE* out = std::fopen((seeds + "/demo_start.xml").c_str(), "wb");
        if (!out)
            return false;
        bool written = std::fwrite(state.Data(), 1, size_t(state.GetLength()), out) == size_t(state.GetLength());
        return std::fclose(out) == 0 && written;
    }
    // The input as the state entry of a savegame container, as the player writes one.
    bool WriteSavegame(const uint8_t* data, size_t size)
    {
        TMemoryBuffer state;
        if (size > 0 && !state.Append(data, int(size)))
            return false;
        TComposedFile container;
        container.Create(-1, eComposedSavegame, true);
        return container.AddBuffer(&state, TFileName("qtp_savedata.xml"), nullptr, 2) &&
            container.Write(TFileName(TMSavegame(true, kInputSlot, 0, 0).GetFileName()), GetSavegamePassword());
    }
};

TRunningDemo* g_Demo = nullptr;

// At exit the game stops before the objects it uses are destroyed (registered after the
// start, it runs before the destructors of what the start made), as the player stops it.
void StopDemo()
{
    if (!g_Demo)
        return;
    g_Demo->control.reset();
    std::error_code ignored;
    if (!g_Demo->folder.empty())
        std::filesystem::remove_all(g_Demo->folder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogToStderr(false);
    g_Demo = new TRunningDemo;
    const bool started = g_Demo->Start();
    std::atexit(StopDemo);
    if (!started) {
        std::fprintf(stderr, "the demo game did not start from %s\n", QZ_DEMO_GAME);
        std::abort();
    }
    if (const char* seeds = std::getenv("QZ_FUZZ_SEED_FOLDER"); seeds && *seeds && !g_Demo->WriteSeed(seeds)) {
        std::fprintf(stderr, "the seed could not be written into %s\n", seeds);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs of more than a few megabytes are not savegames the demo could write.
    if (size > (4u << 20))
        return 0;
    TRunningDemo& demo = *g_Demo;
    demo.control->LoadGameSlot(kStartSlot);
    if (!demo.WriteSavegame(data, size))
        return 0;
    demo.control->LoadGameSlot(kInputSlot);
    demo.graphics.log.clear();
    demo.RunFrames(kFramesAfterRestore);
    return 0;
}
