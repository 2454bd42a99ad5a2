/*
 * Loads the demo game made by the build in its plain, packed and version-140 forms and expects the
 * same content from each. LoadCleanly turns any logged warning or error into a failure, and
 * ExpectDemoContent then follows links from the game object to characters, scenes, outfits and
 * pictures. The packed form goes through the static TComposedFileManager, which has to be opened
 * before the load and reset afterwards.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/Passwords.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "platform/Log.h"

namespace {

// The build creates this folder's content, so the tests skip themselves when the project file is
// absent.
const std::string kDemoFolder = std::string(QZ_BINARY_DIR) + "/games/demo";

// The demo as the player reads it (with the load-and-save switch on); false on any
// warning or error.
bool LoadCleanly(TQuistralenGame& game, const TFileName& file)
{
    // Set up before the first read, so that messages from ReadVersion count as well.
    TLogCapture capture;
    TXMLFileReader reader;
    // The switch is shared by the whole program. Its old value is put back whether or not the load
    // succeeds, so other tests are not affected.
    bool wasOn = TQuistralen::GetLoadSaveSwitch();
    TQuistralen::SetLoadSaveSwitch(true);
    // ReadVersion comes first and passes its reader on to LoadProject, which is not tried if the
    // version could not be read.
    bool ok = game.ReadVersion(file, reader) && game.LoadProject(reader, false);
    TQuistralen::SetLoadSaveSwitch(wasOn);
    return ok && capture.Count(eLogWarning) == 0 && capture.Count(eLogError) == 0;
}

// modelSettings: the project keeps the outfits' 3D settings (a version-140 copy has none).
void ExpectDemoContent(TQuistralenGame& game, const std::string& picturePrefix, bool modelSettings = true)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject hero = root.GetLink(kFieldGameStartCharacter);
    TQuistralenObject harbour = root.GetLink(kFieldGameStartScene);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(hero.GetName(), "Hero");
    ASSERT_EQ(harbour.GetName(), "Harbour");
    EXPECT_EQ(hero.GetLink(kFieldCharacterStartObject).GetParent(), harbour);
    // rfind with position 0 tests for a prefix. Only the start is compared because a packed
    // picture's name ends in an entry index.
    EXPECT_EQ(harbour.GetSprite(kFieldSceneBackground).GetPath().GetFullPath().rfind(picturePrefix, 0), 0u);
    EXPECT_EQ(game.GetTableSize(eTableFonts), 1);
    EXPECT_EQ(game.GetTableSize(eTableCursors), 2); // the arrow and the pause menu's own
    TQuistralenObjectList walk;
    hero.GetLink(kFieldCharacterCurrentOutfit).GetLinks(kFieldOutfitWalkAnimations, 1, walk);
    // Must stop here on a wrong size, as walk[0] is used next.
    ASSERT_EQ(walk.size(), 4u);
    EXPECT_EQ(walk[0].GetListSize(kFieldAnimationFrames), 2);

    // The model outfit: its file beside the game, its texture a picture of the game.
    TQuistralenObject sailor;
    ASSERT_TRUE(hero.FindLinkByName("Sailor model", kFieldCharacterOutfits, sailor));
    // The sailor outfit itself must exist in either case; only its model file, textures and 3D
    // switches are left out for the old copy.
    if (!modelSettings)
        return;
    EXPECT_EQ(sailor.GetPath(kFieldOutfitModelFile).GetFullPath(), "models/sailor.gltf");
    EXPECT_TRUE(std::filesystem::exists(kDemoFolder + "/models/sailor.gltf"));
    TPathList textures;
    ASSERT_EQ(sailor.GetPathList(kFieldOutfitModelTextures, textures), 1);
    EXPECT_EQ(textures[0].GetFullPath().rfind("pics/sailor_skin.png", 0), 0u);
    for (int field : {kFieldOutfitToon, kFieldOutfitContour, kFieldOutfitShadow})
        EXPECT_TRUE(sailor.GetBool(field)) << field;
    TQuistralenObjectList stand;
    sailor.GetLinks(kFieldOutfitStandAnimations, 1, stand);
    // Guards the access to stand[0] below.
    ASSERT_FALSE(stand.empty());
    EXPECT_EQ(stand[0].GetInt(kFieldAnimationModelFps), 1000);
}

} // namespace

TEST(DemoGame, BothFormsLoadWithoutAWarning)
{
    if (!std::filesystem::exists(kDemoFolder + "/demo.qmd"))
        GTEST_SKIP() << "the demo game is made by the build (demo_game)";
    TQuistralenGame plain;
    ASSERT_TRUE(LoadCleanly(plain, TFileName(kDemoFolder + "/demo.qmd")));
    ExpectDemoContent(plain, "pics/");
    for (const char* name : {"harbour.png", "chest.png", "font.png", "hero_front_1.png"})
        EXPECT_TRUE(std::filesystem::exists(kDemoFolder + "/pics/" + std::string(name))) << name;

    TFileName container(kDemoFolder + "/demo.qul");
    ASSERT_TRUE(TComposedFileManager::OpenMainFile(container, GetMainContainerPassword()));
    // The project is the container's last entry: with 10 entries its index would be 9.
    int last = TComposedFileManager::GetMainFile().GetEntryCount() - 1;
    TQuistralenGame packed;
    EXPECT_TRUE(LoadCleanly(packed, MakeComposedEntryName(container, eComposedMain, -1, last)));
    // The prefix stops before the index, which depends on the order of packing.
    ExpectDemoContent(packed, "pics/harbour.png#v#-01#");
    // The pictures are entries of the same container.
    TFile picture;
    EXPECT_TRUE(TComposedFileManager::Open(
        picture, packed.GetGameObject().GetLink(kFieldGameStartScene).GetSprite(kFieldSceneBackground).GetPath()));
    uint8_t signature[8] = {};
    EXPECT_TRUE(picture.ReadFully(signature, 8));
    // The second byte of a PNG signature is the letter P, so the picture came out decoded and from
    // its beginning.
    EXPECT_EQ(signature[1], 'P');
    // Closes the shared main file, which would otherwise stay open for later tests.
    TComposedFileManager::Reset();
}

// Beyond the content checks, every table of the upgraded game must have as many rows as that of
// the current one. An upgrade step that drops or adds objects shows up there.
TEST(DemoGame, ItsVersion140CopyIsUpgradedToTheSameGame)
{
    if (!std::filesystem::exists(kDemoFolder + "/demo-140.qmd"))
        GTEST_SKIP() << "the demo game is made by the build (demo_game)";
    TQuistralenGame plain, old;
    ASSERT_TRUE(LoadCleanly(plain, TFileName(kDemoFolder + "/demo.qmd")));
    ASSERT_TRUE(LoadCleanly(old, TFileName(kDemoFolder + "/demo-140.qmd")));
    ExpectDemoContent(old, "pics/", false);
    for (int table = 0; table < kSchemaTableCount; ++table)
        EXPECT_EQ(old.GetTableSize(table), plain.GetTableSize(table)) << table;
    // The steps from 141 on gave the outfit's 3D settings their first values.
    TQuistralenObject outfit = old.GetGameObject().GetLink(kFieldGameStartCharacter).GetLink(
        kFieldCharacterCurrentOutfit);
    // The version-140 copy does not hold these settings, so the values can only come from the
    // upgrade.
    EXPECT_EQ(outfit.GetInt(kFieldOutfitAmbientColour), 0x7F7F66);
    EXPECT_EQ(outfit.GetInt(kFieldOutfitModelScale), 100);
    EXPECT_EQ(old.GetGameObject().GetInt(kFieldGameGraphicsSetting733), 40000);
}
