#include "runtime/RunningAnimations.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "graphics/GraphicsInterface.h"
#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"
#include "mmedialib/Model.h"
#include "mmedialib/ModelInstance.h"
#include "mmedialib/SoundInterface.h"
#include "platform/Log.h"
#include "runtime/ActionHost.h"
#include "runtime/AnimationOwner.h"
#include "runtime/Character.h"
#include "runtime/ManagedObject.h"
#include "runtime/RunningActions.h"
#include "runtime/SceneHost.h"
#include "script/ScriptHost.h"

namespace {

constexpr int kQuiet = eChangeQuietlyIfDifferent;

// Never destroyed: an exit() from anywhere (a library's error handler) must not run
// animation destructors that reach the game's data after other files' globals are gone.
std::vector<std::unique_ptr<TGAnimation>>& g_Animations = *new std::vector<std::unique_ptr<TGAnimation>>;
// How deep the list is being walked. Animations removed meanwhile (by a handler, an
// end action or an owner's destructor) are only marked; the outermost walk erases them.
int g_WalkDepth = 0;
std::string g_StartedHandler;
std::string g_StoppedHandler;

bool IsTraceOn() { return (GetTraceFlags() & kTraceAnimations) != 0; }

int ActiveId(const TGAnimation& animation) { return animation.GetKey().objectId; }
int DataId(const TGAnimation& animation) { return animation.GetDataObject().GetKey().objectId; }
const char* DataName(const TGAnimation& animation) { return animation.GetDataObject().GetName().c_str(); }

void EraseRemoved();

class TListWalk {
public:
    TListWalk() { ++g_WalkDepth; }
    ~TListWalk()
    {
        if (--g_WalkDepth == 0)
            EraseRemoved();
    }
    TListWalk(const TListWalk&) = delete;
    TListWalk& operator=(const TListWalk&) = delete;
};

void EraseRemoved()
{
    // Destructors tell owners, and owners may reach the list again: take the removed
    // animations out first and delete them as a walk of their own, until none is left.
    for (;;) {
        std::vector<std::unique_ptr<TGAnimation>> removed;
        for (auto& animation : g_Animations) {
            if (animation->IsRemoved())
                removed.push_back(std::move(animation));
        }
        if (removed.empty())
            return;
        g_Animations.erase(std::remove(g_Animations.begin(), g_Animations.end(), nullptr), g_Animations.end());
        ++g_WalkDepth;
        removed.clear();
        --g_WalkDepth;
    }
}

TPictureLoadQueue* GetLoadQueue() { return GetPictureLoadQueue(GetGraphicsInterface()); }

std::vector<TPictureIO*> FramePictures(const TCAnimation& animation)
{
    std::vector<TPictureIO*> pictures;
    for (size_t i = 0; i < animation.GetFrameCount(); ++i)
        pictures.push_back(animation.GetFramePicture(i));
    return pictures;
}

void CallHandler(const std::string& handler, const TGAnimation& animation)
{
    if (handler.empty())
        return;
    const TQuistralenObject active(animation);
    GetScriptHost().CallEventHandler(handler, &active);
}

// Frame sounds play only for owners on the shown scene.
bool IsOnShownScene(const TQuistralenObject& owner)
{
    if (owner.IsInvalid() || !owner.GetOwner())
        return true;
    const TObjectKey shown = owner.GetOwner()->GetGameObject().GetLink(kFieldGameShownScene).GetKey();
    switch (owner.GetKey().tableId) {
    case eTableCharacters:
        return owner.GetLink(kFieldCharacterScene).GetKey() == shown;
    case eTableObjects: {
        const TQuistralenObject parent = owner.GetParent();
        if (parent.IsValid() && parent.GetKey().tableId == eTableScenes)
            return parent.GetKey() == shown;
        return true;
    }
    default:
        return true;
    }
}

TQuistralenObject AnimationOwnerObject(const TQuistralenObject& dataAnimation)
{
    TQuistralenObject parent = dataAnimation.GetParent();
    if (parent.IsValid() && parent.GetKey().tableId == eTableOutfits)
        return parent.GetParent();
    return parent;
}

TGAnimation* Find(const TQuistralenObject& dataAnimation)
{
    for (const auto& animation : g_Animations) {
        if (!animation->IsRemoved() && animation->GetDataObject().GetKey() == dataAnimation.GetKey())
            return animation.get();
    }
    return nullptr;
}

} // namespace

// --- TGAnimation -------------------------------------------------------------

TGAnimation::TGAnimation(const TQuistralenObject& active, const TQuistralenObject& dataAnimation)
    : TCAnimation(active, dataAnimation), m_OwnerObject(AnimationOwnerObject(dataAnimation))
{
    TQuistralenObjectList frames;
    dataAnimation.GetLinks(kFieldAnimationFrameObjects, 0, frames);
    m_FrameObjects.reserve(frames.size());
    for (const TQuistralenObject& frame : frames)
        m_FrameObjects.push_back(frame);
}

TGAnimation::~TGAnimation()
{
    if (TPictureLoadQueue* queue = GetLoadQueue())
        queue->CancelAndWait(FramePictures(*this));
    DetachFromOwners();
    ReleaseTextures();
}

void TGAnimation::Start(bool reverse, int sizePercent)
{
    TCAnimation::Start(reverse, sizePercent);
    CallHandler(g_StartedHandler, *this);
}

bool TGAnimation::IsLastPass() const
{
    return !GetBool(kFieldActiveAnimationPreloaded) && GetInt(kFieldActiveAnimationLoopsLeft) == 1 &&
        GetInt(kFieldActiveAnimationFrame) != -1 && !HasRandomPause();
}

void TGAnimation::EnterFrame()
{
    const int index = GetInt(kFieldActiveAnimationFrame);
    if (index == -1)
        return;
    // Copies: a started action or a sound may change the lists.
    const std::vector<TQuistralenObject> frames = m_FrameObjects;
    for (const TQuistralenObject& frame : frames) {
        if (frame.IsInvalid() || frame.GetInt(kFieldAnimationFrameFrame) != index)
            continue;
        const TFileName& sound = frame.GetPath(kFieldAnimationFrameSound);
        if (!sound.GetFullName().empty() && IsOnShownScene(m_OwnerObject)) {
            GetActionHost().PlaySound(sound, frame.GetInt(kFieldAnimationFrameVolume),
                frame.GetInt(kFieldAnimationFrameBalance), false, eSoundEffect, true);
        }
        TQuistralenObject action = frame.GetLink(kFieldAnimationFrameAction);
        if (action.IsValid()) {
            char name[64];
            snprintf(name, sizeof(name), ": Frame #%d", index + 1);
            action.SetName(GetDataObject().GetName() + name);
            StartAction(action);
        }
    }
}

void TGAnimation::DetachFromOwners()
{
    // An owner may end up removing itself from this animation: work on a copy.
    const std::vector<TAnimationOwner*> owners = std::move(m_Owners);
    m_Owners.clear();
    for (TAnimationOwner* owner : owners)
        owner->RemoveAnimation(this);
}

void TGAnimation::AddOwner(TAnimationOwner* owner)
{
    if (owner && !HasOwner(owner))
        m_Owners.push_back(owner);
}

void TGAnimation::RemoveOwner(TAnimationOwner* owner)
{
    m_Owners.erase(std::remove(m_Owners.begin(), m_Owners.end(), owner), m_Owners.end());
}

bool TGAnimation::HasOwner(const TAnimationOwner* owner) const
{
    return std::find(m_Owners.begin(), m_Owners.end(), owner) != m_Owners.end();
}

void TGAnimation::SetScrollFactor(int x, int y)
{
    for (size_t i = 0; i < GetFrameCount(); ++i)
        GetFramePicture(i)->SetScrollFactor(x, y);
}

void TGAnimation::Draw(float alpha, int colour, int rotation)
{
    if (TModelInstance* model = GetModelInstance()) {
        model->SetRotation(rotation);
        // Drawn at its size percent: the picture's texture needs no more pixels.
        const int64_t drawn = int64_t(kModelPictureSize) * GetInt(kFieldActiveAnimationSizePercent) / 100;
        model->Render(GetFrameStopwatch().GetElapsed(), int(std::clamp<int64_t>(drawn, 0, kModelPictureSize)));
        SetCurrentPicture(model->GetPicture());
    }
    TPictureIO* picture = GetCurrentPicture();
    if (!picture)
        return;
    const TPoint kept = picture->GetPosition();
    const int16_t scale = picture->GetScale();
    const TPoint position = GetFramePosition();
    picture->SetPosition(position, static_cast<int16_t>(GetInt(kFieldActiveAnimationSizePercent)));
    picture->Draw(alpha, colour);
    picture->SetPosition(kept, scale);
}

void TGAnimation::Continue()
{
    if (!IsStopped())
        return;
    SetStopped(false);
    if (IsTraceOn())
        LogMessage("\"%s\" (active id: %d, data id: %d)", DataName(*this), ActiveId(*this), DataId(*this));
    GetFrameStopwatch().ShiftStart(GetMenuStopwatch().GetElapsed());
    if (GetFrameStopwatch().GetElapsed() < 0)
        GetFrameStopwatch().Restart();
}

void TGAnimation::PrepareForSave()
{
    const bool preloaded = GetBool(kFieldActiveAnimationPreloaded);
    const bool startedExplicitly =
        GetBool(kFieldActiveAnimationActive) && GetBool(kFieldActiveAnimationExplicit);
    if (!preloaded && !startedExplicitly) {
        SetTransient(true);
        return;
    }
    TStopwatch frame = GetFrameStopwatch();
    if (IsStopped())
        frame.ShiftStart(GetMenuStopwatch().GetElapsed());
    SetInt(kFieldActiveAnimationInt497, frame.GetElapsed(), eChangeIfDifferent);
    SetTransient(false);
}

void TGAnimation::RestoreFromSave()
{
    GetFrameStopwatch().Restart();
    // Negated in 64 bits: the saved time may be the lowest int a savegame can hold.
    const int64_t shift = -int64_t(GetInt(kFieldActiveAnimationInt497));
    GetFrameStopwatch().ShiftStart(int32_t(std::min<int64_t>(shift, INT32_MAX)));
    const int frame = GetInt(kFieldActiveAnimationFrame);
    if (HasValidFrame()) {
        SetCurrentPicture(GetFramePicture(static_cast<size_t>(frame)));
    } else {
        SetCurrentPicture(nullptr);
        if (frame != -1)
            SetInt(kFieldActiveAnimationFrame, -1, kQuiet);
    }
    if (GetDataObject().GetParent().GetKey().tableId == eTableCursors)
        SetBool(kFieldActiveAnimationActive, false, kQuiet);
    SetStopped(false);
    MakeTexturesReady();
}

// --- THAnimation -------------------------------------------------------------

THAnimation::THAnimation(const TQuistralenObject& active, const TQuistralenObject& dataAnimation)
    : TGAnimation(active, dataAnimation)
{
    AddFieldListener(this, kFieldChangedEvent);
}

THAnimation::~THAnimation() { RemoveFieldListener(this); }

void THAnimation::OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object)
{
    const int frames = static_cast<int>(GetFrameCount());
    auto clampToFrames = [&](int field) {
        const int value = GetInt(field);
        const int clamped = value > frames ? frames : (value <= 0 ? 1 : value);
        if (clamped != value)
            SetInt(field, clamped, kQuiet);
    };
    switch (fieldId) {
    case kFieldActiveAnimationActive:
        if (GetBool(kFieldActiveAnimationActive)) {
            if (IsTraceOn())
                LogMessage("Activating preloaded animation: \"%s\" (Id: %d)", DataName(*this), DataId(*this));
            TCAnimation::Start(false, 100);
            Tick();
        }
        break;
    case kFieldActiveAnimationFirstFrame:
    case kFieldActiveAnimationLastFrame:
        clampToFrames(fieldId);
        break;
    default:
        break;
    }
}

// --- The list ----------------------------------------------------------------

TGAnimation* StartAnimation(const TQuistralenObject& dataAnimation, TAnimationOwner* owner, bool reverse,
    int sizePercent)
{
    if (dataAnimation.IsInvalid())
        return nullptr;
    TSpriteList frames;
    if (dataAnimation.GetSpriteList(kFieldAnimationFrames, frames) == 0 &&
        !TTAnimation(dataAnimation).IsModelAnimation()) {
        if (IsTraceOn())
            LogWarning("Animation has no frames: \"%s\" (Id: %d)", dataAnimation.GetName().c_str(),
                dataAnimation.GetKey().objectId);
        return nullptr;
    }
    TGAnimation* running = Find(dataAnimation);
    if (!running) {
        TQuistralenObject active = dataAnimation.GetOwner()->CreateSaveGameObject(eTableActiveAnimations, dataAnimation);
        auto animation = std::make_unique<THAnimation>(active, dataAnimation);
        animation->Start(reverse, sizePercent);
        animation->MakeTexturesReady();
        animation->Tick();
        running = animation.get();
        g_Animations.push_back(std::move(animation));
        if (IsTraceOn()) {
            LogMessage("Animation added: \"%s\" (active id: %d, data id: %d)", DataName(*running), ActiveId(*running),
                DataId(*running));
        }
        running->AddOwner(owner);
        return running;
    }
    if (running->GetBool(kFieldActiveAnimationPreloaded)) {
        if (running->GetBool(kFieldActiveAnimationActive)) {
            if (IsTraceOn()) {
                LogMessage("Preloaded animation is already running: \"%s\" (active id: %d, data id: %d)",
                    DataName(*running), ActiveId(*running), DataId(*running));
            }
        } else {
            if (IsTraceOn()) {
                LogMessage("Showing preloaded animation: \"%s\" (active id: %d, data id: %d)", DataName(*running),
                    ActiveId(*running), DataId(*running));
            }
            running->Start(reverse, sizePercent);
            running->Tick();
        }
    } else {
        // Ended in this frame and waiting to be erased.
        if (!running->GetBool(kFieldActiveAnimationActive))
            return nullptr;
        if (IsTraceOn()) {
            LogMessage("Animation is already running: \"%s\" (active id: %d, data id: %d)", DataName(*running),
                ActiveId(*running), DataId(*running));
        }
    }
    running->AddOwner(owner);
    return running;
}

void HideAnimation(const TQuistralenObject& animation)
{
    if (TGAnimation* running = Find(animation)) {
        RemoveAnimation(running);
        return;
    }
    if (IsTraceOn()) {
        LogMessage("Cannot hide animation \"%s\" (Id: %d) because it is not running.", animation.GetName().c_str(),
            animation.GetKey().objectId);
    }
}

void HideAnimationOfOwner(TGAnimation* animation, TAnimationOwner* owner)
{
    auto listed = std::find_if(g_Animations.begin(), g_Animations.end(),
        [&](const std::unique_ptr<TGAnimation>& entry) { return entry.get() == animation && !entry->IsRemoved(); });
    if (listed == g_Animations.end()) {
        if (IsTraceOn() && animation) {
            LogMessage("Cannot hide animation \"%s\" (id: %d) because it is not running.", DataName(*animation),
                DataId(*animation));
        }
        return;
    }
    animation->RemoveOwner(owner);
    if (animation->GetOwners().empty()) {
        RemoveAnimation(animation);
        return;
    }
    if (IsTraceOn()) {
        LogMessage("Animation \"%s\" (id: %d) not hidden because there are still other owners of this animation.",
            DataName(*animation), DataId(*animation));
    }
}

void RemoveAnimation(TGAnimation* animation)
{
    if (!animation || animation->IsRemoved())
        return;
    // The stopped handler and the owners may reach the list: the deletion waits for them.
    TListWalk walk;
    const bool preloaded = animation->GetBool(kFieldActiveAnimationPreloaded);
    if (!preloaded)
        animation->MarkRemoved();
    animation->SetBool(kFieldActiveAnimationActive, false, kQuiet);
    CallHandler(g_StoppedHandler, *animation);
    if (preloaded) {
        if (IsTraceOn())
            LogMessage("Preloaded animation hidden: \"%s\" (Id: %d)", DataName(*animation), DataId(*animation));
    } else if (IsTraceOn()) {
        LogMessage("Animation removed: \"%s\" (active id: %d, data id: %d)", DataName(*animation),
            ActiveId(*animation), DataId(*animation));
    }
    animation->DetachFromOwners();
}

TGAnimation* StartOwnedAnimation(const TQuistralenObject& dataAnimation, bool reverse)
{
    if (dataAnimation.IsInvalid())
        return nullptr;
    const TQuistralenObject parent = dataAnimation.GetParent();
    if (parent.GetKey().tableId == eTableOutfits) {
        // The character wearing the outfit plays it as its explicit animation, unless it
        // already plays one.
        TGCharacter* character = FindRuntimeCharacter(parent.GetParent());
        if (!character || character->IsPlayingExplicitAnimation())
            return nullptr;
        TGAnimation* running = character->PlayAnimation(dataAnimation, eAnimStateExplicit, reverse);
        if (running)
            running->SetBool(kFieldActiveAnimationExplicit, true, kQuiet);
        return running;
    }
    if (IsAnimationActive(dataAnimation))
        return nullptr;
    TManagedObject* owner = GetSceneHost().FindManagedObject(parent);
    TGAnimation* running = StartAnimation(dataAnimation, owner, reverse, 100);
    if (running) {
        running->SetBool(kFieldActiveAnimationExplicit, true, kQuiet);
        if (owner)
            owner->AddAnimation(running);
    }
    return running;
}

void StopOwnedAnimation(const TQuistralenObject& dataAnimation)
{
    if (dataAnimation.IsInvalid())
        return;
    const TQuistralenObject parent = dataAnimation.GetParent();
    if (parent.GetKey().tableId != eTableOutfits) {
        HideAnimation(dataAnimation);
        return;
    }
    // Only the explicit animation the character plays now; it then stands again.
    TGCharacter* character = FindRuntimeCharacter(parent.GetParent());
    if (!character || !character->IsPlayingExplicitAnimation())
        return;
    TGAnimation* current = character->GetCurrentAnimation();
    if (current && current->GetDataObject() == dataAnimation)
        character->StopAnimation(true);
}

void AttachRunningAnimations(TManagedObject& object)
{
    for (size_t i = 0; i < g_Animations.size(); ++i) {
        TGAnimation* animation = g_Animations[i].get();
        if (animation->IsRemoved() || !animation->GetBool(kFieldActiveAnimationActive) ||
            animation->GetOwnerObject() != object || animation->HasOwner(&object))
            continue;
        animation->AddOwner(&object);
        object.AddAnimation(animation);
    }
}

void PreloadAnimation(const TQuistralenObject& dataAnimation)
{
    if (dataAnimation.IsInvalid())
        return;
    if (TGAnimation* running = Find(dataAnimation)) {
        if (IsTraceOn()) {
            LogMessage("Already existing animation preloaded: \"%s\" (Id: %d)", dataAnimation.GetName().c_str(),
                dataAnimation.GetKey().objectId);
        }
        running->SetBool(kFieldActiveAnimationPreloaded, true, kQuiet);
        return;
    }
    if (IsTraceOn()) {
        LogMessage("Animation preloaded: \"%s\" (id: %d)", dataAnimation.GetName().c_str(),
            dataAnimation.GetKey().objectId);
    }
    TQuistralenObject active = dataAnimation.GetOwner()->CreateSaveGameObject(eTableActiveAnimations, dataAnimation);
    auto animation = std::make_unique<TGAnimation>(active, dataAnimation);
    animation->SetBool(kFieldActiveAnimationPreloaded, true, kQuiet);
    animation->SetBool(kFieldActiveAnimationActive, false, kQuiet);
    if (TPictureLoadQueue* queue = GetLoadQueue())
        queue->AddPictures(FramePictures(*animation));
    g_Animations.push_back(std::move(animation));
}

void UnloadAnimation(const TQuistralenObject& dataAnimation)
{
    if (dataAnimation.IsInvalid())
        return;
    TGAnimation* running = Find(dataAnimation);
    if (!running) {
        if (IsTraceOn()) {
            LogMessage("Animation could not be unloaded because it is not preloaded: \"%s\" (id: %d)",
                dataAnimation.GetName().c_str(), dataAnimation.GetKey().objectId);
        }
        return;
    }
    if (!running->GetBool(kFieldActiveAnimationPreloaded))
        return;
    if (IsTraceOn())
        LogMessage("Animation unloaded: \"%s\" (id: %d)", dataAnimation.GetName().c_str(), dataAnimation.GetKey().objectId);
    TListWalk walk;
    running->MarkRemoved();
}

void ProcessAnimations()
{
    TListWalk walk;
    // By index: end actions and handlers may start animations, which appends.
    for (size_t i = 0; i < g_Animations.size(); ++i) {
        TGAnimation* animation = g_Animations[i].get();
        if (animation->IsRemoved() || animation->IsStopped() || !animation->GetBool(kFieldActiveAnimationActive))
            continue;
        // Most frames only wait: then the animation is still active and nothing ran.
        if (!animation->TickActive() || animation->GetBool(kFieldActiveAnimationActive) || animation->IsRemoved())
            continue;
        if (animation->GetBool(kFieldActiveAnimationPreloaded))
            animation->DetachFromOwners();
        const TQuistralenObject endAction = animation->GetDataObject().GetLink(kFieldAnimationEndAction);
        if (endAction.IsValid())
            StartAction(endAction);
        CallHandler(g_StoppedHandler, *animation);
    }
    for (const auto& animation : g_Animations) {
        if (!animation->GetBool(kFieldActiveAnimationActive) && !animation->GetBool(kFieldActiveAnimationPreloaded))
            animation->MarkRemoved();
    }
}

void DeleteAllAnimations()
{
    TListWalk walk;
    for (const auto& animation : g_Animations)
        animation->MarkRemoved();
}

void StopAnimationsForMenu()
{
    if (IsTraceOn())
        LogMessage("The following animations are stopped because changing from scene to a menu:");
    for (const auto& animation : g_Animations) {
        if (animation->IsRemoved())
            continue;
        // Only the animations of a menu's own objects keep playing.
        const TQuistralenObject grandparent = animation->GetDataObject().GetParent().GetParent();
        const bool ofMenu = grandparent.IsValid() && grandparent.GetKey().tableId == eTableScenes &&
            grandparent.GetBool(kFieldSceneIsMenu);
        if (ofMenu)
            continue;
        animation->SetStopped(true);
        if (IsTraceOn()) {
            LogMessage("\"%s\" (active id: %d, data id: %d)", DataName(*animation), ActiveId(*animation),
                DataId(*animation));
        }
    }
    if (IsTraceOn())
        LogMessage("---end of stopped animations---");
}

void ContinueAnimationsForScene()
{
    if (IsTraceOn())
        LogMessage("The following animations are continued because changing from menu to a scene:");
    for (const auto& animation : g_Animations) {
        if (!animation->IsRemoved())
            animation->Continue();
    }
    if (IsTraceOn())
        LogMessage("---end of continued animations---");
}

TGAnimation* FindRunningAnimation(const TQuistralenObject& dataAnimation) { return Find(dataAnimation); }

bool IsAnimationActive(const TQuistralenObject& dataAnimation)
{
    for (const auto& animation : g_Animations) {
        if (!animation->IsRemoved() && animation->GetDataObject().GetKey() == dataAnimation.GetKey() &&
            animation->GetBool(kFieldActiveAnimationActive))
            return true;
    }
    return false;
}

TQuistralenObject FindRunningAnimationByName(const std::string& name)
{
    for (const auto& animation : g_Animations) {
        if (!animation->IsRemoved() && animation->GetName() == name)
            return TQuistralenObject(*animation);
    }
    return {};
}

TQuistralenObject FindRunningAnimationById(int id)
{
    for (const auto& animation : g_Animations) {
        if (!animation->IsRemoved() && animation->GetDataObject().GetKey().objectId == id)
            return TQuistralenObject(*animation);
    }
    return {};
}

void GetRunningAnimations(TQuistralenObjectList& list)
{
    list.Clear();
    for (const auto& animation : g_Animations) {
        if (!animation->IsRemoved())
            list.Add(*animation);
    }
}

int GetRunningAnimationCount()
{
    return static_cast<int>(std::count_if(g_Animations.begin(), g_Animations.end(),
        [](const std::unique_ptr<TGAnimation>& animation) { return !animation->IsRemoved(); }));
}

TGAnimation* GetRunningAnimationAt(int index)
{
    for (const auto& animation : g_Animations) {
        if (!animation->IsRemoved() && index-- == 0)
            return animation.get();
    }
    return nullptr;
}

void PrepareRunningAnimationsForSave()
{
    for (const auto& animation : g_Animations) {
        if (!animation->IsRemoved())
            animation->PrepareForSave();
    }
}

void LoadAnimation()
{
    DeleteAllAnimations();
    TQuistralenObject game = GetActionHost().GetGameObject();
    TQuistralen* project = game.GetOwner();
    if (!project)
        return;
    TQuistralenObjectList actives;
    project->GetObjects(eTableActiveAnimations, actives, false);
    for (const TQuistralenObject& active : actives) {
        const TQuistralenObject data = active.GetLink(kFieldActiveAnimationAnimation);
        if (data.IsInvalid()) {
            if (IsTraceOn()) {
                LogMessage("Failed to load animation: \"%s\" (active id: %d). Could not find original animation.",
                    active.GetName().c_str(), active.GetKey().objectId);
            }
            continue;
        }
        auto animation = std::make_unique<THAnimation>(active, data);
        animation->RestoreFromSave();
        if (IsTraceOn()) {
            LogMessage("Animation loaded: \"%s\" (active id: %d, data id: %d)", DataName(*animation),
                ActiveId(*animation), DataId(*animation));
        }
        g_Animations.push_back(std::move(animation));
    }
}

void SetAnimationStartedHandler(const std::string& name) { g_StartedHandler = name; }
void SetAnimationStoppedHandler(const std::string& name) { g_StoppedHandler = name; }

int64_t GetRunningAnimationsMemorySize()
{
    int64_t total = 0;
    for (const auto& animation : g_Animations) {
        if (animation->IsRemoved())
            continue;
        for (size_t i = 0; i < animation->GetFrameCount(); ++i)
            total += animation->GetFramePicture(i)->GetTextureMemorySize();
    }
    return total;
}

// --- Console listings --------------------------------------------------------

namespace {

std::string FormatMemorySize(int64_t bytes)
{
    char text[64];
    if (bytes < 10000)
        snprintf(text, sizeof(text), "%d bytes", static_cast<int>(bytes));
    else if (bytes < 10000000)
        snprintf(text, sizeof(text), "%d KB", static_cast<int>(bytes >> 10));
    else
        snprintf(text, sizeof(text), "%d MB", static_cast<int>(bytes >> 20));
    return text;
}

std::string AnimationType(const TQuistralenObject& dataAnimation)
{
    const TQuistralenObject parent = dataAnimation.GetParent();
    if (parent.IsInvalid())
        return "unknown";
    switch (parent.GetKey().tableId) {
    case eTableObjects:
        return parent.GetBool(kFieldObjectIsItem) ? "item animation" : "object animation";
    case eTableOutfits:
        switch (dataAnimation.GetParentField()) {
        case kFieldOutfitWalkAnimations:
            return "walk animation";
        case kFieldOutfitTalkAnimations:
            return "talk animation";
        case kFieldOutfitRandomAnimations:
            return "random animation";
        case kFieldOutfitStandAnimations:
            return "standing animation";
        case kFieldOutfitOldAnimations:
            return "character animation";
        default:
            return "undefined outfit animation";
        }
    case eTableCursors:
        return "cursor animation";
    case eTableButtons:
        return "button animation";
    default:
        return "unknown";
    }
}

std::string Format(const char* format, ...) QZ_PRINTF_FORMAT(1, 2);
std::string Format(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    return text;
}

const char* TrueFalse(bool value) { return value ? "true" : "false"; }

} // namespace

void FormatAnimationDetails(const TGAnimation& animation, std::vector<std::string>& lines)
{
    const TQuistralenObject& data = animation.GetDataObject();
    lines.push_back(Format("Animation \"%s\" (active id: %d, data id: %d)", animation.GetName().c_str(),
        ActiveId(animation), DataId(animation)));
    const int frame = animation.GetInt(kFieldActiveAnimationFrame);
    std::string line = frame < 0
        ? std::string("Sprite-index: invalid, ")
        : Format("Sprite-index: %d/%d, ", frame + 1, static_cast<int>(animation.GetFrameCount()));
    const int loops = data.GetInt(kFieldAnimationLoops);
    if (loops == 0)
        line += "endless loop";
    else
        line += Format("loop: %d/%d", loops - animation.GetInt(kFieldActiveAnimationLoopsLeft) + 1, loops);
    lines.push_back(line);
    for (const TAnimationOwner* owner : animation.GetOwners()) {
        std::string ownerLine = "Owner: " + owner->GetOwnerName();
        const TObjectKey key = owner->GetOwnerKey();
        if (!key.IsEmpty() && data.GetOwner()) {
            ownerLine += Format(" (id: %d, table: %s)", key.objectId,
                data.GetOwner()->GetTablePluralName(key.tableId, false).c_str());
        }
        lines.push_back(ownerLine);
    }
    lines.push_back(Format("active: %s, stopped: %s, preloaded: %s",
        TrueFalse(animation.GetBool(kFieldActiveAnimationActive)), TrueFalse(animation.IsStopped()),
        TrueFalse(animation.GetBool(kFieldActiveAnimationPreloaded))));
    int64_t bytes = 0;
    for (size_t i = 0; i < animation.GetFrameCount(); ++i)
        bytes += animation.GetFramePicture(i)->GetTextureMemorySize();
    lines.push_back("Animation size in graphics memory: " + FormatMemorySize(bytes));
    lines.push_back("Animation type: " + AnimationType(data));
}

void PrintAnimations(std::vector<std::string>& lines, bool preloadedOnly)
{
    if (GetRunningAnimationCount() == 0) {
        lines.push_back("No Animations Running");
        return;
    }
    lines.push_back("Running Animations:");
    for (const auto& animation : g_Animations) {
        if (animation->IsRemoved())
            continue;
        if (preloadedOnly) {
            const TQuistralenObject parent = animation->GetDataObject().GetParent();
            if (!animation->GetBool(kFieldActiveAnimationPreloaded) ||
                (parent.IsValid() && parent.GetKey().tableId == eTableCursors))
                continue;
        }
        FormatAnimationDetails(*animation, lines);
        lines.push_back("");
    }
}

TQuistralenObject FindObjectAnimationByName(const TQuistralenObject& container, const std::string& objectName,
    const std::string& animationName)
{
    TQuistralenObjectList objects;
    container.GetLinks(kFieldSceneObjects, 0, objects);
    for (const TQuistralenObject& object : objects) {
        if (object.GetName() != objectName)
            continue;
        TQuistralenObjectList animations;
        object.GetLinks(kFieldObjectAnimations, 0, animations);
        for (const TQuistralenObject& animation : animations) {
            if (animation.GetName() == animationName)
                return animation;
        }
        return {};
    }
    return {};
}

TQuistralenObject FindCharacterAnimationByName(const TQuistralenObject& character, const std::string& animationName)
{
    static const int kLists[] = {kFieldOutfitRandomAnimations, kFieldOutfitStandAnimations, kFieldOutfitTalkAnimations,
        kFieldOutfitWalkAnimations};
    TQuistralenObjectList outfits;
    character.GetLinks(kFieldCharacterOutfits, 0, outfits);
    for (const TQuistralenObject& outfit : outfits) {
        for (const int list : kLists) {
            TQuistralenObjectList animations;
            outfit.GetLinks(list, 0, animations);
            for (const TQuistralenObject& animation : animations) {
                if (animation.GetName() == animationName)
                    return animation;
            }
        }
    }
    return {};
}
