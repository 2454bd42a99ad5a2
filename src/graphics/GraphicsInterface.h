#pragma once
// The one drawing back end through which the whole player draws. Abstract: the OpenGL
// implementation (TGraphicsOGL) supplies the operations. The base class owns what
// every back end needs: the atlas texture list, the picture memory blocks, the slots of
// the sprite cache and the picture loading queue, and the scene-change transitions,
// which are written once in terms of the virtual operations.
//
// Coordinates are render (game) pixels, origin top left. Colours are ints 0xBBGGRR
// (red in the low byte; -1 is white); alphas are floats 0.0 (transparent) to 1.0.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "graphics/DrawTypes.h"
#include "graphics/GraphicsServices.h"
#include "graphics/ParticleDrawing.h"
#include "graphics/PictureMemoryBlock.h"
#include "graphics/TextureAtlas.h"
#include "graphics/Texture.h"
#include "graphics/TextureSet.h"
#include "platform/NumberUtil.h"

class TSignalSlot;

// A screen read back: RGB, 3 bytes a pixel, rows packed.
struct TScreenImage {
    std::vector<uint8_t> pixels;
    int width = 0;
    int height = 0;
    int bytesPerPixel = 3;
    bool rgbOrder = true;
    bool bottomUp = true; // row 0 is stored last
    bool IsEmpty() const { return pixels.empty(); }
    void Clear()
    {
        pixels.clear();
        pixels.shrink_to_fit();
        width = height = 0;
    }
};

using TSwapFunction = std::function<void()>;

// The byte of coverage a drawing alpha gives the driver. Alphas come from fades a game
// or a savegame sets, so any float is possible: below 0 and NaN draw nothing, above 1
// draws opaque. Every back end converts through this one function.
inline int AlphaByte(float alpha)
{
    return std::clamp(TruncateToInt(alpha * 255.0f), 0, 255);
}

// Where one tile of a texture set lands when the source part of the set is drawn at the
// destination: the corners in render pixels and the texture coordinates in the atlas
// texture of that size. False when the tile lies outside the source part. Every back end
// places tiles through this one function.
struct TTileQuad {
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float uLeft = 0.0f, vTop = 0.0f, uRight = 0.0f, vBottom = 0.0f;
};
bool PlaceTile(const TTileRecord& tile, const TRect& source, const TRect& destination, float textureWidth,
    float textureHeight, TTileQuad& quad);

enum TTransitionKind : int {
    eTransitionFadeIn = 1,
    eTransitionFadeOut = 2,
    eTransitionCrossFade = 4,
    eTransitionSlideLeft = 5,
    eTransitionSlideRight = 6,
    eTransitionIrisClose = 8,
    eTransitionIrisOpen = 9,
};

// Compression modes chosen by Init.
enum TCompressionMode : int {
    eCompressionOff = -1,
    eCompressionDxt5 = 0, // compressed by the player (libsquish)
    eCompressionDriver = 3, // generic GL compressed formats, compressed by the driver
};

constexpr int kDefaultPictureBufferKB = 40000;
constexpr int kDefaultPreloaderThreads = 3;
constexpr int kDefaultPreloaderBufferKB = 16384;
constexpr size_t kScratchBlockBytes = 16u * 1024u * 1024u;

class TGraphicsInterface : public TTextureCreator {
public:
    // Sizes in KB; 0 or less takes the defaults (40000 KB, 3 threads, 16384 KB).
    TGraphicsInterface(int pictureBufferKB, int preloaderThreads, int preloaderBufferKB);
    ~TGraphicsInterface() override;
    TGraphicsInterface(const TGraphicsInterface&) = delete;
    TGraphicsInterface& operator=(const TGraphicsInterface&) = delete;

    // --- the virtual operations, in slot order (the destructor is slot 0) ---

    // An embedding host's own GL canvas; the player opens its window through SDL.
    virtual bool CreateCanvas(void* parentWindow) = 0;
    // Hosted use: swap through the host's function; the client size is the render size.
    virtual void SetDeviceContext(TSwapFunction swap, int clientWidth, int clientHeight) = 0;
    virtual bool Init(int surfaceWidth, int surfaceHeight, int renderWidth, int renderHeight,
        TRect& viewport) = 0;
    virtual void SetClearColour(int colour) = 0;
    virtual bool SetupRenderTarget(int surfaceWidth, int surfaceHeight, int renderWidth,
        int renderHeight, TRect& viewport) = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    // Creates a new set (written to set even on failure). Without pixels only reserves one
    // exact texture (AllocateTextureSpace).
    virtual bool UploadPicture(TTextureSet*& set, const uint8_t* pixels, int width, int height,
        int bytesPerPixel, int rowStride, bool exactSize) = 0;
    virtual bool AllocateTextureSpace(int width, int height, int bytesPerTexel, TTextureSet& set);
    virtual void FreeTextureSet(TTextureSet* set) = 0;
    // Deletes the set without giving its tiles back; nulls the pointer.
    virtual bool DeleteTextureSet(TTextureSet*& set) = 0;
    virtual bool DrawParticleSystem(TParticleSystemDrawable& system, int flag) = 0;
    virtual bool DrawParticleEmitter(TParticleEmitterDrawable& emitter, TTextureSet* set, int flag) = 0;
    virtual void DrawTextureSet(const TTextureSet* set, const TRect& source,
        const TRect& destination, float alpha, int colour) = 0;
    bool CreateTexture(int width, int height, int bytesPerTexel, TTexture& texture) override = 0;
    void DeleteTexture(TGLTexture*& texture) override = 0;
    // GL name of the texture of the set's first tile; -1 without tiles.
    virtual int GetSetTexture(const TTextureSet* set) = 0;
    virtual void SetMipmapFilter(int textureName) = 0;
    virtual void AllocateTextureStorage(int width, int height, int textureName) = 0;
    virtual bool CaptureScreenTexture(TTextureSet*& set) = 0;
    virtual void SetLineStyle(bool stipple, bool smooth, float width, int stippleFactor,
        uint16_t stipplePattern) = 0;
    virtual void FillRect(const TRect& rect, int colour, float alpha) = 0;
    virtual void DrawRect(const TRect& rect, int colour, float alpha) = 0;
    virtual void DrawLine(const TPoint& from, const TPoint& to, int colour, float alpha) = 0;
    virtual void DrawPolyline(const std::vector<TPoint>& points, int colour, float alpha) = 0;
    virtual void DrawPolygon(const std::vector<TPoint>& points, int colour, float alpha) = 0;
    virtual void CaptureScreen(bool keep) = 0;
    virtual bool CaptureScreenTo(TScreenImage& image) = 0;
    virtual const TScreenImage& GetScreenshot() = 0;
    virtual void ReleaseScreenshot(bool force) = 0;
    // Frame pixels: blue, green, red and an opaque alpha, top row first, rows without
    // padding, of the size given to CreateVideoTexture.
    virtual void DrawVideoFrame(const uint8_t* pixels) = 0;
    virtual bool CreateVideoTexture(int frameWidth, int frameHeight, bool keepAspect) = 0;
    virtual void DeleteVideoTexture() = 0;

    // --- the base class's own operations ---

    // Sprite cache (does nothing until the picture code installs its cache).
    TTextureSet* CacheFind(const std::string& key);
    void CacheAdd(const std::string& key, TTextureSet* set);
    bool CacheTrim();
    bool CacheRemove(const std::string& key);
    void CacheDump(std::vector<std::string>& lines);
    void SetCacheSize(int megabytes);
    void CacheClear();
    int64_t GetCacheTotal() const;
    void InstallSpriteCache(std::unique_ptr<TSpriteCacheBase> cache);
    TSpriteCacheBase* GetSpriteCache() const { return m_SpriteCache.get(); }

    // The loading queue is started by its installer with these settings.
    void InstallLoadQueue(std::unique_ptr<TPictureLoadQueueBase> queue);
    TPictureLoadQueueBase* GetLoadQueue() const { return m_LoadQueue.get(); }
    int GetPreloaderThreadCount() const { return m_PreloaderThreads; }
    size_t GetPreloaderBlockBytes() const { return m_PreloaderBlockBytes; }

    TPictureMemoryBlock& GetPictureBuffer() { return m_PictureBuffer; }
    TPictureMemoryBlock& GetScratchBlock() { return m_ScratchBlock; }
    TPictureMemoryBlock& GetCaptureBlock() { return m_CaptureBlock; }

    void SetTextureFilter(bool minNearest, bool magNearest);
    void GetPixelFormat(bool& rgbOrder, bool& bottomUp) const;
    int GetRenderWidth() const { return m_RenderWidth; }
    int GetRenderHeight() const { return m_RenderHeight; }
    int GetSurfaceWidth() const { return m_SurfaceWidth; }
    int GetSurfaceHeight() const { return m_SurfaceHeight; }
    TRect GetViewport() const { return m_Viewport; }
    bool IsUsingFramebuffer() const { return m_UseFramebuffer; }
    int GetCompressionMode() const { return m_CompressionMode; }

    TTextureAtlas& GetAtlas() { return m_Atlas; }
    int GetTextureCount() const { return m_Atlas.GetTextureCount(); }
    void PreallocateTextures(int count3, int count4);
    void DumpTextureStatistics(std::vector<std::string>& lines) const;
    // Debug view of one atlas texture at position (moved down by its height).
    bool DrawTextureInfo(int index, TPoint& position, int frameColour, float frameAlpha,
        std::string& text);

    // Runs a scene-change transition in its own loop; owns and frees both sets.
    void DrawTransition(int kind, int durationMs, TTextureSet* oldSet, TTextureSet* newSet,
        TSignalSlot* sound, TSignalSlot* gameControl);

protected:
    // Back ends call this first in their destructor: the queue's threads stop and the
    // cache gives its sets back while FreeTextureSet still works.
    void ReleaseServices();

    // Render state the back end fills in.
    bool m_MinNearest = false;
    bool m_MagNearest = false;
    int m_CompressionMode = eCompressionOff;
    int m_CompressionQuality = eCompressionMedium;
    int m_RenderWidth = 0;
    int m_RenderHeight = 0;
    TRect m_Viewport;
    int m_SurfaceWidth = 0;
    int m_SurfaceHeight = 0;
    bool m_UseFramebuffer = false;
    bool m_UseTextureForWidescreen = false;
    bool m_TextureCompression = false;
    unsigned int m_Framebuffer = 0;
    unsigned int m_Renderbuffer = 0;
    unsigned int m_FramebufferTexture = 0;
    bool m_RgbOrder = true;
    bool m_BottomUp = false;

    TPictureMemoryBlock m_PictureBuffer;
    TPictureMemoryBlock m_ScratchBlock;
    TPictureMemoryBlock m_CaptureBlock;

private:
    void RunTransitionLoop(int durationMs, const std::function<void(double)>& frame);
    void SendMessage(TSignalSlot* receiver, int id, int value = -1);

    TTextureAtlas m_Atlas{*this};
    std::unique_ptr<TSpriteCacheBase> m_SpriteCache;
    std::unique_ptr<TPictureLoadQueueBase> m_LoadQueue;
    int m_PreloaderThreads = kDefaultPreloaderThreads;
    size_t m_PreloaderBlockBytes = size_t(kDefaultPreloaderBufferKB) * 1024;
};

// The program-wide drawing object (set by start-up; null before and after).
TGraphicsInterface* GetGraphicsInterface();
void SetGraphicsInterface(TGraphicsInterface* graphics);
