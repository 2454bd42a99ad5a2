#pragma once
// One preloader thread: takes pictures from the pending queue, decodes them into its
// own memory block and hands them back; the block stays with the picture until the
// main thread has uploaded it and released the thread.

#include <atomic>
#include <cstddef>
#include <semaphore>
#include <thread>

#include "graphics/PictureMemoryBlock.h"

class TPictureLoadQueue;

class TPicturePreloader {
public:
    // Idle threads look for work at least this often.
    static constexpr int kIdleWaitMilliseconds = 50;

    TPicturePreloader(TPictureLoadQueue& queue, size_t blockBytes);
    ~TPicturePreloader();
    TPicturePreloader(const TPicturePreloader&) = delete;
    TPicturePreloader& operator=(const TPicturePreloader&) = delete;

    void Start();
    // Sets the stop flag and wakes the thread; Join waits for it.
    void RequestStop();
    void Join();
    // The picture this thread decoded has been uploaded or given up.
    void Release() { m_Released.release(); }

    TPictureMemoryBlock& GetBlock() { return m_Block; }

private:
    void Run();

    TPictureLoadQueue& m_Queue;
    std::atomic<bool> m_Stop { false };
    TPictureMemoryBlock m_Block;
    std::counting_semaphore<> m_Released { 0 };
    std::thread m_Thread;
};
