#pragma once
// Path values are compared as the file they name: normalised, made absolute and with
// letter case folded, since games are authored on case-insensitive file systems.

#include "platform/FileName.h"

inline bool SamePathValue(const TFileName& a, const TFileName& b)
{
    if (a == b)
        return true;
    if (a.IsOk() != b.IsOk())
        return false;
    return a.SameAs(b);
}
