/*
 * Replaces the real renderer and the message receivers of a test by objects that turn calls into
 * strings. An upload creates a texture set and takes its tiles from the atlas of the base class,
 * which works on plain TGLTexture objects made here; freeing the set gives the tiles back. Drawing
 * calls leave a log line, the converted alpha or placed tiles, depending on the operation.
 * RecordingSlot does the same for signal messages, writing to a log owned by the test. Tests then
 * compare the strings and their order.
 */
#pragma once
// A drawing back end without GL that writes every call into a log, for tests of what the
// base class does in terms of the virtual operations (transitions, statistics).

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/SignalSlot.h"
#include "graphics/GraphicsInterface.h"
#include "platform/Clock.h"

class RecordingGraphics : public TGraphicsInterface {
public:
    // The viewport gets half of each render side, so 640x480 gives 320x240 and a test can tell a
    // value in viewport units from one in render units.
    RecordingGraphics(int renderWidth, int renderHeight, bool framebuffer = true, int pictureBufferKB = 1,
        int preloaderThreads = 1, int preloaderBufferKB = 1)
        : TGraphicsInterface(pictureBufferKB, preloaderThreads, preloaderBufferKB)
    {
        m_RenderWidth = renderWidth;
        m_RenderHeight = renderHeight;
        m_UseFramebuffer = framebuffer;
        m_Viewport = {0, 0, renderWidth / 2, renderHeight / 2};
    }
    ~RecordingGraphics() override
    {
        // This has to happen here and not in the base destructor: by then the object is no longer
        // a RecordingGraphics, and virtual calls such as DeleteTexture would not reach these
        // overrides.
        ReleaseServices();
        GetAtlas().DeleteAllTextures();
    }

    std::vector<std::string> log;
    // Not owned; with null, EndFrame leaves time alone.
    TManualClock* clock = nullptr; // advanced by frameStep at each EndFrame
    int frameStep = 0;
    // Makes UploadPicture return false after it has logged the call and kept the pixels, with no
    // tiles allocated.
    bool failUploads = false;
    std::vector<uint8_t> lastUpload; // pixels of the last upload
    // The alpha of the last drawing call converted, and the tiles of the last drawn set
    // placed, as the GL back end does: tests and the savegame fuzzer reach what it
    // computes from a game's values without GL.
    int lastAlphaByte = -1;
    std::vector<TTileQuad> lastQuads;

    void Record(const std::string& line) { log.push_back(line); }

    bool CreateCanvas(void*) override { return false; }
    void SetDeviceContext(TSwapFunction, int, int) override {}
    bool Init(int, int, int, int, TRect&) override { return true; }
    void SetClearColour(int) override {}
    bool SetupRenderTarget(int, int, int, int, TRect&) override { return true; }
    void BeginFrame() override { Record("Begin"); }
    void EndFrame() override
    {
        Record("End");
        if (clock != nullptr)
            clock->Advance(frameStep);
    }
    bool UploadPicture(TTextureSet*& set, const uint8_t* pixels, int width, int height,
        int bytesPerPixel, int rowStride, bool exactSize) override
    {
        // The set exists before anything can fail, so a false return still leaves the caller
        // holding a set, one without tiles.
        set = new TTextureSet;
        set->width = width;
        set->height = height;
        Record(Format("Upload %dx%dx%d stride %d exact %d", width, height, bytesPerPixel, rowStride,
            int(exactSize)));
        // Copies whole rows including their padding: a stride of 40 and 10 rows give 400 bytes.
        if (pixels != nullptr)
            lastUpload.assign(pixels, pixels + size_t(rowStride) * height);
        if (failUploads)
            return false;
        return GetAtlas().AllocateTiles(width, height, bytesPerPixel, *set, exactSize);
    }
    void FreeTextureSet(TTextureSet* set) override
    {
        if (set == nullptr)
            return;
        // The size is logged first, since the set is deleted below. A null set leaves no line.
        Record(Format("Free %dx%d", set->width, set->height));
        for (const TTileRecord& tile : set->tiles)
            GetAtlas().ReleaseTile(tile);
        delete set;
    }
    bool DeleteTextureSet(TTextureSet*& set) override
    {
        delete set;
        set = nullptr;
        return true;
    }
    bool DrawParticleSystem(TParticleSystemDrawable&, int) override { return true; }
    bool DrawParticleEmitter(TParticleEmitterDrawable&, TTextureSet*, int) override { return true; }
    void DrawTextureSet(const TTextureSet* set, const TRect& s, const TRect& d, float alpha,
        int colour) override
    {
        lastAlphaByte = AlphaByte(alpha);
        // Cleared on each call, so a null set or an empty source rectangle leaves no quads from
        // the drawing before.
        lastQuads.clear();
        for (size_t i = 0; set && s.width > 0 && s.height > 0 && i < set->tiles.size(); ++i) {
            const TTexture* texture = GetAtlas().GetTexture(set->tiles[i].textureIndex);
            TTileQuad quad;
            // A tile adds a quad only if its texture exists and PlaceTile reports success, so
            // there can be fewer quads than tiles.
            if (texture && PlaceTile(set->tiles[i], s, d, texture->width, texture->height, quad))
                lastQuads.push_back(quad);
        }
        // Logged even when nothing was placed; a null set appears as 0x0.
        Record(Format("Draw %dx%d (%d,%d,%d,%d)->(%d,%d,%d,%d) a=%.3f c=%d", set ? set->width : 0,
            set ? set->height : 0, s.x, s.y, s.width, s.height, d.x, d.y, d.width, d.height, alpha,
            colour));
    }
    bool CreateTexture(int width, int height, int bytesPerTexel, TTexture& texture) override
    {
        // Set to null first, so a refused texel size leaves no stale pointer behind.
        texture.glTexture = nullptr;
        if (bytesPerTexel != 3 && bytesPerTexel != 4)
            return false;
        // Names start at 1 and go up by one, so two textures of this object do not share a name.
        texture.glTexture = new TGLTexture{nullptr, unsigned(++m_Names), width, height, bytesPerTexel};
        return true;
    }
    void DeleteTexture(TGLTexture*& texture) override
    {
        delete texture;
        texture = nullptr;
    }
    int GetSetTexture(const TTextureSet*) override { return -1; }
    void SetMipmapFilter(int) override {}
    void AllocateTextureStorage(int, int, int) override {}
    bool CaptureScreenTexture(TTextureSet*& set) override
    {
        set = nullptr;
        return false;
    }
    void SetLineStyle(bool, bool, float, int, uint16_t) override {}
    void FillRect(const TRect& r, int colour, float alpha) override
    {
        lastAlphaByte = AlphaByte(alpha);
        Record(Format("Fill (%d,%d,%d,%d) c=%d a=%.3f", r.x, r.y, r.width, r.height, colour, alpha));
    }
    // The outline calls below keep just the converted alpha and add no log line.
    void DrawRect(const TRect&, int, float alpha) override { lastAlphaByte = AlphaByte(alpha); }
    void DrawLine(const TPoint&, const TPoint&, int, float alpha) override { lastAlphaByte = AlphaByte(alpha); }
    void DrawPolyline(const std::vector<TPoint>&, int, float alpha) override { lastAlphaByte = AlphaByte(alpha); }
    void DrawPolygon(const std::vector<TPoint>&, int, float alpha) override { lastAlphaByte = AlphaByte(alpha); }
    // The screenshot becomes captureImage.
    void CaptureScreen(bool keep) override
    {
        Record(Format("Capture screen keep %d", int(keep)));
        // Copies captureImage, so changing it later does not alter a screenshot already taken.
        m_Screenshot = captureImage;
    }
    // Hands out captureImage; an empty one is a failed capture.
    bool CaptureScreenTo(TScreenImage& image) override
    {
        Record("Capture screen to image");
        image = captureImage;
        return !image.IsEmpty();
    }
    const TScreenImage& GetScreenshot() override { return m_Screenshot; }
    void ReleaseScreenshot(bool force) override { Record(Format("Release screenshot force %d", int(force))); }
    TScreenImage captureImage;
    void DrawVideoFrame(const uint8_t*) override {}
    bool CreateVideoTexture(int, int, bool) override { return false; }
    void DeleteVideoTexture() override {}

    static std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)))
    {
        // vsnprintf cuts longer text to 255 characters plus the terminator, so an expected log
        // line must not be longer than that.
        char buffer[256];
        va_list args;
        va_start(args, format);
        vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        return buffer;
    }

private:
    int m_Names = 0;
    TScreenImage m_Screenshot;
};

// A game control or sound object that writes each message it receives into a log.
class RecordingSlot : public TSignalSlot {
public:
    // The log is held by reference and must outlive the slot. Slots sharing one log show the order
    // in which messages reached them.
    RecordingSlot(std::vector<std::string>& log, std::string name)
        : m_Log(log)
        , m_Name(std::move(name))
    {
    }
    void HandleMessage(const TSignalMessage& message, TSignalReply& reply) override
    {
        reply.id = 0;
        // Only the fade tick carries its first value into the log: a slot named "music" writes
        // "music:N(50)" for value 50, where N is the message id, and "music:N" for other messages.
        if (message.id == eSignalSoundFadeTick)
            m_Log.push_back(m_Name + ":" + std::to_string(message.id) + "(" + std::to_string(message.values[0]) + ")");
        else
            m_Log.push_back(m_Name + ":" + std::to_string(message.id));
    }

private:
    std::vector<std::string>& m_Log;
    std::string m_Name;
};
