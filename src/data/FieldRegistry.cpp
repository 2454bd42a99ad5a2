#include "data/FieldRegistry.h"

#include <vector>

#include "data/XmlNames.h"

namespace {

std::vector<TFieldRegistryEntry>& Registry()
{
    // Never destroyed: every field look-up goes through it, and reads may still come
    // from objects torn down at exit.
    static auto* registry = new std::vector<TFieldRegistryEntry>;
    return *registry;
}

int gGeneration = 0;

} // namespace

void AllocateFieldRegistry()
{
    if (Registry().empty())
        Registry().resize(kMaxFieldId + 1);
}

void ClearFieldRegistry()
{
    ++gGeneration;
    AllocateFieldRegistry();
    for (TFieldRegistryEntry& entry : Registry())
        entry = TFieldRegistryEntry();
}

void FreeFieldRegistry()
{
    // A schema defined before is gone with the registry: the next one builds again.
    ++gGeneration;
    Registry().clear();
    Registry().shrink_to_fit();
}

TFieldRegistryEntry* GetFieldRegistryEntry(int fieldId)
{
    std::vector<TFieldRegistryEntry>& registry = Registry();
    if (fieldId < 0 || fieldId >= static_cast<int>(registry.size()))
        return nullptr;
    return &registry[fieldId];
}

int GetFieldRegistryGeneration()
{
    return gGeneration;
}
