#pragma once
// The registry of loaded 3D models by absolute path, made on first use and only while
// the driver can draw models (a failed check is repeated at the next use). A model goes
// with its last instance, except while a TModelKeep is in force.

#include <memory>
#include <string>
#include <unordered_map>

class TModel;
class TModelInstance;
class TQuistralenObject;

class TModelRegistry {
public:
    // The registry, or null when models cannot be drawn.
    static TModelRegistry* Get();
    // The registry if it is made, without making it.
    static TModelRegistry* GetExisting();
    // Drops the registry and every model in it (game teardown).
    static void Destroy();

    bool Contains(const std::string& path) const;
    TModel* Load(const std::string& path, const TQuistralenObject& outfit);
    TModel* Find(const std::string& path) const;
    // The model of `path` for one more instance: the one loaded, or one loaded now for
    // `outfit` with the textures it names; null when it does not load. A model a keep
    // held without instances takes `outfit` and starts as a fresh load does.
    TModel* Acquire(const std::string& path, const TQuistralenObject& outfit);
    TModelInstance* CreateInstance(const std::string& path, int index);
    void Release(TModelInstance* instance);
    void Remove(const std::string& path);
    // Drops the models no instance uses.
    void RemoveUnused();
    int GetModelCount() const { return int(m_Models.size()); }

private:
    TModelRegistry();
    ~TModelRegistry();

    std::unordered_map<std::string, std::unique_ptr<TModel>> m_Models;
};

// While one is in force, a model whose last instance goes stays loaded; when the last
// keep ends, the models still unused go. A restore takes every running animation down
// and makes the saved ones anew, mostly showing the same models: loading them again
// would free and allocate their render targets (tens of MB in a software driver) on
// every quick load, and the process would grow with the memory the driver gives back
// late and the allocator keeps.
class TModelKeep {
public:
    TModelKeep();
    ~TModelKeep();
    TModelKeep(const TModelKeep&) = delete;
    TModelKeep& operator=(const TModelKeep&) = delete;

    static bool IsInForce();
};

// Deletes the registry and every model in it (game teardown).
void DeleteModelRegistry();
