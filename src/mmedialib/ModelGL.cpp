#include "mmedialib/ModelGL.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>

#include "platform/Log.h"

namespace {

constexpr int kWantedSamples = 5;

struct TGLErrorName {
    unsigned code;
    const char* text;
};

// The texts GL programs have always shown for these codes; we keep our own table so
// the player does not need the GL utility library.
constexpr TGLErrorName kGLErrorNames[] = {
    {GL_INVALID_ENUM, "invalid enumerant"},
    {GL_INVALID_VALUE, "invalid value"},
    {GL_INVALID_OPERATION, "invalid operation"},
    {GL_STACK_OVERFLOW, "stack overflow"},
    {GL_STACK_UNDERFLOW, "stack underflow"},
    {GL_OUT_OF_MEMORY, "out of memory"},
    {GL_INVALID_FRAMEBUFFER_OPERATION, "invalid framebuffer operation"},
    {GL_TABLE_TOO_LARGE, "table too large"},
};

// A context without errors gives 0 at once; the bound keeps a lost context (which can
// report an error forever) from hanging the player.
template <typename F>
bool DrainGLErrors(F&& onError)
{
    bool any = false;
    for (int i = 0; i < 64; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR)
            break;
        any = true;
        onError(error);
    }
    return any;
}

} // namespace

bool HasExtensionWord(const char* extensions, const char* name)
{
    if (extensions == nullptr || name == nullptr)
        return false;
    const size_t length = std::strlen(name);
    if (length == 0)
        return false;
    const char* p = extensions;
    while (*p != '\0') {
        while (*p == ' ')
            ++p;
        const char* end = p;
        while (*end != '\0' && *end != ' ')
            ++end;
        if (size_t(end - p) == length && std::memcmp(p, name, length) == 0)
            return true;
        p = end;
    }
    return false;
}

bool HasGLExtension(const char* name)
{
    return HasExtensionWord(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS)), name);
}

const char* GLErrorText(unsigned error)
{
    for (const TGLErrorName& entry : kGLErrorNames) {
        if (entry.code == error)
            return entry.text;
    }
    return nullptr;
}

bool CheckGLError()
{
    return DrainGLErrors([](GLenum error) {
        const char* text = GLErrorText(error);
        if (text != nullptr)
            LogWarning("An OpenGL error occured: %s", text);
        else
            LogWarning("An unknown OpenGL error occured.");
    });
}

bool ClearGLErrors()
{
    return DrainGLErrors([](GLenum) {});
}

bool CheckModelExtensions(const std::function<bool(const char*)>& hasExtension)
{
    static const char* const kNeeded[] = {
        "GL_EXT_framebuffer_object",
        "GL_EXT_framebuffer_sRGB",
        "GL_EXT_vertex_array",
        "GL_ARB_vertex_program",
        "GL_ARB_fragment_program",
        "GL_ARB_vertex_buffer_object",
    };
    for (const char* name : kNeeded) {
        if (!hasExtension(name)) {
            LogWarning("%s is not supported, 3D models cannot be displayed.", name);
            return false;
        }
    }
    return true;
}

bool CheckModelSupport()
{
    if (!CheckModelExtensions(HasGLExtension))
        return false;
    // The model drawing sets multisampling, the depth clear value and the winding
    // itself and puts them back, so the 2D drawing keeps its own settings.
    return !CheckGLError();
}

int ModelSampleCount(const std::function<bool(const char*)>& hasExtension, int maxSamples)
{
    if (!hasExtension("GL_EXT_framebuffer_multisample") || !hasExtension("GL_EXT_framebuffer_blit"))
        return 0;
    return std::clamp(maxSamples, 0, kWantedSamples);
}
