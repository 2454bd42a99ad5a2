#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FilesTestUtil.h"
#include "data/Md5.h"
#include "data/MemoryBuffer.h"
#include "platform/Log.h"

namespace {

TBytes Content(const TMemoryBuffer& buffer)
{
    return TBytes(buffer.Data(), buffer.Data() + buffer.GetLength());
}

void Fill(TMemoryBuffer& buffer, const TBytes& bytes)
{
    buffer.Clear();
    ASSERT_TRUE(buffer.Append(bytes.data(), int(bytes.size())));
}

} // namespace

TEST(MemoryBuffer, AppendsBytesBigEndianNumbersAndText)
{
    TMemoryBuffer buffer;
    buffer << uint8_t(0x01) << int32_t(0x0A0B0C0D) << uint32_t(0xFFFFFFFE) << 'z' << std::string("\xc3\xa4")
           << "ok";
    TBytes expected = {0x01, 0x0A, 0x0B, 0x0C, 0x0D, 0xFF, 0xFF, 0xFF, 0xFE, 'z', 0xC3, 0xA4, 'o', 'k'};
    EXPECT_EQ(Content(buffer), expected);
    // Small appends take one 4 MiB step, so repeated appends rarely copy.
    EXPECT_EQ(buffer.GetCapacity(), TMemoryBuffer::kGrowStep);
}

TEST(MemoryBuffer, GrowsByTheLargerOfFourMiBAndTheAppend)
{
    TBytes big = PatternBytes(5 * 1024 * 1024);
    TMemoryBuffer buffer;
    ASSERT_TRUE(buffer.Append(big.data(), int(big.size())));
    EXPECT_EQ(buffer.GetCapacity(), 5 * 1024 * 1024);
    buffer << uint8_t(7);
    // One byte past a full block grows by the step.
    EXPECT_EQ(buffer.GetCapacity(), 5 * 1024 * 1024 + TMemoryBuffer::kGrowStep);
    EXPECT_EQ(buffer.GetLength(), 5 * 1024 * 1024 + 1);
    EXPECT_EQ(0, std::memcmp(buffer.Data(), big.data(), big.size()));

    // Reserve keeps a large enough block, Clear empties it, Grow keeps the content.
    TMemoryBuffer other;
    other << "abc";
    ASSERT_TRUE(other.Grow(TMemoryBuffer::kGrowStep + 10));
    EXPECT_EQ(other.View(), "abc");
    ASSERT_TRUE(other.Clear(10));
    EXPECT_EQ(other.GetLength(), 0);
    EXPECT_EQ(other.GetCapacity(), TMemoryBuffer::kGrowStep + 10);
}

TEST(MemoryBuffer, AllocateRefusesFifteenMiBAndSetsTheLengthOnReuse)
{
    TMemoryBuffer buffer;
    EXPECT_FALSE(buffer.Allocate(15 * 1024 * 1024));
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_FALSE(buffer.Allocate(-1));
    ASSERT_TRUE(buffer.Allocate(15 * 1024 * 1024 - 1));
    EXPECT_EQ(buffer.GetLength(), 15 * 1024 * 1024 - 1);

    // A refusal frees the old block first, so a refused buffer is empty.
    EXPECT_FALSE(buffer.Allocate(16 * 1024 * 1024));
    EXPECT_EQ(buffer.GetLength(), 0);
    EXPECT_EQ(buffer.Data(), nullptr);

    // Reusing a larger block: the length is the new one, not the old content's.
    TMemoryBuffer reused;
    reused << "0123456789";
    const uint8_t* block = reused.Data();
    ASSERT_TRUE(reused.Allocate(4));
    EXPECT_EQ(reused.Data(), block);
    EXPECT_EQ(reused.GetLength(), 4);
    // A block too small is replaced.
    ASSERT_TRUE(reused.Allocate(TMemoryBuffer::kGrowStep + 1));
    EXPECT_EQ(reused.GetLength(), TMemoryBuffer::kGrowStep + 1);
}

TEST(MemoryBuffer, CompressesAndInflatesInPlace)
{
    for (size_t size : {0u, 1u, 1000u, 700000u}) {
        TBytes original = PatternBytes(size, 3, true);
        TMemoryBuffer buffer;
        Fill(buffer, original);
        ASSERT_TRUE(buffer.Compress()) << size;
        if (size > 1000) {
            EXPECT_LT(buffer.GetLength(), int(size / 2));
        }
        ASSERT_TRUE(buffer.Deompress(int(size))) << size;
        EXPECT_EQ(Content(buffer), original) << size;
    }
}

TEST(MemoryBuffer, FailedInflationKeepsTheContentAndLogs)
{
    TMemoryBuffer buffer;
    buffer << "not a zlib stream";
    TLogCapture log;
    EXPECT_FALSE(buffer.Deompress(100));
    EXPECT_TRUE(log.Contains("TMemoryBuffer::Deompress failed (srclen: 17, destlen: 100)"));
    EXPECT_EQ(buffer.View(), "not a zlib stream");

    // Too small a target and absurd sizes fail the same way.
    TBytes original = PatternBytes(5000, 4, true);
    Fill(buffer, original);
    ASSERT_TRUE(buffer.Compress());
    int stored = buffer.GetLength();
    EXPECT_FALSE(buffer.Deompress(4999));
    EXPECT_FALSE(buffer.Deompress(-1));
    EXPECT_FALSE(buffer.Deompress(TMemoryBuffer::kMaxUncompressedSize + 1));
    EXPECT_EQ(buffer.GetLength(), stored);
    ASSERT_TRUE(buffer.Deompress(5000));
    EXPECT_EQ(Content(buffer), original);
}

TEST(MemoryBuffer, CipherKeyIsTheFirstSixteenHexDigitsOfTheMd5)
{
    const std::string password = "QZPL4Y3R";
    std::string hex = Md5HexDigestOfString(password);
    // Enciphering zeros shows the key stream itself.
    TMemoryBuffer buffer;
    Fill(buffer, TBytes(40, 0));
    ASSERT_TRUE(buffer.Xor(password));
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(buffer.Data()[i], uint8_t(hex[i % 16])) << i;

    // Every call starts again at key character 0: pieces of 16-byte multiples match
    // the whole, and the key offset lets any piece continue the stream.
    TBytes data = PatternBytes(100, 9);
    TMemoryBuffer whole;
    Fill(whole, data);
    whole.Xor(password);
    TBytes pieces = data;
    XorWithPasswordKey(pieces.data(), 32, password);
    XorWithPasswordKey(pieces.data() + 32, 68, password);
    EXPECT_EQ(pieces, Content(whole));
    TBytes odd = data;
    XorWithPasswordKey(odd.data(), 7, password);
    XorWithPasswordKey(odd.data() + 7, 93, password, 7);
    EXPECT_EQ(odd, Content(whole));
    TBytes restarted = data;
    XorWithPasswordKey(restarted.data(), 7, password);
    XorWithPasswordKey(restarted.data() + 7, 93, password);
    EXPECT_NE(restarted, Content(whole));

    // Twice restores; the empty password changes nothing.
    whole.Xor(password);
    EXPECT_EQ(Content(whole), data);
    whole.Xor("");
    EXPECT_EQ(Content(whole), data);
    // The password is taken as UTF-8.
    TMemoryBuffer utf8;
    Fill(utf8, TBytes(16, 0));
    utf8.Xor("\xc3\xa4");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(utf8.Data()), 16),
        Md5HexDigest("\xc3\xa4", 2).substr(0, 16));
}

TEST(MemoryBuffer, MissingBlockIsLoggedOnAccess)
{
    TMemoryBuffer buffer;
    TLogCapture log;
    EXPECT_EQ(buffer.GetData(), nullptr);
    EXPECT_TRUE(log.Contains("Accessing buffer of memory file but buffer does not exist"));
    EXPECT_TRUE(buffer.Xor("key"));
    TMemoryBuffer moved(std::move(buffer));
    EXPECT_EQ(moved.GetLength(), 0);
}
