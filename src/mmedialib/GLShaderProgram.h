#pragma once
// One GLSL program of a vertex and a fragment shader, compiled and linked at
// construction. Locations are looked up once and kept.

#include <array>

enum TShaderAttribute : int {
    eAttribPosition,
    eAttribNormal,
    eAttribColor,
    eAttribTexCoord,
    eAttribBoneWeights,
    eAttribBoneIndices,
    eAttribCount,
};

enum TShaderUniform : int {
    eUniformProjection,
    eUniformView,
    eUniformModel,
    eUniformLightPosition,
    eUniformShadowTranslucency,
    eUniformLightAmbient,
    eUniformLightDiffuse,
    eUniformContourColor,
    eUniformBoneMatrices,
    eUniformUseTexture,
    eUniformTexture,
    eUniformToonTexture,
    eUniformCount,
};

class TGLShaderProgram {
public:
    TGLShaderProgram(const char* vertexSource, const char* fragmentSource);
    ~TGLShaderProgram();
    TGLShaderProgram(const TGLShaderProgram&) = delete;
    TGLShaderProgram& operator=(const TGLShaderProgram&) = delete;

    void Use() const;
    static void Unuse();
    unsigned GetProgram() const { return m_Program; }
    // -1 when the program has no such input.
    int GetAttribute(TShaderAttribute attribute);
    int GetUniform(TShaderUniform uniform);

private:
    unsigned m_VertexShader = 0;
    unsigned m_FragmentShader = 0;
    unsigned m_Program = 0;
    std::array<int, eAttribCount> m_Attributes;
    std::array<int, eUniformCount> m_Uniforms;
    std::array<bool, eAttribCount> m_AttributeKnown {};
    std::array<bool, eUniformCount> m_UniformKnown {};
};
