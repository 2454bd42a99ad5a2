/*
 * Checks reading, decoding, writing and replacing files through TFile, and the version ranges of
 * TQmdFile. The round trips start from PatternBytes, store the bytes under a set of entry flags
 * with CopyFile or WriteBuffer, and read them back through OpenWindow and ReadAllDecoded. The
 * reader has to be told the flags and the uncompressed size after the open and before decoding.
 * Expected bytes are computed from the source or read from disk with plain streams, so TFile is
 * not checked against itself alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>

#include "FilesTestUtil.h"
#include "data/File.h"
#include "data/QmdFile.h"
#include "platform/Log.h"

namespace {

// Turns the buffer into a vector so that one comparison covers both length and bytes.
TBytes Content(const TMemoryBuffer& buffer)
{
    return TBytes(buffer.Data(), buffer.Data() + buffer.GetLength());
}

// Copies `source` into a fresh output file with the flags and returns what was stored.
TBytes CopyThrough(const TTempFolder& dir, const std::string& source, int flags, const std::string& password,
    int* storedSize = nullptr, bool* ok = nullptr)
{
    TFile out;
    EXPECT_TRUE(out.OpenWrite(dir / "out.bin"));
    // Stays -1 if CopyFile never sets it, which no real size can equal.
    int stored = -1;
    bool copied = out.CopyFile(source, password, flags, stored);
    // The file is closed before it is read back, so that no written byte is still pending. Close
    // is expected to succeed even after a refused copy; callers learn of the refusal through `ok`.
    EXPECT_TRUE(out.Close());
    if (storedSize)
        *storedSize = stored;
    if (ok)
        *ok = copied;
    return ReadBytes(dir / "out.bin");
}

} // namespace

TEST(File, WindowKeepsReadsAndSeeksInside)
{
    TTempFolder dir;
    TBytes data = PatternBytes(2000);
    WriteBytes(dir / "data.bin", data);

    TFile file;
    // The window covers file bytes 1000 to 1099. Seek and GetPosition count from the window's
    // start while Tell counts from the file's start, so 16 bytes read give Tell 1016.
    ASSERT_TRUE(file.OpenWindow(dir / "data.bin", "pw", 1000, 100));
    EXPECT_EQ(file.GetSize(), 100);
    EXPECT_EQ(file.GetPassword(), "pw");
    uint8_t bytes[16];
    ASSERT_EQ(file.Read(bytes, 16), 16);
    EXPECT_EQ(0, std::memcmp(bytes, data.data() + 1000, 16));
    EXPECT_EQ(file.Tell(), 1016);

    ASSERT_TRUE(file.Seek(95));
    // From position 95 only five bytes are left in the window; the read stops there although the
    // file goes on to byte 2000.
    EXPECT_EQ(file.Read(bytes, 10), 5);
    EXPECT_EQ(0, std::memcmp(bytes, data.data() + 1095, 5));

    // Origin 2 counts from the window's end, which is also where IsEof turns true, not at the end
    // of the file.
    ASSERT_TRUE(file.Seek(0, 2));
    EXPECT_EQ(file.GetPosition(), 100);
    EXPECT_TRUE(file.IsEof());
    EXPECT_EQ(file.Read(bytes, 1), 0);

    // Origin 1 counts from the current position: 100 - 10 = 90 in the window, 1090 in the file.
    ASSERT_TRUE(file.Seek(-10, 1));
    EXPECT_EQ(file.Tell(), 1090);
    // A refused seek must not move the position, or the word read next would come from elsewhere.
    EXPECT_FALSE(file.Seek(-1, 0));
    EXPECT_EQ(file.Tell(), 1090);
    uint32_t word = 0;
    ASSERT_TRUE(file.ReadU32BE(word));
    EXPECT_EQ(word, uint32_t(data[1090]) << 24 | uint32_t(data[1091]) << 16 | uint32_t(data[1092]) << 8 | data[1093]);

    // Windows reaching outside the file are not opened.
    EXPECT_FALSE(file.OpenWindow(dir / "data.bin", "", 1990, 11));
    EXPECT_FALSE(file.OpenWindow(dir / "data.bin", "", -1, 10));
    // 1990 + 10 = 2000 ends exactly at the end of the file, so this is the last window of that
    // start that fits.
    EXPECT_TRUE(file.OpenWindow(dir / "data.bin", "", 1990, 10));
}

TEST(File, OpensPlainFilesWithoutRegardToCase)
{
    TTempFolder dir;
    std::filesystem::create_directories(dir / "Pictures");
    WriteBytes(dir / "Pictures/Door.PNG", {1, 2, 3});
    TFile file;
    // Folder and file name both differ in case from the disk; GetPath then gives the spelling
    // found on disk, not the one asked for.
    ASSERT_TRUE(file.OpenRead(dir / "pictures/door.png"));
    EXPECT_EQ(file.GetSize(), 3);
    EXPECT_EQ(file.GetPath().GetFullPath(), dir / "Pictures/Door.PNG");
    EXPECT_EQ(file.GetFlags(), 0);
    EXPECT_FALSE(file.OpenRead(dir / "pictures/window.png"));
    EXPECT_FALSE(file.OpenRead(dir.Path())) << "folders are not files";
    EXPECT_FALSE(file.OpenRead(TFileName()));
}

// A game may name a FIFO or a folder where a file should be: the open neither waits nor
// succeeds, and the reason stays for the message, also when the name was found only
// without regard to letter case. The next good open has no reason left over.
TEST(File, OnlyRegularFilesAreReadAndTheReasonIsKept)
{
    TTempFolder dir;
    // Nothing opens the other end of the FIFO, so an open that waits for a writer would hang the
    // test instead of failing it.
    ASSERT_EQ(mkfifo((dir / "Music.OGG").c_str(), 0600), 0);
    std::filesystem::create_directories(dir / "pictures.png");
    WriteBytes(dir / "data.bin", PatternBytes(100));
    struct TCase {
        std::string name;
        std::string found;
        const char* failure;
    } cases[] = {
        {dir / "Music.OGG", dir / "Music.OGG", "is not a regular file (it is a FIFO)"},
        {dir / "music.ogg", dir / "Music.OGG", "is not a regular file (it is a FIFO)"},
        {dir / "pictures.png", dir / "pictures.png", "is a folder"},
        {dir / "missing.wav", dir / "missing.wav", "does not exist"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case keeps a reason from an earlier case out of the check.
        TFile file;
        EXPECT_FALSE(file.OpenRead(c.name));
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(file.GetOpenFailure(), c.failure);
        EXPECT_EQ(file.GetPath().GetFullPath(), c.found);
        EXPECT_FALSE(file.IsTooLarge());
        // Even an empty window needs a regular file, so it gives the same reason as OpenRead.
        EXPECT_FALSE(file.OpenWindow(c.name, "", 0, 0));
        EXPECT_EQ(file.GetOpenFailure(), c.failure);
        ASSERT_TRUE(file.OpenRead(dir / "data.bin"));
        EXPECT_EQ(file.GetOpenFailure(), "");
    }
    TFile file;
    EXPECT_FALSE(file.OpenWindow(dir / "data.bin", "", 90, 11));
    // 90 + 11 = 101 is the end the window asks for, and the file has 100 bytes.
    EXPECT_EQ(file.GetOpenFailure(), "ends before byte 101");
}

// Sizes and positions are ints: a file of 2 GiB is not read whole, but a window at its
// start still is, so that a reader can tell what the file is.
TEST(File, AFileOf2GiBOpensOnlyAsAWindow)
{
    TTempFolder dir;
    // 2147483648, one more than an int can hold. The cast comes before the shift because shifting
    // an int that far would not fit.
    const int64_t size = int64_t(1) << 31;
    if (!WriteSparseFile(dir / "big.qul", size, {'Q', 'U', 'L', '3'}))
        GTEST_SKIP() << "no sparse file of 2 GiB can be made in " << dir.Path();
    TFile file;
    EXPECT_FALSE(file.OpenRead(dir / "big.qul"));
    EXPECT_TRUE(file.IsTooLarge());
    EXPECT_EQ(file.GetOpenFailure(), "is 2 GiB or larger");
    ASSERT_TRUE(file.OpenWindow(dir / "big.qul", "", 0, 8));
    // The mark for an oversized file belongs to the last open and is cleared by one that succeeds.
    EXPECT_FALSE(file.IsTooLarge());
    uint8_t start[8];
    ASSERT_TRUE(file.ReadFully(start, 8));
    // memcmp compares all eight bytes, while a string comparison would stop at the first of the
    // zeros that follow the head.
    EXPECT_EQ(0, std::memcmp(start, "QUL3\0\0\0\0", 8));
    // The last bytes an int position reaches are read too.
    ASSERT_TRUE(file.OpenWindow(dir / "big.qul", "", INT32_MAX - 4, 4));
    // The window starts at 2147483643, so its four bytes end at 2147483647, the largest int.
    EXPECT_TRUE(file.ReadFully(start, 4));
    EXPECT_EQ(file.Tell(), INT32_MAX);

    WriteSparseFile(dir / "below.bin", size - 1);
    ASSERT_TRUE(file.OpenRead(dir / "below.bin"));
    // One byte less than 2 GiB is the largest size an int holds, and such a file still opens
    // whole.
    EXPECT_EQ(file.GetSize(), INT32_MAX);
}

TEST(File, ReadAllTakesWholeFilesInPiecesAndUpToALimit)
{
    TTempFolder dir;
    // One and a half pieces and 7 bytes, so the reading needs a full piece and then a partial one.
    TBytes data = PatternBytes(3 * TFile::kPieceSize / 2 + 7);
    WriteBytes(dir / "big.bin", data);
    TFile file;
    ASSERT_TRUE(file.OpenRead(dir / "big.bin"));
    TMemoryBuffer buffer;
    // Old content must be replaced by ReadAll, not added to.
    buffer << "stale";
    EXPECT_EQ(file.ReadAll(buffer), int(data.size()));
    EXPECT_EQ(Content(buffer), data);
    EXPECT_TRUE(file.IsEof());

    ASSERT_TRUE(file.OpenWindow(dir / "big.bin", "", 10, 1000));
    // The limit ends the reading at window position 100, and the position stays there for the next
    // call.
    EXPECT_EQ(file.ReadAll(buffer, 100), 100);
    EXPECT_EQ(Content(buffer), TBytes(data.begin() + 10, data.begin() + 110));
    // A limit past the window reads what the window holds.
    TMemoryBuffer fresh;
    // 1000 - 100 = 900 bytes are left in the window.
    EXPECT_EQ(file.ReadAll(fresh, 1 << 30), 900);
    // Memory is reserved for what is left to read, not for the limit, which here would be 1 GiB.
    EXPECT_LE(fresh.GetCapacity(), 1000);
}

// A reader that stops at the first NUL byte learns where it is from the reading itself,
// in whichever piece it lies; bytes changed after the reading vouch for nothing.
TEST(File, ReadAllTellsHowManyBytesHoldNoNul)
{
    TTempFolder dir;
    const size_t size = 3 * TFile::kPieceSize / 2 + 7;
    struct TCase {
        const char* label;
        std::vector<size_t> nuls;
        size_t nulFree;
    };
    const TCase cases[] = {
        {"none", {}, size},
        {"the first byte", {0}, 0},
        {"the first piece's last byte", {TFile::kPieceSize - 1}, TFile::kPieceSize - 1},
        {"the second piece's first byte", {TFile::kPieceSize}, TFile::kPieceSize},
        {"the last byte", {size - 1}, size - 1},
        {"the first of two in different pieces", {TFile::kPieceSize + 9, 20}, 20},
    };
    for (const TCase& c : cases) {
        TBytes data = PatternBytes(size);
        // Setting the lowest bit rules out zero bytes, so the only NULs are those the case puts
        // in.
        for (uint8_t& byte : data)
            byte |= 1;
        for (size_t at : c.nuls)
            data[at] = 0;
        WriteBytes(dir / "nul.bin", data);
        TFile file;
        ASSERT_TRUE(file.OpenRead(dir / "nul.bin")) << c.label;
        TMemoryBuffer buffer;
        size_t nulFree = 12345;
        ASSERT_TRUE(file.ReadAllDecoded(buffer, &nulFree)) << c.label;
        EXPECT_EQ(Content(buffer), data) << c.label;
        EXPECT_EQ(nulFree, c.nulFree) << c.label;
    }

    TBytes data = PatternBytes(2000);
    for (uint8_t& byte : data)
        byte |= 1;
    WriteBytes(dir / "plain.bin", data);
    // These entries are changed in memory after they are read, so the count falls back to 0,
    // meaning nothing is known. The data holds no NUL at all, which shows that 0 is not a position
    // found.
    for (int flags : {int(eEntryEnciphered), int(eEntryHeaderEnciphered), int(eEntryCompressed)}) {
        TBytes stored = CopyThrough(dir, dir / "plain.bin", flags, "SECRET");
        TFile file;
        ASSERT_TRUE(file.OpenWindow(dir / "out.bin", "SECRET", 0, int(stored.size())));
        file.SetFlags(flags);
        file.SetUncompressedSize(int(data.size()));
        TMemoryBuffer buffer;
        // Starts away from 0, so the expected 0 must have been written by the call.
        size_t nulFree = 12345;
        ASSERT_TRUE(file.ReadAllDecoded(buffer, &nulFree)) << flags;
        EXPECT_EQ(Content(buffer), data) << flags;
        EXPECT_EQ(nulFree, 0u) << flags;
    }
}

TEST(File, WriteBufferAndCopyFileStoreEveryFlagCombination)
{
    TTempFolder dir;
    const std::string password = "SECRET";
    // The repeated letters give zlib something to shrink, and the length beyond one piece makes
    // the encoding carry on across a piece border.
    TBytes data = PatternBytes(TFile::kPieceSize + 1234, 5, true);
    WriteBytes(dir / "source.dat", data);

    // 0 to 7 runs through every combination of the three low flag bits.
    for (int flags = 0; flags < 8; ++flags) {
        SCOPED_TRACE(flags);
        int stored = -1;
        TBytes copied = CopyThrough(dir, dir / "source.dat", flags, password, &stored);
        // The reported size is that of the bytes in the output file, which compression makes
        // differ from the source's length.
        EXPECT_EQ(stored, int(copied.size()));

        TMemoryBuffer fromBuffer;
        fromBuffer.Append(data.data(), int(data.size()));
        TFile out;
        ASSERT_TRUE(out.OpenWrite(dir / "buffer.bin"));
        int bufferStored = -1;
        ASSERT_TRUE(out.WriteBuffer(fromBuffer, password, flags, bufferStored));
        ASSERT_TRUE(out.Close());
        EXPECT_EQ(ReadBytes(dir / "buffer.bin"), copied) << "file and buffer entries are stored alike";
        EXPECT_EQ(bufferStored, stored);

        // What readers undo, in the order they undo it.
        TFile in;
        ASSERT_TRUE(in.OpenWindow(dir / "out.bin", password, 0, int(copied.size())));
        // Password, flags and uncompressed size all come from the caller. With any of them wrong,
        // the decoded bytes need not match the source.
        in.SetFlags(flags);
        in.SetUncompressedSize(int(data.size()));
        TMemoryBuffer decoded;
        ASSERT_TRUE(in.ReadAllDecoded(decoded));
        EXPECT_TRUE(Content(decoded) == data);

        // Flags 0 are left out because nothing changes and the EXPECT_NE below would fail. With 6
        // both encipherments apply, so the tail differs as it does with 2.
        if (flags == 4 || flags == 6 || flags == 2) {
            // Whole-stream encipherment changes every byte's key position alike;
            // header encipherment leaves everything from byte 300 on untouched.
            bool onlyHead = flags == 4;
            EXPECT_EQ(TBytes(copied.begin() + 300, copied.end()) == TBytes(data.begin() + 300, data.end()), onlyHead);
            EXPECT_NE(TBytes(copied.begin(), copied.begin() + 300), TBytes(data.begin(), data.begin() + 300));
        }
    }
}

TEST(File, CopyFileEnciphersAPngSizeAndRefusesBadFlags)
{
    TTempFolder dir;
    TBytes png = PatternBytes(100, 8);
    WriteBytes(dir / "door.png", png);
    bool ok = false;
    // The password passed here plays no part: the key is the file's own name without folder and
    // extension, "door".
    TBytes stored = CopyThrough(dir, dir / "door.png", eEntryPngSizeEnciphered, "ignored", nullptr, &ok);
    ASSERT_TRUE(ok);
    TBytes expected = png;
    // In a PNG, bytes 16 to 23 hold width and height, four bytes each. Only those eight may
    // change.
    XorWithPasswordKey(expected.data() + 16, 8, "door");
    EXPECT_EQ(stored, expected);
    EXPECT_NE(stored, png);

    // The capture has to exist before the refused copies, as their message is looked up in it
    // later.
    TLogCapture log;
    // The size fields end at 16 + 8 = 24, so 23 bytes are one too few.
    WriteBytes(dir / "tiny.png", PatternBytes(23));
    CopyThrough(dir, dir / "tiny.png", eEntryPngSizeEnciphered, "", nullptr, &ok);
    EXPECT_FALSE(ok) << "a PNG header needs 24 bytes";
    // The PNG size bit 8 may not be joined with a lower bit, 16 lies outside the known bits, and
    // -1 has every bit set. The first value, 8 | 1 = 9, is the one the log check names.
    for (int flags : {8 | 1, 8 | 2, 8 | 4, 16, -1}) {
        CopyThrough(dir, dir / "door.png", flags, "", nullptr, &ok);
        EXPECT_FALSE(ok) << flags;
    }
    EXPECT_TRUE(log.Contains("Invalid container entry flags 9"));
    CopyThrough(dir, dir / "missing.png", 0, "", nullptr, &ok);
    EXPECT_FALSE(ok);
}

TEST(File, WriteFailuresAreReported)
{
    // /dev/full accepts the open and fails every write.
    if (access("/dev/full", W_OK) != 0)
        GTEST_SKIP() << "no /dev/full";
    TFile file;
    ASSERT_TRUE(file.OpenWrite("/dev/full"));
    TMemoryBuffer buffer;
    TBytes data = PatternBytes(3 * 65536);
    buffer.Append(data.data(), int(data.size()));
    int stored = 0;
    EXPECT_FALSE(file.WriteBuffer(buffer, "", 0, stored));
    // Close repeats the failure, so a caller that looks only at its result still learns that the
    // file is incomplete.
    EXPECT_FALSE(file.Close());
}

TEST(File, WriteBesideReplacesTheTargetOnlyOnCommit)
{
    TTempFolder dir;
    WriteBytes(dir / "save.dat", {9, 9, 9});
    // 0640 is not what a new file gets with the common umask 022 (0644), so finding it after the
    // commit shows it was carried over.
    chmod((dir / "save.dat").c_str(), 0640);
    TMemoryBuffer buffer;
    buffer << "new content";

    {
        // The inner scope destroys the file object without a Commit, which has to drop the
        // unfinished content.
        TFile file;
        ASSERT_TRUE(file.OpenWriteBeside(dir / "save.dat"));
        EXPECT_EQ(file.Write(buffer), buffer.GetLength());
        EXPECT_EQ(ReadBytes(dir / "save.dat"), (TBytes{9, 9, 9})) << "the old file stays while writing";
        // Closed without commit: discarded.
    }
    EXPECT_EQ(ReadBytes(dir / "save.dat"), (TBytes{9, 9, 9}));
    // Only save.dat itself may be left; a forgotten working file would make the count 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no leftovers";

    TFile file;
    ASSERT_TRUE(file.OpenWriteBeside(dir / "save.dat"));
    file.Write(buffer);
    // keepPosition writes without moving on: the next write overwrites.
    TMemoryBuffer patch;
    patch << "N";
    // Puts N at position 11, right after "new content", and stays at 11. The second patch, written
    // at 0, turns the n into N, so the result is "New contentN" with 12 bytes.
    file.Write(patch, true);
    EXPECT_EQ(file.Tell(), buffer.GetLength());
    ASSERT_TRUE(file.Seek(0));
    file.Write(patch, true);
    ASSERT_TRUE(file.Commit());
    EXPECT_EQ(ReadBytes(dir / "save.dat"), (TBytes{'N', 'e', 'w', ' ', 'c', 'o', 'n', 't', 'e', 'n', 't', 'N'}));
    struct stat st {};
    ASSERT_EQ(stat((dir / "save.dat").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u) << "the old file's mode stays";
    // A missing folder is reported by the open, before a caller has written anything.
    EXPECT_FALSE(file.OpenWriteBeside(dir / "no/such/folder/save.dat"));
}

TEST(File, ExtractToCopiesTheWindowAsStored)
{
    TTempFolder dir;
    TBytes data = PatternBytes(TFile::kPieceSize * 2 + 3);
    WriteBytes(dir / "container.bin", data);
    TFile file;
    // The window is a little longer than one piece and begins at byte 5, so the copy must cross a
    // piece border and keep to both ends of the window.
    ASSERT_TRUE(file.OpenWindow(dir / "container.bin", "pw", 5, TFile::kPieceSize + 10));
    // The flag marks the entry as enciphered, yet ExtractTo must hand out the stored bytes without
    // deciphering them.
    file.SetFlags(eEntryEnciphered);
    uint8_t skip[3];
    // Moves the read position to 3; the extracted file must still begin at the start of the
    // window.
    file.Read(skip, 3);
    ASSERT_TRUE(file.ExtractTo(dir / "entry.bin"));
    EXPECT_EQ(ReadBytes(dir / "entry.bin"), TBytes(data.begin() + 5, data.begin() + 5 + TFile::kPieceSize + 10));
    struct stat st {};
    ASSERT_EQ(stat((dir / "entry.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Symbolic links are not followed.
    std::filesystem::create_symlink(dir / "elsewhere.bin", dir / "link.bin");
    // The link points to a name that does not exist, so an open that followed it would create
    // elsewhere.bin.
    EXPECT_FALSE(file.ExtractTo(dir / "link.bin"));
    EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere.bin"));
}

TEST(QmdFile, VersionRangeFollowsTheDirection)
{
    TQmdFile file;
    // Reading compares the first number, 120, and writing the second, 151. A range includes its
    // lower bound and excludes its upper one, and -1 leaves it open: 120 lies in (120, 121) but
    // not in (99, 120).
    file.SetVersions(120, 151);
    EXPECT_TRUE(file.IsVersionInRange(99, -1));
    EXPECT_TRUE(file.IsVersionInRange(120, 121));
    EXPECT_FALSE(file.IsVersionInRange(121, -1));
    EXPECT_FALSE(file.IsVersionInRange(99, 120));
    file.SetWriting(true);
    EXPECT_TRUE(file.IsVersionInRange(151, -1));
    EXPECT_FALSE(file.IsVersionInRange(99, 151));
    // Switching to writing does not by itself make the file a savegame; that mark is set
    // separately.
    EXPECT_FALSE(file.IsSavegame());
    file.SetSavegame(true);
    EXPECT_TRUE(file.IsSavegame());
}
