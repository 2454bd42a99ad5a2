// The texture half of the OpenGL back end: atlas textures, staging buffers and their
// deferred upload, DXT5 compression, drawing texture sets and particle emitters.

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "graphics/GraphicsOGL.h"
#include "platform/Log.h"

namespace {

// Anything but 3 counts as RGBA here, so callers rely on CreateTexture letting through just 3 and
// 4.
GLenum DataFormat(int bytesPerTexel)
{
    return bytesPerTexel == 3 ? GL_RGB : GL_RGBA;
}

// The colour sits in the float array as the raw bits of an int. Copying the bytes brings it back
// exactly; a numeric conversion would change it.
int ColourOf(const float* slot)
{
    int colour;
    std::memcpy(&colour, slot, sizeof colour);
    return colour;
}

} // namespace

bool TGraphicsOGL::CreateTexture(int width, int height, int bytesPerTexel, TTexture& texture)
{
    // Cleared first, so that a refused format leaves the record without a texture.
    texture.glTexture = nullptr;
    if (bytesPerTexel != 3 && bytesPerTexel != 4) {
        LogError("Unsupported texture format. Bytes per texel: %d", bytesPerTexel);
        return false;
    }
    // No storage is reserved yet: the first flush of a staging buffer supplies the image, using
    // the size and format recorded in this object.
    auto* object = new TGLTexture;
    object->width = width;
    object->height = height;
    object->bytesPerTexel = bytesPerTexel;
    glGenTextures(1, &object->name);
    glBindTexture(GL_TEXTURE_2D, object->name);
    // Neither choice uses mipmaps. OpenGL's default minifying filter does, and a texture with
    // level 0 alone would then count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, m_MinNearest ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, m_MagNearest ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    texture.glTexture = object;
    return true;
}

void TGraphicsOGL::DeleteTexture(TGLTexture*& texture)
{
    if (texture == nullptr)
        return;
    // A copy still waiting for this texture must never be flushed into a deleted name.
    auto forget = [texture](TStagingBuffer& buffer) {
        if (buffer.mirrors == texture) {
            buffer.dirty = false;
            buffer.mirrors = nullptr;
            buffer.record = nullptr;
        }
    };
    // Each buffer is searched, because texture->staging can be out of date and does not point to
    // m_WholeTileStaging.
    for (TStagingBuffer& buffer : m_StagingRing)
        forget(buffer);
    forget(m_WholeTileStaging);
    if (m_GLAvailable && texture->name != 0)
        glDeleteTextures(1, &texture->name);
    delete texture;
    texture = nullptr;
}

// Sends the complete texture image, not just the changed tiles, so the buffer must hold the
// texture's full content. That is why TakeStagingBuffer restores or zeroes the pixels first. An
// upload leaves the texture bound.
void TGraphicsOGL::FlushStagingBuffer(TStagingBuffer& buffer)
{
    TGLTexture* texture = buffer.mirrors;
    // Cleared before the checks, so a buffer whose texture is gone is dropped rather than tried
    // again.
    buffer.dirty = false;
    if (texture == nullptr || (texture->bytesPerTexel != 3 && texture->bytesPerTexel != 4))
        return;
    const GLenum format = DataFormat(texture->bytesPerTexel);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    if (m_CompressionMode == eCompressionDxt5) {
        std::vector<uint8_t> compressed;
        if (CompressDxt5(buffer.pixels.get(), texture->bytesPerTexel == 3, texture->width,
                texture->height, m_CompressionQuality, compressed)) {
            // DXT5 stores each 4x4 block in 16 bytes, so a 256x256 image takes 64 * 64 * 16 =
            // 65536 bytes, a quarter of RGBA8.
            glCompressedTexImage2D(GL_TEXTURE_2D, 0, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, texture->width,
                texture->height, 0, GLsizei(compressed.size()), compressed.data());
        }
    } else if (m_CompressionMode == eCompressionDriver) {
        const GLint internal = texture->bytesPerTexel == 3 ? GL_COMPRESSED_RGB : GL_COMPRESSED_RGBA;
        glTexImage2D(GL_TEXTURE_2D, 0, internal, texture->width, texture->height, 0, format,
            GL_UNSIGNED_BYTE, buffer.pixels.get());
    } else {
        const GLint internal = texture->bytesPerTexel == 3 ? GL_RGB8 : GL_RGBA8;
        glTexImage2D(GL_TEXTURE_2D, 0, internal, texture->width, texture->height, 0, format,
            GL_UNSIGNED_BYTE, buffer.pixels.get());
    }
}

// Needed before sampling, since a small tile changes the staging copy alone. The ring slot may
// have passed to another texture; Mirrors tells, and the content was then already flushed when the
// slot changed hands.
void TGraphicsOGL::FlushTextureIfDirty(TGLTexture* texture)
{
    if (texture != nullptr && texture->staging != nullptr && texture->staging->Mirrors(texture)
        && texture->staging->dirty)
        FlushStagingBuffer(*texture->staging);
}

// Returns a ring buffer holding the texture's current content, so that a tile can be written
// without losing its neighbours. A slot that still mirrors the texture is reused; otherwise the
// next slot in turn is flushed and handed over. The caller sets record and dirty.
TStagingBuffer* TGraphicsOGL::TakeStagingBuffer(TGLTexture* texture)
{
    if (texture->staging != nullptr && texture->staging->Mirrors(texture))
        return texture->staging;
    TStagingBuffer& buffer = m_StagingRing[size_t(m_StagingNext)];
    // The flush finds its texture through buffer.mirrors, so it has to come before the slot is
    // reassigned.
    if (buffer.dirty)
        FlushStagingBuffer(buffer);
    m_StagingNext = (m_StagingNext + 1) % kStagingRingSize;
    // Noted before texture->staging is overwritten below.
    const bool hadCopy = texture->staging != nullptr;
    buffer.mirrors = texture;
    texture->staging = &buffer;
    if (hadCopy) {
        // The texture's earlier copy went to another texture: take the content back.
        glBindTexture(GL_TEXTURE_2D, texture->name);
        glGetTexImage(GL_TEXTURE_2D, 0, DataFormat(texture->bytesPerTexel), GL_UNSIGNED_BYTE,
            buffer.pixels.get());
    } else {
        // Four bytes a texel cover both formats. Zeros keep remains of the slot's previous texture
        // out of the space between tiles.
        std::memset(buffer.pixels.get(), 0, size_t(texture->width) * texture->height * 4);
    }
    return &buffer;
}

// Copies one tile into the staging image and repeats its outer pixels into the flagged borders, so
// that linear filtering at the edge meets the same colour and not a neighbouring tile. Placed
// coordinates include the borders, source coordinates do not. No format conversion takes place:
// both images use bytesPerPixel.
void TGraphicsOGL::CopyTilePixels(const TTileRecord& tile, const TGLTexture& texture,
    uint8_t* target, const uint8_t* pixels, int bytesPerPixel, int rowStride)
{
    const size_t targetRow = size_t(texture.width) * bytesPerPixel;
    const int placedHeight = tile.GetPlacedHeight();
    const int columns = tile.sourceRight - tile.sourceLeft;
    const bool top = tile.borderFlags & eTileBorderTop;
    const bool bottom = tile.borderFlags & eTileBorderBottom;
    const bool left = tile.borderFlags & eTileBorderLeft;
    const bool right = tile.borderFlags & eTileBorderRight;
    const int firstRow = top ? 1 : 0;
    // A placed height of 66 with both borders gives 64 source rows, with the top border alone 65.
    const int rows = placedHeight - firstRow - (bottom ? 1 : 0);
    const size_t bpp = size_t(bytesPerPixel);
    uint8_t* placed = target + size_t(tile.placedTop) * targetRow + size_t(tile.placedLeft) * bpp;
    for (int row = 0; row < rows; ++row) {
        const uint8_t* source =
            pixels + size_t(tile.sourceTop + row) * size_t(rowStride) + size_t(tile.sourceLeft) * bpp;
        uint8_t* out = placed + size_t(firstRow + row) * targetRow;
        if (left) {
            std::memcpy(out, source, bpp);
            out += bpp;
        }
        std::memcpy(out, source, size_t(columns) * bpp);
        out += size_t(columns) * bpp;
        // out now points behind the last copied column.
        if (right)
            std::memcpy(out, source + size_t(columns - 1) * bpp, bpp);
    }
    const size_t placedBytes = size_t(tile.GetPlacedWidth()) * bpp;
    // Done after the row loop, because the border rows repeat finished rows, left and right
    // borders included, which also fills the corners.
    if (top && rows > 0)
        std::memcpy(placed, placed + targetRow, placedBytes);
    if (bottom && rows > 0)
        std::memcpy(placed + size_t(firstRow + rows) * targetRow,
            placed + size_t(firstRow + rows - 1) * targetRow, placedBytes);
}

// Cuts a picture into atlas tiles and puts the pixels into staging buffers. The set is created
// before the checks, so the caller owns one after a false return too. False can also mean that
// some tiles were skipped while the others were filled.
bool TGraphicsOGL::UploadPicture(TTextureSet*& set, const uint8_t* pixels, int width, int height,
    int bytesPerPixel, int rowStride, bool exactSize)
{
    set = new TTextureSet;
    set->width = width;
    set->height = height;
    set->refCount = 1;
    if (width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)) {
        LogError("Cannot upload a picture of %dx%d with %d bytes per pixel", width, height,
            bytesPerPixel);
        return false;
    }
    if (pixels == nullptr)
        return AllocateTextureSpace(width, height, bytesPerPixel, *set);
    // A larger stride means padding: 100 pixels of 3 bytes need 300, and 304 is accepted. With a
    // smaller one the rows would be read from overlapping places.
    if (rowStride < width * bytesPerPixel) {
        LogError("Cannot upload a picture of %dx%d: row stride %d is too small", width, height,
            rowStride);
        return false;
    }
    TTextureAtlas& atlas = GetAtlas();
    if (!atlas.AllocateTiles(width, height, bytesPerPixel, *set, exactSize))
        return false;
    bool complete = true;
    for (const TTileRecord& tile : set->tiles) {
        TTexture* record = atlas.GetTexture(tile.textureIndex);
        TGLTexture* texture = record != nullptr ? record->glTexture : nullptr;
        // The limit counts 4 bytes a texel whatever the format, because TakeStagingBuffer clears
        // that much: 256x256 needs 262144 bytes.
        if (texture == nullptr || size_t(texture->width) * texture->height * 4 > size_t(kStagingBufferBytes)) {
            LogError("Texture %d cannot take picture tiles", tile.textureIndex);
            complete = false;
            continue;
        }
        TStagingBuffer* buffer;
        // A full-size tile leaves no earlier content to keep, so nothing is read back and no ring
        // slot is given up for it.
        const bool wholeTile = tile.GetPlacedWidth() == kTileSize && tile.GetPlacedHeight() == kTileSize;
        if (wholeTile) {
            // A copy that still mirrors the texture is used instead, so that no stale
            // copy of the texture is flushed over this piece later.
            if (texture->staging != nullptr && texture->staging->Mirrors(texture)) {
                buffer = texture->staging;
            } else {
                buffer = &m_WholeTileStaging;
                buffer->mirrors = texture;
                buffer->record = record;
            }
        } else {
            buffer = TakeStagingBuffer(texture);
            buffer->record = record;
        }
        // A small tile stays pending until its texture is drawn or its slot is reused, so several
        // small pictures can share one upload.
        buffer->dirty = true;
        CopyTilePixels(tile, *texture, buffer->pixels.get(), pixels, bytesPerPixel, rowStride);
        // m_WholeTileStaging cannot wait: the next full-size tile overwrites it, and
        // FlushTextureIfDirty would not find it through texture->staging.
        if (wholeTile)
            FlushStagingBuffer(*buffer);
    }
    return complete;
}

void TGraphicsOGL::AllocateTextureStorage(int width, int height, int textureName)
{
    // Render targets are always plain RGBA8: a compressed texture cannot be rendered into.
    glBindTexture(GL_TEXTURE_2D, GLuint(textureName));
    // Null data reserves the storage with undefined texels, so the target has to be cleared or
    // fully drawn before it is sampled.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
}

// m_MinNearest picks the nearest mip level instead of blending two; within a level the filter is
// linear either way.
void TGraphicsOGL::SetMipmapFilter(int textureName)
{
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, GLuint(textureName));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
        m_MinNearest ? GL_LINEAR_MIPMAP_NEAREST : GL_LINEAR_MIPMAP_LINEAR);
    // The smaller levels are rebuilt when level 0 is next written; this call builds none itself.
    glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
}

// Gives the GL name behind the first tile, or -1 without one. For a picture spread over several
// textures the name stands for its first part only.
int TGraphicsOGL::GetSetTexture(const TTextureSet* set)
{
    if (set == nullptr || set->tiles.empty())
        return -1;
    const TTexture* record = GetAtlas().GetTexture(set->tiles.front().textureIndex);
    if (record == nullptr || record->glTexture == nullptr)
        return -1;
    return int(record->glTexture->name);
}

// Hands the tiles back to the atlas before deleting the set that lists them. refCount is not
// consulted, so nobody else may still hold the set.
void TGraphicsOGL::FreeTextureSet(TTextureSet* set)
{
    if (set == nullptr)
        return;
    for (const TTileRecord& tile : set->tiles)
        GetAtlas().ReleaseTile(tile);
    delete set;
}

// Deletes the set object and nulls the caller's pointer. Unlike FreeTextureSet it makes no
// ReleaseTile calls. A null set is accepted.
bool TGraphicsOGL::DeleteTextureSet(TTextureSet*& set)
{
    delete set;
    set = nullptr;
    return true;
}

void TGraphicsOGL::DrawTextureSet(const TTextureSet* set, const TRect& source,
    const TRect& destination, float alpha, int colour)
{
    // Set before the early return, so the current colour changes even when nothing is drawn.
    SetPrimitiveColour(colour, alpha);
    if (set == nullptr || set->tiles.empty() || source.width <= 0 || source.height <= 0)
        return;
    glEnable(GL_TEXTURE_2D);
    for (const TTileRecord& tile : set->tiles) {
        const TTexture* record = GetAtlas().GetTexture(tile.textureIndex);
        TTileQuad quad;
        if (record == nullptr || record->glTexture == nullptr
            || !PlaceTile(tile, source, destination, record->width, record->height, quad))
            continue;
        // Has to happen outside glBegin and glEnd, where uploads are not allowed. The bind after
        // it is still needed, since a flush with nothing to do binds nothing.
        FlushTextureIfDirty(record->glTexture);
        glBindTexture(GL_TEXTURE_2D, record->glTexture->name);
        glBegin(GL_QUADS);
        glTexCoord2f(quad.uLeft, quad.vTop);
        glVertex2f(quad.left, quad.top);
        glTexCoord2f(quad.uRight, quad.vTop);
        glVertex2f(quad.right, quad.top);
        glTexCoord2f(quad.uRight, quad.vBottom);
        glVertex2f(quad.right, quad.bottom);
        glTexCoord2f(quad.uLeft, quad.vBottom);
        glVertex2f(quad.left, quad.bottom);
        glEnd();
    }
}

// --- particles ---

void TGraphicsOGL::SetParticleProjection()
{
    // A perspective with near 1, far 1000 and factor 2/3, the eye 1.5 units in front of
    // z = 0: a point gets the clip coordinates (1.5 (H/W) x, 1.5 y, d z + 1, 2 d z + 3)
    // with d = far / (far - near). The plane z = 0 shows y from -2 to 2 (upwards) and x
    // from -2 W/H to 2 W/H; nearer particles grow, and those behind the eye are clipped.
    const float n = 1.0f, f = 1000.0f, c = 0.6666667f;
    const float d = f / (f - n);
    // OpenGL reads the columns one after the other: the last four values add the constants 1 to z
    // and 3 to w.
    const GLfloat projection[16] = {1 / c, 0, 0, 0, 0, 1 / c, 0, 0, 0, 0, d, 2 * d, 0, 0, 1, 3};
    // Makes a unit as long across as upwards: 800x600 gives 0.75. A width of 0 gives 1 instead of
    // a division by zero.
    const float aspect = m_RenderWidth > 0 ? float(m_RenderHeight) / float(m_RenderWidth) : 1.0f;
    const GLfloat modelview[16] = {aspect, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection);
    // This overwrites the modelview matrix, so DrawParticleEmitter pushes it first. The projection
    // is not saved; RestoreParticleState sets the 2D one anew.
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelview);
    m_ProjectionMode = eProjectionParticles;
}

// Draws the emitters in index order. Null emitters are skipped, but the first one that fails ends
// the run, and those after it are not drawn.
bool TGraphicsOGL::DrawParticleSystem(TParticleSystemDrawable& system, int flag)
{
    m_ProjectionMode = eProjectionNone;
    for (int i = 0; i < system.GetEmitterCount(); ++i) {
        TParticleEmitterDrawable* emitter = system.GetEmitter(i);
        if (emitter == nullptr)
            continue;
        if (!DrawParticleEmitter(*emitter, system.GetEmitterTextureSet(i), 0))
            return false;
    }
    return true;
}

namespace {

// Both colour and alpha of the active texture unit: the function over the sources.
void SetCombiner(GLenum function, std::initializer_list<GLenum> sources)
{
    static constexpr GLenum kRgbSource[] = {GL_SRC0_RGB, GL_SRC1_RGB, GL_SRC2_RGB};
    static constexpr GLenum kAlphaSource[] = {GL_SRC0_ALPHA, GL_SRC1_ALPHA, GL_SRC2_ALPHA};
    static constexpr GLenum kRgbOperand[] = {GL_OPERAND0_RGB, GL_OPERAND1_RGB, GL_OPERAND2_RGB};
    static constexpr GLenum kAlphaOperand[] = {GL_OPERAND0_ALPHA, GL_OPERAND1_ALPHA, GL_OPERAND2_ALPHA};
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GLint(function));
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, GLint(function));
    size_t i = 0;
    for (GLenum source : sources) {
        glTexEnvi(GL_TEXTURE_ENV, kRgbSource[i], GLint(source));
        glTexEnvi(GL_TEXTURE_ENV, kAlphaSource[i], GLint(source));
        // Operands are set with each source, because they persist in the unit and the third colour
        // operand defaults to the source's alpha.
        glTexEnvi(GL_TEXTURE_ENV, kRgbOperand[i], GL_SRC_COLOR);
        glTexEnvi(GL_TEXTURE_ENV, kAlphaOperand[i], GL_SRC_ALPHA);
        ++i;
    }
}

// Sampling belongs to the texture bound to the active unit, not to the unit, so it stays with that
// texture until set again.
void SetSampling(GLint minFilter, GLint magFilter, GLint wrap)
{
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, magFilter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
}

// Corners in the order top left, top right, bottom right, bottom left: (right, bottom).
constexpr float kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};

// One corner as the GL array pointers read it: the member types have to match the gl*Pointer calls
// in DrawParticleQuads.
struct TQuadVertex {
    uint8_t colour[4];
    float x, y, z;
    float u, v;
};
// 4 colour bytes, 3 position floats and 2 texture floats make 4 + 12 + 8 = 24, which leaves no
// padding.
static_assert(sizeof(TQuadVertex) == 24);

struct TLineVertex {
    uint8_t colour[4];
    float x, y, z;
};
static_assert(sizeof(TLineVertex) == 16);

// Red is the lowest byte: 0x00FF8040 becomes 64, 128, 255. The top byte is ignored, so any
// transparency has to come from the texture.
void SetOpaqueColour(uint8_t* out, int colour)
{
    out[0] = uint8_t(colour);
    out[1] = uint8_t(colour >> 8);
    out[2] = uint8_t(colour >> 16);
    out[3] = 255;
}

// Draws each particle as a line from its present position to the previous one in floats 5 to 7.
// liveCount must be above 0, as DrawParticleEmitter ensures, because vertices[0] is used below.
void DrawParticleLines(const TParticleDrawInfo& info)
{
    std::vector<TLineVertex> vertices(size_t(info.liveCount) * 2);
    for (int i = 0; i < info.liveCount; ++i) {
        const float* p = info.particles + size_t(i) * info.stride;
        TLineVertex& from = vertices[size_t(i) * 2];
        TLineVertex& to = vertices[size_t(i) * 2 + 1];
        SetOpaqueColour(from.colour, ColourOf(p + 4));
        SetOpaqueColour(to.colour, ColourOf(p + 4));
        from.x = p[0], from.y = p[1], from.z = p[2];
        to.x = p[5], to.y = p[6], to.z = p[7];
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(TLineVertex), &vertices[0].colour);
    glVertexPointer(3, GL_FLOAT, sizeof(TLineVertex), &vertices[0].x);
    glDrawArrays(GL_LINES, 0, GLsizei(vertices.size()));
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

// Draws plain and frame particles as quads centred on their position. Float 3 is half the width,
// and divided by the aspect it is half the height: size 2 at aspect 2 makes a quad 4 wide and 2
// high.
void DrawParticleQuads(const TParticleDrawInfo& info, bool textured, float aspect, int columns, int rows)
{
    const int count = info.liveCount;
    std::vector<int> order;
    order.reserve(size_t(count));
    if (info.blendMode == 0) {
        // Far to near: the depth order ranks by ascending z, each rank the particle's
        // offset in floats. Without an order nothing is drawn.
        if (info.depthOrder != nullptr) {
            for (int rank = count - 1; rank >= 0; --rank) {
                // An offset of 15 floats at stride 5 is particle 3. Offsets past the live
                // particles are dropped.
                const uint32_t index = info.depthOrder[rank] / uint32_t(info.stride);
                if (index < uint32_t(count))
                    order.push_back(int(index));
            }
        }
    } else {
        // Additive and screen-like blending give the same picture in any order, so array order
        // will do.
        for (int i = 0; i < count; ++i)
            order.push_back(i);
    }
    if (order.empty())
        return;
    const bool frames = info.layoutMode == eParticleLayoutFrames;
    std::vector<TQuadVertex> vertices;
    vertices.reserve(order.size() * 4);
    for (int index : order) {
        const float* p = info.particles + size_t(index) * info.stride;
        const float column = frames ? p[5] : 0.0f;
        const float row = frames ? p[6] : 0.0f;
        for (const auto& corner : kCorners) {
            TQuadVertex v;
            SetOpaqueColour(v.colour, ColourOf(p + 4));
            v.x = corner[0] > 0 ? p[0] + p[3] : p[0] - p[3];
            // y grows upwards but v grows downwards in the picture, so the bottom corners subtract
            // from y and add to v.
            v.y = corner[1] > 0 ? p[1] - p[3] / aspect : p[1] + p[3] / aspect;
            v.z = p[2];
            // Column 1 of 4 runs from u = 0.25 to 0.5.
            v.u = (column + corner[0]) / float(columns);
            v.v = (row + corner[1]) / float(rows);
            vertices.push_back(v);
        }
    }
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_VERTEX_ARRAY);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(TQuadVertex), &vertices[0].colour);
    glVertexPointer(3, GL_FLOAT, sizeof(TQuadVertex), &vertices[0].x);
    if (textured) {
        glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        glTexCoordPointer(2, GL_FLOAT, sizeof(TQuadVertex), &vertices[0].u);
    }
    glDrawArrays(GL_QUADS, 0, GLsizei(vertices.size()));
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glDisableClientState(GL_COLOR_ARRAY);
}

// Draws quad by quad, since the blend weight is a texture environment colour, which cannot change
// between glBegin and glEnd or within one array draw.
void DrawBlendedParticles(const TParticleDrawInfo& info, float aspect, int columns, int rows)
{
    for (int i = 0; i < info.liveCount; ++i) {
        const float* p = info.particles + size_t(i) * info.stride;
        const int colour = ColourOf(p + 4);
        const int blend = ColourOf(p + 5);
        // Unit 0 computes next * weight + current * (1 - weight). A byte of 127 gives about 0.498,
        // nearly an even mix.
        const GLfloat weight[4] = {float(blend & 0xFF) / 255.0f, float((blend >> 8) & 0xFF) / 255.0f,
            float((blend >> 16) & 0xFF) / 255.0f, float((blend >> 24) & 0xFF) / 255.0f};
        glActiveTexture(GL_TEXTURE0);
        glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, weight);
        glColor4ub(uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), 255);
        glBegin(GL_QUADS);
        for (const auto& corner : kCorners) {
            // Unit 0 shows the next frame (floats 8, 9), unit 1 the current one (6, 7).
            glMultiTexCoord2f(GL_TEXTURE0, (p[8] + corner[0]) / columns, (p[9] + corner[1]) / rows);
            glMultiTexCoord2f(GL_TEXTURE1, (p[6] + corner[0]) / columns, (p[7] + corner[1]) / rows);
            glVertex3f(corner[0] > 0 ? p[0] + p[3] : p[0] - p[3],
                corner[1] > 0 ? p[1] - p[3] / aspect : p[1] + p[3] / aspect, p[2]);
        }
        glEnd();
    }
}

} // namespace

// The false return comes before the GL state is touched, which is why the caller can then restore
// with a null texture.
bool TGraphicsOGL::SetupParticleTexture(int layoutMode, TGLTexture* texture)
{
    if (layoutMode == eParticleLayoutBlend && (texture == nullptr || !m_HasMultitexture))
        return false;
    if (texture == nullptr) {
        glDisable(GL_TEXTURE_2D);
        return true;
    }
    FlushTextureIfDirty(texture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture->name);
    glEnable(GL_TEXTURE_2D);
    if (layoutMode == eParticleLayoutBlend) {
        // Unit 0 blends the next frame (unit 0) and the current one (unit 1) by the
        // constant colour; unit 1 then tints the blend with the particle colour.
        SetCombiner(GL_INTERPOLATE, {GL_TEXTURE0, GL_TEXTURE1, GL_CONSTANT});
        glActiveTexture(GL_TEXTURE1);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture->name);
        // Both units read the same texture, so setting the sampling once serves unit 0 as well.
        SetSampling(GL_LINEAR, GL_LINEAR, GL_REPEAT);
        SetCombiner(GL_MODULATE, {GL_PREVIOUS, GL_PRIMARY_COLOR});
        glActiveTexture(GL_TEXTURE0);
    }
    return true;
}

// Puts back the state for 2D drawing and pops the matrix pushed by DrawParticleEmitter, so each
// push needs exactly one call.
void TGraphicsOGL::RestoreParticleState(int layoutMode, TGLTexture* texture)
{
    SetProjection2D(m_RenderWidth, m_RenderHeight);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (m_HasMultitexture) {
        glActiveTexture(GL_TEXTURE1);
        glDisable(GL_TEXTURE_2D);
        // GL_MODULATE takes the unit out of combine mode, so the sources set by SetCombiner no
        // longer matter.
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glActiveTexture(GL_TEXTURE0);
    }
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    if (layoutMode == eParticleLayoutBlend && texture != nullptr) {
        // The frame blend changed the shared atlas texture's sampling; give it back.
        glBindTexture(GL_TEXTURE_2D, texture->name);
        SetSampling(m_MinNearest ? GL_NEAREST : GL_LINEAR, m_MagNearest ? GL_NEAREST : GL_LINEAR,
            GL_CLAMP_TO_EDGE);
    }
    // The pop must act on the stack that was pushed, whichever one SetProjection2D left selected.
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Checks the particle data, sets up projection, texture and blending, draws by layout and restores
// the state. An emitter without live particles counts as success.
bool TGraphicsOGL::DrawParticleEmitter(TParticleEmitterDrawable& emitter, TTextureSet* set, int flag)
{
    const TParticleDrawInfo info = emitter.GetParticleDrawInfo();
    if (info.liveCount <= 0 || info.particles == nullptr)
        return true;
    // The fewest floats a particle each layout needs; a larger stride is accepted and the extra
    // floats go unread.
    static constexpr int kStrides[4] = {5, 7, 8, 10};
    const int mode = info.layoutMode;
    // The range test comes first, because mode is then used as an index.
    if (mode < 0 || mode > 3 || info.stride < kStrides[mode]) {
        LogError("Particle emitter with layout %d and %d floats a particle cannot be drawn", mode,
            info.stride);
        return false;
    }
    const int columns = std::max(1, info.columns);
    const int rows = std::max(1, info.rows);
    TGLTexture* texture = nullptr;
    if (mode != eParticleLayoutLines && set != nullptr && !set->tiles.empty()) {
        const TTexture* record = GetAtlas().GetTexture(set->tiles.front().textureIndex);
        texture = record != nullptr ? record->glTexture : nullptr;
    }
    // A frame blend without its picture (not loaded, or failed) waits for it quietly,
    // so the emitters after it still draw.
    if (mode == eParticleLayoutBlend && texture == nullptr)
        return true;

    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    SetParticleProjection();
    if (!SetupParticleTexture(mode, texture)) {
        RestoreParticleState(mode, nullptr);
        LogError("Particle emitter cannot be drawn: the frame blend needs a picture and multitexturing");
        return false;
    }
    // Mode 2 gives source * (1 - destination) + destination: 0.5 over 0.5 makes 0.75, where mode 1
    // would make 1.
    if (info.blendMode == 1)
        glBlendFunc(GL_ONE, GL_ONE);
    else if (info.blendMode == 2)
        glBlendFunc(GL_ONE_MINUS_DST_COLOR, GL_ONE);
    else
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    float aspect = info.frameAspect > 0.0f ? info.frameAspect : 1.0f;
    if (texture != nullptr) {
        // Width over height of one frame: a 256x256 texture with 4 columns and 2 rows gives 64 /
        // 128 = 0.5. info was copied earlier, so this draw uses the local value.
        aspect = (float(texture->width) / float(columns)) / (float(texture->height) / float(rows));
        emitter.SetFrameAspect(aspect);
    }
    if (mode == eParticleLayoutLines)
        DrawParticleLines(info);
    else if (mode == eParticleLayoutBlend)
        DrawBlendedParticles(info, aspect, columns, rows);
    else
        DrawParticleQuads(info, texture != nullptr, aspect, columns, rows);

    RestoreParticleState(mode, texture);
    return true;
}
