// Fuzzes model loading as a game's model file reaches it: a glTF file imported with the
// player's importer settings, every mesh converted, the bounds taken, and the first
// animation evaluated at a few times with the bone matrices of every node's meshes.
#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "mmedialib/ModelAnimator.h"
#include "mmedialib/ModelMesh.h"
#include "platform/Log.h"

// Assimp 5.2's glTF importer leaves parts of a scene behind when it gives up on a
// damaged file: library leaks, not ours.
extern "C" const char* __lsan_default_suppressions() { return "leak:libassimp.so\n"; }

namespace {

void VisitNodes(TModelAnimator& animator, const aiNode* node, int depth)
{
    if (node == nullptr || depth > 64)
        return;
    for (unsigned m = 0; m < node->mNumMeshes; ++m)
        animator.GetBoneMatrices(node, m);
    for (unsigned c = 0; c < node->mNumChildren; ++c)
        VisitNodes(animator, node->mChildren[c], depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        SetLogToStderr(false);
        return true;
    }();
    (void)quiet;
    // Only JSON text reaches the glTF importer; the other importers are Assimp's matter.
    if (size < 2 || data[0] != '{')
        return 0;
    Assimp::Importer importer;
    const aiScene* scene = ImportModelSceneFromMemory(importer, data, size, "gltf");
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
