#pragma once
// The permission and system checks of start-up. Linux has neither parental controls
// for games nor a system too old to run on, so both always allow playing.

#include <string>

// True unless the system's parental controls forbid this user to run the program.
bool VerifyPlayAccess(const std::string& programFileName);
// True when the running system is one the player supports.
bool IsSupportedSystem();
