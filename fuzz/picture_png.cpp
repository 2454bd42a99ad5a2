// Fuzzes the PNG decoder with whole files.
#include "PictureFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return FuzzPicture(data, size, "png");
}
