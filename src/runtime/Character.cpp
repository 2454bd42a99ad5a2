/*
 * Keeps a character's picture, animation, sound and inventory in step with its data fields. An
 * outfit gives three parallel pairs of lists (walking, talking, standing), and a direction is
 * turned into an index that picks the animation to start. The animation state field and
 * m_WalkState together decide which animation may start or follow another, so most methods stop
 * the old one before they play the next. THCharacter listens to the fields of its character and
 * outfit and turns each write into a call of these methods. AfterLoad rebuilds the runtime members
 * from the fields, and BeforeSave writes back those that live outside them.
 */
#include "runtime/Character.h"

#include <algorithm>

#include "data/CharacterViews.h"
#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "data/TextViews.h"
#include "graphics/PictureIO.h"
#include "mmedialib/ModelInstance.h"
#include "mmedialib/SoundInterface.h"
#include "platform/Random.h"
#include "runtime/ActionHost.h"
#include "runtime/Interface.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"

namespace {

// Write mode for bookkeeping by the class itself. An ordinary write would come back through
// THCharacter::OnFieldChanged and be taken for an order, such as to stop walking or start a fade.
constexpr int kQuiet = eChangeQuietlyIfDifferent;
// Button types whose kFieldButtonCommandGroup list SayComment searches, so that one comment key
// can answer for several commands.
constexpr int kButtonCommandGroup = 5;
constexpr int kButtonCommandInGroup = 6;
// Walk sounds play as their own kind, so the mixer can balance them by position.
constexpr int kWalkSoundKind = 3;
// A tint above plain RGB means: take the scene's light at the character's feet.
constexpr uint32_t kLightMapTint = 0xFFFFFF;

// In the list's order: outfit lists are kept by direction there.
std::vector<TQuistralenObject> LinksOf(const TQuistralenObject& owner, int fieldId)
{
    TQuistralenObjectList list;
    owner.GetLinksSorted(fieldId, list);
    std::vector<TQuistralenObject> out;
    for (const TQuistralenObject& entry : list)
        out.push_back(entry);
    return out;
}

// Length of the run of equal values that starts at the first entry equal to `at`.
int RunStart(const std::vector<int>& list, int index)
{
    // Walks back to the first of several equal neighbours: in {0, 90, 90, 90} index 3 gives 1. The
    // index must lie within the list.
    while (index > 0 && list[index - 1] == list[index])
        --index;
    return index;
}

// Counts forward only, so `start` has to be the run's first index to get the full length: {0, 90,
// 90, 90} from 1 gives 3.
int RunLength(const std::vector<int>& list, int start)
{
    int end = start;
    while (end < int(list.size()) && list[end] == list[start])
        ++end;
    return end - start;
}

// The first index of the run holding `index`, plus the variant when the run is longer.
int InRun(const std::vector<int>& list, int index, int variant)
{
    const int start = RunStart(list, index);
    // A variant beyond the run falls back to its first entry instead of wrapping. In {0, 90, 90}
    // with index 2, variant 1 gives index 2 and variant 2 gives index 1.
    return variant < RunLength(list, start) ? start + variant : start;
}

} // namespace

// Keeps an angle from 0 to 359 in that range: 90 becomes 270, 180 becomes 0 and 270 becomes 90.
int OppositeDirection(int angle) { return angle + 180 < 360 ? angle + 180 : angle - 180; }

// Finds the entry nearest to the angle around the circle, or -1 for an empty list. The list must
// be in ascending order, since the neighbours are taken from the first greater entry. With {0, 90,
// 180, 270}, angle 100 lies 10 from 90 and 80 from 180, so index 1 is returned. Several entries
// may share a direction; the variant chooses among them.
int FindDirectionIndexIn(const std::vector<int>& list, int angle, int variant)
{
    const int n = int(list.size());
    if (n == 0)
        return -1;
    const int r = std::max(variant, 0);
    // Strictly greater, so an exact match becomes the lower neighbour at distance 0 and wins.
    const auto above = std::find_if(list.begin(), list.end(), [angle](int d) { return d > angle; });
    if (above != list.end()) {
        const int i = int(above - list.begin());
        if (i > 0) {
            // The 64-bit differences can't overflow, whatever angle is passed. On a tie the lower
            // neighbour wins: 45 between 0 and 90 picks 0.
            const int64_t prev = int64_t(angle) - list[i - 1], next = int64_t(list[i]) - angle;
            return next < prev ? InRun(list, i, r) : InRun(list, i - 1, r);
        }
        // The angle lies below every entry, so its lower neighbour is the last one, reached across
        // 0. With {90, 180, 270} and angle 10, the way to 270 is 10 - 270 + 360 = 100 and the way
        // to 90 is 80, so 90 is taken.
        const int64_t prev = int64_t(angle) - list[n - 1] + 360, next = int64_t(list[0]) - angle;
        return next < prev ? InRun(list, 0, r) : InRun(list, n - 1, r);
    }
    // No entry is greater, so the upper neighbour is the first one, a full turn on. With {0, 90,
    // 180, 270} and angle 350, 270 is 80 away and 0 is 0 - 350 + 360 = 10 away. An exact hit on
    // the highest direction also ends up here.
    const int64_t prev = int64_t(angle) - list[n - 1], next = int64_t(list[0]) - angle + 360;
    // A tie goes to the lower neighbour here too, so 315 between 270 and 0 picks 270.
    if (prev <= next) {
        // Above every entry the variant counts back from the end of the last run.
        const int start = RunStart(list, n - 1);
        // With {0, 270, 270} and angle 300, variant 0 gives index 2 and variant 1 gives index 1.
        // Variant 2 exceeds the run of two and gives index 2 again.
        return r < n - start ? n - 1 - r : n - 1;
    }
    return InRun(list, 0, r);
}

void MoveItem(const TQuistralenObject& from, const TQuistralenObject& to, const TQuistralenObject& item)
{
    // Handing an item to its own holder leaves the list as it is, rather than taking the item out
    // and adding it again.
    if (from == to || item.IsInvalid())
        return;
    TTCharacter(from).RemoveItem(item);
    TTCharacter(to).AddItem(item, true);
}

void MoveAllItems(const TQuistralenObject& from, const TQuistralenObject& to)
{
    // Giving to oneself would empty the list.
    if (from == to || from.IsInvalid() || to.IsInvalid())
        return;
    // The items are read out before the giver's list is replaced by an empty one. That is a single
    // write at the end, not one removal per item.
    TQuistralenObjectList items;
    from.GetLinks(kFieldCharacterItems, 0, items);
    TTCharacter(to).AddItems(items);
    // The parameter is const, so the write goes through a copy of the handle, which stands for the
    // same object.
    TQuistralenObject(from).SetLinkList(kFieldCharacterItems, TQuistralenObjectList(), true);
}

// --- what the scene sees ---

TMCharacter::TMCharacter(const TQuistralenObject& character) : TManagedObject(character) {}

std::string TMCharacter::GetDisplayName() const { return TTText(GetLink(kFieldCharacterNameText)).GetText(); }

void TMCharacter::AddAnimation(TGAnimation* animation)
{
    if (!animation)
        return;
    // Adding the animation that is already current leaves it showing; a different one is hidden
    // before its pointer is replaced.
    if (GetCurrentAnimation() != animation)
        HideCurrentAnimation();
    SetCurrentAnimation(animation);
}

int TMCharacter::GetDirection() const { return GetInt(kFieldCharacterDirection); }

void TMCharacter::GetActions(TQuistralenObjectList& actions) const { GetLinks(kFieldCharacterActions, 0, actions); }

// An animation counts only while its active field is set; otherwise the character's still picture
// is the one shown.
TPictureIO* TMCharacter::ShownPicture() const
{
    TGAnimation* animation = GetCurrentAnimation();
    if (animation && animation->GetBool(kFieldActiveAnimationActive))
        return animation->GetCurrentPicture();
    return GetPicture();
}

bool TMCharacter::HitTestFiltered(const TPoint& point, const THitFilter& filter)
{
    // The validity check comes first, so a filter without an excluded character excludes nobody.
    if (!filter.characters || (filter.excludedCharacter.IsValid() && filter.excludedCharacter == *this))
        return false;
    return HitTest(point);
}

// Tests from cheap to costly: shown at all, inside the drawn rectangle, then on a pixel of the
// picture that isn't transparent.
bool TMCharacter::HitTest(const TPoint& point)
{
    if (!IsShown())
        return false;
    // The rectangle the picture was drawn at and the hit point are both in the scene's
    // coordinates.
    const TRect rect = GetScreenRect();
    if (!InsideBox(rect, point))
        return false;
    TPictureIO* picture = ShownPicture();
    // Without a picture file there are no pixels to look up, so being inside the rectangle is
    // enough for a hit.
    if (!picture || picture->GetPath().GetFullPath().empty())
        return true;
    const int scale = picture->GetScale();
    // Also keeps the division below from dividing by zero.
    if (scale <= 0)
        return false;
    // Undoes the drawing scale to get a pixel of the unscaled picture. At scale 50, a point 30 to
    // the right of the rectangle's edge is picture column 30 * 100 / 50 = 60.
    const TPoint inside(int(int64_t(point.x - rect.x) * 100 / scale), int(int64_t(point.y - rect.y) * 100 / scale));
    return !picture->IsTransparentAt(inside);
}

// --- the runtime character ---

TGCharacter::TGCharacter(const TQuistralenObject& character, const TQuistralenObject& scene) : TMCharacter(character)
{
    // The character begins standing and without an animation, whatever the fields held.
    // THCharacter adds its listener after this constructor has run, so it doesn't react to these
    // writes. Outfit, comments and walk sound are not set up here; ReloadOutfit or AfterLoad does
    // that.
    SetInt(kFieldCharacterWalkState, eWalkStateStanding, kQuiet);
    SetLink(kFieldCharacterScene, scene, false);
    SetInt(kFieldCharacterAnimState, eAnimStateNone, kQuiet);
    SetPosition(GetPoint(kFieldCharacterPosition));
    SetExactPosition(GetPosition().x, GetPosition().y);
    m_FollowDistance = GetInt(kFieldCharacterFollowDistance);
}

TGCharacter::~TGCharacter()
{
    // The walk sound is a loop and would play on after the character is gone.
    StopWalkSound();
    HideCurrentAnimation();
}

bool TGCharacter::IsInShownScene() const
{
    // With no scene shown the answer is false, even for a character whose own scene link is empty.
    const TQuistralenObject shown = GetActionHost().GetCurrentScene();
    return shown.IsValid() && GetLink(kFieldCharacterScene) == shown;
}

// The position in fractions of a pixel, held beside the whole-pixel position. Code that places the
// character outright sets both, or the two would disagree.
void TGCharacter::SetExactPosition(double x, double y)
{
    m_ExactX = x;
    m_ExactY = y;
}

// Percent size from the scale of the pixel row at the character's feet, times its own size factor:
// row 80 and factor 50 give 40. A character not marked as scaled stays at 100, and its size factor
// is ignored too.
int TGCharacter::GetScale() const
{
    if (!GetBool(kFieldCharacterScaled))
        return 100;
    const int64_t row = m_WalkPath.GetRowScale(GetPosition());
    const int factor = GetInt(kFieldCharacterSizePercent);
    const int64_t scale = factor == 100 ? row : row * factor / 100;
    return int(std::clamp<int64_t>(scale, 0, 32767));
}

void TGCharacter::ReloadOutfit()
{
    // SetOutfit returns at once when the outfit is unchanged, while the comments, the walk sound
    // and both timers are still renewed.
    SetOutfit(GetLink(kFieldCharacterCurrentOutfit));
    BuildComments(GetLink(kFieldCharacterCommentSet));
    m_WalkSound = GetPath(kFieldCharacterWalkSound);
    m_WalkSoundValid = !m_WalkSound.GetFullPath().empty();
    ResetIdleTimer();
    m_WalkStopwatch.Restart();
}

// --- outfits ---

void TGCharacter::ClearOutfit()
{
    // No refresh here: that could start a standing animation from the lists about to be emptied.
    StopAnimation(false);
    m_WalkAnimations.clear();
    m_TalkAnimations.clear();
    m_StandingAnimations.clear();
    m_WalkDirections.clear();
    m_TalkDirections.clear();
    m_StandingDirections.clear();
    SetPicture(nullptr);
}

void TGCharacter::SetOutfit(const TQuistralenObject& outfit)
{
    if (outfit == m_CurrentOutfit)
        return;
    // The old animation ends while the lists still hold it, and before its outfit is unloaded. The
    // unload needs the old lists as well, so they are cleared only after it.
    StopAnimation(false);
    if (m_UnloadOutfitAnimations)
        UnloadOutfitAnimations();
    m_CurrentOutfit = outfit;
    ClearOutfit();
    struct TList {
        int field;
        std::vector<int>& directions;
        std::vector<TQuistralenObject>& animations;
    };
    for (const TList& list : {TList{kFieldOutfitTalkAnimations, m_TalkDirections, m_TalkAnimations},
             TList{kFieldOutfitStandAnimations, m_StandingDirections, m_StandingAnimations},
             TList{kFieldOutfitWalkAnimations, m_WalkDirections, m_WalkAnimations}}) {
        for (TQuistralenObject& animation : LinksOf(outfit, list.field)) {
            // Directions and animations are pushed in pairs, so an index found in one list is
            // valid in the other. The Play methods depend on this.
            list.directions.push_back(animation.GetInt(kFieldAnimationDirection));
            // Marked for the paint-list merge; walking and talking loop forever.
            animation.SetBool(kFieldAnimationIsOutfitAnimation, true, eChangeIfDifferent);
            // Standing animations get this loop count too, as the loop covers all three lists.
            animation.SetInt(kFieldAnimationLoops, 0, eChangeIfDifferent);
            list.animations.push_back(animation);
        }
    }
    // Outside the shown scene nothing is preloaded or started; EnterShownScene can do both later.
    const bool shown = IsInShownScene();
    if (shown)
        PreloadOutfitAnimations();
    // Without a valid outfit the former walking speed stays.
    if (outfit.IsValid())
        m_WalkSpeed = float(outfit.GetInt(kFieldOutfitWalkSpeed));
    // The stop above left the animation state at none, so this index is looked up in the walk
    // directions.
    m_DirectionIndex = FindDirectionIndex(GetInt(kFieldCharacterDirection), eAnimStateNone);
    if (shown)
        RefreshAnimation();
}

void TGCharacter::PreloadOutfitAnimations()
{
    for (const auto* list : {&m_WalkAnimations, &m_TalkAnimations, &m_StandingAnimations}) {
        for (const TQuistralenObject& animation : *list)
            PreloadAnimation(animation);
    }
}

void TGCharacter::UnloadOutfitAnimations()
{
    // Ending animations must not start standing ones while they unload.
    const int walkState = m_WalkState;
    // An animation that ends reaches StopAnimation(true) through RemoveAnimation, and that starts
    // a standing one only while m_WalkState is standing. Only the member is changed for the time
    // of the unload; the field keeps its value.
    m_WalkState = eWalkStateUnloading;
    for (const auto* list : {&m_WalkAnimations, &m_TalkAnimations, &m_StandingAnimations}) {
        for (const TQuistralenObject& animation : *list)
            UnloadAnimation(animation);
    }
    m_WalkState = walkState;
}

// Passing eAnimStateNone means the current state from the field. Only talking and standing have
// lists of their own here; random, explicit and no animation use the walk directions.
int TGCharacter::FindDirectionIndex(int angle, int state) const
{
    if (state == eAnimStateNone)
        state = GetInt(kFieldCharacterAnimState);
    const std::vector<int>& list = state == eAnimStateTalking ? m_TalkDirections
        : state == eAnimStateStanding                          ? m_StandingDirections
                                                               : m_WalkDirections;
    return FindDirectionIndexIn(list, angle, GetInt(kFieldCharacterAnimVariant));
}

// Gives -1 when the index lies outside the walk list, for instance with an outfit that has no walk
// animations. PlayRandomAnimation then accepts only animations whose own direction is -1.
int TGCharacter::GetCurrentWalkDirection() const
{
    if (m_DirectionIndex < 0 || m_DirectionIndex >= int(m_WalkDirections.size()))
        return -1;
    return m_WalkDirections[m_DirectionIndex];
}

// --- animation states ---

TGAnimation* TGCharacter::PlayAnimation(const TQuistralenObject& animation, int state, bool argument)
{
    // Only an explicit animation may start while the character is outside the shown scene.
    if (!IsInShownScene() && state != eAnimStateExplicit)
        return nullptr;
    if (GetInt(kFieldCharacterAnimState) != eAnimStateNone)
        StopAnimation(false);
    // Needed besides the stop above: an animation set through AddAnimation can be current while
    // the state is still none.
    HideCurrentAnimation();
    // The position is written before the start, so the animation begins at the character's place.
    TQuistralenObject(animation).SetPoint(kFieldAnimationPosition, GetPosition(), eChangeIfDifferent);
    TGAnimation* running = StartAnimation(animation, this, argument, GetScale());
    // UpdatePlacement works on the current animation, so that has to be set first.
    SetCurrentAnimation(running);
    UpdatePlacement();
    if (m_WalkState != eWalkStateStanding && m_WalkState != eWalkStateWalking)
        StopWalking(false);
    // The state is recorded only when an animation really runs. Otherwise the next Play call would
    // find its own state there and return without starting anything.
    if (running)
        SetInt(kFieldCharacterAnimState, state, kQuiet);
    return running;
}

namespace {
const TQuistralenObject* AnimationAt(const std::vector<TQuistralenObject>& list, int index)
{
    // Turns the -1 of an empty direction list into null, so an outfit lacking that kind of
    // animation plays nothing. The pointer leads into the list and holds only while the list is
    // unchanged.
    return index >= 0 && index < int(list.size()) ? &list[index] : nullptr;
}
} // namespace

// Calling this again during a walk leaves the running animation alone instead of restarting it at
// its first frame. PlayTalkAnimation and PlayStandingAnimation do the same for their states.
void TGCharacter::PlayWalkAnimation()
{
    if (GetInt(kFieldCharacterAnimState) == eAnimStateWalking)
        return;
    const int index = FindDirectionIndex(GetInt(kFieldCharacterDirection), eAnimStateWalking);
    if (const TQuistralenObject* animation = AnimationAt(m_WalkAnimations, index))
        PlayAnimation(*animation, eAnimStateWalking, false);
}

void TGCharacter::PlayTalkAnimation()
{
    if (GetInt(kFieldCharacterAnimState) == eAnimStateTalking)
        return;
    const int index = FindDirectionIndex(GetInt(kFieldCharacterDirection), eAnimStateTalking);
    if (const TQuistralenObject* animation = AnimationAt(m_TalkAnimations, index))
        PlayAnimation(*animation, eAnimStateTalking, false);
}

void TGCharacter::PlayStandingAnimation()
{
    // Standing is what remains when nothing else goes on, so it also requires that the character
    // isn't walking or unloading.
    if (GetInt(kFieldCharacterAnimState) == eAnimStateStanding || m_WalkState != eWalkStateStanding ||
        !IsInShownScene())
        return;
    const int index = FindDirectionIndex(GetInt(kFieldCharacterDirection), eAnimStateStanding);
    if (const TQuistralenObject* animation = AnimationAt(m_StandingAnimations, index))
        PlayAnimation(*animation, eAnimStateStanding, false);
}

// With `refresh`, a standing animation follows the one that ended.
void TGCharacter::StopAnimation(bool refresh)
{
    // Read before the field is reset, as the last check needs it: a standing animation that has
    // ended is not started again.
    const int previous = GetInt(kFieldCharacterAnimState);
    HideCurrentAnimation();
    SetInt(kFieldCharacterAnimState, eAnimStateNone, kQuiet);
    // The idle wait counts from the end of the last animation.
    m_IdleStopwatch.Restart();
    if (refresh && previous != eAnimStateStanding && m_WalkState == eWalkStateStanding)
        PlayStandingAnimation();
}

// After talking the character goes back to its standing animation. The two methods for standing
// and walking animations leave it without one.
void TGCharacter::StopIfTalkAnimation()
{
    if (GetInt(kFieldCharacterAnimState) == eAnimStateTalking)
        StopAnimation(true);
}

void TGCharacter::StopIfStandingAnimation()
{
    if (GetInt(kFieldCharacterAnimState) == eAnimStateStanding)
        StopAnimation(false);
}

void TGCharacter::StopIfWalkAnimation()
{
    if (GetInt(kFieldCharacterAnimState) == eAnimStateWalking)
        StopAnimation(false);
}

bool TGCharacter::IsPlayingExplicitAnimation() const
{
    return GetInt(kFieldCharacterAnimState) == eAnimStateExplicit;
}

// Chooses by walk state and speech. It can be called at any time, as the Play methods ignore a
// call for the state already playing; other walk states start nothing.
void TGCharacter::RefreshAnimation()
{
    if (m_WalkState == eWalkStateStanding) {
        if (GetSceneHost().IsCharacterSpeaking(*this))
            PlayTalkAnimation();
        else
            PlayStandingAnimation();
    } else if (m_WalkState == eWalkStateWalking) {
        PlayWalkAnimation();
    }
}

// The angle must already be in the direction field: the Play methods called below read it from
// there and not from the parameter.
void TGCharacter::SetDirection(int angle)
{
    const int index = FindDirectionIndex(angle, eAnimStateNone);
    // A turn that stays with the same nearest entry changes nothing. With directions {0, 90, 180,
    // 270}, going from 90 to 100 keeps index 1 and the animation runs on.
    if (index == m_DirectionIndex)
        return;
    m_DirectionIndex = index;
    switch (GetInt(kFieldCharacterAnimState)) {
    case eAnimStateRandom:
        StopAnimation(true);
        break;
    case eAnimStateWalking:
        StopWalking(true);
        break;
    case eAnimStateTalking:
        // The stop resets the state to none; without it PlayTalkAnimation would return because the
        // state is already talking. The standing case works the same way.
        StopAnimation(false);
        PlayTalkAnimation();
        break;
    case eAnimStateStanding:
        StopAnimation(false);
        PlayStandingAnimation();
        break;
    default:
        break;
    }
}

void TGCharacter::RemoveAnimation(TGAnimation* animation)
{
    if (!GetSceneHost().IsResetting() && animation && animation == GetCurrentAnimation()) {
        // Cleared first, so that StopAnimation finds no current animation to hide while this one
        // is already being removed.
        SetCurrentAnimation(nullptr);
        StopAnimation(true);
        return;
    }
    TManagedObject::RemoveAnimation(animation);
}

// --- idle ---

void TGCharacter::ResetIdleTimer()
{
    // Gives 10000 to 29999 milliseconds for a random number that isn't negative: 45000 leaves 5000
    // and so a wait of 15000. Drawing it anew each time keeps characters from moving in step.
    m_IdleDelay = GameRandom() % 20000 + 10000;
    m_IdleStopwatch.Restart();
}

void TGCharacter::UpdateIdle()
{
    const int state = GetInt(kFieldCharacterAnimState);
    // A random animation already runs, and the timer is left alone; StopAnimation restarts it at
    // the end.
    if (state == eAnimStateRandom)
        return;
    // Walking, an open text or dialog, or another animation starts the wait over, so the full
    // delay must pass undisturbed.
    if (m_WalkState == eWalkStateWalking || !GetSceneHost().IsTextAndDialogFree() ||
        (state != eAnimStateNone && state != eAnimStateStanding)) {
        m_IdleStopwatch.Restart();
        return;
    }
    if (m_IdleStopwatch.GetElapsed() > m_IdleDelay) {
        PlayRandomAnimation();
        // A new delay is drawn even if no random animation suited, so the next attempt comes after
        // another full wait.
        ResetIdleTimer();
    }
}

void TGCharacter::PlayRandomAnimation()
{
    const int direction = GetCurrentWalkDirection();
    TQuistralenObjectList all;
    m_CurrentOutfit.GetLinksSorted(kFieldOutfitRandomAnimations, all);
    std::vector<TQuistralenObject> candidates;
    for (const TQuistralenObject& animation : all) {
        const int d = animation.GetInt(kFieldAnimationDirection);
        // Direction -1 fits any direction. Other entries must equal the outfit's walk direction
        // exactly, not the angle in the field: for angle 100 with a walk entry at 90, only 90
        // matches.
        if (d == -1 || d == direction)
            candidates.push_back(animation);
    }
    if (candidates.empty())
        return;
    PlayAnimation(candidates[GameRandom() % int(candidates.size())], eAnimStateRandom, false);
}

// --- comments ---

void TGCharacter::BuildComments(const TQuistralenObject& commentSet)
{
    m_Comments.clear();
    // The first group has no key and collects the entries without one. SayComment relies on it
    // being at the front as its fallback.
    m_Comments.push_back({});
    for (const TQuistralenObject& entry : LinksOf(commentSet, kFieldCommentSetEntries)) {
        const TQuistralenObject key = entry.GetLink(kFieldCommentSetEntryKey);
        const TQuistralenObject text = entry.GetLink(kFieldCommentSetEntryText);
        auto group = std::find_if(m_Comments.begin(), m_Comments.end(), [&](const TCommentGroup& g) {
            // Two invalid keys count as the same key, which sends entries without a key into the
            // first group.
            return g.key == key || (g.key.IsInvalid() && key.IsInvalid());
        });
        if (group != m_Comments.end())
            group->texts.push_back(text);
        else
            m_Comments.push_back({key, {text}});
    }
}

void TGCharacter::SayComment(const TQuistralenObject& command)
{
    if (m_Comments.empty())
        return;
    // The general comments are used unless a group below matches; the first match in list order
    // wins.
    const TCommentGroup* chosen = &m_Comments.front();
    for (const TCommentGroup& group : m_Comments) {
        if (group.key.IsInvalid())
            continue;
        const int kind = group.key.GetInt(kFieldButtonType);
        if (group.key == command ||
            ((kind == kButtonCommandGroup || kind == kButtonCommandInGroup) &&
                LinkListHolds(group.key, kFieldButtonCommandGroup, command))) {
            chosen = &group;
            break;
        }
    }
    // This can only be the general group, as the others are created with their first text. The
    // character then says nothing, and the modulo below doesn't divide by zero.
    if (chosen->texts.empty())
        return;
    const TQuistralenObject& text = chosen->texts[GameRandom() % int(chosen->texts.size())];
    GetSceneHost().ShowActiveText(*this, text, GetActionHost().GetGameObject().GetInt(kFieldGameCharacterTextParameter));
}

// --- inventories and items ---

void TGCharacter::RefreshInventoryItems()
{
    // The panels show the items of the character being played, so changes to another character's
    // items don't touch them.
    if (GetActionHost().GetCurrentCharacter() != *this)
        return;
    TQuistralenObjectList items;
    GetLinks(kFieldCharacterItems, 0, items);
    for (TGInterface* interface : m_InventoryInterfaces)
        interface->SetItems(items);
}

void TGCharacter::RebuildInventoryInterfaces()
{
    // Keeps the order of the character's own list. The pointers belong to the scene host's
    // interfaces, and a listed interface that has no runtime counterpart is left out.
    m_InventoryInterfaces.clear();
    TQuistralenObjectList listed;
    GetLinksSorted(kFieldCharacterInventoryInterfaces, listed);
    const std::vector<TGInterface*> all = GetSceneHost().GetAllInterfaces();
    for (const TQuistralenObject& data : listed) {
        for (TGInterface* interface : all) {
            if (interface->GetDataObject() == data) {
                m_InventoryInterfaces.push_back(interface);
                break;
            }
        }
    }
}

void THCharacter::ReselectCommandOfInterfaces()
{
    // Another character's panels must not hand their command to the one played.
    if (GetActionHost().GetCurrentCharacter() != *this)
        return;
    TQuistralenObjectList listed;
    GetLinksSorted(kFieldCharacterInventoryInterfaces, listed);
    const TQuistralenObject command = GetLink(kFieldCharacterCurrentCommand);
    for (const TQuistralenObject& interface : listed) {
        // The current command already belongs to one of these panels, so the selection stays.
        if (command.IsValid() && command.GetParent() == interface)
            return;
    }
    // The first panel with a selected command hands it to the character and the game.
    for (TQuistralenObject interface : listed) {
        const TQuistralenObject selected = interface.GetLink(kFieldInterfaceCurrentCommand);
        if (selected.IsInvalid())
            continue;
        // The link is cleared and then set to the same command, which makes the second write a
        // real change that listeners hear.
        interface.ClearLink(kFieldInterfaceCurrentCommand, true);
        interface.SetLink(kFieldInterfaceCurrentCommand, selected, true);
        return;
    }
}

// Takes the used item from another character. False means the event isn't handled: nobody acts,
// the character acts on itself, or it has no inventory panel.
bool TGCharacter::ReceiveItem(const TObjectEvent& event)
{
    if (!event.actingCharacter || *event.actingCharacter == *this ||
        GetListSize(kFieldCharacterInventoryInterfaces) == 0)
        return false;
    MoveItem(*event.actingCharacter, *this, event.usedObject);
    return true;
}

// --- walk sound ---

void TGCharacter::SetWalkSound(const TFileName& path)
{
    // The old sound is stopped while m_WalkSound still names it; after the assignment it could no
    // longer be addressed.
    StopWalkSound();
    m_WalkSound = path;
    m_WalkSoundValid = !path.GetFullPath().empty();
    StartWalkSound();
}

void TGCharacter::StartWalkSound()
{
    if (!IsWalking() || !m_WalkSoundValid || !IsInShownScene())
        return;
    // Stopping every sound (the first scene shown, a video) ends the loop without telling
    // the character, so a walk begun before goes on silent unless it starts again here.
    if (m_WalkSoundPlaying) {
        TSoundInterface* sound = GetActionHost().GetSoundInterface();
        if (!sound || sound->IsPlaying(m_WalkSound.GetFullPath()))
            return;
    }
    const int width = GetSceneHost().GetGameSize().width;
    const TGScene* scene = GetShownSceneView();
    const int scroll = scene ? scene->GetScrollPos().x : 0;
    // Scene position turned into screen position and held within the screen, so a walker beyond
    // the edge sounds from that edge.
    const int x = int(std::clamp<int64_t>(int64_t(GetPosition().x) - scroll, 0, std::max(width, 0)));
    // A character drawn smaller is heard more quietly; above full size the volume stays at 100.
    const int volume = std::clamp(GetScale(), 0, 100);
    // Runs from -100 at the left edge to 100 at the right. With width 800 and x 200 it is 0.25 *
    // 200 - 100 = -50.
    const int balance = width > 0 ? int(float(x) / float(width) * 200.0f - 100.0f) : 0;
    GetActionHost().PlaySound(m_WalkSound, volume, balance, true, kWalkSoundKind, true);
    m_WalkSoundPlaying = true;
}

void TGCharacter::StopWalkSound()
{
    if (!m_WalkSoundPlaying)
        return;
    GetActionHost().StopPlayingSound(m_WalkSound);
    m_WalkSoundPlaying = false;
}

// --- painting ---

void TGCharacter::UpdateAnimationPlacement()
{
    TGAnimation* animation = GetCurrentAnimation();
    // A model is given its position and size even while its animation isn't active.
    if (animation && (animation->GetBool(kFieldActiveAnimationActive) || animation->HasModel()))
        animation->SetFieldsPercent(GetPosition(), GetScale());
}

void TGCharacter::UpdatePlacement()
{
    if (!IsInShownScene())
        return;
    if (TGScene* scene = GetShownSceneView())
        scene->MakeCurrent();
    UpdateAnimationPlacement();
    if (!GetCurrentAnimation() && GetPicture()) {
        TRect source, destination;
        GetPicture()->ComputeDrawRects(source, destination);
    }
}

void TGCharacter::Paint()
{
    UpdateAnimationPlacement();
    // The unsigned comparison sends negative values to the light map as well: -1 becomes
    // 0xFFFFFFFF, which is above 0xFFFFFF. With no shown scene to ask for light, the tint is -1.
    const int tint = GetInt(kFieldCharacterTint);
    if (uint32_t(tint) <= kLightMapTint)
        SetTintColour(tint);
    else if (const TGScene* scene = GetShownSceneView())
        SetTintColour(scene->GetLightAt(GetPosition()));
    else
        SetTintColour(-1);
    TManagedObject::Paint();
}

TRect TGCharacter::GetScreenRect() const
{
    // A current animation decides alone: as long as it has no picture the rectangle is empty, and
    // the still picture doesn't step in.
    if (TGAnimation* animation = GetCurrentAnimation()) {
        TPictureIO* picture = animation->GetCurrentPicture();
        if (!picture)
            return TRect();
        // A model fills only part of its picture.
        if (TModelInstance* model = animation->GetModelInstance())
            return model->GetScreenRect(picture->GetScreenRect());
        return picture->GetScreenRect();
    }
    if (GetPicture())
        return GetPicture()->GetScreenRect();
    return TRect();
}

void TGCharacter::OnAlphaChanged()
{
    // Alpha 0.5 is stored as 50. The write must be quiet, because an ordinary write to this field
    // makes THCharacter start a fade to that value.
    SetInt(kFieldCharacterVisibility, int(GetAlpha() * 100.0f), kQuiet);
}

// --- savegames ---

void TGCharacter::BeforeSave()
{
    // The runtime pointer is saved as a link, which AfterLoad looks up again. These writes pass
    // unnoticed by the listener; a noticed write of the position would stop the walk.
    if (m_FollowedCharacter)
        SetLink(kFieldCharacterFollowing, m_FollowedCharacter->GetDataObject(), false);
    else
        ClearLink(kFieldCharacterFollowing, false);
    SetInt(kFieldCharacterFollowDistance, m_FollowDistance, kQuiet);
    SetPoint(kFieldCharacterPosition, GetPosition(), kQuiet);
}

void TGCharacter::AfterLoad()
{
    SetSceneCounter(0);
    const TQuistralenObject outfit = GetLink(kFieldCharacterCurrentOutfit);
    // SetOutfit would return at once for the same outfit, so the direction index and the running
    // animations are restored here directly.
    if (outfit == m_CurrentOutfit) {
        m_DirectionIndex = FindDirectionIndex(GetInt(kFieldCharacterDirection), eAnimStateNone);
        AttachRunningAnimations(*this);
    } else {
        SetOutfit(outfit);
    }
    BuildComments(GetLink(kFieldCharacterCommentSet));
    SetShownFlag(GetBool(kFieldCharacterShown));
    SetPosition(GetPoint(kFieldCharacterPosition));
    SetExactPosition(GetPosition().x, GetPosition().y);
    const TQuistralenObject scene = GetLink(kFieldCharacterScene);
    m_HasWalkArea = m_WalkPath.LoadWaySystem(scene.GetLink(kFieldSceneActiveWaySystem));
    // One row per pixel row of the scene, also of a scene not shown now: the
    // background's size comes from its file's header (or the picture cache), as a copy
    // of the sprite carries none.
    TPictureIO background(scene.GetSprite(kFieldSceneBackground), false);
    background.ReadSize();
    m_WalkPath.SetRows(background.GetScaledHeight());
    // Searched by data object, since pointers from before the load mean nothing now. It stays null
    // if the followed character isn't among the host's characters.
    m_FollowedCharacter = nullptr;
    const TQuistralenObject followed = GetLink(kFieldCharacterFollowing);
    for (TGCharacter* character : GetSceneHost().GetAllCharacters()) {
        if (followed.IsValid() && character->GetDataObject() == followed)
            m_FollowedCharacter = character;
    }
    m_FollowDistance = GetInt(kFieldCharacterFollowDistance);
    // Must be read before the check below, which resumes a saved walk by walking anew from the
    // loaded position to the saved target.
    m_WalkState = GetInt(kFieldCharacterWalkState);
    m_WalkSound = GetPath(kFieldCharacterWalkSound);
    m_WalkSoundValid = !m_WalkSound.GetFullPath().empty();
    m_WalkSoundPlaying = false;
    if (m_WalkState == eWalkStateWalking)
        WalkTo(GetPoint(kFieldCharacterWalkTarget), false);
    // The saved visibility is set first, so the resumed fade starts from it: 40 becomes alpha 0.4
    // and moves on towards the target.
    SetAlpha(float(GetInt(kFieldCharacterVisibility)) / 100.0f);
    StartFade(GetInt(kFieldCharacterVisibilityTarget), GetInt(kFieldCharacterVisibilityFadeTime));
    // The interfaces were emptied before the load: they take the saved items, from the
    // interfaces the savegame names.
    RebuildInventoryInterfaces();
    RefreshInventoryItems();
    ResetIdleTimer();
}

// Moves the start of the walk timing by the length of the pause, so the pause isn't counted as
// time walked.
void TGCharacter::ShiftTimersByPause(int milliseconds)
{
    m_WalkStopwatch.ShiftStart(milliseconds);
    // A negative time means the stopwatch was started after the shifted period began; it then
    // counts from zero.
    if (m_WalkStopwatch.GetElapsed() < 0)
        m_WalkStopwatch.Restart();
    ShiftFadeByPause(milliseconds);
}

// --- the shown scene ---

void TGCharacter::EnterShownScene(int rows, bool preload)
{
    // The scale table first: the walk sound starts at the volume of the hero's scale.
    m_WalkPath.SetRows(rows);
    StartWalkSound();
    ResetIdleTimer();
    // Without `preload` the animations are left as they are, neither loaded nor started.
    if (preload) {
        PreloadOutfitAnimations();
        RefreshAnimation();
    }
    SetSceneCounter(0);
}

void TGCharacter::LeaveShownScene(bool unload)
{
    StopWalkSound();
    if (unload) {
        ResetPicture();
        UnloadOutfitAnimations();
    }
}

// --- reactions to the data ---

THCharacter::THCharacter(const TQuistralenObject& character, const TQuistralenObject& scene)
    : TGCharacter(character, scene)
{
    // Two objects are listened to, because the walking speed is a field of the outfit and not of
    // the character. m_ListenedOutfit remembers where the listener was added, so it can be removed
    // there even after the outfit field names another.
    AddFieldListener(this, kFieldChangedEvent);
    m_ListenedOutfit = GetLink(kFieldCharacterCurrentOutfit);
    if (m_ListenedOutfit.IsValid())
        m_ListenedOutfit.AddFieldListener(this, kFieldChangedEvent);
}

THCharacter::~THCharacter()
{
    // Both listeners hold a pointer to this object and have to go before it does.
    RemoveFieldListener(this);
    if (m_ListenedOutfit.IsValid())
        m_ListenedOutfit.RemoveFieldListener(this);
}

void THCharacter::OnOutfitChanged()
{
    // The old outfit is released before the field is read again; otherwise its speed changes would
    // still arrive here.
    if (m_ListenedOutfit.IsValid())
        m_ListenedOutfit.RemoveFieldListener(this);
    m_ListenedOutfit = GetLink(kFieldCharacterCurrentOutfit);
    if (m_ListenedOutfit.IsValid())
        m_ListenedOutfit.AddFieldListener(this, kFieldChangedEvent);
    SetOutfit(m_ListenedOutfit);
}

void THCharacter::OnSceneWritten(const TQuistralenObject& previous)
{
    TGScene* view = GetShownSceneView();
    if (!view)
        return;
    // The character goes there through the scene view, which writes the field itself.
    const TQuistralenObject scene = GetLink(kFieldCharacterScene);
    // The former scene is put back without notification, so this write doesn't lead into this
    // method again.
    SetLink(kFieldCharacterScene, previous, false);
    TPoint point = GetPosition();
    TQuistralenObjectList objects;
    scene.GetLinksSorted(kFieldSceneObjects, objects);
    // The walk-to point of the scene's first object serves as the arrival point. A scene without
    // objects keeps the character's present coordinates.
    if (!objects.empty() && objects.Front().IsValid())
        point = objects.Front().GetPoint(kFieldObjectWalkTo);
    // For the character being played the shown scene changes along with it; another one is only
    // moved over.
    if (GetActionHost().GetGameObject().GetLink(kFieldGameCurrentCharacter) == *this)
        view->ChangeSceneWithCharacter(*this, scene, true, point, GetInt(kFieldCharacterDirection));
    else
        view->MoveCharacterToScene(*this, scene, point);
}

// Fields of the character and of its outfit both arrive here and are told apart by number alone.
// For the scene field, `object` carries the former value.
void THCharacter::OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object)
{
    switch (fieldId) {
    case kFieldOutfitWalkSpeed:
        m_WalkSpeed = float(m_ListenedOutfit.GetInt(kFieldOutfitWalkSpeed));
        break;
    case kFieldCharacterWalkSound:
        SetWalkSound(GetPath(kFieldCharacterWalkSound));
        break;
    case kFieldCharacterCurrentOutfit:
        OnOutfitChanged();
        break;
    case kFieldCharacterCommentSet:
        BuildComments(GetLink(kFieldCharacterCommentSet));
        break;
    case kFieldCharacterShown:
        SetShown(GetBool(kFieldCharacterShown));
        break;
    case kFieldCharacterScene:
        // Without a valid former scene there is no place to come from, and the written value
        // simply stands.
        if (object && object->IsValid())
            OnSceneWritten(*object);
        break;
    case kFieldCharacterFollowing: {
        const TQuistralenObject followed = GetLink(kFieldCharacterFollowing);
        TGCharacter* runtime = nullptr;
        for (TGCharacter* character : GetSceneHost().GetAllCharacters()) {
            if (followed.IsValid() && character->GetDataObject() == followed)
                runtime = character;
        }
        if (followed.IsInvalid()) {
            StopWalking(true);
            break;
        }
        // Following oneself would walk on the spot for ever.
        if (followed == *this)
            break;
        ClearLink(kFieldCharacterApproaching, false);
        SetFollowedCharacter(runtime);
        break;
    }
    case kFieldCharacterFollowDistance:
        m_FollowDistance = GetInt(kFieldCharacterFollowDistance);
        break;
    case kFieldCharacterWalkState:
        // Only the order to stand is acted on; writing another walk state doesn't start a walk.
        if (GetInt(kFieldCharacterWalkState) == eWalkStateStanding)
            StopWalking(true);
        break;
    case kFieldCharacterPosition:
        // A written position is a jump. The exact position is set along with it, and the walk is
        // ended, as it was heading on from the old place.
        SetPosition(GetPoint(kFieldCharacterPosition));
        SetExactPosition(GetPosition().x, GetPosition().y);
        StopIfStandingAnimation();
        StopWalking(true);
        GetSceneHost().ScrollToFollowedCharacter(*this);
        break;
    case kFieldCharacterWalkTarget:
        WalkTo(GetPoint(kFieldCharacterWalkTarget), false);
        break;
    case kFieldCharacterWalkObject: {
        const TQuistralenObject target = GetLink(kFieldCharacterWalkObject);
        if (target.IsValid()) {
            const TPoint point = target.GetPoint(kFieldObjectWalkTo);
            // Quiet, because an ordinary write of the target would start a walk of its own through
            // the case above, with false in place of true.
            SetPoint(kFieldCharacterWalkTarget, point, kQuiet);
            WalkTo(point, true);
        }
        break;
    }
    case kFieldCharacterInventoryInterfaces:
        // The pointers are renewed before the interfaces are updated and the command is chosen
        // from the new list.
        RebuildInventoryInterfaces();
        GetSceneHost().UpdateInterfaces();
        ReselectCommandOfInterfaces();
        GetSceneHost().ArrangeInterfaces();
        break;
    case kFieldCharacterCurrentCommand:
        GetActionHost().GetGameObject().SetLink(kFieldGameSelectedCommand, GetLink(kFieldCharacterCurrentCommand),
            true);
        break;
    case kFieldCharacterVisibility:
        // Fade time 0: a visibility written directly applies without a transition, unlike the
        // target field below, which uses the stored fade time.
        StartFade(GetInt(kFieldCharacterVisibility), 0);
        break;
    case kFieldCharacterVisibilityTarget:
        StartFade(GetInt(kFieldCharacterVisibilityTarget), GetInt(kFieldCharacterVisibilityFadeTime));
        break;
    case kFieldCharacterDirection:
        SetDirection(GetInt(kFieldCharacterDirection));
        break;
    case kFieldCharacterItems:
        // Given or taken items show at once.
        RefreshInventoryItems();
        break;
    default:
        break;
    }
}
