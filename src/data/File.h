#pragma once
// Byte-level file access: a plain disk file, or a window onto one entry inside a
// container file. Reads never leave the window; writes report every failure.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "data/MemoryBuffer.h"
#include "platform/FileName.h"

// Flag bits of a container entry, also carried by a TFile opened on one.
enum TEntryFlag : int {
    eEntryCompressed = 1,        // zlib stream
    eEntryEnciphered = 2,        // the stored data enciphered as one stream
    eEntryHeaderEnciphered = 4,  // only the first 300 stored bytes enciphered
    eEntryPngSizeEnciphered = 8, // PNG stored plain except its width and height
};

// Flags a container entry may be written with: bits 0 to 3, and bit 3 only alone,
// since the PNG reader expects the picture's own bytes around the enciphered size.
bool IsValidEntryFlags(int flags);

// XORs bytes 16 to 23 of a PNG (the width and height in its header) with the key
// stream of `key` (the picture's name without folder and extension). Doing it
// twice restores them. False when fewer than 24 bytes are given.
bool XorPngSize(uint8_t* data, int length, std::string_view key);

// The steps of writing a file beside its target that a test can make fail.
enum TFileFault { eFileFaultWrite, eFileFaultSync, eFileFaultRename };
// Asked before each write, the sync and the rename of a file written beside its target;
// true makes that step fail. Null (the default) fails nothing.
using TFileFaultHook = bool (*)(TFileFault fault);
void SetFileFaultHook(TFileFaultHook hook);

class TFile {
public:
    // Files are moved in pieces of this size.
    static constexpr int kPieceSize = 512 * 1024;
    // Bytes enciphered by eEntryHeaderEnciphered and by the video scrambling.
    static constexpr int kScrambledHeaderSize = 300;

    TFile() = default;
    virtual ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    // Every open first closes an open stream. A plain file that does not exist as
    // named is looked for without regard to letter case. Only regular files are read,
    // and the open never waits (a FIFO or a device named by a game would block it).
    // Files of 2 GiB or more are not opened whole.
    bool OpenRead(const TFileName& path);
    // Reading `size` bytes from byte `start` of the file, which must hold them; the
    // file may be of any size.
    bool OpenWindow(const TFileName& path, const std::string& password, int start, int size);
    // Why the last open for reading failed, worded to follow the file's name ("is a
    // folder", "is not a regular file (it is a FIFO)", "cannot be opened: permission
    // denied", "is 2 GiB or larger"); empty once a file is open or closed.
    const std::string& GetOpenFailure() const { return m_OpenFailure; }
    // The last OpenRead failed only because the file is 2 GiB or larger.
    bool IsTooLarge() const { return m_TooLarge; }
    // Creates or truncates the file (the path made absolute, "~" expanded).
    bool OpenWrite(const TFileName& path);
    // Writes to a new private file beside `target`; `Commit` renames it over the
    // target once every byte is safely written, so a failure leaves the old file.
    bool OpenWriteBeside(const TFileName& target);
    // For files opened by OpenWriteBeside: flush, sync, close and rename. For
    // others the same as Close. False on any failure since the file was opened.
    bool Commit();
    // Closes the stream. False when a write, the flush or the close failed. A file
    // opened by OpenWriteBeside and not committed is discarded.
    bool Close();

    bool IsOpen() const { return m_Stream != nullptr; }
    // 0 closed, 1 reading, 2 writing.
    int GetMode() const { return m_Mode; }

    // Origin 0 from the window start, 1 from the position, 2 back from the end.
    // Positions before the window start are refused.
    bool Seek(int offset, int origin = 0);
    // Window start + position.
    int Tell() const;
    bool IsEof() const;
    int GetSize() const { return m_Size; }
    int GetPosition() const { return m_Position; }
    int GetWindowStart() const { return m_WindowStart; }

    // Up to n bytes, never past the window; the count that came.
    int Read(void* dest, int n);
    // Exactly n bytes, or false.
    bool ReadFully(void* dest, int n);
    bool ReadByte(uint8_t& value);
    bool ReadU32BE(uint32_t& value);
    // Reads up to `limit` bytes (0: the size) into the buffer, replacing its content.
    // When given, `nulFree` gets how many bytes from the start hold no NUL byte: each
    // piece is looked at while it is fresh in the cache, sparing a reader that stops at
    // the first NUL a pass over the whole buffer.
    int ReadAll(TMemoryBuffer& buffer, int limit = 0, size_t* nulFree = nullptr);
    // The whole window or file, deciphered and inflated as the entry flags say.
    // `nulFree` as for ReadAll, 0 where the bytes change after the reading.
    bool ReadAllDecoded(TMemoryBuffer& buffer, size_t* nulFree = nullptr);

    int Write(const void* data, int n);
    // Writes the buffer; unless keepPosition the position advances past it, else the
    // stream returns to where it was. The count written.
    int Write(const TMemoryBuffer& buffer, bool keepPosition = false);
    // Transforms the buffer in place by the flags (compress, encipher) and writes
    // it; storedSize is the number of bytes written.
    bool WriteBuffer(TMemoryBuffer& buffer, const std::string& password, int flags, int& storedSize);
    // Appends the source file transformed by the flags. storedSize is the number of
    // bytes written, sourceSize (when given) the bytes read from the source.
    bool CopyFile(const TFileName& source, const std::string& password, int flags, int& storedSize,
        int* sourceSize = nullptr);
    // Appends the bytes transformed by the flags (not compressed, no PNG size), piece by
    // piece: the data stays as it is. storedSize is the number of bytes written.
    bool WritePieces(const uint8_t* data, int size, const std::string& password, int flags, int& storedSize);
    // Why a write failed, in the system's words ("a write failed" when it gave none);
    // empty while no write failed.
    std::string GetWriteFailure() const;
    // Copies the window's bytes, as stored, into a new file (mode 0600).
    bool ExtractTo(const TFileName& destination);

    void SetFlags(int flags) { m_Flags = flags; }
    int GetFlags() const { return m_Flags; }
    void SetUncompressedSize(int size) { m_UncompressedSize = size; }
    int GetUncompressedSize() const { return m_UncompressedSize; }
    bool IsCompressed() const { return (m_Flags & eEntryCompressed) != 0; }
    bool IsEnciphered() const { return (m_Flags & eEntryEnciphered) != 0; }
    bool IsHeaderEnciphered() const { return (m_Flags & eEntryHeaderEnciphered) != 0; }
    bool HasEncipheredPngHeader() const { return (m_Flags & eEntryPngSizeEnciphered) != 0; }
    const std::string& GetPassword() const { return m_Password; }
    void SetPassword(const std::string& password) { m_Password = password; }

    const TFileName& GetPath() const { return m_Path; }
    void SetFileName(const TFileName& name) { m_FileName = name; }
    const TFileName& GetFileName() const { return m_FileName; }

private:
    // Takes the stream opened for writing and resets the write state.
    void StartWriting(FILE* stream);
    // Opens the disk file for reading (a regular file only) and gives its length.
    bool OpenStream(const std::string& path, int64_t& fileSize);
    bool PlaceStream();
    // A write failed: the first failure's reason is kept.
    void NoteWriteFailure();
    // Enciphers one piece of an entry, `offset` bytes into it, as the flags say.
    static void EncipherPiece(uint8_t* piece, int size, int offset, const std::string& password, int flags);

    FILE* m_Stream = nullptr;
    TFileName m_Path;
    TFileName m_FileName;
    int m_Mode = 0;
    int m_Flags = 0;
    int m_WindowStart = 0;
    int m_Position = 0;
    int m_Size = -1;
    int m_UncompressedSize = 0;
    std::string m_Password;
    // Set while writing: any failure makes Close and Commit report false.
    bool m_WriteFailed = false;
    // The system's error number of the first failed write; 0 when it gave none.
    int m_WriteError = 0;
    // The private file written by OpenWriteBeside, renamed over m_Path by Commit.
    std::string m_TemporaryPath;
    // Why the last open for reading failed; empty after a successful open.
    std::string m_OpenFailure;
    bool m_TooLarge = false;
};
