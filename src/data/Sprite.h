#pragma once
// A reference to one picture as a plain value: the file, where it is drawn relative to
// its owner, how transparency is found, the scale, and the pause when it is an
// animation frame. The picture classes derive from it, so a loaded picture is also
// the sprite it was loaded from.

#include <cstdint>
#include <string>
#include <utility>

#include "data/Geometry.h"
#include "platform/FileName.h"

enum TTransparencyMode : int {
    eTransparencyUndefined = -1, // the picture loader decides
    eTransparencyNone = 0,
    eTransparencyColorKey = 1,
    eTransparencyAlpha = 2,
};

class TSprite {
public:
    TSprite();
    // The size rectangle is not copied: it belongs to a loaded picture.
    TSprite(const TSprite& other);
    TSprite& operator=(const TSprite& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    // Virtual because pictures derive from sprites and are deleted through either type.
    virtual ~TSprite() = default;

    // Copies everything but the size rectangle.
    virtual void Assign(const TSprite& other);
    // Back to the defaults; the size rectangle is kept.
    void Reset();

    // Mode, pause, path, position, mirrored flag and name; the colour only in
    // colour-key mode. Scale, has-alpha and size are not compared.
    bool operator==(const TSprite& other) const;
    bool operator!=(const TSprite& other) const { return !(*this == other); }

    std::string ToString() const;

    const std::string& GetName() const { return m_Name; }
    void SetName(const std::string& name) { m_Name = name; }
    void SetName(std::string&& name) { m_Name = std::move(name); }

    void SetSize(int width, int height) { m_Size = TRect(0, 0, width, height); }
    const TRect& GetSize() const { return m_Size; }
    int GetWidth() const { return m_Size.width; }
    int GetHeight() const { return m_Size.height; }
    int GetScaledWidth() const;
    int GetScaledHeight() const;

    bool IsEmpty() const { return !m_Path.IsOk(); }

    const TPoint& GetPosition() const { return m_Position; }
    // A scale above 0 also replaces the scale percent.
    void SetPosition(const TPoint& position, int16_t scale = 0);
    int16_t GetScale() const { return m_Scale; }

    // The colour is stored only for colour-key mode.
    void SetTransparency(TTransparencyMode mode, uint32_t colour = 0);
    TTransparencyMode GetTransparency() const { return m_Transparency; }
    uint32_t GetTransparencyColor() const { return m_TransparencyColor; }

    const TFileName& GetPath() const { return m_Path; }
    void SetPath(const TFileName& path) { m_Path = path; }
    void SetPath(TFileName&& path) { m_Path = std::move(path); }

    bool HasAlpha() const { return m_HasAlpha; }
    void SetHasAlpha(bool hasAlpha) { m_HasAlpha = hasAlpha; }

    bool IsMirrored() const { return m_Mirrored; }
    void SetMirrored(bool mirrored) { m_Mirrored = mirrored; }

    int32_t GetPause() const { return m_Pause; }
    void SetPause(int32_t pause) { m_Pause = pause; }

protected:
    std::string m_Name;
    TRect m_Size;
    TPoint m_Position;
    uint32_t m_TransparencyColor = 0;
    TTransparencyMode m_Transparency = eTransparencyUndefined;
    TFileName m_Path;
    bool m_HasAlpha = false;
    bool m_Mirrored = false;
    int16_t m_Scale = 100;
    int32_t m_Pause = -1;
};

// "eTransparencyNone" and so on; "eTransparencyUndefined" for anything unknown.
const char* TransparencyModeName(int mode);
