#include "mmedialib/ModelMesh.h"

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>
#include <assimp/Importer.hpp>
#include <assimp/MemoryIOWrapper.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "mmedialib/ModelFileSystem.h"
#include "mmedialib/ModelShaders.h"
#include "platform/AllocationBudget.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"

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

namespace {

// What the importer may hold while it reads. Some of its readers allocate whatever
// counts a file declares: a malformed file under 1 MB gets no more than 56 MiB,
// whatever its counts say, and honest models fit (larger files get more).
constexpr size_t kImportBudgetBase = size_t(56) << 20;
constexpr size_t kImportBudgetFreeBytes = size_t(1) << 20;
constexpr size_t kImportBudgetPerByte = 32;

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

// The file and the files beside it of the same name (a glTF file's buffer, an MD5
// mesh's animations, an OBJ file's materials) are what the importer reads.
size_t ModelFilesSize(const std::string& path)
{
    std::error_code error;
    const std::filesystem::path file(path);
    size_t total = 0;
    const auto size = std::filesystem::file_size(file, error);
    if (!error)
        total += size_t(size);
    const std::string stem = Lowered(file.stem().string());
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::filesystem::directory_iterator entries(folder, error);
    for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
        const std::filesystem::path& other = entries->path();
        if (other.filename() == file.filename() || Lowered(other.stem().string()) != stem)
            continue;
        const auto otherSize = std::filesystem::file_size(other, error);
        if (!error)
            total += size_t(otherSize);
        error.clear();
    }
    return total;
}

size_t ImportBudget(size_t inputBytes)
{
    const size_t beyond = inputBytes > kImportBudgetFreeBytes ? inputBytes - kImportBudgetFreeBytes : 0;
    const size_t perByte = beyond > (SIZE_MAX - kImportBudgetBase) / kImportBudgetPerByte
        ? SIZE_MAX - kImportBudgetBase
        : beyond * kImportBudgetPerByte;
    return kImportBudgetBase + perByte;
}

// A small reading of a glTF document's JSON: only as much as finding its skins needs.
class TJsonScan {
public:
    explicit TJsonScan(std::string_view text) : m_At(text.data()), m_End(text.data() + text.size())
    {
        if (text.substr(0, 3) == "\xEF\xBB\xBF")
            m_At += 3;
    }

    // Whether the document holds a skin without "inverseBindMatrices": Assimp 5.2 then
    // reads the matrices through a null accessor (the member is optional in glTF). A
    // broken document is the importer's to refuse; the skins read before the break count.
    bool HasSkinWithoutBindMatrices()
    {
        bool found = false;
        ForEachMember([&](const std::string& key) {
            if (key != "skins" || Peek() != '[')
                return SkipValue();
            return ForEachElement([&] {
                if (Peek() != '{')
                    return SkipValue();
                bool matrices = false;
                const bool read = ForEachMember([&](const std::string& member) {
                    matrices = matrices || member == "inverseBindMatrices";
                    return SkipValue();
                });
                found = found || (read && !matrices);
                return read;
            });
        });
        return found;
    }

private:
    char Peek()
    {
        while (m_At < m_End && (*m_At == ' ' || *m_At == '\t' || *m_At == '\n' || *m_At == '\r'))
            ++m_At;
        return m_At < m_End ? *m_At : '\0';
    }

    bool Take(char c)
    {
        if (Peek() != c)
            return false;
        ++m_At;
        return true;
    }

    // A string's text, escapes decoded (those beyond ASCII as a byte no name holds).
    bool ReadString(std::string* out)
    {
        if (!Take('"'))
            return false;
        while (m_At < m_End && *m_At != '"') {
            char c = *m_At++;
            if (c == '\\') {
                if (m_At >= m_End)
                    return false;
                c = *m_At++;
                if (c == 'u') {
                    unsigned code = 0;
                    for (int i = 0; i < 4; ++i, ++m_At) {
                        if (m_At >= m_End || !std::isxdigit(static_cast<unsigned char>(*m_At)))
                            return false;
                        const unsigned char digit = static_cast<unsigned char>(*m_At);
                        code = code * 16 + unsigned(std::isdigit(digit) ? digit - '0' : (digit | 0x20) - 'a' + 10);
                    }
                    c = code < 0x80 ? char(code) : '\x80';
                }
            }
            if (out)
                *out += c;
        }
        return Take('"');
    }

    // Passes over a value, nested ones counted rather than recursed into.
    bool SkipValue()
    {
        const char first = Peek();
        if (first == '"')
            return ReadString(nullptr);
        if (first != '{' && first != '[') {
            const char* start = m_At;
            while (m_At < m_End && !std::strchr(",}] \t\n\r", *m_At))
                ++m_At;
            return m_At > start;
        }
        size_t depth = 0;
        do {
            const char c = Peek();
            if (c == '"') {
                if (!ReadString(nullptr))
                    return false;
                continue;
            }
            if (c == '\0')
                return false;
            if (c == '{' || c == '[')
                ++depth;
            else if (c == '}' || c == ']')
                --depth;
            ++m_At;
        } while (depth > 0);
        return true;
    }

    // The items of an object or an array, between `open` and `close`.
    template <typename TItem>
    bool ForEachItem(char open, char close, TItem item)
    {
        if (!Take(open))
            return false;
        if (Take(close))
            return true;
        do {
            if (!item())
                return false;
        } while (Take(','));
        return Take(close);
    }

    template <typename TMember>
    bool ForEachMember(TMember member)
    {
        return ForEachItem('{', '}', [&] {
            std::string key;
            return ReadString(&key) && Take(':') && member(key);
        });
    }

    template <typename TElement>
    bool ForEachElement(TElement element)
    {
        return ForEachItem('[', ']', element);
    }

    const char* m_At;
    const char* m_End;
};

// A binary glTF document's header: 20 bytes, then its JSON chunk.
constexpr size_t kGlbHeaderSize = 20;

// The length its header gives a binary glTF document's JSON chunk; npos for a text one.
size_t GlbJsonLength(std::string_view start)
{
    if (start.size() < kGlbHeaderSize || start.compare(0, 4, "glTF") != 0)
        return std::string_view::npos;
    uint32_t length = 0;
    std::memcpy(&length, start.data() + 12, 4);
    return length;
}

// The JSON of a glTF document: the whole text, or a binary document's first chunk.
std::string_view GltfJson(std::string_view bytes)
{
    const size_t length = GlbJsonLength(bytes);
    if (length == std::string_view::npos)
        return bytes;
    return bytes.substr(kGlbHeaderSize, std::min(length, bytes.size() - kGlbHeaderSize));
}

// Whether text may begin a JSON object (after a byte-order mark and white space); true
// while it holds nothing else.
bool MayStartJsonObject(std::string_view text)
{
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    const size_t first = text.find_first_not_of(" \t\n\r");
    return first == std::string_view::npos || text[first] == '{';
}

// Up to `size` bytes from byte `at` of an open file; fewer at its end.
std::string ReadAt(int fd, int64_t at, size_t size)
{
    std::string bytes(size, '\0');
    bytes.resize(size_t(std::max<int64_t>(ReadFullyAt(fd, bytes.data(), size, at), 0)));
    return bytes;
}

// The same from an open file of `size` bytes, without reading a binary file's buffers,
// which the importer reads next, nor a file of another format beyond its first bytes.
// The importer finds a glTF document by its content under any name, so the name does
// not decide.
bool ReadGltfJson(int fd, int64_t size, std::string& json)
{
    const std::string header = ReadAt(fd, 0, kGlbHeaderSize);
    const size_t length = GlbJsonLength(header);
    if (length == std::string_view::npos) {
        if (!MayStartJsonObject(header))
            return false;
        // A text document (or one too short for a binary header) is all JSON.
        json = ReadAt(fd, 0, size_t(size));
        return true;
    }
    json = ReadAt(fd, int64_t(kGlbHeaderSize), std::min<size_t>(length, size_t(size) - kGlbHeaderSize));
    return true;
}

// Refuses, from its JSON, a glTF document the importer would crash on.
bool RefusedGltfJson(std::string_view json, std::string* failure)
{
    if (!TJsonScan(json).HasSkinWithoutBindMatrices())
        return false;
    if (failure)
        *failure = "A skin of the model has no inverse bind matrices, which the model reader cannot take.";
    return true;
}

// Runs the read under the memory budget, its files opened through `files` and read
// within their bound; a scene read past the budget is not kept.
template <typename TRead>
const aiScene* ReadWithinBounds(Assimp::Importer& importer, Assimp::IOSystem& files, size_t inputBytes,
    std::string* failure, TRead&& read)
{
    SetImportProperties(importer);
    TBoundedReadSystem bounded(files);
    importer.SetIOHandler(&bounded);
    const aiScene* scene = nullptr;
    bool exceeded = false;
    size_t limit = 0;
    {
        TAllocationBudget budget(ImportBudget(inputBytes));
        limit = budget.GetLimit();
        try {
            scene = read();
        } catch (const std::exception&) {
            scene = nullptr;
        }
        exceeded = budget.WasExceeded();
    }
    // The importer gives the file system back and takes its own again.
    importer.SetIOHandler(nullptr);
    if (exceeded && scene) {
        importer.FreeScene();
        scene = nullptr;
    }
    if (!scene && failure) {
        if (exceeded)
            *failure = "Reading it needs more than " + std::to_string(limit >> 20) + " MB of memory.";
        else
            *failure = importer.GetErrorString();
    }
    return scene;
}

} // namespace

const aiScene* ImportModelScene(Assimp::Importer& importer, const std::string& path, std::string* failure)
{
    // A game names the file: a folder, a FIFO or a device in its place is refused with
    // the reason before the importer sees it.
    TRegularFile file = OpenRegularFile(path);
    if (file.fd < 0) {
        if (failure)
            *failure = "The file '" + path + "' " + file.failure + ".";
        return nullptr;
    }
    std::string json;
    const bool refused = ReadGltfJson(file.fd, file.size, json) && RefusedGltfJson(json, failure);
    ::close(file.fd);
    if (refused)
        return nullptr;
    // The files the importer opens (the model, and those it names) are looked at the same
    // way.
    TModelFileSystem files;
    const aiScene* scene = ReadWithinBounds(importer, files, ModelFilesSize(path), failure,
        [&] { return importer.ReadFile(path, kPostProcessing); });
    if (!scene && failure && !files.GetRefusal().empty())
        *failure += (failure->empty() ? "" : " ") + files.GetRefusal();
    return scene;
}

const aiScene* ImportModelSceneFromMemory(Assimp::Importer& importer, const void* data, size_t size,
    const char* hint, std::string* failure)
{
    if (RefusedGltfJson(GltfJson(std::string_view(static_cast<const char*>(data), size)), failure))
        return nullptr;
    const std::string extension = hint ? hint : "";
    if (data == nullptr || size == 0 || extension.size() > Assimp::Importer::MaxLenHint) {
        // Refused before anything is read, with the importer's reason.
        const aiScene* scene = importer.ReadFileFromMemory(data, size, kPostProcessing, extension.c_str());
        if (!scene && failure)
            *failure = importer.GetErrorString();
        return scene;
    }
    // As the importer reads from memory itself, but within the bounds: the buffer under a
    // name of its own, other files (a glTF document's buffers) from the file system.
    TModelFileSystem others;
    Assimp::MemoryIOSystem files(static_cast<const uint8_t*>(data), size, &others);
    const std::string name = std::string(AI_MEMORYIO_MAGIC_FILENAME) + "." + extension;
    return ReadWithinBounds(importer, files, size, failure, [&] { return importer.ReadFile(name, kPostProcessing); });
}

void ComputeModelBounds(const aiScene& scene, aiVector3D& minimum, aiVector3D& maximum)
{
    minimum = aiVector3D(1e10f, 1e10f, 1e10f);
    maximum = aiVector3D(-1e10f, -1e10f, -1e10f);
    if (scene.mRootNode != nullptr)
        WidenBounds(scene, *scene.mRootNode, minimum, maximum, 0);
}
