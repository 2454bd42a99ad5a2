#pragma once
// The games' random numbers: the classic 15-bit linear congruential generator
// (multiplier 214013, increment 2531011, results 0 to 32767), so games see the value
// ranges they were made with. Replaceable for tests.

#include <cstdint>

constexpr int kRandomMax = 32767;

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    virtual int Next() = 0; // 0 .. kRandomMax
};

class TLcgRandom : public TRandomSource {
public:
    explicit TLcgRandom(uint32_t seed = 1) : m_State(seed) {}
    void Seed(uint32_t seed) { m_State = seed; }
    uint32_t GetState() const { return m_State; }
    int Next() override
    {
        m_State = m_State * 214013u + 2531011u;
        return static_cast<int>((m_State >> 16) & 0x7fff);
    }

private:
    uint32_t m_State;
};

// The program-wide generator (main thread).
int GameRandom();
void SeedGameRandom(uint32_t seed);
// Installs another source (nullptr restores the built-in generator).
void SetRandomSource(TRandomSource* source);
TRandomSource* GetRandomSource();

// While it lives the game's random numbers come from a generator of its own, and the
// built-in generator gets its state back at the end (a new game root reseeds it): work
// that must not move the game's sequence (reading a savegame) runs inside one.
class TIsolatedRandom {
public:
    TIsolatedRandom();
    ~TIsolatedRandom();
    TIsolatedRandom(const TIsolatedRandom&) = delete;
    TIsolatedRandom& operator=(const TIsolatedRandom&) = delete;

private:
    TRandomSource* m_Previous;
    uint32_t m_BuiltinState;
    TLcgRandom m_Own;
};

// Installs a source for the lifetime of this object.
class TScopedRandomSource {
public:
    explicit TScopedRandomSource(TRandomSource& source) { SetRandomSource(&source); }
    ~TScopedRandomSource() { SetRandomSource(nullptr); }
    TScopedRandomSource(const TScopedRandomSource&) = delete;
    TScopedRandomSource& operator=(const TScopedRandomSource&) = delete;
};
