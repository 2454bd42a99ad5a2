#pragma once
// Whole-file helpers for the file and container tests.

#include <fcntl.h>
#include <unistd.h>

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

// A file of `size` bytes that starts with `head` and is zeros after it, without the
// zeros taking disk space. False when the file system cannot hold it.
inline bool WriteSparseFile(const std::string& path, int64_t size, const TBytes& head = {})
{
    WriteBytes(path, head);
    std::error_code error;
    std::filesystem::resize_file(path, uintmax_t(size), error);
    return !error && std::filesystem::file_size(path, error) == uintmax_t(size);
}

// A value of /proc/self/status in KB ("VmRSS", "VmHWM"); -1 when it cannot be read.
inline long StatusKB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, key.size() + 1, key + ":") == 0)
            return std::stol(line.substr(key.size() + 1));
    }
    return -1;
}

// How far the peak of resident memory rises above what is resident now while `work`
// runs, in KB; -1 where the peak cannot be reset to start from here.
template <typename TWork>
long PeakRiseKB(TWork&& work)
{
    const long before = StatusKB("VmRSS");
    {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
    }
    const long peak = StatusKB("VmHWM");
    // The reset is in place when the peak came down to about what is resident.
    const bool reset = before > 0 && peak > 0 && peak < before + 4096;
    work();
    return reset ? StatusKB("VmHWM") - before : -1;
}
