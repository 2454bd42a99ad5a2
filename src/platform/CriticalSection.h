#pragma once
// A re-entrant lock: the thread that holds it may take it again, as the sound and
// picture queues do when one locked operation calls another.

#include <mutex>

class TCriticalSection {
public:
    void Enter() { m_Mutex.lock(); }
    bool TryEnter() { return m_Mutex.try_lock(); }
    void Leave() { m_Mutex.unlock(); }

    // For std::lock_guard and std::unique_lock.
    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex m_Mutex;
};

// Holds a critical section for the lifetime of this object.
class TCriticalSectionLocker {
public:
    explicit TCriticalSectionLocker(TCriticalSection& section)
        : m_Section(section)
    {
        m_Section.Enter();
    }
    ~TCriticalSectionLocker() { m_Section.Leave(); }
    TCriticalSectionLocker(const TCriticalSectionLocker&) = delete;
    TCriticalSectionLocker& operator=(const TCriticalSectionLocker&) = delete;

private:
    TCriticalSection& m_Section;
};
