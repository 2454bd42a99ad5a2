// Fuzzes the entry loader: the input describes up to four entries (flags, how the
// data is stored, the declared uncompressed size and the data); they are put into
// a well-formed container enciphered with a password, opened as the main container
// and read back through the manager, so the decode paths get valid and invalid
// streams alike.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzFile.h"
#include "data/ComposedFileManager.h"
#include "platform/Log.h"

namespace {

const char* const kPassword = "FUZZPASS";

struct TReader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    uint32_t Take(int bytes)
    {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = v << 8 | (pos < size ? data[pos++] : 0);
        return v;
    }
};

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(v >> shift));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzFile input;
    TReader in{data, size};
    int count = 1 + int(in.Take(1) % 4);
    std::vector<uint8_t> table = {'H', 'D', 'R'};
    std::vector<uint8_t> payload;
    for (int i = 0; i < count; ++i) {
        uint32_t flags = in.Take(1);
        uint32_t mode = in.Take(1);
        uint32_t length = in.Take(2) % 4096;
        uint32_t declared = in.Take(4);
        TMemoryBuffer entry;
        size_t available = in.pos < size ? size - in.pos : 0;
        if (length > available)
            length = uint32_t(available);
        // Sized exactly: an append would take a 4 MiB growth step for every entry.
        entry.Allocate(int(length));
        if (length > 0)
            std::memcpy(entry.Data(), data + in.pos, length);
        in.pos += length;
        int plainLength = entry.GetLength();
        // Mostly store the data the way the writer would, so inflation gets real streams.
        if ((mode & 1) && (flags & 1))
            entry.Compress();
        if (mode & 2) {
            if (flags & 2)
                entry.Xor(kPassword);
            else if ((flags & 4) && entry.Data())
                XorWithPasswordKey(entry.Data(), size_t(std::min(entry.GetLength(), 300)), kPassword);
        }
        uint32_t uncompressed = (mode & 4) ? declared : uint32_t(plainLength);
        PutU32(table, uint32_t(payload.size()));
        PutU32(table, uint32_t(entry.GetLength()));
        PutU32(table, uncompressed);
        PutU32(table, flags);
        payload.insert(payload.end(), entry.Data(), entry.Data() + entry.GetLength());
    }
    table.insert(table.end(), {'E', 'N', 'D'});
    XorWithPasswordKey(table.data(), table.size(), kPassword);
    std::vector<uint8_t> file = {'Q', 'U', 'L', '3'};
    PutU32(file, uint32_t(count));
    file.insert(file.end(), table.begin(), table.end());
    file.insert(file.end(), payload.begin(), payload.end());

    const std::string& path = input.Fill(file.data(), file.size());
    TComposedFileManager::Reset();
    if (!TComposedFileManager::OpenMainFile(TFileName(path), kPassword))
        return 0;
    for (int i = 0; i < count; ++i) {
        TFileName name(MakeComposedEntryName(TFileName("pictures/door.png"), eComposedMain, -1, i));
        TFile entry;
        if (TComposedFileManager::Open(entry, name)) {
            TMemoryBuffer decoded;
            entry.ReadAllDecoded(decoded);
        }
        TMemoryBuffer stored;
        TComposedFileManager::LoadToMemory(stored, name);
    }
    return 0;
}
