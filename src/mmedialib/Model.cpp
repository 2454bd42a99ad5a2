/*
 * Loads a 3D model through Assimp and draws it, posed by its animation, into a texture handed to
 * its instances. The constructor reads the outfit's settings; Load must follow, to build the
 * shader programs, meshes and framebuffers. SetRotation turns the settings into the model matrix,
 * camera, light and projected bounds, and Render draws from these when something has changed since
 * the last picture. The instances share one picture, so the latest Render decides what it shows.
 * The methods that touch GL need a current context.
 */
#include "mmedialib/Model.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <epoxy/gl.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "graphics/PictureIO.h"
#include "mmedialib/GLShaderProgram.h"
#include "mmedialib/ModelAnimator.h"
#include "mmedialib/ModelCamera.h"
#include "mmedialib/ModelGL.h"
#include "mmedialib/ModelInstance.h"
#include "mmedialib/ModelShaders.h"
#include "platform/Log.h"

namespace {

// Nodes deeper than this below the root are not drawn, so a file with extreme nesting cannot
// exhaust the stack in CollectDraws.
constexpr int kMaxNodeDepth = 1000;

// A float made an int without overflow (bounds come from arbitrary model data).
int TruncToInt(double value)
{
    // Written as a negated test so that NaN ends here too and gives the smallest int. Values
    // within range lose their fraction: -3.7 becomes -3.
    if (!(value > double(std::numeric_limits<int>::min())))
        return std::numeric_limits<int>::min();
    if (!(value < double(std::numeric_limits<int>::max())))
        return std::numeric_limits<int>::max();
    return int(std::trunc(value));
}

// (x, y) of a projected point in 0..1; false at w = 0, which has no screen position.
bool ProjectToUnit(const glm::mat4& m, const glm::vec4& point, float& x, float& y)
{
    const glm::vec4 c = m * point;
    // A negative w, a point behind the eye, passes here; DrawnRegion has a stricter test of its
    // own.
    if (c.w == 0.0f || !std::isfinite(c.w))
        return false;
    x = (c.x / c.w + 1.0f) * 0.5f;
    y = (c.y / c.w + 1.0f) * 0.5f;
    return std::isfinite(x) && std::isfinite(y);
}

// Every piece of GL state a model draw changes, taken before and put back after it, so
// the 2D drawing finds the context as it left it.
class TGLStateKeeper {
public:
    TGLStateKeeper()
    {
        glGetIntegerv(GL_VIEWPORT, m_Viewport);
        glGetIntegerv(GL_SCISSOR_BOX, m_Scissor);
        // Draw and read bindings are saved separately, because binding GL_FRAMEBUFFER_EXT sets
        // both and the resolve step in Render sets them to different ones.
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &m_DrawFramebuffer);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &m_ReadFramebuffer);
        glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &m_Renderbuffer);
        glGetFloatv(GL_COLOR_CLEAR_VALUE, m_ClearColour);
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &m_ClearDepth);
        glGetIntegerv(GL_CURRENT_PROGRAM, &m_Program);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &m_ActiveTexture);
        // Texture bindings and switches belong to the active unit. DrawMesh uses unit 0 for the
        // material and unit 1 for the toon ramp, so both are read, and the active unit is put back
        // afterwards.
        for (int unit = 0; unit < 2; ++unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glGetIntegerv(GL_TEXTURE_BINDING_1D, &m_Texture1D[unit]);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &m_Texture2D[unit]);
            m_Enabled1D[unit] = glIsEnabled(GL_TEXTURE_1D);
            m_Enabled2D[unit] = glIsEnabled(GL_TEXTURE_2D);
        }
        glActiveTexture(GLenum(m_ActiveTexture));
        for (size_t i = 0; i < std::size(kSwitches); ++i)
            m_Switches[i] = glIsEnabled(kSwitches[i]);
        glGetIntegerv(GL_BLEND_SRC_RGB, &m_Blend[0]);
        glGetIntegerv(GL_BLEND_DST_RGB, &m_Blend[1]);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &m_Blend[2]);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &m_Blend[3]);
        glGetIntegerv(GL_DEPTH_FUNC, &m_DepthFunc);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &m_DepthMask);
        glGetBooleanv(GL_COLOR_WRITEMASK, m_ColourMask);
        glGetIntegerv(GL_CULL_FACE_MODE, &m_CullFace);
        glGetIntegerv(GL_FRONT_FACE, &m_FrontFace);
        glGetIntegerv(GL_POLYGON_MODE, m_PolygonMode);
        glGetFloatv(GL_LINE_WIDTH, &m_LineWidth);
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &m_ArrayBuffer);
        glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &m_ElementBuffer);
        glGetIntegerv(GL_UNPACK_ALIGNMENT, &m_UnpackAlignment);
    }

    // Runs when the keeper leaves its scope, on early returns as well. It needs the same GL
    // context as the constructor.
    ~TGLStateKeeper()
    {
        glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GLuint(m_DrawFramebuffer));
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, GLuint(m_ReadFramebuffer));
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, GLuint(m_Renderbuffer));
        glViewport(m_Viewport[0], m_Viewport[1], m_Viewport[2], m_Viewport[3]);
        glScissor(m_Scissor[0], m_Scissor[1], m_Scissor[2], m_Scissor[3]);
        glClearColor(m_ClearColour[0], m_ClearColour[1], m_ClearColour[2], m_ClearColour[3]);
        glClearDepth(m_ClearDepth);
        glUseProgram(GLuint(m_Program));
        for (int unit = 1; unit >= 0; --unit) {
            glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            glBindTexture(GL_TEXTURE_1D, GLuint(m_Texture1D[unit]));
            glBindTexture(GL_TEXTURE_2D, GLuint(m_Texture2D[unit]));
            Switch(GL_TEXTURE_1D, m_Enabled1D[unit]);
            Switch(GL_TEXTURE_2D, m_Enabled2D[unit]);
        }
        glActiveTexture(GLenum(m_ActiveTexture));
        for (size_t i = 0; i < std::size(kSwitches); ++i)
            Switch(kSwitches[i], m_Switches[i]);
        glBlendFuncSeparate(GLenum(m_Blend[0]), GLenum(m_Blend[1]), GLenum(m_Blend[2]), GLenum(m_Blend[3]));
        glDepthFunc(GLenum(m_DepthFunc));
        glDepthMask(m_DepthMask);
        glColorMask(m_ColourMask[0], m_ColourMask[1], m_ColourMask[2], m_ColourMask[3]);
        glCullFace(GLenum(m_CullFace));
        glFrontFace(GLenum(m_FrontFace));
        glPolygonMode(GL_FRONT, GLenum(m_PolygonMode[0]));
        glPolygonMode(GL_BACK, GLenum(m_PolygonMode[1]));
        glLineWidth(m_LineWidth);
        glBindBuffer(GL_ARRAY_BUFFER, GLuint(m_ArrayBuffer));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(m_ElementBuffer));
        glPixelStorei(GL_UNPACK_ALIGNMENT, m_UnpackAlignment);
    }

    TGLStateKeeper(const TGLStateKeeper&) = delete;
    TGLStateKeeper& operator=(const TGLStateKeeper&) = delete;

private:
    // m_Switches holds the states in this order, so saving and restoring go through the same list;
    // a switch added here is covered by both.
    static constexpr GLenum kSwitches[] = {GL_CULL_FACE, GL_DEPTH_TEST, GL_BLEND, GL_SCISSOR_TEST,
        GL_STENCIL_TEST, GL_ALPHA_TEST, GL_MULTISAMPLE};

    static void Switch(GLenum what, GLboolean on)
    {
        if (on)
            glEnable(what);
        else
            glDisable(what);
    }

    GLint m_Viewport[4] {};
    GLint m_Scissor[4] {};
    GLint m_DrawFramebuffer = 0;
    GLint m_ReadFramebuffer = 0;
    GLint m_Renderbuffer = 0;
    GLfloat m_ClearColour[4] {};
    GLfloat m_ClearDepth = 1.0f;
    GLint m_Program = 0;
    GLint m_ActiveTexture = GL_TEXTURE0;
    GLint m_Texture1D[2] {};
    GLint m_Texture2D[2] {};
    GLboolean m_Enabled1D[2] {};
    GLboolean m_Enabled2D[2] {};
    GLboolean m_Switches[std::size(kSwitches)] {};
    GLint m_Blend[4] {};
    GLint m_DepthFunc = GL_LESS;
    GLboolean m_DepthMask = GL_TRUE;
    GLboolean m_ColourMask[4] {};
    GLint m_CullFace = GL_BACK;
    GLint m_FrontFace = GL_CCW;
    GLint m_PolygonMode[2] { GL_FILL, GL_FILL };
    GLfloat m_LineWidth = 1.0f;
    GLint m_ArrayBuffer = 0;
    GLint m_ElementBuffer = 0;
    GLint m_UnpackAlignment = 4;
};

// The vertex arrays of one draw, switched off again when it ends: attribute 0 is the
// fixed-function vertex array, and one left on breaks the 2D drawing.
class TAttributeArrays {
public:
    explicit TAttributeArrays(TGLShaderProgram& program) : m_Program(program) {}
    ~TAttributeArrays()
    {
        for (GLuint location : m_Enabled)
            glDisableVertexAttribArray(location);
    }
    TAttributeArrays(const TAttributeArrays&) = delete;
    TAttributeArrays& operator=(const TAttributeArrays&) = delete;

    void Floats(TShaderAttribute attribute, int components, const float* data)
    {
        // GL reads the array from the caller's memory at the draw call, so data must live until
        // then and no buffer may be bound to GL_ARRAY_BUFFER. Stride 0 means that the values lie
        // packed without gaps.
        const int location = Enable(attribute);
        if (location >= 0)
            glVertexAttribPointer(GLuint(location), components, GL_FLOAT, GL_FALSE, 0, data);
    }
    void Ints(TShaderAttribute attribute, int components, const int32_t* data)
    {
        const int location = Enable(attribute);
        if (location >= 0)
            glVertexAttribIPointer(GLuint(location), components, GL_INT, 0, data);
    }

private:
    int Enable(TShaderAttribute attribute)
    {
        // An input the program does not have gives -1: nothing is switched on, and the caller
        // skips the pointer. Other locations are noted for the destructor.
        const int location = m_Program.GetAttribute(attribute);
        if (location >= 0) {
            glEnableVertexAttribArray(GLuint(location));
            m_Enabled.push_back(GLuint(location));
        }
        return location;
    }

    TGLShaderProgram& m_Program;
    std::vector<GLuint> m_Enabled;
};

void DeleteTexture(int& name)
{
    if (name >= 0) {
        const GLuint texture = GLuint(name);
        glDeleteTextures(1, &texture);
    }
    name = -1;
}

// A fresh texture in place of the old one, bound, with its filters.
void RemakeTexture(int& name, GLenum target, GLint minifying, GLint magnifying)
{
    // The new texture stays bound for the upload that follows; the caller saves the old binding
    // and puts it back.
    DeleteTexture(name);
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(target, texture);
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, minifying);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnifying);
    name = int(texture);
}

void SetMatrix(TGLShaderProgram& program, TShaderUniform uniform, const glm::mat4& matrix)
{
    // GL_FALSE because glm stores matrices by columns, as GL expects. The program must be the
    // current one; GL ignores a uniform at location -1.
    glUniformMatrix4fv(program.GetUniform(uniform), 1, GL_FALSE, glm::value_ptr(matrix));
}

// Builds a program and checks that it can be made current.
bool MakeProgram(std::unique_ptr<TGLShaderProgram>& program, const char* vertex, const char* fragment)
{
    program = std::make_unique<TGLShaderProgram>(vertex, fragment);
    if (CheckGLError())
        return false;
    // A failed link is only logged by the constructor, but making such a program current raises a
    // GL error, which the last check turns into false.
    program->Use();
    TGLShaderProgram::Unuse();
    return !CheckGLError();
}

} // namespace

// Takes red from bits 16 to 23, green from 8 to 15 and blue from 0 to 7; alpha is 1. 0xFF8000
// gives about (1, 0.5, 0, 1).
glm::vec4 ModelColour(int colour)
{
    return glm::vec4(float((colour >> 16) & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
        float(colour & 0xFF) / 255.0f, 1.0f);
}

// Turns bounds in 0..1 into a pixel rectangle with a margin of 25 at the sides and below and 50
// above. For an area of 800 x 600 at (0, 0), x and y both from 0.25 to 0.75 and the origin at 0.5:
// left = 200 - 25 = 175, width = 400 + 50 = 450, top = 150 - 50 = 100, height = 300 + 75 = 375.
TRect ModelScreenRect(float minX, float maxY, float maxX, float minY, float originX, const TRect& area)
{
    const double d = double(maxX) - double(minX);
    const double w = area.width;
    const double h = area.height;
    int left = TruncToInt(double(area.x) + std::trunc(w * originX * (1.0 - d)) - 25.0);
    int width = TruncToInt(std::trunc(d * w + 0.5) + 50.0);
    int top = TruncToInt(double(area.y) + std::trunc(h * (1.0 - maxY)) - 50.0);
    int height = TruncToInt(std::trunc(h * (double(maxY) - double(minY)) + 0.5) + 75.0);
    const int64_t right = int64_t(area.x) + area.width;
    const int64_t bottom = int64_t(area.y) + area.height;
    // Negative sizes come from bounds that no vertex widened.
    if (width < 0 || left < area.x || left > right || width > kModelPictureSize || int64_t(left) + width > right) {
        // A rectangle that leaves the area or exceeds the picture size takes the full extent of
        // the area, in this direction alone.
        left = area.x;
        width = area.width;
    }
    if (height < 0 || top < area.y || top > bottom || height > kModelPictureSize
        || int64_t(top) + height > bottom) {
        top = area.y;
        height = area.height;
    }
    return TRect(left, top, width, height);
}

TModel::TModel(const TQuistralenObject& outfit)
    : m_Outfit(&outfit)
{
    TGLStateKeeper keeper;
    m_RenderPicture = std::make_unique<TPictureIO>();
    m_RenderTexture = m_RenderPicture->CreateRenderTexture(kModelPictureSize, kModelPictureSize, false);
    // Relative names are the game folder's, like every plain file of the game.
    const TFileName path = TComposedFileManager::ResolveGamePath(m_Outfit.GetPath(kFieldOutfitModelFile));
    m_Path = path.GetFullPath();
    m_Scale = float(m_Outfit.GetInt(kFieldOutfitModelScale)) / 100.0f;
    m_Camera = std::make_unique<TModelCamera>(0.0f, float(m_Outfit.GetInt(kFieldOutfitCameraPitch)));
    m_Light = std::make_unique<TModelLight>(
        glm::vec3(m_Outfit.GetFloat(kFieldOutfitLightX), m_Outfit.GetFloat(kFieldOutfitLightY),
            m_Outfit.GetFloat(kFieldOutfitLightZ)),
        ModelColour(m_Outfit.GetInt(kFieldOutfitAmbientColour)),
        ModelColour(m_Outfit.GetInt(kFieldOutfitDiffuseColour)));
    ReadShading();
}

TModel::~TModel()
{
    // Instances are detached, not deleted; RemoveInstance is what deletes them.
    for (TModelInstance* instance : m_Instances)
        instance->Detach();
    m_LitProgram.reset();
    m_ToonProgram.reset();
    m_ShadowProgram.reset();
    m_Meshes.clear();
    for (int& texture : m_MaterialTextures)
        DeleteTexture(texture);
    // The animator was built on the scene and the importer owns the scene, so they go in this
    // order, and m_Scene is cleared because it would dangle.
    m_Animator.reset();
    m_Importer.reset();
    m_Scene = nullptr;
    m_RenderPicture.reset();
    DeleteTexture(m_ToonRamp);
    for (GLuint* renderbuffer : {&m_ColourRenderbuffer, &m_DepthRenderbuffer}) {
        if (*renderbuffer != 0)
            glDeleteRenderbuffersEXT(1, renderbuffer);
    }
    for (GLuint* framebuffer : {&m_MultisampleFramebuffer, &m_ResolveFramebuffer}) {
        if (*framebuffer != 0)
            glDeleteFramebuffersEXT(1, framebuffer);
    }
}

// Called from the constructor and from SetRotation, so a changed outfit takes effect with the next
// turn. Translucency comes in percent and the outline width in tenths: 15 becomes 1.5.
void TModel::ReadShading()
{
    m_Shadow = m_Outfit.GetBool(kFieldOutfitShadow);
    m_ShadowTranslucency = float(m_Outfit.GetInt(kFieldOutfitShadowTranslucency)) / 100.0f;
    m_Toon = m_Outfit.GetBool(kFieldOutfitToon);
    BuildToonRamp(m_Outfit.GetInt(kFieldOutfitToonLevels));
    m_Contour = m_Outfit.GetBool(kFieldOutfitContour);
    m_ContourColour = ModelColour(m_Outfit.GetInt(kFieldOutfitContourColour));
    m_ContourWidth = float(m_Outfit.GetInt(kFieldOutfitContourWidth)) / 10.0f;
}

void TModel::BuildToonRamp(int levels)
{
    if (levels == m_ToonLevels && m_ToonRamp >= 0)
        return;
    m_ToonLevels = levels;
    const std::vector<float> values = ToonRampValues(levels);
    std::vector<float> texels;
    texels.reserve(values.size() * 3);
    // The same value in red, green and blue makes a grey. The values must come to kToonRampTexels
    // colours, since glTexImage1D reads that many.
    for (float value : values)
        texels.insert(texels.end(), {value, value, value});
    // The binding is saved by hand, since this also runs without a TGLStateKeeper when Restart
    // calls SetRotation.
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_1D, &previous);
    RemakeTexture(m_ToonRamp, GL_TEXTURE_1D, GL_NEAREST, GL_NEAREST);
    glTexImage1D(GL_TEXTURE_1D, 0, GL_RGB, kToonRampTexels, 0, GL_RGB, GL_FLOAT, texels.data());
    glBindTexture(GL_TEXTURE_1D, GLuint(previous));
}

// Each step relies on the ones before it, and the first failure ends the load. What was made until
// then stays in the members and is freed by the destructor; Render checks that the scene, the
// programs and the framebuffer exist.
bool TModel::Load()
{
    if (m_RenderTexture == -1)
        return false;
    TGLStateKeeper keeper;
    CheckGLError();
    if (!MakeProgram(m_LitProgram, kSkinnedVertexShader, LitFragmentShader())
        || !MakeProgram(m_ToonProgram, kSkinnedVertexShader, ToonFragmentShader())
        || !MakeProgram(m_ShadowProgram, kShadowVertexShader, kShadowFragmentShader))
        return false;

    m_Importer = std::make_unique<Assimp::Importer>();
    std::string failure;
    m_Scene = ImportModelScene(*m_Importer, m_Path, &failure);
    LogMessage("Loading model \"%s\".", m_Path.c_str());
    if (m_Scene == nullptr) {
        LogWarning("Loading of model \"%s\" failed.", m_Path.c_str());
        // The reader's own reason, so that an author knows what to mend.
        if (!failure.empty())
            LogMessage("%s", failure.c_str());
        return false;
    }
    ComputeModelBounds(*m_Scene, m_BoxMin, m_BoxMax);
    // The placement divides by the box's size: a model without extent cannot be placed.
    const double extent = double(m_BoxMin.SquareLength()) + double(m_BoxMax.SquareLength());
    // Negated so that NaN from broken coordinates is refused as well.
    if (!(extent > 0.0) || !std::isfinite(extent)) {
        LogWarning("Model \"%s\" has no extent and is not loaded.", m_Path.c_str());
        return false;
    }
    m_MaterialTextures.assign(m_Scene->mNumMaterials, -1);
    m_Meshes.clear();
    // Sized to the scene's mesh list, so both share their indexes; a mesh left out is a null entry
    // that later loops skip.
    m_Meshes.resize(m_Scene->mNumMeshes);
    for (unsigned i = 0; i < m_Scene->mNumMeshes; ++i) {
        if (m_Scene->mMeshes[i] == nullptr)
            continue;
        if (ConvertModelMesh(*m_Scene->mMeshes[i], int(i), m_Path, m_Meshes[i]) == eMeshBadWeights)
            return false;
    }
    ComputeBoneBoxes();
    if (m_Scene->mNumAnimations > 0)
        m_Animator = std::make_unique<TModelAnimator>(m_Scene, 0);
    LogMessage("Model \"%s\" loaded successfully.", m_Path.c_str());
    if (!CreateFramebuffers() || CheckGLError())
        return false;
    Render(0, 25.0);
    // -90 gives a rotation of 0 degrees. This is also the first placement with the model's box, so
    // the projected bounds are computed here.
    SetRotation(-90);
    return true;
}

// Scene, meshes, textures and framebuffers stay. A new animator drops the pose and animation of
// the one before, and SetRotation at the end reads the new outfit's settings.
void TModel::Restart(const TQuistralenObject& outfit)
{
    m_Outfit = outfit;
    m_Animation = 0;
    if (m_Scene != nullptr && m_Scene->mNumAnimations > 0)
        m_Animator = std::make_unique<TModelAnimator>(m_Scene, 0);
    // Drawn anew at the next render, whatever it showed for the instances before.
    m_PictureValid = false;
    SetRotation(-90);
}

// With multisampling the model is drawn into renderbuffers of several samples, which Render copies
// into the picture's texture; without it the texture is drawn into directly. The old bindings are
// put back on failure too.
bool TModel::CreateFramebuffers()
{
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint renderbuffer = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING_EXT, &drawFramebuffer);
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING_EXT, &readFramebuffer);
    glGetIntegerv(GL_RENDERBUFFER_BINDING_EXT, &renderbuffer);
    GLint maxSamples = 0;
    if (HasGLExtension("GL_EXT_framebuffer_multisample"))
        glGetIntegerv(GL_MAX_SAMPLES_EXT, &maxSamples);
    m_Samples = ModelSampleCount(HasGLExtension, maxSamples);
    const int size = kModelPictureSize;
    m_TargetSize = size;
    m_PictureValid = false;

    glGenRenderbuffersEXT(1, &m_DepthRenderbuffer);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_DepthRenderbuffer);
    if (m_Samples > 0) {
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, m_Samples, GL_DEPTH_COMPONENT24, size, size);
        glGenRenderbuffersEXT(1, &m_ColourRenderbuffer);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_ColourRenderbuffer);
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, m_Samples, GL_RGBA8, size, size);
        glGenFramebuffersEXT(1, &m_MultisampleFramebuffer);
        glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_MultisampleFramebuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_RENDERBUFFER_EXT,
            m_ColourRenderbuffer);
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
            m_DepthRenderbuffer);
    } else {
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, size, size);
    }
    // Must be asked while the multisample framebuffer is still bound; after the next bind the call
    // would check the other one.
    bool complete = m_Samples == 0
        || glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT) == GL_FRAMEBUFFER_COMPLETE_EXT;
    // This framebuffer holds the texture as its colour. It gets the depth buffer only when it is
    // the one drawn into, since attachments of one framebuffer must agree in their number of
    // samples.
    glGenFramebuffersEXT(1, &m_ResolveFramebuffer);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_ResolveFramebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D,
        GLuint(m_RenderTexture), 0);
    // Without multisampling the model is drawn straight into its picture.
    if (m_Samples == 0)
        glFramebufferRenderbufferEXT(GL_FRAMEBUFFER_EXT, GL_DEPTH_ATTACHMENT_EXT, GL_RENDERBUFFER_EXT,
            m_DepthRenderbuffer);
    const GLenum status = glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);
    complete = complete && status == GL_FRAMEBUFFER_COMPLETE_EXT;
    glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, GLuint(drawFramebuffer));
    glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, GLuint(readFramebuffer));
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, GLuint(renderbuffer));
    if (!complete)
        LogWarning("The picture of model \"%s\" cannot be drawn into (framebuffer status 0x%x).", m_Path.c_str(),
            unsigned(status));
    return complete;
}

// Names belong to materials by their order. Without a scene the names alone are kept, so the
// textures need a call after Load.
void TModel::SetTextureNames(const TPathList& textures)
{
    m_TextureNames = textures;
    if (m_Scene == nullptr)
        return;
    // Fewer names than materials are accepted, and the remaining materials keep what they have.
    // With more names than materials nothing is loaded.
    if (m_Scene->mNumMaterials < textures.size()) {
        LogWarning("The number of textures in the QMD file and the model file \"%s\" differ.", m_Path.c_str());
        return;
    }
    GLint previous = 0;
    GLint alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // Rows are packed without padding: 5 pixels of 3 bytes take 15 bytes, where the default
    // alignment of 4 would make GL read 16.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (size_t i = 0; i < textures.size(); ++i) {
        TPictureIO picture;
        const int bytes = picture.Load(textures[i], ePictureLoadDecodeOnly) && picture.HasPixels()
            ? picture.GetBytesPerPixel()
            : 0;
        if (bytes != 3 && bytes != 4) {
            LogWarning("The texture file \"%s\" of model \"%s\" was not found.", textures[i].GetFullPath().c_str(),
                m_Path.c_str());
            continue;
        }
        const int width = picture.GetPixelWidth();
        const int height = picture.GetPixelHeight();
        // Bottom row first: texture coordinates were turned to (u, 1 - v) for that.
        std::vector<uint8_t> pixels(size_t(width) * size_t(height) * size_t(bytes));
        const size_t row = size_t(width) * size_t(bytes);
        for (int y = 0; y < height; ++y)
            std::copy_n(picture.GetRow(height - 1 - y), row, &pixels[size_t(y) * row]);
        const GLenum format = bytes == 4 ? (picture.IsRgbOrder() ? GL_RGBA : GL_BGRA)
                                         : (picture.IsRgbOrder() ? GL_RGB : GL_BGR);
        RemakeTexture(m_MaterialTextures[i], GL_TEXTURE_2D, GL_LINEAR_MIPMAP_LINEAR, GL_LINEAR);
        // Set before the upload, which then fills the smaller levels that the mipmap filter needs;
        // without them the texture would be incomplete.
        glTexParameteri(GL_TEXTURE_2D, GL_GENERATE_MIPMAP, GL_TRUE);
        glTexImage2D(GL_TEXTURE_2D, 0, bytes == 4 ? GL_RGBA : GL_RGB, width, height, 0, format, GL_UNSIGNED_BYTE,
            pixels.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    // Part of the render state, so the next Render draws again even if nothing else changed.
    ++m_TextureVersion;
}

int TModel::GetMaterialTexture(unsigned material) const
{
    return material < m_MaterialTextures.size() ? m_MaterialTextures[material] : -1;
}

// An index without an animation still gives an instance, one with index -1, no picture and no
// duration. The model keeps the pointer, and RemoveInstance deletes it.
TModelInstance* TModel::CreateInstance(int index)
{
    TModelInstance* instance = nullptr;
    if (m_Scene != nullptr && index >= 0 && unsigned(index) < m_Scene->mNumAnimations) {
        const aiAnimation* animation = m_Scene->mAnimations[index];
        instance = new TModelInstance(this, m_Path, index, animation->mName.C_Str(), animation->mDuration,
            animation->mTicksPerSecond, m_RenderPicture.get(), m_RenderTexture);
    } else {
        instance = new TModelInstance(this, m_Path, -1, std::string(), 0.0, 0.0, nullptr, -1);
    }
    m_Instances.push_back(instance);
    return instance;
}

// Returns how many instances are left, so the caller can tell when the model is unused. A pointer
// that is not in the list is not deleted.
int TModel::RemoveInstance(TModelInstance* instance)
{
    auto it = std::find(m_Instances.begin(), m_Instances.end(), instance);
    if (it != m_Instances.end()) {
        m_Instances.erase(it);
        delete instance;
    }
    return int(m_Instances.size());
}

// The index is stored even when the scene has no such animation; the animator then keeps its
// earlier one.
void TModel::ApplyAnimation(int index)
{
    if (index == m_Animation)
        return;
    m_Animation = index;
    if (m_Scene != nullptr && m_Animator && index >= 0 && unsigned(index) < m_Scene->mNumAnimations)
        m_Animator->SetAnimation(index);
}

void TModel::SetRotation(int angle)
{
    m_Rotation = float(angle) + 90.0f;
    m_Scale = float(m_Outfit.GetInt(kFieldOutfitModelScale)) / 100.0f;
    // Measures the box along each axis from the origin: -3 to 4 gives sqrt(9 + 16) = 5, and 0 to 2
    // gives 2.
    const float ex = std::sqrt(m_BoxMin.x * m_BoxMin.x + m_BoxMax.x * m_BoxMax.x);
    const float ey = std::sqrt(m_BoxMin.y * m_BoxMin.y + m_BoxMax.y * m_BoxMax.y);
    const float ez = std::sqrt(m_BoxMin.z * m_BoxMin.z + m_BoxMax.z * m_BoxMax.z);
    const float length = std::sqrt(ex * ex + ey * ey + ez * ez);
    // Brings models of different file units to about the same size. The guard covers a call before
    // a model is loaded, when the box may have no extent.
    const float k = length > 0.0f ? 1.0f / length : 1.0f;
    const float s = m_Scale;
    // A vertex passes these steps in reverse: moved by -ey * s / 2, turned about y, scaled by the
    // outfit's scale, then by k with y mirrored. A model from y = 0 to 2 at scale 1 is moved down
    // by 1 and so lies from -1 to 1 around the centre.
    glm::mat4 model = glm::scale(glm::mat4(1.0f), glm::vec3(k, -k, k));
    model = glm::scale(model, glm::vec3(s, s, s));
    model = glm::rotate(model, glm::radians(m_Rotation), glm::vec3(0.0f, 1.0f, 0.0f));
    m_ModelMatrix = glm::translate(model, glm::vec3(0.0f, -ey * s * 0.5f, 0.0f));

    // Half the side of the shadow square. The model matrix multiplies by s again, so dividing here
    // keeps the shadow's size apart from the scale: ex 3, ez 4 and s 2 give 0.75, which the scale
    // makes 1.5.
    const float r = s != 0.0f ? std::min(ex, ez) / (2.0f * s) : 0.0f;
    // Four corners of x, y, z, w in the model's own space at y = 0; the indices and texture
    // coordinates in DrawShadow rely on this order.
    m_ShadowQuad = {-r, 0.0f, -r, 1.0f, r, 0.0f, -r, 1.0f, r, 0.0f, r, 1.0f, -r, 0.0f, r, 1.0f};

    m_Camera->SetHeight(-(float(m_Outfit.GetInt(kFieldOutfitCameraHeight)) / 100.0f) * ey * s * 0.5f);
    m_Camera->SetPitch(float(m_Outfit.GetInt(kFieldOutfitCameraPitch)));
    m_Camera->Update();
    // The first placement computes them too: a camera left at height 0 reports no change.
    if (m_Camera->TakeChanged() || !m_BoundsComputed)
        ComputeProjectedBounds();

    m_Light->SetPosition(glm::vec3(m_Outfit.GetFloat(kFieldOutfitLightX), m_Outfit.GetFloat(kFieldOutfitLightY),
        m_Outfit.GetFloat(kFieldOutfitLightZ)));
    m_Light->SetDiffuse(ModelColour(m_Outfit.GetInt(kFieldOutfitDiffuseColour)));
    m_Light->SetAmbient(ModelColour(m_Outfit.GetInt(kFieldOutfitAmbientColour)));
    ReadShading();
}

glm::mat4 TModel::GetProjectionViewModel() const
{
    return m_Camera->GetProjection() * m_Camera->GetView() * m_ModelMatrix;
}

// Projects the meshes as stored, without their bones. m_Bounds holds the least x, greatest y,
// greatest x and least y, in that order.
void TModel::ComputeProjectedBounds()
{
    const glm::mat4 m = GetProjectionViewModel();
    // Starts inside out, so that vertices within the picture widen it. With no vertex the extents
    // come out negative, which ModelScreenRect answers with the size of the area.
    m_Bounds = {1.0f, 0.0f, 0.0f, 1.0f};
    m_BoundsComputed = true;
    for (const auto& mesh : m_Meshes) {
        if (!mesh)
            continue;
        for (unsigned v = 0; v < mesh->vertexCount; ++v) {
            const float* p = &mesh->positions[size_t(v) * 4];
            float x = 0.0f;
            float y = 0.0f;
            if (!ProjectToUnit(m, glm::vec4(p[0], p[1], p[2], p[3]), x, y))
                continue;
            m_Bounds[0] = std::min(m_Bounds[0], x);
            m_Bounds[1] = std::max(m_Bounds[1], y);
            m_Bounds[2] = std::max(m_Bounds[2], x);
            m_Bounds[3] = std::min(m_Bounds[3], y);
        }
    }
}

TPoint TModel::GetProjectedPoint() const
{
    float x = 0.0f;
    float y = 0.0f;
    if (!ProjectToUnit(GetProjectionViewModel(), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), x, y))
        return TPoint(0, 0);
    return TPoint(TruncToInt(double(x) * kModelPictureSize), TruncToInt(double(y) * kModelPictureSize));
}

TRect TModel::GetScreenRect(const TRect& area) const
{
    float x = 0.0f;
    float y = 0.0f;
    // x is the origin's place across the picture, from which ModelScreenRect sets the left edge;
    // without it the whole area is returned.
    if (!ProjectToUnit(GetProjectionViewModel(), glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), x, y))
        return area;
    // The picture shows its first rows at the top (the model matrix mirrors y for that),
    // so the bounds count rows downwards from the top as the rectangle does.
    return ModelScreenRect(m_Bounds[0], 1.0f - m_Bounds[3], m_Bounds[2], 1.0f - m_Bounds[1], x, area);
}

// Picks the smallest step that holds the drawn size: 300 gives 512, and 800 gives the full size.
// Fixed steps keep small changes of size from remaking the targets each time.
int TModel::TargetSizeFor(int drawnSize)
{
    for (int size : {128, 256, 512, 768}) {
        if (drawnSize <= size)
            return size;
    }
    return kModelPictureSize;
}

// Lists the values the picture depends on as floats, and Render compares the list with that of the
// last picture. A new setting that changes the drawing must be added here, or the old picture
// would be kept.
void TModel::MakeRenderState(int milliseconds, double framesPerSecond, int size, TRenderState& state) const
{
    std::vector<float>& v = state.values;
    v.clear();
    const auto add = [&](const float* values, size_t count) { v.insert(v.end(), values, values + count); };
    // Without an animator the time changes nothing.
    const float time[] = {m_Animator ? float(milliseconds) : 0.0f, m_Animator ? float(framesPerSecond) : 0.0f,
        float(m_Animation), float(size), float(m_TextureVersion)};
    add(time, std::size(time));
    add(glm::value_ptr(m_ModelMatrix), 16);
    add(glm::value_ptr(m_Camera->GetProjection()), 16);
    add(glm::value_ptr(m_Camera->GetView()), 16);
    add(glm::value_ptr(m_Light->GetPosition()), 3);
    add(glm::value_ptr(m_Light->GetAmbient()), 4);
    add(glm::value_ptr(m_Light->GetDiffuse()), 4);
    add(glm::value_ptr(m_ContourColour), 4);
    const float shading[] = {m_Contour ? 1.0f : 0.0f, m_ContourWidth, m_Toon ? 1.0f : 0.0f, float(m_ToonLevels),
        m_Shadow ? 1.0f : 0.0f, m_ShadowTranslucency};
    add(shading, std::size(shading));
    add(m_ShadowQuad.data(), m_ShadowQuad.size());
}

// Gives the texture and renderbuffers new storage under their old names, so the framebuffers keep
// their attachments. It leaves its own bindings behind; Render's TGLStateKeeper puts the old ones
// back.
bool TModel::ResizeTargets(int size)
{
    glBindTexture(GL_TEXTURE_2D, GLuint(m_RenderTexture));
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size, size, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_DepthRenderbuffer);
    if (m_Samples > 0) {
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, m_Samples, GL_DEPTH_COMPONENT24, size, size);
        glBindRenderbufferEXT(GL_RENDERBUFFER_EXT, m_ColourRenderbuffer);
        glRenderbufferStorageMultisampleEXT(GL_RENDERBUFFER_EXT, m_Samples, GL_RGBA8, size, size);
    } else {
        glRenderbufferStorageEXT(GL_RENDERBUFFER_EXT, GL_DEPTH_COMPONENT24, size, size);
    }
    m_PictureValid = false;
    if (CheckGLError())
        return false;
    // Set last, so that after an error the next Render at this size tries again.
    m_TargetSize = size;
    return true;
}

// Finds for each bone the box of the vertices it moves. A posed vertex is the weighted mean of its
// positions under its bones, so the boxes moved by the bones enclose the posed mesh, and
// DrawnRegion can project eight corners a bone instead of the vertices.
void TModel::ComputeBoneBoxes()
{
    constexpr float kBig = std::numeric_limits<float>::max();
    m_BoneBoxes.assign(m_Meshes.size(), {});
    m_MeshBounded.assign(m_Meshes.size(), true);
    for (size_t m = 0; m < m_Meshes.size(); ++m) {
        const TModelMesh* mesh = m_Meshes[m].get();
        if (!mesh)
            continue;
        auto& boxes = m_BoneBoxes[m];
        // An inside-out box, least above greatest, marks a bone without vertices. Entries 0 to 2
        // are the least x, y, z and 3 to 5 the greatest.
        boxes.assign(kModelBoneMatrices, {kBig, kBig, kBig, -kBig, -kBig, -kBig});
        for (unsigned v = 0; v < mesh->vertexCount; ++v) {
            const float* p = &mesh->positions[size_t(v) * 4];
            const float* w = &mesh->boneWeights[size_t(v) * 4];
            // The shader gives the fourth slot what the first three leave of 1: the
            // vertex stays within its bones' boxes only while no weight is negative.
            const float rest = 1.0f - (w[0] + w[1] + w[2]);
            // The small tolerance allows for rounding in weights that sum to 1. The comparisons
            // are negated together, so a NaN weight makes the mesh unbounded too, and DrawnRegion
            // then takes the whole target.
            if (!(w[0] >= 0.0f && w[1] >= 0.0f && w[2] >= 0.0f && rest >= -1e-4f) || !std::isfinite(p[0]) ||
                !std::isfinite(p[1]) || !std::isfinite(p[2]) || p[3] != 1.0f)
                m_MeshBounded[m] = false;
            // Slots of weight 0 widen a box as well, which can make it too large but not too
            // small.
            for (int k = 0; k < 4; ++k) {
                const int32_t bone = std::clamp<int32_t>(mesh->boneIndices[size_t(v) * 4 + size_t(k)], 0,
                    kModelBoneMatrices - 1);
                std::array<float, 6>& box = boxes[size_t(bone)];
                for (int axis = 0; axis < 3; ++axis) {
                    box[size_t(axis)] = std::min(box[size_t(axis)], p[axis]);
                    box[size_t(axis) + 3] = std::max(box[size_t(axis) + 3], p[axis]);
                }
            }
        }
    }
}

// Fills m_Draws with one entry per mesh a node refers to, so a mesh used by two nodes is drawn
// twice. count tells how many entries are valid for this picture, and bounded turns false once a
// mesh without reliable boxes is among them.
bool TModel::CollectDraws(const aiNode& node, int depth, size_t& count, bool& bounded)
{
    if (depth > kMaxNodeDepth)
        return true;
    for (unsigned i = 0; i < node.mNumMeshes; ++i) {
        const unsigned index = node.mMeshes[i];
        if (index >= m_Meshes.size() || !m_Meshes[index])
            continue;
        const aiMesh& sceneMesh = *m_Scene->mMeshes[index];
        // Entries from earlier pictures are reused with their storage, so the list grows but is
        // not cleared.
        if (count == m_Draws.size())
            m_Draws.emplace_back();
        TMeshDraw& draw = m_Draws[count];
        draw.mesh = index;
        // Starts with identity matrices, which leave vertices where they are: steps of 5 hit the
        // diagonal at 0, 5, 10 and 15. A mesh without bones is drawn with these.
        draw.bones.assign(size_t(kModelBoneMatrices) * 16, 0.0f);
        for (size_t b = 0; b < size_t(kModelBoneMatrices); ++b) {
            for (size_t d = 0; d < 4; ++d)
                draw.bones[b * 16 + d * 5] = 1.0f;
        }
        if (sceneMesh.mNumBones > 0 && m_Animator) {
            const std::vector<aiMatrix4x4>& matrices = m_Animator->GetBoneMatrices(&node, i);
            // Bones that do not match the animator's leave the mesh out of this picture.
            if (matrices.size() != sceneMesh.mNumBones)
                continue;
            // Bones beyond the size of the shader's array are cut off.
            const size_t used = std::min<size_t>(matrices.size(), kModelBoneMatrices);
            for (size_t b = 0; b < used; ++b) {
                // Assimp stores matrices by rows and GL reads them by columns: m[0][3], the shift
                // along x, goes to out[12].
                const aiMatrix4x4& m = matrices[b];
                float* out = &draw.bones[b * 16];
                for (int row = 0; row < 4; ++row) {
                    for (int column = 0; column < 4; ++column)
                        out[column * 4 + row] = m[row][column];
                }
            }
        }
        bounded = bounded && m_MeshBounded[index];
        // Counted at the end, so that an entry given up halfway is used again for the next mesh.
        ++count;
    }
    for (unsigned c = 0; c < node.mNumChildren; ++c) {
        if (node.mChildren[c] != nullptr)
            CollectDraws(*node.mChildren[c], depth + 1, count, bounded);
    }
    return true;
}

// Gives the pixels that the meshes and the shadow can touch, in the target's coordinates. Where
// this cannot be told it gives the whole target, and an empty rectangle when nothing lands on it.
TRect TModel::DrawnRegion(size_t count, bool bounded) const
{
    const int size = m_TargetSize;
    const TRect whole(0, 0, size, size);
    if (!bounded)
        return whole;
    const glm::mat4 m = GetProjectionViewModel();
    float minX = std::numeric_limits<float>::max();
    float minY = minX;
    float maxX = -minX;
    float maxY = -minX;
    bool any = false;
    const auto widen = [&](const glm::vec4& position) {
        const glm::vec4 c = m * position;
        // Behind the eye nothing tells where it lands.
        if (!(c.w > 0.0f) || !std::isfinite(c.w))
            return false;
        const float x = (c.x / c.w + 1.0f) * 0.5f;
        const float y = (c.y / c.w + 1.0f) * 0.5f;
        if (!std::isfinite(x) || !std::isfinite(y))
            return false;
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        any = true;
        return true;
    };
    for (size_t d = 0; d < count; ++d) {
        const TMeshDraw& draw = m_Draws[d];
        const auto& boxes = m_BoneBoxes[draw.mesh];
        for (size_t b = 0; b < boxes.size(); ++b) {
            const std::array<float, 6>& box = boxes[b];
            if (box[0] > box[3])
                continue;
            const glm::mat4 bone = glm::make_mat4(&draw.bones[b * 16]);
            // The three bits of corner choose least or greatest along x, y and z: 5 is binary 101,
            // so greatest x, least y, greatest z.
            for (int corner = 0; corner < 8; ++corner) {
                const glm::vec4 p(box[(corner & 1) ? 3 : 0], box[(corner & 2) ? 4 : 1], box[(corner & 4) ? 5 : 2],
                    1.0f);
                if (!widen(bone * p))
                    return whole;
            }
        }
    }
    if (m_Shadow) {
        for (size_t corner = 0; corner < 4; ++corner) {
            if (!widen(glm::make_vec4(&m_ShadowQuad[corner * 4])))
                return whole;
        }
    }
    if (!any)
        return TRect();
    // Outlines reach half their width beyond the faces; one pixel more for the samples
    // and the rounding.
    const float margin = (m_Contour ? m_ContourWidth * float(size) / float(kModelPictureSize) : 0.0f) + 2.0f;
    // Rounded outwards: at size 256 without an outline, x from 0.25 to 0.75 gives 64 - 2 = 62 to
    // 192 + 2 = 194.
    const float left = std::floor(minX * float(size) - margin);
    const float right = std::ceil(maxX * float(size) + margin);
    const float bottom = std::floor(minY * float(size) - margin);
    const float top = std::ceil(maxY * float(size) + margin);
    // Clamped while still float, since converting a value beyond the int range is undefined.
    const int x0 = int(std::clamp(left, 0.0f, float(size)));
    const int x1 = int(std::clamp(right, 0.0f, float(size)));
    const int y0 = int(std::clamp(bottom, 0.0f, float(size)));
    const int y1 = int(std::clamp(top, 0.0f, float(size)));
    if (x1 <= x0 || y1 <= y0)
        return TRect();
    return TRect(x0, y0, x1 - x0, y1 - y0);
}

namespace {

// An empty rectangle is left out, or its corner would stretch the result. (10, 10) of 20 x 20 and
// (40, 5) of 10 x 10 give (10, 5) of 40 x 25.
TRect Union(const TRect& a, const TRect& b)
{
    if (a.width <= 0 || a.height <= 0)
        return b;
    if (b.width <= 0 || b.height <= 0)
        return a;
    const int left = std::min(a.x, b.x);
    const int top = std::min(a.y, b.y);
    const int right = std::max(a.x + a.width, b.x + b.width);
    const int bottom = std::max(a.y + a.height, b.y + b.height);
    return TRect(left, top, right - left, bottom - top);
}

} // namespace

// Goes through pose, comparison with the last picture, region, clearing, meshes, shadow and, with
// multisampling, the copy into the texture. A picture that is still right costs the pose and the
// comparison alone.
void TModel::Render(int milliseconds, double framesPerSecond, int drawnSize)
{
    if (m_Scene == nullptr || m_ResolveFramebuffer == 0 || !m_LitProgram || !m_ToonProgram || !m_ShadowProgram)
        return;
    const int size = TargetSizeFor(drawnSize);
    // Comes before CollectDraws, which takes the bone matrices from the animator.
    if (m_Animator)
        m_Animator->Evaluate(double(milliseconds), framesPerSecond);
    TRenderState state;
    MakeRenderState(milliseconds, framesPerSecond, size, state);
    // The picture still shows exactly this: kept.
    if (m_PictureValid && state == m_Drawn && size == m_TargetSize)
        return;
    // Made after the early return, so a kept picture needs no GL queries.
    TGLStateKeeper keeper;
    if (size != m_TargetSize && !ResizeTargets(size))
        return;
    size_t count = 0;
    bool bounded = true;
    if (m_Scene->mRootNode != nullptr)
        CollectDraws(*m_Scene->mRootNode, 0, count, bounded);
    const TRect region = DrawnRegion(count, bounded);
    // What the picture showed before is cleared with it; after a resize all of it.
    const TRect cleared = m_PictureValid ? Union(region, m_DrawnRegion) : TRect(0, 0, size, size);

    glEnable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_1D);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_SCISSOR_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_ALPHA_TEST);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The model matrix mirrors y, so the file's counter-clockwise faces arrive clockwise.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The vertex and index arrays lie in client memory; with a buffer bound GL would take their
    // addresses as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);

    TGLShaderProgram& program = m_Toon ? *m_ToonProgram : *m_LitProgram;
    program.Use();
    SetMatrix(program, eUniformProjection, m_Camera->GetProjection());
    SetMatrix(program, eUniformView, m_Camera->GetView());
    SetMatrix(program, eUniformModel, m_ModelMatrix);
    glUniform3fv(program.GetUniform(eUniformLightPosition), 1, glm::value_ptr(m_Light->GetPosition()));
    glUniform4fv(program.GetUniform(eUniformLightAmbient), 1, glm::value_ptr(m_Light->GetAmbient()));
    glUniform4fv(program.GetUniform(eUniformLightDiffuse), 1, glm::value_ptr(m_Light->GetDiffuse()));
    glUniform4fv(program.GetUniform(eUniformContourColor), 1, glm::value_ptr(m_ContourColour));

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, m_Samples > 0 ? m_MultisampleFramebuffer : m_ResolveFramebuffer);
    glViewport(0, 0, size, size);
    // The scissor box limits the clear as well as the drawing, so pixels outside it, which are
    // already empty, are not touched.
    glScissor(cleared.x, cleared.y, cleared.width, cleared.height);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Outlines keep their width in the full-size picture's pixels.
    const float lineScale = float(size) / float(kModelPictureSize);
    for (size_t d = 0; d < count; ++d) {
        const TMeshDraw& draw = m_Draws[d];
        glUniformMatrix4fv(program.GetUniform(eUniformBoneMatrices), kModelBoneMatrices, GL_FALSE,
            draw.bones.data());
        DrawMesh(*m_Meshes[draw.mesh], program, lineScale);
    }
    TGLShaderProgram::Unuse();
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // The shadow is one flat sheet that may be seen from either side.
    glDisable(GL_CULL_FACE);
    if (m_Shadow)
        DrawShadow();
    if (m_Samples > 0 && cleared.width > 0 && cleared.height > 0) {
        // A blit obeys the scissor test too. Source and target rectangles are equal because a
        // multisample copy cannot scale.
        glDisable(GL_SCISSOR_TEST);
        glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, m_MultisampleFramebuffer);
        glBindFramebufferEXT(GL_DRAW_FRAMEBUFFER_EXT, m_ResolveFramebuffer);
        const int right = cleared.x + cleared.width;
        const int top = cleared.y + cleared.height;
        glBlitFramebufferEXT(cleared.x, cleared.y, right, top, cleared.x, cleared.y, right, top,
            GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    ClearGLErrors();
    // Kept for the next call: the state to compare with and the region to clear. The region is
    // what was drawn, not what was cleared, as the rest is empty now.
    m_Drawn = std::move(state);
    m_DrawnRegion = region;
    m_PictureValid = true;
    ++m_DrawCount;
}

void TModel::DrawMesh(const TModelMesh& mesh, TGLShaderProgram& program, float lineScale)
{
    if (m_Toon) {
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_1D, GLuint(m_ToonRamp));
        glUniform1i(program.GetUniform(eUniformToonTexture), 1);
    }
    // Lives to the end of the method, past both draw calls, and then switches the arrays off.
    TAttributeArrays arrays(program);
    arrays.Floats(eAttribPosition, 4, mesh.positions.data());
    arrays.Floats(eAttribNormal, 3, mesh.normals.data());
    arrays.Floats(eAttribTexCoord, 2, mesh.texCoords.data());
    arrays.Floats(eAttribBoneWeights, 4, mesh.boneWeights.data());
    arrays.Ints(eAttribBoneIndices, 4, mesh.boneIndices.data());
    const int texture = GetMaterialTexture(mesh.materialIndex);
    // Tells the shader where the colour comes from: 0 for the vertex colours, 1 for the texture;
    // the outline pass sends 2 instead.
    const int useTexture = texture >= 0 ? 1 : 0;
    if (texture >= 0) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, GLuint(texture));
        glUniform1i(program.GetUniform(eUniformTexture), 0);
    } else {
        arrays.Floats(eAttribColor, 4, mesh.colours.data());
    }
    const GLint useLocation = program.GetUniform(eUniformUseTexture);
    const GLsizei count = GLsizei(mesh.faceCount * 3);
    if (m_Contour && m_ContourWidth > 0.0f) {
        // The outline: back faces drawn as wide lines behind the model's front faces.
        glUniform1i(useLocation, 2);
        glCullFace(GL_FRONT);
        glPolygonMode(GL_BACK, GL_LINE);
        glDepthFunc(GL_LEQUAL);
        // The line shrinks with the target: a width of 4 at half size becomes 2. Below 1 it is
        // raised to 1, so that a thin outline is not lost in a small picture.
        glLineWidth(std::max(m_ContourWidth * lineScale, 1.0f));
        glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, mesh.indices.data());
        // Back to filled front faces and the strict depth test before the model itself is drawn.
        glCullFace(GL_BACK);
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glDepthFunc(GL_LESS);
    }
    glUniform1i(useLocation, useTexture);
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, mesh.indices.data());
    ClearGLErrors();
}

void TModel::DrawShadow()
{
    static const float kCorners[] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
    static const GLuint kIndices[] = {0, 2, 1, 0, 3, 2};
    TGLShaderProgram& program = *m_ShadowProgram;
    program.Use();
    SetMatrix(program, eUniformProjection, m_Camera->GetProjection());
    SetMatrix(program, eUniformView, m_Camera->GetView());
    // The same matrix as for the meshes, so the shadow turns and moves with the model.
    SetMatrix(program, eUniformModel, m_ModelMatrix);
    glUniform1f(program.GetUniform(eUniformShadowTranslucency), m_ShadowTranslucency);
    {
        TAttributeArrays arrays(program);
        arrays.Floats(eAttribPosition, 4, m_ShadowQuad.data());
        arrays.Floats(eAttribTexCoord, 2, kCorners);
        glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_INT, kIndices);
    }
    TGLShaderProgram::Unuse();
}
