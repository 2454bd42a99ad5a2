#pragma once
// The atlas: pictures cut into tiles of at most 256 x 256, packed into shared textures
// (normally 256 x 256) by a quadrant tree with a best-fit search. The list index of a
// texture is the texture index that tiles refer to; emptied textures stay as free
// slots that the next new texture reuses.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "graphics/TextureSet.h"

struct TGLTexture;

constexpr int kAtlasTextureSize = 256;

enum TPackQuadrant : int {
    ePackTopLeft = 1,
    ePackTopRight = 2,
    ePackBottomLeft = 4,
    ePackBottomRight = 8,
};

// One region of a texture with the rectangle placed at its top-left corner; the other
// three quadrants around the split point are free or used (flags), and used regions
// bigger than their rectangle hold a child node.
struct TPackNode {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0; // x1 and y1 exclusive
    int width = 0, height = 0;
    int placedWidth = 0, placedHeight = 0; // a x b
    int sx = 0, sy = 0; // split point
    int rightWidth = 0, bottomHeight = 0;
    int flags = 0; // TPackQuadrant bits in use
    std::array<std::unique_ptr<TPackNode>, 4> children;
    TPackNode* parent = nullptr;

    // A region with a rectangle of a x b placed in its top-left quadrant (flag 1);
    // a placed size of 0 x 0 gives an empty node (flags 0).
    void Reset(int left, int top, int right, int bottom, int a, int b, TPackNode* owner);
    bool Contains(int left, int top, int right, int bottom) const
    {
        return x0 <= left && y0 <= top && right <= x1 && bottom <= y1;
    }
    // Clears the quadrant flags that the rectangle covers.
    void FreeRect(int left, int top, int right, int bottom);
};

struct TTexture {
    TGLTexture* glTexture = nullptr; // null: a free slot
    float width = 0.0f;
    float height = 0.0f;
    int64_t usedArea = 0; // texels covered by placed rectangles
    int bytesPerTexel = 0;
    TPackNode root;
    // Placing only takes room, so a size the tree had no room for fails again until
    // something is given back: for each width, the least height known not to fit
    // (0: not known), taken from the free regions after a failed search. Lets the
    // search pass over full textures at once.
    std::array<uint16_t, kAtlasTextureSize + 1> noRoomHeight{};
    bool noRoomKnown = false;

    // True when w x h cannot fit: more than the free area, or a size known not to fit.
    bool IsKnownFull(int w, int h) const
    {
        if (int64_t(w) * h > int64_t(kAtlasTextureSize) * kAtlasTextureSize - usedArea)
            return true;
        return w >= 0 && w <= kAtlasTextureSize && noRoomHeight[size_t(w)] != 0 && h >= noRoomHeight[size_t(w)];
    }
    void RememberNoRoom();
    void ForgetNoRoom()
    {
        if (noRoomKnown)
            noRoomHeight.fill(0);
        noRoomKnown = false;
    }
};

// What the atlas needs from the drawing back end: making and deleting GL textures.
class TTextureCreator {
public:
    virtual ~TTextureCreator() = default;
    // Creates the GL texture of the record (texture.glTexture); false after a log line.
    virtual bool CreateTexture(int width, int height, int bytesPerTexel, TTexture& texture) = 0;
    // Deletes the GL texture object and nulls the pointer; null is allowed.
    virtual void DeleteTexture(TGLTexture*& texture) = 0;
};

class TTextureAtlas {
public:
    explicit TTextureAtlas(TTextureCreator& creator) : m_Creator(creator) {}
    // Deletes the records only: the back end releases the GL textures first.
    ~TTextureAtlas() = default;
    TTextureAtlas(const TTextureAtlas&) = delete;
    TTextureAtlas& operator=(const TTextureAtlas&) = delete;

    // Places every tile of a picture into the set; on failure nothing stays placed.
    bool AllocateTiles(int width, int height, int bytesPerTexel, TTextureSet& set, bool exactSize);
    // Places one rectangle; texture index -1 on failure.
    TTileRecord FindSpace(int width, int height, int bytesPerTexel, bool exactSize);
    // One texture of exactly the picture's size holding the whole picture as one tile.
    bool AllocateTextureSpace(int width, int height, int bytesPerTexel, TTextureSet& set);
    void ReleaseTile(const TTileRecord& tile);
    // Appends 256 x 256 textures that stay even when empty; false when both counts are 0.
    bool PreallocateTextures(int count3, int count4);

    bool IsPreallocated() const { return m_Preallocated; }
    int GetTextureCount() const { return static_cast<int>(m_Textures.size()); }
    TTexture* GetTexture(int index) const;
    const std::vector<std::unique_ptr<TTexture>>& GetTextures() const { return m_Textures; }
    // Deletes the GL texture of every record through the creator (back end shutdown).
    void DeleteAllTextures();

private:
    int TakeFreeSlot();
    bool PlaceInTree(TPackNode& root, int width, int height, int& x, int& y);

    TTextureCreator& m_Creator;
    std::vector<std::unique_ptr<TTexture>> m_Textures;
    bool m_Preallocated = false;
};
