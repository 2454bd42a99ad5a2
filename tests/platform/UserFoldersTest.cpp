#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/InstanceLock.h"
#include "platform/UserFolders.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace {

int ModeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST(UserFolders, DataAndCacheFoldersFollowTheXdgVariables)
{
    TScopedEnv home("HOME", "/home/player");
    struct TCase {
        const char* value;
        const char* data;
        const char* cache;
    } cases[] = {
        {"/srv/data", "/srv/data/", "/srv/data/"},
        {"/srv/data/", "/srv/data/", "/srv/data/"},
        {"relative/data", "/home/player/.local/share/", "/home/player/.cache/"},
        {"", "/home/player/.local/share/", "/home/player/.cache/"},
        {nullptr, "/home/player/.local/share/", "/home/player/.cache/"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        TScopedEnv data("XDG_DATA_HOME", c.value);
        TScopedEnv cache("XDG_CACHE_HOME", c.value);
        EXPECT_EQ(GetUserDataFolder(), c.data);
        EXPECT_EQ(GetUserCacheFolder(), c.cache);
    }
}

TEST(UserFolders, ExecutableAndCurrentFolders)
{
    EXPECT_EQ(GetExecutableFolder(), std::string(QZ_BINARY_DIR) + "/tests/");
    std::string current = GetCurrentFolder();
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back(), '/');
    EXPECT_FALSE(GetUserName().empty());
}

TEST(UserFolders, CreateFoldersMakesEveryMissingParent)
{
    TTempFolder temp;
    EXPECT_TRUE(CreateFolders(temp / "a/b/c"));
    EXPECT_TRUE(CreateFolders(temp / "a/b/c/")); // already there
    temp.Write("file", "x");
    EXPECT_FALSE(CreateFolders(temp / "file/sub"));
    EXPECT_FALSE(CreateFolders(""));
}

TEST(UserFolders, PrivateRuntimeFolderFallsBackToAPrivateCacheFolder)
{
    TTempFolder runtime;
    TTempFolder cache;
    TScopedEnv cacheEnv("XDG_CACHE_HOME", cache.Path().c_str());
    {
        TScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().c_str());
        EXPECT_EQ(GetPrivateRuntimeFolder(), runtime.Path());
    }
    std::string fallback = cache / "qzplayer/";
    {
        chmod(runtime.Path().c_str(), 0777); // open to others: not private
        TScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().c_str());
        EXPECT_EQ(GetPrivateRuntimeFolder(), fallback);
        EXPECT_EQ(ModeOf(fallback), 0700);
    }
    {
        TScopedEnv env("XDG_RUNTIME_DIR", nullptr);
        EXPECT_EQ(GetPrivateRuntimeFolder(), fallback);
        // A folder of that name that others can enter is not used.
        chmod(fallback.c_str(), 0755);
        EXPECT_EQ(GetPrivateRuntimeFolder(), "");
    }
}

TEST(InstanceLock, SecondHolderOfTheSameNameIsRefusedUntilRelease)
{
    TTempFolder runtime;
    TScopedEnv env("XDG_RUNTIME_DIR", runtime.Path().c_str());
    TInstanceLock first;
    TInstanceLock second;
    ASSERT_EQ(first.Acquire("Brakmor-player"), TInstanceLock::eAcquired);
    EXPECT_EQ(first.GetPath(), runtime / "Brakmor-player");
    EXPECT_EQ(ModeOf(first.GetPath()), 0600);
    EXPECT_EQ(second.Acquire("Brakmor-player"), TInstanceLock::eAlreadyRunning);
    EXPECT_EQ(second.Acquire("Brakmor-other"), TInstanceLock::eAcquired);
    first.Release();
    EXPECT_EQ(second.Acquire("Brakmor-player"), TInstanceLock::eAcquired);

    for (const char* bad : {"", "a/b", "..", "."})
        EXPECT_EQ(first.Acquire(bad), TInstanceLock::eUnavailable) << bad;
}

} // namespace
