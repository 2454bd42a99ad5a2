#pragma once
// Refuses a second running player of the same user: an exclusive flock on a file in
// the user's private runtime folder, released by the system when the process ends.

#include <string>

class TInstanceLock {
public:
    enum TResult {
        eAcquired,       // this process is the only instance
        eAlreadyRunning, // another process holds the lock
        eUnavailable,    // no private folder or the file cannot be opened: run unguarded
    };

    TInstanceLock() = default;
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Takes the lock of that name (a plain file name, no folders).
    TResult Acquire(const std::string& name);
    void Release();
    bool IsHeld() const { return m_Fd >= 0; }
    const std::string& GetPath() const { return m_Path; }

private:
    int m_Fd = -1;
    std::string m_Path;
};
