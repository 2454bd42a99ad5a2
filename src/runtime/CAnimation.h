#pragma once
// The playing layer of an animation: owns the frame pictures of one data animation and
// decides from its playback fields and a stopwatch which frame shows, when the next
// comes, in which order and how many loops run. Timing is by the stopwatch only, never
// by counted frames, so an animation plays at the same speed at any frame rate.
// Playback fields are written without notification: they are bookkeeping, not changes
// observers react to.

#include <memory>
#include <vector>

#include "data/CharacterViews.h"
#include "data/Geometry.h"
#include "platform/Stopwatch.h"

class TModelInstance;
class TPictureIO;

// Replay modes of field 656, as scripts name them.
enum eReplayMode : int {
    eReplayNormal = 0,
    eReplayReverse = 1,
    eReplayRandom = 2,
};

class TCAnimation : public TSAnimation {
public:
    // `active` is the animation's object in table ActiveAnimations; it takes the data
    // animation's name and is removed from the project when this is destroyed.
    TCAnimation(const TQuistralenObject& active, const TQuistralenObject& dataAnimation);
    virtual ~TCAnimation();
    TCAnimation(const TCAnimation&) = delete;
    TCAnimation& operator=(const TCAnimation&) = delete;

    // `reverse` turns the data animation's own direction around.
    virtual void Start(bool reverse, int sizePercent);
    virtual bool IsLastPass() const;
    // Called whenever a frame is chosen; the running list adds frame sounds and actions.
    virtual void EnterFrame() {}
    virtual int GetRemainingLoops() const;
    virtual bool MayPauseRandomly() const { return true; }

    void Tick();
    // Tick for an animation known to be active; false when it only waited: it is still
    // active and ran nothing.
    bool TickActive();
    void FirstFrame();
    void NextFrame();
    bool IsCycleEnd() const;
    bool HasValidFrame() const;
    // Where the current picture is drawn, relative to the owner.
    TPoint GetFramePosition();

    const TQuistralenObject& GetDataObject() const { return m_DataAnimation; }
    TPictureIO* GetCurrentPicture() const { return m_CurrentPicture; }
    size_t GetFrameCount() const { return m_Frames.size(); }
    TPictureIO* GetFramePicture(size_t index) const { return m_Frames[index].get(); }
    void SetFieldsPercent(const TPoint& offset, int sizePercent);
    void MakeTexturesReady();
    void ReleaseTextures();

    bool IsRandomOrder() const;
    bool HasRandomPause() const;
    // A clip of the outfit's 3D model: it advances by time alone and draws the model's
    // picture. Without a model registry (no driver support) it has no frames.
    bool HasModel() const { return m_ModelInstance != nullptr; }
    TModelInstance* GetModelInstance() const { return m_ModelInstance; }
    bool GetDataBool338() const;

    bool IsStopped() const { return m_Stopped; }
    void SetStopped(bool stopped) { m_Stopped = stopped; }
    TStopwatch& GetFrameStopwatch() { return m_FrameStopwatch; }

protected:
    void SetCurrentPicture(TPictureIO* picture) { m_CurrentPicture = picture; }

private:
    // Field 644 or 645 as a frame number within the frames.
    int FrameNumber(int field) const;
    // First and last frame of the played range, 1-based.
    int RangeFirst() const;
    int RangeLast() const;
    void StartRandomPause();

    TQuistralenObject m_DataAnimation;
    std::vector<std::unique_ptr<TPictureIO>> m_Frames;
    TPictureIO* m_CurrentPicture = nullptr;
    TModelInstance* m_ModelInstance = nullptr;
    bool m_Stopped = true;
    TStopwatch m_FrameStopwatch;
};
