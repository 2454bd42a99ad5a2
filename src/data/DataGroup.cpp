/*
 * Stores the field values of one object in raw memory blocks, one for current and one for obsolete
 * fields, at offsets given by the table's descriptor. Access goes from a field entry to a slot,
 * once the block's layout is known to agree with the descriptor. Links carry extra bookkeeping:
 * destroying, resetting or copying over one first drops its reverse link in the project, and
 * copying or reading records the new one. Reading and writing walk the same two lists of the
 * descriptor, attributes before elements, so the file order is the descriptor's order. Setting a
 * value marks the object changed and then tells the listeners.
 */
#include "data/DataGroup.h"

#include <algorithm>

#include "data/EventHandlerInterface.h"
#include "data/FieldValue.h"
#include "data/ListScratch.h"
#include "data/ProjectFileReader.h"
#include "data/ProjectFileWriter.h"
#include "data/Quistralen.h"
#include "data/QuistralenObject.h"
#include "data/Table.h"
#include "data/XmlFileReader.h"
#include "data/XmlIds.h"
#include "data/XmlNames.h"
#include "platform/Log.h"

namespace {

// A field that older projects may lack without failing the load.
constexpr int kOptionalFieldId = 662;

// The value in a slot of the attribute pass, as written.
TProjectFileValue AttributeValue(int type, void* slot)
{
    // Any type not listed is taken for a float, so the attribute pass list may hold only these
    // five types.
    switch (type) {
    case eFieldBool: return TProjectFileValue(FieldValue<bool>(slot));
    case eFieldInt: return TProjectFileValue(FieldValue<int32_t>(slot));
    case eFieldString: return TProjectFileValue(FieldValue<std::string>(slot));
    case eFieldPath: return TProjectFileValue(FieldValue<TFileName>(slot));
    default: return TProjectFileValue(FieldValue<float>(slot));
    }
}

// Reads the element of one field of the element pass into its slot (a null slot
// reads into a scratch value, so the reader still moves on).
template <typename TReader>
bool ReadFieldElement(TReader& reader, int type, int id, void* slot)
{
    // Types not listed succeed without moving the reader. Links are among them: ReadElementPass
    // handles those itself, because they need reverse links recorded.
    switch (type) {
    case eFieldRectList: return reader.ReadRectList(id, FieldValue<TRectList>(slot));
    case eFieldSpriteList: return reader.ReadSpriteList(id, FieldValue<TSpriteList>(slot));
    case eFieldPointList: return reader.ReadPointList(id, FieldValue<TPointList>(slot));
    case eFieldStringList: return reader.ReadStringList(id, FieldValue<TStringList>(slot));
    case eFieldIntList: return reader.ReadIntList(id, FieldValue<TIntList>(slot));
    case eFieldPathList: return reader.ReadPathList(id, FieldValue<TPathList>(slot));
    case eFieldFloatList: return reader.ReadFloatList(id, FieldValue<TFloatList>(slot));
    case eFieldPoint: return reader.ReadPoint(id, FieldValue<TPoint>(slot));
    case eFieldRect: return reader.ReadRect(id, FieldValue<TRect>(slot));
    case eFieldSprite: return reader.ReadSprite(id, FieldValue<TSprite>(slot));
    default: return true;
    }
}

void WriteLinkElement(TProjectFileWriter& writer, int id, const TLink& link)
{
    writer.BeginElement(id);
    writer.WriteAttribute(eXmlOwning, TProjectFileValue(link.IsOwning()));
    writer.WriteAttribute(eXmlObjectId, TProjectFileValue(link.GetKey().objectId));
    writer.WriteAttribute(eXmlTableId, TProjectFileValue(link.GetKey().tableId));
    writer.WriteAttribute(eXmlAny, TProjectFileValue(link.IsAny()));
    // Passing false goes with having no children: no EndElement follows, whereas WriteObject
    // passes true and ends its element later.
    writer.EndAttributes(false);
}

void WriteFieldElement(TProjectFileWriter& writer, int type, int id, void* slot)
{
    switch (type) {
    case eFieldRectList: writer.WriteRectList(id, FieldValue<TRectList>(slot)); break;
    case eFieldSpriteList: writer.WriteSpriteList(id, FieldValue<TSpriteList>(slot)); break;
    case eFieldPointList: writer.WritePointList(id, FieldValue<TPointList>(slot)); break;
    case eFieldStringList: writer.WriteStringList(id, FieldValue<TStringList>(slot)); break;
    case eFieldIntList: writer.WriteIntList(id, FieldValue<TIntList>(slot)); break;
    case eFieldPathList: writer.WritePathList(id, FieldValue<TPathList>(slot)); break;
    case eFieldFloatList: writer.WriteFloatList(id, FieldValue<TFloatList>(slot)); break;
    case eFieldPoint: writer.WritePoint(id, FieldValue<TPoint>(slot)); break;
    case eFieldRect: writer.WriteRect(id, FieldValue<TRect>(slot)); break;
    case eFieldSprite: writer.WriteSprite(id, FieldValue<TSprite>(slot)); break;
    case eFieldLink: WriteLinkElement(writer, id, FieldValue<TLink>(slot)); break;
    case eFieldLinkList: {
        const TLinkList& links = FieldValue<TLinkList>(slot);
        // An empty list is written as well, with a child count of 0, because ReadLinkList fails
        // when the element is absent.
        writer.BeginListElement(id);
        writer.SetChildCount(static_cast<int>(links.size()));
        for (const TLink& link : links)
            WriteLinkElement(writer, eXmlLinkListEntry, link);
        writer.EndElement(id);
        break;
    }
    default: break;
    }
}

// Whether a field of the element pass list is read from an element at this point: the
// optional field only where its element stands. Older projects may lack that one; only
// then is its absence passed over, and the element in its place is left for the next.
template <typename TReader>
bool ReadsElement(const TFieldEntry& entry, TReader& reader)
{
    return entry.GetId() != kOptionalFieldId || reader.IsElement(entry.GetId());
}

} // namespace

// Without a descriptor no block is built, and the value getters then return null.
TDataGroup::TDataGroup(TQuistralen* project, TTableDescriptor* descriptor, TQuistralenObject* object)
    : m_Name("Unnamed"), m_Object(object), m_Descriptor(descriptor), m_Project(project)
{
    if (m_Descriptor) {
        ConstructBlock(m_Current, m_Descriptor->GetCurrentLayout());
        // Most tables have no obsolete fields: their layout is not even shared.
        if (m_Descriptor->GetObsoleteDataSize() > 0)
            ConstructBlock(m_Obsolete, m_Descriptor->GetObsoleteLayout());
    }
}

TDataGroup::~TDataGroup()
{
    // Tells a Notify still running further up the stack that its group is gone. The blocks go
    // afterwards; dropping their reverse links still asks m_Object for its key and calls
    // m_Project, so both must be usable at this point.
    if (m_Alive)
        *m_Alive = false;
    DestroyBlock(m_Current);
    DestroyBlock(m_Obsolete);
}

// Overwrites the block's pointer without freeing anything, so the block must be empty on entry. A
// missing or zero-sized layout leaves it empty, which BlockBase later reports as null.
void TDataGroup::ConstructBlock(TBlock& block, std::shared_ptr<const TBlockLayout> layout)
{
    if (!layout || layout->size <= 0)
        return;
    // One allocation for the block and the values it points at: a group is made and
    // freed as a whole.
    const size_t cell = sizeof(std::max_align_t);
    // Both parts are rounded up to whole cells, so the heap part starts aligned for any ordinary
    // type. With a 16-byte cell, a block of 20 bytes takes (20 + 15) / 16 = 2 cells and the heap
    // part begins at byte 32.
    const size_t blockCells = (static_cast<size_t>(layout->size) + cell - 1) / cell;
    const size_t heapCells = (static_cast<size_t>(layout->heapSize) + cell - 1) / cell;
    // The current block of an object a load makes comes from the load's arena; an
    // obsolete one, freed right after the upgrade, from the heap.
    block.data = static_cast<std::max_align_t*>(
        TBlockArena::AllocatePiece((blockCells + heapCells) * cell, &block == &m_Current));
    block.layout = std::move(layout);
    unsigned char* base = reinterpret_cast<unsigned char*>(block.data);
    unsigned char* heap = base + blockCells * cell;
    const TBlockLayout& built = *block.layout;
    size_t runStart = 0;
    // runEnds holds end positions in byType, not lengths: ends of 3 and 5 construct slots 0 to 2
    // in one call and slots 3 and 4 in the next.
    for (size_t runEnd : built.runEnds) {
        ConstructFieldValuesAt(built.byType.data() + runStart, runEnd - runStart, base, heap);
        runStart = runEnd;
    }
    // Paired with the -1 in DestroyBlock, so the project's count equals the obsolete blocks now
    // alive.
    if (&block == &m_Obsolete && m_Project)
        m_Project->CountObsoleteBlocks(1);
}

// Walks the layout the block was built with, not the descriptor's present one, so the right
// destructors run even if the descriptor was rebuilt since. An empty block is left alone, which
// makes a second call harmless.
void TDataGroup::DestroyBlock(TBlock& block)
{
    if (!block.data)
        return;
    unsigned char* base = reinterpret_cast<unsigned char*>(block.data);
    for (const TBlockLayout::Slot& slot : block.layout->slots) {
        void* storage = base + slot.offset;
        // Reverse links are dropped while the link values still exist, since their keys and field
        // ids are needed to find them.
        if (slot.type == eFieldLink) {
            DropReverseLink(FieldValue<TLink>(storage));
        } else if (slot.type == eFieldLinkList) {
            for (const TLink& link : FieldValue<TLinkList>(storage))
                DropReverseLink(link);
        }
        DestroyFieldValueInPlace(slot.type, storage);
    }
    TBlockArena::FreePiece(block.data);
    block.data = nullptr;
    block.layout.reset();
    if (&block == &m_Obsolete && m_Project)
        m_Project->CountObsoleteBlocks(-1);
}

// Decides whether offsets from the present descriptor may be applied to a block built earlier. The
// same layout object is enough; otherwise the size and every slot's type and offset must agree.
bool TDataGroup::MatchesLayout(TBlock& block, const std::shared_ptr<const TBlockLayout>& layout)
{
    if (block.layout == layout)
        return true;
    if (!block.layout || !layout)
        return false;
    // A rebuilt descriptor hands out a new layout object; adopt it when it is the same.
    auto sameSlot = [](const TBlockLayout::Slot& a, const TBlockLayout::Slot& b) {
        return a.type == b.type && a.offset == b.offset;
    };
    // The four-iterator form of std::equal also compares the number of slots, so a layout with one
    // slot more or less does not match.
    if (block.layout->size != layout->size ||
        !std::equal(block.layout->slots.begin(), block.layout->slots.end(), layout->slots.begin(),
            layout->slots.end(), sameSlot))
        return false;
    // After this the pointer test in BlockBase succeeds at once and the slots need not be compared
    // again.
    block.layout = layout;
    return true;
}

unsigned char* TDataGroup::BlockBase(bool obsolete)
{
    if (!m_Descriptor)
        return nullptr;
    TBlock& block = obsolete ? m_Obsolete : m_Current;
    if (!block.data)
        return nullptr;
    const TBlockLayout* expected =
        obsolete ? m_Descriptor->GetObsoleteLayoutPointer() : m_Descriptor->GetCurrentLayoutPointer();
    // Plain pointers are compared first because this runs on each field access; the shared
    // pointers and the slot comparison are used only when they differ. A true mismatch gives null,
    // so no offset is applied to memory laid out otherwise.
    if (block.layout.get() != expected &&
        !MatchesLayout(block, obsolete ? m_Descriptor->GetObsoleteLayout() : m_Descriptor->GetCurrentLayout()))
        return nullptr;
    return reinterpret_cast<unsigned char*>(block.data);
}

void* TDataGroup::GetEntryValue(const TFieldEntry& entry)
{
    // A negative offset marks a field that has no storage in a block.
    if (entry.offset < 0)
        return nullptr;
    unsigned char* base = BlockBase(entry.obsolete);
    return base ? base + entry.offset : nullptr;
}

// The type must be exactly the declared one, since the caller casts the slot to it: asking for an
// int where the field is a bool logs a warning and gives null.
void* TDataGroup::GetValue(int fieldId, int type)
{
    if (!m_Descriptor)
        return nullptr;
    const TFieldEntry& entry = m_Descriptor->GetFieldEntry(fieldId);
    if (entry.GetType() != type || entry.offset == -1) {
        LogWarning("TDataGroup::GetValue: Cannot find field in object: %s", GetXMLNameA(fieldId));
        return nullptr;
    }
    void* slot = GetEntryValue(entry);
    if (!slot)
        LogWarning("TDataGroup::GetValue: empty field");
    return slot;
}

// Modes 1 and 2 write only when the value differs, and an equal value still counts as success.
// Mode 2 also keeps the listeners uninformed; any other mode writes and notifies even for an equal
// value. Links are refused because this path does not maintain reverse links.
bool TDataGroup::SetValue(int fieldId, const void* value, int type, int mode)
{
    if (!value || type == eFieldLink || type == eFieldLinkList || !m_Descriptor)
        return false;
    // A field the table does not declare is warned about, as getters do.
    if (m_Descriptor->GetFieldEntry(fieldId).GetType() != type)
        return false;
    void* slot = GetValue(fieldId, type);
    if (!slot)
        return false;
    if ((mode == 1 || mode == 2) && !FieldValueDiffers(type, slot, value))
        return true;
    MarkChanged();
    CopyFieldValueIn(type, slot, value);
    // Comes last: listeners then see the new value, and as one of them may delete this group, no
    // member may be touched afterwards.
    if (mode != 2)
        Notify(fieldId, kFieldChangedEvent, nullptr);
    return true;
}

void TDataGroup::Notify(int fieldId, int eventKind, TQuistralenObject* object)
{
    // Listeners may register, unregister or delete this object while being told: work
    // from a copy, skip those gone meanwhile, and stop when this group is gone.
    if (m_Listeners.empty())
        return;
    std::vector<TRegistration> registrations = m_Listeners;
    // The flag is created at the first notification that has listeners, so groups nobody listens
    // to do without the allocation.
    if (!m_Alive)
        m_Alive = std::make_shared<bool>(true);
    // The local copy keeps the flag readable after the group, and m_Alive with it, is destroyed.
    std::shared_ptr<bool> alive = m_Alive;
    for (const TRegistration& registration : registrations) {
        if (registration.eventKind != eventKind)
            continue;
        // A listener that has meanwhile registered for another event kind counts as gone for this
        // one.
        bool stillRegistered = std::any_of(m_Listeners.begin(), m_Listeners.end(), [&](const TRegistration& r) {
            return r.listener == registration.listener && r.eventKind == eventKind;
        });
        if (!stillRegistered)
            continue;
        registration.listener->OnFieldChanged(eventKind, fieldId, object);
        // Must be checked before the next round, which reads m_Listeners again.
        if (!*alive)
            return;
    }
}

// A listener has at most one registration: adding it again replaces its event kind and moves it to
// the end of the calling order.
void TDataGroup::AddListener(TEventHandlerInterface* listener, int eventKind)
{
    RemoveListener(listener);
    m_Listeners.push_back({listener, eventKind});
}

// Erasing the first match is enough, because AddListener never leaves two for one listener. An
// unknown listener is ignored.
void TDataGroup::RemoveListener(TEventHandlerInterface* listener)
{
    auto it = std::find_if(m_Listeners.begin(), m_Listeners.end(),
        [&](const TRegistration& registration) { return registration.listener == listener; });
    if (it != m_Listeners.end())
        m_Listeners.erase(it);
}

// Returns whether the name changed, not whether the call succeeded. Listeners are not told.
bool TDataGroup::SetName(const std::string& name)
{
    if (name == m_Name)
        return false;
    m_Name = name;
    MarkChanged();
    return true;
}

void TDataGroup::SetTransient(bool transient)
{
    m_Flags = transient ? (m_Flags | kTransient) : (m_Flags & ~kTransient);
}

// Sets or clears the object's own flag only; MarkChanged is the one that also marks the project as
// modified.
void TDataGroup::SetChanged(bool changed)
{
    m_Flags = changed ? (m_Flags | kChanged) : (m_Flags & ~kChanged);
}

void TDataGroup::MarkChanged()
{
    m_Flags |= kChanged;
    if (m_Project)
        m_Project->SetModified(true);
}

void TDataGroup::AllocateObsoleteBlock()
{
    // Any earlier block has to go first, since ConstructBlock would overwrite its pointer and its
    // links would keep their reverse links.
    FreeObsoleteBlock();
    if (m_Descriptor)
        ConstructBlock(m_Obsolete, m_Descriptor->GetObsoleteLayout());
}

void TDataGroup::FreeObsoleteBlock()
{
    DestroyBlock(m_Obsolete);
}

// Puts the name and the fields of the pass list back to their defaults within the existing blocks;
// no memory block is freed. Listeners are removed without being told, and neither the flags nor
// the incoming links are altered.
void TDataGroup::Reset()
{
    m_Name = "Unnamed";
    if (m_Descriptor) {
        for (const TFieldEntry* entry : m_Descriptor->GetPassList()) {
            void* slot = GetEntryValue(*entry);
            if (!slot)
                continue;
            // The old link has to be read before ResetFieldValue wipes it, or its reverse link
            // could not be found.
            if (entry->GetType() == eFieldLink) {
                DropReverseLink(FieldValue<TLink>(slot));
            } else if (entry->GetType() == eFieldLinkList) {
                for (const TLink& link : FieldValue<TLinkList>(slot))
                    DropReverseLink(link);
            }
            ResetFieldValue(entry->GetType(), slot);
        }
    }
    m_Listeners.clear();
}

// Without create, an empty list is reported as null. The pointer leads into this group and is
// valid only as long as the group lives.
std::vector<TIncomingLink>* TDataGroup::GetIncomingLinks(bool create)
{
    return create || !m_Incoming.empty() ? &m_Incoming : nullptr;
}

void TDataGroup::DropReverseLink(const TLink& link)
{
    // While the project is clearing, nothing is looked up, so objects can be destroyed without
    // reaching for others. AddReverseLink has no such test.
    if (!link.IsReferencing() || !m_Project || m_Project->IsClearing() || !m_Object)
        return;
    m_Project->RemoveReverseLink(m_Object->GetKey(), link.GetKey(), link.GetFieldId());
}

// CopyFrom asks for a sorted insertion; RecordReadLink, called for the links of a load, does not.
void TDataGroup::AddReverseLink(const TLink& link, bool sorted)
{
    if (!link.IsReferencing() || !m_Project || !m_Object)
        return;
    m_Project->AddReverseLink(m_Object->GetKey(), link.GetKey(), link.GetFieldId(), sorted);
}

// Both groups must share one descriptor, so that one entry's offset fits both. The name is copied
// in any case; the exclusion list holds field ids and spares only fields. Copying a group onto
// itself does nothing and logs nothing.
void TDataGroup::CopyFrom(const TDataGroup& source, bool withOwnedLinks, const std::vector<int>* exclusion)
{
    if (&source == this || source.m_Descriptor != m_Descriptor || !m_Descriptor) {
        if (&source != this)
            LogError("TDataGroup::CopyFrom: the objects belong to different tables");
        return;
    }
    // GetEntryValue is not const because it may adopt a new layout object; the source's values are
    // only read.
    TDataGroup& from = const_cast<TDataGroup&>(source);
    m_Name = source.m_Name;
    for (const auto& entry : m_Descriptor->GetEntries()) {
        if (exclusion && std::find(exclusion->begin(), exclusion->end(), entry->GetId()) != exclusion->end())
            continue;
        void* to = GetEntryValue(*entry);
        void* value = from.GetEntryValue(*entry);
        if (!to || !value)
            continue;
        int type = entry->GetType();
        if (type == eFieldLink) {
            const TLink& link = FieldValue<TLink>(value);
            // The target keeps the link it had, rather than becoming a second owner of the
            // source's object.
            if (!withOwnedLinks && link.IsOwning())
                continue;
            // The order matters: the old key is needed to drop the reverse link, so that comes
            // before the assignment.
            DropReverseLink(FieldValue<TLink>(to));
            FieldValue<TLink>(to) = link;
            AddReverseLink(link, true);
        } else if (type == eFieldLinkList) {
            const TLinkList& links = FieldValue<TLinkList>(value);
            // The first link speaks for the whole list: if it is owning, the target's list stays
            // as it was.
            if (!withOwnedLinks && !links.empty() && links.front().IsOwning())
                continue;
            for (const TLink& old : FieldValue<TLinkList>(to))
                DropReverseLink(old);
            FieldValue<TLinkList>(to) = links;
            for (const TLink& link : links)
                AddReverseLink(link, true);
        } else {
            CopyFieldStorage(type, to, value);
        }
    }
    MarkChanged();
}

// Appends to keys without clearing them, so calls for several groups can gather into one vector.
// Empty links are left out.
void TDataGroup::CollectOwnedKeys(bool wholeListByFirst, std::vector<TObjectKey>& keys)
{
    if (!m_Descriptor)
        return;
    for (const auto& entry : m_Descriptor->GetEntries()) {
        void* slot = GetEntryValue(*entry);
        if (!slot)
            continue;
        if (entry->GetType() == eFieldLink) {
            const TLink& link = FieldValue<TLink>(slot);
            if (link.IsOwning() && !link.IsEmpty())
                keys.push_back(link.GetKey());
        } else if (entry->GetType() == eFieldLinkList) {
            const TLinkList& links = FieldValue<TLinkList>(slot);
            // For a list of an owning link A and a non-owning link B, wholeListByFirst yields A
            // and B, while judging each link by itself yields only A. With B in front, the first
            // way yields nothing and the second still yields A.
            bool all = wholeListByFirst && !links.empty() && links.front().IsOwning();
            for (const TLink& link : links) {
                if ((all || (!wholeListByFirst && link.IsOwning())) && !link.IsEmpty())
                    keys.push_back(link.GetKey());
            }
        }
    }
}

bool TDataGroup::ReadObject(TProjectFileReader& reader, int tableId)
{
    // Both branches run the same template; the XML reader has an instantiation of its own, chosen
    // here once per object.
    if (auto* xml = dynamic_cast<TXMLFileReader*>(&reader))
        return ReadObjectWith(*xml, tableId);
    return ReadObjectWith(reader, tableId);
}

template <typename TReader>
bool TDataGroup::ReadObjectWith(TReader& reader, int tableId)
{
    // The reader must stand on the object's element; otherwise nothing is read and the group
    // remains unchanged.
    if (!m_Descriptor || !m_Object || !reader.IsElement(m_Descriptor->GetObjectFieldId()))
        return false;
    // The object's own attributes go with its fields' in one read.
    int32_t objectId = -1;
    int32_t index = -1;
    constexpr size_t kBatch = 32;
    // Only the entries filled are read: the rest are left unwritten, since zeroing the
    // whole batch for each object cost more than reading its fields.
    TProjectFileReader::TAttributeField fields[kBatch];
    fields[0] = {eXmlName, TProjectFileReader::kStringOfItsOwn, &m_Name, 0};
    fields[1] = {eXmlObjectId, eFieldInt, &objectId, -1};
    fields[2] = {eXmlIndex, eFieldInt, &index, -1};
    fields[3] = {eXmlObjectStoredInt, eFieldInt, &m_StoredInt, -1};
    size_t count = 4;
    const TBlockBases bases = GetBlockBases();
    for (const TFieldEntry* entry : m_Descriptor->GetAttributePassList()) {
        if (void* slot = bases.Slot(*entry)) {
            fields[count++] = {entry->GetId(), entry->GetType(), slot, 0};
            // A full batch is read at once, so count is below kBatch whenever an entry is stored.
            // With 40 fields the first read takes the 4 own attributes and 28 fields, the last one
            // the remaining 12; with exactly 28 the last read is empty.
            if (count == kBatch) {
                reader.ReadAttributeFields(fields, count);
                count = 0;
            }
        }
    }
    reader.ReadAttributeFields(fields, count);
    // Has to precede the element pass: links read there are recorded under the key that this gives
    // the object.
    m_Object->SetReadIdentity(objectId, tableId, index);

    // An object without child elements is complete. No Parent call is due, since the reader did
    // not descend.
    if (!reader.FirstChild())
        return true;
    bool ok = ReadElementPass(reader);
    // Called after a failure too, so the reader is back on the object's element either way.
    reader.Parent();
    return ok;
}

template <typename TReader>
bool TDataGroup::ReadElementPass(TReader& reader)
{
    // Taken once for the whole pass, and each slot is then found from these bases.
    const TBlockBases bases = GetBlockBases();
    for (const TFieldEntry* entry : m_Descriptor->GetElementPassList()) {
        if (!ReadsElement(*entry, reader))
            continue;
        const int type = entry->GetType();
        const int id = entry->GetId();
        void* slot = bases.Slot(*entry);
        bool ok;
        if (type == eFieldLink) {
            // A field without a slot is still read, into this scratch link, so that the reader
            // moves on to the next element.
            TLink scratch;
            ok = ReadLink(reader, *entry, slot ? FieldValue<TLink>(slot) : scratch);
        } else if (type == eFieldLinkList) {
            TLinkList scratch;
            ok = ReadLinkList(reader, *entry, slot ? FieldValue<TLinkList>(slot) : scratch);
        } else {
            ok = ReadFieldElement(reader, type, id, slot);
        }
        // The first failure ends the pass: the fields are expected in order, so the later ones
        // would be matched against the wrong elements.
        if (!ok) {
            if (reader.CheckDocument())
                LogMessage("Problem reading from field %s", GetXMLNameA(id));
            return false;
        }
    }
    return true;
}

// A trial run that stores no values: it checks the order of the elements and appends the links
// found to the caller's list.
bool TDataGroup::CheckObject(
    TProjectFileReader& reader, const TTableDescriptor& descriptor, int savegameLinkField, std::vector<TLink>& links)
{
    // The walk of ReadObject and ReadElementPass: the attributes cannot fail, and an
    // element field fails only where its element is not the one expected.
    if (!reader.IsElement(descriptor.GetObjectFieldId()))
        return false;
    if (!reader.FirstChild())
        return true;
    bool ok = true;
    for (const TFieldEntry* entry : descriptor.GetElementPassList()) {
        if (!ReadsElement(*entry, reader))
            continue;
        const int type = entry->GetType();
        const int id = entry->GetId();
        if (!reader.IsElement(id)) {
            LogMessage("Problem reading from field %s", GetXMLNameA(id));
            ok = false;
            break;
        }
        // Marks where this field's links begin, so the filter below leaves those of earlier fields
        // and objects alone.
        const size_t first = links.size();
        if (type == eFieldLink)
            links.push_back(reader.ReadLinkAttributes(id));
        else if (type == eFieldLinkList)
            reader.ReadLinkEntries(id, links);
        // What the read drops is not looked at (its warning comes with the read).
        if (reader.IsSavegame() && entry->savegameLinkTables != 0) {
            links.erase(std::remove_if(links.begin() + std::ptrdiff_t(first), links.end(),
                            [&](const TLink& link) {
                                return !AdmitsSavegameLink(*entry, link, descriptor.GetTableIndex(), savegameLinkField);
                            }),
                links.end());
        }
        reader.NextSibling();
    }
    reader.Parent();
    return ok;
}

bool TDataGroup::AdmitsSavegameLink(
    const TFieldEntry& entry, const TLink& link, int holderTable, int holderSavegameLinkField)
{
    // Empty links and "any" links point at no particular object, so there is no table to object
    // to.
    if (link.IsEmpty() || link.IsAny() || entry.AdmitsSavegameLinkTo(link.GetKey().tableId))
        return true;
    // An active object linked into its own table stays for its table to remove it whole.
    return link.GetKey().tableId == holderTable && entry.GetId() == holderSavegameLinkField;
}

bool TDataGroup::KeepsSavegameLink(const TFieldEntry& entry, const TLink& link) const
{
    // Table -2 and field -1 rule out the own-table exception, so this first call tests the field's
    // general rule alone and most links need no table lookup.
    if (AdmitsSavegameLink(entry, link, -2, -1))
        return true;
    // Only a link of another table asks which field the holder's table runs by.
    const TTable* table = m_Project && m_Object ? m_Project->FindTable(m_Object->GetKey().tableId) : nullptr;
    return table && AdmitsSavegameLink(entry, link, table->GetTableIndex(), table->GetSavegameLinkField());
}

// The caller passes the first dropped link's key and a count of at least 1.
void TDataGroup::WarnDroppedSavegameLinks(const TFieldEntry& entry, const TObjectKey& named, size_t count) const
{
    // One line for the field, however many of its links go: the first tells the kind.
    const TObjectKey holder = m_Object ? m_Object->GetKey() : TObjectKey();
    if (count == 1) {
        LogWarning("Object %d of table %d names object %d of table %d in field %d, which names no object of that "
                   "table; the link is dropped",
            holder.objectId, holder.tableId, named.objectId, named.tableId, entry.GetId());
    } else {
        LogWarning("Object %d of table %d names object %d of table %d in field %d, which names no object of that "
                   "table; %zu such links are dropped",
            holder.objectId, holder.tableId, named.objectId, named.tableId, entry.GetId(), count);
    }
}

template <typename TReader>
bool TDataGroup::ReadLink(TReader& reader, const TFieldEntry& entry, TLink& link)
{
    const int fieldId = entry.GetId();
    // A savegame value replaces the project's: its reverse link goes first.
    const bool savegame = reader.IsSavegame();
    if (savegame)
        DropReverseLink(link);
    bool found = reader.IsElement(fieldId);
    if (found)
        link = reader.ReadLinkAttributes(fieldId);
    reader.NextSibling();
    // A savegame's link into a table the field does not link would only be misread later.
    if (found && savegame && !KeepsSavegameLink(entry, link)) {
        // The warning takes its key from the link, so it comes before the link is overwritten.
        WarnDroppedSavegameLinks(entry, link.GetKey(), 1);
        // The link becomes empty but keeps its field id; RecordReadLink then ignores it, and
        // nothing is recorded for the dropped target.
        link = TLink(TObjectKey(), fieldId, false);
    }
    if (found)
        RecordReadLink(link);
    return found;
}

template <typename TReader>
bool TDataGroup::ReadLinkList(TReader& reader, const TFieldEntry& entry, std::vector<TLink>& links)
{
    const int fieldId = entry.GetId();
    const bool savegame = reader.IsSavegame();
    if (savegame) {
        for (const TLink& link : links)
            DropReverseLink(link);
        // The project's links are discarded even if the element turns out to be missing; a
        // savegame list replaces the old one and is not merged with it.
        links.clear();
    }
    bool found = reader.IsElement(fieldId);
    if (found) {
        TListScratch<TLink> scratch;
        reader.ReadLinkEntries(fieldId, scratch.values);
        // The range assign sizes the list in one step instead of growing it entry by entry.
        links.assign(scratch.values.begin(), scratch.values.end());
    }
    reader.NextSibling();
    if (found && savegame && entry.savegameLinkTables != 0) {
        auto dropped = [&](const TLink& link) { return !KeepsSavegameLink(entry, link); };
        auto first = std::find_if(links.begin(), links.end(), dropped);
        if (first != links.end()) {
            // Copied now, because remove_if moves kept links over the dropped ones. For A, x, B, y
            // with x and y dropped, the key is that of x, A and B remain, and the count is 2.
            const TObjectKey named = first->GetKey();
            const auto kept = std::remove_if(first, links.end(), dropped);
            WarnDroppedSavegameLinks(entry, named, size_t(links.end() - kept));
            links.erase(kept, links.end());
        }
    }
    if (found) {
        // Links are recorded only after the filter, so a dropped one leaves no reverse link
        // behind.
        for (const TLink& link : links)
            RecordReadLink(link);
    }
    return found;
}

// An owning link is handed to the project as a pending parent; a non-owning one gets its reverse
// link at once. The key used is the object's, which ReadObjectWith has set by then.
void TDataGroup::RecordReadLink(const TLink& link)
{
    if (link.IsEmpty() || !m_Project || !m_Object)
        return;
    if (link.IsOwning())
        m_Project->AddPendingParent(m_Object->GetKey(), link.GetKey(), link.GetFieldId());
    else
        AddReverseLink(link, false);
}

// The template's body is in this source file, so the two reader types it supports are instantiated
// here.
template bool TDataGroup::ReadObjectWith(TProjectFileReader& reader, int tableId);
template bool TDataGroup::ReadObjectWith(TXMLFileReader& reader, int tableId);

bool TDataGroup::WriteObject(TProjectFileWriter& writer, int tableId)
{
    if (!m_Descriptor || !m_Object)
        return false;
    int objectFieldId = m_Descriptor->GetObjectFieldId();
    writer.BeginElement(objectFieldId);
    writer.WriteAttribute(eXmlName, TProjectFileValue(m_Name));
    writer.WriteAttribute(eXmlObjectId, TProjectFileValue(m_Object->GetKey().objectId));
    writer.WriteAttribute(eXmlIndex, TProjectFileValue(int32_t(m_Object->GetIndex())));
    writer.WriteAttribute(eXmlObjectStoredInt, TProjectFileValue(m_StoredInt));

    // The same list as in ReadObjectWith. All attributes must be out before EndAttributes, which
    // opens the way for child elements.
    for (const TFieldEntry* entry : m_Descriptor->GetAttributePassList())
        writer.WriteAttribute(entry->GetId(), AttributeValue(entry->GetType(), GetEntryValue(*entry)));
    writer.EndAttributes(true);
    // The order is binding: ReadElementPass does not search for an element but expects each one
    // where this loop puts it.
    for (const TFieldEntry* entry : m_Descriptor->GetElementPassList())
        WriteFieldElement(writer, entry->GetType(), entry->GetId(), GetEntryValue(*entry));
    writer.EndElement(objectFieldId);
    return true;
}
