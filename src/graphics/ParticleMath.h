#pragma once
// The small vector and matrix values of the particle space, and the particles' own
// random generator (shared by every emitter, never the game's random source).

#include <cmath>
#include <cstdint>

struct TVector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    float Length() const { return std::sqrt(x * x + y * y + z * z); }
    TVector3 operator+(const TVector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    TVector3 operator-(const TVector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    TVector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    TVector3 operator/(float s) const { return {x / s, y / s, z / s}; }
    TVector3& operator+=(const TVector3& v) { return *this = *this + v; }
    TVector3& operator-=(const TVector3& v) { return *this = *this - v; }
    TVector3& operator*=(float s) { return *this = *this * s; }
    TVector3& operator/=(float s) { return *this = *this / s; }
};

TVector3 RotateX(const TVector3& v, float angle);
TVector3 RotateY(const TVector3& v, float angle);
TVector3 RotateZ(const TVector3& v, float angle);

// Nine floats row after row; a vector is multiplied as a column.
struct TMatrix3 {
    float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

    static TMatrix3 Identity() { return {}; }
    static TMatrix3 RotationX(float angle);
    static TMatrix3 RotationY(float angle);
    TMatrix3 operator*(const TMatrix3& b) const;
    TVector3 operator*(const TVector3& v) const
    {
        return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
    }
    TMatrix3 Transposed() const;
};

// The particles' generator: one 32-bit seed, the classic LCG step, bits 10 to 25.
void SetParticleSeed(uint32_t seed);
uint32_t GetParticleSeed();
int ParticleRandom();
// [0, n) for n > 0; a negative n gives a value from n to 0.
int ParticleRandomInt(int n);
// [0, x) for x > 0.
float ParticleRandomFloat(float x);
// Per channel t a + (1 - t) b, each channel kept within 0..255.
int MixColour(int a, int b, float t);
