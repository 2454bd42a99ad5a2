/*
 * Drives TSteamSDK against fake libraries on disk. The fixture opens the full fake itself and
 * fetches a pointer to its control block; a wrapper made from the same path shares that loaded
 * image, so answers written through the pointer steer its calls and the counters can be read after
 * it is gone. Answers that decide the connection have to be set before the wrapper is constructed,
 * because it connects there.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "mmedialib/SteamSDK.h"
#include "mmedialib/fakes/FakeSteamApi.h"
#include "platform/Log.h"

namespace {

const std::string kFull = std::string(QZ_FAKE_STEAM_DIR) + "/full";
const std::string kNoInit = std::string(QZ_FAKE_STEAM_DIR) + "/noinit";

// The test holds its own reference to the fake library, so the wrapper's unload keeps
// the counters, and configures it before each wrapper is made.
class SteamSDKTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // dlopen counts references per loaded file, so the wrapper's later open of this path gets
        // the same image and the same static control block.
        m_Handle = dlopen((kFull + "/libsteam_api.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_Handle, nullptr) << dlerror();
        auto control = reinterpret_cast<FakeSteamControl* (*)()>(dlsym(m_Handle, "FakeSteam_Control"));
        ASSERT_NE(control, nullptr);
        m_Fake = control();
        Reset();
    }
    // A client that answers every call with success.
    void Reset()
    {
        *m_Fake = FakeSteamControl {};
        m_Fake->initResult = true;
        m_Fake->clientActive = true;
        // Pipe and user must be nonzero to count as connected; the start failure cases set each to
        // 0 in turn.
        m_Fake->pipe = 1;
        m_Fake->user = 2;
        m_Fake->callResult = true;
        m_Fake->storeResult = true;
    }
    void TearDown() override
    {
        // Google Test runs TearDown even after a fatal failure in SetUp, so the handle may still
        // be null here.
        if (m_Handle)
            dlclose(m_Handle);
    }

    void* m_Handle = nullptr;
    FakeSteamControl* m_Fake = nullptr;
};

TEST_F(SteamSDKTest, WithoutTheLibraryNothingIsLoggedAndEveryOperationFailsSoftly)
{
    TLogCapture log;
    {
        TSteamSDK sdk(std::filesystem::temp_directory_path().string() + "/no-such-folder-qz");
        EXPECT_FALSE(sdk.IsConnected());
        EXPECT_EQ(sdk.GetStat("wins"), -1);
        EXPECT_FALSE(sdk.SetStat("wins", 1));
        EXPECT_FALSE(sdk.ResetAllStats(true));
        EXPECT_FALSE(sdk.GetAchievement("a"));
        EXPECT_FALSE(sdk.SetAchievement("a"));
        EXPECT_FALSE(sdk.ClearAchievement("a"));
    }
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(SteamSDKTest, StartFailuresAreLoggedOnceAndShutdownStillRuns)
{
    struct Case {
        const char* name;
        void (*configure)(FakeSteamControl&);
        const char* logged;
        bool connected;
    };
    // A failed init alone is logged and still leaves the wrapper connected, as the fake goes on to
    // supply a client, pipe and user. A missing client, pipe 0 or user 0 ends with no connection.
    const Case cases[] = {
        {"init fails", [](FakeSteamControl& f) { f.initResult = false; }, "Failed to initialize Steam API.", true},
        {"no client", [](FakeSteamControl& f) { f.clientActive = false; }, "Steam client not active.", false},
        {"no pipe", [](FakeSteamControl& f) { f.pipe = 0; }, "Steam: No connection possible", false},
        {"no user", [](FakeSteamControl& f) { f.user = 0; }, "Steam: No connection possible", false},
        {"connected", [](FakeSteamControl&) {}, "Loaded steam library.", true},
    };
    SetLogLevel(eLogInfo);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reset();
        c.configure(*m_Fake);
        TLogCapture log;
        {
            TSteamSDK sdk(kFull);
            EXPECT_EQ(sdk.IsConnected(), c.connected);
            EXPECT_EQ(log.Count(eLogError), 0);
        }
        EXPECT_TRUE(log.Contains(c.logged));
        // The wrapper is destroyed by now. Each case expects exactly one shutdown, including those
        // that did not connect.
        EXPECT_EQ(m_Fake->shutdownCalls, 1);
    }
    SetLogLevel(eLogWarning);
}

TEST_F(SteamSDKTest, OperationsStoreOnlyAfterASuccessfulChange)
{
    struct Case {
        const char* name;
        bool callResult;
        bool storeResult;
        bool (*run)(TSteamSDK&);
        bool expected;
        int stores;
    };
    // callResult answers the change itself, storeResult the StoreStats call after it. With true
    // and false one store is tried and the operation returns false; with false and true it stops
    // early and stores stays 0.
    const Case cases[] = {
        {"set stat", true, true, [](TSteamSDK& s) { return s.SetStat("wins", 7); }, true, 1},
        {"set stat, store fails", true, false, [](TSteamSDK& s) { return s.SetStat("wins", 7); }, false, 1},
        {"set stat fails", false, true, [](TSteamSDK& s) { return s.SetStat("wins", 7); }, false, 0},
        {"set achievement fails", false, true, [](TSteamSDK& s) { return s.SetAchievement("a"); }, false, 0},
        {"set achievement", true, true, [](TSteamSDK& s) { return s.SetAchievement("a"); }, true, 1},
        {"clear achievement, store fails", true, false, [](TSteamSDK& s) { return s.ClearAchievement("a"); }, false, 1},
        {"reset", true, true, [](TSteamSDK& s) { return s.ResetAllStats(true); }, true, 1},
        {"reset fails", false, true, [](TSteamSDK& s) { return s.ResetAllStats(false); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_Fake->callResult = c.callResult;
        m_Fake->storeResult = c.storeResult;
        m_Fake->storeCalls = 0;
        TSteamSDK sdk(kFull);
        ASSERT_TRUE(sdk.IsConnected());
        EXPECT_EQ(c.run(sdk), c.expected);
        EXPECT_EQ(m_Fake->storeCalls, c.stores);
    }
}

TEST_F(SteamSDKTest, ReadsPassNamesAndValues)
{
    m_Fake->statValue = 42;
    TSteamSDK sdk(kFull);
    // Read before the first stat call: lastText holds just the latest string, here the interface
    // version requested while the wrapper connected.
    EXPECT_STREQ(m_Fake->lastText, "STEAMUSERSTATS_INTERFACE_VERSION010");
    EXPECT_EQ(sdk.GetStat("wins"), 42);
    EXPECT_STREQ(m_Fake->lastText, "wins");
    // The fake still writes 42 to the out parameter, so -1 shows that the wrapper drops the value
    // of a failed read.
    m_Fake->callResult = false;
    EXPECT_EQ(sdk.GetStat("wins"), -1);
    // The achievement's out value counts, whatever the call answers.
    m_Fake->achieved = true;
    EXPECT_TRUE(sdk.GetAchievement("first"));
    m_Fake->callResult = true;
    m_Fake->achieved = false;
    EXPECT_FALSE(sdk.GetAchievement("first"));
    EXPECT_TRUE(sdk.ResetAllStats(true));
    EXPECT_TRUE(m_Fake->resetAchievements);
}

TEST_F(SteamSDKTest, ABrokenOrIncompleteLibraryIsAnErrorAndNoConnection)
{
    TLogCapture log;
    {
        TSteamSDK sdk(kNoInit);
        EXPECT_FALSE(sdk.IsConnected());
        EXPECT_EQ(sdk.GetStat("wins"), -1);
    }
    EXPECT_TRUE(log.Contains("SteamAPI_Init not found in: libsteam_api.so"));

    const auto folder = std::filesystem::temp_directory_path() / ("qz-steam-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // wrapper tries to load it.
    std::ofstream(folder / "libsteam_api.so") << "not a library";
    log.Clear();
    {
        TSteamSDK sdk(folder.string());
        EXPECT_FALSE(sdk.IsConnected());
    }
    EXPECT_TRUE(log.Contains("Unable to load dll: libsteam_api.so"));
    std::filesystem::remove_all(folder);
}

TEST(SharedLibraryTest, RefusesRelativePaths)
{
    // dlopen looks up a name without a slash in the system's library folders, so a bare name could
    // load some other file.
    TSharedLibrary library;
    EXPECT_FALSE(library.Load("libsteam_api.so"));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.GetSymbol("SteamAPI_Init"), nullptr);
    EXPECT_EQ(TSharedLibrary::CanonicalName("steam_api"), "libsteam_api.so");
}

}  // namespace
