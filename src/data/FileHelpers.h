#pragma once
// File helpers: private temporary files, the scrambled header of video files,
// resolutions written as 1024x768, and the free address space.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileName.h"

// The process's private temporary folder ($TMPDIR, else /tmp, then "qzplayer-XXXXXX",
// made with mkdtemp on first use, mode 0700, removed at exit). The process holds an
// exclusive flock on it while it runs. Empty when it cannot be made.
std::string GetTemporaryFolder();
// Removes the temporary folders of that user in the parent folder that no running
// process holds: those a killed or crashed player left. Returns how many went.
int RemoveStaleTemporaryFolders(const std::string& parent, unsigned userId);
// The same for this user's folders in $TMPDIR, else /tmp.
int RemoveStaleTemporaryFolders();
// A new empty file of that name and extension in the private folder, created with
// O_EXCL|O_NOFOLLOW and mode 0600 (a previous one of the same name is replaced),
// and listed for RemoveTemporaryFiles. Folder parts of the name are not kept.
// An empty name on failure (logged).
TFileName CreateTemporaryFileName(std::string_view name, std::string_view extension);
// Deletes every listed temporary file (failures ignored) and empties the list.
void RemoveTemporaryFiles();

// Enciphers or deciphers the first (up to) 300 bytes of the file in place with the
// key; running it twice restores the file. False when nothing was read or the
// bytes could not be written back.
bool ScrambleFileHeader(const TFileName& path, std::string_view key);

std::optional<std::time_t> GetFileModificationTime(const TFileName& path);

uint32_t ReadU32BE(const uint8_t* bytes);

// "<digits>x<digits>" and nothing else; the outputs change only on success.
bool ParseResolution(std::string_view text, int& width, int& height);

// The largest run of unmapped address space between two mappings of the process.
uint64_t GetLargestFreeMemoryBlock();
