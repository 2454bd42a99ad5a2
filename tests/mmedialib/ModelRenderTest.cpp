// Models drawn through Mesa: loading the demo's model, its instances, what its picture
// shows, and that the 2D drawing finds the GL context as it left it.

#include <gtest/gtest.h>

#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "data/GameFields.h"
#include "graphics/GraphicsOGLFixture.h"
#include "graphics/PictureIO.h"
#include "mmedialib/ModelOutfit.h"
#include "mmedialib/Model.h"
#include "mmedialib/ModelInstance.h"
#include "mmedialib/ModelRegistry.h"
#include "platform/Log.h"
#include "support/TempFolder.h"

namespace {

const std::string kModelPath = DemoModelPath();
constexpr int kSize = kModelPictureSize;

struct RGBA {
    uint8_t r, g, b, a;
};

// The model's picture, read back from its texture: row 0 (GL's first row) is the top as
// the 2D drawing shows it and as the screen rectangle counts.
struct ModelImage {
    std::vector<RGBA> pixels;
    const RGBA& At(int x, int y) const { return pixels[size_t(y) * kSize + size_t(x)]; }
};

// The texture of a model's picture at the size it has now, rows as GL keeps them.
std::vector<RGBA> ReadTexture(int texture, int size)
{
    std::vector<RGBA> pixels(size_t(size) * size_t(size));
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glBindTexture(GL_TEXTURE_2D, GLuint(texture));
    GLint width = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    if (width == size)
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    else
        pixels.clear();
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return pixels;
}

ModelImage ReadModelPicture(int texture)
{
    ModelImage image;
    image.pixels = ReadTexture(texture, kSize);
    return image;
}

// How much of each of the cells x cells squares of a picture the model covers (0..1).
std::vector<double> Coverage(const std::vector<RGBA>& pixels, int size, int cells)
{
    std::vector<double> cover(size_t(cells) * size_t(cells), 0.0);
    const int per = size / cells;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            if (pixels[size_t(y) * size_t(size) + size_t(x)].a >= 128)
                cover[size_t(y / per) * size_t(cells) + size_t(x / per)] += 1.0 / double(per * per);
        }
    }
    return cover;
}

// The GL state the 2D drawing relies on, as numbers.
std::vector<double> StateSnapshot()
{
    std::vector<double> state;
    const auto ints = [&](GLenum what, int count) {
        GLint values[4] = {};
        glGetIntegerv(what, values);
        state.insert(state.end(), values, values + count);
    };
    const auto floats = [&](GLenum what, int count) {
        GLfloat values[4] = {};
        glGetFloatv(what, values);
        state.insert(state.end(), values, values + count);
    };
    ints(GL_VIEWPORT, 4);
    ints(GL_SCISSOR_BOX, 4);
    ints(GL_DRAW_FRAMEBUFFER_BINDING, 1);
    ints(GL_READ_FRAMEBUFFER_BINDING, 1);
    ints(GL_RENDERBUFFER_BINDING, 1);
    floats(GL_COLOR_CLEAR_VALUE, 4);
    floats(GL_DEPTH_CLEAR_VALUE, 1);
    ints(GL_CURRENT_PROGRAM, 1);
    ints(GL_ACTIVE_TEXTURE, 1);
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    for (int unit = 0; unit < 2; ++unit) {
        glActiveTexture(GLenum(GL_TEXTURE0 + unit));
        ints(GL_TEXTURE_BINDING_1D, 1);
        ints(GL_TEXTURE_BINDING_2D, 1);
        state.push_back(glIsEnabled(GL_TEXTURE_1D));
        state.push_back(glIsEnabled(GL_TEXTURE_2D));
    }
    glActiveTexture(GLenum(active));
    for (GLenum what : {GL_CULL_FACE, GL_DEPTH_TEST, GL_BLEND, GL_SCISSOR_TEST, GL_MULTISAMPLE, GL_ALPHA_TEST})
        state.push_back(glIsEnabled(what));
    ints(GL_BLEND_SRC_RGB, 1);
    ints(GL_BLEND_DST_RGB, 1);
    ints(GL_BLEND_SRC_ALPHA, 1);
    ints(GL_BLEND_DST_ALPHA, 1);
    ints(GL_DEPTH_FUNC, 1);
    ints(GL_DEPTH_WRITEMASK, 1);
    ints(GL_COLOR_WRITEMASK, 4);
    ints(GL_CULL_FACE_MODE, 1);
    ints(GL_FRONT_FACE, 1);
    ints(GL_POLYGON_MODE, 2);
    floats(GL_LINE_WIDTH, 1);
    ints(GL_ARRAY_BUFFER_BINDING, 1);
    ints(GL_UNPACK_ALIGNMENT, 1);
    GLint attributes = 0;
    glGetIntegerv(GL_MAX_VERTEX_ATTRIBS, &attributes);
    for (int a = 0; a < attributes; ++a) {
        GLint enabled = 0;
        glGetVertexAttribiv(GLuint(a), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        state.push_back(enabled);
    }
    return state;
}

class ModelRenderTest : public GraphicsOGLFixture {
protected:
    TQuistralenGame game;
    TQuistralenObject outfit;

    void SetUp() override { outfit = MakeModelOutfit(game); }

    void TearDown() override
    {
        TModelRegistry::Destroy();
        SetGraphicsInterface(nullptr);
        GraphicsOGLFixture::TearDown();
    }

    bool OpenWithGraphics()
    {
        if (!Open(64, 48))
            return false;
        SetGraphicsInterface(graphics.get());
        return true;
    }

    TModel* LoadModel()
    {
        TModelRegistry* registry = TModelRegistry::Get();
        if (registry == nullptr) {
            ADD_FAILURE() << "no model support";
            return nullptr;
        }
        TModel* model = registry->Load(kModelPath, outfit);
        EXPECT_NE(model, nullptr);
        return model;
    }
};

TEST_F(ModelRenderTest, LoadsTheDemoModelAndMakesInstances)
{
    if (!OpenWithGraphics())
        return;
    TLogCapture capture;
    TModel* model = LoadModel();
    ASSERT_NE(model, nullptr);
    EXPECT_TRUE(capture.Contains("Loading model \"" + kModelPath + "\"."));
    EXPECT_TRUE(capture.Contains("Model \"" + kModelPath + "\" loaded successfully."));
    EXPECT_EQ(capture.Count(eLogWarning), 0);
    EXPECT_EQ(model->GetRotation(), 0.0f); // the load turns it to -90 + 90
    EXPECT_LE(model->GetSampleCount(), 4); // Mesa's limit here; 5 would fail
    TModelRegistry* registry = TModelRegistry::Get();
    ASSERT_TRUE(registry->Contains(kModelPath));

    TModelInstance* turning = registry->CreateInstance(kModelPath, 0);
    TModelInstance* none = registry->CreateInstance(kModelPath, 1);
    ASSERT_NE(turning, nullptr);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(turning->GetName(), "Turn");
    EXPECT_EQ(turning->GetAnimationIndex(), 0);
    EXPECT_EQ(turning->GetPicture(), model->GetRenderPicture());
    turning->SetFramesPerSecond(1000.0); // the file counts in milliseconds
    EXPECT_EQ(turning->GetDurationMs(), 2000);
    EXPECT_EQ(none->GetAnimationIndex(), -1);
    EXPECT_EQ(none->GetPicture(), nullptr);
    EXPECT_EQ(none->GetDurationMs(), 0);
    EXPECT_TRUE(turning->IsAnimationCurrent());
    EXPECT_EQ(registry->CreateInstance("/no/such/model", 0), nullptr);

    registry->Release(turning);
    EXPECT_TRUE(registry->Contains(kModelPath));
    registry->Release(none);
    EXPECT_FALSE(registry->Contains(kModelPath)); // the last instance took the model
    ExpectNoGLError();
}

TEST_F(ModelRenderTest, AFileThatDoesNotImportIsTriedAgainAtTheNextUse)
{
    if (!OpenWithGraphics())
        return;
    const std::string missing = std::string(QZ_BINARY_DIR) + "/no-such-model.gltf";
    outfit.SetPath(kFieldOutfitModelFile, TFileName(missing), eChangeIfDifferent);
    TModelRegistry* registry = TModelRegistry::Get();
    ASSERT_NE(registry, nullptr);
    for (int attempt = 0; attempt < 2; ++attempt) {
        TLogCapture capture;
        EXPECT_EQ(registry->Load(missing, outfit), nullptr);
        EXPECT_TRUE(capture.Contains("Loading of model \"" + missing + "\" failed."));
        EXPECT_FALSE(registry->Contains(missing));
    }
    ExpectNoGLError();
}

TEST_F(ModelRenderTest, ARefusedModelLogsItsReasonOnTheNextLine)
{
    if (!OpenWithGraphics())
        return;
    TTempFolder folder;
    struct Case {
        const char* name;
        const char* text;
        const char* reason; // a part of the reason logged
    };
    const Case cases[] = {
        {"knots.dat", "\x7F\x01\x02\x03knots:bowline,hitch", "No suitable reader found"},
        {"broken.x", "this is not a DirectX file", "not an XFile"},
    };
    TModelRegistry* registry = TModelRegistry::Get();
    ASSERT_NE(registry, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        folder.Write(c.name, c.text);
        const std::string path = folder / c.name;
        outfit.SetPath(kFieldOutfitModelFile, TFileName(path), eChangeIfDifferent);
        TLogCapture capture;
        EXPECT_EQ(registry->Load(path, outfit), nullptr);
        const std::vector<TLogCapture::Line> lines = capture.Lines();
        const auto failed = std::find_if(lines.begin(), lines.end(), [&](const TLogCapture::Line& line) {
            return line.text == "Loading of model \"" + path + "\" failed.";
        });
        ASSERT_NE(failed, lines.end());
        EXPECT_EQ(failed->level, eLogWarning);
        ASSERT_NE(failed + 1, lines.end());
        EXPECT_EQ((failed + 1)->level, eLogMessage);
        EXPECT_NE((failed + 1)->text.find(c.reason), std::string::npos) << (failed + 1)->text;
    }
    ExpectNoGLError();
}

TEST_F(ModelRenderTest, ThePictureShowsTheModelItsOutlineAndItsShadow)
{
    if (!OpenWithGraphics())
        return;
    TModel* model = LoadModel();
    ASSERT_NE(model, nullptr);
    model->SetRotation(-60);
    model->Render(250, 1000.0);
    const ModelImage image = ReadModelPicture(model->GetRenderTexture());
    const TRect rect = model->GetScreenRect(TRect(0, 0, kSize, kSize));
    ASSERT_GT(rect.width, 50);
    ASSERT_LT(rect.width, kSize);

    int lit = 0;
    int litOutside = 0;
    int outline = 0;
    int shadow = 0;
    long shadowY = 0;
    long litY = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const RGBA& p = image.At(x, y);
            if (p.a == 0)
                continue;
            const bool dark = p.r < 16 && p.g < 16 && p.b < 16;
            if (dark) {
                ++shadow;
                shadowY += y;
            } else if (p.g > 2 * p.r + 40 && p.g > 2 * p.b + 40) {
                ++outline;
            } else if (p.a == 255) {
                ++lit;
                litY += y;
                if (x < rect.x || x >= rect.x + rect.width || y < rect.y || y >= rect.y + rect.height)
                    ++litOutside;
            }
        }
    }
    EXPECT_GT(lit, 2000);
    EXPECT_EQ(litOutside, 0);
    EXPECT_GT(outline, 200);
    ASSERT_GT(shadow, 200);
    // The model matrix mirrors y, so that the picture shows the model upright: the feet,
    // and the shadow round them, in its lower rows.
    EXPECT_GT(shadowY / shadow, litY / lit);

    // The outline lies at the silhouette: the first thing met from the left of a row
    // through the model's middle.
    const int middle = int(litY / lit);
    int x = 0;
    while (x < kSize && image.At(x, middle).a < 128)
        ++x;
    ASSERT_LT(x, kSize);
    const RGBA& edge = image.At(x, middle);
    EXPECT_GT(int(edge.g), 2 * int(edge.r)) << int(edge.r) << "," << int(edge.g) << "," << int(edge.b);
    EXPECT_GT(int(edge.g), 2 * int(edge.b));
    ExpectNoGLError();
}

// A figure standing on its origin, 2 units tall: a body 1.4 units tall and a narrower
// head on it, as Wavefront boxes.
std::string FigureObj()
{
    std::string text;
    int first = 1;
    const auto box = [&](float x, float y0, float y1, float z) {
        for (float vy : {y0, y1}) {
            text += "v " + std::to_string(-x) + " " + std::to_string(vy) + " " + std::to_string(-z) + "\n";
            text += "v " + std::to_string(x) + " " + std::to_string(vy) + " " + std::to_string(-z) + "\n";
            text += "v " + std::to_string(x) + " " + std::to_string(vy) + " " + std::to_string(z) + "\n";
            text += "v " + std::to_string(-x) + " " + std::to_string(vy) + " " + std::to_string(z) + "\n";
        }
        // Corners 0..3 below, 4..7 above; each side counter-clockwise seen from outside.
        const int sides[6][4] = {{3, 2, 6, 7}, {1, 0, 4, 5}, {0, 3, 7, 4}, {2, 1, 5, 6}, {7, 6, 5, 4}, {0, 1, 2, 3}};
        for (const auto& side : sides) {
            text += "f";
            for (int corner : side)
                text += " " + std::to_string(first + corner);
            text += "\n";
        }
        first += 8;
    };
    box(0.3f, 0.0f, 1.4f, 0.2f);
    box(0.2f, 1.4f, 2.0f, 0.2f);
    return text;
}

// The rectangle the player hit-tests a character against and places its texts over, for a
// figure that stands in the upper half of its picture (drawn at half its size, the camera
// height at -20 %), taken from the picture as the 2D drawing shows it: the rectangle holds
// the whole figure, its top 50 pixels over the head (room for a line of text), its bottom
// 25 pixels under the feet.
TEST_F(ModelRenderTest, TheScreenRectangleHoldsTheFigureAsShownFromAboveItsHeadToItsFeet)
{
    constexpr int kShown = 512;
    if (!Open(kShown, kShown))
        return;
    SetGraphicsInterface(graphics.get());
    TTempFolder folder;
    folder.Write("figure.obj", FigureObj());
    const std::string path = folder / "figure.obj";
    outfit.SetPath(kFieldOutfitModelFile, TFileName(path), eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitModelScale, 50, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitCameraHeight, -20, eChangeIfDifferent);
    outfit.SetBool(kFieldOutfitShadow, false, eChangeIfDifferent);
    outfit.SetBool(kFieldOutfitContour, false, eChangeIfDifferent);
    TModelRegistry* registry = TModelRegistry::Get();
    ASSERT_NE(registry, nullptr);
    TModel* model = registry->Load(path, outfit);
    ASSERT_NE(model, nullptr);
    model->SetRotation(-90);
    model->Render(0, 25.0, kShown);

    constexpr uint32_t kShownBlue = 0x0000FF; // kBlue as the capture gives it
    graphics->BeginFrame();
    graphics->FillRect({0, 0, kShown, kShown}, kBlue, 1.0f);
    model->GetRenderPicture()->DrawStretched(TRect(0, 0, kShown, kShown), 1.0f, -1);
    const TestImage shown = Capture();
    graphics->EndFrame();
    int top = kShown, bottom = -1, left = kShown, right = -1;
    for (int y = 0; y < kShown; ++y) {
        for (int x = 0; x < kShown; ++x) {
            if (shown.At(x, y) == kShownBlue)
                continue;
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    ASSERT_GE(bottom, 0) << "the figure is shown";
    // Upright, and well above the middle: its head nearer the top than its feet the bottom
    // (a rectangle counting y upwards would start under the head and end far under the
    // feet).
    const int headWidth = [&] {
        int width = 0;
        for (int x = 0; x < kShown; ++x)
            width += shown.At(x, top + 2) != kShownBlue ? 1 : 0;
        return width;
    }();
    EXPECT_LT(headWidth * 6, (right - left + 1) * 5) << "the narrow head at the top";
    ASSERT_GT(top, 60) << "room for the margin over the head";
    ASSERT_GT(kShown - 1 - bottom, top + 60) << "not centred: the feet far above the bottom";

    const TRect rect = model->GetScreenRect(TRect(0, 0, kShown, kShown));
    EXPECT_LE(rect.x, left);
    EXPECT_GT(rect.x + rect.width, right);
    EXPECT_NEAR(top - rect.y, 50, 2) << rect.y;
    EXPECT_NEAR(rect.y + rect.height - 1 - bottom, 25, 2) << rect.height;
    // The point the character stands on, in the picture's 1024 pixels, is at the feet.
    EXPECT_NEAR(model->GetProjectedPoint().y * kShown / kModelPictureSize, bottom, 12);
    ExpectNoGLError();
}

TEST_F(ModelRenderTest, TexturesByMaterial)
{
    if (!OpenWithGraphics())
        return;
    TModel* model = LoadModel();
    ASSERT_NE(model, nullptr);
    const TFileName skin(std::string(QZ_BINARY_DIR) + "/games/demo/pics/sailor_skin.png");
    const TFileName missing(std::string(QZ_BINARY_DIR) + "/games/demo/pics/no_such_skin.png");
    const auto navyPixels = [&] {
        model->SetRotation(0);
        model->Render(0, 1000.0);
        const ModelImage image = ReadModelPicture(model->GetRenderTexture());
        int navy = 0;
        for (const RGBA& p : image.pixels)
            navy += p.a == 255 && p.b > p.r + 40 ? 1 : 0;
        return navy;
    };
    {
        TLogCapture capture;
        model->SetTextureNames({skin, skin, skin, skin});
        EXPECT_TRUE(capture.Contains("The number of textures in the QMD file and the model file \"" + kModelPath
            + "\" differ."));
        EXPECT_EQ(model->GetMaterialTexture(0), -1);
        EXPECT_EQ(navyPixels(), 0); // the grey of the vertex colours
    }
    {
        TLogCapture capture;
        model->SetTextureNames({missing});
        EXPECT_TRUE(capture.Contains("The texture file \"" + missing.GetFullPath() + "\" of model \"" + kModelPath
            + "\" was not found."));
        EXPECT_EQ(model->GetMaterialTexture(0), -1);
    }
    model->SetTextureNames({skin});
    EXPECT_GE(model->GetMaterialTexture(0), 0);
    EXPECT_GT(navyPixels(), 1000); // the jersey's stripes
    ExpectNoGLError();
}

TEST_F(ModelRenderTest, RenderingLeavesNoGLStateBehind)
{
    if (!OpenWithGraphics())
        return;
    // State unlike the model's own, so that any of it left changed shows.
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 30, 20);
    glClearColor(0.2f, 0.3f, 0.4f, 1.0f);
    glBlendFunc(GL_ONE, GL_ZERO);
    glActiveTexture(GL_TEXTURE1);
    glLineWidth(2.0f);
    const std::vector<double> before = StateSnapshot();
    TModel* model = LoadModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(StateSnapshot(), before) << "after loading";
    for (int ms : {0, 400, 1700}) {
        model->SetRotation(ms / 10);
        model->Render(ms, 1000.0);
        EXPECT_EQ(StateSnapshot(), before) << "after a draw at " << ms << " ms";
    }
    ExpectNoGLError();
}

TEST_F(ModelRenderTest, ThePicturesTextureIsAsLargeAsItIsShownAndShowsTheSameModel)
{
    if (!OpenWithGraphics())
        return;
    TModel* model = LoadModel();
    ASSERT_NE(model, nullptr);
    model->SetRotation(-60);
    const TPoint point = model->GetProjectedPoint();
    const TRect rect = model->GetScreenRect(TRect(10, 20, kSize, kSize));
    model->Render(250, 1000.0, kSize);
    ASSERT_EQ(model->GetTargetSize(), kSize);
    const std::vector<RGBA> full = ReadTexture(model->GetRenderTexture(), kSize);
    ASSERT_FALSE(full.empty());

    // Shown at a fifth of its size: a texture of 256 pixels holds the same picture.
    EXPECT_EQ(TModel::TargetSizeFor(kSize / 5), 256);
    model->Render(250, 1000.0, kSize / 5);
    ASSERT_EQ(model->GetTargetSize(), 256);
    const std::vector<RGBA> small = ReadTexture(model->GetRenderTexture(), 256);
    ASSERT_FALSE(small.empty());
    const std::vector<double> a = Coverage(full, kSize, 32);
    const std::vector<double> b = Coverage(small, 256, 32);
    double covered = 0.0;
    double differs = 0.0;
    for (size_t i = 0; i < a.size(); ++i) {
        covered += a[i];
        differs += std::abs(a[i] - b[i]);
    }
    ASSERT_GT(covered, 10.0);
    EXPECT_LT(differs, covered * 0.1);
    // Placing the picture does not depend on its texture.
    EXPECT_EQ(model->GetProjectedPoint(), point);
    EXPECT_EQ(model->GetScreenRect(TRect(10, 20, kSize, kSize)), rect);
    EXPECT_EQ(TModel::TargetSizeFor(kSize), kSize);
    EXPECT_EQ(TModel::TargetSizeFor(600), 768);
    EXPECT_EQ(TModel::TargetSizeFor(769), kSize);
    EXPECT_EQ(TModel::TargetSizeFor(512), 512);
    EXPECT_EQ(TModel::TargetSizeFor(0), 128);
    ExpectNoGLError();
}

TEST_F(ModelRenderTest, AnUnchangedPictureIsKeptAndAMovedModelLeavesNothingBehind)
{
    if (!OpenWithGraphics())
        return;
    TModel* model = LoadModel();
    ASSERT_NE(model, nullptr);
    model->SetRotation(-60);
    model->Render(250, 1000.0);
    const int drawn = model->GetDrawCount();
    model->SetRotation(-60);
    model->Render(250, 1000.0);
    EXPECT_EQ(model->GetDrawCount(), drawn) << "nothing changed: kept";
    model->Render(260, 1000.0);
    EXPECT_EQ(model->GetDrawCount(), drawn + 1) << "the animation moved on";
    model->SetRotation(30);
    model->Render(260, 1000.0);
    EXPECT_EQ(model->GetDrawCount(), drawn + 2) << "turned";

    // Smaller and turned: where the bigger model was, the picture is empty again, as in a
    // picture drawn afresh.
    outfit.SetInt(kFieldOutfitModelScale, 40, eChangeIfDifferent);
    model->SetRotation(90);
    model->Render(900, 1000.0);
    const std::vector<RGBA> moved = ReadTexture(model->GetRenderTexture(), kSize);
    model->Render(900, 1000.0, 300); // another size clears it all
    model->Render(900, 1000.0);
    const std::vector<RGBA> fresh = ReadTexture(model->GetRenderTexture(), kSize);
    ASSERT_EQ(moved.size(), fresh.size());
    size_t different = 0;
    size_t shown = 0;
    for (size_t i = 0; i < moved.size(); ++i) {
        shown += fresh[i].a > 0 ? 1 : 0;
        different += (moved[i].a != fresh[i].a || moved[i].r != fresh[i].r) ? 1 : 0;
    }
    EXPECT_GT(shown, 500u);
    EXPECT_EQ(different, 0u);
    ExpectNoGLError();
}

TEST_F(ModelRenderTest, TwoDimensionalDrawingIsTheSameAfterAModelDraw)
{
    if (!OpenWithGraphics())
        return;
    const std::vector<uint8_t> pixels = Pattern(40, 30, 4);
    TTextureSet* set = nullptr;
    ASSERT_TRUE(graphics->UploadPicture(set, pixels.data(), 40, 30, 4, 40 * 4, false));
    const auto draw = [&] {
        graphics->BeginFrame();
        graphics->FillRect({0, 0, 64, 48}, kBlue, 1.0f);
        graphics->DrawTextureSet(set, {0, 0, 40, 30}, {5, 6, 40, 30}, 0.75f, -1);
        graphics->FillRect({30, 20, 20, 20}, kRed, 0.5f);
        const TestImage image = Capture();
        graphics->EndFrame();
        return image.rgb;
    };
    const std::vector<uint8_t> before = draw();
    TModel* model = LoadModel();
    ASSERT_NE(model, nullptr);
    model->Render(700, 1000.0);
    EXPECT_TRUE(draw() == before);
    graphics->FreeTextureSet(set);
    ExpectNoGLError();
}

} // namespace
