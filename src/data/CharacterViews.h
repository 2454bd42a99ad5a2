#pragma once
// Typed views of characters and what they look like: a character's items, the
// animation helpers, and the running state of an animation. Views add no data to the
// handle they are made of.

#include <string>
#include <vector>

#include "data/QuistralenObject.h"

class TQuistralen;
class TQuistralenObjectList;

class TTCharacter : public TQuistralenObject {
public:
    TTCharacter() = default;
    explicit TTCharacter(const TQuistralenObject& object) : TQuistralenObject(object) {}

    // Appends an item the character does not hold yet; with `scroll`, the first
    // inventory interface with item slots scrolls so the new item is visible.
    bool AddItem(const TQuistralenObject& item, bool scroll);
    // Appends the items not held yet, in list order.
    void AddItems(const TQuistralenObjectList& items);
    bool RemoveItem(const TQuistralenObject& item);
};

class TTAnimation : public TQuistralenObject {
public:
    TTAnimation() = default;
    explicit TTAnimation(const TQuistralenObject& object) : TQuistralenObject(object) {}

    // An animation of an outfit that shows a 3D model.
    bool IsModelAnimation() const;
    // Sets the mirrored flag of every frame sprite.
    void SetFramesMirrored(bool mirrored);
};

// The running state of an animation (table ActiveAnimations).
class TSAnimation : public TQuistralenObject {
public:
    TSAnimation() = default;
    explicit TSAnimation(const TQuistralenObject& object) : TQuistralenObject(object) {}
};

// Console listing of every character, one line per entry.
void PrintAllCharacters(std::vector<std::string>& lines, const TQuistralen& project);
