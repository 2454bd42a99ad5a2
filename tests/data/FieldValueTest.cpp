/*
 * Checks the functions that treat a raw block of memory as a field value of a type known only at
 * run time. A value is constructed in its slot, reached through FieldValue, copied, compared or
 * reset by type number, and finally destroyed. TSlot ties construction and destruction together,
 * so each test can work on a live value. The rules differ by type, mainly in what a reset keeps
 * and in what counts as equal.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "data/FieldValue.h"
#include "platform/Log.h"

namespace {

// One properly aligned slot of a value block with a constructed value.
class TSlot {
public:
    // The type given here must also be the one used for destruction, so it is kept for the slot's
    // whole life.
    explicit TSlot(int type) : m_Type(type) { ConstructFieldValue(type, m_Storage); }
    ~TSlot() { DestroyFieldValue(m_Type, m_Storage); }
    // A copy would duplicate the raw bytes, and two destructors would then destroy the same heap
    // value.
    TSlot(const TSlot&) = delete;
    TSlot& operator=(const TSlot&) = delete;
    void* Get() { return m_Storage; }

private:
    int m_Type;
    // 16 bytes are enough for the largest storage, a rectangle; heap types need only a pointer.
    alignas(16) unsigned char m_Storage[16];
};

} // namespace

TEST(FieldValue, StorageSizesFollowTheTypes)
{
    EXPECT_EQ(GetFieldStorageSize(eFieldBool), 1);
    EXPECT_EQ(GetFieldStorageSize(eFieldInt), 4);
    EXPECT_EQ(GetFieldStorageSize(eFieldFloat), 4);
    EXPECT_EQ(GetFieldStorageSize(eFieldPoint), 8);
    EXPECT_EQ(GetFieldStorageSize(eFieldRect), 16);
    EXPECT_EQ(GetFieldStorageSize(eFieldNone), 0);
    // Type numbers outside the known range take no storage and are not an error.
    EXPECT_EQ(GetFieldStorageSize(99), 0);
    EXPECT_EQ(GetFieldStorageSize(-1), 0);
    // These types keep just one pointer in the block, whatever the size of their value.
    for (int type : {eFieldString, eFieldPath, eFieldSprite, eFieldLink, eFieldLinkList, eFieldIntList}) {
        EXPECT_EQ(GetFieldStorageSize(type), int(sizeof(void*))) << type;
        EXPECT_TRUE(IsHeapFieldType(type));
    }
    EXPECT_FALSE(IsHeapFieldType(eFieldRect));
    EXPECT_TRUE(IsListFieldType(eFieldLinkList));
    EXPECT_FALSE(IsListFieldType(eFieldLink));
}

// Constructing and resetting are not the same: a rectangle or point starts at zeros but is reset
// to -1 throughout, while an int is -1 and a bool false either way.
TEST(FieldValue, ConstructionAndResetDefaults)
{
    TSlot rect(eFieldRect), point(eFieldPoint), integer(eFieldInt), real(eFieldFloat), flag(eFieldBool);
    EXPECT_EQ(FieldValue<TRect>(rect.Get()), TRect(0, 0, 0, 0));
    EXPECT_EQ(FieldValue<TPoint>(point.Get()), TPoint(0, 0));
    EXPECT_EQ(FieldValue<int32_t>(integer.Get()), -1);
    EXPECT_EQ(FieldValue<float>(real.Get()), -1.0f);
    EXPECT_FALSE(FieldValue<bool>(flag.Get()));

    FieldValue<int32_t>(integer.Get()) = 5;
    FieldValue<bool>(flag.Get()) = true;
    ResetFieldValue(eFieldRect, rect.Get());
    ResetFieldValue(eFieldPoint, point.Get());
    ResetFieldValue(eFieldInt, integer.Get());
    ResetFieldValue(eFieldBool, flag.Get());
    EXPECT_EQ(FieldValue<TRect>(rect.Get()), TRect(-1, -1, -1, -1));
    EXPECT_EQ(FieldValue<TPoint>(point.Get()), TPoint(-1, -1));
    EXPECT_EQ(FieldValue<int32_t>(integer.Get()), -1);
    EXPECT_FALSE(FieldValue<bool>(flag.Get()));

    TSlot sprite(eFieldSprite), list(eFieldSpriteList), link(eFieldLink);
    FieldValue<TSprite>(sprite.Get()).SetPause(3);
    FieldValue<TSprite>(sprite.Get()).SetSize(4, 4);
    FieldValue<TSpriteList>(list.Get()).resize(2);
    FieldValue<TLink>(link.Get()) = TLink(TObjectKey(1, 2), 3, true);
    ResetFieldValue(eFieldSprite, sprite.Get());
    ResetFieldValue(eFieldSpriteList, list.Get());
    ResetFieldValue(eFieldLink, link.Get());
    EXPECT_EQ(FieldValue<TSprite>(sprite.Get()).GetPause(), -1);
    // Resetting a sprite clears its pause but keeps its size, so the width is still 4.
    EXPECT_EQ(FieldValue<TSprite>(sprite.Get()).GetWidth(), 4);
    EXPECT_TRUE(FieldValue<TSpriteList>(list.Get()).empty());
    EXPECT_TRUE(FieldValue<TLink>(link.Get()).IsEmpty());
    EXPECT_EQ(FieldValue<TLink>(link.Get()).GetFieldId(), -1);
}

// Access through null still yields a usable reference, and each call logs and starts from a fresh
// value. Something written through one call must not show up in the next.
TEST(FieldValue, NullSlotsLogAndHandOutAFreshReplacement)
{
    TLogCapture capture;
    // The replacement int is 0, unlike the -1 of a constructed field.
    EXPECT_EQ(FieldValue<int32_t>(nullptr), 0);
    EXPECT_TRUE(capture.Contains("value for int is NULL"));
    FieldValue<std::string>(nullptr) = "written into the replacement";
    EXPECT_EQ(FieldValue<std::string>(nullptr), "");
    FieldValue<TRect>(nullptr) = TRect(1, 2, 3, 4);
    EXPECT_EQ(FieldValue<TRect>(nullptr), TRect());
    FieldValue<TSprite>(nullptr).SetSize(9, 9);
    EXPECT_EQ(FieldValue<TSprite>(nullptr).GetWidth(), 0);
    EXPECT_EQ(FieldValue<float>(nullptr), 0.0f);
    EXPECT_TRUE(FieldValue<TIntList>(nullptr).empty());
    EXPECT_TRUE(FieldValue<TLink>(nullptr).IsEmpty());
    for (const char* message : {"value for string is NULL", "value for rect is NULL", "value for sprite is NULL",
             "value for float is NULL", "value for list is NULL", "value for TLink is NULL"})
        EXPECT_TRUE(capture.Contains(message)) << message;
}

TEST(FieldValue, CopyInAndDiffersFollowTheElementRules)
{
    TSlot text(eFieldString);
    std::string upper = "Hello";
    CopyFieldValueIn(eFieldString, text.Get(), &upper);
    std::string lower = "hello";
    // Strings are compared with regard to case; the paths below are not.
    EXPECT_TRUE(FieldValueDiffers(eFieldString, text.Get(), &lower));
    EXPECT_FALSE(FieldValueDiffers(eFieldString, text.Get(), &upper));

    TSlot path(eFieldPath);
    TFileName stored("Pics/Back.png");
    CopyFieldValueIn(eFieldPath, path.Get(), &stored);
    TFileName other("pics/back.PNG");
    EXPECT_FALSE(FieldValueDiffers(eFieldPath, path.Get(), &other));
    TFileName empty;
    EXPECT_TRUE(FieldValueDiffers(eFieldPath, path.Get(), &empty));

    TSlot sprites(eFieldSpriteList);
    TSpriteList two(2);
    two[0].SetPath(TFileName("a.png"));
    two[1].SetPath(TFileName("b.png"));
    CopyFieldValueIn(eFieldSpriteList, sprites.Get(), &two);
    // The same two sprites in another order count as a difference.
    TSpriteList swapped = {two[1], two[0]};
    EXPECT_TRUE(FieldValueDiffers(eFieldSpriteList, sprites.Get(), &swapped));
    EXPECT_FALSE(FieldValueDiffers(eFieldSpriteList, sprites.Get(), &two));
    EXPECT_EQ(GetFieldListSize(eFieldSpriteList, sprites.Get()), 2);

    TSlot paths(eFieldPathList);
    TPathList some = {TFileName("A/b.ogg")};
    CopyFieldValueIn(eFieldPathList, paths.Get(), &some);
    // Case and the direction of the slash do not matter within a path list either.
    TPathList sameFile = {TFileName("a\\B.ogg")};
    EXPECT_FALSE(FieldValueDiffers(eFieldPathList, paths.Get(), &sameFile));
    EXPECT_EQ(GetFieldListSize(eFieldPathList, paths.Get()), 1);
    // A type that is no list has size 0, whatever the slot holds.
    EXPECT_EQ(GetFieldListSize(eFieldInt, paths.Get()), 0);

    TSlot rect(eFieldRect);
    TRect r(1, 2, 3, 4);
    CopyFieldValueIn(eFieldRect, rect.Get(), &r);
    TRect r2(1, 2, 3, 5);
    EXPECT_TRUE(FieldValueDiffers(eFieldRect, rect.Get(), &r2));
    // The rectangle is x, y, width, height and its edges are inclusive: right is 1 + 3 - 1 = 3 and
    // bottom is 2 + 4 - 1 = 5.
    EXPECT_EQ(FieldValue<TRect>(rect.Get()).GetRight(), 3);
    EXPECT_EQ(FieldValue<TRect>(rect.Get()).GetBottom(), 5);
}

TEST(FieldValue, LinksAreComparedButNeverCopiedIn)
{
    TLink a(TObjectKey(4, 2), 300, false);
    // The field id is part of a link's identity, so the same key under 301 instead of 300 is
    // another link.
    TLink otherField(TObjectKey(4, 2), 301, false);
    EXPECT_NE(a, otherField);
    TLink anyOne(true), anyTwo(true);
    // Two links made with true stay equal even when their keys differ.
    anyTwo.SetKey(TObjectKey(9, 9));
    EXPECT_EQ(anyOne, anyTwo);
    EXPECT_NE(anyOne, TLink());
    TLink owning(TObjectKey(4, 2), 300, true);
    EXPECT_NE(a, owning);

    TSlot link(eFieldLink);
    CopyFieldValueIn(eFieldLink, link.Get(), &a);
    // CopyFieldValueIn leaves a link slot as it was, so the slot is still empty and differs from
    // a.
    EXPECT_TRUE(FieldValue<TLink>(link.Get()).IsEmpty());
    EXPECT_TRUE(FieldValueDiffers(eFieldLink, link.Get(), &a));

    TSlot list(eFieldLinkList);
    TLinkList stored = {a, TLink(TObjectKey(5, 2), 300, false)};
    // Assigned directly, as the test needs links in the slot.
    FieldValue<TLinkList>(list.Get()) = stored;
    TLinkList reversed = {stored[1], stored[0]};
    // Unlike sprite lists, link lists are compared without regard to order; only the missing link
    // below makes a difference.
    EXPECT_FALSE(FieldValueDiffers(eFieldLinkList, list.Get(), &reversed));
    TLinkList shorter = {stored[0]};
    EXPECT_TRUE(FieldValueDiffers(eFieldLinkList, list.Get(), &shorter));

    TSlot copy(eFieldLinkList);
    // CopyFieldStorage, in contrast to CopyFieldValueIn, does carry links over. Its target must
    // already hold a constructed value, which the slot provides.
    CopyFieldStorage(eFieldLinkList, copy.Get(), list.Get());
    EXPECT_EQ(FieldValue<TLinkList>(copy.Get()).size(), 2u);
}
