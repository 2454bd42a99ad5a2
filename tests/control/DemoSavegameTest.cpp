#include "DemoFrameFixture.h"

namespace {

// The demo's savegames through the real parts, with its scripts: a load brings back what
// the savegame holds, and a save right after it writes the same state again.
class DemoSavegameTest : public DemoArrivalScriptTest {
protected:
    void Press(SDL_Keycode key, SDL_Scancode code)
    {
        LoopFrame(16, {KeyEvent(true, key, code)});
        LoopFrame(16, {KeyEvent(false, key, code)});
    }
    void Click(TPoint at)
    {
        LoopFrame(600, {MotionEvent(at.x, at.y)});
        LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
        LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
    }
    THScene& Scene() const { return dynamic_cast<THScene&>(control->GetScene()); }
    TQuistralenObject Named(int table, const std::string& name) const
    {
        TQuistralenObject found;
        control->GetGame()->GetObjectByName(name, table, found);
        return found;
    }
    TGCharacter* Character(const std::string& name) const
    {
        return control->FindCharacter(Named(eTableCharacters, name));
    }
    // A scene point where the view shows it now.
    TPoint OnScreen(TPoint scenePoint) const
    {
        const TPoint scroll = control->GetScene().GetScrollPos();
        return TPoint(scenePoint.x - scroll.x, scenePoint.y - scroll.y);
    }
    static TPoint Centre(const TRect& r) { return TPoint(r.x + r.width / 2, r.y + r.height / 2); }
    static TRect Border(const TQuistralenObject& object)
    {
        TPointList points;
        object.GetPointList(kFieldObjectPolygon, points);
        TPolygonList polygons;
        SplitPolygons(points, polygons);
        return BoundingBox(polygons);
    }
    bool Walking() const
    {
        for (const auto& character : control->GetCharacters()) {
            if (character->IsWalking())
                return true;
        }
        return false;
    }
    void UntilEveryoneStands()
    {
        for (int frames = 0; frames < 600 && Walking(); ++frames)
            LoopFrame(50);
        ASSERT_FALSE(Walking());
    }
    // Every value and condition of the game, by its owner's and its own name.
    std::map<std::string, int> Values() const
    {
        std::map<std::string, int> values;
        for (const auto& [table, field] : {std::pair(eTableValues, kFieldValueValue),
                 std::pair(eTableConditions, kFieldConditionValue)}) {
            TQuistralenObjectList objects;
            control->GetGame()->GetObjects(table, objects, false);
            for (const TQuistralenObject& object : objects) {
                const int value = table == eTableValues ? object.GetInt(field) : int(object.GetBool(field));
                values[object.GetParent().GetName() + "/" + object.GetName()] = value;
            }
        }
        return values;
    }
    std::map<std::string, TPoint> Positions() const
    {
        std::map<std::string, TPoint> positions;
        for (const auto& character : control->GetCharacters())
            positions[character->GetDataObject().GetName()] = character->GetPosition();
        return positions;
    }
    std::vector<std::string> Items(const TGCharacter& character) const
    {
        TQuistralenObjectList items;
        character.GetDataObject().GetLinks(kFieldCharacterItems, 0, items);
        std::vector<std::string> names;
        for (const TQuistralenObject& item : items)
            names.push_back(item.GetName());
        return names;
    }
    // Whether most pixels of the chest's shown spark frame are drawn at its overlay point;
    // the fade that brings the overlay is given a second.
    bool SparksGlint(const TQuistralenObject& chest)
    {
        auto* shown = dynamic_cast<TGObject*>(Scene().FindManagedObject(chest));
        for (int frames = 0; frames < 20 && shown && !shown->GetOverlayAnimation(); ++frames)
            LoopFrame(50);
        if (!shown || !shown->GetOverlayAnimation())
            return false;
        const TestImage image = LoopFrame(16);
        const TPictureIO* drawn = shown->GetOverlayAnimation()->GetCurrentPicture();
        if (!drawn)
            return false;
        const std::unique_ptr<TPictureIO> picture = DecodedPath(drawn->GetPath().GetFullPath());
        const TPoint at = OnScreen(chest.GetPoint(kFieldObjectOverlayOffset));
        int glints = 0, found = 0;
        for (int y = 0; picture && y < picture->GetPixelHeight(); ++y) {
            for (int x = 0; x < picture->GetPixelWidth(); ++x) {
                if (Alpha(*picture, x, y) < 255 || at.x + x < 0 || at.x + x >= kWidth)
                    continue;
                ++glints;
                found += Near(image.At(at.x + x, at.y + y), Rgb(*picture, x, y)) ? 1 : 0;
            }
        }
        // A few may be under a raindrop or the fisher.
        return glints > 20 && found * 10 >= glints * 6;
    }
    std::string Savegame(const std::string& name) const { return TMSavegame::GetFolderName() + "/" + name; }
    // The state entry of an autosave.
    std::string StateOf(int slot) const
    {
        const TReadSavegame read = ReadByHand(Savegame(Format("bookmark%02d.dat", slot)));
        EXPECT_EQ(read.error, "");
        return read.entries.empty() ? std::string() : read.entries.front();
    }
    // Counts the savegames the game control loads; from the fourth on it takes the quick
    // slot away, so that a load that comes round again fails instead of never ending.
    struct TLoadCounter {
        explicit TLoadCounter(std::string quickSlot) : file(std::move(quickSlot))
        {
            handle = AddLogSink([this](int, const std::string& text) {
                if (text.rfind("The savegame ", 0) == 0 && text.find(" is loaded") != std::string::npos &&
                    ++loads > 3)
                    std::remove(file.c_str());
            });
        }
        ~TLoadCounter() { RemoveLogSink(handle); }
        std::string file;
        std::atomic<int> loads {0};
        int handle = 0;
    };
};

// The savegame's state attributes that move on with time or only count: the elapsed
// times of pauses, animation frames and texts, a fade's remaining time, the savegame's
// text (its date and time), and the tables' next ids (animations that restart with their
// objects take new ids).
const std::set<std::string> kMovingAttributes = {"T18", "T492", "T497", "T525", "T537", "T555"};

// The first place where two state documents differ, as a path of element names; empty
// when they hold the same elements and values.
std::string FirstDifference(const pugi::xml_node& a, const pugi::xml_node& b, const std::string& path)
{
    const std::string here =
        path + "/" + a.name() + "[" + a.attribute("T13").value() + " " + a.attribute("T12").value() + "]";
    if (std::string(a.name()) != b.name())
        return here + ": element " + b.name();
    for (pugi::xml_attribute attribute : a.attributes()) {
        if (kMovingAttributes.count(attribute.name()))
            continue;
        const pugi::xml_attribute other = b.attribute(attribute.name());
        if (!other || std::string(attribute.value()) != other.value())
            return here + " " + attribute.name() + ": " + attribute.value() + " / " + (other ? other.value() : "none");
    }
    for (pugi::xml_attribute attribute : b.attributes()) {
        if (!a.attribute(attribute.name()))
            return here + " " + attribute.name() + ": none / " + attribute.value();
    }
    pugi::xml_node x = a.first_child(), y = b.first_child();
    for (; x && y; x = x.next_sibling(), y = y.next_sibling()) {
        const std::string difference = FirstDifference(x, y, here);
        if (!difference.empty())
            return difference;
    }
    if (x || y)
        return here + ": " + (x ? std::string("more elements first") : std::string("more elements second"));
    return std::string();
}

TEST_F(DemoSavegameTest, AQuickLoadBringsBackTheHarbourAsItWasSaved)
{
    TLogCapture capture;
    UntilEveryoneStands();
    ASSERT_EQ(Scene().GetSceneObject().GetName(), "Harbour");
    TGCharacter* hero = Hero();
    TGCharacter* fisher = Character("Fisher");
    TGCharacter* master = Character("Harbour master");
    ASSERT_TRUE(hero && fisher && master);
    const std::map<std::string, int> values = Values();
    const std::map<std::string, TPoint> positions = Positions();
    const TPoint scroll = control->GetScene().GetScrollPos();
    const std::vector<std::string> items = Items(*hero);
    ASSERT_FALSE(items.empty());
    Press(SDLK_F5, SDL_SCANCODE_F5);
    ASSERT_TRUE(TFileName(Savegame("bookmark01.dat")).FileExists());

    // The chest opens and shows its gold.
    const TQuistralenObject chestOpen = Named(eTableConditions, "ChestOpen");
    const TQuistralenObject goldShown = Named(eTableConditions, "GoldShown");
    const TQuistralenObject chest = Named(eTableObjects, "Chest");
    ASSERT_FALSE(chestOpen.GetBool(kFieldConditionValue));
    Click(OnScreen(Centre(Border(chest))));
    for (int frames = 0; frames < 40 && !goldShown.GetBool(kFieldConditionValue); ++frames)
        LoopFrame(50);
    ASSERT_TRUE(chestOpen.GetBool(kFieldConditionValue));
    ASSERT_TRUE(goldShown.GetBool(kFieldConditionValue));

    // The master's dialog opens, and "Goodbye." closes it.
    const TGDialog& panel = control->GetDialogPanel();
    // What a click on the master starts with a command that reaches characters.
    StartAction(Named(eTableActions, "Talk to the master"));
    for (int frames = 0; frames < 100 && !panel.IsRunning(); ++frames)
        LoopFrame(50);
    ASSERT_TRUE(panel.IsRunning());
    const std::vector<std::string>& lines = panel.GetLineTexts();
    const size_t goodbye = size_t(std::find(lines.begin(), lines.end(), "Goodbye.") - lines.begin());
    ASSERT_LT(goodbye, lines.size());
    // Its arrow scrolls the lines down until it shows.
    const TSprite down = hero->GetDataObject().GetSprite(kFieldCharacterDialogPicture3);
    auto arrow = std::make_unique<TPictureIO>();
    ASSERT_TRUE(arrow->Load(down.GetPath(), ePictureLoadDecodeOnly));
    const TPoint arrowAt(down.GetPosition().x + arrow->GetWidth() / 2, down.GetPosition().y + arrow->GetHeight() / 2);
    auto showsGoodbye = [&] {
        const TRect line = panel.GetLineRects()[goodbye], box = panel.GetPanelRect();
        return line.y >= box.y && line.y + line.height <= box.y + box.height;
    };
    for (int steps = 0; steps < int(lines.size()) && !showsGoodbye(); ++steps)
        Click(arrowAt);
    ASSERT_TRUE(showsGoodbye());
    Click(Centre(panel.GetLineRects()[goodbye]));
    for (int frames = 0; frames < 100 && !control->IsTextAndDialogFree(); ++frames)
        LoopFrame(50);
    ASSERT_FALSE(panel.IsRunning());

    // The hero walks off to a free place of the floor above the command bar.
    TQuistralenObject waySystem = Scene().GetSceneObject().GetLink(kFieldSceneActiveWaySystem);
    TPointList walkBorder;
    waySystem.GetPointList(kFieldWaySystemWalkBorder, walkBorder);
    TPolygonList floor;
    SplitPolygons(walkBorder, floor);
    const int barTop = Named(eTableInterfaces, "Commands").GetPoint(kFieldInterfacePosition).y;
    TPoint target(-1, -1);
    for (int y = barTop - 20; y > 0 && target.x < 0; y -= 20) {
        for (int x = 20; x < kWidth - 20 && target.x < 0; x += 20) {
            const TPoint scenePoint(x + scroll.x, y + scroll.y);
            if (PointInPolygons(scenePoint, floor) && !control->GetScene().ObjectAt(TWindowPoint(x, y), THitFilter()) &&
                Distance(scenePoint, hero->GetPosition()) > 100)
                target = TPoint(x, y);
        }
    }
    ASSERT_GE(target.x, 0);
    Click(target);
    for (int frames = 0; frames < 10; ++frames)
        LoopFrame(50);
    ASSERT_NE(hero->GetPosition(), positions.at("Hero"));

    // F9: everything as it was at F5.
    LoopFrame(16, {KeyEvent(true, SDLK_F9, SDL_SCANCODE_F9)});
    const TestImage frame = LoopFrame(16, {KeyEvent(false, SDLK_F9, SDL_SCANCODE_F9)});
    // The load runs the harbour's enter action, as entering it does: that action only
    // fades the scene's objects in, so no value changes; the leave action of the scene
    // shown before the load does not run.
    EXPECT_EQ(Values(), values) << "no value changed, no leave action counted";
    EXPECT_EQ(Positions(), positions);
    EXPECT_FALSE(Walking());
    EXPECT_EQ(control->GetScene().GetScrollPos(), scroll);
    EXPECT_EQ(Items(*hero), items);
    EXPECT_FALSE(panel.IsRunning());

    // Every object of the harbour shows as its condition says, with its own animation
    // running, drawn where its pictures are.
    TQuistralenObjectList objects;
    Scene().GetSceneObject().GetLinks(kFieldSceneObjects, 0, objects);
    for (const TQuistralenObject& data : objects) {
        SCOPED_TRACE(data.GetName());
        TManagedObject* object = Scene().FindManagedObject(data);
        ASSERT_NE(object, nullptr);
        const bool shown = TTCondition(data.GetLink(kFieldObjectCondition)).Evaluate() !=
            data.GetBool(kFieldObjectInvertCondition);
        EXPECT_EQ(object->IsShown(), shown);
        const TQuistralenObject own = data.GetLink(kFieldObjectAnimation);
        if (!shown || own.IsInvalid())
            continue;
        ASSERT_NE(object->GetCurrentAnimation(), nullptr);
        EXPECT_EQ(object->GetCurrentAnimation()->GetDataObject(), own);
        EXPECT_TRUE(object->GetCurrentAnimation()->GetBool(kFieldActiveAnimationActive));
    }
    // The closed chest, without its gold.
    const TSprite closed = chest.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture);
    auto closedPicture = std::make_unique<TPictureIO>();
    ASSERT_TRUE(closedPicture->Load(closed.GetPath(), ePictureLoadDecodeOnly));
    const TPoint chestAt = OnScreen(closed.GetPosition());
    int chestPixels = 0, matching = 0;
    for (int y = 0; y < closedPicture->GetHeight(); y += 3) {
        for (int x = 0; x < closedPicture->GetWidth(); x += 3) {
            const TPoint p(chestAt.x + x, chestAt.y + y);
            if (p.x < 0 || p.y < 0 || p.x >= kWidth || p.y >= barTop)
                continue;
            ++chestPixels;
            matching += Near(frame.At(p.x, p.y), Rgb(*closedPicture, x, y)) ? 1 : 0;
        }
    }
    ASSERT_GT(chestPixels, 20);
    EXPECT_GE(matching * 10, chestPixels * 8) << matching << " of " << chestPixels;
    // The key in the command bar's slot: the picture the slot's item shows, centred.
    TGInterface* bar = nullptr;
    for (TGInterface* interface : control->GetAllInterfaces()) {
        if (interface->GetDataObject().GetName() == "Commands")
            bar = interface;
    }
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetItems().size(), items.size());
    EXPECT_TRUE(bar->GetItems().front()->IsShown());
    const TPoint barAt = bar->GetDataObject().GetPoint(kFieldInterfacePosition);
    TQuistralenObject slot;
    ASSERT_TRUE(bar->GetDataObject().FindLinkByName("Item slot", kFieldInterfaceButtons, slot));
    TPointList slotPoints;
    slot.GetPointList(kFieldButtonPolygon, slotPoints);
    TPolygonList slotBorder;
    SplitPolygons(slotPoints, slotBorder);
    const TPoint slotCentre = Centre(BoundingBox(slotBorder));
    const TSprite keySprite = Named(eTableObjects, items.front()).GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture);
    auto key = std::make_unique<TPictureIO>();
    ASSERT_TRUE(key->Load(keySprite.GetPath(), ePictureLoadDecodeOnly));
    int keyPixels = 0, keyMatching = 0;
    for (int y = 0; y < key->GetHeight(); ++y) {
        for (int x = 0; x < key->GetWidth(); ++x) {
            uint8_t r, g, b, alpha = 255;
            key->ReadPixel(key->GetRow(y) + size_t(x) * key->GetBytesPerPixel(), r, g, b, alpha);
            if (alpha < 255)
                continue;
            ++keyPixels;
            const TPoint p(barAt.x + slotCentre.x - key->GetWidth() / 2 + x, barAt.y + slotCentre.y - key->GetHeight() / 2 + y);
            keyMatching += Near(frame.At(p.x, p.y), Rgb(*key, x, y)) ? 1 : 0;
        }
    }
    ASSERT_GT(keyPixels, 20);
    EXPECT_GE(keyMatching * 10, keyPixels * 9) << keyMatching << " of " << keyPixels;
    // The fisher, a 3D model, is drawn over the background where he stands.
    auto background = Decoded("harbour.png");
    const TRect rect = fisher->GetScreenRect();
    ASSERT_GT(rect.width, 0);
    int drawn = 0;
    for (int y = std::max(0, rect.y); y < std::min(barTop, rect.y + rect.height); ++y) {
        for (int x = std::max(0, rect.x); x < std::min(kWidth, rect.x + rect.width); ++x)
            drawn += Near(frame.At(x, y), Rgb(*background, x + scroll.x, y + scroll.y)) ? 0 : 1;
    }
    EXPECT_GT(drawn, 100);

    // The lantern flickers and the gull flies on: their frames change.
    for (const char* name : {"Lantern", "Gull"}) {
        TManagedObject* object = Scene().FindManagedObject(Named(eTableObjects, name));
        ASSERT_TRUE(object && object->GetCurrentAnimation()) << name;
        std::set<int> frames;
        for (int step = 0; step < 20; ++step) {
            frames.insert(object->GetCurrentAnimation()->GetInt(kFieldActiveAnimationFrame));
            LoopFrame(50);
        }
        EXPECT_GT(frames.size(), 1u) << name;
    }

    // The sparks glint over the closed chest again (the enter action's fade brings them
    // back), and after the chest is opened once more, c closes it and they glint again.
    EXPECT_TRUE(SparksGlint(chest)) << "after F9";
    Click(OnScreen(Centre(Border(chest))));
    for (int frames = 0; frames < 40 && !goldShown.GetBool(kFieldConditionValue); ++frames)
        LoopFrame(50);
    ASSERT_TRUE(goldShown.GetBool(kFieldConditionValue));
    Press(SDLK_c, SDL_SCANCODE_C);
    for (int frames = 0; frames < 10; ++frames)
        LoopFrame(50);
    EXPECT_FALSE(chestOpen.GetBool(kFieldConditionValue));
    EXPECT_TRUE(SparksGlint(chest)) << "after c";
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
}

TEST_F(DemoSavegameTest, ASaveRightAfterALoadWritesTheSameState)
{
    TLogCapture capture;
    LoopFrame(16);
    // With `leftMenu` the cursors' running animations are left out: a load leaves the
    // menu, whose cursor gives way to the scene's.
    auto expectSame = [&](const std::string& first, const std::string& second, bool leftMenu) {
        pugi::xml_document a, b;
        ASSERT_TRUE(a.load_string(first.c_str()));
        ASSERT_TRUE(b.load_string(second.c_str()));
        for (pugi::xml_document* doc : {&a, &b}) {
            pugi::xml_node animations =
                doc->document_element().find_child_by_attribute("T19", std::to_string(eTableActiveAnimations).c_str());
            for (pugi::xml_node active = animations.first_child(); leftMenu && active;) {
                const pugi::xml_node next = active.next_sibling();
                TQuistralenObject data;
                control->GetGame()->GetObject(TObjectKey(active.child("T626").attribute("T13").as_int(),
                                                  active.child("T626").attribute("T19").as_int()),
                    data, false);
                if (data.GetParent().GetKey().tableId == eTableCursors)
                    animations.remove_child(active);
                active = next;
            }
        }
        EXPECT_EQ(FirstDifference(a.document_element(), b.document_element(), ""), "");
    };
    auto roundTrip = [&](const std::string& when) {
        SCOPED_TRACE(when);
        control->SaveGame(11);
        const std::string first = StateOf(11);
        control->LoadGameSlot(11);
        control->SaveGame(12);
        expectSame(first, StateOf(12), false);
    };

    // In each scene of the demo. A savegame made in a menu holds the scene below it and
    // loads back into it. A load runs the loaded scene's enter actions: the harbour's
    // fades its objects in, which no savegame field holds, so nothing compared changes;
    // the lighthouse's counts the visit and keeps an autosave, but each save here comes
    // right after the scene is shown, while that action still waits for the fade, and
    // the load takes the saved one up instead of starting it again.
    const TQuistralenObject harbour = Named(eTableScenes, "Harbour");
    TQuistralenObjectList scenes;
    control->GetGame()->GetGameObject().GetLinks(kFieldGameScenes, 0, scenes);
    ASSERT_GT(scenes.size(), 1u);
    for (const TQuistralenObject& scene : scenes) {
        if (!scene.GetBool(kFieldSceneIsMenu)) {
            control->GetScene().ShowScene(scene, false);
            LoopFrame(16);
            roundTrip("in " + scene.GetName());
            continue;
        }
        SCOPED_TRACE("in the menu " + scene.GetName());
        control->GetScene().ShowScene(harbour, false);
        LoopFrame(16);
        control->GetScene().ShowScene(scene, false);
        control->SaveGame(11);
        control->LoadGameSlot(11);
        EXPECT_FALSE(control->GetScene().IsMenuShown());
        control->SaveGame(12);
        expectSame(StateOf(11), StateOf(12), true);
    }
    control->GetScene().ShowScene(harbour, false);
    LoopFrame(16);

    // During a dialog: it runs on after the load.
    const TQuistralenObject talk = Named(eTableDialogs, "Talk");
    control->StartDialog(talk);
    LoopFrame(16);
    ASSERT_TRUE(control->GetDialogPanel().IsRunning());
    roundTrip("during a dialog");
    EXPECT_EQ(control->GetDialog(), talk);
    control->EndDialog();

    // During a walk: the hero walks on after the load.
    TGCharacter* hero = Hero();
    TPointList border;
    harbour.GetLink(kFieldSceneActiveWaySystem).GetPointList(kFieldWaySystemWalkBorder, border);
    TPolygonList floor;
    SplitPolygons(border, floor);
    const TRect box = BoundingBox(floor);
    const TPoint far(hero->GetPosition().x < box.x + box.width / 2 ? box.x + box.width - 40 : box.x + 40,
        hero->GetPosition().y);
    TQuistralenObject(hero->GetDataObject()).SetPoint(kFieldCharacterWalkTarget, far, eChangeAndNotify);
    for (int frames = 0; frames < 5; ++frames)
        LoopFrame(50);
    ASSERT_TRUE(hero->IsWalking());
    roundTrip("during a walk");
    EXPECT_TRUE(hero->IsWalking());

    // While the hero says his text.
    UntilEveryoneStands();
    Press(SDLK_t, SDL_SCANCODE_T);
    LoopFrame(16);
    ASSERT_TRUE(control->IsCharacterSpeaking(hero->GetDataObject()));
    roundTrip("while a text is shown");
    EXPECT_TRUE(control->IsCharacterSpeaking(hero->GetDataObject()));
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
}

// The harbour master and the fisher stay in the harbour while the hero is in the
// lighthouse. Saved and loaded there, each keeps the size his place in the harbour gives
// him, before the harbour is shown again (they walk and follow at that size) and once it
// is.
TEST_F(DemoSavegameTest, CharactersOfAnotherSceneKeepTheirSizeThroughAQuickLoad)
{
    TLogCapture capture;
    UntilEveryoneStands();
    Click(TPoint(65, 375)); // the door
    ASSERT_EQ(Scene().GetSceneObject().GetName(), "Lighthouse");
    UntilEveryoneStands();
    std::map<std::string, int> sizes;
    int smaller = 0;
    for (const auto& character : control->GetCharacters()) {
        sizes[character->GetDataObject().GetName()] = character->GetScale();
        if (character->GetDataObject().GetLink(kFieldCharacterScene).GetName() == "Harbour")
            smaller += character->GetScale() < 100 ? 1 : 0;
    }
    // Off the front row the harbour makes a character smaller: the sizes tell.
    ASSERT_GE(smaller, 1);
    auto expectSizes = [&](const std::string& when) {
        SCOPED_TRACE(when);
        for (const auto& character : control->GetCharacters())
            EXPECT_EQ(character->GetScale(), sizes[character->GetDataObject().GetName()])
                << character->GetDataObject().GetName();
    };

    Press(SDLK_F5, SDL_SCANCODE_F5);
    ASSERT_TRUE(TFileName(Savegame("bookmark01.dat")).FileExists());
    Press(SDLK_F9, SDL_SCANCODE_F9);
    ASSERT_EQ(Scene().GetSceneObject().GetName(), "Lighthouse");
    expectSizes("after the load, in the lighthouse");
    control->GetScene().ShowScene(Named(eTableScenes, "Harbour"), false);
    expectSizes("the harbour shown");
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
    EXPECT_EQ(capture.Count(eLogWarning), 0) << AllLines(capture);
}

// Both keys in one frame: the quick save stores the quick load that has not run yet.
TEST_F(DemoSavegameTest, F5AndF9InOneFrameLoadTheQuickSlotOnceAndItStaysLoadable)
{
    TLogCapture capture;
    LoopFrame(16);
    TLoadCounter counter(Savegame("bookmark01.dat"));
    auto run = [&](std::vector<std::vector<SDL_Event>> batches) {
        TScriptedEvents events(clock);
        events.Arrive(batches.front());
        for (size_t i = 1; i < batches.size(); ++i)
            events.AddBatch(batches[i]);
        for (int frames = 0; frames < 20; ++frames)
            events.AddBatch({});
        TMainLoop loop(*control, events, settings);
        loop.Run();
    };
    run({{KeyEvent(true, SDLK_F5, SDL_SCANCODE_F5), KeyEvent(true, SDLK_F9, SDL_SCANCODE_F9)},
        {KeyEvent(false, SDLK_F5, SDL_SCANCODE_F5), KeyEvent(false, SDLK_F9, SDL_SCANCODE_F9)}});
    EXPECT_EQ(counter.loads, 1);
    ASSERT_TRUE(TFileName(Savegame("bookmark01.dat")).FileExists());
    // Loaded again, the quick load in it goes on after its part.
    run({{KeyEvent(true, SDLK_F9, SDL_SCANCODE_F9)}, {KeyEvent(false, SDLK_F9, SDL_SCANCODE_F9)}});
    EXPECT_EQ(counter.loads, 2);
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
}

// A load that takes longer than the key repeat's delay: the key's release comes before
// the next frame, and the key acts once.
TEST_F(DemoSavegameTest, AQuickLoadSlowerThanTheKeyRepeatLoadsOnce)
{
    TLogCapture capture;
    Press(SDLK_F5, SDL_SCANCODE_F5);
    ASSERT_TRUE(TFileName(Savegame("bookmark01.dat")).FileExists());
    TLoadCounter counter(Savegame("bookmark01.dat"));
    TScriptedEvents events(clock);
    events.Arrive({KeyEvent(true, SDLK_F9, SDL_SCANCODE_F9)});
    events.Stall(settings.keyRepeatDelayMilliseconds + 100);
    events.AddBatch({KeyEvent(false, SDLK_F9, SDL_SCANCODE_F9)});
    for (int frames = 0; frames < 10; ++frames)
        events.AddBatch({});
    {
        TMainLoop loop(*control, events, settings);
        loop.Run();
    }
    EXPECT_EQ(counter.loads, 1);
    EXPECT_EQ(capture.Count(eLogError), 0) << AllLines(capture);
}

} // namespace
