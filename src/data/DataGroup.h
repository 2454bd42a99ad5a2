#pragma once
// The field values of one data object, laid out in value blocks by its table's
// descriptor: the current block for the fields this program knows, and while an older
// file is read and upgraded, a block of obsolete fields.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/BlockArena.h"
#include "data/ObjectKey.h"
#include "data/TableDescriptor.h"

class TQuistralen;
class TQuistralenObject;
class TEventHandlerInterface;
class TProjectFileReader;
class TProjectFileWriter;
class TLink;

// A referencing link held by `source` in `fieldId`, kept by the object it names.
struct TIncomingLink {
    TObjectKey source;
    int32_t fieldId = -1;
};

class TDataGroup {
public:
    TDataGroup(TQuistralen* project, TTableDescriptor* descriptor, TQuistralenObject* object);
    ~TDataGroup();
    TDataGroup(const TDataGroup&) = delete;
    TDataGroup& operator=(const TDataGroup&) = delete;
    // Groups a load makes come from its arena.
    static void* operator new(size_t size) { return TBlockArena::AllocatePiece(size); }
    static void operator delete(void* group) { TBlockArena::FreePiece(group); }

    // The field's slot; null after a warning when the field is not in the table, has
    // another type, or has no storage.
    void* GetValue(int fieldId, int type);
    // The slot of an entry of this group's descriptor; null when it has no storage.
    void* GetEntryValue(const TFieldEntry& entry);
    // Sets a field with a change mode (0 notify, 1 only when changed and notify,
    // 2 only when changed and quietly). Links are not set this way.
    bool SetValue(int fieldId, const void* value, int type, int mode);

    // Tells the listeners registered with the event kind. `object` is the old linked
    // object for link changes, null otherwise. Safe against listeners that register,
    // unregister or delete the object while being told.
    void Notify(int fieldId, int eventKind, TQuistralenObject* object);
    void AddListener(TEventHandlerInterface* listener, int eventKind);
    void RemoveListener(TEventHandlerInterface* listener);
    size_t GetListenerCount() const { return m_Listeners.size(); }

    const std::string& GetName() const { return m_Name; }
    // Stores a differing name and marks the object and the project changed.
    bool SetName(const std::string& name);
    int32_t GetStoredInt() const { return m_StoredInt; }
    void SetStoredInt(int32_t value) { m_StoredInt = value; }

    void SetTransient(bool transient);
    bool IsTransient() const { return (m_Flags & kTransient) != 0; }
    bool IsChanged() const { return (m_Flags & kChanged) != 0; }
    void SetChanged(bool changed);

    void AllocateObsoleteBlock();
    void FreeObsoleteBlock();
    bool HasObsoleteBlock() const { return m_Obsolete.data != nullptr; }

    // Name "Unnamed", every field of the pass list to its reset default, no listeners.
    void Reset();
    // Copies the name and every field not excluded from a group of the same table.
    // Owning links are copied only when asked for; reverse links follow the copy.
    void CopyFrom(const TDataGroup& source, bool withOwnedLinks, const std::vector<int>* exclusion);

    // Keys of the objects this group owns, in field order. With wholeListByFirst a link
    // list counts when its first entry owns (and then gives every entry); otherwise
    // each owning entry counts on its own.
    void CollectOwnedKeys(bool wholeListByFirst, std::vector<TObjectKey>& keys);

    bool ReadObject(TProjectFileReader& reader, int tableId);
    // The same through a reader of a known class (the base or the XML reader), whose
    // calls are then made directly: every object and link of a load passes here.
    template <typename TReader>
    bool ReadObjectWith(TReader& reader, int tableId);
    bool WriteObject(TProjectFileWriter& writer, int tableId);
    // Walks the current object element as ReadObject would read it by the descriptor's
    // pass list, reading nothing into an object: false where ReadObject would fail.
    // The links it holds are added to `links` (a savegame check looks at them).
    // Links that the read would drop (a savegame's links into tables their field does not
    // link) are left out; `savegameLinkField` is the field of an active object's table
    // by which it names the object it runs for (-1 for none).
    static bool CheckObject(
        TProjectFileReader& reader, const TTableDescriptor& descriptor, int savegameLinkField, std::vector<TLink>& links);
    // Whether a link that a savegame gives the field may stay: it names nothing, any
    // object, or an object of a table the field links. An active object's link into its
    // own table stays too: its table then removes the object.
    static bool AdmitsSavegameLink(
        const TFieldEntry& entry, const TLink& link, int holderTable, int holderSavegameLinkField);

    // The referencing links that name this group's object, in order of their holder
    // and field: the project's reverse-link index is kept by the objects it names, so
    // that changing a link costs the same in a project of any size. Null when it
    // names none (unless `create`).
    std::vector<TIncomingLink>* GetIncomingLinks(bool create);
    void ClearIncomingLinks() { std::vector<TIncomingLink>().swap(m_Incoming); }

    TTableDescriptor* GetDescriptor() const { return m_Descriptor; }
    TQuistralen* GetProject() const { return m_Project; }
    TQuistralenObject* GetObject() const { return m_Object; }

private:
    enum : uint8_t {
        kChanged = 1,
        kTransient = 2,
    };

    struct TBlock {
        std::max_align_t* data = nullptr;
        std::shared_ptr<const TBlockLayout> layout;
    };

    struct TRegistration {
        TEventHandlerInterface* listener;
        int eventKind;
    };

    void ConstructBlock(TBlock& block, std::shared_ptr<const TBlockLayout> layout);
    void DestroyBlock(TBlock& block);
    bool MatchesLayout(TBlock& block, const std::shared_ptr<const TBlockLayout>& layout);
    // Where the current or obsolete block's fields start; null when the block has no
    // storage in this descriptor's layout.
    unsigned char* BlockBase(bool obsolete);
    // The slots of a pass over many fields: the blocks are looked at once.
    struct TBlockBases {
        unsigned char* current;
        unsigned char* obsolete;
        void* Slot(const TFieldEntry& entry) const
        {
            unsigned char* base = entry.obsolete ? obsolete : current;
            return entry.offset < 0 || !base ? nullptr : base + entry.offset;
        }
    };
    TBlockBases GetBlockBases() { return {BlockBase(false), BlockBase(true)}; }
    void MarkChanged();
    void DropReverseLink(const TLink& link);
    void AddReverseLink(const TLink& link, bool sorted);
    template <typename TReader>
    bool ReadElementPass(TReader& reader);
    template <typename TReader>
    bool ReadLink(TReader& reader, const TFieldEntry& entry, TLink& link);
    template <typename TReader>
    bool ReadLinkList(TReader& reader, const TFieldEntry& entry, std::vector<TLink>& links);
    // AdmitsSavegameLink for a link this group's object is given.
    bool KeepsSavegameLink(const TFieldEntry& entry, const TLink& link) const;
    void WarnDroppedSavegameLinks(const TFieldEntry& entry, const TObjectKey& named, size_t count) const;
    void RecordReadLink(const TLink& link);

    std::string m_Name;
    TBlock m_Current;
    TBlock m_Obsolete;
    TQuistralenObject* m_Object;
    std::vector<TRegistration> m_Listeners;
    TTableDescriptor* m_Descriptor;
    int32_t m_StoredInt = -1;
    TQuistralen* m_Project;
    uint8_t m_Flags = 0;
    // Held in the group itself: a link set or removed reaches it one step sooner.
    std::vector<TIncomingLink> m_Incoming;
    // Lets a notification notice that a listener deleted this group (made by the first
    // notification that has listeners to tell).
    std::shared_ptr<bool> m_Alive;
};
