// Loading savegames that hold long lists, through the running demo game as F9 loads
// them: the hero's inventory (one item carried n times), a script table of n entries, and
// a script table owning n members the savegame does not hold (as a damaged file may).
// Both sides load eleven savegames holding n entries between them: the path one savegame
// with all n and ten without the list, the peer ten with n / 10 each and one without.
// When a load's cost grows linearly with the list the two take the same time; the
// ratio (path over peer, by processor time) grows with n where it does not.

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>

#include "../tests/graphics/RecordingGraphics.h"
#include "PairedRounds.h"
#include "control/GameControl.h"
#include "control/GameParts.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "data/XmlStringWriter.h"
#include "graphics/PictureLoadQueue.h"
#include "mmedialib/SoundOpenAL.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "runtime/Character.h"
#include "runtime/Savegame.h"
#include "script/ScriptHost.h"

namespace {

enum TListKind { eItems = 0, eScriptTable = 1, eMissingMembers = 2 };

constexpr int kEmptySlot = 1;
constexpr int kLongSlot = 2;
constexpr int kShortSlot = 3;

// The savegame's text with `count` owning links to script variables it does not hold put
// at the head of the first member list, before it is packed as the game packs it.
class TMissingMembersWriter : public TXMLStringWriter {
public:
    explicit TMissingMembersWriter(int count) : m_Count(count) {}
    bool Close() override
    {
        const std::string list = "<T698>";
        const size_t at = m_Buffer.find(list);
        if (at == std::string::npos)
            return false;
        std::string links;
        for (int i = 0; i < m_Count; ++i) {
            links += "<T15 T21=\"T\" T13=\"" + std::to_string(kFirstMissing + i) + "\" T19=\"" +
                std::to_string(int(eTableScriptVariables)) + "\" T36=\"F\"/>";
        }
        m_Buffer.insert(at + list.size(), links);
        return TXMLStringWriter::Close();
    }

private:
    static constexpr int kFirstMissing = 100000000;
    int m_Count;
};

// The player's parts with a sound object that mixes only when asked, so nothing plays.
class TSilentParts : public TGameParts {
public:
    std::unique_ptr<TSoundInterface> CreateSoundObject() override
    {
        return std::make_unique<TSoundOpenAL>(TSoundOpenAL::TLoopback {});
    }
};

// The demo game started as the player starts it, drawn without GL.
class TDemo {
public:
    bool Start()
    {
        m_Folder = std::filesystem::temp_directory_path().string() + "/qz_bench_XXXXXX";
        if (!mkdtemp(m_Folder.data()))
            return false;
        SetClock(&m_Clock);
        // Each drawn frame takes 16 ms, so that a scene change's transition, which runs
        // frames until its time is up, ends.
        m_Graphics.clock = &m_Clock;
        m_Graphics.frameStep = 16;
        TQuistralen::SetLoadSaveSwitch(true);
        SetGraphicsInterface(&m_Graphics);
        InstallPictureServices(m_Graphics);
        m_Control = std::make_unique<THGameControl>(m_Parts);
        m_Control->SetVideosEnabled(false);
        TXMLFileReader reader;
        if (!m_Control->PreLoad(std::string(QZ_BINARY_DIR) + "/games/demo/demo.qmd", reader, true))
            return false;
        GetScriptHost().Init(m_Control->GetGame(), m_Folder + "/");
        if (!m_Control->InitGame(reader, ""))
            return false;
        TMSavegame::SetFolder(m_Folder);
        m_Control->WatchGameObject();
        m_Control->EnterCurrentScene();
        m_Control->RunStartAction();
        for (int i = 0; i < 4; ++i) {
            m_Clock.Advance(40);
            m_Control->Update();
        }
        return m_Control->GetCurrentCharacter() != nullptr;
    }
    ~TDemo()
    {
        m_Control.reset();
        SetGraphicsInterface(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

    // Saves the game into the slot with the list `count` entries long (the items besides
    // those carried now), then goes back to the slot without the list.
    bool SaveWithList(TListKind kind, int count, int slot)
    {
        if (kind == eMissingMembers)
            return SaveWithMissingMembers(count, slot);
        TQuistralenObject hero = m_Control->GetCurrentCharacter()->GetDataObject();
        TQuistralenObject key;
        if (!m_Control->GetGame()->GetObjectByName("Key", eTableObjects, key))
            return false;
        if (kind == eItems) {
            for (int i = 0; i < count; ++i)
                hero.SetLink(kFieldCharacterItems, key, false);
        } else if (count > 0) {
            GetScriptHost().RunString("benchList = {} for i = 1, " + std::to_string(count) + " do benchList[i] = i end");
        }
        m_Control->SaveGame(slot);
        GetScriptHost().RunString("benchList = nil");
        if (slot != kEmptySlot)
            Load(kEmptySlot);
        return TMSavegame(true, slot, 0, 0).Exists();
    }
    void Load(int slot) { m_Control->LoadGameSlot(slot); }

private:
    // Saved as F5 saves, with a script table of one entry whose member list the writer
    // lengthens.
    bool SaveWithMissingMembers(int count, int slot)
    {
        TQuistralenGame* game = m_Control->GetGame();
        GetScriptHost().RunString("benchList = {1}");
        m_Control->StoreState();
        TMissingMembersWriter writer(count);
        bool ok = game->SaveAsSavegame(writer) && TMSavegame(true, slot, 0, 0).Save(writer);
        game->ClearSavegameTable(eTableScriptVariables);
        GetScriptHost().RunString("benchList = nil");
        if (ok && slot != kEmptySlot)
            Load(kEmptySlot);
        return ok && TMSavegame(true, slot, 0, 0).Exists();
    }

    TManualClock m_Clock;
    TSilentParts m_Parts;
    RecordingGraphics m_Graphics {640, 480};
    std::unique_ptr<THGameControl> m_Control;
    std::string m_Folder;
};

void BM_SavegameLongList(benchmark::State& state)
{
    SetLogToStderr(false);
    const TListKind kind = TListKind(state.range(0));
    const int count = int(state.range(1));
    TDemo demo;
    if (!demo.Start() || !demo.SaveWithList(kind, 0, kEmptySlot) || !demo.SaveWithList(kind, count, kLongSlot) ||
        !demo.SaveWithList(kind, count / 10, kShortSlot)) {
        state.SkipWithError("the demo game did not start and save");
        SetLogToStderr(true);
        return;
    }
    // Memory the game frees stays with the process, and the long list is loaded once
    // before the rounds: both sides then reuse memory already mapped. Otherwise the long
    // list maps its memory afresh at each round while the short ones reuse theirs, which
    // on a machine where a page's first use is dear costs the long side more than twice
    // the short ones without anything growing faster than the list.
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    demo.Load(kLongSlot);
    demo.Load(kEmptySlot);
    // Each side starts and ends at the state without the list, so neither clears the
    // other's lists.
    TPairedRounds rounds;
    for (auto _ : state) {
        rounds.Round(
            [&] {
                demo.Load(kLongSlot);
                for (int i = 0; i < 10; ++i)
                    demo.Load(kEmptySlot);
            },
            [&] {
                for (int i = 0; i < 10; ++i)
                    demo.Load(kShortSlot);
                demo.Load(kEmptySlot);
            });
    }
    rounds.Report(state, "one_long_over_ten_short", true);
    state.counters["entries"] = count;
    SetLogToStderr(true);
}
// Items carried (the hero's inventory list), entries of one script table, and owning
// links to missing members of one (dropped on loading).
BENCHMARK(BM_SavegameLongList)
    ->Args({eItems, 10000})
    ->Args({eItems, 100000})
    ->Args({eScriptTable, 4000})
    ->Args({eScriptTable, 40000})
    ->Args({eMissingMembers, 10000})
    ->Args({eMissingMembers, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(4);

// Replacing a list of n references to one item (an inventory a script sets anew) by a
// list of one: the path one list of n, the peer ten of n / 10. Only the replacing is
// timed, not the filling.
void BM_ReplaceLongLinkList(benchmark::State& state)
{
    SetLogToStderr(false);
    const int count = int(state.range(0));
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject hall = game.CreateObject(eTableScenes, root, kFieldGameScenes);
    TQuistralenObject key = game.CreateObject(eTableObjects, hall, kFieldSceneObjects);
    TQuistralenObject hero = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    TQuistralenObjectList one;
    one.Add(key);
    auto replace = [&](int length) {
        for (int i = 0; i < length; ++i)
            hero.SetLink(kFieldCharacterItems, key, false);
        return TPairedRounds::Time([&] { hero.SetLinkList(kFieldCharacterItems, one, false); });
    };
    // Both sides keep their lists on the heap, and what they free stays with the process:
    // otherwise only the long list is mapped afresh and unmapped at each round, which on
    // a virtual machine costs more than the work that is measured.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, std::numeric_limits<int>::max());
    replace(count);
    TPairedRounds rounds;
    for (auto _ : state) {
        double path = replace(count);
        double peer = 0;
        for (int i = 0; i < 10; ++i)
            peer += replace(count / 10);
        rounds.path.push_back(path);
        rounds.peer.push_back(peer);
    }
    if (hero.GetListSize(kFieldCharacterItems) != 1)
        state.SkipWithError("the list was not replaced");
    rounds.Report(state, "one_long_over_ten_short", true);
    state.counters["entries"] = count;
    SetLogToStderr(true);
}
BENCHMARK(BM_ReplaceLongLinkList)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(9);

} // namespace
