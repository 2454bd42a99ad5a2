#pragma once
// A character of the running game: the game control builds one for every character of
// the project when the game loads and keeps them, in project order, until it ends.
// TMCharacter is what the scene sorts, paints and hit-tests; TGCharacter adds outfits,
// animation states, idle animations, comments, inventories, the walk sound and walking;
// THCharacter reacts to changes of the character's and its outfit's data fields.
//
// The operations the game control and the scene call are virtual: tests replace them.

#include <vector>

#include "data/EventHandlerInterface.h"
#include "data/Geometry.h"
#include "data/QuistralenObject.h"
#include "platform/FileName.h"
#include "platform/Stopwatch.h"
#include "runtime/ManagedObject.h"
#include "runtime/WalkPath.h"

class TGInterface;
class TSceneActionArea;

// What a character is doing (character field 508).
enum TCharacterAnimState : int {
    eAnimStateNone = 0,
    eAnimStateWalking = 1,
    eAnimStateTalking = 2,
    eAnimStateStanding = 3,
    eAnimStateExplicit = 4,
    eAnimStateRandom = 5,
};

// Walk state (character field 511); 0 only while outfit animations unload.
enum TCharacterWalkState : int {
    eWalkStateUnloading = 0,
    eWalkStateStanding = 2,
    eWalkStateWalking = 3,
};

// Comments a character says on a command (the key; empty for the default group).
struct TCommentGroup {
    TQuistralenObject key;
    std::vector<TQuistralenObject> texts;
};

// The direction opposite an angle in degrees.
int OppositeDirection(int angle);

// The distance a character walks in a frame of that many milliseconds.
float WalkingDistance(int scale, float speed, float milliseconds);

// Moves an item between two characters' item lists.
void MoveItem(const TQuistralenObject& from, const TQuistralenObject& to, const TQuistralenObject& item);
// Gives every item of one character to another; the giver ends with none.
void MoveAllItems(const TQuistralenObject& from, const TQuistralenObject& to);

class TGCharacter;
// The runtime character of a data object; null when it names none.
TGCharacter* FindRuntimeCharacter(const TQuistralenObject& data);

class TMCharacter : public TManagedObject {
public:
    explicit TMCharacter(const TQuistralenObject& character);

    bool HitTestFiltered(const TPoint& point, const THitFilter& filter) override;
    bool HitTest(const TPoint& point) override;
    int GetPaintOrder() const override { return GetPosition().y; }
    std::string GetDisplayName() const override;
    // The added animation becomes the current one.
    void AddAnimation(TGAnimation* animation) override;
    int GetDirection() const override;
    void GetActions(TQuistralenObjectList& actions) const override;
    // Where what the character shows now was last drawn, in the scene's coordinates (a
    // model's part of its picture); all zero when nothing.
    virtual TRect GetScreenRect() const = 0;

protected:
    int GetOwnAnimationField() const override { return -1; }
    // The picture hit-tested and drawn now: the shown frame, else the own picture.
    TPictureIO* ShownPicture() const;
};

class TGCharacter : public TMCharacter {
public:
    // Standing on the given scene, no animation state.
    TGCharacter(const TQuistralenObject& character, const TQuistralenObject& scene);
    ~TGCharacter() override;

    virtual const TQuistralenObject& GetDataObject() const { return *this; }
    // What the scene sorts and paints for the character.
    virtual TManagedObject* GetManagedObject() { return this; }

    // Builds the outfit's animation lists, comments and walk sound.
    virtual void ReloadOutfit();
    // Puts the character on a scene at a point, facing a direction in degrees (-1 keeps it).
    virtual void PlaceOnScene(const TQuistralenObject& scene, const TPoint& point, int direction);
    // Per frame, for the characters of the shown scene: random animations when idle.
    virtual void UpdateIdle();
    // Per frame, for every character: one walking step, then approaching and following.
    virtual void StepWalking();
    virtual void UpdateApproachAndFollow();
    // Ends a walk at once at its destination.
    virtual void FinishWalk();
    // Stops the animation the character plays; refresh lets it stand again.
    virtual void StopAnimation(bool refresh);
    virtual void RebuildInventoryInterfaces();
    // The current character's inventory interfaces show its items (field 663); another
    // character's items are not shown.
    void RefreshInventoryItems();
    // The shown interfaces named by the character's inventory-interface list.
    virtual std::vector<TGInterface*> GetInventoryInterfaces() const { return m_InventoryInterfaces; }
    virtual TPoint GetPosition() const { return TManagedObject::GetPosition(); }
    // Size percent of the character's pictures.
    virtual int GetScale() const;
    virtual bool IsWalkSoundPlaying() const { return m_WalkSoundPlaying; }
    virtual const TFileName& GetWalkSound() const { return m_WalkSound; }

    // The shown scene takes the character up (scale rows from its background height) or
    // lets it go.
    virtual void EnterShownScene(int rows, bool preload);
    virtual void LeaveShownScene(bool unload);

    // Outfits and animations.
    void SetOutfit(const TQuistralenObject& outfit);
    void SetUnloadOutfitAnimations(bool unload) { m_UnloadOutfitAnimations = unload; }
    void PreloadOutfitAnimations();
    void UnloadOutfitAnimations();
    int FindDirectionIndex(int angle, int state) const;
    TGAnimation* PlayAnimation(const TQuistralenObject& animation, int state, bool argument);
    void PlayWalkAnimation();
    void PlayTalkAnimation();
    void PlayStandingAnimation();
    void StopIfTalkAnimation();
    bool IsPlayingExplicitAnimation() const;
    void RefreshAnimation();
    void SetDirection(int angle);
    void RemoveAnimation(TGAnimation* animation) override;
    int GetDirectionIndex() const { return m_DirectionIndex; }
    const std::vector<TQuistralenObject>& GetWalkAnimations() const { return m_WalkAnimations; }
    const std::vector<TQuistralenObject>& GetTalkAnimations() const { return m_TalkAnimations; }
    const std::vector<TQuistralenObject>& GetStandingAnimations() const { return m_StandingAnimations; }
    float GetWalkSpeed() const { return m_WalkSpeed; }
    void SetWalkSpeed(float speed) { m_WalkSpeed = speed; }

    // Idle and random animations.
    virtual void ResetIdleTimer();
    void PlayRandomAnimation();
    int GetIdleDelay() const { return m_IdleDelay; }

    // Comments.
    void BuildComments(const TQuistralenObject& commentSet);
    void SayComment(const TQuistralenObject& command);
    void CommentCommand(const TQuistralenObject& command) override { SayComment(command); }
    const std::vector<TCommentGroup>& GetComments() const { return m_Comments; }

    bool ReceiveItem(const TObjectEvent& event) override;

    // The walk sound.
    void SetWalkSound(const TFileName& path);
    void StartWalkSound();
    void StopWalkSound();

    void Paint() override;
    TRect GetScreenRect() const override;
    void OnAlphaChanged() override;
    void AfterLoad() override;
    void BeforeSave() override;
    // Time spent in a menu does not count for walking and fading.
    void ShiftTimersByPause(int milliseconds);

    // Walking.
    bool IsWalking() const { return m_WalkState != eWalkStateStanding && m_WalkState != eWalkStateUnloading; }
    int GetWalkState() const { return m_WalkState; }
    void WalkTo(const TPoint& point, bool keepObject);
    void StopWalking(bool refresh);
    void StopWalking() override { StopWalking(true); }
    void Approach(TGCharacter& other, int eventType);
    bool IsNear(const TGCharacter& other, bool followMode) const;
    bool IsAtPositionOf(const TManagedObject& other) const override;
    void OnCharacterArrived(TManagedObject& character) override;
    void WalkToAndDefer(TManagedObject& character, int eventType) override;
    void TurnToObject(const TQuistralenObject& object);
    void SetWaySystem(const TQuistralenObject& waySystem, bool keepRowCount);
    void SetFollowedCharacter(TGCharacter* followed);
    TGCharacter* GetFollowedCharacter() const { return m_FollowedCharacter; }
    void SetFollowDistance(int distance) { m_FollowDistance = distance; }
    void RestartRetargetStopwatch() { m_RetargetStopwatch.Restart(); }
    bool HasWalkArea() const { return m_HasWalkArea; }
    TWalkPath& GetWalkPath() { return m_WalkPath; }
    const std::vector<TSceneActionArea*>& GetOccupiedAreas() const { return m_OccupiedAreas; }

protected:
    void ClearOutfit();
    void StopIfStandingAnimation();
    void StopIfWalkAnimation();
    void UpdatePlacement();
    void UpdateAnimationPlacement();
    void SetExactPosition(double x, double y);
    int GetCurrentWalkDirection() const;
    // Action areas the character entered or left in this step.
    void UpdateActionAreas();
    // The walk reached the destination object: turn, stop, deliver the waiting command.
    void ArriveAtObject(const TQuistralenObject& object);
    bool IsInShownScene() const;

    std::vector<TGInterface*> m_InventoryInterfaces;
    double m_ExactX = 0.0;
    double m_ExactY = 0.0;
    int m_WalkState = eWalkStateStanding;
    int m_DirectionIndex = -1;
    std::vector<int> m_WalkDirections;
    TStopwatch m_WalkStopwatch;
    float m_WalkSpeed = 350.0f;
    TFileName m_WalkSound;
    bool m_WalkSoundValid = false;
    bool m_WalkSoundPlaying = false;
    TWalkPath m_WalkPath;
    TQuistralenObject m_CurrentOutfit;
    bool m_UnloadOutfitAnimations = true;
    std::vector<TQuistralenObject> m_WalkAnimations;
    std::vector<TQuistralenObject> m_TalkAnimations;
    std::vector<TQuistralenObject> m_StandingAnimations;
    std::vector<int> m_TalkDirections;
    std::vector<int> m_StandingDirections;
    TStopwatch m_IdleStopwatch;
    int m_IdleDelay = 0;
    TStopwatch m_RetargetStopwatch;
    TGCharacter* m_FollowedCharacter = nullptr;
    int m_FollowDistance = -1;
    std::vector<TCommentGroup> m_Comments;
    bool m_HasWalkArea = false;
    std::vector<TSceneActionArea*> m_OccupiedAreas;
};

class THCharacter : public TGCharacter, public TEventHandlerInterface {
public:
    THCharacter(const TQuistralenObject& character, const TQuistralenObject& scene);
    ~THCharacter() override;
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override;

private:
    void OnOutfitChanged();
    // Its interfaces changed: unless its command is a button of one of them, the first
    // of them with a selected command selects it again, which makes it the command.
    void ReselectCommandOfInterfaces();
    // Its scene was written: moved there, taking the shown scene along when it is the
    // current character.
    void OnSceneWritten(const TQuistralenObject& previous);

    // The outfit listened to (its walk speed).
    TQuistralenObject m_ListenedOutfit;
};

// The direction index for an angle in a list of directions kept ascending, with the
// variant offset; -1 for an empty list.
int FindDirectionIndexIn(const std::vector<int>& directions, int angle, int variant);
