#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "FilesTestUtil.h"
#include "data/ComposedFileManager.h"
#include "data/FileHelpers.h"
#include "data/Passwords.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"

namespace {

const std::string kPassword = "GAMEPASS";

TBytes Content(const TMemoryBuffer& buffer)
{
    return TBytes(buffer.Data(), buffer.Data() + buffer.GetLength());
}

// A game folder: the main container with a picture and the project last, two kind-s
// containers, one kind-c container, the kind-o container and a plain file.
class ComposedFileManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TComposedFileManager::Reset();
        m_Picture = PatternBytes(3000, 1, true);
        m_Project = TBytes{'<', 'p', 'r', 'o', 'j', 'e', 'c', 't', '/', '>'};
        WriteBytes(m_Dir / "door.png", m_Picture);
        WriteBytes(m_Dir / "project.qmd", m_Project);
        TComposedFile main;
        main.Create(-1, eComposedMain, true);
        ASSERT_TRUE(main.AddFile(m_Dir / "door.png", &m_PictureName, eEntryCompressed | eEntryEnciphered, false));
        ASSERT_TRUE(main.AddFile(m_Dir / "project.qmd", nullptr, eEntryCompressed | eEntryEnciphered, false));
        ASSERT_TRUE(main.Write(m_Dir / "game", kPassword));

        for (int number = 0; number < 2; ++number)
            WriteContainer(eComposedKindS, number, "step" + std::to_string(number) + ".ogg");
        WriteContainer(eComposedKindC, -1, "c.txt");
        WriteContainer(eComposedKindO, -1, "o.txt");
        std::filesystem::create_directories(m_Dir / "Music");
        WriteBytes(m_Dir / "Music/Theme.OGG", {'O', 'g', 'g', 'S'});
    }
    void TearDown() override { TComposedFileManager::Reset(); }

    void WriteContainer(int kind, int number, const std::string& file)
    {
        WriteBytes(m_Dir / file, TBytes(file.begin(), file.end()));
        TComposedFile container;
        container.Create(number, kind, true);
        ASSERT_TRUE(container.AddFile(m_Dir / file, nullptr, eEntryEnciphered, false));
        ASSERT_TRUE(container.Write(m_Dir / "data", kPassword));
    }

    void OpenGame(int sCount = 2)
    {
        ASSERT_TRUE(TComposedFileManager::OpenMainFile(m_Dir / "game.qul", kPassword));
        TComposedFileManager::Init(kPassword, {1, m_Dir / "data.qo"}, {sCount, m_Dir / "data.qs"},
            {1, m_Dir / "data.qc"}, {0, m_Dir / "data.qi"}, {2, m_Dir / "videos"});
    }

    TBytes ReadThroughManager(const std::string& name)
    {
        TFile file;
        EXPECT_TRUE(TComposedFileManager::Open(file, name)) << name;
        TMemoryBuffer buffer;
        EXPECT_TRUE(file.ReadAllDecoded(buffer)) << name;
        return Content(buffer);
    }

    TTempFolder m_Dir;
    TBytes m_Picture;
    TBytes m_Project;
    TFileName m_PictureName;
};

} // namespace

TEST_F(ComposedFileManagerTest, FindsEveryGameFileByItsName)
{
    OpenGame();
    EXPECT_TRUE(TComposedFileManager::IsActive());
    TComposedFile& main = TComposedFileManager::GetMainFile();
    ASSERT_EQ(main.GetEntryCount(), 2);

    // The project is the main container's last entry.
    std::string project = Format("%s#v#-01#%05d#", (m_Dir / "game.qul").c_str(), main.GetEntryCount() - 1);
    EXPECT_EQ(ReadThroughManager(project), m_Project);
    EXPECT_EQ(ReadThroughManager(m_PictureName.GetFullPath()), m_Picture);
    EXPECT_EQ(ReadThroughManager("sounds/step0.ogg#s#000#00000#"), TBytes({'s', 't', 'e', 'p', '0', '.', 'o', 'g', 'g'}));
    EXPECT_EQ(ReadThroughManager("sounds/step1.ogg#s#001#00000#"), TBytes({'s', 't', 'e', 'p', '1', '.', 'o', 'g', 'g'}));
    EXPECT_EQ(ReadThroughManager("c.txt#c#-01#00000#"), TBytes({'c', '.', 't', 'x', 't'}));
    EXPECT_EQ(ReadThroughManager("o.txt#o#-01#00000#"), TBytes({'o', '.', 't', 'x', 't'}));
    // Plain names open plain files, found without regard to case.
    EXPECT_EQ(ReadThroughManager(m_Dir / "music/theme.ogg"), TBytes({'O', 'g', 'g', 'S'}));

    TFile file;
    ASSERT_TRUE(TComposedFileManager::Open(file, m_PictureName));
    EXPECT_EQ(file.GetFileName(), m_PictureName);
    EXPECT_TRUE(file.IsCompressed());
    EXPECT_EQ(file.GetUncompressedSize(), int(m_Picture.size()));

    // Names that point nowhere.
    for (const char* missing : {"x.png#v#-01#00002#", "x.png#s#002#00000#", "x.png#s#-01#00000#",
             "x.png#i#-01#00000#", "x.png#m#001#00000#", "x.png#g#-01#00000#"})
        EXPECT_FALSE(TComposedFileManager::Open(file, missing)) << missing;
    EXPECT_FALSE(TComposedFileManager::Open(file, m_Dir / "missing.png"));
}

TEST_F(ComposedFileManagerTest, EntriesAreReadFromSeveralThreadsAtOnce)
{
    // The picture preloaders open entries while the main thread reads others.
    OpenGame();
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 25; ++round) {
                TFile file;
                TMemoryBuffer buffer;
                if (!TComposedFileManager::Open(file, m_PictureName) || !file.ReadAllDecoded(buffer)
                    || Content(buffer) != m_Picture)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST_F(ComposedFileManagerTest, TheOnlyContainerOfAKindAnswersToNumberMinusOne)
{
    WriteContainer(eComposedKindS, -1, "only.ogg");
    OpenGame(1);
    TComposedEntryName name;
    name.kind = eComposedKindS;
    name.number = -1;
    TComposedFile* only = TComposedFileManager::GetFile(name);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->GetPath().GetFullPath(), m_Dir / "data.qs");
    name.number = 0;
    EXPECT_EQ(TComposedFileManager::GetFile(name), only);
    name.number = 1;
    EXPECT_EQ(TComposedFileManager::GetFile(name), nullptr);

    TComposedFileManager::Reset();
    OpenGame(2);
    name.number = -1;
    EXPECT_EQ(TComposedFileManager::GetFile(name), nullptr);
    name.number = 1;
    ASSERT_NE(TComposedFileManager::GetFile(name), nullptr);
    EXPECT_EQ(TComposedFileManager::GetFile(name)->GetPath().GetFullPath(), m_Dir / "data.qs001");
    name.kind = eComposedVideo;
    EXPECT_EQ(TComposedFileManager::GetFile(name), nullptr);

    TComposedFileManager::Free();
    name.kind = eComposedKindS;
    EXPECT_EQ(TComposedFileManager::GetFile(name), nullptr);
}

TEST_F(ComposedFileManagerTest, ContainerCountsFromTheGameAreCapped)
{
    ASSERT_TRUE(TComposedFileManager::OpenMainFile(m_Dir / "game.qul", kPassword));
    TLogCapture log;
    TComposedFileManager::Init(kPassword, {-5, m_Dir / "data.qo"}, {1000, m_Dir / "data.qs"},
        {2147483647, m_Dir / "data.qc"}, {-1, m_Dir / "data.qi"}, {0, m_Dir / "videos"});
    EXPECT_TRUE(log.Contains("The game names 1000 containers of kind 's'"));
    EXPECT_TRUE(log.Contains("The game names 2147483647 containers of kind 'c'"));
    TFile file;
    EXPECT_FALSE(TComposedFileManager::Open(file, "o.txt#o#-01#00000#"));
    EXPECT_FALSE(TComposedFileManager::Open(file, "x#s#000#00000#"));
    TFileName video;
    EXPECT_FALSE(TComposedFileManager::GetVideoFileName("intro.avi#m#000#00000#", video));
}

TEST_F(ComposedFileManagerTest, InactiveWithoutAMainContainer)
{
    TLogCapture log;
    EXPECT_FALSE(TComposedFileManager::OpenMainFile(m_Dir / "project.qmd", kPassword));
    EXPECT_FALSE(TComposedFileManager::IsActive());
    TComposedFileManager::Init(kPassword, {1, m_Dir / "data.qo"}, {2, m_Dir / "data.qs"}, {}, {}, {});
    TFile file;
    EXPECT_FALSE(TComposedFileManager::Open(file, "o.txt#o#-01#00000#"));
    EXPECT_TRUE(TComposedFileManager::IsComposedFile(m_Dir / "data.qo"));
    EXPECT_FALSE(TComposedFileManager::IsComposedFile(m_Dir / "door.png"));
    EXPECT_FALSE(TComposedFileManager::IsComposedFile(m_Dir / "missing"));
}

TEST_F(ComposedFileManagerTest, LoadsEntriesAndPlainFilesIntoMemoryAsStored)
{
    OpenGame();
    TMemoryBuffer buffer;
    ASSERT_TRUE(TComposedFileManager::LoadToMemory(buffer, "c.txt#c#-01#00000#"));
    TBytes stored = {'c', '.', 't', 'x', 't'};
    XorWithPasswordKey(stored.data(), stored.size(), kPassword);
    EXPECT_EQ(Content(buffer), stored);
    ASSERT_TRUE(TComposedFileManager::LoadToMemory(buffer, m_Dir / "MUSIC/theme.ogg"));
    EXPECT_EQ(Content(buffer), TBytes({'O', 'g', 'g', 'S'}));

    TLogCapture log;
    EXPECT_FALSE(TComposedFileManager::LoadToMemory(buffer, m_Dir / "missing.ogg"));
    EXPECT_TRUE(log.Contains("Could not open file '" + m_Dir / "missing.ogg" + "'"));
    EXPECT_FALSE(TComposedFileManager::LoadToMemory(buffer, "x.ogg#i#-01#00000#"));
}

TEST_F(ComposedFileManagerTest, RelativePlainNamesAreTakenFromTheGameFolder)
{
    // The tests run in another folder, which holds no "Music" folder.
    TFile file;
    TMemoryBuffer buffer;
    EXPECT_FALSE(TComposedFileManager::Open(file, "Music/Theme.OGG"));

    TComposedFileManager::SetGameFolder(m_Dir.Path());
    for (const char* name : {"Music/Theme.OGG", "music/theme.ogg", "./Music/../Music/Theme.OGG"}) {
        EXPECT_EQ(ReadThroughManager(name), TBytes({'O', 'g', 'g', 'S'})) << name;
        ASSERT_TRUE(TComposedFileManager::LoadToMemory(buffer, name)) << name;
        EXPECT_EQ(Content(buffer), TBytes({'O', 'g', 'g', 'S'})) << name;
    }
    // The file keeps the name it was asked for.
    ASSERT_TRUE(TComposedFileManager::Open(file, "music/theme.ogg"));
    EXPECT_EQ(file.GetFileName().GetFullPath(), "music/theme.ogg");
    // Absolute names and virtual entry names are taken as they stand.
    EXPECT_EQ(TComposedFileManager::ResolveGamePath(m_Dir / "door.png").GetFullPath(), m_Dir / "door.png");
    EXPECT_EQ(TComposedFileManager::ResolveGamePath(TFileName("/elsewhere/x.png")).GetFullPath(), "/elsewhere/x.png");
    OpenGame();
    EXPECT_EQ(ReadThroughManager("c.txt#c#-01#00000#"), TBytes({'c', '.', 't', 'x', 't'}));

    TLogCapture log;
    EXPECT_FALSE(TComposedFileManager::LoadToMemory(buffer, "Music/missing.ogg"));
    EXPECT_TRUE(log.Contains("Could not open file '" + m_Dir / "Music/missing.ogg" + "'"));

    // A new game starts from the working folder again.
    TComposedFileManager::Reset();
    EXPECT_FALSE(TComposedFileManager::Open(file, "Music/Theme.OGG"));
}

TEST_F(ComposedFileManagerTest, VideoFilesAreFoundAndScrambledByNumber)
{
    OpenGame();
    TBytes video = PatternBytes(1000, 7);
    WriteBytes(m_Dir / "videos.qv003", video);
    TFileName name;
    ASSERT_TRUE(TComposedFileManager::GetVideoFileName("intro.avi#m#003#00000#", name));
    EXPECT_EQ(name.GetFullPath(), m_Dir / "videos.qv003");
    EXPECT_FALSE(TComposedFileManager::GetVideoFileName("intro.avi#m#-01#00000#", name));
    EXPECT_FALSE(TComposedFileManager::GetVideoFileName("intro.avi#s#003#00000#", name));
    TFile file;
    EXPECT_FALSE(TComposedFileManager::Open(file, "intro.avi#m#003#00000#")) << "videos are no containers";

    const std::string& key = GetVideoKey();
    ASSERT_TRUE(TComposedFileManager::ScrambleVideoHeader("intro.avi#m#003#00000#", name, key));
    TBytes scrambled = ReadBytes(name.GetFullPath());
    EXPECT_NE(scrambled, video);
    EXPECT_EQ(TBytes(scrambled.begin() + 300, scrambled.end()), TBytes(video.begin() + 300, video.end()));
    ASSERT_TRUE(TComposedFileManager::RescrambleVideoHeader("intro.avi#m#003#00000#", key));
    EXPECT_EQ(ReadBytes(name.GetFullPath()), video);
    EXPECT_FALSE(TComposedFileManager::ScrambleVideoHeader("intro.avi#m#004#00000#", name, key));
}

TEST_F(ComposedFileManagerTest, ExtractsAnEntryToATemporaryFile)
{
    OpenGame();
    TFileName out;
    ASSERT_TRUE(TComposedFileManager::ExtractToTemporaryFile("o.txt#o#-01#00000#", "eqv.vid", out));
    EXPECT_EQ(out.GetFullName(), "eqv.vid");
    TBytes stored = {'o', '.', 't', 'x', 't'};
    XorWithPasswordKey(stored.data(), stored.size(), kPassword);
    EXPECT_EQ(ReadBytes(out.GetFullPath()), stored);
    EXPECT_FALSE(TComposedFileManager::ExtractToTemporaryFile("o.txt", "eqv.vid", out));
    EXPECT_FALSE(TComposedFileManager::ExtractToTemporaryFile("o.txt#i#-01#00000#", "eqv.vid", out));
    RemoveTemporaryFiles();
}

TEST_F(ComposedFileManagerTest, SavegamesAreReadThroughTheKindGContainer)
{
    // As a savegame is written: the state enciphered, the snapshot plain.
    TMemoryBuffer state;
    state << "<savegame/>";
    WriteBytes(m_Dir / "qtp_savepic1.png", m_Picture);
    TComposedFile writer;
    writer.Create(-1, eComposedSavegame, true);
    ASSERT_TRUE(writer.AddBuffer(&state, "qtp_savedata.xml", nullptr, eEntryEnciphered));
    TFileName pictureName;
    ASSERT_TRUE(writer.AddFile(m_Dir / "qtp_savepic1.png", &pictureName, 0, true));
    ASSERT_TRUE(writer.Write(m_Dir / "savegame01.dat", GetSavegamePassword()));

    ASSERT_TRUE(TComposedFileManager::OpenGFile(m_Dir / "savegame01.dat", GetSavegamePassword()));
    EXPECT_EQ(ReadThroughManager("qtp_savedata01.xml#g#-01#00000#"),
        TBytes({'<', 's', 'a', 'v', 'e', 'g', 'a', 'm', 'e', '/', '>'}));
    EXPECT_EQ(ReadThroughManager(pictureName.GetFullPath()), m_Picture);
    TLogCapture log;
    EXPECT_FALSE(TComposedFileManager::OpenGFile(m_Dir / "savegame01.dat", ""));
    EXPECT_FALSE(log.Contains(GetSavegamePassword())) << "passwords are never logged";
}


TEST_F(ComposedFileManagerTest, TellsWhetherAGameFileExists)
{
    OpenGame();
    struct TCase {
        std::string name;
        bool exists;
    };
    const TCase cases[] = {
        {"sounds/step1.ogg#s#001#00000#", true},
        {"o.txt#o#-01#00000#", true},
        {"x.png#s#001#00001#", false},
        {"x.png#s#002#00000#", false},
        {"x.png#i#-01#00000#", false},
        {m_Dir / "music/theme.ogg", true},
        {m_Dir / "Music", false}, // a folder is no file
        {m_Dir / "missing.ogg", false},
        {"", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TComposedFileManager::Exists(c.name), c.exists) << c.name;
}
