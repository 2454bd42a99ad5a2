/*
 * Keeps all containers of the running game in one static state and picks, for each name, between a
 * container entry and a plain file. A name that parses as an entry name goes through GetFile to
 * its container; any other is resolved against the game folder first. OpenMainFile sets the active
 * flag that Init depends on, so it has to run before Init. Free drops only the numbered
 * containers, while Reset also closes the rest and clears the paths and the flag.
 */
#include "data/ComposedFileManager.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include "data/FileHelpers.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/StringUtil.h"

namespace {

using TContainerArray = std::vector<std::unique_ptr<TComposedFile>>;

struct TManagerState {
    TComposedFile main;
    TComposedFile savegame;
    TComposedFile kindO;
    TContainerArray kindS;
    TContainerArray kindC;
    TContainerArray kindI;
    TFileName videoPath;
    std::string gameFolder;
    bool active = false;
};

// The state is built on the first call, so it is ready even when another static initializer asks
// for it.
TManagerState& State()
{
    static TManagerState state;
    return state;
}

// Atomic, so threads may read it without a lock. It lies outside TManagerState, so Reset leaves it
// as it is.
std::atomic<bool> g_LoadSaveSwitch{false};

// Counts come from game data: anything outside 0..999 opens nothing.
int CheckedCount(const TComposedContainerList& list, int kind)
{
    if (list.count <= 0)
        return 0;
    if (list.count > TComposedFileManager::kMaxContainers) {
        LogError("The game names %d containers of kind '%c'; at most %d are allowed, none is opened.", list.count,
            ComposedKindLetter(kind), TComposedFileManager::kMaxContainers);
        return 0;
    }
    return list.count;
}

// The result of Open is ignored on purpose: a container that fails still takes its place in the
// array, so that index i remains container number i for ArrayElement.
void OpenArray(TContainerArray& array, const TComposedContainerList& list, int kind, const std::string& password)
{
    array.clear();
    int count = CheckedCount(list, kind);
    for (int i = 0; i < count; ++i) {
        auto file = std::make_unique<TComposedFile>();
        // A single container is opened under its plain name (number -1); with a count of 3 the
        // numbers 0, 1 and 2 go into the extension as 000, 001 and 002.
        file->Open(list.path, password, count == 1 ? -1 : i);
        array.push_back(std::move(file));
    }
}

TComposedFile* ArrayElement(TContainerArray& array, int number)
{
    int count = int(array.size());
    if (number >= 0 && number < count)
        return array[size_t(number)].get();
    // Number -1 means the unnumbered container, which exists only where OpenArray opened exactly
    // one; with two or more, -1 finds nothing.
    if (number == -1 && count == 1)
        return array[0].get();
    return nullptr;
}

} // namespace

bool TComposedFileManager::OpenMainFile(const TFileName& path, const std::string& password)
{
    // The flag follows the magic bytes alone, so it can be true while Open below returns false for
    // a damaged table.
    State().active = IsComposedFile(path);
    return State().main.Open(path, password, -1);
}

bool TComposedFileManager::IsComposedFile(const TFileName& path)
{
    TFile file;
    if (!file.OpenWindow(path, "", 0, 4))
        return false;
    // No room for a terminator: kMagic has none either, and both are compared by length. A file
    // shorter than four bytes fails on the read count.
    char magic[4];
    return file.Read(magic, 4) == 4 && std::memcmp(magic, TComposedFile::kMagic, 4) == 0;
}

bool TComposedFileManager::IsActive() { return State().active; }

TComposedFile& TComposedFileManager::GetMainFile() { return State().main; }

void TComposedFileManager::Init(const std::string& password, const TComposedContainerList& kindO,
    const TComposedContainerList& kindS, const TComposedContainerList& kindC, const TComposedContainerList& kindI,
    const TComposedContainerList& videos)
{
    TManagerState& state = State();
    if (!state.active)
        return;
    // Closed before the count is looked at, so a game without this kind does not keep the
    // container of an earlier Init.
    state.kindO.Close();
    if (CheckedCount(kindO, eComposedKindO) > 0)
        state.kindO.Open(kindO.path, password, -1);
    OpenArray(state.kindS, kindS, eComposedKindS, password);
    OpenArray(state.kindC, kindC, eComposedKindC, password);
    OpenArray(state.kindI, kindI, eComposedKindI, password);
    state.videoPath.Clear();
    // Only the base path is kept; GetVideoFileName builds the name of each video from it when
    // asked.
    if (CheckedCount(videos, eComposedVideo) > 0)
        state.videoPath = videos.path;
}

// Destroys the containers, so pointers that GetFile returned for these three kinds must no longer
// be used.
void TComposedFileManager::Free()
{
    TManagerState& state = State();
    state.kindS.clear();
    state.kindC.clear();
    state.kindI.clear();
}

void TComposedFileManager::Reset()
{
    Free();
    TManagerState& state = State();
    state.main.Close();
    state.savegame.Close();
    state.kindO.Close();
    state.videoPath.Clear();
    state.gameFolder.clear();
    state.active = false;
}

void TComposedFileManager::SetGameFolder(const std::string& folder) { State().gameFolder = folder; }

TFileName TComposedFileManager::ResolveGamePath(const TFileName& name)
{
    const std::string& folder = State().gameFolder;
    if (folder.empty() || name.IsEmpty() || name.IsAbsolute())
        return name;
    TFileName resolved(name);
    resolved.MakeAbsolute(folder);
    return resolved;
}

bool TComposedFileManager::OpenGFile(const TFileName& path, const std::string& password)
{
    return State().savegame.Open(path, password, -1);
}

// The container remains owned by the state. The main, savegame and kindO ones are returned even
// when nothing is open in them, so callers still have to check the entry index. Videos have no
// container and give null.
TComposedFile* TComposedFileManager::GetFile(const TComposedEntryName& name)
{
    TManagerState& state = State();
    switch (name.kind) {
    case eComposedMain:
        return &state.main;
    case eComposedSavegame:
        return &state.savegame;
    case eComposedKindO:
        return &state.kindO;
    case eComposedKindS:
        return ArrayElement(state.kindS, name.number);
    case eComposedKindC:
        return ArrayElement(state.kindC, name.number);
    case eComposedKindI:
        return ArrayElement(state.kindI, name.number);
    default:
        return nullptr;
    }
}

bool TComposedFileManager::Open(TFile& file, const TFileName& name)
{
    file.Close();
    TComposedEntryName entry;
    if (ParseEntryName(name, entry)) {
        TComposedFile* container = GetFile(entry);
        return container && container->OpenEntry(file, name, entry.index);
    }
    file.SetFileName(name);
    return file.OpenRead(ResolveGamePath(name));
}

bool TComposedFileManager::Exists(const TFileName& name)
{
    if (name.IsEmpty())
        return false;
    TComposedEntryName entry;
    if (ParseEntryName(name, entry)) {
        TComposedFile* container = GetFile(entry);
        return container && container->GetEntry(entry.index);
    }
    std::string found = FindFileNoCase(ResolveGamePath(name).GetFullPath());
    return !found.empty() && TFileName(found).FileExists();
}

bool TComposedFileManager::LoadToMemory(TMemoryBuffer& buffer, const TFileName& name)
{
    TComposedEntryName entry;
    if (ParseEntryName(name, entry)) {
        TComposedFile* container = GetFile(entry);
        return container && container->LoadEntry(buffer, name, entry.index);
    }
    TFileName resolved = ResolveGamePath(name);
    std::string path = resolved.GetFullPath();
    TFile file;
    if (!file.OpenRead(resolved)) {
        LogError("Could not open file '%s'. %s", path.c_str(), OpenFailureSentence(file.GetOpenFailure()).c_str());
        return false;
    }
    int length = file.GetSize();
    if (!buffer.Allocate(length)) {
        LogError("Memory for memory file '%s' with length %d could not be reserved", path.c_str(), length);
        return false;
    }
    // A short read releases the buffer, so the caller never gets partly filled data.
    if (!file.ReadFully(buffer.Data(), length)) {
        buffer.FreeData();
        return false;
    }
    return true;
}

bool TComposedFileManager::ExtractToTemporaryFile(const TFileName& entryName, const TFileName& templateName,
    TFileName& out)
{
    TComposedEntryName entry;
    if (!ParseEntryName(entryName, entry))
        return false;
    TComposedFile* container = GetFile(entry);
    // Only the name and extension of the template are passed on; its folder plays no part.
    return container && container->ExtractEntry(entry.index, out, templateName.GetName(), templateName.GetExt());
}

bool TComposedFileManager::GetVideoFileName(const TFileName& entryName, TFileName& out)
{
    TComposedEntryName entry;
    const TFileName& base = State().videoPath;
    // The number becomes the three digits of the extension, so a negative one is refused; number 7
    // gives "qv007".
    if (!ParseEntryName(entryName, entry) || entry.kind != eComposedVideo || entry.number < 0 || base.IsEmpty())
        return false;
    TFileName name(base);
    name.SetExt(ComposedFileExtension(eComposedVideo, entry.number));
    std::string found = FindFileNoCase(name.GetFullPath());
    // Where no file matches, the built name is returned all the same, so true does not mean that
    // the video exists.
    out = found.empty() ? name : TFileName(found);
    return true;
}

bool TComposedFileManager::ScrambleVideoHeader(const TFileName& entryName, TFileName& out, const std::string& key)
{
    return GetVideoFileName(entryName, out) && ScrambleFileHeader(out, key);
}

bool TComposedFileManager::RescrambleVideoHeader(const TFileName& entryName, const std::string& key)
{
    TFileName name;
    // Runs the same pass as ScrambleVideoHeader and merely discards the file name.
    return ScrambleVideoHeader(entryName, name, key);
}

void TComposedFileManager::SetLoadSaveSwitch(bool on) { g_LoadSaveSwitch = on; }

bool TComposedFileManager::GetLoadSaveSwitch() { return g_LoadSaveSwitch; }
