/*
 * Holds the part of drawing that is the same for every back end: memory blocks, cache and queue
 * slots, tile placement, atlas statistics and scene transitions. Drawing itself goes through the
 * virtual operations, so a transition here is a loop of BeginFrame, some draw calls and EndFrame.
 * The transitions and the texture view rely on the render size, viewport and framebuffer flag that
 * the back end has filled in. Cache calls pass straight to the installed cache and have neutral
 * results while there is none.
 */
#include "graphics/GraphicsInterface.h"

#include <algorithm>
#include <cmath>

#include "platform/SignalSlot.h"
#include "platform/Log.h"
#include "platform/Stopwatch.h"
#include "platform/StringUtil.h"

namespace {

// Not owned: setting another object does not delete the former one.
TGraphicsInterface* g_Graphics = nullptr;

constexpr int kBlack = 0x000000;
constexpr int kWhite = -1;
constexpr int kIrisMaskSize = 256;

// The iris mask: opaque black outside the circle of radius 127, clear inside.
std::unique_ptr<uint8_t[]> BuildIrisMask()
{
    // The nothrow form returns null when memory is short, and the iris transition then skips its
    // animation instead of throwing.
    std::unique_ptr<uint8_t[]> mask(new (std::nothrow) uint8_t[kIrisMaskSize * kIrisMaskSize * 4]);
    if (!mask)
        return mask;
    uint8_t* out = mask.get();
    // Both loops run over 256 values, 127 down to -128, which matches kIrisMaskSize; the pixels
    // are written one after the other with no row padding.
    for (int y = 127; y >= -128; --y) {
        for (int x = 127; x >= -128; --x) {
            out[0] = out[1] = out[2] = 0;
            // On the axis, x = 127 gives 16129 and is opaque, x = 126 gives 15876 and is clear.
            // The edge is hard, with no alpha between 0 and 255.
            out[3] = (x * x + y * y >= 127 * 127) ? 255 : 0;
            out += 4;
        }
    }
    return mask;
}

} // namespace

TGraphicsInterface* GetGraphicsInterface()
{
    return g_Graphics;
}

void SetGraphicsInterface(TGraphicsInterface* graphics)
{
    g_Graphics = graphics;
}

TGraphicsInterface::TGraphicsInterface(int pictureBufferKB, int preloaderThreads,
    int preloaderBufferKB)
{
    const int pictureKB = pictureBufferKB > 0 ? pictureBufferKB : kDefaultPictureBufferKB;
    // Widened to size_t before multiplying, so a large KB figure does not overflow int. The
    // default of 40000 KB reserves 40960000 bytes. A failed reservation is logged and construction
    // goes on, so users of the block must cope with a missing one.
    if (!m_PictureBuffer.Reserve(size_t(pictureKB) * 1024))
        LogError("Could not reserve the picture buffer of %d KB", pictureKB);
    if (!m_ScratchBlock.Reserve(kScratchBlockBytes))
        LogError("Could not reserve the scratch block of %d KB", int(kScratchBlockBytes / 1024));
    // The preloader settings are just stored; no thread starts here. Whoever installs the queue
    // reads them through the getters.
    m_PreloaderThreads = preloaderThreads > 0 ? preloaderThreads : kDefaultPreloaderThreads;
    m_PreloaderBlockBytes =
        size_t(preloaderBufferKB > 0 ? preloaderBufferKB : kDefaultPreloaderBufferKB) * 1024;
}

TGraphicsInterface::~TGraphicsInterface()
{
    // After a back end has already called this, both slots are empty and the second call does
    // nothing.
    ReleaseServices();
    // Another object may have been registered meanwhile; destroying this one must not clear that
    // pointer.
    if (g_Graphics == this)
        g_Graphics = nullptr;
}

void TGraphicsInterface::ReleaseServices()
{
    // The queue goes before the cache, so its threads are stopped by the time the cached sets are
    // given back.
    m_LoadQueue.reset();
    m_SpriteCache.reset();
}

bool TGraphicsInterface::AllocateTextureSpace(int width, int height, int bytesPerTexel,
    TTextureSet& set)
{
    return m_Atlas.AllocateTextureSpace(width, height, bytesPerTexel, set);
}

// --- sprite cache and loading queue slots ---

TTextureSet* TGraphicsInterface::CacheFind(const std::string& key)
{
    // Without a cache each lookup is a miss, so callers need no check of their own.
    return m_SpriteCache ? m_SpriteCache->Find(key) : nullptr;
}

void TGraphicsInterface::CacheAdd(const std::string& key, TTextureSet* set)
{
    if (m_SpriteCache)
        m_SpriteCache->Add(key, set);
}

bool TGraphicsInterface::CacheTrim()
{
    return m_SpriteCache ? m_SpriteCache->Trim() : false;
}

bool TGraphicsInterface::CacheRemove(const std::string& key)
{
    return m_SpriteCache ? m_SpriteCache->Remove(key) : false;
}

void TGraphicsInterface::CacheDump(std::vector<std::string>& lines)
{
    if (m_SpriteCache)
        m_SpriteCache->Dump(lines);
}

void TGraphicsInterface::SetCacheSize(int megabytes)
{
    if (m_SpriteCache)
        m_SpriteCache->SetSize(megabytes);
}

void TGraphicsInterface::CacheClear()
{
    if (m_SpriteCache)
        m_SpriteCache->Clear();
}

int64_t TGraphicsInterface::GetCacheTotal() const
{
    return m_SpriteCache ? m_SpriteCache->GetTotal() : 0;
}

void TGraphicsInterface::InstallSpriteCache(std::unique_ptr<TSpriteCacheBase> cache)
{
    // The slot takes ownership, and a cache installed earlier is destroyed here.
    m_SpriteCache = std::move(cache);
}

void TGraphicsInterface::InstallLoadQueue(std::unique_ptr<TPictureLoadQueueBase> queue)
{
    m_LoadQueue = std::move(queue);
}

// --- render state ---

void TGraphicsInterface::SetTextureFilter(bool minNearest, bool magNearest)
{
    // Just records the choice; no existing texture is touched here.
    m_MinNearest = minNearest;
    m_MagNearest = magNearest;
}

void TGraphicsInterface::GetPixelFormat(bool& rgbOrder, bool& bottomUp) const
{
    rgbOrder = m_RgbOrder;
    bottomUp = m_BottomUp;
}

// --- atlas statistics ---

void TGraphicsInterface::PreallocateTextures(int count3, int count4)
{
    m_Atlas.PreallocateTextures(count3, count4);
}

namespace {

// Sums for one group of textures. "Needed" is the full size of the textures in bytes, "used" the
// share of it that tiles occupy.
struct TTextureTotals {
    int count = 0;
    int64_t needed = 0;
    int64_t used = 0;
    void Add(int64_t neededBytes, int64_t usedBytes)
    {
        ++count;
        needed += neededBytes;
        used += usedBytes;
    }
    void Append(std::vector<std::string>& lines) const
    {
        // An empty group reports 0 % instead of dividing by zero.
        const double ratio = needed > 0 ? double(used) / double(needed) * 100.0 : 0.0;
        lines.push_back(Format("Total Needed Texture Size: %lld KB", (long long)(needed >> 10)));
        lines.push_back(Format("Total Used Texture Size: %lld KB", (long long)(used >> 10)));
        lines.push_back(Format("Average Fill Ratio: %g %%", ratio));
    }
};

} // namespace

// Cuts the tile to the requested source part, scales what remains into the destination and shifts
// the texture coordinates by the same cut. Take a tile spanning 50 to 178, a source x of 100 with
// width 200, and a destination x of 0 with width 400. The overlap is 100 to 178, so the quad runs
// from 0 to 156 and the texture coordinates begin 50 texels into the tile.
bool PlaceTile(const TTileRecord& tile, const TRect& source, const TRect& destination, float textureWidth,
    float textureHeight, TTileQuad& quad)
{
    const TRect& S = source;
    const TRect& D = destination;
    // The part's far edges in 64 bits: a rectangle may reach past the int range.
    const int64_t ix0 = std::max<int64_t>(tile.sourceLeft, S.x);
    const int64_t iy0 = std::max<int64_t>(tile.sourceTop, S.y);
    const int64_t ix1 = std::min<int64_t>(tile.sourceRight, int64_t(S.x) + S.width);
    const int64_t iy1 = std::min<int64_t>(tile.sourceBottom, int64_t(S.y) + S.height);
    // Touching edges count as outside. Passing this test also proves that the source width and
    // height are above zero, so the divisions below are defined.
    if (ix1 <= ix0 || iy1 <= iy0)
        return false;
    const float iw = float(ix1 - ix0), ih = float(iy1 - iy0);
    quad.left = float(D.x) + float(ix0 - S.x) / float(S.width) * float(D.width);
    quad.right = float(D.x) + float(D.width) * float(ix1 - S.x) / float(S.width);
    quad.top = float(D.y) + float(iy0 - S.y) / float(S.height) * float(D.height);
    quad.bottom = float(D.y) + float(D.height) * float(iy1 - S.y) / float(S.height);
    // A tile with a border on its left or top side has its picture one texel further in, so the
    // coordinates skip that texel.
    const float bx = (tile.borderFlags & eTileBorderLeft) ? 1.0f : 0.0f;
    const float by = (tile.borderFlags & eTileBorderTop) ? 1.0f : 0.0f;
    const float gx = float(ix0 - tile.sourceLeft), gy = float(iy0 - tile.sourceTop);
    quad.uLeft = (tile.x + gx + bx) / textureWidth;
    quad.uRight = (tile.x + gx + iw + bx) / textureWidth;
    quad.vTop = (tile.y + gy + by) / textureHeight;
    quad.vBottom = (tile.y + gy + ih + by) / textureHeight;
    return true;
}

void TGraphicsInterface::DumpTextureStatistics(std::vector<std::string>& lines) const
{
    TTextureTotals all, three, four;
    int unused = 0;
    for (const auto& texture : m_Atlas.GetTextures()) {
        // A list entry without a GL texture takes no texture memory, so it is counted apart and
        // left out of the sums.
        if (texture->glTexture == nullptr) {
            ++unused;
            continue;
        }
        const double area = double(texture->width) * double(texture->height);
        const int64_t needed = int64_t(area) * texture->bytesPerTexel;
        // A 1024 x 1024 texture with 4 bytes a texel needs 4194304 bytes; with a used area of
        // 524288 texels, 2097152 of them count as used, a ratio of 50 %.
        const int64_t used =
            area > 0 ? int64_t(double(texture->usedArea) / area * double(needed)) : 0;
        // Other texel sizes enter the overall sums but neither of the two groups.
        all.Add(needed, used);
        if (texture->bytesPerTexel == 3)
            three.Add(needed, used);
        else if (texture->bytesPerTexel == 4)
            four.Add(needed, used);
    }
    lines.push_back(Format("Total Number Of Used Textures: %d (Unused: %d)", all.count, unused));
    all.Append(lines);
    lines.emplace_back();
    lines.push_back(Format("Textures With 3 Byte/Texel: %d", three.count));
    three.Append(lines);
    lines.emplace_back();
    lines.push_back(Format("Textures With 4 Byte/Texel: %d", four.count));
    four.Append(lines);
}

bool TGraphicsInterface::DrawTextureInfo(int index, TPoint& position, int frameColour,
    float frameAlpha, std::string& text)
{
    const TTexture* texture = m_Atlas.GetTexture(index);
    if (texture == nullptr || texture->glTexture == nullptr)
        return false;
    const int width = int(texture->width);
    const int height = int(texture->height);
    // One pixel larger on each side and drawn first, so the texture on top leaves it visible as a
    // frame and behind transparent texels.
    FillRect({position.x - 1, position.y - 1, width + 2, height + 2}, frameColour, frameAlpha);

    // The whole texture drawn as a one-tile set of its own size.
    TTextureSet view;
    view.width = width;
    view.height = height;
    TTileRecord tile;
    tile.textureIndex = index;
    tile.sourceRight = tile.placedRight = width;
    tile.sourceBottom = tile.placedBottom = height;
    view.tiles.push_back(tile);
    DrawTextureSet(&view, {0, 0, width, height}, {position.x, position.y, width, height}, 1.0f, kWhite);
    // Moved only on success, so a caller can stack several views and skipped entries leave no gap.
    position.y += height;

    // The 64-bit factor comes first so the product cannot overflow int. A 512 x 512 texture with 4
    // bytes a texel is 1024 KB; a used area of 65536 texels reads as 25% and 256/1024 KB.
    const int64_t totalKB = (int64_t(width) * height * texture->bytesPerTexel) >> 10;
    const double ratio = width > 0 && height > 0 ? double(texture->usedArea) / (double(width) * height) : 0.0;
    text = Format("Ratio: %g%%, Memory Size: %lld/%lld KB, Byte/Texel: %d", ratio * 100.0,
        (long long)(double(totalKB) * ratio), (long long)totalKB, texture->bytesPerTexel);
    return true;
}

// --- transitions ---

void TGraphicsInterface::SendMessage(TSignalSlot* receiver, int id, int value)
{
    // Sound and game control are optional for a transition; a null receiver is skipped. The reply
    // is discarded.
    if (receiver == nullptr)
        return;
    TSignalMessage message;
    message.id = id;
    message.values[0] = value;
    TSignalReply reply;
    receiver->HandleMessage(message, reply);
}

void TGraphicsInterface::RunTransitionLoop(int durationMs, const std::function<void(double)>& frame)
{
    // t is read once a frame; the frame that sees t reach the duration is the last one,
    // so the end state is always shown.
    TStopwatch stopwatch;
    int32_t t = 0;
    // The body runs before the test, so a duration of 0 or less still shows one frame, with
    // progress 1.0. With 500 ms, a frame at 480 gets 0.96 and one at 510 is clamped to 1.0 and
    // ends the loop. Nothing here waits, so the pace is set by the frame function.
    do {
        t = stopwatch.GetElapsed();
        const double progress = durationMs > 0 ? double(t) / double(durationMs) : 1.0;
        frame(std::clamp(progress, 0.0, 1.0));
    } while (t < durationMs);
}

// Blocks until the transition is over. The fades and the iris repaint the live game and ignore
// both sets; the cross-fade and the slides draw the two sets and send no update to the game.
void TGraphicsInterface::DrawTransition(int kind, int durationMs, TTextureSet* oldSet,
    TTextureSet* newSet, TSignalSlot* sound, TSignalSlot* gameControl)
{
    const int W = m_RenderWidth;
    const int H = m_RenderHeight;
    const TRect full{0, 0, W, H};
    // The part of the sets to read has the render size with a framebuffer and the viewport size
    // without one; either way it is stretched over the full render area.
    const TRect source = m_UseFramebuffer ? full : TRect{0, 0, m_Viewport.width, m_Viewport.height};
    auto emptyFrame = [this] {
        BeginFrame();
        EndFrame();
    };
    auto updateAndPaint = [&] {
        // Update comes before paint, so each frame shows the state just computed. Callers draw
        // their black on top afterwards.
        SendMessage(gameControl, eSignalUpdate);
        SendMessage(gameControl, eSignalPaintNoPresent);
    };

    switch (kind) {
    case eTransitionFadeIn:
        emptyFrame();
        RunTransitionLoop(durationMs, [&](double p) {
            BeginFrame();
            updateAndPaint();
            // The black cover thins as p grows: at p = 0.25 its alpha is 0.75.
            FillRect(full, kBlack, float(std::max(0.0, 1.0 - p)));
            EndFrame();
        });
        break;
    case eTransitionFadeOut:
        RunTransitionLoop(durationMs, [&](double p) {
            BeginFrame();
            updateAndPaint();
            FillRect(full, kBlack, float(std::min(1.0, p)));
            EndFrame();
        });
        emptyFrame();
        break;
    case eTransitionCrossFade:
        RunTransitionLoop(durationMs, [&](double p) {
            BeginFrame();
            // The old picture stays opaque underneath and only the new one gains alpha, so the
            // background does not show through halfway.
            DrawTextureSet(oldSet, source, full, 1.0f, kWhite);
            DrawTextureSet(newSet, source, full, float(p), kWhite);
            SendMessage(sound, eSignalSoundFadeTick, 0);
            EndFrame();
        });
        break;
    case eTransitionSlideLeft:
    case eTransitionSlideRight: {
        const bool left = kind == eTransitionSlideLeft;
        RunTransitionLoop(durationMs, [&](double p) {
            // Both pictures are placed from this one x, so they stay edge to edge despite
            // rounding. With W = 800 and p = 0.25, sliding left puts the old one at -200 and the
            // new one at 600; sliding right gives 200 and -600.
            const int x = left ? int(-p * W) : int(p * W);
            BeginFrame();
            DrawTextureSet(oldSet, source, {x, 0, W, H}, 1.0f, kWhite);
            DrawTextureSet(newSet, source, {left ? x + W : x - W, 0, W, H}, 1.0f, kWhite);
            // Sent after both pictures, so what the game paints in reply lies over them and does
            // not slide.
            SendMessage(gameControl, eSignalPaintInterfaces);
            SendMessage(sound, eSignalSoundFadeTick, 0);
            EndFrame();
        });
        break;
    }
    case eTransitionIrisClose:
    case eTransitionIrisOpen: {
        const bool closing = kind == eTransitionIrisClose;
        std::unique_ptr<uint8_t[]> maskPixels = BuildIrisMask();
        TTextureSet* mask = nullptr;
        const bool haveMask = maskPixels
            && UploadPicture(mask, maskPixels.get(), kIrisMaskSize, kIrisMaskSize, 4,
                kIrisMaskSize * 4, true);
        maskPixels.reset();
        if (haveMask) {
            const double D = W * 1.2;
            RunTransitionLoop(durationMs, [&](double p) {
                // The diameter is cut to whole pixels. Closing shrinks it from D to 0, opening
                // grows it from 0 to D.
                const double d = std::clamp(double(int(closing ? D - D * p : D * p)), 0.0, D);
                const int half = int(d) / 2;
                const int x = W / 2 - half;
                const int y = H / 2 - half;
                const int s = 2 * half;
                BeginFrame();
                updateAndPaint();
                DrawTextureSet(mask, {0, 0, kIrisMaskSize, kIrisMaskSize}, {x, y, s, s}, 1.0f, kWhite);
                // The mask covers just its square, so black bands fill the rest, overlapping its
                // last row and column by one pixel. With W = 800, H = 600 and d = 480, the square
                // starts at (160, 60); the bottom band starts at 539 and the right one at 639. At
                // d = 0 the bands cover the whole screen; a side where the square passes the
                // screen edge needs none.
                if (y > 0)
                    FillRect({0, 0, W, y}, kBlack, 1.0f);
                if (y + s - 1 < H)
                    FillRect({0, y + s - 1, W, H - (y + s - 1)}, kBlack, 1.0f);
                if (x > 0)
                    FillRect({0, 0, x, H}, kBlack, 1.0f);
                if (x + s - 1 < W)
                    FillRect({x + s - 1, 0, W - (x + s - 1), H}, kBlack, 1.0f);
                EndFrame();
            });
            if (closing)
                emptyFrame();
        }
        // Outside the haveMask block because UploadPicture can leave a set behind even when it
        // fails.
        FreeTextureSet(mask);
        break;
    }
    default:
        break;
    }

    // The value 1 marks the end, against 0 for the ticks during a cross-fade or slide. It is sent
    // for every kind, also those that send no ticks.
    SendMessage(sound, eSignalSoundFadeTick, 1);
    // Reached on all paths, including an unknown kind, since the sets belong to this method;
    // callers must not use them afterwards.
    FreeTextureSet(oldSet);
    FreeTextureSet(newSet);
}
