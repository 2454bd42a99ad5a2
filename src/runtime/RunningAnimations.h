#pragma once
// Running animations: every animation that is shown, and every one loaded ahead but not
// shown (preloaded), lives in one program-wide list in start order, walked on the main
// thread. Each keeps its state in an active object of table ActiveAnimations, so
// savegames store it, and tells its owners (managed objects, characters, the cursor)
// when it ends.

#include <string>
#include <vector>

#include "data/EventHandlerInterface.h"
#include "runtime/CAnimation.h"

class TAnimationOwner;
class TManagedObject;
class TQuistralenObjectList;

// Adds owners, frame sounds and frame actions, and drawing to the playing layer.
class TGAnimation : public TCAnimation {
public:
    TGAnimation(const TQuistralenObject& active, const TQuistralenObject& dataAnimation);
    ~TGAnimation() override;

    void Start(bool reverse, int sizePercent) override;
    bool IsLastPass() const override;
    void EnterFrame() override;

    // Tells every owner that the animation is gone and forgets them.
    void DetachFromOwners();
    void AddOwner(TAnimationOwner* owner);
    void RemoveOwner(TAnimationOwner* owner);
    bool HasOwner(const TAnimationOwner* owner) const;
    const std::vector<TAnimationOwner*>& GetOwners() const { return m_Owners; }
    // The data animation's parent; for an outfit's animation, the character.
    const TQuistralenObject& GetOwnerObject() const { return m_OwnerObject; }

    void SetScrollFactor(int x, int y);
    // Draws the current frame at its frame position and scale; the picture's own
    // position is left as it was.
    void Draw(float alpha, int colour, int rotation);

    // Takes the animation up again after a menu without counting the menu's time.
    void Continue();
    void PrepareForSave();
    void RestoreFromSave();

    // Hidden inside a walk of the list: no longer found, erased when the walk ends.
    bool IsRemoved() const { return m_Removed; }
    void MarkRemoved() { m_Removed = true; }

private:
    std::vector<TAnimationOwner*> m_Owners;
    std::vector<TQuistralenObject> m_FrameObjects;
    TQuistralenObject m_OwnerObject;
    bool m_Removed = false;
};

// What starting and loading create: reacts to changes of its active object's fields.
class THAnimation : public TGAnimation, public TEventHandlerInterface {
public:
    THAnimation(const TQuistralenObject& active, const TQuistralenObject& dataAnimation);
    ~THAnimation() override;
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override;
};

// Shows an animation for an owner (may be null); the running instance, or null for an
// empty animation, one without frames, or one that ended in this frame.
TGAnimation* StartAnimation(const TQuistralenObject& dataAnimation, TAnimationOwner* owner, bool reverse,
    int sizePercent);
// Removes the running animation of a data animation; with the animation trace on, says
// so when none runs.
void HideAnimation(const TQuistralenObject& animation);
// Removes one owner; the animation is removed with its last owner.
void HideAnimationOfOwner(TGAnimation* animation, TAnimationOwner* owner);
// Hides a preloaded animation (it stays listed), deletes any other. Inside a walk of
// the list the deletion waits for the end of the outermost walk; a second removal of
// the same animation does nothing.
void RemoveAnimation(TGAnimation* animation);
// Starts an animation for the managed object of its parent (none when the scene does
// not show it); null when it was already active or shows nothing. An outfit's
// animation is played by the character wearing it as its explicit animation; null when
// that character already plays one.
TGAnimation* StartOwnedAnimation(const TQuistralenObject& dataAnimation, bool reverse);
// Hides the animation; an outfit's animation stops only when it is the explicit one its
// character plays, which then stands again.
void StopOwnedAnimation(const TQuistralenObject& dataAnimation);
// A managed object made again (a scene rebuilt, a savegame read) takes up the active
// animations whose owner object is its data object.
void AttachRunningAnimations(TManagedObject& object);
void PreloadAnimation(const TQuistralenObject& dataAnimation);
void UnloadAnimation(const TQuistralenObject& dataAnimation);

// Steps every running animation and removes those that have ended.
void ProcessAnimations();
// Deletes every running animation (game teardown).
void DeleteAllAnimations();

void StopAnimationsForMenu();
void ContinueAnimationsForScene();

TGAnimation* FindRunningAnimation(const TQuistralenObject& dataAnimation);
bool IsAnimationActive(const TQuistralenObject& dataAnimation);
TQuistralenObject FindRunningAnimationByName(const std::string& name);
// By the id of the data animation.
TQuistralenObject FindRunningAnimationById(int id);
void GetRunningAnimations(TQuistralenObjectList& list);
int GetRunningAnimationCount();
// The running animation at a position of the list (removed ones skipped), or null.
TGAnimation* GetRunningAnimationAt(int index);

// Before a savegame is written: only preloaded animations and those started by an action
// part or a script are saved; the others are rebuilt by their owners.
void PrepareRunningAnimationsForSave();
// After a savegame is read: the list is rebuilt from table ActiveAnimations.
void LoadAnimation();

void SetAnimationStartedHandler(const std::string& name);
void SetAnimationStoppedHandler(const std::string& name);

int64_t GetRunningAnimationsMemorySize();
// Console listings.
void PrintAnimations(std::vector<std::string>& lines, bool preloadedOnly);
void FormatAnimationDetails(const TGAnimation& animation, std::vector<std::string>& lines);
TQuistralenObject FindObjectAnimationByName(const TQuistralenObject& container, const std::string& objectName,
    const std::string& animationName);
TQuistralenObject FindCharacterAnimationByName(const TQuistralenObject& character, const std::string& animationName);
