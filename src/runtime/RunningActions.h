#pragma once
// The program-wide list of running actions, walked once a frame by the game control.
// Until the action interpreter is part of the player the list stays empty and these
// do nothing.

class THAction;
class TQuistralenObject;

// Starts an action (or finds it running); its parts run at the next ProcessActions.
THAction* StartAction(const TQuistralenObject& action);
// Lets every running action execute its parts, in list order.
void ProcessActions();
// Erases and deletes the running actions that have finished.
void RemoveFinishedActions();
// Deletes every running action (game teardown).
void DeleteAllActions();
