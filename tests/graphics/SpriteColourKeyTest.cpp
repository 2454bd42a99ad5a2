// Older project files chose a sprite's colour key by a pixel of its picture; the
// player's own graphics start-up makes the project reader able to look it up.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "control/GameParts.h"
#include "control/GameServices.h"
#include "control/SdlGameWindow.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/XmlFileReader.h"
#include "data/XmlNames.h"
#include "graphics/GraphicsInterface.h"
#include "platform/Log.h"
#include "support/TempFolder.h"

namespace {

uint32_t Colour(const fixtures::Rgba& pixel)
{
    return uint32_t(pixel.r) | uint32_t(pixel.g) << 8 | uint32_t(pixel.b) << 16;
}

TEST(SpriteColourKeyTest, GraphicsStartUpLetsOldSpritesPickTheirKeyColour)
{
    TTempFolder game;
    ASSERT_FALSE(game.Path().empty());
    const fixtures::Image image = fixtures::Pattern(4, 3);
    const fixtures::Bytes png = fixtures::MakePng(image, false);
    game.Write("pics/key.png", std::string(png.begin(), png.end()));
    TComposedFileManager::SetGameFolder(game.Path());
    RegisterXMLNamesUpTo(kFieldAnimationOldSprite);
    // Whatever an earlier test installed: here only start-up may install the lookup.
    SetSpriteColourKeyPicker(nullptr);

    TSdlGameWindow window;
    TGameStartupServices services(window, DefaultGameParts());
    TGraphicsOptions options;
    options.preloaderThreads = 1;
    services.CreateGraphics(options);

    struct Case {
        const char* path;
        int x, y;
        TTransparencyMode mode;
        uint32_t colour;
    };
    const Case cases[] = {
        {"pics/key.png", 2, 1, eTransparencyColorKey, Colour(image.At(2, 1))},
        {"pics/key.png", 0, 0, eTransparencyColorKey, Colour(image.At(0, 0))},
        {"pics/missing.png", 2, 1, eTransparencyUndefined, 0}, // cannot be read
    };
    const std::string element = "T" + std::to_string(kFieldAnimationOldSprite);
    std::string text = "<T9>";
    for (const Case& c : cases)
        text += "<" + element + " T7=\"" + c.path + "\"><T10 T1=\"" + std::to_string(c.x) + "\" T2=\""
            + std::to_string(c.y) + "\"/></" + element + ">";
    text += "</T9>";
    TXMLFileReader reader;
    ASSERT_TRUE(reader.OpenFromString(text));
    ASSERT_TRUE(reader.FirstChild());
    TLogCapture log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + std::string(" ") + std::to_string(c.x));
        TSprite sprite;
        EXPECT_TRUE(reader.ReadSprite(kFieldAnimationOldSprite, sprite));
        EXPECT_EQ(sprite.GetTransparency(), c.mode);
        EXPECT_EQ(sprite.GetTransparencyColor(), c.colour);
    }
    EXPECT_TRUE(log.Contains("pics/missing.png"));
    // The pictures were only read for a pixel: nothing went into the sprite cache.
    ASSERT_NE(GetGraphicsInterface(), nullptr);
    EXPECT_EQ(GetGraphicsInterface()->GetCacheTotal(), 0);
    services.DeleteGraphics();
    TComposedFileManager::Reset();
}

} // namespace
