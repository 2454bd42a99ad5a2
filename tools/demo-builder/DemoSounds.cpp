/*
 * Computes the demo's sounds as waves, encodes them, writes them as plain files and packs those
 * into a container, then enters them into the game's objects. WriteDemoSounds does the file work
 * and AddDemoSounds the entries. Both rest on the order of ContainedSounds, since a sound's place
 * there is its entry number in the container. Whether the game names container entries or plain
 * files is read from the form of its picture paths. AddDemoSounds needs the start scene and start
 * character linked beforehand, and the chest with its opening action for the creak.
 */
#include "DemoSounds.h"

#include "DemoHarbour.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "../../tests/mmedialib/SoundFiles.h"
#include "data/ComposedFile.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/Passwords.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "mmedialib/SoundDecoder.h"
#include "platform/Log.h"
#include "runtime/ActionInterpreter.h"

namespace {

constexpr const char* kSoundFolder = "sounds";
// The only sound container: its file name is the game's base path for them.
constexpr const char* kSoundContainer = "demo.qs";
constexpr float kTwoPi = 6.2831853f;

// The spoken "Ahoy" and the tide after it: the clip lasts past the text's 1.5 s pause,
// so the tide shows while the voice goes on.
constexpr int kSpeechMilliseconds = 3000;

// Asks libsndfile at run time, since not every build of it can encode MP3. The check judges the
// channel count along with the format, so a full description is filled in.
bool CanWriteMp3()
{
    SF_INFO info = {};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
    return sf_format_check(&info) != 0;
}

// File, container entry and game field all take the name from here, so the extension agrees with
// the format that was encoded.
std::string WalkSoundName() { return CanWriteMp3() ? "walk.mp3" : "walk.wav"; }

// Every sound the game names, in the container's entry order.
std::vector<std::string> ContainedSounds()
{
    // DemoSoundPath turns the place in this list into the entry number: speech.wav is 3. A name
    // put in the middle shifts the ones after it, so the container has to be written anew together
    // with the game.
    return {"harbour.ogg", "loading.wav", "cove.mod", "speech.wav", "chest.wav", WalkSoundName()};
}

// A major chord that swells and ebbs once per loop, so the loop joins without a click.
float Chord(int frame, int channel)
{
    const float t = float(frame) / 44100.0f;
    // Swings between 0.2 and 1.0 with a period of 4 seconds, the length WriteDemoSounds gives the
    // clip; change the two together.
    const float swell = 0.6f + 0.4f * std::sin(kTwoPi * t / 4.0f);
    // The second channel is 0.2 % higher, 220.44 Hz against 220, so the two sides drift slowly
    // against each other.
    const float detune = channel == 0 ? 1.0f : 1.002f;
    float sample = 0.0f;
    for (float frequency : {220.0f, 277.18f, 329.63f})
        sample += std::sin(kTwoPi * frequency * detune * t);
    // Three sines reach at most 3, so the result stays within 0.36.
    return 0.12f * swell * sample;
}

// A buzz at 120 Hz through a syllable rhythm, brighter in the middle of each syllable.
float Voice(int frame, int)
{
    const float t = float(frame) / 22050.0f;
    // Only the positive half of a 3.5 Hz sine is kept: syllables of about 143 ms with pauses of
    // the same length.
    const float syllable = std::max(0.0f, std::sin(kTwoPi * 3.5f * t));
    float sample = 0.0f;
    // The first two harmonics keep their weight, while 3 to 8 are scaled by the syllable here and
    // again in the result, so they come out mainly at its middle.
    for (int harmonic = 1; harmonic <= 8; ++harmonic)
        sample += std::sin(kTwoPi * 120.0f * harmonic * t) / float(harmonic) * (harmonic < 3 ? 1.0f : syllable);
    return 0.25f * syllable * sample;
}

// Returns a wave of noise bursts, one at each start time in seconds, fading faster the larger
// decay is.
TSoundWave Noise(float seconds, float rate, std::vector<float> starts, float decay)
{
    // A fixed seed gives the same noise on each run. The generator sits behind a shared pointer
    // because the lambda's own captures are constant; copies of the wave therefore draw from one
    // sequence, and a value depends on the order of calls, not on the frame.
    auto random = std::make_shared<std::minstd_rand>(7);
    return [=](int frame, int) {
        const float t = float(frame) / rate;
        float envelope = 0.0f;
        for (float start : starts) {
            // Where bursts overlap the louder one counts; adding them could exceed the range.
            if (t >= start)
                envelope = std::max(envelope, std::exp(-(t - start) * decay));
        }
        // Maps the whole numbers 0 to 20000 onto -1 to 1.
        const float white = float((*random)() % 20001) / 10000.0f - 1.0f;
        return 0.5f * envelope * white * (t < seconds ? 1.0f : 0.0f);
    };
}

// A creak: a falling tone under a burst of noise.
float Creak(int frame, int channel)
{
    // Kept between calls so that the random sequence runs on. Made anew for each frame it would
    // restart from its seed and give the same number each time.
    static const TSoundWave hiss = Noise(0.4f, 22050.0f, {0.0f}, 12.0f);
    const float t = float(frame) / 22050.0f;
    // The tone's phase is 180 t - 120 t², so its pitch is 180 - 240 t: from 180 Hz down to 84 Hz
    // at the clip's end, 0.4 s.
    return 0.3f * std::sin(kTwoPi * (180.0f - 120.0f * t) * t) * std::exp(-t * 4.0f) + 0.4f * hiss(frame, channel);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // No bytes at all counts as a failure, which catches an encoding that yielded nothing.
    return !bytes.empty() && out.good();
}

// Decoded back as the player decodes it: something, and not silence.
bool CheckSound(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::unique_ptr<TSoundDecoder> decoder = OpenSoundDecoder(bytes, name);
    std::vector<int16_t> samples;
    if (!decoder || !DecodeWholeSound(*decoder, samples))
        return false;
    int peak = 0;
    for (int16_t sample : samples)
        peak = std::max(peak, std::abs(int(sample)));
    // About 3 % of full scale, so faint noise from a bad encoding doesn't pass as sound.
    return peak > 1000;
}

// One part of an action that works on a sound or the volumes.
void AddSoundPart(TQuistralenGame& game, const TQuistralenObject& action, const std::string& name, int code,
    const TFileName& file, int value1, int value2, int value3)
{
    TQuistralenObject part = DemoPart(game, action, name, code, value1, value2, value3);
    // The volume parts pass an empty name, and their file field is then left alone.
    if (!file.GetFullPath().empty())
        part.SetPath(kFieldActionPartFile, file, eChangeIfDifferent);
}

// The chest creaks as it opens; the keys - and + make the sounds 10 quieter or louder.
void AddSoundParts(TQuistralenGame& game, const TFileName& creak)
{
    TQuistralenObject root = game.GetGameObject();
    TQuistralenObject chest, opening;
    // Both are found by name. If either lookup fails the creak is left out without an error, and
    // the volume keys are still made.
    if (root.GetLink(kFieldGameStartScene).FindLinkByName("Chest", kFieldSceneObjects, chest) &&
        chest.FindLinkByName("Open the chest", kFieldObjectActions, opening)) {
        // Full volume, in the middle, played on through a scene change's fade.
        AddSoundPart(game, opening, "Creak", eActionPartPlaySound, creak, 100, 0, 0);
    }
    const struct {
        const char* name;
        char key;
        int mode; // 1 louder, 2 quieter
    } keys[] = {{"Quieter", '-', 2}, {"Louder", '+', 1}};
    for (const auto& key : keys) {
        TQuistralenObject action = game.CreateObject(eTableActions, root, kFieldGameKeyActions);
        action.SetName(key.name);
        action.SetInt(kFieldActionExecutionType, key.key, eChangeIfDifferent); // the key's character
        AddSoundPart(game, action, key.name, eActionPartChangeGlobalVolume, TFileName(), 0, key.mode, 10); // sounds
    }
}

} // namespace

// Stops at the first failure and returns false; files written up to then stay in the folder.
bool WriteDemoSounds(const std::string& folder)
{
    const std::string soundFolder = folder + "/" + kSoundFolder;
    std::error_code error;
    // The error is not looked at here: without the folder the first sound can't be written, and
    // that is logged below.
    std::filesystem::create_directories(soundFolder, error);
    struct TSound {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    const bool mp3 = CanWriteMp3();
    // The waves count time from frames with a rate of their own, so the rate given here must
    // match: 44100 for Chord, 22050 for Voice and Creak. The fourth number is the length in
    // frames; the walk's 22050 at 44100 last half a second, room for its steps at 0 and 0.25 s.
    const TSound sounds[] = {
        {"harbour.ogg", EncodeSound(SF_FORMAT_OGG | SF_FORMAT_VORBIS, 2, 44100, 44100 * 4, Chord)},
        {"loading.wav", EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 22050, SineWave(660.0f, 0.3f, 22050))},
        {"speech.wav", EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 22050 * kSpeechMilliseconds / 1000, Voice)},
        {"chest.wav", EncodeSound(SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 22050, 22050 * 2 / 5, Creak)},
        {WalkSoundName(),
            EncodeSound(mp3 ? SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III : SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, 44100,
                22050, Noise(0.5f, 44100.0f, {0.0f, 0.25f}, 30.0f))},
        {"cove.mod", MakeModule()},
    };
    for (const TSound& sound : sounds) {
        const std::string path = soundFolder + "/" + sound.name;
        if (!WriteFile(path, sound.bytes) || !CheckSound(sound.name, sound.bytes)) {
            LogError("demo_builder: the sound %s could not be made", path.c_str());
            return false;
        }
    }
    TComposedFile container;
    container.Create(-1, eComposedKindS, true);
    // Packed in the order of ContainedSounds, not of the array above: cove.mod is last there but
    // entry 2 here.
    for (const std::string& name : ContainedSounds()) {
        if (!container.AddFile(TFileName(soundFolder + "/" + name), nullptr, 0, false))
            return false;
    }
    const std::string path = folder + "/" + kSoundContainer;
    if (!container.Write(TFileName(path), GetMainContainerPassword())) {
        LogError("demo_builder: the sound container %s could not be written", path.c_str());
        return false;
    }
    return true;
}

// Gives the path the game should store for a sound: for cove.mod entry 2 of the container in a
// packed game, otherwise sounds/cove.mod. A name outside ContainedSounds gets the plain path in
// both cases.
TFileName DemoSoundPath(const TDemoPicturePath& pathOf, const std::string& name)
{
    TComposedEntryName entry;
    // The harbour picture serves only as a probe: if its path parses as a container entry, the
    // game is packed.
    const bool packed = ParseComposedEntryName(pathOf("harbour.png"), entry);
    const TFileName plain(std::string(kSoundFolder) + "/" + name);
    const std::vector<std::string> contained = ContainedSounds();
    for (int i = 0; packed && i < int(contained.size()); ++i) {
        if (name == contained[size_t(i)])
            return MakeComposedEntryName(plain, eComposedKindS, -1, i);
    }
    return plain;
}

void AddDemoSounds(TQuistralenGame& game, const TDemoPicturePath& pathOf)
{
    TComposedEntryName entry;
    const bool packed = ParseComposedEntryName(pathOf("harbour.png"), entry);
    auto soundPath = [&](const std::string& name) { return DemoSoundPath(pathOf, name); };
    TQuistralenObject root = game.GetGameObject();
    // An unpacked game names plain files, so it gets no container count or path.
    if (packed) {
        root.SetInt(kFieldGameContainerCountS, 1, eChangeIfDifferent);
        root.SetPath(kFieldGameContainerPathS, TFileName(kSoundContainer), eChangeIfDifferent);
    }

    // The loading screen: the harbour with the chest as a bar that grows.
    TQuistralenObject loading = game.CreateObject(eTableLoadings, root, kFieldGameLoading);
    loading.SetName("Loading");
    TSprite background;
    background.SetPath(pathOf("harbour.png"));
    loading.SetSprite(kFieldLoadingPicture1, background, eChangeIfDifferent);
    TSprite bar;
    bar.SetPath(pathOf("chest.png"));
    bar.SetPosition(TPoint(280, 400));
    loading.SetSprite(kFieldLoadingPicture2, bar, eChangeIfDifferent);
    loading.SetPath(kFieldLoadingFile, soundPath("loading.wav"), eChangeIfDifferent);

    TQuistralenObject harbour = root.GetLink(kFieldGameStartScene);
    harbour.SetPath(kFieldSceneMusic, soundPath("harbour.ogg"), eChangeIfDifferent);
    // The cove gets only a name and its music here.
    TQuistralenObject cove = game.CreateObject(eTableScenes, root, kFieldGameScenes);
    cove.SetName("Cove");
    cove.SetPath(kFieldSceneMusic, soundPath("cove.mod"), eChangeIfDifferent);
    root.GetLink(kFieldGameStartCharacter).SetPath(kFieldCharacterWalkSound, soundPath(WalkSoundName()),
        eChangeIfDifferent);
    AddSoundParts(game, soundPath("chest.wav"));
}
