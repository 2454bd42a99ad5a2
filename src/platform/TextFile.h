#pragma once
// Reading the user-editable text files (settings): whole files in, UTF-8 lines out.

#include <string>
#include <string_view>
#include <vector>

// Turns the bytes of a text file into UTF-8: a byte-order mark selects UTF-8, UTF-16 or
// UTF-32; without one, valid UTF-8 is kept and anything else is read as Windows-1252,
// the encoding of Windows editors.
std::string DecodeText(std::string_view bytes);

// Splits text into lines; "\n", "\r\n" and a lone "\r" each end a line. A final line
// end adds no empty line.
std::vector<std::string> SplitLines(std::string_view text);

// Reads a whole file. False when it does not exist or cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes);
