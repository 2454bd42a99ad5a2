// The command codes for sound, video, scripts and game-wide settings: playing, stopping
// and waiting for sounds, their volumes and a scene's music, videos, script texts, the
// text output mode, the text speed and the language.

#include <algorithm>
#include <string>

#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "mmedialib/SoundInterface.h"
#include "platform/Log.h"
#include "runtime/ActionHost.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/RunningActions.h"
#include "script/ScriptHost.h"

namespace {

// The full path is the key under which Play starts a sound and StopSound, WaitForSound and
// SetSoundVolume find it again, so all of them must take it from here.
std::string SoundName(const TTActionPart& part) { return part.GetPath(kFieldActionPartFile).GetFullPath(); }

// May be null, so each caller tests the pointer first. Without a sound interface the sound parts
// do nothing, and a wait part does not hold up its action.
TSoundInterface* Sound() { return GetActionHost().GetSoundInterface(); }

// The first two values go to the interface unscaled, unlike in SetSoundVolume. A third value of 0
// asks for the sound to be kept, and Keep is reached only when Play reports success, so a failed
// start leaves nothing behind to keep.
void Play(TActionPass& pass, const TTActionPart& part, bool loop)
{
    TSoundInterface* sound = Sound();
    if (pass.skip || !sound)
        return;
    const std::string name = SoundName(part);
    // Kept, the sound goes on across the fade of a scene change.
    if (sound->Play(name, PartValue1(part), PartValue2(part), loop, eSoundEffect, true) && PartValue3(part) == 0)
        sound->Keep(name);
}

void PlaySound(TActionPass& pass, const TTActionPart& part) { Play(pass, part, false); }
void PlayLoopingSound(TActionPass& pass, const TTActionPart& part) { Play(pass, part, true); }

void StopSound(TActionPass&, const TTActionPart& part)
{
    if (TSoundInterface* sound = Sound())
        sound->Stop(SoundName(part));
}

// Does not block: it asks once and sets the pass's wait flag while the sound plays. When skipping,
// the part is over at once.
void WaitForSound(TActionPass& pass, const TTActionPart& part)
{
    TSoundInterface* sound = Sound();
    if (!pass.skip && sound && sound->IsPlaying(SoundName(part)))
        pass.wait = true;
}

void SetSoundVolume(TActionPass&, const TTActionPart& part)
{
    TSoundInterface* sound = Sound();
    if (!sound)
        return;
    const std::string name = SoundName(part);
    const TQuistralenObject scene = GetActionHost().GetCurrentScene();
    // The part does not say which kind of sound it means. A file that is the current scene's music
    // counts as music, every other one as an effect, and the same kind must go to both ScaleVolume
    // and SetVolume.
    const bool music = IsSameSoundFile(name, scene.GetPath(kFieldSceneMusic).GetFullPath());
    const int kind = music ? eSoundMusic : eSoundEffect;
    sound->SetVolume(name, sound->ScaleVolume(PartValue1(part), kind), PartValue2(part), kind);
}

// Value 1 picks the kind, value 2 the operation (0 set, 1 add, 2 subtract) and value 3 the amount.
// With values 1, 2, 30 and a music volume of 20 the result is 20 - 30 = -10, clamped to 0. An
// unknown kind changes nothing.
void ChangeGlobalVolume(TActionPass&, const TTActionPart& part)
{
    TSoundInterface* sound = Sound();
    if (!sound)
        return;
    // The kinds as the games number them, which is not the sound kinds' order.
    int current;
    switch (PartValue1(part)) {
    case 0: current = sound->GetSoundVolume(); break;
    case 1: current = sound->GetMusicVolume(); break;
    case 2: current = sound->GetSpeechVolume(); break;
    default: return;
    }
    // Held in 64 bits so that adding or subtracting a very large amount cannot overflow before the
    // clamp.
    const int64_t amount = PartValue3(part);
    int64_t volume;
    switch (PartValue2(part)) {
    case 0: volume = amount; break;
    case 1: volume = current + amount; break;
    case 2: volume = current - amount; break;
    default: volume = current; break;
    }
    const int clamped = static_cast<int>(std::clamp<int64_t>(volume, 0, 100));
    int volumes[3] = {-1, -1, -1}; // music, sound, speech
    // Maps the part's numbering to the array's order: 0 goes to index 1, 1 to index 0 and 2 to
    // index 2. The other two entries stay at -1, which the clamp can never produce.
    volumes[PartValue1(part) == 0 ? 1 : PartValue1(part) == 1 ? 0 : 2] = clamped;
    sound->SetVolumes(volumes[0], volumes[1], volumes[2]);
}

void ChangeSceneMusic(TActionPass& pass, const TTActionPart& part)
{
    TQuistralenObject scene = PartTarget(part);
    if (scene.IsInvalid())
        scene = GetActionHost().GetCurrentScene();
    // Still invalid when the part has no link and there is no current scene either.
    if (scene.IsInvalid())
        return;
    const TFileName& music = part.GetPath(kFieldActionPartFile);
    // Volume and balance are written before the path, so whoever is notified of the new music
    // already finds them in place.
    scene.SetInt(kFieldSceneMusicVolume, PartValue1(part), eChangeQuietlyIfDifferent);
    scene.SetInt(kFieldSceneMusicBalance, PartValue2(part), eChangeQuietlyIfDifferent);
    if (!pass.skip) {
        // Notified: a shown scene starts its new music.
        scene.SetPath(kFieldSceneMusic, music, eChangeIfDifferent);
        return;
    }
    // Must be compared before the path is overwritten below. A scene whose music stays the same is
    // not recorded as changed.
    if (IsSameSoundFile(music.GetFullPath(), scene.GetPath(kFieldSceneMusic).GetFullPath()))
        return;
    // Quietly: the end of the skip starts the final scene's music once.
    if (pass.record)
        pass.record->AddSceneWithChangedMusic(scene);
    scene.SetPath(kFieldSceneMusic, music, eChangeQuietlyIfDifferent);
}

void PlayVideo(TActionPass& pass, const TTActionPart& part)
{
    if (pass.skip)
        return;
    // The flag set below is never cleared here, so a later video of the same pass with another
    // sound mode does not cancel the resuming.
    GetActionHost().PlayVideo(part.GetPath(kFieldActionPartFile), PartValue1(part) != 0, PartValue2(part));
    // Sound mode 0 leaves the sounds paused until the pass ends.
    if (PartValue2(part) == 0)
        pass.resumeSounds = true;
}

void RunScript(TActionPass& pass, const std::string& text)
{
    // Script errors are logged by the script side; the action goes on.
    GetScriptHost().RunStringWithAction(ScriptTextWithLineFeeds(text), pass.action);
}

void RunScriptObject(TActionPass& pass, const TTActionPart& part)
{
    // An empty link ends the part silently. The table test then sees only links that are set, and
    // it comes before the source is read because that field belongs to script objects.
    const TQuistralenObject script = PartTarget(part);
    if (script.IsInvalid())
        return;
    if (!IsLinkOfTable(pass, script, eTableScripts, "Run script", "script"))
        return;
    RunScript(pass, script.GetString(kFieldScriptSource));
}

void RunPartScript(TActionPass& pass, const TTActionPart& part)
{
    RunScript(pass, part.GetString(kFieldActionPartString));
}

void SetTextOutputMode(TActionPass& pass, const TTActionPart& part)
{
    const int mode = PartValue1(part);
    // Text and speech 0, speech only 1, text only 2.
    if (mode >= 0 && mode <= 2)
        pass.game.SetInt(kFieldGameCharacterSpeechMode, mode, eChangeIfDifferent);
}

void SetTextSpeed(TActionPass& pass, const TTActionPart& part)
{
    const TQuistralenObject value = PartTarget(part);
    // A linked value object wins over the part's own number, and it is read when the part runs:
    // with a link to a value of 40, a first value of 10 is ignored.
    const int speed = value.IsValid() ? value.GetInt(kFieldValueValue) : PartValue1(part);
    pass.game.SetInt(kFieldGameTextSpeed, speed, eChangeIfDifferent);
}

void SetLanguage(TActionPass& pass, const TTActionPart& part)
{
    const TQuistralenObject language = PartTarget(part);
    // An empty link is a request of its own here: it clears the current language instead of
    // leaving it alone.
    if (language.IsInvalid()) {
        pass.game.ClearLink(kFieldGameCurrentLanguage, true);
        return;
    }
    if (!IsLinkOfTable(pass, language, eTableLanguages, "Set language", "language"))
        return;
    pass.game.SetLink(kFieldGameCurrentLanguage, language, true);
}

} // namespace

// The functions above are local to this file, so this registration is the only way to reach them;
// a new part needs its line here too.
void RegisterMediaActionParts()
{
    SetActionPartFunction(eActionPartPlaySound, PlaySound);
    SetActionPartFunction(eActionPartPlayLoopingSound, PlayLoopingSound);
    SetActionPartFunction(eActionPartStopSound, StopSound);
    SetActionPartFunction(eActionPartWaitForSound, WaitForSound);
    SetActionPartFunction(eActionPartSetSoundVolume, SetSoundVolume);
    SetActionPartFunction(eActionPartChangeGlobalVolume, ChangeGlobalVolume);
    SetActionPartFunction(eActionPartChangeSceneMusic, ChangeSceneMusic);
    SetActionPartFunction(eActionPartPlayVideo, PlayVideo);
    SetActionPartFunction(eActionPartRunScript, RunScriptObject);
    SetActionPartFunction(eActionPartRunPartScript, RunPartScript);
    SetActionPartFunction(eActionPartSetTextOutputMode, SetTextOutputMode);
    SetActionPartFunction(eActionPartSetTextSpeed, SetTextSpeed);
    SetActionPartFunction(eActionPartSetLanguage, SetLanguage);
}
