#pragma once
// One loaded project: the game object, the tables, the indexes that tie objects
// together (reverse links, pending parents), the table names, and the load and save
// passes that move the whole project from and to a project reader or writer.

#include <functional>
#include <memory>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/DataGroup.h"
#include "data/ObjectKey.h"
#include "data/QuistralenObject.h"
#include "platform/FileName.h"

class TProjectFileReader;
class TXMLFileReader;
class TProjectFileWriter;
class TQuistralenObjectList;
class TSignalSlot;
class TTable;
class TTableDescriptor;

// A referencing link: `source` holds it in `fieldId`, `target` is what it names.
struct TReverseLink {
    TObjectKey source;
    TObjectKey target;
    int32_t fieldId = -1;
    bool operator==(const TReverseLink&) const = default;
};

// Reverse links in order of their target, then their source and field, so that the
// holders of one object are found together.
struct TReverseLinkLess {
    bool operator()(const TReverseLink& a, const TReverseLink& b) const;
};

// An owning link read from a file, applied once the whole file is read.
struct TPendingParent {
    TObjectKey parent;
    TObjectKey child;
    int32_t fieldId = -1;
};

// What a check of a savegame collects on its walk: the owning links its read would
// apply, and the objects of savegame tables the read would make.
struct TSavegameCheck {
    std::vector<TPendingParent> owning;
    std::unordered_set<TObjectKey, TObjectKeyHash> made;
};

// Progress of a load or save pass for a user interface that listens.
struct TLoadSaveProgressEvent {
    int value = 0;
    std::string text;
    int tableIndex = -2;
    bool done = false;
};
using TLoadSaveProgressHandler = std::function<void(const TLoadSaveProgressEvent&)>;

class TQuistralen {
public:
    TQuistralen(TTableDescriptor* gameDescriptor, int currentVersion);
    virtual ~TQuistralen();
    TQuistralen(const TQuistralen&) = delete;
    TQuistralen& operator=(const TQuistralen&) = delete;

    // Defines every table descriptor for a pair of versions; starts by clearing the
    // field registry.
    virtual void BuildSchema(int fileVersion, int currentVersion) = 0;

    void SetTableCount(int count);
    bool AddTable(int tableFieldId, int tableIndex, const std::string& enumName, const std::string& singularName,
        const std::string& pluralName, TTableDescriptor* descriptor, int savegameLinkField, bool preload);
    void New();
    void ClearAll();

    bool GetTable(int index, TTable*& out) const;
    TTable* FindTable(int index) const;
    int GetTableCount() const { return static_cast<int>(m_Tables.size()); }
    int GetTableSize(int index) const;
    const std::string& GetTableEnumName(int index, bool warn) const;
    const std::string& GetTableSingularName(int index, bool warn) const;
    const std::string& GetTablePluralName(int index, bool warn) const;
    int GetTableIndexByPluralName(const std::string& name, bool warn) const;
    const std::vector<TTable*>& GetPassOrder() const { return m_PassOrder; }

    TQuistralenObject GetGameObject() const;
    TTableDescriptor* GetGameDescriptor() const { return m_GameDescriptor; }
    void SetModified(bool modified) { m_Modified = modified; }
    bool IsModified() const { return m_Modified; }
    bool IsClearing() const { return m_Clearing; }
    int GetInstanceNumber() const { return m_InstanceNumber; }
    int GetCurrentVersion() const { return m_CurrentVersion; }
    int GetFileVersion() const { return m_FileVersion; }
    int GetVersionPairFirst() const { return m_VersionPair[0]; }
    int GetVersionPairSecond() const { return m_VersionPair[1]; }
    void SetVersionPair(int first, int second) { m_VersionPair[0] = first, m_VersionPair[1] = second; }
    const TFileName& GetProjectPath() const { return m_ProjectPath; }
    const TFileName& GetFilePath() const { return m_FilePath; }

    bool GetObject(const TObjectKey& key, TQuistralenObject& out, bool warn) const;
    // The real object of a key; null when there is none.
    TQuistralenObject* FindRealObject(const TObjectKey& key) const;
    // Starts bringing a table object into the cache, for a FindRealObject soon after.
    void PrefetchObject(const TObjectKey& key) const;
    bool GetObjectByName(const std::string& name, int tableIndex, TQuistralenObject& out) const;
    bool GetObjects(int tableIndex, TQuistralenObjectList& list, bool sorted) const;
    TQuistralenObject CreateObject(int tableIndex, const TQuistralenObject& parent, int parentFieldId);
    TQuistralenObject CreateSaveGameObject(int tableIndex, const TQuistralenObject& owner);
    TQuistralenObject GetActiveObject(int tableIndex, const TQuistralenObject& dataObject) const;
    void ClearSavegameTable(int tableIndex);
    void ClearSavegameTables();
    // Removes an object and everything it owns, taking it out of its parent's field.
    bool RemoveObject(const TQuistralenObject& object);
    // Deletes an object's owned children, then the object.
    bool DeleteObject(const TQuistralenObject& object);
    bool MoveObject(const TQuistralenObject& object, int direction);
    // Deep copy of an object and what it owns under a new parent.
    bool DuplicateObject(TQuistralenObject& out, const TQuistralenObject& source, const TQuistralenObject& parent,
        int parentFieldId, bool keepIndex);
    bool CopyObject(TQuistralenObject& out, const TQuistralenObject& source, const TQuistralenObject& parent,
        int parentFieldId);

    void AddReverseLink(const TObjectKey& source, const TObjectKey& target, int fieldId, bool sorted);
    bool RemoveReverseLink(const TObjectKey& source, const TObjectKey& target, int fieldId);
    void CollectReverseLinks(const TObjectKey& target, std::vector<TReverseLink>& out) const;
    // Takes every reverse link that names a real object out of the index, for the
    // object's deletion (it may already be out of its table).
    void TakeReverseLinks(TQuistralenObject& target, std::vector<TReverseLink>& out);
    // Every reverse link in order (those of a read in progress last, as read).
    std::vector<TReverseLink> GetReverseLinks() const;
    void AddPendingParent(const TObjectKey& parent, const TObjectKey& child, int fieldId);
    // Applies the owning links read from a file. Owners of missing objects lose those
    // links (unless only part of the file was read), with a warning unless a savegame
    // names an object of a project table (one the game made while it ran); an object
    // owned twice, or owning itself through its children, is refused with an error and
    // its extra or closing owning link dropped. One line for each field, however many
    // of its links go. False after a refusal.
    bool SetupParents(bool wholeFileRead = true, bool savegame = false);
    // An object got a parent other than from the owning links of a read.
    void NoteParentChange() { m_ParentsOnlyPending = false; }
    void SortLinks();
    void ReorderTables();
    void AllocateObsoleteBlocks();
    void FreeObsoleteBlocks();
    // Kept by the data groups of this project's objects, so that freeing the obsolete
    // blocks passes over the objects only when there are any.
    void CountObsoleteBlocks(int change) { m_ObsoleteBlocks += change; }

    bool Load(TProjectFileReader& reader, bool savegame, int* outFileVersion, bool gameObjectOnly, bool preloadPass,
        TSignalSlot* progress, const TLoadSaveProgressHandler* events);
    bool LoadFromReader(TProjectFileReader& reader, int* outFileVersion, bool savegame, bool gameObjectOnly = false,
        bool preloadPass = false, TSignalSlot* progress = nullptr, const TLoadSaveProgressHandler* events = nullptr);
    // Opens a project file with the reader and loads it; the path becomes the
    // project's path.
    bool LoadFromFile(const TFileName& path, TXMLFileReader& reader, int* outFileVersion, bool gameObjectOnly = false,
        bool preloadPass = false, TSignalSlot* progress = nullptr, const TLoadSaveProgressHandler* events = nullptr);
    // Reads a project file (mode 0) or a savegame (mode 1) with a reader of its own. A
    // savegame is checked first: one that would not read leaves the project as it was.
    bool ReadSavegame(const TFileName& path, int mode, int* outFileVersion = nullptr);
    // Walks a savegame as Load reads it, changing no object: whether Load would take
    // it (its root, the table and object elements, the object ids, the owning links:
    // no object owned twice or owning itself through its children) and leave every
    // table ids to go on with. The reader returns to its root.
    bool CheckSavegame(TProjectFileReader& reader);
    bool Save(bool savegame, TProjectFileWriter& writer, const TLoadSaveProgressHandler* events = nullptr);
    bool SaveAsSavegame(TProjectFileWriter& writer);
    // The project written as a project file of an older data version, with the fields
    // and tables of that version (for tests and tools that need old files).
    bool SaveAtVersion(TProjectFileWriter& writer, int version);

    // The program-wide switch that makes load and save reorder the tables and shuffle
    // the fields; the container manager's switch, named here for the data model.
    static void SetLoadSaveSwitch(bool on);
    static bool GetLoadSaveSwitch();
    // The fixed order of table indices (-1 and 0 to 35) the switch sorts the tables by.
    static const std::vector<int>& GetTablePriority();

private:
    struct TTableNames {
        std::string enumName;
        std::string singularName;
        std::string pluralName;
    };

    const std::string& GetTableName(int index, bool warn, int which) const;
    void RebuildSchemaIfNeeded(int fileVersion);
    // The start of a read, its tables emptied: the root element, the file's version, the
    // schema and the table order for it, the reader on the game object's element. False,
    // with the reason logged, for a file that is not of the kind.
    bool BeginRead(TProjectFileReader& reader, bool savegame, int& fileVersion, int& passVersion);
    bool WriteVersion(bool savegame, TProjectFileWriter& writer, const TLoadSaveProgressHandler* events, int version);
    void DeleteOwnedTree(const TObjectKey& root);
    bool CheckOwnershipCycles();
    // Whether the owning links SetupParents applied (the children and their owners, in
    // the same order) may close a circle; true also where they alone cannot tell.
    bool MayCloseCircle(const std::vector<TQuistralenObject*>& owned, const std::vector<TObjectKey>& owners) const;
    // The parent links of a checked savegame's owning links close no circle.
    bool CheckSavegameParents(const TSavegameCheck& check) const;
    // An owning link SetupParents does not apply, and why.
    struct TDroppedOwningLink {
        enum TReason : uint8_t { eMissing, eMadeWhileRunning, eOwnedTwice };
        TPendingParent link;
        TReason reason;
    };
    // Drops the holder's owning links in the field to the children, one link for each
    // time a child is named.
    void DropOwningLinks(const TObjectKey& holder, int fieldId, const std::vector<TObjectKey>& children);
    // Drops them all, each list in one pass, with one line for each field and reason.
    void DropOwningLinks(const std::vector<TDroppedOwningLink>& drops);
    // A table whose objects only savegames hold (the running state).
    bool IsSavegameTable(int tableIndex) const;

    int m_InstanceNumber;
    int m_CurrentVersion;
    int m_FileVersion = -1;
    int m_VersionPair[2] = {-1, -1};
    TFileName m_ProjectPath;
    std::vector<TPendingParent> m_PendingParents;
    // No object has a parent but those the pending owning links give: the tables were
    // emptied since the last SetupParents, and no object got one otherwise.
    bool m_ParentsOnlyPending = false;
    int64_t m_ObsoleteBlocks = 0;
    // The reverse links of an object that exists: kept by the object itself; of a key
    // that names no object: here. A read appends to m_ReadLinks and sorts them in once.
    std::vector<TIncomingLink>* IncomingLinks(const TObjectKey& target, bool create);
    std::map<TObjectKey, std::vector<TIncomingLink>> m_DanglingLinks;
    std::vector<TReverseLink> m_ReadLinks;
    TFileName m_FilePath;
    bool m_Modified = false;
    bool m_Clearing = false;
    bool m_Destroying = false;
    std::vector<std::unique_ptr<TTable>> m_Tables;
    std::vector<TTable*> m_PassOrder;
    std::unique_ptr<TQuistralenObject> m_GameObject;
    TTableDescriptor* m_GameDescriptor;
    std::unordered_map<std::string, int> m_EnumNames;
    std::unordered_map<std::string, int> m_SingularNames;
    std::unordered_map<std::string, int> m_PluralNames;
    std::vector<TTableNames> m_Names;
};

// Frees the XML names and the field registry.
void ShutdownDataModel();
