/*
 * Turns the run-time type code of a field into a C++ type, so that one generic body per operation
 * serves the whole data model. Dispatch picks the type, and Slot hides whether the value lies in
 * the block or behind a pointer held there. A slot has to be constructed before it is reset,
 * copied, compared or read, because Slot follows the pointer unchecked. Construction and
 * destruction come in two pairs that must not be mixed: ConstructFieldValue with
 * DestroyFieldValue, and ConstructFieldValuesAt with DestroyFieldValueInPlace.
 */
#include "data/FieldValue.h"

#include <algorithm>
#include <new>
#include <type_traits>

#include "data/PathValue.h"
#include "platform/Log.h"

namespace {

// Carries a type as an ordinary argument, so a generic lambda can recover it with decltype without
// a value of that type being built.
template <typename T>
struct TTag {
    using Type = T;
};

// Calls f with a tag of the value type of the code; false for none and unknown codes.
template <typename F>
bool Dispatch(int type, F&& f)
{
    // The body of f is compiled for every type listed here, so code that suits only some of them
    // has to sit behind if constexpr. For eFieldNone f is not called, and callers keep the result
    // they set beforehand.
    switch (type) {
    case eFieldBool: f(TTag<bool>()); return true;
    case eFieldInt: f(TTag<int32_t>()); return true;
    case eFieldString: f(TTag<std::string>()); return true;
    case eFieldPath: f(TTag<TFileName>()); return true;
    case eFieldFloat: f(TTag<float>()); return true;
    case eFieldRectList: f(TTag<TRectList>()); return true;
    case eFieldSpriteList: f(TTag<TSpriteList>()); return true;
    case eFieldPointList: f(TTag<TPointList>()); return true;
    case eFieldStringList: f(TTag<TStringList>()); return true;
    case eFieldIntList: f(TTag<TIntList>()); return true;
    case eFieldPathList: f(TTag<TPathList>()); return true;
    case eFieldFloatList: f(TTag<TFloatList>()); return true;
    case eFieldPoint: f(TTag<TPoint>()); return true;
    case eFieldRect: f(TTag<TRect>()); return true;
    case eFieldSprite: f(TTag<TSprite>()); return true;
    case eFieldLink: f(TTag<TLink>()); return true;
    case eFieldLinkList: f(TTag<TLinkList>()); return true;
    default: return false;
    }
}

// The int and float branches are needed because T() would give 0, while an unset number is -1 in
// this model.
template <typename T>
T ConstructionDefault()
{
    if constexpr (std::is_same_v<T, int32_t>)
        return -1;
    else if constexpr (std::is_same_v<T, float>)
        return -1.0f;
    else
        return T();
}

// Changes the existing object instead of replacing it, so the address of a heap-held value stays
// the same across a reset.
template <typename T>
void ResetValue(T& value)
{
    if constexpr (std::is_same_v<T, int32_t>)
        value = -1;
    else if constexpr (std::is_same_v<T, float>)
        value = -1.0f;
    else if constexpr (std::is_same_v<T, bool>)
        value = false;
    else if constexpr (std::is_same_v<T, TPoint>)
        value = TPoint(-1, -1);
    else if constexpr (std::is_same_v<T, TRect>)
        value = TRect(-1, -1, -1, -1);
    else if constexpr (std::is_same_v<T, TFileName>)
        value.Clear();
    else if constexpr (std::is_same_v<T, TSprite> || std::is_same_v<T, TLink>)
        value.Reset();
    else
        value.clear(); // strings and lists
}

// A heap-held slot contains a T*, hence the double dereference. After either destroy function that
// pointer is null and the slot must not come here until it is constructed again.
template <typename T>
T& Slot(void* storage)
{
    if constexpr (TFieldTraits<T>::kHeap)
        return **static_cast<T**>(storage);
    else
        return *static_cast<T*>(storage);
}

template <typename T>
const T& Slot(const void* storage)
{
    return Slot<T>(const_cast<void*>(storage));
}

// Being a non-template, this overload wins over the one below for paths, so path lists use the
// same equality as single paths.
bool ElementsDiffer(const TFileName& a, const TFileName& b)
{
    return !SamePathValue(a, b);
}

template <typename E>
bool ElementsDiffer(const E& a, const E& b)
{
    return !(a == b);
}

// Lists are compared element by element and in order, except link lists, which have their own
// rule. Strings are named with the single values because they too are a class with a size. A float
// NaN counts as different even from itself.
template <typename T>
bool ValuesDiffer(const T& stored, const T& other)
{
    if constexpr (std::is_same_v<T, TLinkList>) {
        return LinkListsDiffer(stored, other);
    } else if constexpr (std::is_same_v<T, TFileName>) {
        return !SamePathValue(stored, other);
    } else if constexpr (std::is_same_v<T, std::string> || !std::is_class_v<T> || std::is_same_v<T, TPoint> ||
        std::is_same_v<T, TRect> || std::is_same_v<T, TSprite> || std::is_same_v<T, TLink>) {
        return !(stored == other);
    } else {
        if (stored.size() != other.size())
            return true;
        for (size_t i = 0; i < stored.size(); ++i) {
            if (ElementsDiffer(stored[i], other[i]))
                return true;
        }
        return false;
    }
}

} // namespace

// The range includes eFieldNone (5), so a known type may still have storage size 0.
bool IsKnownFieldType(int type)
{
    return type >= eFieldBool && type <= eFieldLinkList;
}

bool IsHeapFieldType(int type)
{
    bool heap = false;
    Dispatch(type, [&](auto tag) { heap = TFieldTraits<typename decltype(tag)::Type>::kHeap; });
    return heap;
}

bool IsListFieldType(int type)
{
    return (type >= eFieldRectList && type <= eFieldFloatList) || type == eFieldLinkList;
}

// For a heap-held type this is the size of the pointer, for instance 8 bytes on a 64-bit platform,
// however large the value is.
int GetFieldStorageSize(int type)
{
    int size = 0;
    Dispatch(type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        size = TFieldTraits<T>::kHeap ? int(sizeof(T*)) : int(sizeof(T));
    });
    return size;
}

// The fallback of 1 leaves an offset unchanged when it is rounded up for a type without storage.
int GetFieldStorageAlignment(int type)
{
    int alignment = 1;
    Dispatch(type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        alignment = TFieldTraits<T>::kHeap ? int(alignof(T*)) : int(alignof(T));
    });
    return alignment;
}

void ConstructFieldValue(int type, void* storage)
{
    Dispatch(type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (TFieldTraits<T>::kHeap)
            new (storage) T*(new T(ConstructionDefault<T>()));
        else
            new (storage) T(ConstructionDefault<T>());
    });
}

int GetFieldHeapSize(int type)
{
    int size = 0;
    Dispatch(type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        size = TFieldTraits<T>::kHeap ? int(sizeof(T)) : 0;
    });
    return size;
}

int GetFieldHeapAlignment(int type)
{
    int alignment = 1;
    Dispatch(type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        alignment = TFieldTraits<T>::kHeap ? int(alignof(T)) : 1;
    });
    return alignment;
}

// With offset 8 and heapOffset 32, a string is built at heap + 32 and its address is written at
// base + 8. Both places must already be aligned for the type. A slot of another type in the run
// would be built as the first one's type.
void ConstructFieldValuesAt(const TFieldSlot* slots, size_t count, unsigned char* base, unsigned char* heap)
{
    if (count == 0)
        return;
    Dispatch(slots[0].type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        for (const TFieldSlot* slot = slots; slot != slots + count; ++slot) {
            if constexpr (TFieldTraits<T>::kHeap)
                new (base + slot->offset) T*(new (heap + slot->heapOffset) T(ConstructionDefault<T>()));
            else
                new (base + slot->offset) T(ConstructionDefault<T>());
        }
    });
}

// Runs the destructor but frees nothing, since the memory belongs to the caller's shared
// allocation. The null left in the slot makes a second call harmless.
void DestroyFieldValueInPlace(int type, void* storage)
{
    Dispatch(type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (TFieldTraits<T>::kHeap) {
            T*& pointer = *static_cast<T**>(storage);
            if (pointer)
                pointer->~T();
            pointer = nullptr;
        }
    });
}

void ResetFieldValue(int type, void* storage)
{
    Dispatch(type, [&](auto tag) { ResetValue(Slot<typename decltype(tag)::Type>(storage)); });
}

// Only for values made by ConstructFieldValue: delete needs a pointer that came from its own new.
void DestroyFieldValue(int type, void* storage)
{
    Dispatch(type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        if constexpr (TFieldTraits<T>::kHeap) {
            T*& pointer = *static_cast<T**>(storage);
            delete pointer;
            pointer = nullptr;
        }
    });
}

void* GetFieldValueAddress(int type, void* storage)
{
    void* address = nullptr;
    Dispatch(type, [&](auto tag) { address = &Slot<typename decltype(tag)::Type>(storage); });
    return address;
}

const void* GetFieldValueAddress(int type, const void* storage)
{
    return GetFieldValueAddress(type, const_cast<void*>(storage));
}

void CopyFieldValueIn(int type, void* storage, const void* value)
{
    if (type == eFieldLink || type == eFieldLinkList || !storage || !value)
        return;
    Dispatch(type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        Slot<T>(storage) = *static_cast<const T*>(value);
    });
}

// Assigns the value behind the pointer, not the pointer, so each slot keeps its own heap object
// and nothing is freed twice.
void CopyFieldStorage(int type, void* destination, const void* source)
{
    if (!destination || !source || destination == source)
        return;
    Dispatch(type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        Slot<T>(destination) = Slot<T>(source);
    });
}

// A missing side counts as a difference, whereas a type without a value never differs.
bool FieldValueDiffers(int type, const void* storage, const void* value)
{
    if (!storage || !value)
        return true;
    bool differs = false;
    Dispatch(type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        differs = ValuesDiffer(Slot<T>(storage), *static_cast<const T*>(value));
    });
    return differs;
}

int GetFieldListSize(int type, const void* storage)
{
    if (!storage || !IsListFieldType(type))
        return 0;
    int size = 0;
    Dispatch(type, [&](auto tag) {
        using T = typename decltype(tag)::Type;
        // The lambda is compiled for types without size() as well, so the call needs this
        // compile-time test besides the run-time one above.
        if constexpr (std::is_class_v<T> && requires(const T& t) { t.size(); } && !std::is_same_v<T, std::string>)
            size = static_cast<int>(Slot<T>(storage).size());
    });
    return size;
}

// Order does not matter: {A, B} and {B, A} are equal. Each stored link is searched for in the
// other list, so the cost grows with the product of the lengths.
bool LinkListsDiffer(const TLinkList& stored, const TLinkList& other)
{
    if (stored.size() != other.size())
        return true;
    for (const TLink& link : stored) {
        if (std::find(other.begin(), other.end(), link) == other.end())
            return true;
    }
    return false;
}

void LogNullFieldValue(const char* label)
{
    LogMessage("value for %s is NULL", label);
}
