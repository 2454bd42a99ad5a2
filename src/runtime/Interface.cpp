/*
 * Runs one interface panel: it builds buttons from a data object, works out which are shown, lays
 * the item list over the shown slots, and fades, paints and hit-tests the whole. The current
 * command, first visible item and alpha are stored in the data object's fields; the members mirror
 * them, and THInterface's field listener brings the members in step after a change. Refresh counts
 * the shown slots, then ArrangeItems and ItemIndexOfSlot map items to slots from that count, so it
 * has to be current before painting. Replaced items go through DisposeManagedObject, since one may
 * be handling an event.
 */
#include "runtime/Interface.h"

#include <algorithm>
#include <unordered_map>

#include "data/ActionViews.h"
#include "data/GameFields.h"
#include "data/ObjectKey.h"
#include "data/QuistralenObjectList.h"
#include "data/SceneViews.h"
#include "graphics/FontManager.h"
#include "graphics/PictureIO.h"
#include "platform/NumberUtil.h"
#include "runtime/ActionHost.h"
#include "runtime/Button.h"
#include "runtime/CommandState.h"
#include "runtime/RunningAnimations.h"
#include "runtime/SceneHost.h"
#include "runtime/SceneObject.h"

namespace {

// The interface's alpha percent comes from the game's fields, so any int is possible.
int AlphaPercent(float alpha) { return TruncateToInt(alpha * 100.0f); }

bool IsCommandType(int type) { return type == eButtonCommand || type == eButtonCommandInGroup; }

bool ConditionShows(const TQuistralenObject& button)
{
    return button.GetBool(kFieldButtonInvertCondition) != TTCondition(button.GetLink(kFieldButtonCondition)).Evaluate();
}

} // namespace

TGInterface::TGInterface(const TQuistralenObject& data)
    : TQuistralenObject(data), m_Background(std::make_unique<TPictureIO>())
{
    BuildButtons();
}

TGInterface::TGInterface() : m_Background(std::make_unique<TPictureIO>()) {}

TGInterface::~TGInterface()
{
    m_SelectedCommand = nullptr;
    m_SlotCount = 0;
    m_ScrollUp = nullptr;
    m_ScrollDown = nullptr;
    m_ActionAreas.clear();
    m_Commands.clear();
    m_Slots.clear();
    m_Buttons.clear();
    DeleteItems();
    m_Background->ReleaseTexture();
}

void TGInterface::BuildButtons()
{
    UpdateShown();
    SelectStandardCommand();

    m_Background->AssignSprite(GetSprite(kFieldInterfaceBackground));
    SetViewSize(0, 0);
    SetSceneSize(0, 0);
    m_BoundingBox = TRect();
    TPointList points;
    GetPointList(kFieldInterfacePolygon, points);
    m_Border.clear();
    SplitPolygons(points, m_Border);
    if (!m_Border.empty())
        m_BoundingBox = BoundingBox(m_Border);

    TQuistralenObjectList buttons;
    GetLinksSorted(kFieldInterfaceButtons, buttons);
    for (const TQuistralenObject& data : buttons) {
        if (data.IsInvalid())
            continue;
        std::unique_ptr<THButton> button = CreateButton(data, this);
        if (!button)
            continue;
        // The casts are unchecked and hold only while CreateButton makes the class that belongs to
        // each type. The default takes every type not named here as a command.
        switch (data.GetInt(kFieldButtonType)) {
        case eButtonPlaceholder:
            m_Slots.push_back(static_cast<TGPlaceHolder*>(button.get()));
            break;
        case eButtonScrollUp:
            m_ScrollUp = static_cast<TGScrollButton*>(button.get());
            break;
        case eButtonScrollDown:
            m_ScrollDown = static_cast<TGScrollButton*>(button.get());
            break;
        case eButtonActionArea:
            m_ActionAreas.push_back(static_cast<TGActionArea*>(button.get()));
            break;
        default:
            m_Commands.push_back(static_cast<TGCommand*>(button.get()));
            break;
        }
        m_Buttons.push_back(std::move(button));
    }

    // The link set by SelectStandardCommand can be matched only now that the buttons exist.
    // Nothing is propagated, so this call leaves the game's selected command alone.
    SetSelectedCommand(GetLink(kFieldInterfaceCurrentCommand), false);
    Refresh(true);
}

void TGInterface::SelectStandardCommand()
{
    TQuistralenObject standard = GetLink(kFieldInterfaceDefaultCommand);
    if (standard.IsInvalid()) {
        TQuistralenObjectList buttons;
        GetLinksSorted(kFieldInterfaceButtons, buttons);
        for (const TQuistralenObject& button : buttons) {
            if (button.IsValid() && IsCommandType(button.GetInt(kFieldButtonType))) {
                standard = button;
                break;
            }
        }
    }
    SetLink(kFieldInterfaceCurrentCommand, standard, true);
}

void TGInterface::SetSelectedCommand(const TQuistralenObject& command, bool propagate)
{
    m_SelectedCommand = nullptr;
    for (TGCommand* button : m_Commands) {
        // Invalid objects equal each other, so without the validity test an empty command would
        // select a button whose data is invalid.
        const bool selected = command.IsValid() && *button == command;
        button->SetSelected(selected);
        if (selected)
            m_SelectedCommand = button;
    }
    if (!propagate || command.IsInvalid())
        return;
    TQuistralenObject character = GetActionHost().GetCurrentCharacter();
    if (character.IsValid())
        character.SetLink(kFieldCharacterCurrentCommand, command, true);
    GetActionHost().GetGameObject().SetLink(kFieldGameSelectedCommand, command, true);
}

void TGInterface::UpdateShown()
{
    const bool shown = GetBool(kFieldInterfaceShown);
    if (shown == IsShown())
        return;
    SetShown(shown);
    if (shown) {
        Refresh(true);
        return;
    }
    for (const auto& button : m_Buttons)
        button->SetShown(false);
    for (const auto& item : m_Items)
        item->SetShown(false);
}

void TGInterface::Refresh(bool resendMouse)
{
    if (!m_Background->GetPath().GetFullPath().empty())
        m_Background->EnsureTexture(false);
    const int width = m_Background->GetWidth();
    const int height = m_Background->GetHeight();
    SetViewSize(width, height);
    SetSceneSize(width, height);
    m_SlotCount = 0;
    m_BoundingBox = TRect(0, 0, width, height);

    for (const auto& button : m_Buttons) {
        if (button->IsInvalid()) {
            button->SetShown(false);
            continue;
        }
        if (button.get() == static_cast<THButton*>(m_ScrollUp) || button.get() == static_cast<THButton*>(m_ScrollDown))
            continue;
        button->SetShown(ConditionShows(*button));
        // Hidden slots do not count: with 5 slots and 2 hidden, m_SlotCount is 3 and the items
        // fill those three without a gap.
        if (button->IsShown() && button->GetInt(kFieldButtonType) == eButtonPlaceholder)
            ++m_SlotCount;
    }

    if (m_SelectedCommand && !m_SelectedCommand->IsShown())
        TTInterface(*this).SelectNextButton();

    ArrangeItems();
    if (resendMouse)
        GetSceneHost().ResendMousePosition();
}

int TGInterface::GetFirstShownItem() const { return std::max(0, GetInt(kFieldInterfaceFirstVisibleItem)); }

void TGInterface::ArrangeItems()
{
    const int first = GetFirstShownItem();
    // With first 2, 4 shown slots and 10 items, last is 5: items 2 to 5 show, and both scroll
    // buttons may, as 2 > 0 and 5 < 9. Without shown slots last is first - 1 and no item shows.
    const int last = first + m_SlotCount - 1;
    const int count = int(m_Items.size());
    if (m_ScrollUp)
        m_ScrollUp->SetShown(first > 0 && ConditionShows(*m_ScrollUp));
    if (m_ScrollDown)
        m_ScrollDown->SetShown(last < count - 1 && ConditionShows(*m_ScrollDown));
    for (int i = 0; i < count; ++i)
        m_Items[i]->SetShown(first <= i && i <= last);
}

void TGInterface::SetItems(const TQuistralenObjectList& items)
{
    // Each entry takes over the first old item of its object not yet taken. The old
    // items are looked up by their object, so that a long list (an inventory of one item
    // carried thousands of times) costs the same for each entry.
    struct TOldItems {
        std::vector<size_t> places;
        // How many places are taken: an object at old places 1 and 4 gives 1 to its first entry
        // and 4 to its second; a third finds next at 2 and gets a new item.
        size_t next = 0;
    };
    std::unordered_map<TObjectKey, TOldItems, TObjectKeyHash> oldItems;
    for (size_t i = 0; i < m_Items.size(); ++i) {
        if (m_Items[i] && m_Items[i]->IsValid())
            oldItems[m_Items[i]->GetKey()].places.push_back(i);
    }
    std::vector<std::unique_ptr<TGItem>> kept;
    kept.reserve(items.size());
    for (const TQuistralenObject& data : items) {
        std::unique_ptr<TGItem>* old = nullptr;
        if (data.IsValid()) {
            auto found = oldItems.find(data.GetKey());
            if (found != oldItems.end() && found->second.next < found->second.places.size())
                old = &m_Items[found->second.places[found->second.next++]];
        } else {
            // Invalid objects equal each other; no list of links holds one.
            auto any = std::find_if(m_Items.begin(), m_Items.end(),
                [&](const std::unique_ptr<TGItem>& item) { return item && *item == data; });
            old = any != m_Items.end() ? &*any : nullptr;
        }
        if (old) {
            // Leaves a null in m_Items, by which the search above and the clean-up below tell a
            // taken item from a left-over one.
            kept.push_back(std::move(*old));
            continue;
        }
        auto item = std::make_unique<TGItem>(data, true);
        item->StartFade(AlphaPercent(m_Fade.alpha), 0);
        kept.push_back(std::move(item));
    }
    TCommandState* state = GetSceneHost().GetCommandState();
    for (std::unique_ptr<TGItem>& old : m_Items) {
        if (!old)
            continue;
        // Disposal waits while the item handles an event, so the command state lets go of it now
        // instead of in the destructor.
        if (state)
            state->ForgetObject(old.get());
        DisposeManagedObject(std::move(old));
    }
    m_Items = std::move(kept);

    int first = GetInt(kFieldInterfaceFirstVisibleItem);
    const int count = int(m_Items.size());
    if (count == 0) {
        first = 0;
    } else {
        const int step = GetInt(kFieldInterfaceItemStep);
        // Goes back in whole steps: with 9 items, step 4 and first 12 it ends at 8; with 3 items,
        // step 5 and first 4 it ends at -1, raised to 0 below. A step of 0 would loop forever,
        // hence the test.
        if (step > 0) {
            while (first >= count)
                first -= step;
        }
        first = std::max(first, 0);
    }
    SetInt(kFieldInterfaceFirstVisibleItem, first, eChangeQuietlyIfDifferent);
    ArrangeItems();
}

void TGInterface::StartFade(int percent, int milliseconds)
{
    // The percent comes from the game's fields or a savegame: kept to what can be drawn.
    m_Fade.Start(float(std::clamp(percent, 0, 100)) / 100.0f, milliseconds);
    // Reached in this call and not at the next Paint, which a hidden panel skips.
    if (milliseconds == 0)
        FadeStep();
}

void TGInterface::FadeStep()
{
    if (m_Fade.Step())
        FadeParts();
}

void TGInterface::FadeParts()
{
    // The parts get the alpha as a finished fade, so only m_Fade runs a clock. Whole percents are
    // passed: 0.255 gives 25, while the background is drawn with the exact value.
    const int percent = AlphaPercent(m_Fade.alpha);
    for (const auto& button : m_Buttons)
        button->StartFade(percent, 0);
    for (const auto& item : m_Items)
        item->StartFade(percent, 0);
}

int TGInterface::ItemIndexOfSlot(const TGPlaceHolder* slot) const
{
    int shownBefore = 0;
    for (const TGPlaceHolder* candidate : m_Slots) {
        if (candidate == slot)
            break;
        if (candidate->IsShown())
            ++shownBefore;
    }
    // Of three slots with the second hidden and first 4, the first shows item 4, the third item 5
    // and the second gives -1; with only 5 items the third gives -1 too. The test against
    // m_SlotCount leaves out items that ArrangeItems has hidden.
    const int index = GetFirstShownItem() + shownBefore;
    return slot->IsShown() && index < int(m_Items.size()) && shownBefore < m_SlotCount ? index : -1;
}

void TGInterface::Paint()
{
    if (!IsShown() || IsInvalid())
        return;
    FadeStep();
    MakeCurrent();
    m_Background->Draw(m_Fade.alpha, int(0xFFFFFFFF));

    // Painted from last to first, so the first button in the list ends on top; ObjectAt searches
    // from the front and finds that same one.
    for (auto it = m_Buttons.rbegin(); it != m_Buttons.rend(); ++it) {
        THButton* button = it->get();
        if (button->GetInt(kFieldButtonType) != eButtonPlaceholder) {
            button->Paint();
            continue;
        }
        if (!button->IsShown())
            continue;
        button->Paint();
        const int index = ItemIndexOfSlot(static_cast<TGPlaceHolder*>(button));
        if (index < 0)
            continue;
        const TRect& box = button->GetBoundingBox();
        TGItem& item = *m_Items[index];
        // Set at each paint, as scrolling moves the item to another slot. A box at x 10 with width
        // 65 gives 10 + 32 = 42, summed in 64 bits and saturated instead of overflowing.
        item.SetItemPosition(
            TPoint(SaturateToInt(int64_t(box.x) + box.width / 2), SaturateToInt(int64_t(box.y) + box.height / 2)));
        item.Paint();
    }

    if (!GetBool(kFieldInterfaceShowsActionText))
        return;
    TFontManager* fonts = GetSceneHost().GetFontManager();
    TCommandState* state = GetSceneHost().GetCommandState();
    if (!fonts || !state)
        return;
    fonts->SelectFont(GetLink(kFieldInterfaceActionTextFont));
    const std::string text = state->BuildActionText();
    int width = 0;
    int height = 0;
    fonts->GetTextExtent(text, width, height);
    const TRect rect = GetRect(kFieldInterfaceActionTextRect);
    // Centred on the rectangle: x 100, width 200 and a text 60 wide give 100 + 100 - 30 = 170.
    fonts->DrawText(
        text, 0, TPoint(SaturateToInt(int64_t(rect.x) + (rect.width >> 1) - (width >> 1)), rect.y), m_Fade.alpha);
}

bool TGInterface::Contains(const TWindowPoint& window) const
{
    if (!IsShown())
        return false;
    // A panel never scrolls: only its offset counts.
    const TPoint point = ScreenToView(window);
    const TRect& box = m_BoundingBox;
    if (point.x < box.x || point.y < box.y || point.x >= int64_t(box.x) + box.width ||
        point.y >= int64_t(box.y) + box.height)
        return false;
    return m_Border.empty() || PointInPolygons(point, m_Border);
}

TManagedObject* TGInterface::FindButton(const TQuistralenObject& data) const
{
    for (const auto& button : m_Buttons) {
        if (*button == data)
            return button.get();
    }
    for (const auto& item : m_Items) {
        if (*item == data)
            return item.get();
    }
    return nullptr;
}

TManagedObject* TGInterface::FindItemSlot(const TManagedObject& item) const
{
    for (const TGPlaceHolder* slot : m_Slots) {
        const int index = ItemIndexOfSlot(slot);
        // Compared by address and not by data object, since the list can hold several items of the
        // same object.
        if (index >= 0 && m_Items[index].get() == &item)
            return const_cast<TGPlaceHolder*>(slot);
    }
    return nullptr;
}

TManagedObject* TGInterface::ObjectAt(const TWindowPoint& window) const
{
    if (!IsShown())
        return nullptr;
    const TPoint point = ScreenToView(window);
    for (const auto& button : m_Buttons) {
        if (!button->HitTest(point))
            continue;
        // The slot's area stands for its item, whose own shape is not tested; an empty slot is
        // returned itself.
        if (button->GetInt(kFieldButtonType) == eButtonPlaceholder) {
            const int index = ItemIndexOfSlot(static_cast<TGPlaceHolder*>(button.get()));
            if (index >= 0)
                return m_Items[index].get();
        }
        return button.get();
    }
    return nullptr;
}

// Leaves the panel's own shown flag and field alone, so UpdateShown finds nothing to do; it takes
// a Refresh to bring the parts back.
void TGInterface::HideAll()
{
    for (const auto& button : m_Buttons) {
        button->SetShown(false);
        button->ReleaseAllAnimations();
    }
    for (const auto& item : m_Items)
        item->SetShown(false);
}

void TGInterface::DeleteItems()
{
    for (std::unique_ptr<TGItem>& item : m_Items)
        DisposeManagedObject(std::move(item));
    m_Items.clear();
}

void TGInterface::RestartOwnAnimations()
{
    for (const auto& button : m_Buttons)
        button->RestartOwnAnimation();
    for (const auto& item : m_Items)
        item->RestartOwnAnimation();
}

void TGInterface::AttachAnimations()
{
    for (const auto& button : m_Buttons)
        AttachRunningAnimations(*button);
}

void TGInterface::Update()
{
    UpdateShown();
    RestartOwnAnimations();
    AttachAnimations();
    // First jumps to the stored alpha, which is where the fade in the next call starts: from 20 to
    // 100 the panel stands at 60 after half the fade time.
    StartFade(GetInt(kFieldInterfaceAlpha), 0);
    StartFade(GetInt(kFieldInterfaceAlphaTarget), GetInt(kFieldInterfaceAlphaFadeTime));
    SetSelectedCommand(GetLink(kFieldInterfaceCurrentCommand), false);
}

// --- THInterface ---

THInterface::THInterface(const TQuistralenObject& data) : TGInterface(data)
{
    // Added after the base class has built the panel, so the links set while building do not come
    // back to OnFieldChanged.
    AddFieldListener(this, kFieldChangedEvent);
}

THInterface::~THInterface() { RemoveFieldListener(this); }

void THInterface::OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object)
{
    switch (fieldId) {
    case kFieldInterfacePosition:
    case kFieldInterfacePlacement:
    case kFieldInterfaceDockSpace:
        GetSceneHost().ArrangeInterfacesFor(false, this);
        break;
    case kFieldInterfaceAlpha:
        StartFade(GetInt(kFieldInterfaceAlpha), 0);
        break;
    case kFieldInterfaceAlphaTarget:
        // The fade time is read now and has no case of its own, so it has to be written before the
        // target.
        StartFade(GetInt(kFieldInterfaceAlphaTarget), GetInt(kFieldInterfaceAlphaFadeTime));
        break;
    case kFieldInterfaceShown:
        UpdateShown();
        GetSceneHost().ArrangeInterfacesFor(true, this);
        break;
    case kFieldInterfaceCurrentCommand:
        // Here the change is passed on to the current character and the game, unlike when building
        // or restoring the panel.
        SetSelectedCommand(GetLink(kFieldInterfaceCurrentCommand), true);
        break;
    case kFieldInterfaceFirstVisibleItem: {
        const int count = int(GetItems().size());
        const int first = GetInt(kFieldInterfaceFirstVisibleItem);
        // With 10 items, 14 becomes 9 and anything negative 0; SetItems with a step of 4 would
        // instead go back to 6.
        const int clamped = first < 0 || count == 0 ? 0 : std::min(first, count - 1);
        SetInt(kFieldInterfaceFirstVisibleItem, clamped, eChangeQuietlyIfDifferent);
        ArrangeItems();
        break;
    }
    default:
        break;
    }
}
