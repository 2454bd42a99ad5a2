// Fuzzes model loading. The first byte of the input chooses what the rest is:
// - 0 (and every value not below): the binary buffer of a fixed glTF 2.0 document (one
//   skinned mesh of 8 vertices on 2 joints, inverse bind matrices, an animation moving,
//   turning and scaling a joint), which keeps the run on what the player does with the
//   data, past the importer's parser;
// - 1: a whole glTF document, so that its counts, accessors and links vary too;
// - 2: a model file as an outfit names it, its extension chosen by the second byte from
//   the formats Assimp reads (those games are made with and others), imported from its
//   path as the player imports a model. Whatever its format, a malformed model must be
//   refused within bounded memory and without reading on at the end of its file.
// Assimp imports with the player's settings; then every mesh is converted, the bounds
// taken, and the animation evaluated with the bone matrices of every node's meshes.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "mmedialib/ModelAnimator.h"
#include "mmedialib/ModelMesh.h"
#include "platform/Log.h"

// Assimp 5.2's glTF importer leaves parts of a scene behind when it gives up on a
// damaged file: library leaks, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

namespace {

constexpr size_t kBufferBytes = 792;

const char* const kDocument = R"({"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 1]}],
"nodes": [{"mesh": 0, "skin": 0}, {"name": "Hip", "children": [2]}, {"name": "Chest", "translation": [0, 1, 0]}],
"meshes": [{"primitives": [{"attributes": {"POSITION": 0, "NORMAL": 1, "TEXCOORD_0": 2, "JOINTS_0": 3,
  "WEIGHTS_0": 4}, "indices": 5, "material": 0}]}],
"materials": [{"name": "Cloth"}],
"skins": [{"joints": [1, 2], "inverseBindMatrices": 6}],
"animations": [{"samplers": [{"input": 7, "output": 8}, {"input": 7, "output": 9}, {"input": 7, "output": 10}],
  "channels": [{"sampler": 0, "target": {"node": 2, "path": "rotation"}},
    {"sampler": 1, "target": {"node": 2, "path": "translation"}},
    {"sampler": 2, "target": {"node": 1, "path": "scale"}}]}],
"accessors": [
  {"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3"},
  {"bufferView": 1, "componentType": 5126, "count": 8, "type": "VEC3"},
  {"bufferView": 2, "componentType": 5126, "count": 8, "type": "VEC2"},
  {"bufferView": 3, "componentType": 5121, "count": 8, "type": "VEC4"},
  {"bufferView": 4, "componentType": 5126, "count": 8, "type": "VEC4"},
  {"bufferView": 5, "componentType": 5123, "count": 36, "type": "SCALAR"},
  {"bufferView": 6, "componentType": 5126, "count": 2, "type": "MAT4"},
  {"bufferView": 7, "componentType": 5126, "count": 4, "type": "SCALAR"},
  {"bufferView": 8, "componentType": 5126, "count": 4, "type": "VEC4"},
  {"bufferView": 9, "componentType": 5126, "count": 4, "type": "VEC3"},
  {"bufferView": 10, "componentType": 5126, "count": 4, "type": "VEC3"}],
"bufferViews": [
  {"buffer": 0, "byteOffset": 0, "byteLength": 96}, {"buffer": 0, "byteOffset": 96, "byteLength": 96},
  {"buffer": 0, "byteOffset": 192, "byteLength": 64}, {"buffer": 0, "byteOffset": 256, "byteLength": 32},
  {"buffer": 0, "byteOffset": 288, "byteLength": 128}, {"buffer": 0, "byteOffset": 416, "byteLength": 72},
  {"buffer": 0, "byteOffset": 488, "byteLength": 128}, {"buffer": 0, "byteOffset": 616, "byteLength": 16},
  {"buffer": 0, "byteOffset": 632, "byteLength": 64}, {"buffer": 0, "byteOffset": 696, "byteLength": 48},
  {"buffer": 0, "byteOffset": 744, "byteLength": 48}],
"buffers": [{"byteLength": 792, "uri": "data:application/octet-stream;base64,)";

std::string Base64(const uint8_t* bytes, size_t size)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < size; i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < size ? uint32_t(bytes[i + 1]) << 8 : 0)
            | (i + 2 < size ? bytes[i + 2] : 0);
        text += kDigits[(n >> 18) & 63];
        text += kDigits[(n >> 12) & 63];
        text += i + 1 < size ? kDigits[(n >> 6) & 63] : '=';
        text += i + 2 < size ? kDigits[n & 63] : '=';
    }
    return text;
}

void VisitNodes(TModelAnimator& animator, const aiNode* node, int depth)
{
    if (node == nullptr || depth > 64)
        return;
    for (unsigned m = 0; m < node->mNumMeshes; ++m)
        animator.GetBoneMatrices(node, m);
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        VisitNodes(animator, node->mChildren[c], depth + 1);
}

// Extensions of the file mode.
const char* const kExtensions[] = {"off", "obj", "x", "dae", "fbx", "3ds", "gltf", "glb", "md5mesh", "ms3d", "ply",
    "stl", "b3d", "ase", "smd", "lwo", "blend", "ifc", "md2", "3mf"};

// The private folder of the file mode's model files. Its name is never destroyed: the
// removal at exit runs after the destructors of statics made later.
const std::string& ModelFolder()
{
    static const std::string* folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qz_fuzz_model_XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(ModelFolder(), ignored);
        });
        return new std::string(pattern);
    }();
    return *folder;
}

const aiScene* ImportFile(Assimp::Importer& importer, const uint8_t* data, size_t size)
{
    if (size == 0)
        return nullptr;
    const std::string path =
        ModelFolder() + "/model." + kExtensions[data[0] % (sizeof kExtensions / sizeof kExtensions[0])];
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    if (size > 1 && std::fwrite(data + 1, 1, size - 1, out) != size - 1)
        std::abort();
    std::fclose(out);
    return ImportModelScene(importer, path);
}

const aiScene* ImportFixedDocument(Assimp::Importer& importer, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> buffer(kBufferBytes, 0);
    std::copy_n(data, std::min(size, kBufferBytes), buffer.begin());
    const std::string document = kDocument + Base64(buffer.data(), buffer.size()) + "\"}]}";
    return ImportModelSceneFromMemory(importer, document.data(), document.size(), "gltf");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetLogToStderr(false);
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    Assimp::Importer importer;
    const aiScene* scene = nullptr;
    switch (data[0]) {
    case 1:
        scene = ImportModelSceneFromMemory(importer, data + 1, size - 1, "gltf");
        break;
    case 2:
        scene = ImportFile(importer, data + 1, size - 1);
        break;
    default:
        scene = ImportFixedDocument(importer, data + 1, size - 1);
        break;
    }
    if (scene == nullptr)
        return 0;
    aiVector3D minimum;
    aiVector3D maximum;
    ComputeModelBounds(*scene, minimum, maximum);
    for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
        std::unique_ptr<TModelMesh> mesh;
        if (scene->mMeshes[i] != nullptr)
            ConvertModelMesh(*scene->mMeshes[i], int(i), "fuzz", mesh);
    }
    if (scene->mNumAnimations > 0) {
        TModelAnimator animator(scene, 0);
        for (double ms : {0.0, 250.0, 1999.0, 100.0})
            animator.Evaluate(ms, 1000.0);
        VisitNodes(animator, scene->mRootNode, 0);
    }
    return 0;
}
