#pragma once
// The program-wide list of running animations, stepped once a frame by the game
// control. Until animations play the list stays empty and these do nothing.

class TQuistralenObject;

// Steps every running animation and removes those that have ended.
void ProcessAnimations();
// Deletes every running animation (game teardown).
void DeleteAllAnimations();
// Removes the running animation of a data animation; with the animation trace on, says
// so when none runs.
void HideAnimation(const TQuistralenObject& animation);
