/*
 * Splits path text into folder, name and extension and joins them again, and resolves paths by
 * text rules or against the disk. Assign cuts at the last slash and hands the halves to SetPath
 * and SetFullName; the getters rebuild text from those parts. MakeAbsolute and Normalize take that
 * rebuilt text through NormalizePath and assign it back. NormalizePath and FindFileNoCase both
 * walk the components from SplitComponents, but only the latter looks at the disk.
 */
#include "platform/FileName.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

#include "platform/Utf8.h"

std::string ToForwardSlashes(std::string_view path)
{
    std::string out(path);
    for (char& c : out)
        if (c == '\\')
            c = '/';
    return out;
}

namespace {

// The components of a '/'-separated path, without empty ones and ".".
std::vector<std::string> SplitComponents(const std::string& p)
{
    std::vector<std::string> parts;
    size_t pos = 0;
    // A trailing slash leaves pos equal to the size, where substr still gives an empty part, which
    // is dropped; next + 1 then ends the loop.
    while (pos <= p.size()) {
        size_t next = p.find('/', pos);
        if (next == std::string::npos)
            next = p.size();
        std::string part = p.substr(pos, next - pos);
        pos = next + 1;
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
    }
    return parts;
}

std::string JoinComponent(const std::string& folder, const std::string& part)
{
    if (folder.empty())
        return part;
    return folder == "/" ? "/" + part : folder + "/" + part;
}

} // namespace

// Works on the text alone, so "link/.." vanishes even where link is a symbolic link to another
// place. "a/../../b" becomes "../b", "/../b" becomes "/b", and "a/.." becomes empty.
std::string NormalizePath(std::string_view path)
{
    std::string p = ToForwardSlashes(path);
    bool absolute = !p.empty() && p[0] == '/';
    std::vector<std::string> parts;
    for (std::string& part : SplitComponents(p)) {
        if (part == "..") {
            // A ".." already kept must not be popped by the next one, or "../.." would cancel
            // itself out.
            if (!parts.empty() && parts.back() != "..")
                parts.pop_back();
            else if (!absolute)
                parts.push_back(part);
            continue;
        }
        parts.push_back(part);
    }
    std::string out = absolute ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            out += '/';
        out += parts[i];
    }
    return out;
}

std::string CurrentFolder()
{
    std::vector<char> buf(4096);
    // Any failure is retried with a doubled buffer, so one that size cannot cure ends as an empty
    // string once the buffer exceeds 1 MiB.
    while (getcwd(buf.data(), buf.size()) == nullptr) {
        if (buf.size() > (1u << 20))
            return std::string();
        buf.resize(buf.size() * 2);
    }
    return std::string(buf.data());
}

TFileName::TFileName(std::string_view folder, std::string_view fullName)
{
    SetPath(folder);
    SetFullName(fullName);
}

void TFileName::Assign(std::string_view fullPath)
{
    std::string p = ToForwardSlashes(fullPath);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) {
        m_Path.clear();
        SetFullName(p);
    } else {
        // For a slash at position 0 the slash itself is kept: "/a" gives folder "/" and name "a",
        // not a relative name.
        SetPath(std::string_view(p).substr(0, slash == 0 ? 1 : slash));
        SetFullName(std::string_view(p).substr(slash + 1));
    }
}

void TFileName::Clear()
{
    m_Path.clear();
    m_Name.clear();
    m_Ext.clear();
    m_HasExt = false;
}

std::string TFileName::GetPathWithSep() const
{
    if (m_Path.empty())
        return std::string();
    if (m_Path == "/")
        return m_Path;
    return m_Path + "/";
}

std::string TFileName::GetFullName() const
{
    // Tests the flag, not the text: "a." has an empty extension but must come back with its dot.
    if (!m_HasExt)
        return m_Name;
    return m_Name + "." + m_Ext;
}

std::string TFileName::GetFullPath() const { return GetPathWithSep() + GetFullName(); }

void TFileName::SetPath(std::string_view folder)
{
    m_Path = ToForwardSlashes(folder);
    while (m_Path.size() > 1 && m_Path.back() == '/')
        m_Path.pop_back();
}

void TFileName::SetExt(std::string_view ext)
{
    // Expects the extension without its dot, which GetFullName adds. An empty one also removes the
    // dot.
    m_Ext = ext;
    m_HasExt = !m_Ext.empty();
}

void TFileName::ClearExt()
{
    m_Ext.clear();
    m_HasExt = false;
}

void TFileName::SetFullName(std::string_view fullName)
{
    // The last dot decides: "a.tar.gz" splits into "a.tar" and "gz".
    size_t dot = fullName.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    if (dot == std::string_view::npos || dot == 0) {
        m_Name = fullName;
        m_Ext.clear();
        m_HasExt = false;
    } else {
        m_Name = fullName.substr(0, dot);
        m_Ext = fullName.substr(dot + 1);
        m_HasExt = true;
    }
}

void TFileName::MakeAbsolute(std::string_view base)
{
    std::string full = GetFullPath();
    if (full.empty() || full[0] != '/') {
        std::string root = base.empty() ? CurrentFolder() : ToForwardSlashes(base);
        full = root + "/" + full;
    }
    Assign(NormalizePath(full));
}

void TFileName::Normalize()
{
    Assign(NormalizePath(GetFullPath()));
}

bool TFileName::SameAs(const TFileName& other) const
{
    // MakeAbsolute changes its object, so the comparison works on copies.
    TFileName a(*this);
    TFileName b(other);
    a.MakeAbsolute();
    b.MakeAbsolute();
    return Utf8EqualsNoCase(a.GetFullPath(), b.GetFullPath());
}

bool TFileName::FileExists() const
{
    struct stat st {};
    return stat(GetFullPath().c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool TFileName::DirExists() const
{
    struct stat st {};
    std::string p = GetFullPath();
    return !p.empty() && stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

bool Exists(const std::string& path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// The entry of `folder` whose name equals `name` without regard to case.
std::string MatchInFolder(const std::string& folder, const std::string& name)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return std::string();
    std::string found;
    while (dirent* e = readdir(dir)) {
        // With several names differing only in case, the first in readdir's order wins, and that
        // order is unspecified.
        if (Utf8EqualsNoCase(e->d_name, name)) {
            found = e->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

} // namespace

std::string FindFileNoCase(std::string_view path)
{
    std::string p = ToForwardSlashes(path);
    if (p.empty())
        return std::string();
    if (Exists(p))
        return p;
    std::string current = p[0] == '/' ? "/" : "";
    for (const std::string& part : SplitComponents(p)) {
        std::string candidate = JoinComponent(current, part);
        // An exact name is preferred at each level, and a folder is read only when that fails. The
        // search continues below the spelling found, so "Data/A.PNG" can resolve to "data/a.png".
        if (part != ".." && !Exists(candidate)) {
            std::string match = MatchInFolder(current, part);
            if (match.empty())
                return std::string();
            candidate = JoinComponent(current, match);
        }
        current = candidate;
    }
    return current;
}
