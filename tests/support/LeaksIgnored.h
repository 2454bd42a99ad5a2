#pragma once
// While an object of this lives, LeakSanitizer passes over what the calling thread
// allocates: for a library that leaks on a path a test must take, where the leak's own
// frames have no names to suppress it by. Does nothing in a build without LeakSanitizer.

extern "C" {
__attribute__((weak)) void __lsan_disable();
__attribute__((weak)) void __lsan_enable();
}

class TLeaksIgnored {
public:
    TLeaksIgnored()
    {
        if (__lsan_disable && __lsan_enable)
            __lsan_disable();
    }
    ~TLeaksIgnored()
    {
        if (__lsan_disable && __lsan_enable)
            __lsan_enable();
    }
    TLeaksIgnored(const TLeaksIgnored&) = delete;
    TLeaksIgnored& operator=(const TLeaksIgnored&) = delete;
};
