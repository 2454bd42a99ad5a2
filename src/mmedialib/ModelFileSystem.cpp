#include "mmedialib/ModelFileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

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
    const size_t got = size_t(std::max<int64_t>(ReadFullyAt(m_Fd, buffer, wanted, m_Position), 0));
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

namespace {

// How often a file may be read at its end. An honest reader asks a few times.
constexpr size_t kReadsAtEndAllowed = 1024;

// A file the importer reads: past the reads at its end it allows, a read fails the
// import (the importer takes any exception as its reader's failure).
class TBoundedReadStream final : public Assimp::IOStream {
public:
    explicit TBoundedReadStream(Assimp::IOStream* inner) : m_Inner(inner) {}
    // Readers close a file through the file system or delete it.
    ~TBoundedReadStream() override { delete m_Inner; }
    TBoundedReadStream(const TBoundedReadStream&) = delete;
    TBoundedReadStream& operator=(const TBoundedReadStream&) = delete;

    Assimp::IOStream* Release() { return std::exchange(m_Inner, nullptr); }

    size_t Read(void* buffer, size_t size, size_t count) override
    {
        const size_t read = m_Inner->Read(buffer, size, count);
        if (read == 0 && size > 0 && count > 0 && ++m_ReadsAtEnd > kReadsAtEndAllowed)
            throw std::runtime_error("The model reader kept reading at the end of the file.");
        return read;
    }
    size_t Write(const void* buffer, size_t size, size_t count) override { return m_Inner->Write(buffer, size, count); }
    aiReturn Seek(size_t offset, aiOrigin origin) override { return m_Inner->Seek(offset, origin); }
    size_t Tell() const override { return m_Inner->Tell(); }
    size_t FileSize() const override { return m_Inner->FileSize(); }
    void Flush() override { m_Inner->Flush(); }

private:
    Assimp::IOStream* m_Inner;
    size_t m_ReadsAtEnd = 0;
};

} // namespace

Assimp::IOStream* TBoundedReadSystem::Open(const char* file, const char* mode)
{
    Assimp::IOStream* inner = m_Inner.Open(file, mode);
    return inner ? new TBoundedReadStream(inner) : nullptr;
}

void TBoundedReadSystem::Close(Assimp::IOStream* file)
{
    auto* bounded = static_cast<TBoundedReadStream*>(file);
    if (bounded)
        m_Inner.Close(bounded->Release());
    delete bounded;
}
