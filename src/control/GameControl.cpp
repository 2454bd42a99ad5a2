/*
 * Builds and tears down the running game, steps it frame by frame and keeps view, characters and
 * cursor in line with the game object. The constructor publishes the control through the pointer
 * that GetGameControl answers and installs one host for actions and scenes; the destructor takes
 * all this back in a fixed order. Update drives a frame through small virtual steps, from
 * scrolling over characters and actions to the script's main-loop handler. Once WatchGameObject
 * has run, noticed changes of game fields arrive in OnFieldChanged, which turns them into calls
 * such as SetCurrentCharacter or ShowScene, while quiet writes avoid that way back.
 */
#include "control/GameControl.h"

#include <algorithm>
#include <cmath>

#include "control/Console.h"
#include "control/CursorControl.h"
#include "control/GameActionHost.h"
#include "control/GameParts.h"
#include "control/InputTranslator.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/TextViews.h"
#include "graphics/GraphicsInterface.h"
#include "mmedialib/ModelRegistry.h"
#include "mmedialib/SoundInterface.h"
#include "runtime/ActionHost.h"
#include "runtime/Character.h"
#include "runtime/CommandState.h"
#include "runtime/Dialog.h"
#include "runtime/DisplayedText.h"
#include "runtime/Interface.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"
#include "script/ScriptHost.h"

namespace {

TGameControl* g_GameControl = nullptr;

constexpr int kWalkSoundIntervalMilliseconds = 500;

} // namespace

TGameControl* GetGameControl() { return g_GameControl; }

TWalkSoundPlacement PlaceWalkSound(int characterX, int scrollX, int viewWidth, int scalePercent)
{
    TWalkSoundPlacement placement;
    placement.volume = std::clamp(scalePercent, 0, 100);
    // In floating point: a view narrower than 200 pixels must not divide by zero, and
    // a view of no width keeps the sound in the middle.
    if (viewWidth <= 0)
        return placement;
    double offset = std::clamp(double(characterX) - double(scrollX), 0.0, double(viewWidth));
    // With characterX 500, scrollX 300 and a view 800 wide the offset is 200 and one balance step
    // is 4 pixels, so 200 / 4 - 100 gives -50. The clamp above keeps a character outside the view
    // at -100 or 100.
    placement.balance = int(std::trunc(offset / (double(viewWidth) / 200.0) - 100.0));
    return placement;
}

// Members are built in the order the header declares them, so the action host, declared last, is
// made when scene, dialog panel and console already exist.
TGameControl::TGameControl(TGameParts& parts)
    : TMasterControl(parts),
      m_Scene(parts.CreateScene()),
      m_Dialog(parts.CreateDialog()),
      m_InterfacesUnderCursor(std::make_unique<TQuistralenObjectList>()),
      m_Console(parts.CreateConsole()),
      m_ActionHost(std::make_unique<TGameActionHost>(*this))
{
    SetGame(new TQuistralenGame());
    g_GameControl = this;
    // Both registrations are bare pointers to the one object m_ActionHost owns, so the destructor
    // has to withdraw them before that member goes.
    SetActionHost(m_ActionHost.get());
    SetSceneHost(m_ActionHost.get());
}

TGameControl::~TGameControl()
{
    // A handler would see a half-destroyed game.
    TScriptBlock noScripts;
    m_Resetting = true;
    // The carried item is an object of the game that goes now.
    if (GetCursorControl())
        GetCursorControl()->SetItem(TQuistralenObject());
    DeleteAllAnimations();
    DeleteModelRegistry();
    DeleteAllActions();
    // The actions were the host's only callers; what follows takes its answers apart.
    if (&GetActionHost() == m_ActionHost.get())
        SetActionHost(nullptr);
    // Texts are made with a pointer to their speaker, so they go while the characters still exist.
    DeleteAllTexts();
    // Plain pointers that own nothing; they are nulled before the vector deletes the characters,
    // so nothing called meanwhile can reach a deleted one through them.
    m_CurrentCharacter = nullptr;
    m_FollowedCharacter = nullptr;
    m_InterfaceOwner = nullptr;
    m_Characters.clear();
    m_KeyBindings.clear();
    TComposedFileManager::Free();
    m_InterfacesUnderCursor.reset();
    // The shown list is emptied before the interfaces are deleted. AllInterfaces holds bare
    // pointers that this loop deletes, so it must be cleared right after.
    ShownInterfaces().clear();
    for (TGInterface* interface : AllInterfaces())
        delete interface;
    AllInterfaces().clear();
    FreeSceneCaches();
    SetActiveControl(nullptr);
    m_Console.reset();
    m_Dialog.reset();
    m_Scene.reset();
    // The scene host stays installed until the scene is gone. As with the action host, the address
    // is compared first, so a host installed by someone else is left in place.
    if (&GetSceneHost() == m_ActionHost.get())
        SetSceneHost(nullptr);
    if (g_GameControl == this)
        g_GameControl = nullptr;
}

TGCharacter* TGameControl::FindCharacter(const TQuistralenObject& character) const
{
    // Answered before the search, so an empty link cannot match a character by accident.
    if (character.IsInvalid())
        return nullptr;
    for (const auto& runtime : m_Characters) {
        if (runtime->GetDataObject() == character)
            return runtime.get();
    }
    return nullptr;
}

// The fallback can itself be null when there is no current character. Where "not found" matters,
// FindCharacter is the one to call, as SetCurrentCharacter does.
TGCharacter* TGameControl::GetCharacter(const TQuistralenObject& character) const
{
    TGCharacter* found = FindCharacter(character);
    return found ? found : m_CurrentCharacter;
}

void TGameControl::ResetCommand()
{
    TCommandState& state = GetCommandState();
    state.ClearObjectUnderCursor();
    state.ResetCommand();
    // Quietly cleared, so the remembered pointer is dropped here as well.
    GetGameObject().ClearLink(kFieldGameRememberedObject, false);
    // The same call OnFieldChanged makes when this field changes with a notice.
    state.RestoreObject();
    state.ResetItemCommand(true);
    m_InterfacesUnderCursor->Clear();
}

void TGameControl::ResetScroll()
{
    TQuistralenObject game = GetGameObject();
    const TPoint& target = game.GetPoint(kFieldGameScrollTarget);
    m_Scene->SetScrollX(float(target.x));
    m_Scene->SetScrollY(float(target.y));
    // Read back from the scene instead of copied from the target, so the field agrees with what
    // the view reports. Written quietly, because a notice would make OnFieldChanged set the scroll
    // position again.
    game.SetPoint(kFieldGameScrollPosition, m_Scene->GetScrollPos(), eChangeQuietlyIfDifferent);
    if (game.GetBool(kFieldGameFollowCharacter))
        CenterOnCurrentCharacter();
    // OnFieldChanged raises this flag when a new target is set; after the jump there is nothing
    // left to scroll to.
    game.SetBool(kFieldGameScrolling, false, eChangeQuietlyIfDifferent);
}

void TGameControl::FinishAllWalks()
{
    for (const auto& character : m_Characters)
        character->FinishWalk();
}

// An unknown character leaves the current one in place, but the scene part below still runs. An
// empty scene means the one the current character stands on.
void TGameControl::SetCurrentCharacter(const TQuistralenObject& character, bool sceneChange,
    const TQuistralenObject& scene)
{
    // Only a real change of character drops the command the player was building; both
    // characters start their idle wait afresh.
    TGCharacter* runtime = FindCharacter(character);
    if (runtime && runtime != m_CurrentCharacter) {
        if (m_CurrentCharacter)
            m_CurrentCharacter->ResetIdleTimer();
        m_CurrentCharacter = runtime;
        m_FollowedCharacter = runtime;
        TQuistralenObject game = GetGameObject();
        // Both links are written without a notice, which would otherwise lead through
        // OnFieldChanged back into this method and into a second scroll.
        game.SetLink(kFieldGameCurrentCharacter, character, false);
        game.SetLink(kFieldGameFollowedCharacter, character, false);
        runtime->ResetIdleTimer();
        ResetCommand();
        // Takes the interfaces of the current character, so m_CurrentCharacter must already be the
        // new one.
        UpdateInterfaces();
        SyncDefaultCommand();
    }
    TQuistralenObject target = scene;
    if (target.IsInvalid() && m_CurrentCharacter)
        target = m_CurrentCharacter->GetDataObject().GetLink(kFieldCharacterScene);
    // A scene that is already shown is not entered again; only the interfaces are arranged and the
    // view moves to the character.
    if (target.IsValid() && target != m_Scene->GetSceneObject()) {
        m_Scene->ShowScene(target, sceneChange);
    } else {
        ArrangeInterfaces(false, nullptr);
        ScrollToFollowedCharacter(character);
    }
    ResendMousePosition();
}

void TGameControl::ResendMousePosition()
{
    // (-1, -1) stands for no known position, and then nothing is sent.
    if (m_LastMousePosition != TWindowPoint(-1, -1))
        OnMouseMove(m_LastMousePosition.x, m_LastMousePosition.y);
}

// --- the frame ---

void TGameControl::Update()
{
    // The order matters: walk sounds are placed against the view just scrolled, finished actions
    // go after RunActions had its turn, and the cache check follows the uploads.
    FollowScroll();
    UpdateWalkSounds();
    UpdateIdleCharacters();
    StepAnimations();
    StepCharacters();
    UpdateCursorState();
    CheckTextEnds();
    RunActions();
    RemoveFinished();
    ScrollEdges();
    SortScene();
    TickSoundFade();
    UploadFinishedPictures();
    TrimTextureCache();
    CallMainLoopHandler();
}

void TGameControl::UpdateWalkSounds()
{
    // The first call only starts the stopwatch, so the first placement comes one interval later.
    if (!m_WalkSoundsStarted) {
        m_WalkSoundsStarted = true;
        m_WalkSoundStopwatch.Restart();
    }
    // Checked once a frame, so the interval is a minimum: at 16 ms a frame the work is done after
    // 512 ms, since 31 frames make only 496.
    if (m_WalkSoundStopwatch.GetElapsed() < kWalkSoundIntervalMilliseconds)
        return;
    if (TSoundInterface* sound = GetSoundInterface()) {
        const int scrollX = m_Scene->GetScrollPos().x;
        const int viewWidth = m_Scene->GetViewSize().width;
        for (TGCharacter* character : m_Scene->GetCharacters()) {
            if (!character->IsWalkSoundPlaying())
                continue;
            TWalkSoundPlacement placement =
                PlaceWalkSound(character->GetPosition().x, scrollX, viewWidth, character->GetScale());
            sound->SetVolume(character->GetWalkSound().GetFullPath(), placement.volume, placement.balance,
                eSoundInMemory);
        }
    }
    m_WalkSoundStopwatch.Restart();
}

void TGameControl::UpdateIdleCharacters()
{
    for (TGCharacter* character : m_Scene->GetCharacters())
        character->UpdateIdle();
}

void TGameControl::StepAnimations() { ProcessAnimations(); }

void TGameControl::StepCharacters()
{
    // Behind a menu the playable scene stands still: nobody walks or follows.
    if (m_Scene->IsMenuShown())
        return;
    // Steps every character of the game, whereas walk sounds and idle checks go through the shown
    // scene's own list.
    for (const auto& character : m_Characters) {
        character->StepWalking();
        character->UpdateApproachAndFollow();
    }
}

void TGameControl::UpdateCursorState()
{
    // While a dialog runs, the command state is not asked: only a line under the mouse makes the
    // cursor active.
    bool active = m_Dialog->IsRunning() ? m_Dialog->HasHoveredLine() : GetCommandState().IsClickable();
    if (active)
        GetCursorControl()->SetActive();
    else
        GetCursorControl()->SetInactive();
}

void TGameControl::RunActions() { ProcessActions(); }

void TGameControl::RemoveFinished()
{
    // During a scene change finished actions stay in the list; they go in a later frame, once the
    // change is over.
    if (!m_Scene->IsChangingScene())
        RemoveFinishedActions();
}

void TGameControl::ScrollEdges() { ScrollAtScreenEdges(); }

void TGameControl::SortScene()
{
    m_Scene->SortPaintList();
    m_Scene->ObjectFadeTick();
}

void TGameControl::TickSoundFade()
{
    if (TSoundInterface* sound = GetSoundInterface())
        sound->FadeTick(false);
}

void TGameControl::UploadFinishedPictures()
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    if (graphics && graphics->GetLoadQueue())
        graphics->GetLoadQueue()->UploadFinished();
}

void TGameControl::TrimTextureCache()
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    if (!graphics)
        return;
    int64_t total = graphics->GetCacheTotal();
    if (total != m_LastCacheTotal) {
        // Remembers the total from before the trim. If trimming lowers it from 120 to 100, the
        // next frame sees a difference and trims once more, then it rests.
        m_LastCacheTotal = total;
        graphics->CacheTrim();
    }
}

void TGameControl::CallMainLoopHandler()
{
    if (!m_MainLoopHandler.empty())
        GetScriptHost().CallEventHandler(m_MainLoopHandler, nullptr);
}

bool TGameControl::PaintDialog()
{
    if (!m_Dialog->IsRunning())
        return false;
    // The player has to choose a line, so the dialog brings back a cursor that OnFieldChanged hid
    // for an active text or a cutscene.
    GetCursorControl()->SetShown(true);
    m_Dialog->Paint();
    return true;
}

void TGameControl::PaintConsole() { m_Console->Paint(); }

// --- start of a new game ---

void TGameControl::EnterCurrentScene()
{
    if (TSoundInterface* sound = GetSoundInterface())
        sound->StopAll();
    TQuistralenObject scene = m_Scene->GetSceneObject();
    // Calls ShowScene directly, because SetCurrentCharacter would skip a scene that is already
    // shown.
    if (scene.IsValid())
        m_Scene->ShowScene(scene, true);
}

void TGameControl::RunStartAction()
{
    StartAction(GetGameObject().GetLink(kFieldGameNewGameAction));
    // Run here so that the action's first step does not wait for the next Update.
    ProcessActions();
}

// --- the game control that watches the game object ---

THGameControl::THGameControl(TGameParts& parts) : TGameControl(parts) {}

THGameControl::~THGameControl()
{
    // Runs before the base destructor, so field changes made during the teardown no longer reach
    // this object. Without WatchGameObject there is nothing to remove.
    if (m_Watching)
        GetGameObject().RemoveFieldListener(this);
}

void THGameControl::WatchGameObject()
{
    GetGameObject().AddFieldListener(this, kFieldChangedEvent);
    m_Watching = true;
}

// Only the field id counts; the new value is read from the game object, not from the arguments.
void THGameControl::OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object)
{
    TQuistralenObject game = GetGameObject();
    switch (fieldId) {
    case kFieldGameScrollSpeed:
        // The field holds thousandths: 1500 becomes a speed of 1.5.
        SetScrollSpeed(float(game.GetInt(kFieldGameScrollSpeed)) / 1000.0f);
        break;
    case kFieldGameCurrentLanguage:
        TTText::SetCurrentLanguage(game.GetLink(kFieldGameCurrentLanguage));
        break;
    case kFieldGameLongPressTime:
        ProgramInputSettings().longPressMilliseconds = game.GetInt(kFieldGameLongPressTime);
        break;
    case kFieldGameCurrentCharacter:
        SetCurrentCharacter(game.GetLink(kFieldGameCurrentCharacter), false, TQuistralenObject());
        break;
    case kFieldGameShownScene:
        GetScene().ShowScene(game.GetLink(kFieldGameShownScene), true);
        break;
    case kFieldGameScrollPosition: {
        const TPoint& position = game.GetPoint(kFieldGameScrollPosition);
        GetScene().SetScrollX(float(position.x));
        GetScene().SetScrollY(float(position.y));
        break;
    }
    case kFieldGameScrollTarget:
        // Only marks the view as under way; FollowScroll does the moving in the frames that
        // follow.
        game.SetBool(kFieldGameScrolling, true, eChangeQuietlyIfDifferent);
        if (TPaintControl* active = GetActiveControl())
            active->SetSceneFlag(false);
        break;
    case kFieldGameActiveText:
    case kFieldGameCutscene:
        // Either field alone hides the cursor, so a text that ends inside a cutscene does not
        // bring it back.
        GetCursorControl()->SetShown(game.GetLink(kFieldGameActiveText).IsInvalid() &&
            !game.GetBool(kFieldGameCutscene));
        break;
    case kFieldGameInterfacesHidden:
        ArrangeInterfaces(false, nullptr);
        break;
    case kFieldGameRememberedObject:
        GetCommandState().RestoreObject();
        break;
    case kFieldGameSelectedCommand: {
        TQuistralenObject command = game.GetLink(kFieldGameSelectedCommand);
        if (command.IsValid()) {
            TQuistralenObject parent = command.GetParent();
            // Keeps the interface's current command equal to the game's. The comparison spares a
            // notice when they already agree.
            if (parent.GetLink(kFieldInterfaceCurrentCommand) != command)
                parent.SetLink(kFieldInterfaceCurrentCommand, command, true);
            GetCursorControl()->SetCursorKeepState(command.GetKey().objectId, false);
        }
        // Reached for an empty command as well, so a half-built command is dropped when the
        // selection is cleared.
        GetCommandState().ResetCommand();
        break;
    }
    case kFieldGameFollowedCharacter: {
        TQuistralenObject followed = game.GetLink(kFieldGameFollowedCharacter);
        TGCharacter* runtime = FindCharacter(followed);
        // An empty or unknown link falls back to the current character, so the view follows nobody
        // only when there is none.
        SetFollowedCharacter(runtime ? runtime : GetCurrentCharacter());
        ScrollToFollowedCharacter(followed);
        break;
    }
    case kFieldGameShake:
    case kFieldGameShakeStrength:
    case kFieldGameShakeInterval:
        // All three fields lead here: a new strength or interval during a quake starts it again
        // with both present values, and without a quake it has no visible effect.
        if (game.GetBool(kFieldGameShake))
            StartQuake(game.GetInt(kFieldGameShakeStrength), game.GetInt(kFieldGameShakeInterval));
        else
            StopQuake();
        break;
    default:
        break;
    }
}
