// Particle systems built from game data: the set-up of every emitter, its pre-run, the
// order of the emitters, malformed data, and the painters' 25 ms steps.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "graphics/ParticleSystem.h"
#include "platform/Clock.h"
#include "platform/Stopwatch.h"

namespace {

class ParticleSystemTest : public ::testing::Test {
protected:
    TQuistralenObject AddContainer(int preRunSeconds = 0)
    {
        TQuistralenObject container =
            game.CreateObject(eTableParticleContainers, game.GetGameObject(), kFieldGameParticleContainers);
        // Even 0 seconds leave one step in Configure, so a configured emitter already has
        // particles.
        container.SetInt(kFieldParticleContainerPreRunTime, preRunSeconds, eChangeAndNotify);
        return container;
    }
    // A point emitter that emits one particle a step and keeps them all.
    TQuistralenObject AddParticles(const TQuistralenObject& container)
    {
        TQuistralenObject particles = game.CreateObject(eTableParticles, container, kFieldParticleContainerParticles);
        // The capacity must not be below 1 + kMaxParticlePreRunSeconds * 40, the largest count
        // expected of the pre-run; otherwise that test would measure the capacity instead of the
        // steps.
        particles.SetInt(kFieldParticleCapacity, 5000, eChangeAndNotify);
        // A life of 100000 steps outlasts every run that keeps it, so the count of an emitter
        // equals its births.
        particles.SetInt(kFieldParticleLifeMin, 100000, eChangeAndNotify);
        particles.SetInt(kFieldParticleLifeMax, 100000, eChangeAndNotify);
        return particles;
    }

    // The scoped clock is built from this clock, so it has to be declared after it. Members are
    // destroyed in reverse order, which ends the scope while the clock still exists.
    TManualClock clock;
    TScopedClock scopedClock{clock};
    TQuistralenGame game;
};

TEST_F(ParticleSystemTest, ConfigureReadsTheEmitterFromItsFields)
{
    TQuistralenObject particles = AddParticles(AddContainer());
    particles.SetInt(kFieldParticleBlendMode, 0, eChangeAndNotify);
    particles.SetInt(kFieldParticleLayout, 3, eChangeAndNotify);
    particles.SetInt(kFieldParticleColumns, 4, eChangeAndNotify);
    particles.SetInt(kFieldParticleRows, 2, eChangeAndNotify);
    particles.SetInt(kFieldParticleShape, 2, eChangeAndNotify);
    particles.SetFloat(kFieldParticleX, 3.0f, eChangeAndNotify);
    // With no width and x at 3 each particle must land on x = 3 exactly, which shows that the box
    // fields reached the emitter.
    particles.SetFloat(kFieldParticleBoxWidth, 0.0f, eChangeAndNotify);
    particles.SetFloat(kFieldParticleRate, 2.5f, eChangeAndNotify);
    particles.SetInt(kFieldParticleCapacity, 2000000000, eChangeAndNotify);
    TGParticleEmitter emitter;
    // Configure both reads the fields and runs the pre-run. At rate 2.5 its single step emits 2
    // particles and carries 0.5, as checked below.
    emitter.Configure(particles);
    EXPECT_EQ(emitter.GetBlendMode(), 0);
    EXPECT_EQ(emitter.GetLayoutMode(), 3);
    EXPECT_EQ(emitter.GetStride(), 10);
    EXPECT_EQ(emitter.GetShape(), eParticleShapeBox);
    // The grid of 4 by 2 gives 7 although no last frame is set here.
    EXPECT_EQ(emitter.GetLastFrameInUse(), 7);
    EXPECT_EQ(emitter.GetCapacity(), kMaxParticleCapacity) << "the limit of a capacity";
    EXPECT_EQ(emitter.GetCount(), 2) << "one step of the pre-run";
    EXPECT_FLOAT_EQ(emitter.GetCarry(), 0.5f);
    for (int i = 0; i < emitter.GetCount(); ++i)
        EXPECT_EQ(emitter.GetParticle(i)[0], 3.0f) << "a box without width places on its centre line";

    // Modes out of range keep the constructor's 0.
    particles.SetInt(kFieldParticleBlendMode, 3, eChangeAndNotify);
    particles.SetInt(kFieldParticleLayout, 4, eChangeAndNotify);
    // A new emitter is needed, since the first one already holds layout 3 and could not show what
    // the constructor leaves.
    TGParticleEmitter other;
    other.Configure(particles);
    EXPECT_EQ(other.GetBlendMode(), 0);
    EXPECT_EQ(other.GetLayoutMode(), 0);
    EXPECT_EQ(other.GetStride(), 5);

    TGParticleEmitter invalid;
    // An object that refers to nothing leaves the emitter without capacity and shape, and in that
    // state Update emits nothing.
    invalid.Configure(TQuistralenObject());
    EXPECT_EQ(invalid.GetCapacity(), 0);
    EXPECT_EQ(invalid.GetShape(), eParticleShapeNone);
}

TEST_F(ParticleSystemTest, CurvesNeedExactlyAHundredEntries)
{
    TQuistralenObject particles = AddParticles(AddContainer());
    // Both birth colours are black, so the random mix of them is black too and any colour seen
    // later comes from the curves.
    particles.SetInt(kFieldParticleColourA, 0x000000, eChangeAndNotify);
    particles.SetInt(kFieldParticleColourB, 0x000000, eChangeAndNotify);
    particles.SetInt(kFieldParticleColourCurveCount, 2, eChangeAndNotify);
    particles.SetInt(kFieldParticleTargetColour0, 0x0000FF, eChangeAndNotify);
    particles.SetInt(kFieldParticleTargetColour1, 0x00FF00, eChangeAndNotify);
    // The weight of 1.0 replaces black by 0x0000FF completely. Were the list of 99 entries below
    // accepted as well, the result would be drawn towards 0x00FF00.
    particles.SetFloatList(kFieldParticleColourCurve0, TFloatList(100, 1.0f), eChangeAndNotify);
    particles.SetFloatList(kFieldParticleColourCurve1, TFloatList(99, 1.0f), eChangeAndNotify); // all 0
    particles.SetFloatList(kFieldParticleSizeCurve, TFloatList(100, 2.0f), eChangeAndNotify);
    // Equal limits take the chance out of the size: 0.5 times the curve's 2.0 is exactly 1.0.
    particles.SetFloat(kFieldParticleSizeMin, 0.5f, eChangeAndNotify);
    particles.SetFloat(kFieldParticleSizeMax, 0.5f, eChangeAndNotify);
    TGParticleEmitter emitter;
    emitter.Configure(particles);
    ASSERT_EQ(emitter.GetCount(), 1);
    int colour = 0;
    std::memcpy(&colour, emitter.GetParticle(0) + 4, sizeof colour);
    EXPECT_EQ(colour, 0x0000FF) << "curve 0 blends fully to its target, curve 1 not at all";
    EXPECT_EQ(emitter.GetParticle(0)[3], 1.0f);

    // The fallback differs by kind of curve, and each is the neutral one: a colour weight of 0
    // leaves the colour alone, a size factor of 1.0 leaves the size alone.
    particles.SetFloatList(kFieldParticleSizeCurve, TFloatList(101, 2.0f), eChangeAndNotify);
    TGParticleEmitter defaults;
    defaults.Configure(particles);
    EXPECT_EQ(defaults.GetParticle(0)[3], 0.5f) << "a size curve of 101 entries is all 1.0";
}

TEST_F(ParticleSystemTest, PreRunStepsFollowTheContainerAndAreCapped)
{
    struct Case {
        int seconds;
        int count;
    };
    // A second holds 40 steps of 25 ms, and one step is run in any case: 2 seconds give 1 + 2 * 40
    // = 81. Negative times count as 0. The largest int has to be capped before it is multiplied by
    // 40, or the product would overflow.
    const Case cases[] = {
        {0, 1},
        {2, 81},
        {-5, 1},
        {kMaxParticlePreRunSeconds, 1 + kMaxParticlePreRunSeconds * 40},
        {std::numeric_limits<int>::max(), 1 + kMaxParticlePreRunSeconds * 40},
    };
    for (const Case& c : cases) {
        TGParticleEmitter emitter;
        // Every case gets its own container and emitter. At one particle a step the count is the
        // number of steps.
        emitter.Configure(AddParticles(AddContainer(c.seconds)));
        EXPECT_EQ(emitter.GetCount(), c.count) << c.seconds;
    }
}

TEST_F(ParticleSystemTest, MalformedEmittersRunWithoutNaN)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    using TSetUp = std::function<void(TQuistralenObject&)>;
    // The lists are copied: an initializer list's values end with the full expression.
    auto ints = [](std::initializer_list<std::pair<int, int>> list) {
        // The closure owns its vector, so the set-up can run long after the braces in the table
        // are gone.
        return TSetUp([fields = std::vector<std::pair<int, int>>(list)](TQuistralenObject& p) {
            for (const auto& [field, value] : fields)
                p.SetInt(field, value, eChangeAndNotify);
        });
    };
    auto floats = [](std::initializer_list<std::pair<int, float>> list) {
        return TSetUp([fields = std::vector<std::pair<int, float>>(list)](TQuistralenObject& p) {
            for (const auto& [field, value] : fields)
                p.SetFloat(field, value, eChangeAndNotify);
        });
    };
    auto lists = [](float value, int size) {
        return TSetUp([value, size](TQuistralenObject& p) {
            for (int field : {kFieldParticleColourCurve0, kFieldParticleColourCurve1, kFieldParticleSizeCurve,
                     kFieldParticleFrameCurve})
                p.SetFloatList(field, TFloatList(size_t(size), value), eChangeAndNotify);
            // Two colour curves are switched on so that the bad values in both lists are really
            // used for blending.
            p.SetInt(kFieldParticleColourCurveCount, 2, eChangeAndNotify);
        });
    };
    struct Case {
        const char* name;
        TSetUp setUp;
    };
    // Each row overrides a few fields of an otherwise ordinary emitter, so a failure points to the
    // fields named in the row. Only the survival of the run is checked, not a particular picture.
    const Case cases[] = {
        {"life 0", ints({{kFieldParticleLifeMin, 0}, {kFieldParticleLifeMax, 0}})},
        {"negative lives", ints({{kFieldParticleLifeMin, -7}, {kFieldParticleLifeMax, least}})},
        {"lives at the int limits", ints({{kFieldParticleLifeMin, most}, {kFieldParticleLifeMax, 1}})},
        {"no grid", ints({{kFieldParticleColumns, 0}, {kFieldParticleRows, -3}, {kFieldParticleLayout, 3}})},
        {"huge grid", ints({{kFieldParticleColumns, most}, {kFieldParticleRows, most}, {kFieldParticleLayout, 1}})},
        {"last frame far out", ints({{kFieldParticleLastFrame, least}, {kFieldParticleLayout, 3}})},
        {"colour curves beyond four", ints({{kFieldParticleColourCurveCount, 99}})},
        {"negative colour curves", ints({{kFieldParticleColourCurveCount, -1}})},
        {"negative capacity", ints({{kFieldParticleCapacity, -100}})},
        {"no shape", ints({{kFieldParticleShape, 7}})},
        {"odd modes", ints({{kFieldParticleForceMode, 9}, {kFieldParticleBlendMode, -1}, {kFieldParticleLayout, 99}})},
        {"angles at the limits", ints({{kFieldParticleAngleX, most}, {kFieldParticleAngleZ, least},
                                     {kFieldParticleSpreadX, most}, {kFieldParticleSpreadY, least}})},
        {"not-a-number floats", floats({{kFieldParticleX, nan}, {kFieldParticleRate, nan}, {kFieldParticleSizeMin, nan},
                                    {kFieldParticleSpeedMax, nan}, {kFieldParticleDamping, nan},
                                    {kFieldParticleForceStrength, nan}, {kFieldParticleForceCentreY, nan}})},
        {"infinite floats", floats({{kFieldParticleY, inf}, {kFieldParticleRate, inf}, {kFieldParticleSizeMax, -inf},
                                {kFieldParticleSpeedMin, -inf}, {kFieldParticleForceStrength, inf},
                                {kFieldParticleBoxWidth, inf}})},
        {"largest floats", floats({{kFieldParticleSpeedMax, big}, {kFieldParticleSpeedMin, -big},
                               {kFieldParticleDamping, big}, {kFieldParticleForceStrength, big},
                               {kFieldParticleBoxHeight, -big}, {kFieldParticleRate, 1e30f}})},
        {"force at the centre", [](TQuistralenObject& p) {
             // Mode 1 divides by the distance to the force centre. Speed 0 keeps a particle at its
             // birthplace until the force first acts, so its first move adds no distance.
             p.SetInt(kFieldParticleForceMode, 1, eChangeAndNotify);
             p.SetFloat(kFieldParticleForceStrength, 3.0f, eChangeAndNotify);
             p.SetFloat(kFieldParticleSpeedMin, 0.0f, eChangeAndNotify);
             p.SetFloat(kFieldParticleSpeedMax, 0.0f, eChangeAndNotify);
         }},
        {"curves of not-a-number", lists(nan, 100)},
        {"curves of infinities", lists(-inf, 100)},
        {"curves of the wrong length", lists(1.0f, 3)},
        {"box shape with not-a-number size", [=](TQuistralenObject& p) {
             // The box shape has to be chosen as well, because a point emitter has no use for the
             // box sizes.
             p.SetInt(kFieldParticleShape, 2, eChangeAndNotify);
             p.SetFloat(kFieldParticleBoxDepth, nan, eChangeAndNotify);
             p.SetFloat(kFieldParticleBoxWidth, -inf, eChangeAndNotify);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One second of pre-run makes 41 steps, and the loop below adds 60. With lives of at most
        // 20 steps, slots are freed and refilled many times unless the row says otherwise.
        TQuistralenObject particles = AddParticles(AddContainer(1));
        particles.SetInt(kFieldParticleLifeMin, 5, eChangeAndNotify);
        particles.SetInt(kFieldParticleLifeMax, 20, eChangeAndNotify);
        particles.SetFloat(kFieldParticleRate, 20.0f, eChangeAndNotify);
        particles.SetFloatList(kFieldParticleFrameCurve, TFloatList(100, 0.5f), eChangeAndNotify);
        // Applied last, so the row's values win over the ordinary ones set above.
        c.setUp(particles);
        TGParticleEmitter emitter;
        emitter.Configure(particles);
        for (int step = 0; step < 60; ++step)
            emitter.Update();
        ASSERT_LE(emitter.GetCount(), emitter.GetCapacity());
        const TParticleDrawInfo info = emitter.GetParticleDrawInfo();
        // Rows without a shape or capacity have no live particles and pass with an empty loop.
        for (int i = 0; i < info.liveCount; ++i) {
            const float* p = info.particles + size_t(i) * size_t(info.stride);
            // Only position and size are tested. Float 4 holds the bits of a colour, which may
            // happen to form a not-a-number. Infinite values are accepted here.
            for (int k : {0, 1, 2, 3})
                ASSERT_FALSE(std::isnan(p[k])) << "particle " << i << " float " << k;
            if (info.layoutMode == eParticleLayoutFrames || info.layoutMode == eParticleLayoutBlend) {
                // The pairs of column and row start at float 5, or at 6 in the blend layout, where
                // float 5 is the weight. A stride of 7 gives one pair, a stride of 10 two.
                const int first = info.layoutMode == eParticleLayoutFrames ? 5 : 6;
                for (int k = first; k < info.stride; k += 2) {
                    // Comparisons with a not-a-number are false, so these range checks reject it
                    // too.
                    ASSERT_GE(p[k], 0.0f);
                    ASSERT_LT(p[k], float(info.columns));
                    ASSERT_GE(p[k + 1], 0.0f);
                    ASSERT_LT(p[k + 1], float(info.rows));
                }
            }
            const TParticleState& s = emitter.GetState(i);
            // A particle whose life reaches 0 is removed in the same step, so a live one has at
            // least 1 left.
            ASSERT_GE(s.remainingLife, 1);
            ASSERT_LE(s.remainingLife, s.totalLife);
            // The sum is not a number as soon as one part is, and also when infinities of opposite
            // sign meet, so one check covers all three.
            ASSERT_FALSE(std::isnan(s.velocity.x + s.velocity.y + s.velocity.z));
        }
        if (info.blendMode == 0 && info.liveCount > 0) {
            ASSERT_NE(info.depthOrder, nullptr);
            // Offset divided by stride gives the slot, which must belong to a live particle; a
            // larger one would have the painter read a dead slot.
            for (int i = 0; i < info.liveCount; ++i)
                ASSERT_LT(info.depthOrder[i] / uint32_t(info.stride), uint32_t(info.liveCount));
        }
    }
}

TEST_F(ParticleSystemTest, BuildMakesOneEmitterAndPictureForEachParticlesObjectInIndexOrder)
{
    TQuistralenObject container = AddContainer();
    TQuistralenObject first = AddParticles(container);
    // The rates 1, 2 and 3 serve as name tags: they show which object each emitter was built from.
    first.SetFloat(kFieldParticleRate, 1.0f, eChangeAndNotify);
    TQuistralenObject second = AddParticles(container);
    second.SetFloat(kFieldParticleRate, 2.0f, eChangeAndNotify);
    TQuistralenObject third = AddParticles(container);
    third.SetFloat(kFieldParticleRate, 3.0f, eChangeAndNotify);
    // The objects were created as first, second, third, and the indices turn that into third,
    // first, second. Build has to follow the index and not the creation.
    third.SetIndex(0);
    first.SetIndex(1);
    second.SetIndex(2);

    TGParticleSystem system;
    system.Build(container);
    ASSERT_EQ(system.GetEmitterCount(), 3);
    EXPECT_EQ(system.GetParticleEmitter(0)->GetRate(), 3.0f);
    EXPECT_EQ(system.GetParticleEmitter(1)->GetRate(), 1.0f);
    EXPECT_EQ(system.GetParticleEmitter(2)->GetRate(), 2.0f);
    for (int i = 0; i < 3; ++i) {
        // A picture object exists for each emitter even if there is no file to load; only the
        // texture set is null then.
        ASSERT_NE(system.GetPicture(i), nullptr);
        EXPECT_EQ(system.GetEmitterTextureSet(i), nullptr) << "no picture file";
    }
    system.Update();
    // Build already ran the one step of the pre-run with 3 particles, and Update adds 3 more.
    EXPECT_EQ(system.GetParticleEmitter(0)->GetCount(), 6);

    // Building again replaces the earlier emitters, so an empty object leaves none, and asking for
    // index 0 gives null.
    system.Build(TQuistralenObject());
    EXPECT_EQ(system.GetEmitterCount(), 0);
    EXPECT_EQ(system.GetEmitter(0), nullptr);
}

TEST_F(ParticleSystemTest, PaintersStepOnceForEveryWhole25Milliseconds)
{
    struct Case {
        int elapsed;
        int steps;
        int carried;
    };
    // The expected values fit this rule: the first step needs at least 25 ms, each further one
    // more than 25 ms left. So 50 runs one step and carries 25, while 76 runs three and carries 1.
    // After 40 steps, 1025 has 25 left and keeps it; 1050 has 50 left and drops it.
    const Case cases[] = {{24, 0, 24}, {25, 1, 0}, {40, 1, 15}, {50, 1, 25}, {60, 2, 10}, {75, 2, 25}, {76, 3, 1},
        // A stall makes up at most one second of steps and forgets the rest.
        {1025, 40, 25}, {1050, 40, 0}, {600000, 40, 0}};
    for (const Case& c : cases) {
        // A new system and stopwatch for every case keep the carried time of one from leaking into
        // the next. The container has no emitters, since only the steps are counted.
        TGParticleSystem system;
        system.Build(AddContainer());
        // Started before the clock moves, and the manual clock moves only by Advance, so the
        // stopwatch reads exactly the elapsed time of the case.
        TStopwatch stopwatch;
        clock.Advance(c.elapsed);
        EXPECT_EQ(system.RunSteps(stopwatch), c.steps) << c.elapsed;
        // What is left on the stopwatch counts towards the next call, so short frames add up to
        // steps instead of being lost.
        EXPECT_EQ(stopwatch.GetElapsed(), c.carried) << c.elapsed;
    }
}

} // namespace
