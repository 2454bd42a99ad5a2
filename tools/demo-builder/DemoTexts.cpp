#include "DemoTexts.h"

#include <string>

#include "DemoHarbour.h"
#include "DemoSounds.h"

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "runtime/ActionInterpreter.h"

namespace {

constexpr int kPartObjectText = 155;

// A part showing a text of its own; an empty speech path leaves it silent.
TQuistralenObject AddTextPart(TQuistralenGame& game, const TQuistralenObject& action, const std::string& name,
    int code, const std::string& words, const TFileName& speech = TFileName())
{
    TQuistralenObject part = DemoMake(game, eTableActionParts, action, kFieldActionParts, name);
    part.SetInt(kFieldActionPartCode, code, eChangeIfDifferent);
    TQuistralenObject text = game.CreateObject(eTableTexts, part, kFieldActionPartTarget);
    text.SetName(name);
    part.SetLink(kFieldActionPartTarget, text, false);
    TQuistralenObjectList versions;
    text.GetLinks(kFieldTextLanguages, 0, versions);
    for (TQuistralenObject& version : versions) {
        version.SetString(kFieldTextLanguageText, words, eChangeIfDifferent);
        if (!speech.GetFullPath().empty())
            version.SetPath(kFieldTextLanguageSpeech, speech, eChangeIfDifferent);
    }
    return part;
}

} // namespace

void AddDemoTexts(TQuistralenGame& game, const TQuistralenObject& hero, const TQuistralenObject& chest,
    const TQuistralenObject& font, const TDemoPicturePath& pathOf)
{
    TQuistralenObject root = game.GetGameObject();
    // On a key rather than on arrival: a blocking text hides the cursor and a click
    // would skip it.
    TQuistralenObject speaking = DemoMake(game, eTableActions, root, kFieldGameKeyActions, "The hero speaks");
    speaking.SetInt(kFieldActionExecutionType, 't', eChangeIfDifferent); // the key's code
    TQuistralenObject remark = AddTextPart(game, speaking, "Gull remark", eActionPartFreeText, "Gulls circle.");
    remark.SetInt(kFieldActionPartValue1, 20, eChangeIfDifferent);
    remark.SetInt(kFieldActionPartValue2, 20, eChangeIfDifferent);
    remark.SetInt(kFieldActionPartValue3, 1, eChangeIfDifferent); // in the background
    remark.SetLink(kFieldActionPartTarget2, font, false);
    TQuistralenObject ahoy = AddTextPart(game, speaking, "Ahoy", eActionPartCharacterText,
        "Ahoy<p1500ms>the tide is <vi=Tide>", DemoSoundPath(pathOf, "speech.wav"));
    ahoy.SetLink(kFieldActionPartTarget2, hero, false);
    AddTextPart(game, speaking, "Fair winds", eActionPartCharacterText, "Fair winds.")
        .SetLink(kFieldActionPartTarget2, hero, false);

    // A right click on the chest knocks on it; the knock shows just above the lid, centred
    // over the chest (its box is 440 to 519).
    root.SetLink(kFieldGameObjectTextFont, font, false);
    TQuistralenObject knocking;
    if (TQuistralenObject(chest).FindLinkByName("Knock on the chest", kFieldObjectActions, knocking)) {
        TQuistralenObject knock = AddTextPart(game, knocking, "Knock", kPartObjectText, "Knock, knock.");
        knock.SetLink(kFieldActionPartTarget2, chest, false);
        knock.SetInt(kFieldActionPartValue1, 480, eChangeIfDifferent);
        knock.SetInt(kFieldActionPartValue2, 316, eChangeIfDifferent);
        knock.SetInt(kFieldActionPartValue3, 1, eChangeIfDifferent); // centred on that point
    }
}
