/*
 * Compiles and links a vertex and a fragment shader into one GL program and hands out the
 * locations of its inputs. The constructor does the building and only logs a failure, so the
 * object exists even when the program cannot be used. GetAttribute and GetUniform ask GL on first
 * use and answer from their arrays after that. A current GL context is needed throughout, for the
 * destructor too.
 */
#include "mmedialib/GLShaderProgram.h"

#include <epoxy/gl.h>

#include "platform/Log.h"

namespace {

// In the order of TShaderAttribute, whose values index this table; kUniformNames follows
// TShaderUniform the same way.
const char* const kAttributeNames[eAttribCount] = {
    "inPosition", "inNormal", "inColor", "inTexCoord", "inBoneWeights", "inBoneIndices"};
const char* const kUniformNames[eUniformCount] = {"projectionMatrix", "viewMatrix", "modelMatrix",
    "lightPosition", "shadowTranslucency", "lightAmbientColor", "lightDiffuseColor", "contourColor",
    "boneMatrices", "useTexture", "texture", "toonTexture"};

// Returns the shader even when it did not compile; the link then fails as well.
GLuint CompileShader(GLenum kind, const char* source, const char* what)
{
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint status = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &status);
    if (status == GL_TRUE && glIsShader(shader))
        LogMessage("%s shader compiled (status: %i)\n", what, status);
    else
        LogWarning("%s shader not compiled (status: %i)\n", what, status);
    return shader;
}

} // namespace

TGLShaderProgram::TGLShaderProgram(const char* vertexSource, const char* fragmentSource)
{
    m_Attributes.fill(-1);
    m_Uniforms.fill(-1);
    m_VertexShader = CompileShader(GL_VERTEX_SHADER, vertexSource, "Vertex");
    m_FragmentShader = CompileShader(GL_FRAGMENT_SHADER, fragmentSource, "Fragment");
    m_Program = glCreateProgram();
    glAttachShader(m_Program, m_VertexShader);
    glAttachShader(m_Program, m_FragmentShader);
    // Attribute 0 is the one every driver draws from: the position.
    glBindAttribLocation(m_Program, 0, kAttributeNames[eAttribPosition]);
    // Attribute bindings take effect at the link, so the position must be bound before it.
    glLinkProgram(m_Program);
    GLint status = 0;
    glGetProgramiv(m_Program, GL_LINK_STATUS, &status);
    if (status == GL_TRUE && glIsProgram(m_Program))
        LogMessage("Shader linked (status: %i)\n", status);
    else
        LogWarning("Shader not linked (status: %i)\n", status);
}

TGLShaderProgram::~TGLShaderProgram()
{
    if (m_Program != 0)
        glDeleteProgram(m_Program);
    if (m_VertexShader != 0)
        glDeleteShader(m_VertexShader);
    if (m_FragmentShader != 0)
        glDeleteShader(m_FragmentShader);
}

void TGLShaderProgram::Use() const
{
    glUseProgram(m_Program);
}

void TGLShaderProgram::Unuse()
{
    glUseProgram(0);
}

int TGLShaderProgram::GetAttribute(TShaderAttribute attribute)
{
    // The flag is kept apart from the location because -1 is an answer too and would otherwise be
    // asked for again each time.
    if (!m_AttributeKnown[attribute]) {
        m_Attributes[attribute] = glGetAttribLocation(m_Program, kAttributeNames[attribute]);
        m_AttributeKnown[attribute] = true;
    }
    return m_Attributes[attribute];
}

int TGLShaderProgram::GetUniform(TShaderUniform uniform)
{
    if (!m_UniformKnown[uniform]) {
        m_Uniforms[uniform] = glGetUniformLocation(m_Program, kUniformNames[uniform]);
        m_UniformKnown[uniform] = true;
    }
    return m_Uniforms[uniform];
}
