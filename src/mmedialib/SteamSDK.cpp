/*
 * Binds the client library's C functions at run time and calls them through pointers. The
 * constructors run Start once, which loads the library, initialises it, obtains the client, pipe
 * and user, resolves the flat functions and sets m_Stats last. A non-null m_Stats therefore proves
 * that every function pointer was found, and the public operations test it before using one. A
 * change that succeeds is followed by StoreStats.
 */
#include "mmedialib/SteamSDK.h"

#include <filesystem>
#include <system_error>

#include "platform/Log.h"
#include "platform/UserFolders.h"

const char* const TSteamSDK::kLibraryName = "steam_api";

namespace {

const char* const kStatsInterfaceVersion = "STEAMUSERSTATS_INTERFACE_VERSION010";

// T is deduced from the pointer passed in, so that variable's declaration alone fixes the
// signature of the call; nothing checks it against the library. A missing symbol leaves the
// pointer null.
template <typename T>
bool Resolve(const TSharedLibrary& library, const char* name, T& function)
{
    function = reinterpret_cast<T>(library.GetSymbol(name));
    if (!function)
        LogError("Couldn't find symbol '%s' in a dynamic library", name);
    return function != nullptr;
}

}  // namespace

TSteamSDK::TSteamSDK() : TSteamSDK(GetExecutableFolder()) {}

TSteamSDK::TSteamSDK(const std::string& folder) { Start(folder); }

void TSteamSDK::Start(const std::string& folder)
{
    // An empty folder would leave a bare file name, which is looked up in the current directory.
    if (folder.empty())
        return;
    const std::string fileName = TSharedLibrary::CanonicalName(kLibraryName);
    const std::string path = (std::filesystem::path(folder) / fileName).string();
    std::error_code error;
    // A missing library is an ordinary case and ends quietly. The error_code form keeps a file
    // system error from throwing out of the constructor.
    if (!std::filesystem::is_regular_file(path, error))
        return;
    if (!m_Library.Load(path)) {
        LogError("Unable to load dll: %s", fileName.c_str());
        LogInfo("%s", m_Library.GetError().c_str());
        return;
    }
    LogInfo("Loaded steam library.");

    bool (*init)() = nullptr;
    Resolve(m_Library, "SteamAPI_Init", init);
    // Looked up before any check on init, so that the destructor has it whichever return below is
    // taken.
    Resolve(m_Library, "SteamAPI_Shutdown", m_Shutdown);
    if (!init) {
        LogError("SteamAPI_Init not found in: %s", fileName.c_str());
        return;
    }
    // Not final: the client, pipe and user checks below decide whether there is a connection.
    if (!init())
        LogWarning("Failed to initialize Steam API.");

    void* (*client)() = nullptr;
    if (!Resolve(m_Library, "SteamClient", client)) {
        LogError("SteamClient not found in: %s", fileName.c_str());
        return;
    }
    m_Client = client();
    if (!m_Client) {
        LogInfo("Steam client not active.");
        return;
    }

    int (*getPipe)() = nullptr;
    int (*getUser)() = nullptr;
    Resolve(m_Library, "SteamAPI_GetHSteamPipe", getPipe);
    Resolve(m_Library, "SteamAPI_GetHSteamUser", getUser);
    m_Pipe = getPipe ? getPipe() : 0;
    m_User = getUser ? getUser() : 0;
    if (m_Pipe == 0 || m_User == 0) {
        LogInfo("Steam: No connection possible");
        return;
    }

    // The stats interface is reached through the library's flat C functions: every one of
    // them must be there before the interface is used.
    void* (*getUserStats)(void*, int, int, const char*) = nullptr;
    bool complete = Resolve(m_Library, "SteamAPI_ISteamClient_GetISteamUserStats", getUserStats);
    // The &= does not short-circuit as && would, so each missing function gets its own log line.
    complete &= Resolve(m_Library, "SteamAPI_ISteamUserStats_GetStatInt32", m_GetStat);
    complete &= Resolve(m_Library, "SteamAPI_ISteamUserStats_SetStatInt32", m_SetStat);
    complete &= Resolve(m_Library, "SteamAPI_ISteamUserStats_GetAchievement", m_GetAchievement);
    complete &= Resolve(m_Library, "SteamAPI_ISteamUserStats_SetAchievement", m_SetAchievement);
    complete &= Resolve(m_Library, "SteamAPI_ISteamUserStats_ClearAchievement", m_ClearAchievement);
    complete &= Resolve(m_Library, "SteamAPI_ISteamUserStats_StoreStats", m_StoreStats);
    complete &= Resolve(m_Library, "SteamAPI_ISteamUserStats_ResetAllStats", m_ResetAllStats);
    if (!complete)
        return;
    // May still be null, which leaves the object unconnected.
    m_Stats = getUserStats(m_Client, m_User, m_Pipe, kStatsInterfaceVersion);
}

TSteamSDK::~TSteamSDK()
{
    // Shut down even after a failed start: the library may hold a half-made connection.
    if (m_Shutdown)
        m_Shutdown();
    // Comes after the shutdown call, because m_Shutdown points into the library's code.
    m_Library.Unload();
}

// Has no check of its own: callers must have found m_Stats non-null.
bool TSteamSDK::StoreStats() { return m_StoreStats(m_Stats); }

int TSteamSDK::GetStat(const std::string& name)
{
    if (!m_Stats)
        return -1;
    int32_t value = 0;
    if (!m_GetStat(m_Stats, name.c_str(), &value))
        return -1;
    return value;
}

bool TSteamSDK::SetStat(const std::string& name, int value)
{
    if (!m_Stats)
        return false;
    // A failed set skips the store; false can also mean that the value was set but not stored.
    return m_SetStat(m_Stats, name.c_str(), value) && StoreStats();
}

bool TSteamSDK::ResetAllStats(bool achievementsToo)
{
    if (!m_Stats)
        return false;
    return m_ResetAllStats(m_Stats, achievementsToo) && StoreStats();
}

bool TSteamSDK::GetAchievement(const std::string& name)
{
    if (!m_Stats)
        return false;
    // The call's own result is not looked at: the out value starts false.
    bool achieved = false;
    m_GetAchievement(m_Stats, name.c_str(), &achieved);
    return achieved;
}

bool TSteamSDK::SetAchievement(const std::string& name)
{
    if (!m_Stats)
        return false;
    return m_SetAchievement(m_Stats, name.c_str()) && StoreStats();
}

bool TSteamSDK::ClearAchievement(const std::string& name)
{
    if (!m_Stats)
        return false;
    return m_ClearAchievement(m_Stats, name.c_str()) && StoreStats();
}
