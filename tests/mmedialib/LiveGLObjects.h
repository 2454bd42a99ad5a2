#pragma once
// The GL objects alive in the current context, counted by kind: a model's textures,
// render targets and shader programs are all among them, so a count that grows shows
// something that was replaced and kept.

#include <epoxy/gl.h>

#include <ostream>

struct TLiveGLObjects {
    int textures = 0;
    int renderbuffers = 0;
    int framebuffers = 0;
    int programs = 0;
    int shaders = 0;

    bool operator==(const TLiveGLObjects&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TLiveGLObjects& live)
{
    return out << live.textures << " textures, " << live.renderbuffers << " renderbuffers, " << live.framebuffers
               << " framebuffers, " << live.programs << " programs, " << live.shaders << " shaders";
}

// Names are handed out from 1 upwards and given out again once deleted: the first
// thousands hold every object a test makes.
inline TLiveGLObjects CountLiveGLObjects(GLuint names = 4096)
{
    TLiveGLObjects live;
    for (GLuint name = 1; name <= names; ++name) {
        live.textures += glIsTexture(name) ? 1 : 0;
        live.renderbuffers += glIsRenderbufferEXT(name) ? 1 : 0;
        live.framebuffers += glIsFramebufferEXT(name) ? 1 : 0;
        live.programs += glIsProgram(name) ? 1 : 0;
        live.shaders += glIsShader(name) ? 1 : 0;
    }
    return live;
}
