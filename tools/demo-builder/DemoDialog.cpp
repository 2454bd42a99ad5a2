#include "DemoDialog.h"

#include "DemoHarbour.h"

#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "runtime/ActionInterpreter.h"

namespace {

// The panel over the harbour's shore, above the command bar; lower than its lines.
const TRect kPanel(8, 330, 600, 60);
// Its picture: a frame round the lines and the arrows beside them, so that the lines
// stand out from the sand and the characters behind them.
const TRect kPanelPicture(2, 326, 636, 68);

TQuistralenObject AddPart(TQuistralenGame& game, TQuistralenObject& action, const std::string& name, int code,
    int value1 = 0, int value2 = 0, const TQuistralenObject& target = TQuistralenObject(), int value3 = 0)
{
    TQuistralenObject part = DemoPart(game, action, name, code, value1, value2, value3);
    if (target.IsValid())
        part.SetLink(kFieldActionPartTarget, target, false);
    return part;
}

// A line of a dialog; an empty answer leaves the master silent.
TQuistralenObject AddLine(TQuistralenGame& game, const TQuistralenObject& dialog, const std::string& text,
    const std::string& answer, int returnMode)
{
    TQuistralenObject part = DemoMake(game, eTableDialogParts, dialog, kFieldDialogParts, text);
    part.SetBool(kFieldDialogPartAvailable, true, eChangeIfDifferent);
    part.SetInt(kFieldDialogPartReturnMode, returnMode, eChangeIfDifferent);
    DemoSetText(part.GetLink(kFieldDialogPartText), text);
    if (answer.empty())
        part.ClearLink(kFieldDialogPartText2, false);
    else
        DemoSetText(part.GetLink(kFieldDialogPartText2), answer);
    return part;
}

TSprite Picture(const TDemoPicturePath& pathOf, const std::string& name, TPoint position)
{
    return DemoSprite(pathOf(name), position);
}

} // namespace

std::vector<std::string> DemoDialogPictureNames()
{
    return {"dialog_up.png", "dialog_down.png", "dialog_panel.png", "hero_wave_up.png", "hero_wave_down.png"};
}

void AddDemoDialog(TQuistralenGame& game, const TQuistralenObject& harbour, const TQuistralenObject& hero,
    const TQuistralenObject& font, const TDemoPicturePath& pathOf)
{
    TQuistralenObject root = game.GetGameObject();
    // The panel's look belongs to the character who speaks: the hero.
    TQuistralenObject speaker = hero;
    speaker.SetLink(kFieldCharacterDialogHoverFont, font, false);
    speaker.SetLink(kFieldCharacterDialogFont, font, false);
    speaker.SetRect(kFieldCharacterDialogRect, kPanel, eChangeIfDifferent);
    speaker.SetInt(kFieldCharacterDialogLineSpacing, 2, eChangeIfDifferent);
    const TPoint up(kPanel.x + kPanel.width + 4, kPanel.y);
    const TPoint down(kPanel.x + kPanel.width + 4, kPanel.y + kPanel.height - 16);
    speaker.SetSprite(kFieldCharacterDialogPicture1, Picture(pathOf, "dialog_up.png", up), eChangeIfDifferent);
    speaker.SetSprite(kFieldCharacterDialogPicture2, Picture(pathOf, "dialog_up.png", up), eChangeIfDifferent);
    speaker.SetSprite(kFieldCharacterDialogPicture3, Picture(pathOf, "dialog_down.png", down), eChangeIfDifferent);
    speaker.SetSprite(kFieldCharacterDialogPicture4, Picture(pathOf, "dialog_down.png", down), eChangeIfDifferent);
    speaker.SetSprite(kFieldCharacterDialogPicture5,
        Picture(pathOf, "dialog_panel.png", TPoint(kPanelPicture.x, kPanelPicture.y)), eChangeIfDifferent);
    // The game's keys work while a dialog waits for a line: quitting, saving, loading, the
    // logbook and the pause menu (a menu puts the dialog aside and brings it back).
    root.SetBool(kFieldGameActionsDuringDialog, true, eChangeIfDifferent);

    // The master stands on the pier.
    TQuistralenObject pier = DemoPlace(game, harbour, "Pier", TPoint(580, 436), 270);
    TQuistralenObject master = DemoMake(game, eTableCharacters, root, kFieldGameCharacters, "Harbour master");
    DemoSetText(master.GetLink(kFieldCharacterNameText), "Harbour master");
    master.SetLink(kFieldCharacterStartObject, pier, false);
    master.SetLink(kFieldCharacterTextFont, font, false);
    TQuistralenObject outfit = master.GetLink(kFieldCharacterCurrentOutfit);
    for (int list : {kFieldOutfitWalkAnimations, kFieldOutfitStandAnimations}) {
        TQuistralenObjectList animations;
        outfit.GetLinks(list, 1, animations);
        for (TQuistralenObject& animation : animations) {
            animation.SetSpriteList(kFieldAnimationFrames, {DemoSprite(pathOf("hero_front_0.png"), TPoint(0, 0))},
                eChangeIfDifferent);
            animation.SetInt(kFieldAnimationLoops, 0, eChangeIfDifferent);
            animation.SetPoint(kFieldAnimationCentre, TPoint(20, 89), eChangeIfDifferent);
        }
    }

    TQuistralenObject talk = DemoMake(game, eTableDialogs, master, kFieldCharacterDialogs, "Talk");
    TQuistralenObject tideHigh = DemoMake(game, eTableConditions, harbour, kFieldSceneConditions, "TideHigh");
    tideHigh.SetBool(kFieldConditionValue, false, eChangeIfDifferent);
    TQuistralenObject weather = AddLine(game, talk, "Nice weather today.", "Aye, for now.", 0);
    weather.SetBool(kFieldDialogPartOnce, true, eChangeIfDifferent);
    TQuistralenObject tideLine = AddLine(game, talk, "The tide is high, isn't it?", "High as it gets.", 0);
    tideLine.SetLink(kFieldDialogPartCondition, tideHigh, false);
    TQuistralenObject shipsLine = AddLine(game, talk, "Tell me about the ships.", "Ask away.", 0);
    TQuistralenObject ships = DemoMake(game, eTableDialogs, shipsLine, kFieldDialogPartSubDialog, "Ships");
    shipsLine.SetLink(kFieldDialogPartSubDialog, ships, false);
    AddLine(game, ships, "Which ship is yours?", "The red one.", 1);
    AddLine(game, ships, "Back to the rest.", "", 1);
    AddLine(game, talk, "Any work for me?", "Not today.", 0);
    AddLine(game, talk, "Where is the lighthouse?", "North, past the rocks.", 0);
    AddLine(game, talk, "Goodbye.", "Fair winds.", 2);

    // The hero waves a signal flag (his outfit's own animation, played as his explicit
    // one), and the dialog opens when it is down.
    TQuistralenObject wave = DemoMake(game, eTableAnimations, hero.GetLink(kFieldCharacterCurrentOutfit),
        kFieldOutfitOldAnimations, "Wave");
    wave.SetSpriteList(kFieldAnimationFrames,
        {DemoSprite(pathOf("hero_wave_up.png"), TPoint(0, 0)), DemoSprite(pathOf("hero_wave_down.png"), TPoint(0, 0))},
        eChangeIfDifferent);
    // Feet on his point, as when he stands.
    wave.SetPoint(kFieldAnimationCentre, TPoint(20, 89), eChangeIfDifferent);
    wave.SetInt(kFieldAnimationPause, 150, eChangeIfDifferent);
    wave.SetInt(kFieldAnimationLoops, 2, eChangeIfDifferent);

    TQuistralenObject tide;
    harbour.FindLinkByName("Tide", kFieldSceneValues, tide);
    TQuistralenObject talking = DemoMake(game, eTableActions, master, kFieldCharacterActions, "Talk to the master");
    talking.SetInt(kFieldActionExecutionType, 7, eChangeIfDifferent); // a left click, at once
    AddPart(game, talking, "IF value", eActionPartIfValue, 4, 3, tide); // IF Tide >= 3
    AddPart(game, talking, "Set condition", eActionPartSetCondition, 0, 0, tideHigh);
    AddPart(game, talking, "ELSE", eActionPartElse);
    AddPart(game, talking, "Set condition", eActionPartSetCondition, 1, 0, tideHigh);
    AddPart(game, talking, "END IF", eActionPartEndIf);
    AddPart(game, talking, "Wave", eActionPartStartOrStopAnimation, 0, 0, wave, 1); // with wait
    AddPart(game, talking, "Start dialog", eActionPartStartDialog, 0, 0, talk);

    // The key i shows and hides the command bar (by its class).
    TQuistralenObjectList bars;
    hero.GetLinks(kFieldCharacterInventoryInterfaces, 0, bars);
    TQuistralenObject barClass = DemoMake(game, eTableInterfaceClasses, root, kFieldGameInterfaceClasses, "Command bar");
    for (TQuistralenObject& bar : bars)
        bar.SetLink(kFieldInterfaceClass, barClass, false);
    TQuistralenObject toggle = DemoMake(game, eTableActions, root, kFieldGameKeyActions, "Toggle the command bar");
    toggle.SetInt(kFieldActionExecutionType, 'i', eChangeIfDifferent); // the key's code
    AddPart(game, toggle, "SHOW_HIDE_INTERFACE", eActionPartShowHideInterface, 2, 0, barClass);
}

std::vector<std::pair<std::string, TDemoPicture>> DrawDemoDialogPictures()
{
    std::vector<std::pair<std::string, TDemoPicture>> pictures;
    // Deep blue, mostly opaque, with a light frame; no white inside (the lines are white).
    TDemoPicture panel(kPanelPicture.width, kPanelPicture.height);
    panel.FillRect(0, 0, panel.width, panel.height, 0xa8dadc);
    panel.FillRect(2, 2, panel.width - 4, panel.height - 4, 0x1d3557, 224);
    pictures.emplace_back("dialog_panel.png", panel);
    for (bool upward : {true, false}) {
        TDemoPicture arrow(20, 16);
        for (int row = 0; row < 16; ++row) {
            const int half = upward ? row / 2 + 1 : (15 - row) / 2 + 1;
            arrow.FillRect(10 - half, row, 2 * half, 1, 0xf1faee);
        }
        pictures.emplace_back(upward ? "dialog_up.png" : "dialog_down.png", arrow);
    }
    // The standing hero, wider: on his right a pole (its foot in his hand) with a red
    // flag, held high and then low.
    for (bool up : {true, false}) {
        const TDemoPicture standing = DrawHero(270, 0);
        TDemoPicture waving(64, 90);
        for (int y = 0; y < standing.height; ++y) {
            for (int x = 0; x < standing.width; ++x) {
                const size_t at = (size_t(y) * size_t(standing.width) + size_t(x)) * 4;
                if (standing.pixels[at + 3] != 0)
                    waving.Set(x, y, uint32_t(standing.pixels[at]) << 16 | uint32_t(standing.pixels[at + 1]) << 8 |
                            standing.pixels[at + 2]);
            }
        }
        const int top = up ? 0 : 16;
        waving.FillRect(36, top, 2, 40, 0x3d2410);
        waving.FillRect(38, top + 2, 20, 12, 0xe63946);
        pictures.emplace_back(up ? "hero_wave_up.png" : "hero_wave_down.png", waving);
    }
    return pictures;
}
