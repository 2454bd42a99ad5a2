// Texture sets on Mesa: tiled uploads through the staging buffers, border texture
// coordinates, clipping per tile, DXT5, render textures and particles.

#include "GraphicsOGLFixture.h"

#include <cstring>

#include "graphics/ParticleEmitter.h"
#include "platform/Log.h"

namespace {

using TextureDrawingTest = GraphicsOGLFixture;

// Compares a drawn picture with the pattern, pixel by pixel; returns the mismatches.
int CountMismatches(const TestImage& image, int x0, int y0, int width, int height, int sourceX = 0,
    int sourceY = 0)
{
    // The image is read from x0, y0 and the pattern from sourceX, sourceY, so a part of a picture
    // drawn elsewhere can be checked: with x0 = 3 and sourceX = 245, image column 3 must equal
    // pattern column 245. The comparison is exact and suits only unscaled, untinted, uncompressed
    // drawing.
    int bad = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (image.At(x0 + x, y0 + y) != PatternAt(sourceX + x, sourceY + y)) {
                // Five reports per call keep a wholly wrong picture from flooding the output.
                // ADD_FAILURE is not fatal, so the count goes on to the end, and a mismatch fails
                // the test even where the caller drops the result.
                if (bad < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": 0x" << std::hex << image.At(x0 + x, y0 + y)
                                  << " wanted 0x" << PatternAt(sourceX + x, sourceY + y);
                ++bad;
            }
        }
    }
    return bad;
}

// Source and destination rectangles have the same size in each case, so one texel lands on one
// pixel and a wrong border, tile offset or row length shows up as a mismatch.
TEST_F(TextureDrawingTest, TiledPicturesDrawPixelExact)
{
    struct Case {
        int width, height, bytesPerPixel;
        // Handed to UploadPicture as its last argument; the same 33 x 17 size runs with both
        // values.
        bool exact;
    };
    // Odd widths of RGB rows, tiles with borders on one or both sides, several tiles.
    const Case cases[] = {
        {300, 270, 3, false},
        {300, 270, 4, false},
        {255, 10, 3, false},
        {33, 17, 3, true},
        {33, 17, 4, false},
        {257, 3, 3, true},
    };
    // Must hold the largest case, 300 x 270, since the whole picture is compared.
    QZ_OPEN_OR_RETURN(320, 280);
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << "x" << c.bytesPerPixel << " exact "
                                          << c.exact);
        const std::vector<uint8_t> pixels = Pattern(c.width, c.height, c.bytesPerPixel);
        TTextureSet* set = nullptr;
        // Rows are tightly packed here. For 255 RGB pixels a row is 765 bytes, not a multiple of
        // four, so an upload that relied on OpenGL's default four-byte row alignment would shear
        // the picture.
        ASSERT_TRUE(graphics->UploadPicture(set, pixels.data(), c.width, c.height, c.bytesPerPixel,
            c.width * c.bytesPerPixel, c.exact));
        graphics->BeginFrame();
        graphics->DrawTextureSet(set, {0, 0, c.width, c.height}, {0, 0, c.width, c.height}, 1.0f, -1);
        // The capture comes before EndFrame, as in the other tests: once a frame has been swapped,
        // OpenGL no longer guarantees what the back buffer holds.
        const TestImage image = Capture();
        graphics->EndFrame();
        EXPECT_EQ(CountMismatches(image, 0, 0, c.width, c.height), 0);
        graphics->FreeTextureSet(set);
    }
    ExpectNoGLError();
}

// Covers a stride larger than the row, then two inputs that must be refused: a stride shorter than
// the row and a texel size of two bytes.
TEST_F(TextureDrawingTest, RowStrideIsHonoured)
{
    QZ_OPEN_OR_RETURN(64, 32);
    const std::vector<uint8_t> pattern = Pattern(20, 10, 3);
    // A row of 20 RGB pixels takes 60 bytes, so each 64-byte row ends in four bytes of 0xEE. If
    // the stride were ignored, row 1 would be read from byte 60, inside that filler, and the rows
    // after it would drift further.
    std::vector<uint8_t> padded(size_t(64) * 10, 0xEE);
    for (int y = 0; y < 10; ++y)
        std::memcpy(&padded[size_t(y) * 64], &pattern[size_t(y) * 60], 60);
    TTextureSet* set = nullptr;
    ASSERT_TRUE(graphics->UploadPicture(set, padded.data(), 20, 10, 3, 64, false));
    graphics->BeginFrame();
    graphics->DrawTextureSet(set, {0, 0, 20, 10}, {0, 0, 20, 10}, 1.0f, -1);
    EXPECT_EQ(CountMismatches(Capture(), 0, 0, 20, 10), 0);
    graphics->EndFrame();
    graphics->FreeTextureSet(set);

    TLogCapture log;
    TTextureSet* bad = nullptr;
    // One byte less than the 60 that a row needs.
    EXPECT_FALSE(graphics->UploadPicture(bad, padded.data(), 20, 10, 3, 59, false));
    // Fatal, because the next check dereferences the set. It also means that the caller has a set
    // to free after a failed upload.
    ASSERT_NE(bad, nullptr) << "the set exists even when the upload fails";
    EXPECT_TRUE(bad->tiles.empty());
    graphics->FreeTextureSet(bad);
    // A row of 20 two-byte pixels needs 40 bytes and the stride gives 64, so the refusal comes
    // from the texel size and not from the stride.
    EXPECT_FALSE(graphics->UploadPicture(bad, padded.data(), 20, 10, 2, 64, false));
    graphics->FreeTextureSet(bad);
}

TEST_F(TextureDrawingTest, PartOfAPictureDrawsOnlyTheTilesItMeets)
{
    QZ_OPEN_OR_RETURN(64, 64);
    const std::vector<uint8_t> pixels = Pattern(600, 300, 4);
    TTextureSet* set = nullptr;
    ASSERT_TRUE(graphics->UploadPicture(set, pixels.data(), 600, 300, 4, 600 * 4, false));
    // Tiles hold up to 256 x 256 pixels: 600 columns split into 256 + 256 + 88 and 300 rows into
    // 256 + 44, which makes 3 x 2 tiles.
    ASSERT_EQ(set->tiles.size(), 6u);
    struct Case {
        TRect source;
    };
    // Across the corner of four tiles; inside one short tile; the last column and row.
    for (const TRect& source : {TRect{245, 250, 30, 20}, TRect{520, 260, 40, 40},
             TRect{590, 290, 10, 10}}) {
        SCOPED_TRACE(::testing::Message() << source.x << "," << source.y);
        graphics->BeginFrame();
        // The target starts at 3, 4 instead of the corner, which leaves untouched pixels on its
        // left to check. The first source covers columns 245 to 274 and rows 250 to 269, so it
        // crosses the seams at 256 both ways and is put together from four clipped tiles.
        graphics->DrawTextureSet(set, source, {3, 4, source.width, source.height}, 1.0f, -1);
        const TestImage image = Capture();
        graphics->EndFrame();
        EXPECT_EQ(CountMismatches(image, 3, 4, source.width, source.height, source.x, source.y), 0);
        // The pixels just left and just right of the target must keep the background; a tile
        // clipped too loosely would spill into them.
        EXPECT_EQ(image.At(2, 4), 0u);
        EXPECT_EQ(image.At(3 + source.width, 4), 0u);
    }
    graphics->FreeTextureSet(set);
}

TEST_F(TextureDrawingTest, StretchedDrawingKeepsTileEdgesClean)
{
    Options options;
    // Surface and render size are equal, so the only scaling is that of the draw call itself.
    options.surfaceWidth = options.renderWidth = 160;
    options.surfaceHeight = options.renderHeight = 32;
    // With nearest filtering a doubled texel becomes a plain 2 x 2 block, which makes an exact
    // comparison possible. Linear filtering would mix neighbours everywhere, not just at the seam.
    options.nearest = true;
    QZ_OPEN_OR_RETURN(options);
    // Two tiles side by side (256 + 44 columns), drawn at twice their size around the seam.
    const std::vector<uint8_t> pixels = Pattern(300, 8, 3);
    TTextureSet* set = nullptr;
    ASSERT_TRUE(graphics->UploadPicture(set, pixels.data(), 300, 8, 3, 900, false));
    graphics->BeginFrame();
    // The source starts at column 216, so the seam at column 256 falls on x = (256 - 216) * 2 =
    // 80, the middle of the target.
    graphics->DrawTextureSet(set, {216, 0, 80, 8}, {0, 0, 160, 16}, 1.0f, -1);
    const TestImage image = Capture();
    graphics->EndFrame();
    // Halving x undoes the stretch: x = 79 gives 216 + 39 = 255, the last column of the first
    // tile, and x = 80 gives 256, the first column of the second. A gap, an overlap or a bled
    // border would show up at these two.
    int bad = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 160; ++x)
            bad += image.At(x, y) != PatternAt(216 + x / 2, y / 2);
    EXPECT_EQ(bad, 0);
    graphics->FreeTextureSet(set);
}

TEST_F(TextureDrawingTest, TintAndAlpha)
{
    QZ_OPEN_OR_RETURN(16, 16);
    // White texels pass the tint and the alpha through unchanged, so the captured colours are
    // those of the draw call.
    std::vector<uint8_t> white(8 * 8 * 4, 255);
    TTextureSet* set = nullptr;
    ASSERT_TRUE(graphics->UploadPicture(set, white.data(), 8, 8, 4, 32, false));
    graphics->BeginFrame();
    graphics->DrawTextureSet(set, {0, 0, 8, 8}, {0, 0, 8, 8}, 1.0f, kGreen);
    graphics->DrawTextureSet(set, {0, 0, 8, 8}, {8, 8, 8, 8}, 0.5f, -1);
    // A null set is accepted and draws nothing; the pixel at 12, 3 lies inside this target and
    // must stay black.
    graphics->DrawTextureSet(nullptr, {0, 0, 8, 8}, {8, 0, 8, 8}, 1.0f, -1);
    const TestImage image = Capture();
    graphics->EndFrame();
    EXPECT_EQ(image.At(3, 3), 0x00FF00u);
    // Half of 255 over black is 127.5, so either rounding is accepted.
    EXPECT_NEAR(int(image.At(12, 12) & 0xFF), 127, 1);
    EXPECT_EQ(image.At(12, 3), 0u);
    graphics->FreeTextureSet(set);
}

TEST_F(TextureDrawingTest, Dxt5UploadsDrawWithinTolerance)
{
    // The compression quality is an option given on opening, so each pass opens its own context
    // and graphics object and closes them at the end.
    for (int quality : {0, 1, 2}) {
        SCOPED_TRACE(quality);
        Options options;
        options.surfaceWidth = options.renderWidth = 64;
        options.surfaceHeight = options.renderHeight = 64;
        options.compression = true;
        options.quality = quality;
        TLogCapture log;
        if (!OpenLoggingMessages(options))
            return;
        ASSERT_EQ(graphics->GetCompressionMode(), eCompressionDxt5);
        EXPECT_TRUE(log.Contains("Texture compression enabled"));
        const char* names[] = {"Low", "Medium", "High"};
        EXPECT_TRUE(log.Contains(std::string("Texture compression quality is set to: ") + names[quality]));

        // A smooth picture: DXT5 keeps it within a few steps.
        for (int bytesPerPixel : {3, 4}) {
            // DXT5 works in blocks of 4 x 4 texels. The 50 rows are no multiple of four, so the
            // picture ends within a block.
            std::vector<uint8_t> pixels(size_t(60) * 50 * bytesPerPixel);
            for (int y = 0; y < 50; ++y) {
                for (int x = 0; x < 60; ++x) {
                    uint8_t* p = &pixels[(size_t(y) * 60 + x) * bytesPerPixel];
                    // The ramps stay within a byte: 59 * 4 = 236 for red and 49 * 5 = 245 for
                    // green. The checks below rebuild the wanted colour from the same two
                    // products.
                    p[0] = uint8_t(x * 4);
                    p[1] = uint8_t(y * 5);
                    p[2] = uint8_t(128);
                    // Only the four-byte layout has an alpha byte; it is opaque so that blending
                    // leaves the colours alone.
                    if (bytesPerPixel == 4)
                        p[3] = 255;
                }
            }
            TTextureSet* set = nullptr;
            ASSERT_TRUE(graphics->UploadPicture(set, pixels.data(), 60, 50, bytesPerPixel, 60 * bytesPerPixel, false));
            GLint compressed = 0;
            glBindTexture(GL_TEXTURE_2D, GLuint(graphics->GetSetTexture(set)));
            graphics->BeginFrame(); // the first draw flushes the staging copy
            graphics->DrawTextureSet(set, {0, 0, 60, 50}, {0, 0, 60, 50}, 1.0f, -1);
            const TestImage image = Capture();
            graphics->EndFrame();
            // The query reads whichever texture is bound, and drawing may have changed the
            // binding. It has to follow the draw, because the compressed texels do not reach the
            // texture before the flush.
            glBindTexture(GL_TEXTURE_2D, GLuint(graphics->GetSetTexture(set)));
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
            EXPECT_EQ(compressed, GL_TRUE);
            // The largest error of a single channel and the sum over all channels are kept apart:
            // one catches a broken block, the other a slight shift of the whole picture.
            int worst = 0;
            long total = 0;
            for (int y = 0; y < 50; ++y) {
                for (int x = 0; x < 60; ++x) {
                    const uint32_t got = image.At(x, y);
                    const int dr = std::abs(int(got >> 16) - x * 4);
                    const int dg = std::abs(int((got >> 8) & 0xFF) - y * 5);
                    const int db = std::abs(int(got & 0xFF) - 128);
                    worst = std::max({worst, dr, dg, db});
                    total += dr + dg + db;
                }
            }
            EXPECT_LE(worst, 16) << bytesPerPixel;
            // An average over 60 * 50 * 3 = 9000 channel values, so the total error may reach
            // 36000.
            EXPECT_LE(double(total) / (60 * 50 * 3), 4.0) << bytesPerPixel;
            graphics->FreeTextureSet(set);
        }
        ExpectNoGLError();
        // The graphics object goes before its context: whatever it releases through OpenGL needs
        // the context to be current still.
        graphics.reset();
        context.Close();
    }
}

TEST_F(TextureDrawingTest, WithoutS3tcTheDriverCompresses)
{
    Options options;
    options.compression = true;
    // Makes the context appear without the S3TC extension, so asking for compression leads to the
    // driver's own formats instead of DXT5.
    options.limits.noS3tc = true;
    TLogCapture log;
    if (!OpenLoggingMessages(options))
        return;
    EXPECT_EQ(graphics->GetCompressionMode(), eCompressionDriver);
    EXPECT_TRUE(log.Contains("Texture compression enabled. Warning fallback to RGB/RGBA compression"));
    const std::vector<uint8_t> pixels = Pattern(16, 16, 4);
    TTextureSet* set = nullptr;
    ASSERT_TRUE(graphics->UploadPicture(set, pixels.data(), 16, 16, 4, 64, false));
    graphics->BeginFrame();
    // The driver picks the format here and the loss depends on it, so the draw is checked for
    // OpenGL errors and not pixel by pixel.
    graphics->DrawTextureSet(set, {0, 0, 16, 16}, {0, 0, 16, 16}, 1.0f, -1);
    graphics->EndFrame();
    graphics->FreeTextureSet(set);
    ExpectNoGLError();
}

TEST_F(TextureDrawingTest, RenderTexturesAreNeverCompressed)
{
    for (bool compression : {false, true}) {
        SCOPED_TRACE(compression);
        Options options;
        options.compression = compression;
        QZ_OPEN_OR_RETURN(options);
        // As a picture makes its render texture: an exact set without pixels.
        TTextureSet* set = nullptr;
        // Null pixels are valid input: the set gets its texture, and the storage is allocated
        // separately below.
        ASSERT_TRUE(graphics->UploadPicture(set, nullptr, 100, 60, 4, 400, true));
        const int name = graphics->GetSetTexture(set);
        // GetSetTexture answers -1 when there is no texture. The check is fatal because the cast
        // to GLuint further down would turn -1 into a huge texture name.
        ASSERT_GE(name, 0);
        graphics->SetMipmapFilter(name);
        // The level queries below name no texture, so they rely on these calls leaving this one
        // bound.
        graphics->AllocateTextureStorage(100, 60, name);
        // GL_FALSE is 0, so the start value of -1 keeps a query that wrote nothing from passing as
        // "not compressed".
        GLint compressed = -1, format = 0;
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_COMPRESSED, &compressed);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
        EXPECT_EQ(compressed, GL_FALSE);
        EXPECT_EQ(format, GL_RGBA8);
        GLuint framebuffer = 0;
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(name), 0);
        // Compressed formats cannot be rendered to, so a compressed texture here would leave the
        // framebuffer incomplete.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &framebuffer);
        graphics->FreeTextureSet(set);
        ExpectNoGLError();
        graphics.reset();
        context.Close();
    }
    // The last pass of the loop closed its context, so a new one is needed. A set without tiles
    // and a null set both answer -1.
    QZ_OPEN_OR_RETURN(32, 32);
    TTextureSet empty;
    EXPECT_EQ(graphics->GetSetTexture(&empty), -1);
    EXPECT_EQ(graphics->GetSetTexture(nullptr), -1);
}

TEST_F(TextureDrawingTest, WholeTilesAreFlushedAtOnce)
{
    QZ_OPEN_OR_RETURN(32, 32);
    const std::vector<uint8_t> pixels = Pattern(256, 256, 4);
    TTextureSet* set = nullptr;
    ASSERT_TRUE(graphics->UploadPicture(set, pixels.data(), 256, 256, 4, 1024, false));
    ASSERT_EQ(set->tiles.size(), 1u);
    // At 256 x 256 the picture fills its tile, which leaves no room for a border on any side.
    EXPECT_EQ(set->tiles[0].borderFlags, 0);
    // The staging copy has been sent within UploadPicture itself. Smaller pictures behave
    // differently: their buffer stays dirty until a draw or until the buffer is needed again.
    EXPECT_FALSE(graphics->GetWholeTileStagingBuffer().dirty);
    glBindTexture(GL_TEXTURE_2D, GLuint(graphics->GetSetTexture(set)));
    // OpenGL reports a width of 0 for a level without storage, so 256 shows that the upload
    // happened, as nothing has been drawn yet.
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    EXPECT_EQ(width, 256) << "the texture has its pixels before any draw";
    graphics->FreeTextureSet(set);
}

// Follows one texture through the ring: picture 0 is staged in buffer 0, loses that buffer to
// picture 20, and comes back through buffer 1 when a second picture is placed in the same texture.
TEST_F(TextureDrawingTest, TheStagingRingIsReusedAndReadBack)
{
    QZ_OPEN_OR_RETURN(256, 256);
    // 21 pictures of 200 x 200: each fills its own texture.
    std::vector<TTextureSet*> sets;
    std::vector<std::vector<uint8_t>> pictures;
    for (int i = 0; i < 21; ++i) {
        std::vector<uint8_t> pixels = Pattern(200, 200, 4);
        // The red byte of pixel 0, 0. Picture 0 gets the value 0, which is checked after the draw.
        pixels[0] = uint8_t(i); // tells the pictures apart
        TTextureSet* set = nullptr;
        ASSERT_TRUE(graphics->UploadPicture(set, pixels.data(), 200, 200, 4, 800, false));
        // Two pictures 200 wide do not fit side by side in 256, nor one above the other, so each
        // opens a new texture. The buffer checks below depend on this numbering.
        ASSERT_EQ(set->tiles[0].textureIndex, i);
        sets.push_back(set);
    }
    const TTexture* first = graphics->GetAtlas().GetTexture(0);
    const TTexture* last = graphics->GetAtlas().GetTexture(20);
    EXPECT_EQ(graphics->GetStagingBuffer(0).mirrors, last->glTexture) << "the ring wrapped round";
    // Nothing has been drawn, so the last picture still waits in its staging buffer.
    EXPECT_TRUE(graphics->GetStagingBuffer(0).dirty);
    // Buffer 1 is the next to be reused. Checking that it does not hold the first texture yet
    // gives the same check after the next upload its meaning.
    EXPECT_NE(graphics->GetStagingBuffer(1).mirrors, first->glTexture);

    // A small picture that fits beside the first one: its texture is read back first.
    const std::vector<uint8_t> small = Pattern(40, 30, 4);
    TTextureSet* beside = nullptr;
    // 200 + 40 columns leave room for borders within 256, so the picture joins texture 0. The
    // staging copy of that texture is gone by now; without reading it back, a flush of the buffer
    // could overwrite picture 0 with stale texels.
    ASSERT_TRUE(graphics->UploadPicture(beside, small.data(), 40, 30, 4, 160, false));
    ASSERT_EQ(beside->tiles[0].textureIndex, 0);
    EXPECT_EQ(graphics->GetStagingBuffer(1).mirrors, first->glTexture);

    graphics->BeginFrame();
    // Both draws use texture 0, so the old picture and the new one must have survived together.
    graphics->DrawTextureSet(sets[0], {0, 0, 200, 200}, {0, 0, 200, 200}, 1.0f, -1);
    graphics->DrawTextureSet(beside, {0, 0, 40, 30}, {210, 0, 40, 30}, 1.0f, -1);
    const TestImage image = Capture();
    graphics->EndFrame();
    EXPECT_EQ(image.At(0, 0) >> 16, 0u) << "picture 0's own first pixel";
    // Starts at column 1 on both sides, because pixel 0, 0 was changed and no longer matches the
    // pattern.
    EXPECT_EQ(CountMismatches(image, 1, 0, 199, 200, 1, 0), 0);
    EXPECT_EQ(CountMismatches(image, 210, 0, 40, 30), 0);

    for (TTextureSet* set : sets)
        graphics->FreeTextureSet(set);
    graphics->FreeTextureSet(beside);
    ExpectNoGLError();
}

TEST_F(TextureDrawingTest, DeletedTexturesAreNotFlushedLater)
{
    QZ_OPEN_OR_RETURN(64, 64);
    const std::vector<uint8_t> pixels = Pattern(20, 20, 3);
    TTextureSet* set = nullptr;
    ASSERT_TRUE(graphics->UploadPicture(set, pixels.data(), 20, 20, 3, 60, false));
    // A 20 x 20 picture does not fill its tile, so it waits in the buffer for a later flush.
    EXPECT_TRUE(graphics->GetStagingBuffer(0).dirty);
    graphics->FreeTextureSet(set); // the texture is emptied and deleted
    // Freeing must clear the dirty flag and the link together. A buffer that still pointed to the
    // deleted texture would write to it when its turn came round.
    EXPECT_FALSE(graphics->GetStagingBuffer(0).dirty);
    EXPECT_EQ(graphics->GetStagingBuffer(0).mirrors, nullptr);
    // Going round the ring again touches no deleted texture.
    std::vector<TTextureSet*> sets;
    // 22 uploads go past the point where the ring returns to its first buffer, which took 20 steps
    // in the test above.
    for (int i = 0; i < 22; ++i) {
        TTextureSet* next = nullptr;
        // The temporary vector lives until the end of this statement, so its pointer is good for
        // the call alone and the pixels must have been copied by the time it returns.
        ASSERT_TRUE(graphics->UploadPicture(next, Pattern(200, 200, 3).data(), 200, 200, 3, 600, false));
        sets.push_back(next);
    }
    ExpectNoGLError();
    for (TTextureSet* next : sets)
        graphics->FreeTextureSet(next);
}

TEST_F(TextureDrawingTest, AFullTileOverAStaleCopyStaysIntact)
{
    QZ_OPEN_OR_RETURN(256, 256);
    graphics->PreallocateTextures(0, 1);
    // A small picture leaves a dirty copy of the preallocated texture behind...
    std::vector<uint8_t> red(10 * 10 * 4, 0);
    for (size_t i = 0; i < red.size(); i += 4)
        red[i] = red[i + 3] = 255;
    TTextureSet* small = nullptr;
    ASSERT_TRUE(graphics->UploadPicture(small, red.data(), 10, 10, 4, 40, false));
    graphics->FreeTextureSet(small);
    // ...which must not be flushed over a full tile placed there later.
    const std::vector<uint8_t> pixels = Pattern(256, 256, 4);
    TTextureSet* full = nullptr;
    ASSERT_TRUE(graphics->UploadPicture(full, pixels.data(), 256, 256, 4, 1024, false));
    // The full tile must have landed in the texture that the red picture used, otherwise the
    // comparison below would prove nothing.
    ASSERT_EQ(full->tiles[0].textureIndex, 0);
    graphics->BeginFrame();
    // Drawing flushes waiting staging copies. A stale one sent now would put the red square, or
    // emptied texels, over the pattern.
    graphics->DrawTextureSet(full, {0, 0, 256, 256}, {0, 0, 256, 256}, 1.0f, -1);
    const TestImage image = Capture();
    graphics->EndFrame();
    EXPECT_EQ(CountMismatches(image, 0, 0, 256, 256), 0);
    graphics->FreeTextureSet(full);
}

TEST_F(TextureDrawingTest, UnsupportedTexelSizesAreRefused)
{
    QZ_OPEN_OR_RETURN(16, 16);
    TLogCapture log;
    TTexture record;
    EXPECT_FALSE(graphics->CreateTexture(16, 16, 2, record));
    // A refused texture leaves the record empty, so its owner has nothing to delete.
    EXPECT_EQ(record.glTexture, nullptr);
    EXPECT_TRUE(log.Contains("Unsupported texture format. Bytes per texel: 2"));
    TGLTexture* none = nullptr;
    // Null is accepted by all three ways of deleting, and DeleteTextureSet counts it as success.
    graphics->DeleteTexture(none);
    TTextureSet* set = nullptr;
    EXPECT_TRUE(graphics->DeleteTextureSet(set));
    graphics->FreeTextureSet(nullptr);
}

TEST_F(TextureDrawingTest, TextureInfoDrawsTheWholeTexture)
{
    QZ_OPEN_OR_RETURN(300, 300);
    const std::vector<uint8_t> pixels = Pattern(20, 10, 4);
    TTextureSet* set = nullptr;
    ASSERT_TRUE(graphics->UploadPicture(set, pixels.data(), 20, 10, 4, 80, false));
    graphics->BeginFrame();
    TPoint position{10, 10};
    std::string text;
    // Texture 0 is 256 x 256 although the picture is just 20 x 10, and all of it is drawn from 10,
    // 10. It covers pixels 10 to 265, so the red frame around it runs through 9 and 266.
    ASSERT_TRUE(graphics->DrawTextureInfo(0, position, kRed, 1.0f, text));
    const TestImage image = Capture();
    graphics->EndFrame();
    EXPECT_EQ(image.At(9, 9), 0xFF0000u);
    EXPECT_EQ(image.At(266, 266), 0xFF0000u);
    EXPECT_EQ(image.At(11, 11), PatternAt(0, 0)) << "the picture sits inside its left and top border";
    // The position moves down by the height of the texture, 10 + 256, ready for whatever is drawn
    // below.
    EXPECT_EQ(position.y, 266);
    graphics->FreeTextureSet(set);
}

// --- particles ---

class FakeEmitter : public TParticleEmitterDrawable {
public:
    // All particles in one flat array, info.stride floats each.
    std::vector<float> particles;
    // Left empty, the emitter reports no depth order.
    std::vector<uint32_t> order;
    TParticleDrawInfo info;
    // The start value of -1 shows whether SetFrameAspect was called at all.
    float aspect = -1.0f;

    // Appends one particle. The value at index 4 is a placeholder that the colour replaces, so at
    // least five values are needed, and their number should equal info.stride.
    void Add(std::initializer_list<float> values, int colour)
    {
        const size_t start = particles.size();
        particles.insert(particles.end(), values);
        // The colour is stored as raw bits in a float slot. Assigning it would convert the number
        // and change the bits.
        std::memcpy(&particles[start + 4], &colour, sizeof colour);
    }
    // Fills in the pointers and the count on a copy, so info keeps what the test has set. The
    // pointers lead into the vectors and go stale when a later Add makes them grow.
    TParticleDrawInfo GetParticleDrawInfo() override
    {
        TParticleDrawInfo result = info;
        result.particles = particles.data();
        // 14 floats at a stride of 7 give 2 particles; a stride of 0 gives none instead of a
        // division by zero.
        result.liveCount = info.stride > 0 ? int(particles.size()) / info.stride : 0;
        result.depthOrder = order.empty() ? nullptr : order.data();
        return result;
    }
    void SetFrameAspect(float value) override { aspect = value; }
};

class FakeSystem : public TParticleSystemDrawable {
public:
    // The two lists run in parallel, one set per emitter. Neither is owned here, and a set may be
    // null.
    std::vector<FakeEmitter*> emitters;
    std::vector<TTextureSet*> sets;
    int GetEmitterCount() const override { return int(emitters.size()); }
    TParticleEmitterDrawable* GetEmitter(int index) override { return emitters[size_t(index)]; }
    TTextureSet* GetEmitterTextureSet(int index) override { return sets[size_t(index)]; }
};

class ParticleDrawingTest : public GraphicsOGLFixture {
protected:
    // 100 x 100 render size: a particle at z = 0 moves 25 pixels per unit, y upwards.
    void SetUp() override { ASSERT_TRUE(Open(100, 100)); }

    // A picture of a 2 x 1 frame grid, each frame 32 x 32: red left, blue right.
    TTextureSet* UploadTwoFrames()
    {
        // Filling with 255 makes the picture opaque, as the loop writes just the three colour
        // bytes.
        std::vector<uint8_t> frames(64 * 32 * 4, 255);
        for (int y = 0; y < 32; ++y) {
            for (int x = 0; x < 64; ++x) {
                uint8_t* p = &frames[(size_t(y) * 64 + x) * 4];
                p[0] = x < 32 ? 255 : 0;
                p[1] = 0;
                p[2] = x < 32 ? 0 : 255;
            }
        }
        TTextureSet* set = nullptr;
        // A failed upload still leaves a set behind, so it is freed before null is returned. On
        // success the set belongs to the caller.
        if (!graphics->UploadPicture(set, frames.data(), 64, 32, 4, 256, true)) {
            graphics->FreeTextureSet(set);
            return nullptr;
        }
        return set;
    }
};

TEST_F(ParticleDrawingTest, QuadsLandWhereTheProjectionPutsThem)
{
    FakeEmitter emitter;
    emitter.info.layoutMode = eParticleLayoutFrames;
    emitter.info.stride = 7;
    emitter.info.blendMode = 1; // additive, array order
    emitter.Add({0, 0, 0, 0.2f, 0, 0, 0}, kRed);
    // One unit is 25 pixels and y points up, so 1, 1 lands at 50 + 25, 50 - 25, that is 75, 25.
    emitter.Add({1, 1, 0, 0.2f, 0, 0, 0}, kGreen);
    graphics->BeginFrame();
    // Without a texture set the quads take their plain particle colour.
    ASSERT_TRUE(graphics->DrawParticleEmitter(emitter, nullptr, 0));
    graphics->FillRect({0, 0, 1, 1}, kBlue, 1.0f); // the 2-D projection is back
    const TestImage image = Capture();
    graphics->EndFrame();
    EXPECT_EQ(image.At(50, 50), 0xFF0000u);
    EXPECT_EQ(image.At(46, 46), 0xFF0000u);
    EXPECT_EQ(image.At(43, 50), 0u) << "size 0.2 is 5 pixels each way";
    EXPECT_EQ(image.At(75, 25), 0x00FF00u) << "one unit right and up";
    EXPECT_EQ(image.At(0, 0), 0x0000FFu);
    EXPECT_EQ(image.At(99, 99), 0u);
    ExpectNoGLError();
}

TEST_F(ParticleDrawingTest, DepthScalesParticlesAsSeenFromTheEye)
{
    // 200 x 100: a wide render size, so a particle stays square only with the aspect
    // correction. Size 0.4 at the centre; the eye is 1.5 units in front of z = 0.
    struct Case {
        // Larger values are further away. The width is 0.4 * 2 * 25 = 20 pixels at z = 0 and
        // scales by 1.5 / (1.5 + z): z = 1 gives 20 * 1.5 / 2.5 = 12, and z = -1 gives 20 * 1.5 /
        // 0.5 = 60.
        float z;
        int pixels; // width and height; 0: not drawn
    };
    const Case cases[] = {
        {2.0f, 9},
        {1.0f, 12},
        {0.0f, 20},
        {-0.5f, 30},
        {-1.0f, 60},
        {-1.2f, 100},
        {-1.4f, 0}, // nearer than the near plane
        {-2.0f, 0}, // behind the eye
    };
    // Replaces the 100 x 100 surface from SetUp.
    ASSERT_TRUE(Open(200, 100));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        FakeEmitter emitter;
        emitter.info.layoutMode = eParticleLayoutFrames;
        emitter.info.stride = 7;
        emitter.info.blendMode = 1;
        emitter.Add({0, 0, c.z, 0.4f, 0, 0, 0}, kRed);
        graphics->BeginFrame();
        ASSERT_TRUE(graphics->DrawParticleEmitter(emitter, nullptr, 0));
        const TestImage image = Capture();
        graphics->EndFrame();
        int width = 0, height = 0;
        // Counts red pixels along the row and the column through the centre, where the particle
        // sits.
        for (int x = 0; x < image.width; ++x)
            width += image.At(x, 50) == 0xFF0000u;
        for (int y = 0; y < image.height; ++y)
            height += image.At(100, y) == 0xFF0000u;
        EXPECT_NEAR(width, c.pixels, 1);
        EXPECT_NEAR(height, c.pixels, 1);
    }
    ExpectNoGLError();
}

TEST_F(ParticleDrawingTest, DepthOrderedQuadsNeedTheOrder)
{
    FakeEmitter emitter;
    emitter.info.layoutMode = eParticleLayoutFrames;
    emitter.info.stride = 7;
    emitter.info.blendMode = 0;
    emitter.Add({0, 0, 0, 0.4f, 0, 0, 0}, kRed);
    emitter.Add({0, 0, -0.5f, 0.1f, 0, 0, 0}, kGreen); // nearer: drawn last
    graphics->BeginFrame();
    // The missing order is no failure: the call returns true and leaves the frame empty, so the
    // second draw starts from a clean background.
    ASSERT_TRUE(graphics->DrawParticleEmitter(emitter, nullptr, 0));
    EXPECT_EQ(Capture().At(50, 50), 0u) << "no depth order, nothing drawn";
    // The nearer particle comes first in the list: offset 7 is the green one in slot 1, offset 0
    // the red one. Green must still end up on top.
    emitter.order = {7, 0}; // float offsets of the particles: slot times stride
    ASSERT_TRUE(graphics->DrawParticleEmitter(emitter, nullptr, 0));
    const TestImage image = Capture();
    graphics->EndFrame();
    EXPECT_EQ(image.At(50, 50), 0x00FF00u);
    // Red reaches 10 pixels from the centre. Green reaches 0.1 * 25 * 1.5 = 3.75, so 8 pixels up
    // only red is left.
    EXPECT_EQ(image.At(50, 42), 0xFF0000u);
}

TEST_F(ParticleDrawingTest, AnEmittersDepthOrderDrawsEveryParticle)
{
    // Two still particles of a real emitter, the second nearer: both drawn, far first.
    TParticleEmitter emitter;
    emitter.Allocate(10, eParticleLayoutFrames);
    // Blend mode 0 draws nothing without a depth order, so this also shows that the real emitter
    // supplies one.
    emitter.SetBlendMode(0);
    // Without speed the particles stay where they were emitted, so their pixels can be worked out.
    emitter.SetSpeed(0.0f, 0.0f);
    emitter.SetSize(0.2f, 0.2f);
    emitter.SetColourCurveCount(0);
    emitter.SetRate(1.0f);
    emitter.SetPoint({-1, 0, 0}, {0, 1, 0}, 0, 0);
    emitter.Update();
    // Set between the two updates, so the new colour and point apply to the second particle while
    // the first keeps its white and its place.
    emitter.SetColours(kGreen, kGreen);
    emitter.SetPoint({1, 0, -0.2f}, {0, 1, 0}, 0, 0);
    emitter.Update();
    ASSERT_EQ(emitter.GetCount(), 2);
    graphics->BeginFrame();
    ASSERT_TRUE(graphics->DrawParticleEmitter(emitter, nullptr, 0));
    const TestImage image = Capture();
    graphics->EndFrame();
    EXPECT_EQ(image.At(25, 50), 0xFFFFFFu) << "slot 0";
    // At z = -0.2 one unit is 25 * 1.5 / 1.3, about 29 pixels. The centre is near x = 79 and the
    // quad reaches about 6 pixels each way, so 75 lies inside it.
    EXPECT_EQ(image.At(75, 50), 0x00FF00u) << "slot 1";
}

TEST_F(ParticleDrawingTest, LinesAndTexturedFrames)
{
    TTextureSet* set = UploadTwoFrames();
    ASSERT_NE(set, nullptr);

    FakeEmitter lines;
    lines.info.layoutMode = eParticleLayoutLines;
    lines.info.stride = 8;
    // The start point is at index 0 to 2, the colour at 4 and the end point at 5 to 7. The line
    // runs from x = 25 to 75 at height 50 + 25 = 75.
    lines.Add({-1, -1, 0, 0, 0, 1, -1, 0}, kGreen);
    FakeEmitter quads;
    quads.info.layoutMode = eParticleLayoutFrames;
    quads.info.stride = 7;
    quads.info.blendMode = 2;
    quads.info.columns = 2;
    // The 1 at index 5 picks the right column of the grid; white leaves the blue of that frame
    // unchanged.
    quads.Add({-1, 1, 0, 0.2f, 0, 1, 0}, kWhiteColour); // right frame
    FakeEmitter idle;
    idle.info.layoutMode = eParticleLayoutFrames;
    idle.info.stride = 7;
    FakeSystem system;
    // The idle emitter has no particles and comes first, so the system has to pass over it and go
    // on to the others.
    system.emitters = {&idle, &lines, &quads};
    system.sets = {set, set, set};
    graphics->BeginFrame();
    ASSERT_TRUE(graphics->DrawParticleSystem(system, 0));
    const TestImage image = Capture();
    graphics->EndFrame();
    EXPECT_EQ(image.At(50, 75), 0x00FF00u) << "a horizontal line at y = -1";
    EXPECT_EQ(image.At(25, 25), 0x0000FFu) << "the right frame";
    EXPECT_FLOAT_EQ(quads.aspect, 1.0f) << "(64 / 2) / (32 / 1)";
    EXPECT_FLOAT_EQ(lines.aspect, -1.0f) << "lines have no frames";
    graphics->FreeTextureSet(set);
    ExpectNoGLError();
}

TEST_F(ParticleDrawingTest, BlendedFramesMixByTheWeight)
{
    TTextureSet* set = UploadTwoFrames();
    ASSERT_NE(set, nullptr);
    FakeEmitter emitter;
    emitter.info.layoutMode = eParticleLayoutBlend;
    emitter.info.stride = 10;
    emitter.info.blendMode = 1;
    emitter.info.columns = 2;
    // The two frames are at index 6 and 7 and at 8 and 9: column 0, the red one, and column 1, the
    // blue one.
    auto add = [&](float x, uint8_t weight) {
        emitter.Add({x, 0, 0, 0.2f, 0, 0, 0, 0, 1, 0}, kWhiteColour);
        // Repeats the weight in all four bytes, so 255 becomes 0xFFFFFFFF.
        const uint32_t blend = weight * 0x01010101u;
        // The particle just added is the last 10 floats, so size - 5 is its index 5. The bits are
        // copied raw because, read as a float, 0xFFFFFFFF is not a number.
        std::memcpy(&emitter.particles[emitter.particles.size() - 5], &blend, sizeof blend);
    };
    add(-1, 0); // the current frame (red)
    add(1, 255); // the next frame (blue)
    graphics->BeginFrame();
    ASSERT_TRUE(graphics->DrawParticleEmitter(emitter, set, 0));
    // Runs past the bottom edge at 100; the pixel checked at 10, 85 lies in the visible part of
    // the red half.
    graphics->DrawTextureSet(set, {0, 0, 64, 32}, {0, 80, 64, 32}, 1.0f, -1);
    const TestImage image = Capture();
    graphics->EndFrame();
    EXPECT_EQ(image.At(25, 50), 0xFF0000u);
    EXPECT_EQ(image.At(75, 50), 0x0000FFu);
    EXPECT_EQ(image.At(10, 85), 0xFF0000u) << "the picture draws as before afterwards";

    graphics->FreeTextureSet(set);
    ExpectNoGLError();
}

TEST_F(ParticleDrawingTest, AFrameBlendWithoutItsPictureIsSkippedQuietly)
{
    // Until its picture is there the emitter draws nothing, and the emitters after it
    // draw as usual, without an error each frame.
    FakeEmitter blend;
    blend.info.layoutMode = eParticleLayoutBlend;
    blend.info.stride = 10;
    blend.Add({0, 0, 0, 0.2f, 0, 0, 0, 0, 0, 0}, kWhiteColour);
    FakeEmitter after;
    after.info.layoutMode = eParticleLayoutFrames;
    after.info.stride = 7;
    after.info.blendMode = 1;
    after.Add({1, 1, 0, 0.2f, 0, 0, 0}, kRed);
    FakeSystem system;
    system.emitters = {&blend, &after};
    system.sets = {nullptr, nullptr};
    // Starts after SetUp has opened the graphics, so the messages of opening do not count.
    TLogCapture log;
    graphics->BeginFrame();
    // Skipping an emitter is not a failure, so the system still reports success.
    EXPECT_TRUE(graphics->DrawParticleSystem(system, 0));
    const TestImage image = Capture();
    graphics->EndFrame();
    EXPECT_EQ(image.At(50, 50), 0u);
    EXPECT_EQ(image.At(75, 25), 0xFF0000u);
    EXPECT_TRUE(log.Lines().empty());
    ExpectNoGLError();
}

} // namespace
