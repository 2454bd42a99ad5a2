#pragma once
// What a game, a savegame or a command line may name in place of a regular file: a FIFO
// (an ordinary open of it waits for a writer for good), a folder, or a file the player
// may not read. The tests name one as a sound, a picture, a video, a model and the game.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

enum TNotRegularKind { eNamedFifo, eNamedFolder, eNamedUnreadable };

// The sentence the player adds to its message about the file.
inline const char* NotRegularReason(TNotRegularKind kind)
{
    switch (kind) {
    case eNamedFifo:
        return "It is not a regular file (it is a FIFO).";
    case eNamedFolder:
        return "It is a folder.";
    default:
        return "It cannot be opened: permission denied.";
    }
}

// For the names of parameterised tests.
inline std::string NotRegularName(const ::testing::TestParamInfo<TNotRegularKind>& info)
{
    return info.param == eNamedFifo ? "Fifo" : info.param == eNamedFolder ? "Folder" : "Unreadable";
}

#define QZ_NOT_REGULAR_KINDS ::testing::Values(eNamedFifo, eNamedFolder, eNamedUnreadable), NotRegularName

// Makes the thing at `path` for as long as it lives. An unreadable file gets mode 000;
// since root reads it all the same, this thread also gives up the capabilities that
// pass over file modes (its permitted set keeps them, and they come back at the end).
class TNotRegularFile {
public:
    TNotRegularFile(TNotRegularKind kind, const std::string& path) : m_Path(path)
    {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
        switch (kind) {
        case eNamedFifo:
            m_Made = mkfifo(path.c_str(), 0600) == 0;
            break;
        case eNamedFolder:
            m_Made = std::filesystem::create_directory(path, ignored);
            break;
        case eNamedUnreadable:
            std::ofstream(path, std::ios::binary) << "bytes no one may read";
            m_Made = chmod(path.c_str(), 0) == 0 && DropFileModeOverride();
            if (m_Made) {
                const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                m_Made = fd < 0 && errno == EACCES;
                if (fd >= 0)
                    ::close(fd);
            }
            if (!m_Made)
                m_Skip = "this thread can read a file of mode 000 (it keeps the capabilities of root)";
            break;
        }
        // Only root's reading can excuse a case; anything else is a fault of the test.
        if (!m_Made && m_Skip.empty())
            ADD_FAILURE() << "nothing could be made at " << path;
    }
    ~TNotRegularFile()
    {
        if (m_Dropped)
            SetCapabilities(m_Saved);
        chmod(m_Path.c_str(), 0600);
    }
    TNotRegularFile(const TNotRegularFile&) = delete;
    TNotRegularFile& operator=(const TNotRegularFile&) = delete;

    // Empty when it stands in place (or could not be made, a failure of the test); else
    // why the case cannot be shown here.
    const std::string& SkipReason() const { return m_Skip; }

private:
    using TCaps = __user_cap_data_struct[2];

    static bool GetCapabilities(TCaps& caps)
    {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capget, &header, caps) == 0;
    }
    static bool SetCapabilities(TCaps& caps)
    {
        __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
        return syscall(SYS_capset, &header, caps) == 0;
    }
    bool DropFileModeOverride()
    {
        if (!GetCapabilities(m_Saved))
            return false;
        TCaps lowered;
        std::copy(std::begin(m_Saved), std::end(m_Saved), std::begin(lowered));
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        if (lowered[0].effective == m_Saved[0].effective)
            return true;
        m_Dropped = SetCapabilities(lowered);
        return m_Dropped;
    }

    std::string m_Path;
    bool m_Made = false;
    bool m_Dropped = false;
    TCaps m_Saved {};
    std::string m_Skip;
};
