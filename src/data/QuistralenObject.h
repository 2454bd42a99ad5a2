#pragma once
// A data object and, in the same class, a copyable handle to one. A real object is a
// row of a table: it owns its field values and knows every handle pointing at it, so
// deleting it empties them all and a handle never dangles. Every accessor checks
// validity first and yields a fixed default, so callers read fields without checking.

#include <cstdint>
#include <string>
#include <vector>

#include "data/BlockArena.h"
#include "data/FieldValue.h"
#include "data/ObjectKey.h"

class TDataGroup;
class TEventHandlerInterface;
class TQuistralen;
class TQuistralenObjectList;
class TTableDescriptor;

// How a setter treats an unchanged value and the listeners.
enum TChangeMode : int {
    eChangeAndNotify = 0,       // set and notify, even when the value is the same
    eChangeIfDifferent = 1,     // set and notify only when the value differs
    eChangeQuietlyIfDifferent = 2, // set only when it differs, without notification
};

// Directions of TQuistralenObject::Move.
enum TMoveDirection : int {
    eMoveUp = 0,
    eMoveDown = 1,
    eMoveToFront = 2,
    eMoveToBack = 3,
};

class TQuistralenObject {
public:
    // An empty handle.
    TQuistralenObject();
    // An empty handle that stands for any object when `any` is set.
    explicit TQuistralenObject(bool any);
    // A handle of the source's object; a null source leaves it empty.
    explicit TQuistralenObject(const TQuistralenObject* source);
    TQuistralenObject(const TQuistralenObject& source);
    // A real object; only tables and the project create these.
    TQuistralenObject(int objectId, int index, int tableId, TQuistralen* owner, TTableDescriptor* descriptor);
    virtual ~TQuistralenObject();
    // Objects a load makes come from its arena.
    static void* operator new(size_t size) { return TBlockArena::AllocatePiece(size); }
    static void operator delete(void* object) { TBlockArena::FreePiece(object); }

    TQuistralenObject& operator=(const TQuistralenObject& source) { return Assign(&source); }
    // Makes this a handle of the source's object. A real object is never reassigned.
    TQuistralenObject& Assign(const TQuistralenObject* source);
    // Empties a handle (unregistering it from its object when asked).
    void Release(bool unregister = true);
    void AddHandle(TQuistralenObject* handle);
    void RemoveHandle(TQuistralenObject* handle);

    TQuistralenObject* Resolve();
    const TQuistralenObject* Resolve() const { return const_cast<TQuistralenObject*>(this)->Resolve(); }
    bool IsInvalid() const;
    bool IsValid() const { return !IsInvalid(); }
    bool IsAny() const;
    bool IsRealObject() const { return m_Real; }
    // Any-objects equal each other only; invalid objects equal each other; otherwise
    // the keys decide.
    bool operator==(const TQuistralenObject& other) const;
    bool operator!=(const TQuistralenObject& other) const { return !(*this == other); }

    const TObjectKey& GetKey() const { return Resolve()->m_Key; }
    int GetIndex() const { return Resolve()->m_Index; }
    void SetIndex(int index);
    int GetParentField() const { return Resolve()->m_ParentField; }
    const TObjectKey& GetParentKey() const { return Resolve()->m_ParentKey; }
    TQuistralen* GetOwner() const { return m_Owner; }
    int GetFieldType(int fieldId) const;
    // The raw slot of a field; null when invalid.
    void* GetValue(int fieldId, int type) const;
    bool SetValue(int fieldId, const void* value, int type, int mode);
    TDataGroup* GetDataGroup() const;
    TTableDescriptor* GetDescriptor() const;

    bool GetBool(int fieldId) const;
    int32_t GetInt(int fieldId) const;
    const std::string& GetString(int fieldId) const;
    const TFileName& GetPath(int fieldId) const;
    float GetFloat(int fieldId) const;
    const TPoint& GetPoint(int fieldId) const;
    const TRect& GetRect(int fieldId) const;
    const TSprite& GetSprite(int fieldId) const;
    const std::string& GetName() const;

    // Replace the caller's list by a copy of the field's list and return its length;
    // an invalid object leaves the list alone and returns 0.
    int GetRectList(int fieldId, TRectList& list) const;
    int GetSpriteList(int fieldId, TSpriteList& list) const;
    int GetPointList(int fieldId, TPointList& list) const;
    int GetStringList(int fieldId, TStringList& list) const;
    int GetIntList(int fieldId, TIntList& list) const;
    int GetPathList(int fieldId, TPathList& list) const;
    int GetFloatList(int fieldId, TFloatList& list) const;
    int GetListSize(int fieldId) const;

    bool SetBool(int fieldId, bool value, int mode);
    bool SetInt(int fieldId, int32_t value, int mode);
    bool SetString(int fieldId, const std::string& value, int mode);
    bool SetPath(int fieldId, const TFileName& value, int mode);
    bool SetFloat(int fieldId, float value, int mode);
    bool SetRectList(int fieldId, const TRectList& value, int mode);
    bool SetSpriteList(int fieldId, const TSpriteList& value, int mode);
    bool SetPointList(int fieldId, const TPointList& value, int mode);
    bool SetIntList(int fieldId, const TIntList& value, int mode);
    bool SetFloatList(int fieldId, const TFloatList& value, int mode);
    bool SetPoint(int fieldId, const TPoint& value, int mode);
    bool SetRect(int fieldId, const TRect& value, int mode);
    bool SetSprite(int fieldId, const TSprite& value, int mode);

    // Links. A referencing link leaves the linked object alone and is kept in the
    // project's reverse-link index; an owning link makes the object a child, which
    // is deleted with the link.
    bool SetLink(int fieldId, const TQuistralenObject& target, bool notify);
    bool ClearLink(int fieldId, bool notify);
    bool SetLinkAny(int fieldId, bool notify);
    bool RemoveLink(int fieldId, const TObjectKey& key, bool notify);
    bool SetLinkList(int fieldId, const TQuistralenObjectList& list, bool notify);
    TQuistralenObject GetLink(int fieldId) const;
    bool GetLinks(int fieldId, int sort, TQuistralenObjectList& list) const;
    bool GetLinksSorted(int fieldId, TQuistralenObjectList& list) const;
    bool FindLinkByName(const std::string& name, int fieldId, TQuistralenObject& out) const;
    int GetMaxLinkIndex(int fieldId) const;
    void CollectLinkedObjects(TQuistralenObjectList& list) const;
    bool SetParent(const TQuistralenObject& parent, int fieldId);
    TQuistralenObject GetParent() const;

    bool SetName(const std::string& name);
    std::string GetQualifiedName(int depth) const;
    bool Remove();
    bool Move(int direction);
    bool IsTransient() const;
    void SetTransient(bool transient);
    bool CopyFieldsFrom(const TQuistralenObject& source, bool copyName, const std::vector<int>* exclusion = nullptr);
    void AddFieldListener(TEventHandlerInterface* listener, int eventKind);
    void RemoveFieldListener(TEventHandlerInterface* listener);
    void AllocateObsoleteBlock();
    void FreeObsoleteBlock();

    size_t GetHandleCount() const { return m_Handles.size(); }

private:
    friend class TDataGroup;
    friend class TTable;
    friend class TQuistralen;

    void ReleaseRealObject();
    // Whether the handle is in this object's handle list, where its slot says.
    bool HoldsHandle(const TQuistralenObject* handle) const;
    void SetReadIdentity(int objectId, int tableId, int index);
    void SetParentKey(const TObjectKey& parent, int fieldId);
    template <typename T>
    const T& GetTyped(int fieldId, const T& invalidDefault) const;
    template <typename T>
    int GetList(int fieldId, T& list) const;
    bool StoreSingleLink(int fieldId, const TLink& newLink, bool notify);
    void NotifyLinkChange(int fieldId, const TObjectKey& oldKey, bool notify);
    bool EraseLinkEntry(TLinkList& list, size_t position, int fieldId, TObjectKey* child);

    // What the passes over all objects after a read use comes first, mostly within
    // one cache line.
    TObjectKey m_Key;
    union {
        // On a real object, scratch state of those passes: a place in a list of the pass
        // (stale unless that list holds this object there); see also the mark below,
        // which is cleared again after its pass.
        int32_t m_LoadSlot = -1;
        // On a handle: its place in its target's handle list, so that it leaves the list
        // in constant time however many handles the target has (a list of 100,000 links
        // to one object is released in a blink). A real object is never a handle.
        int32_t m_HandleSlot;
    };
    int32_t m_ParentField = -1;
    TObjectKey m_ParentKey;
    int32_t m_Index = -1;
    bool m_Any = false;
    bool m_Real = false;
    uint8_t m_LoadMark = 0;
    TDataGroup* m_DataGroup = nullptr;
    TQuistralenObject* m_Target = nullptr;
    std::vector<TQuistralenObject*> m_Handles;
    TQuistralen* m_Owner = nullptr;
};

// The switch that restricts data objects to one registered thread while a project
// is loaded or saved. Nothing turns it on; the loads register their thread.
void SetDataObjectRestriction(bool on);
bool IsDataObjectRestrictionOn();
void RegisterDataObjectThread();
// True when the calling thread may use data objects.
bool IsDataObjectThread();

inline TQuistralenObject* TQuistralenObject::Resolve()
{
    // Real objects, the most asked, have no target and ask nothing further.
    return m_Target && IsDataObjectThread() ? m_Target : this;
}
