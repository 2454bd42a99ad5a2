#pragma once
// Scratch folders and whole-file helpers for the file and container tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using TBytes = std::vector<uint8_t>;

// A fresh folder below the test temporary folder, removed afterwards.
class TScratchFolder {
public:
    TScratchFolder()
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("qz_") + (info ? info->test_suite_name() : "x") + "_"
            + (info ? info->name() : "y") + "_" + std::to_string(getpid());
        for (char& c : name)
            if (c == '/')
                c = '_';
        m_Path = std::filesystem::path(::testing::TempDir()) / name;
        std::filesystem::remove_all(m_Path);
        std::filesystem::create_directories(m_Path);
    }
    ~TScratchFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_Path, ec);
    }
    std::string operator/(const std::string& name) const { return (m_Path / name).string(); }
    std::string Path() const { return m_Path.string(); }

private:
    std::filesystem::path m_Path;
};

inline void WriteBytes(const std::string& path, const TBytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

inline TBytes ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return TBytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Deterministic bytes; `compressible` repeats short runs so zlib has work to do.
inline TBytes PatternBytes(size_t size, uint32_t seed = 1, bool compressible = false)
{
    TBytes out(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i) {
        x = x * 1103515245u + 12345u;
        out[i] = compressible ? uint8_t("adventure "[(x >> 16) % 10]) : uint8_t(x >> 16);
    }
    return out;
}
