#include "mmedialib/ModelFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/RegularFile.h"

bool TModelFileSystem::Exists(const char* path) const
{
    // Only a look at the name: opening is what could wait.
    struct stat st {};
    return path && ::stat(path, &st) == 0;
}

Assimp::IOStream* TModelFileSystem::Open(const char* path, const char* mode)
{
    if (!path || !mode || std::strpbrk(mode, "wa+") != nullptr)
        return nullptr;
    TRegularFile file = OpenRegularFile(path);
    if (file.fd < 0) {
        if (m_Refusal.empty() && !file.missing)
            m_Refusal = std::string("The file '") + path + "' " + file.failure + ".";
        return nullptr;
    }
    return new TModelFileStream(file.fd, file.size);
}

void TModelFileSystem::Close(Assimp::IOStream* stream) { delete stream; }

TModelFileStream::~TModelFileStream() { ::close(m_Fd); }

size_t TModelFileStream::Read(void* buffer, size_t size, size_t count)
{
    if (!buffer || size == 0 || count == 0 || count > SIZE_MAX / size)
        return 0;
    const size_t wanted = size * count;
    // Past the end (a seek may go there) nothing more comes.
    if (m_Position >= m_Size)
        return 0;
    size_t got = 0;
    while (got < wanted) {
        const ssize_t n = ::pread(m_Fd, static_cast<char*>(buffer) + got, wanted - got, off_t(m_Position) + off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += size_t(n);
    }
    m_Position += int64_t(got);
    return got / size;
}

aiReturn TModelFileStream::Seek(size_t offset, aiOrigin origin)
{
    const int64_t delta = static_cast<int64_t>(offset);
    int64_t base;
    switch (origin) {
    case aiOrigin_SET:
        base = 0;
        break;
    case aiOrigin_CUR:
        base = m_Position;
        break;
    case aiOrigin_END:
        base = m_Size;
        break;
    default:
        return aiReturn_FAILURE;
    }
    int64_t target = 0;
    if (__builtin_add_overflow(base, delta, &target) || target < 0)
        return aiReturn_FAILURE;
    m_Position = target;
    return aiReturn_SUCCESS;
}
