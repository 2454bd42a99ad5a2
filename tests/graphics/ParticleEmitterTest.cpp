// The particle simulation: emission, ageing, frames, forces and depth order, with the
// particle generator pinned after every Allocate.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/ParticleEmitter.h"

namespace {

// A fixed start value makes each run draw the same numbers, and lets TReferenceGenerator be
// started at the same point as the emitter's generator.
constexpr uint32_t kSeed = 20261216;

// The particle buffer is made of floats, but the colour slot holds the bits of an int. Copying the
// bytes keeps those bits, where a conversion from float to int would give another number.
int ColourAt(const float* p, int index)
{
    int value = 0;
    std::memcpy(&value, p + index, sizeof value);
    return value;
}

// A point emitter at the origin that shoots along +z at speed 0 unless told otherwise,
// with a long life, no force and no damping of the velocity.
struct TEmitterFixture {
    TParticleEmitter emitter;

    explicit TEmitterFixture(int capacity = 1000, int layout = eParticleLayoutFrames)
    {
        // Allocate comes before the seed is set, so whatever it does to the generator cannot shift
        // the numbers drawn by the first Update.
        emitter.Allocate(capacity, layout);
        SetParticleSeed(kSeed);
        emitter.SetPoint({0, 0, 0}, {0, 0, 1}, 0.0f, 0.0f);
        emitter.SetSpeed(0.0f, 0.0f);
        emitter.SetForce(0, {0, 0, 0}, 0.0f, {0, 0, 0});
        emitter.SetDamping(1.0f);
        // One whole particle per step leaves no fraction to carry, so a test knows which slot a
        // particle has from the number of Updates before it.
        emitter.SetRate(1.0f);
        emitter.SetSize(1.0f, 1.0f);
        // Mode 1 yields no depth order; the depth test switches to mode 0 itself.
        emitter.SetBlendMode(1);
    }
};

// The generator as a reference, step by step.
struct TReferenceGenerator {
    // Unsigned on purpose: the product in Next wraps modulo 2^32, while overflow of a signed int
    // would be undefined.
    uint32_t seed;
    int Next()
    {
        seed = seed * 214013u + 2531011u;
        // The result lies in 0 to 65535, so dividing it by 65536 gives a fraction that never
        // reaches 1.
        return int((seed >> 10) & 0xFFFF);
    }
};

TEST(ParticleRandomTest, BitsTenToTwentyFiveOfTheSeedAndTheirScaledForms)
{
    SetParticleSeed(kSeed);
    TReferenceGenerator reference{kSeed};
    // Both generators advance once per round, so one draw too many or too few would make the
    // following values differ as well.
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(ParticleRandom(), reference.Next());
    struct Case {
        int n;
        int64_t low, high; // the result lies in [low, high]
    };
    // The shift rounds down, which is why a negative n can reach n itself: -10 * 65535 >> 16 is
    // -10, while 10 * 65535 >> 16 is only 9. A draw of 0 gives 0 for either sign.
    const Case cases[] = {{1, 0, 0}, {10, 0, 9}, {0x7FFF, 0, 0x7FFE}, {100000, 0, 99999}, {-10, -10, 0},
        {2147483647, 0, 2147483646}, {-2147483647 - 1, -2147483647 - 1, 0}};
    for (const Case& c : cases) {
        for (int i = 0; i < 200; ++i) {
            // Starting a new reference from the current seed checks every draw by itself and gives
            // the raw number r from which the scaled value must follow.
            const uint32_t before = GetParticleSeed();
            TReferenceGenerator next{before};
            const int r = next.Next();
            const int value = ParticleRandomInt(c.n);
            // The product needs 64 bits: 2147483647 * 65535 is far beyond an int.
            ASSERT_EQ(value, int((int64_t(c.n) * r) >> 16)) << c.n;
            ASSERT_GE(value, c.low);
            ASSERT_LE(value, c.high);
        }
    }
    for (int i = 0; i < 200; ++i) {
        const float value = ParticleRandomFloat(2.0f);
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 2.0f);
    }
    // Each channel is blended separately and truncated: 255 * 0.5 is 127.5, which becomes 0x7F.
    EXPECT_EQ(MixColour(0xFF0000, 0x0000FF, 0.5f), 0x7F007F);
    EXPECT_EQ(MixColour(0x123456, 0x000000, 1.0f), 0x123456);
    EXPECT_EQ(MixColour(0xFFFFFF, 0x000000, 7.0f), 0xFFFFFF) << "a weight beyond 1 stays within the byte";
    EXPECT_EQ(MixColour(0xFFFFFF, 0x000000, std::nanf("")), 0);
}

TEST(ParticleEmitterTest, EmissionMatrixCarriesForwardOntoTheDirection)
{
    // The list includes straight up, straight down and straight back, where a rotation built from
    // angles or cross products easily degenerates, as well as vectors that are not of length 1 and
    // the zero vector.
    const TVector3 directions[] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, -1},
        {1, 1, 1}, {-2, 0.5f, -3}, {0, 0, 0}};
    for (const TVector3& d : directions) {
        TParticleEmitter emitter;
        // The matrix is ready right after SetPoint; neither Allocate nor Update has to run first.
        emitter.SetPoint({0, 0, 0}, d, 0, 0);
        const TVector3 forward = emitter.GetEmissionMatrix() * TVector3{0, 0, 1};
        const float length = d.Length();
        // A zero vector has no direction to normalise, so the expected result falls back to +z and
        // the division is skipped.
        const TVector3 expected = length > 0 ? d / length : TVector3{0, 0, 1};
        EXPECT_NEAR(forward.x, expected.x, 1e-5f) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(forward.y, expected.y, 1e-5f) << d.x << " " << d.y << " " << d.z;
        EXPECT_NEAR(forward.z, expected.z, 1e-5f) << d.x << " " << d.y << " " << d.z;
    }
}

TEST(ParticleEmitterTest, RateCarriesItsFraction)
{
    TEmitterFixture f;
    // The first step owes 2.5, emits 2 and keeps 0.5; the second owes 3.0, emits 3 and keeps
    // nothing. A half is exact in binary, so the pattern does not drift.
    f.emitter.SetRate(2.5f);
    std::vector<int> emitted;
    int before = 0;
    for (int step = 0; step < 6; ++step) {
        f.emitter.Update();
        // The growth of the count equals the births only while nothing dies and there is room; six
        // steps make 15 particles in a capacity of 1000.
        emitted.push_back(f.emitter.GetCount() - before);
        before = f.emitter.GetCount();
    }
    EXPECT_EQ(emitted, (std::vector<int>{2, 3, 2, 3, 2, 3}));
}

TEST(ParticleEmitterTest, AFullEmitterDoesNotMakeUpMissedParticles)
{
    TEmitterFixture f(100);
    f.emitter.SetRate(10.0f);
    // A life of 12 outlasts the ten steps that fill the emitter, so steps 11 and 12 want 10
    // particles each and find no free slot. If those 20 were kept as a debt, the carry would no
    // longer be 0.
    f.emitter.SetLife(12, 12);
    std::vector<int> counts;
    for (int step = 0; step < 14; ++step) {
        f.emitter.Update();
        counts.push_back(f.emitter.GetCount());
        EXPECT_EQ(f.emitter.GetCarry(), 0.0f) << "the missed particles are not owed";
    }
    // Full at the tenth step; the first 10 die in step 13 and only that step's 10 take
    // their place.
    EXPECT_EQ(counts, (std::vector<int>{10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 100, 100, 100, 100}));
    // Without new births the deaths become visible in the count, which they were not in steps 13
    // and 14.
    f.emitter.SetRate(0.0f);
    f.emitter.Update();
    EXPECT_EQ(f.emitter.GetCount(), 90) << "step 15 ends the 10 of step 3";
}

TEST(ParticleEmitterTest, AgeIndexRunsFromBirthToDeath)
{
    // The size curve holds the age index: the size shows it.
    TParticleEmitter::TCurve ages;
    // The fixture's size is exactly 1, so the size written to the buffer is the curve entry
    // itself, and entry i holds i.
    for (int i = 0; i < 100; ++i)
        ages[size_t(i)] = float(i);
    struct Case {
        int life;
        std::vector<int> ages; // the sizes of the steps after birth, the last one dying
    };
    // The expected values fit steps * 99 / life, rounded down. Life 3 gives 33, 66 and 99; life
    // 150 gives 0.66, 1.32 and 1.98, hence 0, 1 and 1.
    const Case cases[] = {
        {1, {99}},
        {3, {33, 66, 99}},
        {100, {0, 1, 2}},
        {150, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.life);
        TEmitterFixture f;
        f.emitter.SetSizeCurve(ages);
        f.emitter.SetLife(c.life, c.life);
        f.emitter.Update();
        ASSERT_EQ(f.emitter.GetCount(), 1);
        EXPECT_EQ(f.emitter.GetParticle(0)[3], 0.0f) << "born at age index 0";
        // Stopping the emission leaves a single particle in slot 0, so no later birth can
        // overwrite the slot being read.
        f.emitter.SetRate(0.0f);
        for (int age : c.ages) {
            f.emitter.Update();
            // For the short lives the last round reads a particle that has just died. Its floats
            // stay in the buffer although the count no longer covers them.
            EXPECT_EQ(f.emitter.GetParticle(0)[3], float(age));
        }
        if (c.life <= 3) {
            EXPECT_EQ(f.emitter.GetCount(), 0) << "died in its last step";
        } else {
            // Three steps were taken above, and this loop brings the total to life - 1, the last
            // step the particle survives. For life 100 it runs 96 times, making 99.
            for (int i = 3; i < c.life - 1; ++i)
                f.emitter.Update();
            EXPECT_EQ(f.emitter.GetCount(), 1);
            f.emitter.Update();
            EXPECT_EQ(f.emitter.GetCount(), 0);
            EXPECT_EQ(f.emitter.GetParticle(0)[3], 99.0f);
        }
    }
}

TEST(ParticleEmitterTest, ADyingParticleIsReplacedByTheLastOneWhichIsSteppedThere)
{
    TEmitterFixture f(10, eParticleLayoutLines);
    f.emitter.SetSpeed(1.0f, 1.0f); // along +z
    f.emitter.SetLife(2, 2);
    f.emitter.Update(); // A born
    // A new life applies to later births only: A keeps its 2 steps and B gets 5.
    f.emitter.SetLife(5, 5);
    f.emitter.Update(); // A at z 1, B born
    f.emitter.SetRate(0.0f);
    f.emitter.Update(); // A dies at z 2; B takes slot 0 and moves to z 1
    ASSERT_EQ(f.emitter.GetCount(), 1);
    // A 0 here would mean that B was copied into the slot but passed over for this step.
    EXPECT_EQ(f.emitter.GetParticle(0)[2], 1.0f);
    // The line layout keeps the previous position in floats 5 to 7. B came from z 0; a value left
    // behind by A would be 1.
    EXPECT_EQ(f.emitter.GetParticle(0)[7], 0.0f) << "the previous position of the moved particle";
    EXPECT_EQ(f.emitter.GetState(0).remainingLife, 4);
}

TEST(ParticleEmitterTest, LastFrameOfTheGrid)
{
    struct Case {
        int columns, rows, last, expected;
    };
    // A negative last frame selects the whole grid, here 4 * 2 - 1 = 7, and a value beyond the
    // grid is cut to the same 7. The huge grid has 2^40 cells, so the product must not be formed
    // in an int.
    const Case cases[] = {
        {4, 2, -1, 7}, {4, 2, 20, 7}, {4, 2, 3, 3}, {4, 2, 0, 0}, {4, 2, -5, 7},
        {0, 0, -1, 0}, // at least one column and row
        {1 << 20, 1 << 20, -1, (1 << 24) - 1}, // no overflow, frames stay exact
    };
    for (const Case& c : cases) {
        TParticleEmitter emitter;
        emitter.SetFrameGrid(c.columns, c.rows, c.last);
        EXPECT_EQ(emitter.GetLastFrameInUse(), c.expected) << c.columns << "x" << c.rows << " " << c.last;
    }
}

TEST(ParticleEmitterTest, BlendedFramesFollowTheFrameCurve)
{
    struct Case {
        float curve;
        int current, next;
        uint32_t weight;
    };
    // The curve value is scaled by the last frame, 7: 2.5 / 7 gives position 2.5, so frame 2
    // blends into frame 3 with weight 0.5 * 255, cut to 127. At position 7 there is no frame 8 to
    // blend into, so both are 7.
    const Case cases[] = {
        {2.5f / 7.0f, 2, 3, 127},
        {1.0f, 7, 7, 0},
        {0.0f, 0, 1, 0},
        {3.0f, 7, 7, 0}, // beyond the grid
        {-1.0f, 0, 1, 0},
        {std::nanf(""), 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.curve);
        TEmitterFixture f(10, eParticleLayoutBlend);
        f.emitter.SetFrameGrid(4, 2, -1);
        TParticleEmitter::TCurve curve;
        // With the same value in all entries the age does not matter, and one expectation serves
        // both the birth and the step after it.
        curve.fill(c.curve);
        f.emitter.SetFrameCurve(curve);
        for (int step = 0; step < 2; ++step) { // at birth and after a step
            f.emitter.Update();
            const float* p = f.emitter.GetParticle(0);
            // The weight byte is repeated in all four bytes of the colour slot: 127 becomes
            // 0x7F7F7F7F.
            EXPECT_EQ(uint32_t(ColourAt(p, 5)), c.weight * 0x01010101u);
            // Frames are stored as column and row, first the current one, then the next. With 4
            // columns frame 7 is column 3, row 1.
            EXPECT_EQ(p[6], float(c.current % 4));
            EXPECT_EQ(p[7], float(c.current / 4));
            EXPECT_EQ(p[8], float(c.next % 4));
            EXPECT_EQ(p[9], float(c.next / 4));
        }
    }
}

TEST(ParticleEmitterTest, RandomValuesAreDrawnInTheirOrder)
{
    TParticleEmitter emitter;
    emitter.Allocate(10, eParticleLayoutFrames);
    emitter.SetBox({-1, -2, -3}, {3, 2, 1}, {0, 0, 1}, 0.5f, 0.25f);
    emitter.SetSpeed(1.0f, 3.0f);
    emitter.SetSize(0.1f, 0.5f);
    emitter.SetColours(0xFF0000, 0x0000FF);
    emitter.SetFrameGrid(4, 2, -1);
    emitter.SetLife(10, 50);
    emitter.SetRate(1.0f);
    emitter.SetColourCurveCount(0);
    // Seeded after all setters and directly before Update, so the particle's first draw is the
    // first number of the reference.
    SetParticleSeed(kSeed);
    emitter.Update();
    ASSERT_EQ(emitter.GetCount(), 1);

    TReferenceGenerator r{kSeed};
    // Every draw has its own statement because C++ leaves the order open in which function
    // arguments are evaluated. The spread of 0.5 is centred, giving -0.25 up to just below 0.25.
    const float a1 = float(r.Next()) * 0.5f / 65536.0f - 0.25f;
    const float a2 = float(r.Next()) * 0.25f / 65536.0f - 0.125f;
    const float t = float(r.Next()) / 65536.0f;
    const float speed = float(r.Next()) * 2.0f / 65536.0f + 1.0f;
    const float x = -1.0f + float(r.Next()) * 4.0f / 65536.0f;
    const float y = -2.0f + float(r.Next()) * 4.0f / 65536.0f;
    const float z = -3.0f + float(r.Next()) * 4.0f / 65536.0f;
    const float size = float(r.Next()) * 0.4f / 65536.0f + 0.1f;
    // Eight frames scaled from a 16-bit draw give 0 to 7; the life below runs from 10 to 49, so
    // the maximum of 50 is not reached.
    const int frame = (8 * r.Next()) >> 16;
    const int life = ((40 * r.Next()) >> 16) + 10;

    const float* p = emitter.GetParticle(0);
    const TParticleState& s = emitter.GetState(0);
    EXPECT_FLOAT_EQ(p[0], x);
    EXPECT_FLOAT_EQ(p[1], y);
    EXPECT_FLOAT_EQ(p[2], z);
    EXPECT_FLOAT_EQ(p[3], size);
    EXPECT_EQ(ColourAt(p, 4), MixColour(0xFF0000, 0x0000FF, t));
    EXPECT_EQ(p[5], float(frame % 4));
    EXPECT_EQ(p[6], float(frame / 4));
    EXPECT_EQ(s.totalLife, life);
    EXPECT_EQ(s.remainingLife, life);
    // The emission direction is +z, so the emission matrix changes nothing and the two spread
    // rotations, first about x and then about y, are the whole turn.
    const TVector3 velocity = RotateY(RotateX({0, 0, speed}, a1), a2);
    EXPECT_NEAR(s.velocity.x, velocity.x, 1e-6f);
    EXPECT_NEAR(s.velocity.y, velocity.y, 1e-6f);
    EXPECT_NEAR(s.velocity.z, velocity.z, 1e-6f);
    EXPECT_EQ(GetParticleSeed(), r.seed) << "nothing else drawn";
}

TEST(ParticleEmitterTest, ABoxWithoutWidthPlacesEveryParticleOnItsCentreLine)
{
    TParticleEmitter emitter;
    emitter.Allocate(100, eParticleLayoutPlain);
    // Minimum and maximum x are equal, so each draw is scaled by 0 and the comparison below can be
    // exact.
    emitter.SetBox({2.5f, -1, -1}, {2.5f, 1, 1}, {0, 1, 0}, 0, 0);
    emitter.SetRate(50.0f);
    emitter.Update();
    ASSERT_EQ(emitter.GetCount(), 50);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(emitter.GetParticle(i)[0], 2.5f);
}

TEST(ParticleEmitterTest, EmittersWithoutShapeOrCapacityEmitNothing)
{
    TParticleEmitter noShape;
    noShape.Allocate(10, eParticleLayoutPlain);
    TParticleEmitter noCapacity;
    noCapacity.Allocate(0, eParticleLayoutPlain);
    noCapacity.SetPoint({0, 0, 0}, {0, 1, 0}, 0, 0);
    TParticleEmitter negative;
    // Both arguments are out of range: the capacity must end up as nothing and layout 9 as the
    // plain one with its 5 floats.
    negative.Allocate(-5, 9);
    negative.SetPoint({0, 0, 0}, {0, 1, 0}, 0, 0);
    for (TParticleEmitter* emitter : {&noShape, &noCapacity, &negative}) {
        emitter->Update();
        EXPECT_EQ(emitter->GetCount(), 0);
        EXPECT_EQ(emitter->GetParticleDrawInfo().liveCount, 0);
    }
    EXPECT_EQ(negative.GetLayoutMode(), eParticleLayoutPlain);
    EXPECT_EQ(negative.GetStride(), 5);
    TParticleEmitter huge;
    // The limit applies to the particle count alone; the stride still follows from the layout.
    huge.Allocate(2000000000, eParticleLayoutBlend);
    EXPECT_EQ(huge.GetCapacity(), kMaxParticleCapacity);
    EXPECT_EQ(huge.GetStride(), 10);
}

TEST(ParticleEmitterTest, ForcesChangeTheVelocityAfterTheMove)
{
    struct Case {
        const char* name;
        int mode;
        TVector3 force;
        float strength;
        TVector3 centre;
        TVector3 velocity; // after the first step of the particle
    };
    // When the force acts, the particle is already at (0, 0, 1), so the distances are measured
    // from there. At the centre the floor gives F / 0.1 = -10, and half of that is -5.
    const Case cases[] = {
        // Moved by (0, 0, 1) first; then v = 0.5 v + 0.5 F.
        {"constant", 0, {0, -1, 0}, 0, {5, 5, 5}, {0, -0.5f, 0.5f}},
        // At distance 2 from the centre (0, 0, -1): F / 2.
        {"weakened", 1, {0, -1, 0}, 0, {0, 0, -1}, {0, -0.25f, 0.5f}},
        // At the centre: the floor of 0.1 and not a division by zero.
        {"weakened at the centre", 1, {0, -1, 0}, 0, {0, 0, 1}, {0, -5.0f, 0.5f}},
        // Radial from (0, 0, -1), distance 2, strength 4: (u / 2) 4 / 2 = (0, 0, 2).
        {"radial", 2, {0, 0, 0}, 4, {0, 0, -1}, {0, 0, 1.5f}},
        {"radial at the centre", 2, {0, 0, 0}, 4, {0, 0, 1}, {0, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TEmitterFixture f(10, eParticleLayoutPlain);
        f.emitter.SetSpeed(1.0f, 1.0f);
        f.emitter.SetForce(c.mode, c.force, c.strength, c.centre);
        f.emitter.SetDamping(0.5f);
        // This step only gives birth; the velocity is still (0, 0, 1) and the position the origin.
        // The next Update makes the first move.
        f.emitter.Update();
        f.emitter.SetRate(0);
        f.emitter.Update();
        const float* p = f.emitter.GetParticle(0);
        EXPECT_EQ(p[2], 1.0f) << "moved with the velocity it had";
        const TVector3 v = f.emitter.GetState(0).velocity;
        EXPECT_NEAR(v.x, c.velocity.x, 1e-6f);
        EXPECT_NEAR(v.y, c.velocity.y, 1e-6f);
        EXPECT_NEAR(v.z, c.velocity.z, 1e-6f);
    }
}

TEST(ParticleEmitterTest, AlphaBlendingRanksParticlesByDepthEveryStep)
{
    TEmitterFixture f(10, eParticleLayoutFrames);
    f.emitter.SetBlendMode(0);
    // The emitter moves between steps while the particles, at speed 0, stay where they were born.
    // Slots follow the order of birth, so z -3 is in slot 2.
    for (float z : {-1.0f, 2.0f, -3.0f, 0.5f}) {
        f.emitter.SetPoint({0, 0, z}, {0, 0, 1}, 0, 0);
        f.emitter.Update();
    }
    ASSERT_EQ(f.emitter.GetCount(), 4);
    const TParticleDrawInfo info = f.emitter.GetParticleDrawInfo();
    ASSERT_NE(info.depthOrder, nullptr);
    std::vector<float> ranked;
    // An entry of the order is already an offset in floats, so adding 2 reaches z without
    // multiplying by the stride.
    for (int i = 0; i < 4; ++i)
        ranked.push_back(info.particles[info.depthOrder[i] + 2]);
    EXPECT_EQ(ranked, (std::vector<float>{-3.0f, -1.0f, 0.5f, 2.0f}));
    EXPECT_EQ(info.depthOrder[0], 14u) << "ranks are float offsets: slot 2 times stride 7";
    // Pointers are compared here: sorting again uses the same buffer.
    EXPECT_EQ(f.emitter.SortByDepth(), info.depthOrder);

    TEmitterFixture additive(10);
    additive.emitter.Update();
    EXPECT_EQ(additive.emitter.GetParticleDrawInfo().depthOrder, nullptr) << "no depth order without alpha";
}

} // namespace
