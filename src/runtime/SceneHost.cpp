#include "runtime/SceneHost.h"

#include "data/QuistralenObject.h"

namespace {
TBasicSceneHost g_BasicHost;
TSceneHost* g_Host = nullptr;
} // namespace

TSceneHost& GetSceneHost() { return g_Host ? *g_Host : g_BasicHost; }

void SetSceneHost(TSceneHost* host) { g_Host = host; }

TQuistralenObject TSceneHost::GetRunningDialog() const { return {}; }
