#pragma once
// A model mesh as flat arrays handed to GL at every draw, converted once from the
// imported scene, and the import itself with the player's settings.

#include <assimp/vector3.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Assimp {
class Importer;
}
struct aiMesh;
struct aiScene;

struct TModelMesh {
    std::vector<float> positions;   // x, y, z, 1
    std::vector<float> normals;     // x, y, z
    std::vector<float> colours;     // r, g, b, a
    std::vector<float> texCoords;   // u, 1 - v
    std::vector<float> boneWeights; // 4 a vertex
    std::vector<int32_t> boneIndices; // 4 a vertex
    std::vector<uint32_t> indices;  // 3 a face
    unsigned materialIndex = 0;
    unsigned faceCount = 0;
    unsigned vertexCount = 0;
    unsigned boneCount = 0;
};

enum TMeshConversion : int {
    eMeshConverted,
    eMeshSkipped,    // the mesh stays out, the model is still used
    eMeshBadWeights, // the whole model is refused
};

// Converts scene mesh `index` of the model at `path`; warnings name both.
TMeshConversion ConvertModelMesh(const aiMesh& mesh, int index, const std::string& path,
    std::unique_ptr<TModelMesh>& converted);

// Imports a model file of any format the importer reads (or the same from memory,
// `hint` being its extension) with the player's importer settings and post-processing;
// null when it fails, with the reason in `failure`: the importer's own message, a glTF
// skin the importer cannot take, or a file that needs more memory to read than its size
// allows.
const aiScene* ImportModelScene(Assimp::Importer& importer, const std::string& path,
    std::string* failure = nullptr);
const aiScene* ImportModelSceneFromMemory(Assimp::Importer& importer, const void* data, size_t size,
    const char* hint, std::string* failure = nullptr);

// The box around every vertex of every mesh a node of the scene uses (untransformed);
// (1e10, ...) and (-1e10, ...) when there is none.
void ComputeModelBounds(const aiScene& scene, aiVector3D& minimum, aiVector3D& maximum);
