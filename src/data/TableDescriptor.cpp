/*
 * Lays out the storage of one table from its field declarations and picks the fields that a read
 * or write pass takes. BeginDefinition has to run first, since it sets the two versions that
 * AddField tests; each accepted field then gets an aligned place in the current or the obsolete
 * block and a position in the field registry shared by the tables. Look-ups by field id go through
 * that registry, so the entry order and the registered positions must change together. Pass lists
 * are built from the finished entries and point into them.
 */
#include "data/TableDescriptor.h"

#include <algorithm>

#include "data/FieldRegistry.h"
#include "data/FieldValue.h"
#include "data/ProjectFile.h"
#include "data/XmlNames.h"
#include "platform/Log.h"

namespace {

// Works for every positive alignment, not just powers of two: 13 aligned to 8 gives 20 / 8 * 8 =
// 16, and 16 stays 16. An alignment of 0 would divide by zero.
int AlignUp(int value, int alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

void TBlockLayout::AddSlot(const Slot& slot)
{
    slots.push_back(slot);
    // upper_bound places the slot behind those of the same type, so a run keeps the order in which
    // its fields were added.
    auto place = std::upper_bound(
        byType.begin(), byType.end(), slot.type, [](int type, const Slot& other) { return type < other.type; });
    byType.insert(place, slot);
    runEnds.clear();
    // Each end is the index just past a run: types 2, 2, 5 give the ends 2 and 3. The size is
    // tested first so that byType[i] is not read past the end.
    for (size_t i = 1; i <= byType.size(); ++i) {
        if (i == byType.size() || byType[i].type != byType[i - 1].type)
            runEnds.push_back(i);
    }
}

TTableDescriptor::TTableDescriptor(int objectFieldId, int tableIndex, int kind, int projectFirst, int projectLast,
    int savegameFirst, int savegameLast)
    : m_CurrentLayout(std::make_shared<TBlockLayout>()), m_ObsoleteLayout(std::make_shared<TBlockLayout>()),
      m_TableIndex(tableIndex), m_Kind(kind),
      m_ObjectFieldId(objectFieldId), m_ProjectFirst(projectFirst), m_ProjectLast(projectLast),
      m_SavegameFirst(savegameFirst), m_SavegameLast(savegameLast)
{
}

TTableDescriptor::TTableDescriptor(int objectFieldId, int tableIndex, int projectFirst, int projectLast)
    : TTableDescriptor(objectFieldId, tableIndex, eStoredInBoth, projectFirst, projectLast, -1, -1)
{
}

void TTableDescriptor::BeginDefinition(int fileVersion, int currentVersion)
{
    // The pass lists hold raw pointers to the entries, so they must be emptied together with them.
    m_PassList.clear();
    m_AttributePassList.clear();
    m_ElementPassList.clear();
    m_Entries.clear();
    // Fresh layouts: data groups still holding the old ones keep them intact.
    m_CurrentLayout = std::make_shared<TBlockLayout>();
    m_ObsoleteLayout = std::make_shared<TBlockLayout>();
    m_FileVersion = fileVersion;
    m_CurrentVersion = currentVersion;
    m_Shuffled = false;
}

void TTableDescriptor::AddField(const TFieldDeclaration& declaration)
{
    bool inFile = declaration.ExistsInVersion(m_FileVersion);
    bool inCurrent = declaration.ExistsInVersion(m_CurrentVersion);
    if (!inFile && !inCurrent)
        return;

    // The position is the index that the push_back at the end will give the entry. An id the
    // registry cannot hold is dropped here, before it takes any space in a block.
    if (TFieldRegistryEntry* slot = GetFieldRegistryEntry(declaration.GetId())) {
        slot->tableIndex = m_TableIndex;
        slot->position = static_cast<int>(m_Entries.size());
        slot->valid = true;
    } else {
        LogWarning("TTableDescriptor::AddField: field id %d is out of range", declaration.GetId());
        return;
    }

    auto entry = std::make_unique<TFieldEntry>(declaration);
    int type = declaration.GetType();
    int size = GetFieldStorageSize(type);
    int alignment = GetFieldStorageAlignment(type);
    // Current storage for every field this version has not removed and already knows;
    // a field that only a newer file knows is kept like an obsolete one, so the current
    // layout never depends on the file version.
    bool notRemoved = m_CurrentVersion < declaration.GetLastVersion() || declaration.GetLastVersion() == -1;
    bool introduced = declaration.GetFirstVersion() <= m_CurrentVersion;
    // The last version is the first one without the field: at current version 10, a last version
    // of 10 makes it obsolete, while 11 or -1 keeps it current if it was introduced by then.
    bool current = notRemoved && introduced;
    TBlockLayout& layout = current ? *m_CurrentLayout : *m_ObsoleteLayout;
    // With a block size of 5, a value of size 4 and alignment 4 is put at offset 8, and the block
    // grows to 12.
    entry->offset = AlignUp(layout.size, alignment);
    layout.size = entry->offset + size;
    if (size > 0) {
        int heapOffset = -1;
        if (int heapSize = GetFieldHeapSize(type); heapSize > 0) {
            heapOffset = AlignUp(layout.heapSize, GetFieldHeapAlignment(type));
            layout.heapSize = heapOffset + heapSize;
        }
        layout.AddSlot({type, entry->offset, heapOffset});
    }
    entry->obsolete = !current;
    // Project passes take only entries marked as in the file, so a current field that the file
    // version lacks is skipped there.
    entry->inFile = current ? inFile : true;
    if (size == 0)
        entry->offset = -1;
    m_Entries.push_back(std::move(entry));
}

void TTableDescriptor::SetSavegameLinkTables(int fieldId, uint64_t tables)
{
    // FindFieldEntry returns a const entry but has checked the registry position, which is
    // therefore used directly to reach the writable one.
    if (FindFieldEntry(fieldId))
        m_Entries[size_t(GetFieldRegistryEntry(fieldId)->position)]->savegameLinkTables = tables;
}

void TTableDescriptor::ApplyDefaults(TQuistralenObject& object) const
{
    if (m_Defaults)
        m_Defaults(object);
}

void TTableDescriptor::CallLoaded(TQuistralenObject& object) const
{
    if (m_Loaded)
        m_Loaded(object);
}

std::string TTableDescriptor::GetDisplayName(TQuistralenObject& object) const
{
    return m_Name ? m_Name(object) : std::string();
}

const TFieldEntry* TTableDescriptor::FindFieldEntry(int fieldId) const
{
    const TFieldRegistryEntry* slot = GetFieldRegistryEntry(fieldId);
    if (!slot || !slot->valid || slot->tableIndex != m_TableIndex)
        return nullptr;
    if (slot->position < 0 || slot->position >= static_cast<int>(m_Entries.size()))
        return nullptr;
    const TFieldEntry* entry = m_Entries[slot->position].get();
    // BeginDefinition leaves the registry alone, so a field missing from the new definition can
    // still have its old position registered, where another field's entry now lies. Comparing the
    // ids catches that.
    return entry->GetId() == fieldId ? entry : nullptr;
}

const TFieldEntry& TTableDescriptor::GetFieldEntry(int fieldId) const
{
    // Entries are held by pointer, so the reference survives added fields and Shuffle, but not the
    // next BeginDefinition.
    if (const TFieldEntry* entry = FindFieldEntry(fieldId))
        return *entry;
    LogWarning("Tried to access invalid field. Field %s (id: %d) does not exist in table %s (id: %d).",
        GetXMLNameA(fieldId), fieldId, GetXMLNameA(m_ObjectFieldId), m_ObjectFieldId);
    static const TFieldEntry dummy(TFieldDeclaration(-1, -1, 0, 0));
    return dummy;
}

int TTableDescriptor::GetFieldType(int fieldId) const
{
    return GetFieldEntry(fieldId).GetType();
}

bool TTableDescriptor::IsStoredIn(bool savegame) const
{
    return m_Kind == eStoredInBoth || m_Kind == (savegame ? eStoredInSavegame : eStoredInProject);
}

bool TTableDescriptor::IsStoredInVersion(const TProjectFile& file) const
{
    bool savegame = file.IsSavegame();
    if (!IsStoredIn(savegame))
        return false;
    return savegame ? file.IsVersionInRange(m_SavegameFirst, m_SavegameLast)
                    : file.IsVersionInRange(m_ProjectFirst, m_ProjectLast);
}

void TTableDescriptor::FillPassList(
    bool savegame, bool linksOnly, const std::function<bool(const TFieldEntry&)>& inPass)
{
    // Cleared before the test below, so a table not stored in this kind of file ends with empty
    // lists, not those of the previous pass.
    m_PassList.clear();
    m_AttributePassList.clear();
    m_ElementPassList.clear();
    if (!IsStoredIn(savegame))
        return;
    for (const auto& entry : m_Entries) {
        if (linksOnly && entry->GetType() != eFieldLink && entry->GetType() != eFieldLinkList)
            continue;
        if (entry->IsStoredIn(savegame) && inPass(*entry))
            m_PassList.push_back(entry.get());
    }
    for (const TFieldEntry* entry : m_PassList) {
        const int type = entry->GetType();
        // Relies on the order of the type constants: bool to float must stay contiguous. A type
        // that fits neither test remains in the full pass list only.
        if (type >= eFieldBool && type <= eFieldFloat)
            m_AttributePassList.push_back(entry);
        else if (type > eFieldNone && IsKnownFieldType(type))
            m_ElementPassList.push_back(entry);
    }
}

void TTableDescriptor::BuildPassList(bool savegame, bool linksOnly, bool skipObsolete)
{
    // skipObsolete has no effect here, because savegame passes leave out obsolete fields in any
    // case.
    if (savegame) {
        BuildSavegamePassList(m_CurrentVersion, linksOnly);
        return;
    }
    FillPassList(false, linksOnly,
        [skipObsolete](const TFieldEntry& entry) { return entry.inFile && !(skipObsolete && entry.obsolete); });
}

void TTableDescriptor::BuildSavegamePassList(int savegameVersion, bool linksOnly)
{
    // A savegame holds the fields of its version's savegame window; the project window
    // only decides where a value lives. Savegames never fill the obsolete block.
    FillPassList(true, linksOnly, [savegameVersion](const TFieldEntry& entry) {
        return !entry.obsolete && TFieldDeclaration::IsInVersionWindow(savegameVersion,
                                      entry.GetSavegameFirstVersion(), entry.GetSavegameLastVersion());
    });
}

// The order follows from the seed, the field ids and the order of declaration, so equal input
// gives equal order. With 5 entries, seed 7 and id 12 in front, n is 19 % 4 + 1 = 4, and entries 0
// and 4 change places. Fewer than two entries return early, which also avoids a remainder by zero.
// Pass lists built earlier keep their old order.
void TTableDescriptor::Shuffle(int seed)
{
    int count = static_cast<int>(m_Entries.size());
    if (m_Shuffled || count < 2)
        return;
    for (int i = 0; i < count; ++i) {
        int64_t n = (int64_t(seed) + m_Entries[i]->GetId()) % (count - 1) + 1;
        if (n <= i || n >= count)
            continue;
        std::swap(m_Entries[i], m_Entries[n]);
        for (int position : {i, static_cast<int>(n)}) {
            // Without the new position, FindFieldEntry would meet another id at the old one and
            // report the field as missing. A registry slot that belongs to another table is left
            // untouched.
            TFieldRegistryEntry* slot = GetFieldRegistryEntry(m_Entries[position]->GetId());
            if (slot && slot->valid && slot->tableIndex == m_TableIndex)
                slot->position = position;
        }
    }
    m_Shuffled = true;
}
