#pragma once
// The fuzz input as a file the player can open by name: a memfd reached through
// /proc/self/fd, so every run avoids the disk.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

class TFuzzFile {
public:
    TFuzzFile()
    {
        m_Fd = memfd_create("qz_fuzz", MFD_CLOEXEC);
        if (m_Fd < 0)
            std::abort();
        m_Path = "/proc/self/fd/" + std::to_string(m_Fd);
    }
    const std::string& Fill(const uint8_t* data, size_t size)
    {
        if (ftruncate(m_Fd, 0) != 0)
            std::abort();
        size_t put = 0;
        while (put < size) {
            ssize_t n = pwrite(m_Fd, data + put, size - put, off_t(put));
            if (n <= 0)
                std::abort();
            put += size_t(n);
        }
        return m_Path;
    }

private:
    int m_Fd;
    std::string m_Path;
};
