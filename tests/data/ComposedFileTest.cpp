/*
 * Checks the container format from both sides: files produced by the writer are read back or
 * compared byte for byte, and files assembled by RawContainer probe what Open accepts. A container
 * is a plain magic and entry count, a table enciphered with the password between two three-letter
 * marks, and then the entries' data. The writer's order is Create, then AddFile or AddBuffer, then
 * Write. The reader needs a successful Open before its entries are reached by index. Refusals are
 * judged by the return value, the entry count and the captured log.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "FilesTestUtil.h"
#include "data/ComposedFile.h"
#include "data/FileHelpers.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"
#include "support/NotRegularFile.h"

namespace {

// Writing and reading must use the same value; the wrong-password case relies on it differing from
// OTHERKEY.
const std::string kPassword = "TESTPASS";

TBytes Content(const TMemoryBuffer& buffer)
{
    return TBytes(buffer.Data(), buffer.Data() + buffer.GetLength());
}

// Numbers are stored with the high byte first whatever the machine's own order: 0x01020304 becomes
// 01 02 03 04.
void PutU32(TBytes& out, uint32_t v)
{
    out.push_back(uint8_t(v >> 24));
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}

// One 16-byte table record, fields in stored order. They are unsigned so that a test can store
// values which do not fit a signed int. The offset counts from the start of the data, not of the
// file.
struct TRecord {
    uint32_t offset, stored, uncompressed, flags;
};

// A container put together by hand, so that every field can be wrong.
TBytes RawContainer(const std::vector<TRecord>& records, const TBytes& data, const std::string& password,
    uint32_t declared = UINT32_MAX, const char* head = "HDR", const char* tail = "END")
{
    // The magic and the count stay plain, so a reader can judge both before it needs the password.
    TBytes out = {'Q', 'U', 'L', '3'};
    // UINT32_MAX stands for the true number of records; any other value is written as given, even
    // if it contradicts the table.
    PutU32(out, declared == UINT32_MAX ? uint32_t(records.size()) : declared);
    // Exactly three characters are taken from each mark, so head and tail must be at least that
    // long.
    TBytes table(head, head + 3);
    for (const TRecord& r : records) {
        PutU32(table, r.offset);
        PutU32(table, r.stored);
        PutU32(table, r.uncompressed);
        PutU32(table, r.flags);
    }
    table.insert(table.end(), tail, tail + 3);
    // The table is enciphered in one run from the first mark to the last. The data is appended as
    // given, so a caller wanting enciphered entries must prepare them.
    XorWithPasswordKey(table.data(), table.size(), password);
    out.insert(out.end(), table.begin(), table.end());
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

// The index argument selects the entry; the fixed name always says 00000. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value.
TBytes Decoded(const TComposedFile& container, int index)
{
    TFile file;
    TFileName name("entry.bin#v#-01#00000#");
    EXPECT_TRUE(container.OpenEntry(file, name, index));
    TMemoryBuffer buffer;
    EXPECT_TRUE(file.ReadAllDecoded(buffer));
    return Content(buffer);
}

} // namespace

// Every row is built into a name and parsed back. The suffix holds the kind letter, a number
// padded to three characters and an index padded to five, so -1 and 7 give #-01#00007#.
TEST(ComposedEntryName, IsBuiltAndParsedFromTheExtension)
{
    struct Case {
        const char* source;
        int kind;
        int number;
        int index;
        const char* name;
    } cases[] = {
        {"folder/door.png", eComposedKindI, -1, 7, "folder/door.png#i#-01#00007#"},
        {"game.qmd", eComposedMain, -1, 11, "game.qmd#v#-01#00011#"},
        {"snd/step.ogg", eComposedKindS, 3, 99998, "snd/step.ogg#s#003#99998#"},
        {"c.txt", eComposedKindC, 12, 0, "c.txt#c#012#00000#"},
        {"intro.avi", eComposedVideo, 0, 1, "intro.avi#m#000#00001#"},
        {"qtp_savedata.xml", eComposedSavegame, -1, 0, "qtp_savedata.xml#g#-01#00000#"},
        {"a/b/other.dat", eComposedKindO, -1, 2, "a/b/other.dat#o#-01#00002#"},
        {"README", 42, -1, 1, "README.#v#-01#00001#"},
    };
    for (const Case& c : cases) {
        TFileName name = MakeComposedEntryName(c.source, c.kind, c.number, c.index);
        EXPECT_EQ(name.GetFullPath(), c.name);
        TComposedEntryName parsed;
        ASSERT_TRUE(ParseComposedEntryName(TFileName(c.name), parsed)) << c.name;
        EXPECT_EQ(parsed.index, c.index) << c.name;
        EXPECT_EQ(parsed.number, c.number) << c.name;
        // The unknown kind 42 is written with the letter v and so comes back as eComposedMain. Its
        // source README has no extension and gains a bare dot, since a name without one is refused
        // below.
        EXPECT_EQ(parsed.kind, c.kind == 42 ? eComposedMain : c.kind) << c.name;
    }
    // One defect each: no suffix, an unknown letter, a four-digit index, no closing #, a letter in
    // the number, a blank in the index, no extension, no source name.
    for (const char* bad : {"door.png", "door.png#x#-01#00007#", "door.png#v#-01#0007#", "door.png#v#-01#00007",
             "door.png#v#0a1#00007#", "door.png#v#-01#0 007#", "door#v#-01#00007#", "#v#-01#00007#"}) {
        TComposedEntryName parsed;
        EXPECT_FALSE(ParseComposedEntryName(TFileName(bad), parsed)) << bad;
    }
}

TEST(ComposedEntryName, EachKindHasItsContainerExtension)
{
    struct Case {
        int kind;
        int number;
        const char* extension;
    } cases[] = {
        {eComposedMain, -1, "qul"},
        {eComposedKindS, 3, "qs003"},
        {eComposedKindS, -1, "qs"},
        {eComposedKindC, 120, "qc120"},
        {eComposedVideo, 3, "qv003"},
        {eComposedSavegame, -1, ""},
        {eComposedKindI, 0, "qi000"},
        {eComposedKindI, -1, "qi"},
        {eComposedKindO, -1, "qo"},
        {eComposedKindO, 4, "qo"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ComposedFileExtension(c.kind, c.number), c.extension) << c.kind << " " << c.number;
    EXPECT_EQ(ComposedKindLetter(eComposedMain), 'v');
    EXPECT_EQ(ComposedKindFromLetter('x'), -1);
}

TEST(ComposedFile, EveryFlagCombinationIsWrittenAndReadBack)
{
    TTempFolder dir;
    // 0 to 7 are all combinations of the three low flag bits. 8 stands alone because it may not be
    // combined with them.
    std::vector<int> flagsList = {0, 1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<TBytes> data;
    // Sized up front: the writer is handed the buffers' addresses, and a growing vector would move
    // them.
    std::vector<TMemoryBuffer> buffers(flagsList.size());
    TComposedFile writer;
    writer.Create(-1, eComposedKindI, true);
    for (size_t i = 0; i < flagsList.size(); ++i) {
        // Sizes around the 300-byte header and not multiples of 16.
        data.push_back(PatternBytes(250 + i * 97, uint32_t(i), i % 2 == 0));
        std::string source = dir / ("file" + std::to_string(i) + ".png");
        WriteBytes(source, data.back());
        TFileName name;
        ASSERT_TRUE(writer.AddFile(source, &name, flagsList[i], false));
        // File and buffer alternate, so round i yields the indexes 2i and 2i+1; the last round, i
        // = 8, gives 16 and 17.
        EXPECT_EQ(name.GetFullPath(), source + Format("#i#-01#%05d#", int(2 * i)));
        buffers[i].Append(data.back().data(), int(data.back().size()));
        ASSERT_TRUE(writer.AddBuffer(&buffers[i], TFileName("mem/buf" + std::to_string(i) + ".png"), &name,
            flagsList[i]));
        EXPECT_EQ(name.GetFullPath(), "mem/buf" + std::to_string(i) + Format(".png#i#-01#%05d#", int(2 * i + 1)));
    }
    ASSERT_TRUE(writer.Write(dir / "pictures.qul", kPassword));
    // The buffers given to the container are not changed by writing.
    for (size_t i = 0; i < flagsList.size(); ++i)
        EXPECT_EQ(Content(buffers[i]), data[i]);

    TComposedFile reader;
    ASSERT_TRUE(reader.Open(dir / "pictures.qi", kPassword, -1));
    ASSERT_EQ(reader.GetEntryCount(), int(flagsList.size() * 2));
    // 18 entries make the header 14 + 16 * 18 = 302 bytes, which is where the first entry's data
    // begins.
    int expectedOffset = 14 + 16 * reader.GetEntryCount();
    for (int index = 0; index < reader.GetEntryCount(); ++index) {
        size_t i = size_t(index / 2);
        SCOPED_TRACE(index);
        const TComposedEntry* entry = reader.GetEntry(index);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->flags, flagsList[i]);
        EXPECT_EQ(entry->uncompressedSize, int(data[i].size()));
        // The reader reports offsets from the start of the file. Entries must lie back to back in
        // the order they were added.
        EXPECT_EQ(entry->offset, expectedOffset);
        expectedOffset += entry->storedSize;
        if (flagsList[i] == eEntryPngSizeEnciphered) {
            // Stored plain but for the size, enciphered with the picture's own name.
            TMemoryBuffer stored;
            // LoadEntry hands out the stored bytes without deciphering them.
            ASSERT_TRUE(reader.LoadEntry(stored, "x", index));
            TBytes expected = data[i];
            // Bytes 16 to 23 of a PNG hold its width and height. The key is the source name
            // without folder and extension: file8 for index 16, buf8 for index 17.
            XorWithPasswordKey(expected.data() + 16, 8, index % 2 == 0 ? "file8" : "buf8");
            EXPECT_EQ(Content(stored), expected);
            TFile file;
            ASSERT_TRUE(reader.OpenEntry(file, TFileName("p/buf8.png#i#-01#00017#"), index));
            EXPECT_TRUE(file.HasEncipheredPngHeader());
        } else {
            EXPECT_EQ(Decoded(reader, index), data[i]);
        }
    }
    // The last entry ends exactly at the end of the file, so neither padding nor a trailer
    // follows.
    EXPECT_EQ(expectedOffset, int(std::filesystem::file_size(dir / "pictures.qi")));
    EXPECT_FALSE(reader.GetEntry(reader.GetEntryCount()));
    TFile file;
    EXPECT_FALSE(reader.OpenEntry(file, "x", -1));
}

// The table and each entry are deciphered separately here, each from the start of the key. That
// only works if the writer restarts the key for every one of them, which lets an entry be read
// without those before it.
TEST(ComposedFile, KeyRestartsForTheTableAndForEachEntry)
{
    TTempFolder dir;
    TComposedFile writer;
    writer.Create(-1, eComposedSavegame, true);
    // If the key ran on, the second entry would begin seven bytes into it and not decipher below.
    TMemoryBuffer first, second;
    first << "seven!!";
    second << "nine bytes";
    writer.AddBuffer(&first, "a.xml", nullptr, eEntryEnciphered);
    writer.AddBuffer(&second, "b.xml", nullptr, eEntryEnciphered);
    // A savegame keeps the name it is given, .dat included.
    ASSERT_TRUE(writer.Write(dir / "savegame01.dat", kPassword));

    TBytes file = ReadBytes(dir / "savegame01.dat");
    // Header 14, two records of 16, then the texts of 7 and 10 bytes: 63 in all.
    ASSERT_EQ(file.size(), 14u + 32 + 7 + 10);
    // The table follows the 8 plain bytes and is 3 + 32 + 3 = 38 long, so END sits at 35 within it
    // and the data starts at byte 46.
    TBytes table(file.begin() + 8, file.begin() + 46);
    XorWithPasswordKey(table.data(), table.size(), kPassword);
    EXPECT_EQ(0, std::memcmp(table.data(), "HDR", 3));
    EXPECT_EQ(0, std::memcmp(table.data() + 35, "END", 3));
    TBytes a(file.begin() + 46, file.begin() + 53);
    TBytes b(file.begin() + 53, file.end());
    // Applying the same key a second time undoes the enciphering.
    XorWithPasswordKey(a.data(), a.size(), kPassword);
    XorWithPasswordKey(b.data(), b.size(), kPassword);
    EXPECT_EQ(std::string(a.begin(), a.end()), "seven!!");
    EXPECT_EQ(std::string(b.begin(), b.end()), "nine bytes");

    // The empty password leaves table and entries plain.
    ASSERT_TRUE(writer.Write(dir / "plain.dat", ""));
    TBytes plain = ReadBytes(dir / "plain.dat");
    EXPECT_EQ(0, std::memcmp(plain.data() + 8, "HDR", 3));
    EXPECT_EQ(std::string(plain.begin() + 46, plain.end()), "seven!!nine bytes");
}

// With no records, the magic, the count and the two marks remain: 4 + 4 + 3 + 3 = 14 bytes.
TEST(ComposedFile, EmptyContainerHasAFourteenByteHeader)
{
    TTempFolder dir;
    TComposedFile writer;
    writer.Create(-1, eComposedMain, true);
    ASSERT_TRUE(writer.Write(dir / "empty.xyz", kPassword));
    TBytes file = ReadBytes(dir / "empty.qul");
    ASSERT_EQ(file.size(), 14u);
    // The writer and the helper must agree byte for byte; the other tests lean on that when they
    // use RawContainer in place of the writer.
    EXPECT_EQ(file, RawContainer({}, {}, kPassword));
    TComposedFile reader;
    EXPECT_TRUE(reader.Open(dir / "empty.qul", kPassword, -1));
    EXPECT_EQ(reader.GetEntryCount(), 0);

    // Without the header flag only the entries' data is written.
    TMemoryBuffer data;
    data << "raw";
    // Create starts the same writer afresh with another number and kind; the number 2 shows up in
    // the extension qs002.
    writer.Create(2, eComposedKindS, false);
    writer.AddBuffer(&data, "x.txt", nullptr, 0);
    ASSERT_TRUE(writer.Write(dir / "sounds", kPassword));
    EXPECT_EQ(ReadBytes(dir / "sounds.qs002"), (TBytes{'r', 'a', 'w'}));
}

// Each case must leave the container without entries and log an error that gives both the reason
// and the file's path.
TEST(ComposedFile, BrokenContainersFailCleanly)
{
    TTempFolder dir;
    // An entry may end at 64 at most. The past-the-end case asks for 60 + 5 = 65.
    TBytes payload = PatternBytes(64);
    // Room for the whole table of 100 000 records, so that case is not merely a truncated file.
    TBytes manyEntries(16 * 100000, 0);
    // With one record the header needs 30 bytes, so cutting the file to 20 breaks the table.
    // Declaring two records moves the expected END 16 bytes further on, where there is only
    // payload. 0xFFFFFFF0 would be -16 as a signed int. Flag 1 marks compression: 64 stored bytes
    // can inflate to about 64 * 1032 = 66048, and the case claims 2000 more.
    struct Case {
        const char* what;
        TBytes bytes;
        const char* message;
    } cases[] = {
        {"bad magic", [&] { TBytes b = RawContainer({}, {}, kPassword); b[3] = '2'; return b; }(),
            "is not a composed file."},
        {"shorter than the prologue", TBytes{'Q', 'U', 'L', '3', 0, 0}, "is not a composed file."},
        {"empty file", TBytes{}, "is not a composed file."},
        {"truncated table", [&] { TBytes b = RawContainer({{0, 64, 64, 0}}, payload, kPassword); b.resize(20); return b; }(),
            "Invalid header."},
        {"wrong password", RawContainer({{0, 64, 64, 0}}, payload, "OTHERKEY"), "Invalid header."},
        {"missing HDR", RawContainer({{0, 64, 64, 0}}, payload, kPassword, UINT32_MAX, "HDX"), "Invalid header."},
        {"missing END", RawContainer({{0, 64, 64, 0}}, payload, kPassword, UINT32_MAX, "HDR", "EN_"), "Invalid header."},
        {"fewer records than declared", RawContainer({{0, 64, 64, 0}}, payload, kPassword, 2), "Invalid header."},
        {"entry past the end", RawContainer({{0, 64, 64, 0}, {60, 5, 5, 0}}, payload, kPassword), "past the end"},
        {"offset of 2 GiB", RawContainer({{0x80000000u, 0, 0, 0}}, payload, kPassword), "2 GiB"},
        {"negative size", RawContainer({{0, 0xFFFFFFF0u, 64, 0}}, payload, kPassword), "2 GiB"},
        {"huge uncompressed size", RawContainer({{0, 64, 0x7FFFFFFFu, 1}}, payload, kPassword), "claims"},
        {"uncompressed size beyond zlib's ratio", RawContainer({{0, 64, 64 * 1032 + 2000, 1}}, payload, kPassword),
            "claims"},
        {"100 000 entries", RawContainer({}, manyEntries, kPassword, 100000),
            "Failed to initialize the composed file"},
        {"every flag bit", RawContainer({{0, 64, 64, 0xFFFFFFFFu}}, payload, kPassword), "Invalid header."},
        {"an unknown flag bit", RawContainer({{0, 64, 64, 16}}, payload, kPassword), "flags 16"},
        {"picture size with compression", RawContainer({{0, 64, 64, 9}}, payload, kPassword), "flags 9"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteBytes(dir / "broken.qul", c.bytes);
        // A fresh capture for each case, so that a message from an earlier one cannot satisfy the
        // check.
        TLogCapture log;
        TComposedFile container;
        EXPECT_FALSE(container.Open(dir / "broken.qul", kPassword, -1));
        EXPECT_EQ(container.GetEntryCount(), 0);
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_TRUE(log.Contains(dir / "broken.qul"));
        EXPECT_GE(log.Count(eLogError), 1);
    }
    TLogCapture log;
    TComposedFile container;
    EXPECT_FALSE(container.Open(dir / "missing.qul", kPassword, -1));
    EXPECT_TRUE(log.Contains("Failed to initialize the composed file '" + dir / "missing.qul" + "'."));
}

// A game file or savegame named on the command line may be anything: the container
// is refused at once with the reason, never waited on.
class ComposedFileNamedTest : public ::testing::TestWithParam<TNotRegularKind> {};

// Runs once for each kind of object that can stand at the path without being a regular file.
TEST_P(ComposedFileNamedTest, ThatIsNoRegularFileIsRefusedWithTheReason)
{
    TTempFolder dir;
    const std::string path = dir / "game.qul";
    TNotRegularFile named(GetParam(), path);
    // Not every kind can be made on every system; a reason here means there is nothing to open.
    if (!named.SkipReason().empty())
        GTEST_SKIP() << named.SkipReason();
    TLogCapture log;
    TComposedFile container;
    EXPECT_FALSE(container.Open(path, kPassword, -1));
    EXPECT_EQ(container.GetEntryCount(), 0);
    EXPECT_TRUE(log.Contains("Failed to initialize the composed file '" + path + "'. " + NotRegularReason(GetParam())));
}

// The TEST_P body runs only through this list of parameters.
INSTANTIATE_TEST_SUITE_P(Kinds, ComposedFileNamedTest, QZ_NOT_REGULAR_KINDS);

// 2 GiB of zeros is no container, and is told so from its first bytes, without the rest
// being read; a container header on a file that large gets the size as the reason.
TEST(ComposedFile, AFileOf2GiBIsJudgedByItsHeader)
{
    TTempFolder dir;
    // 2147483648, one more than a signed 32-bit int can hold, hence the shift in 64 bits.
    const int64_t size = int64_t(1) << 31;
    // Sparse files have the full length without filling the disk. Only the second begins with the
    // magic, so only that one gets as far as the size check.
    if (!WriteSparseFile(dir / "zeros.qul", size) || !WriteSparseFile(dir / "huge.qul", size, {'Q', 'U', 'L', '3'}))
        GTEST_SKIP() << "no sparse file of 2 GiB can be made in " << dir.Path();
    TLogCapture log;
    TComposedFile container;
    const long rise = PeakRiseKB([&] { EXPECT_FALSE(container.Open(dir / "zeros.qul", kPassword, -1)); });
    EXPECT_TRUE(log.Contains("The file " + dir / "zeros.qul" +
        " is not a composed file. It has no container header: it does not start with QUL3."));
    // A negative rise skips the bound. Otherwise 64 MiB is far below the 2 GiB that reading the
    // whole file would take.
    if (rise >= 0) {
        EXPECT_LT(rise, 64 * 1024) << "KB";
    }

    EXPECT_FALSE(container.Open(dir / "huge.qul", kPassword, -1));
    EXPECT_TRUE(log.Contains("Failed to initialize the composed file '" + dir / "huge.qul" + "'. It is 2 GiB or larger."));
    EXPECT_EQ(container.GetEntryCount(), 0);
}

TEST(ComposedFile, LargestDeclaredCountIsAccepted)
{
    TTempFolder dir;
    // 99999 is accepted while the broken-container test has 100000 refused. Empty records at
    // offset 0 need no data, so they do not count as past the end.
    std::vector<TRecord> records(99999, TRecord{0, 0, 0, 0});
    WriteBytes(dir / "full.qul", RawContainer(records, {}, kPassword));
    TComposedFile container;
    ASSERT_TRUE(container.Open(dir / "full.qul", kPassword, -1));
    EXPECT_EQ(container.GetEntryCount(), 99999);
    // The stored offset 0 becomes the end of the header, 14 + 1599984 = 1599998.
    EXPECT_EQ(container.GetEntry(99998)->offset, 14 + 16 * 99999);
}

TEST(ComposedFile, LoadEntryRefusesMemoryFilesOfFifteenMiB)
{
    TTempFolder dir;
    // 15728640 bytes, exactly the limit: this size is already refused, not just larger ones.
    const uint32_t big = 15 * 1024 * 1024;
    WriteBytes(dir / "big.qul", RawContainer({{0, big, big, 0}, {big, 5, 5, 0}}, {}, kPassword));
    // Lengthens the file with zeros to cover both entries. It must happen before Open, which
    // refuses entries past the end of the file.
    std::filesystem::resize_file(dir / "big.qul", 14 + 32 + big + 5);
    TComposedFile container;
    ASSERT_TRUE(container.Open(dir / "big.qul", kPassword, -1));
    TMemoryBuffer buffer;
    TLogCapture log;
    EXPECT_FALSE(container.LoadEntry(buffer, "music.ogg#v#-01#00000#", 0));
    EXPECT_TRUE(log.Contains("Memory for memory file music.ogg#v#-01#00000# with length 15728640 could not be reserved"));
    // The refusal concerns one entry only; the container and the same buffer stay usable.
    EXPECT_TRUE(container.LoadEntry(buffer, "x", 1));
    EXPECT_EQ(Content(buffer), TBytes(5, 0));
}

// The last argument of AddFile asks for reuse: adding the same source again returns the existing
// entry's name and leaves the count at 1.
TEST(ComposedFile, AddingReusesAndRefuses)
{
    TTempFolder dir;
    WriteBytes(dir / "door.png", PatternBytes(40));
    WriteBytes(dir / "tiny.png", PatternBytes(23));
    TComposedFile writer;
    writer.Create(4, eComposedKindC, true);
    TFileName first, second;
    ASSERT_TRUE(writer.AddFile(dir / "door.png", &first, 0, true));
    ASSERT_TRUE(writer.AddFile(dir / "door.png", &second, 0, true));
    EXPECT_EQ(first, second);
    EXPECT_EQ(writer.GetEntryCount(), 1);
    EXPECT_EQ(first.GetFullPath(), dir / "door.png#c#004#00000#");
    EXPECT_EQ(writer.FindEntryByName(dir / "door.png"), 0);

    TLogCapture log;
    // A failed AddFile must not touch the caller's name.
    TFileName unchanged("keep");
    EXPECT_FALSE(writer.AddFile(dir / "missing.png", &unchanged, 0, true));
    EXPECT_EQ(unchanged.GetFullPath(), "keep");
    EXPECT_TRUE(log.Contains("Failed to load file '" + dir / "missing.png" + "'. File was not added."));
    // The size flag covers bytes 16 to 23, so a picture needs 24 bytes; this one has 23.
    EXPECT_FALSE(writer.AddFile(dir / "tiny.png", nullptr, eEntryPngSizeEnciphered, false));
    // 9, 10 and 12 combine the size flag with one low bit each, 16 is an unknown bit and -1 sets
    // them all. The 40 bytes are long enough, so only the flags can be the cause of the refusal.
    for (int flags : {9, 10, 12, 16, -1}) {
        EXPECT_FALSE(writer.AddFile(dir / "door.png", nullptr, flags, false)) << flags;
        TMemoryBuffer buffer;
        buffer.Append(PatternBytes(40).data(), 40);
        EXPECT_FALSE(writer.AddBuffer(&buffer, "b.png", nullptr, flags)) << flags;
    }
    TMemoryBuffer shortPng;
    shortPng << "short";
    EXPECT_FALSE(writer.AddBuffer(&shortPng, "s.png", nullptr, eEntryPngSizeEnciphered));
    EXPECT_FALSE(writer.AddBuffer(nullptr, "n.png", nullptr, 0));
    // None of the refused additions may leave an entry behind, as that would shift the indexes of
    // later ones.
    EXPECT_EQ(writer.GetEntryCount(), 1);
}

TEST(ComposedFile, FailedWriteLeavesTheTargetUntouched)
{
    TTempFolder dir;
    WriteBytes(dir / "savegame01.dat", {1, 2, 3});
    WriteBytes(dir / "snapshot.png", PatternBytes(100));
    TMemoryBuffer state;
    state << "<xml/>";
    TComposedFile writer;
    writer.Create(-1, eComposedSavegame, true);
    writer.AddBuffer(&state, "qtp_savedata.xml", nullptr, eEntryEnciphered);
    ASSERT_TRUE(writer.AddFile(dir / "snapshot.png", nullptr, 0, true));
    // AddFile needed the file to exist, but its content is read only by Write. Removing it in
    // between makes Write fail at the second entry, after the first has been dealt with.
    std::filesystem::remove(dir / "snapshot.png");

    TLogCapture log;
    EXPECT_FALSE(writer.Write(dir / "savegame01.dat", kPassword));
    EXPECT_TRUE(log.Contains("Failed to paste file '" + dir / "snapshot.png" + "' into composed file '"
        + dir / "savegame01.dat" + "'."));
    EXPECT_EQ(ReadBytes(dir / "savegame01.dat"), (TBytes{1, 2, 3}));
    // The snapshot is gone, so the old savegame must be the only thing in the folder.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1) << "no temporary left";

    EXPECT_FALSE(writer.Write(dir / "no/such/folder/savegame.dat", kPassword));

    // Written again once the file is back.
    WriteBytes(dir / "snapshot.png", PatternBytes(100));
    // The writer keeps its entries after a failed Write, so nothing has to be added again.
    ASSERT_TRUE(writer.Write(dir / "savegame01.dat", kPassword));
    TComposedFile reader;
    ASSERT_TRUE(reader.Open(dir / "savegame01.dat", kPassword, -1));
    EXPECT_EQ(reader.GetEntryCount(), 2);
    EXPECT_EQ(Decoded(reader, 0), (TBytes{'<', 'x', 'm', 'l', '/', '>'}));
}

// Extraction does not decode: the first 300 bytes come out still enciphered and the rest plain,
// just as they are stored.
TEST(ComposedFile, ExtractEntryCopiesStoredBytesToAPrivateFile)
{
    TTempFolder dir;
    TBytes video = PatternBytes(1000);
    WriteBytes(dir / "intro.avi", video);
    TComposedFile writer;
    writer.Create(-1, eComposedKindO, true);
    writer.AddFile(dir / "intro.avi", nullptr, eEntryHeaderEnciphered, false);
    ASSERT_TRUE(writer.Write(dir / "other", kPassword));
    TComposedFile reader;
    ASSERT_TRUE(reader.Open(dir / "other.qo", kPassword, -1));
    TFileName out;
    ASSERT_TRUE(reader.ExtractEntry(0, out, "eqv", "vid"));
    EXPECT_EQ(out.GetPath(), GetTemporaryFolder());
    TBytes expected = video;
    XorWithPasswordKey(expected.data(), 300, kPassword);
    EXPECT_EQ(ReadBytes(out.GetFullPath()), expected);
    EXPECT_FALSE(reader.ExtractEntry(1, out, "eqv", "vid"));
    // The extracted copy lies in the temporary folder and not in dir, so it needs its own removal.
    RemoveTemporaryFiles();
}
