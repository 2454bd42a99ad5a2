#include "mmedialib/ModelMesh.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <algorithm>
#include <cmath>

#include "mmedialib/ModelShaders.h"
#include "platform/Log.h"

namespace {

constexpr unsigned kMaxInfluences = 4;

constexpr unsigned kPostProcessing = aiProcess_CalcTangentSpace | aiProcess_JoinIdenticalVertices
    | aiProcess_Triangulate | aiProcess_GenSmoothNormals | aiProcess_SplitLargeMeshes
    | aiProcess_LimitBoneWeights | aiProcess_ValidateDataStructure | aiProcess_ImproveCacheLocality
    | aiProcess_RemoveRedundantMaterials | aiProcess_SortByPType | aiProcess_FindDegenerates
    | aiProcess_FindInvalidData | aiProcess_GenUVCoords | aiProcess_TransformUVCoords
    | aiProcess_FindInstances | aiProcess_OptimizeMeshes;
static_assert(kPostProcessing == 0x3F9ECB);

void SetImportProperties(Assimp::Importer& importer)
{
    importer.SetPropertyInteger("IMPORT_TER_MAKE_UVS", 1);
    importer.SetPropertyFloat("PP_GSN_MAX_SMOOTHING_ANGLE", 80.0f);
    importer.SetPropertyInteger("PP_SBP_REMOVE", aiPrimitiveType_POINT | aiPrimitiveType_LINE);
    importer.SetPropertyInteger("GLOB_MEASURE_TIME", 1);
}

void WidenBounds(const aiScene& scene, const aiNode& node, aiVector3D& minimum, aiVector3D& maximum, int depth)
{
    // Node trees come from files: a cycle or an absurd depth must not overflow the stack.
    if (depth > 1000)
        return;
    for (unsigned m = 0; m < node.mNumMeshes; ++m) {
        if (node.mMeshes[m] >= scene.mNumMeshes)
            continue;
        const aiMesh* mesh = scene.mMeshes[node.mMeshes[m]];
        if (mesh == nullptr || mesh->mVertices == nullptr)
            continue;
        for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
            const aiVector3D& p = mesh->mVertices[v];
            minimum.x = std::min(minimum.x, p.x);
            minimum.y = std::min(minimum.y, p.y);
            minimum.z = std::min(minimum.z, p.z);
            maximum.x = std::max(maximum.x, p.x);
            maximum.y = std::max(maximum.y, p.y);
            maximum.z = std::max(maximum.z, p.z);
        }
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c) {
        if (node.mChildren[c] != nullptr)
            WidenBounds(scene, *node.mChildren[c], minimum, maximum, depth + 1);
    }
}

} // namespace

TMeshConversion ConvertModelMesh(const aiMesh& mesh, int index, const std::string& path,
    std::unique_ptr<TModelMesh>& converted)
{
    converted.reset();
    if (mesh.mNumFaces == 0 || mesh.mNumVertices == 0)
        return eMeshSkipped;
    if (mesh.mVertices == nullptr) {
        LogWarning("Mesh %i of model \"%s\" has no vertices and is not loaded.", index, path.c_str());
        return eMeshSkipped;
    }
    if (mesh.mNormals == nullptr) {
        LogWarning("Mesh %i of model \"%s\" has no normals and is not loaded.", index, path.c_str());
        return eMeshSkipped;
    }
    if (mesh.mFaces == nullptr) {
        LogWarning("Mesh %i of model \"%s\" has no polygon faces and is not loaded.", index, path.c_str());
        return eMeshSkipped;
    }
    const unsigned n = mesh.mNumVertices;
    // A face must name three corners that exist, or drawing reads past the arrays.
    for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
        const aiFace& face = mesh.mFaces[f];
        bool valid = face.mNumIndices >= 3 && face.mIndices != nullptr;
        for (unsigned c = 0; valid && c < 3; ++c)
            valid = face.mIndices[c] < n;
        if (!valid) {
            LogWarning("Mesh %i of model \"%s\" has invalid faces and is not loaded.", index, path.c_str());
            return eMeshSkipped;
        }
    }

    auto out = std::make_unique<TModelMesh>();
    out->materialIndex = mesh.mMaterialIndex;
    out->faceCount = mesh.mNumFaces;
    out->vertexCount = n;
    out->boneCount = mesh.mNumBones;
    out->positions.resize(size_t(n) * 4);
    out->normals.resize(size_t(n) * 3);
    out->colours.resize(size_t(n) * 4);
    out->texCoords.assign(size_t(n) * 2, 0.0f);
    const aiColor4D* colours = mesh.mColors[0];
    const aiVector3D* uvs = mesh.mTextureCoords[0];
    for (unsigned v = 0; v < n; ++v) {
        const aiVector3D& p = mesh.mVertices[v];
        const aiVector3D& normal = mesh.mNormals[v];
        float* position = &out->positions[size_t(v) * 4];
        position[0] = p.x;
        position[1] = p.y;
        position[2] = p.z;
        position[3] = 1.0f;
        float* normalOut = &out->normals[size_t(v) * 3];
        normalOut[0] = normal.x;
        normalOut[1] = normal.y;
        normalOut[2] = normal.z;
        float* colour = &out->colours[size_t(v) * 4];
        if (colours != nullptr) {
            colour[0] = colours[v].r;
            colour[1] = colours[v].g;
            colour[2] = colours[v].b;
            colour[3] = colours[v].a;
        } else {
            colour[0] = colour[1] = colour[2] = 0.5f;
            colour[3] = 1.0f;
        }
        if (uvs != nullptr && !(uvs[v].x == 0.0f && uvs[v].y == 0.0f && uvs[v].z == 0.0f)) {
            out->texCoords[size_t(v) * 2] = uvs[v].x;
            out->texCoords[size_t(v) * 2 + 1] = 1.0f - uvs[v].y;
        }
    }
    out->indices.resize(size_t(mesh.mNumFaces) * 3);
    for (unsigned f = 0; f < mesh.mNumFaces; ++f)
        std::copy_n(mesh.mFaces[f].mIndices, 3, &out->indices[size_t(f) * 3]);

    out->boneWeights.assign(size_t(n) * kMaxInfluences, 0.0f);
    out->boneIndices.assign(size_t(n) * kMaxInfluences, 0);
    if (mesh.mNumBones > 0 && mesh.mBones != nullptr) {
        std::vector<unsigned> counts(n, 0);
        for (unsigned b = 0; b < mesh.mNumBones; ++b) {
            const aiBone* bone = mesh.mBones[b];
            if (bone == nullptr)
                continue;
            // The shader holds 60 bone matrices; a higher index would read past them.
            const int32_t slot = int32_t(std::min<unsigned>(b, kModelBoneMatrices - 1));
            for (unsigned w = 0; w < bone->mNumWeights; ++w) {
                const aiVertexWeight& weight = bone->mWeights[w];
                if (weight.mVertexId >= n || counts[weight.mVertexId] >= kMaxInfluences) {
                    LogWarning("Model \"%s\" has invalid bone weights and is not loaded.", path.c_str());
                    return eMeshBadWeights;
                }
                const size_t at = size_t(weight.mVertexId) * kMaxInfluences + counts[weight.mVertexId]++;
                out->boneIndices[at] = slot;
                out->boneWeights[at] = std::isfinite(weight.mWeight) ? weight.mWeight : 0.0f;
            }
        }
    }
    converted = std::move(out);
    return eMeshConverted;
}

const aiScene* ImportModelScene(Assimp::Importer& importer, const std::string& path)
{
    SetImportProperties(importer);
    return importer.ReadFile(path, kPostProcessing);
}

const aiScene* ImportModelSceneFromMemory(Assimp::Importer& importer, const void* data, size_t size,
    const char* hint)
{
    SetImportProperties(importer);
    return importer.ReadFileFromMemory(data, size, kPostProcessing, hint);
}

void ComputeModelBounds(const aiScene& scene, aiVector3D& minimum, aiVector3D& maximum)
{
    minimum = aiVector3D(1e10f, 1e10f, 1e10f);
    maximum = aiVector3D(-1e10f, -1e10f, -1e10f);
    if (scene.mRootNode != nullptr)
        WidenBounds(scene, *scene.mRootNode, minimum, maximum, 0);
}
