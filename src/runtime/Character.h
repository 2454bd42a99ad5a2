#pragma once
// A character of the running game: the game control builds one for every character of
// the project when the game loads and keeps them, in project order, until it ends.
//
// Only the operations the game control uses so far are here (keep them virtual: tests
// replace them). Until characters walk and animate, TBasicCharacter stands in: it keeps
// its data object's scene, position and direction and does nothing else.

#include <memory>
#include <vector>

#include "data/Geometry.h"
#include "data/QuistralenObject.h"
#include "platform/FileName.h"

class TGInterface;
class TManagedObject;

class TGCharacter {
public:
    virtual ~TGCharacter() = default;

    virtual const TQuistralenObject& GetDataObject() const = 0;
    // Builds the outfit's animation lists, comments and walk sound.
    virtual void ReloadOutfit() = 0;
    // Puts the character on a scene at a point, facing a direction in degrees.
    virtual void PlaceOnScene(const TQuistralenObject& scene, const TPoint& point, int direction) = 0;
    // Per frame, for the characters of the shown scene: random animations when idle.
    virtual void UpdateIdle() = 0;
    // Per frame, for every character: one walking step, then approaching and following.
    virtual void StepWalking() = 0;
    virtual void UpdateApproachAndFollow() = 0;
    // Ends a walk at once at its destination.
    virtual void FinishWalk() = 0;
    // Stops the animation the character plays; refresh lets it stand again.
    virtual void StopAnimation(bool refresh) = 0;
    virtual void RebuildInventoryInterfaces() = 0;
    // The shown interfaces named by the character's inventory-interface list.
    virtual std::vector<TGInterface*> GetInventoryInterfaces() const = 0;
    virtual TPoint GetPosition() const = 0;
    // Size percent of the character's pictures.
    virtual int GetScale() const = 0;
    virtual bool IsWalkSoundPlaying() const = 0;
    virtual const TFileName& GetWalkSound() const = 0;
    // What the scene sorts and paints for the character; null when it shows nothing.
    virtual TManagedObject* GetManagedObject() { return nullptr; }
};

class TBasicCharacter : public TGCharacter {
public:
    // Standing on the given scene, no animation state.
    TBasicCharacter(const TQuistralenObject& character, const TQuistralenObject& scene);
    ~TBasicCharacter() override;

    const TQuistralenObject& GetDataObject() const override { return m_Character; }
    void ReloadOutfit() override {}
    void PlaceOnScene(const TQuistralenObject& scene, const TPoint& point, int direction) override;
    void UpdateIdle() override {}
    void StepWalking() override {}
    void UpdateApproachAndFollow() override {}
    void FinishWalk() override {}
    void StopAnimation(bool refresh) override {}
    void RebuildInventoryInterfaces() override {}
    std::vector<TGInterface*> GetInventoryInterfaces() const override { return {}; }
    TPoint GetPosition() const override;
    int GetScale() const override { return 100; }
    bool IsWalkSoundPlaying() const override { return false; }
    const TFileName& GetWalkSound() const override { return m_WalkSound; }
    TManagedObject* GetManagedObject() override { return m_Shown.get(); }

private:
    TQuistralenObject m_Character;
    // Sorted by its feet, never hit.
    std::unique_ptr<TManagedObject> m_Shown;
    TFileName m_WalkSound;
};
