#pragma once
// Field values: the type codes of the data model, how each type is stored in a data
// group's value block, its defaults, and copying, comparing and destroying a stored
// value. Inline types live in the block; strings, paths, lists, sprites and links are
// separately allocated and the block holds a pointer to them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/Geometry.h"
#include "data/Link.h"
#include "data/Sprite.h"
#include "platform/FileName.h"

enum TFieldType : int {
    eFieldBool = 0,
    eFieldInt = 1,
    eFieldString = 2,
    eFieldPath = 3,
    eFieldFloat = 4,
    eFieldNone = 5,
    eFieldRectList = 6,
    eFieldSpriteList = 7,
    eFieldPointList = 8,
    eFieldStringList = 9,
    eFieldIntList = 10,
    eFieldPathList = 11,
    eFieldFloatList = 12,
    eFieldPoint = 13,
    eFieldRect = 14,
    eFieldSprite = 15,
    eFieldLink = 16,
    eFieldLinkList = 17,
};

using TRectList = std::vector<TRect>;
using TSpriteList = std::vector<TSprite>;
using TPointList = std::vector<TPoint>;
using TStringList = std::vector<std::string>;
using TIntList = std::vector<int32_t>;
using TPathList = std::vector<TFileName>;
using TFloatList = std::vector<float>;
using TLinkList = std::vector<TLink>;

bool IsKnownFieldType(int type);
// The separately allocated types.
bool IsHeapFieldType(int type);
// Types 6 to 12 and 17.
bool IsListFieldType(int type);
// Bytes the type takes in a value block (0 for none and unknown codes), and the
// alignment its slot needs there.
int GetFieldStorageSize(int type);
int GetFieldStorageAlignment(int type);

// Places the construction default; allocates the heap object of heap-held types.
void ConstructFieldValue(int type, void* storage);
// The bytes and alignment the value of a heap-held type takes (0 and 1 for inline
// types), and the same construction and destruction with that memory given by the
// caller, so that the values of one data group can share one allocation.
int GetFieldHeapSize(int type);
int GetFieldHeapAlignment(int type);

// Where one field's value lies in a block: its slot at `offset`, and for a heap-held
// type the value itself at `heapOffset` of the memory after the block (-1 otherwise).
struct TFieldSlot {
    int type;
    int offset;
    int heapOffset;
};
// Construction defaults for `count` slots that all have the type of the first, in a
// block at `base` whose heap-held values start at `heap`: the type is chosen once
// for the whole run.
void ConstructFieldValuesAt(const TFieldSlot* slots, size_t count, unsigned char* base, unsigned char* heap);
void DestroyFieldValueInPlace(int type, void* storage);
// Sets the reset default in place. Points and rectangles reset to -1s, the only types
// whose two defaults differ.
void ResetFieldValue(int type, void* storage);
// Frees the heap object. Reverse links of link values are the data group's business.
void DestroyFieldValue(int type, void* storage);
// The value itself: the slot for inline types, the heap object for the others.
void* GetFieldValueAddress(int type, void* storage);
const void* GetFieldValueAddress(int type, const void* storage);
// Copies a caller's value (pointer to the value type) into the storage. Links and link
// lists are not copied: they change only through the link operations.
void CopyFieldValueIn(int type, void* storage, const void* value);
// Copies one stored value to another slot of the same type, links included.
void CopyFieldStorage(int type, void* destination, const void* source);
// True when the caller's value differs from the stored one.
bool FieldValueDiffers(int type, const void* storage, const void* value);
// Element count of a list type; 0 for other types.
int GetFieldListSize(int type, const void* storage);

// Element comparisons shared with callers that compare values themselves.
bool LinkListsDiffer(const TLinkList& stored, const TLinkList& other);

// Typed access to a slot that GetValue handed out. A null slot logs
// "value for <type> is NULL" and hands out a static replacement, reset every time, so
// writing into it changes nothing anyone sees.
template <typename T>
struct TFieldTraits;

#define QZ_FIELD_TRAITS(Type, code, heap, label)          \
    template <>                                           \
    struct TFieldTraits<Type> {                           \
        static constexpr int kType = code;                \
        static constexpr bool kHeap = heap;               \
        static constexpr const char* kLabel = label;      \
    };
QZ_FIELD_TRAITS(bool, eFieldBool, false, "bool")
QZ_FIELD_TRAITS(int32_t, eFieldInt, false, "int")
QZ_FIELD_TRAITS(std::string, eFieldString, true, "string")
QZ_FIELD_TRAITS(TFileName, eFieldPath, true, "path")
QZ_FIELD_TRAITS(float, eFieldFloat, false, "float")
QZ_FIELD_TRAITS(TRectList, eFieldRectList, true, "list")
QZ_FIELD_TRAITS(TSpriteList, eFieldSpriteList, true, "list")
QZ_FIELD_TRAITS(TPointList, eFieldPointList, true, "list")
QZ_FIELD_TRAITS(TStringList, eFieldStringList, true, "list")
QZ_FIELD_TRAITS(TIntList, eFieldIntList, true, "list")
QZ_FIELD_TRAITS(TPathList, eFieldPathList, true, "list")
QZ_FIELD_TRAITS(TFloatList, eFieldFloatList, true, "list")
QZ_FIELD_TRAITS(TPoint, eFieldPoint, false, "point")
QZ_FIELD_TRAITS(TRect, eFieldRect, false, "rect")
QZ_FIELD_TRAITS(TSprite, eFieldSprite, true, "sprite")
QZ_FIELD_TRAITS(TLink, eFieldLink, true, "TLink")
QZ_FIELD_TRAITS(TLinkList, eFieldLinkList, true, "list")
#undef QZ_FIELD_TRAITS

void LogNullFieldValue(const char* label);

// The null-slot replacement of each type: 0, 0.0, false, zero point and rectangle,
// and empty for everything else.
template <typename T>
T NullFieldValue()
{
    if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, float>)
        return T(0);
    else
        return T();
}

template <typename T>
T& FieldValue(void* storage)
{
    if (!storage) {
        LogNullFieldValue(TFieldTraits<T>::kLabel);
        thread_local T replacement;
        replacement = NullFieldValue<T>();
        if constexpr (std::is_same_v<T, TSprite>)
            replacement.SetSize(0, 0);
        return replacement;
    }
    if constexpr (TFieldTraits<T>::kHeap)
        return **static_cast<T**>(storage);
    else
        return *static_cast<T*>(storage);
}
