#pragma once
// Pictures that animations will show soon are decoded ahead on preloader threads: the
// pending queue holds pictures to decode, the finished queue decoded pictures that the
// main thread uploads during its update, which gives the preloader its block back.
//
// Locks: the pending lock guards the pending queue, the finished lock the finished
// queue; no code holds both, and the main thread never waits for a preloader while
// holding either. A picture's load state is atomic.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "graphics/GraphicsServices.h"

class TGraphicsInterface;
class TPictureIO;
class TPicturePreloader;

class TPictureLoadQueue : public TPictureLoadQueueBase {
public:
    TPictureLoadQueue();
    // Stops and joins every preloader; a thread that is decoding finishes first.
    ~TPictureLoadQueue() override;

    void StartPreloaders(int count, size_t blockBytes);
    void StopPreloaders();
    int GetPreloaderCount() const { return int(m_Preloaders.size()); }

    // Main thread.
    // Pictures the sprite cache cannot serve are queued (state 1); hits get their
    // texture at once.
    void AddPictures(const std::vector<TPictureIO*>& pictures);
    void PromotePicture(TPictureIO* picture);
    // Takes a picture out of the queues (a picture that is releasing its texture),
    // waiting while a preloader decodes it.
    void Remove(TPictureIO* picture);
    // Remove for many pictures at once (an animation's frames no longer wanted).
    void CancelAndWait(const std::vector<TPictureIO*>& pictures);
    // Moves every finished picture to out, in order, with state 4.
    void TakeFinished(std::vector<TPictureIO*>& out);
    // Gives the picture's preloader its block back; state 5.
    void ReleasePreloaded(TPictureIO* picture);
    // The game update's step: uploads every finished picture; the count.
    int UploadFinished() override;
    // Waits until a queued picture is done: promotes it and uploads finished pictures.
    void WaitFor(TPictureIO* picture);

    // Preloader threads.
    // The front picture (state 2), or null; waits up to the given time for one.
    TPictureIO* TakeNext(int waitMilliseconds = 0);
    void HandBack(TPictureIO* picture);

private:
    void WakePreloaders();
    // Waits up to one poll step for a picture to be handed back.
    void WaitForHandBack();
    void RemovePending(TPictureIO* picture);
    void RemoveFinished(TPictureIO* picture);

    std::mutex m_PendingLock;
    std::condition_variable m_PendingSignal;
    std::deque<TPictureIO*> m_Pending;
    bool m_Stopping = false; // under the pending lock

    std::mutex m_FinishedLock;
    // Signalled when a picture is handed back, so waits on the main thread end at
    // once instead of at their next poll.
    std::condition_variable m_FinishedSignal;
    std::deque<TPictureIO*> m_Finished;

    std::vector<std::unique_ptr<TPicturePreloader>> m_Preloaders;
};

// Creates the sprite cache and the loading queue (with the drawing object's thread
// count and block size), installs them into the drawing object, gives pictures its
// pixel layout and lets the project reader take old sprites' key colours from their
// pictures. Start-up calls it once the drawing object exists.
class TGraphicsInterface;
void InstallPictureServices(TGraphicsInterface& graphics);

// The loading queue the drawing object holds, or null without one.
TPictureLoadQueue* GetPictureLoadQueue(TGraphicsInterface* graphics);
