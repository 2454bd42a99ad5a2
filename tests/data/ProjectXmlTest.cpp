/*
 * Checks that a small test project survives the trip to XML text and back, as a whole project and
 * as a savegame laid over one. Each test starts from checked-in text or from a project built in
 * code, edits it in memory where damage or another version is wanted, loads it into a fresh
 * project and then compares values, log lines or the text written again. The first test and the
 * savegame test also rewrite their golden files when asked, and later tests read those files, so a
 * format change has to pass through them first. The load/save switch is state shared by the whole
 * process, so it is turned on in a scope that turns it off again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ProjectFixture.h"
#include "platform/SignalSlot.h"
#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"

using namespace testschema;

namespace {

// Compares with the checked-in golden file; QZ_UPDATE_GOLDEN=1 rewrites it.
void ExpectGolden(const std::string& name, const std::string& text)
{
    // A fatal assertion in a helper returns from the helper alone, so the calling test runs on
    // after an empty golden file is reported.
    std::string path = GoldenPath(name);
    // With the variable set, the text is written before the file is read, so the comparison below
    // then checks what was just stored. Look at the changed golden file by hand, because such a
    // run passes whatever the new text says.
    if (std::getenv("QZ_UPDATE_GOLDEN"))
        WriteTextFile(path, text);
    std::string golden = ReadTextFile(path);
    ASSERT_FALSE(golden.empty()) << path;
    // Compared as a bool, so that a failure prints the new text once instead of two long escaped
    // strings.
    EXPECT_TRUE(text == golden) << "differs from " << path << ":\n" << text;
}

} // namespace

// Ties the code that builds the fixture to the file most tests here load. Ids, names and tag texts
// quoted further down come from that file, so a changed fixture can break their searches as well.
TEST(ProjectXml, FixtureProjectIsWrittenExactlyAsTheGoldenFile)
{
    TTestProject project;
    BuildFixtureProject(project);
    ExpectGolden("fixture.qmd", WriteProject(project));
}

// Byte equality alone could hide a value that is misread and written back the same way, so the
// test also looks at single values and at the links between objects.
TEST(ProjectXml, ReadThenWriteIsTheIdentity)
{
    std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    TTestProject project;
    int version = 0;
    ASSERT_TRUE(ReadProject(project, golden, false, &version));
    EXPECT_EQ(version, kCurrentVersion);
    // Loading sets many fields, yet the project must not count as changed afterwards.
    EXPECT_FALSE(project.IsModified());
    EXPECT_EQ(WriteProject(project), golden);

    // The values came back as they were set.
    TQuistralenObject game = project.GetGameObject();
    EXPECT_EQ(game.GetString(kGameTitle), "Quest <1> & \"More\" 'quoted'");
    TQuistralenObject bob, lamp, hall;
    ASSERT_TRUE(project.GetObjectByName("Bob", kCharacters, bob));
    ASSERT_TRUE(project.GetObjectByName("Lamp", kItems, lamp));
    ASSERT_TRUE(project.GetObjectByName("Hall", kScenes, hall));
    // A tab and a line break inside a value have to survive although XML parsers normalise raw
    // ones in attributes.
    EXPECT_EQ(lamp.GetString(kItemLabel), "brass\tlamp\r\nold");
    EXPECT_EQ(bob.GetLink(kCharacterScene), hall);
    EXPECT_EQ(lamp.GetParent(), hall);
    EXPECT_EQ(bob.GetLink(kCharacterOutfit).GetParent(), bob);
    EXPECT_EQ(hall.GetSprite(kSceneBackground).GetTransparencyColor(), 16711935u);
    // An exact comparison is fine here: 0.75 has an exact binary form, and its six-decimal text
    // 0.750000 reads back to the same float.
    EXPECT_EQ(hall.GetFloat(kSceneScale), 0.75f);
    TStringList lines;
    EXPECT_EQ(bob.GetStringList(kCharacterLines, lines), 2);
    EXPECT_EQ(lines[1], "Grüße, \"Welt\"");
    EXPECT_EQ(project.GetVersionPairFirst(), 3);
    // Reverse links were rebuilt: deleting the hall cleans Bob's link to it.
    EXPECT_EQ(project.GetReverseLinks().size(), 5u);
    // The hall is the lamp's parent, as checked above, so removing it takes the lamp along, while
    // Bob merely loses his link and stays usable.
    hall.Remove();
    EXPECT_TRUE(bob.GetLink(kCharacterScene).IsInvalid());
    EXPECT_TRUE(lamp.IsInvalid());
    EXPECT_EQ(bob.GetListSize(kCharacterFavourites), 1);
}

namespace {

// Holds the switch on for one scope. The destructor also runs when a fatal assertion leaves the
// test early, so the tests after it still get the plain layout.
class TScopedLoadSaveSwitch {
public:
    TScopedLoadSaveSwitch() { TQuistralen::SetLoadSaveSwitch(true); }
    ~TScopedLoadSaveSwitch() { TQuistralen::SetLoadSaveSwitch(false); }
};

} // namespace

TEST(ProjectXml, TheSwitchReordersTablesAndShufflesFieldsAndReadsBack)
{
    std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    std::string shuffled;
    {
        // Declared before the projects, so it is destroyed after them and the switch stays on for
        // their whole life.
        TScopedLoadSaveSwitch on;
        TTestProject project;
        BuildFixtureProject(project);
        shuffled = WriteProject(project);
        EXPECT_NE(shuffled, golden);
        // The switch moves tables and fields about but adds and drops nothing, so the length must
        // match to the byte.
        EXPECT_EQ(shuffled.size(), golden.size());
        // Tables by the fixed priority: index 3 (ActiveItems, not in projects) first,
        // then 0 (Scenes), 1 (Characters), 2 (Items).
        size_t scenes = shuffled.find("<T201"), items = shuffled.find("<T241"), characters = shuffled.find("<T221");
        EXPECT_LT(scenes, characters);
        EXPECT_LT(characters, items);
        // Scene fields in the order the shuffle gives with the seed 201: 208, 209, 211,
        // 212, 207, 203, 204, 205, 206.
        EXPECT_NE(shuffled.find("<T202 T12=\"Hall\" T13=\"0\" T14=\"0\" T55=\"-1\" T208=\"0.750000\" "
                                "T209=\"music/hall theme.ogg\" T211=\"12\" T207=\"T\">\r\n"
                                "\t\t\t<T212>"),
            std::string::npos);

        TTestProject again;
        ASSERT_TRUE(ReadProject(again, shuffled));
        // Still under the switch, so reader and writer have to agree on the same shuffled order.
        EXPECT_EQ(WriteProject(again), shuffled);
        TLogCapture capture;
        // Fields are read in the order the layout expects, so a file is readable only with the
        // switch setting it was written with.
        EXPECT_FALSE(ReadProject(again, golden)); // the plain layout does not fit
        EXPECT_TRUE(capture.Contains("Problem reading from"));
    }
    // The switch is off again here. The golden text loading and coming back unchanged shows that
    // the shuffled order left nothing behind in the shared schema.
    TTestProject plain;
    ASSERT_TRUE(ReadProject(plain, golden));
    EXPECT_EQ(WriteProject(plain), golden);
}

TEST(ProjectXml, SavegameReplacesValuesById)
{
    std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    std::string savegame;
    {
        TTestProject project;
        // Starts from the golden text, so the savegame differs from that project just by the
        // changes made below.
        ASSERT_TRUE(ReadProject(project, golden));
        TQuistralenObject game = project.GetGameObject();
        TQuistralenObject bob, cellar, lamp, hall;
        project.GetObjectByName("Bob", kCharacters, bob);
        project.GetObjectByName("Cellar", kScenes, cellar);
        project.GetObjectByName("Hall", kScenes, hall);
        project.GetObjectByName("Lamp", kItems, lamp);
        game.SetInt(kGameCounter, 9, eChangeAndNotify);
        game.SetString(kGameSaveText, "Saved in the cellar", eChangeAndNotify);
        // Moves Bob from the hall to the cellar, so the load further down has to replace a link
        // the project already set, not fill an empty one.
        bob.SetLink(kCharacterScene, cellar, false);
        bob.SetPoint(kCharacterPosition, TPoint(5, 6), eChangeAndNotify);
        hall.SetBool(kSceneVisited, false, eChangeAndNotify);
        lamp.SetInt(kItemSecret, 42, eChangeAndNotify);
        // Makes an entry in a savegame table that points at the lamp. GetActiveObject finds it
        // again by that link after loading.
        TQuistralenObject active = project.CreateSaveGameObject(kActiveItems, lamp);
        active.SetInt(kActiveItemCount, 4, eChangeAndNotify);
        // Changes a savegame does not hold.
        bob.SetString(kCharacterNote, "not saved", eChangeAndNotify);
        TXMLWriter writer;
        ASSERT_TRUE(project.SaveAsSavegame(writer));
        savegame = writer.GetText();
    }
    ExpectGolden("fixture-savegame.qmd", savegame);

    TTestProject project;
    ASSERT_TRUE(ReadProject(project, golden));
    EXPECT_FALSE(ReadProject(project, savegame, false)); // a savegame is no project
    // Loaded again after the refused read, so the savegame is laid over a known project and not
    // over whatever the failed attempt left.
    ASSERT_TRUE(ReadProject(project, golden));
    ASSERT_TRUE(ReadProject(project, savegame, true));
    TQuistralenObject bob, cellar, lamp, hall;
    project.GetObjectByName("Bob", kCharacters, bob);
    project.GetObjectByName("Cellar", kScenes, cellar);
    project.GetObjectByName("Hall", kScenes, hall);
    project.GetObjectByName("Lamp", kItems, lamp);
    EXPECT_EQ(project.GetGameObject().GetInt(kGameCounter), 9);
    EXPECT_EQ(project.GetGameObject().GetString(kGameSaveText), "Saved in the cellar");
    EXPECT_EQ(project.GetGameObject().GetInt(kGameVolume), 70); // project value kept
    EXPECT_EQ(bob.GetLink(kCharacterScene), cellar);
    EXPECT_EQ(bob.GetPoint(kCharacterPosition), TPoint(5, 6));
    // The note changed before saving is not among the savegame's fields, so the project's own text
    // must still stand.
    EXPECT_EQ(bob.GetString(kCharacterNote), "Grüße");
    EXPECT_FALSE(hall.GetBool(kSceneVisited));
    EXPECT_EQ(lamp.GetInt(kItemSecret), 42);
    TQuistralenObject active = project.GetActiveObject(kActiveItems, lamp);
    ASSERT_TRUE(active.IsValid());
    EXPECT_EQ(active.GetInt(kActiveItemCount), 4);
    // The savegame's link replaced the project's in the reverse-link index too.
    cellar.Remove();
    EXPECT_TRUE(bob.GetLink(kCharacterScene).IsInvalid());
    // The lamp goes with its parent, the hall, and that must clear the active item's link. The
    // link came from the savegame, so this covers the reverse index for savegame tables too.
    hall.Remove();
    EXPECT_TRUE(active.GetLink(kActiveItemOf).IsInvalid());

    // Reading the savegame again replaces the active objects, not adds to them.
    ASSERT_TRUE(ReadProject(project, golden));
    ASSERT_TRUE(ReadProject(project, savegame, true));
    ASSERT_TRUE(ReadProject(project, savegame, true));
    // One, not two: each savegame load empties the savegame table before filling it.
    EXPECT_EQ(project.GetTableSize(kActiveItems), 1);
}

TEST(ProjectXml, SavegameObjectsMissingFromTheProjectAreSkippedQuietly)
{
    std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    std::string savegame = ReadTextFile(GoldenPath("fixture-savegame.qmd"));
    std::string edited = savegame;
    size_t at = edited.find("<T242 T12=\"Lamp\" T13=\"");
    ASSERT_NE(at, std::string::npos);
    // The six characters replaced are the attribute's opening and the first digit of its value.
    // The lamp has id 0, so 0 becomes 9, an item the project does not hold.
    edited.replace(edited.find("T13=\"", at), 6, "T13=\"9");
    TTestProject project;
    ASSERT_TRUE(ReadProject(project, golden));
    TLogCapture capture;
    ASSERT_TRUE(ReadProject(project, edited, true));
    // An object saved from a project that has since lost it is an ordinary case, so the load
    // passes over it without a warning.
    EXPECT_EQ(capture.Count(eLogWarning) + capture.Count(eLogError), 0);
}

// A savegame holds no objects of project tables: one it owns there that the game lacks
// was made while the game that saved it ran, and only the link goes. One of a savegame
// table is the savegame's own, and its absence is damage worth a warning.
TEST(ProjectXml, ASavegameOwningAnObjectTheGameLacksDropsTheLinkWarningOnlyForItsOwnTables)
{
    const std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    const std::string savegame = ReadTextFile(GoldenPath("fixture-savegame.qmd"));
    // In these entries T13 is the object id, T19 the table id, and T21 tells whether the link owns
    // its target. This one is a plain link to scene 1, the cellar; the replacements turn such
    // links into owning ones whose target is missing.
    const std::string bobsScene = "<T223 T21=\"F\" T13=\"1\" T19=\"0\" T36=\"F\"/>";
    const std::string activeItemOf = "<T253 T21=\"F\" T13=\"0\" T19=\"2\" T36=\"F\"/>";
    const std::string ownsScene7 = "<T223 T21=\"T\" T13=\"7\" T19=\"0\" T36=\"F\"/>";
    const std::string ownsItem9 = "<T253 T21=\"T\" T13=\"9\" T19=\"2\" T36=\"F\"/>";
    const std::string ownsActiveItem5 = "<T223 T21=\"T\" T13=\"5\" T19=\"3\" T36=\"F\"/>";
    // The texts are held by reference, so they must be named strings that live as long as the
    // table. A temporary in their place would dangle.
    const struct {
        const char* name;
        const std::string& from;
        const std::string& to;
        bool projectLoaded; // false: a root that holds nothing but what it reads
        const char* warning;
    } cases[] = {
        {"a character owning a scene", bobsScene, ownsScene7, true, nullptr},
        {"an active item owning an item", activeItemOf, ownsItem9, true, nullptr},
        {"the same, read into an empty root", activeItemOf, ownsItem9, false, nullptr},
        {"a character owning an active item", bobsScene, ownsActiveItem5, true,
            "Object 0 of table 1 owns the missing object 5 of table 3; the link is dropped"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string edited = savegame;
        const size_t at = edited.find(c.from);
        ASSERT_NE(at, std::string::npos);
        edited.replace(at, c.from.size(), c.to);
        TTestProject project;
        // Without the project load the root holds what its constructor made, so even the lamp
        // would be unknown to it.
        if (c.projectLoaded) {
            ASSERT_TRUE(ReadProject(project, golden));
        }
        TLogCapture capture;
        ASSERT_TRUE(ReadProject(project, edited, true));
        if (c.warning) {
            // Bob is object 0 of table 1, and table 3 holds the active items, which belong to the
            // savegame itself. That is why this case warns and the scene and item cases stay
            // silent.
            EXPECT_TRUE(capture.Contains(c.warning));
            EXPECT_EQ(capture.Count(eLogWarning), 1);
        } else {
            EXPECT_EQ(capture.Count(eLogWarning), 0);
        }
        EXPECT_EQ(capture.Count(eLogError), 0);
        // The rest of the savegame must be applied in spite of the dropped link, and the active
        // item that lost its link stays in its table.
        EXPECT_EQ(project.GetGameObject().GetString(kGameSaveText), "Saved in the cellar");
        EXPECT_EQ(project.GetTableSize(kActiveItems), 1);
        // Dropped, not left dangling: the next savegame does not name it.
        EXPECT_EQ(WriteProject(project, true).find(c.to), std::string::npos);
    }
}

namespace {

// Builds one entry of an owning link list just as the writer formats it, since the tests search
// for it literally. For object 9 of table 2 it holds T13="9" and T19="2".
std::string OwningEntry(int objectId, int tableId)
{
    return "<T15 T21=\"T\" T13=\"" + std::to_string(objectId) + "\" T19=\"" + std::to_string(tableId) +
        "\" T36=\"F\"/>";
}

// Changes the first match and leaves later ones alone, so the search text has to be specific
// enough to hit the intended place first.
void ReplaceOnce(std::string& text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

// Collects the messages of one level in the order they were logged. Comparing the whole vector
// also catches messages nobody expected.
std::vector<std::string> LinesOf(const TLogCapture& capture, int level)
{
    std::vector<std::string> lines;
    for (const TLogCapture::Line& line : capture.Lines()) {
        if (line.level == level)
            lines.push_back(line.text);
    }
    return lines;
}

} // namespace

// Owning links to objects the file does not hold go, each list in one pass: one warning
// for each field however many it loses, naming the first and the count, and the links
// that remain keep their order.
TEST(ProjectXml, OwningLinksToMissingObjectsAreDroppedWithOneWarningForEachField)
{
    std::string text = ReadTextFile(GoldenPath("fixture.qmd"));
    // The hall owns the key (moved from the cellar) and the lamp, with three missing items
    // around them; the cellar owns one missing item; Bob's outfit is a missing item.
    ReplaceOnce(text, "<T203>\r\n\t\t\t\t" + OwningEntry(1, kItems), "<T203>\r\n\t\t\t\t" + OwningEntry(12, kItems));
    ReplaceOnce(text, OwningEntry(0, kItems),
        OwningEntry(1, kItems) + OwningEntry(9, kItems) + OwningEntry(10, kItems) + OwningEntry(0, kItems) +
            OwningEntry(11, kItems));
    ReplaceOnce(text, "<T231 T21=\"T\" T13=\"2\"", "<T231 T21=\"T\" T13=\"14\"");
    TTestProject project;
    TLogCapture capture;
    ASSERT_TRUE(ReadProject(project, text));

    EXPECT_EQ(LinesOf(capture, eLogError), std::vector<std::string>());
    // The hall's list reads 1, 9, 10, 0, 11 after the edit: 9 is the first missing item and 9, 10
    // and 11 make the three. A field that loses a single link gets the shorter sentence without
    // field number or count.
    EXPECT_EQ(LinesOf(capture, eLogWarning),
        (std::vector<std::string> {
            "Object 0 of table 0 owns the missing object 9 of table 2 in field 203; 3 such links are dropped",
            "Object 1 of table 0 owns the missing object 12 of table 2; the link is dropped",
            "Object 0 of table 1 owns the missing object 14 of table 2; the link is dropped",
        }));
    TQuistralenObject hall, cellar, bob, key, lamp;
    ASSERT_TRUE(project.GetObjectByName("Hall", kScenes, hall));
    ASSERT_TRUE(project.GetObjectByName("Cellar", kScenes, cellar));
    ASSERT_TRUE(project.GetObjectByName("Bob", kCharacters, bob));
    ASSERT_TRUE(project.GetObjectByName("Key", kItems, key));
    ASSERT_TRUE(project.GetObjectByName("Lamp", kItems, lamp));
    // The links are gone, not only their objects.
    ASSERT_EQ(hall.GetListSize(kSceneItems), 2);
    TQuistralenObjectList items;
    hall.GetLinks(kSceneItems, 0, items);
    ASSERT_EQ(items.size(), 2u);
    // Dropping 9, 10 and 11 from 1, 9, 10, 0, 11 leaves 1, 0: the key, then the lamp.
    EXPECT_EQ(items[0], key);
    EXPECT_EQ(items[1], lamp);
    EXPECT_EQ(key.GetParent(), hall);
    EXPECT_EQ(cellar.GetListSize(kSceneItems), 0);
    EXPECT_TRUE(bob.GetLink(kCharacterOutfit).IsInvalid());
    const std::string written = WriteProject(project);
    for (int missing : {9, 10, 11, 12, 14})
        EXPECT_EQ(written.find(OwningEntry(missing, kItems)), std::string::npos) << missing;
}

// An object a list owns again and again, after its owner took it: the extra links go with
// one error for the field, and the load is refused as for one.
TEST(ProjectXml, AnObjectOwnedManyTimesOverIsReportedOnceForTheField)
{
    std::string text = ReadTextFile(GoldenPath("fixture.qmd"));
    const std::string cellarKey = "<T203>\r\n\t\t\t\t" + OwningEntry(1, kItems);
    // The cellar's list becomes key, lamp, lamp, lamp, while the hall, read before it, already
    // owns the lamp.
    ReplaceOnce(text, cellarKey, cellarKey + OwningEntry(0, kItems) + OwningEntry(0, kItems) + OwningEntry(0, kItems));
    TTestProject project;
    TLogCapture capture;
    // Unlike a link to a missing object, which costs a warning, double ownership refuses the load.
    // The objects stay readable afterwards, which the checks below rely on.
    EXPECT_FALSE(ReadProject(project, text));
    EXPECT_EQ(LinesOf(capture, eLogError),
        (std::vector<std::string> {"Object 0 of table 2 is owned more than once (by object 1 of table 0 in field 203); "
                                   "3 such links are dropped"}));
    TQuistralenObject hall, cellar, lamp;
    ASSERT_TRUE(project.GetObjectByName("Hall", kScenes, hall));
    ASSERT_TRUE(project.GetObjectByName("Cellar", kScenes, cellar));
    ASSERT_TRUE(project.GetObjectByName("Lamp", kItems, lamp));
    EXPECT_EQ(lamp.GetParent(), hall);
    // All three extra entries are gone and the key remains, while the hall keeps the lamp it took
    // first.
    EXPECT_EQ(cellar.GetListSize(kSceneItems), 1);
    EXPECT_EQ(hall.GetListSize(kSceneItems), 1);
}

namespace {

// Records the progress signals of a load. The first value counts the tables done and the second is
// their total, as the expected pairs 1 of 4 up to 4 of 4 show.
struct TProgressSlot : TSignalSlot {
    std::vector<std::pair<int, int>> calls;
    void HandleMessage(const TSignalMessage& message, TSignalReply&) override
    {
        EXPECT_EQ(message.id, 256);
        calls.emplace_back(message.values[0], message.values[1]);
    }
};

} // namespace

TEST(ProjectXml, LoadingReportsProgressAndTimes)
{
    std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    TTestProject project;
    TXMLFileReader reader;
    ASSERT_TRUE(reader.OpenFromString(golden));
    TProgressSlot progress;
    std::vector<int> tables;
    TLoadSaveProgressHandler events = [&](const TLoadSaveProgressEvent& event) {
        // The text arrives with its %s still unfilled; the handler gets the table index beside it.
        EXPECT_EQ(event.text, "ProgressLoad%s");
        tables.push_back(event.tableIndex);
    };
    TLogCapture capture;
    ASSERT_TRUE(project.Load(reader, false, nullptr, false, false, &progress, &events));
    EXPECT_EQ(progress.calls, (std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    // The handler is called once with -1 before the first table, so it sees five events where the
    // slot sees four signals.
    EXPECT_EQ(tables, (std::vector<int>{-1, 0, 1, 2, 3}));
    // The measured times vary from run to run, so the checks stop at the fixed start of each line.
    EXPECT_TRUE(capture.Contains("Serialization finished. Needed time: "));
    EXPECT_TRUE(capture.Contains("SetupParents finished. Needed time: "));
    EXPECT_TRUE(capture.Contains("SortLinks finished. Needed time: "));
}

TEST(ProjectXml, PreloadReadsOnlyTheGameObjectAndPreloadTables)
{
    std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    TTestProject project;
    TXMLFileReader reader;
    ASSERT_TRUE(reader.OpenFromString(golden));
    // The fifth argument asks for the pre-load. Both progress receivers may be null.
    ASSERT_TRUE(project.Load(reader, false, nullptr, false, true, nullptr, nullptr));
    EXPECT_EQ(project.GetGameObject().GetInt(kGameVolume), 70);
    EXPECT_EQ(project.GetTableSize(kScenes), 0);
    EXPECT_EQ(project.GetTableSize(kItems), 3); // the pre-load table
}

TEST(ProjectXml, OlderFilesReadObsoleteFieldsAndNewerFieldsKeepTheirDefaults)
{
    std::string golden = ReadTextFile(GoldenPath("fixture.qmd"));
    std::string old = golden;
    // Old and new attribute are both nine characters long, so the rest of the text keeps its
    // place.
    old.replace(old.find("T17=\"151\""), 9, "T17=\"110\"");
    // Version 110 had field 210 and 213 but not 211.
    size_t hall = old.find("<T202 T12=\"Hall\"");
    size_t attribute = old.find(" T211=\"12\"", hall);
    ASSERT_NE(attribute, std::string::npos);
    // Swaps the newer field for the two older ones in the hall's start tag. The ampersand is
    // escaped here and must come back as a plain character.
    old.replace(attribute, 10, " T210=\"77\" T213=\"old &amp; gone\"");
    TTestProject project;
    int version = 0;
    ASSERT_TRUE(ReadProject(project, old, false, &version));
    EXPECT_EQ(version, 110);
    TQuistralenObject scene;
    ASSERT_TRUE(project.GetObjectByName("Hall", kScenes, scene));
    EXPECT_EQ(scene.GetInt(kSceneOld), 77);
    EXPECT_EQ(scene.GetString(kSceneOldName), "old & gone");
    // The file gives no value for field 211 in this scene, so the default -1 has to show, not the
    // 12 of the golden file.
    EXPECT_EQ(scene.GetInt(kSceneNew), -1);
    // The upgrade would run here; then the schema is current again and nothing of the
    // old fields is written.
    project.BuildSchema(kCurrentVersion, kCurrentVersion);
    project.FreeObsoleteBlocks();
    std::string written = WriteProject(project);
    EXPECT_EQ(written.find("T210"), std::string::npos);
    // The default is written out like any other value once the schema is current.
    EXPECT_NE(written.find(" T211=\"-1\""), std::string::npos);
    // A current file after an older one rebuilds the schema again.
    ASSERT_TRUE(ReadProject(project, golden));
    EXPECT_EQ(WriteProject(project), golden);
}
