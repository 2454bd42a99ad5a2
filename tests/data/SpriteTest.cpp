/*
 * Checks the value behaviour of TSprite: its text form, what equality compares, how sizes are
 * scaled, and what copying and resetting carry over. The tests build their own sprites and share
 * no state, so their order does not matter. Values go in through the setters and are read back
 * through ToString, operator== or a getter. This matters for SetTransparency and SetPosition,
 * which can keep an old colour or scale instead of the one passed.
 */
#include <gtest/gtest.h>

#include "data/Sprite.h"

TEST(Sprite, DefaultSpritePrintsEmptyPathUndefinedModeAndNoPause)
{
    TSprite sprite;
    EXPECT_EQ(sprite.ToString(),
        "{path='',position={x=0,y=0},transparency=eTransparencyUndefined,transpcolor=0,pause=-1}");
    EXPECT_TRUE(sprite.IsEmpty());
    EXPECT_EQ(sprite.GetScale(), 100);
    EXPECT_FALSE(sprite.IsMirrored());
    EXPECT_FALSE(sprite.HasAlpha());
}

TEST(Sprite, TextFormNamesTheModeAndWritesTheFullPath)
{
    TSprite sprite;
    // The path mixes both separators on purpose: the text form below has forward slashes only,
    // while the case and the space stay as given.
    sprite.SetPath(TFileName("pics\\scene 1/back.png"));
    sprite.SetPosition(TPoint(-3, 7));
    sprite.SetTransparency(eTransparencyColorKey, 0xff00ff);
    sprite.SetPause(120);
    EXPECT_EQ(sprite.ToString(),
        "{path='pics/scene 1/back.png',position={x=-3,y=7},transparency=eTransparencyColorKey,"
        "transpcolor=16711935,pause=120}");
    // The cast forces in the value 7, which prints under the same name as the undefined mode, so
    // the text does not tell the two apart.
    sprite.SetTransparency(static_cast<TTransparencyMode>(7));
    EXPECT_NE(sprite.ToString().find("transparency=eTransparencyUndefined"), std::string::npos);
}

TEST(Sprite, EqualityIgnoresScaleAlphaFlagAndSizeButNotTheOtherFields)
{
    TSprite a;
    a.SetPath(TFileName("a.png"));
    a.SetName("frame");
    TSprite b(a);
    // Passing the default position leaves the scale of 150 as the only change made by this call,
    // so a and b differ just in scale, alpha flag and size.
    b.SetPosition(TPoint(0, 0), 150);
    b.SetHasAlpha(true);
    b.SetSize(20, 30);
    EXPECT_TRUE(a == b);

    struct Change {
        const char* what;
        void (*apply)(TSprite&);
    };
    const Change changes[] = {
        {"mode", [](TSprite& s) { s.SetTransparency(eTransparencyAlpha); }},
        {"pause", [](TSprite& s) { s.SetPause(5); }},
        {"path", [](TSprite& s) { s.SetPath(TFileName("b.png")); }},
        {"position", [](TSprite& s) { s.SetPosition(TPoint(1, 0)); }},
        {"mirrored", [](TSprite& s) { s.SetMirrored(true); }},
        {"name", [](TSprite& s) { s.SetName("other"); }},
    };
    // A fresh copy of a for each change keeps the changes from adding up, so a failure belongs to
    // the one field named in the message.
    for (const Change& change : changes) {
        TSprite c(a);
        change.apply(c);
        EXPECT_FALSE(a == c) << change.what;
    }
}

TEST(Sprite, ColoursCountOnlyInColourKeyMode)
{
    TSprite a, b;
    a.SetTransparency(eTransparencyColorKey, 1);
    b.SetTransparency(eTransparencyColorKey, 2);
    EXPECT_FALSE(a == b);
    // At this point a holds colour 1 and b holds colour 2. They still compare equal, because
    // neither is in colour key mode.
    a.SetTransparency(eTransparencyNone, 99); // the colour is kept as it was
    b.SetTransparency(eTransparencyNone);
    EXPECT_EQ(a.GetTransparencyColor(), 1u);
    EXPECT_TRUE(a == b);
}

TEST(Sprite, PathsNameTheSameFileWhateverTheCaseOrSeparators)
{
    TSprite a, b;
    a.SetPath(TFileName("Pics/Back.PNG"));
    b.SetPath(TFileName("pics\\back.png"));
    EXPECT_TRUE(a == b);
}

TEST(Sprite, ScaledSizesRoundHalfUp)
{
    struct Case {
        int16_t scale;
        int width;
        int expected;
    };
    // Half a pixel goes up: 3 at 150% is 4.5 and gives 5, and 1 at 33% is 0.33 and gives 0. The
    // negative row matches adding 50 before a division that truncates toward zero: -600 + 50 is
    // -550, which gives -5.
    const Case cases[] = {{150, 3, 5}, {33, 1, 0}, {100, 640, 640}, {50, 3, 2}, {200, -3, -5}};
    for (const Case& c : cases) {
        TSprite sprite;
        sprite.SetPosition(TPoint(), c.scale);
        sprite.SetSize(c.width, c.width);
        EXPECT_EQ(sprite.GetScaledWidth(), c.expected) << c.scale << " " << c.width;
        EXPECT_EQ(sprite.GetScaledHeight(), c.expected);
    }
    TSprite huge;
    huge.SetPosition(TPoint(), 32767);
    // The product is about 3.5e13, far beyond 32 bits, so the test asks for a nonzero result and
    // not for an exact number.
    huge.SetSize(1 << 30, 1);
    EXPECT_NE(huge.GetScaledWidth(), 0); // no overflow trap
}

TEST(Sprite, SetPositionKeepsTheScaleForZeroOrNegativeScales)
{
    TSprite sprite;
    sprite.SetPosition(TPoint(1, 2), 70);
    sprite.SetPosition(TPoint(3, 4), 0);
    EXPECT_EQ(sprite.GetScale(), 70);
    sprite.SetPosition(TPoint(5, 6), -20);
    EXPECT_EQ(sprite.GetScale(), 70);
    // A refused scale does not refuse the whole call: the position still moves.
    EXPECT_EQ(sprite.GetPosition(), TPoint(5, 6));
}

TEST(Sprite, CopiesAndResetsLeaveTheSizeAlone)
{
    TSprite loaded;
    loaded.SetPath(TFileName("x.png"));
    loaded.SetSize(64, 48);
    loaded.SetHasAlpha(true);
    loaded.SetMirrored(true);
    TSprite copy(loaded);
    EXPECT_EQ(copy.GetWidth(), 0);
    EXPECT_EQ(copy.GetHeight(), 0);
    EXPECT_TRUE(copy.HasAlpha());
    EXPECT_TRUE(copy.IsMirrored());

    TSprite assigned;
    assigned.SetSize(5, 5);
    assigned = loaded;
    // Assignment keeps the target's own 5, neither taking over 64 nor clearing it to 0 as a new
    // copy has it.
    EXPECT_EQ(assigned.GetWidth(), 5);

    loaded.Reset();
    EXPECT_EQ(loaded.GetWidth(), 64);
    EXPECT_TRUE(loaded.IsEmpty());
    EXPECT_FALSE(loaded.HasAlpha());
    EXPECT_EQ(loaded.GetPause(), -1);
}
