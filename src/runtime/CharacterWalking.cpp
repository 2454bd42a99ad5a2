// Walking of the runtime character: walks to points, objects and other characters,
// following, and the action areas a walk enters and leaves.

#include <algorithm>
#include <cstdlib>

#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "graphics/PictureIO.h"
#include "runtime/ActionHost.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"

namespace {

constexpr int kQuiet = eChangeQuietlyIfDifferent;
constexpr int kExecutionOnEnterArea = 29;
constexpr int kExecutionOnLeaveArea = 30;
// A long frame moves a character at most this much time's distance.
constexpr float kMaxStepMilliseconds = 500.0f;
// While the followed character is out of reach, its position is taken as the new walk target at
// most once in this interval, not on each frame.
constexpr int kRetargetMilliseconds = 1000;
const TPoint kNoPoint(-1, -1);

// Starts the area's actions of one execution type that apply to the character.
void StartAreaActions(const TSceneActionArea& area, const TQuistralenObject& character, int executionType)
{
    TQuistralenObjectList areaActions;
    area.GetLinks(kFieldActionAreaAreaActions, 0, areaActions);
    for (const TQuistralenObject& areaAction : areaActions) {
        const TQuistralenObject who = areaAction.GetLink(kFieldAreaActionCharacter);
        // An area action whose character link is set to any, or is not set at all, applies to
        // everyone; otherwise only the linked character starts it.
        if (!(who.IsAny() || who.IsInvalid() || who == character))
            continue;
        const TQuistralenObject action = areaAction.GetLink(kFieldAreaActionAction);
        if (action.IsValid() && action.GetInt(kFieldActionExecutionType) == executionType)
            StartAction(action);
    }
}

// The areas of a scene that apply to the character and hold the point, in scene order.
std::vector<TSceneActionArea*> AreasHolding(const TQuistralenObject& scene, const TQuistralenObject& character,
    const TPoint& point)
{
    // The result holds plain pointers to areas that the scene's list owns, so neither it nor
    // m_OccupiedAreas, which is filled from it, may be used after that list is gone. A scene
    // without a list gives an empty result.
    std::vector<TSceneActionArea*> inside;
    if (const auto* areas = GetActionAreas(scene)) {
        for (const auto& area : *areas) {
            if (area->AppliesTo(character) && area->Contains(point))
                inside.push_back(area.get());
        }
    }
    return inside;
}

TCommandState* CommandState() { return GetSceneHost().GetCommandState(); }

} // namespace

TGCharacter* FindRuntimeCharacter(const TQuistralenObject& data)
{
    if (data.IsInvalid())
        return nullptr;
    for (TGCharacter* character : GetSceneHost().GetAllCharacters()) {
        if (character->GetDataObject() == data)
            return character;
    }
    return nullptr;
}

// The distance a character walks in a frame: pixels per second at scale 100, scaled,
// for at most half a second; never negative.
float WalkingDistance(int scale, float speed, float milliseconds)
{
    // At scale 50 and speed 350, a frame of 20 ms gives 0.5 * 350 / 1000 * 20 = 3.5 pixels. A
    // frame of 2000 ms counts as 500 and gives 87.5, so a stall does not make the character leap.
    const float t = std::min(milliseconds, kMaxStepMilliseconds);
    const float distance = float(int16_t(scale)) / 100.0f * speed / 1000.0f * t;
    return distance > 0.0f ? distance : 0.0f;
}

// Settles the target first, then handles a character that already stands there, then plans a
// straight line or a route, and only then touches direction, state, animation and sound. Each
// early return therefore leaves before a walk has begun. Without keepObject the walk has no
// destination object, and arriving only stops it.
void TGCharacter::WalkTo(const TPoint& requested, bool keepObject)
{
    if (!keepObject)
        ClearLink(kFieldCharacterWalkObject, false);
    TPoint target = requested;
    // Without a walk area only way points can be reached, so the target snaps to the nearest one
    // and the target field is corrected to match.
    if (!m_HasWalkArea) {
        const TQuistralenObject nearest = m_WalkPath.NearestWayPoint(target);
        // No walk area and no way points: there is nowhere to walk.
        if (nearest.IsInvalid())
            return;
        target = nearest.GetPoint(kFieldPointPosition);
        SetPoint(kFieldCharacterWalkTarget, target, kQuiet);
    }
    const TPoint position = GetPosition();
    if (target == position) {
        // Standing at the object already counts as arriving there.
        const TQuistralenObject object = GetLink(kFieldCharacterWalkObject);
        if (keepObject && object.IsValid())
            ArriveAtObject(object);
        else
            StopWalking(true);
        return;
    }
    const int previousIndex = m_DirectionIndex;
    // A blocked line needs a route over way points. If none is found, the target field goes back
    // to the current position and the character stops. If one is found, its final point may differ
    // from the requested one, so the field takes the final point.
    if (m_WalkPath.LineBlocked(position, target)) {
        const TQuistralenObject goal = m_WalkPath.NearestWayPoint(target);
        if (goal.IsInvalid() || !m_WalkPath.FindRoute(goal, position, target)) {
            SetPoint(kFieldCharacterWalkTarget, position, kQuiet);
            StopWalking(true);
            return;
        }
        SetPoint(kFieldCharacterWalkTarget, m_WalkPath.FinalPoint(), kQuiet);
    } else {
        m_WalkPath.SetDirectTarget(target);
    }
    const int direction = m_WalkPath.DirectionToFinalPoint(position);
    m_DirectionIndex = FindDirectionIndex(direction, eAnimStateNone);
    SetInt(kFieldCharacterDirection, direction, kQuiet);
    // The first step measures its time from here; otherwise it would also count the time since the
    // stopwatch was last restarted.
    m_WalkStopwatch.Restart();
    // A walk that is only redirected keeps its state and sound. Its animation is exchanged only
    // when the direction index changes, so repeated targets in the same direction do not start it
    // over.
    if (m_WalkState == eWalkStateWalking) {
        if (m_DirectionIndex == previousIndex)
            return;
        StopAnimation(false);
        PlayWalkAnimation();
        return;
    }
    m_WalkState = eWalkStateWalking;
    SetInt(kFieldCharacterWalkState, eWalkStateWalking, kQuiet);
    PlayWalkAnimation();
    StartWalkSound();
}

// Callers pass their own copy of the link, because StopWalking clears the walk object while the
// object is still needed for the command state. That state delivers the waiting command only for
// the current character on the current scene.
void TGCharacter::ArriveAtObject(const TQuistralenObject& object)
{
    TurnToObject(object);
    StopWalking(true);
    if (TCommandState* state = CommandState())
        state->OnCharacterArrived(this, object);
    ClearLink(kFieldCharacterWalkObject, true);
}

void TGCharacter::StepWalking()
{
    if (m_WalkState != eWalkStateWalking)
        return;
    const float distance = WalkingDistance(GetScale(), m_WalkSpeed, float(m_WalkStopwatch.GetElapsed()));
    // Restarted right after reading, so each stretch of time is walked once.
    m_WalkStopwatch.Restart();
    int direction = -1;
    // Step moves the exact position in place and leaves direction at -1 unless the character has
    // to turn.
    const bool arrived = m_WalkPath.Step(m_ExactX, m_ExactY, direction, distance);
    // The whole-number position is cut from the exact one, which keeps the fraction for the next
    // step. Two steps of 3.5 from 10 show 13 and then 17; adding to the cut value would give 16.
    SetPosition(TPoint(int(m_ExactX), int(m_ExactY)));
    SetPoint(kFieldCharacterPosition, GetPosition(), kQuiet);
    if (arrived) {
        // Remembered first: stopping clears the destination object.
        const TQuistralenObject object = GetLink(kFieldCharacterWalkObject);
        if (object.IsValid()) {
            ArriveAtObject(object);
        } else {
            // An approach to a character with an approach point is completed here, at the end of
            // the walk. One without such a point is completed in UpdateApproachAndFollow, as soon
            // as the two are near enough.
            TGCharacter* approached = FindRuntimeCharacter(GetLink(kFieldCharacterApproaching));
            if (approached && approached->GetPoint(kFieldCharacterApproachPoint) != kNoPoint &&
                approached->IsNear(*this, false)) {
                if (TCommandState* state = CommandState())
                    state->SendPendingCommand(approached);
            }
            StopWalking(true);
        }
    } else if (direction != -1) {
        SetInt(kFieldCharacterDirection, direction, kQuiet);
        StopAnimation(false);
        PlayWalkAnimation();
    }
    // Also runs on the step that arrives, so an area at the very end of the walk is still entered.
    UpdateActionAreas();
}

void TGCharacter::UpdateActionAreas()
{
    const TQuistralenObject scene = GetLink(kFieldCharacterScene);
    if (!GetActionAreas(scene))
        return;
    std::vector<TSceneActionArea*> inside = AreasHolding(scene, *this, GetPosition());
    std::vector<TSceneActionArea*> stay;
    std::vector<TSceneActionArea*> left;
    // Splits the areas by comparing the old list with the new one. With A and B occupied and B and
    // C holding the position, B stays, A is left, and C remains in inside as newly entered.
    for (TSceneActionArea* area : m_OccupiedAreas) {
        auto found = std::find(inside.begin(), inside.end(), area);
        if (found != inside.end()) {
            inside.erase(found);
            stay.push_back(area);
        } else {
            left.push_back(area);
        }
    }
    m_OccupiedAreas = stay;
    // Leave actions start before enter actions. Both loops run over local lists, so an action that
    // changes m_OccupiedAreas does not disturb them.
    for (TSceneActionArea* area : left)
        StartAreaActions(*area, *this, kExecutionOnLeaveArea);
    for (TSceneActionArea* area : inside) {
        StartAreaActions(*area, *this, kExecutionOnEnterArea);
        m_OccupiedAreas.push_back(area);
    }
}

void TGCharacter::UpdateApproachAndFollow()
{
    TGCharacter* approached = FindRuntimeCharacter(GetLink(kFieldCharacterApproaching));
    if (approached && approached->GetPoint(kFieldCharacterApproachPoint) == kNoPoint && approached->IsNear(*this, false)) {
        if (TCommandState* state = CommandState())
            state->SendPendingCommand(approached);
        // Clears the approaching link too, so the next frame does not send the same command again.
        StopWalking(true);
    }
    TGCharacter* followed = m_FollowedCharacter;
    if (!followed || followed->GetLink(kFieldCharacterScene) != GetLink(kFieldCharacterScene))
        return;
    if (IsNear(*followed, true)) {
        // Only a walking follower stops: standing still must not cut other animations.
        if (IsWalking())
            StopWalking(true);
        // This is reached on every call while the follower is within its distance, not just on the
        // first.
        const TQuistralenObject action = GetLink(kFieldCharacterReachedAction);
        if (action.IsValid())
            StartAction(action);
    } else {
        if (m_RetargetStopwatch.GetElapsed() < kRetargetMilliseconds)
            return;
        SetPoint(kFieldCharacterWalkTarget, followed->GetPosition(), eChangeAndNotify);
    }
    // Restarted while near as well, so a follower sets out again no sooner than one interval after
    // it was last near.
    m_RetargetStopwatch.Restart();
}

// The two sides are not equal: outside follow mode, the approach point and picture width of this
// character decide, and other is the one who comes to it.
bool TGCharacter::IsNear(const TGCharacter& other, bool followMode) const
{
    if (GetLink(kFieldCharacterScene) != other.GetLink(kFieldCharacterScene))
        return false;
    const TPoint a = GetPosition(), b = other.GetPosition();
    // Distance is the sum of both axis differences, in 64 bits so that it cannot overflow: (100,
    // 200) to (130, 160) is 30 + 40 = 70.
    const int64_t d = std::llabs(int64_t(a.x) - b.x) + std::llabs(int64_t(a.y) - b.y);
    // The follow distance is scaled by the average size of both characters. At scales 100 and 60,
    // a distance of 100 becomes 160 * 100 / 200 = 80.
    if (followMode)
        return d <= (int64_t(other.GetScale()) + GetScale()) * m_FollowDistance / 200;
    const TPoint approach = GetPoint(kFieldCharacterApproachPoint);
    // With an approach point, closeness does not count: the other character must stand exactly on
    // it.
    if (approach != kNoPoint)
        return other.GetPoint(kFieldCharacterPosition) == approach;
    // The reach is one and a half times the scaled width of the own picture, or else of the active
    // animation's picture: 80 pixels wide gives 120. Without either it stays 50.
    int64_t threshold = 50;
    if (TPictureIO* picture = GetPicture()) {
        threshold = int64_t(1.5 * picture->GetScaledWidth());
    } else if (TGAnimation* animation = GetCurrentAnimation();
               animation && animation->GetBool(kFieldActiveAnimationActive) && animation->GetCurrentPicture()) {
        threshold = int64_t(1.5 * animation->GetCurrentPicture()->GetScaledWidth());
    }
    return d <= threshold;
}

bool TGCharacter::IsAtPositionOf(const TManagedObject& other) const
{
    const auto* character = dynamic_cast<const TGCharacter*>(&other);
    return character ? IsNear(*character, false) : TManagedObject::IsAtPositionOf(other);
}

// Turns the arriving character towards this one, using the angle of the line from its position to
// this one.
void TGCharacter::OnCharacterArrived(TManagedObject& other)
{
    if (&other == this)
        return;
    const TPoint from = other.GetPosition(), to = GetPosition();
    other.SetInt(kFieldCharacterDirection, Angle(float(to.x - from.x), float(to.y - from.y)), eChangeAndNotify);
}

// Swaps the roles: the character passed in does the walking and this one is its goal. Anything
// that is not a TGCharacter is ignored.
void TGCharacter::WalkToAndDefer(TManagedObject& character, int eventType)
{
    if (auto* acting = dynamic_cast<TGCharacter*>(&character))
        acting->Approach(*this, eventType);
}

void TGCharacter::Approach(TGCharacter& other, int eventType)
{
    SetLink(kFieldCharacterApproaching, other.GetDataObject(), false);
    // Following ends, since it would keep replacing the walk target of the approach.
    m_FollowedCharacter = nullptr;
    // On different scenes only the link is set: no target is written and no command is stored.
    if (GetLink(kFieldCharacterScene) == other.GetLink(kFieldCharacterScene)) {
        const TPoint approach = other.GetPoint(kFieldCharacterApproachPoint);
        SetPoint(kFieldCharacterWalkTarget, approach != kNoPoint ? approach : other.GetPosition(), eChangeAndNotify);
        if (TCommandState* state = CommandState())
            state->StorePendingCommand(eventType);
    }
    m_RetargetStopwatch.Restart();
}

void TGCharacter::StopWalking(bool refresh)
{
    m_WalkState = eWalkStateStanding;
    SetInt(kFieldCharacterWalkState, eWalkStateStanding, kQuiet);
    // The target becomes the current position, so callers that move the character must set its
    // position before stopping.
    SetPoint(kFieldCharacterWalkTarget, GetPosition(), kQuiet);
    ClearLink(kFieldCharacterWalkObject, false);
    StopIfWalkAnimation();
    StopWalkSound();
    ClearLink(kFieldCharacterApproaching, false);
    if (refresh)
        RefreshAnimation();
}

// Jumps to the end of the planned path. Unlike ArriveAtObject, it does not deliver the waiting
// command, and it does not update the action areas.
void TGCharacter::FinishWalk()
{
    if (!IsWalking())
        return;
    const TPoint end = m_WalkPath.FinalPoint();
    SetPosition(end);
    // The exact position has to move along, because the next walk steps on from it.
    SetExactPosition(end.x, end.y);
    SetPoint(kFieldCharacterPosition, end, kQuiet);
    const TQuistralenObject object = GetLink(kFieldCharacterWalkObject);
    if (object.IsValid()) {
        TurnToObject(object);
        ClearLink(kFieldCharacterWalkObject, true);
    }
    StopWalking(true);
}

void TGCharacter::TurnToObject(const TQuistralenObject& object)
{
    const int direction = object.GetInt(kFieldObjectDirection);
    // A direction of -1 means that the object asks for none, and the character keeps its own.
    if (direction != -1)
        SetInt(kFieldCharacterDirection, direction, eChangeIfDifferent);
}

void TGCharacter::SetFollowedCharacter(TGCharacter* followed)
{
    m_FollowedCharacter = followed;
    if (followed && followed->GetLink(kFieldCharacterScene) == GetLink(kFieldCharacterScene)) {
        SetPoint(kFieldCharacterWalkTarget, followed->GetPosition(), eChangeAndNotify);
        m_RetargetStopwatch.Restart();
    }
}

void TGCharacter::PlaceOnScene(const TQuistralenObject& scene, const TPoint& point, int direction)
{
    SetLink(kFieldCharacterScene, scene, false);
    SetPosition(point);
    SetExactPosition(point.x, point.y);
    SetPoint(kFieldCharacterPosition, point, kQuiet);
    if (direction != -1) {
        m_DirectionIndex = FindDirectionIndex(direction, eAnimStateNone);
        SetInt(kFieldCharacterDirection, direction, kQuiet);
    }
    StopWalking(false);
    SetInt(kFieldCharacterWalkState, m_WalkState, kQuiet);
    StopAnimation(true);
    SetWaySystem(scene.GetLink(kFieldSceneActiveWaySystem), false);
    // Areas of the previous place are dropped without their leave actions. Each area at the new
    // point counts as entered, even if it was occupied before.
    m_OccupiedAreas.clear();
    for (TSceneActionArea* area : AreasHolding(scene, *this, point)) {
        m_OccupiedAreas.push_back(area);
        StartAreaActions(*area, *this, kExecutionOnEnterArea);
    }
}

void TGCharacter::SetWaySystem(const TQuistralenObject& waySystem, bool keepRowCount)
{
    m_HasWalkArea = m_WalkPath.LoadWaySystem(waySystem);
    if (keepRowCount)
        m_WalkPath.SetRows(m_WalkPath.GetRowCount());
    // The path in progress was planned on the previous way system, so the walk cannot go on.
    if (IsWalking())
        StopWalking(true);
}
