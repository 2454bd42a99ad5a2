/*
 * Routes each game draw to the installed source or, with none, to the built-in generator. Seeding
 * reaches only the built-in one. Isolated scopes nest, since each puts back the source it found.
 */
#include "platform/Random.h"

namespace {
TLcgRandom g_Builtin;
TRandomSource* g_Source = nullptr;
}

int GameRandom() { return g_Source ? g_Source->Next() : g_Builtin.Next(); }

void SeedGameRandom(uint32_t seed) { g_Builtin.Seed(seed); }

void SetRandomSource(TRandomSource* source) { g_Source = source; }

TRandomSource* GetRandomSource() { return g_Source; }

TIsolatedRandom::TIsolatedRandom() : m_Previous(g_Source), m_BuiltinState(g_Builtin.GetState())
{
    SetRandomSource(&m_Own);
}

TIsolatedRandom::~TIsolatedRandom()
{
    g_Builtin.Seed(m_BuiltinState);
    SetRandomSource(m_Previous);
}
