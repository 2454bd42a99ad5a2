#pragma once
// The demo's sounds, made at build time through libsndfile (a looping Vorbis chord for
// the harbour, a loading tone, a speech-like voice, a chest's creak, footsteps as MP3
// where libsndfile writes MP3, else WAV) and a four-channel module for the cove, put
// together byte by byte. The music and the loading tone also go into the sound
// container "demo.qs", which the packed game names them in.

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
