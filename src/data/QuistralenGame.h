#pragma once
// The game project: a project root whose schema is the game's, data version 151, with
// the game object and its 36 tables. It creates new games with their defaults, reads
// the start-up part of a project before the window exists, loads whole projects and
// savegames, and runs the fix-ups every loaded project needs.

#include "data/Quistralen.h"

class TXMLFileReader;

class TQuistralenGame : public TQuistralen {
public:
    static constexpr int kCurrentVersion = 151;
    // The oldest project version an upgrade could start from.
    static constexpr int kOldestVersion = 99;

    TQuistralenGame();
    ~TQuistralenGame() override;

    void BuildSchema(int fileVersion, int currentVersion) override;
    // Registers the XML names of the field ids 1 to 741, once per process.
    static void InitXMLNames();

    // The start-up part of a project file (a plain file or a container entry): the game
    // object and the tables read with it (Languages, Loadings). The reader, an XML
    // project reader, stays open for LoadProject, which checks the rest of the file as
    // it reads it: damage past the start-up part is refused there.
    bool ReadVersion(const TFileName& projectFile, TProjectFileReader& reader);
    // The whole project from an opened reader, then the version upgrade and the load
    // fix-ups. `unresolved` leaves out resolving mirrored animations and the
    // start-character check.
    bool LoadProject(TProjectFileReader& reader, bool unresolved, TSignalSlot* progress = nullptr,
        const TLoadSaveProgressHandler* events = nullptr);
    // A savegame (a plain file or a container entry) read over the loaded project,
    // then migrated from its version.
    bool LoadSavegame(const TFileName& savegame, const TFileName& folder, int* outVersion = nullptr);

    // Converts what a project of version v stores into this version's form and runs
    // the fix-ups every load needs.
    bool UpdateVersion(int fileVersion, bool unresolved);
    // Fills what older savegames did not store.
    bool MigrateSavegame(int savegameVersion);
    // Orders each outfit's animation lists by direction.
    bool SortOutfitAnimations();
    // Empties the project and gives the game object a new game's defaults.
    bool ResetToNewGame();

    // Convenience for tools and tests: the whole project file read with a reader of
    // its own, and the project written as XML beside the file and renamed over it.
    bool LoadProjectFile(const TFileName& path);
    bool SaveProjectFile(const TFileName& path);

private:
    // Builds the schema for this version when the registry holds another schema or
    // an older file's layout.
    void EnsureCurrentSchema();
    bool RunLoadFixUps(bool unresolved);
};
