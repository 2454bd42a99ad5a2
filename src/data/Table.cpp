/*
 * Keeps the objects of one project table, owns them, and reads and writes them as project files or
 * savegames. The objects stand in a vector in ascending id order, which look-ups by id depend on,
 * so each insertion and each read must keep or restore that order. A second vector of plain
 * pointers, sorted by name, is built at the first look-up by name; objects created later wait in a
 * pending list until the next one. Removal therefore has to clear the name lists before the object
 * goes. Savegames can be checked first with CheckSavegameRead, which follows the same steps as the
 * real read without changing the table.
 */
#include "data/Table.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <unordered_set>

#include "data/DataGroup.h"
#include "data/FieldValue.h"
#include "data/Link.h"
#include "data/ProjectFileReader.h"
#include "data/ProjectFileWriter.h"
#include "data/Quistralen.h"
#include "data/QuistralenObject.h"
#include "data/QuistralenObjectList.h"
#include "data/TableDescriptor.h"
#include "data/XmlFileReader.h"
#include "data/XmlIds.h"
#include "data/XmlNames.h"
#include "platform/Log.h"

namespace {

// Object ids stay below the largest int, so the next id always fits.
constexpr int kObjectIdLimit = INT32_MAX;
// The ids a table must have left after a savegame is read: a savegame whose next id
// leaves fewer would soon leave the game unable to start an action or an animation.
constexpr int kSavegameIdReserve = 1 << 24;

// Objects of equal name compare as equivalent, so the stable sorts that use this leave them in the
// order they had.
bool NameLess(const TQuistralenObject* a, const TQuistralenObject* b)
{
    return a->GetName() < b->GetName();
}

} // namespace

TTable::TTable(TQuistralen* project, int tableFieldId, int tableIndex, const std::string& enumName,
    int projectInstance, TTableDescriptor* descriptor, int savegameLinkField, bool preload)
    : m_TableIndex(tableIndex), m_TableFieldId(tableFieldId), m_EnumName(enumName), m_Descriptor(descriptor),
      m_SavegameLinkField(savegameLinkField), m_Preload(preload), m_ProjectInstance(projectInstance),
      m_Project(project)
{
}

TTable::~TTable()
{
    Clear();
}

void TTable::Clear()
{
    // The name lists hold plain pointers to the objects, so they are emptied while the objects
    // still exist.
    m_NameIndex.clear();
    m_PendingNames.clear();
    m_NameIndexBuilt = false;
    // Taken out first, so look-ups made while the objects go find none of them.
    std::vector<std::unique_ptr<TQuistralenObject>> objects;
    objects.swap(m_Objects);
    objects.clear();
    m_NextId = 0;
    m_StoredInt = -1;
}

void TTable::ClearIfSavegameOnly()
{
    if (m_Descriptor && m_Descriptor->GetKind() == eStoredInSavegame)
        Clear();
}

TQuistralenObject* TTable::FindObject(int objectId) const
{
    // The table holds real objects, never handles: their own key is their key.
    auto end = m_Objects.end();
    // The shortcut needs an id of 0 or more on both sides; otherwise the whole vector is searched.
    if (!m_Objects.empty() && objectId >= 0) {
        // Ids of 0 and more are unique and ascending, so an id sits at most as far from
        // the first as their difference, and exactly there in a table without gaps.
        const int first = m_Objects.front()->m_Key.objectId;
        // Objects still without an id have negative ids, which may repeat, so distance from the
        // first says nothing about place while one of them is in front.
        if (first >= 0) {
            if (objectId < first)
                return nullptr;
            const size_t place = size_t(objectId - first);
            if (place < m_Objects.size()) {
                if (m_Objects[place]->m_Key.objectId == objectId)
                    return m_Objects[place].get();
                // Since ids rise by at least 1 per place, the object here has a larger id and so
                // do all after it. With ids 3, 5, 6, 9 and 5 wanted, place 2 holds 6, and the
                // search is left with 3 and 5.
                end = m_Objects.begin() + std::ptrdiff_t(place);
            }
        }
    }
    auto it = std::lower_bound(m_Objects.begin(), end, objectId,
        [](const std::unique_ptr<TQuistralenObject>& object, int id) { return object->m_Key.objectId < id; });
    // The comparison is with the shortened end: reaching it means the id is absent, even though
    // more objects may follow.
    if (it == end || (*it)->m_Key.objectId != objectId)
        return nullptr;
    return it->get();
}

void TTable::PrefetchObject(int objectId) const
{
    // Where a table without gaps has it; the hint costs nothing when it is elsewhere.
    if (m_Objects.empty() || objectId < 0)
        return;
    // The subtraction is unsigned, so an id below the first wraps to a huge place and fails the
    // range check below.
    const size_t place = size_t(objectId) - size_t(m_Objects.front()->m_Key.objectId);
    if (place < m_Objects.size()) {
        const char* object = reinterpret_cast<const char*>(m_Objects[place].get());
        // What the passes after a read use lies within the object's first 32 bytes.
        __builtin_prefetch(object);
        // The second hint matters when those bytes straddle two cache lines; otherwise both name
        // the same line.
        __builtin_prefetch(object + 31);
    }
}

bool TTable::GetObjectById(const TObjectKey& key, TQuistralenObject& out, bool quiet) const
{
    if (TQuistralenObject* object = FindObject(key.objectId)) {
        out = *object;
        return true;
    }
    // Being quiet suppresses just the message; the result is still false and out is left as it
    // was.
    if (!quiet)
        LogWarning("Error: can't find object %d in table %s", key.objectId, GetXMLNameA(m_TableFieldId));
    return false;
}

// Gives the first place whose name is not less than the given one, or the size of the index when
// there is none. The index must be sorted, and names still pending are not seen.
size_t TTable::LowerBoundName(const std::string& name) const
{
    auto it = std::lower_bound(m_NameIndex.begin(), m_NameIndex.end(), name,
        [](const TQuistralenObject* object, const std::string& n) { return object->GetName() < n; });
    return static_cast<size_t>(it - m_NameIndex.begin());
}

void TTable::InsertIntoNameIndex(TQuistralenObject* object)
{
    // With a lower bound as the place, the object lands ahead of those already in the index under
    // the same name, and GetObjectByName will then find it first.
    m_NameIndex.insert(m_NameIndex.begin() + static_cast<std::ptrdiff_t>(LowerBoundName(object->GetName())), object);
}

void TTable::MergePendingNames()
{
    // The first build takes everything from m_Objects, which includes whatever was pending, so the
    // pending list is dropped rather than merged.
    if (!m_NameIndexBuilt) {
        m_NameIndex.clear();
        for (const auto& object : m_Objects)
            m_NameIndex.push_back(object.get());
        std::stable_sort(m_NameIndex.begin(), m_NameIndex.end(), NameLess);
        m_PendingNames.clear();
        m_NameIndexBuilt = true;
        return;
    }
    if (m_PendingNames.empty())
        return;
    std::stable_sort(m_PendingNames.begin(), m_PendingNames.end(), NameLess);
    if (m_NameIndex.empty()) {
        // With nothing to merge into, the sorted pending list is itself a valid index.
        m_NameIndex = m_PendingNames;
    } else {
        for (TQuistralenObject* object : m_PendingNames)
            InsertIntoNameIndex(object);
    }
    m_PendingNames.clear();
}

// Not const because the look-up first brings the index up to date. Of several objects with the
// same name, the first in the index is returned.
bool TTable::GetObjectByName(const std::string& name, TQuistralenObject& out)
{
    MergePendingNames();
    size_t position = LowerBoundName(name);
    if (position < m_NameIndex.size() && m_NameIndex[position]->GetName() == name) {
        out = *m_NameIndex[position];
        return true;
    }
    return false;
}

bool TTable::FindNamePosition(const std::string& name, int objectId, int& position) const
{
    if (!m_NameIndexBuilt)
        return false;
    // Objects may share a name, so the run of equal names is walked until the id matches.
    for (size_t i = LowerBoundName(name); i < m_NameIndex.size() && m_NameIndex[i]->GetName() == name; ++i) {
        if (m_NameIndex[i]->GetKey().objectId == objectId) {
            position = static_cast<int>(i);
            return true;
        }
    }
    return false;
}

// Must be called while the object is alive and still in the table, as its name and id are read. It
// tries the sorted index by name, then the pending list, then a plain scan by pointer, which still
// works when the name no longer matches the object's place.
void TTable::EraseFromNameIndex(TQuistralenObject* object)
{
    int position = -1;
    if (FindNamePosition(object->GetName(), object->GetKey().objectId, position)) {
        m_NameIndex.erase(m_NameIndex.begin() + position);
        return;
    }
    auto pending = std::find(m_PendingNames.begin(), m_PendingNames.end(), object);
    if (pending != m_PendingNames.end()) {
        m_PendingNames.erase(pending);
        return;
    }
    // Never leave a pointer to a deleted object behind, even if the index is off.
    auto it = std::find(m_NameIndex.begin(), m_NameIndex.end(), object);
    if (it != m_NameIndex.end())
        m_NameIndex.erase(it);
}

// Moves an object to its new place in the name index. The new name must already be set, since the
// insertion sorts by the current one, and oldPosition is the place it had under the old name.
void TTable::Rename(const TQuistralenObject& handle, int oldPosition)
{
    TQuistralenObject* object = FindObject(handle.GetKey().objectId);
    // Without a built index there is nothing to move: the first build will read the names as they
    // are then.
    if (!m_NameIndexBuilt || !object)
        return;
    if (std::find(m_PendingNames.begin(), m_PendingNames.end(), object) != m_PendingNames.end())
        return; // sorted in at the next look-up
    // The old position is trusted only if the object is really there; otherwise it is searched for
    // by pointer, because a search by name would go wrong around an entry whose name has changed.
    if (oldPosition >= 0 && oldPosition < static_cast<int>(m_NameIndex.size()) && m_NameIndex[oldPosition] == object) {
        m_NameIndex.erase(m_NameIndex.begin() + oldPosition);
    } else {
        auto it = std::find(m_NameIndex.begin(), m_NameIndex.end(), object);
        if (it != m_NameIndex.end())
            m_NameIndex.erase(it);
    }
    // Inserted after the old entry is gone, so that the binary search runs over an index that is
    // in order again.
    InsertIntoNameIndex(object);
}

bool TTable::GetObjects(TQuistralenObjectList& list, bool sorted) const
{
    list.Clear();
    for (const auto& object : m_Objects)
        list.Add(*object);
    // Without sorting the list follows the ids; with it, the order the user sees by index.
    if (sorted)
        list.SortByIndex();
    return true;
}

bool TTable::GetActiveObject(const TObjectKey& dataObject, TQuistralenObject& out) const
{
    if (m_SavegameLinkField == -1) {
        LogWarning("TTable::GetActiveObject: table %s (id: %d) does not store active objects",
            GetXMLNameA(m_TableFieldId), m_TableFieldId);
        return false;
    }
    // A plain scan over the table, ending at the first object whose link field names dataObject.
    // Objects that give no slot for that field are passed over.
    for (const auto& object : m_Objects) {
        void* slot = object->GetValue(m_SavegameLinkField, eFieldLink);
        if (slot && FieldValue<TLink>(slot).GetKey() == dataObject) {
            out = *object;
            return true;
        }
    }
    return false;
}

bool TTable::CreateObject(
    TQuistralenObject& out, const TQuistralenObject& parent, int parentFieldId, bool applyDefaults)
{
    // Checked before the increment: the last id handed out is one below the limit, which leaves
    // m_NextId at the limit and able to hold it.
    if (m_NextId >= kObjectIdLimit) {
        LogError("Table %s has no object id left", GetXMLNameA(m_TableFieldId));
        return false;
    }
    // The id doubles as the index unless the parent field is a list of links; there the object
    // goes behind its siblings, so a highest index of 4 gives 5.
    int index = m_NextId;
    if (parent.IsValid() && parent.GetFieldType(parentFieldId) == eFieldLinkList)
        index = parent.GetMaxLinkIndex(parentFieldId) + 1;
    int id = m_NextId++;
    auto created = std::make_unique<TQuistralenObject>(id, index, m_TableIndex, m_Project, m_Descriptor);
    TQuistralenObject* object = created.get();
    if (parent.IsValid())
        object->SetParent(parent, parentFieldId);
    // Normally the new id is above all others and the object goes at the end. The sorted insertion
    // covers a counter that lags behind the ids present, as FindObject needs the order.
    if (m_Objects.empty() || m_Objects.back()->GetKey().objectId < id) {
        m_Objects.push_back(std::move(created));
    } else {
        auto it = std::upper_bound(m_Objects.begin(), m_Objects.end(), id,
            [](int value, const std::unique_ptr<TQuistralenObject>& o) { return value < o->GetKey().objectId; });
        m_Objects.insert(it, std::move(created));
    }
    // Queued rather than inserted, because the defaults or the caller may still change the name;
    // it is sorted by the name it has at the next look-up. Before the first build no queue is
    // needed.
    if (m_NameIndexBuilt)
        m_PendingNames.push_back(object);
    // The pointer outlived the move into the vector, since the vector owns the object through a
    // pointer and does not hold it in place.
    if (applyDefaults && m_Descriptor)
        m_Descriptor->ApplyDefaults(*object);
    out = *object;
    return true;
}

bool TTable::CreateSaveGameObject(TQuistralenObject& out, const TQuistralenObject& owner)
{
    // Made without a parent, so its index equals its id, and with the defaults applied.
    if (!CreateObject(out, TQuistralenObject(), -1, true))
        return false;
    if (m_SavegameLinkField == -1) {
        LogWarning("TTable::CreateSaveGameObject: table %s (id: %d) does not store savegame objects",
            GetXMLNameA(m_TableFieldId), m_TableFieldId);
        // The object has been created and stays in the table, so this counts as success even
        // though no link to the owner is stored.
        return true;
    }
    if (owner.IsValid())
        out.SetLink(m_SavegameLinkField, owner, false);
    return true;
}

bool TTable::RemoveObject(const TQuistralenObject& handle)
{
    TQuistralenObject* object = FindObject(handle.GetKey().objectId);
    // Ids are unique within one table only, so a handle to object 5 of another table must not
    // remove object 5 here.
    if (!object || handle.GetKey().tableId != m_TableIndex)
        return false;
    EraseFromNameIndex(object);
    // The search is certain to land on the object, as FindObject has just found it; it is repeated
    // because erasing needs an iterator.
    auto it = std::lower_bound(m_Objects.begin(), m_Objects.end(), object->m_Key.objectId,
        [](const std::unique_ptr<TQuistralenObject>& o, int id) { return o->m_Key.objectId < id; });
    // Out of the vector before it goes, so nothing finds it half deleted.
    std::unique_ptr<TQuistralenObject> doomed = std::move(*it);
    m_Objects.erase(it);
    doomed.reset();
    return true;
}

// Collects the objects with owners before what they own, then deletes in reverse. For roots A and
// B, where A owns a1 and a2, the order collected is B, A, a1, a2, so the deletion runs a2, a1, A,
// B.
void TTable::DeleteOwnedTrees(TQuistralen& project, const std::vector<TObjectKey>& roots)
{
    // Children go before their owners. Walked with a stack and a visited set, so deep
    // or looping ownership read from a damaged file neither overflows nor hangs. The
    // roots are walked from the last, so that the first goes first.
    constexpr int kGameTableId = -1;
    std::vector<TObjectKey> order;
    std::vector<TQuistralenObject*> objects;
    std::unordered_set<TObjectKey, TObjectKeyHash> visited;
    std::vector<TObjectKey> stack;
    std::vector<TObjectKey> children;
    for (auto root = roots.rbegin(); root != roots.rend(); ++root) {
        stack.push_back(*root);
        while (!stack.empty()) {
            TObjectKey key = stack.back();
            stack.pop_back();
            // Marking the key as visited in the same test means that a second path to it, or a
            // loop back to it, ends here.
            if (key.tableId == kGameTableId || !visited.insert(key).second)
                continue;
            TQuistralenObject* object = project.FindRealObject(key);
            if (!object)
                continue;
            order.push_back(key);
            objects.push_back(object);
            children.clear();
            object->m_DataGroup->CollectOwnedKeys(false, children);
            // Pushed in reverse, so that they come off the stack in the order in which they were
            // collected.
            stack.insert(stack.end(), children.rbegin(), children.rend());
        }
    }
    // A few go one by one: a pass over a whole table costs more than moving its tail.
    constexpr size_t kOneByOne = 8;
    if (order.size() <= kOneByOne) {
        for (auto it = order.rbegin(); it != order.rend(); ++it) {
            // Looked up again by key instead of using the stored pointer, so an object that has
            // gone in the meantime is skipped.
            TQuistralenObject* object = project.FindRealObject(*it);
            TTable* table = project.FindTable(it->tableId);
            if (object && table)
                table->RemoveObject(TQuistralenObject(object));
        }
        return;
    }
    // Each taken out of its table before any goes, so nothing finds one half deleted.
    constexpr uint8_t kDoomed = 0x80;
    std::vector<TTable*> tables;
    for (size_t i = 0; i < objects.size(); ++i) {
        TTable* table = project.FindTable(order[i].tableId);
        // An object is marked only if its table still gives the same pointer for its id, since the
        // table is about to hand over ownership of what is marked.
        if (!table || table->FindObject(order[i].objectId) != objects[i])
            continue;
        objects[i]->m_LoadMark = kDoomed;
        // Each table is listed once, so that it is passed over once however many of its objects
        // go.
        if (std::find(tables.begin(), tables.end(), table) == tables.end())
            tables.push_back(table);
    }
    std::vector<std::unique_ptr<TQuistralenObject>> taken;
    for (TTable* table : tables)
        table->TakeMarkedObjects(kDoomed, taken);
    // The objects were taken in table order but have to go in the reverse of the collected order,
    // so this maps each pointer to its slot.
    std::unordered_map<const TQuistralenObject*, size_t> place;
    for (size_t i = 0; i < taken.size(); ++i)
        place.emplace(taken[i].get(), i);
    for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
        auto found = place.find(*it);
        // Resetting the slot destroys the object at its turn and leaves an empty pointer, so the
        // vector has nothing to delete there later.
        if (found != place.end())
            taken[found->second].reset();
    }
}

// Hands marked objects to the caller and closes the gaps in a single pass, keeping the order. With
// objects 1, 2, 3, 4 and 2 marked, 3 and 4 each move one place forward and the vector shrinks to
// three.
void TTable::TakeMarkedObjects(uint8_t mark, std::vector<std::unique_ptr<TQuistralenObject>>& out)
{
    auto marked = [mark](const TQuistralenObject* object) { return object->m_LoadMark == mark; };
    // Both name lists are cleared of marked objects too, or they would keep pointers to objects
    // the caller is free to destroy.
    m_NameIndex.erase(std::remove_if(m_NameIndex.begin(), m_NameIndex.end(), marked), m_NameIndex.end());
    m_PendingNames.erase(std::remove_if(m_PendingNames.begin(), m_PendingNames.end(), marked), m_PendingNames.end());
    size_t kept = 0;
    for (size_t i = 0; i < m_Objects.size(); ++i) {
        if (marked(m_Objects[i].get())) {
            out.push_back(std::move(m_Objects[i]));
            continue;
        }
        if (kept != i)
            m_Objects[kept] = std::move(m_Objects[i]);
        ++kept;
    }
    // The places cut off here hold nothing but pointers already moved from.
    m_Objects.resize(kept);
}

// On success position is the object's place among its parent's sorted links. On failure it is not
// usable: it is untouched without a parent, and equals the size of the list when the object is not
// in it.
bool TTable::GetSiblings(const TQuistralenObject& object, TQuistralenObjectList& siblings, size_t& position) const
{
    TQuistralenObject parent = object.GetParent();
    if (parent.IsInvalid())
        return false;
    parent.GetLinksSorted(object.GetParentField(), siblings);
    for (position = 0; position < siblings.size(); ++position) {
        if (siblings[position].GetKey() == object.GetKey())
            return true;
    }
    return false;
}

namespace {

void SwapIndices(TQuistralenObject& a, TQuistralenObject& b)
{
    // Exchanging the values instead of renumbering keeps the set of indices among the siblings as
    // it was, gaps included.
    int index = a.GetIndex();
    a.SetIndex(b.GetIndex());
    b.SetIndex(index);
}

} // namespace

bool TTable::MoveUp(const TQuistralenObject& object)
{
    TQuistralenObjectList siblings;
    size_t position = 0;
    if (!GetSiblings(object, siblings, position) || position == 0)
        return false;
    SwapIndices(siblings[position], siblings[position - 1]);
    return true;
}

bool TTable::MoveDown(const TQuistralenObject& object)
{
    TQuistralenObjectList siblings;
    size_t position = 0;
    // Written as an addition so that the unsigned position is compared without subtracting from
    // the size.
    if (!GetSiblings(object, siblings, position) || position + 1 >= siblings.size())
        return false;
    SwapIndices(siblings[position], siblings[position + 1]);
    return true;
}

bool TTable::MoveToFront(const TQuistralenObject& object)
{
    TQuistralenObjectList siblings;
    size_t position = 0;
    if (!GetSiblings(object, siblings, position) || position == 0)
        return false;
    // The moved object trades indices with each sibling before it, nearest first, so those keep
    // their order. With indices 0, 1, 2 and the third moved, it takes 1 and then 0, while the
    // others end at 1 and 2.
    for (size_t i = position; i > 0; --i)
        SwapIndices(siblings[position], siblings[i - 1]);
    return true;
}

bool TTable::MoveToBack(const TQuistralenObject& object)
{
    TQuistralenObjectList siblings;
    size_t position = 0;
    if (!GetSiblings(object, siblings, position) || position + 1 >= siblings.size())
        return false;
    // The mirror of MoveToFront: each later sibling takes over the index the moved object held
    // just before, and so shifts one step forward.
    for (size_t i = position + 1; i < siblings.size(); ++i)
        SwapIndices(siblings[position], siblings[i]);
    return true;
}

void TTable::AllocateObsoleteBlocks()
{
    for (const auto& object : m_Objects)
        object->AllocateObsoleteBlock();
}

void TTable::FreeObsoleteBlocks()
{
    for (const auto& object : m_Objects)
        object->FreeObsoleteBlock();
}

// Puts the next id above the last object's id and never lowers it within the valid range. It looks
// at the last object alone, so the vector must already be in order.
void TTable::RaiseNextId()
{
    // Worked out in 64 bits, as one more than the largest int would overflow. A next id of -1,
    // read when the attribute is absent, becomes 0 in an empty table.
    int64_t next = m_NextId;
    if (!m_Objects.empty())
        next = std::max<int64_t>(next, int64_t(m_Objects.back()->GetKey().objectId) + 1);
    m_NextId = static_cast<int>(std::clamp<int64_t>(next, 0, kObjectIdLimit));
}

// Tests the upper end only: a negative id means that the object has none, which the callers deal
// with themselves.
bool TTable::IsObjectIdInRange(int id) const
{
    if (id < kObjectIdLimit)
        return true;
    LogError("Table %s: object id %d is out of range", GetXMLNameA(m_TableFieldId), id);
    return false;
}

// For ids -1, 2, -1, 5 and a lower next id, sorting gives -1, -1, 2, 5, the next id becomes 6, and
// the table ends as 2, 5, 6, 7 with 8 next.
bool TTable::CheckObjectOrder()
{
    // Look-ups by id are binary searches: a file whose ids are not ascending is put in
    // order, objects without an id get new ones, and ids used twice are refused.
    int64_t missing = std::count_if(m_Objects.begin(), m_Objects.end(),
        [](const std::unique_ptr<TQuistralenObject>& o) { return o->GetKey().objectId < 0; });
    auto byId = [](const std::unique_ptr<TQuistralenObject>& a, const std::unique_ptr<TQuistralenObject>& b) {
        return a->GetKey().objectId < b->GetKey().objectId;
    };
    if (!std::is_sorted(m_Objects.begin(), m_Objects.end(), byId)) {
        LogWarning("Table %s: object ids are not in ascending order; sorted", GetXMLNameA(m_TableFieldId));
        std::stable_sort(m_Objects.begin(), m_Objects.end(), byId);
    }
    // After sorting, equal ids are neighbours, so one pass finds them. Negative ids may repeat,
    // since they are replaced below.
    for (size_t i = 1; i < m_Objects.size(); ++i) {
        int id = m_Objects[i]->GetKey().objectId;
        if (id >= 0 && id == m_Objects[i - 1]->GetKey().objectId) {
            LogError("Table %s: object id %d is used twice", GetXMLNameA(m_TableFieldId), id);
            return false;
        }
    }
    // Must come before the numbering, so that the new ids start above every id already in the
    // table.
    RaiseNextId();
    if (missing > 0) {
        // Checked for all of them at once, before any object is renumbered. The count is 64 bits
        // wide, so the subtraction cannot overflow.
        if (m_NextId > kObjectIdLimit - missing) {
            LogError("Table %s has no object id left", GetXMLNameA(m_TableFieldId));
            return false;
        }
        LogWarning("Table %s: objects without an id get new ones", GetXMLNameA(m_TableFieldId));
        std::vector<std::unique_ptr<TQuistralenObject>> unnumbered;
        // Negative ids sort to the front, so the objects without an id are exactly the leading
        // ones.
        while (!m_Objects.empty() && m_Objects.front()->GetKey().objectId < 0) {
            unnumbered.push_back(std::move(m_Objects.front()));
            m_Objects.erase(m_Objects.begin());
        }
        for (auto& object : unnumbered) {
            // Each new id is higher than the last, so appending keeps the vector ascending.
            object->SetReadIdentity(m_NextId++, m_TableIndex, object->GetIndex());
            m_Objects.push_back(std::move(object));
        }
    }
    return true;
}

bool TTable::Read(TProjectFileReader& reader, bool preloadPass)
{
    // The XML reader's calls are made directly, where they can inline.
    if (auto* xml = dynamic_cast<TXMLFileReader*>(&reader))
        return ReadWith(*xml, preloadPass);
    return ReadWith(reader, preloadPass);
}

// A project read appends an object for each entry, while a savegame read fills objects found by id
// and creates missing ones only in a table stored in savegames. Both end with the name index
// dropped and the ids in order, or with false.
template <typename TReader>
bool TTable::ReadWith(TReader& reader, bool preloadPass)
{
    // Returns before the reader moves, since a table not stored in this version has no element to
    // step over.
    if (!m_Descriptor || !m_Descriptor->IsStoredInVersion(reader))
        return true;
    // The step is taken even when the preload pass skips the table, so that the reader is past it
    // for the next one.
    reader.NextSibling();
    if (preloadPass && !m_Preload)
        return true;
    if (!reader.IsElement(m_TableFieldId)) {
        if (reader.CheckDocument())
            LogError("Problem reading from table %d %s", m_TableIndex, GetXMLNameA(m_TableFieldId));
        return false;
    }
    bool savegame = reader.IsSavegame();
    m_NextId = reader.ReadInt(eXmlNextId, -1);
    m_StoredInt = reader.ReadInt(eXmlTableStoredInt, -1);
    reader.ReadInt(eXmlTableId, -1);

    bool ok = true;
    // Ids read ascending into an empty table, as a written project has them, leave the
    // order check nothing to do: it is spared the pass over the objects.
    size_t added = 0;
    bool ascending = !savegame && m_Objects.empty();
    if (reader.FirstChild()) {
        do {
            TQuistralenObject* object = nullptr;
            if (savegame) {
                // In this loop continue still evaluates the condition at the bottom, so the reader
                // moves on to the next sibling.
                if (!reader.IsElement(m_Descriptor->GetObjectFieldId()))
                    continue;
                int id = reader.ReadInt(eXmlObjectId, -1);
                // An object of the project that no id can name is passed over, as any
                // other the project does not hold; a savegame table's is refused.
                if (m_Descriptor->GetKind() == eStoredInSavegame && !IsObjectIdInRange(id)) {
                    ok = false;
                    break;
                }
                object = FindObject(id);
                if (!object && m_Descriptor->GetKind() == eStoredInSavegame && id >= 0) {
                    auto created = std::make_unique<TQuistralenObject>(id, -1, m_TableIndex, m_Project, m_Descriptor);
                    object = created.get();
                    // Inserted at its sorted place because FindObject is used for the following
                    // entries while the loop is still running.
                    auto it = std::upper_bound(m_Objects.begin(), m_Objects.end(), id,
                        [](int value, const std::unique_ptr<TQuistralenObject>& o) {
                            return value < o->GetKey().objectId;
                        });
                    m_Objects.insert(it, std::move(created));
                }
                if (!object)
                    continue;
            } else {
                // Starts with id -1, so an entry that brings no id is recognised later by
                // CheckObjectOrder and numbered there.
                m_Objects.push_back(std::make_unique<TQuistralenObject>(
                    -1, GetCount(), m_TableIndex, m_Project, m_Descriptor));
                object = m_Objects.back().get();
            }
            int id = object->GetKey().objectId;
            if (!object->m_DataGroup->ReadObjectWith(reader, m_TableIndex)) {
                if (reader.CheckDocument())
                    LogError("Problem reading from table %d %s", m_TableIndex, GetXMLNameA(m_TableFieldId));
                ok = false;
                break;
            }
            // The object's place in the vector depends on the id it was found by, so a different
            // id from the data must not stay.
            if (savegame && object->GetKey().objectId != id) {
                object->SetReadIdentity(id, m_TableIndex, object->GetIndex()); // found by this id
            }
            if (savegame && m_SavegameLinkField != -1) {
                void* slot = object->GetValue(m_SavegameLinkField, eFieldLink);
                // A savegame object whose link leads into its own table is not kept. It is not
                // touched again in this round, as the removal may have destroyed it.
                if (slot && !FieldValue<TLink>(slot).IsEmpty() && FieldValue<TLink>(slot).GetKey().tableId == m_TableIndex)
                    m_Project->RemoveObject(TQuistralenObject(object));
            } else if (!savegame) {
                // Tested before adding 1 below, which would overflow for the largest int. The
                // break leaves just the loop, so the reader still returns to the parent.
                if (!IsObjectIdInRange(object->GetKey().objectId)) {
                    ok = false;
                    break;
                }
                m_NextId = std::max(m_NextId, object->GetKey().objectId + 1);
                // Against the one before it in the table, in case a loaded call of an
                // earlier object changed the table.
                ++added;
                // The table must hold exactly the objects read so far. If a loaded call adds one
                // after the second entry, the third sees a count of 4 against 3 added, and the
                // full check runs at the end.
                const size_t count = m_Objects.size();
                ascending = ascending && count == added && object->m_Key.objectId >= 0 &&
                    (count == 1 || m_Objects[count - 2]->m_Key.objectId < object->m_Key.objectId);
                // Called last, when the id has been checked and counted, because the call may
                // change the table.
                m_Descriptor->CallLoaded(*object);
            }
        } while (reader.NextSibling());
        reader.Parent();
    }
    // Names may have changed under the index: it is rebuilt at the next look-up.
    m_NameIndex.clear();
    m_PendingNames.clear();
    m_NameIndexBuilt = false;
    // The size is compared once more because the loaded call of the last object has had no later
    // entry to notice its changes.
    if (ascending && ok && m_Objects.size() == added) {
        RaiseNextId();
        return true;
    }
    // Runs even after a failed read, so that the objects already in the table can still be found
    // by id.
    if (!CheckObjectOrder())
        return false;
    return ok;
}

// A trial run of a savegame read: it reports what would fail, and collects in check the owning
// links and the keys of the objects that would exist. Its conditions have to stay in step with
// ReadWith, or the two would disagree about a file.
bool TTable::CheckSavegameRead(TProjectFileReader& reader, TSavegameCheck& check) const
{
    if (!m_Descriptor || !m_Descriptor->IsStoredInVersion(reader))
        return true;
    reader.NextSibling();
    if (!reader.IsElement(m_TableFieldId)) {
        LogError("Problem reading from table %d %s", m_TableIndex, GetXMLNameA(m_TableFieldId));
        return false;
    }
    // Savegame tables are emptied and made from the file; the others keep their
    // objects and read the file's values into those it names.
    const bool made = m_Descriptor->GetKind() == eStoredInSavegame;
    // Kept in 64 bits and not clamped, so that an excessive value in the file is still visible at
    // the final test.
    int64_t next = reader.ReadInt(eXmlNextId, -1);
    if (!made && !m_Objects.empty())
        next = std::max<int64_t>(next, int64_t(m_Objects.back()->GetKey().objectId) + 1);
    // The objects of a project table of attributes alone have nothing whose reading can
    // fail: they are not walked.
    const bool elements = !m_Descriptor->GetElementPassList().empty();
    bool ok = true;
    std::vector<TLink> links;
    // Savegame tables are walked even without elements, because their ids count towards the next
    // id and the keys made.
    if ((made || elements) && reader.FirstChild()) {
        do {
            if (!reader.IsElement(m_Descriptor->GetObjectFieldId()))
                continue;
            const int id = reader.ReadInt(eXmlObjectId, -1);
            if (made && !IsObjectIdInRange(id)) {
                ok = false;
                break;
            }
            // The entries skipped are those ReadWith passes over: ones without an id in a savegame
            // table, and ones naming an object a project table does not hold.
            if (made ? id < 0 : !FindObject(id))
                continue;
            // The vector is shared by all entries to reuse its memory, so links of the previous
            // object must go first.
            links.clear();
            if (elements && !TDataGroup::CheckObject(reader, *m_Descriptor, m_SavegameLinkField, links)) {
                LogError("Problem reading from table %d %s", m_TableIndex, GetXMLNameA(m_TableFieldId));
                ok = false;
                break;
            }
            const TObjectKey key(id, m_TableIndex);
            bool removed = false;
            for (const TLink& link : links) {
                // Recorded as owner, owned object and field, for the caller to examine across
                // tables.
                if (link.IsOwning() && !link.IsEmpty())
                    check.owning.push_back({key, link.GetKey(), link.GetFieldId()});
                // Read does not keep an active object that names an object of its own table.
                if (made && link.GetFieldId() == m_SavegameLinkField && !link.IsEmpty() &&
                    link.GetKey().tableId == m_TableIndex)
                    removed = true;
            }
            if (made) {
                next = std::max<int64_t>(next, int64_t(id) + 1);
                // Erasing matters when an id occurs twice: the first entry may have put the key
                // in, and the real read would remove the object at the second.
                if (removed)
                    check.made.erase(key);
                else
                    check.made.insert(key);
            }
        } while (reader.NextSibling());
        reader.Parent();
    }
    // The highest next id accepted is 2147483647 - 16777216 = 2130706431.
    if (ok && next > kObjectIdLimit - kSavegameIdReserve) {
        LogError("Table %s would have too few object ids left: its next id would be %lld", GetXMLNameA(m_TableFieldId),
            static_cast<long long>(next));
        return false;
    }
    return ok;
}

bool TTable::Write(TProjectFileWriter& writer)
{
    // Writes nothing for a version that does not store the table, which matches ReadWith returning
    // before it moves the reader.
    if (!m_Descriptor || !m_Descriptor->IsStoredInVersion(writer))
        return true;
    writer.BeginElement(m_TableFieldId);
    int count = GetCount();
    if (m_Descriptor->GetKind() == eStoredInSavegame) {
        // The child count goes out ahead of the objects, so transient ones are left out
        // beforehand: five objects with two transient give 3.
        count = static_cast<int>(std::count_if(m_Objects.begin(), m_Objects.end(),
            [](const std::unique_ptr<TQuistralenObject>& o) { return !o->IsTransient(); }));
    }
    writer.SetChildCount(count);
    writer.WriteAttribute(eXmlNextId, TProjectFileValue(int32_t(m_NextId)));
    writer.WriteAttribute(eXmlTableStoredInt, TProjectFileValue(int32_t(m_StoredInt)));
    writer.WriteAttribute(eXmlTableId, TProjectFileValue(int32_t(m_TableIndex)));
    writer.EndAttributes(true);
    // Written in vector order, hence with ascending ids, which is what lets a later project read
    // skip CheckObjectOrder.
    for (const auto& object : m_Objects) {
        if (!object->IsTransient())
            object->m_DataGroup->WriteObject(writer, m_TableIndex);
    }
    writer.EndElement(m_TableFieldId);
    return true;
}
