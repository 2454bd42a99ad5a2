#pragma once
// The buttons of an interface: TMButton shows an active or a normal picture (the active
// one while it is the selected command), its own animation and its border; THButton
// follows its visibility condition; the interface makes one class per button type.
// Buttons never walk the character and never run the after-event processing.

#include <memory>
#include <vector>

#include "data/EventHandlerInterface.h"
#include "runtime/ManagedObject.h"

class TGInterface;
class TPictureIO;

// Button types (button field 297).
enum eButtonType : int {
    eButtonPlaceholder = 0,
    eButtonScrollUp = 1,
    eButtonScrollDown = 2,
    eButtonCommand = 3,
    eButtonActionArea = 4,
    eButtonCommandGroup = 5,
    eButtonCommandInGroup = 6,
};

class TMButton : public TManagedObject {
public:
    explicit TMButton(const TQuistralenObject& data);
    ~TMButton() override;

    void SetShown(bool shown) override;
    void SetSelected(bool selected) override;
    void ResetPicture() override;
    void GetActions(TQuistralenObjectList& actions) const override;
    void RestartOwnAnimation();

protected:
    int GetOwnAnimationField() const override;

private:
    std::unique_ptr<TPictureIO> m_ActivePicture;
    std::unique_ptr<TPictureIO> m_NormalPicture;
};

class THButton : public TMButton, public TEventHandlerInterface {
public:
    THButton(const TQuistralenObject& data, TGInterface* interface);
    ~THButton() override;
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override;
    TGInterface* GetInterface() const { return m_Interface; }

private:
    std::vector<TQuistralenObject> m_Conditions;
    TGInterface* m_Interface = nullptr;
};

// Selects itself in its interface, then handles the event.
class TGCommand : public THButton {
public:
    using THButton::THButton;
    void HandleEvent(const TObjectEvent& event) override;
};

// Scrolls its interface's item slots back (scroll up) or forward by the scroll step.
class TGScrollButton : public THButton {
public:
    TGScrollButton(const TQuistralenObject& data, TGInterface* interface);
    void HandleEvent(const TObjectEvent& event) override;
    void AfterEvent(const TObjectEvent& event, const TEventOutcome& outcome) override {}

private:
    bool m_ScrollUp = false;
};

class TGPlaceHolder : public THButton {
public:
    using THButton::THButton;
};

class TGActionArea : public THButton {
public:
    using THButton::THButton;
};

// The button class of the button's type; null for a command group, which the
// interface lays out itself, and for unknown types.
std::unique_ptr<THButton> CreateButton(const TQuistralenObject& data, TGInterface* interface);
