/*
 * Creates a uniquely named folder under gtest's temporary directory and lets a test write, read
 * and list files by names relative to it.
 */
#pragma once
// A private temporary folder for one test, removed with everything in it at the end.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

class TTempFolder {
public:
    TTempFolder()
    {
        // mkdtemp replaces the six X's in place, so it needs this writable string.
        std::string pattern = ::testing::TempDir() + "qz_test_XXXXXX";
        if (char* made = mkdtemp(pattern.data()))
            m_Path = std::string(made) + "/";
    }
    ~TTempFolder()
    {
        // The error_code overload reports a failed removal here instead of throwing out of the
        // destructor.
        std::error_code ignored;
        if (!m_Path.empty())
            std::filesystem::remove_all(m_Path, ignored);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    // The folder, ending with "/".
    const std::string& Path() const { return m_Path; }
    std::string operator/(const std::string& name) const { return m_Path + name; }

    void Write(const std::string& name, const std::string& bytes) const
    {
        // Lets a name hold subfolders: "pics/a.png" first creates pics.
        std::filesystem::create_directories(std::filesystem::path(m_Path + name).parent_path());
        std::ofstream out(m_Path + name, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    std::string Read(const std::string& name) const
    {
        // A file that cannot be opened reads as an empty string; Exists tells it from an empty
        // file.
        std::ifstream in(m_Path + name, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_Path + name); }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_Path))
            names.push_back(entry.path().filename().string());
        // directory_iterator promises no order, so tests need this to compare lists.
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string m_Path;
};
