#pragma once
// Typed views of what is seen and clicked: scenes, their objects, interfaces with
// their buttons, and way points. Views add no data to the handle they are made of.

#include <string>
#include <vector>

#include "data/QuistralenObject.h"

class TQuistralen;

class TTScene : public TQuistralenObject {
public:
    TTScene() = default;
    explicit TTScene(const TQuistralenObject& object) : TQuistralenObject(object) {}

    // The scene's name text in the current language.
    std::string GetDisplayName() const;
};

class TTObject : public TQuistralenObject {
public:
    TTObject() = default;
    explicit TTObject(const TQuistralenObject& object) : TQuistralenObject(object) {}

    // The object's name text in the current language; its name when that is empty.
    std::string GetDisplayName() const;
};

class TTButton : public TQuistralenObject {
public:
    TTButton() = default;
    explicit TTButton(const TQuistralenObject& object) : TQuistralenObject(object) {}

    std::string GetDisplayName() const;
    // The button's display text in the current language.
    std::string GetText() const;
    // The button is the current command button of its interface.
    bool IsSelected() const;
    // Types 3 and 6 are the buttons the interface's command selection steps through.
    bool IsSelectable() const;
    // Its condition (none counts as true) differs from its inversion switch.
    bool IsEnabled() const;
};

class TTInterface : public TQuistralenObject {
public:
    TTInterface() = default;
    explicit TTInterface(const TQuistralenObject& object) : TQuistralenObject(object) {}

    // Moves the current command button to the next selectable and enabled button
    // after it, wrapping round; nothing when the current one is not a button of this
    // interface.
    void SelectNextButton();
};

class TTPoint : public TQuistralenObject {
public:
    TTPoint() = default;
    explicit TTPoint(const TQuistralenObject& object) : TQuistralenObject(object) {}
};

// Console listing of every scene, one line per entry.
void PrintAllScenes(std::vector<std::string>& lines, const TQuistralen& project);
