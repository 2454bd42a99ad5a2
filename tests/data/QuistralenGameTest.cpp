/*
 * Checks the real game object over its whole life: the defaults of a new game, the table schema,
 * and loading and saving of projects and savegames. Most tests build a game in code, write it to
 * text, edit that text to imitate another version or some damage, and read it into a second game.
 * The project text is usually taken before the running state is set, so that whatever shows up
 * later can be traced to the savegame. Field descriptors, the load/save switch, the random source
 * and the open container files are shared by all games, so tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GameTestUtil.h"
#include "ProjectFixture.h"
#include "data/ComposedFile.h"
#include "data/ComposedFileManager.h"
#include "data/DataGroup.h"
#include "data/FieldRegistry.h"
#include "data/GameFields.h"
#include "data/GameSchema.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/Table.h"
#include "data/TableDescriptor.h"
#include "data/XmlNames.h"
#include "data/XmlTreeCursor.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "support/TempFolder.h"

namespace {

TQuistralenObject Linked(const TQuistralenObject& object, int fieldId)
{
    return object.GetLink(fieldId);
}

// Installs a random source that always answers the same number.
class TFixedRandomForTest : public TRandomSource {
public:
    // The source is registered by address, so this object must outlive every draw made through it.
    // The destructor takes it out again before the address goes stale.
    explicit TFixedRandomForTest(int value) : m_Value(value) { SetRandomSource(this); }
    ~TFixedRandomForTest() override { SetRandomSource(nullptr); }
    int Next() override { return m_Value; }

private:
    int m_Value;
};

// Counts the objects GetLinks returns for a field, where GetListSize asks the object for the
// length of the list.
int CountOf(const TQuistralenObject& object, int fieldId)
{
    TQuistralenObjectList list;
    object.GetLinks(fieldId, 0, list);
    return static_cast<int>(list.size());
}

} // namespace

TEST(QuistralenGame, NewGameHasItsDefaults)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    ASSERT_TRUE(root.IsValid());
    EXPECT_EQ(root.GetPoint(kFieldGameResolution), TPoint(640, 480));
    EXPECT_EQ(root.GetInt(kFieldGameSceneFadeTime), 600);
    EXPECT_EQ(root.GetInt(kFieldGameSceneFadeKind), 3);
    EXPECT_EQ(root.GetInt(kFieldGameScrollSpeed), 300);
    EXPECT_EQ(root.GetInt(kFieldGameCommandResetMode), 2);
    EXPECT_EQ(root.GetInt(kFieldGameVideoCount), 2);
    EXPECT_EQ(root.GetInt(kFieldGameCharacterTextParameter), 2);
    EXPECT_EQ(root.GetInt(kFieldGameActionTextMode), 1);
    EXPECT_TRUE(root.GetBool(kFieldGameKeepSceneCharacters));
    EXPECT_TRUE(root.GetBool(kFieldGameMenuHidesInterfaces));
    EXPECT_EQ(root.GetInt(kFieldGameSpriteCacheSize), 40);
    EXPECT_EQ(root.GetInt(kFieldGameEdgeScrollWidthX), 5);
    EXPECT_EQ(root.GetInt(kFieldGameGraphicsSetting732), 16384);
    EXPECT_EQ(root.GetInt(kFieldGameGraphicsSetting733), 40000);
    // Emptiness is checked first because an empty text would pass the digit check too: the search
    // also finds nothing in it.
    const std::string& random = root.GetString(kFieldGameRandomText);
    ASSERT_FALSE(random.empty());
    EXPECT_EQ(random.find_first_not_of("0123456789"), std::string::npos);

    // One loading screen, one language that is the current one, five interface classes.
    EXPECT_EQ(game.GetTableSize(eTableLoadings), 1);
    EXPECT_EQ(Linked(root, kFieldGameLoading).GetKey().tableId, eTableLoadings);
    EXPECT_EQ(game.GetTableSize(eTableLanguages), 1);
    TQuistralenObjectList languages;
    root.GetLinks(kFieldGameLanguages, 0, languages);
    ASSERT_EQ(languages.size(), 1u);
    // The current language has to be the very object the game's list owns, not a second one like
    // it.
    EXPECT_EQ(Linked(root, kFieldGameCurrentLanguage), languages[0]);
    TQuistralenObjectList classes;
    root.GetLinks(kFieldGameInterfaceClasses, 1, classes);
    std::vector<std::string> names;
    for (const TQuistralenObject& entry : classes)
        names.push_back(entry.GetString(kFieldInterfaceClassName));
    // The names are compared in list order, so moving a class fails the test as surely as dropping
    // one.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "MainInterface", "Inventory", "SecondaryInterface", "OptionsInterface", "Miscellaneous"}));
}

TEST(QuistralenGame, HasTheThirtySixTablesWithTheirNames)
{
    TQuistralenGame game;
    ASSERT_EQ(game.GetTableCount(), kSchemaTableCount);
    // Runs through the schema rows and asks the game for the same facts, so a row that is added or
    // changed without its table is caught here.
    for (int index = 0; index < kSchemaTableCount; ++index) {
        const TSchemaTableInfo& info = *GetSchemaTableInfo(index);
        TTable* table = game.FindTable(index);
        // Has to be fatal, as the pointer is used in the lines that follow.
        ASSERT_NE(table, nullptr) << index;
        EXPECT_EQ(table->GetTableFieldId(), info.elementId);
        EXPECT_EQ(table->GetDescriptor()->GetObjectFieldId(), info.descriptorId);
        EXPECT_EQ(table->GetSavegameLinkField(), info.activeLink);
        EXPECT_EQ(table->IsPreload(), index == eTableLanguages || index == eTableLoadings);
        EXPECT_EQ(game.GetTablePluralName(index, false), info.plural);
        // The plural name must lead back to the same index, which also means no two tables may
        // share one.
        EXPECT_EQ(game.GetTableIndexByPluralName(info.plural, false), index);
    }
    EXPECT_EQ(game.GetPassOrder().front()->GetTableIndex(), eTableLoadings);
    EXPECT_EQ(game.GetTableSingularName(eTableCommentSetEntries, false), "CommentSetEntry");
    EXPECT_EQ(game.FindTable(eTableActiveAnimations)->GetSavegameLinkField(), 626);
    EXPECT_EQ(GetXMLName(741), "T741");
    // A number without an element gives an empty name, not a made-up T742.
    EXPECT_EQ(GetXMLName(742), "");
}

TEST(QuistralenGame, DescriptorsHonourTheDecidedRows)
{
    TQuistralenGame game;
    // The descriptor is shared by all games. BuildSchema on this game changes what the reference
    // shows.
    TTableDescriptor& gameDescriptor = GetGameObjectDescriptor();
    // Models of the game exist in project versions 141 and 142 only.
    EXPECT_EQ(gameDescriptor.FindFieldEntry(kFieldGameModels), nullptr);
    // One version on each side of the window: 140 and 143 must lack the field, 141 and 142 must
    // have it.
    for (int version : {140, 141, 142, 143}) {
        game.BuildSchema(version, TQuistralenGame::kCurrentVersion);
        // Looked up afresh after each build, since the rebuild itself adds or removes the entry.
        const TFieldEntry* entry = gameDescriptor.FindFieldEntry(kFieldGameModels);
        bool present = version == 141 || version == 142;
        ASSERT_EQ(entry != nullptr, present) << version;
        if (entry) {
            // Present but obsolete: such files can be read, while the current layout no longer has
            // the field.
            EXPECT_TRUE(entry->obsolete);
            EXPECT_EQ(entry->GetLinkedTable(), eTableModels);
        }
    }
    // Puts the shared layout back to the current version, which the checks below and the tests
    // after this one expect.
    game.BuildSchema(TQuistralenGame::kCurrentVersion, TQuistralenGame::kCurrentVersion);

    // The old text owner stays readable in savegames; the new one has its window.
    const TFieldEntry* oldOwner = GetGameTableDescriptor(eTableActiveTexts)->FindFieldEntry(kFieldActiveTextOldOwner);
    ASSERT_NE(oldOwner, nullptr);
    EXPECT_EQ(oldOwner->GetSavegameLastVersion(), 125);
    // Both windows name 125, so the old owner field ends where its successor begins and no
    // savegame version falls between them.
    EXPECT_EQ(GetGameTableDescriptor(eTableActiveTexts)
                  ->FindFieldEntry(kFieldActiveTextOwner)
                  ->GetSavegameFirstVersion(),
        125);

    // 557 is both the CommentSetEntries element and a field of CommentSets.
    EXPECT_EQ(game.FindTable(eTableCommentSetEntries)->GetTableFieldId(), 557);
    EXPECT_NE(GetGameTableDescriptor(eTableCommentSets)->FindFieldEntry(kFieldCommentSetEntries), nullptr);

    // The second float of a particle container is the float nearest to 0.6667.
    TQuistralenObject container = game.CreateObject(eTableParticleContainers, game.GetGameObject(),
        kFieldGameParticleContainers);
    EXPECT_EQ(container.GetFloat(kFieldParticleContainerFloat447), 0.6667f);
    // Guards against tidying the default into two thirds: 0.6667 and 0.666666... are different
    // floats, and files would then carry another value.
    EXPECT_NE(container.GetFloat(kFieldParticleContainerFloat447), 2.0f / 3.0f);
    EXPECT_EQ(container.GetFloat(kFieldParticleContainerFloat446), -3.0f);
    EXPECT_EQ(CountOf(container, kFieldParticleContainerParticles), 0);
}

TEST(QuistralenGame, NewGameWritesReadsAndWritesAgainIdentically)
{
    TQuistralenGame game;
    std::string first = WriteGame(game);
    // The space after the tag name matters in such searches. Without it, a search for T33 would
    // also match T330 to T339.
    EXPECT_NE(first.find("<T100 "), std::string::npos);
    EXPECT_NE(first.find(" T17=\"151\""), std::string::npos);

    TQuistralenGame again;
    ASSERT_TRUE(ReadGame(again, first));
    // Identity is checked on the second game's output, so both the reading and the writing of
    // every default take part.
    EXPECT_EQ(WriteGame(again), first);
    // Tables of project files only: Models (windows end before 151) and the
    // savegame-only tables are not written.
    EXPECT_EQ(first.find("<T704"), std::string::npos);
    EXPECT_EQ(first.find("<T534"), std::string::npos);
    EXPECT_EQ(first.find("<T692"), std::string::npos);
    EXPECT_NE(first.find("<T106"), std::string::npos);

    // Written from the game that was read, which covers the change from project to savegame output
    // on a loaded game.
    std::string savegame = WriteGame(again, true);
    EXPECT_NE(savegame.find("<T33 "), std::string::npos);
    EXPECT_EQ(savegame.find("<T106"), std::string::npos); // Buttons
    EXPECT_EQ(savegame.find("<T108"), std::string::npos); // Actions
    EXPECT_NE(savegame.find("<T534"), std::string::npos); // ActiveActions
}

TEST(QuistralenGame, LoadingResetsTheRunningState)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    root.SetBool(kFieldGameShake, true, eChangeAndNotify);
    std::string text = WriteGame(game);
    // Proves that the flag really is in the file. Otherwise the false after loading could come
    // from a field that was never written, and not from the reset.
    ASSERT_NE(text.find("T629=\"T\""), std::string::npos);

    TQuistralenGame loaded;
    TQuistralenObject loadedRoot = loaded.GetGameObject();
    // These are set in the receiving game and not in the file, so the load must also clear what
    // the game held before.
    loadedRoot.SetBool(kFieldGameCutscene, true, eChangeAndNotify);
    loadedRoot.SetBool(kFieldGameInterfacesHidden, true, eChangeAndNotify);
    loadedRoot.SetInt(kFieldGameTextSpeed, 20, eChangeAndNotify);
    ASSERT_TRUE(ReadGame(loaded, text));
    loadedRoot = loaded.GetGameObject();
    EXPECT_FALSE(loadedRoot.GetBool(kFieldGameShake));
    EXPECT_FALSE(loadedRoot.GetBool(kFieldGameCutscene));
    EXPECT_FALSE(loadedRoot.GetBool(kFieldGameInterfacesHidden));
    EXPECT_EQ(loadedRoot.GetInt(kFieldGameTextSpeed), 100);
    EXPECT_EQ(loadedRoot.GetPoint(kFieldGameVideoPosition), TPoint(-1, -1));
    // Scroll borders from the resolution.
    EXPECT_EQ(loadedRoot.GetInt(kFieldGameFollowBorderX), 640 / 6);
    EXPECT_EQ(loadedRoot.GetInt(kFieldGameFollowBorderY), 480 / 16);
}

TEST(QuistralenGame, PreLoadReadsOnlyTheStartUpPart)
{
    TTempFolder folder;
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    root.SetString(kFieldGameDataFolder, "Demo", eChangeAndNotify);
    game.CreateObject(eTableScenes, root, kFieldGameScenes).SetName("Hall");
    // The start character is needed because a game with scenes is refused on loading when it has
    // none.
    root.SetLink(kFieldGameStartCharacter, game.CreateObject(eTableCharacters, root, kFieldGameCharacters), false);
    std::string path = folder / "game.qmd";
    ASSERT_TRUE(game.SaveProjectFile(TFileName(path)));

    TQuistralenGame preloaded;
    TXMLFileReader reader;
    // Reads just the start-up tables and keeps the reader usable, so the caller can go on with
    // LoadProject on it.
    ASSERT_TRUE(preloaded.ReadVersion(TFileName(path), reader));
    EXPECT_EQ(preloaded.GetGameObject().GetString(kFieldGameDataFolder), "Demo");
    EXPECT_EQ(preloaded.GetTableSize(eTableLanguages), 1);
    EXPECT_EQ(preloaded.GetTableSize(eTableLoadings), 1);
    EXPECT_EQ(preloaded.GetTableSize(eTableScenes), 0);
    // A new game starts with five interface classes, so zero shows that the pre-load clears the
    // defaults and does not merely add to them.
    EXPECT_EQ(preloaded.GetTableSize(eTableInterfaceClasses), 0);

    // The same reader then gives the whole project.
    ASSERT_TRUE(preloaded.LoadProject(reader, false));
    EXPECT_EQ(preloaded.GetTableSize(eTableScenes), 1);
    // Five again, not ten: the whole load replaces what the pre-load left.
    EXPECT_EQ(preloaded.GetTableSize(eTableInterfaceClasses), 5);
    EXPECT_EQ(preloaded.GetFilePath().GetFullPath(), path);
}

// The start-up part may read from a file damaged farther on; the whole load refuses it
// with pugixml's reason and keeps nothing of it.
TEST(QuistralenGame, AProjectFileMalformedAnywhereIsRefusedByTheWholeLoad)
{
    TTempFolder folder;
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    root.SetString(kFieldGameDataFolder, "Demo", eChangeAndNotify);
    for (const char* name : {"Hall", "Cellar", "Attic"})
        game.CreateObject(eTableScenes, root, kFieldGameScenes).SetName(name);
    // With scenes present the file needs this to be loadable, so that each refusal below comes
    // from the damage and not from the missing character.
    root.SetLink(kFieldGameStartCharacter, game.CreateObject(eTableCharacters, root, kFieldGameCharacters), false);
    std::string path = folder / "game.qmd";
    ASSERT_TRUE(game.SaveProjectFile(TFileName(path)));
    const std::string text = testschema::ReadTextFile(path);
    const size_t cellar = text.find("\"Cellar\"");
    ASSERT_NE(cellar, std::string::npos);
    // The position just behind the start tag that names the cellar, in the middle of the three
    // scenes. Damage put there has good content before and after it.
    const size_t cellarEnd = text.find('>', cellar) + 1;

    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut short", text.substr(0, text.size() - 40)},
        {"a tag closed by another name", text.substr(0, cellarEnd) + "<a></b>" + text.substr(cellarEnd)},
        {"an unterminated comment", text.substr(0, cellarEnd) + "<!-- " + text.substr(cellarEnd)},
        {"the root closed by another name", text.substr(0, text.rfind("</")) + "</T10>\r\n"},
        {"a last byte that opens a tag", text + "<"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testschema::WriteTextFile(path, c.text);
        // A copy, because the cursor gets a writable pointer while the case table is const.
        std::string bytes = c.text;
        std::string reason;
        TXMLTreeCursor tree;
        // Opening the same bytes directly supplies the expected reason, so the test need not spell
        // out the parser's wording for each kind of damage.
        ASSERT_FALSE(tree.Open(bytes.data(), bytes.size(), true, reason));

        TQuistralenGame loaded;
        TXMLFileReader reader;
        TLogCapture capture;
        // Either step may refuse the file. When the first one does, the second is not tried, and
        // the test accepts both ways.
        EXPECT_FALSE(loaded.ReadVersion(TFileName(path), reader) && loaded.LoadProject(reader, false));
        EXPECT_TRUE(capture.Contains("The project file is not well-formed XML: " + reason)) << reason;
        // One error in total, so the two steps must not both report the same damage.
        EXPECT_EQ(capture.Count(eLogError), 1);
        for (int table = 0; table < kSchemaTableCount; ++table)
            EXPECT_EQ(loaded.GetTableSize(table), 0) << table;
        // The start-up part may already have read this value before the damage was found. It must
        // be gone again, as must the default tables a new game has.
        EXPECT_NE(loaded.GetGameObject().GetString(kFieldGameDataFolder), "Demo");
    }
}

TEST(QuistralenGame, OlderProjectsAreRefusedAndTheSchemaReturnsToThisVersion)
{
    TQuistralenGame game;
    {
        TLogCapture capture;
        // The limit is 99, so 98 is the highest version that has to be refused.
        EXPECT_FALSE(game.UpdateVersion(98, false));
        EXPECT_TRUE(capture.Contains("only games in Version >= 99"));
    }

    // A file that claims version 140 is read with that version's layout (and here
    // fails, lacking the Models table); either way the layout returns to 151.
    std::string text = WriteGame(game);
    TQuistralenGame old;
    {
        TLogCapture capture;
        EXPECT_FALSE(ReadGame(old, WithVersion(text, 140)));
    }
    // Asks the shared descriptor, because a failed load that left the old layout behind would
    // spoil every other game in the process.
    EXPECT_EQ(GetGameObjectDescriptor().GetFileVersion(), TQuistralenGame::kCurrentVersion);
    EXPECT_FALSE(old.GetGameObject().GetDataGroup()->HasObsoleteBlock());

    // A version-151 load does not rebuild the schema.
    int generation = GetFieldRegistryGeneration();
    TQuistralenGame current;
    EXPECT_TRUE(ReadGame(current, text));
    EXPECT_EQ(GetFieldRegistryGeneration(), generation);
}

TEST(QuistralenGame, SavegameIsReadOverTheProject)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject hall = game.CreateObject(eTableScenes, root, kFieldGameScenes);
    hall.SetName("Hall");
    TQuistralenObject bob = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    bob.SetName("Bob");
    root.SetLink(kFieldGameStartCharacter, bob, false);
    // Taken before the running state is set. Position, scene and savegame text can therefore reach
    // the loaded game through the savegame alone.
    std::string project = WriteGame(game);

    root.SetString(kFieldGameSavegameText, "Hall 3.7.2011, 9:05h", eChangeAndNotify);
    root.SetLink(kFieldGameShownScene, hall, false);
    bob.SetPoint(kFieldCharacterPosition, TPoint(120, 300), eChangeAndNotify);
    bob.SetLink(kFieldCharacterScene, hall, false);
    std::string savegame = WriteGame(game, true);

    TQuistralenGame loaded;
    ASSERT_TRUE(ReadGame(loaded, project));
    ASSERT_TRUE(ReadGameSavegame(loaded, savegame));
    TQuistralenObject loadedBob, loadedHall;
    ASSERT_TRUE(loaded.GetObjectByName("Bob", eTableCharacters, loadedBob));
    ASSERT_TRUE(loaded.GetObjectByName("Hall", eTableScenes, loadedHall));
    EXPECT_EQ(loaded.GetGameObject().GetString(kFieldGameSavegameText), "Hall 3.7.2011, 9:05h");
    // Compared with the hall of the loaded game: the savegame's link must resolve to that game's
    // own object.
    EXPECT_EQ(loaded.GetGameObject().GetLink(kFieldGameShownScene), loadedHall);
    EXPECT_EQ(loadedBob.GetPoint(kFieldCharacterPosition), TPoint(120, 300));
    EXPECT_EQ(loadedBob.GetLink(kFieldCharacterScene), loadedHall);

    // The same savegame through a file.
    TTempFolder folder;
    folder.Write("savegame01.xml", savegame);
    TQuistralenGame fromFile;
    ASSERT_TRUE(ReadGame(fromFile, project));
    int version = 0;
    // Here the version comes back through the last argument, and the result must match the load
    // from text above.
    ASSERT_TRUE(fromFile.LoadSavegame(TFileName(folder / "savegame01.xml"), TFileName(folder.Path()), &version));
    EXPECT_EQ(version, TQuistralenGame::kCurrentVersion);
    EXPECT_EQ(fromFile.GetGameObject().GetString(kFieldGameSavegameText), "Hall 3.7.2011, 9:05h");
}

TEST(QuistralenGame, ResetToNewGameForgetsTheLastGame)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    game.CreateObject(eTableScenes, root, kFieldGameScenes);
    // Cutscene flag and resolution get values unlike the defaults, so that the reset has something
    // to undo.
    root.SetBool(kFieldGameCutscene, true, eChangeAndNotify);
    root.SetPoint(kFieldGameResolution, TPoint(1024, 768), eChangeAndNotify);
    ASSERT_TRUE(game.ResetToNewGame());
    root = game.GetGameObject();
    EXPECT_EQ(game.GetTableSize(eTableScenes), 0);
    // One language, not two: the defaults are built anew after the old ones are cleared.
    EXPECT_EQ(game.GetTableSize(eTableLanguages), 1);
    EXPECT_FALSE(root.GetBool(kFieldGameCutscene));
    EXPECT_EQ(root.GetPoint(kFieldGameResolution), TPoint(640, 480));
    EXPECT_TRUE(game.GetFilePath().IsEmpty());
}

TEST(QuistralenGame, LoadFixUpsRunOnEveryLoad)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject bob = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    root.SetLink(kFieldGameStartCharacter, bob, false);
    // A width of 0 cannot give a usable border, which the checks on the follow borders further
    // down rely on.
    root.SetPoint(kFieldGameResolution, TPoint(0, 600), eChangeAndNotify);
    TQuistralenObject hall = game.CreateObject(eTableScenes, root, kFieldGameScenes);
    hall.SetName("Hall");
    TQuistralenObject ways = game.CreateObject(eTableWaySystems, hall, kFieldSceneWaySystems);
    // The active way system supplies the walk-to point for objects that have none, so its single
    // point decides the value expected later.
    hall.SetLink(kFieldSceneActiveWaySystem, ways, false);
    TQuistralenObject point = game.CreateObject(eTablePoints, ways, kFieldWaySystemPoints);
    point.SetPoint(kFieldPointPosition, TPoint(33, 44), eChangeAndNotify);

    TQuistralenObject bare = game.CreateObject(eTableObjects, hall, kFieldSceneObjects);
    bare.SetName("Bare");
    // Here (-1, -1) stands for a walk-to point not set. Loading replaces it with the point at (33,
    // 44), while the other object keeps its (5, 6).
    bare.SetPoint(kFieldObjectWalkTo, TPoint(-1, -1), eChangeAndNotify);
    TQuistralenObject pictured = game.CreateObject(eTableObjects, hall, kFieldSceneObjects);
    pictured.SetName("Pictured");
    pictured.SetPoint(kFieldObjectWalkTo, TPoint(5, 6), eChangeAndNotify);
    TSprite sprite;
    sprite.SetPath(TFileName("pics/door.png"));
    // A new object already owns a picture sprite. This one gets a path; the bare object's stays
    // empty, and loading removes it.
    pictured.GetLink(kFieldObjectPicture).SetSprite(kFieldSpritePicture, sprite, eChangeAndNotify);

    TQuistralenObject random = game.CreateObject(eTableValues, hall, kFieldSceneValues);
    random.SetName("Dice");
    random.SetBool(kFieldValueRandom, true, eChangeAndNotify);
    random.SetInt(kFieldValueMin, 1, eChangeAndNotify);
    random.SetInt(kFieldValueMax, 6, eChangeAndNotify);

    // An animation mirroring another takes its frames and values, keeping its direction.
    TQuistralenObject outfit = bob.GetLink(kFieldCharacterCurrentOutfit);
    TQuistralenObjectList walk;
    outfit.GetLinks(kFieldOutfitWalkAnimations, 1, walk);
    // Entry 2 mirrors entry 3. The indices are used again on the loaded list, so the order has to
    // survive saving.
    TQuistralenObject right = walk[3], left = walk[2];
    TSprite frame;
    frame.SetPath(TFileName("pics/walk.png"));
    right.SetSpriteList(kFieldAnimationFrames, {frame}, eChangeAndNotify);
    right.SetInt(kFieldAnimationPause, 70, eChangeAndNotify);
    // Owned by the mirrored animation. After loading, the mirroring one must link to it without
    // taking it over.
    TQuistralenObject step = game.CreateObject(eTableAnimationFrames, right, kFieldAnimationFrameObjects);
    left.SetLink(kFieldAnimationMirrors, right, false);
    // One mirroring itself keeps its own frame objects.
    TQuistralenObject front = walk[0];
    game.CreateObject(eTableAnimationFrames, front, kFieldAnimationFrameObjects);
    // Copying from itself would first have to clear its own lists, so the load must notice this
    // case, warn and leave the animation alone.
    front.SetLink(kFieldAnimationMirrors, front, false);
    std::string text = WriteGame(game);

    TQuistralenGame loaded;
    TLogCapture capture;
    // Installed just before the load, which draws the value of the dice. From 1 to 6 there are six
    // values, so 3 % 6 is 3 and the result is 4.
    TFixedRandomForTest random4(3); // 1 + 3 % 6
    ASSERT_TRUE(ReadGame(loaded, text));
    EXPECT_TRUE(capture.Contains("mirrors itself"));
    TQuistralenObject loadedBare, loadedPictured, dice;
    ASSERT_TRUE(loaded.GetObjectByName("Bare", eTableObjects, loadedBare));
    ASSERT_TRUE(loaded.GetObjectByName("Pictured", eTableObjects, loadedPictured));
    ASSERT_TRUE(loaded.GetObjectByName("Dice", eTableValues, dice));
    EXPECT_TRUE(loadedBare.GetLink(kFieldObjectPicture).IsInvalid());
    EXPECT_EQ(loadedBare.GetPoint(kFieldObjectWalkTo), TPoint(33, 44));
    EXPECT_TRUE(loadedPictured.GetLink(kFieldObjectPicture).IsValid());
    EXPECT_EQ(loadedPictured.GetPoint(kFieldObjectWalkTo), TPoint(5, 6));
    // Two objects were made, each with a sprite, and one remains: the empty one is deleted from
    // its table, not just unlinked.
    EXPECT_EQ(loaded.GetTableSize(eTableSprites), 1);
    EXPECT_EQ(dice.GetInt(kFieldValueValue), 4);
    // Calculated from the stored size the borders would be 0 / 6 = 0 and 600 / 16 = 37. With a
    // width of 0 the load uses 100 and 30 instead.
    EXPECT_EQ(loaded.GetGameObject().GetInt(kFieldGameFollowBorderX), 100);
    EXPECT_EQ(loaded.GetGameObject().GetInt(kFieldGameFollowBorderY), 30);

    TQuistralenObject loadedOutfit = loaded.GetGameObject().GetLink(kFieldGameStartCharacter).GetLink(
        kFieldCharacterCurrentOutfit);
    TQuistralenObjectList loadedWalk;
    loadedOutfit.GetLinks(kFieldOutfitWalkAnimations, 1, loadedWalk);
    TQuistralenObject mirrored = loadedWalk[2];
    // Direction 180 is the animation's own and stays, while the pause of 70 and the frame come
    // from the animation it mirrors.
    EXPECT_EQ(mirrored.GetInt(kFieldAnimationDirection), 180);
    EXPECT_EQ(mirrored.GetInt(kFieldAnimationPause), 70);
    TSpriteList frames;
    ASSERT_EQ(mirrored.GetSpriteList(kFieldAnimationFrames, frames), 1);
    EXPECT_TRUE(frames[0].IsMirrored());
    TQuistralenObjectList frameObjects;
    mirrored.GetLinks(kFieldAnimationFrameObjects, 0, frameObjects);
    ASSERT_EQ(frameObjects.size(), 1u);
    // The parent is still the mirrored animation, so the frame object is shared by link and not
    // copied.
    EXPECT_EQ(frameObjects[0].GetParent(), loadedWalk[3]);
    EXPECT_EQ(loadedWalk[0].GetListSize(kFieldAnimationFrameObjects), 1);
    // Two in all: the shared frame object and the one owned by the animation that mirrors itself.
    // A copy would make it three.
    EXPECT_EQ(loaded.GetTableSize(eTableAnimationFrames), 2);
    (void)step;
}

TEST(QuistralenGame, AGameWithScenesNeedsAStartCharacter)
{
    TQuistralenGame game;
    game.CreateObject(eTableScenes, game.GetGameObject(), kFieldGameScenes);
    std::string text = WriteGame(game);
    TQuistralenGame loaded;
    {
        TLogCapture capture;
        EXPECT_FALSE(ReadGame(loaded, text));
        EXPECT_TRUE(capture.Contains("The game must have one character activated as first character"));
    }
    // The same text loads when links are left unresolved, because the check for the start
    // character belongs to the resolving stage.
    EXPECT_TRUE(ReadGame(loaded, text, true)); // unresolved: no check
    TQuistralenGame empty;
    // Without scenes no start character is asked for, so a new game can read its own output.
    EXPECT_TRUE(ReadGame(empty, WriteGame(empty)));
}

TEST(QuistralenGame, OlderSavegamesHoldTheFieldsOfTheirVersionAndAreMigrated)
{
    // The fixtures hold exactly the fields of their version's savegames: 46 has the old
    // flag 487 but not the counters 553 to 556 (47 to 99) nor the fields from 100 on,
    // 124 the old text owner 528 but not its successor 684, 150 the video fields 735
    // to 738. Bob is character 0, the hall scene 0.
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject hall = game.CreateObject(eTableScenes, root, kFieldGameScenes);
    TQuistralenObject bob = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    hall.SetName("Hall");
    // The stored savegames refer to their objects by id. If creation order ever gave other ids,
    // these fixtures would address the wrong objects, so the test stops here.
    ASSERT_EQ(hall.GetKey().objectId, 0);
    ASSERT_EQ(bob.GetKey().objectId, 0);
    root.SetLink(kFieldGameStartCharacter, bob, false);
    // Gives the project a text of its own, which separates a savegame that brings the field from
    // one that leaves it alone.
    root.SetString(kFieldGameVideoText1, "project text", eChangeAndNotify);
    std::string project = WriteGame(game);

    // Each flag says whether the migration from that version has to set the field. In version 46
    // all three are set, in 124 just the last one, in 150 none.
    struct TCase {
        const char* file;
        int version;
        bool countersReset; // 553 and 556 set to 100
        bool followSet;     // 561
        bool explicitSet;   // 691
        const char* videoText;
    };
    const TCase cases[] = {
        {"savegame-046.qmd", 46, true, true, true, "project text"},
        {"savegame-124.qmd", 124, false, false, true, "project text"},
        {"savegame-150.qmd", 150, false, false, false, "first text"},
    };
    for (const TCase& entry : cases) {
        SCOPED_TRACE(entry.file);
        TQuistralenGame loaded;
        ASSERT_TRUE(ReadGame(loaded, project));
        int version = -1;
        TLogCapture capture;
        // These files are read from the golden folder, and the second path, which other tests
        // fill, is left empty here.
        ASSERT_TRUE(loaded.LoadSavegame(TFileName(testschema::GoldenPath(entry.file)), TFileName(), &version));
        EXPECT_EQ(version, entry.version);
        EXPECT_FALSE(capture.Contains("Problem reading"));

        TQuistralenObject loadedRoot = loaded.GetGameObject();
        TQuistralenObject loadedBob = loadedRoot.GetLink(kFieldGameStartCharacter);
        TQuistralenObject loadedHall;
        ASSERT_TRUE(loaded.GetObjectByName(hall.GetName(), eTableScenes, loadedHall));
        EXPECT_EQ(loadedRoot.GetString(kFieldGameSavegameText),
            "Saved by version " + std::to_string(entry.version));
        EXPECT_EQ(loadedBob.GetPoint(kFieldCharacterPosition), TPoint(120, 300));
        EXPECT_EQ(loadedBob.GetLink(kFieldCharacterScene), loadedHall);
        // Compares two truths: where no reset is expected, any value other than 100 passes.
        EXPECT_EQ(loadedBob.GetInt(kFieldCharacterOldInt553) == 100, entry.countersReset);
        EXPECT_EQ(loadedRoot.GetInt(kFieldGameOldInt556) == 100, entry.countersReset);
        EXPECT_EQ(loadedRoot.GetBool(kFieldGameFollowCharacter), entry.followSet);

        // The text's owner is read from 528 before 125 and from 684 since.
        TQuistralenObjectList list;
        loaded.GetObjects(eTableActiveTexts, list, false);
        ASSERT_EQ(list.size(), 1u);
        // Whichever field held it in the file, the owner has to arrive in the current one.
        EXPECT_EQ(list[0].GetLink(kFieldActiveTextOwner), loadedBob);
        loaded.GetObjects(eTableActiveAnimations, list, false);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].GetBool(kFieldActiveAnimationExplicit), entry.explicitSet);

        // The video fields come only from version 150.
        EXPECT_EQ(loadedRoot.GetString(kFieldGameVideoText1), entry.videoText);
        bool video = entry.version == 150;
        EXPECT_EQ(loadedRoot.GetString(kFieldGameVideoText2), video ? "second text" : "");
        EXPECT_EQ(loadedRoot.GetLink(kFieldGameVideoObject) == loadedHall, video);
        // Versions before 150 leave the position at (-1, -1), the value a load gives it when the
        // file has none.
        EXPECT_EQ(loadedRoot.GetPoint(kFieldGameVideoPosition), video ? TPoint(12, 34) : TPoint(-1, -1));
    }
}

TEST(QuistralenGame, SavegamesOfThisVersionLeaveOutRetiredFields)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject bob = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    root.SetLink(kFieldGameStartCharacter, bob, false);
    root.SetString(kFieldGameVideoText1, "project text", eChangeAndNotify);
    std::string project = WriteGame(game);
    // Made after the project text was taken, so this active text exists in the savegame alone.
    TQuistralenObject active = game.CreateSaveGameObject(eTableActiveTexts, bob.GetLink(kFieldCharacterNameText));
    active.SetLink(kFieldActiveTextOwner, bob, false);
    std::string savegame = WriteGame(game, true);
    // Attributes are searched with a space in front and elements with one behind, because retired
    // fields of both kinds have to be absent.
    for (const char* retired : {" T737=", " T738=", "<T735 ", "<T736 ", "<T528 ", "<T553 ", " T556=", " T487="})
        EXPECT_EQ(savegame.find(retired), std::string::npos) << retired;
    EXPECT_NE(savegame.find("<T684 "), std::string::npos);
    EXPECT_NE(savegame.find(" T537="), std::string::npos);

    // A video text in a savegame of this version is not read.
    size_t at = savegame.find(" T537=");
    ASSERT_NE(at, std::string::npos);
    // Puts the attribute in front of T537, inside the same start tag, where an older file could
    // carry it.
    savegame.insert(at, " T737=\"saved text\"");
    TQuistralenGame loaded;
    ASSERT_TRUE(ReadGame(loaded, project));
    ASSERT_TRUE(ReadGameSavegame(loaded, savegame));
    EXPECT_EQ(loaded.GetGameObject().GetString(kFieldGameVideoText1), "project text");
    TQuistralenObjectList list;
    loaded.GetObjects(eTableActiveTexts, list, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].GetLink(kFieldActiveTextOwner), loaded.GetGameObject().GetLink(kFieldGameStartCharacter));

    // Without a version it is read as one of this version, and not migrated.
    std::string unversioned = savegame;
    // Ten characters: the space and the nine of the attribute. Without the space the tag would
    // keep a double one.
    unversioned.erase(unversioned.find(" T17=\"151\""), 10);
    TQuistralenGame again;
    ASSERT_TRUE(ReadGame(again, project));
    TLogCapture capture;
    ASSERT_TRUE(ReadGameSavegame(again, unversioned));
    EXPECT_TRUE(capture.Contains("names no data version"));
    again.GetObjects(eTableActiveTexts, list, false);
    ASSERT_EQ(list.size(), 1u);
    // The owner read from the current field has to survive. Treated as an old savegame, the file
    // would be searched for the retired owner field.
    EXPECT_EQ(list[0].GetLink(kFieldActiveTextOwner), again.GetGameObject().GetLink(kFieldGameStartCharacter));
}

TEST(QuistralenGame, SavegamesOfANewerVersionAreReadWithAWarningAsProjectsAre)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject bob = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    root.SetLink(kFieldGameStartCharacter, bob, false);
    const std::string project = WriteGame(game);
    bob.SetPoint(kFieldCharacterPosition, TPoint(120, 300), eChangeAndNotify);
    const std::string savegame = WriteGame(game, true);

    const struct {
        int version;
        bool newer;
    } cases[] = {{151, false}, {152, true}, {999, true}, {2147483647, true}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.version);
        TTempFolder folder;
        folder.Write("savegame01.xml", WithVersion(savegame, entry.version));
        TQuistralenGame loaded;
        ASSERT_TRUE(ReadGame(loaded, project));
        TLogCapture capture;
        int version = -1;
        ASSERT_TRUE(loaded.LoadSavegame(TFileName(folder / "savegame01.xml"), TFileName(folder.Path()), &version));
        EXPECT_EQ(version, entry.version);
        // What this player knows of it is read all the same.
        EXPECT_EQ(loaded.GetGameObject().GetLink(kFieldGameStartCharacter).GetPoint(kFieldCharacterPosition),
            TPoint(120, 300));
        const std::string warning = "The savegame has data version " + std::to_string(entry.version) +
            ", newer than this player's 151; what the player does not know is left out";
        EXPECT_EQ(capture.Contains(warning), entry.newer);
        // Counting the warnings as well shows that nothing else is complained about, in the
        // current version or a newer one.
        EXPECT_EQ(capture.Count(eLogWarning), entry.newer ? 1 : 0);
        EXPECT_EQ(capture.Count(eLogError), 0);
    }
    // A project of a newer version is warned of in the same words.
    TQuistralenGame newer;
    TLogCapture capture;
    ASSERT_TRUE(ReadGame(newer, WithVersion(project, 999)));
    EXPECT_TRUE(capture.Contains(
        "The project has data version 999, newer than this player's 151; what the player does not know is left out"));
}

// A newer savegame is read as a newer project is: by this player's fields, in this
// player's order. An attribute it does not know is passed over; an element it does not
// know stands where one of its own should, and refuses the load with the field it
// expected, leaving the game as it was. Savegames of this version read the same.
TEST(QuistralenGame, NewerSavegamesPassOverUnknownAttributesAndRefuseUnknownElements)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject bob = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    root.SetLink(kFieldGameStartCharacter, bob, false);
    const std::string project = WriteGame(game);
    bob.SetPoint(kFieldCharacterPosition, TPoint(120, 300), eChangeAndNotify);
    const std::string savegame = WriteGame(game, true);
    // The game object's start tag ends its first line but one.
    const size_t gameObject = savegame.find("<T116 ");
    ASSERT_NE(gameObject, std::string::npos);
    // The start tag ends at this bracket, so text inserted here becomes its last attribute.
    const size_t startTagEnd = savegame.find(">\r\n", gameObject);
    ASSERT_NE(startTagEnd, std::string::npos);
    std::string unknownAttribute = savegame;
    unknownAttribute.insert(startTagEnd, " T9999=\"7\"");
    std::string unknownElement = savegame;
    // Three characters, the bracket and the line break, are skipped, so the unknown element stands
    // on its own line as the first child.
    unknownElement.insert(startTagEnd + 3, "\t\t<T9999 T1=\"7\"/>\r\n");
    // The field whose element the unknown one displaces.
    const size_t firstChild = savegame.find("<T", startTagEnd) + 1;
    const std::string expected = savegame.substr(firstChild, savegame.find(' ', firstChild) - firstChild);

    const struct {
        const char* name;
        const std::string& text;
        int version;
        bool loads;
    } cases[] = {
        {"newer, an attribute it does not know", unknownAttribute, 152, true},
        {"newer, an element it does not know", unknownElement, 152, false},
        {"this version, an attribute it does not know", unknownAttribute, 151, true},
        {"this version, an element it does not know", unknownElement, 151, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        folder.Write("savegame01.xml", WithVersion(c.text, c.version));
        TQuistralenGame loaded;
        ASSERT_TRUE(ReadGame(loaded, project));
        // Where the game stands before the load.
        TQuistralenObject hero = loaded.GetGameObject().GetLink(kFieldGameStartCharacter);
        // Differs from both the project's value and the savegame's (120, 300), so the check after
        // the load can tell an untouched game from one that was reset or partly read.
        hero.SetPoint(kFieldCharacterPosition, TPoint(10, 20), eChangeAndNotify);
        TLogCapture capture;
        EXPECT_EQ(loaded.LoadSavegame(TFileName(folder / "savegame01.xml"), TFileName(folder.Path())), c.loads);
        EXPECT_EQ(loaded.GetGameObject().GetLink(kFieldGameStartCharacter).GetPoint(kFieldCharacterPosition),
            c.loads ? TPoint(120, 300) : TPoint(10, 20));
        if (c.loads) {
            EXPECT_EQ(capture.Count(eLogError), 0);
        } else {
            EXPECT_TRUE(capture.Contains("the game object could not be read"));
            // The message names the element that was expected, not the unknown one that was found.
            EXPECT_TRUE(capture.Contains("Problem reading from field " + expected)) << expected;
        }
    }
    // A project of a newer version takes the same attribute and refuses the same element.
    const std::string newerProject = WithVersion(project, 152);
    const size_t projectGame = newerProject.find("<T116 ");
    ASSERT_NE(projectGame, std::string::npos);
    const size_t projectTagEnd = newerProject.find(">\r\n", projectGame);
    ASSERT_NE(projectTagEnd, std::string::npos);
    std::string withAttribute = newerProject;
    withAttribute.insert(projectTagEnd, " T9999=\"7\"");
    TQuistralenGame taken;
    EXPECT_TRUE(ReadGame(taken, withAttribute));
    std::string withElement = newerProject;
    // The project's game element has the same layout, so the same offset of three puts the element
    // first among its children.
    withElement.insert(projectTagEnd + 3, "\t\t<T9999 T1=\"7\"/>\r\n");
    TQuistralenGame refused;
    TLogCapture capture;
    EXPECT_FALSE(ReadGame(refused, withElement));
    EXPECT_TRUE(capture.Contains("the game object could not be read"));
}

TEST(QuistralenGame, SavegameLinksIntoTablesTheirFieldDoesNotLinkAreDropped)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject hall = game.CreateObject(eTableScenes, root, kFieldGameScenes);
    TQuistralenObject key = game.CreateObject(eTableObjects, hall, kFieldSceneObjects);
    TQuistralenObject panel = game.CreateObject(eTableInterfaces, root, kFieldGameInterfaces);
    TQuistralenObject bob = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    root.SetLink(kFieldGameStartCharacter, bob, false);
    TQuistralenObject outfit = bob.GetLink(kFieldCharacterCurrentOutfit);
    ASSERT_TRUE(outfit.IsValid());
    TQuistralenObject wave = game.CreateObject(eTableAnimations, outfit, kFieldOutfitStandAnimations);
    wave.SetName("Wave");
    // Taken while the animation still belongs to its outfit. The wrong links made below go into
    // the savegame alone.
    const std::string project = WriteGame(game);

    // The running state, with a wrong link beside the right ones: an interface among
    // the items, a scene as the current character, a running animation of a scene, a
    // script table owning an animation of the project.
    bob.SetLink(kFieldCharacterItems, key, false);
    // The wrong link stands between two right ones, so the test sees whether removing it disturbs
    // its neighbours.
    bob.SetLink(kFieldCharacterItems, panel, false);
    bob.SetLink(kFieldCharacterItems, key, false);
    root.SetLink(kFieldGameCurrentCharacter, hall, false);
    root.SetLink(kFieldGameShownScene, hall, false);
    TQuistralenObject running = game.CreateSaveGameObject(eTableActiveAnimations, wave);
    running.SetName("Running");
    game.CreateSaveGameObject(eTableActiveAnimations, hall).SetName("Of a scene");
    // One linked into its own table is taken out whole, as before, without a word.
    game.CreateSaveGameObject(eTableActiveAnimations, running).SetName("Of itself");
    TQuistralenObject table = game.CreateSaveGameObject(eTableScriptVariables, TQuistralenObject());
    TQuistralenObject member = game.CreateObject(eTableScriptVariables, table, kFieldScriptVariableMembers);
    // Moves the animation from its outfit to the script table. In the savegame a script list
    // therefore claims an object that the project gives to the outfit.
    wave.SetParent(table, kFieldScriptVariableMembers);
    TTempFolder folder;
    folder.Write("savegame01.xml", WriteGame(game, true));

    TQuistralenGame loaded;
    ASSERT_TRUE(ReadGame(loaded, project));
    TLogCapture capture;
    ASSERT_TRUE(loaded.LoadSavegame(TFileName(folder / "savegame01.xml"), TFileName(folder.Path())));
    TQuistralenObject loadedRoot = loaded.GetGameObject();
    TQuistralenObject loadedBob = loadedRoot.GetLink(kFieldGameStartCharacter);
    TQuistralenObject loadedHall = loadedRoot.GetLink(kFieldGameShownScene);
    // Keys are compared rather than objects, since the two handles belong to different games.
    EXPECT_EQ(loadedHall.GetKey(), hall.GetKey());
    EXPECT_TRUE(loadedRoot.GetLink(kFieldGameCurrentCharacter).IsInvalid());

    TQuistralenObjectList items;
    loadedBob.GetLinks(kFieldCharacterItems, 0, items);
    // Both links to the key stay: a plain list may name an object twice, unlike an owning one.
    // Only the interface between them is gone.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].GetKey(), key.GetKey());
    EXPECT_EQ(items[1].GetKey(), key.GetKey());

    TQuistralenObjectList animations;
    loaded.GetObjects(eTableActiveAnimations, animations, false);
    ASSERT_EQ(animations.size(), 2u);
    EXPECT_EQ(animations[0].GetName(), "Running");
    EXPECT_EQ(animations[0].GetLink(kFieldActiveAnimationAnimation).GetKey(), wave.GetKey());
    EXPECT_EQ(animations[1].GetName(), "Of a scene");
    // The entry itself survives with an empty link, in contrast to the one linked into its own
    // table.
    EXPECT_TRUE(animations[1].GetLink(kFieldActiveAnimationAnimation).IsInvalid());

    // The animation stays its outfit's, and stays when the script tables go.
    TQuistralenObject loadedTable;
    ASSERT_TRUE(loaded.GetObject(table.GetKey(), loadedTable, false));
    TQuistralenObjectList members;
    loadedTable.GetLinks(kFieldScriptVariableMembers, 0, members);
    ASSERT_EQ(members.size(), 1u);
    EXPECT_EQ(members[0].GetKey(), member.GetKey());
    TQuistralenObject loadedWave;
    ASSERT_TRUE(loaded.GetObject(wave.GetKey(), loadedWave, false));
    EXPECT_EQ(loadedWave.GetParent().GetKey(), outfit.GetKey());
    // Emptying the table deletes what its objects own. Had the wrong ownership been taken over,
    // the project's animation would go with it.
    loaded.ClearSavegameTable(eTableScriptVariables);
    EXPECT_TRUE(loaded.GetObject(wave.GetKey(), loadedWave, false));

    // One warning for each field that held a wrong link, naming it.
    EXPECT_EQ(capture.Count(eLogError), 0);
    std::vector<std::string> warnings;
    for (const TLogCapture::Line& line : capture.Lines()) {
        if (line.level == eLogWarning)
            warnings.push_back(line.text);
    }
    // Four in total and one for each of the four fields below, so no field can warn twice and no
    // other message can hide among them.
    ASSERT_EQ(warnings.size(), 4u) << ::testing::PrintToString(warnings);
    for (const char* field : {"in field 663,", "in field 468,", "in field 626,", "in field 698,"}) {
        // The comma after the number belongs to the search, so a longer number that starts with
        // the same digits does not match.
        EXPECT_EQ(std::count_if(warnings.begin(), warnings.end(),
                      [&](const std::string& text) {
                          return text.find(field) != std::string::npos &&
                              text.find("which names no object of that table; the link is dropped") != std::string::npos;
                      }),
            1)
            << field;
    }
}

// A savegame whose script table owns members the savegame does not hold (a damaged or
// edited file) loads without those links: one warning for each list however many it
// loses, and the members it holds stay, in their order.
TEST(QuistralenGame, SavegameListsOwningMissingObjectsLoseThemWithOneWarningEach)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject bob = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    root.SetLink(kFieldGameStartCharacter, bob, false);
    const std::string project = WriteGame(game);
    // Both script tables are made after the project text, so the lists edited below exist in the
    // savegame alone.
    TQuistralenObject table = game.CreateSaveGameObject(eTableScriptVariables, TQuistralenObject());
    TQuistralenObject first = game.CreateObject(eTableScriptVariables, table, kFieldScriptVariableMembers);
    TQuistralenObject second = game.CreateObject(eTableScriptVariables, table, kFieldScriptVariableMembers);
    TQuistralenObject other = game.CreateSaveGameObject(eTableScriptVariables, TQuistralenObject());
    TQuistralenObject only = game.CreateObject(eTableScriptVariables, other, kFieldScriptVariableMembers);
    // Must match the writer's format to the letter, because the real entries are found by
    // searching for this text.
    auto owning = [](int objectId) {
        return "<T15 T21=\"T\" T13=\"" + std::to_string(objectId) + "\" T19=\"" +
            std::to_string(int(eTableScriptVariables)) + "\" T36=\"F\"/>";
    };
    std::string savegame = WriteGame(game, true);
    // The percent sign marks where the real entry stays. The first list becomes first, 900, 901,
    // second, 902, and the other becomes only, 903.
    for (const auto& [member, around] : {
             std::pair {second.GetKey().objectId, owning(900) + owning(901) + "%" + owning(902)},
             std::pair {only.GetKey().objectId, "%" + owning(903)},
         }) {
        const size_t at = savegame.find(owning(member));
        ASSERT_NE(at, std::string::npos);
        std::string edited = around;
        edited.replace(edited.find('%'), 1, owning(member));
        // Replaces the entry with the whole group, which is safe to search for since each member
        // id occurs in one owning entry.
        savegame.replace(at, owning(member).size(), edited);
    }

    TQuistralenGame loaded;
    ASSERT_TRUE(ReadGame(loaded, project));
    TLogCapture capture;
    ASSERT_TRUE(ReadGameSavegame(loaded, savegame));
    std::vector<std::string> warnings;
    for (const TLogCapture::Line& line : capture.Lines()) {
        if (line.level == eLogWarning)
            warnings.push_back(line.text);
    }
    const std::string tables = " of table " + std::to_string(int(eTableScriptVariables));
    // Names 900, the first missing id of its list, and counts 900, 901 and 902. The list that
    // loses one link gets the shorter sentence.
    EXPECT_EQ(warnings,
        (std::vector<std::string> {
            "Object " + std::to_string(table.GetKey().objectId) + tables + " owns the missing object 900" + tables +
                " in field 698; 3 such links are dropped",
            "Object " + std::to_string(other.GetKey().objectId) + tables + " owns the missing object 903" + tables +
                "; the link is dropped",
        }));
    EXPECT_EQ(capture.Count(eLogError), 0);
    for (const auto& [holder, members] : {
             std::pair {table.GetKey(), std::vector<TObjectKey> {first.GetKey(), second.GetKey()}},
             std::pair {other.GetKey(), std::vector<TObjectKey> {only.GetKey()}},
         }) {
        TQuistralenObject loadedHolder;
        ASSERT_TRUE(loaded.GetObject(holder, loadedHolder, false));
        // The links are gone, not only their objects.
        ASSERT_EQ(loadedHolder.GetListSize(kFieldScriptVariableMembers), int(members.size()));
        TQuistralenObjectList list;
        loadedHolder.GetLinks(kFieldScriptVariableMembers, 0, list);
        ASSERT_EQ(list.size(), members.size());
        for (size_t i = 0; i < members.size(); ++i) {
            EXPECT_EQ(list[i].GetKey(), members[i]);
            // Staying in the list is not enough: each member must also still have the holder as
            // its parent.
            EXPECT_EQ(list[i].GetParent().GetKey(), holder);
        }
    }
}

TEST(QuistralenGame, ProjectsAndSavegamesAreReadFromContainerEntries)
{
    TTempFolder folder;
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    root.SetString(kFieldGameDataFolder, "Boxed", eChangeAndNotify);
    // Written before the savegame text is set, so that text can come from the savegame container
    // alone.
    std::string project = WriteGame(game);
    root.SetString(kFieldGameSavegameText, "Boxed save", eChangeAndNotify);
    std::string savegame = WriteGame(game, true);

    const std::string password = "TESTPASS";
    TMemoryBuffer projectBuffer, savegameBuffer;
    projectBuffer.Append(project.data(), static_cast<int>(project.size()));
    savegameBuffer.Append(savegame.data(), static_cast<int>(savegame.size()));
    TComposedFile main;
    main.Create(-1, eComposedMain, true);
    // The project entry is compressed and enciphered, the savegame entry below just enciphered, so
    // both ways of storing are read back.
    ASSERT_TRUE(main.AddBuffer(&projectBuffer, TFileName("project.xml"), nullptr, eEntryCompressed | eEntryEnciphered));
    ASSERT_TRUE(main.Write(TFileName(folder / "game.qul"), password));
    TComposedFile saved;
    saved.Create(-1, eComposedSavegame, true);
    ASSERT_TRUE(saved.AddBuffer(&savegameBuffer, TFileName("qtp_savedata.xml"), nullptr, eEntryEnciphered));
    ASSERT_TRUE(saved.Write(TFileName(folder / "savegame01.dat"), password));

    // The container has to be open in the manager before an entry name can be read like a file
    // name.
    ASSERT_TRUE(TComposedFileManager::OpenMainFile(TFileName(folder / "game.qul"), password));
    TFileName entry = MakeComposedEntryName(TFileName(folder / "game.qul"), eComposedMain, -1, 0);
    TQuistralenGame loaded;
    TXMLFileReader reader;
    ASSERT_TRUE(loaded.ReadVersion(entry, reader));
    EXPECT_EQ(loaded.GetGameObject().GetString(kFieldGameDataFolder), "Boxed");
    ASSERT_TRUE(loaded.LoadProject(reader, false));

    ASSERT_TRUE(TComposedFileManager::OpenGFile(TFileName(folder / "savegame01.dat"), password));
    // Here the entry name is written out by hand. The savegame container opened on the line before
    // must be the one it leads to, while the second path names the main container.
    ASSERT_TRUE(loaded.LoadSavegame(TFileName("qtp_savedata.xml#g#-01#00000#"), TFileName(folder / "game.qul")));
    EXPECT_EQ(loaded.GetGameObject().GetString(kFieldGameSavegameText), "Boxed save");
    // The manager is shared by the whole process, so the open containers are let go before the
    // next test.
    TComposedFileManager::Reset();
}

TEST(QuistralenGame, TheOneLoadSaveSwitchShufflesGameFilesAndReadsThemBack)
{
    TQuistralenGame game;
    std::string plain = WriteGame(game);
    std::string shuffled;
    TQuistralen::SetLoadSaveSwitch(true);
    // Set through one class and seen through the other: both must report the same switch, or the
    // XML and the containers could disagree on the layout.
    EXPECT_TRUE(TComposedFileManager::GetLoadSaveSwitch());
    {
        TQuistralenGame other;
        shuffled = WriteGame(other);
        EXPECT_NE(shuffled, plain);
        // Tables in the fixed order: Loadings, Languages, Fonts...
        EXPECT_LT(shuffled.find("<T351 "), shuffled.find("<T260 "));
        EXPECT_LT(shuffled.find("<T260 "), shuffled.find("<T103 "));
        TQuistralenGame again;
        // Both games in this block read and write with the switch on, so the shuffled text has to
        // come back unchanged.
        ASSERT_TRUE(ReadGame(again, shuffled));
        EXPECT_EQ(WriteGame(again), shuffled);
    }
    // Turned off through the other class this time, which proves the sharing in the opposite
    // direction and restores the plain layout for later tests.
    TComposedFileManager::SetLoadSaveSwitch(false);
    EXPECT_FALSE(TQuistralen::GetLoadSaveSwitch());
    TQuistralenGame back;
    ASSERT_TRUE(ReadGame(back, plain));
    // The plain text written before the switch was touched must still read and write the same, so
    // the shared schema is back in its normal order.
    EXPECT_EQ(WriteGame(back), plain);
}
