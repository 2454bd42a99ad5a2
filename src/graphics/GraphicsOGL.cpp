/*
 * Draws the game through OpenGL's fixed pipeline at a fixed render size and brings the result to a
 * window that may have another size. Init checks the context and records what the driver offers,
 * then SetupRenderTarget picks a letterboxed viewport or an offscreen framebuffer, a choice
 * BeginFrame, EndFrame and ReadScreen follow through m_UseFramebuffer and m_FramebufferTexture.
 * Primitives and video frames go between BeginFrame and EndFrame, which scales the offscreen
 * picture onto the window and swaps. Screen captures share one capture block, and video alternates
 * between two textures. The drawing methods rely on texturing and blending being on when they
 * start and put them back on when they end.
 */
#include "graphics/GraphicsOGL.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "platform/Log.h"

namespace {

// Smallest power of two, from 4 on, that holds the value.
int PowerOfTwoAtLeast(int value)
{
    int size = 4;
    // 800 gives 1024, 1024 stays 1024, and zero or a negative value gives 4. The loop stops at
    // 2^30 because one more shift would overflow int, so a larger value gets a result smaller than
    // itself.
    while (size < value && size < (1 << 30))
        size <<= 1;
    return size;
}

bool HasFramebufferObjects()
{
    return epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object")
        || epoxy_has_gl_extension("GL_EXT_framebuffer_object");
}

// Asked separately from framebuffer objects because the older EXT extension leaves blitting to an
// extension of its own, while the ARB one includes it.
bool HasFramebufferBlit()
{
    return epoxy_gl_version() >= 30 || epoxy_has_gl_extension("GL_ARB_framebuffer_object")
        || epoxy_has_gl_extension("GL_EXT_framebuffer_blit");
}

} // namespace

TGraphicsOGL::TGraphicsOGL(TSwapFunction swap, bool useTextureForWidescreen,
    bool textureCompression, int compressionQuality, int pictureBufferKB, int preloaderThreads,
    int preloaderBufferKB)
    : TGraphicsInterface(pictureBufferKB, preloaderThreads, preloaderBufferKB)
    , m_Swap(std::move(swap))
{
    m_UseTextureForWidescreen = useTextureForWidescreen;
    m_TextureCompression = textureCompression;
    m_CompressionQuality = compressionQuality;
    m_RgbOrder = true;
    m_BottomUp = false;
}

TGraphicsOGL::~TGraphicsOGL()
{
    // The cache frees its sets through this object, so it goes while the back end is whole.
    ReleaseServices();
    // Decides whether the releases below may call GL. DeleteVideoTexture and ReleaseFramebuffer
    // test this flag, so once the context is gone they only drop their records.
    m_GLAvailable = m_Initialised && SDL_GL_GetCurrentContext() != nullptr;
    if (!m_ScreenshotKept)
        m_Screenshot.Clear();
    DeleteVideoTexture();
    ReleaseFramebuffer();
    ReleaseReadBuffers();
    GetAtlas().DeleteAllTextures();
}

bool TGraphicsOGL::CreateCanvas(void* parentWindow)
{
    LogWarning("Creating a window-toolkit canvas is not supported; the player opens its window through SDL");
    return false;
}

void TGraphicsOGL::SetDeviceContext(TSwapFunction swap, int clientWidth, int clientHeight)
{
    // EndFrame prefers this swap function to the constructor's; an empty one brings the
    // constructor's back. The render size set here lasts until SetupRenderTarget stores its own.
    m_HostSwap = std::move(swap);
    m_RenderWidth = clientWidth;
    m_RenderHeight = clientHeight;
    m_RenderWidthF = float(clientWidth);
    m_RenderHeightF = float(clientHeight);
}

bool TGraphicsOGL::Init(int surfaceWidth, int surfaceHeight, int renderWidth, int renderHeight,
    TRect& viewport)
{
    // The version comes as ten times the major number plus the minor: 14 is OpenGL 1.4, and 21 is
    // logged as 2.1.
    const int version = epoxy_gl_version();
    if (version == 0) {
        LogError("OpenGL initialization error: ");
        LogError("No current OpenGL context");
        return false;
    }
    if (version < 14) {
        LogError("OpenGL initialization error: ");
        LogError("OpenGL 1.4 or later is needed, the driver offers %d.%d", version / 10, version % 10);
        return false;
    }
    // Set before the rest of the setup because SetClearColour passes its colour to GL only when
    // this is true, and ReadScreen refuses to work without it.
    m_Initialised = true;
    m_GLAvailable = true;
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    m_MaxTextureSize = maxSize;
    // The limit can only lower the driver's figure; zero leaves it alone. SetLimits therefore has
    // to be called before Init to have an effect on this and the capabilities below.
    if (m_Limits.maxTextureSize > 0)
        m_MaxTextureSize = std::min(m_MaxTextureSize, m_Limits.maxTextureSize);
    m_HasMultitexture = !m_Limits.noMultitexture
        && (version >= 13 || epoxy_has_gl_extension("GL_ARB_multitexture"));
    m_HasNonPowerOfTwo = !m_Limits.noNonPowerOfTwo
        && (version >= 20 || epoxy_has_gl_extension("GL_ARB_texture_non_power_of_two"));
    // Copying video needs both abilities: a framebuffer to read the texture through and the blit
    // itself. CreateVideoTexture makes its reader framebuffers only when this holds.
    m_HasVideoBlit = !m_Limits.noFramebuffer && !m_Limits.noFramebufferBlit && HasFramebufferObjects()
        && HasFramebufferBlit();

    // Some servers (Xvfb among them) refuse to sync with the display; frames then simply
    // are not synced.
    if (SDL_GL_GetCurrentContext() != nullptr && SDL_GL_SetSwapInterval(1) != 0)
        LogWarning("Vertical sync is not available: %s", SDL_GetError());

    // Rows of odd-width RGB pictures and screens are packed, never padded to 4 bytes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    // A row of 5 RGB pixels takes 15 bytes; with GL's default alignment of 4, GL would step 16
    // bytes and slant the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);

    LogMessage("Initializing graphics interface. Surface size: %dx%d, render size: %dx%d",
        surfaceWidth, surfaceHeight, renderWidth, renderHeight);

    // Starts from off so that a repeated Init does not inherit the earlier mode. With S3TC the
    // mode is DXT5, otherwise the driver chooses a format; the quality setting only selects the
    // log line here.
    m_CompressionMode = eCompressionOff;
    if (m_TextureCompression) {
        if (!m_Limits.noS3tc && epoxy_has_gl_extension("GL_EXT_texture_compression_s3tc")) {
            m_CompressionMode = eCompressionDxt5;
            LogMessage("Texture compression enabled");
            switch (m_CompressionQuality) {
            case eCompressionLow:
                LogMessage("Texture compression quality is set to: Low");
                break;
            case eCompressionMedium:
                LogMessage("Texture compression quality is set to: Medium");
                break;
            case eCompressionHigh:
                LogMessage("Texture compression quality is set to: High");
                break;
            default:
                break;
            }
        } else {
            m_CompressionMode = eCompressionDriver;
            LogMessage("Texture compression enabled. Warning fallback to RGB/RGBA compression");
        }
    }

    // Resets the colour to black, so a colour chosen before Init is lost; set it afterwards.
    SetClearColour(0x000000);
    return SetupRenderTarget(surfaceWidth, surfaceHeight, renderWidth, renderHeight, viewport);
}

void TGraphicsOGL::SetClearColour(int colour)
{
    // Red sits in the lowest byte and blue in the third: 0xFF8000 becomes red 0, green about 0.5
    // and blue 1. Before Init the colour is only stored.
    m_ClearColour[0] = float(colour & 0xFF) / 255.0f;
    m_ClearColour[1] = float((colour >> 8) & 0xFF) / 255.0f;
    m_ClearColour[2] = float((colour >> 16) & 0xFF) / 255.0f;
    if (m_Initialised)
        glClearColor(m_ClearColour[0], m_ClearColour[1], m_ClearColour[2], 1.0f);
}

void TGraphicsOGL::ReleaseFramebuffer()
{
    if (m_GLAvailable) {
        if (m_Framebuffer != 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &m_Framebuffer);
        }
        if (m_Renderbuffer != 0)
            glDeleteRenderbuffers(1, &m_Renderbuffer);
        if (m_FramebufferTexture != 0)
            glDeleteTextures(1, &m_FramebufferTexture);
    }
    // Zeroed even when GL could not be called, so a second release deletes nothing and the frame
    // and capture code falls back to the window path.
    m_Framebuffer = m_Renderbuffer = m_FramebufferTexture = 0;
    m_FramebufferTextureWidth = m_FramebufferTextureHeight = 0;
    m_UseFramebuffer = false;
}

void TGraphicsOGL::ReleaseReadBuffers()
{
    m_CaptureBlock.Free();
    m_ReadbackBuffer.clear();
    // Clearing alone keeps a vector's capacity; the shrink asks for the memory back, which matters
    // for a buffer of a whole texture.
    m_ReadbackBuffer.shrink_to_fit();
    m_RowBuffer.clear();
    m_RowBuffer.shrink_to_fit();
}

bool TGraphicsOGL::SetupRenderTarget(int surfaceWidth, int surfaceHeight, int renderWidth,
    int renderHeight, TRect& viewport)
{
    // Zero or negative sizes are turned away before anything changes, so the previous target stays
    // usable. The aspect calculations below also divide by these sizes.
    if (surfaceWidth <= 0 || surfaceHeight <= 0 || renderWidth <= 0 || renderHeight <= 0) {
        LogError("Invalid render target: surface size %dx%d, render size %dx%d", surfaceWidth,
            surfaceHeight, renderWidth, renderHeight);
        return false;
    }
    const int Ws = surfaceWidth, Hs = surfaceHeight, Wr = renderWidth, Hr = renderHeight;

    // Letterbox: the largest centred rectangle of the render aspect.
    TRect box;
    // A render size of 800x600 on a 1920x1080 surface compares 0.75 with 0.5625: the height fills
    // 1080, the width becomes 1440, and x is 240. On 1280x1024 the width fills instead, giving
    // 1280x960 at y 32.
    if (double(Hr) / Wr > double(Hs) / Ws) {
        box.height = Hs;
        box.width = int(double(Wr) * Hs / Hr);
    } else {
        box.width = Ws;
        box.height = int(double(Hr) * Ws / Wr);
    }
    box.x = (Ws - box.width) / 2;
    box.y = (Hs - box.height) / 2;
    viewport = box;
    m_Viewport = box;
    m_RenderWidth = Wr;
    m_RenderHeight = Hr;
    m_RenderWidthF = float(Wr);
    m_RenderHeightF = float(Hr);
    m_SurfaceWidth = Ws;
    m_SurfaceHeight = Hs;
    // The old framebuffer has the old render size, so it goes before a new one is chosen. This
    // also clears m_UseFramebuffer, which stays false unless a new framebuffer proves complete.
    ReleaseFramebuffer();

    const int pw = PowerOfTwoAtLeast(Wr);
    const int ph = PowerOfTwoAtLeast(Hr);
    // Equal sizes need no scaling, and the game draws straight into the window. The same direct
    // path, with the letterbox viewport, serves as the fallback whenever a framebuffer cannot be
    // had.
    if (Wr != Ws || Hr != Hs) {
        // The texture variant is drawn to the window as a quad and needs framebuffer objects
        // alone. The renderbuffer variant cannot be sampled, so it also needs the blit that
        // EndFrame uses.
        const bool framebuffers = !m_Limits.noFramebuffer && HasFramebufferObjects()
            && (m_UseTextureForWidescreen || (!m_Limits.noFramebufferBlit && HasFramebufferBlit()));
        if (!framebuffers) {
            LogWarning("Framebuffers not supported. Make sure your OpenGL driver is up-to-date.");
        } else if (m_MaxTextureSize < pw || m_MaxTextureSize < ph) {
            LogWarning("Maximum texture size (%dx%d) is too low for widescreen support.",
                m_MaxTextureSize, m_MaxTextureSize);
        } else {
            glGenFramebuffers(1, &m_Framebuffer);
            glGenRenderbuffers(1, &m_Renderbuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
            if (m_UseTextureForWidescreen) {
                glGenTextures(1, &m_FramebufferTexture);
                glBindTexture(GL_TEXTURE_2D, m_FramebufferTexture);
                // Only reserves storage; the contents are undefined until BeginFrame clears them.
                // The sides are powers of two, so an 800x600 picture occupies the lower-left part
                // of a 1024x1024 texture.
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pw, ph, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
                // Nearest filtering asked for in either direction applies to both. The minifying
                // filter has to be set in any case: GL's default expects mipmaps, and with only
                // level 0 the texture would be incomplete.
                const GLint filter = (m_MinNearest || m_MagNearest) ? GL_NEAREST : GL_LINEAR;
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
                glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D,
                    m_FramebufferTexture, 0);
                m_FramebufferTextureWidth = pw;
                m_FramebufferTextureHeight = ph;
                LogMessage("Using Framebuffer with texture.");
            } else {
                glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
                // Unlike the texture, the renderbuffer has exactly the render size, so no unused
                // margin has to be left out when it is copied or read.
                glRenderbufferStorage(GL_RENDERBUFFER, GL_RGB8, Wr, Hr);
                glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                    m_Renderbuffer);
                LogMessage("Using Framebuffer without texture.");
            }
            const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
            if (status != GL_FRAMEBUFFER_COMPLETE) {
                if (status == GL_FRAMEBUFFER_UNSUPPORTED)
                    LogError("OpenGL init: Framebuffer unsupported.");
                else
                    LogError("OpenGL init: invalid Framebuffer.");
                // Not fatal: the release leaves m_UseFramebuffer false, and the code below sets up
                // the letterboxed window instead.
                ReleaseFramebuffer();
            } else {
                m_UseFramebuffer = true;
            }
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
    }

    // The capture buffers depend on the path just chosen, so they are rebuilt only now. ReadScreen
    // checks their sizes before writing into them.
    ReleaseReadBuffers();
    if (m_UseFramebuffer) {
        // An 800x600 render size takes 1,440,000 bytes. The size_t cast comes first so the product
        // is not computed in int. The readback buffer covers the whole texture because
        // glGetTexImage cannot return just a part of it.
        m_CaptureBlock.Reserve(size_t(Wr) * 3 * Hr);
        m_RowBuffer.resize(size_t(Wr) * 3);
        if (m_FramebufferTexture != 0)
            m_ReadbackBuffer.resize(size_t(pw) * ph * 3);
    } else {
        m_CaptureBlock.Reserve(size_t(box.width) * box.height * 3);
        m_RowBuffer.resize(size_t(box.width) * 3);
        // Set once here because BeginFrame sets a viewport only when a framebuffer is in use.
        glViewport(box.x, box.y, box.width, box.height);
    }

    // The projection spans the render size even when the viewport is larger or smaller, so game
    // coordinates stay the same and GL does the scaling.
    SetProjection2D(Wr, Hr);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glShadeModel(GL_FLAT);
    glDisable(GL_DEPTH_TEST);
    glClearColor(m_ClearColour[0], m_ClearColour[1], m_ClearColour[2], 1.0f);
    glEnable(GL_TEXTURE_2D);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    return true;
}

void TGraphicsOGL::SetProjection2D(int width, int height)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Passing the height as the bottom edge puts the origin at the top left with y growing
    // downwards, while viewports, blits and pixel reads still count from the bottom.
    glOrtho(0.0, double(width), double(height), 0.0, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    // Only a projection of the render size counts as the game's 2D one; the window-sized
    // projection set in EndFrame is recorded as eProjectionNone.
    m_ProjectionMode = (width == m_RenderWidth && height == m_RenderHeight) ? eProjection2D
                                                                            : eProjectionNone;
}

void TGraphicsOGL::BeginFrame()
{
    m_InFrame = true;
    if (m_UseFramebuffer) {
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        // EndFrame leaves the viewport and projection at window size, so both have to return to
        // the render size before the game draws.
        glViewport(0, 0, m_RenderWidth, m_RenderHeight);
        SetProjection2D(m_RenderWidth, m_RenderHeight);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    }
    // A clear ignores the viewport, so in the letterboxed case it also wipes the bars around the
    // picture.
    glClear(GL_COLOR_BUFFER_BIT);
}

void TGraphicsOGL::EndFrame()
{
    m_InFrame = false;
    if (m_UseFramebuffer) {
        const TRect& box = m_Viewport;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The picture may not cover the whole window; this gives the bars around it the clear
        // colour.
        glClear(GL_COLOR_BUFFER_BIT);
        // With the viewport and projection both spanning the window, the corners of the box below
        // are plain window pixels.
        glViewport(0, 0, m_SurfaceWidth, m_SurfaceHeight);
        SetProjection2D(m_SurfaceWidth, m_SurfaceHeight);
        if (m_FramebufferTexture != 0) {
            // Texture row 0 is the bottom of the game picture: sampled upside down.
            const float u = m_RenderWidthF / float(m_FramebufferTextureWidth);
            // For 800x600 in a 1024x1024 texture, u is 0.78125 and v is about 0.586; beyond them
            // lies the unused part of the texture.
            const float v = m_RenderHeightF / float(m_FramebufferTextureHeight);
            const float left = float(box.x), top = float(box.y);
            const float right = float(box.x + box.width);
            const float bottom = float(box.y + box.height);
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, m_FramebufferTexture);
            // Copied as it is: the game picture's alpha must not let the clear colour through.
            glDisable(GL_BLEND);
            glColor4ub(255, 255, 255, 255);
            glBegin(GL_QUADS);
            glTexCoord2f(0.0f, v);
            glVertex2f(left, top);
            glTexCoord2f(u, v);
            glVertex2f(right, top);
            glTexCoord2f(u, 0.0f);
            glVertex2f(right, bottom);
            glTexCoord2f(0.0f, 0.0f);
            glVertex2f(left, bottom);
            glEnd();
            glEnable(GL_BLEND);
        } else {
            // Source and destination both count rows from the bottom, so this copy needs no flip,
            // unlike the textured quad. Binding GL_FRAMEBUFFER afterwards points reading and
            // drawing at the window again.
            glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
            glBlitFramebuffer(0, 0, m_RenderWidth, m_RenderHeight, box.x, box.y,
                box.x + box.width, box.y + box.height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
        }
    }
    if (m_HostSwap)
        m_HostSwap();
    else if (m_Swap)
        m_Swap();
}

// --- primitives ---

void TGraphicsOGL::SetPrimitiveColour(int colour, float alpha)
{
    glColor4ub(GLubyte(colour & 0xFF), GLubyte((colour >> 8) & 0xFF), GLubyte((colour >> 16) & 0xFF),
        GLubyte(AlphaByte(alpha)));
}

// The style is GL state that persists until the next call, so it affects every line drawn after
// it, including the outlines of DrawRect and DrawPolygon.
void TGraphicsOGL::SetLineStyle(bool stipple, bool smooth, float width, int stippleFactor,
    uint16_t stipplePattern)
{
    if (stipple)
        glEnable(GL_LINE_STIPPLE);
    else
        glDisable(GL_LINE_STIPPLE);
    if (smooth)
        glEnable(GL_LINE_SMOOTH);
    else
        glDisable(GL_LINE_SMOOTH);
    glLineWidth(width);
    glLineStipple(std::clamp(stippleFactor, 1, 256), stipplePattern);
}

// The corners run around the rectangle from the top left, an order that suits both a filled quad
// and a line loop. Texturing is off only for the duration, as the textured drawing expects it on.
void TGraphicsOGL::DrawUntexturedQuad(unsigned int mode, float x0, float y0, float x1, float y1,
    int colour, float alpha)
{
    glDisable(GL_TEXTURE_2D);
    SetPrimitiveColour(colour, alpha);
    glBegin(mode);
    glVertex2f(x0, y0);
    glVertex2f(x1, y0);
    glVertex2f(x1, y1);
    glVertex2f(x0, y1);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

void TGraphicsOGL::FillRect(const TRect& rect, int colour, float alpha)
{
    // A rectangle may come from the game's data: its far edge is summed in 64 bits.
    DrawUntexturedQuad(GL_QUADS, float(rect.x), float(rect.y), float(int64_t(rect.x) + rect.width),
        float(int64_t(rect.y) + rect.height), colour, alpha);
}

void TGraphicsOGL::DrawRect(const TRect& rect, int colour, float alpha)
{
    // Through the pixel centres of the outline.
    DrawUntexturedQuad(GL_LINE_LOOP, float(rect.x) + 0.5f, float(rect.y) + 0.5f,
        float(rect.GetRight()) + 0.5f, float(rect.GetBottom()) + 0.5f, colour, alpha);
}

void TGraphicsOGL::DrawLine(const TPoint& from, const TPoint& to, int colour, float alpha)
{
    glDisable(GL_TEXTURE_2D);
    SetPrimitiveColour(colour, alpha);
    glBegin(GL_LINES);
    // Integer coordinates name the corners between pixels; adding a half moves the line onto pixel
    // centres, so pixel 3 is drawn through 3.5.
    glVertex2f(float(from.x) + 0.5f, float(from.y) + 0.5f);
    glVertex2f(float(to.x) + 0.5f, float(to.y) + 0.5f);
    glEnd();
    glEnable(GL_TEXTURE_2D);
}

// One list may hold several runs, separated by points whose x and y both equal kPolylineBreak.
// Each run gets its own glBegin, and with closed set each run joins back to its own first point.
void TGraphicsOGL::DrawLineStrips(const std::vector<TPoint>& points, int colour, float alpha,
    bool closed)
{
    glDisable(GL_TEXTURE_2D);
    SetPrimitiveColour(colour, alpha);
    const GLenum mode = closed ? GL_LINE_LOOP : GL_LINE_STRIP;
    bool open = false;
    for (const TPoint& point : points) {
        if (point.x == kPolylineBreak && point.y == kPolylineBreak) {
            if (open)
                glEnd();
            open = false;
            continue;
        }
        // A run starts at its first real point rather than at the break, so leading, trailing or
        // repeated breaks produce no empty glBegin and glEnd pairs, and an empty list draws
        // nothing.
        if (!open) {
            glBegin(mode);
            open = true;
        }
        glVertex2f(float(point.x) + 0.5f, float(point.y) + 0.5f);
    }
    if (open)
        glEnd();
    glEnable(GL_TEXTURE_2D);
}

void TGraphicsOGL::DrawPolyline(const std::vector<TPoint>& points, int colour, float alpha)
{
    DrawLineStrips(points, colour, alpha, false);
}

void TGraphicsOGL::DrawPolygon(const std::vector<TPoint>& points, int colour, float alpha)
{
    DrawLineStrips(points, colour, alpha, true);
}

// --- reading the screen ---

bool TGraphicsOGL::ReadScreen(int& width, int& height)
{
    // Cleared first so that a failed read reports no size.
    width = height = 0;
    uint8_t* capture = m_CaptureBlock.GetData();
    if (capture == nullptr || !m_Initialised)
        return false;
    const int Wr = m_RenderWidth, Hr = m_RenderHeight;
    if (m_UseFramebuffer && m_FramebufferTexture != 0) {
        const size_t textureRow = size_t(m_FramebufferTextureWidth) * 3;
        // Checked before the driver and the copy loop write, since neither would stop at the end
        // of a buffer that is too small.
        if (m_ReadbackBuffer.size() < textureRow * size_t(m_FramebufferTextureHeight)
            || m_CaptureBlock.GetSize() < size_t(Wr) * 3 * Hr)
            return false;
        glBindTexture(GL_TEXTURE_2D, m_FramebufferTexture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, m_ReadbackBuffer.data());
        // Drops the unused right part of each texture row: for 800x600 in a 1024 texture, 2400
        // bytes are kept out of every 3072. The rows above the picture are never copied.
        for (int row = 0; row < Hr; ++row)
            std::memcpy(capture + size_t(row) * Wr * 3, m_ReadbackBuffer.data() + size_t(row) * textureRow,
                size_t(Wr) * 3);
        width = Wr;
        height = Hr;
    } else if (m_UseFramebuffer) {
        if (m_CaptureBlock.GetSize() < size_t(Wr) * 3 * Hr)
            return false;
        // Read the game's framebuffer whichever framebuffer is bound now.
        GLint previous = 0;
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_Framebuffer);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glReadPixels(0, 0, Wr, Hr, GL_RGB, GL_UNSIGNED_BYTE, capture);
        // The caller may be in the middle of a frame or outside one, so the earlier read binding
        // is put back.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(previous));
        width = Wr;
        height = Hr;
    } else {
        const TRect& box = m_Viewport;
        if (m_CaptureBlock.GetSize() < size_t(box.width) * 3 * box.height)
            return false;
        // Takes the box without its bars, at its size in the window rather than the render size.
        // In a double-buffered context this reads the back buffer, so it has to happen before the
        // swap, which may leave that buffer undefined.
        glReadPixels(box.x, box.y, box.width, box.height, GL_RGB, GL_UNSIGNED_BYTE, capture);
        width = box.width;
        height = box.height;
    }
    // The box can round down to nothing: a 2000x1 render size on a 100x100 surface gives a height
    // of 0, and there is no picture to return.
    return width > 0 && height > 0;
}

bool TGraphicsOGL::CaptureScreenTexture(TTextureSet*& set)
{
    // A set passed in is forgotten, not freed; the caller has to release it beforehand if it still
    // owns it.
    set = nullptr;
    int width = 0, height = 0;
    if (!ReadScreen(width, height) || m_RowBuffer.size() < size_t(width) * 3)
        return false;
    // Top row first for the upload.
    uint8_t* pixels = m_CaptureBlock.GetData();
    const size_t row = size_t(width) * 3;
    // Swaps rows in place from the outside in, with m_RowBuffer holding one of them. With 5 rows,
    // 0 and 4 then 1 and 3 change places, and row 2 stays.
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        std::memcpy(m_RowBuffer.data(), pixels + top * row, row);
        std::memcpy(pixels + top * row, pixels + bottom * row, row);
        std::memcpy(pixels + bottom * row, m_RowBuffer.data(), row);
    }
    return UploadPicture(set, pixels, width, height, 3, int(row), false);
}

bool TGraphicsOGL::CaptureScreenTo(TScreenImage& image)
{
    int width = 0, height = 0;
    if (!ReadScreen(width, height))
        return false;
    // A copy: the capture block is reused by the next capture.
    const uint8_t* pixels = m_CaptureBlock.GetData();
    // Rows stay bottom-up here, and the bottomUp flag tells the reader so; CaptureScreenTexture
    // flips them instead. On a failed read the image is left untouched.
    image.pixels.assign(pixels, pixels + size_t(width) * height * 3);
    image.width = width;
    image.height = height;
    image.bytesPerPixel = 3;
    image.rgbOrder = true;
    image.bottomUp = true;
    return true;
}

// A kept screenshot is protected from ordinary captures, but another capture with keep set
// replaces it. ReleaseScreenshot with force ends the protection.
void TGraphicsOGL::CaptureScreen(bool keep)
{
    if (m_ScreenshotKept && !keep)
        return;
    ReleaseScreenshot(false);
    CaptureScreenTo(m_Screenshot);
    if (keep)
        m_ScreenshotKept = true;
}

void TGraphicsOGL::ReleaseScreenshot(bool force)
{
    if (!m_ScreenshotKept || force)
        m_Screenshot.Clear();
    if (force)
        m_ScreenshotKept = false;
}

// --- video ---

bool TGraphicsOGL::CreateVideoTexture(int frameWidth, int frameHeight, bool keepAspect)
{
    // The old video goes first, so after any failure below there is none, and DrawVideoFrame does
    // nothing.
    DeleteVideoTexture();
    if (frameWidth <= 0 || frameHeight <= 0) {
        LogError("Invalid video frame size %dx%d", frameWidth, frameHeight);
        return false;
    }
    // The limit is known only after Init; until then it is 0 and the check is skipped.
    if (m_MaxTextureSize > 0 && (frameWidth > m_MaxTextureSize || frameHeight > m_MaxTextureSize)) {
        LogError("Video frame size %dx%d exceeds the maximum texture size %d", frameWidth,
            frameHeight, m_MaxTextureSize);
        return false;
    }
    auto video = std::make_unique<TVideoTexture>();
    video->frameWidth = frameWidth;
    video->frameHeight = frameHeight;
    // A texture of the frame's size: a power of two would have the driver clear (and the
    // system hand out) up to four times the memory when the video starts.
    if (m_HasNonPowerOfTwo) {
        video->textureWidth = frameWidth;
        video->textureHeight = frameHeight;
    } else {
        int side = std::max(PowerOfTwoAtLeast(frameWidth), PowerOfTwoAtLeast(frameHeight));
        // The cap cannot cut the frame, whose sides were checked against the same limit above.
        if (m_MaxTextureSize > 0)
            side = std::min(side, m_MaxTextureSize);
        video->textureWidth = video->textureHeight = side;
    }
    const float Wr = m_RenderWidthF, Hr = m_RenderHeightF;
    const float w = float(frameWidth), h = float(frameHeight);
    if (keepAspect) {
        // A 640x360 frame on an 800x600 render size scales to 800x450 and runs from y 75 to 525. A
        // 320x480 frame fills the height instead and runs from x 200 to 600.
        if (Hr >= h * Wr / w) {
            video->left = 0.0f;
            video->right = Wr;
            video->top = (Hr - h * Wr / w) / 2.0f;
            video->bottom = Hr - video->top;
        } else {
            video->top = 0.0f;
            video->bottom = Hr;
            video->left = (Wr - w * Hr / h) / 2.0f;
            video->right = Wr - video->left;
        }
    } else {
        // Centred at its own size. Halving as integers keeps the corner on whole pixels, which
        // DrawVideoFrame needs for its direct copy: 640x480 on 800x600 starts at 80, 60. A frame
        // larger than the render size starts at a negative position.
        video->left = float(m_RenderWidth / 2 - frameWidth / 2);
        video->top = float(m_RenderHeight / 2 - frameHeight / 2);
        video->right = video->left + w;
        video->bottom = video->top + h;
    }
    // The share of the texture the frame fills: 1 for both when the sizes match, but 0.625 and
    // 0.46875 for 640x480 in a 1024 square.
    video->u = w / float(video->textureWidth);
    video->v = h / float(video->textureHeight);
    // Frames come as blue, green, red and an opaque alpha, the layout the driver keeps
    // its own pictures in (asked for by the unsized format): the upload is a copy.
    for (unsigned int* name : {&video->name, &video->spare}) {
        glGenTextures(1, name);
        glBindTexture(GL_TEXTURE_2D, *name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, video->textureWidth, video->textureHeight, 0, GL_BGRA,
            GL_UNSIGNED_BYTE, nullptr);
    }
    if (m_HasVideoBlit) {
        // A frame at its own size is copied from its texture, which a software renderer
        // does row by row instead of shading every pixel.
        const GLuint drawn = m_UseFramebuffer ? m_Framebuffer : 0;
        for (auto [reader, name] : {std::pair {&video->nameReader, video->name},
                 std::pair {&video->spareReader, video->spare}}) {
            glGenFramebuffers(1, reader);
            glBindFramebuffer(GL_FRAMEBUFFER, *reader);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, name, 0);
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                glDeleteFramebuffers(1, reader);
                *reader = 0;
            }
        }
        // Checking the readers replaced the framebuffer binding; this returns it to the target the
        // game draws into.
        glBindFramebuffer(GL_FRAMEBUFFER, drawn);
        // Both readers or neither: the textures alternate, so a single working reader would make
        // frames switch between copying and drawing.
        if (video->nameReader == 0 || video->spareReader == 0) {
            for (unsigned int* reader : {&video->nameReader, &video->spareReader}) {
                if (*reader != 0)
                    glDeleteFramebuffers(1, reader);
                *reader = 0;
            }
        }
    }
    m_Video = std::move(video);
    return true;
}

void TGraphicsOGL::DrawVideoFrame(const uint8_t* pixels)
{
    if (!m_Video || pixels == nullptr)
        return;
    TVideoTexture& video = *m_Video;
    // Two textures in turn: the upload need not wait until the last frame is drawn.
    std::swap(video.name, video.spare);
    // Each reader is attached to one particular texture, so the pairs have to swap together;
    // otherwise the copy would show the previous frame.
    std::swap(video.nameReader, video.spareReader);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, video.name);
    // The caller's buffer must hold the whole frame, packed at 4 bytes a pixel with the top row
    // first: 1,228,800 bytes for 640x480.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, video.frameWidth, video.frameHeight, GL_BGRA,
        GL_UNSIGNED_BYTE, pixels);
    // True when one render unit is exactly one target pixel, as in the offscreen framebuffer or a
    // window box of the render size. Otherwise the frame is scaled even if its size in render
    // units matches.
    const bool ownPixels =
        m_UseFramebuffer || (m_Viewport.width == m_RenderWidth && m_Viewport.height == m_RenderHeight);
    const bool ownSize = ownPixels && video.right - video.left == float(video.frameWidth)
        && video.bottom - video.top == float(video.frameHeight) && video.left == std::floor(video.left)
        && video.top == std::floor(video.top);
    if (ownSize && video.nameReader != 0) {
        // Texture row 0 is the frame's top row; in the target's coordinates (those of the
        // viewport, from the bottom) it lands on the top row of the frame's place.
        const int x = (m_UseFramebuffer ? 0 : m_Viewport.x) + int(video.left);
        const int targetHeight = m_UseFramebuffer ? m_RenderHeight : m_Viewport.y + m_Viewport.height;
        // With a 600-high framebuffer, a 640x480 frame placed at 80, 60 gets a top of 540 and is
        // written down to 60. Passing the larger y first is what turns the picture the right way
        // up.
        const int top = targetHeight - int(video.top);
        // Only the read side changes, so the blit still lands in the target being drawn. The read
        // binding is put back afterwards.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, video.nameReader);
        glBlitFramebuffer(0, 0, video.frameWidth, video.frameHeight, x, top, x + video.frameWidth,
            top - video.frameHeight, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, m_UseFramebuffer ? m_Framebuffer : 0);
        glFlush();
        return;
    }
    // A frame on whole pixels at its own size samples texel centres: the nearest texel is
    // what filtering gives there, found faster.
    const GLint filter = ownSize ? GL_NEAREST : GL_LINEAR;
    // The filter belongs to the texture, and the two textures take turns, so it is set on the one
    // in use for each frame.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // The picture is opaque: blending would give its colours back unchanged. Blending is
    // on between draws (as after the frame's copy), so no query asks the driver.
    glDisable(GL_BLEND);
    glColor4ub(255, 255, 255, 255);
    glBegin(GL_QUADS);
    glTexCoord2f(0.0f, 0.0f);
    glVertex2f(video.left, video.top);
    glTexCoord2f(video.u, 0.0f);
    glVertex2f(video.right, video.top);
    glTexCoord2f(video.u, video.v);
    glVertex2f(video.right, video.bottom);
    glTexCoord2f(0.0f, video.v);
    glVertex2f(video.left, video.bottom);
    glEnd();
    glEnable(GL_BLEND);
    // The driver starts drawing while the next frame is decoded.
    glFlush();
}

// May be called without a video. When the context is gone the GL names are not deleted, only the
// record of them is dropped.
void TGraphicsOGL::DeleteVideoTexture()
{
    if (m_Video && m_GLAvailable) {
        for (unsigned int* reader : {&m_Video->nameReader, &m_Video->spareReader}) {
            if (*reader != 0)
                glDeleteFramebuffers(1, reader);
        }
        for (unsigned int* name : {&m_Video->name, &m_Video->spare}) {
            if (*name != 0)
                glDeleteTextures(1, name);
        }
    }
    m_Video.reset();
}
