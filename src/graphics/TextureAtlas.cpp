#include "graphics/TextureAtlas.h"

#include <algorithm>

#include "platform/Log.h"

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
    sx = x0 + a;
    sy = y0 + b;
    rightWidth = width - a;
    bottomHeight = height - b;
    flags = (a > 0 && b > 0) ? ePackTopLeft : 0;
    parent = owner;
}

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

// The tallest free region of each exact width in a node and below it; the regions are
// those the best-fit search weighs.
void CollectFreeRegions(const TPackNode& node, std::array<uint16_t, kAtlasTextureSize + 1>& tallest)
{
    for (const auto& child : node.children) {
        if (child)
            CollectFreeRegions(*child, tallest);
    }
    auto add = [&](int width, int height) {
        if (width > 0 && height > 0 && width <= kAtlasTextureSize && tallest[size_t(width)] < height)
            tallest[size_t(width)] = uint16_t(std::min(height, int(UINT16_MAX)));
    };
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

void TTexture::RememberNoRoom()
{
    // After a failed search the tree stays as it is until a tile is given back, so
    // its free regions say at once which sizes fit.
    std::array<uint16_t, kAtlasTextureSize + 1> tallest{};
    CollectFreeRegions(root, tallest);
    uint16_t reach = 0;
    for (size_t width = tallest.size() - 1; width > 0; --width) {
        reach = std::max(reach, tallest[width]);
        noRoomHeight[width] = uint16_t(reach + 1);
    }
    noRoomHeight[0] = uint16_t(reach + 1);
    noRoomKnown = true;
}

namespace {

bool IsAtlasSized(const TTexture& texture)
{
    return texture.width == float(kAtlasTextureSize) && texture.height == float(kAtlasTextureSize);
}

struct TBestFit {
    TPackNode* node = nullptr;
    int code = 0;
    double ratio = 0.0;
};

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

void SearchBestFit(TPackNode& node, int w, int h, TBestFit& best)
{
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
    left = hasLeft ? n.x0 : n.sx;
    right = hasRight ? n.x1 : n.sx;
    top = hasTop ? n.y0 : n.sy;
    bottom = hasBottom ? n.y1 : n.sy;
}

} // namespace

bool TTextureAtlas::PlaceInTree(TPackNode& root, int w, int h, int& x, int& y)
{
    TBestFit best;
    SearchBestFit(root, w, h, best);
    if (best.node == nullptr)
        return false;
    TPackNode& node = *best.node;
    int left, top, right, bottom;
    RegionRect(node, best.code, left, top, right, bottom);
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

int TTextureAtlas::TakeFreeSlot()
{
    for (size_t i = 0; i < m_Textures.size(); ++i) {
        if (m_Textures[i]->glTexture == nullptr)
            return static_cast<int>(i);
    }
    m_Textures.push_back(std::make_unique<TTexture>());
    return static_cast<int>(m_Textures.size() - 1);
}

TTileRecord TTextureAtlas::FindSpace(int w, int h, int bytesPerTexel, bool exactSize)
{
    TTileRecord tile;
    if (!exactSize) {
        for (size_t i = 0; i < m_Textures.size(); ++i) {
            TTexture& texture = *m_Textures[i];
            // Exact-size textures are never shared (a picture could be bigger than the
            // staging copy of an atlas texture).
            if (texture.glTexture == nullptr || texture.bytesPerTexel != bytesPerTexel
                || !IsAtlasSized(texture) || texture.IsKnownFull(w, h))
                continue;
            int x, y;
            if (PlaceInTree(texture.root, w, h, x, y)) {
                texture.usedArea += int64_t(w) * h;
                tile.textureIndex = static_cast<int>(i);
                tile.x = static_cast<float>(x);
                tile.y = static_cast<float>(y);
                tile.placedLeft = x;
                tile.placedTop = y;
                tile.placedRight = x + w;
                tile.placedBottom = y + h;
                return tile;
            }
            texture.RememberNoRoom();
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
    texture.ForgetNoRoom();
    texture.usedArea = int64_t(w) * h;
    if (!m_Creator.CreateTexture(textureWidth, textureHeight, bytesPerTexel, texture)
        || texture.glTexture == nullptr) {
        texture.glTexture = nullptr;
        texture.usedArea = 0;
        texture.root.Reset(0, 0, 0, 0, 0, 0, nullptr);
        return tile;
    }
    texture.width = static_cast<float>(textureWidth);
    texture.height = static_cast<float>(textureHeight);
    texture.bytesPerTexel = bytesPerTexel;
    tile.textureIndex = index;
    tile.placedRight = w;
    tile.placedBottom = h;
    return tile;
}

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
    texture.ForgetNoRoom();
    texture.usedArea = int64_t(width) * height;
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
    set.tiles.push_back(tile);
    set.byteSize = int64_t(width) * height * bytesPerTexel;
    return true;
}

void TTextureAtlas::ReleaseTile(const TTileRecord& tile)
{
    TTexture* texture = GetTexture(tile.textureIndex);
    if (texture == nullptr)
        return;
    const int left = tile.placedLeft, top = tile.placedTop;
    const int right = tile.placedRight, bottom = tile.placedBottom;
    TPackNode* node = &texture->root;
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
    texture->ForgetNoRoom();
    if (texture->root.flags == 0 && (!m_Preallocated || !IsAtlasSized(*texture))) {
        m_Creator.DeleteTexture(texture->glTexture);
        texture->glTexture = nullptr;
        texture->usedArea = 0;
    }
}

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
            texture.ForgetNoRoom();
            if (!m_Creator.CreateTexture(kAtlasTextureSize, kAtlasTextureSize, bytesPerTexel, texture)
                || texture.glTexture == nullptr) {
                texture.glTexture = nullptr;
                continue;
            }
            texture.width = texture.height = static_cast<float>(kAtlasTextureSize);
            texture.bytesPerTexel = bytesPerTexel;
        }
    };
    append(count3, 3);
    append(count4, 4);
    return true;
}

void TTextureAtlas::DeleteAllTextures()
{
    for (auto& texture : m_Textures) {
        if (texture->glTexture != nullptr)
            m_Creator.DeleteTexture(texture->glTexture);
        texture->glTexture = nullptr;
    }
}
