/*
 * Saves and loads a test game through the control and checks both ends: the files in the savegame
 * folder and the state and log of the running game. Some tests take the XML of a real save, alter
 * it, pack it into a container again and load it through a slot, to see what a load accepts and
 * what it turns down. The fixture sets the savegame folder before a slot is used and clears the
 * running actions before the control goes.
 */
#include <gtest/gtest.h>
#include <lua.hpp>
#include <pugixml.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "GameTestBed.h"
#include "SavegameReading.h"
#include "control/GameControl.h"
#include "data/ComposedFile.h"
#include "data/GameFields.h"
#include "data/Passwords.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "data/XmlStringWriter.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"
#include "runtime/RunningActions.h"
#include "runtime/Savegame.h"
#include "script/LuaBridge.h"
#include "script/ScriptHost.h"
#include "script/ScriptSystem.h"

namespace {

// The test game loaded from its project file, its savegames in a folder of the test.
class GameSavegamesTest : public ::testing::Test, protected TGameTestBed {
protected:
    void SetUp() override
    {
        control = std::make_unique<THGameControl>(parts);
        TGameTestBed::LoadGame(*control, files.projectFile);
        TMSavegame::SetFolder(folder.Path() + "Savegames");
        scene = parts.scene;
        scene->scene = Find(eTableScenes, "Hall");
    }
    void TearDown() override
    {
        // Running actions are reached through free functions and not through the control, so they
        // are cleared while the game whose objects they wrap still exists; left over, they could
        // turn up in the next test.
        DeleteAllActions();
        RemoveFinishedActions();
        TGameTestBed::DeleteControl(control);
    }
    TQuistralenObject Game() const { return control->GetGame()->GetGameObject(); }
    TQuistralenObject Find(int table, const std::string& name) const
    {
        return FindObject(*control->GetGame(), table, name);
    }
    // Everything a savegame of the running game would hold.
    std::string Dump() const
    {
        TXMLStringWriter writer;
        EXPECT_TRUE(control->GetGame()->SaveAsSavegame(writer));
        const TMemoryBuffer& buffer = writer.GetBuffer();
        return std::string(reinterpret_cast<const char*>(buffer.GetData()), size_t(buffer.GetLength()));
    }
    bool LogHas(const std::string& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    // A savegame container holding the state text as it stands.
    static void WriteState(const std::string& path, const std::string& text)
    {
        TMemoryBuffer buffer;
        buffer << text;
        TComposedFile container;
        container.Create(-1, eComposedSavegame, true);
        ASSERT_TRUE(container.AddBuffer(&buffer, TFileName("state.xml"), nullptr, 2));
        // This is the password real saves are opened with, so a refused load comes from the text
        // inside and not from the wrapping. An ASSERT that fails here leaves only this helper, not
        // the calling test.
        ASSERT_TRUE(container.Write(TFileName(path), GetSavegamePassword()));
    }
    std::string Path(const std::string& name) const { return TMSavegame::GetFolderName() + "/" + name; }

    std::unique_ptr<THGameControl> control;
    TFakeScene* scene = nullptr;
};

TEST_F(GameSavegamesTest, SavegameExistsAnswersEachKindOfSlot)
{
    // Slot 5 is the file bookmark05.dat. Slot -3 answers for savegame02.dat, and with -2 and -4
    // staying false beside it, a number off by one would show.
    struct Case {
        int slot;
        bool before, after;
    } cases[] = {{-1, false, false}, {-2, false, false}, {-3, false, true}, {-4, false, false}, {5, false, true},
        {6, false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(control->SavegameExists(c.slot), c.before) << c.slot;
    control->SaveGame(5);
    // A file stream creates no folders, so this relies on the folder being there after
    // SaveGame(5). One character is enough, as existence is asked for and not content.
    std::ofstream(Path("savegame02.dat")) << "x";
    for (const Case& c : cases)
        EXPECT_EQ(control->SavegameExists(c.slot), c.after) << c.slot;
    control->DeleteSavegame(5);
    EXPECT_FALSE(control->SavegameExists(5));
    EXPECT_TRUE(TFileName(Path("savegame02.dat")).FileExists());
}

TEST_F(GameSavegamesTest, ASaveFromAMenuReturnsToTheSceneBelowAtItsScroll)
{
    // The menu is on show with a playable scene below it. The save has to record the Hall and its
    // scroll, not the Options menu.
    scene->menu = true;
    scene->scene = Find(eTableScenes, "Options");
    scene->lastPlayable = Find(eTableScenes, "Hall");
    scene->savedScroll = TPoint(40, 0);
    control->SaveGame(5);
    ASSERT_TRUE(TFileName(Path("bookmark05.dat")).FileExists());
    // After the save the shown scene is the menu again.
    EXPECT_EQ(Game().GetLink(kFieldGameShownScene), Find(eTableScenes, "Options"));

    TComposedFile container;
    ASSERT_TRUE(container.Open(TFileName(Path("bookmark05.dat")), GetSavegamePassword(), -1));
    EXPECT_EQ(container.GetEntryCount(), 1);

    // Set to zero so that the 40,0 found below can only come from the file.
    Game().SetPoint(kFieldGameScrollPosition, TPoint(0, 0), eChangeQuietlyIfDifferent);
    log.clear();
    control->LoadGameSlot(5);
    EXPECT_TRUE(LogHas("return scroll 40,0")) << ::testing::PrintToString(log);
    EXPECT_TRUE(LogHas("show scene Hall")) << ::testing::PrintToString(log);
    EXPECT_TRUE(LogHas("drop kept objects"));
    EXPECT_EQ(Game().GetPoint(kFieldGameScrollPosition), TPoint(40, 0));
    EXPECT_FALSE(control->IsResetting());
}

TEST_F(GameSavegamesTest, WithoutACurrentCharacterTheSavegameIsNamedAfterTheShownScene)
{
    control->StoreState();
    const std::string text = Game().GetString(kFieldGameSavegameText);
    EXPECT_NE(text.find(", "), std::string::npos) << text;
    EXPECT_EQ(text.back(), 'h') << text;
}

// The element of a savegame table (by its table id), and of one object in it.
pugi::xml_node TableElement(pugi::xml_document& doc, int table)
{
    // When no element matches, pugixml returns a null node on which further lookups give null
    // again, so callers can chain calls and test the end result.
    return doc.document_element().find_child_by_attribute("T19", std::to_string(table).c_str());
}
pugi::xml_node ObjectElement(pugi::xml_document& doc, int table, int id)
{
    return TableElement(doc, table).find_child_by_attribute("T13", std::to_string(id).c_str());
}

TEST_F(GameSavegamesTest, ASavegameThatDoesNotReadLeavesTheGameAsItWas)
{
    // Something in the savegame tables: a running action, and script variables of which
    // one (a) owns another (c) as a table entry.
    StartAction(Find(eTableActions, "Menu"));
    TQuistralenGame& game = *control->GetGame();
    TQuistralenObject a = game.CreateObject(eTableScriptVariables, TQuistralenObject(), -1);
    TQuistralenObject b = game.CreateObject(eTableScriptVariables, TQuistralenObject(), -1);
    TQuistralenObject c = game.CreateObject(eTableScriptVariables, a, kFieldScriptVariableMembers);
    const TQuistralenObject action = GetRunningAction(0) ? TQuistralenObject(*GetRunningAction(0)) : TQuistralenObject();
    ASSERT_TRUE(action.IsValid());
    const std::string xml = Dump();
    // The order matters: the helpers below pick by position, 0 to 2 for the variables and 3 for
    // the action. The ids are read before the variables are cleared.
    const int ids[] = {a.GetKey().objectId, b.GetKey().objectId, c.GetKey().objectId, action.GetKey().objectId};
    // From here the game differs from the document in xml, which holds the three variables. A load
    // refused too late would bring them back and show in the comparison.
    game.ClearSavegameTable(eTableScriptVariables);
    std::filesystem::create_directories(TMSavegame::GetFolderName());

    // The savegame with one change made to its document.
    auto crafted = [&](const std::function<void(pugi::xml_document&)>& change) {
        pugi::xml_document doc;
        EXPECT_TRUE(doc.load_string(xml.c_str()));
        change(doc);
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        return out.str();
    };
    // Variable `owner` (0 a, 1 b, 2 c) owns `child` too.
    auto ownedBy = [&](pugi::xml_document& doc, int owner, int child) {
        // a owns c, so its first T698 entry is a link to copy, and only the id in the copy is
        // changed. Owner 1 with child 2 gives c two owners; owner 2 with child 0 closes a ring
        // from a to c and back. The owner needs a T698 element already: pugixml ignores an append
        // to a missing one, and the case would test the unchanged document.
        pugi::xml_node link = ObjectElement(doc, eTableScriptVariables, ids[0]).child("T698").first_child();
        ASSERT_TRUE(link);
        ObjectElement(doc, eTableScriptVariables, ids[owner]).child("T698").append_copy(link).attribute("T13") =
            ids[child];
    };
    auto nextId = [&](pugi::xml_document& doc, int table, long long id) {
        TableElement(doc, table).attribute("T18") = id;
    };

    struct Case {
        const char* title;
        std::string content; // empty: not a container at all
    } cases[] = {
        {"not a container", ""},
        {"not XML", "this is no savegame"},
        {"the wrong root", "<T1 version=\"151\"></T1>"},
        {"cut in half", xml.substr(0, xml.size() / 2)},
        {"an object owned twice", crafted([&](pugi::xml_document& doc) { ownedBy(doc, 1, 2); })},
        {"objects that own each other", crafted([&](pugi::xml_document& doc) { ownedBy(doc, 2, 0); })},
        {"a field element missing", crafted([&](pugi::xml_document& doc) {
             // The shown scene, among the game object's other elements.
             pugi::xml_node game = doc.document_element().first_child();
             ASSERT_TRUE(game.remove_child(game.child("T469")));
         })},
        {"a table missing", crafted([&](pugi::xml_document& doc) {
             ASSERT_TRUE(doc.document_element().remove_child(TableElement(doc, eTableScriptVariables)));
         })},
        {"an object id of the largest int", crafted([&](pugi::xml_document& doc) {
             ObjectElement(doc, eTableActiveActions, ids[3]).attribute("T13") = 2147483647;
         })},
        {"a savegame table with no id left", crafted([&](pugi::xml_document& doc) {
             nextId(doc, eTableActiveActions, 2147483647);
         })},
        {"a savegame table with few ids left", crafted([&](pugi::xml_document& doc) {
             // A thousand ids short of the largest int still counts as too few, so a load needs a
             // reserve and not just one free id.
             nextId(doc, eTableActiveActions, 2147483647 - 1000);
         })},
        {"a project table with no id left", crafted([&](pugi::xml_document& doc) {
             nextId(doc, eTableObjects, 2147483647);
         })},
    };
    const std::string before = Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string path = Path("bookmark06.dat");
        // Only the first case is empty; it goes to disk as plain text, past WriteState, to fail at
        // the container itself.
        if (c.content.empty())
            std::ofstream(path) << "QUL3 and then nothing of use";
        else
            WriteState(path, c.content);
        log.clear();
        control->LoadGameSlot(6);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the two documents when they
        // differ.
        EXPECT_TRUE(Dump() == before) << "the game changed";
        EXPECT_FALSE(LogHas("show scene Hall"));
    }
    // The same document unchanged, owning links and all, loads; so does one naming a
    // project object by an id no object has, which is passed over.
    const int door = Find(eTableObjects, "Door").GetKey().objectId;
    // The first document shows that parsing and writing again does no harm; otherwise the refusals
    // above could come from the crafting. The second puts the id that was refused in the table of
    // running actions on the door, an object of the project.
    for (const std::string& content :
        {crafted([](pugi::xml_document&) {}), crafted([&](pugi::xml_document& doc) {
             ObjectElement(doc, eTableObjects, door).attribute("T13") = 2147483647;
         })}) {
        WriteState(Path("bookmark06.dat"), content);
        log.clear();
        control->LoadGameSlot(6);
        EXPECT_TRUE(LogHas("show scene Hall"));
    }
}

TEST_F(GameSavegamesTest, ScriptVariablesTravelThroughSavegameFilesAsTheScriptLeftThem)
{
    // The player's own script side.
    SetScriptHost(nullptr);
    ASSERT_TRUE(InitScriptCommands(control->GetGame(), ""));
    auto eval = [](const std::string& expression) {
        // tostring turns any kind of result into text, nil and tables included, so lua_tostring
        // has a string to return. An expression that fails yields a marker that no row expects.
        lua_State* L = GetLuaState();
        if (luaL_dostring(L, ("return tostring(" + expression + ")").c_str()) != 0)
            return std::string("<error>");
        std::string value = lua_tostring(L, -1);
        lua_pop(L, 1);
        return value;
    };
    // The script-variable objects of an autosave's state.
    auto stored = [&](int slot) {
        const TReadSavegame read = ReadByHand(Path(Format("bookmark%02d.dat", slot)));
        pugi::xml_document doc;
        EXPECT_TRUE(!read.entries.empty() && doc.load_string(read.entries.front().c_str()));
        return doc;
    };
    auto count = [&](int slot) {
        pugi::xml_document doc = stored(slot);
        int objects = 0;
        for (pugi::xml_node object : TableElement(doc, eTableScriptVariables).children())
            objects += object ? 1 : 0;
        return objects;
    };
    // A stored key named `from` read as `to`.
    auto renameKeys = [&](int slot, std::vector<std::pair<std::string, std::string>> names) {
        pugi::xml_document doc = stored(slot);
        for (pugi::xml_node object : TableElement(doc, eTableScriptVariables).children()) {
            for (const auto& [from, to] : names) {
                if (object.attribute("T12").value() == from)
                    object.attribute("T12") = to.c_str();
            }
        }
        std::ostringstream out;
        doc.save(out, "", pugi::format_raw);
        WriteState(Path(Format("bookmark%02d.dat", slot)), out.str());
    };
    struct Row {
        const char* title;
        const char* script;  // before the first save
        const char* between; // after the first load, before the second save
        std::vector<std::pair<std::string, std::string>> renamed; // in the second savegame
        const char* clear;   // the globals that go before the second load
        std::vector<std::pair<const char*, const char*>> loaded; // then read back
        // For the first row this is -2: gone = {v = 2} takes two objects, the table and its entry
        // v, and both have to be missing from the second savegame.
        int growth;          // objects the second savegame holds more than the first
        const char* warning; // logged `warnings` times, when not null
        int warnings;
    } rows[] = {
        {"a global the script deleted stays deleted", "kept = 1 gone = {v = 2}", "gone = nil", {}, "kept, gone = nil",
            {{"kept", "1"}, {"gone", "nil"}}, -2, nullptr, 0},
        {"no table grows", "state = {visits = 1, seen = {chest = true}}", "", {}, "state = nil",
            {{"state.visits", "1"}, {"state.seen.chest", "true"}}, 0, nullptr, 0},
        // The first save stops at the budget; what it held loads and saves again whole.
        {"a table that holds itself four times stays within the budget",
            "web = {} web.a = web web.b = web web.c = web web.d = web", "", {}, "web = nil", {{"type(web)", "table"}}, 0,
            "The script variables were saved only in part", 1},
        {"keys that are no finite number are skipped", "keys = {'one', 'two', 'three'} other = 'fine'", "",
            {{"1", "nan"}, {"2", "inf"}}, "keys, other = nil",
            {{"keys[3]", "three"}, {"keys[1]", "nil"}, {"keys[2]", "nil"}, {"other", "fine"}}, 0,
            "its key is not a finite number", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        // The rows share one Lua state; a leftover global would be saved with the next row and
        // blur its result.
        RunLuaString("kept, gone, state, web, keys, other = nil");
        TLogCapture capture;
        RunLuaString(row.script);
        // The first load rebuilds the variables and the second save writes what was rebuilt. A
        // load that added to tables instead of replacing them would make slot 2 larger than slot
        // 1.
        control->SaveGame(1);
        control->LoadGameSlot(1);
        RunLuaString(row.between);
        control->SaveGame(2);
        EXPECT_EQ(count(2) - count(1), row.growth);
        // The web table is what presses on this limit: written out as a tree, its four links to
        // itself give 1 + 4 + 16 and so on, 21845 objects after eight levels, and the ninth alone
        // would add 65536.
        EXPECT_LE(count(2), 50000);
        // Lua refuses NaN as a table key, so a script could not leave one behind and it is put
        // into the file by hand. This comes before the second load, which has to pass over keys 1
        // and 2 and still read key 3.
        if (!row.renamed.empty())
            renameKeys(2, row.renamed);
        // What the script reads is what the savegame holds.
        RunLuaString(row.clear);
        control->LoadGameSlot(2);
        for (const auto& [expression, value] : row.loaded)
            EXPECT_EQ(eval(expression), value) << expression;
        int warnings = 0, matching = 0;
        for (const TLogCapture::Line& line : capture.Lines()) {
            warnings += line.level == eLogWarning ? 1 : 0;
            matching += row.warning && line.text.find(row.warning) != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(matching, row.warnings);
        EXPECT_LE(warnings, 4) << "a few lines, not one a table";
    }
    // The script system was started with this fixture's game, so it goes before TearDown deletes
    // the control.
    ShutdownScriptSystem();
}

TEST_F(GameSavegamesTest, AListSavegameReadsWithoutThePlayersContainerCode)
{
    TScreenImage image;
    image.width = 64;
    image.height = 48;
    image.pixels.assign(64 * 48 * 3, 200);
    graphics.captureImage = image;
    graphics.CaptureScreen(true);
    control->StoreState();
    TXMLStringWriter writer;
    ASSERT_TRUE(control->GetGame()->SaveAsSavegame(writer));
    // The 64 by 48 capture is to be stored at 32 by 24, half its size each way, which the last two
    // checks read back from the picture.
    TMSavegame slot(false, 3, 32, 24);
    ASSERT_TRUE(slot.Save(writer));
    ASSERT_EQ(slot.GetFileName(), Path("savegame03.dat"));

    // The container is taken apart without TComposedFile, so a mistake made alike in its writing
    // and reading cannot hide.
    TReadSavegame read = ReadByHand(slot.GetFileName());
    ASSERT_EQ(read.error, "");
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(read.flags, (std::vector<uint32_t> {2, 0}));
    const std::string& xml = read.entries[0];
    EXPECT_EQ(xml.find("<?xml"), 0u) << xml.substr(0, 80);
    EXPECT_NE(xml.find("<T33"), std::string::npos);
    EXPECT_NE(xml.find("T17=\"151\""), std::string::npos) << xml.substr(0, 200);
    // The shown scene (469) names the hall by its id.
    const std::string hall = std::to_string(Find(eTableScenes, "Hall").GetKey().objectId);
    EXPECT_NE(xml.find("<T469 T21=\"F\" T13=\"" + hall + "\" T19=\"4\""), std::string::npos) << xml.substr(0, 600);
    const std::string& png = read.entries[1];
    // A PNG starts with 8 signature bytes, then 4 for the chunk length and 4 for the name IHDR;
    // the width follows at 16 and the height at 20, so 24 bytes have to be there. The letters PNG
    // begin at 1, after a byte that is not ASCII.
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
    EXPECT_EQ(BigEndian32(png, 16), 32u);
    EXPECT_EQ(BigEndian32(png, 20), 24u);
}

} // namespace
