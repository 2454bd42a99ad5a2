/*
 * Holds the one host that actions talk to; it is not owned here, so it must be uninstalled before
 * it is destroyed.
 */
#include "runtime/ActionHost.h"

#include "data/SchemaTables.h"

namespace {
TBasicActionHost g_BasicHost;
TActionHost* g_Host = nullptr;
} // namespace

TQuistralenObject TBasicActionHost::GetCharacter(const TQuistralenObject& object) const
{
    if (object.IsValid() && object.GetKey().tableId == eTableCharacters)
        return object;
    return GetCurrentCharacter();
}

TActionHost& GetActionHost() { return g_Host ? *g_Host : g_BasicHost; }

void SetActionHost(TActionHost* host) { g_Host = host; }
