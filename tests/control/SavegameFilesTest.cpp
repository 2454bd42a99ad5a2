/*
 * Exercises savegame naming, listing, writing and reading against real files in a temporary
 * folder. The fixture points the static savegame folder there and installs a recording graphics
 * back end, whose captured screen supplies the snapshot that a list savegame needs; autosaves get
 * by without one. The later tests break saves on purpose, through a fault hook, a file size limit
 * and a kill signal, and then check that the previous finished file is still there and whole.
 * Folder, graphics interface, file manager and fault hook are process-wide, so they are put back
 * after use.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <random>
#include <thread>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

#include "data/ComposedFile.h"
#include "data/ComposedFileManager.h"
#include "data/MemoryBuffer.h"
#include "data/Passwords.h"
#include "data/XmlStringWriter.h"
#include "graphics/GraphicsInterface.h"
#include "graphics/PictureIO.h"
#include "graphics/RecordingGraphics.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "runtime/Savegame.h"
#include "runtime/Scene.h"
#include "SavegameReading.h"
#include "support/TempFolder.h"

namespace {

void Touch(const std::string& path) { std::ofstream(path) << "x"; }

// The savegame folder and the graphics interface outlive a single test, so SetUp remembers the old
// folder name and TearDown restores it. The Savegames folder itself is not created here: tests
// that place files by hand create it first.
class SavegameFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous = TMSavegame::GetFolderName();
        TMSavegame::SetFolder(folder.Path() + "Savegames");
        SetGraphicsInterface(&graphics);
    }
    void TearDown() override
    {
        // The interface points at a member of this fixture, so it is cleared before that member is
        // destroyed.
        SetGraphicsInterface(nullptr);
        TComposedFileManager::Reset();
        TMSavegame::SetFolder(previous);
    }
    std::string Folder() const { return TMSavegame::GetFolderName(); }

    TTempFolder folder;
    std::string previous;
    RecordingGraphics graphics {640, 480};
};

TEST_F(SavegameFilesTest, FileNamesFollowTheKindAndTheSlot)
{
    // The slot is padded to two digits and never cut: 3 gives 03, 100 stays 100. The autosave flag
    // alone picks the bookmark prefix.
    struct Case {
        bool autosave;
        int slot;
        const char* name;
    } cases[] = {
        {false, 3, "/savegame03.dat"},
        {false, 0, "/savegame00.dat"},
        {false, 7, "/savegame07.dat"},
        {false, 100, "/savegame100.dat"},
        {true, 10, "/bookmark10.dat"},
        {true, 7, "/bookmark07.dat"},
        {true, 12, "/bookmark12.dat"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMSavegame(c.autosave, c.slot, 0, 0).GetFileName(), Folder() + c.name) << c.slot;
}

TEST_F(SavegameFilesTest, TheFolderComesFromTheGameFileOrTheUserFolder)
{
    TMSavegame::SetFolderFromGameFile(TFileName("/games/harbour/game.qmd"));
    EXPECT_EQ(TMSavegame::GetFolderName(), "/games/harbour/Savegames");
    TMSavegame::GetFolder("", "MyGame");
    const std::string name = TMSavegame::GetFolderName();
    // Only the end is compared, because the front depends on the user's own folder.
    EXPECT_EQ(name.substr(name.size() - std::string("/MyGame/Savegames").size()), "/MyGame/Savegames");
}

TEST_F(SavegameFilesTest, SlotNumbersAreDigitsOnlyWithinIntRange)
{
    // The number must be plain digits up to the end or the extension. 2147483647 is the largest
    // int and passes, one more is refused rather than wrapped, and signs or blanks, which strtol
    // would accept, are refused too.
    struct Case {
        const char* name;
        bool ok;
        int number;
    } cases[] = {
        {"savegame02.dat", true, 2},
        {"savegame10.dat", true, 10},
        {"savegame5", true, 5},
        {"savegame2147483647.dat", true, INT_MAX},
        {"savegame2147483648.dat", false, 0},
        {"savegame99999999999999999999.dat", false, 0},
        {"savegame-1.dat", false, 0},
        {"savegame+1.dat", false, 0},
        {"savegame 1.dat", false, 0},
        {"savegameX.dat", false, 0},
        {"savegame.dat", false, 0},
        {"savegame3x.dat", false, 0},
        {"bookmark01.dat", false, 0},
        {".savegame05.dat.Ab12cd", false, 0},
    };
    for (const Case& c : cases) {
        int number = -7;
        EXPECT_EQ(ParseSavegameSlotNumber(c.name, number), c.ok) << c.name;
        // The number is checked only for accepted names; the test makes no demand on its value
        // after a refusal.
        if (c.ok) {
            EXPECT_EQ(number, c.number) << c.name;
        }
    }
}

TEST_F(SavegameFilesTest, TheListHoldsTheListSavegamesOfTheFolderInOrder)
{
    // Starts with a leftover entry to prove that the list is emptied even when the folder doesn't
    // exist.
    std::vector<int> numbers {99};
    EXPECT_FALSE(ListSavegameSlots(numbers)) << "no folder";
    EXPECT_TRUE(numbers.empty());
    EXPECT_FALSE(AnySavegameExists());

    std::filesystem::create_directories(Folder());
    EXPECT_FALSE(ListSavegameSlots(numbers)) << "empty folder";
    EXPECT_FALSE(AnySavegameExists());

    // Created out of order, and one without an extension, so the result must be sorted by value:
    // as text, savegame10 would come before savegame5. Five of the nine names are no list
    // savegames and must drop out.
    for (const char* name : {"savegame10.dat", "savegame02.dat", "savegameX.dat", "bookmark01.dat", "savegame-4.dat",
             "savegame99999999999.dat", "savegame2147483647.dat", ".savegame07.dat.AbC123", "savegame5"})
        Touch(Folder() + "/" + name);
    EXPECT_TRUE(ListSavegameSlots(numbers));
    EXPECT_EQ(numbers, (std::vector<int> {2, 5, 10, INT_MAX}));
    EXPECT_TRUE(AnySavegameExists());
}

TEST_F(SavegameFilesTest, OnlyBookmarksMeanNoListSavegame)
{
    std::filesystem::create_directories(Folder());
    Touch(Folder() + "/bookmark01.dat");
    std::vector<int> numbers;
    EXPECT_FALSE(ListSavegameSlots(numbers));
    EXPECT_FALSE(AnySavegameExists());
}

TEST_F(SavegameFilesTest, TheDisplayTextEndsInTheDateAndTime)
{
    struct Case {
        int day, month, year, hour, minute;
        const char* text;
    } cases[] = {
        {3, 7, 2011, 9, 5, " 3.7.2011, 9:05h"},
        {3, 7, 2011, 14, 30, " 3.7.2011, 14:30h"},
        {3, 7, 2011, 14, 3, " 3.7.2011, 14:03h"},
        {31, 12, 1999, 0, 0, " 31.12.1999, 0:00h"},
    };
    for (const Case& c : cases) {
        std::tm t {};
        // A tm counts months from 0 and years from 1900, so 3.7.2011 is stored as month 6 and year
        // 111.
        t.tm_mday = c.day;
        t.tm_mon = c.month - 1;
        t.tm_year = c.year - 1900;
        t.tm_hour = c.hour;
        t.tm_min = c.minute;
        // A default object contributes no text of its own, so the result begins with the blank
        // before the date. Minutes are padded to two digits, while hours, days and months are not.
        EXPECT_EQ(MakeSavegameText(TQuistralenObject(), &t), c.text);
    }
    EXPECT_EQ(MakeSavegameText(TQuistralenObject(), nullptr), "");
}

TEST_F(SavegameFilesTest, AnAreaIsHitInsideItsRectangleWhileShown)
{
    // The rectangle is left, top, width, height. Its right and bottom edges lie outside: 10 + 100
    // = 110 misses and 109 hits, 20 + 50 = 70 misses and 69 hits.
    TMSavegameArea area(TRect(10, 20, 100, 50));
    struct Case {
        TPoint point;
        bool hit;
    } cases[] = {
        {{10, 20}, true}, {{109, 69}, true}, {{110, 20}, false}, {{10, 70}, false}, {{9, 20}, false}, {{10, 19}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(area.HitTest(c.point), c.hit) << c.point.x << "," << c.point.y;
    area.SetShown(false);
    EXPECT_FALSE(area.HitTest(TPoint(50, 40)));
}

TEST_F(SavegameFilesTest, AnAutosaveHoldsTheStateAloneAndIsNeverListed)
{
    TTextWriter writer("<T33 version=\"151\"/>");
    TMSavegame slot(true, 5, 0, 0);
    ASSERT_TRUE(slot.Save(writer));
    EXPECT_TRUE(TFileName(Folder() + "/bookmark05.dat").FileExists());
    TComposedFile container;
    ASSERT_TRUE(container.Open(TFileName(slot.GetFileName()), GetSavegamePassword(), -1));
    // One entry means the state only; a list savegame has a second one for its snapshot.
    EXPECT_EQ(container.GetEntryCount(), 1);
    std::vector<int> numbers;
    EXPECT_FALSE(ListSavegameSlots(numbers));
    EXPECT_TRUE(slot.Exists());
    EXPECT_TRUE(slot.Delete());
    EXPECT_FALSE(slot.Exists());
    // Deleting reports whether a file was removed, so the second call fails.
    EXPECT_FALSE(slot.Delete());
}

// Where others could write, anyone could replace a player's savegames: the folder
// (and each missing parent) is the user's alone, as is each savegame, whatever the umask.
TEST_F(SavegameFilesTest, TheSavegameFolderAndItsFilesArePrivate)
{
    TMSavegame::SetFolder(folder.Path() + "Studio/Game/Savegames");
    TTextWriter writer("<T33 version=\"151\"/>");
    TMSavegame slot(true, 5, 0, 0);
    // With a umask of 0 the system strips no permission bits, so the modes seen below are exactly
    // those the save asked for. The old mask returns before the assertion, which may leave the
    // test early.
    mode_t old = umask(0);
    bool saved = slot.Save(writer);
    umask(old);
    ASSERT_TRUE(saved);
    auto modeOf = [](const std::string& path) {
        struct stat st {};
        // A path that can't be examined gives -1, which matches no expected mode.
        return stat(path.c_str(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    for (const char* made : {"Studio", "Studio/Game", "Studio/Game/Savegames"})
        EXPECT_EQ(modeOf(folder / made), 0700) << made;
    EXPECT_EQ(modeOf(slot.GetFileName()), 0600);
}

TEST_F(SavegameFilesTest, AListSavegameWithoutAScreenshotWritesNothing)
{
    TTextWriter writer("<T33/>");
    TMSavegame slot(false, 2, 8, 8);
    // No screen has been captured in this test, so the save has no snapshot to store and must fail
    // before a file appears.
    EXPECT_FALSE(slot.Save(writer));
    EXPECT_FALSE(slot.Exists());
}

// The snapshot keeps red at the top left whatever layout the back end captured in.
TEST_F(SavegameFilesTest, TheSnapshotKeepsItsColoursAndRows)
{
    for (bool rgb : {true, false}) {
        for (bool bottomUp : {false, true}) {
            SCOPED_TRACE(std::string(rgb ? "rgb" : "bgr") + (bottomUp ? " bottom-up" : " top-down"));
            TScreenImage image;
            image.width = image.height = 8;
            image.bytesPerPixel = 3;
            image.rgbOrder = rgb;
            image.bottomUp = bottomUp;
            image.pixels.assign(8 * 8 * 3, 0);
            for (int y = 0; y < 8; ++y) {
                // Bottom-up images store the last row first: picture row 0 lands in stored row 7,
                // at byte 7 * 8 * 3 = 168.
                int stored = bottomUp ? 7 - y : y;
                for (int x = 0; x < 8; ++x) {
                    uint8_t* p = &image.pixels[size_t(stored * 8 + x) * 3];
                    // top half red, bottom half green
                    if (y < 4)
                        p[rgb ? 0 : 2] = 255;
                    else
                        p[1] = 255;
                }
            }
            graphics.captureImage = image;
            // The capture has to come before the save, which takes its snapshot from it.
            graphics.CaptureScreen(true);

            TTextWriter writer("<T33/>");
            TMSavegame slot(false, 3, 8, 8);
            ASSERT_TRUE(slot.Save(writer));
            ASSERT_TRUE(TComposedFileManager::OpenGFile(TFileName(slot.GetFileName()), GetSavegamePassword()));
            TPictureIO picture;
            picture.SetPath(TFileName("qtp_savepic3.png#g#-01#00001#"));
            ASSERT_TRUE(picture.Load(picture.GetPath(), ePictureLoadDecodeOnly));
            ASSERT_EQ(picture.GetPixelWidth(), 8);
            uint8_t r, g, b, a;
            picture.ReadPixel(picture.GetRow(0), r, g, b, a);
            EXPECT_EQ(int(r), 255);
            EXPECT_EQ(int(g), 0);
            EXPECT_EQ(int(b), 0);
            picture.ReadPixel(picture.GetRow(7), r, g, b, a);
            EXPECT_EQ(int(r), 0);
            EXPECT_EQ(int(g), 255);
            // The next round writes slot 3 again, so the manager must let go of this round's file
            // first.
            TComposedFileManager::Reset();
        }
    }
}

TEST_F(SavegameFilesTest, StaleReplacementFilesAreRemovedAndFinishedOnesKept)
{
    std::filesystem::create_directories(Folder());
    for (const char* name : {".savegame03.dat.Ab12cd", ".bookmark05.dat.Zz99Yy", "savegame03.dat", "notes.txt"})
        Touch(Folder() + "/" + name);
    RemoveStaleSavegameFiles();
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Folder()))
        left.push_back(entry.path().filename().string());
    // A directory iterator gives no fixed order, so the names are sorted before comparing.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string> {"notes.txt", "savegame03.dat"}));
}

} // namespace

namespace {

// Reads in binary so that files can be compared byte for byte. A file that can't be opened gives
// an empty string.
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Fails the n-th time the file layer asks about the chosen step.
TFileFault g_FailStep = eFileFaultWrite;
int g_FailAt = 0;
int g_Asked = 0;
// Other steps are not counted, because the && stops before the increment. With write and 2, the
// first write question passes, the second fails and the third passes again, so one save sees a
// single fault.
bool FailNth(TFileFault fault)
{
    return fault == g_FailStep && ++g_Asked == g_FailAt;
}

TEST_F(SavegameFilesTest, AFailedWriteSyncOrRenameKeepsTheOldSavegame)
{
    TMSavegame slot(true, 4, 0, 0);
    TTextWriter first("<T33 version=\"151\">first</T33>");
    ASSERT_TRUE(slot.Save(first));
    const std::string old = ReadAll(slot.GetFileName());
    struct Case {
        TFileFault step;
        int at;
    } cases[] = {{eFileFaultWrite, 1}, {eFileFaultWrite, 2}, {eFileFaultWrite, 3}, {eFileFaultSync, 1},
        {eFileFaultRename, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "step " << int(c.step) << " at " << c.at);
        g_FailStep = c.step;
        g_FailAt = c.at;
        // The count must restart for each case, or the n-th question would already have passed.
        g_Asked = 0;
        SetFileFaultHook(FailNth);
        TTextWriter second("<T33 version=\"151\">second, a longer state than the first</T33>");
        EXPECT_FALSE(slot.Save(second));
        SetFileFaultHook(nullptr);
        // Without this check, a save that never got as far as the n-th step would leave the fault
        // untested.
        EXPECT_GE(g_Asked, c.at) << "the step was reached";
        EXPECT_EQ(ReadAll(slot.GetFileName()), old);
        // The old savegame is the one file expected; a leftover temporary file would make it two.
        int files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(Folder()))
            ++files;
        EXPECT_EQ(files, 1) << "no replacement file is left";
    }
}

// The child's writes beyond the limit fail instead of killing it.
TEST_F(SavegameFilesTest, AFullDiskReportsTheFailureAndKeepsTheOldSavegame)
{
    TMSavegame slot(true, 8, 0, 0);
    TTextWriter small("<T33 version=\"151\"/>");
    ASSERT_TRUE(slot.Save(small));
    const std::string old = ReadAll(slot.GetFileName());
    const std::string logPath = folder.Path() + "child.log";
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only this save's lines: the size limit holds for the log too.
        OpenLogFile(logPath);
        TruncateLogFile();
        // By default this signal ends the process. Ignored, the write past the limit returns EFBIG
        // instead, the reason looked for in the log below.
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit {4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The state carries 65,536 filler characters against a limit of 4,096 bytes per file.
        TTextWriter big("<T33 version=\"151\">" + std::string(64 * 1024, 'x') + "</T33>", "");
        const bool saved = slot.Save(big);
        CloseLogFile();
        // The exit code is inverted: 0 means the save failed as expected. _exit skips destructors
        // and teardown, which would otherwise remove the temporary folder the parent still uses.
        _exit(saved ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Tells a normal exit from death by a signal, for which the exit status would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported a failure";
    EXPECT_EQ(ReadAll(slot.GetFileName()), old);
    // The log names the state's entry and gives the system's reason.
    const std::string logged = ReadAll(logPath);
    EXPECT_NE(logged.find("Failed to paste data for 'qtp_savedata8.xml' into composed file '" + slot.GetFileName() +
                  "'. " + std::strerror(EFBIG) + "."),
        std::string::npos)
        << logged;
}

} // namespace

namespace {

// The generation a state text names ("gen N"); -1 when there is none.
long GenerationOf(const std::string& xml)
{
    size_t at = xml.find("gen ");
    // Skips the four characters of "gen "; strtol then stops at the first non-digit, so "gen 12
    // yyy" gives 12.
    return at == std::string::npos ? -1 : std::strtol(xml.c_str() + at + 4, nullptr, 10);
}

// A save syncs twice and takes tens of milliseconds: the kills land within a quarter
// second. A child saves list slot 1 over and over and reports each finished generation; it is
// killed at seeded moments. The slot's file is always whole and at least as new as the
// last reported save, and only finished files are listed.
TEST_F(SavegameFilesTest, AKilledSaveLeavesTheLastFinishedSavegame)
{
    TScreenImage image;
    image.width = image.height = 16;
    image.pixels.assign(16 * 16 * 3, 90);
    graphics.captureImage = image;
    graphics.CaptureScreen(true);
    // The fixed seed repeats the same delays in every run, though the point a save has reached by
    // then still varies.
    std::mt19937 random(20261216);
    long reported = -1;
    long generation = 0;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE(round);
        int report[2];
        ASSERT_EQ(pipe(report), 0);
        const long first = generation;
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(report[0]);
            for (long g = first;; ++g) {
                TTextWriter writer("<T33 T17=\"151\">gen " + std::to_string(g) + " " + std::string(20000, 'y') + "</T33>");
                TMSavegame slot(false, 1, 16, 16);
                // A generation is reported only after its save returned. A kill between the two
                // leaves a file newer than the last report, which is why the parent checks for at
                // least that generation, not for equality.
                if (slot.Save(writer) && write(report[1], &g, sizeof g) != sizeof g)
                    _exit(2);
            }
        }
        // The parent must close its copy of the write end, or the read loop below would wait
        // forever instead of seeing the end of the data.
        close(report[1]);
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 250000));
        kill(child, SIGKILL);
        int status = 0;
        // Once the child is reaped it can no longer write to the file or the pipe, so both can be
        // examined at rest.
        waitpid(child, &status, 0);
        long g = 0;
        while (read(report[0], &g, sizeof g) == sizeof g)
            reported = g;
        close(report[0]);
        // The next child goes on after the last report: 41 reported means it starts at 42. If
        // nothing was reported, the number stays where it was.
        generation = std::max(generation, reported + 1);

        std::vector<int> numbers;
        // Before the first report the file may or may not exist, but nothing other than slot 1 may
        // be listed.
        if (reported < 0) {
            ListSavegameSlots(numbers);
            EXPECT_TRUE(numbers.empty() || numbers == std::vector<int> {1});
            continue;
        }
        EXPECT_TRUE(ListSavegameSlots(numbers));
        EXPECT_EQ(numbers, std::vector<int> {1});
        TReadSavegame read = ReadByHand(Folder() + "/savegame01.dat");
        ASSERT_EQ(read.error, "");
        ASSERT_EQ(read.entries.size(), 2u);
        EXPECT_GE(GenerationOf(read.entries[0]), reported);
        // The closing tag shows that the state was not cut short.
        EXPECT_EQ(read.entries[0].substr(read.entries[0].size() - 6), "</T33>");
        // A PNG file starts with one non-text byte, so the letters are compared from index 1.
        EXPECT_EQ(read.entries[1].compare(1, 3, "PNG"), 0);
    }
    EXPECT_GT(reported, 10) << "the child finished saves between the kills";
}

} // namespace

namespace {

// Showing a list slot reads its text from the savegame without touching the game's
// random numbers.
TEST_F(SavegameFilesTest, ShowingASlotReadsItsTextAndLeavesTheRandomSourceAlone)
{
    TQuistralenGame game;
    TQuistralenObject root = game.GetGameObject();
    root.SetString(kFieldGameSavegameText, "Harbour 3.7.2011, 9:05h", eChangeQuietlyIfDifferent);
    TXMLStringWriter writer;
    ASSERT_TRUE(game.SaveAsSavegame(writer));
    TMSavegame autosave(true, 2, 0, 0);
    ASSERT_TRUE(autosave.Save(writer));
    // An autosave can be written without a screenshot; renaming it turns it into list slot 2,
    // holding the text but no snapshot.
    ASSERT_EQ(std::rename(autosave.GetFileName().c_str(), (Folder() + "/savegame02.dat").c_str()), 0);

    TQuistralenObject menu = game.CreateObject(eTableScenes, root, kFieldGameScenes);
    menu.SetBool(kFieldSceneIsMenu, true, eChangeQuietlyIfDifferent);
    TQuistralenObject font = game.CreateObject(eTableFonts, root, kFieldGameFonts);
    menu.SetLink(kFieldSceneFont, font, false);
    THScene view;
    view.SetSceneObject(menu);

    // The same seed is set twice, with the slot shown in between only the first time. Had showing
    // it drawn a number or reseeded the source, the two first draws would differ.
    SeedGameRandom(77);
    TMSavegame slot(false, 2, 8, 8);
    slot.SetShown(true);
    const int drawn = GameRandom();
    SeedGameRandom(77);
    EXPECT_EQ(GameRandom(), drawn);
    EXPECT_EQ(slot.GetText(), "Harbour 3.7.2011, 9:05h");
    EXPECT_TRUE(slot.IsShown());
    TMSavegame bookmark(true, 2, 0, 0);
    bookmark.SetShown(true);
    EXPECT_FALSE(bookmark.IsShown()) << "autosaves are never shown";
}

} // namespace
