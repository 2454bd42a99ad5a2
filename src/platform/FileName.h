#pragma once
// A file name as a value: folder, name and extension of a '/'-separated UTF-8 path.
// Game data written on Windows may hold '\' separators; they are turned into '/'.

#include <string>
#include <string_view>

class TFileName {
public:
    // Not defaulted: a value-initialised path (as every new object's path field is)
    // would have its bytes zeroed before its members are built.
    TFileName() {}
    TFileName(std::string_view fullPath) { Assign(fullPath); }
    TFileName(const char* fullPath) { Assign(fullPath ? std::string_view(fullPath) : std::string_view()); }
    TFileName(const std::string& fullPath) { Assign(fullPath); }
    TFileName(std::string_view folder, std::string_view fullName);

    void Assign(std::string_view fullPath);
    void Clear();

    bool IsOk() const { return !m_Name.empty() || !m_Ext.empty() || !m_Path.empty(); }
    bool IsEmpty() const { return !IsOk(); }
    bool IsAbsolute() const { return !m_Path.empty() && m_Path[0] == '/'; }

    // Folder without the trailing '/' ("" when none, "/" for the root).
    const std::string& GetPath() const { return m_Path; }
    // Folder with a trailing '/' ("" when none).
    std::string GetPathWithSep() const;
    // Name without the extension.
    const std::string& GetName() const { return m_Name; }
    // The part after the last dot of the name; empty when there is none.
    const std::string& GetExt() const { return m_Ext; }
    bool HasExt() const { return m_HasExt; }
    bool HasName() const { return !m_Name.empty(); }
    std::string GetFullName() const;
    std::string GetFullPath() const;

    void SetPath(std::string_view folder);
    void SetName(std::string_view name) { m_Name = name; }
    void SetExt(std::string_view ext);
    void ClearExt();
    void SetFullName(std::string_view fullName);

    // Made absolute against `base` (the working folder when empty) and normalised.
    void MakeAbsolute(std::string_view base = {});
    // Resolves "." and ".." and repeated separators, keeping the path relative or absolute.
    void Normalize();

    // Two names are the same file when their normalised absolute paths are equal
    // with letter case folded.
    bool SameAs(const TFileName& other) const;

    bool FileExists() const;
    bool DirExists() const;

    // Exact text comparison.
    bool operator==(const TFileName& other) const { return GetFullPath() == other.GetFullPath(); }
    bool operator!=(const TFileName& other) const { return !(*this == other); }

private:
    std::string m_Path;
    std::string m_Name;
    std::string m_Ext;
    bool m_HasExt = false;
};

// Path text with '\' turned into '/'.
std::string ToForwardSlashes(std::string_view path);
// Resolves "." and "..", repeated and trailing separators.
std::string NormalizePath(std::string_view path);
// The working folder, without a trailing '/'.
std::string CurrentFolder();

// Games are authored on case-insensitive file systems: the path as given when it
// exists, else the first entry in each folder matching without regard to case.
// Empty when nothing matches.
std::string FindFileNoCase(std::string_view path);
