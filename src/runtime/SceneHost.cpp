#include "runtime/SceneHost.h"

#include "data/QuistralenObject.h"
#include "graphics/GraphicsInterface.h"
#include "mmedialib/SoundInterface.h"
#include "runtime/ActionHost.h"

namespace {
TBasicSceneHost g_BasicHost;
TSceneHost* g_Host = nullptr;
} // namespace

TSceneHost& GetSceneHost() { return g_Host ? *g_Host : g_BasicHost; }

// The host is not owned: clear it here before it is destroyed.
void SetSceneHost(TSceneHost* host) { g_Host = host; }

TQuistralenObject TSceneHost::GetRunningDialog() const { return {}; }

void TSceneHost::DrawTransition(int kind, int milliseconds, TTextureSet* oldSnapshot, TTextureSet* newSnapshot)
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    if (!graphics)
        return;
    graphics->DrawTransition(kind, milliseconds, oldSnapshot, newSnapshot, GetActionHost().GetSoundInterface(),
        nullptr);
}
