#pragma once
// Interim: the few sprite fields that pixel buffers and decoders read, with the sprite
// value's names, until the sprite value itself is available to this layer. Pictures
// then derive from it directly and this header goes away.

#include <string>

#include "platform/FileName.h"

enum TTransparencyMode : int {
    eTransparencyUndefined = -1,
    eTransparencyNone = 0,
    eTransparencyColorKey = 1,
    eTransparencyAlpha = 2,
};

class TPictureSpriteBase {
public:
    void SetSize(int width, int height)
    {
        m_Width = width;
        m_Height = height;
    }
    int GetWidth() const { return m_Width; }
    int GetHeight() const { return m_Height; }
    const TFileName& GetPath() const { return m_Path; }
    void SetPath(const TFileName& path) { m_Path = path; }
    // The colour is kept only for colour-key mode.
    void SetTransparency(int mode, int colour)
    {
        m_Mode = mode;
        if (mode == eTransparencyColorKey)
            m_Colour = colour;
    }
    int GetTransparency() const { return m_Mode; }
    int GetTransparencyColor() const { return m_Colour; }
    void SetHasAlpha(bool alpha) { m_HasAlpha = alpha; }
    bool HasAlpha() const { return m_HasAlpha; }

private:
    int m_Width = 0;
    int m_Height = 0;
    TFileName m_Path;
    int m_Mode = eTransparencyUndefined;
    int m_Colour = 0;
    bool m_HasAlpha = false;
};
