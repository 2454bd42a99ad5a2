#include "runtime/Scene.h"

#include "data/GameFields.h"
#include "data/Quistralen.h"

void TBasicScene::ShowScene(const TQuistralenObject& scene, bool transition)
{
    if (scene.IsInvalid())
        return;
    m_Scene = scene;
    if (TQuistralen* project = scene.GetOwner())
        project->GetGameObject().SetLink(kFieldGameShownScene, scene, false);
}

bool TBasicScene::IsMenuShown() const { return m_Scene.GetBool(kFieldSceneIsMenu); }

void TBasicScene::Paint()
{
    if (IsShown())
        MakeCurrent();
}

void BuildAllActionAreas(const TQuistralenObject& game) {}

void FreeSceneCaches() {}
