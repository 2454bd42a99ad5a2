/*
 * Checks how handles to a project's objects behave when fields are written, links are made and
 * objects are removed. The tests follow one pattern: build a small tree of scenes, items and
 * characters under the game object, change it through handles, then read the effect back through
 * the handles, the tables, the name lookup or the reverse link index. Owning links delete their
 * targets along with the holder, while reference links are only cleaned when their target goes,
 * and much of the checking turns on that difference. Two small listeners stand in for code that
 * watches an object: one records notices, the other deletes the object in the middle of a
 * notification.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "TestSchema.h"
#include "data/DataGroup.h"
#include "data/EventHandlerInterface.h"
#include "data/QuistralenObjectList.h"
#include "platform/Log.h"

using namespace testschema;

namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own project, and
// table sizes can be compared with exact numbers.
class TObjectTest : public ::testing::Test {
protected:
    TTestProject project;
};

// A flat copy of one notification. It holds the key of the passed object instead of the pointer,
// so a test can still compare it after that object has been changed or removed. oldKey is the
// default key both for a null pointer and for an empty object; hadObject tells the two apart.
struct TNotice {
    int field;
    bool hadObject;
    TObjectKey oldKey;
};

// Appends a notice per call, so the size of the vector is the number of notifications and its
// order is their order. Tests clear the vector to start counting again.
struct TRecordingListener : TEventHandlerInterface {
    std::vector<TNotice> notices;
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override
    {
        EXPECT_EQ(eventKind, kFieldChangedEvent);
        notices.push_back({fieldId, object != nullptr, object ? object->GetKey() : TObjectKey()});
    }
};

} // namespace

TEST_F(TObjectTest, EmptyHandlesGiveTheInvalidDefaults)
{
    TQuistralenObject empty;
    EXPECT_TRUE(empty.IsInvalid());
    EXPECT_EQ(empty.GetInt(kSceneNew), -1);
    EXPECT_EQ(empty.GetFloat(kSceneScale), -1.0f);
    EXPECT_FALSE(empty.GetBool(kSceneVisited));
    EXPECT_EQ(empty.GetString(kCharacterNote), "");
    EXPECT_EQ(empty.GetPoint(kSceneEntry), TPoint(0, 0));
    EXPECT_EQ(empty.GetRect(kSceneSize), TRect(0, 0, 0, 0));
    EXPECT_EQ(empty.GetSprite(kSceneBackground).GetPause(), -1);
    EXPECT_TRUE(empty.GetLink(kCharacterScene).IsInvalid());
    EXPECT_EQ(empty.GetName(), "");
    // The list starts with two numbers so that a getter which emptied or filled its output would
    // be noticed.
    TIntList numbers = {1, 2};
    EXPECT_EQ(empty.GetIntList(kCharacterNumbers, numbers), 0);
    EXPECT_EQ(numbers.size(), 2u); // left alone
    EXPECT_EQ(empty.GetListSize(kCharacterNumbers), 0);
    // Writing through an empty handle is refused with false, even in the mode that would otherwise
    // always notify.
    EXPECT_FALSE(empty.SetInt(kSceneNew, 1, eChangeAndNotify));
    EXPECT_EQ(empty.GetKey(), TObjectKey());
}

TEST_F(TObjectTest, NewObjectsHoldTheConstructionDefaults)
{
    TQuistralenObject scene = project.AddScene("Hall");
    EXPECT_EQ(scene.GetInt(kSceneNew), -1);
    EXPECT_EQ(scene.GetRect(kSceneSize), TRect(0, 0, 0, 0));
    EXPECT_EQ(scene.GetPoint(kSceneEntry), TPoint(0, 0));
    EXPECT_EQ(scene.GetFloat(kSceneScale), 1.0f); // the table's defaults callback
    EXPECT_EQ(project.GetGameObject().GetInt(kGameVolume), 80);
    // A reset (as a project clear does) gives the reset defaults.
    TQuistralenObject game = project.GetGameObject();
    // The volume was 80 a few lines up and reads -1 after the reset, so construction defaults and
    // reset defaults are two separate sets of values.
    game.GetDataGroup()->GetDescriptor()->BuildPassList(false, false, false);
    game.GetDataGroup()->Reset();
    EXPECT_EQ(game.GetInt(kGameVolume), -1);
    EXPECT_EQ(game.GetName(), "Unnamed");
}

TEST_F(TObjectTest, ObjectsMadeWhereRemovedOnesWereHoldTheDefaultsOfEveryType)
{
    // New objects take the memory removed ones leave: none of the old values may show.
    for (int round = 0; round < 3; ++round) {
        // The first round meets fresh objects; rounds two and three follow a removal. Each round
        // reads all defaults before it writes anything, then fills the fields with other values,
        // so a leftover from the round before would fail the first half of the next one.
        TQuistralenObject scene = project.AddScene("Hall");
        TQuistralenObject bob = project.AddCharacter("Bob");
        EXPECT_EQ(scene.GetInt(kSceneNew), -1);
        EXPECT_EQ(scene.GetRect(kSceneSize), TRect(0, 0, 0, 0));
        EXPECT_EQ(scene.GetPoint(kSceneEntry), TPoint(0, 0));
        EXPECT_FALSE(scene.GetBool(kSceneVisited));
        EXPECT_EQ(scene.GetFloat(kSceneScale), 1.0f);
        EXPECT_EQ(scene.GetPath(kSceneMusic).GetFullPath(), "");
        EXPECT_EQ(scene.GetSprite(kSceneBackground).GetPause(), -1);
        EXPECT_EQ(scene.GetListSize(kSceneAreas), 0);
        TQuistralenObjectList linked;
        scene.GetLinks(kSceneItems, 0, linked);
        EXPECT_EQ(linked.size(), 0u);
        bob.GetLinks(kCharacterFavourites, 0, linked);
        EXPECT_EQ(linked.size(), 0u);
        EXPECT_TRUE(bob.GetLink(kCharacterScene).IsInvalid());
        for (int list : {kCharacterFrames, kCharacterPath, kCharacterNumbers, kCharacterSpeeds})
            EXPECT_EQ(bob.GetListSize(list), 0) << list;
        EXPECT_EQ(bob.GetString(kCharacterNote), "");
        EXPECT_EQ(bob.GetPoint(kCharacterPosition), TPoint(0, 0));

        scene.SetInt(kSceneNew, 7, eChangeQuietlyIfDifferent);
        scene.SetRect(kSceneSize, TRect(1, 2, 3, 4), eChangeQuietlyIfDifferent);
        scene.SetPoint(kSceneEntry, TPoint(5, 6), eChangeQuietlyIfDifferent);
        scene.SetBool(kSceneVisited, true, eChangeQuietlyIfDifferent);
        scene.SetFloat(kSceneScale, 2.5f, eChangeQuietlyIfDifferent);
        scene.SetPath(kSceneMusic, TFileName("music/harbour.ogg"), eChangeQuietlyIfDifferent);
        TSprite sprite;
        sprite.SetPause(9);
        scene.SetSprite(kSceneBackground, sprite, eChangeQuietlyIfDifferent);
        scene.SetRectList(kSceneAreas, {TRect(0, 0, 8, 8)}, eChangeQuietlyIfDifferent);
        // The scene owns the key, while Bob only refers to it. Both an owning list and a reference
        // list therefore hold something when the objects go.
        TQuistralenObject key = project.AddItem(scene, "Key");
        TQuistralenObjectList favourites;
        favourites.Add(key);
        bob.SetLinkList(kCharacterFavourites, favourites, false);
        bob.SetLink(kCharacterScene, scene, false);
        bob.SetSpriteList(kCharacterFrames, {sprite}, eChangeQuietlyIfDifferent);
        bob.SetPointList(kCharacterPath, {TPoint(1, 1)}, eChangeQuietlyIfDifferent);
        bob.SetIntList(kCharacterNumbers, {1, 2, 3}, eChangeQuietlyIfDifferent);
        bob.SetFloatList(kCharacterSpeeds, {0.5f}, eChangeQuietlyIfDifferent);
        bob.SetString(kCharacterNote, "a note longer than any short string kept in place", eChangeQuietlyIfDifferent);
        bob.SetPoint(kCharacterPosition, TPoint(7, 8), eChangeQuietlyIfDifferent);
        // Bob goes first, while the scene and the key he refers to are still alive. Removing the
        // scene then takes the key with it, so no object of this round is left for the next one.
        EXPECT_TRUE(bob.Remove());
        EXPECT_TRUE(scene.Remove());
    }
}

TEST_F(TObjectTest, HandlesAreCountedOnceAndEmptiedWhenTheObjectGoes)
{
    TQuistralenObject scene = project.AddScene("Hall");
    TQuistralenObject* real = scene.Resolve();
    // The counts below are relative to this one, because other handles to the same object may
    // already exist.
    size_t before = real->GetHandleCount();
    TQuistralenObject copy(scene);
    EXPECT_EQ(real->GetHandleCount(), before + 1);
    copy = scene;
    // Assigning a handle to itself, by operator or by Assign, must neither count it twice nor let
    // go of the object.
    copy = copy;
    copy.Assign(&copy);
    EXPECT_EQ(real->GetHandleCount(), before + 1);
    EXPECT_TRUE(copy == scene);

    TQuistralenObjectList list;
    list.Add(scene);
    list.Add(copy);
    TQuistralenObjectList copied(list);
    // Five more than at the start: one for copy, two for the entries of list and two for the
    // entries of copied.
    EXPECT_EQ(real->GetHandleCount(), before + 5);

    // The pointer in real is not used from here on, since the object it points to is gone. The
    // handles stay usable and act like empty ones.
    ASSERT_TRUE(scene.Remove());
    EXPECT_TRUE(copy.IsInvalid());
    EXPECT_TRUE(scene.IsInvalid());
    EXPECT_EQ(copy.GetKey(), TObjectKey());
    EXPECT_TRUE(list[0].IsInvalid());
    EXPECT_TRUE(copied[1].IsInvalid());
    EXPECT_EQ(copy.GetInt(kSceneNew), -1);
}

TEST_F(TObjectTest, ManyHandlesOfOneObjectLeaveItInAnyOrder)
{
    // A list of a thousand links to one object, as a savegame's inventory may hold: half
    // of its handles go (dropped, or turned to another object) from the front, from the
    // back or every other one; the rest still name the object until it is deleted.
    TQuistralenObject cellar = project.AddScene("Cellar");
    enum TOrder { kFrontFirst, kBackFirst, kEveryOther };
    for (TOrder order : {kFrontFirst, kBackFirst, kEveryOther}) {
        SCOPED_TRACE(order);
        TQuistralenObject hall = project.AddScene("Hall");
        TQuistralenObject* real = hall.Resolve();
        const size_t before = real->GetHandleCount();
        constexpr int kCount = 1000;
        // Each handle is allocated on its own, so it keeps its address while the vector grows and
        // can be destroyed singly with reset().
        std::vector<std::unique_ptr<TQuistralenObject>> handles;
        for (int i = 0; i < kCount; ++i)
            handles.push_back(std::make_unique<TQuistralenObject>(hall));
        EXPECT_EQ(real->GetHandleCount(), before + kCount);
        std::vector<bool> leaves(kCount, false);
        for (int i = 0; i < kCount / 2; ++i) {
            // With i = 3 this picks 3, 996 or 6 depending on the order. Over the whole loop the
            // handles that leave are 0 to 499, 999 down to 500, or the even positions 0 to 998,
            // which is 500 in each case.
            const int at = order == kFrontFirst ? i : order == kBackFirst ? kCount - 1 - i : 2 * i;
            leaves[at] = true;
            // Both ways of leaving are mixed: positions divisible by 4 are turned to the cellar,
            // the others are destroyed and leave a null pointer. Front first, that makes 125
            // turned and 375 destroyed.
            if (at % 4 == 0)
                *handles[at] = cellar;
            else
                handles[at].reset();
        }
        EXPECT_EQ(real->GetHandleCount(), before + kCount / 2);
        for (int i = 0; i < kCount; ++i) {
            // Three cases: a handle that stayed, one that was turned to the cellar, and a null
            // pointer that has to be skipped.
            if (!leaves[i]) {
                EXPECT_TRUE(*handles[i] == hall) << i;
            } else if (handles[i]) {
                EXPECT_TRUE(*handles[i] == cellar) << i;
            }
        }
        // The removal must empty just the 500 handles that stayed. Those turned to the cellar have
        // to survive it, which shows that they were really taken off the hall's account.
        ASSERT_TRUE(hall.Remove());
        for (int i = 0; i < kCount; ++i) {
            if (!leaves[i]) {
                EXPECT_TRUE(handles[i]->IsInvalid()) << i;
            } else if (handles[i]) {
                EXPECT_TRUE(handles[i]->IsValid() && *handles[i] == cellar) << i;
            }
        }
    }
}

TEST_F(TObjectTest, AnyObjectsAndEquality)
{
    // A handle built with true is a wildcard value that names no object. It equals another
    // wildcard, but neither an empty handle nor a real object.
    TQuistralenObject anyA(true), anyB(true), empty;
    TQuistralenObject scene = project.AddScene("Hall");
    EXPECT_TRUE(anyA == anyB);
    EXPECT_FALSE(anyA == scene);
    EXPECT_FALSE(anyA == empty);
    EXPECT_TRUE(empty == TQuistralenObject());
    EXPECT_FALSE(empty == scene);
    // A wildcard still counts as invalid, so code that has to tell it from an empty handle must
    // ask IsAny().
    EXPECT_TRUE(anyA.IsInvalid());
    TQuistralenObject copyOfAny(anyA);
    EXPECT_TRUE(copyOfAny.IsAny());
}

TEST_F(TObjectTest, ReferencingLinksAreIndexedAndCleanedWhenTheTargetGoes)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TQuistralenObject lamp = project.AddItem(hall, "Lamp");
    TQuistralenObject bob = project.AddCharacter("Bob");
    TQuistralenObject game = project.GetGameObject();

    EXPECT_TRUE(bob.SetLink(kCharacterScene, hall, false));
    EXPECT_TRUE(game.SetLink(kGameStart, hall, false));
    EXPECT_TRUE(bob.SetLink(kCharacterFavourites, lamp, false));
    EXPECT_TRUE(bob.SetLink(kCharacterFavourites, lamp, false)); // duplicates are allowed
    // SetLink on a list field appends, which is why two calls give two entries; on a single link
    // field it replaces the target.
    EXPECT_EQ(bob.GetListSize(kCharacterFavourites), 2);
    EXPECT_EQ(bob.GetLink(kCharacterScene), hall);
    std::vector<TReverseLink> holders;
    project.CollectReverseLinks(hall.GetKey(), holders);
    // The two holders are Bob's scene link and the game's start link. The game object also lists
    // the hall among its scenes, but that owning link is not part of the reverse index.
    EXPECT_EQ(holders.size(), 2u);

    ASSERT_TRUE(hall.Remove()); // owns the lamp
    EXPECT_TRUE(lamp.IsInvalid());
    EXPECT_TRUE(bob.GetLink(kCharacterScene).IsInvalid());
    EXPECT_TRUE(game.GetLink(kGameStart).IsInvalid());
    EXPECT_EQ(bob.GetListSize(kCharacterFavourites), 0);
    // Removing the hall also removed the lamp, so the entries for both targets have to be gone
    // from the index.
    EXPECT_TRUE(project.GetReverseLinks().empty());
    EXPECT_EQ(game.GetListSize(kGameScenes), 0);
}

TEST_F(TObjectTest, OwningLinksCascadeAndSetParentRecordsTheParent)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TQuistralenObject lamp = project.AddItem(hall, "Lamp");
    TQuistralenObject bob = project.AddCharacter("Bob");
    TQuistralenObject hat = project.CreateObject(kItems, bob, kCharacterOutfit);
    EXPECT_EQ(hat.GetParent(), bob);
    EXPECT_EQ(hat.GetParentField(), kCharacterOutfit);
    EXPECT_EQ(lamp.GetParent(), hall);
    TQuistralenObjectList owned;
    bob.CollectLinkedObjects(owned);
    // ASSERT ends the test when the size is wrong, so the indexing below it never reads past the
    // end of the list.
    ASSERT_EQ(owned.size(), 1u);
    EXPECT_EQ(owned[0], hat);

    // A second child in the single owning link replaces and deletes the first.
    TQuistralenObject cap = project.CreateObject(kItems, bob, kCharacterOutfit);
    EXPECT_TRUE(hat.IsInvalid());
    EXPECT_EQ(bob.GetLink(kCharacterOutfit), cap);

    EXPECT_TRUE(bob.Remove());
    EXPECT_TRUE(cap.IsInvalid());
    // The hat went when the cap replaced it, and the cap went with Bob. The lamp in the hall is
    // the one item left.
    EXPECT_EQ(project.GetTableSize(kItems), 1);
    EXPECT_EQ(project.GetGameObject().GetListSize(kGameCharacters), 0);
    EXPECT_FALSE(project.GetGameObject().Remove()); // the game object stays
}

TEST_F(TObjectTest, LinkingTheObjectAFieldOwnsChangesNothing)
{
    TQuistralenObject bob = project.AddCharacter("Bob");
    TQuistralenObject hat = project.CreateObject(kItems, bob, kCharacterOutfit);
    TQuistralenObject hatBrim = project.CreateObject(kItems, hat, kCharacterOutfit);
    int items = project.GetTableSize(kItems);

    // The new target is the very child the field already owns. Deleting the old child before
    // storing the new one would destroy the object being linked, so this case has to be left
    // alone.
    EXPECT_TRUE(bob.SetLink(kCharacterOutfit, bob.GetLink(kCharacterOutfit), true));
    EXPECT_TRUE(hat.IsValid());
    EXPECT_TRUE(hatBrim.IsValid());
    EXPECT_EQ(bob.GetLink(kCharacterOutfit), hat);
    EXPECT_EQ(hat.GetParent(), bob);
    EXPECT_EQ(project.GetTableSize(kItems), items);

    // Another target still replaces the owned child.
    TQuistralenObject lamp = project.AddItem(project.AddScene("Hall"), "Lamp");
    EXPECT_TRUE(bob.SetLink(kCharacterOutfit, lamp, true));
    EXPECT_TRUE(hat.IsInvalid());
    EXPECT_EQ(bob.GetLink(kCharacterOutfit), lamp);
}

TEST_F(TObjectTest, ALinkListKeepsTheChildrenItIsGivenAgain)
{
    TQuistralenObject game = project.GetGameObject();
    TQuistralenObject bob = project.AddCharacter("Bob");
    TQuistralenObject ann = project.AddCharacter("Ann");
    TQuistralenObject eve = project.AddCharacter("Eve");
    // Eve before Bob is the reverse of the order they were added in, and Ann is missing, so a
    // single call has to reorder, keep and delete.
    TQuistralenObjectList list;
    list.Add(eve);
    list.Add(bob);

    EXPECT_TRUE(game.SetLinkList(kGameCharacters, list, true));
    EXPECT_TRUE(bob.IsValid());
    EXPECT_TRUE(eve.IsValid());
    EXPECT_TRUE(ann.IsInvalid()); // left out: deleted as before
    TQuistralenObjectList now;
    game.GetLinks(kGameCharacters, 0, now);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], eve);
    EXPECT_EQ(now[1], bob);
    EXPECT_EQ(bob.GetParent(), game);

    // Still owned: removing the holder's entries deletes them.
    EXPECT_TRUE(game.SetLinkList(kGameCharacters, TQuistralenObjectList(), true));
    EXPECT_TRUE(bob.IsInvalid());
    EXPECT_EQ(project.GetTableSize(kCharacters), 0);
}

// Replacing a list of references leaves the reverse links of the new list alone, however
// often the old one named an object: one dropped no longer points back at the holder,
// and deleting one still named takes each of its entries out.
TEST_F(TObjectTest, AReplacedLinkListKeepsTheReverseLinksOfTheNewListOnly)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TQuistralenObject lamp = project.AddItem(hall, "Lamp");
    TQuistralenObject key = project.AddItem(hall, "Key");
    TQuistralenObject bob = project.AddCharacter("Bob");
    // The list becomes lamp, key, lamp, lamp, key: five entries, but only two different targets.
    for (const TQuistralenObject& item : {lamp, key, lamp, lamp, key})
        bob.SetLink(kCharacterFavourites, item, false);
    // The new list covers each case: the key is in both lists, the lamp only in the old one and
    // the hall only in the new one, with the key named twice again.
    TQuistralenObjectList list;
    list.Add(key);
    list.Add(hall);
    list.Add(key);
    ASSERT_TRUE(bob.SetLinkList(kCharacterFavourites, list, false));

    TQuistralenObjectList now;
    bob.GetLinks(kCharacterFavourites, 0, now);
    ASSERT_EQ(now.size(), 3u);
    EXPECT_EQ(now[0], key);
    EXPECT_EQ(now[1], hall);
    EXPECT_EQ(now[2], key);
    std::vector<TReverseLink> holders;
    project.CollectReverseLinks(lamp.GetKey(), holders);
    EXPECT_TRUE(holders.empty());
    project.CollectReverseLinks(key.GetKey(), holders);
    // Bob's list names the key twice, yet the index holds one entry for it: an entry stands for a
    // source and a field, not for a place in the list.
    ASSERT_EQ(holders.size(), 1u);
    EXPECT_EQ(holders[0].source, bob.GetKey());
    EXPECT_EQ(holders[0].fieldId, kCharacterFavourites);

    // Both entries for the key go in one removal, so the list shrinks from three to one and only
    // the hall is left.
    ASSERT_TRUE(key.Remove());
    EXPECT_EQ(bob.GetListSize(kCharacterFavourites), 1);
    // Bob no longer refers to the lamp, so removing it must not touch his list.
    ASSERT_TRUE(lamp.Remove());
    EXPECT_EQ(bob.GetListSize(kCharacterFavourites), 1);
    ASSERT_TRUE(hall.Remove());
    EXPECT_EQ(bob.GetListSize(kCharacterFavourites), 0);
    EXPECT_TRUE(project.GetReverseLinks().empty());
}

// Many owned children going at once (a list replaced, a scene removed) leave the tables,
// their name indexes and the lists that referred to them as one at a time would: the
// others stay findable by id and by name, in their order.
TEST_F(TObjectTest, ManyOwnedChildrenGoAtOnceAsOneAtATimeWould)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TQuistralenObject cellar = project.AddScene("Cellar");
    TQuistralenObject lamp = project.AddItem(cellar, "Lamp");
    std::vector<TQuistralenObject> items;
    for (int i = 0; i < 12; ++i)
        items.push_back(project.AddItem(hall, "Item" + std::to_string(i)));
    // Bob refers to two of them and to the lamp.
    TQuistralenObject bob = project.AddCharacter("Bob");
    // Neither item 3 nor item 7 is in the list that replaces the hall's items below, so both of
    // Bob's references to them have to be cleaned during the mass removal.
    for (int i : {3, 7})
        bob.SetLink(kCharacterFavourites, items[size_t(i)], false);
    bob.SetLink(kCharacterFavourites, lamp, false);
    TQuistralenObjectList kept;
    // Item 5 goes before item 2, so the check on the order cannot pass merely because the table
    // keeps them in creation order.
    kept.Add(items[5]);
    kept.Add(items[2]);

    ASSERT_TRUE(hall.SetLinkList(kSceneItems, kept, false));
    // Thirteen items existed, the twelve of the hall and the lamp. Ten are deleted, which leaves
    // items 2 and 5 and the lamp.
    EXPECT_EQ(project.GetTableSize(kItems), 3);
    for (size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(items[i].IsValid(), i == 2 || i == 5) << i;
    TQuistralenObjectList now;
    hall.GetLinks(kSceneItems, 0, now);
    ASSERT_EQ(now.size(), 2u);
    EXPECT_EQ(now[0], items[5]);
    EXPECT_EQ(now[1], items[2]);
    EXPECT_EQ(items[5].GetParent(), hall);
    bob.GetLinks(kCharacterFavourites, 0, now);
    ASSERT_EQ(now.size(), 1u);
    EXPECT_EQ(now[0], lamp);
    EXPECT_EQ(bob.GetListSize(kCharacterFavourites), 1);
    TQuistralenObject found;
    // Lookups by name and by key are both tried, for a deleted item and for kept ones, because an
    // index that still pointed at the old places in the table would find the wrong object or none.
    EXPECT_FALSE(project.GetObjectByName("Item3", kItems, found));
    ASSERT_TRUE(project.GetObjectByName("Item5", kItems, found));
    EXPECT_EQ(found, items[5]);
    ASSERT_TRUE(project.GetObjectByName("Lamp", kItems, found));
    EXPECT_EQ(found, lamp);
    ASSERT_TRUE(project.GetObject(lamp.GetKey(), found, false));
    EXPECT_EQ(found, lamp);

    // A scene removed with many items: the items of other scenes stay.
    for (int i = 0; i < 15; ++i)
        project.AddItem(cellar, "Crate");
    // The cellar owns the lamp and fifteen crates that share one name. All sixteen go, and items 2
    // and 5 in the hall remain.
    ASSERT_TRUE(cellar.Remove());
    EXPECT_TRUE(lamp.IsInvalid());
    EXPECT_EQ(project.GetTableSize(kItems), 2);
    EXPECT_FALSE(project.GetObjectByName("Crate", kItems, found));
    EXPECT_EQ(bob.GetListSize(kCharacterFavourites), 0);
    ASSERT_TRUE(project.GetObjectByName("Item2", kItems, found));
    EXPECT_EQ(found, items[2]);
    // Adding an item after the mass removals shows that the table and its name index still take
    // new entries.
    TQuistralenObject added = project.AddItem(hall, "Item12");
    ASSERT_TRUE(project.GetObjectByName("Item12", kItems, found));
    EXPECT_EQ(found, added);
}

TEST_F(TObjectTest, NotificationsFollowTheChangeModes)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TRecordingListener listener;
    // The listener is registered by pointer and lives in this function, so it is taken off again
    // at the end of the test.
    hall.AddFieldListener(&listener, kFieldChangedEvent);

    EXPECT_TRUE(hall.SetInt(kSceneNew, 5, eChangeAndNotify));
    EXPECT_TRUE(hall.SetInt(kSceneNew, 5, eChangeAndNotify)); // same value, still told
    EXPECT_TRUE(hall.SetInt(kSceneNew, 5, eChangeIfDifferent));
    // The first two calls notify whether or not the value changes; the third finds 5 already
    // stored and stays silent, though it still returns true.
    EXPECT_EQ(listener.notices.size(), 2u);
    EXPECT_TRUE(hall.SetInt(kSceneNew, 6, eChangeIfDifferent));
    EXPECT_EQ(listener.notices.size(), 3u);
    EXPECT_TRUE(hall.SetInt(kSceneNew, 7, eChangeQuietlyIfDifferent));
    EXPECT_EQ(hall.GetInt(kSceneNew), 7);
    EXPECT_EQ(listener.notices.size(), 3u);
    // Changes of plain values pass no object; only changes of a single link pass the old target.
    EXPECT_FALSE(listener.notices[0].hadObject);

    // Strings compare with case, paths without.
    hall.SetString(kSceneMusic, "x", eChangeIfDifferent); // wrong type: refused
    EXPECT_EQ(listener.notices.size(), 3u);
    hall.SetPath(kSceneMusic, TFileName("Music/Theme.ogg"), eChangeIfDifferent);
    hall.SetPath(kSceneMusic, TFileName("music\\theme.OGG"), eChangeIfDifferent);
    // Only the first path counts as a change. The second differs from it in case and in the
    // direction of the slash, and the comparison ignores both.
    EXPECT_EQ(listener.notices.size(), 4u);
    TQuistralenObject bob = project.AddCharacter("Bob");
    TRecordingListener bobListener;
    bob.AddFieldListener(&bobListener, kFieldChangedEvent);
    bob.SetString(kCharacterNote, "Hello", eChangeIfDifferent);
    bob.SetString(kCharacterNote, "hello", eChangeIfDifferent);
    EXPECT_EQ(bobListener.notices.size(), 2u);

    // Link changes tell the old linked object.
    TQuistralenObject cellar = project.AddScene("Cellar");
    bobListener.notices.clear();
    bob.SetLink(kCharacterScene, hall, true);
    bob.SetLink(kCharacterScene, cellar, true);
    bob.SetLink(kCharacterScene, cellar, true); // unchanged: nothing
    bob.ClearLink(kCharacterScene, true);
    bob.SetLinkAny(kCharacterScene, false);
    EXPECT_TRUE(bob.GetLink(kCharacterScene).IsAny());
    // The three notices come from setting the hall, changing to the cellar and clearing the link.
    // Setting the same target again is silent, and so is SetLinkAny here because it is called with
    // false.
    ASSERT_EQ(bobListener.notices.size(), 3u);
    EXPECT_TRUE(bobListener.notices[0].hadObject);
    // The link was empty before, so the listener got an object that is itself empty: hadObject is
    // true while the key is the default one.
    EXPECT_EQ(bobListener.notices[0].oldKey, TObjectKey());
    EXPECT_EQ(bobListener.notices[1].oldKey, hall.GetKey());
    EXPECT_EQ(bobListener.notices[2].oldKey, cellar.GetKey());
    // The wildcard is refused for a list of links; the call before it shows that a single link
    // takes it.
    EXPECT_FALSE(bob.SetLinkAny(kCharacterFavourites, false));

    // Appending to a list does not notify; replacing the list notifies once.
    bobListener.notices.clear();
    TQuistralenObject lamp = project.AddItem(hall, "Lamp");
    bob.SetLink(kCharacterFavourites, lamp, true);
    EXPECT_TRUE(bobListener.notices.empty());
    TQuistralenObjectList items;
    items.Add(lamp);
    items.Add(lamp);
    bob.SetLinkList(kCharacterFavourites, items, true);
    EXPECT_EQ(bobListener.notices.size(), 1u);
    EXPECT_FALSE(bobListener.notices[0].hadObject);
    EXPECT_EQ(bob.GetListSize(kCharacterFavourites), 2);
    // Both listeners are locals, while the project belongs to the fixture and outlives them.
    // Without these calls the objects would keep pointers to listeners that no longer exist.
    bob.RemoveFieldListener(&bobListener);
    hall.RemoveFieldListener(&listener);
}

namespace {

// Deletes its object from inside the notification.
struct TRemovingListener : TEventHandlerInterface {
    // A handle of its own, which becomes empty when the object is removed, so the listener is
    // never left holding a dead object.
    TQuistralenObject target;
    TEventHandlerInterface* other = nullptr;
    int calls = 0;
    void OnFieldChanged(int, int, TQuistralenObject*) override
    {
        ++calls;
        target.Remove();
    }
};

} // namespace

TEST_F(TObjectTest, ListenersMayDeleteTheObjectTheyAreToldAbout)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TRemovingListener remover;
    TRecordingListener later;
    // The remover is registered before the recorder, so the object is already gone when the
    // recorder's turn would come.
    remover.target = hall;
    hall.AddFieldListener(&remover, kFieldChangedEvent);
    hall.AddFieldListener(&later, kFieldChangedEvent);
    // The change itself succeeded, so the call returns true even though the object was deleted
    // during the notification. The remaining listeners must then be left out, which the empty list
    // of notices shows.
    EXPECT_TRUE(hall.SetInt(kSceneNew, 1, eChangeAndNotify));
    EXPECT_EQ(remover.calls, 1);
    EXPECT_TRUE(later.notices.empty());
    EXPECT_TRUE(hall.IsInvalid());
}

TEST_F(TObjectTest, ListsCopyInAndOut)
{
    TQuistralenObject bob = project.AddCharacter("Bob");
    TSpriteList frames(2);
    frames[0].SetPath(TFileName("a.png"));
    frames[1].SetPause(40);
    EXPECT_TRUE(bob.SetSpriteList(kCharacterFrames, frames, eChangeAndNotify));
    TPathList sounds = {TFileName("x.ogg"), TFileName("y.ogg")};
    // SetValue takes an untyped pointer, so the type given after it has to match the list that is
    // really passed.
    EXPECT_TRUE(bob.SetValue(kCharacterSounds, &sounds, eFieldPathList, eChangeAndNotify));
    EXPECT_EQ(bob.GetListSize(kCharacterSounds), 2);
    TSpriteList out;
    EXPECT_EQ(bob.GetSpriteList(kCharacterFrames, out), 2);
    EXPECT_EQ(out[1].GetPause(), 40);
    // Links cannot be set through SetValue even when the link type is given; they have their own
    // setters, which also look after ownership and the reverse index.
    EXPECT_FALSE(bob.SetValue(kCharacterScene, &frames, eFieldLink, eChangeAndNotify));
}

TEST_F(TObjectTest, QualifiedNamesStopAtTheGameObject)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TQuistralenObject lamp = project.AddItem(hall, "Lamp");
    // The number limits how many parents are put in front of the name. Two would reach past the
    // hall to the game object, which is left out, and zero gives the bare name.
    EXPECT_EQ(lamp.GetQualifiedName(2), "Hall: Lamp");
    EXPECT_EQ(lamp.GetQualifiedName(0), "Lamp");
    EXPECT_EQ(hall.GetQualifiedName(5), "Hall");
}

TEST_F(TObjectTest, DuplicateCopiesTheTreeAndTheReferences)
{
    TQuistralenObject hall = project.AddScene("Hall");
    hall.SetRect(kSceneSize, TRect(1, 2, 3, 4), eChangeAndNotify);
    TQuistralenObject lamp = project.AddItem(hall, "Lamp");
    TQuistralenObject chair = project.AddItem(hall, "Chair");
    // An index set by hand, so the check on the copied chair shows that the index is carried over.
    chair.SetIndex(7);
    TQuistralenObject bob = project.AddCharacter("Bob");
    // Despite its name, this field holds references: the lamp does not own Bob, so the copy of the
    // lamp points to the same Bob and no second character is made.
    lamp.SetLink(kItemOwners, bob, false);
    lamp.SetInt(kItemWeight, 3, eChangeAndNotify);

    TQuistralenObject copy;
    ASSERT_TRUE(project.DuplicateObject(copy, hall, project.GetGameObject(), kGameScenes, false));
    EXPECT_NE(copy, hall);
    EXPECT_EQ(copy.GetName(), "Hall");
    EXPECT_EQ(copy.GetRect(kSceneSize), TRect(1, 2, 3, 4));
    TQuistralenObjectList children;
    ASSERT_TRUE(copy.GetLinksSorted(kSceneItems, children));
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].GetName(), "Lamp");
    EXPECT_EQ(children[1].GetName(), "Chair");
    EXPECT_EQ(children[1].GetIndex(), 7);
    // The copied items must belong to the copied scene, not to the hall they were copied from.
    EXPECT_EQ(children[0].GetParent(), copy);
    EXPECT_EQ(children[0].GetInt(kItemWeight), 3);
    EXPECT_NE(children[0], lamp);
    // The copied reference is indexed: deleting its target cleans it too.
    EXPECT_EQ(children[0].GetListSize(kItemOwners), 1);
    bob.Remove();
    EXPECT_EQ(children[0].GetListSize(kItemOwners), 0);
    EXPECT_EQ(lamp.GetListSize(kItemOwners), 0);
    // The lamp, the chair and one copy of each. Removing Bob deleted no item.
    EXPECT_EQ(project.GetTableSize(kItems), 4);
    TQuistralenObject found;
    EXPECT_TRUE(project.GetObjectByName("Chair", kItems, found));
}

TEST_F(TObjectTest, CopyFieldsRefusesObjectsOfAnotherTable)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TQuistralenObject bob = project.AddCharacter("Bob");
    // The capture has to exist before the call so that the logged message can be checked. Scenes
    // and characters lie in different tables, so the copy is refused and the hall keeps its name.
    TLogCapture capture;
    EXPECT_FALSE(hall.CopyFieldsFrom(bob, true));
    EXPECT_TRUE(capture.Contains("belong to different tables"));
    EXPECT_EQ(hall.GetName(), "Hall");
}

TEST_F(TObjectTest, OtherThreadsSeeOnlyDefaultsWhileTheRestrictionIsOn)
{
    TQuistralenObject hall = project.AddScene("Hall");
    hall.SetInt(kSceneNew, 3, eChangeAndNotify);
    // This thread is registered before the restriction is switched on, so its own read below still
    // gives 3.
    RegisterDataObjectThread();
    SetDataObjectRestriction(true);
    // Zero is neither the stored 3 nor the default -1, so the check also shows that the other
    // thread really ran its read.
    int seen = 0;
    std::thread other([&] { seen = hall.GetInt(kSceneNew); });
    // The join comes before seen is read, so the two threads do not touch it at the same time.
    other.join();
    EXPECT_EQ(seen, -1);
    EXPECT_EQ(hall.GetInt(kSceneNew), 3);
    // The restriction is set by a free function and not on the project, so a new fixture would not
    // reset it; it is switched off here for the tests that follow.
    SetDataObjectRestriction(false);
}
