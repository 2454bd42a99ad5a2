#pragma once
// The program-wide containers of the running game, and the one place every game file
// is opened through: a virtual entry name opens the entry in its container, any other
// name the plain file (found without regard to letter case). A relative plain name
// is taken from the game file's folder, so a game runs from any working folder.
//
// The containers are set up on the main thread while a game loads; afterwards the
// picture preloader threads may open entries concurrently, each with its own stream.

#include <string>

#include "data/ComposedEntryName.h"
#include "data/ComposedFile.h"
#include "data/File.h"
#include "data/MemoryBuffer.h"
#include "platform/FileName.h"

// A (count, base path) pair of the game's settings: how many containers of a kind
// the game ships and the name they share.
struct TComposedContainerList {
    int count = 0;
    TFileName path;
};

class TComposedFileManager {
public:
    // Container numbers have three digits: no kind has more containers than this.
    static constexpr int kMaxContainers = 999;

    // Opens the main data container; the manager is active when the file is one.
    static bool OpenMainFile(const TFileName& path, const std::string& password);
    // The file begins with "QUL3".
    static bool IsComposedFile(const TFileName& path);
    static bool IsActive();
    static TComposedFile& GetMainFile();
    // Opens the game's other containers (only when active). Failures are logged by
    // the containers and do not stop the others.
    static void Init(const std::string& password, const TComposedContainerList& kindO,
        const TComposedContainerList& kindS, const TComposedContainerList& kindC,
        const TComposedContainerList& kindI, const TComposedContainerList& videos);
    // Releases the numbered containers of kinds s, c and i.
    static void Free();
    // Closes everything, clears the active flag and forgets the game folder, as before
    // a game is loaded.
    static void Reset();
    // The folder of the game file, which relative plain names and container base paths
    // are taken from; empty (the working folder) until a game is loaded.
    static void SetGameFolder(const std::string& folder);
    // A relative name made absolute in the game folder; others as they are.
    static TFileName ResolveGamePath(const TFileName& name);
    // Re-opens the savegame container (kind g) for one savegame.
    static bool OpenGFile(const TFileName& path, const std::string& password);

    static bool ParseEntryName(const TFileName& name, TComposedEntryName& out)
    {
        return ParseComposedEntryName(name, out);
    }
    // The container an entry name points into, or null.
    static TComposedFile* GetFile(const TComposedEntryName& name);

    static bool Open(TFile& file, const TFileName& name);
    // The entry is in its container, or the plain file exists (in any letter case).
    static bool Exists(const TFileName& name);
    // The bytes as stored: an entry's stored data or a plain file's content, at most
    // TMemoryBuffer::kMaxMemoryFileSize bytes.
    static bool LoadToMemory(TMemoryBuffer& buffer, const TFileName& name);
    // Copies an entry into the private temporary file named like `templateName`.
    static bool ExtractToTemporaryFile(const TFileName& entryName, const TFileName& templateName, TFileName& out);

    // Video entries name their video file by number: the base path with "qv%03d".
    static bool GetVideoFileName(const TFileName& entryName, TFileName& out);
    static bool ScrambleVideoHeader(const TFileName& entryName, TFileName& out, const std::string& key);
    static bool RescrambleVideoHeader(const TFileName& entryName, const std::string& key);

    // A switch the start-up turns on and the project's load and save passes read.
    static void SetLoadSaveSwitch(bool on);
    static bool GetLoadSaveSwitch();
};
