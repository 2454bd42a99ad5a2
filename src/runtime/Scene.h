#pragma once
// The view that shows the current scene: one for the whole game, owned by the game
// control and re-targeted by every scene change. Once the game is built it is the
// control that fills the screen.
//
// Only the operations the game control uses so far are here (keep them virtual: tests
// replace them). Until scenes run, TBasicScene stands in: it knows which scene it shows
// and keeps the game's shown-scene field in step, and draws nothing.

#include <vector>

#include "data/QuistralenObject.h"
#include "runtime/PaintControl.h"

class TGCharacter;

class TGScene : public TPaintControl {
public:
    // The shown scene's data object.
    virtual const TQuistralenObject& GetSceneObject() const = 0;
    // Takes a scene as the shown one without a scene change (the game is being built).
    virtual void SetSceneObject(const TQuistralenObject& scene) = 0;
    // The scene change to another scene (or the same one again), with or without the
    // game's transition.
    virtual void ShowScene(const TQuistralenObject& scene, bool transition) = 0;
    // The characters whose scene is the shown scene.
    virtual std::vector<TGCharacter*> GetCharacters() const = 0;
    // Once a frame: objects and characters into drawing order.
    virtual void SortPaintList() = 0;
    // Once a frame: the timed fade of the scene's objects.
    virtual void ObjectFadeTick() = 0;
    virtual bool IsMenuShown() const = 0;
    virtual bool IsChangingScene() const = 0;
    // Where the next set-up of a playable scene scrolls to; (-1, -1) centres the view on
    // the current character.
    virtual void SetReturnScroll(const TPoint& point) = 0;
};

class TBasicScene : public TGScene {
public:
    const TQuistralenObject& GetSceneObject() const override { return m_Scene; }
    void SetSceneObject(const TQuistralenObject& scene) override { m_Scene = scene; }
    void ShowScene(const TQuistralenObject& scene, bool transition) override;
    std::vector<TGCharacter*> GetCharacters() const override { return {}; }
    void SortPaintList() override {}
    void ObjectFadeTick() override {}
    bool IsMenuShown() const override;
    bool IsChangingScene() const override { return false; }
    void SetReturnScroll(const TPoint& point) override { m_ReturnScroll = point; }
    const TPoint& GetReturnScroll() const { return m_ReturnScroll; }
    void Paint() override;

private:
    TQuistralenObject m_Scene;
    TPoint m_ReturnScroll {-1, -1};
};

// The runtime action areas of every scene, built when the game is built.
void BuildAllActionAreas(const TQuistralenObject& game);
// Frees the scene module's program-wide caches (the action areas) at game teardown.
void FreeSceneCaches();
