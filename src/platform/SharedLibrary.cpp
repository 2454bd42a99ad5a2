/*
 * Wraps one dlopen handle that the object owns: Load drops the library held before, and the
 * destructor unloads the last one. Pointers from GetSymbol must not be used after Unload, another
 * Load or destruction, as their code may be unmapped.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QZ_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QZ_ADDRESS_SANITIZER 1
#endif
#endif

TSharedLibrary::~TSharedLibrary() { Unload(); }

bool TSharedLibrary::Load(const std::string& absolutePath)
{
    // This comes before the path check, so a refused path also leaves the object without its
    // previous library.
    Unload();
    m_Error.clear();
    if (absolutePath.empty() || absolutePath[0] != '/') {
        m_Error = "not an absolute path: " + absolutePath;
        return false;
    }
    m_Handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_Handle) {
        // dlerror clears its text when read and may return null, so it is called once and the
        // result tested.
        const char* error = dlerror();
        m_Error = error ? error : "unknown error";
        return false;
    }
    return true;
}

void TSharedLibrary::Unload()
{
    if (m_Handle) {
        dlclose(m_Handle);
        m_Handle = nullptr;
    }
}

void* TSharedLibrary::GetSymbol(const char* name) const
{
    if (!m_Handle)
        return nullptr;
    return dlsym(m_Handle, name);
}

std::string TSharedLibrary::CanonicalName(const std::string& name) { return "lib" + name + ".so"; }

void KeepGLDriverLoadedForLeakChecks()
{
#ifdef QZ_ADDRESS_SANITIZER
    std::vector<std::string> drivers;
    // The walk only copies names; dlopen waits until it is over, so the loader's list is not
    // touched from inside the callback.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* found) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "/libgallium")))
                static_cast<std::vector<std::string>*>(found)->push_back(name);
            return 0;
        },
        &drivers);
    // Already loaded: this only marks them never to be unloaded, and the handle it gives
    // is kept.
    for (const std::string& driver : drivers)
        dlopen(driver.c_str(), RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}
