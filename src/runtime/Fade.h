#pragma once
// An alpha that moves linearly to a target over a time (objects, buttons, interface
// panels fade this way).

#include <cstdint>

#include "platform/Stopwatch.h"

struct TFade {
    // From the current alpha to the target; with no time the next step reaches it.
    void Start(float newTarget, int milliseconds)
    {
        start = alpha;
        target = newTarget;
        duration = milliseconds;
        clock.Restart();
    }
    // Moves the alpha on; true when it moved.
    bool Step()
    {
        if (alpha == target)
            return false;
        const int64_t elapsed = clock.GetElapsed();
        if (elapsed < duration)
            alpha = start + (float(elapsed) / float(duration)) * (target - start);
        else
            alpha = target;
        return true;
    }
    // Time in a menu does not count; a start pushed past now begins again.
    void ShiftByPause(int milliseconds)
    {
        clock.ShiftStart(milliseconds);
        if (clock.GetElapsed() < 0)
            clock.Restart();
    }

    float alpha = 1.0f;
    float start = 1.0f;
    float target = 1.0f;
    int duration = 0;
    TStopwatch clock;
};
