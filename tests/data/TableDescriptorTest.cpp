/*
 * Checks how table descriptors turn field declarations into a memory layout and into the lists of
 * fields for one pass over a file, and how objects behave on top of that. The descriptors and the
 * field registry are shared by the whole process, so tests that rebuild or clear them finish by
 * building the current schema again. The later tests read and write through a scene object, where
 * a wrong field must give a warning and a null value or a failed setter. The last ones cover
 * listeners and the extra block that holds obsolete fields during an upgrade.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "TestSchema.h"
#include "data/DataGroup.h"
#include "data/EventHandlerInterface.h"
#include "data/FieldRegistry.h"
#include "data/XmlNames.h"
#include "platform/Log.h"

using namespace testschema;

namespace {

// Turns the pass list into ids in list order, so a test can compare both its contents and its
// order. The list belongs to the last BuildPassList call, so call that first.
std::vector<int> PassIds(const TTableDescriptor& descriptor)
{
    std::vector<int> ids;
    for (const TFieldEntry* entry : descriptor.GetPassList())
        ids.push_back(entry->GetId());
    return ids;
}

bool Contains(const std::vector<int>& ids, int id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

TEST(FieldDeclaration, ConstructorsFillTheOtherMembers)
{
    // The overloads differ by their number of arguments. With five, the third is the linked table;
    // with four there is none, and the linked table reads as -2. Seven and eight add the storage
    // kind and a second pair of versions for savegames.
    TFieldDeclaration linked(300, eFieldLink, 4, 10, 20);
    EXPECT_EQ(linked.GetLinkedTable(), 4);
    EXPECT_EQ(linked.GetKind(), eStoredInProject);
    EXPECT_EQ(linked.GetSavegameFirstVersion(), -1);
    TFieldDeclaration plain(301, eFieldInt, 10, -1);
    EXPECT_EQ(plain.GetLinkedTable(), -2);
    // A last version of -1 leaves the window open at the top, while the first version is
    // inclusive, so 9 is just too early for a window from 10.
    EXPECT_TRUE(plain.ExistsInVersion(151));
    EXPECT_FALSE(plain.ExistsInVersion(9));
    TFieldDeclaration full(302, eFieldInt, eStoredInSavegame, -1, -1, 100, 120);
    EXPECT_EQ(full.GetLinkedTable(), -2);
    EXPECT_EQ(full.GetSavegameLastVersion(), 120);
    EXPECT_TRUE(full.IsStoredIn(true));
    EXPECT_FALSE(full.IsStoredIn(false));
    TFieldDeclaration row(303, eFieldLinkList, 7, eStoredInBoth, 23, 140, -1, -1);
    EXPECT_EQ(row.GetLinkedTable(), 7);
    EXPECT_TRUE(row.IsStoredIn(true) && row.IsStoredIn(false));
    // The last version is exclusive: a window of 23 to 140 still holds 139 but not 140.
    EXPECT_FALSE(row.ExistsInVersion(140));
    EXPECT_TRUE(row.ExistsInVersion(139));
}

TEST(TableDescriptor, PassListsFollowTheVersionWindowsAndKinds)
{
    TTestProject project;
    TTableDescriptor& scenes = Descriptor(kScenes);

    // A file of version 110 lies inside the window 99 to 120 of kSceneOld but before the start of
    // kSceneNew at 140. The old field is therefore in the file and obsolete, and the new one is
    // known but not in the file.
    project.BuildSchema(110, kCurrentVersion);
    const TFieldEntry* old = scenes.FindFieldEntry(kSceneOld);
    ASSERT_NE(old, nullptr);
    EXPECT_TRUE(old->obsolete);
    EXPECT_TRUE(old->inFile);
    EXPECT_FALSE(scenes.FindFieldEntry(kSceneNew)->inFile);
    EXPECT_GT(scenes.GetObsoleteDataSize(), 0);
    scenes.BuildPassList(false, false, false);
    EXPECT_TRUE(Contains(PassIds(scenes), kSceneOld));
    EXPECT_FALSE(Contains(PassIds(scenes), kSceneNew));
    // With the third flag set the obsolete field drops out, although the schema is still the one
    // built for version 110.
    scenes.BuildPassList(false, false, true);
    EXPECT_FALSE(Contains(PassIds(scenes), kSceneOld));

    project.BuildSchema(130, kCurrentVersion);
    EXPECT_EQ(scenes.FindFieldEntry(kSceneOld), nullptr); // gone by 130 and 151
    scenes.BuildPassList(false, false, false);
    // The field exists in the current version, but a file of version 130 cannot contain it, so it
    // must not be expected there.
    EXPECT_FALSE(Contains(PassIds(scenes), kSceneNew));

    project.BuildSchema(kCurrentVersion, kCurrentVersion);
    EXPECT_EQ(scenes.GetObsoleteDataSize(), 0);
    scenes.BuildPassList(false, false, true);
    EXPECT_TRUE(Contains(PassIds(scenes), kSceneNew));
    // The first flag selects savegame fields: of the scene fields only kSceneVisited is declared
    // for both kinds of file. The second flag, used next, selects link lists, which are kept out
    // of the plain pass.
    scenes.BuildPassList(true, false, true);
    EXPECT_EQ(PassIds(scenes), std::vector<int>{kSceneVisited});
    scenes.BuildPassList(false, true, true);
    EXPECT_EQ(PassIds(scenes), std::vector<int>{kSceneItems});

    TTableDescriptor& active = Descriptor(kActiveItems);
    active.BuildPassList(false, false, false);
    // Both fields of this table are declared for both kinds of file, yet the project pass is
    // empty, because the descriptor itself is stored in savegames only. The table's kind limits
    // the kinds of its fields.
    EXPECT_TRUE(active.GetPassList().empty());
    active.BuildPassList(true, false, false);
    EXPECT_EQ(active.GetPassList().size(), 2u);
}

TEST(TableDescriptor, CurrentLayoutDoesNotDependOnTheFileVersion)
{
    TTestProject project;
    TTableDescriptor& scenes = Descriptor(kScenes);
    int size = scenes.GetDataSize();
    // kSceneAreas is declared after kSceneOld and kSceneNew, so its offset would move if an
    // obsolete field took room in the current block or a new one were left out.
    int offset = scenes.FindFieldEntry(kSceneAreas)->offset;
    for (int version : {99, 110, 130, 140, 151, 200}) {
        project.BuildSchema(version, kCurrentVersion);
        EXPECT_EQ(scenes.GetDataSize(), size) << version;
        EXPECT_EQ(scenes.FindFieldEntry(kSceneAreas)->offset, offset) << version;
    }
    // A field a newer file knows and this version does not is kept like an obsolete one.
    TTableDescriptor future(400, 9, -1, -1);
    // The file version is newer than the current one. Field 402 begins at 155, so it exists in the
    // file only, and the current block holds just the int: 4 bytes.
    future.BeginDefinition(160, kCurrentVersion);
    future.AddField(TFieldDeclaration(401, eFieldInt, -1, -1));
    future.AddField(TFieldDeclaration(402, eFieldString, 155, -1));
    EXPECT_EQ(future.GetDataSize(), 4);
    EXPECT_TRUE(future.FindFieldEntry(402)->obsolete);
    project.BuildSchema(kCurrentVersion, kCurrentVersion);
}

TEST(TableDescriptor, ShuffleSwapsEntriesAndKeepsTheRegistryAndOffsets)
{
    TTestProject project;
    // Starts from an empty registry, so that the lookups by id below depend on the five fields
    // added here and not on the project's schema.
    ClearFieldRegistry();
    TTableDescriptor descriptor(399, 9, -1, -1);
    descriptor.BeginDefinition(kCurrentVersion, kCurrentVersion);
    for (int id = 300; id <= 304; ++id)
        descriptor.AddField(TFieldDeclaration(id, eFieldInt, -1, -1));
    std::vector<int> offsets;
    for (int id = 300; id <= 304; ++id)
        offsets.push_back(descriptor.FindFieldEntry(id)->offset);

    descriptor.Shuffle(5);
    std::vector<int> order;
    for (const auto& entry : descriptor.GetEntries())
        order.push_back(entry->GetId());
    // The order equals exchanging 300 with 302 and 301 with 303, while 304 stays last. Only the
    // order of the entries may change: objects that already exist rely on the offsets, and lookups
    // by id must still find the moved entries.
    EXPECT_EQ(order, (std::vector<int>{302, 303, 300, 301, 304}));
    for (int id = 300; id <= 304; ++id) {
        const TFieldEntry* entry = descriptor.FindFieldEntry(id);
        ASSERT_NE(entry, nullptr) << id;
        EXPECT_EQ(entry->offset, offsets[id - 300]);
    }
    EXPECT_TRUE(descriptor.IsShuffled());
    descriptor.Shuffle(5); // once per definition
    EXPECT_EQ(descriptor.GetEntries().front()->GetId(), 302);
    // Starting a new definition clears the shuffled state, which allows another shuffle.
    descriptor.BeginDefinition(kCurrentVersion, kCurrentVersion);
    EXPECT_FALSE(descriptor.IsShuffled());
    project.BuildSchema(kCurrentVersion, kCurrentVersion);
}

TEST(TableDescriptor, FieldsOfAnotherTableGiveWarningsAndTheNullValue)
{
    TTestProject project;
    TQuistralenObject scene = project.AddScene("Hall");
    TLogCapture capture;
    // One bad read leaves three messages: from the field lookup, from the data group and from the
    // typed getter. The caller still gets a usable 0.
    EXPECT_EQ(scene.GetInt(kItemWeight), 0);
    EXPECT_TRUE(capture.Contains(
        "Tried to access invalid field. Field T243 (id: 243) does not exist in table T202 (id: 202)."));
    EXPECT_TRUE(capture.Contains("TDataGroup::GetValue: Cannot find field in object: T243"));
    EXPECT_TRUE(capture.Contains("value for int is NULL"));
    EXPECT_EQ(scene.GetFieldType(kItemWeight), -1);
    EXPECT_EQ(scene.GetFieldType(kSceneSize), eFieldRect);
    // A mistyped request, and ids outside the registry.
    capture.Clear();
    // The field exists in this table but holds a rectangle. Asking for a string is treated like a
    // missing field, so the block is not read as the wrong type.
    EXPECT_EQ(scene.GetString(kSceneSize), "");
    EXPECT_TRUE(capture.Contains("Cannot find field in object: T204"));
    EXPECT_EQ(scene.GetInt(-3), 0);
    EXPECT_EQ(scene.GetInt(5000), 0);
}

TEST(TableDescriptor, SettersOfFieldsTheTableDoesNotDeclareWarnAndFail)
{
    TTestProject project;
    TQuistralenObject scene = project.AddScene("Hall");
    struct TCase {
        int fieldId;
        std::function<bool()> set;
    };
    // The setters are stored as lambdas and run later, each inside its own log capture. They
    // capture the scene by reference, so it must outlive the table.
    const TCase cases[] = {
        {kItemWeight, [&] { return scene.SetInt(kItemWeight, 4, eChangeAndNotify); }},
        {kCharacterNote, [&] { return scene.SetString(kCharacterNote, "x", eChangeAndNotify); }},
        {kCharacterPosition, [&] { return scene.SetPoint(kCharacterPosition, TPoint(1, 2), eChangeAndNotify); }},
        {kCharacterNumbers, [&] { return scene.SetIntList(kCharacterNumbers, {1}, eChangeQuietlyIfDifferent); }},
        {5000, [&] { return scene.SetBool(5000, true, eChangeAndNotify); }},
    };
    for (const TCase& entry : cases) {
        SCOPED_TRACE(entry.fieldId);
        // A new capture for each case makes sure that the warning comes from this setter and is
        // not left over from an earlier one.
        TLogCapture capture;
        EXPECT_FALSE(entry.set());
        EXPECT_TRUE(capture.Contains("Tried to access invalid field. Field " + std::string(GetXMLNameA(entry.fieldId)) +
            " (id: " + std::to_string(entry.fieldId) + ") does not exist in table T202 (id: 202)."));
    }
    // A declared field of another type fails too, and changes nothing.
    EXPECT_FALSE(scene.SetString(kSceneSize, "x", eChangeAndNotify));
    EXPECT_EQ(scene.GetRect(kSceneSize), TRect());
}

namespace {

// Records the id of each reported field in order, so the size of the vector is also the number of
// notifications.
struct TCountingListener : TEventHandlerInterface {
    std::vector<int> fields;
    void OnFieldChanged(int, int fieldId, TQuistralenObject*) override { fields.push_back(fieldId); }
};

} // namespace

TEST(DataGroup, ListenersAreRegisteredOnceWithTheLaterKind)
{
    TTestProject project;
    TQuistralenObject scene = project.AddScene("Hall");
    TCountingListener listener;
    scene.AddFieldListener(&listener, 2);
    // The second call replaces the kind of the existing entry instead of adding one. That is why
    // the change below is reported, and reported once.
    scene.AddFieldListener(&listener, kFieldChangedEvent);
    EXPECT_EQ(scene.GetDataGroup()->GetListenerCount(), 1u);
    scene.SetInt(kSceneNew, 5, eChangeAndNotify);
    EXPECT_EQ(listener.fields, std::vector<int>{kSceneNew});
    scene.RemoveFieldListener(&listener);
    scene.SetInt(kSceneNew, 6, eChangeAndNotify);
    EXPECT_EQ(listener.fields.size(), 1u);
}

TEST(DataGroup, ObsoleteBlocksOutliveARebuildAndAreFreedWithTheirOwnLayout)
{
    TTestProject project;
    TQuistralenObject scene = project.AddScene("Hall");
    scene.SetInt(kSceneNew, 9, eChangeAndNotify);
    project.BuildSchema(110, kCurrentVersion);
    // The block is laid out from the obsolete fields of the present schema, so the build for
    // version 110 has to come first.
    project.AllocateObsoleteBlocks();
    ASSERT_TRUE(scene.GetDataGroup()->HasObsoleteBlock());
    EXPECT_EQ(scene.GetInt(kSceneOld), -1);
    // A string owns memory of its own, so this value makes the later freeing depend on the layout
    // the block was allocated with.
    EXPECT_TRUE(scene.SetString(kSceneOldName, "kept until the upgrade ends", eChangeAndNotify));
    EXPECT_EQ(scene.GetString(kSceneOldName), "kept until the upgrade ends");
    EXPECT_EQ(scene.GetInt(kSceneNew), 9); // the current block survived the rebuild

    // The schema is rebuilt before the blocks are freed, as the upgrade does it.
    project.BuildSchema(kCurrentVersion, kCurrentVersion);
    {
        TLogCapture quiet;
        // The current schema no longer declares the field, so the read finds nothing, although the
        // block with the text is still attached to the scene.
        EXPECT_EQ(scene.GetString(kSceneOldName), "");
    }
    project.FreeObsoleteBlocks();
    EXPECT_FALSE(scene.GetDataGroup()->HasObsoleteBlock());
    EXPECT_EQ(scene.GetInt(kSceneNew), 9);
}
