/*
 * Turns a picture's path into a texture set held in the sprite cache and draws it clipped to the
 * current paint view. A normal load first looks for a set under the picture's key; on a miss it
 * decodes the file, applies the decoded header to the sprite, uploads the pixels and adds the new
 * set to the cache. Pictures share sets by reference count. When a preloader thread decodes, the
 * upload follows later as a separate call, and the load state tells the two halves apart. Drawing
 * loads a missing texture on demand, then turns position, scroll and scale into source and
 * destination rectangles.
 */
#include "graphics/PictureIO.h"

#include <algorithm>
#include <atomic>
#include <memory>

#include "data/ComposedFileManager.h"
#include "data/File.h"
#include "data/MemoryBuffer.h"
#include "graphics/GraphicsInterface.h"
#include "graphics/PictureFormat.h"
#include "graphics/PictureLoadQueue.h"
#include "graphics/PicturePNG.h"
#include "graphics/SpriteCache.h"
#include "graphics/TextureSet.h"
#include "platform/Log.h"
#include "platform/NumberUtil.h"
#include "platform/RegularFile.h"
#include "platform/StringUtil.h"

namespace {

// Both hooks are atomic because they can be replaced while another thread is reading pictures.
std::atomic<TPaintViewProvider> g_PaintView { nullptr };
std::atomic<TPictureFileOpener> g_Opener { TComposedFileManager::Open };

// File bytes are read into a buffer kept per thread, so the preloaders do not take
// heap memory for every picture; a very large file's buffer is given back afterwards.
constexpr int kKeptReadBuffer = 32 * 1024 * 1024;

// While the cache is being cleared, callers leave the reference counts alone and just drop their
// pointers. Without graphics or a cache the answer is false.
bool CacheIsClearing(TGraphicsInterface* graphics)
{
    auto* cache = graphics ? static_cast<TSpriteCache*>(graphics->GetSpriteCache()) : nullptr;
    return cache && cache->IsClearing();
}

// Reads the picture file at path and hands its bytes to `use` as a stream (deciphering
// an enciphered PNG header as it is read); false after a logged warning when the file
// cannot be read, else what `use` gives.
template <typename TUse>
bool ReadPictureFile(const TFileName& path, TUse use)
{
    const std::string name = path.GetFullPath();
    TFile file;
    if (!g_Opener.load()(file, path)) {
        const std::string reason = OpenFailureSentence(file.GetOpenFailure());
        LogWarning("Could not open image %s%s%s", name.c_str(), reason.empty() ? "" : ". ", reason.c_str());
        return false;
    }
    // The stream is only a view of this buffer, and the next read on the same thread reuses it. So
    // `use` must neither keep the bytes nor read another picture file from inside.
    thread_local TMemoryBuffer bytes;
    bool ok = file.ReadAllDecoded(bytes);
    file.Close();
    if (ok) {
        TPictureStream stream(std::span<const uint8_t>(bytes.Data(), size_t(bytes.GetLength())), name);
        if (file.HasEncipheredPngHeader())
            stream.SetEncipheredPngHeader(file.GetFileName().GetName(),
                [](uint8_t* data, size_t count, const std::string& key) {
                    XorWithPasswordKey(data, count, key);
                });
        ok = use(stream);
    } else {
        LogWarning("Error reading data from image %s", name.c_str());
    }
    if (bytes.GetCapacity() > kKeptReadBuffer)
        bytes.Free();
    else
        bytes.Clear();
    return ok;
}

} // namespace

void SetPaintViewProvider(TPaintViewProvider provider)
{
    g_PaintView = provider;
}

bool GetPaintView(TPaintView& view)
{
    // Loaded once into a local, so a provider that is reset between the test and the call cannot
    // become a null call.
    TPaintViewProvider provider = g_PaintView.load();
    return provider && provider(view);
}

// Gives the visible part of a scaled picture in its own pixels (source) and in view coordinates
// (destination). For example, a picture 200 wide at scale 50 is 100 wide on screen; at x 90 with
// scroll 100 and a view 60 wide, the visible span is 100 to 160, the source starts at 20 and is
// 120 wide, and the destination is 60 wide. Both rectangles stay empty when nothing is visible.
void ClipToView(const TPaintView& view, int64_t x, int64_t y, int64_t width, int64_t height, const TRect& size,
    int64_t scale, TRect& source, TRect& destination)
{
    source = destination = TRect();
    // The scale is a divisor below, so zero must not get past this point.
    if (scale <= 0 || width <= 0 || height <= 0)
        return;
    const int64_t left = std::max<int64_t>(x, view.scroll.x);
    const int64_t top = std::max<int64_t>(y, view.scroll.y);
    const int64_t right = std::min<int64_t>(x + width, int64_t(view.scroll.x) + view.viewWidth);
    const int64_t bottom = std::min<int64_t>(y + height, int64_t(view.scroll.y) + view.viewHeight);
    if (left >= right || top >= bottom)
        return;
    // Overlapping the view bounds every difference below by the picture's size.
    const int64_t sourceLeft = (left - x) * 100 / scale;
    const int64_t sourceTop = (top - y) * 100 / scale;
    // Measured back from the picture's last pixel, not forward from the left edge: an unclipped
    // right side then gives exactly width - 1, whatever the rounding of the scaled size. The value
    // is inclusive, hence the + 1 in the source width.
    const int64_t sourceRight = (size.width - 1) + (right - x - width) * 100 / scale;
    const int64_t sourceBottom = (size.height - 1) + (bottom - y - height) * 100 / scale;
    source = TRect(SaturateToInt(sourceLeft), SaturateToInt(sourceTop), SaturateToInt(sourceRight - sourceLeft + 1),
        SaturateToInt(sourceBottom - sourceTop + 1));
    destination = TRect(SaturateToInt(left - view.scroll.x + view.offset.x),
        SaturateToInt(top - view.scroll.y + view.offset.y), SaturateToInt(right - left), SaturateToInt(bottom - top));
}

void SetPictureFileOpener(TPictureFileOpener opener)
{
    // Null brings back the default opener, so the hook is never empty when a file is read.
    g_Opener = opener ? opener : TComposedFileManager::Open;
}

TPictureIO::TPictureIO() = default;

TPictureIO::TPictureIO(const TSprite& sprite, bool opacityMask) : m_OpacityMask(opacityMask)
{
    TSprite::Assign(sprite);
}

TPictureIO::~TPictureIO()
{
    Unload();
}

void TPictureIO::AssignSprite(const TSprite& sprite)
{
    // An equal sprite keeps its loaded texture and its failed flag; anything else starts from the
    // unloaded state.
    if (sprite == *this)
        return;
    Unload();
    TSprite::Assign(sprite);
}

bool TPictureIO::Load(const TFileName& path, int mode)
{
    // EnsureTexture passes the picture's own path by reference, which must not be assigned to
    // itself.
    if (&path != &GetPath())
        SetPath(path);
    // A failure sticks: later loads return at once instead of reading and logging the same bad
    // file again. Unload clears the flag.
    if (m_LoadFailed || IsEmpty())
        return false;
    TGraphicsInterface* graphics = GetGraphicsInterface();
    // Only normal loads borrow the shared picture buffer: their pixels are gone after
    // the upload. Pixels that are kept (mode 1, or a light map decoded on the main
    // thread) get their own buffer, or the next load would overwrite them.
    bool borrowed = false;
    if (!GetMemoryBlock() && mode == ePictureLoadNormal && graphics) {
        SetMemoryBlock(&graphics->GetPictureBuffer());
        borrowed = true;
    }
    // A preloader thread leaves the sprite and the failed flag to the main thread,
    // which reads them meanwhile: the upload applies the decoded header.
    const bool preloading = GetLoadState() == ePictureDecoding;
    bool ok = false;
    // Tried for normal loads alone, since a cache hit drops the pixels that the other modes are
    // asked to deliver.
    if (mode == ePictureLoadNormal && LoadFromCache()) {
        ok = true;
    } else if (!ReadImage()) {
        FreeBuffer();
    } else {
        if (!preloading)
            ApplyDecodedHeader();
        ok = mode == ePictureLoadDecodeOnly || UploadTexture(mode == ePictureLoadKeepPixels);
    }
    // The shared buffer must be detached on every path. After a cache hit or an upload DropPixels
    // has already done so; after a failed decode it is still attached here.
    if (borrowed) {
        if (IsInBlock())
            FreeBuffer();
        SetMemoryBlock(nullptr);
    }
    if (!preloading)
        m_LoadFailed = !ok;
    return ok;
}

bool TPictureIO::LoadPath(const TFileName& path)
{
    // Set before loading because the flag is part of the cache key and is handed to the upload.
    m_ExactSize = true;
    return Load(path, ePictureLoadNormal);
}

bool TPictureIO::ReadImage()
{
    const TFileName& path = GetPath();
    return ReadPictureFile(path, [&](TPictureStream& stream) { return DecodePixels(stream, path.GetExt(), *this); });
}

bool TPictureIO::ReadSize()
{
    if (IsEmpty())
        return false;
    int mode = eTransparencyUndefined;
    // A cached set already knows its size, so the file need not be opened. The mode found with it
    // is not needed here.
    if (const TTextureSet* set = FindCachedSet(mode)) {
        SetSize(set->width, set->height);
        return true;
    }
    const TFileName& path = GetPath();
    return ReadPictureFile(path, [&](TPictureStream& stream) {
        std::unique_ptr<TPictureFormat> format = TPictureFormat::Create(path.GetExt());
        if (!format) {
            LogWarning("Image %s has no supported picture format", stream.GetName().c_str());
            return false;
        }
        int width = 0;
        int height = 0;
        const bool ok = format->ReadHeader(stream, width, height);
        // Called before the result is tested, so the decoder's library state is released after a
        // bad header too.
        format->Finish();
        if (!ok) {
            LogWarning("Error reading data from image %s", stream.GetName().c_str());
            return false;
        }
        SetSize(width, height);
        return true;
    });
}

std::string TPictureIO::GetCacheKey() const
{
    return GetCacheKey(GetTransparency());
}

// Everything that changes the uploaded texels or their size must be part of the key, or pictures
// would share a wrong set. The colour counts in colour-key mode only; in other modes it is written
// as 0, so that a leftover colour does not split equal pictures into separate sets.
std::string TPictureIO::GetCacheKey(int mode) const
{
    int key = mode == eTransparencyColorKey ? static_cast<int>(GetTransparencyColor()) : 0;
    return Format("%s_%d_%d_%d_%d", GetPath().GetFullPath().c_str(), IsMirrored() ? 1 : 0, mode,
        key, m_ExactSize ? 1 : 0);
}

// The mode is meaningful only when a set is returned; after a miss it may hold the last one tried.
TTextureSet* TPictureIO::FindCachedSet(int& mode) const
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    mode = GetTransparency();
    if (!graphics)
        return nullptr;
    if (mode != eTransparencyUndefined)
        return graphics->CacheFind(GetCacheKey(mode));
    // The file decides between alpha and none: a set under either spares the decode.
    mode = eTransparencyAlpha;
    if (TTextureSet* set = graphics->CacheFind(GetCacheKey(mode)))
        return set;
    mode = eTransparencyNone;
    TTextureSet* set = graphics->CacheFind(GetCacheKey(mode));
    // A set stored under "none" may come from a file with alpha whose sprite asked for no
    // transparency. An undecided picture would take the alpha of such a file, so that set does not
    // fit it.
    return set && !set->fileAlpha ? set : nullptr;
}

bool TPictureIO::LoadFromCache()
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    int mode = eTransparencyUndefined;
    TTextureSet* set = FindCachedSet(mode);
    if (!set)
        return false;
    // Differs only when the sprite's mode was undefined: the set found settles it, as decoding the
    // file would have done.
    if (GetTransparency() != mode) {
        SetTransparency(TTransparencyMode(mode), 0);
        SetHasAlpha(mode == eTransparencyAlpha);
    }
    // Counted up before the old set is released, because both may be the same one: a count of 1
    // goes to 2 and back to 1, where the other order would free the set at 0.
    ++set->refCount;
    if (m_TextureSet && !CacheIsClearing(graphics) && --m_TextureSet->refCount <= 0)
        graphics->FreeTextureSet(m_TextureSet);
    m_TextureSet = set;
    DropPixels();
    m_LoadFailed = false;
    SetSize(set->width, set->height);
    return true;
}

void TPictureIO::DropPixels()
{
    // The pixels may lie in the attached block, so they are released before the block is detached.
    FreeBuffer();
    SetMemoryBlock(nullptr);
}

bool TPictureIO::UploadTexture(bool keepPixels)
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    // The cache key needs the resolved mode.
    ApplyDecodedHeader();
    bool ok = false;
    if (HasPixels() && graphics) {
        // Worth a second look although Load may have missed: the mode is now resolved, and another
        // picture may have uploaded the same file since this one was decoded.
        if (!keepPixels && LoadFromCache()) {
            ok = true;
        } else {
            // Done before the upload and the mask, so that hit tests agree with the mirrored image
            // on screen.
            if (IsMirrored())
                MirrorRows();
            TTextureSet* set = nullptr;
            ok = graphics->UploadPicture(set, GetPixels(), GetPixelWidth(), GetPixelHeight(),
                GetBytesPerPixel(), GetRowSize(), m_ExactSize);
            if (ok && set) {
                // Every keyed or alpha set gets its mask, whichever picture uploads it
                // first, so that hit tests of pictures sharing it through the cache
                // do not depend on which of them was loaded first.
                int mode = GetTransparency();
                int stride = 0;
                if ((mode == eTransparencyColorKey || mode == eTransparencyAlpha)
                    && BuildOpacityMask(static_cast<int>(GetTransparencyColor()), mode,
                        set->opacityMask, stride))
                    set->maskStride = stride;
                // Remembered for FindCachedSet, which must tell files with alpha from those
                // without.
                set->fileAlpha = HasAlpha();
                if (m_TextureSet && --m_TextureSet->refCount <= 0)
                    graphics->FreeTextureSet(m_TextureSet);
                m_TextureSet = set;
                graphics->CacheAdd(GetCacheKey(), set);
            } else {
                // A failed upload can still hand back a partly made set, which nobody else would
                // free.
                if (set)
                    graphics->FreeTextureSet(set);
                ok = false;
            }
        }
    }
    if (!keepPixels)
        DropPixels();
    // A picture from the loading queue gives its thread back whether or not the
    // upload worked: a failed decode must not keep the thread waiting.
    if (GetLoadState() != ePictureNotQueued) {
        if (TPictureLoadQueue* queue = GetPictureLoadQueue(graphics))
            queue->ReleasePreloaded(this);
        else
            SetLoadState(ePictureDone);
    }
    // Covers missing pixels and missing graphics as well as a refused upload.
    if (!ok)
        m_LoadFailed = true;
    return ok;
}

// Makes sure there is a texture before drawing, waiting for the loading queue if the picture is in
// it. Returns at once when a set is present, so keepPixels has an effect only if the load happens
// here.
bool TPictureIO::EnsureTexture(bool keepPixels)
{
    if (m_TextureSet)
        return true;
    if (GetLoadState() != ePictureNotQueued) {
        if (TPictureLoadQueue* queue = GetPictureLoadQueue(GetGraphicsInterface()))
            queue->WaitFor(this);
    }
    // Loaded here too: a picture that left the queue without a texture (cancelled,
    // or no thread would ever decode it), unless it failed.
    int state = GetLoadState();
    if (!m_TextureSet && (state == ePictureNotQueued || state == ePictureDone) && !m_LoadFailed
        && !IsEmpty()) {
        // A finished queue state is reset first, or UploadTexture would try to hand the picture
        // back to the queue it has already left.
        SetLoadState(ePictureNotQueued);
        Load(GetPath(), keepPixels ? ePictureLoadKeepPixels : ePictureLoadNormal);
    }
    return m_TextureSet != nullptr;
}

// Leaves the queue before letting go of the set, then returns to the unqueued state. Size, failed
// flag and pixels stay; Unload clears those.
void TPictureIO::ReleaseTexture()
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    if (GetLoadState() != ePictureNotQueued) {
        if (TPictureLoadQueue* queue = GetPictureLoadQueue(graphics))
            queue->Remove(this);
    }
    if (m_TextureSet && graphics && !CacheIsClearing(graphics) && --m_TextureSet->refCount <= 0)
        graphics->FreeTextureSet(m_TextureSet);
    m_TextureSet = nullptr;
    SetLoadState(ePictureNotQueued);
}

void TPictureIO::Unload()
{
    // Comes first so that the picture is off the queue before its pixel buffer is freed.
    ReleaseTexture();
    SetSize(0, 0);
    m_LoadFailed = false;
    m_ExactSize = false;
    DropPixels();
}

// Gives the picture an empty texture of four bytes per pixel to render into and returns the
// texture's name, negative on failure. The set is not added to the cache, so no other picture can
// find it by key and share what is drawn into it.
int TPictureIO::CreateRenderTexture(int width, int height, bool mipmap)
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    if (!graphics)
        return -1;
    ReleaseTexture();
    TTextureSet* set = nullptr;
    bool ok = graphics->UploadPicture(set, nullptr, width, height, 4, width * 4, true);
    SetSize(width, height);
    if (!ok) {
        graphics->FreeTextureSet(set);
        return -1;
    }
    m_TextureSet = set;
    m_ExactSize = true;
    int name = graphics->GetSetTexture(set);
    if (name >= 0) {
        if (mipmap)
            graphics->SetMipmapFilter(name);
        graphics->AllocateTextureStorage(width, height, name);
    }
    return name;
}

void TPictureIO::ComputeDrawRects(TRect& source, TRect& destination)
{
    source = destination = TRect();
    TPaintView view;
    if (!GetPaintView(view))
        return;
    // The picture's rectangle is in the control's content coordinates, where the scroll
    // factor only shifts a parallax layer. In 64 bits: positions and factors come from
    // game files and savegames.
    const TPoint& position = GetPosition();
    // With position 500, scroll 200 and factor 50 this gives 400; ClipToView then subtracts the
    // scroll, so the picture appears at 200 instead of 300 and moves one and a half times as fast
    // as the content.
    const int64_t x = int64_t(position.x) - int64_t(view.scroll.x) * m_ScrollFactorX / 100;
    const int64_t y = int64_t(position.y) - int64_t(view.scroll.y) * m_ScrollFactorY / 100;
    const int64_t width = GetScaledWidth();
    const int64_t height = GetScaledHeight();
    // The whole rectangle before clipping, still in content coordinates. It keeps its former value
    // when there is no paint view.
    m_ScreenRect = TRect(SaturateToInt(x), SaturateToInt(y), int32_t(width), int32_t(height));
    ClipToView(view, x, y, width, height, GetSize(), GetScale(), source, destination);
}

void TPictureIO::DrawSet(const TRect& source, const TRect& destination, float alpha, int colour)
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    // Empty rectangles are how ComputeDrawRects reports a picture out of view, so nothing is drawn
    // for them.
    if (graphics && m_TextureSet && source.width > 0 && source.height > 0 && destination.width > 0
        && destination.height > 0)
        graphics->DrawTextureSet(m_TextureSet, source, destination, alpha, colour);
}

void TPictureIO::Draw(float alpha, int colour)
{
    if (!EnsureTexture(false))
        return;
    TRect source, destination;
    ComputeDrawRects(source, destination);
    DrawSet(source, destination, alpha, colour);
}

void TPictureIO::DrawPart(const TRect& part, float alpha, int colour)
{
    if (!EnsureTexture(false))
        return;
    TRect size = GetSize();
    // The part briefly poses as the whole picture, so that scaling and clipping work on its size.
    // The real size must be restored before returning. The source is then moved to the part's
    // place: a part at x 64 with 8 pixels clipped on its left is read from x 72.
    SetSize(part.width, part.height);
    TRect source, destination;
    ComputeDrawRects(source, destination);
    SetSize(size.width, size.height);
    source.x = SaturateToInt(int64_t(source.x) + part.x);
    source.y = SaturateToInt(int64_t(source.y) + part.y);
    DrawSet(source, destination, alpha, colour);
}

void TPictureIO::DrawStretched(const TRect& destination, float alpha, int colour)
{
    if (!EnsureTexture(false))
        return;
    // The destination is used as given: position, scroll, scale and view clipping play no role
    // here.
    DrawSet(TRect(0, 0, GetWidth(), GetHeight()), destination, alpha, colour);
}

// Looks up one bit of the mask, where a set bit means transparent. A bit stands for a cell of 4 by
// 4 pixels, so a byte spans 32 pixels across: point (70, 9) is in mask row 2, byte 2, bit 1.
// Without a texture or mask, or outside the mask, the point counts as opaque.
bool TPictureIO::IsTransparentAt(const TPoint& point) const
{
    if (!m_TextureSet || m_TextureSet->opacityMask.empty() || point.x < 0 || point.y < 0)
        return false;
    size_t index = size_t(point.y / 4) * size_t(m_TextureSet->maskStride) + size_t(point.x / 32);
    // The column is tested by itself because a point too far right would otherwise land in the
    // next mask row and still pass the size test.
    if (point.x / 32 >= m_TextureSet->maskStride || index >= m_TextureSet->opacityMask.size())
        return false;
    return (m_TextureSet->opacityMask[index] >> ((point.x / 4) % 8)) & 1;
}

int64_t TPictureIO::GetTextureMemorySize() const
{
    // Pictures that share a set each report its full size, so adding them up counts it more than
    // once.
    return m_TextureSet ? m_TextureSet->byteSize : 0;
}

bool TPictureIO::SaveAsPNG(const TFileName& fileName)
{
    return TPicturePNG::Write(fileName.GetFullPath(), *this);
}
