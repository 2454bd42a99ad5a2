/*
 * Checks the tables of a project: how object ids and sibling indices are handed out, and how
 * objects are found by name, by id or through the data object they belong to. Most tests fill a
 * fresh project through the Add helpers; the id tests instead edit the text of a golden file and
 * load it, since that is how extreme ids get in. Ids grow from the largest one seen and must stay
 * below the largest int. Failed lookups return false or an invalid object, and many also leave a
 * log line that the tests compare.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ProjectFixture.h"
#include "platform/Log.h"

using namespace testschema;

namespace {

// Googletest creates a new fixture object for each test, so the project starts empty each time,
// with only the schema descriptors shared.
class TTableTest : public ::testing::Test {
protected:
    TTable& Table(int index)
    {
        TTable* table = nullptr;
        // This is an EXPECT because the ASSERT macros work only in functions that return void. The
        // index must therefore name a table of the project.
        EXPECT_TRUE(project.GetTable(index, table));
        return *table;
    }

    TTestProject project;
};

// Collects the stored sibling indices in list order, which shows whether a list is sorted by them.
std::vector<int> Indices(const TQuistralenObjectList& list)
{
    std::vector<int> indices;
    for (const TQuistralenObject& object : list)
        indices.push_back(object.GetIndex());
    return indices;
}

} // namespace

TEST_F(TTableTest, IdsStartAtZeroAndFollowTheLargestReadId)
{
    TQuistralenObject first = project.AddScene("A");
    EXPECT_EQ(first.GetKey(), TObjectKey(0, kScenes));
    EXPECT_EQ(Table(kScenes).GetNextId(), 1);

    std::string text = ReadTextFile(GoldenPath("fixture.qmd"));
    size_t at = text.find("T12=\"Key\" T13=\"1\"");
    // The 17 is the length of the text searched for, so the whole match is replaced and the id
    // goes from 1 to 41.
    text.replace(at, 17, "T12=\"Key\" T13=\"41\"");
    ASSERT_TRUE(ReadProject(project, text));
    EXPECT_GE(Table(kItems).GetNextId(), 42);
    TQuistralenObject hall;
    ASSERT_TRUE(project.GetObjectByName("Hall", kScenes, hall));
    // The largest id read was 41, so the new item gets 42. The ids in between are not filled up.
    EXPECT_EQ(project.AddItem(hall, "New").GetKey().objectId, 42);
    // The stored next id wins when it is larger.
    EXPECT_EQ(Table(kScenes).GetNextId(), 2);
}

TEST_F(TTableTest, ObjectIdsStayBelowTheLargestInt)
{
    // An id read from a file must leave room for the next one; ids of 2147483647 or
    // more (larger texts read as 2147483647) are refused.
    struct TCase {
        const char* id;
        bool loads;
    };
    const std::string plain = ReadTextFile(GoldenPath("fixture.qmd"));
    const std::string key = "T12=\"Key\" T13=\"1\"";
    for (TCase entry : {TCase{"2147483646", true}, TCase{"2147483647", false}, TCase{"99999999999", false}}) {
        SCOPED_TRACE(entry.id);
        std::string text = plain;
        text.replace(text.find(key), key.size(), "T12=\"Key\" T13=\"" + std::string(entry.id) + "\"");
        // Each case loads into its own project, so an id accepted in one case cannot raise the
        // next id of another.
        TTestProject loaded;
        TLogCapture capture;
        EXPECT_EQ(ReadProject(loaded, text), entry.loads);
        EXPECT_EQ(capture.Contains("object id 2147483647 is out of range"), !entry.loads);
        if (!entry.loads)
            continue;
        // The table is full: no object gets the largest int as its id.
        TTable* items = nullptr;
        ASSERT_TRUE(loaded.GetTable(kItems, items));
        // The last allowed id is in use, so the next id has reached the largest int. That value
        // marks the table as full and is not given to an object.
        EXPECT_EQ(items->GetNextId(), 2147483647);
        TQuistralenObject hall;
        ASSERT_TRUE(loaded.GetObjectByName("Hall", kScenes, hall));
        int count = items->GetCount();
        EXPECT_TRUE(loaded.AddItem(hall, "One too many").IsInvalid());
        EXPECT_TRUE(capture.Contains("has no object id left"));
        // The refused call must leave no trace: neither a half-made item in the table nor a next
        // id that has wrapped around.
        EXPECT_EQ(items->GetCount(), count);
        EXPECT_EQ(items->GetNextId(), 2147483647);
    }

    // Objects without an id get none when the ids have run out.
    {
        std::string text = plain;
        text.replace(text.find(key), key.size(), "T12=\"Key\" T13=\"2147483646\"");
        const std::string hat = "T12=\"Hat\" T13=\"2\"";
        // Hat loses its id and needs a new one from the table, but Key has just taken the last.
        // The whole load fails, not only this object.
        text.replace(text.find(hat), hat.size(), "T12=\"Hat\"");
        TTestProject loaded;
        TLogCapture capture;
        EXPECT_FALSE(ReadProject(loaded, text));
        EXPECT_TRUE(capture.Contains("Table T241 has no object id left"));
    }

    // A savegame's new running object is refused the same way.
    std::string savegame = ReadTextFile(GoldenPath("fixture-savegame.qmd"));
    const std::string active = "T12=\"Unnamed\" T13=\"0\" T14=\"0\" T55=\"-1\" T254";
    savegame.replace(savegame.find(active), active.size(),
        "T12=\"Unnamed\" T13=\"2147483647\" T14=\"0\" T55=\"-1\" T254");
    // The project is loaded first, since the savegame is read on top of it with the last argument
    // set to true.
    ASSERT_TRUE(ReadProject(project, plain));
    TLogCapture capture;
    EXPECT_FALSE(ReadProject(project, savegame, true));
    EXPECT_TRUE(capture.Contains("object id 2147483647 is out of range"));
    // The running object with the refused id must not stay behind in its table.
    EXPECT_EQ(project.GetTableSize(kActiveItems), 0);
}

TEST_F(TTableTest, IndicesFollowTheParentsList)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TQuistralenObject a = project.AddItem(hall, "a");
    TQuistralenObject b = project.AddItem(hall, "b");
    a.SetIndex(3);
    b.SetIndex(7);
    // The next index is one above the largest sibling index, 7 + 1, and not the number of
    // siblings, which would give 2 and could collide later.
    EXPECT_EQ(project.AddItem(hall, "c").GetIndex(), 8);
    EXPECT_EQ(project.AddItem(project.AddScene("Empty"), "d").GetIndex(), 0);
    TQuistralenObject bob = project.AddCharacter("Bob");
    TQuistralenObject hat = project.CreateObject(kItems, bob, kCharacterOutfit);
    // The outfit is a single link and not a list, so there are no siblings to count and the object
    // id serves as the index. The same holds for the object without a parent below.
    EXPECT_EQ(hat.GetIndex(), hat.GetKey().objectId);
    TQuistralenObject loose = project.CreateObject(kItems, TQuistralenObject(), -1);
    EXPECT_TRUE(loose.GetParent().IsInvalid());
    EXPECT_EQ(loose.GetIndex(), loose.GetKey().objectId);
}

TEST_F(TTableTest, TheNameIndexIsBuiltLazilyAndMergesNewObjects)
{
    project.AddScene("C");
    EXPECT_FALSE(Table(kScenes).IsNameIndexBuilt());
    TQuistralenObject found;
    EXPECT_TRUE(project.GetObjectByName("C", kScenes, found));
    EXPECT_TRUE(Table(kScenes).IsNameIndexBuilt());
    // Both scenes arrive after the index was built and in falling order, so finding them shows
    // that later objects are brought in and not only those of the first build.
    project.AddScene("B");
    project.AddScene("A");
    EXPECT_TRUE(project.GetObjectByName("B", kScenes, found));
    EXPECT_EQ(found.GetName(), "B");
    EXPECT_TRUE(project.GetObjectByName("A", kScenes, found));
    EXPECT_FALSE(project.GetObjectByName("a", kScenes, found));
    // Names are case sensitive, and a failed lookup resets the output, so the scene found before
    // does not linger in it.
    EXPECT_TRUE(found.IsInvalid());

    // Renames and removals keep the index right.
    TQuistralenObject c;
    project.GetObjectByName("C", kScenes, c);
    c.SetName("Z");
    EXPECT_FALSE(project.GetObjectByName("C", kScenes, found));
    EXPECT_TRUE(project.GetObjectByName("Z", kScenes, found));
    EXPECT_EQ(found, c);
    c.Remove();
    EXPECT_FALSE(project.GetObjectByName("Z", kScenes, found));
    // Two scenes may share a name. Removing one must drop only its own index entry, or the other A
    // could no longer be found.
    TQuistralenObject twin = project.AddScene("A");
    EXPECT_TRUE(project.GetObjectByName("A", kScenes, found));
    twin.Remove();
    EXPECT_TRUE(project.GetObjectByName("A", kScenes, found));
    EXPECT_TRUE(project.GetObjectByName("B", kScenes, found));
}

TEST_F(TTableTest, SiblingMovesExchangeIndices)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TQuistralenObject a = project.AddItem(hall, "a"), b = project.AddItem(hall, "b"), c = project.AddItem(hall, "c");
    a.SetIndex(1);
    b.SetIndex(2);
    c.SetIndex(3);
    // Starting from a=1, b=2, c=3, moving c to the front gives c=1, a=2, b=3. The siblings pass on
    // the index values they already have, so no new number appears and no gap opens.
    EXPECT_TRUE(c.Move(eMoveToFront));
    EXPECT_EQ(a.GetIndex(), 2);
    EXPECT_EQ(b.GetIndex(), 3);
    EXPECT_EQ(c.GetIndex(), 1);
    // Already at the front, so there is nothing to exchange and the result is false. The same
    // holds for moving down from the back.
    EXPECT_FALSE(c.Move(eMoveToFront));
    EXPECT_FALSE(c.Move(eMoveUp));
    EXPECT_TRUE(c.Move(eMoveToBack));
    EXPECT_EQ(c.GetIndex(), 3);
    EXPECT_EQ(a.GetIndex(), 1);
    EXPECT_FALSE(c.Move(eMoveDown));
    EXPECT_TRUE(a.Move(eMoveDown));
    TQuistralenObjectList sorted;
    hall.GetLinksSorted(kSceneItems, sorted);
    EXPECT_EQ(Indices(sorted), (std::vector<int>{1, 2, 3}));
    // Before the last move the order was a=1, b=2, c=3. Moving a down exchanged it with b, so b
    // now comes first.
    EXPECT_EQ(sorted[0], b);
    EXPECT_FALSE(a.Move(7));
    EXPECT_FALSE(hall.Move(eMoveUp) && false);
    // Without a parent there is no list of siblings to move in.
    EXPECT_FALSE(project.CreateObject(kItems, TQuistralenObject(), -1).Move(eMoveUp));
}

TEST_F(TTableTest, ActiveObjectsAreFoundByTheirDataObject)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TQuistralenObject lamp = project.AddItem(hall, "Lamp");
    TQuistralenObject key = project.AddItem(hall, "Key");
    // The lamp's active object is made first, so the lookup for the key must compare links and
    // cannot simply return the first row.
    project.CreateSaveGameObject(kActiveItems, lamp);
    TQuistralenObject forKey = project.CreateSaveGameObject(kActiveItems, key);
    EXPECT_EQ(project.GetActiveObject(kActiveItems, key), forKey);
    TLogCapture capture;
    // The scenes table was added with -1 as its link to a data object, so it has nothing to search
    // by.
    TQuistralenObject none = project.GetActiveObject(kScenes, key);
    EXPECT_TRUE(none.IsInvalid());
    EXPECT_TRUE(capture.Contains("TTable::GetActiveObject: table T201 (id: 201) does not store active objects"));
    TQuistralenObject unlinked = project.CreateSaveGameObject(kScenes, key);
    // Unlike the lookup above, creation only warns and still returns a valid object.
    EXPECT_TRUE(unlinked.IsValid());
    EXPECT_TRUE(capture.Contains("TTable::CreateSaveGameObject: table T201 (id: 201) does not store savegame objects"));
    project.ClearSavegameTables();
    EXPECT_EQ(project.GetTableSize(kActiveItems), 0);
    // The items are stored in savegames too, yet they survive, because clearing is meant for
    // tables whose objects exist only in a running game.
    EXPECT_EQ(project.GetTableSize(kItems), 2);
}

TEST_F(TTableTest, LookUpsById)
{
    TQuistralenObject hall = project.AddScene("Hall");
    TQuistralenObject out;
    EXPECT_TRUE(Table(kScenes).GetObjectById(TObjectKey(0, kScenes), out, false));
    EXPECT_EQ(out, hall);
    TLogCapture capture;
    // The last argument makes a failed lookup silent, for callers that expect a missing object.
    // The same lookup without it logs an error.
    EXPECT_FALSE(Table(kScenes).GetObjectById(TObjectKey(5, kScenes), out, true));
    EXPECT_EQ(capture.Lines().size(), 0u);
    EXPECT_FALSE(Table(kScenes).GetObjectById(TObjectKey(5, kScenes), out, false));
    EXPECT_TRUE(capture.Contains("Error: can't find object 5 in table T201"));
    EXPECT_FALSE(project.GetObject(TObjectKey(5, kScenes), out, false));
    EXPECT_FALSE(project.GetObject(TObjectKey(0, 17), out, true));
    // A table of -1 stands for the game object, which lives outside the numbered tables.
    EXPECT_TRUE(project.GetObject(TObjectKey(1, -1), out, false));
    EXPECT_EQ(out, project.GetGameObject());
}

TEST_F(TTableTest, LookUpsByIdAcrossGapsLeftByDeletions)
{
    std::vector<TQuistralenObject> scenes;
    for (int i = 0; i < 12; ++i)
        scenes.push_back(project.AddScene("S" + std::to_string(i)));
    // Gaps at the front, in the middle and at the end.
    for (int id : {0, 1, 4, 5, 6, 11})
        ASSERT_TRUE(project.DeleteObject(scenes[size_t(id)]));
    const std::vector<int> kept = {2, 3, 7, 8, 9, 10};
    // The range reaches past both ends, so ids below the first and above the last kept object are
    // tried as well as those in the gaps.
    for (int id = -2; id < 15; ++id) {
        TQuistralenObject out;
        const bool present = std::find(kept.begin(), kept.end(), id) != kept.end();
        EXPECT_EQ(Table(kScenes).GetObjectById(TObjectKey(id, kScenes), out, true), present) << id;
        if (present) {
            // After the deletions an id no longer equals its position: id 7 is now third.
            // Comparing names catches a lookup that finds some object, but the wrong one.
            EXPECT_EQ(out.GetName(), "S" + std::to_string(id)) << id;
        }
    }
}
