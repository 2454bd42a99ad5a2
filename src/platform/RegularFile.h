#pragma once
// Opening a file the player reads because a game, a savegame or the command line names
// it. Such a name may stand for anything: a FIFO or a device blocks an ordinary open (or
// its first read) for good, and a folder opens but holds no bytes. The open here never
// waits, and only a regular file is kept; anything else is refused with the reason.

#include <cstddef>
#include <cstdint>
#include <string>

struct TRegularFile {
    // Open for reading (and writing when asked), blocking again, closed on exec; -1
    // when refused.
    int fd = -1;
    // The file's length in bytes.
    int64_t size = 0;
    // True when nothing is found under the name (so another spelling may be tried).
    bool missing = false;
    // Why it was refused, worded to follow the file's name: "does not exist", "is a
    // folder", "is not a regular file (it is a FIFO)", "cannot be opened: permission
    // denied". Empty when it opened.
    std::string failure;
};

// Opens the file without waiting and keeps it only when it is a regular file.
TRegularFile OpenRegularFile(const std::string& path, bool forWriting = false);

// The failure as a sentence to follow a message that names the file: "It is a folder.";
// empty for no failure.
std::string OpenFailureSentence(const std::string& failure);

// Up to `size` bytes at byte `at` of an open file, read again after a signal or a short
// read until all came, the file ended or the read failed: the bytes read, or -1 when
// the read failed before any came.
int64_t ReadFullyAt(int fd, void* buffer, size_t size, int64_t at);

// The same for writing: the bytes written, or -1 when the write failed before any.
int64_t WriteFullyAt(int fd, const void* buffer, size_t size, int64_t at);
