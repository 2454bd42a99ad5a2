#pragma once
// The registry of loaded 3D models by absolute path, made on first use and only while
// the driver can draw models (a failed check is repeated at the next use).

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
    TModelInstance* CreateInstance(const std::string& path, int index);
    void Release(TModelInstance* instance);
    void Remove(const std::string& path);

private:
    TModelRegistry();
    ~TModelRegistry();

    std::unordered_map<std::string, std::unique_ptr<TModel>> m_Models;
};

// Deletes the registry and every model in it (game teardown).
void DeleteModelRegistry();
