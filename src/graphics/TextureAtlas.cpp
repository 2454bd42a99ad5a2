/*
 * Finds room for rectangles in shared textures and gives it back. AllocateTiles cuts a picture
 * into tiles and asks FindSpace for each; FindSpace takes the first texture with room, lets
 * PlaceInTree pick the tightest region in it, and makes a new texture when there is none.
 * ReleaseTile walks the same tree to free the region and may delete a texture that has become
 * empty. The free-slot bits, room lists and bound trees are derived from the texture records, so
 * TextureChanged must run after a record changes and before the next search.
 */
#include "graphics/TextureAtlas.h"

#include <algorithm>
#include <bit>

#include "platform/Log.h"

// Starts the node over, split at (sx, sy), the bottom-right corner of the placed rectangle. A 64 x
// 64 rectangle in the region (0, 0)-(256, 256) puts the split at (64, 64), with 192 left to the
// right and 192 below. Old children are destroyed, so no pointer to them may be kept.
void TPackNode::Reset(int left, int top, int right, int bottom, int a, int b, TPackNode* owner)
{
    for (auto& child : children)
        child.reset();
    x0 = left;
    y0 = top;
    x1 = right;
    y1 = bottom;
    width = right - left;
    height = bottom - top;
    placedWidth = a;
    placedHeight = b;
    // With a = b = 0 the split falls on the top-left corner, so the bottom-right quadrant covers
    // the whole region and an empty node still offers all its room.
    sx = x0 + a;
    sy = y0 + b;
    rightWidth = width - a;
    bottomHeight = height - b;
    flags = (a > 0 && b > 0) ? ePackTopLeft : 0;
    parent = owner;
}

// Works by overlap with the split point, so one call can free a pair of quadrants: with the split
// at (64, 64), the rectangle (64, 0)-(256, 256) frees top-right and bottom-right. The rectangle
// must be one given out from this node or the region of one of its children.
void TPackNode::FreeRect(int left, int top, int right, int bottom)
{
    if (left < sx && top < sy)
        flags &= ~ePackTopLeft;
    if (right > sx) {
        if (top < sy)
            flags &= ~ePackTopRight;
        if (bottom > sy)
            flags &= ~ePackBottomRight;
    }
    if (left < sx && bottom > sy)
        flags &= ~ePackBottomLeft;
}

namespace {

// Every free region the best-fit search weighs (Consider below), by its size.
template <typename TAdd>
void ForEachFreeRegion(const TPackNode& node, TAdd&& add)
{
    for (const auto& child : node.children) {
        if (child)
            ForEachFreeRegion(*child, add);
    }
    // The same four tests as in SearchBestFit. If they differed, FindFirstFit could name a texture
    // in which PlaceInTree finds no place, and FindSpace would make a new texture instead.
    const bool tl = !(node.flags & ePackTopLeft);
    const bool tr = !(node.flags & ePackTopRight) && node.sx < node.x1;
    const bool bl = !(node.flags & ePackBottomLeft) && node.sy < node.y1;
    const bool br = !(node.flags & ePackBottomRight) && node.sx < node.x1 && node.sy < node.y1;
    const int a = node.placedWidth, b = node.placedHeight, rw = node.rightWidth, bh = node.bottomHeight;
    if (tl && bl)
        add(a, node.height);
    if (tl && tr)
        add(node.width, b);
    if (tr && br)
        add(rw, node.height);
    if (bl && br)
        add(node.width, bh);
    if (tl)
        add(a, b);
    if (tr)
        add(rw, b);
    if (br)
        add(rw, bh);
    if (bl)
        add(a, bh);
}

} // namespace

namespace {

template <size_t kSize>
bool SameBytes(const std::array<uint8_t, kSize>& a, const std::array<uint8_t, kSize>& b)
{
    // A plain loop the compiler widens, rather than a call to memcmp for one cache line.
    uint8_t differ = 0;
    for (size_t k = 0; k < kSize; ++k)
        differ |= uint8_t(a[k] ^ b[k]);
    return differ == 0;
}

// The size alone decides, so a texture made with an exact size of 256 x 256 counts as shared too.
bool IsAtlasSized(const TTexture& texture)
{
    return texture.width == float(kAtlasTextureSize) && texture.height == float(kAtlasTextureSize);
}

struct TBestFit {
    TPackNode* node = nullptr;
    int code = 0;
    double ratio = 0.0;
};

// Rates a region by the share of it that the rectangle fills: 64 x 64 fills a quarter of 64 x 256
// but half of 128 x 64, so the latter wins. On a tie the earlier candidate stays, because the test
// is strict.
void Consider(TBestFit& best, TPackNode& node, int code, int64_t area, int w, int h)
{
    if (area <= 0)
        return;
    const double ratio = static_cast<double>(w) * h / static_cast<double>(area);
    if (ratio > best.ratio) {
        best.node = &node;
        best.code = code;
        best.ratio = ratio;
    }
}

// Offers the free regions that can hold w x h to Consider, children before the node itself. With
// 64 x 64 placed in a 256 x 256 node, a 100 x 50 request fits the right column (192 x 256) and the
// bottom row (256 x 192); their areas are equal, so the right column, weighed first, wins and the
// rectangle lands at (64, 0).
void SearchBestFit(TPackNode& node, int w, int h, TBestFit& best)
{
    // A child smaller than the rectangle in either direction is skipped with its whole subtree, as
    // nothing inside it can be larger.
    for (auto& child : node.children) {
        if (child && child->width >= w && child->height >= h)
            SearchBestFit(*child, w, h, best);
    }
    const bool tl = !(node.flags & ePackTopLeft);
    const bool tr = !(node.flags & ePackTopRight) && node.sx < node.x1;
    const bool bl = !(node.flags & ePackBottomLeft) && node.sy < node.y1;
    const bool br = !(node.flags & ePackBottomRight) && node.sx < node.x1 && node.sy < node.y1;
    bool aloneTl = tl, aloneTr = tr, aloneBl = bl, aloneBr = br;
    const int a = node.placedWidth, b = node.placedHeight;
    const int rw = node.rightWidth, bh = node.bottomHeight;
    const int64_t W = node.width, H = node.height;

    // Two-quadrant regions first; a region that could hold the rectangle is no longer
    // looked at as single quadrants, whether or not it wins.
    if (tl && bl && w <= a && h <= H) {
        Consider(best, node, ePackTopLeft | ePackBottomLeft, int64_t(a) * H, w, h);
        aloneTl = aloneBl = false;
    }
    if (tl && tr && h <= b && w <= W) {
        Consider(best, node, ePackTopLeft | ePackTopRight, int64_t(b) * W, w, h);
        aloneTl = aloneTr = false;
    }
    if (tr && br && w <= rw && h <= H) {
        Consider(best, node, ePackTopRight | ePackBottomRight, int64_t(rw) * H, w, h);
        aloneTr = aloneBr = false;
    }
    if (bl && br && h <= bh && w <= W) {
        Consider(best, node, ePackBottomLeft | ePackBottomRight, int64_t(bh) * W, w, h);
        aloneBl = aloneBr = false;
    }
    if (aloneTl && w <= a && h <= b)
        Consider(best, node, ePackTopLeft, int64_t(a) * b, w, h);
    if (aloneTr && w <= rw && h <= b)
        Consider(best, node, ePackTopRight, int64_t(rw) * b, w, h);
    if (aloneBr && w <= rw && h <= bh)
        Consider(best, node, ePackBottomRight, int64_t(rw) * bh, w, h);
    if (aloneBl && w <= a && h <= bh)
        Consider(best, node, ePackBottomLeft, int64_t(a) * bh, w, h);
}

// The rectangle of a region code inside a node.
void RegionRect(const TPackNode& n, int code, int& left, int& top, int& right, int& bottom)
{
    const bool hasLeft = code & (ePackTopLeft | ePackBottomLeft);
    const bool hasRight = code & (ePackTopRight | ePackBottomRight);
    const bool hasTop = code & (ePackTopLeft | ePackTopRight);
    const bool hasBottom = code & (ePackBottomLeft | ePackBottomRight);
    // A side that the code does not reach ends at the split point. With the split at (64, 64) in a
    // 256 x 256 node, top-right plus bottom-right gives (64, 0)-(256, 256). SearchBestFit passes
    // single quadrants or neighbouring pairs, so the result is exactly the free region.
    left = hasLeft ? n.x0 : n.sx;
    right = hasRight ? n.x1 : n.sx;
    top = hasTop ? n.y0 : n.sy;
    bottom = hasBottom ? n.y1 : n.sy;
}

} // namespace

// Puts the rectangle at the top-left corner of the best region and marks that region used. On
// failure the tree, x and y stay as they were.
bool TTextureAtlas::PlaceInTree(TPackNode& root, int w, int h, int& x, int& y)
{
    TBestFit best;
    SearchBestFit(root, w, h, best);
    if (best.node == nullptr)
        return false;
    TPackNode& node = *best.node;
    int left, top, right, bottom;
    RegionRect(node, best.code, left, top, right, bottom);
    // A region larger than the rectangle gets a child node, which takes over the rest of the
    // space. An exact fit needs none: the flags of this node record it, and ReleaseTile clears
    // them from the tile's own rectangle.
    if (right - left > w || bottom - top > h) {
        auto slot = std::find_if(node.children.begin(), node.children.end(),
            [](const std::unique_ptr<TPackNode>& child) { return child == nullptr; });
        if (slot == node.children.end()) {
            // Every used quadrant holds at most one child, so this cannot happen.
            LogError("Texture atlas: no free child slot in packing node");
            return false;
        }
        *slot = std::make_unique<TPackNode>();
        (*slot)->Reset(left, top, right, bottom, w, h, &node);
    }
    // The whole region counts as used here, leftover included; otherwise both this node and the
    // child would offer the same space.
    node.flags |= best.code;
    x = left;
    y = top;
    return true;
}

TTexture* TTextureAtlas::GetTexture(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_Textures.size()))
        return nullptr;
    return m_Textures[static_cast<size_t>(index)].get();
}

// Returns the lowest free index, or appends a record. The slot keeps its free bit until
// TextureChanged sees a GL texture in it, so the caller must finish with one slot before it takes
// another.
int TTextureAtlas::TakeFreeSlot()
{
    for (size_t word = 0; word < m_FreeSlots.size(); ++word) {
        if (m_FreeSlots[word] != 0)
            return static_cast<int>(word * 64 + size_t(std::countr_zero(m_FreeSlots[word])));
    }
    m_Textures.push_back(std::make_unique<TTexture>());
    const int index = static_cast<int>(m_Textures.size() - 1);
    TextureChanged(index);
    return index;
}

// Recomputes a texture's free-slot bit, its list of free sizes and its leaf in the bound tree. It
// reads the GL pointer, the size, the texel size and the packing tree, so these must be set before
// the call.
void TTextureAtlas::TextureChanged(int index)
{
    const TTexture& texture = *m_Textures[size_t(index)];
    if (m_FreeSlots.size() * 64 <= size_t(index))
        m_FreeSlots.resize(size_t(index) / 64 + 1, 0);
    const uint64_t bit = uint64_t(1) << (index % 64);
    if (texture.glTexture == nullptr)
        m_FreeSlots[size_t(index) / 64] |= bit;
    else
        m_FreeSlots[size_t(index) / 64] &= ~bit;
    if (m_FitBytes.size() < m_Textures.size()) {
        m_FitBytes.resize(m_Textures.size(), 0);
        m_Rooms.resize(m_Textures.size());
    }
    TRooms& rooms = m_Rooms[size_t(index)];
    rooms.clear();
    const bool shared = texture.glTexture != nullptr && IsAtlasSized(texture);
    TFitBound bound{};
    if (shared) {
        // The tallest region of each class of widths, then of each class and all wider.
        ForEachFreeRegion(texture.root, [&](int width, int height) {
            if (width <= 0 || height <= 0)
                return;
            width = std::min(width, kAtlasTextureSize);
            rooms.emplace_back(int16_t(width), int16_t(std::min(height, int(INT16_MAX))));
            // A width of 192 goes to column 191 / 4 = 47, shared by widths 189 to 192. A search
            // for 192 may therefore be led to a region only 189 wide; the room list settles that,
            // and no texture that fits is passed over.
            uint8_t& entry = bound[size_t(width - 1) / kBoundStep];
            entry = std::max(entry, uint8_t(std::min(height, int(UINT8_MAX))));
        });
        for (size_t k = bound.size() - 1; k-- > 0;)
            bound[k] = std::max(bound[k], bound[k + 1]);
    }
    int& inTree = m_FitBytes[size_t(index)];
    // A texture that was deleted or came back with another texel size leaves its old tree: an
    // empty bound there keeps searches away from it.
    if (inTree != 0 && (!shared || inTree != texture.bytesPerTexel))
        SetFitBound(inTree, index, TFitBound{});
    inTree = shared ? texture.bytesPerTexel : 0;
    if (shared)
        SetFitBound(texture.bytesPerTexel, index, bound);
}

// Stores one texture's bound as a leaf and renews the entries above it. The tree lies in an array
// as a heap does, with 2 i and 2 i + 1 below node i and entry 0 unused. A texel size seen for the
// first time starts an empty tree.
void TTextureAtlas::SetFitBound(int bytesPerTexel, int index, const TFitBound& bound)
{
    TFitTree& tree = m_FitTrees[bytesPerTexel];
    if (size_t(index) >= tree.leaves) {
        // Twice as many leaves: the old leaves move over and the inner entries are made
        // again from them.
        size_t leaves = std::max<size_t>(tree.leaves, 64);
        while (leaves <= size_t(index))
            leaves *= 2;
        std::vector<TFitBound> nodes(2 * leaves, TFitBound{});
        for (size_t i = 0; i < tree.leaves; ++i)
            nodes[leaves + i] = tree.nodes[tree.leaves + i];
        for (size_t i = leaves - 1; i >= 1; --i) {
            for (size_t k = 0; k < nodes[i].size(); ++k)
                nodes[i][k] = std::max(nodes[2 * i][k], nodes[2 * i + 1][k]);
        }
        tree.leaves = leaves;
        tree.nodes.swap(nodes);
    }
    size_t node = tree.leaves + size_t(index);
    if (SameBytes(tree.nodes[node], bound))
        return;
    tree.nodes[node] = bound;
    for (node /= 2; node >= 1; node /= 2) {
        TFitBound entry;
        const TFitBound& left = tree.nodes[2 * node];
        const TFitBound& right = tree.nodes[2 * node + 1];
        for (size_t k = 0; k < entry.size(); ++k)
            entry[k] = std::max(left[k], right[k]);
        // Above an unchanged entry nothing changes.
        if (SameBytes(tree.nodes[node], entry))
            break;
        tree.nodes[node] = entry;
    }
}

// Tries the left half before the right, so the lowest index that fits is returned. w must be from
// 1 to 256, as it picks a column of the bound; FindSpace checks that.
int TTextureAtlas::FindFirstFit(const TFitTree& tree, size_t node, int w, int h) const
{
    // The bounds only say where the picture cannot fit; each texture's own room decides.
    const size_t column = size_t(w - 1) / kBoundStep;
    // Bounds stop at 255, so a height of 256 is compared as 255 and left to the room list.
    if (node >= tree.nodes.size() || tree.nodes[node][column] < std::min(h, int(UINT8_MAX)))
        return -1;
    if (node >= tree.leaves) {
        const size_t index = node - tree.leaves;
        if (index < m_Rooms.size()) {
            for (const auto& [width, height] : m_Rooms[index]) {
                if (width >= w && height >= h)
                    return static_cast<int>(index);
            }
        }
        return -1;
    }
    const int left = FindFirstFit(tree, 2 * node, w, h);
    return left >= 0 ? left : FindFirstFit(tree, 2 * node + 1, w, h);
}

// Takes the first texture with room, then the best region within it. An exact-size request skips
// the search, since it wants a texture of its own.
TTileRecord TTextureAtlas::FindSpace(int w, int h, int bytesPerTexel, bool exactSize)
{
    TTileRecord tile;
    auto tree = m_FitTrees.find(bytesPerTexel);
    if (!exactSize && tree != m_FitTrees.end() && w >= 1 && h >= 1 && w <= kAtlasTextureSize
        && h <= kAtlasTextureSize) {
        const int index = FindFirstFit(tree->second, 1, w, h);
        int x = 0, y = 0;
        if (index >= 0 && PlaceInTree(m_Textures[size_t(index)]->root, w, h, x, y)) {
            TTexture& texture = *m_Textures[size_t(index)];
            texture.usedArea += int64_t(w) * h;
            TextureChanged(index);
            tile.textureIndex = index;
            tile.x = static_cast<float>(x);
            tile.y = static_cast<float>(y);
            tile.placedLeft = x;
            tile.placedTop = y;
            tile.placedRight = x + w;
            tile.placedBottom = y + h;
            return tile;
        }
    }
    if (m_Preallocated) {
        LogWarning("Preallocated textures are used but no free texture was found. You should "
                   "increase the preallocated textures.");
    }
    const int textureWidth = exactSize ? w : kAtlasTextureSize;
    const int textureHeight = exactSize ? h : kAtlasTextureSize;
    const int index = TakeFreeSlot();
    TTexture& texture = *m_Textures[static_cast<size_t>(index)];
    texture.root.Reset(0, 0, textureWidth, textureHeight, w, h, nullptr);
    texture.usedArea = int64_t(w) * h;
    if (!m_Creator.CreateTexture(textureWidth, textureHeight, bytesPerTexel, texture)
        || texture.glTexture == nullptr) {
        texture.glTexture = nullptr;
        texture.usedArea = 0;
        texture.root.Reset(0, 0, 0, 0, 0, 0, nullptr);
        TextureChanged(index);
        return tile;
    }
    // The size goes in before TextureChanged, which decides from it whether the texture is shared.
    texture.width = static_cast<float>(textureWidth);
    texture.height = static_cast<float>(textureHeight);
    texture.bytesPerTexel = bytesPerTexel;
    TextureChanged(index);
    tile.textureIndex = index;
    tile.placedRight = w;
    tile.placedBottom = h;
    return tile;
}

// Walks the picture in steps of 256. At 300 x 100 with borders it makes two tiles: one 256 wide
// without side borders and one 44 + 2 = 46 wide with both, each 100 + 2 = 102 high.
bool TTextureAtlas::AllocateTiles(int width, int height, int bytesPerTexel, TTextureSet& set,
    bool exactSize)
{
    set.tiles.clear();
    set.byteSize = 0;
    if (width <= 0 || height <= 0)
        return false;
    for (int y = 0; y < height; y += kAtlasTextureSize) {
        for (int x = 0; x < width; x += kAtlasTextureSize) {
            int tw = std::min(kAtlasTextureSize, width - x);
            int th = std::min(kAtlasTextureSize, height - y);
            int borders = 0;
            if (!exactSize) {
                // At 255 one column is left, so the left border alone is added; two would make
                // 257, more than a texture holds. A full 256 gets none.
                if (tw == kAtlasTextureSize - 1) {
                    tw = kAtlasTextureSize;
                    borders |= eTileBorderLeft;
                } else if (tw < kAtlasTextureSize) {
                    tw += 2;
                    borders |= eTileBorderLeft | eTileBorderRight;
                }
                if (th == kAtlasTextureSize - 1) {
                    th = kAtlasTextureSize;
                    borders |= eTileBorderTop;
                } else if (th < kAtlasTextureSize) {
                    th += 2;
                    borders |= eTileBorderTop | eTileBorderBottom;
                }
            }
            TTileRecord tile = FindSpace(tw, th, bytesPerTexel, exactSize);
            if (tile.textureIndex < 0) {
                for (const TTileRecord& placed : set.tiles)
                    ReleaseTile(placed);
                set.tiles.clear();
                set.byteSize = 0;
                return false;
            }
            tile.sourceLeft = x;
            tile.sourceTop = y;
            tile.sourceRight = std::min(width, x + kAtlasTextureSize);
            tile.sourceBottom = std::min(height, y + kAtlasTextureSize);
            tile.borderFlags = borders;
            set.tiles.push_back(tile);
        }
    }
    set.byteSize = int64_t(width) * height * bytesPerTexel;
    return true;
}

bool TTextureAtlas::AllocateTextureSpace(int width, int height, int bytesPerTexel,
    TTextureSet& set)
{
    set.tiles.clear();
    set.byteSize = 0;
    if (width <= 0 || height <= 0)
        return false;
    const int index = TakeFreeSlot();
    TTexture& texture = *m_Textures[static_cast<size_t>(index)];
    texture.root.Reset(0, 0, width, height, width, height, nullptr);
    texture.usedArea = int64_t(width) * height;
    // Filled in before the texture is created, because the failure path hands the tile to
    // ReleaseTile to empty the slot.
    TTileRecord tile;
    tile.textureIndex = index;
    tile.sourceRight = width;
    tile.sourceBottom = height;
    tile.placedRight = width;
    tile.placedBottom = height;
    if (!m_Creator.CreateTexture(width, height, bytesPerTexel, texture)
        || texture.glTexture == nullptr) {
        texture.glTexture = nullptr;
        ReleaseTile(tile);
        return false;
    }
    texture.width = static_cast<float>(width);
    texture.height = static_cast<float>(height);
    texture.bytesPerTexel = bytesPerTexel;
    TextureChanged(index);
    set.tiles.push_back(tile);
    set.byteSize = int64_t(width) * height * bytesPerTexel;
    return true;
}

// Finds the node that gave out the rectangle and clears its quadrants. The tile must still be
// placed, as its area is taken off usedArea with each call. An index out of range, such as -1, is
// ignored.
void TTextureAtlas::ReleaseTile(const TTileRecord& tile)
{
    TTexture* texture = GetTexture(tile.textureIndex);
    if (texture == nullptr)
        return;
    const int left = tile.placedLeft, top = tile.placedTop;
    const int right = tile.placedRight, bottom = tile.placedBottom;
    TPackNode* node = &texture->root;
    // Ends at the node that holds the tile, either as its own top-left rectangle or as an exactly
    // filled region.
    for (bool descended = true; descended;) {
        descended = false;
        for (auto& child : node->children) {
            if (child && child->Contains(left, top, right, bottom)) {
                node = child.get();
                descended = true;
                break;
            }
        }
    }
    node->FreeRect(left, top, right, bottom);
    // An emptied child gives its whole region back to its parent, up the tree.
    while (node->flags == 0 && node->parent != nullptr) {
        // The parent and the region are read first, since resetting the child's pointer destroys
        // the node.
        TPackNode* parent = node->parent;
        const int l = node->x0, t = node->y0, r = node->x1, b = node->y1;
        for (auto& child : parent->children) {
            if (child.get() == node) {
                child.reset();
                break;
            }
        }
        parent->FreeRect(l, t, r, b);
        node = parent;
    }
    texture->usedArea -= int64_t(right - left) * (bottom - top);
    // Once PreallocateTextures has run, empty textures of 256 x 256 stay, whoever made them; other
    // sizes are still deleted.
    if (texture->root.flags == 0 && (!m_Preallocated || !IsAtlasSized(*texture))) {
        m_Creator.DeleteTexture(texture->glTexture);
        texture->glTexture = nullptr;
        texture->usedArea = 0;
    }
    TextureChanged(tile.textureIndex);
}

// The counts are for textures of 3 and 4 bytes per texel; zero or less adds none. A texture that
// cannot be created stays in the list as a free slot, and the mode is set all the same.
bool TTextureAtlas::PreallocateTextures(int count3, int count4)
{
    if (count3 <= 0 && count4 <= 0)
        return false;
    m_Preallocated = true;
    auto append = [this](int count, int bytesPerTexel) {
        for (int i = 0; i < count; ++i) {
            m_Textures.push_back(std::make_unique<TTexture>());
            TTexture& texture = *m_Textures.back();
            texture.root.Reset(0, 0, kAtlasTextureSize, kAtlasTextureSize, 0, 0, nullptr);
            const int index = static_cast<int>(m_Textures.size() - 1);
            if (!m_Creator.CreateTexture(kAtlasTextureSize, kAtlasTextureSize, bytesPerTexel, texture)
                || texture.glTexture == nullptr) {
                texture.glTexture = nullptr;
                TextureChanged(index);
                continue;
            }
            texture.width = texture.height = static_cast<float>(kAtlasTextureSize);
            texture.bytesPerTexel = bytesPerTexel;
            TextureChanged(index);
        }
    };
    append(count3, 3);
    append(count4, 4);
    return true;
}

// The records stay, so texture indexes remain valid and the slots become free. Packing trees and
// areas are left as they are, because taking a slot resets them.
void TTextureAtlas::DeleteAllTextures()
{
    for (size_t i = 0; i < m_Textures.size(); ++i) {
        TTexture& texture = *m_Textures[i];
        if (texture.glTexture != nullptr)
            m_Creator.DeleteTexture(texture.glTexture);
        texture.glTexture = nullptr;
        TextureChanged(static_cast<int>(i));
    }
}
