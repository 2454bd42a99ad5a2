#pragma once
// The atlas: pictures cut into tiles of at most 256 x 256, packed into shared textures
// (normally 256 x 256) by a quadrant tree with a best-fit search. The list index of a
// texture is the texture index that tiles refer to; emptied textures stay as free
// slots that the next new texture reuses.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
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
    // The sizes of a texture's free regions: a picture fits exactly when one of them
    // is at least as wide and as high.
    using TRooms = std::vector<std::pair<int16_t, int16_t>>;
    // For every 4th width (w from 4 k + 1 on), the tallest free region at least that
    // wide, in a byte (255: 255 or more): one cache line that says when a picture
    // cannot fit.
    static constexpr int kBoundStep = 4;
    using TFitBound = std::array<uint8_t, kAtlasTextureSize / kBoundStep>;
    // The bounds of the shared textures of one texel size over the texture list, each
    // inner entry the largest of its two below, so that the first texture with room is
    // found without visiting those that cannot hold the picture.
    struct TFitTree {
        size_t leaves = 0;
        std::vector<TFitBound> nodes; // 1 the root; leaves from `leaves` on
    };

    int TakeFreeSlot();
    bool PlaceInTree(TPackNode& root, int width, int height, int& x, int& y);
    // Brings the free-slot set and the bounds up to date after a texture changed.
    void TextureChanged(int index);
    void SetFitBound(int bytesPerTexel, int index, const TFitBound& bound);
    // The first texture (by index, in the subtree at `node`) with room for w x h; -1
    // when none has.
    int FindFirstFit(const TFitTree& tree, size_t node, int w, int h) const;

    TTextureCreator& m_Creator;
    std::vector<std::unique_ptr<TTexture>> m_Textures;
    std::vector<uint64_t> m_FreeSlots; // a bit for each free slot
    std::map<int, TFitTree> m_FitTrees; // by bytes per texel
    std::vector<int> m_FitBytes; // the tree each texture's bound is in (0: none)
    std::vector<TRooms> m_Rooms; // each texture's free regions
    bool m_Preallocated = false;
};
