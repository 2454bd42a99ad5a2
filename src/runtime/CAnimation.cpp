/*
 * Plays one running animation, either a list of sprite frames or a clip of a model. Start writes
 * the playing state (loops, direction, frame, range, random pause) into the active object's
 * fields, and each Tick reads it back, waits out the current frame's pause, steps and handles the
 * end of a cycle. The frame field counts from 0, with -1 for no frame yet, while the range fields
 * count from 1. m_CurrentPicture is only borrowed, from m_Frames or from the model instance, and
 * is null when nothing is to be drawn.
 */
#include "runtime/CAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "graphics/PictureIO.h"
#include "mmedialib/Model.h"
#include "mmedialib/ModelInstance.h"
#include "mmedialib/ModelRegistry.h"
#include "platform/Log.h"
#include "platform/Random.h"

namespace {

constexpr int kQuiet = eChangeQuietlyIfDifferent;

// A random pause lasts 5000 to 19999 ms.
int RandomPauseLength()
{
    return GameRandom() % 15000 + 5000;
}

} // namespace

TCAnimation::TCAnimation(const TQuistralenObject& active, const TQuistralenObject& dataAnimation)
    : TSAnimation(active), m_DataAnimation(dataAnimation)
{
    SetName(dataAnimation.GetName());
    const TQuistralenObject parent = dataAnimation.GetParent();
    // Character pictures carry an opacity mask: characters are hit-tested by their pixels.
    const bool ofOutfit = parent.IsValid() && parent.GetKey().tableId == eTableOutfits;
    if (TTAnimation(dataAnimation).IsModelAnimation()) {
        const std::string path =
            TComposedFileManager::ResolveGamePath(parent.GetPath(kFieldOutfitModelFile)).GetFullPath();
        // Without a registry or a model there is neither an instance nor any frame, so the frame
        // code has to cope with an empty m_Frames.
        if (TModelRegistry* registry = TModelRegistry::Get()) {
            if (TModel* model = registry->Acquire(path, parent))
                m_ModelInstance = model->CreateInstance(dataAnimation.GetInt(kFieldAnimationModelAnimation));
        }
        if (m_ModelInstance)
            m_ModelInstance->SetFramesPerSecond(dataAnimation.GetInt(kFieldAnimationModelFps));
        return;
    }
    TSpriteList sprites;
    dataAnimation.GetSpriteList(kFieldAnimationFrames, sprites);
    m_Frames.reserve(sprites.size());
    for (const TSprite& sprite : sprites)
        m_Frames.push_back(std::make_unique<TPictureIO>(sprite, ofOutfit));
}

TCAnimation::~TCAnimation()
{
    // The pointer may refer to a frame or to the model's picture, both of which go away below.
    m_CurrentPicture = nullptr;
    m_Frames.clear();
    // After the registry went its models detached their instances: they are ours.
    if (TModelRegistry* registry = TModelRegistry::GetExisting())
        registry->Release(m_ModelInstance);
    else
        delete m_ModelInstance;
    Remove();
}

void TCAnimation::Start(bool reverse, int sizePercent)
{
    int loops = m_DataAnimation.GetInt(kFieldAnimationLoops);
    if (loops < 0) {
        LogWarning("Animation \"%s\" (data id: %d) has an invalid number of loops (%d).",
                   m_DataAnimation.GetName().c_str(), m_DataAnimation.GetKey().objectId, loops);
        // Zero means endless: TickActive ends the animation at 1 and counts down only above 1, so
        // an invalid number loops for ever.
        loops = 0;
    }
    SetInt(kFieldActiveAnimationLoopsLeft, loops, kQuiet);
    // Two reversals cancel out: a replay mode of reverse started with reverse set plays forward.
    SetBool(kFieldActiveAnimationBackward,
            reverse != (m_DataAnimation.GetInt(kFieldAnimationReplayMode) == eReplayReverse), kQuiet);
    SetPoint(kFieldActiveAnimationPosition, m_DataAnimation.GetPoint(kFieldAnimationPosition), kQuiet);
    SetInt(kFieldActiveAnimationSizePercent, sizePercent, kQuiet);
    // With -1 the next step enters the first frame without waiting for a pause to elapse.
    SetInt(kFieldActiveAnimationFrame, -1, kQuiet);
    // A model clip shows the model's picture from the start; it is drawn anew each time.
    m_CurrentPicture = m_ModelInstance ? m_ModelInstance->GetPicture() : nullptr;
    m_Stopped = false;
    SetBool(kFieldActiveAnimationActive, true, kQuiet);
    if (HasRandomPause()) {
        SetInt(kFieldActiveAnimationRandomPauseLength, RandomPauseLength(), kQuiet);
        SetBool(kFieldActiveAnimationRandomPauseRunning, true, kQuiet);
    } else {
        SetBool(kFieldActiveAnimationRandomPauseRunning, false, kQuiet);
    }
    SetInt(kFieldActiveAnimationRandomCycleFrames, 0, kQuiet);
    // The range is inclusive and covers all frames. With no frames it is 1 to 0, which FrameNumber
    // and RangeFirst turn into 0 to 0.
    SetInt(kFieldActiveAnimationFirstFrame, 1, kQuiet);
    SetInt(kFieldActiveAnimationLastFrame, static_cast<int>(m_Frames.size()), kQuiet);
    // A model already playing this clip goes on where it is.
    if (m_ModelInstance && m_ModelInstance->IsAnimationCurrent())
        return;
    // This one stopwatch times the frame pauses, the random pause and, for a model, the clip
    // length that IsCycleEnd checks.
    m_FrameStopwatch.Restart();
    if (m_ModelInstance)
        m_ModelInstance->ApplyAnimation();
}

// True while no frame can come again: TickActive then releases each texture as its frame is left.
// Random order may return to a frame, and an endless animation has 0 loops left, so neither counts
// as a last pass.
bool TCAnimation::IsLastPass() const
{
    return GetInt(kFieldActiveAnimationLoopsLeft) == 1 && GetInt(kFieldActiveAnimationFrame) != -1 &&
        !IsRandomOrder();
}

int TCAnimation::GetRemainingLoops() const
{
    return GetInt(kFieldActiveAnimationLoopsLeft);
}

void TCAnimation::StartRandomPause()
{
    // Resetting the frame makes the first step after the pause open a new cycle, and leaves no
    // picture to draw meanwhile.
    SetInt(kFieldActiveAnimationFrame, -1, kQuiet);
    SetInt(kFieldActiveAnimationRandomPauseLength, RandomPauseLength(), kQuiet);
    SetBool(kFieldActiveAnimationRandomPauseRunning, true, kQuiet);
    m_FrameStopwatch.Restart();
}

void TCAnimation::Tick()
{
    if (GetBool(kFieldActiveAnimationActive))
        TickActive();
}

// Returns true only when a step was made, even if that step ended the animation; waiting, pausing
// and model clips return false.
bool TCAnimation::TickActive()
{
    // The running flag first: it is false in almost every frame, and the reads have no
    // side effects, so their order does not matter.
    if (GetBool(kFieldActiveAnimationRandomPauseRunning) && HasRandomPause() && MayPauseRandomly()) {
        if (m_FrameStopwatch.GetElapsed() < GetInt(kFieldActiveAnimationRandomPauseLength)) {
            m_CurrentPicture = nullptr;
            return false;
        }
        SetBool(kFieldActiveAnimationRandomPauseRunning, false, kQuiet);
        m_FrameStopwatch.Restart();
    }
    const int frame = GetInt(kFieldActiveAnimationFrame);
    int pause = 0;
    if (m_DataAnimation.GetBool(kFieldAnimationFramePauses)) {
        // Before the first frame there is no picture to ask, and the pause stays 0.
        if (frame >= 0 && static_cast<size_t>(frame) < m_Frames.size())
            pause = m_Frames[frame]->GetPause();
    } else {
        pause = m_DataAnimation.GetInt(kFieldAnimationPause);
    }
    // A clip has no frames to step, so its loop count and active flag are not changed from here
    // on.
    if (HasModel())
        return false;
    // A negative pause holds the frame for ever.
    if (frame != -1 && (m_FrameStopwatch.GetElapsed() < pause || pause < 0))
        return false;
    const int loops = GetRemainingLoops();
    if (IsLastPass() && m_CurrentPicture)
        m_CurrentPicture->ReleaseTexture();
    m_FrameStopwatch.Restart();
    if (frame == -1)
        FirstFrame();
    else
        NextFrame();
    // The step has already moved past the range here, so the last frame has had its full pause.
    // Three loops count down 3, 2, 1 and then clear the active flag, which makes three cycles; the
    // next cycle opens within the same tick.
    if (IsCycleEnd()) {
        if (loops == 1) {
            SetBool(kFieldActiveAnimationActive, false, kQuiet);
        } else {
            if (loops > 1)
                SetInt(kFieldActiveAnimationLoopsLeft, loops - 1, kQuiet);
            if (HasRandomPause())
                StartRandomPause();
            else
                FirstFrame();
        }
    }
    if (GetBool(kFieldActiveAnimationActive) && HasValidFrame())
        m_CurrentPicture = m_Frames[GetInt(kFieldActiveAnimationFrame)].get();
    else
        m_CurrentPicture = nullptr;
    return true;
}

int TCAnimation::FrameNumber(int field) const
{
    // The field's own rule (a value beyond the frames is the last, one below 1 the
    // first), applied where it is read: a savegame sets it without that rule running.
    const int value = GetInt(field);
    const int frames = static_cast<int>(std::min<size_t>(m_Frames.size(), INT32_MAX));
    // Allowing 0 here makes FirstFrame compute -1, no frame, when the list is empty.
    if (frames == 0)
        return std::clamp(value, 0, 1);
    return value > frames ? frames : (value <= 0 ? 1 : value);
}

int TCAnimation::RangeFirst() const
{
    // A first frame beyond the last is pulled down to it: 4 and 2 give the single frame 2. The
    // difference last - first is therefore never negative, which the random choice in FirstFrame
    // relies on.
    return std::min(FrameNumber(kFieldActiveAnimationFirstFrame), FrameNumber(kFieldActiveAnimationLastFrame));
}

int TCAnimation::RangeLast() const
{
    return FrameNumber(kFieldActiveAnimationLastFrame);
}

void TCAnimation::FirstFrame()
{
    if (HasModel()) {
        EnterFrame();
        return;
    }
    // The range counts from 1 and the frame from 0: for a range of 2 to 4, forward play opens with
    // frame 1 and backward play with frame 3.
    const int first = RangeFirst();
    const int last = RangeLast();
    int frame;
    if (IsRandomOrder()) {
        // mod (last - first): the last frame of the range never opens a random cycle.
        if (m_Frames.empty())
            frame = -1;
        else if (last != first)
            frame = GameRandom() % (last - first) + first - 1;
        else
            frame = first - 1;
        SetInt(kFieldActiveAnimationRandomCycleFrames, 0, kQuiet);
    } else if (GetBool(kFieldActiveAnimationBackward)) {
        frame = last - 1;
    } else {
        frame = first - 1;
    }
    SetInt(kFieldActiveAnimationFrame, frame < 0 ? -1 : frame, kQuiet);
    EnterFrame();
}

// Steps without looking at the range, so the frame may end up just outside it; TickActive asks
// IsCycleEnd straight afterwards and corrects that.
void TCAnimation::NextFrame()
{
    if (HasModel())
        return;
    const int current = GetInt(kFieldActiveAnimationFrame);
    int frame;
    if (IsRandomOrder()) {
        const int first = RangeFirst();
        const int count = RangeLast() - first + 1;
        // With a single frame the loop below could never find a different one and would not end.
        if (count > 1) {
            // The same frame never comes twice in a row.
            do
                frame = GameRandom() % count + first - 1;
            while (frame == current);
        } else {
            frame = first - 1;
        }
        const int played = GetInt(kFieldActiveAnimationRandomCycleFrames);
        // The counter stops at its maximum instead of overflowing.
        SetInt(kFieldActiveAnimationRandomCycleFrames, played < INT32_MAX ? played + 1 : played, kQuiet);
    } else if (GetBool(kFieldActiveAnimationBackward)) {
        frame = current - 1;
    } else {
        frame = current + 1;
    }
    SetInt(kFieldActiveAnimationFrame, frame, kQuiet);
    EnterFrame();
}

bool TCAnimation::IsCycleEnd() const
{
    // A cycle with no valid frame ends at once; by the range rule alone a frame of -1
    // would never end it, and an action waiting for the animation would hang.
    if (HasModel())
        return m_FrameStopwatch.GetElapsed() >= m_ModelInstance->GetDurationMs();
    if (!HasValidFrame())
        return true;
    const int first = RangeFirst();
    const int last = RangeLast();
    // The counter is 0 at the opening frame and grows with each NextFrame. For a range of 1 to 4
    // the cycle ends at 4, as 1 + 4 equals 4 + 1, after four frames have been shown. The 64-bit
    // sums cannot overflow at the largest values.
    if (IsRandomOrder())
        return int64_t(first) + GetInt(kFieldActiveAnimationRandomCycleFrames) == int64_t(last) + 1;
    const int frame = GetInt(kFieldActiveAnimationFrame);
    // For a range of 2 to 4, forward play ends on reaching frame 4 and backward play on reaching
    // frame 0, each one step past the last frame shown.
    return frame >= last || frame < first - 1;
}

bool TCAnimation::HasValidFrame() const
{
    const int frame = GetInt(kFieldActiveAnimationFrame);
    // Must hold before m_Frames is indexed with the frame field, which can be -1 or one past the
    // end.
    return !HasModel() && frame >= 0 && static_cast<size_t>(frame) < m_Frames.size();
}

TPoint TCAnimation::GetFramePosition()
{
    if (!m_CurrentPicture)
        return TPoint(0, 0);
    m_CurrentPicture->EnsureTexture(false);
    // A model's picture is placed by where its origin lands in it.
    const TPoint reference =
        m_ModelInstance ? m_ModelInstance->GetProjectedPoint() : m_DataAnimation.GetPoint(kFieldAnimationCentre);
    const TPoint& position = m_CurrentPicture->GetPosition();
    int64_t x, y;
    if (m_CurrentPicture->IsMirrored()) {
        // Mirroring flips the picture about the reference point. With reference 50, position 20
        // and width 40 the plain picture runs from -30 to 10, the mirrored one from -10 to 30.
        x = int64_t(reference.x) - position.x - m_CurrentPicture->GetWidth();
        y = int64_t(position.y) - reference.y;
    } else {
        x = int64_t(position.x) - reference.x;
        y = int64_t(position.y) - reference.y;
    }
    const int percent = GetInt(kFieldActiveAnimationSizePercent);
    if (percent != 100) {
        // Only the distance from the reference point is scaled, so -30 at 50 percent becomes -15;
        // the animation's own position is added afterwards at full size.
        const float factor = static_cast<float>(percent) / 100.0f;
        x = std::llround(static_cast<float>(x) * factor);
        y = std::llround(static_cast<float>(y) * factor);
    }
    const TPoint& offset = GetPoint(kFieldActiveAnimationPosition);
    return TPoint(static_cast<int32_t>(x + offset.x), static_cast<int32_t>(y + offset.y));
}

void TCAnimation::SetFieldsPercent(const TPoint& offset, int sizePercent)
{
    SetPoint(kFieldActiveAnimationPosition, offset, kQuiet);
    // A size of -1 keeps the present one.
    if (sizePercent != -1)
        SetInt(kFieldActiveAnimationSizePercent, sizePercent, kQuiet);
}

void TCAnimation::MakeTexturesReady()
{
    for (const auto& frame : m_Frames)
        frame->EnsureTexture(false);
}

void TCAnimation::ReleaseTextures()
{
    // The picture objects stay, so m_CurrentPicture remains valid and GetFramePosition can ask for
    // its texture again.
    for (const auto& frame : m_Frames)
        frame->ReleaseTexture();
}

bool TCAnimation::IsRandomOrder() const
{
    // Replay order and random pause are read from the data animation at each call, unlike the
    // direction, which Start fixes in the active object.
    return m_DataAnimation.GetInt(kFieldAnimationReplayMode) == eReplayRandom;
}

bool TCAnimation::HasRandomPause() const
{
    return m_DataAnimation.GetBool(kFieldAnimationRandomPause);
}

bool TCAnimation::GetDataBool338() const
{
    return m_DataAnimation.GetBool(kFieldAnimationIsOutfitAnimation);
}
