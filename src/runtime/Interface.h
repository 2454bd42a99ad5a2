#pragma once
// An interface panel of the running game (a command bar, an inventory, an options
// strip). It owns its buttons and the items shown in its item slots, keeps the selected
// command, scrolls the items, fades as a whole and may show the action text. The game
// control builds one for every interface of the project and paints the shown ones.

#include <memory>
#include <vector>

#include "data/EventHandlerInterface.h"
#include "data/Geometry.h"
#include "data/QuistralenObject.h"
#include "runtime/Fade.h"
#include "runtime/PaintControl.h"
#include "runtime/Polygon.h"

class TGActionArea;
class TGCommand;
class TGItem;
class TGPlaceHolder;
class TGScrollButton;
class THButton;
class TManagedObject;
class TPictureIO;
class TQuistralenObjectList;

class TGInterface : public TPaintControl, public TQuistralenObject {
public:
    // Builds the buttons of the interface's data object.
    explicit TGInterface(const TQuistralenObject& data);
    ~TGInterface() override;

    virtual const TQuistralenObject& GetDataObject() const { return *this; }
    // Shown buttons, slot count, the selected command and the items follow the data
    // again; resendMouse finds what lies under the cursor afterwards.
    virtual void Refresh(bool resendMouse);
    // The interface is shown and covers the window point.
    virtual bool Contains(const TWindowPoint& window) const;
    // The button or item at the window point; null when none.
    virtual TManagedObject* ObjectAt(const TWindowPoint& window) const;
    // The shown item slot that shows the item; null when none.
    virtual TManagedObject* FindItemSlot(const TManagedObject& item) const;
    // The button (or item) made for the data object; null when none.
    virtual TManagedObject* FindButton(const TQuistralenObject& data) const;

    void Paint() override;
    void BuildButtons();
    void ArrangeItems();
    // The items shown, in the given order; items of the same data object are kept.
    void SetItems(const TQuistralenObjectList& items);
    void SetSelectedCommand(const TQuistralenObject& command, bool propagate);
    void SelectStandardCommand();
    void UpdateShown();
    // After a savegame is restored.
    void Update();
    void StartFade(int percent, int milliseconds);
    void HideAll();
    void DeleteItems();
    void RestartOwnAnimations();
    void AttachAnimations();

    const std::vector<std::unique_ptr<THButton>>& GetButtons() const { return m_Buttons; }
    const std::vector<std::unique_ptr<TGItem>>& GetItems() const { return m_Items; }
    int GetSlotCount() const { return m_SlotCount; }
    TGCommand* GetSelectedCommand() const { return m_SelectedCommand; }
    const TRect& GetBoundingBox() const { return m_BoundingBox; }
    float GetAlpha() const { return m_Fade.alpha; }

protected:
    // A panel of no data object with nothing built (stand-ins in tests).
    TGInterface();
    // The first item the slots show; a negative stored index counts as 0.
    int GetFirstShownItem() const;

private:
    void FadeStep();
    void FadeParts();
    // The item the slot shows (by its place among the shown slots); -1 when none.
    int ItemIndexOfSlot(const TGPlaceHolder* slot) const;

    TFade m_Fade;
    TRect m_BoundingBox;
    TPolygonList m_Border;
    std::unique_ptr<TPictureIO> m_Background;
    // Every button is owned here; the typed lists only point into it.
    std::vector<std::unique_ptr<THButton>> m_Buttons;
    std::vector<TGActionArea*> m_ActionAreas;
    std::vector<TGCommand*> m_Commands;
    std::vector<TGPlaceHolder*> m_Slots;
    TGScrollButton* m_ScrollUp = nullptr;
    TGScrollButton* m_ScrollDown = nullptr;
    std::vector<std::unique_ptr<TGItem>> m_Items;
    TGCommand* m_SelectedCommand = nullptr;
    int m_SlotCount = 0;
};

// An interface that follows the changes of its data object.
class THInterface : public TGInterface, public TEventHandlerInterface {
public:
    explicit THInterface(const TQuistralenObject& data);
    ~THInterface() override;
    void OnFieldChanged(int eventKind, int fieldId, TQuistralenObject* object) override;
};
