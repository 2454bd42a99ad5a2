/*
 * Changes a character's item list and an animation's frames by the same pattern: read the whole
 * list from the object into a local one, change that, and write it back in one call. Adding items
 * keeps the list free of duplicates by comparing handles, and can move the inventory's first
 * visible item so that the new one shows. The listing of characters reads fields and writes none.
 */
#include "data/CharacterViews.h"

#include <cstdlib>

#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/StringUtil.h"

namespace {

bool Contains(const TQuistralenObjectList& list, const TQuistralenObject& object)
{
    for (const TQuistralenObject& entry : list) {
        if (entry == object)
            return true;
    }
    return false;
}

// Scrolls the first inventory interface that has item slots (buttons of type 0) so
// that the last of `itemCount` items is visible.
void ScrollToLastItem(const TQuistralenObject& character, int itemCount)
{
    TQuistralenObjectList interfaces;
    character.GetLinks(kFieldCharacterInventoryInterfaces, 0, interfaces);
    for (TQuistralenObject& interface : interfaces) {
        TQuistralenObjectList buttons;
        interface.GetLinks(kFieldInterfaceButtons, 0, buttons);
        int64_t slots = 0;
        for (const TQuistralenObject& button : buttons) {
            if (button.GetInt(kFieldButtonType) == 0)
                ++slots;
        }
        // An interface without item slots is passed over; the first one with slots ends the
        // search, whether it had to scroll or not.
        if (slots == 0)
            continue;
        // The sign of the step is dropped, so a negative one still moves forward. Widening to 64
        // bits first keeps the absolute value of the smallest int in range.
        int64_t step = std::llabs(int64_t(interface.GetInt(kFieldInterfaceItemStep)));
        int64_t first = interface.GetInt(kFieldInterfaceFirstVisibleItem);
        // The items past the visible ones start after the first visible item, so the
        // count of shown items is measured from there.
        int64_t shownEnd = slots + first;
        // A step of zero would never end the loop. With 4 slots, first item 0, step 2 and 7 items,
        // the shown end goes 4, 6, 8 and the first visible item becomes 4.
        if (step > 0 && shownEnd < itemCount) {
            while (shownEnd < itemCount) {
                shownEnd += step;
                first += step;
            }
            interface.SetInt(kFieldInterfaceFirstVisibleItem, static_cast<int32_t>(first), eChangeIfDifferent);
        }
        return;
    }
}

} // namespace

bool TTCharacter::AddItem(const TQuistralenObject& item, bool scroll)
{
    if (IsInvalid() || item.IsInvalid())
        return false;
    TQuistralenObjectList items;
    GetLinks(kFieldCharacterItems, 0, items);
    if (Contains(items, item))
        return false;
    items.Add(item);
    SetLinkList(kFieldCharacterItems, items, true);
    // The size already counts the new item, so the last item to show is the one just added.
    if (scroll)
        ScrollToLastItem(*this, static_cast<int>(items.size()));
    return true;
}

void TTCharacter::AddItems(const TQuistralenObjectList& newItems)
{
    if (IsInvalid())
        return;
    TQuistralenObjectList items;
    GetLinks(kFieldCharacterItems, 0, items);
    bool changed = false;
    for (const TQuistralenObject& item : newItems) {
        // Looks in the growing list, so an item that occurs twice in newItems is added once.
        if (item.IsValid() && !Contains(items, item)) {
            items.Add(item);
            changed = true;
        }
    }
    SetLinkList(kFieldCharacterItems, items, changed);
}

bool TTCharacter::RemoveItem(const TQuistralenObject& item)
{
    if (IsInvalid() || item.IsInvalid())
        return false;
    TQuistralenObjectList items;
    GetLinks(kFieldCharacterItems, 0, items);
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i] == item) {
            // Erasing shifts the later items down, so the loop must end here; only the first match
            // is removed.
            items.Erase(i);
            SetLinkList(kFieldCharacterItems, items, true);
            return true;
        }
    }
    return false;
}

bool TTAnimation::IsModelAnimation() const
{
    TQuistralenObject parent = GetParent();
    // The table is checked first because the model file is a field of outfits, and the parent may
    // be an object of another table.
    return parent.IsValid() && parent.GetKey().tableId == eTableOutfits &&
        !parent.GetPath(kFieldOutfitModelFile).GetFullName().empty();
}

void TTAnimation::SetFramesMirrored(bool mirrored)
{
    TSpriteList frames;
    if (GetSpriteList(kFieldAnimationFrames, frames) == 0)
        return;
    // Marks the frames in the local list; the object gets them only with the SetSpriteList below.
    for (TSprite& frame : frames)
        frame.SetMirrored(mirrored);
    SetSpriteList(kFieldAnimationFrames, frames, eChangeIfDifferent);
}

void PrintAllCharacters(std::vector<std::string>& lines, const TQuistralen& project)
{
    TQuistralenObjectList characters;
    project.GetObjects(eTableCharacters, characters, false);
    if (characters.empty()) {
        lines.push_back("This Game Has No Characters");
        return;
    }
    characters.SortByName();
    lines.push_back("All Characters:");
    for (const TQuistralenObject& character : characters) {
        TQuistralenObject scene = character.GetLink(kFieldCharacterScene);
        lines.push_back(Format("Character: \"%s\" (Id: %d), Current Scene: \"%s\" (Id: %d)",
            character.GetName().c_str(), character.GetKey().objectId, scene.GetName().c_str(),
            scene.GetKey().objectId));
        // A second line for the same character: after the title the listing has two lines for
        // each.
        lines.push_back(Format("Active: %s, Visibility: %d%%", character.GetBool(kFieldCharacterShown) ? "True" : "False",
            character.GetInt(kFieldCharacterVisibility)));
    }
}
