#include "graphics/SpriteColourKey.h"

#include "data/XmlFileReader.h"
#include "graphics/PictureIO.h"

bool PickSpriteColourKey(const TSprite& sprite, int x, int y, uint32_t& colour)
{
    // Decoded only: the pixel is all that is needed, so no texture and no cache entry.
    TPictureIO picture(sprite, false);
    if (!picture.Load(sprite.GetPath(), ePictureLoadDecodeOnly))
        return false;
    colour = static_cast<uint32_t>(picture.GetPixelColour(x, y, 1.0));
    return true;
}

void InstallSpriteColourKeyPicker()
{
    SetSpriteColourKeyPicker(PickSpriteColourKey);
}
