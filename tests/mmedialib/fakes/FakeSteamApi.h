/* The test's handle on the fake Steam client library. */
#pragma once
#include <stdbool.h>
#include <stdint.h>

struct FakeSteamControl {
    /* answers */
    bool initResult;
    bool clientActive;
    int pipe;
    int user;
    bool statsMissing;
    bool callResult;
    bool storeResult;
    bool achieved;
    int32_t statValue;
    /* what happened */
    int shutdownCalls;
    int storeCalls;
    bool resetAchievements;
    char lastText[64];
    int stats; /* the stats interface's address */
};
