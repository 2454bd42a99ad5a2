#pragma once
// One loaded 3D model: the imported scene, its meshes as flat arrays, the material
// textures, the shader programs and the off-screen picture it is drawn into. An outfit
// names the model; its placement and shading fields are read again before every draw.

#include <assimp/vector3.h>
#include <glm/glm.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "data/Geometry.h"
#include "data/QuistralenObject.h"
#include "mmedialib/ModelMesh.h"

namespace Assimp {
class Importer;
}
struct aiNode;
struct aiScene;
class TGLShaderProgram;
class TModelAnimator;
class TModelCamera;
class TModelInstance;
class TModelLight;
class TPictureIO;

constexpr int kModelPictureSize = 1024;

// A colour field 0xRRGGBB as the shaders take it: red, green, blue, 1.
glm::vec4 ModelColour(int colour);

// The rectangle of a model's picture on the screen, from the projected bounds and the
// origin's x (all 0..1), inside the rectangle (x, y, w, h) the picture is drawn in.
TRect ModelScreenRect(float minX, float maxY, float maxX, float minY, float originX, const TRect& area);

class TModel {
public:
    explicit TModel(const TQuistralenObject& outfit);
    ~TModel();
    TModel(const TModel&) = delete;
    TModel& operator=(const TModel&) = delete;

    bool Load();
    // A loaded model that no instance used any more is taken again, for `outfit`: it
    // starts as Load leaves a model (first clip, turned to -90), its picture drawn anew.
    void Restart(const TQuistralenObject& outfit);
    void SetTextureNames(const TPathList& textures);
    const TPathList& GetTextureNames() const { return m_TextureNames; }
    TModelInstance* CreateInstance(int index);
    // Deletes the instance when it is one of ours; the instances left.
    int RemoveInstance(TModelInstance* instance);
    void ApplyAnimation(int index);
    bool IsAnimationCurrent(int index) const { return index == m_Animation; }
    void SetRotation(int angle);
    // Draws the model into its picture, which is shown `drawnSize` pixels across: the
    // picture's texture holds it at the smallest of 128, 256, 512, 768 and 1024 pixels
    // that is not smaller. Only the part the model covers is cleared and drawn, and
    // nothing at all when nothing changed since the picture was last drawn.
    void Render(int milliseconds, double framesPerSecond, int drawnSize = kModelPictureSize);
    TPoint GetProjectedPoint() const;
    TRect GetScreenRect(const TRect& area) const;

    const std::string& GetPath() const { return m_Path; }
    const aiScene* GetScene() const { return m_Scene; }
    const std::vector<std::unique_ptr<TModelMesh>>& GetMeshes() const { return m_Meshes; }
    int GetRenderTexture() const { return m_RenderTexture; }
    TPictureIO* GetRenderPicture() const { return m_RenderPicture.get(); }
    TModelAnimator* GetAnimator() const { return m_Animator.get(); }
    float GetRotation() const { return m_Rotation; }
    int GetInstanceCount() const { return int(m_Instances.size()); }
    int GetMaterialTexture(unsigned material) const;
    int GetSampleCount() const { return m_Samples; }
    // The size of the picture's texture now (pixels across) and how often the picture
    // was drawn (a render that kept it does not count).
    int GetTargetSize() const { return m_TargetSize; }
    int GetDrawCount() const { return m_DrawCount; }
    // The texture size for a picture shown that many pixels across.
    static int TargetSizeFor(int drawnSize);
    // minimum x, maximum y, maximum x, minimum y
    const std::array<float, 4>& GetProjectedBounds() const { return m_Bounds; }

private:
    // Everything a drawn picture depends on; equal states draw equal pictures.
    struct TRenderState {
        std::vector<float> values;
        bool operator==(const TRenderState& other) const { return values == other.values; }
    };
    // One mesh to draw with its bone matrices (column order, 60 of them).
    struct TMeshDraw {
        unsigned mesh = 0;
        std::vector<float> bones;
    };

    void ReadShading();
    void MakeRenderState(int milliseconds, double framesPerSecond, int size, TRenderState& state) const;
    bool ResizeTargets(int size);
    void ComputeBoneBoxes();
    // The meshes to draw now, with their bones; false when one of them may reach
    // outside the box of its bones (its weights do not keep it inside).
    bool CollectDraws(const aiNode& node, int depth, size_t& count, bool& bounded);
    // The part of the picture the collected meshes and the shadow can cover, in target
    // pixels (the whole target when it cannot be told).
    TRect DrawnRegion(size_t count, bool bounded) const;
    void BuildToonRamp(int levels);
    bool CreateFramebuffers();
    void ComputeProjectedBounds();
    glm::mat4 GetProjectionViewModel() const;
    void DrawMesh(const TModelMesh& mesh, TGLShaderProgram& program, float lineScale);
    void DrawShadow();

    TQuistralenObject m_Outfit;
    std::string m_Path;
    std::unique_ptr<Assimp::Importer> m_Importer;
    const aiScene* m_Scene = nullptr;
    aiVector3D m_BoxMin { 0.0f, 0.0f, 0.0f };
    aiVector3D m_BoxMax { 0.0f, 0.0f, 0.0f };
    std::vector<std::unique_ptr<TModelMesh>> m_Meshes;
    std::vector<int> m_MaterialTextures;
    TPathList m_TextureNames;
    std::unique_ptr<TPictureIO> m_RenderPicture;
    int m_RenderTexture = -1;
    unsigned m_MultisampleFramebuffer = 0;
    unsigned m_ColourRenderbuffer = 0;
    unsigned m_DepthRenderbuffer = 0;
    unsigned m_ResolveFramebuffer = 0;
    int m_Samples = 0;
    std::unique_ptr<TGLShaderProgram> m_LitProgram;
    std::unique_ptr<TGLShaderProgram> m_ToonProgram;
    std::unique_ptr<TGLShaderProgram> m_ShadowProgram;
    int m_ToonRamp = -1;
    int m_ToonLevels = -1;
    std::unique_ptr<TModelAnimator> m_Animator;
    std::unique_ptr<TModelCamera> m_Camera;
    std::unique_ptr<TModelLight> m_Light;
    int m_Animation = 0;
    glm::mat4 m_ModelMatrix { 1.0f };
    float m_Scale = 1.0f;
    float m_Rotation = 0.0f;
    bool m_Shadow = false;
    float m_ShadowTranslucency = 0.0f;
    bool m_Toon = false;
    bool m_Contour = false;
    glm::vec4 m_ContourColour { 0.0f };
    float m_ContourWidth = 0.0f;
    std::array<float, 4> m_Bounds { 1.0f, 0.0f, 0.0f, 1.0f };
    bool m_BoundsComputed = false;
    std::array<float, 16> m_ShadowQuad {};
    std::vector<TModelInstance*> m_Instances;
    // The render targets: their size, what the picture shows and where.
    int m_TargetSize = kModelPictureSize;
    TRenderState m_Drawn;
    bool m_PictureValid = false;
    TRect m_DrawnRegion;
    int m_DrawCount = 0;
    int m_TextureVersion = 0;
    // For each mesh and bone slot, the box of the vertices that bone moves (min x, y, z,
    // max x, y, z; empty when none); and whether the mesh's weights keep every vertex
    // within its bones' boxes.
    std::vector<std::vector<std::array<float, 6>>> m_BoneBoxes;
    std::vector<bool> m_MeshBounded;
    std::vector<TMeshDraw> m_Draws;
};
