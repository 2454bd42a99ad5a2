/*
 * Guards against a second instance with a non-blocking flock on a file named by the caller. The
 * lock lives as long as m_Fd stays open, so Release only has to close it.
 */
#include "platform/InstanceLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/UserFolders.h"

TInstanceLock::~TInstanceLock() { Release(); }

TInstanceLock::TResult TInstanceLock::Acquire(const std::string& name)
{
    // Must come first: flock treats a second open of the same file as a rival, even within one
    // process.
    Release();
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return eUnavailable;
    std::string folder = GetInstanceLockFolder();
    if (folder.empty())
        return eUnavailable;
    std::string path = folder + name;
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return eUnavailable;
    int rc;
    do {
        rc = flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Read before close, which may change errno.
        bool busy = errno == EWOULDBLOCK;
        close(fd);
        return busy ? eAlreadyRunning : eUnavailable;
    }
    m_Fd = fd;
    m_Path = path;
    return eAcquired;
}

void TInstanceLock::Release()
{
    if (m_Fd >= 0) {
        // The file stays: removing it would race with a starting instance that
        // already opened it.
        close(m_Fd);
        m_Fd = -1;
    }
    m_Path.clear();
}
