/*
 * Loads the demo game in two forms, as a project with files beside it and as a packed container,
 * and plays each sound it names into memory to check that it is audible. DemoSoundNames gathers
 * the paths from the loaded game, so the file manager must be set up and the project read first.
 * The manager's state is static and shared by both forms, so it is reset before each and at the
 * end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/Passwords.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "mmedialib/SoundOpenAL.h"
#include "runtime/ActionInterpreter.h"
#include "platform/Log.h"

namespace {

const std::string kDemoFolder = std::string(QZ_BINARY_DIR) + "/games/demo";

// The loading sound, the two scenes' music, the hero's walk sound, the sounds of action
// parts and the texts' speech as the project names them.
std::vector<std::string> DemoSoundNames(TQuistralenGame& game)
{
    TQuistralenObject root = game.GetGameObject();
    std::vector<std::string> names;
    TQuistralenObjectList loadings;
    root.GetLinks(kFieldGameLoading, 0, loadings);
    // Only the first loading entry is used, and Front needs a list that is not empty.
    if (!loadings.empty())
        names.push_back(loadings.Front().GetPath(kFieldLoadingFile).GetFullPath());
    TQuistralenObjectList scenes;
    root.GetLinks(kFieldGameScenes, 0, scenes);
    // Each music once: scenes without music (the logbook menu), or with another scene's,
    // add nothing.
    for (const TQuistralenObject& scene : scenes) {
        const std::string music = scene.GetPath(kFieldSceneMusic).GetFullPath();
        if (!music.empty() && std::find(names.begin(), names.end(), music) == names.end())
            names.push_back(music);
    }
    // Added without a check for an empty path, unlike music and speech: a missing walk sound stays
    // in the list and is tried, instead of quietly shortening it.
    names.push_back(root.GetLink(kFieldGameStartCharacter).GetPath(kFieldCharacterWalkSound).GetFullPath());
    // Sounds the action parts play.
    TQuistralenObjectList parts;
    game.GetObjects(eTableActionParts, parts, false);
    for (const TQuistralenObject& part : parts) {
        const int code = part.GetInt(kFieldActionPartCode);
        // The file field is read for these two codes only; parts with other codes are passed over.
        if (code == eActionPartPlaySound || code == eActionPartPlayLoopingSound)
            names.push_back(part.GetPath(kFieldActionPartFile).GetFullPath());
    }
    TQuistralenObjectList texts;
    game.GetObjects(eTableTextLanguages, texts, false);
    for (const TQuistralenObject& text : texts) {
        const std::string speech = text.GetPath(kFieldTextLanguageSpeech).GetFullPath();
        if (!speech.empty())
            names.push_back(speech);
    }
    return names;
}

// Every sound of the demo plays, from files beside the project and from the sound
// container, and is not silence.
TEST(DemoSounds, EverySoundOfBothFormsPlays)
{
    if (!std::filesystem::exists(kDemoFolder + "/demo.qul"))
        GTEST_SKIP() << "the demo game is made by the build (demo_game)";
    struct TForm {
        std::string file;
        bool packed;
    };
    for (const TForm& form : {TForm {kDemoFolder + "/demo.qmd", false}, TForm {kDemoFolder + "/demo.qul", true}}) {
        SCOPED_TRACE(form.file);
        // Drops what the previous form opened, so the second cannot find its sounds through the
        // first one's state.
        TComposedFileManager::Reset();
        TComposedFileManager::SetGameFolder(kDemoFolder);
        TFileName project(form.file);
        if (form.packed) {
            // The container must be open before its entries can be counted. The project is its
            // last entry, hence the count minus one as index.
            ASSERT_TRUE(TComposedFileManager::OpenMainFile(project, GetMainContainerPassword()));
            project = MakeComposedEntryName(project, eComposedMain, -1,
                TComposedFileManager::GetMainFile().GetEntryCount() - 1);
        }
        TQuistralenGame game;
        TXMLFileReader reader;
        TQuistralen::SetLoadSaveSwitch(true);
        // LoadProject goes on with the reader that ReadVersion was given, so it runs second and
        // only if the first succeeded.
        ASSERT_TRUE(game.ReadVersion(project, reader) && game.LoadProject(reader, false));
        TQuistralen::SetLoadSaveSwitch(false);
        TQuistralenObject root = game.GetGameObject();
        // Comes after loading because the container count and path are fields of the game. Only
        // the sound container is described; the other groups stay empty.
        TComposedFileManager::Init(GetMainContainerPassword(), {},
            {root.GetInt(kFieldGameContainerCountS), TComposedFileManager::ResolveGamePath(root.GetPath(kFieldGameContainerPathS))},
            {}, {}, {});

        const std::vector<std::string> names = DemoSoundNames(game);
        // A fixed count, so that a field which reads as empty and drops its name fails here
        // instead of leaving a sound untested.
        ASSERT_EQ(names.size(), 6u);
        int contained = 0;
        for (const std::string& name : names) {
            SCOPED_TRACE(name);
            contained += name.find("#s#") != std::string::npos;
            // A new player for each name, so the peak measured below cannot come from the sound
            // before.
            TSoundOpenAL sound(TSoundOpenAL::TLoopback {44100});
            TLogCapture capture;
            ASSERT_TRUE(sound.OpenAndPlay(name, 100, 0, true, false, false, eSoundMusic));
            // One second of stereo: 44100 frames of two samples make 88200 floats, while Render is
            // told the number of frames.
            std::vector<float> mix(44100 * 2);
            ASSERT_TRUE(sound.Render(mix.data(), 44100));
            float peak = 0.0f;
            for (float sample : mix)
                peak = std::max(peak, std::fabs(sample));
            // The peak is taken from absolute values, so negative swings count too. The limit is 2
            // percent of full scale, which a silent or barely started sound stays under.
            EXPECT_GT(peak, 0.02f);
            EXPECT_EQ(capture.Count(eLogError), 0);
        }
        // Every one comes from the container: the packed game needs no sound beside it.
        EXPECT_EQ(contained, form.packed ? int(names.size()) : 0);
    }
    TComposedFileManager::Reset();
}

} // namespace
