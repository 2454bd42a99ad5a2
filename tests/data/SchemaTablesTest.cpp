/*
 * Compares the static schema tables with independently written expectations: row counts, table
 * order, and selected tables and fields. It then checks rules that hold for every row, such as
 * unique ids and version windows that are not empty. Tables are reached by index, where -1 is the
 * game, or through the definer order, and fields by an id that is unique across the tables.
 * Project files and savegames have separate version windows, and a row's kind says which of them
 * count. The tests only read the tables, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>

#include "data/SchemaTables.h"

namespace {

// The same rule the field declarations apply: first inclusive, last exclusive, -1 open.
bool WindowContains(int first, int last, int version)
{
    // A first of -1 needs no special case because it is below every real version. For example, 141
    // to 143 contains 141 and 142 but not 143, and -1 to -1 contains every version.
    return first <= version && (last == -1 || version < last);
}

// Looks the field up by id and checks that it belongs to the expected table. A missing field is
// reported here, and the caller gets an empty row, so its comparisons can go on without a null
// pointer.
const TSchemaFieldRow& Field(int id, int expectedTable)
{
    // Not a valid table index, since those start at -1, so a lookup that sets no table cannot pass
    // as a match.
    int table = -99;
    const TSchemaFieldRow* row = FindSchemaField(id, &table);
    // Static because the function returns a reference, which must stay valid after the call.
    static const TSchemaFieldRow kMissing{};
    EXPECT_NE(row, nullptr) << "field " << id;
    EXPECT_EQ(table, expectedTable) << "field " << id;
    return row ? *row : kMissing;
}

// Turns a null pointer into a visible word, so that absent texts can be compared and printed.
// Returning std::string makes the comparison go by content and not by address.
std::string Text(const char* text)
{
    return text ? text : "<none>";
}

} // namespace

TEST(SchemaTables, RowCountsPerTable)
{
    // Counted from the field tables, independently of the transcription.
    const std::map<std::string, int> expected = {
        {"Game", 120}, {"Scenes", 24}, {"Objects", 24}, {"Buttons", 19},
        {"Interfaces", 25}, {"InterfaceClasses", 1}, {"Points", 3}, {"WaySystems", 2},
        {"ActionAreas", 2}, {"AreaActions", 3}, {"Sprites", 1}, {"Cursors", 5},
        {"Loadings", 4}, {"Characters", 50}, {"Outfits", 25}, {"Animations", 19},
        {"AnimationFrames", 5}, {"Models", 2}, {"CommentSets", 2},
        {"CommentSetEntries", 2}, {"Actions", 4}, {"ActionParts", 8}, {"Conditions", 8},
        {"Values", 6}, {"Scripts", 2}, {"ScriptVariables", 5}, {"Texts", 1},
        {"TextLanguages", 3}, {"Fonts", 9}, {"Dialogs", 1}, {"DialogParts", 13},
        {"Particles", 51}, {"ParticleContainers", 4}, {"ActiveActions", 6},
        {"ActiveAnimations", 16}, {"ActiveTexts", 12}, {"Languages", 0},
    };
    int total = 0;
    std::set<std::string> seen;
    for (const TSchemaTableInfo* info : GetSchemaDefinerOrder()) {
        ASSERT_NE(info, nullptr);
        auto it = expected.find(info->plural);
        ASSERT_NE(it, expected.end()) << info->plural;
        EXPECT_EQ(info->fieldCount, it->second) << info->plural;
        // A table without fields must have a null pointer, and one with fields must not. Languages
        // is the one table here with a count of 0.
        EXPECT_EQ(info->fields == nullptr, info->fieldCount == 0) << info->plural;
        seen.insert(info->plural);
        total += info->fieldCount;
    }
    // The set ignores repeats, so this finds tables that are missing from the order. A table with
    // fields that is listed twice shows up in the total instead.
    EXPECT_EQ(seen.size(), expected.size());
    EXPECT_EQ(total, 487);
}

TEST(SchemaTables, TableInfoByIndexAndDefinerOrder)
{
    // Valid indexes start at -1, the game, and end at kSchemaTableCount - 1. The two null checks
    // below use the first index outside each end.
    for (int i = -1; i < kSchemaTableCount; ++i) {
        const TSchemaTableInfo* info = GetSchemaTableInfo(i);
        ASSERT_NE(info, nullptr) << i;
        EXPECT_EQ(info->index, i);
    }
    EXPECT_EQ(GetSchemaTableInfo(-2), nullptr);
    EXPECT_EQ(GetSchemaTableInfo(kSchemaTableCount), nullptr);
    // Compares addresses: both functions must give the same object, not two equal ones.
    EXPECT_EQ(&GetSchemaGameInfo(), GetSchemaTableInfo(eTableGame));

    // This order differs from the order of the indexes: Loadings and Characters, for example, come
    // straight after the game. It is written out in full so that moving a table by accident fails
    // the test.
    const int order[] = {eTableGame, eTableLoadings, eTableCharacters, eTableInterfaces,
        eTableButtons, eTableFonts, eTableScenes, eTablePoints, eTableObjects, eTableActions,
        eTableActionParts, eTableAnimations, eTableConditions, eTableDialogs,
        eTableDialogParts, eTableSprites, eTableTexts, eTableCursors, eTableCommentSets,
        eTableOutfits, eTableLanguages, eTableTextLanguages, eTableValues, eTableParticles,
        eTableParticleContainers, eTableActiveTexts, eTableActiveActions,
        eTableActiveAnimations, eTableCommentSetEntries, eTableAnimationFrames,
        eTableWaySystems, eTableScripts, eTableInterfaceClasses, eTableActionAreas,
        eTableAreaActions, eTableScriptVariables, eTableModels};
    auto definers = GetSchemaDefinerOrder();
    // Has to stop the test on a mismatch, because the loop below uses the same position in both
    // lists.
    ASSERT_EQ(definers.size(), std::size(order));
    for (size_t i = 0; i < definers.size(); ++i)
        EXPECT_EQ(definers[i], GetSchemaTableInfo(order[i])) << "definer " << i;
}

TEST(SchemaTables, TableInfoSpotValues)
{
    // The members follow the order of the initialisers below, with several of the same type on one
    // line, so a swapped pair of numbers compiles without a complaint.
    struct TCase {
        int index;
        const char* eName;
        const char* singular;
        const char* plural;
        int elementId, descriptorId, kind;
        int projectFirst, projectLast, savegameFirst, savegameLast;
        int activeLink;
        bool preLoad;
    };
    // A window of -1, -1 has no limits, and the last version is exclusive. Models therefore exists
    // in project versions 140 to 142 and in savegame versions 140 to 144. The game has no element
    // id and no active link, which is also written as -1. The active link of 624 for ActiveTexts
    // is the id of a field, not of a table.
    const TCase cases[] = {
        {eTableGame, "eGame", "Game", "Game", -1, 116, kSchemaBoth, -1, -1, -1, -1, -1, false},
        {eTableCharacters, "eCharacters", "Character", "Characters", 105, 148, kSchemaBoth,
            -1, -1, -1, -1, -1, false},
        {eTableInterfaces, "eInterfaces", "Interface", "Interfaces", 102, 137, kSchemaBoth,
            1, -1, 100, -1, -1, false},
        {eTableButtons, "eButtons", "Button", "Buttons", 106, 152, kSchemaProjectOnly,
            -1, -1, -1, -1, -1, false},
        {eTableScenes, "eScenes", "Scene", "Scenes", 101, 129, kSchemaBoth, 1, -1, 43, -1, -1,
            false},
        {eTableLanguages, "eLanguages", "Language", "Languages", 260, 261, kSchemaProjectOnly,
            23, -1, -1, -1, -1, true},
        {eTableValues, "eValues", "Value", "Values", 326, 327, kSchemaBoth, 24, -1, -1, -1, -1,
            false},
        {eTableLoadings, "eLoadings", "Loading", "Loadings", 351, 352, kSchemaProjectOnly,
            26, -1, -1, -1, -1, true},
        {eTableActiveTexts, "eActiveTexts", "ActiveText", "ActiveTexts", 532, 531,
            kSchemaSavegameOnly, -1, -1, -1, -1, 624, false},
        {eTableActiveAnimations, "eActiveAnimations", "ActiveAnimation", "ActiveAnimations",
            536, 535, kSchemaSavegameOnly, -1, -1, -1, -1, 626, false},
        {eTableCommentSetEntries, "eCommentSetEntries", "CommentSetEntry",
            "CommentSetEntries", 557, 558, kSchemaProjectOnly, 48, -1, -1, -1, -1, false},
        {eTableInterfaceClasses, "eInterfaceClasses", "InterfaceClass", "InterfaceClasses",
            657, 658, kSchemaProjectOnly, 114, -1, -1, -1, -1, false},
        {eTableScriptVariables, "eScriptVariables", "ScriptVariable", "ScriptVariables", 692,
            693, kSchemaSavegameOnly, -1, -1, 133, -1, -1, false},
        {eTableModels, "eModels", "Model", "Models", 704, 705, kSchemaBoth, 140, 143, 140,
            145, -1, false},
    };
    for (const TCase& c : cases) {
        const TSchemaTableInfo* info = GetSchemaTableInfo(c.index);
        ASSERT_NE(info, nullptr) << c.plural;
        SCOPED_TRACE(c.plural);
        // The names are C strings, so EXPECT_EQ would compare pointers instead of characters.
        EXPECT_STREQ(info->eName, c.eName);
        EXPECT_STREQ(info->singular, c.singular);
        EXPECT_STREQ(info->plural, c.plural);
        EXPECT_EQ(info->elementId, c.elementId);
        EXPECT_EQ(info->descriptorId, c.descriptorId);
        EXPECT_EQ(info->kind, c.kind);
        EXPECT_EQ(info->projectFirst, c.projectFirst);
        EXPECT_EQ(info->projectLast, c.projectLast);
        EXPECT_EQ(info->savegameFirst, c.savegameFirst);
        EXPECT_EQ(info->savegameLast, c.savegameLast);
        EXPECT_EQ(info->activeLink, c.activeLink);
        EXPECT_EQ(info->preLoad, c.preLoad);
    }
    // Only the pre-load tables are read with the game object.
    int preLoadCount = 0;
    // Starts at 0, so the game itself is left out; the cases above already check that its flag is
    // false.
    for (int i = 0; i < kSchemaTableCount; ++i)
        preLoadCount += GetSchemaTableInfo(i)->preLoad ? 1 : 0;
    // The cases above find the flag on Languages and Loadings, so a count of 2 means that no other
    // table has it.
    EXPECT_EQ(preLoadCount, 2);
}

TEST(SchemaTables, FieldSpotValues)
{
    // The project window comes before the savegame window. Both texts may be null, which means
    // that the field has no default or no after-load value.
    struct TCase {
        int id, table, type, linkedTable, kind, first, last, savegameFirst, savegameLast;
        const char* defaultText;
        const char* afterLoadText;
    };
    const int none = kSchemaNoLinkedTable;
    // Chosen to cover each kind of row and both ends of the windows. Field 174 ends before version
    // 23, so 22 is its last. Field 735 is in projects from 151 on, but in savegames its window
    // from 150 to 151 holds version 150 alone. Field 586 starts at 99 in projects and at 100 in
    // savegames, so the two windows cannot be derived from each other. Defaults are compared as
    // written, with the spaces in "10 066 318" and the semicolons in "270; 90; 180; 0", because
    // the table stores text and not numbers.
    const TCase cases[] = {
        // First and last rows of the game object and of some tables.
        {370, eTableGame, kSchemaString, none, kSchemaProjectOnly, 35, -1, -1, -1, nullptr, nullptr},
        {740, eTableGame, kSchemaInt, none, kSchemaProjectOnly, 151, -1, -1, -1, nullptr, nullptr},
        {392, eTableParticles, kSchemaPath, none, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
        {445, eTableParticles, kSchemaIntList, none, kSchemaProjectOnly, 41, -1, -1, -1, nullptr, nullptr},
        {236, eTableScenes, kSchemaSprite, none, kSchemaProjectOnly, 18, -1, -1, -1, nullptr, nullptr},
        {684, eTableActiveTexts, kSchemaLink, none, kSchemaSavegameOnly, -1, -1, 125, -1, nullptr, nullptr},
        // Links with their linked tables.
        {117, eTableGame, kSchemaLinkList, eTableScenes, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
        {348, eTableScenes, kSchemaLink, eTableFonts, kSchemaProjectOnly, 25, -1, -1, -1, nullptr, nullptr},
        {678, eTableAreaActions, kSchemaLink, eTableCharacters, kSchemaProjectOnly, 120, -1, -1, -1, nullptr, nullptr},
        {289, eTableDialogParts, kSchemaLink, eTableDialogs, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
        {451, eTableParticleContainers, kSchemaLinkList, eTableParticles, kSchemaProjectOnly, 1, -1, -1, -1, nullptr, nullptr},
        {253, eTableTexts, kSchemaLinkList, none, kSchemaProjectOnly, 23, -1, -1, -1, nullptr, nullptr},
        // Windows that end.
        {174, eTableObjects, kSchemaLinkList, none, kSchemaProjectOnly, -1, 23, -1, -1, nullptr, nullptr},
        {153, eTableButtons, kSchemaInt, none, kSchemaProjectOnly, -1, 100, -1, -1, nullptr, nullptr},
        {239, eTableCursors, kSchemaPoint, none, kSchemaProjectOnly, 18, 100, -1, -1, nullptr, nullptr},
        {360, eTableAnimations, kSchemaSprite, none, kSchemaProjectOnly, 27, 111, -1, -1, nullptr, nullptr},
        {709, eTableOutfits, kSchemaFloat, none, kSchemaProjectOnly, 140, 142, -1, -1, nullptr, nullptr},
        {586, eTableInterfaces, kSchemaBool, none, kSchemaBoth, 99, 114, 100, 114, nullptr, nullptr},
        // Savegame-only fields.
        {475, eTableGame, kSchemaBool, none, kSchemaSavegameOnly, -1, -1, -1, 99, nullptr, nullptr},
        {478, eTableGame, kSchemaLinkList, none, kSchemaSavegameOnly, -1, -1, 1, 99, nullptr, nullptr},
        {376, eTableValues, kSchemaInt, none, kSchemaSavegameOnly, -1, -1, 37, 43, nullptr, nullptr},
        {698, eTableScriptVariables, kSchemaLinkList, none, kSchemaSavegameOnly, -1, -1, 133, -1, nullptr, nullptr},
        {507, eTableCharacters, kSchemaInt, none, kSchemaSavegameOnly, -1, -1, -1, -1, nullptr, "-1"},
        {606, eTableInterfaces, kSchemaBool, none, kSchemaSavegameOnly, -1, -1, 100, -1, "true", "true"},
        {691, eTableActiveAnimations, kSchemaBool, none, kSchemaSavegameOnly, -1, -1, 133, -1, "false", nullptr},
        {317, eTableDialogParts, kSchemaBool, none, kSchemaSavegameOnly, -1, -1, 23, -1, nullptr, "true"},
        // Both, with separate windows.
        {138, eTableInterfaces, kSchemaInt, none, kSchemaBoth, -1, -1, 100, -1, "1", nullptr},
        {734, eTableCharacters, kSchemaPoint, none, kSchemaBoth, 149, -1, 148, -1, nullptr, nullptr},
        {735, eTableGame, kSchemaLink, none, kSchemaBoth, 151, -1, 150, 151, nullptr, nullptr},
        {641, eTableScenes, kSchemaLink, none, kSchemaBoth, 99, -1, 99, -1, nullptr, nullptr},
        {716, eTableOutfits, kSchemaInt, none, kSchemaBoth, 140, -1, 140, -1, "10 066 318", nullptr},
        // Defaults and after-load values.
        {629, eTableGame, kSchemaBool, none, kSchemaProjectOnly, 99, -1, -1, -1, nullptr, "false"},
        {250, eTableFonts, kSchemaInt, none, kSchemaProjectOnly, 23, -1, -1, -1, "-4", nullptr},
        {285, eTableAnimations, kSchemaInt, none, kSchemaProjectOnly, 23, -1, -1, -1, "270; 90; 180; 0", nullptr},
        {159, eTableActions, kSchemaInt, none, kSchemaProjectOnly, 1, -1, -1, -1, "6; 29", nullptr},
        {446, eTableParticleContainers, kSchemaFloat, none, kSchemaProjectOnly, 41, -1, -1, -1, "-3.0", nullptr},
        // The resolved rows.
        {717, eTableGame, kSchemaLinkList, eTableModels, kSchemaProjectOnly, 141, 143, -1, -1, nullptr, nullptr},
        {528, eTableActiveTexts, kSchemaLink, none, kSchemaSavegameOnly, -1, -1, -1, 125, nullptr, nullptr},
        {447, eTableParticleContainers, kSchemaFloat, none, kSchemaProjectOnly, 41, -1, -1, -1, "0.6667", nullptr},
        {557, eTableCommentSets, kSchemaLinkList, eTableCommentSetEntries, kSchemaProjectOnly, 48, -1, -1, -1, nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("field " + std::to_string(c.id));
        // Field also checks the owning table, so the comparisons below need only the row itself.
        const TSchemaFieldRow& row = Field(c.id, c.table);
        EXPECT_EQ(row.id, c.id);
        EXPECT_EQ(row.type, c.type);
        EXPECT_EQ(row.linkedTable, c.linkedTable);
        EXPECT_EQ(row.kind, c.kind);
        EXPECT_EQ(row.first, c.first);
        EXPECT_EQ(row.last, c.last);
        EXPECT_EQ(row.savegameFirst, c.savegameFirst);
        EXPECT_EQ(row.savegameLast, c.savegameLast);
        // Goes through Text because either side can be null, and equal texts may lie at different
        // addresses.
        EXPECT_EQ(Text(row.defaultText), Text(c.defaultText));
        EXPECT_EQ(Text(row.afterLoadText), Text(c.afterLoadText));
    }
}

TEST(SchemaTables, ResolvedRowsBehaveAsDecided)
{
    const TSchemaFieldRow& models = Field(717, eTableGame);
    // Tests one version on each side of both limits: 140 is too early, 141 and 142 are inside, and
    // 143 is already outside because the last version is exclusive.
    for (int v : {140, 141, 142, 143, 151})
        EXPECT_EQ(WindowContains(models.first, models.last, v), v == 141 || v == 142) << v;

    const TSchemaFieldRow& oldOwner = Field(528, eTableActiveTexts);
    const TSchemaFieldRow& owner = Field(684, eTableActiveTexts);
    // The two fields take turns: 528 holds up to 124 and 684 from 125 on, so a savegame of any
    // version tested here has exactly one of them. Changing only one limit would leave a version
    // with both fields or with none.
    for (int v : {1, 99, 124, 125, 151}) {
        EXPECT_EQ(WindowContains(oldOwner.savegameFirst, oldOwner.savegameLast, v), v <= 124) << v;
        EXPECT_EQ(WindowContains(owner.savegameFirst, owner.savegameLast, v), v >= 125) << v;
    }
    // Savegames are read with this version's layout, so the migration can still reach 528.
    EXPECT_TRUE(WindowContains(oldOwner.first, oldOwner.last, kSchemaDataVersion));

    const TSchemaFieldRow& second = Field(447, eTableParticleContainers);
    // Must end the test if there is no text, since strtof cannot take a null pointer.
    ASSERT_NE(second.defaultText, nullptr);
    const float value = std::strtof(second.defaultText, nullptr);
    EXPECT_EQ(value, 0.6667f);
    // 0.6667 and 2/3 are different floats, so replacing the text by the exact fraction would
    // change the default value.
    EXPECT_NE(value, 2.0f / 3.0f);

    // 557 names the CommentSetEntries element and, in another context, a CommentSets field.
    EXPECT_EQ(GetSchemaTableInfo(eTableCommentSetEntries)->elementId, 557);
    EXPECT_EQ(Field(557, eTableCommentSets).linkedTable, eTableCommentSetEntries);
}

TEST(SchemaTables, RowsAreWellFormed)
{
    // Shared by all the tables, so an id used in two of them is found as well as one repeated
    // within a table.
    std::map<int, int> fieldOwner;   // field id -> table index
    for (const TSchemaTableInfo* info : GetSchemaDefinerOrder()) {
        for (int i = 0; i < info->fieldCount; ++i) {
            const TSchemaFieldRow& row = info->fields[i];
            SCOPED_TRACE(std::string(info->plural) + " field " + std::to_string(row.id));
            EXPECT_GE(row.id, 1);
            EXPECT_LE(row.id, kSchemaMaxFieldId);
            // emplace does not overwrite: if the id is already there, second is false and the
            // first owner stays in the map.
            EXPECT_TRUE(fieldOwner.emplace(row.id, info->index).second) << "listed twice";
            EXPECT_GE(row.type, kSchemaBool);
            EXPECT_LE(row.type, kSchemaLinkList);
            EXPECT_GE(row.kind, kSchemaProjectOnly);
            EXPECT_LE(row.kind, kSchemaBoth);
            // Only the project-only declaration constructor takes a linked table.
            if (row.linkedTable != kSchemaNoLinkedTable) {
                // Starting at 0 leaves out the game, whose index is -1, so no field may name it as
                // its linked table.
                EXPECT_GE(row.linkedTable, 0);
                EXPECT_LT(row.linkedTable, kSchemaTableCount);
                EXPECT_TRUE(row.type == kSchemaLink || row.type == kSchemaLinkList);
                EXPECT_EQ(row.kind, kSchemaProjectOnly);
            }
            // No empty windows.
            EXPECT_TRUE(row.last == -1 || row.last > row.first);
            // The last version is exclusive, so equal limits would match no version at all. From
            // 150 to 151 is the shortest useful window and holds one version.
            EXPECT_TRUE(row.savegameLast == -1 || row.savegameLast > row.savegameFirst);
            // The unused window must stay at -1, -1. Taken alone that would mean open to every
            // version, so code that reads a row has to look at its kind before it trusts a window.
            if (row.kind == kSchemaProjectOnly) {
                EXPECT_EQ(row.savegameFirst, -1);
                EXPECT_EQ(row.savegameLast, -1);
            }
            if (row.kind == kSchemaSavegameOnly) {
                EXPECT_EQ(row.first, -1);
                EXPECT_EQ(row.last, -1);
            }
            // No default is written as null and never as an empty text, so a null check is enough
            // to tell whether there is one. The same holds for the after-load text.
            if (row.defaultText) {
                EXPECT_GT(std::strlen(row.defaultText), 0u);
            }
            if (row.afterLoadText) {
                EXPECT_GT(std::strlen(row.afterLoadText), 0u);
            }
        }
    }
    // The map keeps one entry per id, so it reaches the total of all rows only if no id is
    // repeated.
    EXPECT_EQ(fieldOwner.size(), 487u);

    // Table element and descriptor ids name other elements than fields do; they must not
    // collide with each other or with a field id, except for 557.
    std::set<int> tableIds;
    // Runs after the loop over the fields because it needs the complete fieldOwner map. It starts
    // at -1 to include the game's descriptor id.
    for (int i = -1; i < kSchemaTableCount; ++i) {
        const TSchemaTableInfo* info = GetSchemaTableInfo(i);
        SCOPED_TRACE(info->plural);
        for (int id : {info->elementId, info->descriptorId}) {
            // The game has no element id, and its -1 would fail the range check below.
            if (id == -1)
                continue;
            EXPECT_GE(id, 1);
            EXPECT_LE(id, kSchemaMaxFieldId);
            // Element and descriptor ids share one set, so a table's two ids must differ from each
            // other as well as from those of other tables.
            EXPECT_TRUE(tableIds.insert(id).second) << id;
            // 557 is the element id of CommentSetEntries and also a field of CommentSets. It is
            // excused only from the check against fields and must still be unique among the table
            // ids.
            if (id != 557) {
                EXPECT_EQ(fieldOwner.count(id), 0u) << id;
            }
        }
        // An active-state table's link to its data object is one of its own link fields.
        if (info->activeLink != -1) {
            int table = -99;
            const TSchemaFieldRow* link = FindSchemaField(info->activeLink, &table);
            // Ends the test on a missing field, because the lines below read through the pointer.
            ASSERT_NE(link, nullptr);
            // The link must belong to the table that names it: 624, for example, has to be a field
            // of ActiveTexts itself.
            EXPECT_EQ(table, info->index);
            EXPECT_EQ(link->type, kSchemaLink);
            EXPECT_EQ(info->kind, kSchemaSavegameOnly);
        }
    }
    // An id without a field gives null, and the table argument may be left out. 0 lies below the
    // valid range, while 119 lies between used ids, so the ids have gaps and cannot serve as
    // positions in an array without a check.
    EXPECT_EQ(FindSchemaField(0), nullptr);
    EXPECT_EQ(FindSchemaField(119), nullptr);
    EXPECT_EQ(FindSchemaField(742), nullptr);
}
