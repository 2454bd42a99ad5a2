#include <gtest/gtest.h>

#include <fstream>
#include <memory>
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
#include "runtime/RunningActions.h"
#include "runtime/Savegame.h"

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
    std::string Path(const std::string& name) const { return TMSavegame::GetFolderName() + "/" + name; }

    std::unique_ptr<THGameControl> control;
    TFakeScene* scene = nullptr;
};

TEST_F(GameSavegamesTest, SavegameExistsAnswersEachKindOfSlot)
{
    struct Case {
        int slot;
        bool before, after;
    } cases[] = {{-1, false, false}, {-2, false, false}, {-3, false, true}, {-4, false, false}, {5, false, true},
        {6, false, false}};
    for (const Case& c : cases)
        EXPECT_EQ(control->SavegameExists(c.slot), c.before) << c.slot;
    control->SaveGame(5);
    std::ofstream(Path("savegame02.dat")) << "x";
    for (const Case& c : cases)
        EXPECT_EQ(control->SavegameExists(c.slot), c.after) << c.slot;
    control->DeleteSavegame(5);
    EXPECT_FALSE(control->SavegameExists(5));
    EXPECT_TRUE(TFileName(Path("savegame02.dat")).FileExists());
}

TEST_F(GameSavegamesTest, ASaveFromAMenuReturnsToTheSceneBelowAtItsScroll)
{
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

TEST_F(GameSavegamesTest, ASavegameThatDoesNotReadLeavesTheGameAsItWas)
{
    // Something in the savegame tables: a running action.
    StartAction(Find(eTableActions, "Menu"));
    control->SaveGame(1);
    TComposedFile good;
    ASSERT_TRUE(good.Open(TFileName(Path("bookmark01.dat")), GetSavegamePassword(), -1));
    TMemoryBuffer state;
    ASSERT_TRUE(good.LoadEntry(state, TFileName("qtp_savedata.xml#g#-01#00000#"), 0));
    std::string xml(reinterpret_cast<const char*>(state.GetData()), size_t(state.GetLength()));

    struct Case {
        const char* title;
        std::string content; // empty: not a container at all
    } cases[] = {
        {"not a container", ""},
        {"not XML", "this is no savegame"},
        {"the wrong root", "<T1 version=\"151\"></T1>"},
        {"cut in half", xml.substr(0, xml.size() / 2)},
    };
    const std::string before = Dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const std::string path = Path("bookmark06.dat");
        if (c.content.empty()) {
            std::ofstream(path) << "QUL3 and then nothing of use";
        } else {
            TMemoryBuffer buffer;
            buffer << c.content;
            TComposedFile container;
            container.Create(-1, eComposedSavegame, true);
            ASSERT_TRUE(container.AddBuffer(&buffer, TFileName("state.xml"), nullptr, 2));
            ASSERT_TRUE(container.Write(TFileName(path), GetSavegamePassword()));
        }
        log.clear();
        control->LoadGameSlot(6);
        EXPECT_EQ(Dump(), before);
        EXPECT_FALSE(LogHas("show scene Hall"));
    }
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
    TMSavegame slot(false, 3, 32, 24);
    ASSERT_TRUE(slot.Save(writer));
    ASSERT_EQ(slot.GetFileName(), Path("savegame03.dat"));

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
    ASSERT_GE(png.size(), 24u);
    EXPECT_EQ(png.compare(1, 3, "PNG"), 0);
    EXPECT_EQ(BigEndian32(png, 16), 32u);
    EXPECT_EQ(BigEndian32(png, 20), 24u);
}

} // namespace
