#pragma once
// The text a video subtitle shows, from the event lines of an ASS subtitle.

#include <string>
#include <string_view>

// Each event line gives its text field: after the ninth comma of a "Dialogue:" line,
// after the eighth of a decoder's event line (which has no prefix). Override blocks
// in braces go, \N and \n become line breaks, \h a space, other escapes are dropped,
// trailing line breaks are removed; several events are joined by line breaks.
std::string ConvertAssSubtitle(std::string_view ass);
