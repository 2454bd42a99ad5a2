#pragma once
// The OpenGL back end for demo tests on a manual clock: while a scene change runs, each
// of its frames takes 16 ms of the clock, so that the change's transitions run their
// own frames until their time is up.

#include "graphics/GraphicsOGL.h"
#include "platform/Clock.h"
#include "runtime/Scene.h"

class TSceneChangeFrames : public TGraphicsOGL {
public:
    explicit TSceneChangeFrames(TManualClock& clock)
        : TGraphicsOGL(nullptr, false, false, 1, 8192, 1, 8192), m_Clock(clock)
    {
    }
    void EndFrame() override
    {
        TGraphicsOGL::EndFrame();
        if (GetShownSceneView() && GetShownSceneView()->IsChangingScene())
            m_Clock.Advance(16);
    }

private:
    TManualClock& m_Clock;
};
