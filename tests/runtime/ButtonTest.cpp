/*
 * Builds buttons from data with CreateButton, sends events straight to them and reads the effect
 * back from the data, the running actions or a refresh count. The fixture gives each test one
 * interface, bar, on which the buttons are created. Its scroll position carries over from one
 * event to the next, so the order of events matters in the click test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "data/GameFields.h"
#include "runtime/Button.h"
#include "runtime/Interface.h"
#include "ActionTestGame.h"

namespace {

class TRefreshCountingInterface : public TGInterface {
public:
    using TGInterface::TGInterface;
    // Counts instead of refreshing: the base version is not called, so just the number of
    // notifications is measured.
    void Refresh(bool conditionsChanged) override { ++refreshes; }
    int refreshes = 0;
};

class ButtonTest : public ActionTest {
protected:
    ButtonTest()
    {
        root = game.GetGameObject();
        bar = game.CreateObject(eTableInterfaces, root, kFieldGameInterfaces);
        // A step of 3 from first item 6 leaves room for one step down and two up without reaching
        // 0.
        bar.SetInt(kFieldInterfaceItemStep, 3, eChangeAndNotify);
        bar.SetInt(kFieldInterfaceFirstVisibleItem, 6, eChangeAndNotify);
    }
    TQuistralenObject AddButton(const std::string& name, int type) { return AddInterfaceButton(bar, name, type); }
    TQuistralenObject AddButtonAction(const TQuistralenObject& button, const std::string& name, int type)
    {
        TQuistralenObject action = game.CreateObject(eTableActions, button, kFieldButtonActions);
        action.SetName(name);
        action.SetInt(kFieldActionExecutionType, type, eChangeAndNotify);
        return action;
    }

    TQuistralenObject root, bar;
};

TEST_F(ButtonTest, EachButtonTypeGetsItsClass)
{
    struct Case {
        int type;
        const char* made;
    } cases[] = {{0, "place holder"}, {1, "scroll"}, {2, "scroll"}, {3, "command"}, {4, "action area"},
        {5, "none"}, {6, "command"}, {9, "none"}};
    for (const Case& c : cases) {
        std::unique_ptr<THButton> button = CreateButton(AddButton("B", c.type), nullptr);
        // The null test comes first because dynamic_cast of a null pointer gives null, which would
        // turn a missing button into "other" instead of the "none" expected for types 5 and 9.
        std::string made = !button                                        ? "none"
            : dynamic_cast<TGScrollButton*>(button.get())                 ? "scroll"
            : dynamic_cast<TGCommand*>(button.get())                      ? "command"
            : dynamic_cast<TGPlaceHolder*>(button.get())                  ? "place holder"
            : dynamic_cast<TGActionArea*>(button.get())                   ? "action area"
                                                                          : "other";
        EXPECT_EQ(made, c.made) << c.type;
    }
}

TEST_F(ButtonTest, ClicksSelectACommandAndScrollTheSlotsButRightClicksOnlyRunActions)
{
    TQuistralenObject look = AddButton("Look", eButtonCommand);
    AddButtonAction(look, "Right", 16);
    TQuistralenObject up = AddButton("Up", eButtonScrollUp);
    TQuistralenObject down = AddButton("Down", eButtonScrollDown);
    auto command = CreateButton(look, nullptr);
    auto scrollUp = CreateButton(up, nullptr);
    auto scrollDown = CreateButton(down, nullptr);

    // The right click starts the button's action yet leaves the current command unset; the later
    // left click sets it. The count is asserted so that an empty list ends the test before
    // GetRunningAction(0).
    command->HandleEvent(TObjectEvent(eObjectEventRightClick, look, TQuistralenObject(), false, nullptr));
    EXPECT_TRUE(bar.GetLink(kFieldInterfaceCurrentCommand).IsInvalid());
    ASSERT_EQ(GetRunningActionCount(), 1u);
    EXPECT_EQ(GetRunningAction(0)->GetDataObject().GetName(), "Right");
    command->HandleEvent(TObjectEvent(eObjectEventLeftClick, look, TQuistralenObject(), false, nullptr));
    EXPECT_EQ(bar.GetLink(kFieldInterfaceCurrentCommand), look);

    // The position goes from 6 to 9 with the double click, then to 6 and 3 with the left click and
    // the long press. The events name look as their object, yet the button that receives them
    // decides the direction.
    scrollDown->HandleEvent(TObjectEvent(eObjectEventDoubleClick, look, TQuistralenObject(), false, nullptr));
    EXPECT_EQ(bar.GetInt(kFieldInterfaceFirstVisibleItem), 9);
    scrollUp->HandleEvent(TObjectEvent(eObjectEventLeftClick, look, TQuistralenObject(), false, nullptr));
    scrollUp->HandleEvent(TObjectEvent(eObjectEventLongPress, look, TQuistralenObject(), false, nullptr));
    EXPECT_EQ(bar.GetInt(kFieldInterfaceFirstVisibleItem), 3);
    scrollUp->HandleEvent(TObjectEvent(eObjectEventRightClick, look, TQuistralenObject(), false, nullptr));
    EXPECT_EQ(bar.GetInt(kFieldInterfaceFirstVisibleItem), 3);
}

TEST_F(ButtonTest, AButtonNeverSendsTheCharacterWalking)
{
    TQuistralenObject look = AddButton("Look", eButtonCommand);
    TQuistralenObject heroData = game.CreateObject(eTableCharacters, root, kFieldGameCharacters);
    TManagedObject hero(heroData);
    hero.SetPosition(TPoint(500, 500));
    auto command = CreateButton(look, nullptr);
    // This event carries a character, where the other tests pass nullptr, so there is someone the
    // click could send off.
    command->HandleEvent(TObjectEvent(eObjectEventLeftClick, look, TQuistralenObject(), false, &hero));
    EXPECT_TRUE(heroData.GetLink(kFieldCharacterWalkObject).IsInvalid());
}

TEST_F(ButtonTest, VisibilityFollowsTheConditionAndItsInversionAndRefreshesTheInterface)
{
    TQuistralenObject flag = AddCondition("Flag", false);
    TRefreshCountingInterface interface(bar);
    // The inversion flips the condition's value: true with inversion is hidden, false with
    // inversion is shown.
    struct Case {
        bool value;
        bool invert;
        bool shown;
    } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, false}};
    for (const Case& c : cases) {
        flag.SetBool(kFieldConditionValue, c.value, eChangeAndNotify);
        TQuistralenObject data = AddButton("Shown?", eButtonCommand);
        data.SetLink(kFieldButtonCondition, flag, false);
        data.SetBool(kFieldButtonInvertCondition, c.invert, eChangeAndNotify);
        // The button lives for one pass. If earlier ones stayed alive they would still follow the
        // same flag, and a single change could refresh the interface more than once.
        auto button = CreateButton(data, &interface);
        EXPECT_EQ(button->IsShown(), c.shown) << c.value << c.invert;
        // Taken right before the flip so that refreshes from setting up the pass do not count;
        // writing the opposite value makes it a real change.
        const int before = interface.refreshes;
        flag.SetBool(kFieldConditionValue, !c.value, eChangeAndNotify);
        EXPECT_EQ(interface.refreshes, before + 1);
    }
}

} // namespace
