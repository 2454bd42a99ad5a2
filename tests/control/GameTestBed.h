#pragma once
// What the game control's tests share: the test game written to a temporary folder,
// the fake parts with their log, a recording script side and drawing object.

#include <memory>

#include "GameFakes.h"
#include "TestGame.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "graphics/GraphicsInterface.h"
#include "graphics/RecordingGraphics.h"
#include "support/TempFolder.h"

struct TGameTestBed {
    TGameTestBed() { SetGraphicsInterface(&graphics); }
    ~TGameTestBed()
    {
        SetGraphicsInterface(nullptr);
        TComposedFileManager::Reset();
    }
    // Deletes the control, then its game data, as shutdown does.
    template <typename TControl>
    static void DeleteControl(std::unique_ptr<TControl>& control)
    {
        std::unique_ptr<TQuistralenGame> game(control ? control->GetGame() : nullptr);
        control.reset();
    }

    // Loads a game file into a new control and watches its game object; the log
    // starts empty after it.
    template <typename TControl>
    void LoadGame(TControl& control, const std::string& file)
    {
        TXMLFileReader reader;
        ASSERT_TRUE(control.PreLoad(file, reader, true)) << file;
        ASSERT_TRUE(control.InitGame(reader, "")) << file;
        control.WatchGameObject();
        log.clear();
    }
    static TQuistralenObject FindObject(const TQuistralenGame& game, int table, const std::string& name)
    {
        TQuistralenObject object;
        game.GetObjectByName(name, table, object);
        return object;
    }
    // A new text of the game saying `words` in every language.
    static TQuistralenObject MakeText(TQuistralenGame& game, const std::string& words)
    {
        TQuistralenObject text = game.CreateObject(eTableTexts, TQuistralenObject(), -1);
        text.SetName(words);
        TQuistralenObjectList versions;
        text.GetLinks(kFieldTextLanguages, 0, versions);
        for (size_t i = 0; i < versions.size(); ++i)
            versions[i].SetString(kFieldTextLanguageText, words, eChangeAndNotify);
        return text;
    }

    TTempFolder folder;
    TTestGameFiles files = WriteTestGame(folder.Path());
    TLog log;
    TFakeParts parts {log};
    TFakeScriptHost scripts {log};
    TScopedScriptHost scriptScope {scripts};
    RecordingGraphics graphics {640, 480};
};
