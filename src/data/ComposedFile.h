#pragma once
// Composed files: the "QUL3" containers a game ships in. Each holds many files
// behind an enciphered table; every entry is known to the rest of the player by a
// virtual entry name (see ComposedEntryName.h).

#include <string>
#include <vector>

#include "data/ComposedEntryName.h"
#include "data/File.h"
#include "data/MemoryBuffer.h"
#include "platform/FileName.h"

struct TComposedEntry {
    // The file the entry was added from; empty for entries read from a container.
    TFileName source;
    // The source's full path, to find an entry again and for messages.
    std::string name;
    // For entries added from memory: the caller's data, kept until Write.
    TMemoryBuffer* buffer = nullptr;
    // After reading: the absolute offset of the stored data in the container file.
    int offset = 0;
    int storedSize = 0;
    int uncompressedSize = 0;
    int flags = 0;
};

class TComposedFile {
public:
    static constexpr char kMagic[4] = {'Q', 'U', 'L', '3'};
    // The largest entry count a container may declare.
    static constexpr int kMaxEntries = 99999;
    // zlib never packs more than about 1032:1; a stored entry claiming more is bad.
    static constexpr int kMaxCompressionRatio = 1032;

    TComposedFile() = default;
    TComposedFile(const TComposedFile&) = delete;
    TComposedFile& operator=(const TComposedFile&) = delete;

    // Reads the table of `path`, whose extension gets the number as three digits
    // when number >= 0.
    bool Open(const TFileName& path, const std::string& password, int number);
    // Reads and checks the table; every entry must lie inside the file.
    bool ReadHeader();
    // Forgets the container (no entries, no path).
    void Close();

    int GetEntryCount() const { return int(m_Entries.size()); }
    const TComposedEntry* GetEntry(int index) const;
    const TFileName& GetPath() const { return m_Path; }
    int GetNumber() const { return m_Number; }
    int GetKind() const { return m_Kind; }

    // Opens `file` as a window on the entry's stored data, with its flags, sizes,
    // the container password and the virtual name as file name.
    bool OpenEntry(TFile& file, const TFileName& virtualName, int index) const;
    // Reads the entry's stored data, as stored, into the buffer (at most
    // TMemoryBuffer::kMaxMemoryFileSize bytes).
    bool LoadEntry(TMemoryBuffer& buffer, const TFileName& virtualName, int index) const;
    // Copies the entry's stored data into a private temporary file of that name.
    bool ExtractEntry(int index, TFileName& out, const std::string& name, const std::string& extension) const;
    int FindEntryByName(const std::string& name) const;

    // Starts a new container to be written.
    void Create(int number, int kind, bool headerFlag);
    // Adds the file; `virtualName` (when given) receives its virtual entry name.
    // With reuse, a file added before keeps its entry.
    bool AddFile(const TFileName& source, TFileName* virtualName, int flags, bool reuse);
    // Adds an entry whose data is the caller's buffer, which must live until Write.
    bool AddBuffer(TMemoryBuffer* buffer, const TFileName& name, TFileName* virtualName, int flags);
    // Writes the container beside the target and renames it over the target once
    // every entry is written; the target is untouched on any failure.
    bool Write(const TFileName& path, const std::string& password);

private:
    // Opens `file` on the entry's stored data; the entry, or null.
    const TComposedEntry* OpenWindow(TFile& file, int index) const;
    bool CheckNewEntry(const std::string& name, int flags) const;
    bool WriteEntries(TFile& out, const std::string& outputName, const std::string& password);

    std::vector<TComposedEntry> m_Entries;
    TFileName m_Path;
    int m_Number = -1;
    int m_Kind = eComposedMain;
    bool m_HeaderFlag = true;
    std::string m_Password;
};
