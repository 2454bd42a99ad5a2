#pragma once
// Whole-file helpers for the file and container tests.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempFolder.h"

using TBytes = std::vector<uint8_t>;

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
