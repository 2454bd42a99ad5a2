#include "mmedialib/ModelMesh.h"

#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <system_error>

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

// The formats games are made with. Every other one is refused before the importer opens
// the file: some of its readers allocate whatever counts a file declares.
constexpr const char* kModelExtensions[] = {"x", "dae", "fbx", "obj", "3ds", "gltf", "glb", "md5mesh", "ms3d",
    "b3d", "md2", "md3", "smd", "ase"};

// What the importer may hold while it reads: enough for honest models (larger files
// get more), and for a malformed file under 1 MB no more than 56 MiB, whatever its
// counts say.
constexpr size_t kImportBudgetBase = size_t(56) << 20;
constexpr size_t kImportBudgetFreeBytes = size_t(1) << 20;
constexpr size_t kImportBudgetPerByte = 32;

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

std::string AcceptedList()
{
    std::string list;
    for (const char* extension : kModelExtensions)
        list += std::string(list.empty() ? "." : ", .") + extension;
    return list;
}

bool Refused(const std::string& extension, std::string* failure)
{
    if (IsModelFormatAccepted(extension))
        return false;
    if (failure)
        *failure = "Files of type \"" + extension + "\" are not read as models; the model formats are " +
            AcceptedList() + ".";
    return true;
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

// Up to `size` bytes from byte `at` of an open file; fewer at its end.
std::string ReadAt(int fd, int64_t at, size_t size)
{
    std::string bytes(size, '\0');
    size_t got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size - got, off_t(at) + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    bytes.resize(got);
    return bytes;
}

// The same from an open file of `size` bytes, without reading a binary file's buffers,
// which the importer reads next.
std::string ReadGltfJson(int fd, int64_t size)
{
    const std::string header = ReadAt(fd, 0, kGlbHeaderSize);
    const size_t length = GlbJsonLength(header);
    // A text document (or one too short for a binary header) is all JSON.
    if (length == std::string_view::npos)
        return ReadAt(fd, 0, size_t(size));
    return ReadAt(fd, int64_t(kGlbHeaderSize), std::min<size_t>(length, size_t(size) - kGlbHeaderSize));
}

bool IsGltf(const std::string& extension)
{
    const std::string lowered = Lowered(extension);
    return lowered == "gltf" || lowered == "glb";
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

// Runs the read under the memory budget; a scene read past it is not kept.
template <typename TRead>
const aiScene* ReadWithinBudget(Assimp::Importer& importer, size_t inputBytes, std::string* failure, TRead&& read)
{
    SetImportProperties(importer);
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

bool IsModelFormatAccepted(const std::string& extension)
{
    std::string wanted = Lowered(extension);
    if (!wanted.empty() && wanted.front() == '.')
        wanted.erase(0, 1);
    return std::any_of(std::begin(kModelExtensions), std::end(kModelExtensions),
        [&](const char* accepted) { return wanted == accepted; });
}

std::string ModelFileExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    return path.substr(dot + 1);
}

const aiScene* ImportModelScene(Assimp::Importer& importer, const std::string& path, std::string* failure)
{
    const std::string extension = ModelFileExtension(path);
    if (Refused(extension, failure))
        return nullptr;
    // A game names the file: a folder, a FIFO or a device in its place is refused with
    // the reason before the importer sees it.
    TRegularFile file = OpenRegularFile(path);
    if (file.fd < 0) {
        if (failure)
            *failure = "The file '" + path + "' " + file.failure + ".";
        return nullptr;
    }
    const bool refused = IsGltf(extension) && RefusedGltfJson(ReadGltfJson(file.fd, file.size), failure);
    ::close(file.fd);
    if (refused)
        return nullptr;
    // The importer owns its file system; the files it opens are looked at the same way.
    auto* files = new TModelFileSystem;
    importer.SetIOHandler(files);
    const aiScene* scene = ReadWithinBudget(importer, ModelFilesSize(path), failure,
        [&] { return importer.ReadFile(path, kPostProcessing); });
    if (!scene && failure && !files->GetRefusal().empty())
        *failure += (failure->empty() ? "" : " ") + files->GetRefusal();
    return scene;
}

const aiScene* ImportModelSceneFromMemory(Assimp::Importer& importer, const void* data, size_t size,
    const char* hint, std::string* failure)
{
    const std::string extension = hint ? hint : "";
    if (Refused(extension, failure) ||
        (IsGltf(extension) && RefusedGltfJson(GltfJson(std::string_view(static_cast<const char*>(data), size)), failure)))
        return nullptr;
    return ReadWithinBudget(importer, size, failure,
        [&] { return importer.ReadFileFromMemory(data, size, kPostProcessing, hint); });
}

void ComputeModelBounds(const aiScene& scene, aiVector3D& minimum, aiVector3D& maximum)
{
    minimum = aiVector3D(1e10f, 1e10f, 1e10f);
    maximum = aiVector3D(-1e10f, -1e10f, -1e10f);
    if (scene.mRootNode != nullptr)
        WidenBounds(scene, *scene.mRootNode, minimum, maximum, 0);
}
