#pragma once
// One emitter of a particle system: its particles live in slots 0 .. count - 1 of a
// float array whose record layout the drawing reads, their velocities and lives in a
// state array of the same slots. Everything is counted in 25 ms steps.
// TGParticleEmitter sets itself up from a Particles data object.

#include <array>
#include <cstdint>
#include <memory>

#include "graphics/FloatRadixSorter.h"
#include "graphics/ParticleDrawing.h"
#include "graphics/ParticleMath.h"

class TQuistralenObject;

// The most particles one emitter holds: a larger capacity in game data is cut to it.
constexpr int kMaxParticleCapacity = 100000;

// What a particle carries besides its drawn record: 7 four-byte words.
struct TParticleState {
    TVector3 velocity;
    int32_t remainingLife = 0;
    int32_t totalLife = 0;
    int32_t baseColour = 0;
    float baseSize = 0.0f;
};
static_assert(sizeof(TParticleState) == 7 * 4);

enum TParticleShape : int {
    eParticleShapeNone = 0,
    eParticleShapePoint = 1,
    eParticleShapeBox = 2,
};

class TParticleEmitter : public TParticleEmitterDrawable {
public:
    static constexpr int kCurveSize = 100;
    using TCurve = std::array<float, kCurveSize>;

    TParticleEmitter();
    ~TParticleEmitter() override;
    TParticleEmitter(const TParticleEmitter&) = delete;
    TParticleEmitter& operator=(const TParticleEmitter&) = delete;

    // New empty arrays for a capacity (cut to 0 .. kMaxParticleCapacity) and a record
    // layout; reseeds the particle generator from the clock.
    void Allocate(int capacity, int layoutMode);
    void Release();
    void SetPoint(const TVector3& position, const TVector3& direction, float spreadX, float spreadY);
    void SetBox(const TVector3& corner1, const TVector3& corner2, const TVector3& direction, float spreadX,
        float spreadY);
    // One 25 ms step: move, age, colour and size the live particles, let the dead go,
    // emit new ones and, with alpha blending, sort them by depth.
    void Update();
    // The ranks of the live particles by ascending z, as float offsets into the array.
    const uint32_t* SortByDepth();

    TParticleDrawInfo GetParticleDrawInfo() override;
    void SetFrameAspect(float aspect) override { m_FrameAspect = aspect; }

    int GetCount() const { return m_Count; }
    int GetCapacity() const { return m_Capacity; }
    int GetStride() const { return m_Stride; }
    int GetLayoutMode() const { return m_LayoutMode; }
    int GetBlendMode() const { return m_BlendMode; }
    int GetShape() const { return m_Shape; }
    int GetColumns() const { return m_Columns; }
    int GetRows() const { return m_Rows; }
    float GetRate() const { return m_Rate; }
    float GetCarry() const { return m_Carry; }
    const TMatrix3& GetEmissionMatrix() const { return m_EmissionMatrix; }
    const float* GetParticle(int slot) const { return m_Particles.get() + size_t(slot) * size_t(m_Stride); }
    const TParticleState& GetState(int slot) const { return m_States[size_t(slot)]; }
    const TFloatRadixSorter& GetDepthSorter() const { return m_DepthSorter; }
    // The last frame this step uses: the data's, or the grid's last cell.
    int GetLastFrameInUse() const;

    // Settings; Configure fills them from data, tests and the demo set them directly.
    void SetFrameGrid(int columns, int rows, int lastFrame);
    void SetBlendMode(int mode) { m_BlendMode = mode; }
    void SetRate(float rate);
    void SetLife(int minimum, int maximum);
    void SetSpeed(float minimum, float maximum);
    void SetSize(float minimum, float maximum);
    void SetColours(int a, int b) { m_ColourA = a, m_ColourB = b; }
    // Target colours with their curves; count kept within 0..4.
    void SetColourCurveCount(int count);
    void SetTargetColour(int k, int colour, const TCurve& curve);
    void SetSizeCurve(const TCurve& curve);
    void SetFrameCurve(const TCurve& curve) { m_FrameCurve = curve; }
    // Mode 0 constant, 1 weakened by distance, 2 radial; another mode leaves 0.
    void SetForce(int mode, const TVector3& force, float strength, const TVector3& centre);
    void SetDamping(float damping);

protected:
    float* Particle(int slot) { return m_Particles.get() + size_t(slot) * size_t(m_Stride); }
    void StepParticle(float* p, TParticleState& s, float lastFrame);
    void ApplyColourAndSize(float* p, const TParticleState& s, int age);
    void SetFrames(float* p, float frameValue, float lastFrame);
    void Emit(float lastFrame);

    float m_Carry = 0.0f;
    TVector3 m_Position{99999.9f, 0.0f, 0.0f};
    TVector3 m_BoxMinimum;
    TVector3 m_BoxSize;
    float m_SpreadX = 0.0f;
    float m_SpreadY = 0.0f;
    TMatrix3 m_EmissionMatrix;
    TFloatRadixSorter m_DepthSorter;
    int m_Columns = 1;
    int m_Rows = 1;
    int m_LastFrame = -1;
    int m_Shape = eParticleShapeNone;
    int m_LayoutMode = eParticleLayoutPlain;
    int m_ForceMode = 0;
    int m_BlendMode = 0;
    std::unique_ptr<float[]> m_Particles;
    int m_Stride = 5;
    std::unique_ptr<TParticleState[]> m_States;
    int m_Capacity = 0;
    int m_Count = 0;
    float m_Rate = 10.0f;
    TVector3 m_Centre;
    TVector3 m_Force{0.0f, -1.0f, 0.0f};
    float m_ForceStrength = 0.0f;
    float m_Damping = 0.999f;
    float m_SizeMinimum = 0.03f;
    float m_SizeMaximum = 0.3f;
    float m_FrameAspect = 1.0f;
    float m_SpeedMinimum = 1.0f;
    float m_SpeedMaximum = 1.0f;
    int m_LifeMinimum = 10000;
    int m_LifeMaximum = 10000;
    int m_ColourA = 0xFFFFFF;
    int m_ColourB = 0xFFFFFF;
    int m_ColourCurveCount = 1;
    std::array<int, 4> m_TargetColours{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
    std::array<TCurve, 4> m_ColourCurves{};
    TCurve m_SizeCurve;
    TCurve m_FrameCurve{};
};

class TGParticleEmitter : public TParticleEmitter {
public:
    // Set-up from a Particles object, then the pre-run: one step and 40 steps for every
    // second of the container's pre-run time. Nothing when the object is invalid.
    void Configure(const TQuistralenObject& particles);
};

// The pre-run time of a container is cut to this many seconds (40 steps each).
constexpr int kMaxParticlePreRunSeconds = 30;
