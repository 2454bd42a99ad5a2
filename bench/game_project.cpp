// A large game project (more than 50 MB of project XML, hundreds of thousands of data
// objects) loaded and written as the player does it. BM_ParseOnly is pugixml alone on
// the same bytes; BM_LoadProject reports its time as a ratio to that (ratio_to_parse),
// BM_WriteProject the time to write the project back as XML.

#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <string>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"
#include "platform/Stopwatch.h"

namespace {

constexpr int kScenes = 300;
constexpr int kObjectsPerScene = 80;

TQuistralenObject Make(TQuistralenGame& game, int table, const TQuistralenObject& parent, int fieldId,
    const std::string& name)
{
    TQuistralenObject object = game.CreateObject(table, parent, fieldId);
    object.SetName(name);
    return object;
}

void SetTexts(const TQuistralenObject& text, const std::string& value)
{
    TQuistralenObjectList versions;
    text.GetLinks(kFieldTextLanguages, 0, versions);
    for (TQuistralenObject& version : versions)
        version.SetString(kFieldTextLanguageText, value + " (" + std::to_string(version.GetKey().objectId) + ")",
            eChangeQuietlyIfDifferent);
}

TSprite Picture(const std::string& path, int x, int y)
{
    TSprite sprite;
    sprite.SetPath(TFileName(path));
    sprite.SetPosition(TPoint(x, y));
    sprite.SetTransparency(eTransparencyAlpha);
    return sprite;
}

void FillGame(TQuistralenGame& game)
{
    TQuistralenObject root = game.GetGameObject();
    Make(game, eTableLanguages, root, kFieldGameLanguages, "Deutsch");
    TQuistralenObject hero = Make(game, eTableCharacters, root, kFieldGameCharacters, "Hero");
    root.SetLink(kFieldGameStartCharacter, hero, false);
    for (int s = 0; s < kScenes; ++s) {
        std::string sceneName = "Scene " + std::to_string(s);
        TQuistralenObject scene = Make(game, eTableScenes, root, kFieldGameScenes, sceneName);
        SetTexts(scene.GetLink(kFieldSceneNameText), sceneName);
        scene.SetSprite(kFieldSceneBackground, Picture("pics/scene" + std::to_string(s) + ".png", 0, 0),
            eChangeQuietlyIfDifferent);
        TQuistralenObject condition = Make(game, eTableConditions, scene, kFieldSceneConditions, "Seen");
        TQuistralenObject value = Make(game, eTableValues, scene, kFieldSceneValues, "Visits");
        for (int o = 0; o < kObjectsPerScene; ++o) {
            std::string name = sceneName + " object " + std::to_string(o);
            TQuistralenObject object = Make(game, eTableObjects, scene, kFieldSceneObjects, name);
            SetTexts(object.GetLink(kFieldObjectNameText), "A thing called " + name);
            object.GetLink(kFieldObjectPicture)
                .SetSprite(kFieldSpritePicture, Picture("pics/objects/" + name + ".png", o * 7, o * 3),
                    eChangeQuietlyIfDifferent);
            object.SetPointList(kFieldObjectPolygon, {TPoint(o, 0), TPoint(o + 40, 0), TPoint(o + 40, 60), TPoint(o, 60)},
                eChangeQuietlyIfDifferent);
            object.SetPoint(kFieldObjectWalkTo, TPoint(o * 5, 400), eChangeQuietlyIfDifferent);
            object.SetLink(kFieldObjectCondition, condition, false);
            for (int a = 0; a < 2; ++a) {
                TQuistralenObject action = Make(game, eTableActions, object, kFieldObjectActions, "Use");
                for (int p = 0; p < 3; ++p) {
                    TQuistralenObject part = Make(game, eTableActionParts, action, kFieldActionParts, "Part");
                    part.SetInt(kFieldActionPartCode, 10 + p, eChangeQuietlyIfDifferent);
                    part.SetLink(kFieldActionPartTarget, p == 0 ? object : value, false);
                    part.SetInt(kFieldActionPartValue1, o * p, eChangeQuietlyIfDifferent);
                }
            }
        }
    }
}

const std::string& ProjectText()
{
    static const std::string text = [] {
        SetLogToStderr(false);
        TQuistralenGame game;
        FillGame(game);
        TXMLWriter writer;
        game.Save(false, writer);
        SetLogToStderr(true);
        return writer.GetText();
    }();
    return text;
}

double gParseMilliseconds = 0.0;

void BM_ParseOnly(benchmark::State& state)
{
    const std::string& text = ProjectText();
    int64_t total = 0;
    for (auto _ : state) {
        TStopwatch stopwatch;
        pugi::xml_document document;
        benchmark::DoNotOptimize(document.load_buffer(text.data(), text.size(), pugi::parse_default,
            pugi::encoding_auto));
        total += stopwatch.GetElapsed();
    }
    gParseMilliseconds = double(total) / double(state.iterations());
    state.counters["megabytes"] = double(text.size()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_ParseOnly)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LoadProject(benchmark::State& state)
{
    const std::string& text = ProjectText();
    SetLogToStderr(false);
    int64_t total = 0;
    int objects = 0;
    for (auto _ : state) {
        TQuistralenGame game;
        TStopwatch stopwatch;
        TXMLFileReader reader;
        bool ok = reader.OpenFromString(text) && game.LoadProject(reader, false);
        total += stopwatch.GetElapsed();
        if (!ok)
            state.SkipWithError("the project did not load");
        objects = 0;
        for (int table = 0; table < kSchemaTableCount; ++table)
            objects += game.GetTableSize(table);
        state.PauseTiming(); // the project is destroyed outside the measured time
        game.ResetToNewGame();
        state.ResumeTiming();
    }
    SetLogToStderr(true);
    double milliseconds = double(total) / double(state.iterations());
    state.counters["objects"] = objects;
    if (gParseMilliseconds > 0)
        state.counters["ratio_to_parse"] = milliseconds / gParseMilliseconds;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WriteProject(benchmark::State& state)
{
    const std::string& text = ProjectText();
    SetLogToStderr(false);
    TQuistralenGame game;
    TXMLFileReader reader;
    if (!reader.OpenFromString(text) || !game.LoadProject(reader, false))
        state.SkipWithError("the project did not load");
    reader.Close();
    for (auto _ : state) {
        TXMLWriter writer;
        benchmark::DoNotOptimize(game.Save(false, writer));
        if (writer.GetText().size() != text.size())
            state.SkipWithError("the project was not written back as read");
    }
    SetLogToStderr(true);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_WriteProject)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
