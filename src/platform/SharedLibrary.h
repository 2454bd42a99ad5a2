#pragma once
// A shared library loaded at run time. Only absolute paths are accepted: a library found
// through the working folder or the loader's search path would run whatever code the
// person who controls that folder put there.

#include <string>

class TSharedLibrary {
public:
    TSharedLibrary() = default;
    ~TSharedLibrary();
    TSharedLibrary(const TSharedLibrary&) = delete;
    TSharedLibrary& operator=(const TSharedLibrary&) = delete;

    // Loads with every symbol resolved at once; false (and GetError) on failure.
    bool Load(const std::string& absolutePath);
    void Unload();
    bool IsLoaded() const { return m_Handle != nullptr; }
    // Null when the symbol is missing.
    void* GetSymbol(const char* name) const;
    // The loader's text for the last failure of Load.
    const std::string& GetError() const { return m_Error; }

    // "lib<name>.so": the platform's name of a shared library.
    static std::string CanonicalName(const std::string& name);

private:
    void* m_Handle = nullptr;
    std::string m_Error;
};

// In a build with AddressSanitizer: the GL driver's libraries loaded now (Mesa's DRI
// driver and its gallium library) stay loaded to the end of the process. The driver
// keeps memory to the end; unloaded, its code has no name, and LeakSanitizer could not
// tell its leaks from the player's by the library they come from. Nothing otherwise.
void KeepGLDriverLoadedForLeakChecks();
