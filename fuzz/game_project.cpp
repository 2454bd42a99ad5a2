// Reads arbitrary bytes the way the player loads a game, through the game's own
// schema: the start-up part, then the whole project with its upgrade and fix-ups. What
// is not a project is read as a savegame over a new game. What was read is written
// again. Nothing may crash, hang or leak. A project read through pugixml's tree must
// come out the same.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FuzzFile.h"
#include "data/QuistralenGame.h"
#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"

namespace {

// The project as read and written again, or empty when it is not one.
std::string ReadProject(const TFileName& path, bool treeOnly, bool unresolved)
{
    TQuistralenGame game;
    TXMLFileReader reader;
    reader.SetTreeOnly(treeOnly);
    if (!game.ReadVersion(path, reader) || !game.LoadProject(reader, unresolved))
        return std::string();
    TXMLWriter writer;
    game.Save(false, writer);
    return writer.GetText();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogToStderr(false);
    TQuistralenGame::InitXMLNames();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TFuzzFile input;
    TFileName path(input.Fill(data, size));
    TQuistralen::SetLoadSaveSwitch((size & 2) != 0);
    TQuistralenGame game;
    TXMLFileReader reader;
    bool project = game.ReadVersion(path, reader) && game.LoadProject(reader, (size & 1) != 0);
    if (project && ReadProject(path, false, (size & 1) != 0) != ReadProject(path, true, (size & 1) != 0)) {
        std::fprintf(stderr, "the two readers read the project differently\n");
        std::abort();
    }
    if (!project) {
        game.ResetToNewGame();
        if (!game.LoadSavegame(path, TFileName(path.GetPath())))
            return 0;
    }
    TXMLWriter writer;
    game.Save((size & 4) != 0, writer);
    return 0;
}
