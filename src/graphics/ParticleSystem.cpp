/*
 * Keeps emitters and their pictures in two parallel lists and moves the emitters on in fixed
 * steps. RunSteps turns the time on the caller's stopwatch into calls of Update and leaves the
 * unused rest on it. Build empties both lists and refills them through Add, which extends the two
 * together so that one index serves both.
 */
#include "graphics/ParticleSystem.h"

#include "data/GameFields.h"
#include "data/QuistralenObject.h"
#include "data/QuistralenObjectList.h"
#include "graphics/PictureIO.h"
#include "platform/Stopwatch.h"

TParticleSystem::TParticleSystem() = default;

// Defined here because the header only declares TPictureIO, and unique_ptr needs the complete type
// to delete it.
TParticleSystem::~TParticleSystem() { Clear(); }

void TParticleSystem::Update()
{
    for (const auto& emitter : m_Emitters)
        emitter->Update();
}

int TParticleSystem::RunSteps(TStopwatch& clock)
{
    int elapsed = clock.GetElapsed();
    int steps = 0;
    // Below 25 ms the clock is left alone, so short frames add up. 60 ms gives two steps and
    // leaves 10; 50 ms gives one and leaves 25, as the loop wants more than a full step.
    if (elapsed >= kParticleStepMilliseconds) {
        Update();
        ++steps;
        elapsed -= kParticleStepMilliseconds;
        while (elapsed > kParticleStepMilliseconds) {
            // Reached with 40 steps done and more than 25 ms left: 1030 ms loses its last 30,
            // while 1020 ms keeps its 20.
            if (steps == kParticleMaxCatchUpSteps) {
                elapsed = 0; // a long stall is not made up step by step
                break;
            }
            Update();
            ++steps;
            elapsed -= kParticleStepMilliseconds;
        }
        clock.Restart();
        clock.ShiftStart(-elapsed);
    }
    return steps;
}

void TParticleSystem::Clear()
{
    m_Emitters.clear();
    m_Pictures.clear();
}

void TParticleSystem::Add(std::unique_ptr<TParticleEmitter> emitter, std::unique_ptr<TPictureIO> picture)
{
    m_Emitters.push_back(std::move(emitter));
    m_Pictures.push_back(std::move(picture));
}

TTextureSet* TParticleSystem::GetEmitterTextureSet(int index)
{
    TPictureIO* picture = GetPicture(index);
    return picture ? picture->GetTextureSet() : nullptr;
}

TParticleEmitter* TParticleSystem::GetParticleEmitter(int index) const
{
    return index >= 0 && size_t(index) < m_Emitters.size() ? m_Emitters[size_t(index)].get() : nullptr;
}

TPictureIO* TParticleSystem::GetPicture(int index) const
{
    return index >= 0 && size_t(index) < m_Pictures.size() ? m_Pictures[size_t(index)].get() : nullptr;
}

void TGParticleSystem::Build(const TQuistralenObject& container)
{
    Clear();
    if (container.IsInvalid())
        return;
    TQuistralenObjectList list;
    container.GetLinks(kFieldParticleContainerParticles, 1, list);
    for (const TQuistralenObject& particles : list) {
        auto emitter = std::make_unique<TGParticleEmitter>();
        emitter->Configure(particles);
        auto picture = std::make_unique<TPictureIO>();
        picture->LoadPath(particles.GetPath(kFieldParticlePicture));
        // Added whatever LoadPath achieved, since skipping a picture would shift the later ones to
        // the wrong emitters.
        Add(std::move(emitter), std::move(picture));
    }
}
