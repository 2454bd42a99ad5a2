#pragma once
// The stats and achievements of the Steam user statistics service. The client library is
// not linked: it is loaded at start-up from the player's own folder when it is there.
// Without it, or when the client does not answer, every operation fails softly (-1 or
// false) and the game runs on. The master control owns one for the whole game.

#include <cstdint>
#include <string>

#include "platform/SharedLibrary.h"

class TSteamSDK {
public:
    // Looks for the library in the player's own folder.
    TSteamSDK();
    // Looks for it in the given absolute folder (tests).
    explicit TSteamSDK(const std::string& folder);
    virtual ~TSteamSDK();
    TSteamSDK(const TSteamSDK&) = delete;
    TSteamSDK& operator=(const TSteamSDK&) = delete;

    // -1 when there is no connection or the call fails.
    int GetStat(const std::string& name);
    // The change is stored at once; false when either step fails.
    bool SetStat(const std::string& name, int value);
    bool ResetAllStats(bool achievementsToo);
    bool GetAchievement(const std::string& name);
    bool SetAchievement(const std::string& name);
    bool ClearAchievement(const std::string& name);

    bool IsConnected() const { return m_Stats != nullptr; }

    // The library's name and the flat entry points used (docs/formats.md).
    static const char* const kLibraryName;

private:
    void Start(const std::string& folder);
    bool StoreStats();

    TSharedLibrary m_Library;
    using TShutdown = void (*)();
    TShutdown m_Shutdown = nullptr;
    void* m_Client = nullptr;
    void* m_Stats = nullptr;
    int m_Pipe = 0;
    int m_User = 0;

    bool (*m_GetStat)(void*, const char*, int32_t*) = nullptr;
    bool (*m_SetStat)(void*, const char*, int32_t) = nullptr;
    bool (*m_GetAchievement)(void*, const char*, bool*) = nullptr;
    bool (*m_SetAchievement)(void*, const char*) = nullptr;
    bool (*m_ClearAchievement)(void*, const char*) = nullptr;
    bool (*m_StoreStats)(void*) = nullptr;
    bool (*m_ResetAllStats)(void*, bool) = nullptr;
};
