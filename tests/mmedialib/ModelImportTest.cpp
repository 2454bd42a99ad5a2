// Which model files are read at all, what a refused one tells the author, and that a
// malformed small file is refused within a bounded amount of memory.

#include <gtest/gtest.h>

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>

#include "mmedialib/ModelMesh.h"
#include "platform/AllocationBudget.h"
#include "support/LeaksIgnored.h"
#include "support/TempFolder.h"

namespace {

// A plain triangle in the Object File Format, which no game is made with.
const char* const kTriangleOff = "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n";
// A DirectX mesh of 69 bytes that declares twenty million vertices and gives one.
const char* const kHugeDirectXMesh = "xof 0303txt 0032\nMesh m {\n 20000000;\n 0.0;0.0;0.0;,\n 1;\n 3;0,0,0;;\n}\n";
// The same triangle as a Wavefront file.
const char* const kTriangleObj = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";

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

TEST(ModelImportTest, OnlyTheFormatsGamesAreMadeWithAreAccepted)
{
    for (const char* accepted : {"x", "dae", "fbx", "obj", "3ds", "3DS", ".gltf", "glb", "md5mesh", "MS3D", ".B3d"})
        EXPECT_TRUE(IsModelFormatAccepted(accepted)) << accepted;
    for (const char* refused : {"off", ".off", "ply", "blend", "stl", "", ".", "xx", "gltf2"})
        EXPECT_FALSE(IsModelFormatAccepted(refused)) << refused;
    EXPECT_EQ(ModelFileExtension("/games/demo/models/sailor.gltf"), "gltf");
    EXPECT_EQ(ModelFileExtension("/games/demo.d/sailor"), "");
    EXPECT_EQ(ModelFileExtension("sailor.tar.GZ"), "GZ");
}

TEST(ModelImportTest, AFileOfAnotherFormatIsRefusedBeforeItIsRead)
{
    TTempFolder folder;
    const std::string off = Write(folder, "triangle.off", kTriangleOff);
    Assimp::Importer importer;
    std::string failure;
    EXPECT_EQ(ImportModelScene(importer, off, &failure), nullptr);
    EXPECT_NE(failure.find("\"off\""), std::string::npos) << failure;
    EXPECT_NE(failure.find(".gltf"), std::string::npos) << "the formats that are read are named: " << failure;
    // The importer never saw it: it has no error of its own.
    EXPECT_STREQ(importer.GetErrorString(), "");

    failure.clear();
    EXPECT_EQ(ImportModelSceneFromMemory(importer, kTriangleOff, std::string(kTriangleOff).size(), "off", &failure),
        nullptr);
    EXPECT_FALSE(failure.empty());

    // The same triangle in an accepted format is read.
    const std::string obj = Write(folder, "triangle.obj", kTriangleObj);
    const aiScene* scene = ImportModelScene(importer, obj, &failure);
    ASSERT_NE(scene, nullptr) << failure;
    EXPECT_EQ(scene->mNumMeshes, 1u);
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
    };
    TTempFolder folder;
    for (const auto& c : cases) {
        for (bool fromFile : {false, true}) {
            Assimp::Importer importer;
            std::string failure;
            const aiScene* scene = fromFile
                ? ImportModelScene(importer, Write(folder, std::string("model.") + c.hint, c.bytes), &failure)
                : ImportModelSceneFromMemory(importer, c.bytes.data(), c.bytes.size(), c.hint, &failure);
            const std::string label = std::string(c.label) + (fromFile ? ", from a file" : ", from memory");
            if (c.read) {
                ASSERT_NE(scene, nullptr) << label << ": " << failure;
                EXPECT_EQ(scene->mNumMeshes, 2u) << label;
            } else {
                EXPECT_EQ(scene, nullptr) << label;
                EXPECT_NE(failure.find("inverse bind matrices"), std::string::npos) << label << ": " << failure;
            }
        }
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
