/*
 * Holds the objects of one project, the game object and the numbered tables, and finds, creates,
 * copies, removes, loads and saves them. A load reads the versions, fits the schema to them, then
 * reads the game object and the tables in the order of m_PassOrder. Links and owners met on the
 * way are set aside in m_ReadLinks and m_PendingParents; SetupParents and then SortLinks settle
 * them once the objects exist. An object's incoming links are kept with the object itself, or in
 * m_DanglingLinks while nothing has its key. The tables must be added and New called before the
 * first load, which refuses to run without a game object.
 */
#include "data/Quistralen.h"

#include <algorithm>
#include <atomic>
#include <unordered_map>
#include <unordered_set>

#include "platform/SignalSlot.h"
#include "data/BlockArena.h"
#include "data/ComposedFileManager.h"
#include "data/DataGroup.h"
#include "data/Link.h"
#include "data/FieldRegistry.h"
#include "data/ProjectFileReader.h"
#include "data/ProjectFileWriter.h"
#include "data/QuistralenObjectList.h"
#include "data/Table.h"
#include "data/TableDescriptor.h"
#include "data/XmlFileReader.h"
#include "data/XmlIds.h"
#include "data/XmlNames.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/Stopwatch.h"

namespace {

// The game object has a table number outside m_Tables, so FindTable returns null for it. Code that
// takes a key therefore has to deal with the game object separately.
constexpr int kGameObjectId = 1;
constexpr int kGameTableId = -1;

// Atomic, so that instances built on different threads still get different numbers. The number is
// handed on to the tables in AddTable.
std::atomic<int> gInstanceCounter{0};

// Both a null pointer and an empty handler mean that nobody listens. The caller keeps one event
// for the whole run and only the table index changes between posts.
void Post(const TLoadSaveProgressHandler* events, TLoadSaveProgressEvent& event, int tableIndex)
{
    if (events && *events) {
        event.tableIndex = tableIndex;
        (*events)(event);
    }
}

} // namespace

// There is no game object yet after this: New makes it.
TQuistralen::TQuistralen(TTableDescriptor* gameDescriptor, int currentVersion)
    : m_InstanceNumber(gInstanceCounter++), m_CurrentVersion(currentVersion), m_GameDescriptor(gameDescriptor)
{
}

// The tables are emptied while their slots still exist and the game object goes last, so a lookup
// made during the clearing still meets valid tables.
TQuistralen::~TQuistralen()
{
    // Objects only go now: no index needs keeping, and the descriptors may already be
    // gone, which the objects' own block layouts do not mind.
    m_Destroying = true;
    // Makes RemoveObject refuse, so a removal asked for during the teardown does nothing.
    m_Clearing = true;
    for (auto& table : m_Tables) {
        if (table)
            table->Clear();
    }
    m_Tables.clear();
    m_GameObject.reset();
}

// The switch belongs to TComposedFileManager and not to this instance, so it applies to each
// project in the process. While it is on, loading and saving first put the tables and their fields
// in another order.
void TQuistralen::SetLoadSaveSwitch(bool on)
{
    TComposedFileManager::SetLoadSaveSwitch(on);
}

bool TQuistralen::GetLoadSaveSwitch()
{
    return TComposedFileManager::GetLoadSaveSwitch();
}

// ReorderTables uses a table's place in this list as its rank. The -1 is the game object, which is
// not in m_PassOrder, so that entry just takes up a place. Changing the order changes the sequence
// in which tables are read and written while the switch is on.
const std::vector<int>& TQuistralen::GetTablePriority()
{
    // The player's own order; docs/formats.md lists it with the tables' names.
    static const std::vector<int> priority = {-1, 21, 18, 3, 13, 15, 4, 5, 29, 6, 32, 33, 0, 17, 16, 27, 9, 28, 7,
        8, 10, 20, 11, 12, 14, 19, 1, 2, 31, 22, 23, 30, 35, 24, 25, 26, 34};
    return priority;
}

// Call this before AddTable, which refuses an index outside the count. m_PassOrder holds plain
// pointers into m_Tables, so a later call with a smaller count would leave it pointing at tables
// that are gone. A negative count is taken as 0.
void TQuistralen::SetTableCount(int count)
{
    m_Tables.resize(static_cast<size_t>(std::max(count, 0)));
    m_Names.resize(m_Tables.size());
    m_PassOrder.reserve(m_Tables.size());
}

// The order of the calls matters: it becomes the order in which the tables are read and written as
// long as the load/save switch is off.
bool TQuistralen::AddTable(int tableFieldId, int tableIndex, const std::string& enumName,
    const std::string& singularName, const std::string& pluralName, TTableDescriptor* descriptor,
    int savegameLinkField, bool preload)
{
    if (tableIndex < 0 || tableIndex >= GetTableCount()) {
        LogError("TQuistralen::AddTable: table '%s' (id: %d) is outside the table count", enumName.c_str(),
            tableIndex);
        return false;
    }
    // Replacing a table would destroy the old one while m_PassOrder still points at it.
    if (m_Tables[tableIndex]) {
        LogError("TQuistralen::AddTable: table '%s' (id: %d) already exists", enumName.c_str(), tableIndex);
        return false;
    }
    m_Tables[tableIndex] = std::make_unique<TTable>(
        this, tableFieldId, tableIndex, enumName, m_InstanceNumber, descriptor, savegameLinkField, preload);
    m_PassOrder.push_back(m_Tables[tableIndex].get());
    m_EnumNames[enumName] = tableIndex;
    m_SingularNames[singularName] = tableIndex;
    m_PluralNames[pluralName] = tableIndex;
    m_Names[tableIndex] = {enumName, singularName, pluralName};
    return true;
}

// The game object is made once and reused by later calls; ClearAll resets its content. The
// modified flag is cleared last, after the work that empties the project.
void TQuistralen::New()
{
    if (!m_GameObject)
        m_GameObject = std::make_unique<TQuistralenObject>(
            kGameObjectId, kGameObjectId, kGameTableId, this, m_GameDescriptor);
    ClearAll();
    m_FilePath.Clear();
    m_Modified = false;
}

// Empties the project but keeps the tables, their names and the game object. Load uses it before
// reading a project and again when a document turns out to be malformed.
void TQuistralen::ClearAll()
{
    m_Clearing = true;
    if (m_GameObject) {
        // A save or a savegame load leaves its own pass list in the descriptor. This puts back the
        // one a project read uses, with the obsolete fields in it.
        if (m_GameDescriptor)
            m_GameDescriptor->BuildPassList(false, false, false);
        m_GameObject->m_DataGroup->Reset();
        // Gives the game object its fixed identity again, id 1 in table -1, because a read may
        // have changed it.
        m_GameObject->SetReadIdentity(kGameObjectId, kGameTableId, kGameObjectId);
    }
    for (auto& table : m_Tables) {
        if (!table)
            continue;
        if (table->GetDescriptor())
            table->GetDescriptor()->BuildPassList(false, false, false);
        table->Clear();
    }
    // This comes after the tables are emptied, since nothing is left then that could link to the
    // game object.
    if (m_GameObject && m_GameObject->m_DataGroup)
        m_GameObject->m_DataGroup->ClearIncomingLinks();
    m_DanglingLinks.clear();
    m_ReadLinks.clear();
    m_PendingParents.clear();
    // With the objects gone, the owners found by the next read are the whole set of parents.
    // SetupParents uses this to skip the full walk for circles.
    m_ParentsOnlyPending = true;
    m_Clearing = false;
}

// The result is false, with out set to null, for an index outside the range and also for a slot to
// which no table was added.
bool TQuistralen::GetTable(int index, TTable*& out) const
{
    out = FindTable(index);
    return out != nullptr;
}

TTable* TQuistralen::FindTable(int index) const
{
    if (index < 0 || index >= GetTableCount())
        return nullptr;
    return m_Tables[index].get();
}

// Returns -1 when there is no table, which tells that case from an existing table with 0 objects.
int TQuistralen::GetTableSize(int index) const
{
    TTable* table = FindTable(index);
    return table ? table->GetCount() : -1;
}

// The value of which is 0 for the enum name, 1 for the singular and 2 for the plural; it indexes
// an array unchecked, so no other value may be passed. The fallback names are static because the
// function returns a reference.
const std::string& TQuistralen::GetTableName(int index, bool warn, int which) const
{
    static const std::string game[3] = {"eGame", "Game", "Game"};
    static const std::string invalid = "<invalid>";
    if (index == kGameTableId)
        return game[which];
    // m_Names and m_Tables are resized together, so the one range check covers both.
    if (index < 0 || index >= static_cast<int>(m_Names.size()) || !m_Tables[index]) {
        if (warn)
            LogWarning("Invalid identifier: %d", index);
        return invalid;
    }
    const TTableNames& names = m_Names[index];
    return which == 0 ? names.enumName : which == 1 ? names.singularName : names.pluralName;
}

const std::string& TQuistralen::GetTableEnumName(int index, bool warn) const
{
    return GetTableName(index, warn, 0);
}

const std::string& TQuistralen::GetTableSingularName(int index, bool warn) const
{
    return GetTableName(index, warn, 1);
}

const std::string& TQuistralen::GetTablePluralName(int index, bool warn) const
{
    return GetTableName(index, warn, 2);
}

// Failure is -2 here, because -1 is the valid index of the game object. The name Game is tested
// first, as the game object has no entry in m_PluralNames.
int TQuistralen::GetTableIndexByPluralName(const std::string& name, bool warn) const
{
    if (name == "Game")
        return kGameTableId;
    auto it = m_PluralNames.find(name);
    if (it != m_PluralNames.end())
        return it->second;
    if (warn)
        LogWarning("Invalid table name (plural): %s", name.c_str());
    return -2;
}

TQuistralenObject TQuistralen::GetGameObject() const
{
    return TQuistralenObject(m_GameObject.get());
}

// Returns the stored object itself and not a handle, so the pointer is good just until that object
// is deleted. Code in this class uses it to reach the data group, parent key and load marks
// directly.
TQuistralenObject* TQuistralen::FindRealObject(const TObjectKey& key) const
{
    if (m_GameObject && key == m_GameObject->m_Key)
        return m_GameObject.get();
    TTable* table = FindTable(key.tableId);
    return table ? table->FindObject(key.objectId) : nullptr;
}

// Asks ahead for an object that will be looked up soon and changes nothing. A key of the game
// object or of a table that does not exist is ignored.
void TQuistralen::PrefetchObject(const TObjectKey& key) const
{
    if (TTable* table = FindTable(key.tableId))
        table->PrefetchObject(key.objectId);
}

// The handle is released first, so after a failed lookup it does not still refer to the object it
// held before. Note that the table takes the opposite flag: it is told to be quiet, not to warn.
bool TQuistralen::GetObject(const TObjectKey& key, TQuistralenObject& out, bool warn) const
{
    out.Release();
    if (m_GameObject && key == m_GameObject->GetKey()) {
        out = *m_GameObject;
        return out.IsValid();
    }
    TTable* table = FindTable(key.tableId);
    return table && table->GetObjectById(key, out, !warn);
}

bool TQuistralen::GetObjectByName(const std::string& name, int tableIndex, TQuistralenObject& out) const
{
    out.Release();
    TTable* table = FindTable(tableIndex);
    return table && table->GetObjectByName(name, out);
}

bool TQuistralen::GetObjects(int tableIndex, TQuistralenObjectList& list, bool sorted) const
{
    TTable* table = FindTable(tableIndex);
    return table && table->GetObjects(list, sorted);
}

// For a table that does not exist the result is an empty handle, and the project does not become
// modified.
TQuistralenObject TQuistralen::CreateObject(int tableIndex, const TQuistralenObject& parent, int parentFieldId)
{
    TQuistralenObject out;
    if (TTable* table = FindTable(tableIndex)) {
        table->CreateObject(out, parent, parentFieldId, true);
        m_Modified = true;
    }
    return out;
}

// Unlike CreateObject this leaves the modified flag alone: a new savegame object is no change to
// the project.
TQuistralenObject TQuistralen::CreateSaveGameObject(int tableIndex, const TQuistralenObject& owner)
{
    TQuistralenObject out;
    if (TTable* table = FindTable(tableIndex))
        table->CreateSaveGameObject(out, owner);
    return out;
}

TQuistralenObject TQuistralen::GetActiveObject(int tableIndex, const TQuistralenObject& dataObject) const
{
    TQuistralenObject out;
    if (TTable* table = FindTable(tableIndex))
        table->GetActiveObject(dataObject.GetKey(), out);
    return out;
}

void TQuistralen::ClearSavegameTable(int tableIndex)
{
    if (TTable* table = FindTable(tableIndex))
        table->ClearIfSavegameOnly();
}

// Load calls this in place of ClearAll when it reads a savegame, because the project's own objects
// have to stay for the savegame to refer to.
void TQuistralen::ClearSavegameTables()
{
    for (auto& table : m_Tables) {
        if (table)
            table->ClearIfSavegameOnly();
    }
}

// An object with a parent is removed by taking away the parent's link to it; whether that already
// deleted the object is checked afterwards by its key. An object without a parent is deleted
// directly. Nothing is removed while the project is being cleared.
bool TQuistralen::RemoveObject(const TQuistralenObject& object)
{
    if (object.IsInvalid() || m_Clearing)
        return false;
    m_Modified = true;
    // The key is copied before anything is removed, since the handle may no longer lead to an
    // object afterwards.
    TObjectKey key = object.GetKey();
    TQuistralenObject parent = object.GetParent();
    if (parent.IsValid()) {
        parent.RemoveLink(object.GetParentField(), key, false);
        // A parent that does not really own it (after a broken copy) leaves it: it
        // goes on its own then.
        if (TQuistralenObject* left = FindRealObject(key))
            return DeleteObject(TQuistralenObject(left));
        return true;
    }
    // The game object has no parent and must not be deleted, so it ends here.
    if (key.tableId == kGameTableId || !FindTable(key.tableId))
        return false;
    return DeleteObject(object);
}

// The direct deletion, without going through the parent. It does not set the modified flag;
// RemoveObject has done that by the time it comes here.
bool TQuistralen::DeleteObject(const TQuistralenObject& object)
{
    if (object.IsInvalid())
        return false;
    TObjectKey key = object.GetKey();
    if (key.tableId == kGameTableId || !FindTable(key.tableId))
        return false;
    DeleteOwnedTree(key);
    return true;
}

// Passes a list with one root to the routine that also takes many.
void TQuistralen::DeleteOwnedTree(const TObjectKey& root)
{
    TTable::DeleteOwnedTrees(*this, {root});
}

// Moves an object by one step or to an end of its order. An object without a parent is refused,
// and so is an unknown direction. The project counts as modified just when the table reports a
// real move.
bool TQuistralen::MoveObject(const TQuistralenObject& object, int direction)
{
    if (object.IsInvalid() || object.GetParent().IsInvalid())
        return false;
    TTable* table = FindTable(object.GetKey().tableId);
    if (!table)
        return false;
    bool moved = false;
    switch (direction) {
    case eMoveUp: moved = table->MoveUp(object); break;
    case eMoveDown: moved = table->MoveDown(object); break;
    case eMoveToFront: moved = table->MoveToFront(object); break;
    case eMoveToBack: moved = table->MoveToBack(object); break;
    default: return false;
    }
    if (moved)
        m_Modified = true;
    return moved;
}

// Copies an object together with the tree below it. The work runs over an explicit stack and not
// by recursion, so the depth of the tree does not use up the call stack. The caller's keepIndex
// applies to the root; the objects below it keep the index of their source.
bool TQuistralen::DuplicateObject(TQuistralenObject& out, const TQuistralenObject& source,
    const TQuistralenObject& parent, int parentFieldId, bool keepIndex)
{
    out.Release();
    if (source.IsInvalid() || !FindTable(source.GetKey().tableId))
        return false;
    struct TJob {
        TQuistralenObject source;
        TQuistralenObject parent;
        int fieldId;
        bool keepIndex;
        bool root;
    };
    std::vector<TJob> stack;
    stack.push_back({source, parent, parentFieldId, keepIndex, true});
    // Holds the keys of sources already copied. An object reached twice is copied once, and links
    // that lead back to an earlier object do not run for ever.
    std::unordered_set<TObjectKey, TObjectKeyHash> visited;
    while (!stack.empty()) {
        // Taken by value, because the pop destroys the entry and the pushes below may move the
        // others.
        TJob job = stack.back();
        stack.pop_back();
        TTable* table = FindTable(job.source.GetKey().tableId);
        if (job.source.IsInvalid() || !table || !visited.insert(job.source.GetKey()).second)
            continue;
        TQuistralenObject copy;
        // When a copy cannot be made, the objects below it are not visited either. If that happens
        // to the root, out stays empty and the result is false.
        if (!table->CreateObject(copy, job.parent, job.fieldId, false))
            continue;
        if (job.keepIndex)
            copy.SetIndex(job.source.GetIndex());
        copy.CopyFieldsFrom(job.source, true);
        if (job.root)
            out = copy;
        TQuistralenObjectList children;
        job.source.CollectLinkedObjects(children);
        // Pushed from last to first, so that they come off the stack in their own order: with
        // children A and B, B is pushed first, and A and what hangs below it are copied before B.
        // The loop tests i before lowering it, so an empty list ends at once.
        for (size_t i = children.size(); i-- > 0;)
            stack.push_back({children[i], copy, children[i].GetParentField(), true, false});
    }
    m_Modified = true;
    return out.IsValid();
}

// As DuplicateObject, but the copy keeps the index that CreateObject gave it.
bool TQuistralen::CopyObject(
    TQuistralenObject& out, const TQuistralenObject& source, const TQuistralenObject& parent, int parentFieldId)
{
    return DuplicateObject(out, source, parent, parentFieldId, false);
}

// Orders by target, then source, then field, so the links to one target lie together. Within a
// target the order is that of IncomingLess.
bool TReverseLinkLess::operator()(const TReverseLink& a, const TReverseLink& b) const
{
    if (a.target.tableId != b.target.tableId)
        return a.target.tableId < b.target.tableId;
    if (a.target.objectId != b.target.objectId)
        return a.target.objectId < b.target.objectId;
    if (a.source.tableId != b.source.tableId)
        return a.source.tableId < b.source.tableId;
    if (a.source.objectId != b.source.objectId)
        return a.source.objectId < b.source.objectId;
    return a.fieldId < b.fieldId;
}

namespace {

// The order that an object's incoming links are kept in. AddReverseLink and RemoveReverseLink find
// their entry by binary search, so a list left in another order would make them miss links.
bool IncomingLess(const TIncomingLink& a, const TIncomingLink& b)
{
    if (a.source.tableId != b.source.tableId)
        return a.source.tableId < b.source.tableId;
    if (a.source.objectId != b.source.objectId)
        return a.source.objectId < b.source.objectId;
    return a.fieldId < b.fieldId;
}

// Two fields of one source that point at the same object count as two links. A list field that
// names an object twice counts as one, because the entry holds no position.
bool SameIncoming(const TIncomingLink& a, const TIncomingLink& b)
{
    return a.source == b.source && a.fieldId == b.fieldId;
}

// Sorting has to come first: unique drops equal entries just where they stand side by side.
void SortIncoming(std::vector<TIncomingLink>& links)
{
    std::sort(links.begin(), links.end(), IncomingLess);
    links.erase(std::unique(links.begin(), links.end(), SameIncoming), links.end());
}

// A stored entry leaves out the target, which is clear from where it is kept. Here it is put back.
void AppendAsReverseLinks(const TObjectKey& target, const std::vector<TIncomingLink>& links, std::vector<TReverseLink>& out)
{
    for (const TIncomingLink& link : links)
        out.push_back({link.source, target, link.fieldId});
}

} // namespace

// Finds the list of links that point at a key. It belongs to the object with that key, or to
// m_DanglingLinks while there is none. Without create, null means that there is no list. Even a
// plain lookup can move dangling links over to an object that has appeared since.
std::vector<TIncomingLink>* TQuistralen::IncomingLinks(const TObjectKey& target, bool create)
{
    TQuistralenObject* object = FindRealObject(target);
    if (!object || !object->m_DataGroup) {
        if (!create) {
            auto it = m_DanglingLinks.find(target);
            return it == m_DanglingLinks.end() ? nullptr : &it->second;
        }
        return &m_DanglingLinks[target];
    }
    std::vector<TIncomingLink>* links = object->m_DataGroup->GetIncomingLinks(create);
    // Links recorded while no object had the key belong to the object that has it now.
    if (!m_DanglingLinks.empty()) {
        auto it = m_DanglingLinks.find(target);
        if (it != m_DanglingLinks.end()) {
            // Asked for again with create set, as the object may have had no list of its own so
            // far.
            links = object->m_DataGroup->GetIncomingLinks(true);
            links->insert(links->end(), it->second.begin(), it->second.end());
            m_DanglingLinks.erase(it);
            // The two lists were just joined end to end, so order and uniqueness have to be
            // restored before a binary search is made on them.
            SortIncoming(*links);
        }
    }
    return links;
}

// With sorted false the link is just appended to m_ReadLinks, which is cheap during a read;
// SortLinks files it later. With sorted true it goes straight to its place, and a link already
// there is not added again.
void TQuistralen::AddReverseLink(const TObjectKey& source, const TObjectKey& target, int fieldId, bool sorted)
{
    if (!sorted) {
        m_ReadLinks.push_back({source, target, fieldId});
        return;
    }
    std::vector<TIncomingLink>& links = *IncomingLinks(target, true);
    TIncomingLink entry{source, fieldId};
    auto it = std::lower_bound(links.begin(), links.end(), entry, IncomingLess);
    if (it == links.end() || !SameIncoming(*it, entry))
        links.insert(it, entry);
}

// Looks in the target's sorted list first and in the links of a running read after that. The
// result tells whether the link was found.
bool TQuistralen::RemoveReverseLink(const TObjectKey& source, const TObjectKey& target, int fieldId)
{
    TIncomingLink entry{source, fieldId};
    if (std::vector<TIncomingLink>* links = IncomingLinks(target, false)) {
        auto it = std::lower_bound(links->begin(), links->end(), entry, IncomingLess);
        if (it != links->end() && SameIncoming(*it, entry)) {
            links->erase(it);
            return true;
        }
    }
    // Links of a read in progress are not sorted in yet.
    TReverseLink read{source, target, fieldId};
    auto it = std::find(m_ReadLinks.begin(), m_ReadLinks.end(), read);
    if (it == m_ReadLinks.end())
        return false;
    m_ReadLinks.erase(it);
    return true;
}

// Gathers the links from the three places they can be in. Being const, it leaves dangling links
// where they are, unlike IncomingLinks. The parts are not compared with each other, so a link that
// is stored and also waiting in m_ReadLinks appears twice.
void TQuistralen::CollectReverseLinks(const TObjectKey& target, std::vector<TReverseLink>& out) const
{
    if (TQuistralenObject* object = FindRealObject(target); object && object->m_DataGroup) {
        if (const std::vector<TIncomingLink>* links = object->m_DataGroup->GetIncomingLinks(false))
            AppendAsReverseLinks(target, *links, out);
    }
    auto dangling = m_DanglingLinks.find(target);
    if (dangling != m_DanglingLinks.end())
        AppendAsReverseLinks(target, dangling->second, out);
    for (const TReverseLink& entry : m_ReadLinks) {
        if (entry.target == target)
            out.push_back(entry);
    }
}

// Like CollectReverseLinks, but the links are taken out of the three places as well, so that none
// is left behind for this key.
void TQuistralen::TakeReverseLinks(TQuistralenObject& target, std::vector<TReverseLink>& out)
{
    const TObjectKey key = target.m_Key;
    if (target.m_DataGroup) {
        if (std::vector<TIncomingLink>* links = target.m_DataGroup->GetIncomingLinks(false))
            AppendAsReverseLinks(key, *links, out);
        target.m_DataGroup->ClearIncomingLinks();
    }
    auto dangling = m_DanglingLinks.find(key);
    if (dangling != m_DanglingLinks.end()) {
        AppendAsReverseLinks(key, dangling->second, out);
        m_DanglingLinks.erase(dangling);
    }
    if (!m_ReadLinks.empty()) {
        // A stable partition keeps the remaining links in file order, which is what lets SortLinks
        // append most of them without sorting.
        auto read = std::stable_partition(m_ReadLinks.begin(), m_ReadLinks.end(),
            [&](const TReverseLink& entry) { return !(entry.target == key); });
        out.insert(out.end(), read, m_ReadLinks.end());
        m_ReadLinks.erase(read, m_ReadLinks.end());
    }
}

// Lists the links of the whole project, sorted by target. Links of a read that SortLinks has not
// filed yet follow at the end, in the order they were read.
std::vector<TReverseLink> TQuistralen::GetReverseLinks() const
{
    std::vector<TReverseLink> links;
    auto collect = [&](const TQuistralenObject& object) {
        if (!object.m_DataGroup)
            return;
        if (const std::vector<TIncomingLink>* incoming = object.m_DataGroup->GetIncomingLinks(false))
            AppendAsReverseLinks(object.m_Key, *incoming, links);
    };
    if (m_GameObject)
        collect(*m_GameObject);
    for (const auto& table : m_Tables) {
        if (table) {
            for (const auto& object : table->GetObjectVector())
                collect(*object);
        }
    }
    for (const auto& [target, incoming] : m_DanglingLinks)
        AppendAsReverseLinks(target, incoming, links);
    std::sort(links.begin(), links.end(), TReverseLinkLess());
    links.insert(links.end(), m_ReadLinks.begin(), m_ReadLinks.end());
    return links;
}

void TQuistralen::SortLinks()
{
    // Appended in file order, each object's links mostly arrive in order already; a
    // list that does not is sorted once at the end.
    std::vector<std::vector<TIncomingLink>*> unordered;
    // The list used last. Links to one target that follow each other need a single lookup.
    std::vector<TIncomingLink>* last = nullptr;
    TObjectKey lastTarget;
    // The targets are spread over the memory: each is asked for a few links ahead.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < m_ReadLinks.size(); ++i) {
        const TReverseLink& entry = m_ReadLinks[i];
        if (i + kAhead < m_ReadLinks.size())
            PrefetchObject(m_ReadLinks[i + kAhead].target);
        std::vector<TIncomingLink>* links = last && entry.target == lastTarget ? last : IncomingLinks(entry.target, true);
        TIncomingLink incoming{entry.source, entry.fieldId};
        // A link greater than the last one is appended, an equal one is skipped, and a smaller one
        // is appended and the list noted for sorting. With sources 5, 9, 7 the 7 marks the list,
        // which ends as 5, 7, 9. With 5, 9, 5 the second 5 is not next to the first, and
        // SortIncoming removes it.
        if (!links->empty() && !IncomingLess(links->back(), incoming)) {
            if (SameIncoming(links->back(), incoming))
                continue;
            unordered.push_back(links);
        }
        links->push_back(incoming);
        last = links;
        lastTarget = entry.target;
    }
    // A list is noted once for each link that came out of order, so repeats are removed before the
    // sorting.
    std::sort(unordered.begin(), unordered.end());
    unordered.erase(std::unique(unordered.begin(), unordered.end()), unordered.end());
    for (std::vector<TIncomingLink>* links : unordered)
        SortIncoming(*links);
    // A large project leaves a long list here, so its memory is given back as well.
    m_ReadLinks.clear();
    m_ReadLinks.shrink_to_fit();
}

// The child may not have been read yet when its owner names it, so the pair is kept until
// SetupParents.
void TQuistralen::AddPendingParent(const TObjectKey& parent, const TObjectKey& child, int fieldId)
{
    m_PendingParents.push_back({parent, child, fieldId});
}

// False too for the game object, for an index without a table and for a table without a
// descriptor.
bool TQuistralen::IsSavegameTable(int tableIndex) const
{
    const TTable* table = FindTable(tableIndex);
    return table && table->GetDescriptor() && table->GetDescriptor()->GetKind() == eStoredInSavegame;
}

// Takes owning links out of one field of the holder and leaves the children alone, as they may be
// missing or belong to another owner. Links to the same objects that do not own them stay. Nothing
// happens when the holder, the field or its storage does not exist.
void TQuistralen::DropOwningLinks(const TObjectKey& holderKey, int fieldId, const std::vector<TObjectKey>& children)
{
    TQuistralenObject* holder = FindRealObject(holderKey);
    if (!holder || children.empty())
        return;
    TDataGroup* group = holder->m_DataGroup;
    const TFieldEntry* entry = group->GetDescriptor()->FindFieldEntry(fieldId);
    void* slot = entry ? group->GetEntryValue(*entry) : nullptr;
    if (!slot)
        return;
    if (entry->GetType() == eFieldLink) {
        TLink& link = FieldValue<TLink>(slot);
        if (link.IsOwning() && std::find(children.begin(), children.end(), link.GetKey()) != children.end())
            link.Reset();
    } else if (entry->GetType() == eFieldLinkList) {
        // One pass over the list, however many go: each child named loses one owning
        // link to it for each time it is named, the first ones.
        std::unordered_map<TObjectKey, size_t, TObjectKeyHash> left;
        for (const TObjectKey& child : children)
            ++left[child];
        TLinkList& links = FieldValue<TLinkList>(slot);
        // The kept links move forward over the gaps, and the tail is cut off once at the end. For
        // owning links A, B, A, C with one A to drop, the first A goes, the others move to places
        // 0, 1 and 2, and one entry is erased.
        size_t kept = 0;
        for (size_t i = 0; i < links.size(); ++i) {
            if (links[i].IsOwning()) {
                auto it = left.find(links[i].GetKey());
                if (it != left.end() && it->second > 0) {
                    --it->second;
                    continue;
                }
            }
            if (kept != i)
                links[kept] = links[i];
            ++kept;
        }
        links.erase(links.begin() + std::ptrdiff_t(kept), links.end());
    }
}

namespace {

// Names one field of one object, as the key under which dropped links are grouped.
struct TOwningField {
    TObjectKey holder;
    int32_t fieldId;
    bool operator==(const TOwningField& other) const { return holder == other.holder && fieldId == other.fieldId; }
};

struct TOwningFieldHash {
    size_t operator()(const TOwningField& field) const
    {
        // Goes through uint32_t so that a negative field id is not widened to the full size of
        // size_t with its sign.
        return TObjectKeyHash()(field.holder) * 31 + size_t(uint32_t(field.fieldId));
    }
};

} // namespace

// Drops the links that SetupParents refused and reports them. A link of the kind eMadeWhileRunning
// is dropped without a message, since it is no damage.
void TQuistralen::DropOwningLinks(const std::vector<TDroppedOwningLink>& drops)
{
    // Gathered by holder and field, in the order each first comes: one pass over each
    // list, and one line for each field and kind, however long the list (a damaged
    // savegame may name hundreds of thousands).
    std::vector<std::vector<size_t>> groups;
    std::unordered_map<TOwningField, size_t, TOwningFieldHash> groupOf;
    // The group of the previous link. For fields P, P, Q, P the map is asked at places 0, 2 and 3,
    // and the groups become 0, 1, 3 and 2.
    size_t last = 0;
    for (size_t i = 0; i < drops.size(); ++i) {
        const TPendingParent& link = drops[i].link;
        // The links of one field come together: only a new field is looked up.
        if (i == 0 || !(drops[i - 1].link.parent == link.parent) || drops[i - 1].link.fieldId != link.fieldId) {
            // The number of groups so far is the index that a new group will get, so the empty
            // group is added right after.
            auto [it, added] = groupOf.try_emplace(TOwningField{link.parent, link.fieldId}, groups.size());
            if (added)
                groups.emplace_back();
            last = it->second;
        }
        groups[last].push_back(i);
    }
    std::vector<TObjectKey> children;
    for (const std::vector<size_t>& group : groups) {
        // The links of a group share holder and field, so the first one speaks for them.
        const TPendingParent& field = drops[group.front()].link;
        children.clear();
        const TPendingParent* missing = nullptr;
        const TPendingParent* twice = nullptr;
        size_t missingCount = 0;
        size_t twiceCount = 0;
        for (size_t index : group) {
            const TDroppedOwningLink& drop = drops[index];
            children.push_back(drop.link.child);
            // The first link of a kind is remembered as the example for the message, and the rest
            // are just counted.
            if (drop.reason == TDroppedOwningLink::eMissing) {
                missing = missing ? missing : &drop.link;
                ++missingCount;
            } else if (drop.reason == TDroppedOwningLink::eOwnedTwice) {
                twice = twice ? twice : &drop.link;
                ++twiceCount;
            }
        }
        DropOwningLinks(field.parent, field.fieldId, children);
        if (missingCount == 1) {
            LogWarning("Object %d of table %d owns the missing object %d of table %d; the link is dropped",
                missing->parent.objectId, missing->parent.tableId, missing->child.objectId, missing->child.tableId);
        } else if (missingCount > 1) {
            LogWarning("Object %d of table %d owns the missing object %d of table %d in field %d; %zu such links are "
                       "dropped",
                missing->parent.objectId, missing->parent.tableId, missing->child.objectId, missing->child.tableId,
                missing->fieldId, missingCount);
        }
        if (twiceCount == 1) {
            LogError("Object %d of table %d is owned more than once (by object %d of table %d); the link is dropped",
                twice->child.objectId, twice->child.tableId, twice->parent.objectId, twice->parent.tableId);
        } else if (twiceCount > 1) {
            LogError("Object %d of table %d is owned more than once (by object %d of table %d in field %d); %zu such "
                     "links are dropped",
                twice->child.objectId, twice->child.tableId, twice->parent.objectId, twice->parent.tableId,
                twice->fieldId, twiceCount);
        }
    }
}

// Turns the owners noted during a read into parents. The first owner of a child wins; the link of
// a later one is dropped. The result is false when an object was owned twice or owned itself. A
// missing child loses its link too but does not make the load fail.
bool TQuistralen::SetupParents(bool wholeFileRead, bool savegame)
{
    bool ok = true;
    std::vector<TPendingParent> pending;
    // The swap empties the member, so the next read starts with a list of its own.
    pending.swap(m_PendingParents);
    // Each child given a parent here keeps its place in this list, so that a second
    // owner is seen without an index over every object, and without a pass that
    // clears marks afterwards: a place counts only where the list holds the child.
    std::vector<TQuistralenObject*> owned;
    std::vector<TObjectKey> owners;
    std::vector<TDroppedOwningLink> drops;
    owned.reserve(pending.size());
    owners.reserve(pending.size());
    auto ownedHere = [&](const TQuistralenObject* child) {
        return child->m_LoadSlot >= 0 && size_t(child->m_LoadSlot) < owned.size() && owned[child->m_LoadSlot] == child;
    };
    // The children are spread over the memory: each is asked for a few entries ahead.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < pending.size(); ++i) {
        const TPendingParent& entry = pending[i];
        if (i + kAhead < pending.size())
            PrefetchObject(pending[i + kAhead].child);
        TQuistralenObject* child = FindRealObject(entry.child);
        if (!child) {
            if (!wholeFileRead)
                continue; // its table was not read in this pass
            // A savegame holds no objects of project tables: one it owns there and the
            // game lacks was made while the game that saved it ran (the action a chosen
            // dialog line runs), not damage.
            const bool damage = !savegame || !FindTable(entry.child.tableId) || IsSavegameTable(entry.child.tableId);
            drops.push_back({entry, damage ? TDroppedOwningLink::eMissing : TDroppedOwningLink::eMadeWhileRunning});
            continue;
        }
        // The game object stands at the top and may not be anyone's child, so a link that owns it
        // is treated like a second owner.
        if (ownedHere(child) || entry.child.tableId == kGameTableId) {
            drops.push_back({entry, TDroppedOwningLink::eOwnedTwice});
            ok = false;
            continue;
        }
        child->m_LoadSlot = static_cast<int32_t>(owned.size());
        owned.push_back(child);
        owners.push_back(entry.parent);
        // A real object is its own target: its fields are set directly.
        child->m_ParentKey = entry.parent;
        child->m_ParentField = entry.fieldId;
    }
    // Left until the loop is done, so that the links of one field can be removed together in a
    // single pass.
    if (!drops.empty())
        DropOwningLinks(drops);
    // After a read into emptied tables these links are all the parents there are (the
    // game object's aside): when they close no circle, the walk over every object is
    // spared.
    bool onlyPending = m_ParentsOnlyPending;
    // Holds for one read after ClearAll. A savegame read over a loaded project adds to parents
    // that are already there, and then the full walk is needed.
    m_ParentsOnlyPending = false;
    if (onlyPending && !MayCloseCircle(owned, owners))
        return ok;
    // The check stands before ok so that it runs, and breaks circles, even if a second owner was
    // found.
    return CheckOwnershipCycles() && ok;
}

// A quick test that may answer true without a circle, but false just when there is none. Take A
// owned by B and B owned by A: next is 1, 0, and the walk from 0 comes back to 0, so the answer is
// true. With A owned by the game object and B by A, next is -1, 0 and both walks end.
bool TQuistralen::MayCloseCircle(
    const std::vector<TQuistralenObject*>& owned, const std::vector<TObjectKey>& owners) const
{
    // Each child's owner as a place in the list (-1 for an owner without a parent), so
    // that the walks below run over two small arrays instead of the objects.
    const size_t count = owned.size();
    std::vector<int32_t> next(count, -1);
    TObjectKey lastOwner;
    int32_t lastNext = -1;
    // The owners are spread over the memory as their children are: each is asked for a
    // few entries ahead.
    constexpr size_t kAhead = 16;
    for (size_t i = 0; i < count; ++i) {
        // Asked for just where the owner changes, as the entries of one owner would ask for the
        // same object again.
        if (i + kAhead < count && !(owners[i + kAhead] == owners[i + kAhead - 1]) && !owners[i + kAhead].IsEmpty())
            PrefetchObject(owners[i + kAhead]);
        const TObjectKey& ownerKey = owners[i];
        // The links of one owner come together.
        if (i == 0 || !(ownerKey == lastOwner)) {
            const TQuistralenObject* owner = ownerKey.IsEmpty() ? nullptr : FindRealObject(ownerKey);
            lastNext = -1;
            if (owner) {
                // The slot may be left over from an earlier load, so it counts just when the list
                // really holds this owner there.
                const int32_t slot = owner->m_LoadSlot;
                if (slot >= 0 && size_t(slot) < count && owned[slot] == owner)
                    lastNext = slot;
                else if (!owner->m_ParentKey.IsEmpty())
                    return true; // a parent from elsewhere (the game object's): the full walk decides
            }
            lastOwner = ownerKey;
        }
        next[i] = lastNext;
    }
    enum : uint8_t { kOpen = 1, kDone = 2 };
    // A place is 0 until it is visited, kOpen on the current walk and kDone once it is known to
    // lead to no circle.
    std::vector<uint8_t> state(count, 0);
    for (size_t start = 0; start < count; ++start) {
        int32_t current = static_cast<int32_t>(start);
        while (current >= 0 && state[current] == 0) {
            state[current] = kOpen;
            current = next[current];
        }
        // Earlier walks have turned their places to kDone, so an open one was met on this walk,
        // and that is a circle.
        if (current >= 0 && state[current] == kOpen)
            return true;
        // Closes the path just walked. A place is opened once and closed once, so the time grows
        // with the number of links and not with the depth of the trees.
        for (current = static_cast<int32_t>(start); current >= 0 && state[current] == kOpen; current = next[current])
            state[current] = kDone;
    }
    return false;
}

// Breaks circles and does not just report them. If A is owned by B and B by A, the walk from A
// reaches A again; the link by which B owns A is dropped, and B stays owned by A. The result is
// false when a circle was found.
bool TQuistralen::CheckOwnershipCycles()
{
    // Walks up the parents from every object; a walk that meets itself is a cycle,
    // broken at the link that closes it. The walk state is a mark on each object,
    // cleared again at the end.
    enum : uint8_t { kOpen = 1, kDone = 2 };
    bool ok = true;
    std::vector<TQuistralenObject*> path;
    std::vector<TQuistralenObject*> marked;
    auto walk = [&](TQuistralenObject* start) {
        path.clear();
        TQuistralenObject* current = start;
        while (current) {
            uint8_t mark = current->m_LoadMark;
            // From here up an earlier walk has already been through, so the rest need not be
            // walked again.
            if (mark == kDone)
                break;
            if (mark == kOpen) {
                LogError("Object %d of table %d owns itself through its children; its owning link is dropped",
                    current->m_Key.objectId, current->m_Key.tableId);
                // The parent key and field are needed to find the link, so this has to come before
                // they are cleared on the child.
                DropOwningLinks(current->m_ParentKey, current->m_ParentField, {current->m_Key});
                current->SetParentKey(TObjectKey(), -1);
                ok = false;
                break;
            }
            current->m_LoadMark = kOpen;
            path.push_back(current);
            current = current->m_ParentKey.IsEmpty() ? nullptr : FindRealObject(current->m_ParentKey);
        }
        for (TQuistralenObject* object : path) {
            object->m_LoadMark = kDone;
            marked.push_back(object);
        }
    };
    for (auto& table : m_Tables) {
        if (!table)
            continue;
        // The game object is in no table and so starts no walk, but a walk can pass through it as
        // a parent.
        for (const auto& object : table->GetObjectVector()) {
            if (!object->m_ParentKey.IsEmpty())
                walk(object.get());
        }
    }
    // A mark left behind would end the next check's walks too early and hide a circle.
    for (TQuistralenObject* object : marked)
        object->m_LoadMark = 0;
    return ok;
}

// Puts the tables in the order of GetTablePriority and rearranges their fields by the table's
// field id. Load and save both do this after the schema is set up; if just one of them did, the
// two would expect different orders.
void TQuistralen::ReorderTables()
{
    const std::vector<int>& priority = GetTablePriority();
    auto rank = [&](const TTable* table) {
        // A table that is not listed gets the rank after the last one. The sort is stable, so such
        // tables stay in the order they have.
        auto it = std::find(priority.begin(), priority.end(), table->GetTableIndex());
        return static_cast<size_t>(it - priority.begin());
    };
    std::stable_sort(m_PassOrder.begin(), m_PassOrder.end(),
        [&](const TTable* a, const TTable* b) { return rank(a) < rank(b); });
    for (TTable* table : m_PassOrder) {
        if (table->GetDescriptor())
            table->GetDescriptor()->Shuffle(table->GetTableFieldId());
    }
}

// Gives the objects room for fields that an older version had and this one lacks. Load does not
// free it again, because the upgrade steps still read the old values from there.
void TQuistralen::AllocateObsoleteBlocks()
{
    if (m_GameObject)
        m_GameObject->AllocateObsoleteBlock();
    for (auto& table : m_Tables) {
        if (table)
            table->AllocateObsoleteBlocks();
    }
}

void TQuistralen::FreeObsoleteBlocks()
{
    // With no such blocks in use, the walk over all objects is spared.
    if (m_ObsoleteBlocks == 0)
        return;
    if (m_GameObject)
        m_GameObject->FreeObsoleteBlock();
    for (auto& table : m_Tables) {
        if (table)
            table->FreeObsoleteBlocks();
    }
}

namespace {

// Reading takes the obsolete fields of an older project too, for its upgrade.
void BuildReadPassList(TTableDescriptor& descriptor, bool savegame, int version)
{
    // The savegame list has to be told the file's version, because a savegame is read with the
    // current schema. A project needs no version here: its schema was already built for the file.
    if (savegame)
        descriptor.BuildSavegamePassList(version, false);
    else
        descriptor.BuildPassList(false, false, false);
}

} // namespace

// The versions in the game descriptor stand for the whole schema. Both have to match, the file's
// and the current one; otherwise the schema is built anew.
void TQuistralen::RebuildSchemaIfNeeded(int fileVersion)
{
    // Also after an earlier load of another version left the schema at that one.
    if (m_GameDescriptor && m_GameDescriptor->GetFileVersion() == fileVersion &&
        m_GameDescriptor->GetCurrentVersion() == m_CurrentVersion)
        return;
    BuildSchema(fileVersion, m_CurrentVersion);
}

// Reads the attributes of the root element and prepares the schema, then steps to the first child,
// where the game object begins. A missing version is read as -1. With a current version of 120, a
// savegame that names none gives a fileVersion of -1 and a passVersion of 120.
bool TQuistralen::BeginRead(TProjectFileReader& reader, bool savegame, int& fileVersion, int& passVersion)
{
    if (!reader.IsElement(savegame ? eXmlSavegameRoot : eXmlProjectRoot)) {
        LogError("The file is not a %s: its root element is not %s", savegame ? "savegame" : "project",
            GetXMLNameA(savegame ? eXmlSavegameRoot : eXmlProjectRoot));
        return false;
    }
    // Read from a project alone, so loading a savegame keeps the pair that the next save of the
    // project writes.
    if (!savegame) {
        m_VersionPair[0] = reader.ReadValue(eXmlVersionPairFirst, TProjectFileValue(int32_t(-1))).GetInt();
        m_VersionPair[1] = reader.ReadValue(eXmlVersionPairSecond, TProjectFileValue(int32_t(-1))).GetInt();
    }
    fileVersion = reader.ReadValue(eXmlFileVersion, TProjectFileValue(int32_t(-1))).GetInt();

    // A savegame is read with this version's layout; which fields and tables it holds
    // follows its own version, or this one when it names none.
    passVersion = fileVersion;
    if (!savegame) {
        RebuildSchemaIfNeeded(fileVersion);
        // A project without a version has -1, which also differs from the current one, so it gets
        // the blocks as well.
        if (fileVersion != m_CurrentVersion)
            AllocateObsoleteBlocks();
    } else {
        RebuildSchemaIfNeeded(m_CurrentVersion);
        if (passVersion < 0)
            passVersion = m_CurrentVersion;
    }
    // Has to follow the schema, because it rearranges the fields of the descriptors just built.
    if (GetLoadSaveSwitch())
        ReorderTables();
    reader.SetVersions(passVersion, m_CurrentVersion);
    reader.FirstChild();

    // This is the case when New has not been called before the load.
    if (!m_GameObject || m_GameObject->IsInvalid() || !m_GameDescriptor) {
        LogError("TQuistralen::Load: the project has no game object");
        return false;
    }
    return true;
}

// Reads a project or a savegame from a reader that stands at the root. The result can be false
// although the objects were read: SetupParents found an object with two owners or a circle, and
// the links at fault have been dropped.
bool TQuistralen::Load(TProjectFileReader& reader, bool savegame, int* outFileVersion, bool gameObjectOnly,
    bool preloadPass, TSignalSlot* progress, const TLoadSaveProgressHandler* events)
{
    TStopwatch stopwatch;
    TLoadSaveProgressEvent event;
    event.text = "ProgressLoad%s";
    event.done = true;

    reader.SetSavegame(savegame);
    // A savegame is laid over the running project, so its own tables are emptied and no others.
    if (savegame)
        ClearSavegameTables();
    else
        ClearAll();
    // The objects this load makes take their memory from an arena, in place of a few
    // heap allocations each.
    TBlockArena arena;
    TBlockArena::TScope arenaScope(arena);
    // A reader that checks the document along with the reading has the rest to check
    // after a failure too: a malformed document is refused as such, and what was read
    // from it goes.
    auto refuse = [&] {
        if (!reader.CheckDocument())
            ClearAll();
        return false;
    };
    int fileVersion = -1;
    int passVersion = -1;
    if (!BeginRead(reader, savegame, fileVersion, passVersion))
        return refuse();
    m_FileVersion = fileVersion;
    if (outFileVersion)
        *outFileVersion = fileVersion;
    Post(events, event, kGameTableId);
    BuildReadPassList(*m_GameDescriptor, savegame, passVersion);
    if (!m_GameObject->m_DataGroup->ReadObject(reader, kGameTableId)) {
        if (reader.CheckDocument())
            LogError("TQuistralen::Load: the game object could not be read");
        return refuse();
    }
    // A game object stored without an id gets its fixed one, while the index that was read is
    // kept.
    if (m_GameObject->m_Key.objectId < 0)
        m_GameObject->SetReadIdentity(kGameObjectId, kGameTableId, m_GameObject->m_Index);
    if (!savegame)
        m_GameDescriptor->CallLoaded(*m_GameObject);

    if (!gameObjectOnly) {
        int count = 0;
        int tableCount = static_cast<int>(m_PassOrder.size());
        // The pre-load pass of a project reads nothing after its last pre-load table:
        // moving on over the other tables would only walk their bytes.
        bool preloadOnly = preloadPass && !savegame;
        // Counts the pre-load tables still to come. If they stand at places 2 and 5 of the pass
        // order, the first five tables are visited and nothing is read from the sixth on.
        int preloadLeft = 0;
        for (TTable* table : m_PassOrder)
            preloadLeft += table->IsPreload() ? 1 : 0;
        for (TTable* table : m_PassOrder) {
            ++count;
            if (progress) {
                TSignalMessage message;
                message.id = eSignalLoadingProgress;
                message.values[0] = count;
                message.values[1] = tableCount;
                TSignalReply reply;
                progress->HandleMessage(message, reply);
            }
            Post(events, event, table->GetTableIndex());
            if (!table->GetDescriptor()) {
                LogError("TQuistralen::Load: table %d has no descriptor", table->GetTableIndex());
                return refuse();
            }
            // Goes on with the loop instead of leaving it, so that the progress still counts up to
            // the last table.
            if (preloadOnly && preloadLeft == 0)
                continue;
            preloadLeft -= table->IsPreload() ? 1 : 0;
            BuildReadPassList(*table->GetDescriptor(), savegame, passVersion);
            // A savegame is read in full, whatever preloadPass says.
            if (!table->Read(reader, savegame ? false : preloadPass))
                return refuse();
        }
    }
    // What the reading did not reach is checked when the whole file counts.
    bool wholeFileRead = !gameObjectOnly && (!preloadPass || savegame);
    if (wholeFileRead && !reader.CheckDocument()) {
        ClearAll();
        return false;
    }

    LogMessage("Serialization finished. Needed time: %d ms", stopwatch.GetElapsed());
    stopwatch.Restart();
    bool parentsOk = SetupParents(wholeFileRead, savegame);
    LogMessage("SetupParents finished. Needed time: %d ms", stopwatch.GetElapsed());
    stopwatch.Restart();
    // Runs even if the parents were not in order, so that the incoming links are in place and
    // m_ReadLinks is empty afterwards.
    SortLinks();
    LogMessage("SortLinks finished. Needed time: %d ms", stopwatch.GetElapsed());
    return parentsOk;
}

// Starts from the beginning of the document, so one reader can serve several loads one after
// another.
bool TQuistralen::LoadFromReader(TProjectFileReader& reader, int* outFileVersion, bool savegame,
    bool gameObjectOnly, bool preloadPass, TSignalSlot* progress, const TLoadSaveProgressHandler* events)
{
    RegisterDataObjectThread();
    if (!reader.Rewind())
        return false;
    bool ok = Load(reader, savegame, outFileVersion, gameObjectOnly, preloadPass, progress, events);
    // Reading a savegame does not change whether the project has unsaved changes.
    if (ok && !savegame)
        m_Modified = false;
    return ok;
}

namespace {

// A virtual entry name opens the entry in its container, any other name the plain file.
bool OpenProjectFile(const TFileName& path, TXMLFileReader& reader, bool checkWhileReading = false)
{
    // Opening the file and reading its document are two steps. Just the first has a reason to
    // report here; its sentence is added to the message if there is one.
    if (!TComposedFileManager::Open(reader, path)) {
        const std::string reason = OpenFailureSentence(reader.GetOpenFailure());
        LogError("The project file %s could not be opened%s%s", path.GetFullPath().c_str(),
            reason.empty() ? "" : ". ", reason.c_str());
        return false;
    }
    reader.SetFileName(path);
    return reader.OpenFromFile(checkWhileReading);
}

} // namespace

// The reader belongs to the caller and is not closed here, so it can be used for a further load.
bool TQuistralen::LoadFromFile(const TFileName& path, TXMLFileReader& reader, int* outFileVersion,
    bool gameObjectOnly, bool preloadPass, TSignalSlot* progress, const TLoadSaveProgressHandler* events)
{
    RegisterDataObjectThread();
    // A path without a name leaves the project path as it was, while m_FilePath takes the new path
    // in either case.
    if (path.HasName())
        m_ProjectPath = path;
    m_FilePath = path;
    reader.SetSavegame(false);
    // The project's bytes are checked along with the reading, which they then need
    // only once; a malformed file is still refused by the load, and what was read
    // from it goes (savegames, read over a running game, are checked first).
    if (!OpenProjectFile(path, reader, true))
        return false;
    bool ok = Load(reader, false, outFileVersion, gameObjectOnly, preloadPass, progress, events);
    if (ok)
        m_Modified = false;
    return ok;
}

// Mode 1 reads a savegame over the loaded project; with another mode the file is read as a project
// and replaces it. The reader is local and is closed whatever the outcome.
bool TQuistralen::ReadSavegame(const TFileName& path, int mode, int* outFileVersion)
{
    RegisterDataObjectThread();
    bool savegame = mode == 1;
    TXMLFileReader reader;
    reader.SetSavegame(savegame);
    if (!OpenProjectFile(path, reader))
        return false;
    bool ok;
    if (savegame) {
        reader.SetFileName(TFileName(path.GetPath() + "/savegame/somesavegame.qmd"));
        // The read empties the savegame tables first and fails half-way: it starts only
        // when it would not.
        ok = CheckSavegame(reader) && Load(reader, true, outFileVersion, false, false, nullptr, nullptr);
    } else {
        ok = Load(reader, false, outFileVersion, false, false, nullptr, nullptr);
        if (ok)
            m_Modified = false;
    }
    reader.Close();
    return ok;
}

// A trial run of a savegame load: the same schema, pass lists and table order, but the values are
// only checked. It collects which objects the file would make and who would own them. A change in
// how Load reads savegames has to be made here too.
bool TQuistralen::CheckSavegame(TProjectFileReader& reader)
{
    // The steps of Load for a savegame, in its order.
    reader.SetSavegame(true);
    int fileVersion = -1;
    int passVersion = -1;
    if (!reader.Rewind() || !BeginRead(reader, true, fileVersion, passVersion))
        return false;
    TSavegameCheck check;
    std::vector<TLink> links;
    BuildReadPassList(*m_GameDescriptor, true, passVersion);
    bool ok = TDataGroup::CheckObject(reader, *m_GameDescriptor, -1, links);
    if (!ok)
        LogError("TQuistralen::Load: the game object could not be read");
    // The owning links of the game object are noted here, and those of the tables in
    // CheckSavegameRead.
    for (const TLink& link : links) {
        if (link.IsOwning() && !link.IsEmpty())
            check.owning.push_back({m_GameObject->GetKey(), link.GetKey(), link.GetFieldId()});
    }
    for (TTable* table : m_PassOrder) {
        if (!ok)
            break;
        if (!table->GetDescriptor()) {
            LogError("TQuistralen::Load: table %d has no descriptor", table->GetTableIndex());
            ok = false;
            break;
        }
        BuildReadPassList(*table->GetDescriptor(), true, passVersion);
        ok = table->CheckSavegameRead(reader, check);
    }
    ok = ok && CheckSavegameParents(check);
    // Load expects the reader at the root element again.
    reader.Rewind();
    return ok;
}

// Applies the file's owning links to a map and not to the objects, and refuses what SetupParents
// would report as an error. A child that is missing is passed over, since the load itself just
// drops such a link.
bool TQuistralen::CheckSavegameParents(const TSavegameCheck& check) const
{
    // As SetupParents applies them: a child that will not exist loses the link; one
    // owned twice, or the game object, is refused.
    auto exists = [&](const TObjectKey& key) {
        // The savegame tables will be emptied, so an object there exists just when the file makes
        // it. Objects of other tables are not touched and count as they are now.
        if (IsSavegameTable(key.tableId))
            return check.made.count(key) > 0;
        return FindRealObject(key) != nullptr;
    };
    std::unordered_map<TObjectKey, TObjectKey, TObjectKeyHash> parentOf;
    for (const TPendingParent& entry : check.owning) {
        if (!exists(entry.child))
            continue;
        if (parentOf.count(entry.child) || entry.child.tableId == kGameTableId) {
            LogError("Object %d of table %d is owned more than once (by object %d of table %d); the link is dropped",
                entry.child.objectId, entry.child.tableId, entry.parent.objectId, entry.parent.tableId);
            return false;
        }
        parentOf.emplace(entry.child, entry.parent);
    }
    // Every other object keeps the parent it has now; the savegame tables' others are
    // gone. A circle passes through a link of the savegame.
    auto parent = [&](const TObjectKey& key) -> TObjectKey {
        // An owner named in the savegame replaces the parent the object has at the moment.
        auto found = parentOf.find(key);
        if (found != parentOf.end())
            return found->second;
        if (IsSavegameTable(key.tableId))
            return TObjectKey();
        const TQuistralenObject* object = FindRealObject(key);
        return object ? object->GetParentKey() : TObjectKey();
    };
    // Keys already known to lead to no circle. A walk stops at them, so shared ancestors are not
    // walked again for each child.
    std::unordered_set<TObjectKey, TObjectKeyHash> done;
    std::unordered_set<TObjectKey, TObjectKeyHash> path;
    for (const auto& [child, owner] : parentOf) {
        path.clear();
        for (TObjectKey key = child; !key.IsEmpty() && !done.count(key); key = parent(key)) {
            // A key met twice on one walk closes a circle: if X is owned by Y and Y by X, the walk
            // goes X, Y, X and the file is refused.
            if (!path.insert(key).second) {
                LogError("Object %d of table %d owns itself through its children; its owning link is dropped",
                    key.objectId, key.tableId);
                return false;
            }
        }
        done.insert(path.begin(), path.end());
    }
    return true;
}

bool TQuistralen::Save(bool savegame, TProjectFileWriter& writer, const TLoadSaveProgressHandler* events)
{
    return WriteVersion(savegame, writer, events, m_CurrentVersion);
}

// Writes the project in the form of an older version and then returns to the current schema, even
// if the writing failed. When the schema still is that of the wanted version, as after loading
// such a file, the old fields keep their stored values and their blocks are neither made nor freed
// here.
bool TQuistralen::SaveAtVersion(TProjectFileWriter& writer, int version)
{
    // Objects made at this version lack the old fields' storage: they write defaults.
    bool fresh = !m_GameDescriptor || m_GameDescriptor->GetFileVersion() != version;
    if (fresh)
        BuildSchema(version, m_CurrentVersion);
    if (fresh && version != m_CurrentVersion)
        AllocateObsoleteBlocks();
    bool ok = WriteVersion(false, writer, nullptr, version);
    if (fresh && version != m_CurrentVersion)
        FreeObsoleteBlocks();
    BuildSchema(m_CurrentVersion, m_CurrentVersion);
    return ok;
}

// Writes what BeginRead and Load take in, in the same order: the version attributes, the game
// object, then the tables in pass order. The two sides have to be changed together.
bool TQuistralen::WriteVersion(
    bool savegame, TProjectFileWriter& writer, const TLoadSaveProgressHandler* events, int version)
{
    TLoadSaveProgressEvent event;
    event.text = "ProgressSave%s";
    event.done = true;

    writer.SetSavegame(savegame);
    writer.BeginElement(savegame ? eXmlSavegameRoot : eXmlProjectRoot);
    writer.SetChildCount(static_cast<int>(m_Tables.size()) + 1);
    if (!savegame) {
        writer.WriteAttribute(eXmlVersionPairFirst, TProjectFileValue(int32_t(m_VersionPair[0])));
        writer.WriteAttribute(eXmlVersionPairSecond, TProjectFileValue(int32_t(m_VersionPair[1])));
    }
    // For another version SaveAtVersion has already built the schema, and building the current one
    // here would undo that.
    if (version == m_CurrentVersion)
        BuildSchema(m_CurrentVersion, m_CurrentVersion);
    if (GetLoadSaveSwitch())
        ReorderTables();
    writer.SetVersions(version, version);
    writer.WriteAttribute(eXmlFileVersion, TProjectFileValue(int32_t(version)));
    writer.EndAttributes(true);

    if (!m_GameObject || m_GameObject->IsInvalid() || !m_GameDescriptor) {
        LogError("TQuistralen::Save: the project has no game object");
        return false;
    }
    Post(events, event, kGameTableId);
    // An older version's file holds its old fields too.
    bool oldFields = version != m_CurrentVersion;
    // The last argument leaves the obsolete fields out, so it is true just for a file of the
    // current version.
    m_GameDescriptor->BuildPassList(savegame, false, !oldFields);
    if (!m_GameObject->m_DataGroup->WriteObject(writer, kGameTableId))
        return false;
    for (TTable* table : m_PassOrder) {
        Post(events, event, table->GetTableIndex());
        if (!table->GetDescriptor())
            continue;
        // Built right before the table is written, since the descriptor may still hold the list of
        // an earlier load or save.
        table->GetDescriptor()->BuildPassList(savegame, false, !oldFields);
        table->Write(writer);
    }
    writer.EndElement(savegame ? eXmlSavegameRoot : eXmlProjectRoot);
    return true;
}

// The writer is closed here after a successful save; after a failed one it is left open for the
// caller. The project's modified flag is not touched.
bool TQuistralen::SaveAsSavegame(TProjectFileWriter& writer)
{
    writer.SetSavegame(true);
    if (!Save(true, writer))
        return false;
    return writer.Close();
}

// Frees the XML names and the field registry, which are shared by the whole program. Loading asks
// for XML names, so this belongs after the last load or save.
void ShutdownDataModel()
{
    FreeXMLNames();
    FreeFieldRegistry();
}
