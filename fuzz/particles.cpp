// Builds a particle effect from a Particles object whose fields come from the input, as
// a crafted game could set them, and runs it: nothing may crash, divide by zero, leave
// the grid or put not-a-number into the particles.

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "graphics/ParticleSystem.h"
#include "platform/Log.h"

namespace {

// The input read front to back; past its end every value is 0.
class TInput {
public:
    TInput(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    uint8_t Byte() { return m_At < m_Size ? m_Data[m_At++] : 0; }
    // Puts four bytes together lowest first, so 01 02 00 00 gives 513. If the input ends inside a
    // value, its missing high bytes are 0.
    int32_t Int()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value |= uint32_t(Byte()) << (8 * i);
        return int32_t(value);
    }
    // Takes the four bytes as a bit pattern and doesn't convert the number: 00 00 80 3F is 1.0,
    // and infinities and not-a-number can come out too.
    float Float() { return std::bit_cast<float>(Int()); }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

TQuistralenGame* g_Game = nullptr;
TQuistralenObject g_Container;
TQuistralenObject g_Particles;

// The order of these three lists fixes which input bytes reach which field. Adding or moving an
// entry shifts the meaning of every later byte in stored inputs.
constexpr int kIntFields[] = {kFieldParticleBlendMode, kFieldParticleLayout, kFieldParticleColumns, kFieldParticleRows,
    kFieldParticleShape, kFieldParticleSpreadX, kFieldParticleSpreadY, kFieldParticleLifeMin, kFieldParticleLifeMax,
    kFieldParticleColourA, kFieldParticleColourB, kFieldParticleAngleX, kFieldParticleAngleZ,
    kFieldParticleColourCurveCount, kFieldParticleTargetColour0, kFieldParticleTargetColour1,
    kFieldParticleTargetColour2, kFieldParticleTargetColour3, kFieldParticleForceMode, kFieldParticleForceAngleX,
    kFieldParticleForceAngleZ, kFieldParticleLastFrame};
constexpr int kFloatFields[] = {kFieldParticleX, kFieldParticleY, kFieldParticleBoxWidth, kFieldParticleBoxHeight,
    kFieldParticleBoxDepth, kFieldParticleRate, kFieldParticleSizeMin, kFieldParticleSizeMax, kFieldParticleSpeedMin,
    kFieldParticleSpeedMax, kFieldParticleForceStrength, kFieldParticleForceCentreX, kFieldParticleForceCentreY,
    kFieldParticleForceCentreZ, kFieldParticleDamping};
constexpr int kCurveFields[] = {kFieldParticleColourCurve0, kFieldParticleColourCurve1, kFieldParticleColourCurve2,
    kFieldParticleColourCurve3, kFieldParticleSizeCurve, kFieldParticleFrameCurve};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogToStderr(false);
    g_Game = new TQuistralenGame;
    // The container comes first because the particles object is created under it. Both stay for
    // all inputs, and each run sets the listed fields again.
    g_Container = g_Game->CreateObject(eTableParticleContainers, g_Game->GetGameObject(), kFieldGameParticleContainers);
    g_Particles = g_Game->CreateObject(eTableParticles, g_Container, kFieldParticleContainerParticles);
    return 0;
}

// Uses at most 207 bytes: 88 for the integers, 60 for the floats, 9 for each of the six curves, 4
// for the capacity and 1 for the pre-run. Shorter inputs leave zeros, and further bytes are
// ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    TInput input(data, size);
    for (int field : kIntFields)
        g_Particles.SetInt(field, input.Int(), eChangeQuietlyIfDifferent);
    for (int field : kFloatFields)
        g_Particles.SetFloat(field, input.Float(), eChangeQuietlyIfDifferent);
    for (int field : kCurveFields) {
        // Mostly the 100 entries a curve needs, now and then one more or less.
        const uint8_t kind = input.Byte();
        // A kind of 8 gives 99 entries, 9 gives 101 and 10 gives 100. An input that has run out
        // reads kind 0, so its remaining curves get 99.
        const size_t length = kind % 8 == 0 ? 99 : (kind % 8 == 1 ? 101 : 100);
        const float start = input.Float(), step = input.Float();
        TFloatList curve(length);
        for (size_t i = 0; i < length; ++i)
            curve[i] = start + step * float(i);
        g_Particles.SetFloatList(field, curve, eChangeQuietlyIfDifferent);
    }
    // Small capacities and pre-runs keep each run quick; their limits have tests.
    g_Particles.SetInt(kFieldParticleCapacity, input.Int() % 2049, eChangeQuietlyIfDifferent);
    // Ranges from -2 to 3, so negative times are tried as well; a byte of 7 gives -1.
    g_Container.SetInt(kFieldParticleContainerPreRunTime, int(input.Byte() % 6) - 2, eChangeQuietlyIfDifferent);

    TGParticleSystem system;
    system.Build(g_Container);
    for (int step = 0; step < 40; ++step)
        system.Update();
    TParticleEmitter* emitter = system.GetParticleEmitter(0);
    if (emitter == nullptr)
        std::abort();
    const TParticleDrawInfo info = emitter->GetParticleDrawInfo();
    for (int i = 0; i < info.liveCount; ++i) {
        // The stride counts floats, not bytes: at a stride of 8, particle 3 starts at float 24.
        const float* p = info.particles + size_t(i) * size_t(info.stride);
        for (int k = 0; k < 4; ++k) {
            // Infinity passes this check; only not-a-number aborts.
            if (std::isnan(p[k]))
                std::abort();
        }
        // Entries are float offsets, so dividing by the stride gives the particle's index. With
        // stride 8 and 5 live particles, 39 gives 4 and passes, while 40 gives 5 and aborts.
        if (info.depthOrder != nullptr && info.depthOrder[i] / uint32_t(info.stride) >= uint32_t(info.liveCount))
            std::abort();
    }
    return 0;
}
