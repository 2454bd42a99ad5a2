// The command codes for texts: a character's text (blocking or a background remark), a
// free text at a place on screen, a text at an object, ending an object's text and
// skipping the active text. A blocking text keeps its part waiting until it has ended;
// the part's started flag remembers that it has been shown.

#include "data/GameFields.h"
#include "data/SchemaTables.h"
#include "platform/Log.h"
#include "runtime/ActionHost.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/RunningActions.h"

namespace {

constexpr int kPartSkipText = 107;
constexpr int kPartObjectText = 155;
constexpr int kPartEndObjectText = 156;

// Text alignments of the object-text part: left, centred, right.
constexpr int kAlignLeft = 0;
constexpr int kAlignRight = 1;
constexpr int kAlignCentered = 2;

// A text link of a broken project to another table shows nothing.
bool IsText(const TActionPass& pass, const TQuistralenObject& text, const char* partName)
{
    if (text.IsInvalid() || text.GetKey().tableId == eTableTexts)
        return true;
    const TQuistralenObject& data = pass.action.GetDataObject();
    LogWarning("'%s' action part of action '%s' (data id: %d) was not executed because '%s' is not a text", partName,
        data.GetName().c_str(), data.GetKey().objectId, text.GetName().c_str());
    return false;
}

struct TShownText {
    TQuistralenObject text;
    TQuistralenObject character;
    int alignment = 0;
    TQuistralenObject font;
    TPoint position;
};

// A background text never holds the action; skipping passes it.
void ShowBackground(const TActionPass& pass, const TShownText& shown)
{
    if (!pass.skip)
        GetActionHost().ShowBackgroundText(shown.text, shown.character, shown.alignment, shown.font, shown.position);
}

// The blocking text: shown once, then the part waits while it runs. Skipping stops a
// text this part showed and never shows one.
void ShowAndWait(TActionPass& pass, const TShownText& shown)
{
    TActionHost& host = GetActionHost();
    TGAction& action = pass.action;
    if (pass.skip) {
        if (action.GetBool(kFieldActiveActionPartStarted)) {
            host.StopText(shown.text);
            action.SetBool(kFieldActiveActionPartStarted, false, eChangeIfDifferent);
        }
        return;
    }
    if (!action.GetBool(kFieldActiveActionPartStarted)) {
        host.ShowActiveText(shown.text, shown.character, shown.alignment, shown.font, shown.position);
        action.SetBool(kFieldActiveActionPartStarted, true, eChangeIfDifferent);
    }
    if (host.IsActiveText(shown.text)) {
        pass.wait = true;
        return;
    }
    action.SetBool(kFieldActiveActionPartStarted, false, eChangeIfDifferent);
}

void CharacterText(TActionPass& pass, const TTActionPart& part)
{
    TShownText shown;
    shown.text = PartTarget(part);
    if (!IsText(pass, shown.text, "Character text"))
        return;
    shown.character = GetActionHost().GetCharacter(PartTarget2(part));
    shown.alignment = pass.game.GetInt(kFieldGameSpeechOutputMode);
    if (PartValue1(part) != 0)
        ShowBackground(pass, shown);
    else
        ShowAndWait(pass, shown);
}

void FreeText(TActionPass& pass, const TTActionPart& part)
{
    TShownText shown;
    shown.text = PartTarget(part);
    if (!IsText(pass, shown.text, "Free text"))
        return;
    shown.alignment = pass.game.GetInt(kFieldGameTextOutputMode);
    shown.font = PartTarget2(part);
    shown.position = TPoint(PartValue1(part), PartValue2(part));
    if (PartValue3(part) != 0)
        ShowBackground(pass, shown);
    else
        ShowAndWait(pass, shown);
}

void ObjectText(TActionPass& pass, const TTActionPart& part)
{
    const TQuistralenObject text = PartTarget(part);
    if (!IsText(pass, text, "Display object text"))
        return;
    const TQuistralenObject& data = pass.action.GetDataObject();
    const TQuistralenObject font = pass.game.GetLink(kFieldGameObjectTextFont);
    int alignment = kAlignLeft;
    switch (PartValue3(part)) {
    case 0: alignment = kAlignLeft; break;
    case 1: alignment = kAlignCentered; break;
    case 2: alignment = kAlignRight; break;
    default:
        LogWarning("Invalid alignment for text in 'Display object text' action part of action '%s' (data id: %d).",
            data.GetQualifiedName(3).c_str(), data.GetKey().objectId);
    }
    if (font.IsInvalid())
        LogWarning("No object font set. The text in 'Display object text' action part of action '%s' (data id: %d) "
                   "will not be visible.",
            data.GetQualifiedName(3).c_str(), data.GetKey().objectId);
    GetActionHost().ShowObjectText(text, PartTarget2(part), alignment, font, TPoint(PartValue1(part), PartValue2(part)));
}

void EndObjectText(TActionPass&, const TTActionPart& part) { GetActionHost().StopObjectText(PartTarget(part)); }

void SkipText(TActionPass&, const TTActionPart&) { GetActionHost().SkipText(); }

} // namespace

void RegisterTextActionParts()
{
    SetActionPartFunction(eActionPartCharacterText, CharacterText);
    SetActionPartFunction(eActionPartFreeText, FreeText);
    SetActionPartFunction(kPartObjectText, ObjectText);
    SetActionPartFunction(kPartEndObjectText, EndObjectText);
    SetActionPartFunction(kPartSkipText, SkipText);
}
