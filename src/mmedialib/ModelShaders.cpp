/*
 * Supplies the GLSL 1.20 sources for skinned models and their shadows, and computes the brightness
 * steps that the toon shader looks up. Both model fragment shaders are one shared body behind
 * different prefixes, so a change to the body's lighting reaches both. The vertex shader derives
 * the fourth bone weight from the other three, and its array size of 60 is plain text that must be
 * kept equal to kModelBoneMatrices by hand.
 */
#include "mmedialib/ModelShaders.h"

#include <string>

// Bone indices are integers: GL_EXT_gpu_shader4 gives GLSL 1.20 its integer attributes.
const char* const kSkinnedVertexShader = R"(#version 120
#extension GL_EXT_gpu_shader4 : enable
uniform mat4 projectionMatrix;
uniform mat4 viewMatrix;
uniform mat4 modelMatrix;
uniform mat4 boneMatrices[60];
attribute vec4 inPosition;
attribute vec3 inNormal;
attribute vec4 inColor;
attribute vec2 inTexCoord;
attribute vec4 inBoneWeights;
attribute ivec4 inBoneIndices;
varying vec3 worldNormal;
varying vec4 worldPosition;
varying vec4 color;
varying vec2 texCoord;
void main()
{
    vec4 weights = inBoneWeights;
    weights.w = 1.0 - (weights.x + weights.y + weights.z);
    vec4 position = weights.x * (boneMatrices[inBoneIndices.x] * inPosition)
        + weights.y * (boneMatrices[inBoneIndices.y] * inPosition)
        + weights.z * (boneMatrices[inBoneIndices.z] * inPosition)
        + weights.w * (boneMatrices[inBoneIndices.w] * inPosition);
    vec4 normal = vec4(inNormal, 0.0);
    vec4 skinnedNormal = weights.x * (boneMatrices[inBoneIndices.x] * normal)
        + weights.y * (boneMatrices[inBoneIndices.y] * normal)
        + weights.z * (boneMatrices[inBoneIndices.z] * normal)
        + weights.w * (boneMatrices[inBoneIndices.w] * normal);
    worldNormal = (modelMatrix * skinnedNormal).xyz;
    worldPosition = modelMatrix * position;
    color = inColor;
    texCoord = inTexCoord;
    gl_Position = projectionMatrix * viewMatrix * modelMatrix * position;
}
)";

namespace {

// The lit and the toon fragment shader differ only in the diffuse factor: the toon one
// looks it up in the ramp.
const char* const kShadedFragmentBody = R"(uniform vec3 lightPosition;
uniform vec4 lightAmbientColor;
uniform vec4 lightDiffuseColor;
uniform vec4 contourColor;
uniform int useTexture;
uniform sampler2D texture;
varying vec3 worldNormal;
varying vec4 worldPosition;
varying vec4 color;
varying vec2 texCoord;
void main()
{
    if (useTexture > 1) {
        gl_FragColor = contourColor;
        return;
    }
    vec4 base = useTexture == 0 ? color : texture2D(texture, texCoord);
    vec3 N = normalize(worldNormal);
    vec3 L = normalize(lightPosition);
    float diffuse = DIFFUSE(max(0.0, dot(N, L)));
    gl_FragColor = vec4((base * lightAmbientColor + base * lightDiffuseColor * diffuse).rgb, 1.0);
}
)";

} // namespace

const char* LitFragmentShader()
{
    // Built on the first call and kept for the rest of the run, so the returned pointer stays
    // valid. The version line must come first in a GLSL source, which is why the prefix carries it
    // and the body has none.
    static const std::string source = std::string("#version 120\n#define DIFFUSE(d) (d)\n") + kShadedFragmentBody;
    return source.c_str();
}

const char* ToonFragmentShader()
{
    // The macro turns the diffuse factor, already between 0 and 1, into a coordinate of the ramp
    // and takes the red channel as the new factor.
    static const std::string source =
        std::string("#version 120\nuniform sampler1D toonTexture;\n#define DIFFUSE(d) texture1D(toonTexture, d).r\n")
        + kShadedFragmentBody;
    return source.c_str();
}

const char* const kShadowVertexShader = R"(#version 120
uniform mat4 viewMatrix;
uniform mat4 projectionMatrix;
uniform mat4 modelMatrix;
attribute vec4 inPosition;
attribute vec2 inTexCoord;
varying vec2 texCoord;
void main()
{
    texCoord = inTexCoord;
    gl_Position = projectionMatrix * viewMatrix * modelMatrix * inPosition;
}
)";

// The shadow is a black disc that fades outwards. With a translucency of 0.2 the alpha is 0.8 at
// the centre, 0.3 at distance 0.25, and 0 from distance 0.4 on.
const char* const kShadowFragmentShader = R"(#version 120
uniform float shadowTranslucency;
varying vec2 texCoord;
void main()
{
    float d = distance(texCoord, vec2(0.5, 0.5));
    gl_FragColor = vec4(0.0, 0.0, 0.0, clamp(1.0 - d / 0.5 - shadowTranslucency, 0.0, 1.0));
}
)";

std::vector<float> ToonRampValues(int levels)
{
    std::vector<float> values(kToonRampTexels, 1.0f);
    // No levels: no bands. One level is one band of full light (it has no darker step).
    if (levels <= 0)
        return values;
    // Four levels give bands of 16 texels with the values 0, 1/3, 2/3 and 1. Three levels give
    // bands of 21, and the leftover texel 63 keeps its initial white, which equals the last band.
    // More than 64 levels divide to 0 and leave the ramp all white.
    const int band = 64 / levels;
    if (band == 0)
        return values;
    for (int i = 0; i < levels; ++i) {
        // A single level is handled apart because the division would be 0 by 0.
        const float value = levels == 1 ? 1.0f : float(i) / float(levels - 1);
        for (int t = i * band; t < (i + 1) * band && t < kToonRampTexels; ++t)
            values[std::size_t(t)] = value;
    }
    return values;
}
