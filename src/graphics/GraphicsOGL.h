#pragma once
// The OpenGL back end of the drawing interface: a compatibility context, immediate mode
// and client vertex arrays. The game is drawn at a fixed render size; the window may
// differ, and the picture is then either letterboxed (a centred GL viewport) or drawn
// into a framebuffer of the render size that is scaled onto the window at frame end.

#include <array>
#include <memory>
#include <vector>

#include "graphics/GraphicsInterface.h"
#include "graphics/Texture.h"

// Lets a host (or a test) pretend the driver offers less than it does.
struct TGLLimits {
    int maxTextureSize = 0; // 0: the driver's GL_MAX_TEXTURE_SIZE
    bool noFramebuffer = false;
    bool noFramebufferBlit = false;
    bool noS3tc = false;
    bool noMultitexture = false;
    bool noNonPowerOfTwo = false; // textures of any size
};

struct TVideoTexture {
    int frameWidth = 0;
    int frameHeight = 0;
    float left = 0.0f, top = 0.0f, right = 0.0f, bottom = 0.0f;
    float u = 0.0f, v = 0.0f;
    // The texture's size: the frame's own, or a square power of two where the driver
    // wants one.
    int textureWidth = 0;
    int textureHeight = 0;
    unsigned int name = 0;  // holds the frame last drawn
    unsigned int spare = 0; // takes the next frame while the driver may still draw from name
    // Framebuffers reading name and spare, for frames copied at their own size; 0 without.
    unsigned int nameReader = 0;
    unsigned int spareReader = 0;
};

enum TProjectionMode : int {
    eProjectionNone = 0,
    eProjection2D = 1,
    eProjectionParticles = 2,
};

class TGraphicsOGL : public TGraphicsInterface {
public:
    // Quality: 0 Low, 1 Medium, 2 High. The last three go to the base class.
    TGraphicsOGL(TSwapFunction swap, bool useTextureForWidescreen, bool textureCompression,
        int compressionQuality, int pictureBufferKB, int preloaderThreads, int preloaderBufferKB);
    ~TGraphicsOGL() override;

    void SetLimits(const TGLLimits& limits) { m_Limits = limits; }

    bool CreateCanvas(void* parentWindow) override;
    void SetDeviceContext(TSwapFunction swap, int clientWidth, int clientHeight) override;
    bool Init(int surfaceWidth, int surfaceHeight, int renderWidth, int renderHeight,
        TRect& viewport) override;
    void SetClearColour(int colour) override;
    bool SetupRenderTarget(int surfaceWidth, int surfaceHeight, int renderWidth, int renderHeight,
        TRect& viewport) override;
    void BeginFrame() override;
    void EndFrame() override;
    bool UploadPicture(TTextureSet*& set, const uint8_t* pixels, int width, int height,
        int bytesPerPixel, int rowStride, bool exactSize) override;
    void FreeTextureSet(TTextureSet* set) override;
    bool DeleteTextureSet(TTextureSet*& set) override;
    bool DrawParticleSystem(TParticleSystemDrawable& system, int flag) override;
    bool DrawParticleEmitter(TParticleEmitterDrawable& emitter, TTextureSet* set, int flag) override;
    void DrawTextureSet(const TTextureSet* set, const TRect& source,
        const TRect& destination, float alpha, int colour) override;
    bool CreateTexture(int width, int height, int bytesPerTexel, TTexture& texture) override;
    void DeleteTexture(TGLTexture*& texture) override;
    int GetSetTexture(const TTextureSet* set) override;
    void SetMipmapFilter(int textureName) override;
    void AllocateTextureStorage(int width, int height, int textureName) override;
    bool CaptureScreenTexture(TTextureSet*& set) override;
    void SetLineStyle(bool stipple, bool smooth, float width, int stippleFactor,
        uint16_t stipplePattern) override;
    void FillRect(const TRect& rect, int colour, float alpha) override;
    void DrawRect(const TRect& rect, int colour, float alpha) override;
    void DrawLine(const TPoint& from, const TPoint& to, int colour, float alpha) override;
    void DrawPolyline(const std::vector<TPoint>& points, int colour, float alpha) override;
    void DrawPolygon(const std::vector<TPoint>& points, int colour, float alpha) override;
    void CaptureScreen(bool keep) override;
    bool CaptureScreenTo(TScreenImage& image) override;
    const TScreenImage& GetScreenshot() override { return m_Screenshot; }
    void ReleaseScreenshot(bool force) override;
    void DrawVideoFrame(const uint8_t* pixels) override;
    bool CreateVideoTexture(int frameWidth, int frameHeight, bool keepAspect) override;
    void DeleteVideoTexture() override;

    bool IsScreenshotKept() const { return m_ScreenshotKept; }
    int GetMaxTextureSize() const { return m_MaxTextureSize; }
    const TVideoTexture* GetVideoTexture() const { return m_Video.get(); }
    const TStagingBuffer& GetStagingBuffer(int index) const { return m_StagingRing[size_t(index)]; }
    const TStagingBuffer& GetWholeTileStagingBuffer() const { return m_WholeTileStaging; }
    bool IsInFrame() const { return m_InFrame; }

private:
    void SetProjection2D(int width, int height);
    void SetParticleProjection();
    void ReleaseFramebuffer();
    void ReleaseReadBuffers();
    // Reads the render target into the capture block: RGB rows bottom-up, packed.
    bool ReadScreen(int& width, int& height);
    void FlushStagingBuffer(TStagingBuffer& buffer);
    void FlushTextureIfDirty(TGLTexture* texture);
    TStagingBuffer* TakeStagingBuffer(TGLTexture* texture);
    void CopyTilePixels(const TTileRecord& tile, const TGLTexture& texture, uint8_t* target,
        const uint8_t* pixels, int bytesPerPixel, int rowStride);
    void BindTextureOfTile(const TTileRecord& tile, TTexture*& record);
    void SetPrimitiveColour(int colour, float alpha);
    void DrawUntexturedQuad(unsigned int mode, float x0, float y0, float x1, float y1, int colour,
        float alpha);
    bool SetupParticleTexture(int layoutMode, TGLTexture* texture);
    void RestoreParticleState(int layoutMode, TGLTexture* texture);
    void DrawLineStrips(const std::vector<TPoint>& points, int colour, float alpha, bool closed);

    bool m_Initialised = false; // Init found a GL context
    bool m_GLAvailable = false; // GL calls may be made (false once the context is gone)
    int m_FramebufferTextureWidth = 0;
    int m_FramebufferTextureHeight = 0;
    TSwapFunction m_Swap;
    TSwapFunction m_HostSwap;
    int m_MaxTextureSize = 0;
    TGLLimits m_Limits;
    bool m_HasMultitexture = false;
    bool m_HasVideoBlit = false; // frames at their own size are copied, not drawn
    bool m_HasNonPowerOfTwo = false;
    int m_ProjectionMode = eProjectionNone;

    std::array<TStagingBuffer, kStagingRingSize> m_StagingRing;
    int m_StagingNext = 0;
    TStagingBuffer m_WholeTileStaging;

    TScreenImage m_Screenshot;
    bool m_ScreenshotKept = false;

    std::vector<uint8_t> m_ReadbackBuffer; // whole framebuffer texture, RGB
    std::vector<uint8_t> m_RowBuffer;
    int m_CapturedWidth = 0;
    int m_CapturedHeight = 0;

    float m_RenderWidthF = 0.0f;
    float m_RenderHeightF = 0.0f;
    float m_ClearColour[3] = {0.0f, 0.0f, 0.0f};
    std::unique_ptr<TVideoTexture> m_Video;
    bool m_InFrame = false;
};
