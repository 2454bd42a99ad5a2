// The scene change of the shown scene view: fades and transitions with the music, the
// leave and enter actions, the scene set-up with the way into and out of menus, the
// light map, and the moves of characters between scenes.

#include <algorithm>

#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "graphics/GraphicsInterface.h"
#include "mmedialib/SoundInterface.h"
#include "platform/Log.h"
#include "platform/NumberUtil.h"
#include "runtime/ActionHost.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/DisplayedText.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"

namespace {

constexpr int kExecutionAtBeginningOfScene = 31;
constexpr int kExecutionAtEndOfScene = 32;
// Characters kept loaded while a menu is shown live this many scene changes.
constexpr int kMenuSceneCounter = 3;
// The cross-fade to a scene's music changed while the scene is shown.
constexpr int kMusicChangeFadeTime = 3000;

// Fade kinds of the game.
enum TSceneFadeKind : int {
    eSceneFadeNo = 0,
    eSceneFadeIn = 1,
    eSceneFadeOut = 2,
    eSceneFadeInAndOut = 3,
    eSceneFadeToNew = 4,
    eSceneShiftLeft = 5,
    eSceneShiftRight = 6,
    eSceneTunnelEffect = 7,
};

// What a fade kind does around the switch: a music fade and a transition (0 none)
// before it, and after it; snapshot kinds draw between two captured screens.
struct TSceneFadeSteps {
    int musicBefore = -1; // -1: no music fade
    int transitionBefore = 0;
    int timeBefore = 0;
    bool snapshots = false;
    int musicAfter = -1;
    int transitionAfter = 0;
    int timeAfter = 0;
};

TSceneFadeSteps FadeStepsOf(int kind, int time)
{
    const int half = time / 2;
    switch (kind) {
    case eSceneFadeNo:
        return {-1, 0, 0, false, eFadeNone, 0, time};
    case eSceneFadeIn:
        return {-1, 0, 0, false, eFadeIn, eTransitionFadeIn, time};
    case eSceneFadeOut:
        return {eFadeOut, eTransitionFadeOut, time, false, -1, 0, 0};
    case eSceneFadeInAndOut:
        return {eFadeOut, eTransitionFadeOut, half, false, eFadeIn, eTransitionFadeIn, half};
    case eSceneFadeToNew:
        return {-1, 0, 0, true, eFadeToNew, eTransitionCrossFade, time};
    case eSceneShiftLeft:
        return {-1, 0, 0, true, eFadeToNew, eTransitionSlideLeft, time};
    case eSceneShiftRight:
        return {-1, 0, 0, true, eFadeToNew, eTransitionSlideRight, time};
    case eSceneTunnelEffect:
        return {eFadeOut, eTransitionIrisClose, half, false, eFadeIn, eTransitionIrisOpen, half};
    default:
        return {-1, 0, 0, true, kind, kind, time};
    }
}

TGCharacter* RuntimeCharacter(const TQuistralenObject& character)
{
    for (TGCharacter* candidate : GetSceneHost().GetAllCharacters()) {
        if (candidate->GetDataObject() == character)
            return candidate;
    }
    return GetSceneHost().GetCurrentRuntimeCharacter();
}

// An empty character means the current one.
TQuistralenObject CharacterOrCurrent(const TQuistralenObject& character)
{
    if (character.IsValid())
        return character;
    return GetActionHost().GetGameObject().GetLink(kFieldGameCurrentCharacter);
}

// The scene an object belongs to; empty when its parent is no scene.
TQuistralenObject SceneOf(const TQuistralenObject& object)
{
    TQuistralenObject parent = object.GetParent();
    if (parent.IsInvalid() || parent.GetKey().tableId != eTableScenes)
        return {};
    return parent;
}

void ResetCommandState()
{
    if (TCommandState* state = GetSceneHost().GetCommandState())
        state->ResetCommand();
}

void PlayMusic(TSoundInterface& sound, const TQuistralenObject& scene, bool fade)
{
    sound.Play(scene.GetPath(kFieldSceneMusic).GetFullPath(), scene.GetInt(kFieldSceneMusicVolume),
        scene.GetInt(kFieldSceneMusicBalance), true, eSoundMusic, fade);
}

bool HasMusic(const TQuistralenObject& scene) { return !scene.GetPath(kFieldSceneMusic).GetFullPath().empty(); }

// One snapshot of the screen; null when it could not be taken.
TTextureSet* TakeSnapshot()
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    TTextureSet* snapshot = nullptr;
    if (!graphics || !graphics->CaptureScreenTexture(snapshot)) {
        if (graphics && snapshot)
            graphics->FreeTextureSet(snapshot);
        return nullptr;
    }
    return snapshot;
}

void FreeSnapshot(TTextureSet*& snapshot)
{
    if (snapshot)
        if (TGraphicsInterface* graphics = GetGraphicsInterface())
            graphics->FreeTextureSet(snapshot);
    snapshot = nullptr;
}

} // namespace

// --- the entries ---

bool THScene::MayChangeScene(const TQuistralenObject& scene) const
{
    if (!m_ChangingScene)
        return true;
    LogWarning("The scene change to '%s' is refused: a scene change is running",
        scene.IsValid() ? scene.GetName().c_str() : "");
    return false;
}

void THScene::ShowScene(const TQuistralenObject& scene, bool transition)
{
    if (scene.IsInvalid() || !MayChangeScene(scene))
        return;
    ListenTo(scene);
    ChangeScene(transition, scene, TQuistralenObject(), TPoint(0, 0), -1);
    GetSceneHost().ScrollToFollowedCharacter(GetActionHost().GetGameObject().GetLink(kFieldGameFollowedCharacter));
}

void THScene::RestoreScene(const TQuistralenObject& scene)
{
    if (scene.IsInvalid() || !MayChangeScene(scene))
        return;
    // As ShowScene, but the view's follow state stays as the savegame holds it.
    m_Restoring = true;
    ListenTo(scene);
    ChangeScene(false, scene, TQuistralenObject(), TPoint(0, 0), -1);
    m_Restoring = false;
}

void THScene::ChangeSceneWithCharacter(const TQuistralenObject& character, const TQuistralenObject& scene,
    bool transition, const TPoint& point, int direction)
{
    if (scene.IsInvalid() || !MayChangeScene(scene))
        return;
    ListenTo(scene);
    ChangeScene(transition, scene, CharacterOrCurrent(character), point, direction);
}

void THScene::ChangeSceneAtObject(const TQuistralenObject& character, const TQuistralenObject& object,
    bool transition, int direction)
{
    const TQuistralenObject scene = SceneOf(object);
    if (scene.IsInvalid() || !MayChangeScene(scene))
        return;
    if (direction == -1)
        direction = OppositeDirection(object.GetInt(kFieldObjectDirection));
    ListenTo(scene);
    ChangeScene(transition, scene, CharacterOrCurrent(character), object.GetPoint(kFieldObjectWalkTo), direction);
}

// --- the scene change ---

void THScene::ChangeScene(bool transition, const TQuistralenObject& scene, const TQuistralenObject& character,
    const TPoint& point, int direction)
{
    if (scene.IsInvalid() || !MayChangeScene(scene))
        return;
    TQuistralenObject game = GetActionHost().GetGameObject();
    TSoundInterface* sound = GetActionHost().GetSoundInterface();
    TGraphicsInterface* graphics = GetGraphicsInterface();
    const int kind = game.GetInt(kFieldGameSceneFadeKind);
    const TSceneFadeSteps steps = FadeStepsOf(kind, game.GetInt(kFieldGameSceneFadeTime));
    const bool fades = kind != eSceneFadeNo && transition;
    m_ChangingScene = true;
    m_FadeKind = kind;
    const bool cutscene = game.GetBool(kFieldGameCutscene);
    game.SetBool(kFieldGameCutscene, true, eChangeAndNotify);

    if (sound) {
        if (scene.GetBool(kFieldSceneContinueMusic))
            sound->KeepMusic();
        else
            sound->KeepMusicIfSame(scene.GetPath(kFieldSceneMusic).GetFullPath());
    }

    // The back buffer holds nothing defined after the last swap: the old scene is drawn
    // once more before anything reads it.
    const bool capturesMenu = !m_MenuShown && scene.GetBool(kFieldSceneIsMenu);
    const bool capturesSnapshot = fades && steps.snapshots;
    if (graphics && (capturesMenu || capturesSnapshot))
        PaintPreview();
    if (graphics && capturesMenu)
        graphics->CaptureScreen(false);

    TTextureSet* oldSnapshot = nullptr;
    if (fades) {
        if (sound)
            sound->FinishFade();
        if (steps.musicBefore >= 0 && sound)
            sound->StartFade(steps.musicBefore, steps.timeBefore, true);
        if (steps.transitionBefore)
            GetSceneHost().DrawTransition(steps.transitionBefore, steps.timeBefore, nullptr, nullptr);
        if (steps.snapshots)
            oldSnapshot = TakeSnapshot();
    }

    RunSceneActions(kExecutionAtEndOfScene);

    m_Scene = scene;
    game.SetLink(kFieldGameShownScene, scene, false);
    if (character.IsValid())
        PlaceCharacter(character, point, direction, scene);

    SetupScene();
    RebuildSceneObjects();
    // The rebuild stands every character of the scene up: whoever still says a text
    // talks again (this comes after it, not in the set-up before it).
    RestartTalkingInScene(m_Scene);
    GetSceneHost().ReattachObjectTexts();

    const TQuistralenObject particles = m_Scene.GetLink(kFieldSceneParticleContainer);
    m_ParticlesActive = particles.IsValid();
    if (m_ParticlesActive) {
        m_Particles.Build(particles);
        m_ParticleStopwatch.Restart();
    } else {
        m_Particles.Clear();
    }

    m_ObjectFadeState = 0;
    ProcessAnimations();
    RunSceneActions(kExecutionAtBeginningOfScene);

    PaintPreview();
    if (sound)
        sound->FinishFade();

    if (kind != eSceneFadeOut) {
        StartSceneMusic();
        if (sound && steps.musicAfter >= 0)
            sound->StartFade(steps.musicAfter, steps.timeAfter, true);
        if (fades && steps.snapshots) {
            TTextureSet* newSnapshot = oldSnapshot ? TakeSnapshot() : nullptr;
            // A transition between the screens needs both of them.
            if (oldSnapshot && newSnapshot) {
                GetSceneHost().DrawTransition(steps.transitionAfter, steps.timeAfter, oldSnapshot, newSnapshot);
                oldSnapshot = nullptr;
            } else {
                FreeSnapshot(oldSnapshot);
            }
        } else if (fades && steps.transitionAfter) {
            GetSceneHost().DrawTransition(steps.transitionAfter, steps.timeAfter, nullptr, nullptr);
        }
    } else if (sound && !scene.GetBool(kFieldSceneContinueMusic)) {
        if (HasMusic(scene))
            PlayMusic(*sound, scene, false);
        else
            sound->EndMusic(false);
    }
    FreeSnapshot(oldSnapshot);

    if (sound)
        sound->FinishFade();
    game.SetBool(kFieldGameCutscene, cutscene, eChangeAndNotify);
    m_ChangingScene = false;
    GetSceneHost().DiscardPendingMouseEvent();
}

void THScene::RunSceneActions(int executionType)
{
    // A restore never left the playable scene shown before it, so that scene's leave
    // actions do not run (they would change the values just loaded). A menu is really
    // left, and games undo there what its enter actions did (a looping sound, a cursor).
    // The restored scene's enter actions run, since games set up there what a savegame
    // does not hold (the objects' fade, overlays, sounds).
    if (m_Restoring && executionType == kExecutionAtEndOfScene && !m_Scene.GetBool(kFieldSceneIsMenu))
        return;
    TQuistralenObjectList actions;
    m_Scene.GetLinksSorted(kFieldSceneActions, actions);
    for (const TQuistralenObject& action : actions) {
        if (action.GetInt(kFieldActionExecutionType) != executionType)
            continue;
        if (THAction* started = StartAction(action))
            started->ExecuteActionParts(false, nullptr);
    }
}

void THScene::StartSceneMusic()
{
    TSoundInterface* sound = GetActionHost().GetSoundInterface();
    if (!sound)
        return;
    if (m_Scene.GetBool(kFieldSceneContinueMusic))
        sound->KeepMusic();
    else if (HasMusic(m_Scene))
        PlayMusic(*sound, m_Scene, true);
    else
        sound->EndMusic(true);
}

void THScene::RestartSceneMusic()
{
    TSoundInterface* sound = GetActionHost().GetSoundInterface();
    if (!sound)
        return;
    sound->FinishFade();
    if (HasMusic(m_Scene))
        PlayMusic(*sound, m_Scene, true);
    else
        sound->EndMusic(true);
    // Only the music cross-fades; the other sounds play on.
    sound->StartFade(eFadeToNew, kMusicChangeFadeTime, false);
}

void THScene::ApplyMusicVolume()
{
    if (TSoundInterface* sound = GetActionHost().GetSoundInterface()) {
        sound->SetVolume(m_Scene.GetPath(kFieldSceneMusic).GetFullPath(), m_Scene.GetInt(kFieldSceneMusicVolume),
            m_Scene.GetInt(kFieldSceneMusicBalance), eSoundMusic);
    }
}

void THScene::PaintPreview()
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    if (!graphics)
        return;
    graphics->BeginFrame();
    Paint();
    if (m_FadeKind != eSceneShiftLeft && m_FadeKind != eSceneShiftRight)
        GetSceneHost().PaintInterfaces();
    GetSceneHost().PaintTexts();
}

// --- the scene set-up ---

void THScene::SetupScene()
{
    if (!m_MenuShown)
        m_SavedScroll = GetScrollPos();

    m_Background.ReleaseTexture();
    m_Background.AssignSprite(m_Scene.GetSprite(kFieldSceneBackground));
    if (!m_Background.GetPath().GetFullPath().empty())
        m_Background.EnsureTexture(false);
    LoadLightMap();
    ApplyBrightness(m_Scene.GetInt(kFieldSceneBrightness));

    const TPaintSize game = GetSceneHost().GetGameSize();
    SetViewSize(game.width, game.height);
    ApplyScrollLimits();
    SetSceneFlag(m_Scene.GetBool(kFieldSceneEdgeScrolling));

    const bool menu = m_Scene.GetBool(kFieldSceneIsMenu);
    if (menu) {
        if (!m_MenuShown)
            EnterMenu();
    } else {
        if (m_MenuShown)
            LeaveMenu();
        m_LastPlayableScene = m_Scene;
    }
    m_SavegameList.Build(m_Scene);

    // The return scroll waits for the playable scene it belongs to: a menu shows over
    // the scroll it was entered at (clamped to the menu) and leaves the return scroll to
    // the scene that comes back after it. Leaving a menu for another scene drops it.
    const bool returns = !menu && m_ReturnScroll != TPoint(-1, -1) &&
        (m_ReturnScene.IsInvalid() || m_ReturnScene == m_Scene);
    if (returns) {
        SetScrollX(float(m_ReturnScroll.x));
        SetScrollY(float(m_ReturnScroll.y));
    } else {
        GetSceneHost().CenterOnCurrentCharacter();
    }
    if (!menu)
        SetReturnScroll(TPoint(-1, -1));
    GetSceneHost().ArrangeInterfaces();
    SelectCursor();
}

void THScene::EnterMenu()
{
    TQuistralenObject game = GetActionHost().GetGameObject();
    GetMenuStopwatch().Restart();
    StopActionsForMenu();
    StopAnimationsForMenu();
    PauseAllTexts();
    const TQuistralenObject dialog = GetSceneHost().GetRunningDialog();
    game.SetLink(kFieldGameDialogAside, dialog, true);
    if (dialog.IsValid())
        GetSceneHost().EndDialog();
    if (game.GetBool(kFieldGameKeepSceneCharacters)) {
        for (TGCharacter* character : m_Characters) {
            TManagedObject* object = character->GetManagedObject();
            if (object && object->GetSceneCounter() < 1)
                object->SetSceneCounter(kMenuSceneCounter);
        }
    }
    // Only the scene the menu is entered from takes this scroll back.
    m_ReturnScroll = m_SavedScroll;
    m_ReturnScene = m_LastPlayableScene;
    m_MenuShown = true;
}

void THScene::LeaveMenu()
{
    TQuistralenObject game = GetActionHost().GetGameObject();
    ContinueActionsForScene();
    ContinueAnimationsForScene();
    ResumeAllTexts();
    const int paused = int(std::min<int64_t>(GetMenuStopwatch().GetElapsed(), INT32_MAX));
    for (TGCharacter* character : GetSceneHost().GetAllCharacters())
        character->ShiftTimersByPause(paused);
    if (TGraphicsInterface* graphics = GetGraphicsInterface())
        graphics->ReleaseScreenshot(false);
    const TQuistralenObject dialog = game.GetLink(kFieldGameDialogAside);
    if (dialog.IsValid()) {
        GetSceneHost().StartDialog(dialog);
        game.ClearLink(kFieldGameDialogAside, true);
    }
    m_MenuShown = false;
}

// --- characters between scenes ---

void THScene::PlaceCharacter(const TQuistralenObject& character, const TPoint& point, int direction,
    const TQuistralenObject& scene)
{
    TGCharacter* runtime = RuntimeCharacter(character);
    if (!runtime)
        return;
    TPoint at = point;
    if (at == TPoint(-1, -1)) {
        TQuistralenObjectList objects;
        m_Scene.GetLinksSorted(kFieldSceneObjects, objects);
        if (!objects.empty() && objects.Front().IsValid())
            at = objects.Front().GetPoint(kFieldObjectWalkTo);
    }
    runtime->PlaceOnScene(scene, at, direction);
}

void THScene::MoveCharacterToObject(const TQuistralenObject& character, const TQuistralenObject& object,
    int direction)
{
    if (object.IsInvalid())
        return;
    TGCharacter* runtime = RuntimeCharacter(character);
    if (!runtime)
        return;
    TQuistralenObject data = runtime->GetDataObject();
    const TQuistralenObject scene = SceneOf(object);
    const TQuistralenObject previous = data.GetLink(kFieldCharacterScene);
    const TPoint walkTo = object.GetPoint(kFieldObjectWalkTo);
    if (scene == previous) {
        data.SetPoint(kFieldCharacterPosition, walkTo, eChangeAndNotify);
        if (direction != -1)
            data.SetInt(kFieldCharacterDirection, direction, eChangeAndNotify);
        return;
    }
    PlaceCharacter(data, walkTo, direction, scene);
    if (scene == m_Scene || previous == m_Scene)
        UpdateSceneCharacters();
    ResetCommandState();
}

void THScene::MoveCharacterToScene(const TQuistralenObject& character, const TQuistralenObject& scene,
    const TPoint& point)
{
    TGCharacter* runtime = RuntimeCharacter(character);
    if (!runtime)
        return;
    TQuistralenObject data = runtime->GetDataObject();
    const TQuistralenObject previous = data.GetLink(kFieldCharacterScene);
    if (scene.IsInvalid() || scene == previous) {
        data.SetPoint(kFieldCharacterPosition, point, eChangeAndNotify);
        return;
    }
    PlaceCharacter(data, point, -1, scene);
    if (scene == m_Scene || previous == m_Scene)
        UpdateSceneCharacters();
    ResetCommandState();
}

// --- the light map ---

void THScene::LoadLightMap()
{
    m_LightMap.Unload();
    m_LightMapScaleX = m_LightMapScaleY = 0.0f;
    const TFileName& path = m_Scene.GetPath(kFieldSceneLightMap);
    if (path.GetFullPath().empty())
        return;
    const int width = m_Background.GetWidth();
    const int height = m_Background.GetHeight();
    // Without a background size there is nothing to scale the map to.
    if (width <= 0 || height <= 0)
        return;
    TSprite sprite;
    sprite.SetPath(path);
    m_LightMap.AssignSprite(sprite);
    if (!m_LightMap.Load(path, ePictureLoadDecodeOnly) || m_LightMap.GetWidth() <= 0 || m_LightMap.GetHeight() <= 0) {
        m_LightMap.Unload();
        return;
    }
    m_LightMapScaleX = float(m_LightMap.GetWidth()) / float(width);
    m_LightMapScaleY = float(m_LightMap.GetHeight()) / float(height);
}

int THScene::GetLightAt(const TPoint& point) const
{
    const int b = int(m_Brightness * 255.0f);
    if (!m_LightMap.HasPixels())
        return int(0xFF000000u + uint32_t(b) * 0x010101u);
    // A character may stand anywhere a game or savegame puts it: far off the map stays
    // on its edge.
    const int x = std::clamp(TruncateToInt(m_LightMapScaleX * float(point.x)), 0, m_LightMap.GetWidth() - 1);
    const int y = std::clamp(TruncateToInt(float(point.y) * m_LightMapScaleY), 0, m_LightMap.GetHeight() - 1);
    return m_LightMap.GetPixelColour(x, y, m_Brightness);
}
