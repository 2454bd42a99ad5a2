#pragma once
// The fixture project of the XML tests: every value type, owning and referencing
// links, and texts that need escaping.

#include <string>

#include "TestSchema.h"

namespace testschema {

void BuildFixtureProject(TTestProject& project);
// The fixture project as the writer writes it.
std::string WriteProject(TTestProject& project, bool savegame = false);
// Reads a document into the project; false when it cannot be read.
bool ReadProject(TTestProject& project, const std::string& text, bool savegame = false, int* version = nullptr);
std::string ReadTextFile(const std::string& path);
void WriteTextFile(const std::string& path, const std::string& text);
// The golden file of a test, in the test data folder.
std::string GoldenPath(const std::string& name);

} // namespace testschema
