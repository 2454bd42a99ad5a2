// Fuzzes the container table reader with whole container files, then opens and
// decodes the first entries of any table it accepts. The password is empty, so the
// fuzzer sees the table as it is checked.

#include <cstddef>
#include <cstdint>

#include "FuzzFile.h"
#include "data/ComposedFile.h"
#include "platform/Log.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogToStderr(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzFile input;
    const std::string& path = input.Fill(data, size);
    TComposedFile container;
    if (!container.Open(TFileName(path), "", -1))
        return 0;
    int count = container.GetEntryCount();
    for (int i = 0; i < count && i < 8; ++i) {
        TFile file;
        TFileName name("entry.png#v#-01#00000#");
        if (container.OpenEntry(file, name, i)) {
            TMemoryBuffer decoded;
            file.ReadAllDecoded(decoded);
        }
        TMemoryBuffer stored;
        container.LoadEntry(stored, name, i);
    }
    return 0;
}
