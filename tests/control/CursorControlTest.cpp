// The game's own cursor: records of the project's cursors, the current one chosen by id
// or command, its two looks as looping animations, and an item in its place.

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "graphics/PictureFixtures.h"
#include "graphics/PictureIO.h"
#include "graphics/PictureLoadQueue.h"
#include "graphics/RecordingGraphics.h"
#include "support/TempFolder.h"

#include "control/CursorControl.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "platform/Clock.h"
#include "runtime/RunningAnimations.h"
#include "script/ScriptHost.h"

namespace {

// Counts the starts of animations by their name.
class TStartCounter : public TScriptHost {
public:
    void Init(TQuistralen* game, const std::string& dataFolder) override {}
    void Shutdown() override {}
    void RunString(const std::string& text) override {}
    // The handler name is ignored, so whatever name is registered counts. A call without an object
    // adds nothing, and each recorded entry is the name the object has at the moment of the call.
    void CallEventHandler(const std::string& name, const TQuistralenObject* object) override
    {
        if (object)
            started.push_back(object->GetName());
    }
    void CallMouseEventHandler(const std::string& name, int event, const TPoint& position) override {}
    std::string CallStringHook(const std::string& name, const TPoint& position) override { return {}; }
    std::vector<std::string> started;
};

// Each test gets a fresh game, clock and cursor control over a recording graphics back end. The
// services installed here are process-wide, so the destructor has to undo them for the next test.
class CursorControlTest : public ::testing::Test {
protected:
    // The members are already built when this body runs, so the cursor control exists before the
    // graphics interface is set. Tests add cursors only afterwards, when pictures can be loaded.
    CursorControlTest()
    {
        SetGraphicsInterface(&graphics);
        InstallPictureServices(graphics);
        InstallPaintViewProvider();
        SetAnimationStartedHandler("started");
    }
    ~CursorControlTest() override
    {
        // The control is an owner of the animation it shows, so it goes while the running
        // animations still exist; they are deleted right after it. Leaving it to the member's own
        // destruction would reverse that order.
        cursors.reset();
        DeleteAllAnimations();
        SetAnimationStartedHandler("");
        SetPaintViewProvider(nullptr);
        SetGraphicsInterface(nullptr);
    }

    // A picture file of that size.
    TFileName Picture(int width, int height)
    {
        // The name comes from the size alone, so two looks of one size share a file, which is
        // simply rewritten with the same pattern.
        const std::string path = folder.Path() + std::to_string(width) + "x" + std::to_string(height) + ".png";
        const fixtures::Bytes png = fixtures::MakePng(fixtures::Pattern(width, height), true);
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned.
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return TFileName(path);
    }

    // A cursor whose looks show one frame of the given width, with a hot spot.
    TQuistralenObject MakeCursor(const std::string& name, int width = 32, TPoint hotSpot = {0, 0})
    {
        TQuistralenObject cursor = game.CreateObject(eTableCursors, game.GetGameObject(), kFieldGameCursors);
        cursor.SetName(name);
        for (int look : {kFieldCursorActiveAnimation, kFieldCursorInactiveAnimation}) {
            TQuistralenObject animation = cursor.GetLink(look);
            TSprite frame;
            frame.SetPath(Picture(width, 20));
            animation.SetSpriteList(kFieldAnimationFrames, {frame}, eChangeAndNotify);
            // A finite count on purpose: a test can then see that adding the cursor changes it to
            // 0.
            animation.SetInt(kFieldAnimationLoops, 3, eChangeAndNotify);
            animation.SetPoint(kFieldAnimationCentre, hotSpot, eChangeAndNotify);
        }
        return cursor;
    }
    // The data animation the cursor control shows now, by name; empty for none.
    std::string Shown() const
    {
        // There is no animation until a look has been shown, which reads as an empty name here.
        TGAnimation* shown = cursors->GetCursorAnimation();
        return shown ? shown->GetDataObject().GetName() : std::string();
    }

    TTempFolder folder;
    RecordingGraphics graphics {640, 480, true, 8192, 1, 8192};
    TManualClock clock;
    // The scope objects refer to the member declared just before them, so the declaration order
    // matters: a scope ends before its clock or script host is destroyed.
    TScopedClock clockScope {clock};
    TStartCounter scripts;
    TScopedScriptHost scriptScope {scripts};
    TQuistralenGame game;
    std::unique_ptr<TCursorControl> cursors = std::make_unique<TCursorControl>();
};

TEST_F(CursorControlTest, AddingACursorNamesItsLooksMakesThemLoopAndLoadsThemAhead)
{
    TQuistralenObject arrow = MakeCursor("Arrow");
    // Added twice to check that the second call makes neither a second record nor more running
    // animations: 2 looks are expected below, not 4.
    cursors->AddCursor(arrow);
    cursors->AddCursor(arrow);
    TQuistralenObject active = arrow.GetLink(kFieldCursorActiveAnimation);
    TQuistralenObject inactive = arrow.GetLink(kFieldCursorInactiveAnimation);
    EXPECT_EQ(active.GetName(), "Arrow (active)");
    EXPECT_EQ(inactive.GetName(), "Arrow (inactive)");
    EXPECT_EQ(active.GetInt(kFieldAnimationLoops), 0);
    EXPECT_EQ(inactive.GetInt(kFieldAnimationLoops), 0);
    EXPECT_EQ(GetRunningAnimationCount(), 2) << "both looks wait loaded, once";
    EXPECT_FALSE(IsAnimationActive(active));
    EXPECT_EQ(cursors->GetCurrentCursorId(), -1);
    EXPECT_FALSE(cursors->IsActive());

    // The same cursor twice is one record: choosing it shows its look.
    cursors->SetCursor(false, arrow.GetKey().objectId, true);
    EXPECT_EQ(cursors->GetCurrentCursorId(), arrow.GetKey().objectId);
    EXPECT_EQ(Shown(), "Arrow (inactive)");
    // A cursor added later leaves none current.
    cursors->AddCursor(MakeCursor("Hand"));
    EXPECT_EQ(cursors->GetCurrentCursorId(), -1);
}

TEST_F(CursorControlTest, CursorsAreChosenByIdOrByTheFirstCursorThatListsTheCommand)
{
    TQuistralenObject arrow = MakeCursor("Arrow");
    TQuistralenObject hand = MakeCursor("Hand");
    for (const TQuistralenObject& cursor : {arrow, hand})
        cursors->AddCursor(cursor);
    const int arrowId = arrow.GetKey().objectId;
    const int handId = hand.GetKey().objectId;
    // The hand lists command 7 before the arrow does, yet the arrow is expected to win, because
    // the arrow was added first as a cursor. The order of these calls must not decide.
    cursors->AddCursorCommand(handId, 7);
    cursors->AddCursorCommand(arrowId, 7);
    cursors->AddCursorCommand(handId, 8);
    cursors->AddCursorCommand(999, 9); // no such cursor
    struct Case {
        const char* name;
        bool active;
        int id;
        bool byCursorId;
        int current;       // -1: none
        const char* shown; // the look on screen afterwards
    };
    // The rows run in order on one control, so a row's look can depend on the row before. The
    // unknown id and the unknown cursor's command change no look, which leaves the hand's active
    // one from the third row.
    const Case cases[] = {
        {"by id", true, arrowId, true, arrowId, "Arrow (active)"},
        {"a command two cursors list: the one added first", false, 7, false, arrowId, "Arrow (inactive)"},
        {"a command of one cursor", true, 8, false, handId, "Hand (active)"},
        {"an unknown id: none current, the old look stays", false, 12345, true, -1, "Hand (active)"},
        {"a command of an unknown cursor", false, 9, false, -1, "Hand (active)"},
        {"by id again", false, handId, true, handId, "Hand (inactive)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cursors->SetCursor(c.active, c.id, c.byCursorId);
        EXPECT_EQ(cursors->GetCurrentCursorId(), c.current);
        EXPECT_EQ(Shown(), c.shown);
        // With no current cursor this is false even while the look left on screen is the active
        // one.
        EXPECT_EQ(cursors->IsActive(), c.current != -1 && c.active);
    }
    // The last row shows the hand's inactive look, so the other three must have been stopped when
    // they were replaced.
    EXPECT_FALSE(IsAnimationActive(arrow.GetLink(kFieldCursorActiveAnimation)));
    EXPECT_FALSE(IsAnimationActive(arrow.GetLink(kFieldCursorInactiveAnimation)));
    EXPECT_FALSE(IsAnimationActive(hand.GetLink(kFieldCursorActiveAnimation)));
    // No state is passed: the inactive one from the last row carries over to the arrow.
    cursors->SetCursorKeepState(arrowId, true);
    EXPECT_EQ(Shown(), "Arrow (inactive)");
}

TEST_F(CursorControlTest, ALookStartsOnlyWhenItChanges)
{
    TQuistralenObject arrow = MakeCursor("Arrow");
    cursors->AddCursor(arrow);
    cursors->SetActive(); // no current cursor: nothing
    EXPECT_EQ(Shown(), "");
    cursors->SetCursor(false, arrow.GetKey().objectId, true);
    cursors->SetInactive();
    cursors->SetActive();
    cursors->SetActive();
    cursors->SetInactive();
    // Five calls, three starts: the first SetInactive and the second SetActive ask for the look
    // already shown and start nothing.
    EXPECT_EQ(scripts.started,
        std::vector<std::string>({"Arrow (inactive)", "Arrow (active)", "Arrow (inactive)"}));
    EXPECT_FALSE(IsAnimationActive(arrow.GetLink(kFieldCursorActiveAnimation)));
    // Choosing the same cursor with the same look starts it again.
    cursors->SetCursor(false, arrow.GetKey().objectId, true);
    EXPECT_EQ(scripts.started.size(), 4u);
}

TEST_F(CursorControlTest, TextsNextToTheCursorStartRightOfItsPicture)
{
    struct Case {
        TPoint hotSpot;
        int width;
        TPoint position;
        TPoint expected;
    };
    // The expected x is the mouse less the hot spot plus the picture's width: 100 - 5 + 32 = 127.
    // In the last row 10 - 40 + 16 = -14, so a position left of the window is not clamped. The y
    // stays the mouse's.
    const Case cases[] = {
        {{5, 5}, 32, {100, 100}, {127, 100}},
        {{0, 0}, 32, {100, 100}, {132, 100}},
        {{40, 9}, 16, {10, 300}, {-14, 300}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // A new control for each case, since the check before SetCursor needs one that has not
        // shown a look yet.
        cursors = std::make_unique<TCursorControl>();
        TQuistralenObject cursor = MakeCursor("Cursor " + std::to_string(n++), c.width, c.hotSpot);
        cursors->AddCursor(cursor);
        cursors->SetPosition(c.position.x, c.position.y);
        EXPECT_EQ(cursors->GetPosition(), c.position) << "no look shown yet";
        cursors->SetCursor(true, cursor.GetKey().objectId, true);
        cursors->Paint();
        EXPECT_EQ(cursors->GetPosition(), c.expected);
    }
}

TEST_F(CursorControlTest, PaintingPlacesTheLookAtTheMouse)
{
    TQuistralenObject arrow = MakeCursor("Arrow");
    cursors->AddCursor(arrow);
    cursors->SetCursor(true, arrow.GetKey().objectId, true);
    cursors->SetPosition(70, 80);
    cursors->Paint();
    ASSERT_NE(cursors->GetCursorAnimation(), nullptr);
    // The cursor has the default hot spot (0, 0); the animation's position is the mouse point
    // itself.
    EXPECT_EQ(cursors->GetCursorAnimation()->GetPoint(kFieldActiveAnimationPosition), TPoint(70, 80));
}

TEST_F(CursorControlTest, AnItemTakesThePlaceOfTheCursor)
{
    TQuistralenObject arrow = MakeCursor("Arrow");
    cursors->AddCursor(arrow);
    cursors->SetCursor(false, arrow.GetKey().objectId, true);
    cursors->SetPosition(10, 10);
    // This paint stores (10, 10) in the look's animation. The later check finds the same point
    // after the mouse has moved, which shows that the look was not painted while the item was
    // held.
    cursors->Paint();
    TQuistralenObject coin = game.CreateObject(eTableObjects, game.GetGameObject(), kFieldGameItems);
    TSprite picture;
    picture.SetPath(Picture(30, 12));
    coin.GetLink(kFieldObjectPicture).SetSprite(kFieldSpritePicture, picture, eChangeAndNotify);

    cursors->SetItem(coin);
    EXPECT_TRUE(cursors->HasItem());
    cursors->SetPosition(200, 100);
    cursors->Paint();
    // The x is the mouse plus half the item's width of 30: 200 + 15 = 215. The y is not shifted.
    EXPECT_EQ(cursors->GetPosition(), TPoint(215, 100)) << "the item's drawing position";
    EXPECT_EQ(cursors->GetCursorAnimation()->GetPoint(kFieldActiveAnimationPosition), TPoint(10, 10))
        << "the cursor's look is not drawn";

    // Without a command state nothing is clickable: the look comes back inactive.
    cursors->SetActive();
    cursors->ClearItem();
    EXPECT_FALSE(cursors->HasItem());
    EXPECT_FALSE(cursors->IsActive());
    // An invalid object counts as no item, so setting it is another way to hold nothing.
    cursors->SetItem(TQuistralenObject());
    EXPECT_FALSE(cursors->HasItem());
}

TEST_F(CursorControlTest, TheCursorLeavesItsAnimationWhenItGoes)
{
    TQuistralenObject arrow = MakeCursor("Arrow");
    cursors->AddCursor(arrow);
    cursors->SetCursor(true, arrow.GetKey().objectId, true);
    TGAnimation* shown = cursors->GetCursorAnimation();
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(shown->HasOwner(cursors.get()));
    // The address is taken before the reset, after which get() would return null. It serves only
    // to be compared with the owners and is not dereferenced.
    const TAnimationOwner* gone = cursors.get();
    cursors.reset();
    // The animation outlives the control, so an owner left in its list would be a dangling
    // pointer. The empty list below also shows that the control was its sole owner.
    EXPECT_FALSE(shown->HasOwner(gone));
    EXPECT_TRUE(shown->GetOwners().empty());
}

} // namespace
