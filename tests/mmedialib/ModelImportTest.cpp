// Model files of every format the importer reads, what a refused one tells the author,
// and that a malformed small file is refused within a bounded amount of memory.

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "mmedialib/ModelMesh.h"
#include "platform/AllocationBudget.h"
#include "support/LeaksIgnored.h"
#include "support/NotRegularFile.h"
#include "support/TempFolder.h"

namespace {

// A DirectX mesh of 69 bytes that declares twenty million vertices and gives one.
const char* const kHugeDirectXMesh = "xof 0303txt 0032\nMesh m {\n 20000000;\n 0.0;0.0;0.0;,\n 1;\n 3;0,0,0;;\n}\n";
// An Object File Format header of 42 bytes that declares two hundred million vertices
// and gives three: read as it says, it asks for more than 2 GB.
const char* const kHugeOffMesh = "OFF\n200000000 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";

std::string Write(const TTempFolder& folder, const std::string& name, const std::string& text)
{
    const std::string path = folder.Path() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// How far the peak of resident memory rises while `work` runs, in KB: measured in a
// child process, whose peak starts where the test's memory is now.
long PeakRiseKB(const std::function<void()>& work)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        rusage before {};
        getrusage(RUSAGE_SELF, &before);
        work();
        rusage after {};
        getrusage(RUSAGE_SELF, &after);
        const long rise = after.ru_maxrss - before.ru_maxrss;
        (void)!write(pipeEnds[1], &rise, sizeof rise);
        _exit(0);
    }
    close(pipeEnds[1]);
    long rise = -1;
    if (child < 0 || read(pipeEnds[0], &rise, sizeof rise) != sizeof rise)
        rise = -1;
    close(pipeEnds[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return rise;
}

// Imports the bytes both ways the player can, and checks each: from a file of that name in
// the folder, and from memory with `hint` as the format's extension.
template <typename TCheck>
void ImportBothWays(const TTempFolder& folder, const std::string& name, const char* hint, const std::string& bytes,
    TCheck check)
{
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(name + (fromFile ? ", from a file" : ", from memory"));
        Assimp::Importer importer;
        std::string failure;
        const aiScene* scene = fromFile
            ? ImportModelScene(importer, Write(folder, name, bytes), &failure)
            : ImportModelSceneFromMemory(importer, bytes.data(), bytes.size(), hint, &failure);
        check(scene, failure);
    }
}

// One triangle in formats the importer reads, most of them not the formats games are
// made with: each is read, found by the name's extension in any case, or by the content
// without one.
TEST(ModelImportTest, ModelsOfEveryFormatTheImporterReadsAreLoaded)
{
    const std::string off = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
    const struct {
        const char* name;
        const char* hint; // how a caller from memory names the format
        std::string text;
    } cases[] = {
        {"triangle.off", "off", off},
        {"TRIANGLE.OFF", "OFF", off},
        {"triangle", "", off},
        {"triangle.ply", "ply",
            "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\n"
            "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n"},
        {"triangle.stl", "stl",
            "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\nendloop\n"
            "endfacet\nendsolid t\n"},
        {"triangle.obj", "obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n"},
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        ImportBothWays(folder, c.name, c.hint, c.text, [](const aiScene* scene, const std::string& failure) {
            ASSERT_NE(scene, nullptr) << failure;
            ASSERT_EQ(scene->mNumMeshes, 1u);
            EXPECT_EQ(scene->mMeshes[0]->mNumFaces, 1u);
            EXPECT_EQ(scene->mMeshes[0]->mNumVertices, 3u);
            aiVector3D minimum;
            aiVector3D maximum;
            ComputeModelBounds(*scene, minimum, maximum);
            EXPECT_EQ(minimum, aiVector3D(0.0f, 0.0f, 0.0f));
            EXPECT_EQ(maximum, aiVector3D(1.0f, 1.0f, 0.0f));
        });
    }
}

TEST(ModelImportTest, TheImportersReasonIsGivenForAFileItCannotRead)
{
    TTempFolder folder;
    const std::string broken = Write(folder, "broken.x", "this is not a DirectX file");
    Assimp::Importer importer;
    std::string failure;
    EXPECT_EQ(ImportModelScene(importer, broken, &failure), nullptr);
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(failure, importer.GetErrorString());
}

TEST(ModelImportTest, AMalformedSmallFileIsRefusedWithinBoundedMemory)
{
    TTempFolder folder;
    const std::string huge = Write(folder, "huge.x", kHugeDirectXMesh);
    std::string failure;
    const long rise = PeakRiseKB([&] {
        Assimp::Importer importer;
        ImportModelScene(importer, huge, &failure);
    });
    ASSERT_GE(rise, 0);
    // Far below what its counts ask (240 MB), and within 64 MB of the player's own.
    EXPECT_LT(rise, 64 * 1024);

    Assimp::Importer importer;
    {
        // Assimp's DirectX reader leaks its scene and the mesh it was reading (688 bytes)
        // whenever it gives up on a mesh, past the budget or not (a file declaring 20
        // vertices and giving one does the same).
        TLeaksIgnored readersOwnLeak;
        EXPECT_EQ(ImportModelScene(importer, huge, &failure), nullptr);
    }
    EXPECT_NE(failure.find("MB of memory"), std::string::npos) << failure;
}

// Whatever a file of counts that ask for gigabytes is called, it is refused without them:
// the reader its name chooses refuses it as not of its format, or the OFF reader, which
// knows it by its content, runs out of its memory budget.
TEST(ModelImportTest, AMemoryBombIsRefusedUnderEveryName)
{
    const struct {
        const char* name;
        bool readAsOff; // its name names OFF or no format, or the readers it names decline it
    } cases[] = {
        {"bomb.off", true}, {"bomb.OFF", true}, {"bomb", true}, {"bomb.txt", true}, {"bomb.gltf", true},
        {"bomb.ply", false}, {"bomb.stl", false}, {"bomb.obj", false}, {"bomb.x", false}, {"bomb.dae", false},
        {"bomb.fbx", false}, {"bomb.3ds", false}, {"bomb.lwo", false}, {"bomb.blend", false}, {"bomb.ac", false},
        {"bomb.cob", false}, {"bomb.irrmesh", false},
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Write(folder, c.name, kHugeOffMesh);
        const long rise = PeakRiseKB([&] {
            Assimp::Importer importer;
            ImportModelScene(importer, path);
        });
        ASSERT_GE(rise, 0);
        EXPECT_LT(rise, 64 * 1024);
        Assimp::Importer importer;
        std::string failure;
        EXPECT_EQ(ImportModelScene(importer, path, &failure), nullptr);
        ASSERT_FALSE(failure.empty());
        EXPECT_EQ(failure.find("MB of memory") != std::string::npos, c.readAsOff) << failure;
    }
}

// A PLY file cut off inside its header: the importer's PLY reader would read on at its end
// for ever, whatever the file is called and from a file or from memory. It is refused,
// with the reason.
TEST(ModelImportTest, AFileTheReaderReadsOnAtTheEndOfIsRefused)
{
    const std::string cut = "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n";
    const std::string binary = "ply\nformat binary_little_endian 1.0\nelement vertex 3\nproperty float x\n";
    const struct {
        const char* name;
        const char* hint;
        std::string text;
    } cases[] = {
        {"cut.ply", "ply", cut},
        {"cut", "", cut},
        {"cut.txt", "txt", cut},
        {"binary.ply", "ply", binary},
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        ImportBothWays(folder, c.name, c.hint, c.text, [](const aiScene* scene, const std::string& failure) {
            EXPECT_EQ(scene, nullptr);
            EXPECT_EQ(failure, "The model reader kept reading at the end of the file.");
        });
    }
    // The importer reads from the file system again afterwards.
    Assimp::Importer importer;
    const std::string off = Write(folder, "triangle.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n");
    EXPECT_EQ(ImportModelSceneFromMemory(importer, cut.data(), cut.size(), "ply"), nullptr);
    EXPECT_NE(ImportModelScene(importer, off), nullptr);
    EXPECT_TRUE(importer.IsDefaultIOHandler());
}

// A glTF skin may leave out its inverse bind matrices, but the importer Debian ships
// then reads them through a null accessor: such a model is refused with a reason, as a
// text or binary file, from a file or from memory, however its names are written.
TEST(ModelImportTest, AGltfSkinWithoutBindMatricesIsRefusedWithAReason)
{
    std::ifstream in(std::string(QZ_BINARY_DIR) + "/games/demo/models/sailor.gltf", std::ios::binary);
    const std::string sailor((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t member = sailor.find(", \"inverseBindMatrices\": ");
    ASSERT_NE(member, std::string::npos) << "the demo's sailor has a skin with its matrices";
    const size_t memberEnd = sailor.find('}', member);
    std::string bare = sailor;
    bare.erase(member, memberEnd - member);
    auto glb = [](std::string json) {
        json.append((4 - json.size() % 4) % 4, ' ');
        auto word = [](uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); };
        return "glTF" + word(2) + word(uint32_t(20 + json.size())) + word(uint32_t(json.size())) + "JSON" + json;
    };
    auto escaped = [](std::string text, const std::string& name, const std::string& written) {
        text.replace(text.find(name), name.size(), written);
        return text;
    };
    const struct {
        const char* label;
        std::string bytes;
        const char* hint;
        bool read;
    } cases[] = {
        {"the sailor", sailor, "gltf", true},
        {"the sailor, a name escaped", escaped(sailor, "\"inverseBindMatrices\"", "\"\\u0069nverseBindMatrices\""), "gltf",
            true},
        {"no matrices", bare, "gltf", false},
        {"no matrices, binary", glb(bare), "glb", false},
        {"no matrices, the skins' name escaped", escaped(bare, "\"skins\"", "\"sk\\u0069ns\""), "gltf", false},
        {"no matrices, after a byte-order mark", "\xEF\xBB\xBF" + bare, "gltf", false},
        // The importer knows a glTF document by its content, whatever its name says.
        {"no matrices, named as text", bare, "txt", false},
        {"no matrices, binary, named as text", glb(bare), "txt", false},
        {"no matrices, without an extension", bare, "", false},
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string name = std::string("model") + (*c.hint ? "." : "") + c.hint;
        ImportBothWays(folder, name, c.hint, c.bytes, [&](const aiScene* scene, const std::string& failure) {
            if (c.read) {
                ASSERT_NE(scene, nullptr) << failure;
                EXPECT_EQ(scene->mNumMeshes, 2u);
            } else {
                EXPECT_EQ(scene, nullptr);
                EXPECT_NE(failure.find("inverse bind matrices"), std::string::npos) << failure;
            }
        });
    }
    // A binary header claiming nearly 4 GB of JSON: what the file holds is read, no more.
    std::string claiming = glb(bare);
    const uint32_t claimed = 0xFFFFFFF0u;
    claiming.replace(12, 4, reinterpret_cast<const char*>(&claimed), 4);
    for (bool fromFile : {false, true}) {
        Assimp::Importer importer;
        std::string failure;
        TAllocationBudget counted(size_t(1) << 40);
        const aiScene* scene = fromFile
            ? ImportModelScene(importer, Write(folder, "claiming.glb", claiming), &failure)
            : ImportModelSceneFromMemory(importer, claiming.data(), claiming.size(), "glb", &failure);
        EXPECT_EQ(scene, nullptr) << fromFile;
        EXPECT_NE(failure.find("inverse bind matrices"), std::string::npos) << fromFile << ": " << failure;
        EXPECT_LT(counted.GetPeak(), int64_t(1) << 24) << fromFile;
    }
}

// A model file an outfit names that is a FIFO, a folder or a file the player may not
// read is refused at once, with the reason, before the importer looks at it.
class ModelImportNamedTest : public ::testing::TestWithParam<TNotRegularKind> {};

TEST_P(ModelImportNamedTest, ThatIsNoRegularFileIsRefusedWithTheReason)
{
    TTempFolder folder;
    for (const char* name : {"sailor.gltf", "sailor.x", "sailor.obj"}) {
        const std::string path = folder / name;
        TNotRegularFile named(GetParam(), path);
        if (!named.SkipReason().empty())
            GTEST_SKIP() << named.SkipReason();
        Assimp::Importer importer;
        std::string failure;
        EXPECT_EQ(ImportModelScene(importer, path, &failure), nullptr) << name;
        std::string reason = NotRegularReason(GetParam());
        reason.replace(0, 3, "The file '" + path + "' ");
        EXPECT_EQ(failure, reason) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ModelImportNamedTest, QZ_NOT_REGULAR_KINDS);

// The files a model names are opened the same way: a glTF buffer that is a FIFO fails
// the import with the reason instead of blocking it.
TEST(ModelImportTest, AFileTheModelNamesThatIsAFifoFailsTheImportWithTheReason)
{
    const std::string triangle = R"({"asset": {"version": "2.0"},
        "buffers": [{"uri": "triangle.bin", "byteLength": 36}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}}]}],
        "nodes": [{"mesh": 0}], "scenes": [{"nodes": [0]}], "scene": 0})";
    const float corners[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    TTempFolder folder;
    const std::string model = Write(folder, "triangle.gltf", triangle);
    Write(folder, "triangle.bin", std::string(reinterpret_cast<const char*>(corners), sizeof corners));
    std::string failure;
    {
        Assimp::Importer importer;
        const aiScene* scene = ImportModelScene(importer, model, &failure);
        ASSERT_NE(scene, nullptr) << "the buffer as a file is read: " << failure;
        EXPECT_EQ(scene->mNumMeshes, 1u);
    }
    std::filesystem::remove(folder / "triangle.bin");
    TNotRegularFile fifo(eNamedFifo, folder / "triangle.bin");
    ASSERT_EQ(fifo.SkipReason(), "");
    Assimp::Importer importer;
    EXPECT_EQ(ImportModelScene(importer, model, &failure), nullptr);
    EXPECT_NE(failure.find("The file '" + folder / "triangle.bin" + "' is not a regular file (it is a FIFO)."),
        std::string::npos) << failure;
}

TEST(AllocationBudgetTest, AllocationsPastTheBudgetFailOnlyOnItsThreadAndWhileItLasts)
{
    std::vector<char> before(1 << 20);
    {
        TAllocationBudget budget(4 << 20);
        std::vector<char> small(1 << 20);
        EXPECT_THROW(std::vector<char>(8 << 20), std::bad_alloc);
        EXPECT_TRUE(budget.WasExceeded());
        // Memory given back makes room again.
        before = std::vector<char>();
        std::vector<char> again(3 << 20);
        EXPECT_GE(budget.GetPeak(), int64_t(1) << 20);
    }
    EXPECT_EQ(TAllocationBudget::Current(), nullptr);
    std::vector<char> after(8 << 20);
    EXPECT_EQ(after.size(), size_t(8) << 20);
}

} // namespace
