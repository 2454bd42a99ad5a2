/*
 * Gives a scene or interface object its drawing, fading and hit testing, and above all its answer
 * to mouse events. HandleEvent turns an event into kind numbers with ClassifyEvent, compares them
 * with the object's actions in MatchActions, which starts one or marks it as deferred, and passes
 * the TEventOutcome filled on the way to AfterEvent for a comment, a walk or the reset of the
 * command. Animations and texts are linked to the object by plain pointers, so the other end has
 * to be told when one goes. Disposal during handling is delayed by m_HandlingDepth until the
 * outermost handler is done.
 */
#include "runtime/ManagedObject.h"

#include <algorithm>

#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "graphics/PictureIO.h"
#include "platform/Log.h"
#include "runtime/ActionHost.h"
#include "runtime/CommandState.h"
#include "runtime/DisplayedText.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/SceneHost.h"

namespace {

// Command-button kinds and types that matter to events.
constexpr int kCommandKindGive = 2;
constexpr int kButtonTypeCommand = 3;
constexpr int kButtonTypeCommandInGroup = 6;
// What the standard command does after an event (game field 244).
constexpr int kStandardCommandAlways = 0;
// AfterEvent goes back to the standard command in these two modes only; any other value keeps the
// chosen one.
constexpr int kStandardCommandOnSuccess = 2;

// Takes the kind from ClassifyEvent. These start wherever the character stands; the others need it
// at the object, and MatchActions may otherwise defer them.
bool IsImmediateType(int type)
{
    switch (type) {
    case 1: case 2: case 7: case 13: case 15: case 16: case 18: case 19: case 20: case 22: case 24: case 26: case 28:
        return true;
    default:
        return false;
    }
}

bool IsCommandButton(const TQuistralenObject& button)
{
    const int type = button.GetInt(kFieldButtonType);
    return type == kButtonTypeCommand || type == kButtonTypeCommandInGroup;
}

// The action's command is the event's, or a command group that holds it.
bool CommandFits(const TQuistralenObject& actionCommand, const TQuistralenObject& eventCommand)
{
    if (IsCommandButton(actionCommand))
        return actionCommand.IsValid() && actionCommand == eventCommand;
    if (eventCommand.IsInvalid())
        return false;
    return LinkListHolds(actionCommand, kFieldButtonCommandGroup, eventCommand);
}

bool IsSceneMenu()
{
    return GetActionHost().GetCurrentScene().GetBool(kFieldSceneIsMenu);
}

// All of these are immediate kinds too: the character does not walk up, so MatchActions can stop
// it and turn it to the object.
bool IsTurnKind(int kind)
{
    return kind == 13 || kind == 15 || kind == 16 || kind == 18 || kind == 19 || kind == 20;
}

// Kinds that the used object's own actions answer when the object has none.
std::vector<int> ReverseKinds(const std::vector<int>& kinds)
{
    // A left click with a flagged item gives {7, 3, 25, 20, 26}, of which 3 and 20 are turned
    // round: {27, 25, 28, 26}. Kinds without a reverse are left out.
    std::vector<int> reverse;
    for (int kind : kinds) {
        switch (kind) {
        case 3: reverse.insert(reverse.end(), {27, 25}); break;
        case 20: reverse.insert(reverse.end(), {28, 26}); break;
        case 11: reverse.insert(reverse.end(), {23, 21}); break;
        case 19: reverse.insert(reverse.end(), {24, 22}); break;
        default: break;
        }
    }
    return reverse;
}

} // namespace

bool LinkListHolds(const TQuistralenObject& owner, int fieldId, const TQuistralenObject& entry)
{
    TQuistralenObjectList list;
    owner.GetLinks(fieldId, 0, list);
    for (const TQuistralenObject& linked : list) {
        if (linked == entry)
            return true;
    }
    return false;
}

// outcome.atObject must be set before the call, since a left click reads it. The three flags below
// are reset because HandleEvent may classify twice with one outcome.
std::vector<int> ClassifyEvent(const TObjectEvent& event, bool menu, TEventOutcome& outcome)
{
    outcome.comment = false;
    outcome.dropped = false;
    outcome.enterOrLeave = false;
    std::vector<int> kinds;
    switch (event.type) {
    case eObjectEventLeftClick:
        if (menu) {
            kinds = {7};
            break;
        }
        if (event.usedObject.IsInvalid())
            kinds = {7, 10, 18};
        else if (event.itemFlag)
            kinds = {7, 3, 25, 20, 26};
        else
            kinds = {7, 11, 21, 19, 22};
        outcome.comment = outcome.atObject;
        outcome.dropped = event.usedObject.IsValid() && event.itemFlag;
        break;
    case eObjectEventRightClick:
        kinds = menu ? std::vector<int>{16} : std::vector<int>{0, 16};
        break;
    case eObjectEventDoubleClick:
        kinds = menu ? std::vector<int>{13} : std::vector<int>{12, 13};
        break;
    case eObjectEventLongPress:
        kinds = menu ? std::vector<int>{15} : std::vector<int>{14, 15};
        break;
    case eObjectEventEnter:
    case eObjectEventLeave:
        kinds = {event.type == eObjectEventEnter ? 1 : 2};
        outcome.enterOrLeave = true;
        outcome.comment = false;
        break;
    default:
        break;
    }
    // Nothing is said for a panel's default command used without an object, so a plain click where
    // no action fits stays silent.
    const bool standard = event.command.IsValid() &&
        event.command.GetParent().GetLink(kFieldInterfaceDefaultCommand) == event.command;
    if (menu || (standard && event.usedObject.IsInvalid()))
        outcome.comment = false;
    return kinds;
}

TManagedObject::TManagedObject() = default;

TManagedObject::TManagedObject(const TQuistralenObject& data) : TQuistralenObject(data) {}

TManagedObject::~TManagedObject()
{
    // Animations, the text and the command state may each hold a plain pointer to this object, so
    // each is told before it is gone.
    HideCurrentAnimation();
    for (TGAnimation* animation : m_OwnedAnimations)
        animation->RemoveOwner(this);
    m_OwnedAnimations.clear();
    SetCurrentText(nullptr);
    if (TCommandState* state = GetSceneHost().GetCommandState())
        state->ForgetObject(this);
}

void TManagedObject::SetCurrentText(TGText* text)
{
    // The old text is unlinked, not ended, and only if this object still owns it. Passing the text
    // already shown works: it is unlinked and linked again.
    if (m_CurrentText && m_CurrentText->GetTextOwner() == this)
        m_CurrentText->SetTextOwner(nullptr);
    m_CurrentText = text;
    if (text) {
        // A text shows at one object only.
        if (TTextOwner* previous = text->GetTextOwner(); previous && previous != this)
            previous->RemoveText(text);
        text->SetTextOwner(this);
    }
}

void TManagedObject::RemoveText(TGText* text)
{
    if (m_CurrentText == text)
        m_CurrentText = nullptr;
}

void DisposeManagedObject(std::unique_ptr<TManagedObject> object)
{
    if (object && object->m_HandlingDepth > 0) {
        // Its handler is still on the stack: the handler deletes it when it returns.
        object->m_DeletePending = true;
        // Ownership goes to HandleEvent, which deletes the object at its end. Without a running
        // handler it is destroyed when this function returns.
        object.release();
    }
}

void TManagedObject::HideCurrentAnimation()
{
    // Forgotten first: hiding may call back into RemoveAnimation.
    TGAnimation* current = m_CurrentAnimation;
    m_CurrentAnimation = nullptr;
    if (current)
        HideAnimationOfOwner(current, this);
}

void TManagedObject::SetPolygon(const std::vector<TPoint>& points)
{
    if (!SplitPolygons(points, m_Polygons)) {
        LogWarning("Illegal polygon border for object '%s' (id: %d)", GetQualifiedName(3).c_str(),
            GetKey().objectId);
    }
    m_BoundingBox = BoundingBox(m_Polygons);
}

void TManagedObject::DecrementSceneCounter()
{
    if (m_SceneCounter > 0)
        --m_SceneCounter;
}

bool TManagedObject::HitTestFiltered(const TPoint& point, const THitFilter& filter) { return HitTest(point); }

bool TManagedObject::HitTest(const TPoint& point)
{
    return m_Shown && InsideBox(m_BoundingBox, point) && PointInPolygons(point, m_Polygons);
}

void TManagedObject::WalkToAndDefer(TManagedObject& character, int eventType)
{
    character.SetLink(kFieldCharacterWalkObject, *this, true);
    if (TCommandState* state = GetSceneHost().GetCommandState())
        state->StorePendingCommand(eventType);
}

void TManagedObject::SetShown(bool shown)
{
    if (m_Shown && !shown)
        HideCurrentAnimation();
    m_Shown = shown;
}

void TManagedObject::FadeStep()
{
    if (m_Fade.Step())
        OnAlphaChanged();
}

void TManagedObject::StartFade(int targetPercent, int milliseconds)
{
    m_Fade.Start(float(std::clamp(targetPercent, 0, 100)) / 100.0f, milliseconds);
    // A hidden object does not step its fade in Paint, so a jump has to happen here. A timed fade
    // still catches up: 500 ms started while hidden are over at a first paint 600 ms later.
    if (milliseconds == 0)
        FadeStep();
}

void TManagedObject::Paint()
{
    if (m_Shown) {
        FadeStep();
        // An active animation draws even without a picture yet: a restored model
        // animation makes its picture when it is drawn.
        if (m_CurrentAnimation &&
            (m_CurrentAnimation->GetBool(kFieldActiveAnimationActive) || m_CurrentAnimation->GetCurrentPicture()))
            m_CurrentAnimation->Draw(m_Fade.alpha, m_TintColour, GetDirection());
        else if (m_Picture)
            m_Picture->Draw(m_Fade.alpha, m_TintColour);
    }
    // Animations started for the object show even while the object is hidden.
    for (TGAnimation* animation : m_OwnedAnimations) {
        // Drawn at full alpha: the object's own fade does not reach them.
        if (animation->GetBool(kFieldActiveAnimationActive))
            animation->Draw(1.0f, m_TintColour, -1);
    }
    // Outside the shown test as well, so the text of a hidden object still ends and paints.
    if (TGText* text = m_CurrentText) {
        text->CheckEnd();
        // Ending may have taken the text away (its owner is told).
        if (m_CurrentText == text)
            text->Paint(m_Fade.alpha);
    }
}

void TManagedObject::ResetPicture()
{
    if (m_Picture)
        m_Picture->ReleaseTexture();
    if (m_CurrentAnimation)
        m_CurrentAnimation->ReleaseTextures();
}

int TManagedObject::GetOwnAnimationField() const { return kFieldObjectAnimation; }

void TManagedObject::AddAnimation(TGAnimation* animation)
{
    if (!animation)
        return;
    if (animation->GetDataObject() == GetLink(GetOwnAnimationField())) {
        if (m_CurrentAnimation != animation)
            HideCurrentAnimation();
        m_CurrentAnimation = animation;
        animation->SetScrollFactor(m_ScrollFactor.x, m_ScrollFactor.y);
        return;
    }
    // A second entry would draw the animation twice per paint.
    if (std::find(m_OwnedAnimations.begin(), m_OwnedAnimations.end(), animation) == m_OwnedAnimations.end()) {
        m_OwnedAnimations.push_back(animation);
        animation->SetScrollFactor(m_ScrollFactor.x, m_ScrollFactor.y);
    }
}

void TManagedObject::RemoveAnimation(TGAnimation* animation)
{
    if (m_CurrentAnimation == animation)
        m_CurrentAnimation = nullptr;
    m_OwnedAnimations.erase(std::remove(m_OwnedAnimations.begin(), m_OwnedAnimations.end(), animation),
        m_OwnedAnimations.end());
}

bool TManagedObject::IsCurrentAnimationFlagged() const
{
    return m_CurrentAnimation && m_CurrentAnimation->GetDataObject().GetBool(kFieldAnimationIsOutfitAnimation);
}

void TManagedObject::ReleaseAnimations()
{
    HideCurrentAnimation();
    // Only dropped from the list; ReleaseAllAnimations also hides them.
    m_OwnedAnimations.clear();
}

void TManagedObject::ReleaseAllAnimations()
{
    HideCurrentAnimation();
    // Taken into a local first: hiding may call RemoveAnimation, which would erase from the vector
    // being walked.
    const std::vector<TGAnimation*> owned = std::move(m_OwnedAnimations);
    m_OwnedAnimations.clear();
    // Released for this owner: hidden without an owner the animation would stay active,
    // drawn by nobody, and could never be started again.
    for (TGAnimation* animation : owned)
        HideAnimationOfOwner(animation, this);
}

void TManagedObject::SetScrollFactor(int x, int y)
{
    m_ScrollFactor = TPoint(x, y);
    if (m_Picture)
        m_Picture->SetScrollFactor(x, y);
    if (m_CurrentAnimation)
        m_CurrentAnimation->SetScrollFactor(x, y);
}

void TManagedObject::MatchActions(const TQuistralenObjectList& actions, const std::vector<int>& kinds,
    const TObjectEvent& event, TEventOutcome& outcome)
{
    outcome.started = false;
    outcome.deferred = false;
    TQuistralenObject game = GetActionHost().GetGameObject();
    // Actions outside, kinds inside: an action early in the object's list wins over a later one,
    // even if the later one fits an earlier kind.
    for (const TQuistralenObject& action : actions) {
        const int e = action.GetInt(kFieldActionExecutionType);
        const TQuistralenObject o = action.GetLink(kFieldActionItem);
        const TQuistralenObject c = action.GetLink(kFieldActionCommand);
        // An action open to any object counts as having one, so it does not answer kinds 10 and
        // 18.
        const bool noObject = o.IsInvalid() && !o.IsAny();
        const bool objectFits = o.IsAny() || (o == event.usedObject);
        for (int k : kinds) {
            bool match = false;
            // The kind is not the stored type throughout: 10 and 11 look for type 6 without and
            // with a used object, 18 and 19 likewise for type 17. As 18 and 19 are immediate, type
            // 17 starts from a distance where type 6 needs the character at the object.
            switch (k) {
            case 3: case 20: case 25: case 26: case 27: case 28:
                match = e == k && objectFits;
                break;
            case 10: match = e == 6 && noObject && CommandFits(c, event.command); break;
            case 11: match = e == 6 && objectFits && CommandFits(c, event.command); break;
            case 18: match = e == 17 && noObject && CommandFits(c, event.command); break;
            case 19: match = e == 17 && objectFits && CommandFits(c, event.command); break;
            case 21: case 22: case 23: case 24:
                match = e == k && objectFits && CommandFits(c, event.command);
                break;
            default: match = e == k; break;
            }
            if (!match)
                continue;
            outcome.matchedType = e;
            if (k >= 21 && k <= 28 && o.IsAny())
                outcome.anyObject = true;
            if (outcome.atObject || IsImmediateType(k))
                outcome.started = true;
            else if (!o.IsAny())
                outcome.deferred = true;
            if (event.actingCharacter && !m_WalkFree && game.GetBool(kFieldGameStopWalkOnAction) && IsTurnKind(k)) {
                TManagedObject& character = *event.actingCharacter;
                character.StopWalking();
                // Read after StopWalking, so the angle is taken from where the character came to a
                // halt.
                const TPoint from = character.GetPosition();
                character.SetInt(kFieldCharacterDirection,
                    Angle(float(m_Position.x - from.x), float(m_Position.y - from.y)), eChangeIfDifferent);
            }
            if (outcome.started)
                StartAction(action);
            // A non-immediate match open to any object is neither started nor deferred from a
            // distance: the search goes on, and a later action may still fit.
            if (outcome.started || outcome.deferred)
                return;
        }
    }
}

void TManagedObject::HandleEvent(const TObjectEvent& event)
{
    ++m_HandlingDepth;
    PreEvent(event);
    TEventOutcome outcome;
    const bool menu = IsSceneMenu();
    outcome.atObject = m_WalkFree || (event.actingCharacter && event.actingCharacter->IsAtPositionOf(*this));
    std::vector<int> kinds = ClassifyEvent(event, menu, outcome);
    if (event.type != eObjectEventEnter && event.type != eObjectEventLeave && !m_WalkFree && event.actingCharacter &&
        event.actingCharacter->IsAtPositionOf(*this))
        OnCharacterArrived(*event.actingCharacter);
    TQuistralenObject game = GetActionHost().GetGameObject();
    // If an action changes the selected command itself, AfterEvent sees the difference and leaves
    // the new choice alone.
    const TQuistralenObject remembered = game.GetLink(kFieldGameSelectedCommand);
    TQuistralenObjectList actions;
    GetActions(actions);
    MatchActions(actions, kinds, event, outcome);
    if (!outcome.started && !outcome.deferred &&
        (event.type == eObjectEventDoubleClick || event.type == eObjectEventLongPress)) {
        // An object with only left-click actions so answers a double click too: with nothing used,
        // {12, 13} is retried as {7, 10, 18}. AfterEvent still gets the original event.
        TObjectEvent click(eObjectEventLeftClick, event.command, event.usedObject, event.itemFlag,
            event.actingCharacter);
        kinds = ClassifyEvent(click, menu, outcome);
        MatchActions(actions, kinds, click, outcome);
    }
    if (!outcome.started && !outcome.deferred && event.usedObject.IsValid() && m_ReverseCombinations) {
        const std::vector<int> reverse = ReverseKinds(kinds);
        if (!reverse.empty()) {
            TQuistralenObjectList usedActions;
            event.usedObject.GetLinks(kFieldObjectActions, 0, usedActions);
            // The roles are swapped: the actions of the used object are searched for one whose
            // item is this object, or any.
            TObjectEvent reversed(event.type, event.command, *this, event.itemFlag, event.actingCharacter);
            MatchActions(usedActions, reverse, reversed, outcome);
        }
    }
    outcome.defaultChanged = game.GetLink(kFieldGameSelectedCommand) != remembered;
    if (!m_NoAfterEvent && !menu)
        AfterEvent(event, outcome);
    // Counted, because an action may send this object another event: only the outermost call
    // deletes. It must be the last statement, as no member exists afterwards.
    if (--m_HandlingDepth == 0 && m_DeletePending)
        delete this;
}

void TManagedObject::AfterEvent(const TObjectEvent& event, const TEventOutcome& outcome)
{
    TQuistralenObject game = GetActionHost().GetGameObject();
    if (!outcome.started) {
        if (outcome.comment) {
            const bool give = event.command.GetInt(kFieldButtonCommandKind) == kCommandKindGive || outcome.dropped;
            if (!(give && event.usedObject.IsValid() && ReceiveItem(event)) && event.actingCharacter)
                event.actingCharacter->CommentCommand(event.command);
        } else if (!outcome.enterOrLeave && !outcome.atObject && event.actingCharacter) {
            // Reached for a deferred match and also when nothing matched: the character walks to
            // the object either way.
            WalkToAndDefer(*event.actingCharacter, event.type);
        }
    }
    const int mode = game.GetInt(kFieldGameCommandResetMode);
    // Goes on only after a started action other than enter or leave, or after a comment. A walk
    // just ordered keeps command and item for the arrival.
    if (outcome.defaultChanged || !((outcome.started && !outcome.enterOrLeave) || (!outcome.started && outcome.comment)))
        return;
    // The used item is let go here even when the mode then keeps the command.
    if (!event.itemFlag && event.usedObject.IsValid())
        game.ClearLink(kFieldGameUsedItem, true);
    // Mode 0 also resets after a failed attempt, unless outcome.anyObject was set; mode 2 resets
    // after success only.
    const bool select = (outcome.started && (mode == kStandardCommandAlways || mode == kStandardCommandOnSuccess)) ||
        (!outcome.started && mode == kStandardCommandAlways && !outcome.anyObject);
    if (!select)
        return;
    TQuistralenObject parent = event.command.GetParent();
    // Only the panel's data is written; THInterface::OnFieldChanged then marks the button and
    // passes the command to character and game.
    parent.SetLink(kFieldInterfaceCurrentCommand, parent.GetLink(kFieldInterfaceDefaultCommand), true);
    if (event.itemFlag) {
        if (TCommandState* state = GetSceneHost().GetCommandState())
            state->ResetItemCommand(true);
    }
}
