#pragma once
// One field of a table as the schema declares it: id, type, the table its links point
// at, where it is stored (project files, savegames or both) and the data versions in
// which it exists. Version windows are [first, last) with -1 as an open last.

#include <cstdint>

enum TFieldKind : int {
    eStoredInProject = 0,
    eStoredInSavegame = 1,
    eStoredInBoth = 2,
};

class TFieldDeclaration {
public:
    TFieldDeclaration() = default;
    // A link field that names its linked table.
    TFieldDeclaration(int id, int type, int linkedTable, int first, int last)
        : m_Id(id), m_LinkedTable(linkedTable), m_Type(type), m_FirstVersion(first), m_LastVersion(last)
    {
    }
    TFieldDeclaration(int id, int type, int first, int last)
        : m_Id(id), m_Type(type), m_FirstVersion(first), m_LastVersion(last)
    {
    }
    TFieldDeclaration(int id, int type, int kind, int first, int last, int savegameFirst, int savegameLast)
        : m_Id(id), m_Type(type), m_FirstVersion(first), m_LastVersion(last), m_SavegameFirstVersion(savegameFirst),
          m_SavegameLastVersion(savegameLast), m_Kind(kind)
    {
    }
    // Everything at once, in the order of a schema table row.
    TFieldDeclaration(
        int id, int type, int linkedTable, int kind, int first, int last, int savegameFirst, int savegameLast)
        : m_Id(id), m_LinkedTable(linkedTable), m_Type(type), m_FirstVersion(first), m_LastVersion(last),
          m_SavegameFirstVersion(savegameFirst), m_SavegameLastVersion(savegameLast), m_Kind(kind)
    {
    }

    int GetId() const { return m_Id; }
    int GetLinkedTable() const { return m_LinkedTable; }
    int GetType() const { return m_Type; }
    int GetFirstVersion() const { return m_FirstVersion; }
    int GetLastVersion() const { return m_LastVersion; }
    int GetSavegameFirstVersion() const { return m_SavegameFirstVersion; }
    int GetSavegameLastVersion() const { return m_SavegameLastVersion; }
    int GetKind() const { return m_Kind; }

    bool ExistsInVersion(int version) const { return IsInVersionWindow(version, m_FirstVersion, m_LastVersion); }
    // Kind 2 always; otherwise kind 1 for savegames and kind 0 for project files.
    bool IsStoredIn(bool savegame) const
    {
        return m_Kind == eStoredInBoth || m_Kind == (savegame ? eStoredInSavegame : eStoredInProject);
    }

    static bool IsInVersionWindow(int version, int first, int last)
    {
        return first <= version && (version < last || last == -1);
    }

private:
    int32_t m_Id = -1;
    int32_t m_LinkedTable = -2;
    int32_t m_Type = -1;
    int32_t m_FirstVersion = 0;
    int32_t m_LastVersion = 0;
    int32_t m_SavegameFirstVersion = -1;
    int32_t m_SavegameLastVersion = -1;
    int32_t m_Kind = eStoredInProject;
};

// A declaration laid out in a descriptor: where its value lives for the current
// pair of versions.
struct TFieldEntry : TFieldDeclaration {
    TFieldEntry() = default;
    explicit TFieldEntry(const TFieldDeclaration& declaration) : TFieldDeclaration(declaration) {}

    int32_t offset = -1;    // byte offset in its block; -1: no storage
    bool obsolete = false;  // the value lives in the block of obsolete fields
    bool inFile = false;    // the field exists in the file version
    // Bit t set: a link that a savegame gives this field may name an object of table t;
    // none set: of any table.
    uint64_t savegameLinkTables = 0;

    bool AdmitsSavegameLinkTo(int tableId) const
    {
        return savegameLinkTables == 0 || (tableId >= 0 && tableId < 64 && ((savegameLinkTables >> tableId) & 1) != 0);
    }
};
