/*
 * Tests a project object built on a small test schema, from table lookups and duplicate tables to
 * schema rebuilding, the modified flag and loading. Each test creates its own TTestProject, so
 * changes to one project do not reach the next test through that object. The same golden file is
 * read as a string, where a test can edit it first, and by path from disk. Log output is part of
 * the expected behaviour and is checked through a TLogCapture.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "ProjectFixture.h"
#include "data/XmlFileReader.h"
#include "platform/Log.h"

using namespace testschema;

TEST(Quistralen, TableNames)
{
    TTestProject project;
    EXPECT_EQ(project.GetTablePluralName(-1, true), "Game");
    EXPECT_EQ(project.GetTableEnumName(-1, true), "eGame");
    EXPECT_EQ(project.GetTableSingularName(kItems, true), "Item");
    TLogCapture capture;
    EXPECT_EQ(project.GetTableEnumName(kTableCount, true), "<invalid>");
    EXPECT_TRUE(capture.Contains("Invalid identifier: 4"));
    // The capture still holds the message from the first lookup, so without this the check that a
    // quiet lookup logs nothing would fail.
    capture.Clear();
    EXPECT_EQ(project.GetTableEnumName(kTableCount, false), "<invalid>");
    EXPECT_FALSE(capture.Contains("Invalid identifier"));
    EXPECT_EQ(project.GetTableIndexByPluralName("Characters", true), kCharacters);
    EXPECT_EQ(project.GetTableIndexByPluralName("Game", true), -1);
    // An unknown name gives -2 because -1 is already the valid index of the game table.
    EXPECT_EQ(project.GetTableIndexByPluralName("Dragons", true), -2);
    EXPECT_TRUE(capture.Contains("Invalid table name (plural): Dragons"));
    EXPECT_EQ(project.GetTableSize(kTableCount), -1);
}

TEST(Quistralen, AddingATableTwiceKeepsTheFirst)
{
    TTestProject project;
    TLogCapture capture;
    // Only the id collides here, since the names are new. The later lookup of "Others" shows that
    // the rejected call left no name behind either.
    EXPECT_FALSE(project.AddTable(999, kScenes, "eOther", "Other", "Others", &Descriptor(kItems), -1, false));
    EXPECT_TRUE(capture.Contains("TQuistralen::AddTable: table 'eOther' (id: 0) already exists"));
    TTable* table = nullptr;
    ASSERT_TRUE(project.GetTable(kScenes, table));
    EXPECT_EQ(table->GetTableFieldId(), kScenesTable);
    EXPECT_EQ(project.GetTableIndexByPluralName("Others", false), -2);
}

TEST(Quistralen, SchemaIsRebuiltOnlyForOtherVersions)
{
    std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    TTestProject project;
    int builds = project.GetBuildCount();
    ASSERT_TRUE(ReadProject(project, golden));
    EXPECT_EQ(project.GetBuildCount(), builds);

    std::string old = golden;
    // The 9 characters replaced are exactly T17="151", quotes included. If the golden file moves
    // to another version, find returns npos and replace throws std::out_of_range.
    old.replace(old.find("T17=\"151\""), 9, "T17=\"140\"");
    int version = 0;
    ASSERT_TRUE(ReadProject(project, old, false, &version));
    EXPECT_EQ(version, 140);
    EXPECT_EQ(project.GetBuildCount(), builds + 1);
    EXPECT_EQ(GameDescriptor().GetFileVersion(), 140);
}

TEST(Quistralen, ModifiedFlagFollowsChangesAndLoads)
{
    TTestProject project;
    EXPECT_FALSE(project.IsModified());
    TQuistralenObject hall = project.AddScene("Hall");
    EXPECT_TRUE(project.IsModified());
    ASSERT_TRUE(ReadProject(project, ReadTextFile(GoldenPath("fixture.qmd"))));
    EXPECT_FALSE(project.IsModified());
    project.GetGameObject().SetInt(kGameVolume, 1, eChangeQuietlyIfDifferent);
    EXPECT_TRUE(project.IsModified());
    project.New();
    EXPECT_FALSE(project.IsModified());
    EXPECT_EQ(project.GetTableSize(kScenes), 0);
}

TEST(Quistralen, ProjectFilesAreReadFromDisk)
{
    TTestProject project;
    ASSERT_TRUE(project.ReadSavegame(TFileName(GoldenPath("fixture.qmd")), 0));
    EXPECT_EQ(project.GetTableSize(kCharacters), 2);
    ASSERT_TRUE(project.ReadSavegame(TFileName(GoldenPath("fixture-savegame.qmd")), 1));
    EXPECT_EQ(project.GetTableSize(kActiveItems), 1);
    TXMLFileReader reader;
    ASSERT_TRUE(project.LoadFromFile(TFileName(GoldenPath("fixture.qmd")), reader, nullptr));
    EXPECT_EQ(project.GetProjectPath().GetFullName(), "fixture.qmd");
    TLogCapture capture;
    EXPECT_FALSE(project.ReadSavegame(TFileName(GoldenPath("no such file.qmd")), 0));
    EXPECT_TRUE(capture.Contains("could not be opened"));
}

TEST(Quistralen, ThePriorityListOrdersEveryTableOnce)
{
    std::vector<int> priority = TQuistralen::GetTablePriority();
    ASSERT_EQ(priority.size(), 37u);
    std::sort(priority.begin(), priority.end());
    // After sorting, the indexes must run from -1 (the game) to 35, so position i holds i - 1. A
    // missing or repeated table breaks this sequence.
    for (int i = 0; i < 37; ++i)
        EXPECT_EQ(priority[i], i - 1);
}
