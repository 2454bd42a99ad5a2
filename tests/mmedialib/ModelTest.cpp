// Model loading and animation without a GL context: extension checks, instance
// durations, screen rectangles, the toon ramp, mesh conversion and the animator.

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mmedialib/Model.h"
#include "mmedialib/ModelAnimator.h"
#include "mmedialib/ModelGL.h"
#include "mmedialib/ModelInstance.h"
#include "mmedialib/ModelMesh.h"
#include "mmedialib/ModelShaders.h"
#include "platform/Log.h"

namespace {

// Each row asks whether `name` stands in the space-separated list as a whole word. A plain
// substring search would wrongly accept the rows marked as prefix and suffix. A null list, a null
// name and an empty name must all give false, so the lookup has to check its arguments before it
// reads them.
TEST(ModelGLTest, ExtensionWordsMatchWholeWords)
{
    struct Case {
        const char* extensions;
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"GL_A GL_B GL_C", "GL_B", true},
        {"GL_A GL_B GL_C", "GL_C", true},
        {"GL_A GL_B GL_C", "GL_A", true},
        {"GL_AB GL_BC", "GL_B", false},       // a prefix of a word
        {"GL_AB GL_BC", "GL_ABC", false},     // longer than any word
        {"GL_XGL_B", "GL_B", false},          // a suffix of a word
        {"  GL_A   GL_B  ", "GL_B", true},    // runs of spaces
        {"", "GL_A", false},
        {nullptr, "GL_A", false},
        {"GL_A", nullptr, false},
        {"GL_A", "", false},
    };
    for (const Case& c : cases) {
        // Null pointers are replaced by a text first, because building a std::string from a null
        // char pointer is undefined behaviour and would end the test before the row is tried.
        SCOPED_TRACE(std::string(c.extensions ? c.extensions : "(null)") + " / " + (c.name ? c.name : "(null)"));
        EXPECT_EQ(HasExtensionWord(c.extensions, c.name), c.found);
    }
}

// The callback records each name it is asked for, so the test pins the order of the checks and
// where they stop, not just the result.
TEST(ModelGLTest, OnlyTheFirstMissingExtensionIsLoggedAndNoneAfterItIsTested)
{
    std::vector<std::string> asked;
    TLogCapture capture;
    // Two names are refused. If the check went on after the first refusal, a third name would turn
    // up in `asked`, and the refusal of GL_EXT_vertex_array could add a second warning.
    const bool ok = CheckModelExtensions([&](const char* name) {
        asked.push_back(name);
        return std::string(name) != "GL_EXT_framebuffer_sRGB" && std::string(name) != "GL_EXT_vertex_array";
    });
    EXPECT_FALSE(ok);
    EXPECT_EQ(asked, (std::vector<std::string> {"GL_EXT_framebuffer_object", "GL_EXT_framebuffer_sRGB"}));
    ASSERT_EQ(capture.Count(eLogWarning), 1);
    EXPECT_TRUE(capture.Contains("GL_EXT_framebuffer_sRGB is not supported, 3D models cannot be displayed."));
    // The list is emptied because the second callback appends to the same vector; the size checked
    // below then counts the second run alone.
    asked.clear();
    EXPECT_TRUE(CheckModelExtensions([&](const char* name) {
        asked.push_back(name);
        return true;
    }));
    // With nothing refused, each required extension is asked for once: six in all. Adding or
    // removing a requirement changes this number.
    EXPECT_EQ(asked.size(), 6u);
}

// The second argument is the most samples the driver allows. The result follows it up to 5, so 4
// stays 4 and 16 becomes 5. If either the blit or the multisample extension is absent the result
// is 0, even where the driver would allow 8.
TEST(ModelGLTest, SamplesAreClampedToTheDriverAndDroppedWithoutTheExtensions)
{
    const auto all = [](const char*) { return true; };
    const auto noBlit = [](const char* name) { return std::string(name) != "GL_EXT_framebuffer_blit"; };
    const auto noMultisample = [](const char* name) {
        return std::string(name) != "GL_EXT_framebuffer_multisample";
    };
    EXPECT_EQ(ModelSampleCount(all, 4), 4);
    EXPECT_EQ(ModelSampleCount(all, 16), 5);
    EXPECT_EQ(ModelSampleCount(all, 0), 0);
    EXPECT_EQ(ModelSampleCount(noBlit, 8), 0);
    EXPECT_EQ(ModelSampleCount(noMultisample, 8), 0);
}

// A code that is not in the table gives a null pointer, not an empty text, so a caller has to test
// the result before printing it.
TEST(ModelGLTest, ErrorTextsComeFromOurOwnTable)
{
    EXPECT_STREQ(GLErrorText(0x0500), "invalid enumerant");
    EXPECT_STREQ(GLErrorText(0x0502), "invalid operation");
    EXPECT_STREQ(GLErrorText(0x0505), "out of memory");
    EXPECT_EQ(GLErrorText(0x1234), nullptr);
}

// The length is ticks / fps * 1000, rounded to the nearest whole number: 1 tick at 3 a second is
// 333.3 and gives 333, 2 ticks are 666.7 and give 667. The huge row must stop at the largest int,
// since converting a double outside the range of int is undefined.
TEST(ModelInstanceTest, DurationsInMilliseconds)
{
    struct Case {
        double ticks;
        double fps;
        int ms;
    };
    const Case cases[] = {
        {30.0, 0.0, 2000},      // 0 counts as 15
        {30.0, 15.0, 2000},
        {2000.0, 1000.0, 2000},
        {1.0, 3.0, 333},
        {2.0, 3.0, 667},        // rounded
        {0.0, 25.0, 0},
        {1e30, 1.0, 2147483647}, // kept in range
    };
    for (const Case& c : cases) {
        // The model pointer is null here: the duration comes from the ticks and the rate handed to
        // the constructor, so no model has to be loaded.
        TModelInstance instance(nullptr, "m", 0, "a", c.ticks, c.fps, nullptr, -1);
        EXPECT_EQ(instance.GetDurationMs(), c.ms) << c.ticks << " ticks at " << c.fps;
    }
}

// The calls that return nothing pass simply by not crashing on the null model. The queries have
// fixed answers: no current animation, the point (0, 0), and the caller's own rectangle unchanged.
TEST(ModelInstanceTest, AnInstanceWithoutModelAnswersHarmlessly)
{
    TModelInstance instance(nullptr, "m", 2, "a", 10.0, 10.0, nullptr, 7);
    instance.SetRotation(30);
    instance.Render(100, kModelPictureSize);
    instance.ApplyAnimation();
    EXPECT_FALSE(instance.IsAnimationCurrent());
    EXPECT_EQ(instance.GetProjectedPoint(), TPoint(0, 0));
    const TRect area(5, 6, 70, 80);
    EXPECT_EQ(instance.GetScreenRect(area), area);
}

// Inputs are fractions of the picture with y counted upwards, results are pixels with y counted
// downwards. The model's extent is scaled to the area, then widened by 25 pixels on the left,
// right and bottom and by 50 at the top. A direction that does not fit takes the area's full
// extent, independently of the other direction.
TEST(ModelTest, ScreenRectangles)
{
    struct Case {
        float minX, maxY, maxX, minY, originX;
        TRect area;
        TRect expected;
    };
    // Second row: x = 10 + 0.375 * 400 - 25 = 135 and width = 0.25 * 400 + 50 = 150; y = 20 + (1 -
    // 0.75) * 1000 - 50 = 220 and height = 0.5 * 1000 + 75 = 575. In the first row the top would
    // be 0.1 * 300 - 50 = -20, above the area, so y and height fall back to the whole 0 and 300.
    const Case cases[] = {
        // The model spans a quarter to three quarters, its origin in the middle.
        {0.25f, 0.9f, 0.75f, 0.2f, 0.5f, {0, 0, 400, 300}, {75, 0, 250, 300}},
        // A narrow model in a tall rectangle: both directions fit.
        {0.375f, 0.75f, 0.625f, 0.25f, 0.5f, {10, 20, 400, 1000}, {135, 220, 150, 575}},
        // Too wide for the rectangle: the whole rectangle.
        {0.0f, 0.9f, 1.0f, 0.1f, 0.5f, {0, 0, 400, 300}, {0, 0, 400, 300}},
        // Wider than the render picture: the whole rectangle.
        {0.3f, 0.75f, 0.7f, 0.25f, 0.5f, {0, 0, 4000, 400}, {0, 50, 4000, 275}},
        // Bounds that no vertex widened (all at w = 0) would give negative sizes.
        {1.0f, 0.0f, 0.0f, 1.0f, 0.5f, {0, 0, 400, 300}, {0, 0, 400, 300}},
    };
    for (const Case& c : cases) {
        const TRect got = ModelScreenRect(c.minX, c.maxY, c.maxX, c.minY, c.originX, c.area);
        EXPECT_EQ(got, c.expected) << got.x << "," << got.y << " " << got.width << "x" << got.height;
    }
}

// Red is in the highest of the three bytes and blue in the lowest. The three bytes differ, so
// swapped channels would show; alpha is not part of the number and is 1.
TEST(ModelTest, ColoursAreRedGreenBlue)
{
    const glm::vec4 colour = ModelColour(0x3366FF);
    EXPECT_FLOAT_EQ(colour.r, 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(colour.g, 0x66 / 255.0f);
    EXPECT_FLOAT_EQ(colour.b, 1.0f);
    EXPECT_FLOAT_EQ(colour.a, 1.0f);
}

// The expected values follow from bands 64 / levels texels wide, in whole numbers, with brightness
// band / (levels - 1) held at 1. For 3 levels a band is 21 texels: texel 20 is in band 0, 21 in
// band 1 (0.5), 42 in band 2 (1.0), and 63, left over by the division, stays at 1.0. The texels
// from 64 on are fully lit.
TEST(ModelShadersTest, ToonRampBands)
{
    struct Case {
        int levels;
        std::vector<std::pair<int, float>> texels;
    };
    const Case cases[] = {
        {3, {{0, 0.0f}, {20, 0.0f}, {21, 0.5f}, {41, 0.5f}, {42, 1.0f}, {62, 1.0f}, {63, 1.0f}, {127, 1.0f}}},
        {2, {{0, 0.0f}, {31, 0.0f}, {32, 1.0f}, {127, 1.0f}}},
        {1, {{0, 1.0f}, {63, 1.0f}, {64, 1.0f}}}, // one band of full light, no 0 / 0
        {0, {{0, 1.0f}, {127, 1.0f}}},
        {-5, {{0, 1.0f}, {127, 1.0f}}},
        {65, {{0, 1.0f}, {127, 1.0f}}}, // bands of width 0
        {2147483647, {{0, 1.0f}}},
    };
    for (const Case& c : cases) {
        const std::vector<float> ramp = ToonRampValues(c.levels);
        // The size is asserted, not just expected, because the rows below index up to texel 127.
        ASSERT_EQ(ramp.size(), 128u);
        for (auto [texel, value] : c.texels)
            EXPECT_FLOAT_EQ(ramp[size_t(texel)], value) << c.levels << " levels, texel " << texel;
        // This looks at the texels the table does not list: a division by zero for 1 level or for
        // bands of width 0 would leave a NaN or an infinity there.
        for (float value : ramp)
            EXPECT_TRUE(std::isfinite(value));
    }
}

// A mesh of one quad (two triangles) built in the test.
std::unique_ptr<aiMesh> MakeQuad(bool normals = true, bool colours = false, bool uvs = true)
{
    // The mesh's destructor frees its arrays with delete[], so everything hung on it here must
    // come from new[] and belong to this mesh alone.
    auto mesh = std::make_unique<aiMesh>();
    mesh->mPrimitiveTypes = aiPrimitiveType_TRIANGLE;
    mesh->mNumVertices = 4;
    mesh->mVertices = new aiVector3D[4] {{0, 0, 0}, {1, 0, 0}, {1, 2, 0}, {0, 2, 0}};
    if (normals)
        mesh->mNormals = new aiVector3D[4] {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    if (colours)
        mesh->mColors[0] = new aiColor4D[4] {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 0.5f}};
    if (uvs) {
        // The four pairs tell the flip of v from a plain copy: (1, 0.25) must become (1, 0.75).
        // The first is all zero and must stay (0, 0) instead of becoming (0, 1); the last has v =
        // 0 but is not all zero, so it is flipped to (0.5, 1).
        mesh->mTextureCoords[0] = new aiVector3D[4] {{0, 0, 0}, {1, 0.25f, 0}, {1, 1, 0}, {0.5f, 0, 0.5f}};
        mesh->mNumUVComponents[0] = 2;
    }
    mesh->mNumFaces = 2;
    mesh->mFaces = new aiFace[2];
    // Both triangles share the diagonal from 0 to 2 and run counter-clockwise seen from +z, the
    // side the normals point to.
    const unsigned corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int f = 0; f < 2; ++f) {
        mesh->mFaces[f].mNumIndices = 3;
        mesh->mFaces[f].mIndices = new unsigned[3] {corners[f][0], corners[f][1], corners[f][2]};
    }
    // No material list exists here; the number is only carried through, and a value other than 0
    // shows that it was really copied.
    mesh->mMaterialIndex = 3;
    return mesh;
}

// Bones of a mesh: bone b gives the weights listed for it.
void AddBones(aiMesh& mesh, const std::vector<std::vector<aiVertexWeight>>& bones)
{
    // The mesh takes ownership of the bones and their weight arrays. Call this once on a mesh that
    // has no bones yet, since the pointers are overwritten.
    mesh.mNumBones = unsigned(bones.size());
    mesh.mBones = new aiBone*[bones.size()];
    for (size_t b = 0; b < bones.size(); ++b) {
        auto* bone = new aiBone();
        bone->mName = aiString("bone" + std::to_string(b));
        bone->mNumWeights = unsigned(bones[b].size());
        // The extra element gives a bone without weights an array too; mNumWeights counts only the
        // real entries, so the spare one is not read.
        bone->mWeights = new aiVertexWeight[bones[b].size() + 1];
        std::copy(bones[b].begin(), bones[b].end(), bone->mWeights);
        mesh.mBones[b] = bone;
    }
}

TEST(ModelMeshTest, ConvertsPositionsColoursAndTextureCoordinates)
{
    std::unique_ptr<aiMesh> mesh = MakeQuad(true, true, true);
    AddBones(*mesh, {{{0, 1.0f}, {1, 0.25f}}, {{1, 0.75f}}});
    std::unique_ptr<TModelMesh> converted;
    ASSERT_EQ(ConvertModelMesh(*mesh, 0, "m", converted), eMeshConverted);
    EXPECT_EQ(converted->vertexCount, 4u);
    EXPECT_EQ(converted->faceCount, 2u);
    EXPECT_EQ(converted->boneCount, 2u);
    EXPECT_EQ(converted->materialIndex, 3u);
    // Positions gain a fourth component of 1, so that a matrix's translation applies to them.
    EXPECT_EQ(converted->positions, (std::vector<float> {0, 0, 0, 1, 1, 0, 0, 1, 1, 2, 0, 1, 0, 2, 0, 1}));
    EXPECT_EQ(converted->colours[12 + 3], 0.5f);
    EXPECT_EQ(converted->colours[4 + 1], 1.0f);
    // (u, 1 - v); a coordinate of exactly (0, 0, 0) counts as none.
    EXPECT_EQ(converted->texCoords, (std::vector<float> {0, 0, 1, 0.75f, 1, 0, 0.5f, 1}));
    EXPECT_EQ(converted->indices, (std::vector<uint32_t> {0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(converted->boneIndices, (std::vector<int32_t> {0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(converted->boneWeights,
        (std::vector<float> {1, 0, 0, 0, 0.25f, 0.75f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

// The arrays keep their full length when the mesh lacks the data: mid grey with alpha 1, texture
// coordinates of 0, and 4 x 4 bone weights of 0 for a mesh without bones.
TEST(ModelMeshTest, DefaultsWithoutColoursAndTextureCoordinates)
{
    std::unique_ptr<aiMesh> mesh = MakeQuad(true, false, false);
    std::unique_ptr<TModelMesh> converted;
    ASSERT_EQ(ConvertModelMesh(*mesh, 0, "m", converted), eMeshConverted);
    for (size_t v = 0; v < 4; ++v) {
        EXPECT_EQ(converted->colours[v * 4], 0.5f);
        EXPECT_EQ(converted->colours[v * 4 + 3], 1.0f);
    }
    EXPECT_EQ(converted->texCoords, std::vector<float>(8, 0.0f));
    EXPECT_EQ(converted->boneWeights, std::vector<float>(16, 0.0f));
}

// There are two grades of failure. Bad geometry gives eMeshSkipped, which concerns this mesh only,
// while bad bone weights give eMeshBadWeights, whose message turns down the whole model. An empty
// face list is skipped without a warning.
TEST(ModelMeshTest, MalformedMeshesAreSkippedOrRefused)
{
    struct Case {
        const char* what;
        std::function<void(aiMesh&)> damage;
        TMeshConversion result;
        const char* warning; // null: none
    };
    // The limits are passed by exactly one: a corner or weight for vertex 4 where 0 to 3 exist,
    // and a fifth influence on vertex 2 where a vertex has four slots. Lambdas that remove an
    // array also null its pointer, or the mesh's destructor would free it a second time.
    const Case cases[] = {
        {"no normals", [](aiMesh& m) { delete[] m.mNormals; m.mNormals = nullptr; }, eMeshSkipped,
            "Mesh 4 of model \"m\" has no normals and is not loaded."},
        {"no positions", [](aiMesh& m) { delete[] m.mVertices; m.mVertices = nullptr; }, eMeshSkipped,
            "Mesh 4 of model \"m\" has no vertices and is not loaded."},
        {"no face array", [](aiMesh& m) { delete[] m.mFaces; m.mFaces = nullptr; }, eMeshSkipped,
            "Mesh 4 of model \"m\" has no polygon faces and is not loaded."},
        {"no faces", [](aiMesh& m) { m.mNumFaces = 0; }, eMeshSkipped, nullptr},
        {"a face of two corners", [](aiMesh& m) { m.mFaces[1].mNumIndices = 2; }, eMeshSkipped,
            "Mesh 4 of model \"m\" has invalid faces and is not loaded."},
        {"a corner out of range", [](aiMesh& m) { m.mFaces[0].mIndices[2] = 4; }, eMeshSkipped,
            "Mesh 4 of model \"m\" has invalid faces and is not loaded."},
        {"five influences",
            [](aiMesh& m) { AddBones(m, {{{2, 0.2f}}, {{2, 0.2f}}, {{2, 0.2f}}, {{2, 0.2f}}, {{2, 0.2f}}}); },
            eMeshBadWeights, "Model \"m\" has invalid bone weights and is not loaded."},
        {"a bone weight of a vertex that does not exist", [](aiMesh& m) { AddBones(m, {{{4, 1.0f}}}); },
            eMeshBadWeights, "Model \"m\" has invalid bone weights and is not loaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every row starts from an undamaged quad, so the result comes from that row's damage
        // alone.
        std::unique_ptr<aiMesh> mesh = MakeQuad();
        c.damage(*mesh);
        TLogCapture capture;
        std::unique_ptr<TModelMesh> converted;
        EXPECT_EQ(ConvertModelMesh(*mesh, 4, "m", converted), c.result);
        // The output pointer is filled only on success; after a skip or a refusal it is still
        // null, and callers must go by the result before using it.
        EXPECT_EQ(converted == nullptr, c.result != eMeshConverted);
        EXPECT_EQ(capture.Count(eLogWarning), c.warning ? 1 : 0);
        if (c.warning) {
            EXPECT_TRUE(capture.Contains(c.warning));
        }
    }
}

// Bone 65 moves vertex 1 and must be stored as 59, the highest index allowed, in that vertex's
// first slot (index 4). Bone 3 is in range and stays. The conversion still succeeds, and boneCount
// keeps the true 70, so it can exceed the largest stored index by more than one.
TEST(ModelMeshTest, BoneIndicesBeyondTheShadersMatricesAreClamped)
{
    std::unique_ptr<aiMesh> mesh = MakeQuad();
    std::vector<std::vector<aiVertexWeight>> bones(70);
    bones[65] = {{1, 1.0f}};
    bones[3] = {{0, 1.0f}};
    AddBones(*mesh, bones);
    std::unique_ptr<TModelMesh> converted;
    ASSERT_EQ(ConvertModelMesh(*mesh, 0, "m", converted), eMeshConverted);
    EXPECT_EQ(converted->boneCount, 70u);
    EXPECT_EQ(converted->boneIndices[0], 3);
    EXPECT_EQ(converted->boneIndices[4], 59);
}

// A scene of a root node and a "joint" child, with one animation on the joint.
struct AnimatedScene {
    // The scene owns the nodes, the animation and the channel and frees them with itself;
    // `channel` is just a shortcut into it for tests that add keys.
    std::unique_ptr<aiScene> scene = std::make_unique<aiScene>();
    aiNodeAnim* channel = nullptr;

    explicit AnimatedScene(double duration)
    {
        scene->mRootNode = new aiNode("root");
        auto* joint = new aiNode("joint");
        // The joint's own offset of 7 in y is a marker: if it appears in an evaluated transform,
        // the node's matrix was used where the channel should have replaced it.
        joint->mTransformation = aiMatrix4x4(aiVector3D(1, 1, 1), aiQuaternion(), aiVector3D(0, 7, 0));
        scene->mRootNode->addChildren(1, &joint);
        scene->mNumAnimations = 1;
        scene->mAnimations = new aiAnimation*[1];
        auto* animation = new aiAnimation();
        animation->mDuration = duration;
        // The tests hand Evaluate a rate of 1 tick a second; were this 25 used instead, their
        // times would land on other ticks.
        animation->mTicksPerSecond = 25.0;
        animation->mNumChannels = 1;
        animation->mChannels = new aiNodeAnim*[1];
        channel = new aiNodeAnim();
        // A channel is tied to its node by name, so this text must equal the name of the child
        // node above.
        channel->mNodeName = aiString("joint");
        animation->mChannels[0] = channel;
        scene->mAnimations[0] = animation;
    }
    // Takes pairs of a time in ticks, in rising order, and an x offset; y and z stay 0. Call it
    // once per scene, since it overwrites the key pointer.
    void Positions(const std::vector<std::pair<double, float>>& keys)
    {
        channel->mNumPositionKeys = unsigned(keys.size());
        channel->mPositionKeys = new aiVectorKey[keys.size()];
        for (size_t k = 0; k < keys.size(); ++k)
            channel->mPositionKeys[k] = aiVectorKey(keys[k].first, aiVector3D(keys[k].second, 0, 0));
    }
    // Children added later are appended, so the joint stays the first child even when a test hangs
    // another node on the root.
    const aiNode* Joint() const { return scene->mRootNode->mChildren[0]; }
};

// Past the last key the value runs towards the first key, placed one duration later: at tick 9 it
// is half way from key 8 (x 10) to tick 10 (x 0), so 5. At tick 6 it is 4 + (6 - 4) / (8 - 4) * 6
// = 7. Tick 13 wraps to 3.
TEST(ModelAnimatorTest, PositionsAcrossTheWrapAndBackwardsInTime)
{
    struct Case {
        const char* what;
        std::vector<double> seconds; // evaluated in turn at 1 frame a second
        float x;
    };
    // Keys at 0 (x 0), 4 (x 4) and 8 (x 10) ticks; duration 10.
    const Case cases[] = {
        {"between keys", {2.0}, 2.0f},
        {"on a key", {4.0}, 4.0f},
        {"after the last key, towards the first across the wrap", {9.0}, 5.0f},
        {"at the duration, wrapped to the start", {10.0}, 0.0f},
        {"time running on", {1.0, 5.0, 6.0}, 7.0f},
        {"time going back restarts the key search", {9.0, 2.0}, 2.0f},
        {"a second lap", {9.0, 13.0}, 3.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AnimatedScene animated(10.0);
        animated.Positions({{0.0, 0.0f}, {4.0, 4.0f}, {8.0, 10.0f}});
        // Each row needs its own animator, because the rows with several times test what one
        // evaluation leaves behind for the next.
        TModelAnimator animator(animated.scene.get(), 0);
        // Evaluate takes milliseconds and ticks a second; at a rate of 1 the seconds in the table
        // are also the ticks.
        for (double s : c.seconds)
            animator.Evaluate(s * 1000.0, 1.0);
        const aiMatrix4x4& local = animator.GetLocalTransform(animated.Joint());
        // Assimp keeps the translation in the fourth column, so a4 is x and b4 is y.
        EXPECT_NEAR(local.a4, c.x, 1e-5);
        EXPECT_EQ(local.b4, 0.0f); // the channel replaced the node's own transform
    }
}

// Rotation is interpolated between its keys, while scaling holds the last key reached. At tick 4
// of 8 the quarter turn is at 45 degrees and the scale is still 1; at tick 6, past the key at 5,
// the scale is the full (2, 3, 4).
TEST(ModelAnimatorTest, MissingKeysRotationAndSteppedScaling)
{
    AnimatedScene animated(10.0);
    // A channel without keys gives the identity, not the joint's own offset of 7: having a channel
    // is enough to replace the node's transform.
    TModelAnimator bare(animated.scene.get(), 0);
    bare.Evaluate(3000.0, 1.0);
    EXPECT_TRUE(bare.GetLocalTransform(animated.Joint()).IsIdentity()); // no keys at all

    aiNodeAnim* channel = animated.channel;
    channel->mNumRotationKeys = 2;
    channel->mRotationKeys = new aiQuatKey[2] {
        aiQuatKey(0.0, aiQuaternion()), aiQuatKey(8.0, aiQuaternion(aiVector3D(0, 1, 0), float(M_PI / 2)))};
    channel->mNumScalingKeys = 2;
    channel->mScalingKeys =
        new aiVectorKey[2] {aiVectorKey(0.0, aiVector3D(1, 1, 1)), aiVectorKey(5.0, aiVector3D(2, 3, 4))};
    TModelAnimator animator(animated.scene.get(), 0);
    animator.Evaluate(4000.0, 1.0); // half way through the turn, scaling not yet stepped
    const glm::mat4 expectedHalf = glm::mat4_cast(glm::angleAxis(float(M_PI / 4), glm::vec3(0, 1, 0)));
    const aiMatrix4x4& half = animator.GetLocalTransform(animated.Joint());
    // The indices are swapped on purpose: Assimp's matrices are indexed by row first, glm's by
    // column first.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(half[r][c], expectedHalf[c][r], 1e-5) << r << "," << c;
    }
    animator.Evaluate(6000.0, 1.0); // scaling steps to (2, 3, 4) and is not interpolated
    const aiMatrix4x4& stepped = animator.GetLocalTransform(animated.Joint());
    aiVector3D scaling;
    aiQuaternion rotation;
    aiVector3D position;
    // The rotation is still running at tick 6 and is mixed into the matrix, so the scale has to be
    // separated from it before it can be compared.
    stepped.Decompose(scaling, rotation, position);
    EXPECT_NEAR(scaling.x, 2.0f, 1e-5);
    EXPECT_NEAR(scaling.y, 3.0f, 1e-5);
    EXPECT_NEAR(scaling.z, 4.0f, 1e-5);
}

// The scene has one animation, so index 5 falls back to 0, and the animator reports the index it
// really plays.
TEST(ModelAnimatorTest, AnIndexBeyondTheAnimationsTakesTheFirst)
{
    AnimatedScene animated(10.0);
    TModelAnimator animator(animated.scene.get(), 5);
    EXPECT_EQ(animator.GetAnimationIndex(), 0);
}

// Copies the matrix with its indices swapped, from Assimp's row-first to glm's column-first
// layout; the transform it describes stays the same.
glm::mat4 ToGlm(const aiMatrix4x4& m)
{
    glm::mat4 out;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            out[c][r] = m[r][c];
    }
    return out;
}

// Recomputes with glm what the animator should return: inverse(global of the mesh's node) * global
// of the bone's node * the bone's offset matrix. Bone 0 follows the animated joint. Bone 1 is the
// mesh's own node, so its first two factors cancel and its offset alone remains.
TEST(ModelAnimatorTest, BoneMatricesMatchGlm)
{
    AnimatedScene animated(10.0);
    aiScene& scene = *animated.scene;
    // The mesh hangs below a node of its own with a transform, so its inverse counts.
    auto* holder = new aiNode("holder");
    holder->mTransformation =
        aiMatrix4x4(aiVector3D(2, 2, 2), aiQuaternion(aiVector3D(1, 0, 0), 0.3f), aiVector3D(1, 2, 3));
    holder->mNumMeshes = 1;
    holder->mMeshes = new unsigned[1] {0};
    scene.mRootNode->addChildren(1, &holder);
    // The root is moved and turned too, so leaving it out of just one of the two global transforms
    // would spoil the result.
    scene.mRootNode->mTransformation =
        aiMatrix4x4(aiVector3D(1, 1, 1), aiQuaternion(aiVector3D(0, 0, 1), 0.5f), aiVector3D(-1, 0, 4));
    scene.mNumMeshes = 1;
    scene.mMeshes = new aiMesh*[1];
    std::unique_ptr<aiMesh> quad = MakeQuad();
    AddBones(*quad, {{{0, 1.0f}}, {{1, 1.0f}}});
    // A bone finds its node by name, so the names made by AddBones are replaced with those of
    // nodes in this scene.
    quad->mBones[0]->mName = aiString("joint");
    quad->mBones[0]->mOffsetMatrix = aiMatrix4x4(aiVector3D(1, 1, 1), aiQuaternion(), aiVector3D(0, -7, 0));
    quad->mBones[1]->mName = aiString("holder");
    quad->mBones[1]->mOffsetMatrix = aiMatrix4x4(aiVector3D(0.5f, 0.5f, 0.5f), aiQuaternion(), aiVector3D(3, 0, 0));
    // The scene owns the mesh from here on and `quad` is null, so the bones must be set up before
    // this and are read through scene.mMeshes afterwards.
    scene.mMeshes[0] = quad.release();
    animated.Positions({{0.0, 0.0f}, {10.0, 10.0f}});
    animated.channel->mNumRotationKeys = 1;
    // A single key holds for the whole animation: a turn of 45 degrees about y, with w given
    // first.
    animated.channel->mRotationKeys = new aiQuatKey[1] {aiQuatKey(0.0, aiQuaternion(0.9238795f, 0, 0.3826834f, 0))};

    TModelAnimator animator(&scene, 0);
    animator.Evaluate(2500.0, 1.0);
    const std::vector<aiMatrix4x4> bones = animator.GetBoneMatrices(holder, 0);
    ASSERT_EQ(bones.size(), 2u);

    const glm::mat4 root = ToGlm(scene.mRootNode->mTransformation);
    const glm::mat4 holderGlobal = root * ToGlm(holder->mTransformation);
    // At 2500 ms and 1 tick a second the x offset is 2.5. Rotation is applied before translation,
    // and the joint's own offset of 7 is absent because the channel replaces it.
    const glm::mat4 jointLocal = glm::translate(glm::mat4(1.0f), glm::vec3(2.5f, 0, 0))
        * glm::mat4_cast(glm::quat(0.9238795f, 0, 0.3826834f, 0));
    const glm::mat4 jointGlobal = root * jointLocal;
    const glm::mat4 expected[2] = {
        glm::inverse(holderGlobal) * jointGlobal * ToGlm(scene.mMeshes[0]->mBones[0]->mOffsetMatrix),
        glm::inverse(holderGlobal) * holderGlobal * ToGlm(scene.mMeshes[0]->mBones[1]->mOffsetMatrix),
    };
    for (size_t b = 0; b < 2; ++b) {
        const glm::mat4 got = ToGlm(bones[b]);
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r)
                EXPECT_NEAR(got[c][r], expected[b][c][r], 1e-4) << "bone " << b << " " << r << "," << c;
        }
    }
    // A mesh number the node does not have leaves the list as it was.
    EXPECT_EQ(animator.GetBoneMatrices(holder, 1).size(), 2u);
    // The joint has no meshes at all, so even number 0 is out of range here and the two matrices
    // computed for the holder come back.
    EXPECT_EQ(animator.GetBoneMatrices(animated.Joint(), 0).size(), 2u);
}

TEST(ModelMeshTest, TheDemoModelImportsAsTheGameSeesIt)
{
    const std::string path = std::string(QZ_BINARY_DIR) + "/games/demo/models/sailor.gltf";
    // The importer owns the scene it returns, so it must live until the last use of `scene`.
    Assimp::Importer importer;
    const aiScene* scene = ImportModelScene(importer, path);
    ASSERT_NE(scene, nullptr) << importer.GetErrorString();
    ASSERT_EQ(scene->mNumAnimations, 1u);
    EXPECT_GT(scene->mAnimations[0]->mDuration, 0.0);
    aiVector3D minimum;
    aiVector3D maximum;
    ComputeModelBounds(*scene, minimum, maximum);
    // The model stands on its origin and is 1.8 units tall.
    EXPECT_NEAR(minimum.y, 0.0f, 1e-5);
    EXPECT_NEAR(maximum.y, 1.8f, 1e-5);
    // Bones are summed over all meshes, as the model may be split into several; at least two must
    // survive the import for it to be animated by bones.
    unsigned bones = 0;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
        bones += scene->mMeshes[m]->mNumBones;
    EXPECT_GE(bones, 2u);
}

} // namespace
