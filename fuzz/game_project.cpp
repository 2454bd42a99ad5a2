// Reads arbitrary bytes the way the player loads a game, through the game's own
// schema: the start-up part, then the whole project with its upgrade and fix-ups. What
// is not a project is read as a savegame over a new game. What was read is written
// again. Nothing may crash, hang or leak.

#include <cstddef>
#include <cstdint>

#include "FuzzFile.h"
#include "data/QuistralenGame.h"
#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"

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
    if (!project) {
        game.ResetToNewGame();
        if (!game.LoadSavegame(path, TFileName(path.GetPath())))
            return 0;
    }
    TXMLWriter writer;
    game.Save((size & 4) != 0, writer);
    return 0;
}
