/*
 * Lays out a dialog's offered lines, paints and scrolls them, and turns the chosen one into an
 * action the game runs. SetDialog takes the look from the current character, then fills parallel
 * vectors of texts, rectangles and parts; the hovered line and the first shown line are indexes
 * into them. Scrolling moves the rectangles themselves, while Paint and HitTest skip those that
 * don't fit the panel. Click runs HitTest first, then scrolls or calls ChooseLine, which builds
 * the action, starts it and clears the panel.
 */
#include "runtime/Dialog.h"

#include "data/ActionViews.h"
#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "graphics/FontManager.h"
#include "graphics/PictureIO.h"
#include "platform/NumberUtil.h"
#include "runtime/ActionHost.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/RunningActions.h"
#include "runtime/SceneHost.h"

namespace {

// The last row of a rectangle, in 64 bits: lines may stand at the end of the int range.
int64_t Bottom(const TRect& rect) { return int64_t(rect.y) + rect.height - 1; }

// Right and bottom edges are outside: x 10 with width 5 covers 10 to 14. A rectangle of zero width
// or height contains no point.
bool Contains(const TRect& rect, const TPoint& point)
{
    return point.x >= rect.x && point.y >= rect.y && int64_t(point.x) < int64_t(rect.x) + rect.width &&
        int64_t(point.y) < int64_t(rect.y) + rect.height;
}

// The part is offered: available, and its condition (if any) differs from its 614.
bool IsPartShown(const TQuistralenObject& part)
{
    if (!part.GetBool(kFieldDialogPartAvailable))
        return false;
    const TQuistralenObject condition = part.GetLink(kFieldDialogPartCondition);
    // A part without a condition is shown. Otherwise, with the invert flag off the condition must
    // be true, and with it on the condition must be false.
    return condition.IsInvalid() ||
        part.GetBool(kFieldDialogPartInvertCondition) != TTCondition(condition).Evaluate();
}

// What the line shows: value tags replaced, pause tags and all after them dropped.
std::string LineText(const TQuistralenObject& part)
{
    TTText text(part.GetLink(kFieldDialogPartText));
    std::string shown = text.GetText();
    if (const TQuistralen* project = part.GetOwner())
        TTText::ReplaceValueTags(shown, *project);
    // The search runs after the replacement, so a "<p" that came in with a value cuts the line
    // too. "Yes<p>No" shows as "Yes".
    const size_t pause = shown.find("<p");
    if (pause != std::string::npos)
        shown.erase(pause);
    return shown;
}

// Puts the wrapped rows of one part back into a single text, so a part stays one entry however
// many rows it takes: "a" and "b" become "a\nb".
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string joined;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            joined += '\n';
        joined += lines[i];
    }
    return joined;
}

// Appends an action part the dialog adds by itself; the front ones are moved there.
TQuistralenObject AddAutomaticPart(TQuistralen& project, const TQuistralenObject& action,
    const TQuistralenObject& target, int code)
{
    TQuistralenObject part = project.CreateObject(eTableActionParts, action, kFieldActionParts);
    part.SetLink(kFieldActionPartTarget, target, false);
    part.SetInt(kFieldActionPartCode, code, eChangeQuietlyIfDifferent);
    return part;
}

// A part with a speaker moves to the front, so of two such calls the later one's part runs first.
// Without a valid speaker the part stays at the end and gets no second target.
void AddSpokenPart(TQuistralen& project, const TQuistralenObject& action, const TQuistralenObject& text,
    const TQuistralenObject& speaker)
{
    TQuistralenObject part = AddAutomaticPart(project, action, text, eActionPartCharacterText);
    if (speaker.IsValid()) {
        part.SetLink(kFieldActionPartTarget2, speaker, false);
        part.Move(eMoveToFront);
    }
}

} // namespace

bool HasAvailableDialogPart(const TQuistralenObject& dialog)
{
    TQuistralenObjectList parts;
    dialog.GetLinks(kFieldDialogParts, 1, parts);
    for (const TQuistralenObject& part : parts) {
        if (part.GetBool(kFieldDialogPartAvailable))
            return true;
    }
    return false;
}

TGDialog::TGDialog()
    : m_ScrollUpHoveredPicture(std::make_unique<TPictureIO>()), m_ScrollUpPicture(std::make_unique<TPictureIO>()),
      m_ScrollDownHoveredPicture(std::make_unique<TPictureIO>()), m_ScrollDownPicture(std::make_unique<TPictureIO>()),
      m_Background(std::make_unique<TPictureIO>())
{
}

// Defined here because the header only forward-declares TPictureIO, and unique_ptr needs the
// complete type to delete it.
TGDialog::~TGDialog() = default;

// Resets what depends on the shown dialog. Character, fonts, panel rectangle, spacing and pictures
// keep their old values until SetDialog overwrites them.
void TGDialog::Clear()
{
    m_Dialog = TTDialog();
    m_HoveredLine = -1;
    m_FirstShownLine = 0;
    m_LineTexts.clear();
    m_LineRects.clear();
    m_ShownParts.clear();
    m_ScrollUpHovered = m_ScrollDownHovered = false;
    m_CanScrollUp = m_CanScrollDown = false;
}

// The search starts at the dialog itself and gives an empty object when no parent is a character.
// The result may differ from m_Character, which is whoever was current when the dialog was shown.
TQuistralenObject TGDialog::GetOwnerCharacter() const
{
    for (TQuistralenObject object = m_Dialog; object.IsValid(); object = object.GetParent()) {
        if (object.GetKey().tableId == eTableCharacters)
            return object;
    }
    return {};
}

void TGDialog::SetDialog(const TQuistralenObject& dialog)
{
    Clear();
    if (dialog.IsInvalid())
        return;
    m_Dialog = TTDialog(dialog);
    // Kept until the choice: ChooseLine makes this character the speaker of the chosen line.
    m_Character = GetActionHost().GetCurrentCharacter();
    m_ActiveFont = m_Character.GetLink(kFieldCharacterDialogHoverFont);
    m_InactiveFont = m_Character.GetLink(kFieldCharacterDialogFont);
    m_Panel = m_Character.GetRect(kFieldCharacterDialogRect);
    m_ScrollUpHoveredPicture->AssignSprite(m_Character.GetSprite(kFieldCharacterDialogPicture1));
    m_ScrollUpPicture->AssignSprite(m_Character.GetSprite(kFieldCharacterDialogPicture2));
    m_ScrollDownHoveredPicture->AssignSprite(m_Character.GetSprite(kFieldCharacterDialogPicture3));
    m_ScrollDownPicture->AssignSprite(m_Character.GetSprite(kFieldCharacterDialogPicture4));
    m_Background->AssignSprite(m_Character.GetSprite(kFieldCharacterDialogPicture5));
    m_LineSpacing = m_Character.GetInt(kFieldCharacterDialogLineSpacing);
    TPictureIO* scrollPictures[] = {m_ScrollUpHoveredPicture.get(), m_ScrollUpPicture.get(),
        m_ScrollDownHoveredPicture.get(), m_ScrollDownPicture.get()};
    for (TPictureIO* picture : scrollPictures) {
        if (!picture->GetPath().GetFullPath().empty())
            picture->EnsureTexture(false);
    }

    const TPaintSize game = GetSceneHost().GetGameSize();
    // The second test holds for a height of 1 or less: height 1 gives y >= y and falls back to the
    // whole game screen, height 2 gives y >= y + 1 and keeps the panel.
    if (m_Panel.y == -1 || int64_t(m_Panel.y) >= int64_t(m_Panel.y) + m_Panel.height - 1)
        m_Panel = TRect(0, 0, game.width, game.height);
    // Pictures are placed on the whole game screen.
    Reset(game.width, game.height);

    // Wrapping and measuring use the inactive font. A hovered line is drawn in the active font but
    // keeps the rectangle measured here.
    TFontManager* fonts = GetSceneHost().GetFontManager();
    if (fonts)
        fonts->SelectFont(m_InactiveFont);
    TQuistralenObjectList parts;
    dialog.GetLinks(kFieldDialogParts, 1, parts);
    for (const TQuistralenObject& part : parts) {
        if (!IsPartShown(part))
            continue;
        std::vector<std::string> lines {LineText(part)};
        if (fonts)
            fonts->WrapTexts(lines, m_Panel.width);
        m_LineTexts.push_back(JoinLines(lines));
        // An empty rectangle keeps the vectors the same length; the loop below fills it in.
        m_LineRects.push_back(TRect());
        m_ShownParts.push_back(part);
    }

    // With the panel at y 100, heights 20 and 40 and spacing 5, the lines start at 100 and 125.
    // Without a font manager the sizes stay zero, so no line can be hit.
    TPoint position(m_Panel.x, m_Panel.y);
    for (size_t i = 0; i < m_LineTexts.size(); ++i) {
        int width = 0;
        int height = 0;
        if (fonts)
            fonts->GetTextExtent(m_LineTexts[i], width, height);
        m_LineRects[i] = TRect(position.x, position.y, width, height);
        // A game may give any line spacing: the lines stop at the bottom of the int range.
        position.y = SaturateToInt(int64_t(position.y) + height + m_LineSpacing);
    }

    MakeCurrent();
    for (TPictureIO* picture : scrollPictures) {
        TRect source;
        TRect destination;
        picture->ComputeDrawRects(source, destination);
    }
    UpdateScrollButtons();
}

// Must run after each change of the rectangles or of the first shown line. With a panel at y 0 and
// height 100 the last row is 99, so a last line at y 90 with height 20 ends at 109 and scrolling
// down is possible.
void TGDialog::UpdateScrollButtons()
{
    m_CanScrollUp = m_FirstShownLine > 0;
    m_CanScrollDown = !m_LineRects.empty() && Bottom(m_LineRects.back()) > Bottom(m_Panel);
}

// The whole height must fit. Paint and HitTest share this test, so a line that isn't drawn can't
// be chosen.
bool TGDialog::IsInsidePanelVertically(const TRect& rect) const
{
    return rect.y >= m_Panel.y && Bottom(rect) <= Bottom(m_Panel);
}

int TGDialog::HitTest(const TWindowPoint& window)
{
    m_HoveredLine = -1;
    // The panel, its lines and the rectangles its arrows were drawn at are in its own
    // coordinates.
    const TPoint point = ScreenToView(window);
    // The hovered picture's rectangle counts in both states, so the hit area doesn't change when
    // the pictures swap. The arrows are tested before the panel because they may stand outside it.
    m_ScrollUpHovered = m_CanScrollUp && Contains(m_ScrollUpHoveredPicture->GetScreenRect(), point);
    m_ScrollDownHovered = m_CanScrollDown && Contains(m_ScrollDownHoveredPicture->GetScreenRect(), point);
    if (!Contains(m_Panel, point))
        return m_HoveredLine;
    for (size_t i = 0; i < m_LineRects.size(); ++i) {
        if (Contains(m_LineRects[i], point) && IsInsidePanelVertically(m_LineRects[i])) {
            m_HoveredLine = static_cast<int>(i);
            break;
        }
    }
    return m_HoveredLine;
}

void TGDialog::Paint()
{
    if (!IsRunning())
        return;
    MakeCurrent();
    m_Background->Draw(1.0f, int(0xFFFFFFFF));
    if (TFontManager* fonts = GetSceneHost().GetFontManager()) {
        const bool scrollHovered = m_ScrollUpHovered || m_ScrollDownHovered;
        for (size_t i = 0; i < m_LineTexts.size(); ++i) {
            const TRect& rect = m_LineRects[i];
            if (!IsInsidePanelVertically(rect))
                continue;
            // An arrow may lie over a line. Click gives the arrow precedence, so the line isn't
            // highlighted then.
            const bool active = int(i) == m_HoveredLine && !scrollHovered;
            fonts->SelectFont(active ? m_ActiveFont : m_InactiveFont);
            fonts->DrawText(m_LineTexts[i], 0, TPoint(rect.x, rect.y), 1.0f);
        }
    }
    if (m_CanScrollUp)
        (m_ScrollUpHovered ? m_ScrollUpHoveredPicture : m_ScrollUpPicture)->Draw(1.0f, int(0xFFFFFFFF));
    if (m_CanScrollDown)
        (m_ScrollDownHovered ? m_ScrollDownHoveredPicture : m_ScrollDownPicture)->Draw(1.0f, int(0xFFFFFFFF));
}

void TGDialog::Click(const TWindowPoint& window, int)
{
    // A click needs no mouse move before it (touch, tests): what lies under it counts.
    HitTest(window);
    const int count = static_cast<int>(m_LineRects.size());
    if (m_ScrollUpHovered) {
        if (count > 0 && m_FirstShownLine > 0 && m_FirstShownLine < count) {
            // Undoes one step down: the height is that of the line just above the first shown one.
            // If that line is 20 high and the spacing is 5, everything moves down by 25.
            const int64_t shift = int64_t(m_LineRects[m_FirstShownLine - 1].height) + m_LineSpacing;
            for (TRect& rect : m_LineRects)
                rect.y = SaturateToInt(rect.y + shift);
            --m_FirstShownLine;
        }
        UpdateScrollButtons();
        return;
    }
    if (m_ScrollDownHovered) {
        if (count > 0 && m_FirstShownLine < count) {
            // The first shown line leaves at the top and the next one takes its place. The shift
            // covers its own height plus the spacing, the same amount a later step up gives back.
            const int64_t shift = int64_t(m_LineRects[m_FirstShownLine].height) + m_LineSpacing;
            for (TRect& rect : m_LineRects)
                rect.y = SaturateToInt(rect.y - shift);
            ++m_FirstShownLine;
        }
        UpdateScrollButtons();
        return;
    }
    ChooseLine();
}

void TGDialog::ChooseLine()
{
    // A click beside the lines ends here and leaves the dialog open.
    if (m_HoveredLine < 0 || m_HoveredLine >= static_cast<int>(m_ShownParts.size()))
        return;
    TQuistralenObject part = m_ShownParts[m_HoveredLine];
    TQuistralen* project = part.GetOwner();
    TQuistralenObject game = GetActionHost().GetGameObject();
    if (!project || game.IsInvalid())
        return;
    const TQuistralenObject owner = GetOwnerCharacter();
    // Switched off before the HasAvailableDialogPart checks below, so a dialog whose last
    // available line was just used up isn't started again.
    if (part.GetBool(kFieldDialogPartOnce))
        part.SetBool(kFieldDialogPartAvailable, false, eChangeQuietlyIfDifferent);

    // The action runs as a copy kept by the game, so the project's own stays as it is.
    TQuistralenObject action;
    TQuistralenObject own = part.GetLink(kFieldDialogPartAction);
    if (own.IsInvalid())
        own = part.GetLink(kFieldDialogPartChosenAction);
    if (own.IsValid()) {
        project->CopyObject(action, own, game, kFieldGameDialogAction);
    } else {
        // With no action to copy, the game's action object is reused. Its parts go first, or those
        // of an earlier choice would run again.
        action = game.GetLink(kFieldGameDialogAction);
        if (action.IsInvalid()) {
            action = project->CreateObject(eTableActions, game, kFieldGameDialogAction);
        } else {
            TQuistralenObjectList old;
            action.GetLinks(kFieldActionParts, 0, old);
            for (TQuistralenObject oldPart : old)
                oldPart.Remove();
        }
    }
    if (action.IsInvalid())
        return;

    // Collected before the automatic parts are added, so startsDialog speaks only of the action's
    // own parts.
    TQuistralenObjectList parts;
    action.GetLinks(kFieldActionParts, 1, parts);
    bool startsDialog = false;
    for (const TQuistralenObject& actionPart : parts) {
        if (actionPart.GetInt(kFieldActionPartCode) == eActionPartStartDialog)
            startsDialog = true;
    }
    // An action whose first part already targets the chosen part is run as it stands, with no
    // automatic parts.
    const bool addParts =
        parts.empty() || (parts[0].IsValid() && parts[0].GetLink(kFieldActionPartTarget) != part);
    if (addParts) {
        // The answer is added before the chosen line because each moves to the front. With both
        // speakers valid the order becomes line, answer, the action's own parts, then the part
        // that starts or ends a dialog.
        const TQuistralenObject answer = part.GetLink(kFieldDialogPartText2);
        if (answer.IsValid())
            AddSpokenPart(*project, action, answer, owner);
        const TQuistralenObject line = part.GetBool(kFieldDialogPartUseLineText)
            ? part.GetLink(kFieldDialogPartLineText)
            : part.GetLink(kFieldDialogPartText);
        if (line.IsValid())
            AddSpokenPart(*project, action, line, m_Character);

        // A sub-dialog with an available part wins over the return mode.
        const TQuistralenObject subDialog = part.GetLink(kFieldDialogPartSubDialog);
        if (subDialog.IsValid() && HasAvailableDialogPart(subDialog)) {
            AddAutomaticPart(*project, action, subDialog, eActionPartStartDialog);
        } else {
            // Mode 0 shows this dialog again, or the upper one when this has no available part;
            // mode 1 goes straight to the upper one; mode 2 ends the dialog. Modes 0 and 1 also
            // end it when nothing is left to return to.
            const int mode = part.GetInt(kFieldDialogPartReturnMode);
            bool returned = false;
            if (mode == 0 && HasAvailableDialogPart(m_Dialog)) {
                AddAutomaticPart(*project, action, m_Dialog, eActionPartStartDialog);
                returned = true;
            }
            if ((mode == 0 && !returned) || mode == 1) {
                // The upper dialog is two parents up. The table check rejects a grandparent that
                // isn't a dialog.
                const TQuistralenObject upper = m_Dialog.GetParent().GetParent();
                if (upper.IsValid() && upper.GetKey().tableId == eTableDialogs && HasAvailableDialogPart(upper)) {
                    AddAutomaticPart(*project, action, upper, eActionPartStartDialog);
                    returned = true;
                }
            }
            // No end part when the action itself starts a dialog, since the end part would come
            // after it in the list.
            if ((mode == 2 || !returned) && !startsDialog)
                AddAutomaticPart(*project, action, m_Dialog, eActionPartEndDialog);
        }
        // Moving to the front renumbers the parts; they run in list order, so the list
        // follows the numbers.
        TQuistralenObjectList ordered;
        action.GetLinksSorted(kFieldActionParts, ordered);
        action.SetLinkList(kFieldActionParts, ordered, false);
    }
    // The early returns above leave the dialog on the panel; it is cleared only once an action has
    // been started.
    StartAction(action);
    Clear();
}
