#pragma once
// The view that shows the current scene: one for the whole game, owned by the game
// control and re-targeted by every scene change. Once the game is built it is the
// control that fills the screen.
//
// The operations the game control uses are virtual: tests replace them.

#include <memory>
#include <vector>

#include "data/EventHandlerInterface.h"
#include "data/QuistralenObject.h"
#include "graphics/ParticleSystem.h"
#include "graphics/PictureIO.h"
#include "platform/Stopwatch.h"
#include "runtime/ManagedObject.h"
#include "runtime/PaintControl.h"
#include "runtime/SavegameList.h"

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
    // Scene changes that place a character (an empty one is the current character): at
    // a point of the scene, or at an object's walk-to point on the object's scene
    // (direction -1 turns it away from the object's own direction).
    virtual void ChangeSceneWithCharacter(const TQuistralenObject& character, const TQuistralenObject& scene,
        bool transition, const TPoint& point, int direction)
    {
    }
    virtual void ChangeSceneAtObject(const TQuistralenObject& character, const TQuistralenObject& object,
        bool transition, int direction)
    {
    }
    // Characters moved between scenes without changing the shown one. Point (-1, -1)
    // places at the walk-to point of the shown scene's first object.
    virtual void PlaceCharacter(const TQuistralenObject& character, const TPoint& point, int direction,
        const TQuistralenObject& scene)
    {
    }
    virtual void MoveCharacterToObject(const TQuistralenObject& character, const TQuistralenObject& object,
        int direction)
    {
    }
    virtual void MoveCharacterToScene(const TQuistralenObject& character, const TQuistralenObject& scene,
        const TPoint& point)
    {
    }
    // The tint of a character standing at a scene point: the light map's colour there
    // (or grey without one) scaled by the brightness.
    virtual int GetLightAt(const TPoint& point) const { return -1; }
    // The characters whose scene is the shown scene.
    virtual std::vector<TGCharacter*> GetCharacters() const = 0;
    // Once a frame: objects and characters into drawing order.
    virtual void SortPaintList() = 0;
    // Once a frame: the timed fade of the scene's objects.
    virtual void ObjectFadeTick() = 0;
    virtual bool IsMenuShown() const = 0;
    virtual bool IsChangingScene() const = 0;
    // Where the next set-up of a playable scene scrolls to; (-1, -1) centres the view on
    // the current character. A menu set up in between keeps it for the scene after it.
    virtual void SetReturnScroll(const TPoint& point) = 0;
    // Scene brightness 0..1 and the alpha of the objects' fade.
    virtual float GetBrightness() const { return 1.0f; }
    virtual float GetObjectAlpha() const { return 1.0f; }
    // Kind 0 or 1: every scene object survives the next count scene changes; kind 0 or
    // 2: every scene character too.
    virtual void KeepObjects(int kind, int count) {}
    // The timed fade of all the scene's objects in or out.
    virtual void StartObjectFade(bool show, int milliseconds) {}
    // The topmost object drawn at a window point that the filter lets through.
    virtual TManagedObject* ObjectAt(const TWindowPoint& window, const THitFilter& filter) const { return nullptr; }
    virtual TManagedObject* FindManagedObject(const TQuistralenObject& data) const { return nullptr; }
    // A menu's savegame slot under the window point becomes the selected one; the
    // savegame screen fills it in.
    virtual void SelectSavegameSlotAt(const TWindowPoint& window) {}
    // The menu's savegame list: the entry under a window point, the selected entry (a
    // new one past the last with create), deleting the selected one, paging.
    virtual TMSavegame* SavegameSlotAt(const TWindowPoint& window) const { return nullptr; }
    virtual TMSavegame* GetSavegameSlot(bool create) { return nullptr; }
    virtual void DeleteSelectedSavegameSlot() {}
    virtual void ScrollSavegameSlots(bool back) {}
    // The last scene that is not a menu and the scroll to return to in it.
    virtual TQuistralenObject GetLastPlayableScene(TPoint& returnScroll) const
    {
        returnScroll = GetScrollPos();
        return GetSceneObject();
    }
    // After a savegame is read: nothing is kept any more.
    virtual void DropKeptObjects() {}
    // After a savegame is read: the saved scene is shown without a transition, made
    // anew from the loaded data. The leave actions of a playable scene shown before do
    // not run (the values they would change are the ones just loaded); a menu's do.
    virtual void RestoreScene(const TQuistralenObject& scene) { ShowScene(scene, false); }
};

// The scene view the player runs: the objects of the shown scene (in reverse order of
// its object list), its characters, the sorted paint list, the objects kept alive from
// earlier scenes, the fade of all objects, and the scene change that re-targets it.
class THScene : public TGScene, public TEventHandlerInterface {
public:
    THScene();
    ~THScene() override;

    const TQuistralenObject& GetSceneObject() const override { return m_Scene; }
    void SetSceneObject(const TQuistralenObject& scene) override;
    void ShowScene(const TQuistralenObject& scene, bool transition) override;
    void RestoreScene(const TQuistralenObject& scene) override;
    void ChangeSceneWithCharacter(const TQuistralenObject& character, const TQuistralenObject& scene,
        bool transition, const TPoint& point, int direction) override;
    void ChangeSceneAtObject(const TQuistralenObject& character, const TQuistralenObject& object, bool transition,
        int direction) override;
    void PlaceCharacter(const TQuistralenObject& character, const TPoint& point, int direction,
        const TQuistralenObject& scene) override;
    void MoveCharacterToObject(const TQuistralenObject& character, const TQuistralenObject& object,
        int direction) override;
    void MoveCharacterToScene(const TQuistralenObject& character, const TQuistralenObject& scene,
        const TPoint& point) override;
    int GetLightAt(const TPoint& point) const override;
    std::vector<TGCharacter*> GetCharacters() const override { return m_Characters; }
    void SortPaintList() override;
    void ObjectFadeTick() override;
    bool IsMenuShown() const override { return m_MenuShown; }
    bool IsChangingScene() const override { return m_ChangingScene; }
    // Set from outside (a restore, a skipped cutscene), it is for whichever playable
    // scene is set up next.
    void SetReturnScroll(const TPoint& point) override
    {
        m_ReturnScroll = point;
        m_ReturnScene = TQuistralenObject();
    }
    const TPoint& GetReturnScroll() const { return m_ReturnScroll; }
    void Paint() override;
    float GetBrightness() const override { return m_Brightness; }
    float GetObjectAlpha() const override { return m_ObjectAlpha; }
    TManagedObject* ObjectAt(const TWindowPoint& window, const THitFilter& filter) const override;
    TManagedObject* FindManagedObject(const TQuistralenObject& data) const override;
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override;
    // The slots are placed in the scene's areas: in its content coordinates.
    void SelectSavegameSlotAt(const TWindowPoint& window) override
    {
        m_SavegameList.SelectSavegameSlotAt(ScreenToView(window));
    }
    TMSavegame* SavegameSlotAt(const TWindowPoint& window) const override
    {
        return m_SavegameList.SavegameSlotAt(ScreenToView(window));
    }
    TMSavegame* GetSavegameSlot(bool create) override { return m_SavegameList.GetSavegameSlot(create); }
    void DeleteSelectedSavegameSlot() override { m_SavegameList.DeleteSelectedSavegameSlot(); }
    void ScrollSavegameSlots(bool back) override { m_SavegameList.ScrollSavegameSlots(back); }
    const TSavegameList& GetSavegameList() const { return m_SavegameList; }

    // The scene change: fades out with the music, runs the leave actions, switches to the
    // new scene, places a given character, sets the scene up, rebuilds it, runs its
    // enter actions and fades in. A change asked for while one runs is refused.
    void ChangeScene(bool transition, const TQuistralenObject& scene, const TQuistralenObject& character,
        const TPoint& point, int direction);
    // Background, light map, view, menu or playable mode, scroll, interfaces, cursor.
    void SetupScene();
    // One frame of the shown scene drawn without presenting it.
    void PaintPreview();
    // The shown scene's music, or the current one kept or faded out.
    void StartSceneMusic();
    // The shown scene's music changed while shown: cross-faded to the new one.
    void RestartSceneMusic();
    // The shown scene's music volume or balance changed while it plays.
    void ApplyMusicVolume();
    void LoadLightMap();
    const TPictureIO& GetLightMap() const { return m_LightMap; }
    // Objects of the new scene (made anew, or kept ones taken back), then its
    // characters, then the paint list.
    void RebuildSceneObjects();
    void UpdateSceneCharacters();
    void KeepObjects(int kind, int count) override;
    // After a savegame is read: nothing is kept any more.
    void DropKeptObjects() override;
    void StartObjectFade(bool show, int milliseconds) override;
    int GetObjectFadeState() const { return m_ObjectFadeState; }

    const std::vector<std::unique_ptr<TManagedObject>>& GetObjects() const { return m_Objects; }
    const std::vector<std::unique_ptr<TManagedObject>>& GetKeptObjects() const { return m_KeptObjects; }
    const std::vector<TManagedObject*>& GetPaintList() const { return m_PaintList; }
    const TQuistralenObject& GetLastPlayableScene() const { return m_LastPlayableScene; }
    TQuistralenObject GetLastPlayableScene(TPoint& returnScroll) const override
    {
        returnScroll = m_MenuShown ? m_SavedScroll : GetScrollPos();
        return m_LastPlayableScene;
    }
    // The scene's particle effect; empty when the scene has no particle container.
    const TGParticleSystem& GetParticleSystem() const { return m_Particles; }

private:
    void ListenTo(const TQuistralenObject& scene);
    // False, with a log line, while a scene change runs.
    bool MayChangeScene(const TQuistralenObject& scene) const;
    // Starts and runs at once the shown scene's actions of one execution type.
    void RunSceneActions(int executionType);
    void EnterMenu();
    void LeaveMenu();
    void ApplyBrightness(int percent);
    void ApplyScrollLimits();
    void SelectCursor();

    TQuistralenObject m_Scene;
    TQuistralenObject m_ListenedScene;
    float m_Brightness = 1.0f;
    TPictureIO m_Background;
    TPictureIO m_LightMap;
    float m_LightMapScaleX = 0.0f;
    float m_LightMapScaleY = 0.0f;
    TPoint m_ReturnScroll{-1, -1};
    // The playable scene the return scroll belongs to; empty: the next playable one.
    TQuistralenObject m_ReturnScene;
    bool m_MenuShown = true;
    TQuistralenObject m_LastPlayableScene;
    TPoint m_SavedScroll;
    std::vector<std::unique_ptr<TManagedObject>> m_Objects;
    std::vector<TGCharacter*> m_Characters;
    std::vector<TManagedObject*> m_PaintList;
    // Objects of earlier scenes, each owned here only, until their counter runs out.
    std::vector<std::unique_ptr<TManagedObject>> m_KeptObjects;
    bool m_ChangingScene = false;
    // The scene change shows a restored savegame: no leave or enter actions.
    bool m_Restoring = false;
    // The fade kind of the running scene change: slides leave the interfaces out of the
    // snapshots.
    int m_FadeKind = 0;
    int m_ObjectFadeState = 0;
    int m_ObjectFadeTime = 0;
    TStopwatch m_ObjectFadeStopwatch;
    // Hidden until the first fade in: overlays start with it.
    float m_ObjectAlpha = 0.0f;
    float m_ObjectAlphaStart = 0.0f;
    float m_ObjectAlphaTarget = 0.0f;
    bool m_ParticlesActive = false;
    TGParticleSystem m_Particles;
    // Time not yet given to the particles.
    TStopwatch m_ParticleStopwatch;
    TSavegameList m_SavegameList;
};

// The scene view the player shows; null before one is made.
TGScene* GetShownSceneView();
// Another scene view takes its place (tests); null leaves none.
void SetShownSceneView(TGScene* view);

// A scene's area that runs actions when characters enter it: its border polygons (a
// polygon inside another cuts a hole), their bounding box, and whether any of its area
// actions fire for characters in any scene.
class TSceneActionArea : public TQuistralenObject {
public:
    explicit TSceneActionArea(const TQuistralenObject& area);
    bool Contains(const TPoint& point) const;
    // For characters on the shown scene (or any scene when one of its actions says so)
    // that one of its area actions names: any, none, or this character.
    bool AppliesTo(const TQuistralenObject& character) const;
    const TRect& GetBoundingBox() const { return m_BoundingBox; }

private:
    TPolygonList m_Polygons;
    TRect m_BoundingBox;
    bool m_AnyScene = false;
};

// The runtime action areas of every scene, built when the game is built.
void BuildAllActionAreas(const TQuistralenObject& game);
void DeleteAllActionAreas();
// The action areas of a scene; null when it has none.
const std::vector<std::unique_ptr<TSceneActionArea>>* GetActionAreas(const TQuistralenObject& scene);
// Every character on the scene walks the given way system from now on (keeping its
// rows).
void GiveWaySystem(const TQuistralenObject& scene, const TQuistralenObject& waySystem);
// Frees the scene module's program-wide caches (the action areas) at game teardown.
void FreeSceneCaches();
