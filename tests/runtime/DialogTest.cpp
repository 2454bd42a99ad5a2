/*
 * Checks a dialog panel from the lines it offers to the action that a chosen line starts. The
 * fixture builds a small tree of dialogs in the game data; SetDialog turns one of them into texts
 * and rectangles, measured by fonts of fixed size. A click stores an action under the game object,
 * and Frame runs it, which leaves entries in the call log shared by both hosts. The tests call
 * SetDialog again after changing dialog data or panel settings, before they look at the new
 * layout.
 */
#include "ActionTestGame.h"

#include <memory>

#include "data/TextViews.h"
#include "graphics/FontManager.h"
#include "runtime/Dialog.h"
#include "runtime/SceneHost.h"

namespace {

// Every character is 10 pixels wide, every line 20 high; texts longer than the width
// are broken after each word.
class TMeasuringFonts : public TFontManager {
public:
    // Remembered until the next selection, so each drawn text is logged with the name of the font
    // in force at that moment.
    void SelectFont(const TQuistralenObject& font) override { m_Font = font.GetName(); }
    void DrawText(const std::string& text, int alignment, const TPoint& position, float alpha) override
    {
        drawn.push_back(m_Font + ": " + text + " at " + std::to_string(position.x) + "," + std::to_string(position.y));
    }
    // Even an empty text is one line high. The width is that of the longest line:
    // "So\nlong\nand\nthanks" has four lines and at most six characters in one, which gives 60 by
    // 80.
    void GetTextExtent(const std::string& text, int& width, int& height) override
    {
        width = 0;
        height = 20;
        int column = 0;
        for (char c : text) {
            if (c == '\n') {
                height += 20;
                column = 0;
            } else {
                // The column is raised before it is multiplied, so the first character already
                // counts 10 pixels.
                width = std::max(width, 10 * ++column);
            }
        }
    }
    // Replaces the caller's list with the broken lines. A text that fits is passed on unchanged.
    // With a width of 100, "So long and thanks" needs 180 and becomes four entries, one for each
    // word, even though "So long" would fit on one line.
    void WrapTexts(std::vector<std::string>& texts, int width) override
    {
        std::vector<std::string> lines;
        for (const std::string& text : texts) {
            if (int(text.size()) * 10 <= width) {
                lines.push_back(text);
                continue;
            }
            size_t start = 0;
            // Start is the first character after the last space found, and the search goes on from
            // there, so each piece is a word without its space.
            for (size_t space = text.find(' '); space != std::string::npos; space = text.find(' ', start)) {
                lines.push_back(text.substr(start, space - start));
                start = space + 1;
            }
            // Adds what follows the last space, or the whole text when it has no space and cannot
            // be broken.
            lines.push_back(text.substr(start));
        }
        texts = lines;
    }

    std::vector<std::string> drawn;

private:
    std::string m_Font;
};

// Gives the panel its fonts and the size of the game, and logs the start and end of dialogs
// without opening or closing one. A test that wants the next dialog shown calls SetDialog itself.
class TDialogSceneHost : public TBasicSceneHost {
public:
    explicit TDialogSceneHost(std::vector<std::string>& calls) : m_Calls(calls) {}
    TPaintSize GetGameSize() const override { return {640, 480}; }
    TFontManager* GetFontManager() const override { return &fonts; }
    void StartDialog(const TQuistralenObject& dialog) override { m_Calls.push_back("StartDialog " + dialog.GetName()); }
    void EndDialog() override { m_Calls.push_back("EndDialog"); }

    // Mutable because GetFontManager is const but hands out a pointer through which the fonts are
    // changed.
    mutable TMeasuringFonts fonts;

private:
    // The same list that the action host writes to, so spoken lines and dialog starts appear in
    // the order in which they happened.
    std::vector<std::string>& m_Calls;
};

// One generated or copied action part: its code, what it names and who speaks.
struct TPartLine {
    int code;
    std::string target;
    std::string speaker;
    // Compares code, target and speaker, which lets whole lists of parts be checked with one
    // EXPECT_EQ.
    bool operator==(const TPartLine&) const = default;
};

// GoogleTest uses this to print a part when a comparison fails. It is found through the namespace
// of TPartLine, so the two have to stay together.
std::ostream& operator<<(std::ostream& out, const TPartLine& line)
{
    return out << "{" << line.code << " " << line.target << " " << line.speaker << "}";
}

// What running the chosen action asks of the game: each line said as the active text,
// then the next dialog or the end.
std::vector<std::string> CallsOf(const std::vector<TPartLine>& parts)
{
    // Parts with other codes, such as the 70 of a value change, add nothing here because they make
    // no host call. An end is logged without a name, although its part names the dialog as target.
    std::vector<std::string> calls;
    for (const TPartLine& part : parts) {
        if (part.code == 23)
            calls.push_back("ShowActiveText " + part.target + " " + part.speaker + " 2 - 0,0");
        else if (part.code == 13)
            calls.push_back("StartDialog " + part.target);
        else if (part.code == 14)
            calls.push_back("EndDialog");
    }
    return calls;
}

// Talk holds four lines: Hello, the tide line, Boats? and Goodbye. Boats? leads to the sub-dialog
// Boats, which holds Which boat?. Together they cover a line said once, a line with a condition, a
// sub-dialog and different ways to return.
class DialogTest : public ActionTest {
protected:
    DialogTest()
    {
        root = game.GetGameObject();
        TTText::SetCurrentLanguage(root.GetLink(kFieldGameCurrentLanguage));
        SetSceneHost(&sceneHost);
        hero = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
        hero.SetName("Hero");
        // The panel takes its place and spacing from the current character, not from the owner of
        // the dialog. This one spans y from 300 to 400, room for five lines of 20.
        hero.SetRect(kFieldCharacterDialogRect, TRect(0, 300, 640, 100), eChangeAndNotify);
        hero.SetInt(kFieldCharacterDialogLineSpacing, 0, eChangeAndNotify);
        host.currentCharacter = hero;
        master = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
        master.SetName("Master");
        talk = AddDialog(master, kFieldCharacterDialogs, "Talk");
        // The condition starts out false, so the tide line is hidden until a test changes that.
        tide = AddCondition("HighTide", false);
        hello = AddLine(talk, "Hello<p500ms> there", "Ahoy");
        hello.SetBool(kFieldDialogPartOnce, true, eChangeAndNotify);
        tideLine = AddLine(talk, "The tide is high", "");
        tideLine.SetLink(kFieldDialogPartCondition, tide, false);
        boatsLine = AddLine(talk, "Boats?", "Many");
        boats = AddDialog(boatsLine, kFieldDialogPartSubDialog, "Boats");
        boatsLine.SetLink(kFieldDialogPartSubDialog, boats, false);
        whichBoat = AddLine(boats, "Which boat?", "");
        // Mode 1 goes back to the dialog above, so choosing this line leads from Boats to Talk.
        whichBoat.SetInt(kFieldDialogPartReturnMode, 1, eChangeAndNotify);
        goodbye = AddLine(talk, "Goodbye", "");
        // Mode 2 ends the dialog even while other lines could still be said.
        goodbye.SetInt(kFieldDialogPartReturnMode, 2, eChangeAndNotify);
    }
    // The scene host is a member and is destroyed after this body, so the global pointer to it has
    // to be taken away first.
    ~DialogTest() override { SetSceneHost(nullptr); }

    TQuistralenObject AddDialog(const TQuistralenObject& owner, int field, const std::string& name)
    {
        return AddNamed(eTableDialogs, owner, field, name);
    }
    // A line the player can choose; an empty answer leaves the part without one.
    TQuistralenObject AddLine(const TQuistralenObject& dialog, const std::string& text, const std::string& answer)
    {
        TQuistralenObject part = game.CreateObject(eTableDialogParts, dialog, kFieldDialogParts);
        part.SetName(text);
        part.SetBool(kFieldDialogPartAvailable, true, eChangeAndNotify);
        // The text object gets the words as its name too, because ChosenAction and the call log
        // identify a spoken text by its name.
        part.GetLink(kFieldDialogPartText).SetName(text);
        SetText(part.GetLink(kFieldDialogPartText), text);
        if (answer.empty()) {
            part.ClearLink(kFieldDialogPartText2, false);
        } else {
            part.GetLink(kFieldDialogPartText2).SetName(answer);
            SetText(part.GetLink(kFieldDialogPartText2), answer);
        }
        return part;
    }

    // Clicks the middle of the shown line with that text.
    void ClickLine(const std::string& text)
    {
        // Texts and rectangles are parallel lists, so the position found in one is used as the
        // index into the other. "Boats?" at (0, 320) with size 60 by 20 is clicked at (30, 330).
        const auto& texts = panel.GetLineTexts();
        auto it = std::find(texts.begin(), texts.end(), text);
        // A fatal failure leaves this helper alone; the calling test carries on, without a click
        // having happened.
        ASSERT_NE(it, texts.end()) << text;
        const TRect& rect = panel.GetLineRects()[it - texts.begin()];
        panel.Click(TWindowPoint(rect.x + rect.width / 2, rect.y + rect.height / 2), 0);
    }

    // The parts of the action the last click started, in running order.
    std::vector<TPartLine> ChosenAction() const
    {
        std::vector<TPartLine> lines;
        TQuistralenObjectList parts;
        root.GetLink(kFieldGameDialogAction).GetLinks(kFieldActionParts, 0, parts);
        for (const TQuistralenObject& part : parts) {
            // A part without a second target gives an empty name, so dialog starts and ends are
            // expected with an empty speaker.
            lines.push_back({part.GetInt(kFieldActionPartCode), part.GetLink(kFieldActionPartTarget).GetName(),
                part.GetLink(kFieldActionPartTarget2).GetName()});
        }
        return lines;
    }

    // Set up from the call list of the base class, which is already built when this member is
    // initialized.
    TDialogSceneHost sceneHost {host.calls};
    TGDialog panel;
    TQuistralenObject root, hero, master, talk, boats, tide;
    TQuistralenObject hello, tideLine, boatsLine, whichBoat, goodbye;
};

// "Hello<p500ms> there" is shown as "Hello", so its rectangle is 50 wide. The tide line takes up
// no space while its condition is false, and the remaining lines follow at steps of 20. The last
// one ends at 360, inside the panel, so there is nothing to scroll.
TEST_F(DialogTest, ShowsAvailableLinesCutBeforePauseTagsOneBlockEach)
{
    panel.SetDialog(talk);
    ASSERT_TRUE(panel.IsRunning());
    EXPECT_EQ(panel.GetLineTexts(), (std::vector<std::string> {"Hello", "Boats?", "Goodbye"}));
    EXPECT_EQ(panel.GetLineRects(),
        (std::vector<TRect> {TRect(0, 300, 50, 20), TRect(0, 320, 60, 20), TRect(0, 340, 70, 20)}));
    EXPECT_EQ(panel.GetOwnerCharacter(), master);
    EXPECT_FALSE(panel.CanScrollDown());
}

// A game or a script may give the line spacing any value: the lines after the first go to
// the end of the int range and stay there, out of the panel.
TEST_F(DialogTest, ALineSpacingAtTheEndsOfTheIntRangeLeavesOnlyTheFirstLineInThePanel)
{
    constexpr int kMax = 2147483647;
    // Written as a subtraction because 2147483648 is not an int literal where int has 32 bits.
    constexpr int kMin = -kMax - 1;
    // With the largest spacing the second line would start at 320 plus that value, so it is held
    // at the maximum, and the third stays there. With the smallest, the second starts at the
    // minimum plus 320; adding another 20 and the spacing would fall below the range, so the third
    // is held at the minimum.
    struct Case {
        int spacing;
        std::vector<TRect> rects;
        // Lines pushed below the panel count as something to scroll down to. Lines pushed above it
        // do not make CanScrollUp true.
        bool canScrollDown;
    } cases[] = {
        {kMax, {TRect(0, 300, 50, 20), TRect(0, kMax, 60, 20), TRect(0, kMax, 70, 20)}, true},
        {kMin, {TRect(0, 300, 50, 20), TRect(0, kMin + 320, 60, 20), TRect(0, kMin, 70, 20)}, false},
    };
    hero.SetLink(kFieldCharacterDialogFont, AddNamed(eTableFonts, root, kFieldGameFonts, "Dim"), false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spacing);
        hero.SetInt(kFieldCharacterDialogLineSpacing, c.spacing, eChangeAndNotify);
        panel.SetDialog(talk);
        EXPECT_EQ(panel.GetLineRects(), c.rects);
        EXPECT_EQ(panel.CanScrollDown(), c.canScrollDown);
        EXPECT_FALSE(panel.CanScrollUp());
        // The fonts keep what they drew for the previous case, so the list is emptied before
        // painting.
        sceneHost.fonts.drawn.clear();
        panel.Paint();
        EXPECT_EQ(sceneHost.fonts.drawn, (std::vector<std::string> {"Dim: Hello at 0,300"}));
        EXPECT_EQ(panel.HitTest(TWindowPoint(5, 305)), 0);
    }
}

struct TConditionCase {
    bool available, withCondition, conditionValue, invert, shown;
};

class DialogConditionTest : public DialogTest, public ::testing::WithParamInterface<TConditionCase> {};

// A line is shown when it is available and either has no condition or has one whose value differs
// from the invert flag. A false condition with invert set therefore shows the line, and a true one
// hides it. Availability is needed in each case.
TEST_P(DialogConditionTest, LineShownByAvailabilityAndCondition)
{
    const TConditionCase& c = GetParam();
    tideLine.SetBool(kFieldDialogPartAvailable, c.available, eChangeAndNotify);
    // The fixture gave this line a condition, so the cases without one have to remove the link.
    if (!c.withCondition)
        tideLine.ClearLink(kFieldDialogPartCondition, false);
    tide.SetBool(kFieldConditionValue, c.conditionValue, eChangeAndNotify);
    tideLine.SetBool(kFieldDialogPartInvertCondition, c.invert, eChangeAndNotify);
    panel.SetDialog(talk);
    const auto& texts = panel.GetLineTexts();
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "The tide is high") != texts.end(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Cases, DialogConditionTest,
    ::testing::Values(TConditionCase {true, false, false, false, true}, TConditionCase {false, false, false, false, false},
        TConditionCase {true, true, true, false, true}, TConditionCase {true, true, false, false, false},
        TConditionCase {true, true, false, true, true}, TConditionCase {true, true, true, true, false},
        TConditionCase {false, true, true, false, false}));

TEST_F(DialogTest, PanelWithoutHeightCoversTheGameAndLongLinesWrap)
{
    // A height of 1 is not accepted as a panel, and the panel covers the game's 640 by 480
    // instead. The same happens further down for a usable height with a top of -1.
    hero.SetRect(kFieldCharacterDialogRect, TRect(10, 5, 100, 1), eChangeAndNotify);
    SetText(goodbye.GetLink(kFieldDialogPartText), "So long and thanks");
    panel.SetDialog(talk);
    EXPECT_EQ(panel.GetPanelRect(), TRect(0, 0, 640, 480));
    hero.SetRect(kFieldCharacterDialogRect, TRect(10, -1, 100, 50), eChangeAndNotify);
    panel.SetDialog(talk);
    EXPECT_EQ(panel.GetPanelRect(), TRect(0, 0, 640, 480));
    // A usable panel 100 pixels wide, in which "So long and thanks" must wrap. The four lines
    // start at 340 and are 80 high, so they end at 420, below the panel's lower edge at 400.
    hero.SetRect(kFieldCharacterDialogRect, TRect(10, 300, 100, 100), eChangeAndNotify);
    panel.SetDialog(talk);
    EXPECT_EQ(panel.GetLineTexts().back(), "So\nlong\nand\nthanks");
    EXPECT_EQ(panel.GetLineRects().back(), TRect(10, 340, 60, 80));
    // The last line reaches below the panel: it can be scrolled to, not chosen.
    EXPECT_TRUE(panel.CanScrollDown());
    // The point lies within the line's rectangle and within the panel, yet it gives -1, because a
    // line that does not fit completely cannot be chosen. The line above it, at index 1, still
    // can.
    EXPECT_EQ(panel.HitTest(TWindowPoint(15, 345)), -1);
    EXPECT_EQ(panel.HitTest(TWindowPoint(15, 325)), 1);
}

struct TClickCase {
    const char* label;
    // The text on screen, used for clicking. The next member is the name of the part, which keeps
    // its pause tag, so the two differ for "Hello".
    const char* shown;
    const char* line;
    std::vector<TPartLine> parts;
    bool lineStaysAvailable;
};

class DialogClickTest : public DialogTest, public ::testing::WithParamInterface<TClickCase> {};

// Follows a click through its three effects: the panel stops, an action is stored, and a line said
// once becomes unavailable. Frame then runs the action, and the log has to match its parts.
TEST_P(DialogClickTest, ChosenLineBuildsItsAction)
{
    const TClickCase& c = GetParam();
    TQuistralenObject dialog = talk;
    // This line belongs to the sub-dialog, so the panel has to show Boats instead of Talk for it
    // to be found.
    if (std::string(c.line) == "Which boat?")
        dialog = boats;
    panel.SetDialog(dialog);
    ClickLine(c.shown);
    EXPECT_FALSE(panel.IsRunning());
    EXPECT_EQ(ChosenAction(), c.parts);
    TQuistralenObject part;
    dialog.FindLinkByName(c.line, kFieldDialogParts, part);
    EXPECT_EQ(part.GetBool(kFieldDialogPartAvailable), c.lineStaysAvailable);
    Frame();
    EXPECT_EQ(host.calls, CallsOf(c.parts));
}

// The hero says the chosen line, and the dialog's owner answers if the part has an answer. A last
// part leads on: Hello returns to Talk, Boats? enters Boats, Which boat? goes up to Talk, and
// Goodbye ends with code 14. The labels become test names, which may not contain spaces or
// punctuation, so the texts could not be used.
INSTANTIATE_TEST_SUITE_P(Lines, DialogClickTest,
    ::testing::Values(
        TClickCase {"OnceOnlyReturnsToSame", "Hello", "Hello<p500ms> there",
            {{23, "Hello<p500ms> there", "Hero"}, {23, "Ahoy", "Master"}, {13, "Talk", ""}}, false},
        TClickCase {"SubDialog", "Boats?", "Boats?", {{23, "Boats?", "Hero"}, {23, "Many", "Master"}, {13, "Boats", ""}}, true},
        TClickCase {"ReturnToUpper", "Which boat?", "Which boat?", {{23, "Which boat?", "Hero"}, {13, "Talk", ""}}, true},
        TClickCase {"ReturnModeEnd", "Goodbye", "Goodbye", {{23, "Goodbye", "Hero"}, {14, "Talk", ""}}, true}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(DialogTest, ClickOnTheLineShownUsesThePartsFullText)
{
    panel.SetDialog(talk);
    ClickLine("Hello");
    // The panel shows just "Hello", but the spoken part refers to the complete text, so the pause
    // and the words after it are not lost.
    EXPECT_EQ(ChosenAction().front(), (TPartLine {23, "Hello<p500ms> there", "Hero"}));
    Frame();
    EXPECT_EQ(host.calls, CallsOf(ChosenAction()));
    // The once-only line is not offered again.
    panel.SetDialog(talk);
    EXPECT_EQ(panel.GetLineTexts(), (std::vector<std::string> {"Boats?", "Goodbye"}));
}

TEST_F(DialogTest, AlternativeLineIsSaidInsteadOfTheShownOne)
{
    TQuistralenObject alternative = goodbye.GetLink(kFieldDialogPartLineText);
    alternative.SetName("Farewell, old salt");
    // The flag switches what is said, not what is shown: the line is still found and clicked as
    // "Goodbye".
    goodbye.SetBool(kFieldDialogPartUseLineText, true, eChangeAndNotify);
    panel.SetDialog(talk);
    ClickLine("Goodbye");
    EXPECT_EQ(ChosenAction(), (std::vector<TPartLine> {{23, "Farewell, old salt", "Hero"}, {14, "Talk", ""}}));
}

// The next step depends on the lines that remain after the chosen one has been used up. The three
// clicks build on each other, since lines said or switched off earlier stay unavailable.
TEST_F(DialogTest, ReturnModesWhenNothingIsLeftToSay)
{
    // The last line of a dialog said once: mode 0 goes up when there is a dialog above, else ends.
    whichBoat.SetBool(kFieldDialogPartOnce, true, eChangeAndNotify);
    // Replaces the fixture's mode 1, so going up to Talk now results from Boats having no line
    // left and not from the mode of the line.
    whichBoat.SetInt(kFieldDialogPartReturnMode, 0, eChangeAndNotify);
    panel.SetDialog(boats);
    ClickLine("Which boat?");
    EXPECT_EQ(ChosenAction(), (std::vector<TPartLine> {{23, "Which boat?", "Hero"}, {13, "Talk", ""}}));

    // Leaves Hello as the one line in Talk. It is said once, and Talk has no dialog above it, so
    // the action closes with 14 where Hello otherwise returns to Talk.
    for (TQuistralenObject part : {tideLine, boatsLine, goodbye})
        part.SetBool(kFieldDialogPartAvailable, false, eChangeAndNotify);
    panel.SetDialog(talk);
    ClickLine("Hello");
    EXPECT_EQ(ChosenAction(),
        (std::vector<TPartLine> {{23, "Hello<p500ms> there", "Hero"}, {23, "Ahoy", "Master"}, {14, "Talk", ""}}));

    // A sub-dialog with nothing left to say is not entered.
    whichBoat.SetBool(kFieldDialogPartAvailable, false, eChangeAndNotify);
    boatsLine.SetBool(kFieldDialogPartAvailable, true, eChangeAndNotify);
    // With Boats empty, the line's own return mode decides. Mode 1 asks for the dialog above, Talk
    // has none, and so the dialog ends.
    boatsLine.SetInt(kFieldDialogPartReturnMode, 1, eChangeAndNotify);
    panel.SetDialog(talk);
    ClickLine("Boats?");
    EXPECT_EQ(ChosenAction(), (std::vector<TPartLine> {{23, "Boats?", "Hero"}, {23, "Many", "Master"}, {14, "Talk", ""}}));
}

// The order is the spoken lines, then the own parts, then the return or end. The own action may
// belong to other uses too, so its parts are copied and it must still hold exactly one afterwards.
TEST_F(DialogTest, OwnActionRunsAsACopyAfterTheSpokenLines)
{
    TQuistralenObject value = AddValue("Tide", 1);
    TQuistralenObject own = AddAction("AskTide", {Set(value, 3)});
    goodbye.SetLink(kFieldDialogPartAction, own, false);
    panel.SetDialog(talk);
    ClickLine("Goodbye");
    EXPECT_EQ(ChosenAction(),
        (std::vector<TPartLine> {{23, "Goodbye", "Hero"}, {70, "Tide", ""}, {14, "Talk", ""}}));
    TQuistralenObjectList ownParts;
    own.GetLinks(kFieldActionParts, 0, ownParts);
    EXPECT_EQ(ownParts.size(), 1u);
    Frame();
    // The value changes from 1 to 3 when Frame runs the copied part. That part makes no host call,
    // so the log shows the spoken line and the end alone.
    EXPECT_EQ(ValueOf(value), 3);
    EXPECT_EQ(host.calls, (std::vector<std::string> {"ShowActiveText Goodbye Hero 2 - 0,0", "EndDialog"}));

    // An own action that starts the next dialog is not followed by an end.
    TQuistralenObject next = AddAction("Next", {{eActionPartStartDialog, 0, 0, 0, boats}});
    goodbye.SetLink(kFieldDialogPartAction, next, false);
    host.calls.clear();
    panel.SetDialog(talk);
    ClickLine("Goodbye");
    EXPECT_EQ(ChosenAction(), (std::vector<TPartLine> {{23, "Goodbye", "Hero"}, {13, "Boats", ""}}));
    Frame();
    EXPECT_EQ(host.calls, (std::vector<std::string> {"ShowActiveText Goodbye Hero 2 - 0,0", "StartDialog Boats"}));
}

TEST_F(DialogTest, PaintDrawsTheLinesInsideThePanelTheHoveredOneInTheActiveFont)
{
    hero.SetLink(kFieldCharacterDialogHoverFont, AddNamed(eTableFonts, root, kFieldGameFonts, "Bright"), false);
    hero.SetLink(kFieldCharacterDialogFont, AddNamed(eTableFonts, root, kFieldGameFonts, "Dim"), false);
    // The panel now ends at 350. The first two lines fit, while the third runs from 340 to 360.
    hero.SetRect(kFieldCharacterDialogRect, TRect(0, 300, 640, 50), eChangeAndNotify);
    panel.SetDialog(talk);
    EXPECT_EQ(panel.HitTest(TWindowPoint(5, 325)), 1);
    panel.Paint();
    // The third line reaches below the panel: it is neither drawn nor hit.
    EXPECT_EQ(sceneHost.fonts.drawn, (std::vector<std::string> {"Dim: Hello at 0,300", "Bright: Boats? at 0,320"}));
    EXPECT_EQ(panel.HitTest(TWindowPoint(5, 345)), -1);
    EXPECT_TRUE(panel.CanScrollDown());
    EXPECT_FALSE(panel.CanScrollUp());
}

TEST_F(DialogTest, ClickOutsideTheLinesDoesNothing)
{
    panel.SetDialog(talk);
    // Inside the panel but to the right of the lines and below the last one, which ends at 360.
    // The panel goes on running and no action is stored.
    panel.Click(TWindowPoint(600, 390), 0);
    EXPECT_TRUE(panel.IsRunning());
    EXPECT_TRUE(root.GetLink(kFieldGameDialogAction).IsInvalid());

    for (TQuistralenObject part : {hello, tideLine, boatsLine, goodbye})
        part.SetBool(kFieldDialogPartAvailable, false, eChangeAndNotify);
    panel.SetDialog(talk);
    EXPECT_TRUE(panel.GetLineTexts().empty());
    // Hello was at this point before the lines were made unavailable. With no lines left, the
    // click finds nothing to choose and must not build an action.
    panel.Click(TWindowPoint(5, 305), 0);
    EXPECT_TRUE(root.GetLink(kFieldGameDialogAction).IsInvalid());
}

} // namespace
