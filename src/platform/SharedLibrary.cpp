#include "platform/SharedLibrary.h"

#include <dlfcn.h>

TSharedLibrary::~TSharedLibrary() { Unload(); }

bool TSharedLibrary::Load(const std::string& absolutePath)
{
    Unload();
    m_Error.clear();
    if (absolutePath.empty() || absolutePath[0] != '/') {
        m_Error = "not an absolute path: " + absolutePath;
        return false;
    }
    m_Handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_Handle) {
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
