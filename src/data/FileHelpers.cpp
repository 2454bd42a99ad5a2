/*
 * Hands each process one private temporary folder with files in it, and adds small helpers for
 * scrambling file headers, parsing numbers and measuring address space. The folder is made on
 * first request; its path, lock descriptor and file list are shared state behind one mutex, which
 * the public functions take before calling the internal ones. The flock on the folder links
 * processes: start-up cleaning deletes just those folders whose lock it can take at once. The
 * remaining helpers keep no state.
 */
#include "data/FileHelpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

#include "data/File.h"
#include "data/MemoryBuffer.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"

namespace {

constexpr char kTemporaryPrefix[] = "qzplayer-";

// Guards the folder path, its descriptor and the file list. It is not recursive, so code running
// with it held must not call the public functions that take it.
std::mutex g_TemporaryMutex;
std::string g_TemporaryFolder;
// Held open with an exclusive flock while the folder is in use: a folder nobody holds
// was left by a process that ended.
int g_TemporaryFolderFd = -1;
std::vector<std::string> g_TemporaryFiles;

void RemoveTemporaryFolderAtExit()
{
    // The descriptor is closed last, so the folder stays locked against another process's cleaning
    // until its content is gone.
    std::lock_guard<std::mutex> lock(g_TemporaryMutex);
    for (const std::string& path : g_TemporaryFiles)
        ::unlink(path.c_str());
    g_TemporaryFiles.clear();
    if (!g_TemporaryFolder.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(g_TemporaryFolder, ec);
        g_TemporaryFolder.clear();
    }
    if (g_TemporaryFolderFd >= 0) {
        ::close(g_TemporaryFolderFd);
        g_TemporaryFolderFd = -1;
    }
}

std::string TemporaryParent()
{
    const char* base = std::getenv("TMPDIR");
    return base && *base ? base : "/tmp";
}

// Returns 0 once the lock is had. Without `wait`, a lock held elsewhere fails at once; a signal
// interrupting the call just repeats it.
int LockFolder(int fd, bool wait)
{
    int rc;
    do {
        rc = flock(fd, LOCK_EX | (wait ? 0 : LOCK_NB));
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// A new folder from mkdtemp, locked. A start-up removing stale folders may take it
// between its making and its locking: then it is gone once the lock is had, and another
// is made.
bool MakeLockedFolder(const std::string& parent, std::string& folder, int& fd)
{
    int error = 0;
    for (int attempt = 0; attempt < 10; ++attempt) {
        // mkdtemp overwrites the six X characters in place, so `pattern` holds the real path
        // afterwards.
        std::string pattern = parent + "/" + kTemporaryPrefix + "XXXXXX";
        if (!mkdtemp(pattern.data())) {
            error = errno;
            break;
        }
        fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        // A directory deleted while open has a link count of 0, which shows that a cleaner won the
        // race while this call waited for the lock.
        if (fd >= 0 && LockFolder(fd, true) == 0 && fstat(fd, &st) == 0 && st.st_nlink > 0) {
            folder = pattern;
            return true;
        }
        error = errno;
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    LogError("Could not create a temporary folder in '%s': %s", parent.c_str(), std::strerror(error));
    return false;
}

// Called with the lock held.
const std::string& TemporaryFolderLocked()
{
    // After a failure the folder stays empty, so the next request tries again. The exit handler is
    // registered once, after the first success.
    if (g_TemporaryFolder.empty() && MakeLockedFolder(TemporaryParent(), g_TemporaryFolder, g_TemporaryFolderFd)) {
        static bool registered = false;
        if (!registered) {
            registered = true;
            std::atexit(RemoveTemporaryFolderAtExit);
        }
    }
    return g_TemporaryFolder;
}

// The names mkdtemp gives: the prefix and six letters or digits.
bool IsTemporaryFolderName(const std::string& name)
{
    // sizeof counts the closing NUL, hence the minus 1: 9 characters of prefix plus 6 make a name
    // of 15.
    const size_t prefix = sizeof kTemporaryPrefix - 1;
    if (name.size() != prefix + 6 || name.compare(0, prefix, kTemporaryPrefix) != 0)
        return false;
    return std::all_of(name.begin() + prefix, name.end(),
        [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); });
}

// Only the last path part: a name from a game or a caller never leaves the folder.
std::string SafePart(std::string_view text)
{
    // Separators become underscores, so "a/b" gives "a_b". A NUL is replaced too, since it would
    // cut the path short in the system calls.
    std::string out(text);
    for (char& c : out)
        if (c == '/' || c == '\\' || c == '\0')
            c = '_';
    return out;
}

} // namespace

std::string GetTemporaryFolder()
{
    std::lock_guard<std::mutex> lock(g_TemporaryMutex);
    return TemporaryFolderLocked();
}

int RemoveStaleTemporaryFolders(const std::string& parent, unsigned userId)
{
    DIR* dir = opendir(parent.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (!IsTemporaryFolderName(name))
            continue;
        const std::string path = parent + "/" + name;
        // A link in the name's place is never followed, and only this user's folders count.
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        // flock belongs to each separate open, so this process's own folder is refused here as
        // well. The lock is kept through the deletion, which makes a maker waiting in
        // MakeLockedFolder find its folder gone.
        if (fstat(fd, &st) == 0 && st.st_uid == userId && LockFolder(fd, false) == 0) {
            std::error_code ec;
            // On an error remove_all returns the largest unsigned value, which is above 0, so `ec`
            // must be checked as well.
            if (std::filesystem::remove_all(path, ec) > 0 && !ec)
                ++removed;
            else
                LogWarning("Could not remove the stale temporary folder '%s'.", path.c_str());
        }
        ::close(fd);
    }
    closedir(dir);
    return removed;
}

int RemoveStaleTemporaryFolders() { return RemoveStaleTemporaryFolders(TemporaryParent(), getuid()); }

TFileName CreateTemporaryFileName(std::string_view name, std::string_view extension)
{
    std::lock_guard<std::mutex> lock(g_TemporaryMutex);
    const std::string& folder = TemporaryFolderLocked();
    if (folder.empty())
        return TFileName();
    std::string fullName = SafePart(name);
    if (!extension.empty())
        fullName += "." + SafePart(extension);
    // "." and ".." would name directories; they become "tmp." and "tmp..", and an empty name
    // becomes "tmp".
    if (fullName.empty() || fullName == "." || fullName == "..")
        fullName = "tmp" + fullName;
    std::string path = folder + "/" + fullName;
    ::unlink(path.c_str());
    // O_EXCL makes the open fail if anything, even a link, has taken the name since the unlink.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        LogError("Could not create the temporary file '%s': %s", path.c_str(), std::strerror(errno));
        return TFileName();
    }
    ::close(fd);
    // A name used again is listed once.
    if (std::find(g_TemporaryFiles.begin(), g_TemporaryFiles.end(), path) == g_TemporaryFiles.end())
        g_TemporaryFiles.push_back(path);
    return TFileName(path);
}

// The folder and its lock stay, so new temporary files can still be made afterwards.
void RemoveTemporaryFiles()
{
    std::lock_guard<std::mutex> lock(g_TemporaryMutex);
    for (const std::string& path : g_TemporaryFiles)
        ::unlink(path.c_str());
    g_TemporaryFiles.clear();
}

bool ScrambleFileHeader(const TFileName& path, std::string_view key)
{
    std::string name = FindFileNoCase(path.GetFullPath());
    if (name.empty())
        return false;
    // A game's video file: never a FIFO or a device to wait on or to write into.
    const int fd = OpenRegularFile(name, true).fd;
    if (fd < 0)
        return false;
    uint8_t head[TFile::kScrambledHeaderSize];
    const int64_t got = ReadFullyAt(fd, head, sizeof head, 0);
    // An empty file counts as a failure, like a read error. A file shorter than the header has
    // just the bytes it holds changed.
    bool ok = got > 0;
    if (ok) {
        XorWithPasswordKey(head, size_t(got), key);
        ok = WriteFullyAt(fd, head, size_t(got), 0) == got;
    }
    // Some write errors are reported only at close, so a failure here overrides an earlier
    // success.
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

std::optional<std::time_t> GetFileModificationTime(const TFileName& path)
{
    struct stat st {};
    if (::stat(path.GetFullPath().c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mtime;
}

uint32_t ReadU32BE(const uint8_t* bytes)
{
    // Each byte is widened to unsigned before shifting, as a high bit moved into the sign of an
    // int would overflow. Bytes 0, 0, 1, 44 give 300.
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

namespace {

bool ParseDigits(std::string_view text, int& value)
{
    if (text.empty())
        return false;
    // Checking after each digit keeps the 64-bit sum far from overflow, however long the text:
    // 2147483647 passes, 2147483648 is refused. Signs and spaces are refused too.
    int64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
        if (v > INT_MAX)
            return false;
    }
    value = int(v);
    return true;
}

} // namespace

bool ParseResolution(std::string_view text, int& width, int& height)
{
    // Splits at the first lower-case x; a second one falls into the height and fails as a
    // non-digit. Zero sizes are accepted.
    size_t x = text.find('x');
    if (x == std::string_view::npos)
        return false;
    int w, h;
    if (!ParseDigits(text.substr(0, x), w) || !ParseDigits(text.substr(x + 1), h))
        return false;
    width = w;
    height = h;
    return true;
}

uint64_t GetLargestFreeMemoryBlock()
{
    std::ifstream maps("/proc/self/maps");
    if (!maps)
        return 0;
    std::vector<std::pair<uint64_t, uint64_t>> regions;
    std::string line;
    while (std::getline(maps, line)) {
        // Each line begins with a hexadecimal "start-stop" range; a line without the dash is
        // skipped.
        char* end = nullptr;
        uint64_t start = std::strtoull(line.c_str(), &end, 16);
        if (!end || *end != '-')
            continue;
        uint64_t stop = std::strtoull(end + 1, nullptr, 16);
        regions.emplace_back(start, stop);
    }
    std::sort(regions.begin(), regions.end());
    uint64_t best = 0;
    // The end of the highest mapping passed so far. With regions 0x1000-0x3000 and 0x8000-0x9000,
    // the gaps are 0x1000 and 0x5000, and 0x5000 is returned.
    uint64_t free = 0;
    for (const auto& region : regions) {
        if (region.first > free)
            best = std::max(best, region.first - free);
        free = std::max(free, region.second);
    }
    return best;
}
