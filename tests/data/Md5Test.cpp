#include <gtest/gtest.h>

#include <string>

#include "data/Md5.h"

TEST(Md5, MatchesTheRfc1321TestSuite)
{
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
            "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Md5HexDigestOfString(c.text), c.digest) << '"' << c.text << '"';
}

TEST(Md5, PiecewiseUpdatesGiveTheSameDigest)
{
    // Lengths around the 56- and 64-byte padding boundaries, fed in uneven pieces.
    for (size_t length : {55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u}) {
        std::string text(length, '\0');
        for (size_t i = 0; i < length; ++i)
            text[i] = char('a' + i * 7 % 26);
        TMd5 md5;
        for (size_t pos = 0; pos < length;) {
            size_t piece = std::min<size_t>(length - pos, 1 + pos % 37);
            md5.Update(text.data() + pos, piece);
            pos += piece;
        }
        EXPECT_EQ(md5.Finish(), Md5Digest(text.data(), text.size())) << length;
    }
    // UTF-8 bytes are hashed as they stand.
    EXPECT_EQ(Md5HexDigestOfString("\xc3\xa4"), "8419b71c87a225a2c70b50486fbee545");
}
