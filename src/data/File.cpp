/*
 * Reads a file, or a window of one, and writes files either directly or through a temporary file
 * that replaces the target on Commit. Opening closes whatever was open before and sets the mode, 1
 * for reading and 2 for writing, which Read and Write check. Positions are counted from the window
 * start, and PlaceStream turns them into stream offsets. Container entries are compressed first
 * and enciphered second when written, so ReadAllDecoded undoes the steps in reverse. After
 * OpenWriteBeside, only Commit keeps the result; Close or destruction throws it away.
 */
#include "data/File.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/ReplacementFile.h"
#include "platform/StringUtil.h"

// Flags are a four-bit set, 0 to 15. The PNG size flag is valid only alone, so any combination
// with it is refused.
bool IsValidEntryFlags(int flags)
{
    if (flags < 0 || flags > 15)
        return false;
    return (flags & eEntryPngSizeEnciphered) == 0 || flags == eEntryPngSizeEnciphered;
}

// In a PNG, 8 signature bytes, a 4-byte chunk length and a 4-byte chunk type precede the width and
// height, which fill bytes 16 to 23. Data shorter than 24 bytes is left untouched.
bool XorPngSize(uint8_t* data, int length, std::string_view key)
{
    if (!data || length < 24)
        return false;
    XorWithPasswordKey(data + 16, 8, key);
    return true;
}

namespace {

// With HOME set to /h, "~/a" becomes "/h/a", because substr(1) keeps the slash. "~name" is not
// expanded, and without a usable HOME the path stays as it is.
std::string ExpandHome(const std::string& path)
{
    if (path == "~" || path.rfind("~/", 0) == 0) {
        const char* home = std::getenv("HOME");
        if (home && *home)
            return std::string(home) + path.substr(1);
    }
    return path;
}

// The home folder is expanded first, since "~" would otherwise be taken for a relative name. An
// absolute path also keeps the later rename independent of a change of working directory.
TFileName AbsoluteName(const TFileName& path)
{
    TFileName name(ExpandHome(path.GetFullPath()));
    name.MakeAbsolute();
    return name;
}

// write may take fewer bytes than asked, so the loop goes on with the rest, and a call interrupted
// by a signal is repeated.
bool WriteAllToFd(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

} // namespace

namespace {

std::atomic<TFileFaultHook> g_FaultHook {nullptr};

// Placed before the real call in a condition, a reported fault skips that call. errno is set so
// that the caller's error handling finds a code there, as after a real failure.
bool Faulty(TFileFault fault)
{
    TFileFaultHook hook = g_FaultHook.load();
    if (!hook || !hook(fault))
        return false;
    errno = EIO;
    return true;
}

// Failure is not returned, because by then the rename has already taken place.
void SyncFolder(const std::string& folder)
{
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (fsync(fd) != 0)
        LogWarning("Could not sync the folder '%s': %s", folder.c_str(), std::strerror(errno));
    ::close(fd);
}

} // namespace

void SetFileFaultHook(TFileFaultHook hook) { g_FaultHook.store(hook); }

// The result of Close is lost here, so a writer that needs to know about failure has to call Close
// or Commit itself.
TFile::~TFile() { Close(); }

// Only a missing file leads to the search that ignores case; other failures are reported as they
// are. When that search succeeds, m_Path takes the name really opened.
bool TFile::OpenStream(const std::string& path, int64_t& fileSize)
{
    TRegularFile file = OpenRegularFile(path);
    if (file.missing) {
        // Games are made on case-insensitive file systems.
        std::string found = FindFileNoCase(path);
        if (!found.empty() && found != path) {
            file = OpenRegularFile(found);
            m_Path = TFileName(found);
        }
    }
    if (file.fd < 0) {
        m_OpenFailure = file.failure;
        return false;
    }
    FILE* stream = fdopen(file.fd, "rb");
    if (!stream) {
        // The text is built before close, which could change errno. The descriptor is still ours
        // here; after a successful fdopen the stream owns it.
        m_OpenFailure = std::string("cannot be opened: ") + std::strerror(errno);
        ::close(file.fd);
        return false;
    }
    m_Stream = stream;
    fileSize = file.size;
    return true;
}

bool TFile::OpenRead(const TFileName& path)
{
    Close();
    m_Flags = 0;
    m_UncompressedSize = 0;
    m_Password.clear();
    m_Path = path;
    if (path.IsEmpty()) {
        m_OpenFailure = "has no name";
        return false;
    }
    int64_t fileSize = 0;
    if (!OpenStream(path.GetFullPath(), fileSize))
        return false;
    // Positions and sizes are ints: a file is read whole only below 2 GiB.
    if (fileSize > INT_MAX) {
        // Close clears the failure text and the size mark, so both are set after it.
        Close();
        m_OpenFailure = "is 2 GiB or larger";
        m_TooLarge = true;
        return false;
    }
    m_Mode = 1;
    m_WindowStart = 0;
    m_Position = 0;
    m_Size = int(fileSize);
    return true;
}

// The password is kept for ReadAllDecoded. Flags and uncompressed size are zeroed, so values set
// before this call are lost.
bool TFile::OpenWindow(const TFileName& path, const std::string& password, int start, int size)
{
    Close();
    m_Flags = 0;
    m_UncompressedSize = 0;
    m_Password = password;
    m_Path = path;
    if (path.IsEmpty()) {
        m_OpenFailure = "has no name";
        return false;
    }
    if (start < 0 || size < 0) {
        m_OpenFailure = Format("has no window of %d bytes at byte %d", size, start);
        return false;
    }
    int64_t fileSize = 0;
    if (!OpenStream(path.GetFullPath(), fileSize))
        return false;
    // A window may lie at the start of a file of any size: its positions stay ints.
    if (int64_t(start) + size > fileSize) {
        Close();
        m_OpenFailure = Format("ends before byte %lld", static_cast<long long>(int64_t(start) + size));
        return false;
    }
    m_Mode = 1;
    m_WindowStart = start;
    m_Position = 0;
    m_Size = size;
    if (!PlaceStream()) {
        // errno is saved first because closing the stream may overwrite it.
        const int error = errno;
        Close();
        m_OpenFailure = std::string("cannot be read: ") + std::strerror(error);
        return false;
    }
    return true;
}

// An existing file is emptied at once, so a later failure cannot bring its old contents back. The
// mode 0600 applies only when the file is created.
bool TFile::OpenWrite(const TFileName& path)
{
    Close();
    m_Path = AbsoluteName(path);
    // Private, as every file the player makes.
    int fd = ::open(m_Path.GetFullPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FILE* stream = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!stream) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    StartWriting(stream);
    return true;
}

// The target stays untouched until Commit renames the temporary file over it.
bool TFile::OpenWriteBeside(const TFileName& target)
{
    Close();
    m_Path = AbsoluteName(target);
    if (!m_Path.HasName() && !m_Path.HasExt())
        return false;
    std::string temporary;
    int fd = CreateReplacementFile(m_Path.GetFullPath(), temporary);
    if (fd < 0)
        return false;
    FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    StartWriting(stream);
    // Set last: from here on Close removes the temporary file, while the failures above have to do
    // so themselves.
    m_TemporaryPath = temporary;
    return true;
}

void TFile::StartWriting(FILE* stream)
{
    m_Stream = stream;
    m_Mode = 2;
    m_WindowStart = 0;
    m_Position = 0;
    // -1 means the size is unknown, which makes Seek ask the stream for the end.
    m_Size = -1;
    m_WriteFailed = false;
    m_WriteError = 0;
}

// Ask before Close or Commit, since both clear the failure mark.
std::string TFile::GetWriteFailure() const
{
    if (!m_WriteFailed)
        return std::string();
    return m_WriteError ? std::strerror(m_WriteError) : "a write failed";
}

// Call straight after the failing operation, while errno still belongs to it. Only the first
// failure's code is kept, as later ones are often consequences.
void TFile::NoteWriteFailure()
{
    if (!m_WriteFailed)
        m_WriteError = errno;
    m_WriteFailed = true;
}

// The order matters: the data is flushed, synced and closed before the rename, so the target name
// never points to contents that have not reached the disk. If a step up to the rename fails, the
// temporary file is removed and the old target remains. Without a temporary file this is just
// Close.
bool TFile::Commit()
{
    if (m_TemporaryPath.empty())
        return Close();
    std::string temporary = m_TemporaryPath;
    // Cleared at once, so that a later Close does not unlink the path again.
    m_TemporaryPath.clear();
    bool ok = !m_WriteFailed;
    int error = m_WriteFailed ? m_WriteError : 0;
    if (std::fflush(m_Stream) != 0 || Faulty(eFileFaultSync) || fsync(fileno(m_Stream)) != 0) {
        error = errno;
        ok = false;
    }
    // The stream is closed even after an earlier failure, but its error is recorded only if it is
    // the first one.
    if (std::fclose(m_Stream) != 0 && ok) {
        error = errno;
        ok = false;
    }
    m_Stream = nullptr;
    m_Mode = 0;
    m_WriteFailed = false;
    if (ok && (Faulty(eFileFaultRename) || std::rename(temporary.c_str(), m_Path.GetFullPath().c_str()) != 0)) {
        error = errno;
        ok = false;
    }
    // The rename itself reaches the disk only with its folder.
    if (ok)
        SyncFolder(m_Path.GetPath());
    if (!ok) {
        ::unlink(temporary.c_str());
        LogWarning("Could not write '%s': %s", m_Path.GetFullPath().c_str(),
            error ? std::strerror(error) : "a write failed");
    }
    return ok;
}

// Returns false when written data may be incomplete or an uncommitted temporary file was dropped;
// closing a file opened for reading succeeds.
bool TFile::Close()
{
    m_OpenFailure.clear();
    m_TooLarge = false;
    bool ok = true;
    if (m_Stream) {
        if (m_Mode == 2 && std::fflush(m_Stream) != 0)
            ok = false;
        // fclose stands first in the condition so that it runs in either mode, while its result
        // matters only for writing.
        if (std::fclose(m_Stream) != 0 && m_Mode == 2)
            ok = false;
        if (m_WriteFailed)
            ok = false;
        m_Stream = nullptr;
    }
    if (!m_TemporaryPath.empty()) {
        ::unlink(m_TemporaryPath.c_str());
        m_TemporaryPath.clear();
        ok = false;
    }
    m_Mode = 0;
    m_WriteFailed = false;
    return ok;
}

// The sum is made in off_t. A successful fseeko also clears the stream's end-of-file mark, so
// reading can go on after a seek back.
bool TFile::PlaceStream()
{
    return fseeko(m_Stream, off_t(m_WindowStart) + m_Position, SEEK_SET) == 0;
}

// Origin 0 counts from the window start and 1 from the current position. Origin 2 counts backwards
// from the end: with size 100, an offset of 10 leads to 90. A target past the end is accepted, and
// Read then returns 0.
bool TFile::Seek(int offset, int origin)
{
    if (!m_Stream)
        return false;
    int64_t target;
    switch (origin) {
    case 0:
        target = offset;
        break;
    case 1:
        target = int64_t(m_Position) + offset;
        break;
    case 2:
        if (m_Size >= 0) {
            target = int64_t(m_Size) - offset;
        } else {
            if (fseeko(m_Stream, 0, SEEK_END) != 0)
                return false;
            target = int64_t(ftello(m_Stream)) - m_WindowStart - offset;
        }
        break;
    default:
        return false;
    }
    // The limit includes the window start because Tell returns their sum as an int.
    if (target < 0 || int64_t(m_WindowStart) + target > INT_MAX) {
        // Finding the end may have moved the stream, so it is put back to the unchanged
        // m_Position.
        PlaceStream();
        return false;
    }
    m_Position = int(target);
    return PlaceStream();
}

// This is the position in the whole file: 5 bytes into a window that starts at 100 it gives 105,
// whereas Seek with origin 0 expects 5.
int TFile::Tell() const { return m_Stream ? m_WindowStart + m_Position : 0; }

// With a known size this turns true as soon as the last byte is read, without the failed read that
// feof needs.
bool TFile::IsEof() const
{
    if (m_Size >= 0 && m_Position >= m_Size)
        return true;
    return m_Stream && std::feof(m_Stream);
}

int TFile::Read(void* dest, int n)
{
    if (m_Mode != 1 || n <= 0 || !dest)
        return 0;
    if (m_Size >= 0) {
        if (m_Position >= m_Size)
            return 0;
        // Keeps a read inside its window: with size 100 and position 90, a request for 20 bytes
        // becomes 10.
        if (n > m_Size - m_Position)
            n = m_Size - m_Position;
    }
    size_t got = std::fread(dest, 1, size_t(n), m_Stream);
    m_Position += int(got);
    return int(got);
}

// On failure the bytes already read stay in dest and the position has moved past them. A request
// for 0 bytes succeeds.
bool TFile::ReadFully(void* dest, int n)
{
    uint8_t* out = static_cast<uint8_t*>(dest);
    int got = 0;
    while (got < n) {
        int piece = Read(out + got, n - got);
        if (piece <= 0)
            return false;
        got += piece;
    }
    return true;
}

bool TFile::ReadByte(uint8_t& value) { return Read(&value, 1) == 1; }

bool TFile::ReadU32BE(uint32_t& value)
{
    uint8_t b[4];
    if (Read(b, 4) != 4)
        return false;
    // The bytes 0, 0, 1, 2 give 258. The casts keep a high first byte from being shifted into the
    // sign bit of an int.
    value = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    return true;
}

// A limit of 0 or less means everything left. nulFree receives the number of bytes before the
// first zero byte, or the whole count if there is none. A short result can mean the end, a read
// error or lack of memory, so callers compare it with what they expected.
int TFile::ReadAll(TMemoryBuffer& buffer, int limit, size_t* nulFree)
{
    if (nulFree)
        *nulFree = 0;
    int want = limit > 0 ? limit : m_Size;
    // Room for what the window still holds, not for whatever limit was asked.
    if (m_Size >= 0 && want > m_Size - m_Position)
        want = m_Size - m_Position;
    if (want < 0)
        want = 0;
    if (!buffer.Clear(want))
        return 0;
    int total = 0;
    while (!IsEof() && total < want) {
        int piece = want - total < kPieceSize ? want - total : kPieceSize;
        if (!buffer.Grow(total + piece))
            break;
        int got = Read(buffer.Data() + total, piece);
        // The count equals total only while no zero byte has turned up. If 10 clean bytes are
        // followed by a piece of 10 with a zero at index 3, it becomes 13; total is then 20, so
        // later pieces leave it alone.
        if (nulFree && *nulFree == size_t(total) && got > 0) {
            const auto* from = buffer.Data() + total;
            const void* nul = std::memchr(from, 0, size_t(got));
            *nulFree += nul ? size_t(static_cast<const uint8_t*>(nul) - from) : size_t(got);
        }
        total += got;
        buffer.SetLength(total);
        if (got < piece)
            break;
    }
    return total;
}

// Decoding takes the first byte read as the start of the entry, so the position has to be there.
bool TFile::ReadAllDecoded(TMemoryBuffer& buffer, size_t* nulFree)
{
    if (nulFree)
        *nulFree = 0;
    int want = m_Size - m_Position;
    if (m_Mode != 1 || want < 0)
        return false;
    // Zero bytes in enciphered or compressed data say nothing about the decoded contents, so
    // nulFree stays 0 for them.
    const bool plain = !IsEnciphered() && !IsHeaderEnciphered() && !IsCompressed();
    if (ReadAll(buffer, want, plain ? nulFree : nullptr) != want) {
        LogError("Could not read file '%s'", m_FileName.IsOk() ? m_FileName.GetFullPath().c_str()
                                                                : m_Path.GetFullPath().c_str());
        return false;
    }
    // Full enciphering covers the header too, and a compressed entry has no separate header
    // enciphering; WriteBuffer makes the same choice.
    if (IsEnciphered())
        buffer.Xor(m_Password);
    else if (IsHeaderEnciphered() && !IsCompressed() && buffer.Data())
        XorWithPasswordKey(buffer.Data(), size_t(buffer.GetLength() < kScrambledHeaderSize ? buffer.GetLength()
                                                                                           : kScrambledHeaderSize),
            m_Password);
    if (IsCompressed() && !buffer.Deompress(m_UncompressedSize))
        return false;
    return true;
}

// The count is what the stream's buffer accepted. A full disk may show only at the flush in Commit
// or Close, so a complete count does not yet prove success.
int TFile::Write(const void* data, int n)
{
    if (m_Mode != 2 || n <= 0 || !data)
        return 0;
    if (!m_TemporaryPath.empty() && Faulty(eFileFaultWrite)) {
        NoteWriteFailure();
        return 0;
    }
    size_t put = std::fwrite(data, 1, size_t(n), m_Stream);
    if (put != size_t(n))
        NoteWriteFailure();
    m_Position += int(put);
    return int(put);
}

// With keepPosition the next write starts where this one did: 20 bytes written at 100 leave the
// position at 100, ready to be overwritten.
int TFile::Write(const TMemoryBuffer& buffer, bool keepPosition)
{
    int position = m_Position;
    int put = Write(buffer.Data(), buffer.GetLength());
    if (keepPosition && m_Mode == 2) {
        m_Position = position;
        if (!PlaceStream())
            NoteWriteFailure();
    }
    return put;
}

// Works in the caller's buffer, which afterwards holds the stored form, not the original.
// storedSize is therefore the size after compression. The PNG size flag has no effect here, as
// CopyFile handles it.
bool TFile::WriteBuffer(TMemoryBuffer& buffer, const std::string& password, int flags, int& storedSize)
{
    if (!IsValidEntryFlags(flags)) {
        LogError("Invalid container entry flags %d", flags);
        return false;
    }
    if ((flags & eEntryCompressed) && !buffer.Compress())
        return false;
    if (flags & eEntryEnciphered)
        buffer.Xor(password);
    else if ((flags & eEntryHeaderEnciphered) && !(flags & eEntryCompressed) && buffer.Data())
        XorWithPasswordKey(buffer.Data(),
            size_t(buffer.GetLength() < kScrambledHeaderSize ? buffer.GetLength() : kScrambledHeaderSize), password);
    int put = Write(buffer);
    storedSize = put;
    return put == buffer.GetLength() && !m_WriteFailed;
}

// The offset is the piece's place in the entry and keeps the key in step across pieces. If the
// header were 100 bytes long, a piece of 50 at offset 90 would have only its first 10 bytes
// enciphered.
void TFile::EncipherPiece(uint8_t* piece, int size, int offset, const std::string& password, int flags)
{
    if (flags & eEntryEnciphered) {
        XorWithPasswordKey(piece, size_t(size), password, size_t(offset));
    } else if ((flags & eEntryHeaderEnciphered) && offset < kScrambledHeaderSize) {
        int head = kScrambledHeaderSize - offset < size ? kScrambledHeaderSize - offset : size;
        XorWithPasswordKey(piece, size_t(head), password, size_t(offset));
    }
}

bool TFile::WritePieces(const uint8_t* data, int size, const std::string& password, int flags, int& storedSize)
{
    storedSize = 0;
    // Compression needs all the data at once, so that flag is refused here, as is the PNG size
    // flag.
    if (!IsValidEntryFlags(flags) || (flags & (eEntryCompressed | eEntryPngSizeEnciphered))) {
        LogError("Invalid container entry flags %d", flags);
        return false;
    }
    if (m_Mode != 2 || size < 0 || (size > 0 && !data))
        return false;
    // Enciphering works on a copy, since the caller's data is const. At least one byte is
    // allocated, even for an empty entry, which writes nothing and succeeds.
    std::vector<uint8_t> piece(size_t(size < kPieceSize ? (size > 0 ? size : 1) : kPieceSize));
    for (int done = 0; done < size;) {
        const int length = size - done < int(piece.size()) ? size - done : int(piece.size());
        std::memcpy(piece.data(), data + done, size_t(length));
        EncipherPiece(piece.data(), length, done, password, flags);
        const int put = Write(piece.data(), length);
        storedSize += put;
        done += length;
        // storedSize already includes the short write, so it tells how much went out before the
        // failure.
        if (put != length)
            return false;
    }
    return !m_WriteFailed;
}

bool TFile::CopyFile(const TFileName& source, const std::string& password, int flags, int& storedSize,
    int* sourceSize)
{
    storedSize = 0;
    if (sourceSize)
        *sourceSize = 0;
    if (!IsValidEntryFlags(flags)) {
        LogError("Invalid container entry flags %d", flags);
        return false;
    }
    if (m_Mode != 2)
        return false;
    TFile input;
    if (!input.OpenRead(source))
        return false;
    int length = input.GetSize();

    // These two forms need the source in memory as a whole; the others are copied piece by piece,
    // so memory use does not grow with the file.
    if (flags & (eEntryCompressed | eEntryPngSizeEnciphered)) {
        TMemoryBuffer buffer;
        if (input.ReadAll(buffer) != length)
            return false;
        if (sourceSize)
            *sourceSize = length;
        // The key is the source's own name, not the password. The flag is then masked out, as this
        // step is done.
        if ((flags & eEntryPngSizeEnciphered) && !XorPngSize(buffer.Data(), buffer.GetLength(), source.GetName()))
            return false;
        return WriteBuffer(buffer, password, flags & ~eEntryPngSizeEnciphered, storedSize);
    }

    std::vector<uint8_t> piece(size_t(length < kPieceSize ? (length > 0 ? length : 1) : kPieceSize));
    int copied = 0;
    for (;;) {
        int got = input.Read(piece.data(), int(piece.size()));
        if (got <= 0)
            break;
        EncipherPiece(piece.data(), got, copied, password, flags);
        int put = Write(piece.data(), got);
        storedSize += put;
        copied += got;
        if (put != got)
            return false;
    }
    if (sourceSize)
        *sourceSize = copied;
    // A source that changed size or failed to read would leave the table wrong.
    return copied == length && !m_WriteFailed;
}

// Copies the stored bytes of the window without deciphering or decompressing them, from its start
// wherever the position was.
bool TFile::ExtractTo(const TFileName& destination)
{
    if (m_Mode != 1 || m_Size < 0 || !Seek(0, 0))
        return false;
    std::string path = destination.GetFullPath();
    // O_NOFOLLOW makes the open fail if the destination is a symbolic link, so the link's target
    // is not overwritten.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    std::vector<uint8_t> piece(size_t(m_Size < kPieceSize ? (m_Size > 0 ? m_Size : 1) : kPieceSize));
    bool ok = true;
    int copied = 0;
    while (ok && copied < m_Size) {
        int got = Read(piece.data(), int(piece.size()));
        // No data before the expected size is reached means a read error or a file that has
        // shrunk, so it counts as failure.
        if (got <= 0)
            ok = false;
        else if (!WriteAllToFd(fd, piece.data(), size_t(got)))
            ok = false;
        copied += got > 0 ? got : 0;
    }
    // Some file systems report a failed write only at close, so its result counts before the
    // partial file is removed.
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(path.c_str());
    return ok;
}
