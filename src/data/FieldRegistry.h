#pragma once
// Maps every field id to its table and its position in that table's entry list, so
// field access is an index look-up. One slot per id 0 to kMaxFieldId; program-wide,
// cleared at the start of every schema build.

#include <cstdint>

struct TFieldRegistryEntry {
    int32_t tableIndex = -1;
    int32_t position = -1;
    bool valid = false;
};

void AllocateFieldRegistry();
void ClearFieldRegistry();
void FreeFieldRegistry();
// Null for ids outside the registry or when it is not allocated.
TFieldRegistryEntry* GetFieldRegistryEntry(int fieldId);
// Grows with every clearing, so a schema can tell whether the registry was rebuilt
// by another one since it defined itself.
int GetFieldRegistryGeneration();
