/*
 * One language object serves all callers: the setter overwrites it, the getter hands out a
 * reference to it.
 */
#include "runtime/TextLanguage.h"

namespace {

TQuistralenObject& CurrentLanguage()
{
    static TQuistralenObject language;
    return language;
}

} // namespace

void SetCurrentTextLanguage(const TQuistralenObject& language) { CurrentLanguage() = language; }

const TQuistralenObject& GetCurrentTextLanguage() { return CurrentLanguage(); }
