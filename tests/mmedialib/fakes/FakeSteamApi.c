/* A stand-in for the Steam client library: the flat C functions the stats wrapper uses,
   answering as the test configures them and counting the calls. */
#include <stdbool.h>
#include <stdint.h>
#include <string.h>

#include "FakeSteamApi.h"

/* The fake's only state: the exported functions read or write it, and the test holds its address.
   It lives as long as the library stays loaded. */
static struct FakeSteamControl control;

#define EXPORT __attribute__((visibility("default")))

EXPORT struct FakeSteamControl* FakeSteam_Control(void) { return &control; }

#ifndef FAKE_STEAM_NO_INIT
/* A build with FAKE_STEAM_NO_INIT lacks this symbol, so looking it up fails while the other
   functions remain. */
EXPORT bool SteamAPI_Init(void) { return control.initResult; }
#endif
EXPORT void SteamAPI_Shutdown(void) { control.shutdownCalls++; }
/* Any non-null address does as the client, since the fake does not dereference it. */
EXPORT void* SteamClient(void) { return control.clientActive ? (void*)&control : NULL; }
EXPORT int SteamAPI_GetHSteamPipe(void) { return control.pipe; }
EXPORT int SteamAPI_GetHSteamUser(void) { return control.user; }

EXPORT void* SteamAPI_ISteamClient_GetISteamUserStats(void* client, int user, int pipe, const char* version)
{
    /* Copies at most 63 characters; the last byte is left alone and stays the zero that clearing
       the block gave it, so the text is terminated. */
    strncpy(control.lastText, version, sizeof control.lastText - 1);
    return control.statsMissing ? NULL : (void*)&control.stats;
}

static void Remember(const char* name) { strncpy(control.lastText, name, sizeof control.lastText - 1); }

EXPORT bool SteamAPI_ISteamUserStats_GetStatInt32(void* self, const char* name, int32_t* value)
{
    Remember(name);
    *value = control.statValue;
    /* The value is written even when the answer is false, so a test can tell whether the caller
       heeds the result. */
    return control.callResult;
}
EXPORT bool SteamAPI_ISteamUserStats_SetStatInt32(void* self, const char* name, int32_t value)
{
    Remember(name);
    control.statValue = value;
    return control.callResult;
}
EXPORT bool SteamAPI_ISteamUserStats_GetAchievement(void* self, const char* name, bool* achieved)
{
    Remember(name);
    *achieved = control.achieved;
    return control.callResult;
}
EXPORT bool SteamAPI_ISteamUserStats_SetAchievement(void* self, const char* name)
{
    Remember(name);
    return control.callResult;
}
EXPORT bool SteamAPI_ISteamUserStats_ClearAchievement(void* self, const char* name)
{
    Remember(name);
    return control.callResult;
}
EXPORT bool SteamAPI_ISteamUserStats_StoreStats(void* self)
{
    /* Counts attempts, failed ones included. */
    control.storeCalls++;
    return control.storeResult;
}
EXPORT bool SteamAPI_ISteamUserStats_ResetAllStats(void* self, bool achievementsToo)
{
    control.resetAchievements = achievementsToo;
    return control.callResult;
}
