#pragma once
// The effect layer of a scene or a scene object: emitters with the picture whose frames
// their particles show (picture i belongs to emitter i). TGParticleSystem builds itself
// from a ParticleContainers data object.

#include <memory>
#include <vector>

#include "graphics/ParticleDrawing.h"
#include "graphics/ParticleEmitter.h"

class TPictureIO;
class TQuistralenObject;
class TStopwatch;

// The simulation's step.
constexpr int kParticleStepMilliseconds = 25;
// At most one second of missed steps is made up in one frame.
constexpr int kParticleMaxCatchUpSteps = 1000 / kParticleStepMilliseconds;

class TParticleSystem : public TParticleSystemDrawable {
public:
    TParticleSystem();
    ~TParticleSystem() override;
    TParticleSystem(const TParticleSystem&) = delete;
    TParticleSystem& operator=(const TParticleSystem&) = delete;

    // One step of every emitter, in order.
    void Update();
    // The painters' clock: one step for every whole 25 ms it counted; the rest stays
    // counted for the next frame (a rest of exactly 25 ms too). The steps run; after
    // a stall of more than a second the time beyond it is dropped.
    int RunSteps(TStopwatch& clock);
    void Clear();
    void Add(std::unique_ptr<TParticleEmitter> emitter, std::unique_ptr<TPictureIO> picture);

    int GetEmitterCount() const override { return int(m_Emitters.size()); }
    TParticleEmitterDrawable* GetEmitter(int index) override { return GetParticleEmitter(index); }
    TTextureSet* GetEmitterTextureSet(int index) override;
    TParticleEmitter* GetParticleEmitter(int index) const;
    TPictureIO* GetPicture(int index) const;

private:
    std::vector<std::unique_ptr<TParticleEmitter>> m_Emitters;
    std::vector<std::unique_ptr<TPictureIO>> m_Pictures;
};

class TGParticleSystem : public TParticleSystem {
public:
    // Empties the system, then one emitter and one picture for every Particles object of
    // the container, in index order. An invalid container leaves it empty.
    void Build(const TQuistralenObject& container);
};
