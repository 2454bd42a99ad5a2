/*
 * Keeps one loaded model per path in a single process-wide map. CreateInstance only looks a path
 * up, so Acquire or Load has to succeed first; Release hands an instance back and drops the model
 * when that was its last one. The keep counter suspends this dropping, and models left unused in
 * the meantime are swept when it returns to zero.
 */
#include "mmedialib/ModelRegistry.h"

#include "data/GameFields.h"
#include "mmedialib/Model.h"
#include "mmedialib/ModelGL.h"
#include "mmedialib/ModelInstance.h"

namespace {

TModelRegistry* g_ModelRegistry = nullptr;
int g_KeepDepth = 0;

} // namespace

TModelRegistry::TModelRegistry()
{
    m_Models.reserve(100);
}

TModelRegistry::~TModelRegistry() = default;

TModelRegistry* TModelRegistry::Get()
{
    if (g_ModelRegistry == nullptr) {
        g_ModelRegistry = new TModelRegistry();
        if (!CheckModelSupport()) {
            delete g_ModelRegistry;
            g_ModelRegistry = nullptr;
        }
    }
    return g_ModelRegistry;
}

TModelRegistry* TModelRegistry::GetExisting() { return g_ModelRegistry; }

void TModelRegistry::Destroy()
{
    delete g_ModelRegistry;
    g_ModelRegistry = nullptr;
}

bool TModelRegistry::Contains(const std::string& path) const
{
    return m_Models.find(path) != m_Models.end();
}

TModel* TModelRegistry::Find(const std::string& path) const
{
    auto it = m_Models.find(path);
    return it == m_Models.end() ? nullptr : it->second.get();
}

TModel* TModelRegistry::Acquire(const std::string& path, const TQuistralenObject& outfit)
{
    TModel* model = Find(path);
    // A model that already has instances is shared as it stands: neither the outfit nor its
    // textures are applied to it.
    if (model != nullptr && model->GetInstanceCount() > 0)
        return model;
    if (model != nullptr)
        model->Restart(outfit);
    else if ((model = Load(path, outfit)) == nullptr)
        return nullptr;
    TPathList textures;
    outfit.GetPathList(kFieldOutfitModelTextures, textures);
    if (textures != model->GetTextureNames())
        model->SetTextureNames(textures);
    return model;
}

TModel* TModelRegistry::Load(const std::string& path, const TQuistralenObject& outfit)
{
    auto model = std::make_unique<TModel>(outfit);
    if (!model->Load())
        return nullptr;
    // The plain pointer is taken before the move, which leaves the local owner null. Storing under
    // a path already in the map destroys the model held there.
    TModel* loaded = model.get();
    m_Models[path] = std::move(model);
    return loaded;
}

TModelInstance* TModelRegistry::CreateInstance(const std::string& path, int index)
{
    TModel* model = Find(path);
    return model != nullptr ? model->CreateInstance(index) : nullptr;
}

void TModelRegistry::Release(TModelInstance* instance)
{
    if (instance == nullptr)
        return;
    TModel* model = instance->GetModel();
    if (model == nullptr) {
        // Its model went first (the registry was destroyed): nobody else frees it.
        delete instance;
        return;
    }
    // The path is copied while the instance is still at hand; nothing touches the instance after
    // RemoveInstance.
    const std::string path = instance->GetPath();
    if (model->RemoveInstance(instance) == 0 && !TModelKeep::IsInForce())
        Remove(path);
}

void TModelRegistry::Remove(const std::string& path)
{
    m_Models.erase(path);
}

void TModelRegistry::RemoveUnused()
{
    for (auto it = m_Models.begin(); it != m_Models.end();) {
        if (it->second->GetInstanceCount() == 0)
            it = m_Models.erase(it);
        else
            ++it;
    }
}

TModelKeep::TModelKeep() { ++g_KeepDepth; }

TModelKeep::~TModelKeep()
{
    // Keeps nest: with two in force, the first to end takes the depth from 2 to 1 and sweeps
    // nothing. GetExisting is used so that ending a keep never makes a registry.
    if (--g_KeepDepth == 0) {
        if (TModelRegistry* registry = TModelRegistry::GetExisting())
            registry->RemoveUnused();
    }
}

bool TModelKeep::IsInForce() { return g_KeepDepth > 0; }

void DeleteModelRegistry()
{
    TModelRegistry::Destroy();
}
