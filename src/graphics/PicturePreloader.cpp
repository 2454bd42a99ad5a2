/*
 * Runs one thread that decodes a picture at a time into a block it lends out. After handing a
 * picture back, Run sleeps on m_Released until Release or RequestStop, so the next decode cannot
 * overwrite pixels still waiting for upload.
 */
#include "graphics/PicturePreloader.h"

#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"
#include "platform/Log.h"

TPicturePreloader::TPicturePreloader(TPictureLoadQueue& queue, size_t blockBytes) : m_Queue(queue)
{
    if (!m_Block.Reserve(blockBytes))
        LogError("Could not reserve the preloader block of %zu KB", blockBytes / 1024);
}

TPicturePreloader::~TPicturePreloader()
{
    // A std::thread destroyed while joinable ends the program, and Run uses the members until it
    // returns.
    RequestStop();
    Join();
}

void TPicturePreloader::Start()
{
    if (!m_Thread.joinable())
        m_Thread = std::thread([this] { Run(); });
}

void TPicturePreloader::RequestStop()
{
    // Set before the release, so a thread woken from acquire sees it and leaves the loop.
    m_Stop = true;
    m_Released.release();
}

void TPicturePreloader::Join()
{
    if (m_Thread.joinable())
        m_Thread.join();
}

void TPicturePreloader::Run()
{
    while (!m_Stop) {
        TPictureIO* picture = m_Queue.TakeNext(kIdleWaitMilliseconds);
        if (!picture)
            continue;
        picture->SetMemoryBlock(&m_Block);
        picture->SetPreloader(this);
        // A failed decode is handed back all the same: the main thread then marks the
        // picture failed and releases this thread.
        picture->Load(picture->GetPath(), ePictureLoadDecodeOnly);
        m_Queue.HandBack(picture);
        m_Released.acquire();
    }
}
