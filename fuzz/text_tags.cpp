// Expands value tags and cuts arbitrary bytes at pause tags, walking every segment to
// the end: nothing may crash or hang, whatever the values hold.

#include <cstddef>
#include <cstdint>
#include <string>

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SText.h"
#include "data/SchemaTables.h"
#include "data/TextViews.h"
#include "platform/Log.h"

namespace {

TQuistralenGame* gGame = nullptr;
TQuistralenObject gText;

void AddValue(const TQuistralenObject& scene, const std::string& name, const std::string& text)
{
    TQuistralenObject value = gGame->CreateObject(eTableValues, scene, kFieldSceneValues);
    value.SetName(name);
    value.SetInt(kFieldValueValue, 7, eChangeAndNotify);
    value.SetString(kFieldValueString, text, eChangeAndNotify);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetLogToStderr(false);
    gGame = new TQuistralenGame();
    TQuistralenObject root = gGame->GetGameObject();
    TTText::SetCurrentLanguage(root.GetLink(kFieldGameCurrentLanguage));
    TQuistralenObject scene = gGame->CreateObject(eTableScenes, root, kFieldGameScenes);
    // Values that name themselves, grow, or hold pause tags.
    AddValue(scene, "A", "<vs=A>");
    // Replacing the tag once leaves two of them, replacing those leaves four, so unlimited
    // expansion would never end.
    AddValue(scene, "B", "x<vs=B><vs=B>");
    AddValue(scene, "C", "<p1s><vi=A>");
    // Lacks its opening bracket, so a "<" in the input just before the tag completes a new one.
    AddValue(scene, "D", "vs=A>");
    // Left open, so that input text following it can close the pause tag.
    AddValue(scene, "E", "<p");
    gText = scene.GetLink(kFieldSceneNameText);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string input(reinterpret_cast<const char*>(data), size);
    // Expansion works on a copy; the text below gets the raw input.
    std::string expanded = input;
    TTText::ReplaceValueTags(expanded, *gGame);

    TQuistralenGame& game = *gGame;
    // Speed follows the size, leaving all bytes to the text: size 9 gives 0, size 301 gives 1.
    game.GetGameObject().SetInt(kFieldGameTextSpeed, size % 3 == 0 ? 0 : int(size % 300), eChangeAndNotify);
    TQuistralenObjectList versions;
    gText.GetLinks(kFieldTextLanguages, 0, versions);
    if (versions.empty())
        return 0;
    versions[0].SetString(kFieldTextLanguageText, input, eChangeAndNotify);
    TQuistralenObject active = game.CreateSaveGameObject(eTableActiveTexts, game.GetGameObject());
    {
        // The inner block destroys this object before the active text it was built on is removed.
        TSText text(active, gText, nullptr, (size & 1) != 0);
        while (text.GetBool(kFieldActiveTextRunning))
            text.NextSegment();
        text.CheckEnd();
    }
    // Removed after each run, so active texts don't pile up in the shared game.
    active.Remove();
    return 0;
}
