#pragma once
// The demo's intro video, made at build time by the ffmpeg program: a 2 s test pattern
// with a sine tone and an English subtitle, its first 300 bytes scrambled with the video
// key as the game's tools leave videos, in the game's video file "demo.qv000". The intro
// plays it, and the chest's opening action holds it as its clip.

#include <string>

#include "DemoGame.h"

class TQuistralenGame;

// Writes <folder>/demo.qv000 and checks that it deciphers to its three streams; false
// (with the reason logged) on any failure.
bool WriteDemoVideo(const std::string& folder);

// The packed game names the video by its entry name; the project file names the file.
void AddDemoVideo(TQuistralenGame& game, const TDemoPicturePath& pathOf);
