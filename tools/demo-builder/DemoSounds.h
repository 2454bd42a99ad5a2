#pragma once
// The demo's sounds, made at build time through libsndfile (a looping Vorbis chord for
// the harbour, a loading tone, a speech-like voice, a chest's creak, footsteps as MP3
// where libsndfile writes MP3, else WAV) and a four-channel module for the cove, put
// together byte by byte. Every one of them also goes into the sound container "demo.qs",
// which the packed game names them in: its containers hold the whole game but the model.

#include <string>

#include "DemoGame.h"

class TQuistralenGame;

// Writes the sounds into <folder>/sounds/ and the sound container, and decodes each
// back as the player will; false (with the reason logged) on any failure.
bool WriteDemoSounds(const std::string& folder);

// The loading screen, the scenes' music, the hero's walk sound, the chest's creak as it
// opens and the keys - and + for the sound volume. A packed game (its pictures are
// container entries) names the contained sounds by their entry names.
void AddDemoSounds(TQuistralenGame& game, const TDemoPicturePath& pathOf);

// How the game names one of its sounds ("speech.wav"): the file in sounds/ beside the
// project, or its entry in the sound container when the pictures are entries too.
TFileName DemoSoundPath(const TDemoPicturePath& pathOf, const std::string& name);
