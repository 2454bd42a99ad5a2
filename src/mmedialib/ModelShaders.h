#pragma once
// The GLSL sources of the model programs and the values of the toon ramp.

#include <cstddef>
#include <vector>

constexpr int kModelBoneMatrices = 60;
constexpr int kToonRampTexels = 128;

extern const char* const kSkinnedVertexShader;
const char* LitFragmentShader();
const char* ToonFragmentShader();
extern const char* const kShadowVertexShader;
extern const char* const kShadowFragmentShader;

// One grey value per texel: `levels` bands of equal width over the first half, the
// rest (and everything when there are no bands) white.
std::vector<float> ToonRampValues(int levels);
