/*
 * Moves pictures from a pending queue through the preloader threads to a finished queue, from
 * which the main thread uploads them. AddPictures fills the pending queue, the threads draw on it
 * with TakeNext and return results with HandBack, and UploadFinished empties the finished queue.
 * The atomic load state tells both sides where a picture is, and changes that go with a queue move
 * are made under that queue's lock. Cancelling follows the same states: pending pictures are
 * simply dropped, decoding ones waited for, decoded ones released. InstallPictureServices wires
 * the queue, the sprite cache and the pixel layout into the drawing object at start-up.
 */
#include "graphics/PictureLoadQueue.h"

#include <algorithm>
#include <chrono>

#include "graphics/GraphicsInterface.h"
#include "graphics/PictureIO.h"
#include "graphics/PicturePreloader.h"
#include "graphics/SpriteCache.h"
#include "graphics/SpriteColourKey.h"

namespace {

// Main-thread waits for a preloader poll this often.
constexpr int kWaitStepMilliseconds = 5;

// Taken counts as final because the picture has left both queues by then: a Remove or WaitFor
// reached from inside its upload must return instead of waiting for itself.
bool IsFinal(int state)
{
    return state == ePictureNotQueued || state == ePictureTaken || state == ePictureDone;
}

} // namespace

TPictureLoadQueue::TPictureLoadQueue() = default;

TPictureLoadQueue::~TPictureLoadQueue()
{
    StopPreloaders();
}

void TPictureLoadQueue::StartPreloaders(int count, size_t blockBytes)
{
    {
        // Cleared before the first thread starts, since TakeNext gives null as long as the flag is
        // set. This also lets the queue start again after StopPreloaders.
        std::lock_guard<std::mutex> lock(m_PendingLock);
        m_Stopping = false;
    }
    for (int i = 0; i < count; ++i) {
        m_Preloaders.push_back(std::make_unique<TPicturePreloader>(*this, blockBytes));
        m_Preloaders.back()->Start();
    }
}

void TPictureLoadQueue::StopPreloaders()
{
    {
        // Set under the lock, so a thread between testing its wait condition and falling asleep
        // cannot miss the signal that follows.
        std::lock_guard<std::mutex> lock(m_PendingLock);
        m_Stopping = true;
    }
    m_PendingSignal.notify_all();
    // Every thread is asked to stop before the first join, so they wind down side by side. The
    // queues are emptied only after the joins, when no thread can hand back another picture.
    for (auto& preloader : m_Preloaders)
        preloader->RequestStop();
    for (auto& preloader : m_Preloaders)
        preloader->Join();
    // What is left goes back to being an ordinary picture: pending ones were never
    // touched, finished ones lose pixels that lay in the threads' blocks.
    std::deque<TPictureIO*> pending, finished;
    {
        std::lock_guard<std::mutex> lock(m_PendingLock);
        pending.swap(m_Pending);
    }
    {
        std::lock_guard<std::mutex> lock(m_FinishedLock);
        finished.swap(m_Finished);
    }
    for (TPictureIO* picture : pending)
        picture->SetLoadState(ePictureNotQueued);
    for (TPictureIO* picture : finished) {
        picture->FreeBuffer();
        picture->SetMemoryBlock(nullptr);
        picture->SetPreloader(nullptr);
        picture->SetLoadState(ePictureNotQueued);
    }
    // Comes last because the blocks belong to the preloaders, and the finished pictures above
    // still pointed into them.
    m_Preloaders.clear();
}

void TPictureLoadQueue::WakePreloaders()
{
    m_PendingSignal.notify_all();
}

void TPictureLoadQueue::AddPictures(const std::vector<TPictureIO*>& pictures)
{
    bool added = false;
    {
        std::lock_guard<std::mutex> lock(m_PendingLock);
        // A picture listed twice is queued once: the first pass sets its state to queued, and the
        // second then skips it.
        for (TPictureIO* picture : pictures) {
            // Pictures already in the queue, loaded, failed or without a file stay out.
            if (!picture || picture->GetLoadState() != ePictureNotQueued
                || picture->GetTextureSet() || picture->HasLoadFailed() || picture->IsEmpty())
                continue;
            if (picture->LoadFromCache())
                continue;
            picture->SetLoadState(ePictureQueued);
            m_Pending.push_back(picture);
            added = true;
        }
    }
    if (added)
        WakePreloaders();
}

// Only a picture still pending moves; one that is already decoding, finished or at the front is
// left as it is.
void TPictureLoadQueue::PromotePicture(TPictureIO* picture)
{
    std::lock_guard<std::mutex> lock(m_PendingLock);
    auto found = std::find(m_Pending.begin(), m_Pending.end(), picture);
    if (found != m_Pending.end() && found != m_Pending.begin()) {
        m_Pending.erase(found);
        m_Pending.push_front(picture);
    }
}

// Once stopping, the answer is null even with pictures left, and StopPreloaders resets those. The
// change to decoding happens under the pending lock together with the pop, so whoever holds that
// lock and sees the queued state can rely on the picture still being in the queue.
TPictureIO* TPictureLoadQueue::TakeNext(int waitMilliseconds)
{
    std::unique_lock<std::mutex> lock(m_PendingLock);
    if (m_Pending.empty() && waitMilliseconds > 0 && !m_Stopping)
        m_PendingSignal.wait_for(lock, std::chrono::milliseconds(waitMilliseconds),
            [this] { return !m_Pending.empty() || m_Stopping; });
    if (m_Pending.empty() || m_Stopping)
        return nullptr;
    TPictureIO* picture = m_Pending.front();
    m_Pending.pop_front();
    picture->SetLoadState(ePictureDecoding);
    return picture;
}

void TPictureLoadQueue::HandBack(TPictureIO* picture)
{
    {
        // State and queue entry change under one lock, so code that holds it and reads the decoded
        // state finds the picture in the finished queue.
        std::lock_guard<std::mutex> lock(m_FinishedLock);
        picture->SetLoadState(ePictureDecoded);
        m_Finished.push_back(picture);
    }
    m_FinishedSignal.notify_all();
}

// Returns on a timeout or as soon as the finished queue holds something, which may be a different
// picture, so callers test their own condition again in a loop.
void TPictureLoadQueue::WaitForHandBack()
{
    std::unique_lock<std::mutex> lock(m_FinishedLock);
    m_FinishedSignal.wait_for(lock, std::chrono::milliseconds(kWaitStepMilliseconds),
        [this] { return !m_Finished.empty(); });
}

void TPictureLoadQueue::TakeFinished(std::vector<TPictureIO*>& out)
{
    std::lock_guard<std::mutex> lock(m_FinishedLock);
    for (TPictureIO* picture : m_Finished) {
        picture->SetLoadState(ePictureTaken);
        out.push_back(picture);
    }
    m_Finished.clear();
}

void TPictureLoadQueue::ReleasePreloaded(TPictureIO* picture)
{
    // The pixels lie in the thread's block, which the thread reuses at once.
    TPicturePreloader* preloader = picture->GetPreloader();
    // The preloader was read first because this line forgets it. Its Release has to stay the last
    // step: from then on the thread may write over the block, so the picture must no longer point
    // there.
    picture->SetPreloader(nullptr);
    if (preloader && picture->GetMemoryBlock() == &preloader->GetBlock()) {
        picture->FreeBuffer();
        picture->SetMemoryBlock(nullptr);
    }
    picture->SetLoadState(ePictureDone);
    if (preloader)
        preloader->Release();
}

// The caller holds the pending lock.
void TPictureLoadQueue::RemovePending(TPictureIO* picture)
{
    auto found = std::find(m_Pending.begin(), m_Pending.end(), picture);
    if (found != m_Pending.end())
        m_Pending.erase(found);
}

// The caller holds the finished lock.
void TPictureLoadQueue::RemoveFinished(TPictureIO* picture)
{
    auto found = std::find(m_Finished.begin(), m_Finished.end(), picture);
    if (found != m_Finished.end())
        m_Finished.erase(found);
}

void TPictureLoadQueue::Remove(TPictureIO* picture)
{
    if (IsFinal(picture->GetLoadState()))
        return;
    {
        std::lock_guard<std::mutex> lock(m_PendingLock);
        // Tested again under the lock, since a preloader may have taken the picture after the
        // first look. A picture still queued has no pixels and no block, so nothing needs
        // releasing.
        if (picture->GetLoadState() == ePictureQueued) {
            RemovePending(picture);
            picture->SetLoadState(ePictureDone);
            return;
        }
    }
    // No lock is held here: the preloader needs the finished lock to hand the picture back, and
    // only that ends the decoding state.
    while (picture->GetLoadState() == ePictureDecoding)
        WaitForHandBack();
    bool release = false;
    {
        std::lock_guard<std::mutex> lock(m_FinishedLock);
        if (picture->GetLoadState() == ePictureDecoded) {
            RemoveFinished(picture);
            release = true;
        }
    }
    if (release)
        ReleasePreloaded(picture);
}

void TPictureLoadQueue::CancelAndWait(const std::vector<TPictureIO*>& pictures)
{
    if (std::all_of(pictures.begin(), pictures.end(),
            [](TPictureIO* p) { return !p || IsFinal(p->GetLoadState()); }))
        return;
    {
        // All pending pictures are dropped in one go before any waiting, so the preloaders cannot
        // start on later pictures of the list while an earlier one is being waited for.
        std::lock_guard<std::mutex> lock(m_PendingLock);
        for (TPictureIO* picture : pictures) {
            if (picture && picture->GetLoadState() == ePictureQueued) {
                RemovePending(picture);
                picture->SetLoadState(ePictureDone);
            }
        }
    }
    auto decoding = [&] {
        return std::any_of(pictures.begin(), pictures.end(),
            [](TPictureIO* p) { return p && p->GetLoadState() == ePictureDecoding; });
    };
    while (decoding())
        WaitForHandBack();
    std::vector<TPictureIO*> released;
    {
        // The pictures are only collected under the lock and released after it, which keeps the
        // work of freeing pixels and waking threads outside.
        std::lock_guard<std::mutex> lock(m_FinishedLock);
        for (TPictureIO* picture : pictures) {
            if (picture && picture->GetLoadState() == ePictureDecoded) {
                RemoveFinished(picture);
                released.push_back(picture);
            }
        }
    }
    for (TPictureIO* picture : released)
        ReleasePreloaded(picture);
}

int TPictureLoadQueue::UploadFinished()
{
    std::vector<TPictureIO*> finished;
    // The finished queue is moved to a local list first, so the uploads run without the lock and
    // threads can go on handing back. The count includes pictures whose upload fails.
    TakeFinished(finished);
    for (TPictureIO* picture : finished)
        picture->UploadTexture(false);
    return int(finished.size());
}

void TPictureLoadQueue::WaitFor(TPictureIO* picture)
{
    if (m_Preloaders.empty()) {
        // Nothing would ever decode it: back to an ordinary picture, loaded directly.
        std::lock_guard<std::mutex> lock(m_PendingLock);
        if (picture->GetLoadState() == ePictureQueued) {
            RemovePending(picture);
            picture->SetLoadState(ePictureNotQueued);
        }
        return;
    }
    // Moving to the front shortens the wait to the decodes already running. Uploading other
    // finished pictures in the loop matters too: it gives preloaders their blocks back, without
    // which none might be free to take this one.
    PromotePicture(picture);
    for (;;) {
        int state = picture->GetLoadState();
        // Done (uploaded or failed), taken back, or being uploaded further up the stack.
        if (IsFinal(state))
            return;
        // Sleeps only when there was nothing to upload and the picture is still on its way;
        // otherwise the state is looked at again at once.
        if (UploadFinished() == 0 && !IsFinal(picture->GetLoadState()))
            WaitForHandBack();
    }
}

void InstallPictureServices(TGraphicsInterface& graphics)
{
    // The layout is set before the preloaders start, because each buffer copies it when it is
    // reserved.
    bool rgbOrder = true, bottomUp = false;
    graphics.GetPixelFormat(rgbOrder, bottomUp);
    SetPicturePixelFormat(rgbOrder, bottomUp);
    TGraphicsInterface* owner = &graphics;
    graphics.InstallSpriteCache(
        std::make_unique<TSpriteCache>([owner](TTextureSet* set) { owner->FreeTextureSet(set); }));
    auto queue = std::make_unique<TPictureLoadQueue>();
    queue->StartPreloaders(graphics.GetPreloaderThreadCount(), graphics.GetPreloaderBlockBytes());
    graphics.InstallLoadQueue(std::move(queue));
    InstallSpriteColourKeyPicker();
}

TPictureLoadQueue* GetPictureLoadQueue(TGraphicsInterface* graphics)
{
    // The cast relies on the installed queue being a TPictureLoadQueue, which is what
    // InstallPictureServices installs.
    return graphics ? static_cast<TPictureLoadQueue*>(graphics->GetLoadQueue()) : nullptr;
}
