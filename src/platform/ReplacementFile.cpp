/*
 * Creates the temporary file in the target's own folder, so that the later rename need not cross
 * file systems. It tries up to 100 random names until O_EXCL finds one unused; temporaryPath is
 * set only on success.
 */
#include "platform/ReplacementFile.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

int CreateReplacementFile(const std::string& target, std::string& temporaryPath)
{
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = target.substr(folder.size());
    if (name.empty())
        return -1;
    struct stat old {};
    bool replacing = stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    // Private: a new file stays so, and a rewritten one until it holds the old mode.
    const mode_t createMode = 0600;

    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    // The upper bound is inclusive and sizeof counts the closing NUL: 63 - 2 = 61, the index of
    // '9'.
    std::uniform_int_distribution<size_t> pick(0, sizeof kLetters - 2);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder + "." + name + ".";
        for (int i = 0; i < 6; ++i)
            path += kLetters[pick(random)];
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Unlike the mode given to open, fchmod is not cut by the umask; 0777 leaves out the
        // set-ID and sticky bits.
        if (replacing && fchmod(fd, old.st_mode & 0777) != 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return -1;
        }
        temporaryPath = path;
        return fd;
    }
    return -1;
}
