/*
 * Gives one class two roles: a real object that owns the data group with its field values, and
 * light handles that point at a real object and copy its identity. Binding a handle enters it in
 * the target's handle list, so that a dying real object can cut its handles loose, and they turn
 * invalid instead of dangling. Reads and writes pass a validity check, which also covers the
 * calling thread, and then go to the shared data group. Links come in two kinds: owning ones,
 * whose removal deletes the child, and referencing ones, mirrored in the project's reverse link
 * index. Code that changes links has to keep the field, that index and the modified flags in step,
 * and must expect a deletion or a listener to invalidate the object it is working on.
 */
#include "data/QuistralenObject.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "data/DataGroup.h"
#include "data/EventHandlerInterface.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/Table.h"
#include "data/TableDescriptor.h"
#include "platform/Log.h"

namespace {

// Off at start, so objects are usable from every thread until the restriction is switched on.
std::atomic<bool> gRestriction{false};
// The default id equals that of no running thread: with the restriction on and no thread
// registered, every thread is turned away.
std::atomic<std::thread::id> gDataThread{std::thread::id()};

} // namespace

void SetDataObjectRestriction(bool on)
{
    gRestriction = on;
}

bool IsDataObjectRestrictionOn()
{
    return gRestriction;
}

// One thread is registered at a time; a later call from another thread replaces it.
void RegisterDataObjectThread()
{
    gDataThread = std::this_thread::get_id();
}

// While the restriction is on, other threads see objects as invalid: IsInvalid and GetTyped both
// ask here, so their reads give defaults and their writes return false.
bool IsDataObjectThread()
{
    return !gRestriction || gDataThread.load() == std::this_thread::get_id();
}

TQuistralenObject::TQuistralenObject() = default;

// Makes a wildcard when given true. It has no target and no data group, so code that accepts
// wildcards has to test IsAny before IsInvalid.
TQuistralenObject::TQuistralenObject(bool any) : m_Any(any) {}

TQuistralenObject::TQuistralenObject(const TQuistralenObject* source)
{
    Assign(source);
}

// Copying gives another handle to the same data, even when the source is a real object; field
// values are not duplicated.
TQuistralenObject::TQuistralenObject(const TQuistralenObject& source)
{
    Assign(&source);
}

// The one constructor that makes a real object. The data group created here belongs to it and is
// deleted in ReleaseRealObject; handles merely borrow the pointer.
TQuistralenObject::TQuistralenObject(
    int objectId, int index, int tableId, TQuistralen* owner, TTableDescriptor* descriptor)
    : m_Key(objectId, tableId), m_Index(index), m_Real(true), m_Owner(owner)
{
    m_DataGroup = new TDataGroup(owner, descriptor, this);
}

// A handle just leaves its target's list, while a real object also has to detach its handles and
// the links other objects hold to it.
TQuistralenObject::~TQuistralenObject()
{
    if (m_Real)
        ReleaseRealObject();
    else
        Release(true);
}

// Binds this handle to the real object behind the source, so that chains of handles do not form: a
// handle copied from a handle points straight at the real object.
TQuistralenObject& TQuistralenObject::Assign(const TQuistralenObject* source)
{
    if (m_Real)
        return *this; // a real object stays itself
    if (!source) {
        Release(true);
        return *this;
    }
    const TQuistralenObject* resolved = source->Resolve();
    // Already bound to the same target: leaving and rejoining its handle list would gain nothing.
    if (source == this || (m_Target && resolved == m_Target))
        return *this;
    Release(true);
    // Tested before IsInvalid, because a wildcard without a target has no data group and would be
    // dropped as invalid there.
    if (source->IsAny()) {
        m_Any = true;
        return *this;
    }
    // Covers a source read from a thread the restriction shuts out as well; this handle then stays
    // without a target.
    if (source->IsInvalid())
        return *this;
    TQuistralenObject* target = const_cast<TQuistralenObject*>(resolved);
    m_HandleSlot = static_cast<int32_t>(target->m_Handles.size()); // just released, so not yet in the list
    target->m_Handles.push_back(this);
    m_Target = target;
    // Parent, key and index are copies taken at binding. SetIndex and SetParentKey later write to
    // the target and to the handle they are called on, not to its other handles.
    m_ParentKey = target->m_ParentKey;
    m_ParentField = target->m_ParentField;
    m_Owner = target->m_Owner;
    m_Key = target->m_Key;
    m_Index = target->m_Index;
    m_Any = target->m_Any;
    m_DataGroup = target->m_DataGroup;
    return *this;
}

// Unbinds a handle; real objects and handles without an owner are left as they are. With
// unregister false the target's list is not touched, which ReleaseRealObject needs because it has
// already emptied that list.
void TQuistralenObject::Release(bool unregister)
{
    if (m_Real || !m_Owner)
        return;
    if (m_Target && unregister)
        m_Target->RemoveHandle(this);
    m_HandleSlot = -1;
    m_Target = nullptr;
    m_DataGroup = nullptr;
    m_Key = TObjectKey();
    m_ParentKey = TObjectKey();
    m_ParentField = -1;
    m_Owner = nullptr;
    m_Any = false;
}

// The order matters: handles are cut first, then the links of other objects are removed while
// m_Key still identifies this one, and the data group and the key go last.
void TQuistralenObject::ReleaseRealObject()
{
    if (!m_Owner)
        return;
    std::vector<TQuistralenObject*> handles;
    // The list is moved out first, so the loop runs over a local copy that nothing reached through
    // the object can alter.
    handles.swap(m_Handles);
    for (TQuistralenObject* handle : handles) {
        if (handle->m_Target)
            handle->Release(false);
    }
    // When the whole project is being cleared, the holders go too, and tidying up their links one
    // by one would be wasted work.
    if (!m_Owner->IsClearing()) {
        // No referencing link to a deleted object survives.
        std::vector<TReverseLink> holders;
        m_Owner->TakeReverseLinks(*this, holders);
        for (const TReverseLink& entry : holders) {
            if (TQuistralenObject* holder = m_Owner->FindRealObject(entry.source)) {
                // A link list may name this object several times, and RemoveLink takes out one
                // entry per call. For the list A, X, B, X with X dying, two calls remove the
                // entries and the third returns false. A single link field needs one call only.
                while (holder->RemoveLink(entry.fieldId, m_Key, false)) {
                    if (holder->GetFieldType(entry.fieldId) != eFieldLinkList)
                        break;
                }
            }
        }
    }
    delete m_DataGroup;
    m_DataGroup = nullptr;
    m_Key = TObjectKey();
    m_ParentKey = TObjectKey();
    m_ParentField = -1;
    m_Owner = nullptr;
    m_Any = false;
}

// Takes constant time, as the handle remembers its slot. Comparing the entry itself rejects a slot
// number that belongs to another object's list.
bool TQuistralenObject::HoldsHandle(const TQuistralenObject* handle) const
{
    const int32_t slot = handle->m_HandleSlot;
    return slot >= 0 && size_t(slot) < m_Handles.size() && m_Handles[size_t(slot)] == handle;
}

void TQuistralenObject::AddHandle(TQuistralenObject* handle)
{
    if (!handle || handle->m_Real || HoldsHandle(handle))
        return;
    handle->m_HandleSlot = static_cast<int32_t>(m_Handles.size());
    m_Handles.push_back(handle);
}

// With handles a, b, c in slots 0 to 2, removing a moves c to slot 0 and shortens the list to c,
// b, without a search or a shift.
void TQuistralenObject::RemoveHandle(TQuistralenObject* handle)
{
    // The last handle takes the place of the one leaving; the list's order means nothing.
    if (!handle || handle->m_Real || !HoldsHandle(handle))
        return;
    const size_t slot = size_t(handle->m_HandleSlot);
    TQuistralenObject* last = m_Handles.back();
    m_Handles[slot] = last;
    last->m_HandleSlot = static_cast<int32_t>(slot);
    m_Handles.pop_back();
    // Has to come last: if the leaving handle is also the last entry, the steps above have just
    // written its old slot back into it.
    handle->m_HandleSlot = -1;
}

// The key is checked on the target, the data group on this handle, whose pointer Release clears.
// The thread check makes a sound object count as invalid on a thread that is shut out.
bool TQuistralenObject::IsInvalid() const
{
    return Resolve()->m_Key.objectId == -1 || !m_DataGroup || !IsDataObjectThread();
}

bool TQuistralenObject::IsAny() const
{
    return Resolve()->m_Any;
}

// Wildcards without a target equal only each other, and so do invalid objects; everything else is
// compared by key, so a handle equals its real object.
bool TQuistralenObject::operator==(const TQuistralenObject& other) const
{
    bool anyA = IsAny() && !m_Target;
    bool anyB = other.IsAny() && !other.m_Target;
    if (anyA || anyB)
        return anyA && anyB;
    bool invalidA = IsInvalid();
    bool invalidB = other.IsInvalid();
    if (invalidA || invalidB)
        return invalidA && invalidB;
    return GetKey() == other.GetKey();
}

// Writes the target and this handle's own copy, which would otherwise differ at once.
void TQuistralenObject::SetIndex(int index)
{
    if (IsInvalid())
        return;
    Resolve()->m_Index = index;
    m_Index = index;
}

// The gate for most accessors here: an invalid object yields null, which they turn into a default,
// a false or no action.
TDataGroup* TQuistralenObject::GetDataGroup() const
{
    return IsInvalid() ? nullptr : Resolve()->m_DataGroup;
}

TTableDescriptor* TQuistralenObject::GetDescriptor() const
{
    TDataGroup* group = GetDataGroup();
    return group ? group->GetDescriptor() : nullptr;
}

int TQuistralenObject::GetFieldType(int fieldId) const
{
    TTableDescriptor* descriptor = GetDescriptor();
    return descriptor ? descriptor->GetFieldType(fieldId) : -1;
}

// The result points at the value stored in the group, so the link code writes through it. It
// should be fetched again after anything that may delete objects.
void* TQuistralenObject::GetValue(int fieldId, int type) const
{
    TDataGroup* group = GetDataGroup();
    return group ? group->GetValue(fieldId, type) : nullptr;
}

bool TQuistralenObject::SetValue(int fieldId, const void* value, int type, int mode)
{
    TDataGroup* group = GetDataGroup();
    return group && group->SetValue(fieldId, value, type, mode);
}

// Changes just this object's own key and index, without going to a target and without a validity
// check.
void TQuistralenObject::SetReadIdentity(int objectId, int tableId, int index)
{
    m_Key = TObjectKey(objectId, tableId);
    m_Index = index;
}

// Records the parent on the child's side only; the link in the parent's field is written by
// SetParent. The project is told of the change before the keys are altered.
void TQuistralenObject::SetParentKey(const TObjectKey& parent, int fieldId)
{
    if (m_Owner)
        m_Owner->NoteParentChange();
    TQuistralenObject* self = Resolve();
    self->m_ParentKey = parent;
    self->m_ParentField = fieldId;
    m_ParentKey = parent;
    m_ParentField = fieldId;
}

// The default is returned by reference, so callers pass a static one that outlives the call. It
// covers invalid objects and shut-out threads; a valid object whose field gives null gets what
// FieldValue makes of null.
template <typename T>
const T& TQuistralenObject::GetTyped(int fieldId, const T& invalidDefault) const
{
    // IsInvalid and GetValue in one pass: frames read several fields of every running
    // animation and action, and each resolved the handle three times.
    if (!IsDataObjectThread())
        return invalidDefault;
    const TQuistralenObject* resolved = m_Target ? m_Target : this;
    if (resolved->m_Key.objectId == -1 || !m_DataGroup)
        return invalidDefault;
    TDataGroup* group = resolved->m_DataGroup;
    return FieldValue<T>(group ? group->GetValue(fieldId, TFieldTraits<T>::kType) : nullptr);
}

bool TQuistralenObject::GetBool(int fieldId) const
{
    static const bool invalid = false;
    return GetTyped<bool>(fieldId, invalid);
}

// An invalid object reads as -1, which the result alone does not tell from a stored -1.
int32_t TQuistralenObject::GetInt(int fieldId) const
{
    static const int32_t invalid = -1;
    return GetTyped<int32_t>(fieldId, invalid);
}

const std::string& TQuistralenObject::GetString(int fieldId) const
{
    static const std::string invalid;
    return GetTyped<std::string>(fieldId, invalid);
}

const TFileName& TQuistralenObject::GetPath(int fieldId) const
{
    static const TFileName invalid;
    return GetTyped<TFileName>(fieldId, invalid);
}

float TQuistralenObject::GetFloat(int fieldId) const
{
    static const float invalid = -1.0f;
    return GetTyped<float>(fieldId, invalid);
}

const TPoint& TQuistralenObject::GetPoint(int fieldId) const
{
    static const TPoint invalid;
    return GetTyped<TPoint>(fieldId, invalid);
}

const TRect& TQuistralenObject::GetRect(int fieldId) const
{
    static const TRect invalid;
    return GetTyped<TRect>(fieldId, invalid);
}

const TSprite& TQuistralenObject::GetSprite(int fieldId) const
{
    static const TSprite invalid;
    return GetTyped<TSprite>(fieldId, invalid);
}

const std::string& TQuistralenObject::GetName() const
{
    static const std::string invalid;
    TDataGroup* group = GetDataGroup();
    return group ? group->GetName() : invalid;
}

// Copies the whole stored list and returns its length. On an invalid object the result is 0 and
// the caller's list keeps its old contents, so a reused list must be judged by the returned count.
template <typename T>
int TQuistralenObject::GetList(int fieldId, T& list) const
{
    if (IsInvalid())
        return 0;
    list = FieldValue<T>(GetValue(fieldId, TFieldTraits<T>::kType));
    return static_cast<int>(list.size());
}

int TQuistralenObject::GetRectList(int fieldId, TRectList& list) const { return GetList(fieldId, list); }
int TQuistralenObject::GetSpriteList(int fieldId, TSpriteList& list) const { return GetList(fieldId, list); }
int TQuistralenObject::GetPointList(int fieldId, TPointList& list) const { return GetList(fieldId, list); }
int TQuistralenObject::GetStringList(int fieldId, TStringList& list) const { return GetList(fieldId, list); }
int TQuistralenObject::GetIntList(int fieldId, TIntList& list) const { return GetList(fieldId, list); }
int TQuistralenObject::GetPathList(int fieldId, TPathList& list) const { return GetList(fieldId, list); }
int TQuistralenObject::GetFloatList(int fieldId, TFloatList& list) const { return GetList(fieldId, list); }

// Counts the entries without copying the list; fields that are not lists count as 0.
int TQuistralenObject::GetListSize(int fieldId) const
{
    if (IsInvalid())
        return 0;
    int type = GetFieldType(fieldId);
    if (!IsListFieldType(type))
        return 0;
    return GetFieldListSize(type, GetValue(fieldId, type));
}

// The typed setters pass the value's address with the matching type tag, and the two must agree
// because the pointer carries no type. The mode goes through unchanged.
bool TQuistralenObject::SetBool(int fieldId, bool value, int mode) { return SetValue(fieldId, &value, eFieldBool, mode); }
bool TQuistralenObject::SetInt(int fieldId, int32_t value, int mode) { return SetValue(fieldId, &value, eFieldInt, mode); }
bool TQuistralenObject::SetString(int fieldId, const std::string& value, int mode)
{
    return SetValue(fieldId, &value, eFieldString, mode);
}
bool TQuistralenObject::SetPath(int fieldId, const TFileName& value, int mode)
{
    return SetValue(fieldId, &value, eFieldPath, mode);
}
bool TQuistralenObject::SetFloat(int fieldId, float value, int mode) { return SetValue(fieldId, &value, eFieldFloat, mode); }
bool TQuistralenObject::SetRectList(int fieldId, const TRectList& value, int mode)
{
    return SetValue(fieldId, &value, eFieldRectList, mode);
}
bool TQuistralenObject::SetSpriteList(int fieldId, const TSpriteList& value, int mode)
{
    return SetValue(fieldId, &value, eFieldSpriteList, mode);
}
bool TQuistralenObject::SetPointList(int fieldId, const TPointList& value, int mode)
{
    return SetValue(fieldId, &value, eFieldPointList, mode);
}
bool TQuistralenObject::SetIntList(int fieldId, const TIntList& value, int mode)
{
    return SetValue(fieldId, &value, eFieldIntList, mode);
}
bool TQuistralenObject::SetFloatList(int fieldId, const TFloatList& value, int mode)
{
    return SetValue(fieldId, &value, eFieldFloatList, mode);
}
bool TQuistralenObject::SetPoint(int fieldId, const TPoint& value, int mode)
{
    return SetValue(fieldId, &value, eFieldPoint, mode);
}
bool TQuistralenObject::SetRect(int fieldId, const TRect& value, int mode)
{
    return SetValue(fieldId, &value, eFieldRect, mode);
}
bool TQuistralenObject::SetSprite(int fieldId, const TSprite& value, int mode)
{
    return SetValue(fieldId, &value, eFieldSprite, mode);
}

// Callers store the new value first, so a listener reads that from the field and receives the
// previous target as the event's argument. The argument stays unbound if there was no previous
// key.
void TQuistralenObject::NotifyLinkChange(int fieldId, const TObjectKey& oldKey, bool notify)
{
    if (!notify)
        return;
    TDataGroup* group = GetDataGroup();
    if (!group)
        return;
    TQuistralenObject old;
    if (!oldKey.IsEmpty() && m_Owner)
        m_Owner->GetObject(oldKey, old, false);
    group->Notify(fieldId, kFieldChangedEvent, &old);
}

// Replaces the content of a single link field and keeps the reverse index in step. True also means
// that nothing needed to change; false means there is no such field, or this object vanished
// during the replacement.
bool TQuistralenObject::StoreSingleLink(int fieldId, const TLink& newLink, bool notify)
{
    void* slot = GetValue(fieldId, eFieldLink);
    if (!slot)
        return false;
    TLink* stored = &FieldValue<TLink>(slot);
    bool bothEmpty = stored->IsEmpty() && !stored->IsAny() && newLink.IsEmpty() && !newLink.IsAny();
    if (*stored == newLink || bothEmpty)
        return true;
    // Naming the child the field already owns would delete it and keep a reference to
    // what is gone: it changes nothing.
    if (stored->IsOwning() && !newLink.IsEmpty() && stored->GetKey() == newLink.GetKey())
        return true;
    // Project and key are copied up front, because removing the old child runs listeners that may
    // unbind this handle.
    TQuistralen* project = m_Owner;
    TObjectKey holder = GetKey();
    TLink old = *stored;
    if (old.IsOwning() && !old.IsEmpty()) {
        RemoveLink(fieldId, old.GetKey(), notify); // deletes the old child
        if (IsInvalid())
            return false; // a listener removed this object
        // Fetched anew, since the deletion above may have run other code on this object.
        stored = &FieldValue<TLink>(GetValue(fieldId, eFieldLink));
    } else if (!old.IsEmpty()) {
        project->RemoveReverseLink(holder, old.GetKey(), old.GetFieldId());
    }
    *stored = newLink;
    GetDataGroup()->SetChanged(true);
    project->SetModified(true);
    // Owning links stay out of the reverse index: the child names its holder through its parent
    // key.
    if (newLink.IsReferencing())
        project->AddReverseLink(holder, newLink.GetKey(), fieldId, true);
    NotifyLinkChange(fieldId, old.GetKey(), notify);
    return true;
}

// On a link field this replaces the content, and an empty target key clears it. On a link list it
// appends a reference without looking for duplicates, refuses an empty key and sends no
// notification.
bool TQuistralenObject::SetLink(int fieldId, const TQuistralenObject& target, bool notify)
{
    if (IsInvalid())
        return false;
    TLink link(target.GetKey(), fieldId, false);
    int type = GetFieldType(fieldId);
    if (type == eFieldLink)
        return StoreSingleLink(fieldId, link, notify);
    if (type != eFieldLinkList || link.IsEmpty())
        return false;
    TLinkList& links = FieldValue<TLinkList>(GetValue(fieldId, eFieldLinkList));
    links.push_back(link);
    GetDataGroup()->SetChanged(true);
    m_Owner->SetModified(true);
    m_Owner->AddReverseLink(GetKey(), link.GetKey(), fieldId, true);
    return true;
}

// An owned child is deleted by this, as StoreSingleLink removes it before storing the empty link.
bool TQuistralenObject::ClearLink(int fieldId, bool notify)
{
    if (IsInvalid() || GetFieldType(fieldId) != eFieldLink)
        return false;
    TLink empty;
    empty.SetFieldId(fieldId);
    return StoreSingleLink(fieldId, empty, notify);
}

bool TQuistralenObject::SetLinkAny(int fieldId, bool notify)
{
    if (IsInvalid() || GetFieldType(fieldId) != eFieldLink)
        return false;
    TLink any(true);
    any.SetFieldId(fieldId);
    return StoreSingleLink(fieldId, any, notify);
}

// Takes one entry out and hands an owned child's key back instead of deleting the child, so that
// the caller can finish with the list first. If a list references X twice, the first removal keeps
// the reverse index entry and the second drops it.
bool TQuistralenObject::EraseLinkEntry(TLinkList& list, size_t position, int fieldId, TObjectKey* child)
{
    TLink link = list[position];
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(position));
    if (link.IsOwning()) {
        *child = link.GetKey();
    } else if (!link.IsEmpty()) {
        // The index holds one entry per holder, field and target; keep it while
        // another link of the list still names the same object.
        bool another = std::any_of(list.begin(), list.end(),
            [&](const TLink& other) { return other.IsReferencing() && other.GetKey() == link.GetKey(); });
        if (!another)
            m_Owner->RemoveReverseLink(GetKey(), link.GetKey(), fieldId);
    }
    return true;
}

// Removes the first link with this key. For an owning link the child is deleted too, as the very
// last step, when the field and the flags are already settled.
bool TQuistralenObject::RemoveLink(int fieldId, const TObjectKey& key, bool notify)
{
    if (key.IsEmpty() || IsInvalid())
        return false;
    // Kept in a local because a listener may unbind this handle before the child is deleted below.
    TQuistralen* project = m_Owner;
    TObjectKey child;
    bool removed = false;
    int type = GetFieldType(fieldId);
    if (type == eFieldLink) {
        TLink& stored = FieldValue<TLink>(GetValue(fieldId, eFieldLink));
        if (stored.GetKey() != key)
            return false;
        TLink old = stored;
        stored.Reset();
        if (old.IsOwning())
            child = old.GetKey();
        else
            project->RemoveReverseLink(GetKey(), old.GetKey(), old.GetFieldId());
        GetDataGroup()->SetChanged(true);
        project->SetModified(true);
        removed = true;
        // Sent before an owned child is deleted, so listeners can still look up the old target.
        NotifyLinkChange(fieldId, old.GetKey(), notify);
    } else if (type == eFieldLinkList) {
        TLinkList& links = FieldValue<TLinkList>(GetValue(fieldId, eFieldLinkList));
        auto it = std::find_if(links.begin(), links.end(), [&](const TLink& link) { return link.GetKey() == key; });
        if (it != links.end()) {
            EraseLinkEntry(links, static_cast<size_t>(it - links.begin()), fieldId, &child);
            GetDataGroup()->SetChanged(true);
            project->SetModified(true);
            removed = true;
        }
    }
    if (!child.IsEmpty()) {
        if (TQuistralenObject* real = project->FindRealObject(child)) {
            TQuistralenObject doomed(real);
            project->DeleteObject(doomed);
        }
    }
    return removed;
}

// Replaces the whole list while keeping owned children that are named again. Say the old list owns
// A and B and references C, and the new one is B, B, C: A is deleted, the first B stays owned, the
// second B becomes a reference, and C's reverse link is removed and added again.
bool TQuistralenObject::SetLinkList(int fieldId, const TQuistralenObjectList& list, bool notify)
{
    if (IsInvalid() || GetFieldType(fieldId) != eFieldLinkList)
        return false;
    TQuistralen* project = m_Owner;
    TObjectKey holder = GetKey();
    // Owned children the new list names again stay owned instead of being deleted.
    std::unordered_set<TObjectKey, TObjectKeyHash> wanted;
    for (const TQuistralenObject& object : list)
        wanted.insert(object.GetKey());
    // The old list is taken whole, so that the deletions below find nothing of it to
    // remove one at a time; each referenced object loses its reverse link once.
    TLinkList old;
    old.swap(FieldValue<TLinkList>(GetValue(fieldId, eFieldLinkList)));
    std::unordered_map<TObjectKey, size_t, TObjectKeyHash> kept;
    std::unordered_set<TObjectKey, TObjectKeyHash> referenced;
    std::vector<TObjectKey> doomed;
    for (const TLink& link : old) {
        if (link.IsEmpty())
            continue;
        if (!link.IsOwning()) {
            if (referenced.insert(link.GetKey()).second)
                project->RemoveReverseLink(holder, link.GetKey(), fieldId);
            continue;
        }
        if (wanted.count(link.GetKey()))
            ++kept[link.GetKey()];
        else
            doomed.push_back(link.GetKey());
    }
    old = TLinkList();
    // Owned children left out go with what they own, each table passed over once however
    // many go; one may take this object along.
    if (!doomed.empty())
        TTable::DeleteOwnedTrees(*project, doomed);
    // The deletions can reach this object itself, and then there is no field left to fill.
    if (IsInvalid())
        return false;
    TLinkList& links = FieldValue<TLinkList>(GetValue(fieldId, eFieldLinkList));
    links.reserve(links.size() + list.size());
    for (const TQuistralenObject& object : list) {
        auto owned = kept.find(object.GetKey());
        // Ownership is handed out once for each owning link the old list had, so a repeated name
        // does not make a second owner.
        const bool owning = owned != kept.end() && owned->second > 0;
        TLink link(object.GetKey(), fieldId, owning);
        // An object that went with a deleted parent has lost its key by now and is skipped.
        if (link.IsEmpty())
            continue;
        links.push_back(link);
        if (owning)
            --owned->second;
        else
            project->AddReverseLink(holder, link.GetKey(), fieldId, true);
    }
    GetDataGroup()->SetChanged(true);
    project->SetModified(true);
    // One event for the whole change, without an old target, since several may have been replaced.
    if (notify)
        GetDataGroup()->Notify(fieldId, kFieldChangedEvent, nullptr);
    return true;
}

// Gives an unbound object for an empty link or a field of another type, and a wildcard for a link
// set by SetLinkAny.
TQuistralenObject TQuistralenObject::GetLink(int fieldId) const
{
    TQuistralenObject result;
    if (IsInvalid() || GetFieldType(fieldId) != eFieldLink)
        return result;
    const TLink& link = FieldValue<TLink>(GetValue(fieldId, eFieldLink));
    if (link.IsAny())
        return TQuistralenObject(true);
    if (!link.IsEmpty())
        m_Owner->GetObject(link.GetKey(), result, false);
    return result;
}

// Works on both link kinds and empties the caller's list first. Keys without a real object are
// skipped; sort 1 orders by index, other values keep the stored order. False may simply mean that
// nothing is linked.
bool TQuistralenObject::GetLinks(int fieldId, int sort, TQuistralenObjectList& list) const
{
    list.Clear();
    if (IsInvalid())
        return false;
    int type = GetFieldType(fieldId);
    if (type == eFieldLink) {
        TQuistralenObject linked = GetLink(fieldId);
        if (linked.IsValid())
            list.Add(linked);
    } else if (type == eFieldLinkList) {
        for (const TLink& link : FieldValue<TLinkList>(GetValue(fieldId, eFieldLinkList))) {
            if (TQuistralenObject* real = m_Owner->FindRealObject(link.GetKey()))
                list.Add(*real);
        }
    }
    if (sort == 1)
        list.SortByIndex();
    return !list.empty();
}

// Unlike GetLinks, this returns true for a valid object even if the list comes out empty.
bool TQuistralenObject::GetLinksSorted(int fieldId, TQuistralenObjectList& list) const
{
    if (IsInvalid()) {
        list.Clear();
        return false;
    }
    GetLinks(fieldId, 1, list);
    return true;
}

// The first match in list order wins; without a match the output object is left untouched.
bool TQuistralenObject::FindLinkByName(const std::string& name, int fieldId, TQuistralenObject& out) const
{
    if (IsInvalid() || GetFieldType(fieldId) != eFieldLinkList)
        return false;
    for (const TLink& link : FieldValue<TLinkList>(GetValue(fieldId, eFieldLinkList))) {
        TQuistralenObject* real = m_Owner->FindRealObject(link.GetKey());
        if (real && real->GetName() == name) {
            out = *real;
            return true;
        }
    }
    return false;
}

// Reads the index from the real objects, not from copies in handles. Linked indexes 0, 5 and 2
// give 5; an empty list gives -1.
int TQuistralenObject::GetMaxLinkIndex(int fieldId) const
{
    int maxIndex = -1;
    if (IsInvalid() || GetFieldType(fieldId) != eFieldLinkList)
        return maxIndex;
    for (const TLink& link : FieldValue<TLinkList>(GetValue(fieldId, eFieldLinkList))) {
        if (TQuistralenObject* real = m_Owner->FindRealObject(link.GetKey()))
            maxIndex = std::max(maxIndex, real->m_Index);
    }
    return maxIndex;
}

// Appends to the caller's list without clearing it, unlike GetLinks.
void TQuistralenObject::CollectLinkedObjects(TQuistralenObjectList& list) const
{
    TDataGroup* group = GetDataGroup();
    if (!group)
        return;
    std::vector<TObjectKey> keys;
    group->CollectOwnedKeys(true, keys);
    for (const TObjectKey& key : keys) {
        if (TQuistralenObject* real = m_Owner->FindRealObject(key))
            list.Add(*real);
    }
}

// Makes the parent own this object: the parent key is set on the child and an owning link goes
// into the parent's field. A link list gets a further entry, while a link field gives up its
// previous content.
bool TQuistralenObject::SetParent(const TQuistralenObject& parent, int fieldId)
{
    if (IsInvalid() || parent.IsInvalid())
        return false;
    TQuistralenObject* holder = const_cast<TQuistralenObject*>(parent.Resolve());
    int type = holder->GetFieldType(fieldId);
    if (type != eFieldLink && type != eFieldLinkList)
        return false;
    SetParentKey(holder->GetKey(), fieldId);
    TLink link(GetKey(), fieldId, true);
    if (type == eFieldLinkList) {
        FieldValue<TLinkList>(holder->GetValue(fieldId, eFieldLinkList)).push_back(link);
        holder->GetDataGroup()->SetChanged(true);
        return true;
    }
    // A link field holds one child: an earlier one goes, as with SetLink.
    TLink& stored = FieldValue<TLink>(holder->GetValue(fieldId, eFieldLink));
    if (stored == link)
        return true;
    // An owned predecessor is deleted through RemoveLink; a mere reference only has to leave the
    // reverse index.
    if (stored.IsOwning() && !stored.IsEmpty())
        holder->RemoveLink(fieldId, stored.GetKey(), false);
    else if (stored.IsReferencing())
        m_Owner->RemoveReverseLink(holder->GetKey(), stored.GetKey(), stored.GetFieldId());
    // The field is read again rather than through the earlier reference, as RemoveLink may have
    // deleted objects in between.
    FieldValue<TLink>(holder->GetValue(fieldId, eFieldLink)) = link;
    holder->GetDataGroup()->SetChanged(true);
    return true;
}

TQuistralenObject TQuistralenObject::GetParent() const
{
    TQuistralenObject parent;
    if (!IsInvalid() && !GetParentKey().IsEmpty())
        m_Owner->GetObject(GetParentKey(), parent, false);
    return parent;
}

// The position in the table's name index has to be found under the old name, before the group
// takes the new one. Rename then moves the entry from there; -1 tells it that none was found.
bool TQuistralenObject::SetName(const std::string& name)
{
    if (IsInvalid())
        return false;
    TDataGroup* group = GetDataGroup();
    TTable* table = m_Owner->FindTable(GetKey().tableId);
    int position = -1;
    if (table && !table->FindNamePosition(group->GetName(), GetKey().objectId, position))
        position = -1;
    group->SetName(name);
    if (table)
        table->Rename(*this, position);
    m_Owner->SetModified(true);
    return true;
}

// Puts up to depth parent names in front and stops below the game object. For a Lamp inside a Room
// inside a House, depth 1 gives "Room: Lamp" and depth 2 gives "House: Room: Lamp".
std::string TQuistralenObject::GetQualifiedName(int depth) const
{
    if (IsInvalid())
        return std::string();
    std::string result = GetName();
    TQuistralenObject current(this);
    TObjectKey gameKey = m_Owner->GetGameObject().GetKey();
    for (int i = 0; i < depth; ++i) {
        TQuistralenObject parent = current.GetParent();
        if (parent.IsInvalid() || parent.GetKey() == gameKey)
            break;
        result = parent.GetName() + ": " + result;
        current = parent;
    }
    return result;
}

bool TQuistralenObject::Remove()
{
    return !IsInvalid() && m_Owner->RemoveObject(*this);
}

bool TQuistralenObject::Move(int direction)
{
    return !IsInvalid() && m_Owner->MoveObject(*this, direction);
}

// The flag lives in the data group, so all handles to an object share it; an invalid object
// reports false.
bool TQuistralenObject::IsTransient() const
{
    TDataGroup* group = GetDataGroup();
    return group && group->IsTransient();
}

void TQuistralenObject::SetTransient(bool transient)
{
    if (TDataGroup* group = GetDataGroup())
        group->SetTransient(transient);
}

// Both objects must share the same descriptor, since fields are copied group to group. Links and
// values listed in the exclusion are left to CopyFrom's handling.
bool TQuistralenObject::CopyFieldsFrom(const TQuistralenObject& source, bool copyName, const std::vector<int>* exclusion)
{
    if (IsInvalid() || source.IsInvalid())
        return false;
    TDataGroup* group = GetDataGroup();
    TDataGroup* from = source.GetDataGroup();
    if (group->GetDescriptor() != from->GetDescriptor()) {
        LogError("TQuistralenObject::CopyFieldsFrom: %s and %s belong to different tables", GetName().c_str(),
            source.GetName().c_str());
        return false;
    }
    // The name goes through SetName only, so the table's name index stays sorted.
    std::string ownName = group->GetName();
    std::string sourceName = from->GetName();
    group->CopyFrom(*from, false, exclusion);
    // Restores the name before SetName runs, because SetName finds the index entry by the name the
    // group holds at that moment.
    group->SetName(ownName);
    if (copyName)
        SetName(sourceName);
    return true;
}

// Listeners are kept by the data group, so one added through a handle can be removed through
// another handle to the same object.
void TQuistralenObject::AddFieldListener(TEventHandlerInterface* listener, int eventKind)
{
    if (TDataGroup* group = GetDataGroup())
        group->AddListener(listener, eventKind);
}

void TQuistralenObject::RemoveFieldListener(TEventHandlerInterface* listener)
{
    if (TDataGroup* group = GetDataGroup())
        group->RemoveListener(listener);
}

// Like the release below, this acts on the shared data group and does nothing on an invalid
// object.
void TQuistralenObject::AllocateObsoleteBlock()
{
    if (TDataGroup* group = GetDataGroup())
        group->AllocateObsoleteBlock();
}

void TQuistralenObject::FreeObsoleteBlock()
{
    if (TDataGroup* group = GetDataGroup())
        group->FreeObsoleteBlock();
}
