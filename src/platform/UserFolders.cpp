/*
 * Finds folders from environment variables, the password database and /proc, and creates them
 * where asked. The data and cache folders try their own variable first, then build on the home
 * folder; an empty string means failure at each step and is passed on. The lock folder takes a
 * separate path that accepts a folder only after its owner and mode are checked. Results are not
 * kept between calls, so a changed environment shows at once.
 */
#include "platform/UserFolders.h"

#include "platform/FileName.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// An empty path stays empty, so a folder that was not found does not turn into "/", the root.
std::string WithSlash(std::string path)
{
    if (!path.empty() && path.back() != '/')
        path += '/';
    return path;
}

// XDG variables count only when they hold an absolute path.
std::string AbsoluteEnv(const char* name)
{
    const char* value = std::getenv(name);
    if (value && value[0] == '/')
        return value;
    return std::string();
}

// The strings in entry point into buffer, so buffer must live as long as they are used. A user
// without an entry gives return value 0 and a null result, hence both tests.
bool GetPasswordEntry(passwd& entry, std::vector<char>& buffer)
{
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf returns -1 when the system names no limit; 16384 bytes are used then.
    buffer.assign(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
    passwd* result = nullptr;
    return getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result;
}

bool IsPlainFolderName(const std::string& name)
{
    // The length is given because the set itself holds a NUL, where a plain C string would end.
    static const std::string kRefused("/\\\0", 3);
    return !name.empty() && name != "." && name != ".." && name.find_first_of(kRefused) == std::string::npos;
}

bool IsPrivateDirectory(const std::string& path)
{
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // 077 covers every right of group and others: mode 0700 passes, while 0750 leaves 050 and
    // fails.
    return st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

} // namespace

std::string GetCurrentFolder() { return WithSlash(CurrentFolder()); }

std::string GetExecutableFolder()
{
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::string();
        // readlink neither ends the text with a NUL nor reports a cut, so a completely filled
        // buffer may hold only part of the path. It is doubled and read again.
        if (static_cast<size_t>(n) < buffer.size()) {
            std::string path(buffer.data(), static_cast<size_t>(n));
            // Keeps the slash: "/opt/game/player" gives "/opt/game/".
            return path.substr(0, path.rfind('/') + 1);
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string GetHomeFolder()
{
    std::string home = AbsoluteEnv("HOME");
    if (home.empty()) {
        passwd entry {};
        std::vector<char> buffer;
        if (GetPasswordEntry(entry, buffer) && entry.pw_dir && entry.pw_dir[0] == '/')
            home = entry.pw_dir;
    }
    return WithSlash(home);
}

std::string GetUserDataFolder()
{
    std::string folder = AbsoluteEnv("XDG_DATA_HOME");
    if (!folder.empty())
        return WithSlash(folder);
    std::string home = GetHomeFolder();
    // Without the test, a missing home would give the relative path ".local/share/" below the
    // working directory.
    return home.empty() ? std::string() : home + ".local/share/";
}

std::string GetUserCacheFolder()
{
    std::string folder = AbsoluteEnv("XDG_CACHE_HOME");
    if (!folder.empty())
        return WithSlash(folder);
    std::string home = GetHomeFolder();
    return home.empty() ? std::string() : home + ".cache/";
}

std::string GetUserName()
{
    passwd entry {};
    std::vector<char> buffer;
    if (GetPasswordEntry(entry, buffer) && entry.pw_name && entry.pw_name[0])
        return entry.pw_name;
    return std::to_string(getuid());
}

std::string GameDataSubfolder(const std::string& outer, const std::string& own)
{
    if (!IsPlainFolderName(own) || (!outer.empty() && !IsPlainFolderName(outer)))
        return std::string();
    return (outer.empty() ? std::string() : outer + "/") + own + "/";
}

bool CreateFolders(const std::string& path, unsigned mode)
{
    if (path.empty())
        return false;
    std::string partial;
    size_t pos = 0;
    // Each part of the path up to a slash is made in turn: "/a/b/" tries "/a", "/a/b" and "/a/b/".
    // The empty text before the leading slash is skipped.
    while (pos <= path.size()) {
        size_t next = path.find('/', pos);
        if (next == std::string::npos)
            next = path.size();
        partial = path.substr(0, next);
        if (!partial.empty() && mkdir(partial.c_str(), mode) != 0 && errno != EEXIST)
            return false;
        pos = next + 1;
    }
    // EEXIST is also reported for a plain file of that name, so only this test shows that a folder
    // is there.
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ChoosePrivateFolder(const std::string& runtimeFolder, const std::string& cacheFolder)
{
    // The runtime folder is only accepted as it is, not created.
    if (!runtimeFolder.empty() && IsPrivateDirectory(runtimeFolder))
        return WithSlash(runtimeFolder);
    std::string cache = WithSlash(cacheFolder);
    // The mode reaches only folders made here; an existing cache folder keeps its own, which is
    // why the private folder lies below it.
    if (cache.empty() || !CreateFolders(cache, 0700))
        return std::string();
    std::string folder = cache + "qzplayer";
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    // An existing folder of that name counts only when it is still ours alone.
    if (!IsPrivateDirectory(folder))
        return std::string();
    return folder + "/";
}

const char* const kLockFolderVariable = "QZPLAYER_LOCK_DIR";

std::string GetInstanceLockFolder()
{
    // An empty setting counts as unset.
    if (const char* setting = std::getenv(kLockFolderVariable); setting && setting[0]) {
        if (setting[0] != '/' || !IsPrivateDirectory(setting))
            return std::string();
        return WithSlash(setting);
    }
    std::string runtime = "/run/user/" + std::to_string(getuid());
    passwd entry {};
    std::vector<char> buffer;
    std::string cache;
    // GetHomeFolder is not used, because it prefers HOME: two processes with different HOME values
    // would then take different locks.
    if (GetPasswordEntry(entry, buffer) && entry.pw_dir && entry.pw_dir[0] == '/')
        cache = WithSlash(entry.pw_dir) + ".cache/";
    return ChoosePrivateFolder(runtime, cache);
}
