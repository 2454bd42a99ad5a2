#pragma once
// What the drawing needs from a particle system: the emitters' particle arrays in
// their current state and the texture set of each emitter's picture. The particle code
// implements these views.

#include <cstdint>

struct TTextureSet;

enum TParticleLayout : int {
    eParticleLayoutPlain = 0, // x, y, z, size, colour
    eParticleLayoutFrames = 1, // + frame column, row
    eParticleLayoutLines = 2, // + previous x, y, z
    eParticleLayoutBlend = 3, // + blend weight, current frame, next frame
};

struct TParticleDrawInfo {
    int liveCount = 0;
    const float* particles = nullptr;
    int stride = 0; // floats a particle
    int layoutMode = 0; // TParticleLayout
    int blendMode = 0; // 0 alpha with depth order, 1 additive, 2 screen-like
    int columns = 1;
    int rows = 1;
    // Ranks by ascending z (blend mode 0), each the particle's offset in floats.
    const uint32_t* depthOrder = nullptr;
    float frameAspect = 1.0f; // the last aspect the drawing stored
};

class TParticleEmitterDrawable {
public:
    virtual ~TParticleEmitterDrawable() = default;
    virtual TParticleDrawInfo GetParticleDrawInfo() = 0;
    // The drawing tells the emitter the width / height of one frame.
    virtual void SetFrameAspect(float aspect) = 0;
};

class TParticleSystemDrawable {
public:
    virtual ~TParticleSystemDrawable() = default;
    virtual int GetEmitterCount() const = 0;
    virtual TParticleEmitterDrawable* GetEmitter(int index) = 0;
    // The texture set of the emitter's picture; null when it has none.
    virtual TTextureSet* GetEmitterTextureSet(int index) = 0;
};
