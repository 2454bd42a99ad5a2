#pragma once
// Helpers of the game schema's tests: a game project written to text and read back.

#include <string>

#include "data/QuistralenGame.h"
#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"

inline std::string WriteGame(TQuistralenGame& game, bool savegame = false)
{
    TXMLWriter writer;
    game.Save(savegame, writer);
    return writer.GetText();
}

// The whole project as a game load reads it: the version upgrade and fix-ups included.
inline bool ReadGame(TQuistralenGame& game, const std::string& text, bool unresolved = false)
{
    TXMLFileReader reader;
    return reader.OpenFromString(text) && game.LoadProject(reader, unresolved);
}

// A savegame read over the loaded project, then migrated from its version.
inline bool ReadGameSavegame(TQuistralenGame& game, const std::string& text)
{
    TXMLFileReader reader;
    int version = -1;
    return reader.OpenFromString(text) && game.LoadFromReader(reader, &version, true) &&
        game.MigrateSavegame(version);
}

// A project text with its data version attribute replaced.
inline std::string WithVersion(std::string text, int version)
{
    size_t at = text.find(" T17=\"151\"");
    if (at != std::string::npos)
        text.replace(at, 10, " T17=\"" + std::to_string(version) + "\"");
    return text;
}
