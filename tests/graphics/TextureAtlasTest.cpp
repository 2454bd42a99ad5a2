// The atlas without GL: a fake texture creator hands out texture objects.

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>

#include "graphics/Texture.h"
#include "graphics/TextureAtlas.h"
#include "platform/Log.h"

namespace {

// Keeps the textures it has handed out in a set, so a test can ask how many are still alive and
// compare the counts of creations and deletions. Textures left over at the end are deleted by the
// destructor.
class FakeCreator : public TTextureCreator {
public:
    ~FakeCreator() override
    {
        for (TGLTexture* texture : m_Alive)
            delete texture;
    }
    bool CreateTexture(int width, int height, int bytesPerTexel, TTexture& texture) override
    {
        texture.glTexture = nullptr;
        if (bytesPerTexel != 3 && bytesPerTexel != 4)
            return false;
        // Compares with the successful creations so far: a value of 2 lets two succeed and refuses
        // the third. The default of -1 switches the limit off.
        if (failAfter >= 0 && created >= failAfter)
            return false;
        auto* object = new TGLTexture;
        object->width = width;
        object->height = height;
        object->bytesPerTexel = bytesPerTexel;
        object->name = unsigned(++created);
        m_Alive.insert(object);
        texture.glTexture = object;
        return true;
    }
    void DeleteTexture(TGLTexture*& texture) override
    {
        // A null texture is not counted, so deleted matches created only if real objects were
        // given back.
        if (texture == nullptr)
            return;
        m_Alive.erase(texture);
        delete texture;
        texture = nullptr;
        ++deleted;
    }
    int created = 0;
    int deleted = 0;
    int failAfter = -1; // refuse creations from this count on
    size_t Alive() const { return m_Alive.size(); }

private:
    std::set<TGLTexture*> m_Alive;
};

// What a tile should look like: the source edges are in picture pixels, while the placed size also
// includes the border texels around them.
struct TileShape {
    int sourceLeft, sourceTop, sourceRight, sourceBottom;
    int placedWidth, placedHeight;
    int borders;
};

class TextureAtlasTest : public ::testing::Test {
protected:
    FakeCreator creator;
    // Must follow creator, which it receives on construction. Members are destroyed in reverse
    // order, so the creator is still there while the atlas goes.
    TTextureAtlas atlas{creator};

    TTextureSet Place(int width, int height, int bytesPerTexel = 4, bool exact = false)
    {
        TTextureSet set;
        set.width = width;
        set.height = height;
        // A failed allocation marks the test as failed but does not stop it; the set is returned
        // either way.
        EXPECT_TRUE(atlas.AllocateTiles(width, height, bytesPerTexel, set, exact));
        return set;
    }
    void Release(const TTextureSet& set)
    {
        // The records stay in the caller's set, so a set must be released just once.
        for (const TTileRecord& tile : set.tiles)
            atlas.ReleaseTile(tile);
    }
};

TEST_F(TextureAtlasTest, TilesOfThePartsSizes)
{
    struct Case {
        int width, height;
        std::vector<TileShape> tiles;
    };
    const int LR = eTileBorderLeft | eTileBorderRight, TB = eTileBorderTop | eTileBorderBottom;
    // A side shorter than 256 gets a border texel at both ends if there is room: 100 becomes 102.
    // With 255 there is room for one, at the left or top, and a full 256 has none. Longer sides
    // are cut every 256 pixels, so 600 leaves a rest of 88, placed as 90, and 300 leaves 44,
    // placed as 46.
    const std::vector<Case> cases = {
        {100, 50, {{0, 0, 100, 50, 102, 52, LR | TB}}},
        {255, 255, {{0, 0, 255, 255, 256, 256, eTileBorderLeft | eTileBorderTop}}},
        {256, 256, {{0, 0, 256, 256, 256, 256, 0}}},
        {600, 300,
            {{0, 0, 256, 256, 256, 256, 0}, {256, 0, 512, 256, 256, 256, 0},
                {512, 0, 600, 256, 90, 256, LR}, {0, 256, 256, 300, 256, 46, TB},
                {256, 256, 512, 300, 256, 46, TB}, {512, 256, 600, 300, 90, 46, LR | TB}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height);
        TTextureSet set = Place(c.width, c.height);
        ASSERT_EQ(set.tiles.size(), c.tiles.size());
        for (size_t i = 0; i < c.tiles.size(); ++i) {
            const TTileRecord& tile = set.tiles[i];
            const TileShape& want = c.tiles[i];
            EXPECT_EQ(tile.sourceLeft, want.sourceLeft);
            EXPECT_EQ(tile.sourceTop, want.sourceTop);
            EXPECT_EQ(tile.sourceRight, want.sourceRight);
            EXPECT_EQ(tile.sourceBottom, want.sourceBottom);
            EXPECT_EQ(tile.GetPlacedWidth(), want.placedWidth);
            EXPECT_EQ(tile.GetPlacedHeight(), want.placedHeight);
            EXPECT_EQ(tile.borderFlags, want.borders);
            EXPECT_EQ(tile.x, float(tile.placedLeft));
            EXPECT_EQ(tile.y, float(tile.placedTop));
        }
        // Borders are not part of the byte size: 100x50 counts as 20000 bytes, although 102x52
        // texels are taken.
        EXPECT_EQ(set.byteSize, int64_t(c.width) * c.height * 4);
        // Releasing inside the loop gives the next case an atlas without live textures.
        Release(set);
        EXPECT_EQ(creator.Alive(), 0u) << "every texture is deleted once emptied";
    }
}

TEST_F(TextureAtlasTest, APictureGoesIntoTheFirstTextureOfItsTexelSizeWithRoom)
{
    TTextureSet rgba = Place(100, 50, 4);
    TTextureSet first = Place(100, 50, 3);
    TTextureSet second = Place(100, 50, 3);
    ASSERT_EQ(first.tiles.size(), 1u);
    EXPECT_EQ(rgba.tiles[0].textureIndex, 0);
    // Texture 0 has room too but holds 4-byte texels, so the 3-byte picture opens texture 1.
    EXPECT_EQ(first.tiles[0].textureIndex, 1);
    EXPECT_EQ(second.tiles[0].textureIndex, 1);
    // Unlike byteSize, the used area includes the borders and counts texels: 2 * 102 * 52 = 10608.
    EXPECT_EQ(atlas.GetTexture(1)->usedArea, 2 * 102 * 52);
    EXPECT_EQ(atlas.GetTexture(1)->bytesPerTexel, 3);
}

TEST_F(TextureAtlasTest, ABigPictureFillsWholeTextures)
{
    TTextureSet full = Place(255, 255);
    // With its borders the first picture covers all 256x256 texels, so even a small one needs a
    // new texture.
    TTextureSet next = Place(10, 10);
    EXPECT_EQ(full.tiles[0].textureIndex, 0);
    EXPECT_EQ(next.tiles[0].textureIndex, 1);
    EXPECT_EQ(atlas.GetTexture(0)->usedArea, 256 * 256);
}

TEST_F(TextureAtlasTest, BestFitPlacesByAreaRatio)
{
    // The second 102x52 goes into the right column of the root (ratio 0.13 beats the
    // bottom strip's 0.10); the third into the root's bottom-left quadrant (0.25), not
    // into the bottom strip of the child (0.17).
    TTextureSet a = Place(100, 50);
    // The ratio is the placed area over the area of the free region. The picture takes 102 * 52 =
    // 5304 texels; the right column has 154 * 256 = 39424, which gives 0.13, and the bottom strip
    // 256 * 204 = 52224, which gives 0.10.
    TTextureSet b = Place(100, 50);
    TTextureSet c = Place(100, 50);
    EXPECT_EQ(a.tiles[0].placedLeft, 0);
    EXPECT_EQ(a.tiles[0].placedTop, 0);
    EXPECT_EQ(b.tiles[0].placedLeft, 102);
    EXPECT_EQ(b.tiles[0].placedTop, 0);
    EXPECT_EQ(c.tiles[0].placedLeft, 0);
    EXPECT_EQ(c.tiles[0].placedTop, 52);
    const TPackNode& root = atlas.GetTexture(0)->root;
    // The right column went to b as one region, so both its quadrants are marked although a single
    // child covers them. That child starts at x 102 and runs the full height; c lives in a second
    // child at the bottom left.
    EXPECT_EQ(root.flags, ePackTopLeft | ePackTopRight | ePackBottomRight | ePackBottomLeft);
    ASSERT_NE(root.children[0], nullptr);
    EXPECT_EQ(root.children[0]->x0, 102);
    EXPECT_EQ(root.children[0]->x1, 256);
    EXPECT_EQ(root.children[0]->y1, 256);
    ASSERT_NE(root.children[1], nullptr);
    EXPECT_EQ(root.children[1]->x0, 0);
    EXPECT_EQ(root.children[1]->y0, 52);
}

TEST_F(TextureAtlasTest, EqualCandidatesTakeTheFirstFound)
{
    // An empty preallocated texture: the right column and the bottom strip both cover
    // the whole texture; the right column comes first in the search.
    ASSERT_TRUE(atlas.PreallocateTextures(0, 1));
    TTextureSet set = Place(30, 30);
    EXPECT_EQ(set.tiles[0].textureIndex, 0);
    EXPECT_EQ(set.tiles[0].placedLeft, 0);
    EXPECT_EQ(set.tiles[0].placedTop, 0);
    // The tile sits in a child filling the right column, so the root marks its two right quadrants
    // and leaves the left ones, which have no width here, unmarked.
    EXPECT_EQ(atlas.GetTexture(0)->root.flags, ePackTopRight | ePackBottomRight);
}

TEST_F(TextureAtlasTest, ReleaseMergesFreedRegionsUpTheTree)
{
    TTextureSet a = Place(100, 50);
    TTextureSet b = Place(100, 50);
    TTextureSet c = Place(100, 50);
    // A 150x250 picture (152x252 with borders) does not fit while b holds the right column.
    TTextureSet blocked = Place(150, 250);
    // The strip below the first row is just 204 high, too low for 252, and the right column is
    // partly taken by b, so a second texture is opened.
    EXPECT_EQ(blocked.tiles[0].textureIndex, 1);
    Release(blocked);

    Release(b);
    const TPackNode& root = atlas.GetTexture(0)->root;
    EXPECT_EQ(root.children[0], nullptr) << "the emptied child is removed";
    // The quadrants of a and c stay marked; both right ones are free again, which restores the
    // 154x256 column that 152x252 needs.
    EXPECT_EQ(root.flags, ePackTopLeft | ePackBottomLeft);
    TTextureSet fits = Place(150, 250);
    EXPECT_EQ(fits.tiles[0].textureIndex, 0);
    EXPECT_EQ(fits.tiles[0].placedLeft, 102);
    EXPECT_EQ(fits.tiles[0].placedTop, 0);
    EXPECT_EQ(atlas.GetTexture(0)->usedArea, 2 * 102 * 52 + 152 * 252);

    Release(a);
    Release(c);
    Release(fits);
    // The record keeps its index in the list and only loses its texture object, so indexes held by
    // other tiles stay valid.
    EXPECT_EQ(atlas.GetTexture(0)->glTexture, nullptr) << "an empty texture becomes a free slot";
    EXPECT_EQ(atlas.GetTexture(0)->usedArea, 0);
}

TEST_F(TextureAtlasTest, FreeSlotsAreReused)
{
    TTextureSet a = Place(200, 200);
    // 202 of 256 texels are taken in both directions, and the 54 left over cannot hold a second
    // picture of this size.
    TTextureSet b = Place(200, 200);
    ASSERT_EQ(b.tiles[0].textureIndex, 1);
    Release(a);
    EXPECT_EQ(atlas.GetTexture(0)->glTexture, nullptr);
    TTextureSet c = Place(200, 200);
    EXPECT_EQ(c.tiles[0].textureIndex, 0);
    EXPECT_EQ(atlas.GetTextureCount(), 2);
    // The packing tree starts afresh with the reused slot: only the new picture's quadrant is
    // marked.
    EXPECT_EQ(atlas.GetTexture(0)->root.flags, ePackTopLeft);
}

TEST_F(TextureAtlasTest, ExactSizeTexturesAreNeverShared)
{
    TTextureSet exact = Place(64, 64, 4, true);
    ASSERT_EQ(exact.tiles.size(), 1u);
    const TTexture* texture = atlas.GetTexture(exact.tiles[0].textureIndex);
    EXPECT_EQ(texture->width, 64.0f);
    EXPECT_EQ(texture->height, 64.0f);
    EXPECT_EQ(exact.tiles[0].borderFlags, 0);
    EXPECT_EQ(exact.tiles[0].GetPlacedWidth(), 64);
    // The small picture gets a shared texture of its own instead of joining the exact one, and a
    // second exact picture of equal size does not join it either.
    TTextureSet small = Place(8, 8);
    EXPECT_NE(small.tiles[0].textureIndex, exact.tiles[0].textureIndex);
    TTextureSet exact2 = Place(64, 64, 4, true);
    EXPECT_NE(exact2.tiles[0].textureIndex, exact.tiles[0].textureIndex);
}

TEST_F(TextureAtlasTest, ExactSizeBigPicturesAreTiledWithoutBorders)
{
    TTextureSet set = Place(300, 100, 3, true);
    ASSERT_EQ(set.tiles.size(), 2u);
    // Exact size does not lift the tile limit of 256: the width of 300 is split into 256 and 44,
    // and the last texture is just 44 wide.
    EXPECT_EQ(set.tiles[0].GetPlacedWidth(), 256);
    EXPECT_EQ(set.tiles[1].GetPlacedWidth(), 44);
    EXPECT_EQ(set.tiles[1].GetPlacedHeight(), 100);
    EXPECT_EQ(atlas.GetTexture(set.tiles[1].textureIndex)->width, 44.0f);
}

TEST_F(TextureAtlasTest, AllocateTextureSpaceMakesOneExactTexture)
{
    TTextureSet set;
    // In contrast to AllocateTiles, the area is not cut into tiles: 1024x512 ends up in one
    // texture and one tile.
    ASSERT_TRUE(atlas.AllocateTextureSpace(1024, 512, 4, set));
    ASSERT_EQ(set.tiles.size(), 1u);
    EXPECT_EQ(set.tiles[0].placedRight, 1024);
    EXPECT_EQ(set.byteSize, 1024 * 512 * 4);
    EXPECT_EQ(atlas.GetTexture(0)->width, 1024.0f);
    TTextureSet small = Place(8, 8);
    EXPECT_EQ(small.tiles[0].textureIndex, 1);
    Release(set);
    EXPECT_EQ(atlas.GetTexture(0)->glTexture, nullptr);
}

TEST_F(TextureAtlasTest, FailedCreationGivesBackWhatWasPlaced)
{
    creator.failAfter = 2;
    TTextureSet set;
    // The width splits into 256, 256 and 88. The third creation is refused, and the two textures
    // already made must be deleted again, leaving the set without tiles or bytes.
    EXPECT_FALSE(atlas.AllocateTiles(600, 100, 4, set, true)); // three exact textures needed
    EXPECT_TRUE(set.tiles.empty());
    EXPECT_EQ(set.byteSize, 0);
    EXPECT_EQ(creator.Alive(), 0u);
    for (int i = 0; i < atlas.GetTextureCount(); ++i)
        EXPECT_EQ(atlas.GetTexture(i)->glTexture, nullptr);

    TTextureSet wrong;
    // FakeCreator accepts 3 or 4 bytes per texel, so a size of 2 makes the creation fail.
    EXPECT_FALSE(atlas.AllocateTextureSpace(16, 16, 2, wrong));
    EXPECT_TRUE(wrong.tiles.empty());
    EXPECT_EQ(wrong.byteSize, 0);
}

TEST_F(TextureAtlasTest, PreallocatedTexturesStayAndWarnWhenFull)
{
    // Asking for no textures at all returns false and leaves preallocation off, so emptied
    // textures would still be deleted.
    EXPECT_FALSE(atlas.PreallocateTextures(0, 0));
    EXPECT_FALSE(atlas.IsPreallocated());
    ASSERT_TRUE(atlas.PreallocateTextures(1, 1));
    EXPECT_EQ(atlas.GetTextureCount(), 2);
    EXPECT_EQ(atlas.GetTexture(0)->bytesPerTexel, 3);
    EXPECT_EQ(atlas.GetTexture(1)->bytesPerTexel, 4);

    TTextureSet a = Place(100, 100, 3);
    EXPECT_EQ(a.tiles[0].textureIndex, 0);
    Release(a);
    EXPECT_NE(atlas.GetTexture(0)->glTexture, nullptr) << "preallocated textures stay when empty";

    TLogCapture log;
    // This fills the single 4-byte texture. The next picture makes the atlas grow to index 2 and
    // log the warning, but it is still placed.
    TTextureSet full = Place(255, 255, 4);
    TTextureSet more = Place(255, 255, 4);
    EXPECT_EQ(full.tiles[0].textureIndex, 1);
    EXPECT_EQ(more.tiles[0].textureIndex, 2);
    EXPECT_TRUE(log.Contains("Preallocated textures are used but no free texture was found. "
                             "You should increase the preallocated textures."));

    // Exact-size textures are not kept by preallocation: they could never be reused.
    TTextureSet exact = Place(64, 64, 4, true);
    const int index = exact.tiles[0].textureIndex;
    Release(exact);
    EXPECT_EQ(atlas.GetTexture(index)->glTexture, nullptr);
}

TEST_F(TextureAtlasTest, ManyPicturesPackAndReleaseCleanly)
{
    std::vector<TTextureSet> sets;
    // Widths run from 8 to 127 and heights from 8 to 97, all below 256, so a picture has a single
    // tile and the checks below can use tiles[0]. For i = 1 the size is 45x61.
    for (int i = 0; i < 200; ++i)
        sets.push_back(Place(8 + (i * 37) % 120, 8 + (i * 53) % 90, 3 + i % 2));
    for (int i = 0; i < atlas.GetTextureCount(); ++i) {
        const TTexture* texture = atlas.GetTexture(i);
        EXPECT_LE(texture->usedArea, 256 * 256);
    }
    // Placed rectangles in one texture never overlap.
    for (size_t i = 0; i < sets.size(); ++i) {
        for (size_t j = i + 1; j < sets.size(); ++j) {
            const TTileRecord& p = sets[i].tiles[0];
            const TTileRecord& q = sets[j].tiles[0];
            if (p.textureIndex != q.textureIndex)
                continue;
            // The right and bottom edges are exclusive, so tiles that merely touch count as apart.
            const bool apart = p.placedRight <= q.placedLeft || q.placedRight <= p.placedLeft
                || p.placedBottom <= q.placedTop || q.placedBottom <= p.placedTop;
            EXPECT_TRUE(apart) << i << " overlaps " << j;
        }
    }
    // Even indexes are the 3-byte pictures, so the 3-byte textures empty first while the 4-byte
    // ones stay filled.
    for (size_t i = 0; i < sets.size(); i += 2)
        Release(sets[i]);
    for (size_t i = 1; i < sets.size(); i += 2)
        Release(sets[i]);
    EXPECT_EQ(creator.Alive(), 0u);
    EXPECT_EQ(creator.deleted, creator.created);
}

// Whether the packing tree has a free region (a free quadrant, or two free neighbours
// together) of at least w x h: the best-fit search finds a place exactly then.
bool HasRoom(const TPackNode& node, int w, int h)
{
    // A quadrant marked as taken may belong to a child that still has gaps, so children are
    // searched whatever the flags of this node say.
    for (const auto& child : node.children) {
        if (child && HasRoom(*child, w, h))
            return true;
    }
    const bool tl = !(node.flags & ePackTopLeft);
    // A split point on the right or bottom edge leaves the quadrants beyond it without any size,
    // so they do not count as free.
    const bool tr = !(node.flags & ePackTopRight) && node.sx < node.x1;
    const bool bl = !(node.flags & ePackBottomLeft) && node.sy < node.y1;
    const bool br = !(node.flags & ePackBottomRight) && node.sx < node.x1 && node.sy < node.y1;
    // The split point cuts the node into two widths and two heights. After a 102x52 tile in an
    // empty texture these are 102 and 154, and 52 and 204.
    const int left = node.sx - node.x0, right = node.x1 - node.sx;
    const int top = node.sy - node.y0, bottom = node.y1 - node.sy;
    auto fits = [&](bool free, int width, int height) { return free && w <= width && h <= height; };
    // Neighbouring pairs come first, then single quadrants. With that one tile placed, a 200x150
    // request fits only the bottom strip of 256x204, since the right column is 154 wide. A split
    // point in the top-left corner makes the right column as large as the node.
    return fits(tl && bl, left, node.height) || fits(tl && tr, node.width, top) || fits(tr && br, right, node.height)
        || fits(bl && br, node.width, bottom) || fits(tl, left, top) || fits(tr, right, top)
        || fits(br, right, bottom) || fits(bl, left, bottom);
}

TEST_F(TextureAtlasTest, EachPictureGoesToTheFirstTextureWithRoomAmongThousands)
{
    // Random pictures of 4 to 254 pixels in both texel sizes, with pictures given back
    // on the way, so that textures of every fill and free slots come and go.
    std::mt19937 random(7);
    // At 254 both borders still fit, as 254 + 2 = 256. A side of 255 would get one border and
    // break the width + 2 and height + 2 used below.
    std::uniform_int_distribution<int> side(4, 254);
    std::vector<TTextureSet> placed;
    for (int step = 0; step < 4000; ++step) {
        // About one step in three gives a picture back instead of placing one.
        if (!placed.empty() && random() % 3 == 0) {
            size_t victim = random() % placed.size();
            Release(placed[victim]);
            placed.erase(placed.begin() + std::ptrdiff_t(victim));
            continue;
        }
        const int width = side(random), height = side(random);
        const int bytes = random() % 4 == 0 ? 3 : 4;
        // The expected index is worked out before placing, because Place changes the trees it is
        // read from. Candidates are the first matching texture with room, then the first free
        // slot, then a new entry at the end of the list.
        int expected = -1;
        for (int i = 0; i < atlas.GetTextureCount() && expected < 0; ++i) {
            const TTexture& texture = *atlas.GetTexture(i);
            // Emptied slots keep their records, so the texture object must be checked along with
            // the texel size; the size of 256x256 leaves out exact textures.
            if (texture.glTexture && texture.bytesPerTexel == bytes && texture.width == 256.0f
                && texture.height == 256.0f && HasRoom(texture.root, width + 2, height + 2))
                expected = i;
        }
        for (int i = 0; i < atlas.GetTextureCount() && expected < 0; ++i) {
            if (!atlas.GetTexture(i)->glTexture)
                expected = i;
        }
        if (expected < 0)
            expected = atlas.GetTextureCount();
        TTextureSet set = Place(width, height, bytes);
        ASSERT_EQ(set.tiles.size(), 1u);
        // Stops at the first mismatch, since one wrong placement would make the later steps hard
        // to interpret.
        ASSERT_EQ(set.tiles[0].textureIndex, expected) << "step " << step << ": " << width << "x" << height;
        placed.push_back(set);
    }
    for (const TTextureSet& set : placed)
        Release(set);
    EXPECT_EQ(creator.Alive(), 0u);
}

} // namespace
