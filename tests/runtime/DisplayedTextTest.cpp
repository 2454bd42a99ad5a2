#include <gtest/gtest.h>

#include "runtime/DisplayedText.h"

TEST(DisplayedText, TextsArePlacedAboveOrBesideTheirCharacterInsideTheArea)
{
    struct TCase {
        const char* name;
        TRect character;
        int width, height;
        TRect area;
        TPoint anchor; // horizontal centre and top
    };
    const TRect screen(0, 0, 640, 480);
    const TCase cases[] = {
        {"centred above", {300, 200, 41, 100}, 100, 30, screen, {320, 170}},
        {"no room above, more room left", {500, 10, 40, 100}, 100, 30, screen, {450, 10}},
        {"no room above, more room right", {100, 10, 40, 100}, 100, 30, screen, {189, 10}},
        {"clamped at the left", {-20, 200, 40, 100}, 100, 30, screen, {50, 170}},
        {"clamped at the right", {620, 200, 40, 100}, 100, 30, screen, {589, 170}},
        {"clamped at the bottom", {500, 20, 40, 100}, 100, 30, {0, 0, 640, 40}, {450, 9}},
        {"scrolled area", {1300, 300, 40, 100}, 100, 30, {1280, 0, 640, 480}, {1330, 270}},
        {"wider than the area", {500, 200, 40, 100}, 700, 30, screen, {289, 170}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TGText::PlaceNextToCharacter(c.character, c.width, c.height, c.area), c.anchor) << c.name;
}
