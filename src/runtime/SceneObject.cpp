/*
 * Turns object data into things that are shown, painted and hit-tested, and keeps them in step
 * with that data while the game runs. The constructors load picture, alpha and geometry with the
 * shown flag off, then go through SetShown, which starts or drops the animation, texture and
 * particles. Later changes arrive as field notifications, from the object itself or from the plain
 * conditions its visibility depends on, and lead back to SetShown, the fade or the parallax.
 * Painting and hit-testing read brightness and scroll from the shown scene view and use neutral
 * values when there is none.
 */
#include "runtime/SceneObject.h"

#include <algorithm>

#include "data/ActionViews.h"
#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "data/TextViews.h"
#include "graphics/GraphicsInterface.h"
#include "graphics/PictureIO.h"
#include "platform/Log.h"
#include "platform/NumberUtil.h"
#include "platform/StringUtil.h"
#include "runtime/ActionHost.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"

namespace {

// Walks the condition tree depth first and listens only at its plain leaves. A leaf reached
// through two branches is added and recorded twice, so StopObservingConditions also removes it
// twice.
void FollowCondition(const TQuistralenObject& condition, TEventHandlerInterface* listener,
    std::vector<TQuistralenObject>& observed, std::vector<TQuistralenObject>& path)
{
    if (condition.IsInvalid())
        return;
    if (condition.GetBool(kFieldConditionPlain)) {
        TQuistralenObject(condition).AddFieldListener(listener, kFieldChangedEvent);
        observed.push_back(condition);
        return;
    }
    // The path holds just the compound conditions between the root and this one. Meeting one of
    // them again is a cycle and would recurse forever; the same condition in two separate branches
    // is fine, because it is popped before the second branch starts.
    if (std::find(path.begin(), path.end(), condition) != path.end()) {
        std::string chain;
        for (const TQuistralenObject& entry : path)
            chain += Format("'%s' (id: %d) - ", entry.GetName().c_str(), entry.GetKey().objectId);
        chain += Format("'%s' (id: %d)", condition.GetName().c_str(), condition.GetKey().objectId);
        LogWarning("Condition '%s' (id: %d) has a cyclic reference: %s", path.front().GetName().c_str(),
            path.front().GetKey().objectId, chain.c_str());
        return;
    }
    path.push_back(condition);
    FollowCondition(condition.GetLink(kFieldConditionFirst), listener, observed, path);
    FollowCondition(condition.GetLink(kFieldConditionSecond), listener, observed, path);
    path.pop_back();
}

// Opaque grey with the brightness in all three colour channels: 0.5 gives 127, so 0xFF7F7F7F. Full
// brightness, also used without a scene view, gives -1, which has all bits set.
int BrightnessTint()
{
    const float brightness = GetShownSceneView() ? GetShownSceneView()->GetBrightness() : 1.0f;
    if (brightness == 1.0f)
        return -1;
    const int v = int(brightness * 255.0f) & 0xFF;
    return int(0xFF000000u + uint32_t(v) * 0x010101u);
}

TPoint SceneScroll()
{
    return GetShownSceneView() ? GetShownSceneView()->GetScrollPos() : TPoint();
}

} // namespace

void ObserveConditions(const TQuistralenObject& condition, TEventHandlerInterface* listener,
    std::vector<TQuistralenObject>& observed)
{
    std::vector<TQuistralenObject> path;
    FollowCondition(condition, listener, observed, path);
}

// The recorded list is the only knowledge of where the listener was added, so it must be passed
// unchanged. Clearing it makes a second call harmless.
void StopObservingConditions(TEventHandlerInterface* listener, std::vector<TQuistralenObject>& observed)
{
    for (TQuistralenObject& condition : observed)
        condition.RemoveFieldListener(listener);
    observed.clear();
}

// --- TMObject ---

TMObject::TMObject(const TQuistralenObject& data, bool showAnimation) : TManagedObject(data)
{
    const TQuistralenObject picture = data.GetLink(kFieldObjectPicture);
    // Without a picture the animation is the only thing left to show, so it is allowed whatever
    // the caller asked for.
    m_ShowAnimation = showAnimation || picture.IsInvalid();
    const TSprite& sprite = picture.GetSprite(kFieldSpritePicture);
    if (!sprite.GetPath().GetFullPath().empty()) {
        m_OwnPicture = std::make_unique<TPictureIO>(sprite, false);
        SetPicture(m_OwnPicture.get());
    }
    // Starts hidden so that the SetShown(true) of a derived constructor is seen as a change and
    // starts the animation.
    SetShownFlag(false);
    // The data holds percent: 40 becomes alpha 0.4, and 150 is held at 1.0. The fade then runs
    // from this alpha to the target.
    SetAlpha(float(std::clamp(data.GetInt(kFieldObjectVisibility), 0, 100)) / 100.0f);
    StartFade(data.GetInt(kFieldObjectVisibilityTarget), data.GetInt(kFieldObjectVisibilityFadeTime));
}

// The base class outlives m_OwnPicture during destruction, so its pointer to the picture is
// cleared first.
TMObject::~TMObject() { SetPicture(nullptr); }

// Asking for the present state does nothing, so a running animation is not restarted. The own
// animation starts only if it is also in the object's animation list; hiding gives the picture's
// texture back.
void TMObject::SetShown(bool shown)
{
    if (shown == IsShown())
        return;
    HideCurrentAnimation();
    if (shown) {
        const TQuistralenObject own = GetLink(kFieldObjectAnimation);
        if (m_ShowAnimation && own.IsValid() && LinkListHolds(*this, kFieldObjectAnimations, own)) {
            if (TGAnimation* running = StartAnimation(own, this, false, 100))
                AddAnimation(running);
        }
    } else if (m_OwnPicture) {
        m_OwnPicture->ReleaseTexture();
    }
    SetShownFlag(shown);
}

std::string TMObject::GetDisplayName() const { return TTText(GetLink(kFieldObjectNameText)).GetText(); }

// Stores the alpha as whole percent, cutting the fraction: 0.456 becomes 45. It is written quietly
// because a notified change would make THObject start a fade of length 0 and so break off the
// running one.
void TMObject::OnAlphaChanged() { SetInt(kFieldObjectVisibility, int(GetAlpha() * 100.0f), eChangeQuietlyIfDifferent); }

void TMObject::GetActions(TQuistralenObjectList& actions) const { GetLinks(kFieldObjectActions, 0, actions); }

void TMObject::RestartOwnAnimation()
{
    // SetShown ignores an unchanged state, so the object is hidden and shown again to reach the
    // code that starts the animation.
    if (IsShown() && GetLink(kFieldObjectAnimation).IsValid() && !GetCurrentAnimation()) {
        SetShown(false);
        SetShown(true);
    }
}

// --- TGObject ---

TGObject::TGObject(const TQuistralenObject& data) : TMObject(data, true)
{
    TPointList border;
    data.GetPointList(kFieldObjectPolygon, border);
    SetPolygon(border);
    SetPosition(data.GetPoint(kFieldObjectWalkTo));
    SetPaintOrder(data.GetInt(kFieldObjectPaintOrder));
    SetScrollPercentages(data.GetInt(kFieldObjectScrollPercentX), data.GetInt(kFieldObjectScrollPercentY));
    // Must be set before SetShown below, which builds the particles only when this is true.
    m_HasParticles = data.GetLink(kFieldObjectParticleContainer).IsValid();
    // The invert flag swaps the result: a true condition with the flag set hides the object.
    SetShown(TTCondition(data.GetLink(kFieldObjectCondition)).Evaluate() != data.GetBool(kFieldObjectInvertCondition));
}

TGObject::~TGObject() { HideOverlayAnimation(); }

void TGObject::HideOverlayAnimation()
{
    // The member is cleared before the call, so whatever the call reaches already finds no
    // overlay.
    TGAnimation* overlay = m_OverlayAnimation;
    m_OverlayAnimation = nullptr;
    if (overlay)
        HideAnimationOfOwner(overlay, this);
}

void TGObject::SetScrollPercentages(int x, int y)
{
    // 100 percent means moving exactly with the scene. The offset is the difference from that: 150
    // gives 50, and 50 gives -50.
    m_Parallax = !(x == 100 && y == 100);
    // Percentages come from the game data: the offsets stay in range.
    m_ParallaxOffset = TPoint(int32_t(std::max<int64_t>(int64_t(x) - 100, INT32_MIN)),
        int32_t(std::max<int64_t>(int64_t(y) - 100, INT32_MIN)));
    SetScrollFactor(m_ParallaxOffset.x, m_ParallaxOffset.y);
}

bool TGObject::HitTestFiltered(const TPoint& point, const THitFilter& filter)
{
    if (!filter.objects)
        return false;
    TPoint moved = point;
    if (m_Parallax) {
        const TPoint scroll = SceneScroll();
        // Undoes the parallax shift on the point instead of moving the polygon. At 150 percent and
        // a scroll of 200, 50 * 200 / 100 adds 100 to x. The 64-bit product cannot overflow.
        moved.x = int(int64_t(point.x) + int64_t(m_ParallaxOffset.x) * scroll.x / 100);
        moved.y = int(int64_t(point.y) + int64_t(m_ParallaxOffset.y) * scroll.y / 100);
    }
    return HitTest(moved);
}

bool TGObject::AcceptsDefaultCommand() const { return GetBool(kFieldObjectAcceptsDefaultCommand); }

void TGObject::OnCharacterArrived(TManagedObject& character)
{
    const int direction = GetInt(kFieldObjectDirection);
    if (direction != -1)
        character.SetInt(kFieldCharacterDirection, direction, eChangeIfDifferent);
}

void TGObject::SetShown(bool shown)
{
    // Compared before the base call, which changes the shown flag.
    if (m_HasParticles && shown != IsShown()) {
        // Hidden, the effect keeps nothing; shown, it starts afresh with its pre-run.
        if (shown) {
            m_Particles.Build(GetLink(kFieldObjectParticleContainer));
            // Time that passed while hidden must not be run as particle steps.
            m_ParticleClock.Restart();
        } else {
            m_Particles.Clear();
        }
    }
    TMObject::SetShown(shown);
}

void TGObject::Paint()
{
    // The tint is set on each paint because the scene's brightness can change between frames.
    SetTintColour(BrightnessTint());
    TManagedObject::Paint();
    if (IsShown() && m_HasParticles) {
        // The effect advances only here, by the time gathered since its last steps.
        m_Particles.RunSteps(m_ParticleClock);
        if (TGraphicsInterface* graphics = GetGraphicsInterface())
            graphics->DrawParticleSystem(m_Particles, 0);
    }
    if (IsShown() && m_OverlayAnimation && m_OverlayAnimation->GetBool(kFieldActiveAnimationActive)) {
        TPoint position = GetPoint(kFieldObjectOverlayOffset);
        if (m_Parallax) {
            const TPoint scroll = SceneScroll();
            // The division by -100 shifts the overlay against the hit-test correction: at 150
            // percent and a scroll of 200, x moves by -100.
            position.x = int(position.x + int64_t(m_ParallaxOffset.x) * scroll.x / -100);
            position.y = int(position.y + int64_t(m_ParallaxOffset.y) * scroll.y / -100);
        }
        m_OverlayAnimation->SetFieldsPercent(position, -1);
        const float alpha = GetShownSceneView() ? GetShownSceneView()->GetObjectAlpha() : 1.0f;
        m_OverlayAnimation->Draw(alpha, -1, -1);
    }
}

// The overlay follows the scene's activity, not the object's shown flag; Paint skips it while the
// object is hidden. A repeated activation keeps the running one.
void TGObject::SetSceneActive(bool active)
{
    if (active) {
        const TQuistralenObject overlay = GetLink(kFieldObjectOverlayAnimation);
        if (overlay.IsValid() && !m_OverlayAnimation) {
            // Drawn without the parallax offset: Paint moves its position instead.
            m_OverlayAnimation = StartAnimation(overlay, this, false, 100);
        }
        return;
    }
    HideOverlayAnimation();
}

void TGObject::RemoveAnimation(TGAnimation* animation)
{
    // The overlay was never passed to AddAnimation, so forgetting the pointer is enough and the
    // base class is not asked.
    if (animation && animation == m_OverlayAnimation) {
        m_OverlayAnimation = nullptr;
        return;
    }
    TMObject::RemoveAnimation(animation);
}

// --- THObject ---

THObject::THObject(const TQuistralenObject& data) : TGObject(data)
{
    // Listening starts after the base constructor has finished, so nothing is notified to a
    // half-built object.
    AddFieldListener(this, kFieldChangedEvent);
    RegisterConditions();
}

THObject::~THObject()
{
    RemoveFieldListener(this);
    UnregisterConditions();
}

void THObject::RegisterConditions() { ObserveConditions(GetLink(kFieldObjectCondition), this, m_Conditions); }

void THObject::UnregisterConditions() { StopObservingConditions(this, m_Conditions); }

void THObject::OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object)
{
    switch (fieldId) {
    case kFieldObjectCondition:
        // The old conditions are released first, since registering appends to the same list.
        UnregisterConditions();
        RegisterConditions();
        break;
    case kFieldConditionValue:
        // The notification comes from a single leaf, so the whole condition is evaluated again
        // from its root.
        SetShown(TTCondition(GetLink(kFieldObjectCondition)).Evaluate() != GetBool(kFieldObjectInvertCondition));
        // The object may have appeared or vanished under a resting mouse.
        GetSceneHost().ResendMousePosition();
        break;
    case kFieldObjectScrollPercentX:
    case kFieldObjectScrollPercentY: {
        int x = GetInt(kFieldObjectScrollPercentX);
        int y = GetInt(kFieldObjectScrollPercentY);
        if (x < 0) {
            x = 0;
            // A negative percentage is corrected in the data too, quietly, so that this handler is
            // not entered again.
            SetInt(kFieldObjectScrollPercentX, 0, eChangeQuietlyIfDifferent);
        }
        if (y < 0) {
            y = 0;
            SetInt(kFieldObjectScrollPercentY, 0, eChangeQuietlyIfDifferent);
        }
        SetScrollPercentages(x, y);
        break;
    }
    case kFieldObjectVisibility:
        // A directly set visibility applies with a fade time of 0; a new target uses the fade time
        // from the data.
        StartFade(GetInt(kFieldObjectVisibility), 0);
        break;
    case kFieldObjectVisibilityTarget:
        StartFade(GetInt(kFieldObjectVisibilityTarget), GetInt(kFieldObjectVisibilityFadeTime));
        break;
    default:
        break;
    }
}

// --- TGItem ---

TGItem::TGItem(const TQuistralenObject& data, bool showAnimation) : TMObject(data, showAnimation)
{
    SetWalkFree(true);
    SetNoAfterEvent(false);
    SetShownFlag(false);
    TQuistralenObject own = data.GetLink(kFieldObjectAnimation);
    // Has to happen before SetShown(true), which starts this animation.
    if (own.IsValid())
        own.SetInt(kFieldAnimationLoops, 0, eChangeQuietlyIfDifferent);
    SetShown(true);
}

// An active animation's current picture wins over the object's own; the result can be null when
// there is neither.
TPictureIO* TGItem::ShownFrame() const
{
    TGAnimation* current = GetCurrentAnimation();
    if (current && current->GetBool(kFieldActiveAnimationActive) && current->GetCurrentPicture())
        return current->GetCurrentPicture();
    return GetPicture();
}

TPoint TGItem::GetDrawPosition() const
{
    const TPictureIO* frame = ShownFrame();
    return TPoint(SaturateToInt(int64_t(m_ItemPosition.x) + (frame ? frame->GetWidth() / 2 : 0)), m_ItemPosition.y);
}

void TGItem::Paint()
{
    TPictureIO* frame = ShownFrame();
    if (!frame) {
        TMObject::Paint();
        return;
    }
    // The frame's position is changed only for this paint and then put back. With item position
    // (100, 50) and a 40 by 30 frame, the frame is drawn at (80, 35).
    const TPoint kept = frame->GetPosition();
    const int16_t scale = frame->GetScale();
    frame->SetPosition(TPoint(SaturateToInt(int64_t(m_ItemPosition.x) - frame->GetWidth() / 2),
                           SaturateToInt(int64_t(m_ItemPosition.y) - frame->GetHeight() / 2)),
        scale);
    TMObject::Paint();
    frame->SetPosition(kept, scale);
}

void TGItem::PreEvent(const TObjectEvent& event)
{
    if (TManagedObject* slot = GetSceneHost().FindItemSlot(*this))
        slot->HandleEvent(event);
}

void TGItem::AfterEvent(const TObjectEvent& event, const TEventOutcome& outcome)
{
    const bool picked = event.type == eObjectEventLeftClick || event.type == eObjectEventDoubleClick ||
        event.type == eObjectEventLongPress;
    // Only a pick that started no action and used no other object can turn this item into the used
    // one.
    if (!outcome.started && event.usedObject.IsInvalid() && picked) {
        TQuistralenObject game = GetActionHost().GetGameObject();
        bool dragging = false;
        // Carrying needs both the game's setting and a command that allows it.
        if (game.GetBool(kFieldGameItemsOnCursor) && event.command.GetBool(kFieldButtonCarriesItem)) {
            GetSceneHost().CarryItem(*this);
            dragging = true;
        }
        const int kind = event.command.GetInt(kFieldButtonCommandKind);
        // Command kinds 1 and 2 make this the used item even when it is not carried. The flag
        // records which case it is, and returning skips the base handling.
        if (kind == 1 || kind == 2 || dragging) {
            game.SetLink(kFieldGameUsedItem, *this, true);
            game.SetBool(kFieldGameItemFlag, dragging, eChangeIfDifferent);
            return;
        }
    }
    TMObject::AfterEvent(event, outcome);
}
