#include "DemoFrameFixture.h"

namespace {

TEST_F(DemoSoundTest, TheChestCreaksAsItOpensAndTheKeysChangeTheSoundVolume)
{
    TLogCapture capture;
    const std::string creak = "sounds/chest.wav";
    LoopFrame(600, {MotionEvent(470, 350)});
    LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
    LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
    // Once, as a sound at full volume in the middle, kept through a scene change's fade.
    const auto played = std::find(calls.begin(), calls.end(), "Play " + creak + " 100 0 0 1");
    ASSERT_NE(played, calls.end());
    EXPECT_EQ(std::count(calls.begin(), calls.end(), *played), 1);
    EXPECT_NE(std::find(played, calls.end(), "Keep " + creak), calls.end());

    // - and + step the sound volume by 10 within 0..100; music and speech stay.
    TSoundInterface* sound = control->GetSoundInterface();
    ASSERT_NE(sound, nullptr);
    const struct {
        const char* key;
        int volume;
    } steps[] = {{"-", 90}, {"-", 80}, {"+", 90}, {"+", 100}, {"+", 100}};
    for (const auto& step : steps) {
        const bool minus = step.key[0] == '-';
        const SDL_Keycode symbol = minus ? SDLK_MINUS : SDLK_PLUS;
        const SDL_Scancode scancode = minus ? SDL_SCANCODE_MINUS : SDL_SCANCODE_EQUALS;
        LoopFrame(16, {KeyEvent(true, symbol, scancode), TextEvent(step.key)});
        LoopFrame(16, {KeyEvent(false, symbol, scancode)});
        EXPECT_EQ(sound->GetSoundVolume(), step.volume) << step.key;
        EXPECT_EQ(sound->GetMusicVolume(), 100);
        EXPECT_EQ(sound->GetSpeechVolume(), 100);
    }
    EXPECT_EQ(capture.Count(eLogError), 0);
}

TEST_F(DemoSoundTest, TheKeyTMakesTheHeroSpeakAboveHimInTheScrolledView)
{
    TLogCapture capture;
    TQuistralenGame& game = *control->GetGame();
    // The view is scrolled right, the hero still in it; the mouse rests in the middle.
    LoopFrame(600, {MotionEvent(320, 200)});
    control->GetScene().SetScrollPos(TPoint(60, 0));
    LoopFrame(16);
    const TPoint scroll = control->GetScene().GetScrollPos();
    ASSERT_GE(scroll.x, 40);
    TQuistralenObject tide;
    ASSERT_TRUE(game.GetGameObject().GetLink(kFieldGameStartScene).FindLinkByName("Tide", kFieldSceneValues, tide));
    const std::string told = "the tide is " + std::to_string(tide.GetInt(kFieldValueValue));

    // The key t: a remark in the background, then the hero's "Ahoy" with the speech.
    TestImage frame = LoopFrame(16, {KeyEvent(true, SDLK_t, SDL_SCANCODE_T), TextEvent("t")});
    frame = LoopFrame(16, {KeyEvent(false, SDLK_t, SDL_SCANCODE_T)});
    const TQuistralenObject record = game.GetGameObject().GetLink(kFieldGameActiveText);
    ASSERT_TRUE(record.IsValid());
    EXPECT_EQ(record.GetString(kFieldActiveTextSegment), "Ahoy");
    EXPECT_EQ(record.GetInt(kFieldActiveTextDuration), 1500);
    auto* sound = static_cast<TPlayingSound*>(control->GetSoundInterface());
    const auto speech = std::find_if(sound->playing.begin(), sound->playing.end(),
        [](const std::string& name) { return name.find("speech.wav") != std::string::npos; });
    ASSERT_NE(speech, sound->playing.end()) << "the speech plays";
    const std::string speechName = *speech;
    const std::vector<TQuistralenObject> remarks = TextRecords(game, "Gulls circle.");
    ASSERT_EQ(remarks.size(), 1u);
    EXPECT_TRUE(remarks[0].GetBool(kFieldActiveTextBackground));

    // Centred above the hero, both in the scene's coordinates, and drawn there.
    const TRect hero = Hero()->GetScreenRect();
    const TPoint at = record.GetPoint(kFieldActiveTextPosition);
    EXPECT_LT(at.y, hero.y);
    EXPECT_EQ(at.x, hero.x + hero.width / 2);
    EXPECT_GT(GlyphPixels(frame, TRect(at.x - scroll.x - 30, at.y - scroll.y, 60, 20)), 10);

    // The first segment lasts 1500 ms from the frame the text started in.
    frame = LoopFrame(1500 - 16 - 1);
    EXPECT_EQ(record.GetString(kFieldActiveTextSegment), "Ahoy");
    LoopFrame(1);
    EXPECT_EQ(record.GetString(kFieldActiveTextSegment), told);
    // The last one lasts as long as the speech plays.
    for (int frames = 0; frames < 50; ++frames)
        LoopFrame(100);
    EXPECT_EQ(record.GetString(kFieldActiveTextSegment), told);
    const TQuistralenObject said = record.GetLink(kFieldActiveTextText);
    EXPECT_TRUE(control->IsActiveText(said));
    sound->playing.erase(speechName);
    LoopFrame(16);
    EXPECT_FALSE(control->IsActiveText(said));
    // Then the hero adds a line without speech: 130 ms a character.
    std::vector<TQuistralenObject> second;
    int waited = 0;
    for (; waited < 10 && second.empty(); ++waited) {
        second = TextRecords(game, "Fair winds.");
        if (second.empty())
            LoopFrame(1);
    }
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].GetInt(kFieldActiveTextDuration), 11 * TSText::kCharacterMilliseconds);
    LoopFrame(11 * 130 - 1);
    EXPECT_EQ(TextRecords(game, "Fair winds.").size(), 1u);
    LoopFrame(1);
    EXPECT_TRUE(TextRecords(game, "Fair winds.").empty());
    EXPECT_EQ(capture.Count(eLogError), 0);
    EXPECT_EQ(capture.Count(eLogWarning), 0);
}

// The demo's script sends the hero off while the game loads; the scene is shown after.
class DemoWalkSoundTest : public DemoSoundTest {
protected:
    void WhileLoading() override
    {
        TQuistralenObject(Hero()->GetDataObject()).SetPoint(kFieldCharacterWalkTarget, BehindTheCrates(),
            eChangeAndNotify);
        // No fade as the scene is shown: the sound starts where the hero stands then.
        control->GetGame()->GetGameObject().SetInt(kFieldGameSceneFadeKind, 0, eChangeAndNotify);
    }
};

TEST_F(DemoWalkSoundTest, WalkingLoopsTheWalkSoundBalancedWhereTheHeroIsAndArrivingStopsIt)
{
    TLogCapture capture;
    TGCharacter* hero = Hero();
    ASSERT_NE(hero, nullptr);
    ASSERT_TRUE(hero->IsWalking());
    const std::string sound = hero->GetDataObject().GetPath(kFieldCharacterWalkSound).GetFullPath();
    ASSERT_FALSE(sound.empty());
    // What each call of a kind asked for the walk sound (after its name) since the
    // sounds were last all stopped as the scene was shown.
    auto callsOf = [&](const std::string& verb) {
        std::vector<std::string> found;
        const std::string prefix = verb + " " + sound;
        for (const std::string& call : calls) {
            if (call == "StopAll")
                found.clear();
            else if (call == prefix)
                found.push_back("");
            else if (call.rfind(prefix + " ", 0) == 0)
                found.push_back(call.substr(prefix.size() + 1));
        }
        return found;
    };
    ASSERT_NE(std::find(calls.begin(), calls.end(), "StopAll"), calls.end());
    // Looped, as a sound kept in memory, at the hero's scale, from where he stands.
    auto balanceAt = [&](int x, int scroll) {
        return int(float(std::clamp(x - scroll, 0, kWidth)) / kWidth * 200.0f - 100.0f);
    };
    const int startBalance = balanceAt(hero->GetPosition().x, control->GetScene().GetScrollPos().x);
    EXPECT_EQ(callsOf("Play"),
        (std::vector<std::string> {std::to_string(hero->GetScale()) + " " + std::to_string(startBalance) + " 1 3"}));

    // The mouse rests mid-screen, out of the edge-scrolling zones: the view follows him.
    control->DispatchMouseEvent(eEvtMouseMove, kWidth / 2, 200);
    // Each rebalancing, within a frame, places the sound where the hero stands in the
    // view, somewhere between his place and the view's before the frame and after it.
    int lowest = 100, highest = -100, rebalanced = 0;
    for (int frames = 0; frames < 300 && hero->IsWalking(); ++frames) {
        const size_t before = calls.size();
        const int xBefore = hero->GetPosition().x;
        const int scrollBefore = control->GetScene().GetScrollPos().x;
        const int scaleBefore = hero->GetScale();
        Frame(50);
        const int xAfter = hero->GetPosition().x;
        const int scrollAfter = control->GetScene().GetScrollPos().x;
        const int balances[] = {balanceAt(xBefore, scrollBefore), balanceAt(xBefore, scrollAfter),
            balanceAt(xAfter, scrollBefore), balanceAt(xAfter, scrollAfter)};
        for (size_t i = before; i < calls.size(); ++i) {
            if (calls[i].rfind("SetVolume " + sound + " ", 0) != 0)
                continue;
            int volume = 0, balance = 0, kind = 0;
            ASSERT_EQ(std::sscanf(calls[i].c_str() + 11 + sound.size(), "%d %d %d", &volume, &balance, &kind), 3)
                << calls[i];
            EXPECT_GE(balance, *std::min_element(std::begin(balances), std::end(balances)) - 1) << calls[i];
            EXPECT_LE(balance, *std::max_element(std::begin(balances), std::end(balances)) + 1) << calls[i];
            EXPECT_GE(volume, std::min(scaleBefore, hero->GetScale())) << calls[i];
            EXPECT_LE(volume, std::max(scaleBefore, hero->GetScale())) << calls[i];
            EXPECT_EQ(kind, 3) << calls[i];
            lowest = std::min(lowest, balance);
            highest = std::max(highest, balance);
            ++rebalanced;
        }
    }
    EXPECT_FALSE(hero->IsWalking());
    // Every 500 ms of his walk; how much of it is left after the start varies.
    EXPECT_GE(rebalanced, 3);
    EXPECT_GT(highest - lowest, 20) << "the balance follows the hero across the view";
    EXPECT_EQ(callsOf("Stop"), (std::vector<std::string> {""}));
    const size_t rebalancings = callsOf("SetVolume").size();
    for (int frames = 0; frames < 20; ++frames)
        Frame(50);
    EXPECT_EQ(callsOf("SetVolume").size(), rebalancings) << "no rebalancing once he stands";
    EXPECT_EQ(callsOf("Play").size(), 1u);
    EXPECT_EQ(capture.Count(eLogError), 0);
}

// The demo with a sound object that plays each sound for as long as its file lasts,
// counted on the test's clock, and keeps the names it could not read.
class DemoClipSoundTest : public DemoFrameTest {
protected:
    class TClipSound : public TRecordingSound {
    public:
        using TRecordingSound::TRecordingSound;
        bool OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory, bool fadeIn,
            int kind) override
        {
            played.push_back(name);
            const int64_t length = Length(name);
            if (length < 0) {
                unread.push_back(name);
                return false;
            }
            ends[name] = loop ? INT64_MAX : NowMilliseconds() + length;
            return TRecordingSound::OpenAndPlay(name, volume, balance, loop, keepInMemory, fadeIn, kind);
        }
        void Stop(const std::string& name) override
        {
            ends.erase(name);
            TRecordingSound::Stop(name);
        }
        void StopAll() override { ends.clear(); }
        bool IsPlaying(const std::string& name) override
        {
            const auto end = ends.find(name);
            return end != ends.end() && NowMilliseconds() < end->second;
        }
        // The milliseconds the file lasts, read as the player reads it; -1 when it cannot be.
        static int64_t Length(const std::string& name)
        {
            TMemoryBuffer buffer;
            if (!TComposedFileManager::LoadToMemory(buffer, TFileName(name)) || buffer.GetLength() <= 0)
                return -1;
            std::vector<uint8_t> bytes(buffer.Data(), buffer.Data() + buffer.GetLength());
            std::unique_ptr<TSoundDecoder> decoder = OpenSoundDecoder(std::move(bytes), name);
            std::vector<int16_t> samples;
            if (!decoder || !DecodeWholeSound(*decoder, samples))
                return -1;
            return int64_t(samples.size()) / decoder->GetChannels() * 1000 / decoder->GetSampleRate();
        }

        std::map<std::string, int64_t> ends;
        std::vector<std::string> played, unread;
    };
    class TClipParts : public TGameParts {
    public:
        explicit TClipParts(std::vector<std::string>& calls) : m_Calls(calls) {}
        std::unique_ptr<TSoundInterface> CreateSoundObject() override { return std::make_unique<TClipSound>(m_Calls); }

    private:
        std::vector<std::string>& m_Calls;
    };
    TGameParts& Parts() override { return parts; }
    TClipSound& Sound() const { return *static_cast<TClipSound*>(control->GetSoundInterface()); }
    void Press(SDL_Keycode key, SDL_Scancode scancode, const char* text)
    {
        LoopFrame(16, {KeyEvent(true, key, scancode), TextEvent(text)});
        LoopFrame(16, {KeyEvent(false, key, scancode)});
    }

    std::vector<std::string> calls;
    TClipParts parts {calls};
};

TEST_F(DemoClipSoundTest, TheKeyTShowsTheHeroesThreeSegmentsInTurnWhileHisVoiceLasts)
{
    TLogCapture capture;
    TQuistralenGame& game = *control->GetGame();
    const TQuistralenObject hero = Hero()->GetDataObject();
    LoopFrame(600, {MotionEvent(320, 200)});
    TQuistralenObject tide;
    ASSERT_TRUE(Harbour().FindLinkByName("Tide", kFieldSceneValues, tide));
    const std::string told = "the tide is " + std::to_string(tide.GetInt(kFieldValueValue));
    Press(SDLK_t, SDL_SCANCODE_T, "t");
    // The hero's segments in turn: how long each showed and whether its glyphs were drawn.
    struct TShown {
        std::string segment;
        int milliseconds;
        bool drawn;
    };
    std::vector<TShown> shown;
    for (int frame = 0; frame < 160; ++frame) {
        const TestImage image = LoopFrame(50);
        TQuistralenObjectList records;
        game.GetObjects(eTableActiveTexts, records, false);
        for (const TQuistralenObject& record : records) {
            const std::string segment = record.GetString(kFieldActiveTextSegment);
            if (!record.GetBool(kFieldActiveTextRunning) || record.GetBool(kFieldActiveTextBackground) ||
                record.GetLink(kFieldActiveTextOwner) != hero || segment.empty())
                continue;
            if (shown.empty() || shown.back().segment != segment)
                shown.push_back({segment, 0, false});
            shown.back().milliseconds += 50;
            const TPoint at = record.GetPoint(kFieldActiveTextPosition);
            const TPoint scroll = control->GetScene().GetScrollPos();
            shown.back().drawn = shown.back().drawn ||
                GlyphPixels(image, TRect(at.x - scroll.x - 100, at.y - scroll.y - 20, 200, 50)) > 10;
        }
    }
    std::vector<std::string> segments;
    for (const TShown& one : shown) {
        segments.push_back(one.segment);
        EXPECT_TRUE(one.drawn) << one.segment;
    }
    EXPECT_EQ(segments, (std::vector<std::string> {"Ahoy", told, "Fair winds."}));
    // The voice goes on past the pause: the tide shows for the rest of it.
    const auto speech = std::find_if(Sound().played.begin(), Sound().played.end(),
        [](const std::string& name) { return name.find("speech.wav") != std::string::npos; });
    ASSERT_NE(speech, Sound().played.end());
    const int64_t voice = TClipSound::Length(*speech);
    EXPECT_GT(voice, 1500 + 1000);
    if (shown.size() == 3) {
        EXPECT_NEAR(shown[1].milliseconds, voice - 1500, 100);
    }
    EXPECT_TRUE(Sound().unread.empty());
    EXPECT_EQ(capture.Count(eLogError), 0);
    EXPECT_EQ(capture.Count(eLogWarning), 0);
}

// The game's containers and its models, alone in a folder of their own.
class DemoPackedTest : public DemoClipSoundTest {
protected:
    std::string GameFile() override
    {
        const std::string demo = QZ_BINARY_DIR "/games/demo/";
        for (const char* name : {"demo.qul", "demo.qs", "demo.qv000"})
            std::filesystem::copy_file(demo + name, folder / name);
        std::filesystem::copy(demo + "models", folder / "models", std::filesystem::copy_options::recursive);
        return folder / "demo.qul";
    }
    // The sounds the game names: the loading sound, the scenes' music, the walk sounds,
    // the action parts' sounds and the texts' speech.
    std::vector<std::string> NamedSounds() const
    {
        TQuistralenGame& game = *control->GetGame();
        std::vector<std::string> names;
        auto add = [&](const TFileName& path) {
            if (!path.GetFullPath().empty())
                names.push_back(path.GetFullPath());
        };
        const struct {
            int table;
            int field;
        } fields[] = {{eTableLoadings, kFieldLoadingFile}, {eTableScenes, kFieldSceneMusic},
            {eTableCharacters, kFieldCharacterWalkSound}, {eTableActionParts, kFieldActionPartFile},
            {eTableTextLanguages, kFieldTextLanguageSpeech}};
        for (const auto& field : fields) {
            TQuistralenObjectList objects;
            game.GetObjects(field.table, objects, false);
            for (const TQuistralenObject& object : objects) {
                const int code = field.table == eTableActionParts ? object.GetInt(kFieldActionPartCode) : -1;
                if (field.table != eTableActionParts || code == eActionPartPlaySound ||
                    code == eActionPartPlayLoopingSound)
                    add(object.GetPath(field.field));
            }
        }
        return names;
    }

    TTempFolder folder;
    // From the game's load on.
    TLogCapture log;
};

TEST_F(DemoPackedTest, AFolderOfItsContainersAndModelsPlaysWithItsSoundsAndNoError)
{
    const std::vector<std::string> named = NamedSounds();
    EXPECT_GE(named.size(), 6u);
    for (const std::string& name : named) {
        EXPECT_TRUE(TComposedFileManager::Exists(TFileName(name))) << name;
        EXPECT_GE(TClipSound::Length(name), 0) << name;
    }
    auto played = [&](const std::string& file) {
        return std::any_of(Sound().played.begin(), Sound().played.end(),
            [&](const std::string& name) { return name.find(file) != std::string::npos; });
    };
    // The chest creaks as it opens, the hero speaks, his footsteps sound as he walks.
    const TQuistralenObject chest = Named(eTableObjects, "Chest");
    TPointList border;
    chest.GetPointList(kFieldObjectPolygon, border);
    const TRect box = Bounds(border);
    const TPoint scroll = control->GetScene().GetScrollPos();
    const TPoint onChest(box.x + box.width / 2 - scroll.x, box.y + box.height / 2 - scroll.y);
    LoopFrame(600, {MotionEvent(onChest.x, onChest.y)});
    LoopFrame(16, {ButtonEvent(true, SDL_BUTTON_LEFT)});
    LoopFrame(16, {ButtonEvent(false, SDL_BUTTON_LEFT)});
    LoopFrame(16, {MotionEvent(320, 200)});
    Press(SDLK_t, SDL_SCANCODE_T, "t");
    TQuistralenObject(Hero()->GetDataObject()).SetPoint(kFieldCharacterWalkTarget, BehindTheCrates(), eChangeAndNotify);
    for (int frame = 0; frame < 20; ++frame)
        LoopFrame(50);
    for (const char* file : {"harbour.ogg", "chest.wav", "speech.wav", "walk."})
        EXPECT_TRUE(played(file)) << file;
    for (const std::string& name : Sound().played)
        EXPECT_NE(name.find('#'), std::string::npos) << name << " is not read from a container";
    EXPECT_TRUE(Sound().unread.empty());
    std::string lines;
    for (const auto& line : log.Lines())
        lines += line.text + "\n";
    EXPECT_EQ(log.Count(eLogError), 0) << lines;
    EXPECT_EQ(log.Count(eLogWarning), 0) << lines;
}

} // namespace
