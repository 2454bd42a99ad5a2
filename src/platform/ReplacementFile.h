#pragma once
// The new file that a rewritten file is written to before it is renamed over the old
// one, so a failed write never destroys the old file.

#include <string>

// Creates a new, empty file ".<name>.XXXXXX" beside target, open for writing (closed on
// exec, never through a link), and returns its descriptor, or -1. It has the mode of the
// file it will replace, so a user's permissions survive the rewrite; without one, 0600:
// what the player writes is the user's alone.
int CreateReplacementFile(const std::string& target, std::string& temporaryPath);
