/*
 * Simulates particles on the CPU and keeps them in the float layout that the drawing reads. Two
 * parallel arrays hold the drawn floats and the private state, such as velocity and life; the live
 * particles fill the first m_Count slots of both. Configure passes game data through the setters,
 * allocates the arrays and runs the effect ahead. After that, Update steps the live particles,
 * emits new ones and, for blend mode 0, sorts by depth. GetParticleDrawInfo lends out pointers
 * into the arrays, which the next Allocate or Release makes invalid.
 */
#include "graphics/ParticleEmitter.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "data/GameFields.h"
#include "data/QuistralenObject.h"
#include "platform/Clock.h"

namespace {

// Floats a particle by layout: position, size and colour take 5; a frame cell adds 2, a previous
// position 3, a blend weight with two cells 5.
constexpr int kStrides[4] = {5, 7, 8, 10};
// Frame numbers stay exact as floats.
constexpr int64_t kMaxFrames = int64_t(1) << 24;
// Positions, sizes and speeds of game data beyond this are cut to it, so that no step
// runs into infinities.
constexpr float kMaxMagnitude = 1.0e6f;
constexpr float kDegrees = 3.1415927f / 180.0f;

// A float from game data within +-kMaxMagnitude; not a number gives the fallback.
float Bounded(float value, float fallback = 0.0f)
{
    // Tested first, because std::clamp passes a NaN through.
    if (std::isnan(value))
        return fallback;
    return std::clamp(value, -kMaxMagnitude, kMaxMagnitude);
}

TVector3 Bounded(const TVector3& v) { return {Bounded(v.x), Bounded(v.y), Bounded(v.z)}; }

// Gives the rotation that takes +z onto direction. r1 turns the direction about y until x is 0, r2
// turns it about x onto +z, and the transpose inverts both. For (0, 1, 0) c is 0, so r1 is not
// computed; beta is acos(0), 90 degrees, negated because y is positive.
TMatrix3 EmissionMatrixFor(TVector3 direction)
{
    TMatrix3 r1;
    const float c = std::sqrt(direction.x * direction.x + direction.z * direction.z);
    if (c > 0.0f) {
        // Rounding can push the quotient past 1, where acos returns NaN. acos covers just 0 to 180
        // degrees, so the sign of x picks the side.
        float alpha = std::acos(std::clamp(direction.z / c, -1.0f, 1.0f));
        if (!(direction.x > 0.0f))
            alpha = -alpha;
        r1 = TMatrix3::RotationY(alpha);
        direction = r1 * direction;
    }
    TMatrix3 r2;
    const float f = std::sqrt(direction.y * direction.y + direction.z * direction.z);
    if (f > 0.0f) {
        float beta = std::acos(std::clamp(direction.z / f, -1.0f, 1.0f));
        if (direction.y > 0.0f)
            beta = -beta;
        r2 = TMatrix3::RotationX(beta);
    }
    return (r2 * r1).Transposed();
}

void StoreInt(float* slot, int32_t value) { std::memcpy(slot, &value, sizeof value); }

// The curve of a float list with exactly 100 entries, else every value the fallback.
TParticleEmitter::TCurve ReadCurve(const TQuistralenObject& particles, int field, float fallback)
{
    TParticleEmitter::TCurve curve;
    curve.fill(fallback);
    TFloatList list;
    if (particles.GetFloatList(field, list) == TParticleEmitter::kCurveSize)
        std::copy(list.begin(), list.end(), curve.begin());
    return curve;
}

} // namespace

// A curve of ones leaves the base sizes unchanged until SetSizeCurve replaces it.
TParticleEmitter::TParticleEmitter() { m_SizeCurve.fill(1.0f); }

TParticleEmitter::~TParticleEmitter() = default;

// Discards all particles but keeps what the setters stored. An unknown layout becomes the plain
// one, and a capacity of 0 or less leaves the arrays null, so that Update does nothing.
void TParticleEmitter::Allocate(int capacity, int layoutMode)
{
    Release();
    m_LayoutMode = layoutMode >= 0 && layoutMode <= 3 ? layoutMode : eParticleLayoutPlain;
    m_Stride = kStrides[m_LayoutMode];
    m_Carry = 0.0f;
    m_Count = 0;
    m_Capacity = std::clamp(capacity, 0, kMaxParticleCapacity);
    if (m_Capacity > 0) {
        m_Particles = std::make_unique<float[]>(size_t(m_Capacity) * size_t(m_Stride));
        m_States = std::make_unique<TParticleState[]>(size_t(m_Capacity));
    }
    SetParticleSeed(uint32_t(NowMilliseconds()));
}

void TParticleEmitter::Release()
{
    m_Particles.reset();
    m_States.reset();
    m_Capacity = 0;
    m_Count = 0;
    m_DepthSorter.Release();
}

void TParticleEmitter::SetPoint(const TVector3& position, const TVector3& direction, float spreadX, float spreadY)
{
    m_Position = Bounded(position);
    // The spreads are full angles in radians; Emit uses half to either side.
    m_SpreadX = Bounded(spreadX);
    m_SpreadY = Bounded(spreadY);
    m_EmissionMatrix = EmissionMatrixFor(direction);
    m_Shape = eParticleShapePoint;
}

void TParticleEmitter::SetBox(const TVector3& corner1, const TVector3& corner2, const TVector3& direction,
    float spreadX, float spreadY)
{
    const TVector3 a = Bounded(corner1), b = Bounded(corner2);
    // The corners may come in any order: x values of 3 and -1 give a minimum of -1 and a size of
    // 4.
    m_BoxMinimum = {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)};
    m_BoxSize = TVector3{std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)} - m_BoxMinimum;
    m_SpreadX = Bounded(spreadX);
    m_SpreadY = Bounded(spreadY);
    m_EmissionMatrix = EmissionMatrixFor(direction);
    m_Shape = eParticleShapeBox;
}

void TParticleEmitter::SetFrameGrid(int columns, int rows, int lastFrame)
{
    // At least 1, because cells are found by dividing the frame number by m_Columns.
    m_Columns = std::max(1, columns);
    m_Rows = std::max(1, rows);
    m_LastFrame = lastFrame;
}

void TParticleEmitter::SetRate(float rate)
{
    // The rate counts particles per Update and may be a fraction. NaN and negative rates become 0.
    m_Rate = std::isnan(rate) ? 0.0f : std::clamp(rate, 0.0f, float(kMaxParticleCapacity));
}

void TParticleEmitter::SetLife(int minimum, int maximum)
{
    // The age divides by the life, and a life below 1 would never reach its end.
    m_LifeMinimum = std::max(1, minimum);
    m_LifeMaximum = std::max(1, maximum);
}

void TParticleEmitter::SetSpeed(float minimum, float maximum)
{
    m_SpeedMinimum = Bounded(minimum);
    m_SpeedMaximum = Bounded(maximum);
}

void TParticleEmitter::SetSize(float minimum, float maximum)
{
    m_SizeMinimum = Bounded(minimum);
    m_SizeMaximum = Bounded(maximum);
}

void TParticleEmitter::SetColourCurveCount(int count) { m_ColourCurveCount = std::clamp(count, 0, 4); }

void TParticleEmitter::SetTargetColour(int k, int colour, const TCurve& curve)
{
    if (k < 0 || k >= 4)
        return;
    m_TargetColours[size_t(k)] = colour;
    m_ColourCurves[size_t(k)] = curve;
}

void TParticleEmitter::SetSizeCurve(const TCurve& curve)
{
    for (size_t i = 0; i < curve.size(); ++i)
        m_SizeCurve[i] = Bounded(curve[i]);
}

void TParticleEmitter::SetForce(int mode, const TVector3& force, float strength, const TVector3& centre)
{
    m_ForceMode = mode >= 0 && mode <= 2 ? mode : 0;
    m_Force = Bounded(force);
    m_ForceStrength = Bounded(strength);
    m_Centre = Bounded(centre);
}

void TParticleEmitter::SetDamping(float damping)
{
    // Above 1 the velocity would grow without end; below 0 it would flip every step.
    m_Damping = std::isnan(damping) ? 0.999f : std::clamp(damping, 0.0f, 1.0f);
}

int TParticleEmitter::GetLastFrameInUse() const
{
    // Counted in 64 bits, as the product can overflow an int. A 4x2 grid gives 7: a setting of 5
    // stays 5, while -1 or 20 gives 7.
    const int64_t last = std::min(int64_t(m_Columns) * int64_t(m_Rows), kMaxFrames) - 1;
    // -1 (and any other negative value) means the grid's last cell.
    if (m_LastFrame < 0 || m_LastFrame > last)
        return int(last);
    return m_LastFrame;
}

// Sets the look for one curve position, age 0 to 99. It starts from the values fixed at birth, not
// from the last step's result, so the curves do not compound.
void TParticleEmitter::ApplyColourAndSize(float* p, const TParticleState& s, int age)
{
    int colour = s.baseColour;
    // Each target mixes into the result of the one before, so their order matters.
    for (int k = 0; k < m_ColourCurveCount; ++k)
        colour = MixColour(m_TargetColours[size_t(k)], colour, m_ColourCurves[size_t(k)][size_t(age)]);
    StoreInt(p + 4, colour);
    p[3] = m_SizeCurve[size_t(age)] * s.baseSize;
}

// Splits a fractional frame number into current cell, next cell and weight. With 4 columns and a
// last frame of 7, 5.5 gives frame 5 at column 1, row 1, frame 6 at column 2, row 1, and a weight
// of 127.
void TParticleEmitter::SetFrames(float* p, float frameValue, float lastFrame)
{
    // Curve values outside 0..1 from game data stay on the grid.
    const float v = frameValue >= 0.0f ? std::min(frameValue, lastFrame) : 0.0f;
    const int current = int(v);
    const int weight = int((v - float(current)) * 255.0f);
    // The same weight in all four bytes makes red, green, blue and alpha blend alike: 127 becomes
    // 0x7F7F7F7F.
    StoreInt(p + 5, int32_t(uint32_t(weight) * 0x01010101u));
    // On the last frame the next one is the same, so no cell past it is shown.
    const int next = lastFrame > float(current) ? current + 1 : current;
    p[6] = float(current % m_Columns);
    p[7] = float(current / m_Columns);
    p[8] = float(next % m_Columns);
    p[9] = float(next / m_Columns);
}

// Moves the particle by its present velocity, changes the velocity for the new position, then sets
// the look for the new age. Update removes the particle once its remaining life is used up.
void TParticleEmitter::StepParticle(float* p, TParticleState& s, float lastFrame)
{
    // Has to come before the move, or the line would have no length.
    if (m_LayoutMode == eParticleLayoutLines)
        std::memcpy(p + 5, p, 3 * sizeof(float));
    TVector3 position{p[0], p[1], p[2]};
    position += s.velocity;
    p[0] = position.x, p[1] = position.y, p[2] = position.z;

    const float d = m_Damping;
    switch (m_ForceMode) {
    case 0:
        // The velocity drifts towards m_Force, which acts as a final speed: with d = 0.9, a force
        // of 1 and a start at rest it goes 0.1, 0.19, 0.271.
        s.velocity = s.velocity * d + m_Force * (1.0f - d);
        break;
    case 1: {
        // A particle at the centre would divide by 0: the radial force's floor.
        const float distance = std::max((position - m_Centre).Length(), 0.1f);
        s.velocity = s.velocity * d + (m_Force / distance) * (1.0f - d);
        break;
    }
    default: {
        const TVector3 u = position - m_Centre;
        const float distance = std::max(u.Length(), 0.1f);
        // A positive strength pushes away from the centre, a negative one pulls towards it.
        // Strength 4 at distance 2 aims at a speed of 2.
        s.velocity = s.velocity * d + ((u / distance) * m_ForceStrength / distance) * (1.0f - d);
        break;
    }
    }

    const int before = s.remainingLife;
    s.remainingLife = before - 1;
    const int64_t total = std::max(s.totalLife, 1);
    // Maps the life onto the curve entries. With a life of 3, before runs 3, 2, 1 and gives 33,
    // 66, 99; Emit uses entry 0. 64 bits keep the product from overflowing.
    const int age = int(std::clamp<int64_t>((total - before + 1) * 99 / total, 0, kCurveSize - 1));
    ApplyColourAndSize(p, s, age);
    if (m_LayoutMode == eParticleLayoutBlend)
        SetFrames(p, m_FrameCurve[size_t(age)] * lastFrame, lastFrame);
}

// Emits the whole part of rate plus carry and keeps the fraction: a rate of 0.4 gives sums of 0.4,
// 0.8 and 1.2, so the third call emits one and carries 0.2. Particles beyond the capacity are
// dropped, not made up later.
void TParticleEmitter::Emit(float lastFrame)
{
    const float x = m_Rate + m_Carry;
    const int wanted = int(x);
    m_Carry = x - float(wanted);
    // Without a shape a new particle would have no place: nothing is emitted.
    if (m_Shape == eParticleShapeNone)
        return;
    for (int emitted = 0; emitted < wanted && m_Count < m_Capacity; ++emitted) {
        float* p = Particle(m_Count);
        TParticleState& s = m_States[size_t(m_Count)];
        const float a1 = ParticleRandomFloat(m_SpreadX) - m_SpreadX * 0.5f;
        const float a2 = ParticleRandomFloat(m_SpreadY) - m_SpreadY * 0.5f;
        const float t = ParticleRandomFloat(1.0f);
        const float speed = ParticleRandomFloat(m_SpeedMaximum - m_SpeedMinimum) + m_SpeedMinimum;
        // Starts along +z, the axis that m_EmissionMatrix turns onto the emission direction, so
        // the spread has to be applied before that turn.
        TVector3 u{0.0f, 0.0f, speed};
        u = m_EmissionMatrix * RotateY(RotateX(u, a1), a2);

        TVector3 position = m_Position;
        if (m_Shape == eParticleShapeBox) {
            position.x = m_BoxMinimum.x + ParticleRandomFloat(m_BoxSize.x);
            position.y = m_BoxMinimum.y + ParticleRandomFloat(m_BoxSize.y);
            position.z = m_BoxMinimum.z + ParticleRandomFloat(m_BoxSize.z);
        }
        p[0] = position.x, p[1] = position.y, p[2] = position.z;

        s.baseSize = ParticleRandomFloat(m_SizeMaximum - m_SizeMinimum) + m_SizeMinimum;
        s.baseColour = MixColour(m_ColourA, m_ColourB, t);
        ApplyColourAndSize(p, s, 0);

        if (m_LayoutMode == eParticleLayoutFrames) {
            // lastFrame + 1 is the number of frames. StepParticle leaves these two slots alone, so
            // the particle keeps its frame for life.
            const int frame = ParticleRandomInt(int(lastFrame + 1.0f));
            p[5] = float(frame % m_Columns);
            p[6] = float(frame / m_Columns);
        } else if (m_LayoutMode == eParticleLayoutLines) {
            // The line starts with no length, rather than reaching to whatever the reused slot
            // held.
            std::memcpy(p + 5, p, 3 * sizeof(float));
        } else if (m_LayoutMode == eParticleLayoutBlend) {
            SetFrames(p, m_FrameCurve[0] * lastFrame, lastFrame);
        }

        s.velocity = u;
        s.totalLife = std::max(1, ParticleRandomInt(m_LifeMaximum - m_LifeMinimum) + m_LifeMinimum);
        s.remainingLife = s.totalLife;
        ++m_Count;
    }
}

// Steps before emitting, so a new particle is first shown at its birth position.
void TParticleEmitter::Update()
{
    if (!m_Particles)
        return;
    const float lastFrame = float(GetLastFrameInUse());
    const size_t stride = size_t(m_Stride);
    int i = 0;
    while (i < m_Count) {
        float* p = Particle(i);
        TParticleState& s = m_States[size_t(i)];
        StepParticle(p, s, lastFrame);
        if (s.remainingLife > 0) {
            ++i;
            continue;
        }
        // The last live particle takes the slot and is stepped there: it had not been yet.
        --m_Count;
        // The dead particle was the last one. Going on would copy its slot onto itself, which
        // memcpy does not allow.
        if (i >= m_Count)
            break;
        std::memcpy(p, Particle(m_Count), stride * sizeof(float));
        s = m_States[size_t(m_Count)];
    }
    Emit(lastFrame);
    if (m_BlendMode == 0) {
        m_DepthSorter.Prepare(m_Capacity, m_Count, m_Stride);
        // The offset 2 makes the sort start at the z of the first particle.
        m_DepthSorter.Sort(m_Particles.get() + 2, m_Count);
    }
}

// Sorts on request whatever the blend mode, while Update does so for mode 0 alone.
const uint32_t* TParticleEmitter::SortByDepth()
{
    if (m_Particles && m_DepthSorter.Prepare(m_Capacity, m_Count, m_Stride))
        m_DepthSorter.Sort(m_Particles.get() + 2, m_Count);
    return m_DepthSorter.GetRanks();
}

TParticleDrawInfo TParticleEmitter::GetParticleDrawInfo()
{
    TParticleDrawInfo info;
    info.liveCount = m_Particles ? m_Count : 0;
    info.particles = m_Particles.get();
    info.stride = m_Stride;
    info.layoutMode = m_LayoutMode;
    info.blendMode = m_BlendMode;
    info.columns = m_Columns;
    info.rows = m_Rows;
    // Ranks of an earlier count would name particles that are gone.
    if (m_BlendMode == 0 && m_DepthSorter.GetCount() == m_Count && m_DepthSorter.GetStride() == m_Stride)
        info.depthOrder = m_DepthSorter.GetRanks();
    info.frameAspect = m_FrameAspect;
    return info;
}

// --- set-up from game data ---

void TGParticleEmitter::Configure(const TQuistralenObject& particles)
{
    // An invalid object leaves the emitter as it was and runs nothing ahead.
    if (particles.IsInvalid())
        return;
    const int blend = particles.GetInt(kFieldParticleBlendMode);
    m_BlendMode = blend >= 0 && blend <= 2 ? blend : 0;
    const int layout = particles.GetInt(kFieldParticleLayout);
    SetFrameGrid(particles.GetInt(kFieldParticleColumns), particles.GetInt(kFieldParticleRows),
        particles.GetInt(kFieldParticleLastFrame));

    // With both angles at 0 the particles go straight up; the x angle is applied before the z
    // angle.
    const TVector3 direction = RotateZ(RotateX({0.0f, 1.0f, 0.0f}, float(particles.GetInt(kFieldParticleAngleX)) * kDegrees),
        float(particles.GetInt(kFieldParticleAngleZ)) * kDegrees);
    const float x = particles.GetFloat(kFieldParticleX), y = particles.GetFloat(kFieldParticleY);
    const float spreadX = float(particles.GetInt(kFieldParticleSpreadX)) * kDegrees;
    const float spreadY = float(particles.GetInt(kFieldParticleSpreadY)) * kDegrees;
    switch (particles.GetInt(kFieldParticleShape)) {
    case eParticleShapePoint:
        SetPoint({x, y, 0.0f}, direction, spreadX, spreadY);
        break;
    case eParticleShapeBox: {
        // The box is centred on x, y and on z = 0: a width of 4 at x = 1 spans -1 to 3.
        const float hx = Bounded(particles.GetFloat(kFieldParticleBoxWidth)) / 2.0f;
        const float hy = Bounded(particles.GetFloat(kFieldParticleBoxHeight)) / 2.0f;
        const float hz = Bounded(particles.GetFloat(kFieldParticleBoxDepth)) / 2.0f;
        const float cx = Bounded(x), cy = Bounded(y);
        SetBox({cx - hx, cy - hy, -hz}, {cx + hx, cy + hy, hz}, direction, spreadX, spreadY);
        break;
    }
    default:
        break;
    }
    // Must come before the Update calls below, which do nothing without arrays.
    Allocate(particles.GetInt(kFieldParticleCapacity), layout);

    SetRate(particles.GetFloat(kFieldParticleRate));
    SetSize(particles.GetFloat(kFieldParticleSizeMin), particles.GetFloat(kFieldParticleSizeMax));
    SetSpeed(particles.GetFloat(kFieldParticleSpeedMin), particles.GetFloat(kFieldParticleSpeedMax));
    SetLife(particles.GetInt(kFieldParticleLifeMin), particles.GetInt(kFieldParticleLifeMax));
    SetColours(particles.GetInt(kFieldParticleColourA), particles.GetInt(kFieldParticleColourB));
    SetColourCurveCount(particles.GetInt(kFieldParticleColourCurveCount));
    // Relies on consecutive field numbers. All four slots are filled, and m_ColourCurveCount
    // decides how many take effect.
    for (int k = 0; k < 4; ++k)
        SetTargetColour(k, particles.GetInt(kFieldParticleTargetColour0 + k),
            ReadCurve(particles, kFieldParticleColourCurve0 + k, 0.0f));

    const float strength = particles.GetFloat(kFieldParticleForceStrength);
    const TVector3 force = RotateZ(RotateX({0.0f, -1.0f, 0.0f}, float(particles.GetInt(kFieldParticleForceAngleX)) * kDegrees),
        float(particles.GetInt(kFieldParticleForceAngleZ)) * kDegrees);
    // The strength goes in twice: modes 0 and 1 use the scaled vector, mode 2 the strength alone.
    SetForce(particles.GetInt(kFieldParticleForceMode), force * Bounded(strength), strength,
        {particles.GetFloat(kFieldParticleForceCentreX), particles.GetFloat(kFieldParticleForceCentreY),
            particles.GetFloat(kFieldParticleForceCentreZ)});
    SetDamping(particles.GetFloat(kFieldParticleDamping));
    SetSizeCurve(ReadCurve(particles, kFieldParticleSizeCurve, 1.0f));
    SetFrameCurve(ReadCurve(particles, kFieldParticleFrameCurve, 1.0f));

    // The pre-run: the first drawn frame already shows a running effect.
    Update();
    const int seconds = std::clamp(particles.GetParent().GetInt(kFieldParticleContainerPreRunTime), 0,
        kMaxParticlePreRunSeconds);
    // One update per 25 ms makes 40 a second: 3 seconds take 120, on top of the one above.
    for (int step = 0; step < seconds * 1000 / 25; ++step)
        Update();
}
