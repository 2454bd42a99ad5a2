#pragma once
// The layout of one table: its field declarations for one pair of data versions (the
// file's and this program's), laid out in value blocks, the pass list of the current
// read or write pass, and the table's callbacks. The current block holds every field
// this program's version knows, so its layout does not depend on the file version and
// survives rebuilds; fields only the file knows go into the block of obsolete fields.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/FieldDeclaration.h"
#include "data/FieldValue.h"

class TQuistralenObject;
class TProjectFile;

// Where the values of one block lie, recorded once per definition. A data group keeps
// the layouts its blocks were built with, so its values are always destroyed
// correctly, whatever the descriptor has been redefined to since.
struct TBlockLayout {
    using Slot = TFieldSlot;
    int size = 0;
    // The heap-held values follow the block in the same allocation.
    int heapSize = 0;
    std::vector<Slot> slots;
    // The same slots grouped by type, and where each type's run ends: every object
    // made constructs its values a run at a time, not choosing the type per field.
    std::vector<Slot> byType;
    std::vector<size_t> runEnds;

    void AddSlot(const Slot& slot);
};

class TTableDescriptor {
public:
    using TObjectCallback = std::function<void(TQuistralenObject&)>;
    using TNameCallback = std::function<std::string(TQuistralenObject&)>;

    TTableDescriptor(int objectFieldId, int tableIndex, int kind, int projectFirst, int projectLast,
        int savegameFirst, int savegameLast);
    // Stored in both kinds of file; every savegame version.
    TTableDescriptor(int objectFieldId, int tableIndex, int projectFirst, int projectLast);
    TTableDescriptor(const TTableDescriptor&) = delete;
    TTableDescriptor& operator=(const TTableDescriptor&) = delete;

    void BeginDefinition(int fileVersion, int currentVersion);
    // Adds the field when it exists in the file version or in the current one.
    void AddField(const TFieldDeclaration& declaration);
    void SetDefaultsCallback(TObjectCallback callback) { m_Defaults = std::move(callback); }
    void SetLoadedCallback(TObjectCallback callback) { m_Loaded = std::move(callback); }
    void SetNameCallback(TNameCallback callback) { m_Name = std::move(callback); }
    // The tables (bit t for table t) whose objects a link that a savegame gives the field
    // may name; nothing when the field is not in this table.
    void SetSavegameLinkTables(int fieldId, uint64_t tables);
    void ApplyDefaults(TQuistralenObject& object) const;
    void CallLoaded(TQuistralenObject& object) const;
    // The display name from the name callback; empty when there is none.
    std::string GetDisplayName(TQuistralenObject& object) const;

    int GetDataSize() const { return m_CurrentLayout->size; }
    int GetObsoleteDataSize() const { return m_ObsoleteLayout->size; }
    std::shared_ptr<const TBlockLayout> GetCurrentLayout() const { return m_CurrentLayout; }
    std::shared_ptr<const TBlockLayout> GetObsoleteLayout() const { return m_ObsoleteLayout; }
    // The layouts themselves, for field reads that only compare them (no reference count).
    const TBlockLayout* GetCurrentLayoutPointer() const { return m_CurrentLayout.get(); }
    const TBlockLayout* GetObsoleteLayoutPointer() const { return m_ObsoleteLayout.get(); }

    // The entry of a field id of this table; otherwise a warning and a dummy entry of
    // type -1 without storage.
    const TFieldEntry& GetFieldEntry(int fieldId) const;
    // The entry without a warning; null when the field is not in this table.
    const TFieldEntry* FindFieldEntry(int fieldId) const;
    int GetFieldType(int fieldId) const;
    const std::vector<std::unique_ptr<TFieldEntry>>& GetEntries() const { return m_Entries; }

    bool IsStoredIn(bool savegame) const;
    bool IsStoredInVersion(const TProjectFile& file) const;

    // Savegame passes take the fields this program's version writes to savegames.
    void BuildPassList(bool savegame, bool linksOnly, bool skipObsolete);
    // The fields a savegame of that data version holds: those stored in savegames whose
    // savegame window holds the version, in entry order.
    void BuildSavegamePassList(int savegameVersion, bool linksOnly);
    const std::vector<const TFieldEntry*>& GetPassList() const { return m_PassList; }
    // The pass list split by how a field is stored: attributes of the object's tag
    // (bool to float) and child elements (the kinds after eFieldNone), each in pass order.
    const std::vector<const TFieldEntry*>& GetAttributePassList() const { return m_AttributePassList; }
    const std::vector<const TFieldEntry*>& GetElementPassList() const { return m_ElementPassList; }

    // Permutes the entry order once per definition; reading and writing then see the
    // fields in that order. Offsets stay.
    void Shuffle(int seed);
    bool IsShuffled() const { return m_Shuffled; }

    int GetFileVersion() const { return m_FileVersion; }
    int GetCurrentVersion() const { return m_CurrentVersion; }
    int GetTableIndex() const { return m_TableIndex; }
    int GetKind() const { return m_Kind; }
    int GetObjectFieldId() const { return m_ObjectFieldId; }

private:
    // The pass list: the entries stored in that kind of file that inPass admits.
    void FillPassList(bool savegame, bool linksOnly, const std::function<bool(const TFieldEntry&)>& inPass);

    std::vector<std::unique_ptr<TFieldEntry>> m_Entries;
    std::vector<const TFieldEntry*> m_PassList;
    std::vector<const TFieldEntry*> m_AttributePassList;
    std::vector<const TFieldEntry*> m_ElementPassList;
    std::shared_ptr<TBlockLayout> m_CurrentLayout;
    std::shared_ptr<TBlockLayout> m_ObsoleteLayout;
    int m_FileVersion = -1;
    int m_CurrentVersion = -1;
    int m_TableIndex;
    int m_Kind;
    int m_ObjectFieldId;
    int m_ProjectFirst;
    int m_ProjectLast;
    int m_SavegameFirst;
    int m_SavegameLast;
    TObjectCallback m_Defaults;
    TObjectCallback m_Loaded;
    TNameCallback m_Name;
    bool m_Shuffled = false;
};
