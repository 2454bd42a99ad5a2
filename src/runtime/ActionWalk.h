#pragma once
// Marks a walk over the running-action list, or a pass of the interpreter, that may
// call out to parts, scripts or nested updates. While any is under way the list is
// only appended to and flagged; removals wait for the outermost walk to end.

class TActionWalk {
public:
    TActionWalk();
    ~TActionWalk();
    TActionWalk(const TActionWalk&) = delete;
    TActionWalk& operator=(const TActionWalk&) = delete;

    // Runs a removal that was asked for during the walks, once none is under way.
    static void FlushPendingRemoval();
};
