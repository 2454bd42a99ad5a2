#pragma once
// The dialog panel: the lines the player chooses from while a dialog runs. The game
// control owns the one panel; a dialog runs while the panel has a dialog object. Its
// look (rectangle, fonts, scroll pictures, background, spacing) belongs to the
// character that is current when the dialog is shown.

#include <memory>
#include <string>
#include <vector>

#include "data/Geometry.h"
#include "data/QuistralenObject.h"
#include "data/TextViews.h"
#include "runtime/PaintControl.h"

class TPictureIO;

class TGDialog : public TPaintControl {
public:
    TGDialog();
    ~TGDialog() override;

    // A dialog runs (its data object is not empty).
    virtual bool IsRunning() const { return m_Dialog.IsValid(); }
    // The mouse is over one of the lines.
    virtual bool HasHoveredLine() const { return m_HoveredLine != -1; }
    // The shown dialog's data object; empty when the panel is clear.
    virtual TQuistralenObject GetDialog() const { return m_Dialog; }
    // Fills the panel from a dialog: the available parts' texts, laid out one block
    // each. An invalid dialog leaves the panel clear.
    virtual void SetDialog(const TQuistralenObject& dialog);
    virtual void Clear();
    // The mouse moved to the window point: the line under it is hovered. Returns the
    // hovered index, -1 for none.
    virtual int HitTest(const TWindowPoint& window);
    // A click at the window point scrolls or chooses the line there.
    virtual void Click(const TWindowPoint& window, int clickKind);
    void Paint() override;

    // The character the dialog belongs to: the first Characters object up its parents.
    TQuistralenObject GetOwnerCharacter() const;
    void UpdateScrollButtons();

    const std::vector<std::string>& GetLineTexts() const { return m_LineTexts; }
    const std::vector<TRect>& GetLineRects() const { return m_LineRects; }
    const TRect& GetPanelRect() const { return m_Panel; }
    int GetFirstShownLine() const { return m_FirstShownLine; }
    bool CanScrollUp() const { return m_CanScrollUp; }
    bool CanScrollDown() const { return m_CanScrollDown; }

private:
    bool IsInsidePanelVertically(const TRect& rect) const;
    void ChooseLine();

    TTDialog m_Dialog;
    std::vector<std::string> m_LineTexts;
    std::vector<TRect> m_LineRects;
    std::vector<TQuistralenObject> m_ShownParts;
    int m_HoveredLine = -1;
    bool m_CanScrollUp = false;
    bool m_CanScrollDown = false;
    bool m_ScrollUpHovered = false;
    bool m_ScrollDownHovered = false;
    TQuistralenObject m_ActiveFont;
    TQuistralenObject m_InactiveFont;
    TQuistralenObject m_Character;
    TRect m_Panel;
    std::unique_ptr<TPictureIO> m_ScrollUpHoveredPicture;
    std::unique_ptr<TPictureIO> m_ScrollUpPicture;
    std::unique_ptr<TPictureIO> m_ScrollDownHoveredPicture;
    std::unique_ptr<TPictureIO> m_ScrollDownPicture;
    std::unique_ptr<TPictureIO> m_Background;
    int m_FirstShownLine = 0;
    int m_LineSpacing = 0;
};

// The dialog has a part still marked available (whatever its condition says).
bool HasAvailableDialogPart(const TQuistralenObject& dialog);
