/*
 * Builds a small skinned figure of two boxes as glTF text, writes it to disk and reads it back
 * through the model importer, so a file that does not convert makes the writing fail. The geometry
 * of each box is packed into one byte buffer, accessors describe its slices, and the JSON text
 * refers to both by index, with the bytes embedded as Base64. The texture and the character's
 * outfit are made separately and meet the model only through the shared constants
 * kDemoModelTexture and kDemoModelPath, so these names have to stay in step.
 */
#include "DemoModel.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

#include "DemoPictures.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "mmedialib/ModelMesh.h"
#include "platform/Log.h"

namespace {

// The binary buffer of the file, one view per array, each 4-byte aligned.
class TGltfBuffer {
public:
    // Both in bytes, the offset counted from the start of the whole buffer.
    struct View {
        size_t offset;
        size_t length;
    };
    // Appends the raw bytes of the values and returns the index of their view, which an accessor
    // stores as its bufferView. The element type is lost here, so the caller has to state the
    // matching component type itself.
    template <typename T>
    size_t Add(const std::vector<T>& values)
    {
        // Padding comes before the view is taken, so the offset is aligned and the length covers
        // the values alone: after 6 bytes, two zeros are added and the next view starts at 8.
        while (m_Bytes.size() % 4 != 0)
            m_Bytes.push_back(0);
        View view {m_Bytes.size(), values.size() * sizeof(T)};
        const auto* bytes = reinterpret_cast<const uint8_t*>(values.data());
        m_Bytes.insert(m_Bytes.end(), bytes, bytes + view.length);
        m_Views.push_back(view);
        return m_Views.size() - 1;
    }
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
    const std::vector<View>& Views() const { return m_Views; }

private:
    std::vector<uint8_t> m_Bytes;
    std::vector<View> m_Views;
};

// One typed reading of a buffer view. The count is in whole elements, not numbers: 72 floats of
// VEC3 count as 24. The extra text is pasted right after the type, so it has to begin with its own
// comma or be empty.
struct TAccessor {
    size_t view;
    int componentType;
    size_t count;
    const char* type;
    std::string extra; // min and max
};

// Two opposite corners, the first with the smaller value on each axis; swapped values would turn
// the triangles inside out. The joint is a position in the skin's joint list, not a node number:
// joint 1 is node 2, the chest.
struct TBox {
    float x0, y0, z0, x1, y1, z1;
    int joint;
};

// The 24 corners (4 a side, each side with its own normal), the whole texture on every side.
struct TBoxArrays {
    std::vector<float> positions, normals, uvs, weights;
    std::vector<uint8_t> joints;
    std::vector<uint16_t> indices;
};

// Corners are not shared between sides, because each side needs its own normal and texture
// coordinates. That gives 6 * 4 = 24 corners and 6 * 6 = 36 indices.
TBoxArrays MakeBox(const TBox& box)
{
    struct Side {
        float n[3];
        float corners[4][3];
    };
    const float a = box.x0, b = box.x1, c = box.y0, d = box.y1, e = box.z0, f = box.z1;
    // Counter-clockwise seen from outside.
    const Side sides[] = {
        {{0, 0, 1}, {{a, c, f}, {b, c, f}, {b, d, f}, {a, d, f}}},
        {{0, 0, -1}, {{b, c, e}, {a, c, e}, {a, d, e}, {b, d, e}}},
        {{1, 0, 0}, {{b, c, f}, {b, c, e}, {b, d, e}, {b, d, f}}},
        {{-1, 0, 0}, {{a, c, e}, {a, c, f}, {a, d, f}, {a, d, e}}},
        {{0, 1, 0}, {{a, d, f}, {b, d, f}, {b, d, e}, {a, d, e}}},
        {{0, -1, 0}, {{a, c, e}, {b, c, e}, {b, c, f}, {a, c, f}}},
    };
    // The player takes v upwards from the picture's bottom row, so the collar (the
    // picture's top rows) sits at the top of each side. Inset a little: it reads a
    // coordinate of exactly (0, 0) as "no coordinate".
    const float uv[4][2] = {{0.01f, 0.01f}, {0.99f, 0.01f}, {0.99f, 0.99f}, {0.01f, 0.99f}};
    TBoxArrays arrays;
    for (const Side& side : sides) {
        // Taken before this side's corners are added, so it is the number of its first corner: 0,
        // 4, 8 and so on up to 20.
        const auto base = uint16_t(arrays.positions.size() / 3);
        for (int k = 0; k < 4; ++k) {
            arrays.positions.insert(arrays.positions.end(), side.corners[k], side.corners[k] + 3);
            arrays.normals.insert(arrays.normals.end(), side.n, side.n + 3);
            arrays.uvs.insert(arrays.uvs.end(), uv[k], uv[k] + 2);
            // A corner has four joint slots whose weights add up to 1. The whole weight goes to
            // the first, so the box moves rigidly with its one joint and the other three slots
            // have no effect.
            arrays.joints.insert(arrays.joints.end(), {uint8_t(box.joint), 0, 0, 0});
            arrays.weights.insert(arrays.weights.end(), {1.0f, 0.0f, 0.0f, 0.0f});
        }
        // Splits the side into two triangles along the diagonal from corner 0 to 2, keeping the
        // winding of the corners. The second side gives 4, 5, 6 and 4, 6, 7.
        for (int k : {0, 1, 2, 0, 2, 3})
            arrays.indices.push_back(uint16_t(base + k));
    }
    return arrays;
}

// Turns every three bytes into four digits of 6 bits. Missing bytes at the end count as zero and
// their digits become '=', so the single byte 0xFF gives "/w==". No bytes give an empty text.
std::string Base64(const std::vector<uint8_t>& bytes)
{
    static const char* const kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        const uint32_t n = uint32_t(bytes[i]) << 16 | (i + 1 < bytes.size() ? uint32_t(bytes[i + 1]) << 8 : 0)
            | (i + 2 < bytes.size() ? bytes[i + 2] : 0);
        text += kDigits[(n >> 18) & 63];
        text += kDigits[(n >> 12) & 63];
        text += i + 1 < bytes.size() ? kDigits[(n >> 6) & 63] : '=';
        text += i + 2 < bytes.size() ? kDigits[n & 63] : '=';
    }
    return text;
}

// The smallest and largest value per axis, which glTF requires for positions. The index modulo 3
// picks the axis, so the list has to hold whole x, y, z triples. The upper body gives min [-0.4,
// 0.9, -0.25] and max [0.4, 1.8, 0.25].
std::string MinMax(const std::vector<float>& positions)
{
    float lo[3] = {1e9f, 1e9f, 1e9f};
    float hi[3] = {-1e9f, -1e9f, -1e9f};
    for (size_t i = 0; i < positions.size(); ++i) {
        lo[i % 3] = std::min(lo[i % 3], positions[i]);
        hi[i % 3] = std::max(hi[i % 3], positions[i]);
    }
    std::ostringstream out;
    out << ", \"min\": [" << lo[0] << ", " << lo[1] << ", " << lo[2] << "], \"max\": [" << hi[0] << ", " << hi[1]
        << ", " << hi[2] << "]";
    return out.str();
}

// glTF's component type codes. Each has to match the element type of the vector handed to the
// buffer: float, uint8_t and uint16_t.
constexpr int kFloat = 5126;
constexpr int kUnsignedByte = 5121;
constexpr int kUnsignedShort = 5123;

std::string BuildGltf()
{
    TGltfBuffer buffer;
    std::vector<TAccessor> accessors;
    const TBox boxes[] = {
        {-0.08f, 0.0f, -0.06f, 0.08f, 0.9f, 0.06f, 0}, // the legs on the hip joint
        {-0.4f, 0.9f, -0.25f, 0.4f, 1.8f, 0.25f, 1},   // the upper body on the chest joint
    };
    std::ostringstream primitives;
    for (const TBox& box : boxes) {
        const TBoxArrays arrays = MakeBox(box);
        // The six accessors of a box are found as offsets from this number, so the order of the
        // pushes below has to match the attributes written after them. The legs use 0 to 5, the
        // upper body 6 to 11.
        const size_t first = accessors.size();
        accessors.push_back({buffer.Add(arrays.positions), kFloat, arrays.positions.size() / 3, "VEC3",
            MinMax(arrays.positions)});
        accessors.push_back({buffer.Add(arrays.normals), kFloat, arrays.normals.size() / 3, "VEC3", ""});
        accessors.push_back({buffer.Add(arrays.uvs), kFloat, arrays.uvs.size() / 2, "VEC2", ""});
        accessors.push_back({buffer.Add(arrays.joints), kUnsignedByte, arrays.joints.size() / 4, "VEC4", ""});
        accessors.push_back({buffer.Add(arrays.weights), kFloat, arrays.weights.size() / 4, "VEC4", ""});
        accessors.push_back({buffer.Add(arrays.indices), kUnsignedShort, arrays.indices.size(), "SCALAR", ""});
        // The address tells the first box from the later ones, which works only because the loop
        // variable is a reference; a copy would put a comma in front of the first primitive.
        if (&box != &boxes[0])
            primitives << ", ";
        primitives << "{\"attributes\": {\"POSITION\": " << first << ", \"NORMAL\": " << first + 1
                   << ", \"TEXCOORD_0\": " << first + 2 << ", \"JOINTS_0\": " << first + 3
                   << ", \"WEIGHTS_0\": " << first + 4 << "}, \"indices\": " << first + 5 << ", \"material\": 0}";
    }
    // Inverse bind matrices (column-major): the hip at the origin, the chest 0.9 up.
    const std::vector<float> inverseBind = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, //
        1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, -0.9f, 0, 1};
    const size_t inverseBindAccessor = accessors.size();
    // 32 floats make two matrices, in the order of the skin's joint list. The chest's -0.9 undoes
    // the 0.9 translation of its node, so the figure keeps its shape at rest and the chest turns
    // about its own origin.
    accessors.push_back({buffer.Add(inverseBind), kFloat, 2, "MAT4", ""});
    // One turn of the chest about the vertical axis in 2 seconds.
    std::vector<float> times;
    std::vector<float> rotations;
    // Five keys a quarter turn apart, since a start and an end key alone would show the same pose
    // and no movement. A quaternion holds half the angle: k = 1 gives (0, 0.707, 0, 0.707), a turn
    // of 90 degrees. The last key is (0, 0, 0, -1), the same pose as the first, so a repeat joins
    // without a jump.
    for (int k = 0; k <= 4; ++k) {
        const double half = k * M_PI / 4.0; // half of k quarter turns
        times.push_back(0.5f * float(k));
        rotations.insert(rotations.end(), {0.0f, float(std::sin(half)), 0.0f, float(std::cos(half))});
    }
    const size_t timeAccessor = accessors.size();
    // The range is written by hand and has to follow the keys above: 0 to 4 * 0.5 = 2 seconds.
    accessors.push_back({buffer.Add(times), kFloat, times.size(), "SCALAR", ", \"min\": [0], \"max\": [2]"});
    const size_t rotationAccessor = accessors.size();
    accessors.push_back({buffer.Add(rotations), kFloat, rotations.size() / 4, "VEC4", ""});

    // Nodes are referred to by their position in the list: 0 the body, 1 the hip, 2 the chest.
    // Reordering them means changing the scene, the hip's children, the skin's joints and the
    // animation's target as well.
    std::ostringstream json;
    json << "{\n\"asset\": {\"version\": \"2.0\", \"generator\": \"qzplayer demo builder\"},\n"
         << "\"scene\": 0,\n\"scenes\": [{\"name\": \"Sailor\", \"nodes\": [0, 1]}],\n"
         << "\"nodes\": [\n"
         << " {\"name\": \"Body\", \"mesh\": 0, \"skin\": 0},\n"
         << " {\"name\": \"Hip\", \"children\": [2]},\n"
         << " {\"name\": \"Chest\", \"translation\": [0, 0.9, 0]}\n],\n"
         << "\"meshes\": [{\"name\": \"Boxes\", \"primitives\": [" << primitives.str() << "]}],\n"
         << "\"skins\": [{\"joints\": [1, 2], \"inverseBindMatrices\": " << inverseBindAccessor << "}],\n"
         << "\"animations\": [{\"name\": \"Turn\", \"samplers\": [{\"input\": " << timeAccessor
         << ", \"output\": " << rotationAccessor << ", \"interpolation\": \"LINEAR\"}],"
         << " \"channels\": [{\"sampler\": 0, \"target\": {\"node\": 2, \"path\": \"rotation\"}}]}],\n"
         << "\"materials\": [{\"name\": \"Cloth\", \"pbrMetallicRoughness\": {\"baseColorTexture\": {\"index\": 0},"
         << " \"metallicFactor\": 0}}],\n"
         << "\"textures\": [{\"source\": 0}],\n"
         << "\"images\": [{\"uri\": \"../pics/" << kDemoModelTexture << "\"}],\n"
         << "\"accessors\": [\n";
    // JSON allows no comma after the last entry, so the separator depends on whether another one
    // follows.
    for (size_t i = 0; i < accessors.size(); ++i) {
        const TAccessor& a = accessors[i];
        json << " {\"bufferView\": " << a.view << ", \"componentType\": " << a.componentType
             << ", \"count\": " << a.count << ", \"type\": \"" << a.type << "\"" << a.extra << "}"
             << (i + 1 < accessors.size() ? ",\n" : "\n");
    }
    json << "],\n\"bufferViews\": [\n";
    for (size_t i = 0; i < buffer.Views().size(); ++i) {
        const TGltfBuffer::View& v = buffer.Views()[i];
        json << " {\"buffer\": 0, \"byteOffset\": " << v.offset << ", \"byteLength\": " << v.length << "}"
             << (i + 1 < buffer.Views().size() ? ",\n" : "\n");
    }
    // The length is that of the raw bytes, not of the longer Base64 text. Everything has to be in
    // the buffer by now, as the offsets and this size describe its final state.
    json << "],\n\"buffers\": [{\"byteLength\": " << buffer.Bytes().size()
         << ", \"uri\": \"data:application/octet-stream;base64," << Base64(buffer.Bytes()) << "\"}]\n}\n";
    return json.str();
}

// The model as the player will see it: imported with its settings, every mesh converted,
// skinned and animated.
bool CheckImport(const std::string& path)
{
    // The importer owns the scene it returns, so it has to live until the last mesh is converted.
    Assimp::Importer importer;
    const aiScene* scene = ImportModelScene(importer, path);
    if (scene == nullptr) {
        LogError("demo_builder: the model %s does not import: %s", path.c_str(), importer.GetErrorString());
        return false;
    }
    // Starts after the import, so the warnings counted below are those of the checks and the mesh
    // conversion.
    TLogCapture capture;
    bool ok = scene->mNumMeshes > 0 && scene->mNumAnimations == 1 && scene->mNumMaterials >= 1;
    // Stops at the first mesh that fails to convert or comes out without bones; the converted
    // meshes are dropped, as only the outcome matters.
    for (unsigned i = 0; ok && i < scene->mNumMeshes; ++i) {
        std::unique_ptr<TModelMesh> mesh;
        ok = ConvertModelMesh(*scene->mMeshes[i], int(i), path, mesh) == eMeshConverted && mesh->boneCount > 0;
    }
    if (!ok || capture.Count(eLogWarning) > 0) {
        LogError("demo_builder: the model %s is not a skinned, animated model", path.c_str());
        return false;
    }
    return true;
}

} // namespace

TDemoPicture DrawDemoModelTexture()
{
    // A striped jersey: navy and white bands with a red collar row.
    TDemoPicture picture(64, 64);
    // Bands of 8 rows: 0 to 7 are navy, 8 to 15 white, and so on.
    for (int y = 0; y < 64; ++y)
        picture.FillRect(0, y, 64, 1, (y / 8) % 2 == 0 ? 0x203A70u : 0xF0F0E8u);
    // Drawn after the bands, because it covers the upper half of the first one.
    picture.FillRect(0, 0, 64, 4, 0xB02020u);
    return picture;
}

// Returns false when the folder or file cannot be written, or when the written file fails the
// import check. An existing model is overwritten.
bool WriteDemoModel(const std::string& folder)
{
    const std::string path = folder + "/" + kDemoModelPath;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << BuildGltf();
    // Closing flushes the rest of the text, so a write that fails only now still shows in the
    // stream's state tested below. A file that could not be opened is caught by the same test.
    out.close();
    if (error || !out) {
        LogError("demo_builder: the model %s could not be written", path.c_str());
        return false;
    }
    return CheckImport(path);
}

// Gives the character a new outfit that uses the model and makes it the current one. Nothing here
// reads the model file or the texture; only their paths are stored.
void AddDemoModelOutfit(TQuistralenGame& game, TQuistralenObject& character, const TDemoPicturePath& pathOf)
{
    TQuistralenObject outfit = game.CreateObject(eTableOutfits, character, kFieldCharacterOutfits);
    outfit.SetName("Sailor model");
    character.SetLink(kFieldCharacterCurrentOutfit, outfit, false);
    outfit.SetPath(kFieldOutfitModelFile, TFileName(kDemoModelPath), eChangeIfDifferent);
    const TPathList textures = {pathOf(kDemoModelTexture)};
    outfit.SetValue(kFieldOutfitModelTextures, &textures, eFieldPathList, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitCameraHeight, 0, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitCameraPitch, 20, eChangeIfDifferent);
    outfit.SetFloat(kFieldOutfitLightX, 1.0f, eChangeIfDifferent);
    outfit.SetFloat(kFieldOutfitLightY, 1.0f, eChangeIfDifferent);
    outfit.SetFloat(kFieldOutfitLightZ, 2.0f, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitDiffuseColour, 0xFFFFFF, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitAmbientColour, 0x505050, eChangeIfDifferent);
    // The model is drawn into a 1024-pixel picture: a fifth of it is about the fisher's height.
    outfit.SetInt(kFieldOutfitModelScale, 20, eChangeIfDifferent);
    outfit.SetBool(kFieldOutfitShadow, true, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitShadowTranslucency, 30, eChangeIfDifferent);
    outfit.SetBool(kFieldOutfitToon, true, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitToonLevels, 3, eChangeIfDifferent);
    outfit.SetBool(kFieldOutfitContour, true, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitContourColour, 0x201008, eChangeIfDifferent);
    outfit.SetInt(kFieldOutfitContourWidth, 30, eChangeIfDifferent);
    // Its animations play the model's animation 0 in real time (the file counts in ms).
    for (int list : {kFieldOutfitWalkAnimations, kFieldOutfitStandAnimations}) {
        TQuistralenObjectList animations;
        // Changes only the animations already in the outfit's two lists and adds none. At 1000
        // counts a second, the 2-second turn runs over 2000 counts.
        outfit.GetLinks(list, 1, animations);
        for (TQuistralenObject& animation : animations) {
            animation.SetInt(kFieldAnimationModelAnimation, 0, eChangeIfDifferent);
            animation.SetInt(kFieldAnimationModelFps, 1000, eChangeIfDifferent);
        }
    }
}
