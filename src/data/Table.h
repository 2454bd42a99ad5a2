#pragma once
// The real data objects of one table of a project, in ascending object id: ids are
// assigned here, objects are found by id (binary search), by name (an index sorted on
// demand) and by the data object an active object belongs to, created under a parent,
// removed, reordered among siblings, read and written.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/ObjectKey.h"

class TQuistralen;
class TQuistralenObject;
class TQuistralenObjectList;
class TTableDescriptor;
class TProjectFileReader;
struct TSavegameCheck;
class TProjectFileWriter;

class TTable {
public:
    TTable(TQuistralen* project, int tableFieldId, int tableIndex, const std::string& enumName, int projectInstance,
        TTableDescriptor* descriptor, int savegameLinkField, bool preload);
    ~TTable();
    TTable(const TTable&) = delete;
    TTable& operator=(const TTable&) = delete;

    void Clear();
    void ClearIfSavegameOnly();
    int GetCount() const { return static_cast<int>(m_Objects.size()); }

    bool GetObjectById(const TObjectKey& key, TQuistralenObject& out, bool quiet) const;
    // The real object of an id; null when there is none.
    TQuistralenObject* FindObject(int objectId) const;
    // Starts bringing the object of an id into the cache, for a look-up soon after.
    void PrefetchObject(int objectId) const;
    bool GetObjectByName(const std::string& name, TQuistralenObject& out);
    bool GetObjects(TQuistralenObjectList& list, bool sorted) const;
    bool GetActiveObject(const TObjectKey& dataObject, TQuistralenObject& out) const;

    bool CreateObject(TQuistralenObject& out, const TQuistralenObject& parent, int parentFieldId, bool applyDefaults);
    bool CreateSaveGameObject(TQuistralenObject& out, const TQuistralenObject& owner);
    bool RemoveObject(const TQuistralenObject& object);
    // Removes the objects of the keys and what they own, in whatever table, children
    // before their owners, as RemoveObject each. Many are taken out of each table in one
    // pass (a long list's children cost as much as one pass, not one for each).
    static void DeleteOwnedTrees(TQuistralen& project, const std::vector<TObjectKey>& roots);
    // Re-files an object in the name index after its name changed.
    void Rename(const TQuistralenObject& object, int oldPosition);
    bool FindNamePosition(const std::string& name, int objectId, int& position) const;

    bool MoveUp(const TQuistralenObject& object);
    bool MoveDown(const TQuistralenObject& object);
    bool MoveToFront(const TQuistralenObject& object);
    bool MoveToBack(const TQuistralenObject& object);

    void AllocateObsoleteBlocks();
    void FreeObsoleteBlocks();

    bool Read(TProjectFileReader& reader, bool preloadPass);
    // Walks this table's part of a savegame as Read would read it, changing nothing:
    // false where Read would fail, or when the ids the table would have left are too
    // few to go on with. Collects what the whole check needs (TQuistralen::CheckSavegame).
    bool CheckSavegameRead(TProjectFileReader& reader, TSavegameCheck& check) const;
    bool Write(TProjectFileWriter& writer);

    int GetTableIndex() const { return m_TableIndex; }
    int GetTableFieldId() const { return m_TableFieldId; }
    const std::string& GetEnumName() const { return m_EnumName; }
    TTableDescriptor* GetDescriptor() const { return m_Descriptor; }
    int GetSavegameLinkField() const { return m_SavegameLinkField; }
    bool IsPreload() const { return m_Preload; }
    int GetNextId() const { return m_NextId; }
    int GetStoredInt() const { return m_StoredInt; }
    void SetStoredInt(int value) { m_StoredInt = value; }
    bool IsNameIndexBuilt() const { return m_NameIndexBuilt; }
    const std::vector<std::unique_ptr<TQuistralenObject>>& GetObjectVector() const { return m_Objects; }

private:
    // Read through a reader of a known class, whose calls are then made directly.
    template <typename TReader>
    bool ReadWith(TReader& reader, bool preloadPass);
    // The objects sorted by ascending index among the siblings of an object, and its
    // position there; false when it has no parent or is not found.
    bool GetSiblings(const TQuistralenObject& object, TQuistralenObjectList& siblings, size_t& position) const;
    void MergePendingNames();
    size_t LowerBoundName(const std::string& name) const;
    void InsertIntoNameIndex(TQuistralenObject* object);
    void EraseFromNameIndex(TQuistralenObject* object);
    // Moves the objects that carry the mark out of the table and its name index, the
    // others keeping their order.
    void TakeMarkedObjects(uint8_t mark, std::vector<std::unique_ptr<TQuistralenObject>>& out);
    bool CheckObjectOrder();
    // False, with an error, for an id of the largest int or more.
    bool IsObjectIdInRange(int id) const;
    void RaiseNextId();

    int m_TableIndex;
    int m_TableFieldId;
    std::string m_EnumName;
    TTableDescriptor* m_Descriptor;
    std::vector<std::unique_ptr<TQuistralenObject>> m_Objects;
    std::vector<TQuistralenObject*> m_NameIndex;
    std::vector<TQuistralenObject*> m_PendingNames;
    bool m_NameIndexBuilt = false;
    int m_SavegameLinkField;
    bool m_Preload;
    int m_ProjectInstance;
    int m_NextId = 0;
    int m_StoredInt = -1;
    TQuistralen* m_Project;
};
