/*
 * Owns one SDL window and its GL context as a pair. Open builds them step by step, and a step that
 * fails goes through Fail, which stores the SDL error text and tears down what was already made.
 * Close copes with a half-built or empty state, which Open, Fail and the destructor rely on.
 */
#pragma once
// A hidden SDL2 window with an OpenGL compatibility context for tests and benchmarks
// that draw. Headless with SDL_VIDEODRIVER=offscreen (Mesa through EGL) or under Xvfb.

#include <SDL.h>

#include <string>

#include "platform/SharedLibrary.h"

class GlTestContext {
public:
    GlTestContext() = default;
    GlTestContext(const GlTestContext&) = delete;
    GlTestContext& operator=(const GlTestContext&) = delete;
    ~GlTestContext() { Close(); }

    // Opens a window of the given size and makes its context current; false with Error().
    bool Open(int width, int height)
    {
        // A second Open replaces the window, so a pointer taken from Window() earlier no longer
        // holds.
        Close();
        if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return Fail("SDL video init");
        // SDL reads these attributes when it creates the window and the context, so they have to
        // be set first.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        m_Window = SDL_CreateWindow("qzplayer test", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
            width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        if (m_Window == nullptr)
            return Fail("SDL_CreateWindow");
        m_Context = SDL_GL_CreateContext(m_Window);
        if (m_Context == nullptr)
            return Fail("SDL_GL_CreateContext");
        if (SDL_GL_MakeCurrent(m_Window, m_Context) != 0)
            return Fail("SDL_GL_MakeCurrent");
        KeepGLDriverLoadedForLeakChecks();
        return true;
    }

    void Close()
    {
        if (m_Context != nullptr) {
            // The context is released from the thread before it is deleted.
            SDL_GL_MakeCurrent(m_Window, nullptr);
            SDL_GL_DeleteContext(m_Context);
        }
        if (m_Window != nullptr)
            SDL_DestroyWindow(m_Window);
        m_Context = nullptr;
        m_Window = nullptr;
    }

    void Swap() const
    {
        if (m_Window != nullptr)
            SDL_GL_SwapWindow(m_Window);
    }

    SDL_Window* Window() const { return m_Window; }
    const std::string& Error() const { return m_Error; }

private:
    bool Fail(const char* what)
    {
        // The text is fetched before Close, whose own SDL calls could replace it.
        m_Error = std::string(what) + ": " + SDL_GetError();
        Close();
        return false;
    }

    SDL_Window* m_Window = nullptr;
    SDL_GLContext m_Context = nullptr;
    std::string m_Error;
};
