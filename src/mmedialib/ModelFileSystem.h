#pragma once
// The disk as the model importer sees it. A model and the files it names (a glTF
// file's buffer, an OBJ file's materials) are files a game names: each is opened
// without waiting and read only when it is a regular file, so a FIFO or a device in
// their place cannot block the player.

#include <assimp/IOStream.hpp>
#include <assimp/IOSystem.hpp>

#include <cstdint>
#include <string>

class TModelFileSystem : public Assimp::IOSystem {
public:
    bool Exists(const char* path) const override;
    char getOsSeparator() const override { return '/'; }
    // Reading only: the importer has no business writing a game's files.
    Assimp::IOStream* Open(const char* path, const char* mode = "rb") override;
    void Close(Assimp::IOStream* stream) override;

    // The first file refused, as "The file '...' is a folder."; empty when none was.
    const std::string& GetRefusal() const { return m_Refusal; }

private:
    std::string m_Refusal;
};

// One open model file, read at the position it keeps.
class TModelFileStream : public Assimp::IOStream {
public:
    // Takes the descriptor of a regular file of `size` bytes.
    TModelFileStream(int fd, int64_t size) : m_Fd(fd), m_Size(size) {}
    ~TModelFileStream() override;
    TModelFileStream(const TModelFileStream&) = delete;
    TModelFileStream& operator=(const TModelFileStream&) = delete;

    // Whole items of `size` bytes, as fread counts them.
    size_t Read(void* buffer, size_t size, size_t count) override;
    size_t Write(const void*, size_t, size_t) override { return 0; }
    // Offsets backwards come wrapped in the unsigned offset, as for fseek.
    aiReturn Seek(size_t offset, aiOrigin origin) override;
    size_t Tell() const override { return size_t(m_Position); }
    size_t FileSize() const override { return size_t(m_Size); }
    void Flush() override {}

private:
    int m_Fd;
    int64_t m_Size;
    int64_t m_Position = 0;
};

// The files of one import, opened by another file system (the importer's own, or a
// buffer in memory with the importer's own beside it), where a file read at its end
// too often fails the import: some of the importer's readers read on there for ever
// (the PLY reader at a header that has no end).
class TBoundedReadSystem final : public Assimp::IOSystem {
public:
    explicit TBoundedReadSystem(Assimp::IOSystem& inner) : m_Inner(inner) {}

    bool Exists(const char* file) const override { return m_Inner.Exists(file); }
    char getOsSeparator() const override { return m_Inner.getOsSeparator(); }
    bool ComparePaths(const char* one, const char* second) const override { return m_Inner.ComparePaths(one, second); }
    Assimp::IOStream* Open(const char* file, const char* mode) override;
    void Close(Assimp::IOStream* file) override;

private:
    Assimp::IOSystem& m_Inner;
};
