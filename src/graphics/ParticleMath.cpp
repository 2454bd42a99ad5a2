/*
 * Turns vectors, builds and combines 3x3 matrices, draws pseudo-random numbers and mixes packed
 * colours. RotationX and RotationY use the same signs as RotateX and RotateY, so the matrix and
 * the direct form give the same turn. The random helpers all advance one seed, so an added or
 * removed draw changes the values that follow.
 */
#include "graphics/ParticleMath.h"

#include <initializer_list>

namespace {

uint32_t g_ParticleSeed = 0;

} // namespace

TVector3 RotateX(const TVector3& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x, v.y * c + v.z * s, v.z * c - v.y * s};
}

TVector3 RotateY(const TVector3& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.z * s, v.y, v.z * c + v.x * s};
}

// A quarter turn takes (1, 0, 0) to (0, 1, 0), whereas RotateX takes (0, 1, 0) to (0, 0, -1): the
// sense of turn differs between the axes.
TVector3 RotateZ(const TVector3& v, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {v.x * c - v.y * s, v.y * c + v.x * s, v.z};
}

TMatrix3 TMatrix3::RotationX(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {{1, 0, 0, 0, c, s, 0, -s, c}};
}

TMatrix3 TMatrix3::RotationY(float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    return {{c, 0, -s, 0, 1, 0, s, 0, c}};
}

// The right factor acts first: (a * b) * v equals a * (b * v), apart from rounding.
TMatrix3 TMatrix3::operator*(const TMatrix3& b) const
{
    TMatrix3 product;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j)
            product.m[3 * i + j] = m[3 * i] * b.m[j] + m[3 * i + 1] * b.m[3 + j] + m[3 * i + 2] * b.m[6 + j];
    }
    return product;
}

TMatrix3 TMatrix3::Transposed() const { return {{m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}}; }

void SetParticleSeed(uint32_t seed) { g_ParticleSeed = seed; }

uint32_t GetParticleSeed() { return g_ParticleSeed; }

int ParticleRandom()
{
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. Seed 0 becomes 2531011
    // and the draw is 2471, from which ParticleRandomInt(100) makes 247100 >> 16 = 3.
    g_ParticleSeed = g_ParticleSeed * 214013u + 2531011u;
    return int((g_ParticleSeed >> 10) & 0xFFFF);
}

int ParticleRandomInt(int n)
{
    // In 64 bits the product never overflows; for 0..0x7FFF it equals the 32-bit one,
    // and a negative n shifts towards minus infinity.
    return int((int64_t(n) * ParticleRandom()) >> 16);
}

float ParticleRandomFloat(float x) { return float(ParticleRandom()) * x / 65536.0f; }

int MixColour(int a, int b, float t)
{
    int result = 0;
    for (int shift : {16, 8, 0}) {
        // Fractions are cut, not rounded: 255 and 0 mixed at t = 0.5 give 127.
        const float channel = t * float((a >> shift) & 0xFF) + (1.0f - t) * float((b >> shift) & 0xFF);
        // Weights outside 0..1 (or not a number) from game data stay within the byte.
        const int value = channel >= 0.0f ? (channel < 255.0f ? int(channel) : 255) : 0;
        result |= value << shift;
    }
    return result;
}
