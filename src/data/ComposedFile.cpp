/*
 * Reads and writes container files: an 8-byte prologue in plain form, a table enciphered with the
 * password, then the data of the entries one after another. For reading, Open checks the whole
 * table before it keeps any entry, and the entry methods then open a window of the file at an
 * entry's place. For writing, the order is Create, then AddFile or AddBuffer for each entry, then
 * Write, which copies the data first and fills in the table afterwards. Both directions share the
 * entry list, so an object serves one of them at a time.
 */
#include "data/ComposedFile.h"

#include <climits>
#include <cstring>

#include "data/FileHelpers.h"
#include "platform/Log.h"
#include "platform/RegularFile.h"
#include "platform/StringUtil.h"

namespace {

// Three bytes each.
constexpr int kTableFrame = 6; // "HDR" and "END"
// Four 32-bit big-endian numbers: offset, stored size, uncompressed size and flags.
constexpr int kRecordSize = 16;
constexpr int kPrologueSize = 8; // magic and entry count

void LogInvalidHeader(const std::string& path, const std::string& reason)
{
    LogError("Failed to initialize the composed file '%s'. Invalid header.", path.c_str());
    LogError("Composed file '%s': %s", path.c_str(), reason.c_str());
}

} // namespace

bool TComposedFile::Open(const TFileName& path, const std::string& password, int number)
{
    m_Path = path;
    // The number extends the given extension: "qs" with 7 opens "qs007". A negative number leaves
    // the path as it is.
    if (number >= 0)
        m_Path.SetExt(m_Path.GetExt() + Format("%03d", number));
    m_Password = password;
    m_Number = number;
    return ReadHeader();
}

void TComposedFile::Close()
{
    m_Entries.clear();
    m_Path.Clear();
    m_Password.clear();
    m_Number = -1;
}

bool TComposedFile::ReadHeader()
{
    // Emptied before the first check, so after a failed read the container has no entries instead
    // of those of an earlier file.
    m_Entries.clear();
    std::string path = m_Path.GetFullPath();
    TFile file;
    const bool whole = file.OpenRead(m_Path);
    // A file too large to be read whole is still looked at: that it is no container at
    // all is then the likelier reason, and the better one to give.
    if (!whole && !(file.IsTooLarge() && file.OpenWindow(m_Path, "", 0, kPrologueSize))) {
        LogError("Failed to initialize the composed file '%s'. %s", path.c_str(),
            OpenFailureSentence(file.GetOpenFailure()).c_str());
        return false;
    }
    // Entries are opened by the name found, so a case-insensitive match is made once.
    m_Path = file.GetPath();
    uint8_t prologue[kPrologueSize];
    const int got = file.Read(prologue, kPrologueSize);
    if (got != kPrologueSize || std::memcmp(prologue, kMagic, 4) != 0) {
        std::string reason;
        // The magic is compared only once four bytes were read, because the rest of the prologue
        // array is not set on a short read.
        if (got < 4)
            reason = Format("It has no container header: it holds only %d bytes.", got < 0 ? 0 : got);
        else if (std::memcmp(prologue, kMagic, 4) != 0)
            reason = "It has no container header: it does not start with QUL3.";
        else
            reason = Format("Its container header ends after %d bytes.", got);
        LogError("The file %s is not a composed file. %s", path.c_str(), reason.c_str());
        return false;
    }
    // The file starts like a container, so its size is now the true reason to refuse it.
    if (!whole) {
        LogError("Failed to initialize the composed file '%s'. It is 2 GiB or larger.", path.c_str());
        return false;
    }
    uint32_t count = ReadU32BE(prologue + 4);
    // The table size below is computed in int and relies on this bound.
    if (count > uint32_t(kMaxEntries)) {
        LogError("Failed to initialize the composed file '%s'.", path.c_str());
        LogError("Composed file '%s': %u entries declared, at most %d allowed", path.c_str(), count, kMaxEntries);
        return false;
    }
    // The table must be in the file before anything is sized by the count.
    int64_t fileSize = file.GetSize();
    // Two entries make a table of 2 * 16 + 6 = 38 bytes, so the data starts at byte 46.
    int tableSize = int(count) * kRecordSize + kTableFrame;
    int64_t dataStart = kPrologueSize + int64_t(tableSize);
    if (dataStart > fileSize) {
        LogInvalidHeader(path, Format("the table of %u entries is cut short", count));
        return false;
    }
    TMemoryBuffer table;
    if (file.ReadAll(table, tableSize) != tableSize) {
        LogInvalidHeader(path, "the table could not be read");
        return false;
    }
    // The same Xor enciphers the table in Write. It covers the two markers as well, so a wrong
    // password shows as markers that do not match.
    table.Xor(m_Password);
    const uint8_t* t = table.Data();
    if (std::memcmp(t, "HDR", 3) != 0 || std::memcmp(t + 3 + count * kRecordSize, "END", 3) != 0) {
        LogInvalidHeader(path, "the table does not decipher to HDR ... END");
        return false;
    }

    // Collected in a local list and handed over after the last check: a damaged entry halfway
    // through must not leave a half-filled container.
    std::vector<TComposedEntry> entries;
    entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* record = t + 3 + i * kRecordSize;
        uint32_t offset = ReadU32BE(record);
        uint32_t stored = ReadU32BE(record + 4);
        uint32_t uncompressed = ReadU32BE(record + 8);
        uint32_t flags = ReadU32BE(record + 12);
        // The entry keeps these numbers as int, so larger ones must be refused before the casts
        // below.
        if (offset > uint32_t(INT_MAX) || stored > uint32_t(INT_MAX) || uncompressed > uint32_t(INT_MAX)) {
            LogInvalidHeader(path, Format("entry %u has a size or offset of 2 GiB or more", i));
            return false;
        }
        // The sum is made in 64 bits, as dataStart is, so large values cannot wrap to a small one.
        // It also bounds the absolute offset stored below by the file's size, which is under 2 GiB
        // here.
        if (dataStart + offset + stored > fileSize) {
            LogInvalidHeader(path, Format("entry %u (offset %u, %u bytes) lies past the end of the file", i, offset, stored));
            return false;
        }
        // Only the combinations the writer makes: anything else is a damaged table.
        if (flags > uint32_t(INT_MAX) || !IsValidEntryFlags(int(flags))) {
            LogInvalidHeader(path, Format("entry %u has the flags %u", i, flags));
            return false;
        }
        bool compressed = (flags & eEntryCompressed) != 0;
        // Refuses a claimed size out of proportion to the stored bytes before a reader reserves
        // memory for it. The extra 1024 bytes leave room for tiny entries, where the ratio alone
        // would be too strict.
        if (int64_t(uncompressed) > int64_t(stored) * kMaxCompressionRatio + 1024
            || (compressed && uncompressed > uint32_t(TMemoryBuffer::kMaxUncompressedSize))) {
            LogInvalidHeader(path, Format("entry %u claims %u bytes from %u stored", i, uncompressed, stored));
            return false;
        }
        TComposedEntry entry;
        // The table counts offsets from the first data byte; in memory they count from the start
        // of the file, as OpenWindow needs them.
        entry.offset = int(dataStart + offset);
        entry.storedSize = int(stored);
        entry.uncompressedSize = int(uncompressed);
        entry.flags = int(flags);
        entries.push_back(entry);
    }
    m_Entries = std::move(entries);
    LogInfo("The composed file '%s' contains %d files.", path.c_str(), GetEntryCount());
    return true;
}

const TComposedEntry* TComposedFile::GetEntry(int index) const
{
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    // Points into the entry list, so it holds only until the list is changed by an add, Create,
    // Close or another Open.
    return &m_Entries[size_t(index)];
}

const TComposedEntry* TComposedFile::OpenWindow(TFile& file, int index) const
{
    const TComposedEntry* entry = GetEntry(index);
    // Relies on offsets as ReadHeader sets them. WriteEntries leaves offsets that count from the
    // first data byte, so a container just written must be opened again before its entries are
    // read.
    if (!entry || !file.OpenWindow(m_Path, m_Password, entry->offset, entry->storedSize))
        return nullptr;
    return entry;
}

bool TComposedFile::OpenEntry(TFile& file, const TFileName& virtualName, int index) const
{
    // Checked ahead of the log line, so that a bad index does not announce a load.
    if (!GetEntry(index))
        return false;
    LogInfo("Loading file '%s' from composed file '%s'.", virtualName.GetFullPath().c_str(),
        m_Path.GetFullPath().c_str());
    const TComposedEntry* entry = OpenWindow(file, index);
    if (!entry)
        return false;
    // The window covers just the stored bytes. The flags and the uncompressed size tell the file
    // how to deliver them, and the virtual name replaces the container's own.
    file.SetFlags(entry->flags);
    file.SetUncompressedSize(entry->uncompressedSize);
    file.SetFileName(virtualName);
    return true;
}

bool TComposedFile::LoadEntry(TMemoryBuffer& buffer, const TFileName& virtualName, int index) const
{
    TFile file;
    const TComposedEntry* entry = OpenWindow(file, index);
    if (!entry)
        return false;
    // Sized for the stored bytes. Unlike OpenEntry, this hands on neither flags nor uncompressed
    // size, so a compressed entry arrives still compressed.
    if (!buffer.Allocate(entry->storedSize)) {
        LogError("Memory for memory file %s with length %d could not be reserved",
            virtualName.GetFullPath().c_str(), entry->storedSize);
        return false;
    }
    if (!file.ReadFully(buffer.Data(), entry->storedSize)) {
        // A failed read must not leave a partly filled buffer with the caller.
        buffer.FreeData();
        return false;
    }
    return true;
}

bool TComposedFile::ExtractEntry(int index, TFileName& out, const std::string& name, const std::string& extension) const
{
    TFile file;
    if (!OpenWindow(file, index))
        return false;
    // The name is made only once the entry could be opened. It stays in out when the extraction
    // fails, so the return value decides whether the file can be used.
    out = CreateTemporaryFileName(name, extension);
    return out.IsOk() && file.ExtractTo(out);
}

int TComposedFile::FindEntryByName(const std::string& name) const
{
    // Only added entries carry a name; ReadHeader sets none, as the table holds no names.
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (m_Entries[i].name == name)
            return int(i);
    return -1;
}

void TComposedFile::Create(int number, int kind, bool headerFlag)
{
    m_Entries.clear();
    // Number and kind must be set before entries are added, since AddFile and AddBuffer build the
    // virtual names from them.
    m_Number = number;
    m_Kind = kind;
    m_HeaderFlag = headerFlag;
}

bool TComposedFile::CheckNewEntry(const std::string& name, int flags) const
{
    if (!IsValidEntryFlags(flags)) {
        LogWarning("Failed to load file '%s'. File was not added. Invalid flags %d.", name.c_str(), flags);
        return false;
    }
    if (GetEntryCount() >= kMaxEntries) {
        LogWarning("Failed to load file '%s'. File was not added. The container is full.", name.c_str());
        return false;
    }
    return true;
}

bool TComposedFile::AddFile(const TFileName& source, TFileName* virtualName, int flags, bool reuse)
{
    std::string name = source.GetFullPath();
    // With reuse, a path that was added before gives the name of its existing entry; the flags
    // passed now are then ignored.
    int index = reuse ? FindEntryByName(name) : -1;
    if (index < 0) {
        // Opened only to see that it can be read and how long it is. WriteEntries copies the data
        // later, so the source must still be there when Write runs.
        TFile file;
        if (!source.HasName() || !file.OpenRead(source)) {
            if (!name.empty())
                LogWarning("Failed to load file '%s'. File was not added.", name.c_str());
            return false;
        }
        if (!CheckNewEntry(name, flags))
            return false;
        // A PNG's width and height end at byte 24: 8 bytes of signature, 8 of chunk length and
        // type, then 4 for each. A shorter file has no size to encipher.
        if ((flags & eEntryPngSizeEnciphered) && file.GetSize() < 24) {
            LogWarning("Failed to load file '%s'. File was not added. Too short for a PNG header.", name.c_str());
            return false;
        }
        TComposedEntry entry;
        entry.source = source;
        entry.name = name;
        entry.storedSize = file.GetSize();
        // Both sizes are provisional; WriteEntries replaces them with what was really written.
        entry.uncompressedSize = entry.storedSize;
        entry.flags = flags;
        index = GetEntryCount();
        m_Entries.push_back(entry);
    }
    // The index is the entry's position in the list, and the table is written in that order.
    // Entries must not be moved or removed once a name was given out.
    if (virtualName)
        *virtualName = MakeComposedEntryName(source, m_Kind, m_Number, index);
    return true;
}

bool TComposedFile::AddBuffer(TMemoryBuffer* buffer, const TFileName& name, TFileName* virtualName, int flags)
{
    std::string fullName = name.GetFullPath();
    if (!buffer) {
        LogWarning("Failed to load file '%s'. File was not added. No data.", fullName.c_str());
        return false;
    }
    if (!CheckNewEntry(fullName, flags))
        return false;
    if ((flags & eEntryPngSizeEnciphered) && buffer->GetLength() < 24) {
        LogWarning("Failed to load file '%s'. File was not added. Too short for a PNG header.", fullName.c_str());
        return false;
    }
    TComposedEntry entry;
    entry.source = name;
    entry.name = fullName;
    // Only the pointer is kept, so the caller's buffer must live, with its final content, until
    // Write has returned.
    entry.buffer = buffer;
    entry.storedSize = buffer->GetLength();
    entry.uncompressedSize = entry.storedSize;
    entry.flags = flags;
    int index = GetEntryCount();
    m_Entries.push_back(entry);
    if (virtualName)
        *virtualName = MakeComposedEntryName(name, m_Kind, m_Number, index);
    return true;
}

namespace {

// The system's reason of a failed write, to follow a message; empty when none failed.
std::string Reason(const TFile& out)
{
    const std::string failure = out.GetWriteFailure();
    // Brings its own leading space and full stop, so the messages read well with or without a
    // reason.
    return failure.empty() ? failure : " " + failure + ".";
}

} // namespace

bool TComposedFile::WriteEntries(TFile& out, const std::string& outputName, const std::string& password)
{
    // The place where the data starts: behind the prologue and the placeholder table, or 0 without
    // a header. It stays fixed while dataSize grows.
    int64_t total = out.Tell();
    int64_t dataSize = 0;
    for (TComposedEntry& entry : m_Entries) {
        int stored = 0;
        int uncompressed = 0;
        bool ok;
        if (entry.buffer) {
            // The caller's buffer stays as it was: a failed save can be tried again. Without
            // compression it is enciphered piece by piece, with no copy of the whole.
            if (!(entry.flags & (eEntryCompressed | eEntryPngSizeEnciphered))) {
                uncompressed = entry.buffer->GetLength();
                ok = out.WritePieces(uncompressed > 0 ? entry.buffer->GetData() : nullptr, uncompressed, password,
                    entry.flags, stored);
            } else {
                // Enciphering the PNG size changes bytes in place, so it works on a copy.
                TMemoryBuffer copy;
                ok = copy.Assign(*entry.buffer);
                uncompressed = copy.GetLength();
                if (ok && (entry.flags & eEntryPngSizeEnciphered))
                    ok = XorPngSize(copy.Data(), copy.GetLength(), entry.source.GetName());
                // The size bytes were enciphered above, before any compression, so their flag is
                // taken out to keep the step from being asked for twice.
                ok = ok && out.WriteBuffer(copy, password, entry.flags & ~eEntryPngSizeEnciphered, stored);
            }
            if (!ok)
                LogError("Failed to paste data for '%s' into composed file '%s'.%s", entry.name.c_str(),
                    outputName.c_str(), Reason(out).c_str());
        } else {
            // A file entry passes its flags on whole, the PNG one included, so CopyFile has to do
            // that step itself.
            ok = out.CopyFile(entry.source, password, entry.flags, stored, &uncompressed);
            if (!ok && (entry.flags & eEntryPngSizeEnciphered))
                LogError("Failed to read png file '%s'. Cannot encrypt header of png file in container.",
                    entry.source.GetFullPath().c_str());
            if (!ok)
                LogError("Failed to paste file '%s' into composed file '%s'.%s", entry.name.c_str(), outputName.c_str(),
                    Reason(out).c_str());
        }
        if (!ok)
            return false;
        // Taken before the size is added: entries that store 100 and 40 bytes get the offsets 0
        // and 100.
        entry.offset = int(dataSize);
        entry.storedSize = stored;
        entry.uncompressedSize = uncompressed;
        dataSize += stored;
        // Readers keep positions as int and refuse files of 2 GiB or more. The failure makes Write
        // return before Commit.
        if (total + dataSize > INT_MAX) {
            LogError("Composed file '%s' would reach 2 GiB; it is not written.", outputName.c_str());
            return false;
        }
    }
    return true;
}

bool TComposedFile::Write(const TFileName& path, const std::string& password)
{
    TFileName output(path);
    // Any extension in the given path is replaced by the one of kind and number; a savegame keeps
    // the caller's.
    if (m_Kind != eComposedSavegame)
        output.SetExt(ComposedFileExtension(m_Kind, m_Number));
    std::string outputName = output.GetFullPath();
    if (GetEntryCount() > kMaxEntries) {
        LogError("Composed file '%s' would hold %d entries, at most %d allowed.", outputName.c_str(), GetEntryCount(),
            kMaxEntries);
        return false;
    }
    TFile out;
    // Each failure from here on returns without reaching Commit, the last step of a complete
    // write.
    if (!out.OpenWriteBeside(output)) {
        LogError("Could not create the composed file '%s'.", outputName.c_str());
        return false;
    }
    uint32_t count = uint32_t(GetEntryCount());
    int tableSize = int(count) * kRecordSize + kTableFrame;
    // Without the header flag the output is the bare data of the entries, with neither magic nor
    // table, and Open cannot read it.
    if (m_HeaderFlag) {
        TMemoryBuffer prologue;
        prologue.Clear(kPrologueSize);
        prologue.Append(kMagic, 4);
        prologue << count;
        // Placeholder for the table, which needs the stored sizes.
        TMemoryBuffer placeholder;
        placeholder.Allocate(tableSize);
        std::memset(placeholder.Data(), 0, size_t(tableSize));
        if (out.Write(prologue) != kPrologueSize || out.Write(placeholder) != tableSize) {
            LogError("Could not write the composed file '%s'.", outputName.c_str());
            return false;
        }
    }
    if (!WriteEntries(out, outputName, password))
        return false;
    // The stored sizes and offsets are known only now. The table has exactly the size of its
    // placeholder, so writing it at byte 8 leaves the data behind it untouched.
    if (m_HeaderFlag) {
        TMemoryBuffer table;
        table.Clear(tableSize);
        table << "HDR";
        for (const TComposedEntry& entry : m_Entries)
            table << uint32_t(entry.offset) << uint32_t(entry.storedSize) << uint32_t(entry.uncompressedSize)
                  << uint32_t(entry.flags);
        table << "END";
        // Covers the table only. The magic and the count stay plain, so ReadHeader can recognise a
        // container and size its table before it uses the password.
        table.Xor(password);
        if (!out.Seek(kPrologueSize) || out.Write(table) != tableSize) {
            LogError("Could not write the composed file '%s'.", outputName.c_str());
            return false;
        }
    }
    return out.Commit();
}
