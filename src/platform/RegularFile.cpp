#include "platform/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

std::string SystemReason(int error)
{
    std::string text = std::strerror(error);
    if (!text.empty())
        text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::string OpenErrorText(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return "does not exist";
    case EISDIR:
        return "is a folder";
    case EACCES:
    case EPERM:
        return "cannot be opened: permission denied";
    default:
        return "cannot be opened: " + SystemReason(error);
    }
}

// What a file that is neither a folder nor a regular file is.
const char* KindOf(mode_t mode)
{
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "of another kind";
}

} // namespace

TRegularFile OpenRegularFile(const std::string& path, bool forWriting)
{
    TRegularFile file;
    // Without O_NONBLOCK the open of a FIFO waits for a writer, that of some devices for
    // a line; O_NOCTTY keeps a terminal from becoming the player's.
    const int access = forWriting ? O_RDWR : O_RDONLY;
    int fd;
    do
        fd = ::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        file.missing = errno == ENOENT || errno == ENOTDIR;
        file.failure = OpenErrorText(errno);
        return file;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        file.failure = "cannot be opened: " + SystemReason(errno);
    } else if (S_ISDIR(st.st_mode)) {
        file.failure = "is a folder";
    } else if (!S_ISREG(st.st_mode)) {
        file.failure = std::string("is not a regular file (it is ") + KindOf(st.st_mode) + ")";
    } else {
        // Reads of a regular file never wait anyway, but the descriptor may be handed
        // to readers that expect the usual blocking kind.
        const int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            file.failure = "cannot be opened: " + SystemReason(errno);
    }
    if (!file.failure.empty()) {
        ::close(fd);
        return file;
    }
    file.fd = fd;
    file.size = int64_t(st.st_size);
    return file;
}

std::string OpenFailureSentence(const std::string& failure)
{
    return failure.empty() ? std::string() : "It " + failure + ".";
}

namespace {

// pread and pwrite share the loop; `Transfer` is either.
template <typename TBuffer, typename TTransfer>
int64_t TransferFullyAt(int fd, TBuffer* buffer, size_t size, int64_t at, TTransfer transfer)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t n = transfer(fd, buffer + done, size - done, off_t(at) + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && done == 0)
            return -1;
        if (n <= 0)
            break;
        done += size_t(n);
    }
    return int64_t(done);
}

} // namespace

int64_t ReadFullyAt(int fd, void* buffer, size_t size, int64_t at)
{
    return TransferFullyAt(fd, static_cast<char*>(buffer), size, at, ::pread);
}

int64_t WriteFullyAt(int fd, const void* buffer, size_t size, int64_t at)
{
    return TransferFullyAt(fd, static_cast<const char*>(buffer), size, at, ::pwrite);
}
