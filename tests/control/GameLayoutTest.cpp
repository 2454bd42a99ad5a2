/*
 * Lays out interface panels on a 640 by 480 screen and checks where they land and what room is
 * left to the scene. Show turns a list of specs into panels of the current character,
 * ArrangeInterfaces places them, and Placed and SceneArea read the result back. Panels are owned
 * by the fixture while the character and the control hold plain pointers to them, so the lists are
 * changed before panels are freed. A change of flags or data shows in the layout only after the
 * next ArrangeInterfaces.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "GameTestBed.h"
#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "runtime/Scene.h"
#include "runtime/SceneObject.h"

namespace {

// A panel of a fixed size that stays as the layout leaves it.
class TSizedPanel : public TFakeInterface {
public:
    TSizedPanel(TLog& log, const TQuistralenObject& data, int width, int height) : TFakeInterface(log, data)
    {
        SetSceneSize(width, height);
    }
    // Does nothing, so the size given in the constructor and the offset set by the layout are
    // still there when the test reads them.
    void Refresh(bool resendMouse) override {}
};

// Modes 0 to 3 dock at the top, bottom, left and right, 4 uses the panel's own point and 5 is the
// one dragged here. The space is the room taken from the scene; 0 takes the panel's full height or
// width.
struct TPanelSpec {
    int mode;
    int width, height;
    int space;
    TPoint own;
};

struct TPlaced {
    TPoint position;
    TPaintSize view;
};

class GameLayoutTest : public ::testing::Test, protected TGameTestBed {
protected:
    void SetUp() override
    {
        control = std::make_unique<THGameControl>(parts);
        TGameTestBed::LoadGame(*control, files.projectFile);
    }
    void TearDown() override
    {
        Withdraw();
        TGameTestBed::DeleteControl(control);
    }
    // The game's own panels live as long as the control that lists them: the test's are
    // taken off its lists before they are freed.
    void Withdraw()
    {
        // TearDown also runs when SetUp has failed, so there may be no control or no character
        // yet.
        if (control && !parts.characters.empty()) {
            parts.characters.front()->inventory.clear();
            control->UpdateInterfaces();
        }
        panels.clear();
    }
    TQuistralenObject Game() const { return control->GetGame()->GetGameObject(); }

    // The panels become the current character's interfaces, shown in this order.
    void Show(const std::vector<TPanelSpec>& specs)
    {
        TFakeCharacter* hero = parts.characters.front();
        // The assertion leaves only Show, not the test that called it. The panels are given to the
        // first character, and the control lists those of the current one, so the two must be the
        // same.
        ASSERT_EQ(control->GetCurrentCharacter(), hero);
        Withdraw();
        for (const TPanelSpec& spec : specs) {
            TQuistralenObject data = control->GetGame()->CreateObject(eTableInterfaces, Game(), kFieldGameInterfaces);
            data.SetInt(kFieldInterfacePlacement, spec.mode, eChangeAndNotify);
            data.SetInt(kFieldInterfaceDockSpace, spec.space, eChangeAndNotify);
            data.SetPoint(kFieldInterfacePosition, spec.own, eChangeAndNotify);
            panels.push_back(std::make_unique<TSizedPanel>(log, data, spec.width, spec.height));
            hero->inventory.push_back(panels.back().get());
        }
        control->UpdateInterfaces();
    }
    std::vector<TPlaced> Placed() const
    {
        std::vector<TPlaced> placed;
        for (const auto& panel : panels) {
            // The layout also stores each position in the panel's data; every reading checks that
            // the stored point and the real offset agree.
            EXPECT_EQ(panel->data.GetPoint(kFieldInterfaceSavedPosition), panel->GetOffset());
            placed.push_back({panel->GetOffset(), panel->GetViewSize()});
        }
        return placed;
    }
    TRect SceneArea() const
    {
        const TGScene& scene = control->GetScene();
        return TRect(scene.GetOffset().x, scene.GetOffset().y, scene.GetViewSize().width,
            scene.GetViewSize().height);
    }

    std::unique_ptr<THGameControl> control;
    std::vector<std::unique_ptr<TSizedPanel>> panels;
};

// A bottom panel of height 100 starts at 480 - 100 = 380. With space 60 the scene still gets 480 -
// 60 = 420 rows, so 40 of them lie under the panel. Two top panels take 40 + 30 = 70 rows and
// leave 410. Three of 200 exceed the 480 rows: the last lands at -120 and the scene's height stops
// at 0. The view is cut at the right and bottom edges only.
TEST_F(GameLayoutTest, DockedPanelsTakeTheirRoomFromTheScene)
{
    struct Case {
        const char* title;
        std::vector<TPanelSpec> panels;
        std::vector<TPlaced> placed;
        TRect scene;
    } cases[] = {
        {"bottom, its full height", {{1, 640, 100, 0, {}}}, {{{0, 380}, {640, 100}}}, TRect(0, 0, 640, 380)},
        {"bottom, space 60 overlaps the scene", {{1, 640, 100, 60, {}}}, {{{0, 380}, {640, 100}}},
            TRect(0, 0, 640, 420)},
        {"two at the top", {{0, 640, 40, 0, {}}, {0, 640, 30, 0, {}}}, {{{0, 0}, {640, 40}}, {{0, 40}, {640, 30}}},
            TRect(0, 70, 640, 410)},
        {"left and right", {{2, 100, 480, 0, {}}, {3, 50, 480, 0, {}}}, {{{0, 0}, {100, 480}}, {{590, 0}, {50, 480}}},
            TRect(100, 0, 490, 480)},
        {"at its own point, cut at the screen", {{4, 200, 100, 0, {500, 420}}}, {{{500, 420}, {140, 60}}},
            TRect(0, 0, 640, 480)},
        // A savegame may set the point anywhere in the int range.
        {"at its own point far left and above", {{4, 200, 100, 0, {INT32_MIN, INT32_MIN}}},
            {{{INT32_MIN, INT32_MIN}, {200, 100}}}, TRect(0, 0, 640, 480)},
        {"at its own point far right and below", {{4, 200, 100, 0, {INT32_MAX, INT32_MAX}}},
            {{{INT32_MAX, INT32_MAX}, {0, 0}}}, TRect(0, 0, 640, 480)},
        {"an unknown mode at the origin", {{9, 200, 100, 0, {50, 50}}}, {{{0, 0}, {200, 100}}}, TRect(0, 0, 640, 480)},
        {"more than the screen leaves no room",
            {{1, 640, 200, 0, {}}, {1, 640, 200, 0, {}}, {1, 640, 200, 0, {}}},
            {{{0, 280}, {640, 200}}, {{0, 80}, {640, 200}}, {{0, -120}, {640, 200}}}, TRect(0, 0, 640, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Show(c.panels);
        control->ArrangeInterfaces(false, nullptr);
        const std::vector<TPlaced> placed = Placed();
        // The loop below indexes both lists, so a different count has to end the test here.
        ASSERT_EQ(placed.size(), c.placed.size());
        for (size_t i = 0; i < placed.size(); ++i) {
            EXPECT_EQ(placed[i].position, c.placed[i].position) << i;
            EXPECT_EQ(placed[i].view, c.placed[i].view) << i;
        }
        EXPECT_EQ(SceneArea(), c.scene);
    }
}

TEST_F(GameLayoutTest, APanelDraggedPastTheEdgeStaysOnTheScreen)
{
    Show({{5, 200, 100, 0, {10, 10}}});
    control->OnMouseMove(630, 470);
    control->ArrangeInterfaces(true, panels[0].get());
    // The panel is held inside the screen by its full size: x is at most 640 - 200 = 440 and y at
    // most 480 - 100 = 380.
    EXPECT_EQ(panels[0]->GetOffset(), TPoint(440, 380));
    control->OnMouseMove(5, 300);
    control->ArrangeInterfaces(true, panels[0].get());
    // The top edge is 10 above the mouse, 300 - 10 = 290, and x stops at 0 on the left.
    EXPECT_EQ(panels[0]->GetOffset(), TPoint(0, 290));
    // Without following the mouse it keeps its place.
    control->OnMouseMove(300, 300);
    control->ArrangeInterfaces(false, panels[0].get());
    EXPECT_EQ(panels[0]->GetOffset(), TPoint(0, 290));
}

TEST_F(GameLayoutTest, HiddenInterfacesAndMenusLeaveTheSceneTheScreen)
{
    Show({{1, 640, 100, 0, {}}});
    Game().SetBool(kFieldGameInterfacesHidden, true, eChangeAndNotify);
    control->ArrangeInterfaces(false, nullptr);
    EXPECT_EQ(SceneArea(), TRect(0, 0, 640, 480));
    Game().SetBool(kFieldGameInterfacesHidden, false, eChangeAndNotify);
    control->ArrangeInterfaces(false, nullptr);
    EXPECT_EQ(SceneArea(), TRect(0, 0, 640, 380));
    // A menu scene shown.
    parts.scene->menu = true;
    // Both the fake scene view and the scene's data now say menu. The docked panel is still there,
    // yet the scene gets all 480 rows again.
    TQuistralenObject(control->GetScene().GetSceneObject()).SetBool(kFieldSceneIsMenu, true, eChangeQuietlyIfDifferent);
    control->ArrangeInterfaces(false, nullptr);
    EXPECT_EQ(SceneArea(), TRect(0, 0, 640, 480));
}

TEST_F(GameLayoutTest, TheSceneScrollIsClampedToItsNewViewAndWrittenBack)
{
    TGScene& scene = control->GetScene();
    scene.SetSceneSize(640, 600);
    Show({{1, 640, 100, 0, {}}});
    control->ArrangeInterfaces(false, nullptr);
    // The scene is 600 high and its view 380, so the furthest scroll is 600 - 380 = 220 and the
    // 500 asked for is cut to that.
    scene.SetScrollY(500.0f);
    EXPECT_EQ(scene.GetScrollPos().y, 220);
    panels[0]->data.SetBool(kFieldInterfaceShown, false, eChangeQuietlyIfDifferent);
    panels[0]->SetShown(false);
    // Without the panel the view grows to 480, and the limit falls to 600 - 480 = 120. The old
    // scroll of 220 would show rows past the scene's end, so the layout pulls it back and stores
    // it in the game's data.
    control->ArrangeInterfaces(false, nullptr);
    EXPECT_EQ(scene.GetScrollPos().y, 120);
    EXPECT_EQ(Game().GetPoint(kFieldGameScrollPosition), TPoint(0, 120));
}

} // namespace

namespace {

TEST_F(GameLayoutTest, ANewCurrentCharacterHandsItsItemsToItsInterfaces)
{
    Show({{1, 640, 100, 0, {}}});
    control->ArrangeInterfaces(false, nullptr);
    EXPECT_TRUE(panels[0]->GetItems().empty());

    TFakeCharacter* cat = parts.characters.at(1);
    TQuistralenObject door = FindObject(*control->GetGame(), eTableObjects, "Door");
    TQuistralenObjectList items;
    items.Add(door);
    cat->data.SetLinkList(kFieldCharacterItems, items, false);
    // The same panel now belongs to the cat too, so a change in its items can come only from the
    // change of character.
    cat->inventory = {panels[0].get()};
    // Neither UpdateInterfaces nor ArrangeInterfaces is called afterwards: the switch itself has
    // to refresh the active interfaces and fill them with the new character's items.
    control->SetCurrentCharacter(cat->data, false, TQuistralenObject());
    ASSERT_EQ(panels[0]->GetItems().size(), 1u);
    EXPECT_EQ(panels[0]->GetItems()[0]->GetName(), "Door");
    EXPECT_EQ(control->GetActiveInterfaces(), (std::vector<TGInterface*> {panels[0].get()}));
}

} // namespace
