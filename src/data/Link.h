#pragma once
// The value of a link field and the element of a link list: the linked object's key,
// the id of the field holding the link, and two flags. An owning link makes the
// linked object a child of the holder; an any-link stands for any object.

#include <cstdint>

#include "data/ObjectKey.h"

class TLink {
public:
    enum : uint8_t {
        kOwning = 1,
        kAny = 2,
    };

    TLink() = default;
    explicit TLink(bool any) : m_Flags(any ? kAny : 0) {}
    TLink(const TObjectKey& key, int32_t fieldId, bool owning)
        : m_Key(key), m_FieldId(fieldId), m_Flags(owning ? kOwning : 0)
    {
    }

    void Reset() { *this = TLink(); }

    const TObjectKey& GetKey() const { return m_Key; }
    void SetKey(const TObjectKey& key) { m_Key = key; }
    int32_t GetFieldId() const { return m_FieldId; }
    void SetFieldId(int32_t fieldId) { m_FieldId = fieldId; }
    uint8_t GetFlags() const { return m_Flags; }

    bool IsEmpty() const { return m_Key.IsEmpty(); }
    bool IsOwning() const { return (m_Flags & kOwning) != 0; }
    bool IsAny() const { return (m_Flags & kAny) != 0; }
    void SetOwning(bool owning) { m_Flags = owning ? (m_Flags | kOwning) : (m_Flags & ~kOwning); }
    void SetAny(bool any) { m_Flags = any ? (m_Flags | kAny) : (m_Flags & ~kAny); }
    // A non-empty link that does not own its object: these are in the reverse-link index.
    bool IsReferencing() const { return !IsEmpty() && !IsOwning(); }

    // Two any-links are equal whatever they name; otherwise key, field id and the
    // owning and any bits must match.
    bool operator==(const TLink& other) const
    {
        if (IsAny() && other.IsAny())
            return true;
        return IsAny() == other.IsAny() && m_Key == other.m_Key && m_FieldId == other.m_FieldId &&
            IsOwning() == other.IsOwning();
    }
    bool operator!=(const TLink& other) const { return !(*this == other); }

private:
    TObjectKey m_Key;
    int32_t m_FieldId = -1;
    uint8_t m_Flags = 0;
};
