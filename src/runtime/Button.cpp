/*
 * Builds an interface's buttons from their data objects and keeps picture, animation and
 * visibility in step with them. CreateButton picks the class by button type; the base constructor
 * evaluates the visibility condition once, and later changes of a condition's value reach THButton
 * as field events, which ask the interface to refresh. Clicks do not call the interface: they
 * write its fields, the current command or the first visible item, and then go on to the managed
 * object's own handling. Both pictures belong to the button, while the base class gets only a raw
 * pointer to one of them.
 */
#include "runtime/Button.h"

#include "data/ActionViews.h"
#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "graphics/PictureIO.h"
#include "runtime/Interface.h"
#include "runtime/RunningAnimations.h"
#include "runtime/SceneObject.h"

namespace {

std::unique_ptr<TPictureIO> ButtonPicture(const TQuistralenObject& picture)
{
    const TSprite& sprite = picture.GetSprite(kFieldSpritePicture);
    // A sprite without a path gives null, so either picture may be missing and each loop over the
    // two tests for it.
    if (sprite.GetPath().GetFullPath().empty())
        return nullptr;
    return std::make_unique<TPictureIO>(sprite, false);
}

bool SelectsOrScrolls(int type)
{
    return type == eObjectEventLeftClick || type == eObjectEventDoubleClick || type == eObjectEventLongPress;
}

} // namespace

TMButton::TMButton(const TQuistralenObject& data)
    : TManagedObject(data), m_ActivePicture(ButtonPicture(data.GetLink(kFieldButtonPicture1))),
      m_NormalPicture(ButtonPicture(data.GetLink(kFieldButtonPicture2)))
{
    TPointList border;
    data.GetPointList(kFieldButtonPolygon, border);
    SetPolygon(border);
    SetWalkFree(true);
    SetNoAfterEvent(true);
    SetReverseCombinations(false);
    SetPicture(m_NormalPicture.get());
    // SetShown returns early when nothing changes, so the flag must be false first for a button
    // that starts visible to get its animation.
    SetShownFlag(false);
    // Inequality applies the inversion: a true condition shows the button, but with the invert
    // flag set it hides it.
    SetShown(TTCondition(data.GetLink(kFieldButtonCondition)).Evaluate() != data.GetBool(kFieldButtonInvertCondition));
}

// The pictures are destroyed after this body and before the base class, which must not be left
// pointing at one.
TMButton::~TMButton() { SetPicture(nullptr); }

int TMButton::GetOwnAnimationField() const { return kFieldButtonAnimation; }

void TMButton::SetShown(bool shown)
{
    if (shown == IsShown())
        return;
    HideCurrentAnimation();
    if (shown) {
        const TQuistralenObject own = GetLink(kFieldButtonAnimation);
        if (own.IsValid()) {
            if (TGAnimation* running = StartAnimation(own, this, false, 100))
                AddAnimation(running);
        }
    } else {
        // Only the textures go; the picture objects stay, because the base class still points at
        // one of them.
        for (TPictureIO* picture : {m_ActivePicture.get(), m_NormalPicture.get()}) {
            if (picture)
                picture->ReleaseTexture();
        }
    }
    SetShownFlag(shown);
}

void TMButton::SetSelected(bool selected) { SetPicture(selected ? m_ActivePicture.get() : m_NormalPicture.get()); }

void TMButton::ResetPicture()
{
    for (TPictureIO* picture : {m_ActivePicture.get(), m_NormalPicture.get()}) {
        if (picture)
            picture->ReleaseTexture();
    }
    HideCurrentAnimation();
}

void TMButton::GetActions(TQuistralenObjectList& actions) const { GetLinks(kFieldButtonActions, 0, actions); }

void TMButton::RestartOwnAnimation()
{
    if (IsShown() && GetLink(kFieldButtonAnimation).IsValid() && !GetCurrentAnimation()) {
        // SetShown(true) alone would return early on a shown button, so it is hidden first.
        SetShown(false);
        SetShown(true);
    }
}

THButton::THButton(const TQuistralenObject& data, TGInterface* interface) : TMButton(data), m_Interface(interface)
{
    if (IsValid())
        AddFieldListener(this, kFieldChangedEvent);
    ObserveConditions(GetLink(kFieldButtonCondition), this, m_Conditions);
}

THButton::~THButton()
{
    RemoveFieldListener(this);
    StopObservingConditions(this, m_Conditions);
}

void THButton::OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object)
{
    switch (fieldId) {
    case kFieldConditionValue:
        if (m_Interface)
            m_Interface->Refresh(true);
        break;
    case kFieldButtonCondition:
        // The old conditions are dropped before the new link is followed, or they would go on
        // notifying this button. The destructor relies on the same list.
        StopObservingConditions(this, m_Conditions);
        ObserveConditions(GetLink(kFieldButtonCondition), this, m_Conditions);
        break;
    default:
        break;
    }
}

void TGCommand::HandleEvent(const TObjectEvent& event)
{
    // The command becomes current before the event is handled, so whatever the handling runs
    // already finds it selected.
    if (SelectsOrScrolls(event.type))
        GetParent().SetLink(kFieldInterfaceCurrentCommand, *this, true);
    const TObjectEvent copy = event;
    TManagedObject::HandleEvent(copy);
}

TGScrollButton::TGScrollButton(const TQuistralenObject& data, TGInterface* interface)
    : THButton(data, interface), m_ScrollUp(data.GetInt(kFieldButtonType) == eButtonScrollUp)
{
}

void TGScrollButton::HandleEvent(const TObjectEvent& event)
{
    if (SelectsOrScrolls(event.type)) {
        TQuistralenObject interface = GetParent();
        const int step = interface.GetInt(kFieldInterfaceItemStep);
        const int first = interface.GetInt(kFieldInterfaceFirstVisibleItem);
        // With first item 4 and step 2, scrolling up gives 2 and scrolling down 6. The current
        // command is left as it was.
        interface.SetInt(kFieldInterfaceFirstVisibleItem, m_ScrollUp ? first - step : first + step, eChangeIfDifferent);
    }
    TManagedObject::HandleEvent(event);
}

std::unique_ptr<THButton> CreateButton(const TQuistralenObject& data, TGInterface* interface)
{
    switch (data.GetInt(kFieldButtonType)) {
    case eButtonPlaceholder:
        return std::make_unique<TGPlaceHolder>(data, interface);
    case eButtonScrollUp:
    case eButtonScrollDown:
        return std::make_unique<TGScrollButton>(data, interface);
    case eButtonCommand:
    case eButtonCommandInGroup:
        return std::make_unique<TGCommand>(data, interface);
    case eButtonActionArea:
        return std::make_unique<TGActionArea>(data, interface);
    default:
        return nullptr;
    }
}
