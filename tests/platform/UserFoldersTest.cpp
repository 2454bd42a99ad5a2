/*
 * Checks where the player keeps its data, cache and instance lock, and that the private ones are
 * closed to other users. The tests steer the folder functions through scoped environment variables
 * and temporary folders, then compare the returned paths, which end in a slash, and the permission
 * bits on disk. An empty path stands for a refusal. The lock tests build on the same folder rules:
 * two lock objects compete for one name, and a refusal shows that both reached the same file.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "platform/InstanceLock.h"
#include "platform/UserFolders.h"
#include "support/ScopedEnv.h"
#include "support/TempFolder.h"

namespace {

// Returns only the permission bits, or -1 when stat fails, so a path that does not exist can match
// no expected mode.
int ModeOf(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 ? static_cast<int>(st.st_mode & 0777) : -1;
}

TEST(UserFolders, DataAndCacheFoldersFollowTheXdgVariables)
{
    // A fixed home makes the fallback paths predictable; they apply when the variable is unset,
    // empty or relative.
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
    // Holds only while the test program is built into the tests folder of the build tree.
    EXPECT_EQ(GetExecutableFolder(), std::string(QZ_BINARY_DIR) + "/tests/");
    std::string current = GetCurrentFolder();
    ASSERT_FALSE(current.empty());
    EXPECT_EQ(current.back(), '/');
    EXPECT_FALSE(GetUserName().empty());
}

TEST(UserFolders, CreateFoldersMakesEveryMissingParentPrivate)
{
    TTempFolder temp;
    // Private whatever the umask lets through.
    mode_t old = umask(0);
    EXPECT_TRUE(CreateFolders(temp / "a/b/c"));
    // The umask belongs to the whole process, so it is put back before anything else creates
    // files.
    umask(old);
    for (const char* folder : {"a", "a/b", "a/b/c"})
        EXPECT_EQ(ModeOf(temp / folder), 0700) << folder;
    EXPECT_TRUE(CreateFolders(temp / "a/b/c/")); // already there
    temp.Write("file", "x");
    // A regular file in the place of a parent folder makes the call fail.
    EXPECT_FALSE(CreateFolders(temp / "file/sub"));
    EXPECT_FALSE(CreateFolders(""));
}

// An empty outer name is simply left out, but an empty own name gives no folder even with a valid
// outer one. One bad part rejects the whole result: ".." with "Game" yields "", not "Game/".
TEST(UserFolders, GameDataSubfolderTakesOnlyPlainNames)
{
    struct TCase {
        const char* outer;
        std::string own;
        const char* folder;
    } cases[] = {
        {"", "Game", "Game/"},
        {"Studio", "My Game", "Studio/My Game/"},
        {"", "", ""},
        {"Studio", "", ""},
        {"", ".", ""},
        {"", "..", ""},
        {"", "a/b", ""},
        {"", "a\\b", ""},
        {"", std::string("a\0b", 3), ""},
        {"..", "Game", ""},
        {"a/b", "Game", ""},
        {".", "Game", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.outer) + "|" + c.own);
        EXPECT_EQ(GameDataSubfolder(c.outer, c.own), c.folder);
    }
}

// The order of choice is the runtime folder if it exists and is private, then qzplayer/ below the
// cache folder, created with mode 0700, then nothing. The steps build on each other: the fallback
// made by the second call is found again by the third and opened to others for the fourth.
TEST(UserFolders, PrivateFolderFallsBackToAPrivateCacheFolder)
{
    TTempFolder runtime;
    TTempFolder cache;
    EXPECT_EQ(ChoosePrivateFolder(runtime.Path(), cache.Path()), runtime.Path());
    std::string fallback = cache / "qzplayer/";
    EXPECT_EQ(ChoosePrivateFolder(runtime / "missing", cache.Path()), fallback);
    EXPECT_EQ(ModeOf(fallback), 0700);
    chmod(runtime.Path().c_str(), 0777); // open to others: not private
    EXPECT_EQ(ChoosePrivateFolder(runtime.Path(), cache.Path()), fallback);
    // A folder of that name that others can enter is not used.
    chmod(fallback.c_str(), 0755);
    EXPECT_EQ(ChoosePrivateFolder(runtime.Path(), cache.Path()), "");
    EXPECT_EQ(ChoosePrivateFolder("", ""), "");
}

// The lock of this test process, away from a player the user may be running.
std::string TestLockName() { return "Brakmor-test-" + std::to_string(getpid()); }

// Both holders live in one process, so the lock has to conflict between two objects there; classic
// fcntl record locks, which belong to the process, would let the second one in.
TEST(InstanceLock, SecondHolderOfTheSameNameIsRefusedUntilRelease)
{
    std::string name = TestLockName();
    TInstanceLock first;
    TInstanceLock second;
    ASSERT_EQ(first.Acquire(name), TInstanceLock::eAcquired);
    EXPECT_EQ(ModeOf(first.GetPath()), 0600);
    EXPECT_EQ(second.Acquire(name), TInstanceLock::eAlreadyRunning);
    EXPECT_EQ(second.Acquire(name + "-other"), TInstanceLock::eAcquired);
    // Kept now because the next Acquire makes GetPath report the file of the other name, and both
    // files are removed at the end.
    std::string other = second.GetPath();
    first.Release();
    EXPECT_EQ(second.Acquire(name), TInstanceLock::eAcquired);
    std::remove(other.c_str());
    std::remove(second.GetPath().c_str());

    for (const char* bad : {"", "a/b", "..", "."})
        EXPECT_EQ(first.Acquire(bad), TInstanceLock::eUnavailable) << bad;
}

// Only the lock folder setting moves the lock, and only to a folder of the user's own.
TEST(InstanceLock, TheLockFolderSettingGivesTheLockAFolderOfItsOwn)
{
    std::string name = TestLockName();
    TTempFolder own;
    TTempFolder shared;
    // Others may enter this folder, which is enough for the lock to refuse it.
    chmod(shared.Path().c_str(), 0755);
    TInstanceLock user;
    TInstanceLock test;
    {
        TScopedEnv unset(kLockFolderVariable, nullptr);
        // This lock in the default folder stays held to the end of the test. The cases below can
        // acquire the same name only because their folder differs.
        ASSERT_EQ(user.Acquire(name), TInstanceLock::eAcquired);
    }
    struct TCase {
        std::string setting;
        std::string folder; // empty: no lock
    } cases[] = {
        {own.Path(), own.Path()},
        {own.Path().substr(0, own.Path().size() - 1), own.Path()},
        {shared.Path(), ""},
        {own / "missing", ""},
        {"relative/folder", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.setting);
        TScopedEnv setting(kLockFolderVariable, c.setting.c_str());
        EXPECT_EQ(GetInstanceLockFolder(), c.folder);
        EXPECT_EQ(test.Acquire(name), c.folder.empty() ? TInstanceLock::eUnavailable : TInstanceLock::eAcquired);
        // A failed Acquire leaves an empty path, not the one of the case before.
        EXPECT_EQ(test.GetPath(), c.folder.empty() ? "" : c.folder + name);
        test.Release();
    }
    // An empty setting is none.
    TScopedEnv empty(kLockFolderVariable, "");
    // The refusal proves the fallback to the default folder, where the first lock still holds this
    // name.
    EXPECT_EQ(test.Acquire(name), TInstanceLock::eAlreadyRunning);
    std::remove(user.GetPath().c_str());
}

TEST(InstanceLock, NoOtherEnvironmentVariableMovesTheLock)
{
    std::string name = TestLockName();
    TTempFolder one;
    TTempFolder two;
    TInstanceLock first;
    TInstanceLock second;
    TScopedEnv unset(kLockFolderVariable, nullptr);
    // Each round takes the lock with the variable at one folder and tries again with it at
    // another. Had the variable any say, the second lock would get a file of its own and succeed.
    for (const char* variable : {"XDG_RUNTIME_DIR", "XDG_CACHE_HOME", "HOME"}) {
        SCOPED_TRACE(variable);
        {
            TScopedEnv env(variable, one.Path().c_str());
            ASSERT_EQ(first.Acquire(name), TInstanceLock::eAcquired);
        }
        TScopedEnv env(variable, two.Path().c_str());
        EXPECT_EQ(second.Acquire(name), TInstanceLock::eAlreadyRunning);
        EXPECT_EQ(first.GetPath(), GetInstanceLockFolder() + name);
        // Frees the name for the next round, whose first Acquire must succeed.
        first.Release();
    }
    // The user's runtime folder, else the cache folder of the home in the password database.
    passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    std::string folder = GetInstanceLockFolder();
    EXPECT_TRUE(folder == "/run/user/" + std::to_string(getuid()) + "/" ||
                folder == std::string(entry->pw_dir) + "/.cache/qzplayer/")
        << folder;
    std::remove((folder + name).c_str());
}

} // namespace
