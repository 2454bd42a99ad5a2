#pragma once
// Every on-screen thing the player can point at: scene objects, inventory items,
// interface buttons and characters. A managed object is a handle of its data object and
// an owner of running animations; it keeps the border it is hit by, its picture and
// animations, an alpha with a timed fade, and turns input events into started actions
// (or lets the acting character walk there first).

#include <memory>
#include <vector>

#include "data/QuistralenObject.h"
#include "platform/Stopwatch.h"
#include "runtime/AnimationOwner.h"
#include "runtime/Fade.h"
#include "runtime/Polygon.h"
#include "runtime/TextOwner.h"

class TGAnimation;
class TPictureIO;
class TManagedObject;
class TQuistralenObjectList;

// Event types: the main loop's click kinds and the command state's enter and leave.
enum TObjectEventType : int {
    eObjectEventLeftClick = 1,
    eObjectEventRightClick = 2,
    eObjectEventDoubleClick = 3,
    eObjectEventLongPress = 4,
    eObjectEventEnter = 5,
    eObjectEventLeave = 6,
};

// One event handed to an object.
struct TObjectEvent {
    TObjectEvent(int eventType, const TQuistralenObject& eventCommand, const TQuistralenObject& eventUsedObject,
        bool eventItemFlag, TManagedObject* character)
        : usedObject(eventUsedObject), itemFlag(eventItemFlag), type(eventType), command(eventCommand),
          actingCharacter(character)
    {
    }
    TQuistralenObject usedObject; // the item used with the command; may be empty
    bool itemFlag = false;        // the used object is dropped, not combined
    int type = 0;
    TQuistralenObject command;
    TManagedObject* actingCharacter = nullptr; // the current character on the shown scene
};

// What a hit test may find (from the command's target kind).
struct THitFilter {
    bool objects = true;
    bool characters = true;
    TQuistralenObject excludedCharacter;
};

// What handling one event came to.
struct TEventOutcome {
    int matchedType = -1;
    bool started = false;
    bool deferred = false;
    bool atObject = false;
    bool comment = false;
    bool dropped = false;
    bool defaultChanged = false;
    bool anyObject = false;
    bool enterOrLeave = false;
};

// The link list of a field holds the entry.
bool LinkListHolds(const TQuistralenObject& owner, int fieldId, const TQuistralenObject& entry);

// The trigger kinds of an event (execution types, and the command kinds 10, 11, 18, 19).
std::vector<int> ClassifyEvent(const TObjectEvent& event, bool menu, TEventOutcome& outcome);

class TManagedObject : public TQuistralenObject, public TAnimationOwner, public TTextOwner {
public:
    TManagedObject();
    explicit TManagedObject(const TQuistralenObject& data);
    // Hides the current animation, leaves the others running, and lets nothing keep
    // pointing at this object.
    ~TManagedObject() override;
    TManagedObject(const TManagedObject&) = delete;
    TManagedObject& operator=(const TManagedObject&) = delete;

    virtual void HandleEvent(const TObjectEvent& event);
    virtual bool HitTestFiltered(const TPoint& point, const THitFilter& filter);
    virtual bool HitTest(const TPoint& point);
    virtual bool AcceptsDefaultCommand() const { return false; }
    virtual bool IsAtPositionOf(const TManagedObject& other) const { return m_Position == other.m_Position; }
    virtual void OnCharacterArrived(TManagedObject& character) {}
    virtual void WalkToAndDefer(TManagedObject& character, int eventType);
    virtual int GetPaintOrder() const { return m_PaintOrder; }
    virtual void SetShown(bool shown);
    virtual void SetSelected(bool selected) {}
    virtual void Paint();
    virtual void SetSceneActive(bool active) {}
    virtual void ResetPicture();
    virtual std::string GetDisplayName() const { return {}; }
    virtual void AddAnimation(TGAnimation* animation);
    virtual void AfterLoad() {}
    virtual void BeforeSave() {}
    virtual void PreEvent(const TObjectEvent& event) {}
    virtual void AfterEvent(const TObjectEvent& event, const TEventOutcome& outcome);
    virtual void OnAlphaChanged() {}
    virtual int GetDirection() const { return -1; }
    virtual void GetActions(TQuistralenObjectList& actions) const {}
    virtual bool ReceiveItem(const TObjectEvent& event) { return false; }
    // The character says its comment on a command nothing answered; characters do.
    virtual void CommentCommand(const TQuistralenObject& command) {}
    // The character stops walking; characters do.
    virtual void StopWalking() {}

    // TAnimationOwner
    void RemoveAnimation(TGAnimation* animation) override;
    // TTextOwner
    void RemoveText(TGText* text) override;
    // The text this object says and draws with itself; null clears it.
    void SetCurrentText(TGText* text);
    TGText* GetCurrentText() const { return m_CurrentText; }
    std::string GetOwnerName() const override { return GetName(); }
    TObjectKey GetOwnerKey() const override { return GetKey(); }

    // The border from a stored point list; warns when a polygon has too few points.
    void SetPolygon(const std::vector<TPoint>& points);
    const TPolygonList& GetPolygons() const { return m_Polygons; }
    const TPoint& GetPosition() const { return m_Position; }
    void SetPosition(const TPoint& position) { m_Position = position; }
    void SetPaintOrder(int order) { m_PaintOrder = order; }
    const TRect& GetBoundingBox() const { return m_BoundingBox; }
    bool IsShown() const { return m_Shown; }
    bool IsWalkFree() const { return m_WalkFree; }
    void SetSceneCounter(int counter) { m_SceneCounter = counter; }
    int GetSceneCounter() const { return m_SceneCounter; }
    void DecrementSceneCounter();
    void StartFade(int targetPercent, int milliseconds);
    float GetAlpha() const { return m_Fade.alpha; }
    void SetTintColour(int colour) { m_TintColour = colour; }
    int GetTintColour() const { return m_TintColour; }
    bool IsCurrentAnimationFlagged() const;
    static bool PaintOrderLess(const TManagedObject* a, const TManagedObject* b)
    {
        return a->GetPaintOrder() < b->GetPaintOrder();
    }
    void ReleaseAnimations();
    void ReleaseAllAnimations();
    TGAnimation* GetCurrentAnimation() const { return m_CurrentAnimation; }
    const std::vector<TGAnimation*>& GetOwnedAnimations() const { return m_OwnedAnimations; }

    // The parallax offset in percent of the scroll that the object's pictures and
    // animation frames are drawn with: 0 for everything that stands in the scene.
    void SetScrollFactor(int x, int y);

    // Matches the trigger kinds against actions; public for the command state's tests.
    void MatchActions(const TQuistralenObjectList& actions, const std::vector<int>& kinds, const TObjectEvent& event,
        TEventOutcome& outcome);

protected:
    void SetWalkFree(bool walkFree) { m_WalkFree = walkFree; }
    void SetNoAfterEvent(bool noAfterEvent) { m_NoAfterEvent = noAfterEvent; }
    void SetReverseCombinations(bool allowed) { m_ReverseCombinations = allowed; }
    void SetPicture(TPictureIO* picture) { m_Picture = picture; }
    TPictureIO* GetPicture() const { return m_Picture; }
    void SetShownFlag(bool shown) { m_Shown = shown; }
    void SetCurrentAnimation(TGAnimation* animation) { m_CurrentAnimation = animation; }
    void SetAlpha(float alpha) { m_Fade.alpha = alpha; }
    // The data link of the object's own animation (objects 171, buttons 545).
    virtual int GetOwnAnimationField() const;
    void FadeStep();
    void ShiftFadeByPause(int milliseconds) { m_Fade.ShiftByPause(milliseconds); }
    void HideCurrentAnimation();

private:
    TPoint m_Position;
    int m_PaintOrder = -1;
    bool m_WalkFree = false;
    TRect m_BoundingBox;
    bool m_Shown = true;
    TPictureIO* m_Picture = nullptr;
    int m_TintColour = -1;
    int m_SceneCounter = 0;
    bool m_NoAfterEvent = false;
    bool m_ReverseCombinations = true;
    TGAnimation* m_CurrentAnimation = nullptr;
    std::vector<TGAnimation*> m_OwnedAnimations;
    TGText* m_CurrentText = nullptr;
    TFade m_Fade;
    TPolygonList m_Polygons;
    TPoint m_ScrollFactor;
    // Set while HandleEvent runs on this object: a deletion then waits for its end.
    int m_HandlingDepth = 0;
    bool m_DeletePending = false;

    friend void DisposeManagedObject(std::unique_ptr<TManagedObject> object);
};

// Deletes an object, or, while it handles an event, when its handler returns.
void DisposeManagedObject(std::unique_ptr<TManagedObject> object);
