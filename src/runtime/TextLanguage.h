#pragma once
// The language texts are shown in: one for the whole program, a Languages object of the
// running game (empty before a game is built).

#include "data/QuistralenObject.h"

void SetCurrentTextLanguage(const TQuistralenObject& language);
const TQuistralenObject& GetCurrentTextLanguage();
