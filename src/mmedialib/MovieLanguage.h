#pragma once
// Language codes of video streams as the game names them: two-letter codes and both
// three-letter forms (bibliographic "fre", terminological "fra") name one language.

#include <string>
#include <string_view>

// The bibliographic three-letter code of a known language, in lower case; any other
// code in lower case as given (so "und" still matches "und"); empty for empty.
std::string NormaliseLanguageCode(std::string_view code);

// Both name the same language; an empty code names none.
bool IsSameLanguage(std::string_view a, std::string_view b);
