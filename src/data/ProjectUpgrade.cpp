/*
 * Brings the data of a game loaded from an older file up to the present layout, by running in
 * ascending order the steps whose bound lies above the file's version. The steps change objects in
 * place through m_Game, mostly by walking one table with Each. Order matters, because later steps
 * read the codes and arguments that earlier ones wrote. The list of action parts is kept between
 * steps, so a step that may add or remove parts has to set m_PartsStale.
 */
#include "data/ProjectUpgrade.h"

#include <algorithm>
#include <array>
#include <functional>
#include <unordered_set>

#include "data/FieldValue.h"
#include "data/GameFields.h"
#include "data/Link.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "data/TextViews.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"
#include "platform/Utf8.h"

namespace {

constexpr int kQuiet = eChangeQuietlyIfDifferent;
constexpr int kCodeMoveAnimation = 152;
constexpr int kCodeIfCurrentObject = 103;
const char* const kClassNames[] = {
    "MainInterface", "Inventory", "SecondaryInterface", "OptionsInterface", "Miscellaneous"};
// Indexes into kClassNames and into the class objects that Step114 creates in the same order.
// Changing the order of the names means changing these too.
constexpr int kClassMain = 0, kClassInventory = 1, kClassMiscellaneous = 4;

int Code(const TQuistralenObject& part)
{
    return part.GetInt(kFieldActionPartCode);
}

void SetCode(TQuistralenObject& part, int code)
{
    part.SetInt(kFieldActionPartCode, code, kQuiet);
}

// The three values arrive as copies, so a caller may pass a part's own arguments in another order
// without losing one.
void SetArguments(TQuistralenObject& part, int first, int second, int third)
{
    part.SetInt(kFieldActionPartValue1, first, kQuiet);
    part.SetInt(kFieldActionPartValue2, second, kQuiet);
    part.SetInt(kFieldActionPartValue3, third, kQuiet);
}

// Sets a referencing link, or clears it when the target names nothing.
void StoreLink(TQuistralenObject& holder, int fieldId, const TQuistralenObject& target)
{
    if (target.IsValid())
        holder.SetLink(fieldId, target, false);
    else
        holder.ClearLink(fieldId, false);
}

bool HasDirection(const TQuistralenObjectList& animations, int direction)
{
    for (const TQuistralenObject& animation : animations) {
        if (animation.GetInt(kFieldAnimationDirection) == direction)
            return true;
    }
    return false;
}

// An invalid handle is in no table, so callers can pass a parent or a link target without testing
// it first.
bool IsIn(const TQuistralenObject& object, int tableIndex)
{
    return object.IsValid() && object.GetKey().tableId == tableIndex;
}

// The trailing blanks and line feeds of an old text go; the first character stays.
std::string TrimOldText(const std::string& text)
{
    // A text of one character stays even when it is a blank. The limit is a byte offset, so a
    // first character of several bytes is not cut: "é", two blanks and a line feed take 5 bytes,
    // and the first 2 are kept.
    if (Utf8Length(text) <= 1)
        return text;
    size_t firstEnd = Utf8ByteOffset(text, 1);
    size_t end = text.size();
    while (end > firstEnd && (text[end - 1] == ' ' || text[end - 1] == '\n'))
        --end;
    return text.substr(0, end);
}

} // namespace

// Reads the table only when the flag is set, as nearly every step walks the action parts. A refill
// replaces the contents of the list this returns, so it must not be called with the flag set while
// a walk over that list is going on.
const TQuistralenObjectList& TProjectUpgrade::Parts()
{
    if (m_PartsStale) {
        m_Game.GetObjects(eTableActionParts, m_Parts, false);
        m_PartsStale = false;
    }
    return m_Parts;
}

// The objects are listed before the first step call, so those created during the walk are not
// visited. Validity is tested just before each call, so an object that has become invalid in the
// meantime is passed over.
void TProjectUpgrade::Each(int tableIndex, const std::function<void(TQuistralenObject&)>& step)
{
    if (tableIndex == eTableActionParts) {
        for (TQuistralenObject& part : Parts()) {
            if (part.IsValid())
                step(part);
        }
        return;
    }
    TQuistralenObjectList objects;
    m_Game.GetObjects(tableIndex, objects, false);
    for (TQuistralenObject& object : objects) {
        if (object.IsValid())
            step(object);
    }
}

void TProjectUpgrade::Run(int fileVersion)
{
    auto setGame = [this](int fieldId, int value) { m_Game.GetGameObject().SetInt(fieldId, value, kQuiet); };
    // Wraps a member step as a plain callable. The inner lambda copies the member pointer, since
    // the parameter is gone by the time the step runs.
    auto member = [this](void (TProjectUpgrade::*step)()) { return [this, step] { (this->*step)(); }; };
    // Each step runs when the file is older than its bound, in ascending order.
    const std::pair<int, std::function<void()>> steps[] = {
        {100, member(&TProjectUpgrade::Step100)},
        {101, member(&TProjectUpgrade::Step101)},
        {102, member(&TProjectUpgrade::Step102)},
        {103, member(&TProjectUpgrade::Step103)},
        {104, member(&TProjectUpgrade::Step104)},
        {105, member(&TProjectUpgrade::Step105)},
        {106, member(&TProjectUpgrade::Step106)},
        {107, member(&TProjectUpgrade::Step107)},
        {108, member(&TProjectUpgrade::Step108)},
        {109, member(&TProjectUpgrade::Step109)},
        {110, member(&TProjectUpgrade::Step110)},
        {111, member(&TProjectUpgrade::Step111)},
        {112, member(&TProjectUpgrade::Step112)},
        {113, member(&TProjectUpgrade::Step113)},
        {114, member(&TProjectUpgrade::Step114)},
        {115,
            [this] {
                Each(eTableCharacters, [](TQuistralenObject& c) { c.SetInt(kFieldCharacterTint, -1, kQuiet); });
            }},
        {118, [&] { setGame(kFieldGameSpriteCacheSize, 40); }},
        {119, [&] { setGame(kFieldGameContainerCountI, 0); }},
        {121, [&] { setGame(kFieldGameContainerCountO, 0); }},
        {122, member(&TProjectUpgrade::Step122)},
        {123, member(&TProjectUpgrade::Step123)},
        {124, member(&TProjectUpgrade::Step124)},
        {127, member(&TProjectUpgrade::Step127)},
        {129, [this] { m_Game.SortOutfitAnimations(); }},
        {131, member(&TProjectUpgrade::Step131)},
        {134, [this] { m_Game.GetGameObject().SetBool(kFieldGameVideosScrambled, true, kQuiet); }},
        {135, member(&TProjectUpgrade::Step135)},
        {137, [&] { setGame(kFieldGameObjectSpeechMode, 0); }},
        {140,
            [this] {
                Each(eTableOutfits, [](TQuistralenObject& outfit) {
                    outfit.SetInt(kFieldOutfitCameraHeight, 0, kQuiet);
                    outfit.SetInt(kFieldOutfitCameraPitch, 0, kQuiet);
                    for (int fieldId : {kFieldOutfitLightX, kFieldOutfitLightY, kFieldOutfitLightZ})
                        outfit.SetFloat(fieldId, 1.0f, kQuiet);
                    outfit.SetInt(kFieldOutfitDiffuseColour, 0x99998E, kQuiet);
                });
            }},
        {142,
            [this] {
                Each(eTableOutfits, [](TQuistralenObject& outfit) {
                    outfit.SetInt(kFieldOutfitModelScale, 100, kQuiet);
                    outfit.SetBool(kFieldOutfitShadow, true, kQuiet);
                    outfit.SetInt(kFieldOutfitShadowTranslucency, 20, kQuiet);
                    outfit.SetBool(kFieldOutfitToon, false, kQuiet);
                    outfit.SetInt(kFieldOutfitToonLevels, 3, kQuiet);
                    outfit.SetBool(kFieldOutfitContour, true, kQuiet);
                    outfit.SetInt(kFieldOutfitContourColour, 0, kQuiet);
                    outfit.SetInt(kFieldOutfitContourWidth, 20, kQuiet);
                });
            }},
        {144,
            [this] {
                Each(eTableOutfits,
                    [](TQuistralenObject& outfit) { outfit.SetInt(kFieldOutfitAmbientColour, 0x7F7F66, kQuiet); });
            }},
        {147,
            [&] {
                setGame(kFieldGameGraphicsSetting731, 3);
                setGame(kFieldGameGraphicsSetting732, 16384);
                setGame(kFieldGameGraphicsSetting733, 40000);
            }},
        {149,
            [this] {
                Each(eTableCharacters,
                    [](TQuistralenObject& c) { c.SetPoint(kFieldCharacterApproachPoint, TPoint(-1, -1), kQuiet); });
            }},
    };
    // A file of version 113 starts with the step bound to 114; one of version 149 or later runs
    // none. Not every step can be repeated: Step109 swaps two arguments and Step123 adds one, so a
    // second run would spoil the data. Only the file version passed in prevents that.
    for (const auto& [bound, step] : steps) {
        if (fileVersion < bound)
            step();
    }
}

void TProjectUpgrade::Step100()
{
    Each(eTableCharacters, [](TQuistralenObject& character) {
        character.SetInt(kFieldCharacterVisibility, 100, kQuiet);
        character.SetInt(kFieldCharacterVisibilityTarget, 100, kQuiet);
    });
    Each(eTableObjects, [](TQuistralenObject& object) {
        object.SetInt(kFieldObjectVisibility, 100, kQuiet);
        object.SetInt(kFieldObjectVisibilityTarget, 100, kQuiet);
    });
    Each(eTableScenes, [](TQuistralenObject& scene) { scene.SetInt(kFieldSceneBrightness, 100, kQuiet); });

    // The type field is both a source and a target, so all the old values are read before the
    // first write. A button with type 3 and old kind 5 ends with command kind 3 and type 5.
    Each(eTableButtons, [](TQuistralenObject& button) {
        int type = button.GetInt(kFieldButtonType);
        int kind = button.GetInt(kFieldButtonOldKind);
        bool onCharacter = button.GetBool(kFieldButtonOldSwitch387);
        button.SetInt(kFieldButtonCommandKind, type, kQuiet);
        button.SetInt(kFieldButtonType, kind, kQuiet);
        button.SetBool(kFieldButtonUsableOnCharacter, onCharacter, kQuiet);
    });
    // The new switch has the opposite sense: a part whose old switch was on gets no inversion.
    Each(eTableDialogParts, [](TQuistralenObject& part) {
        part.SetBool(kFieldDialogPartInvertCondition, !part.GetBool(kFieldDialogPartOldSwitch219), kQuiet);
    });

    Each(eTableActionParts, [](TQuistralenObject& part) {
        int code = Code(part);
        if (code == 11) {
            SetCode(part, 59);
        } else if (code == 50 || code == 31 || code == 97 || code == 119 || code == 81) {
            // Both links are read before either is stored, otherwise the first store would lose
            // one. An empty link changes places too, as StoreLink then clears the other side. The
            // swap belongs here, while 97 and 119 are still codes of their own; Step102 and
            // Step105 turn them into 31.
            TQuistralenObject first = part.GetLink(kFieldActionPartTarget);
            TQuistralenObject second = part.GetLink(kFieldActionPartTarget2);
            StoreLink(part, kFieldActionPartTarget, second);
            StoreLink(part, kFieldActionPartTarget2, first);
        } else if (code == 80) {
            // Here the second target moves to the first place and the old first one is dropped.
            StoreLink(part, kFieldActionPartTarget, part.GetLink(kFieldActionPartTarget2));
            part.ClearLink(kFieldActionPartTarget2, false);
        }
    });

    // The space gets the width of the letter a. The position counts characters, not bytes, because
    // the rectangles are in alphabet order: in "xya" the letter is at 2, so the third rectangle is
    // used. Without an a the position stays 0 and the first rectangle counts; with no rectangle at
    // that position the width is 10.
    Each(eTableFonts, [](TQuistralenObject& font) {
        TRectList rects;
        font.GetRectList(kFieldFontRects, rects);
        const std::string& alphabet = font.GetString(kFieldFontAlphabet);
        size_t position = 0;
        for (size_t at = 0, index = 0; at < alphabet.size(); ++index) {
            if (Utf8Next(alphabet, at) == U'a') {
                position = index;
                break;
            }
        }
        font.SetInt(kFieldFontSpaceWidth, position < rects.size() ? rects[position].width : 10, kQuiet);
    });

    TQuistralenObject game = m_Game.GetGameObject();
    game.SetInt(kFieldGameContainerCountS, 0, kQuiet);
    game.SetInt(kFieldGameContainerCountC, 0, kQuiet);
    game.SetInt(kFieldGameVideoCount, 0, kQuiet);
    game.SetBool(kFieldGameKeepSceneCharacters, true, kQuiet);
    Each(eTableInterfaces, [](TQuistralenObject& interface) { interface.SetBool(kFieldInterfaceShown, true, kQuiet); });
    game.SetBool(kFieldGameMenuHidesInterfaces, true, kQuiet);
    game.SetInt(kFieldGameClickBlocking, 1, kQuiet);
    Step100Texts();

    // The cursor's single hot spot becomes the centre of both its animations. Step113 later clears
    // centres but leaves out animations that belong to cursors.
    Each(eTableCursors, [](TQuistralenObject& cursor) {
        TPoint hotSpot = cursor.GetPoint(kFieldCursorOldHotSpot);
        for (int fieldId : {kFieldCursorActiveAnimation, kFieldCursorInactiveAnimation}) {
            TQuistralenObject animation = cursor.GetLink(fieldId);
            animation.SetPoint(kFieldAnimationCentre, hotSpot, kQuiet);
            animation.SetInt(kFieldAnimationLoops, 0, kQuiet);
        }
    });
}

void TProjectUpgrade::Step100Texts()
{
    TQuistralenObject game = m_Game.GetGameObject();
    // This text only has its line breaks rewritten, while the language texts below are trimmed as
    // well. Breaks already written as "<br/>" do not match and stay.
    game.SetString(kFieldGameText125, ReplaceAll(game.GetString(kFieldGameText125), "<br>", "<br/>"), kQuiet);
    Each(eTableTextLanguages, [](TQuistralenObject& language) {
        const std::string& text = language.GetString(kFieldTextLanguageText);
        // Trimming comes after the replacement and takes only blanks and line feeds, so
        // "Hello<br>" followed by a blank ends as "Hello<br/>" and keeps its break.
        if (!text.empty())
            language.SetString(kFieldTextLanguageText, TrimOldText(ReplaceAll(text, "<br>", "<br/>")), kQuiet);
    });
}

// Four codes become two with a switch in the first argument: 1 gives 139 with 1, 2 gives 139 with
// 0, 3 gives 140 with 1 and 4 gives 140 with 0. Step109 turns this switch over for both new codes,
// so an old code 1 finally has 0.
void TProjectUpgrade::Step101()
{
    Each(eTableActionParts, [](TQuistralenObject& part) {
        int code = Code(part);
        if (code >= 1 && code <= 4) {
            SetCode(part, code <= 2 ? 139 : 140);
            part.SetInt(kFieldActionPartValue1, code % 2, kQuiet);
        }
    });
    TQuistralenObject game = m_Game.GetGameObject();
    game.SetInt(kFieldGameClickBlocking, 0, kQuiet);
    if (game.GetInt(kFieldGameLeftHoldMode) == 3)
        game.SetInt(kFieldGameLeftHoldMode, 4, kQuiet);
}

// Joins pairs of codes and writes the 0 that marks them. Step105 later joins 119 to 31 and 120 to
// 47 with a 1 in the same argument, so this step must run before it; afterwards it would reset
// those to 0.
void TProjectUpgrade::Step102()
{
    Each(eTableActionParts, [](TQuistralenObject& part) {
        int code = Code(part);
        if (code == 31 || code == 97) {
            SetCode(part, 31);
            part.SetInt(kFieldActionPartValue1, 0, kQuiet);
        } else if (code == 47 || code == 96) {
            SetCode(part, 47);
            part.SetInt(kFieldActionPartValue3, 0, kQuiet);
        }
    });
}

void TProjectUpgrade::Step103()
{
    Each(eTableObjects, [](TQuistralenObject& object) {
        // Only the actions of items are renumbered, 6 to 17 and 3 to 20. On other objects the same
        // two types keep their numbers.
        if (!object.GetBool(kFieldObjectIsItem))
            return;
        TQuistralenObjectList actions;
        object.GetLinks(kFieldObjectActions, 0, actions);
        for (TQuistralenObject& action : actions) {
            int type = action.GetInt(kFieldActionExecutionType);
            if (type == 6 || type == 3)
                action.SetInt(kFieldActionExecutionType, type == 6 ? 17 : 20, kQuiet);
        }
    });
}

void TProjectUpgrade::Step104()
{
    Each(eTableDialogParts, [](TQuistralenObject& part) {
        TQuistralenObject action = part.GetLink(kFieldDialogPartAction);
        if (action.IsInvalid())
            return;
        action.SetName(part.GetName());
        action.SetInt(kFieldActionExecutionType, 5, kQuiet);
        // The stored link itself is needed here: GetLink gives only the action, not whether the
        // part owns it.
        TLink& stored = FieldValue<TLink>(part.GetValue(kFieldDialogPartAction, eFieldLink));
        if (stored.IsOwning()) {
            // The part keeps owning its action, now through the new field: clearing the
            // owning link would delete it.
            TLink empty;
            empty.SetFieldId(kFieldDialogPartAction);
            stored = empty;
            // The old field has been emptied by now, so the action is attached to the part through
            // one field only.
            action.SetParent(part, kFieldDialogPartChosenAction);
        } else {
            // This link only refers to the action, so it can be cleared in the ordinary way once
            // the new field has been set.
            part.SetLink(kFieldDialogPartChosenAction, action, false);
            part.ClearLink(kFieldDialogPartAction, false);
        }
    });
}

// Folds single-purpose codes into shared ones, with an argument telling them apart. The results
// are not final: Step106 turns over the first argument of 141 and 142, so an old 41 becomes 141
// with 1 here and ends with 0.
void TProjectUpgrade::Step105()
{
    Each(eTableActionParts, [](TQuistralenObject& part) {
        switch (Code(part)) {
        case 119: SetCode(part, 31), part.SetInt(kFieldActionPartValue1, 1, kQuiet); break;
        case 120: SetCode(part, 47), part.SetInt(kFieldActionPartValue3, 1, kQuiet); break;
        // Step106 then shifts the arguments of code 19 along by one. An old 118 with first
        // argument 7 becomes 19 with 7 and 1 here, and 19 with 0, 7 and 1 there.
        case 118: SetCode(part, 19), part.SetInt(kFieldActionPartValue2, 1, kQuiet); break;
        case 104: SetCode(part, 30); break;
        case 41: SetCode(part, 141), part.SetInt(kFieldActionPartValue1, 1, kQuiet); break;
        case 42: SetCode(part, 141), part.SetInt(kFieldActionPartValue1, 0, kQuiet); break;
        case 43: SetCode(part, 142), part.SetInt(kFieldActionPartValue1, 1, kQuiet); break;
        case 44: SetCode(part, 142), part.SetInt(kFieldActionPartValue1, 0, kQuiet); break;
        default: break;
        }
    });
}

void TProjectUpgrade::Step106()
{
    // Per old code: the new code, the new first argument (-1 keeps it), and where the
    // second and third come from (A and B the old first and second, K keep, Z zero).
    enum TSource { K, A, B, Z, One };
    struct TRow {
        int oldCode, newCode, first;
        TSource second, third;
    };
    // Most rows put a new selector in front and move the old arguments back. Code 108 with 5, 9, 2
    // becomes 143 with 0, 5, 9, while code 36 with the same arguments becomes 146 with 0, 5, 2, as
    // its third is kept.
    static const TRow kRows[] = {
        {108, 143, 0, A, B}, {109, 143, 1, A, B}, {67, 144, 0, K, K}, {68, 144, 1, K, K},
        {65, 145, 0, A, B}, {64, 145, 1, A, B}, {36, 146, 0, A, K}, {35, 146, 1, A, K},
        {74, 147, 0, A, B}, {75, 147, 1, A, B}, {76, 147, 2, A, B}, {15, 148, 0, K, K},
        {93, 148, 1, K, K}, {128, 149, 0, K, K}, {129, 149, 1, K, K}, {17, 150, 0, A, K},
        {18, 150, 1, A, K}, {23, 23, 0, K, K}, {101, 23, 1, K, K}, {71, 71, -1, K, Z},
        {102, 71, -1, K, One}, {19, 19, 0, A, B}, {20, 19, 1, Z, Z}, {21, 19, 1, Z, Z},
        {62, 151, 0, K, K}, {63, 151, 1, K, K},
    };
    Each(eTableActionParts, [](TQuistralenObject& part) {
        int code = Code(part);
        int a = part.GetInt(kFieldActionPartValue1);
        int b = part.GetInt(kFieldActionPartValue2);
        // Both codes have no row in the table; they only have their switch turned over. Any first
        // argument other than 0 becomes 0.
        if (code == 141 || code == 142) {
            part.SetInt(kFieldActionPartValue1, a == 0 ? 1 : 0, kQuiet);
            return;
        }
        // Each part is looked up once, by the code it had on entry. A row such as 19 to 19 is
        // therefore applied a single time, and a new code is not looked up again.
        const TRow* row = std::find_if(std::begin(kRows), std::end(kRows), [&](const TRow& r) { return r.oldCode == code; });
        if (row == std::end(kRows))
            return;
        auto value = [&](TSource source, int kept) {
            switch (source) {
            case A: return a;
            case B: return b;
            case Z: return 0;
            case One: return 1;
            default: return kept;
            }
        };
        SetCode(part, row->newCode);
        // A kept second argument comes from b and a kept third from the part itself. All of them
        // are worked out before SetArguments writes the first, so no source is overwritten too
        // early.
        SetArguments(part, row->first < 0 ? a : row->first, value(row->second, b),
            value(row->third, part.GetInt(kFieldActionPartValue3)));
    });
}

void TProjectUpgrade::Step107()
{
    TQuistralenObject game = m_Game.GetGameObject();
    TQuistralenObjectList interfaces;
    // The game takes over the font of the first inventory interface of its start character. If
    // that interface names no font the game's link is cleared; without any interface it stays as
    // it was.
    if (game.GetLink(kFieldGameStartCharacter).GetLinks(kFieldCharacterInventoryInterfaces, 1, interfaces))
        StoreLink(game, kFieldGameActionTextFont, interfaces.Front().GetLink(kFieldInterfaceActionTextFont));
    Each(eTableActionParts, [](TQuistralenObject& part) {
        int a = part.GetInt(kFieldActionPartValue1);
        int b = part.GetInt(kFieldActionPartValue2);
        int c = part.GetInt(kFieldActionPartValue3);
        // Swaps the first two arguments and turns over a 0 or 1 on the way: 1 and 4 become 4 and
        // 0, while 2 and 4 become 4 and 2.
        if (Code(part) == 56) {
            part.SetInt(kFieldActionPartValue1, b, kQuiet);
            part.SetInt(kFieldActionPartValue2, a == 0 ? 1 : a == 1 ? 0 : a, kQuiet);
        } else if (Code(part) == 112) {
            // The third argument moves to the front and the others follow. Step114 reads the first
            // argument of codes 56 and 112 in the order made here.
            SetArguments(part, c, a, b);
        }
    });
    Each(eTableCursors, [](TQuistralenObject& cursor) {
        for (int fieldId : {kFieldCursorActiveAnimation, kFieldCursorInactiveAnimation})
            cursor.GetLink(fieldId).SetBool(kFieldAnimationFramePauses, true, kQuiet);
    });
}

// The parts must be named before the dialogs, because a dialog below a part takes that part's new
// name. Other dialogs keep theirs.
void TProjectUpgrade::Step108()
{
    Each(eTableDialogParts, [](TQuistralenObject& part) { part.SetName(BuildDialogPartNumberPath(part)); });
    Each(eTableDialogs, [](TQuistralenObject& dialog) {
        TQuistralenObject parent = dialog.GetParent();
        if (IsIn(parent, eTableDialogParts))
            dialog.SetName(parent.GetName());
    });
}

void TProjectUpgrade::Step109()
{
    Each(eTableActionParts, [](TQuistralenObject& part) {
        int code = Code(part);
        int a = part.GetInt(kFieldActionPartValue1);
        // The first argument was saved in a, so the swap loses nothing. Code 59 includes the parts
        // that Step100 changed from 11.
        if (code == 24 || code == 59 || code == 72 || code == 77) {
            part.SetInt(kFieldActionPartValue1, part.GetInt(kFieldActionPartValue2), kQuiet);
            part.SetInt(kFieldActionPartValue2, a, kQuiet);
        } else if (code == 139 || code == 140) {
            // Turns over the switch that Step101 wrote when it made codes 139 and 140.
            part.SetInt(kFieldActionPartValue1, a == 0 ? 1 : 0, kQuiet);
        }
    });
}

// Splits the first argument of code 30 into a number and a unit. This includes parts that had code
// 104 until Step105.
void TProjectUpgrade::Step110()
{
    Each(eTableActionParts, [](TQuistralenObject& part) {
        if (Code(part) != 30)
            return;
        int unit = 0;
        int t = part.GetInt(kFieldActionPartValue1);
        // Only a part without a target has its number converted. With a target the first argument
        // is left alone and the unit is 0.
        if (part.GetLink(kFieldActionPartTarget).IsInvalid()) {
            // The larger unit is tried first, since a multiple of 60000 is a multiple of 1000 too.
            // 120000 gives 2 with unit 2, 5000 gives 5 with unit 1, and 1500 stays 1500 with unit
            // 0. Zero divides evenly and gets unit 2.
            if (t % 60000 == 0)
                unit = 2, t /= 60000;
            else if (t % 1000 == 0)
                unit = 1, t /= 1000;
            part.SetInt(kFieldActionPartValue1, t, kQuiet);
        }
        part.SetInt(kFieldActionPartValue2, unit, kQuiet);
    });
}

// Makes stand animations from the old sprites of the walk animations, in three passes. The first
// handles walks with a sprite of their own, the second mirrored walks, which need the stands of
// the first. The last removes empty walks and has to wait, because the earlier passes still read
// sprites and directions from them.
void TProjectUpgrade::Step111Outfit(TQuistralenObject& outfit)
{
    TQuistralenObjectList walks, standing;
    outfit.GetLinks(kFieldOutfitWalkAnimations, 0, walks);
    for (TQuistralenObject& walk : walks) {
        if (walk.GetSprite(kFieldAnimationOldSprite).IsEmpty() || walk.GetLink(kFieldAnimationMirrors).IsValid())
            continue;
        int direction = walk.GetInt(kFieldAnimationDirection);
        // Read again for every walk, so that a stand made a moment ago counts. Two walks in the
        // same direction thus give one stand, and a stand the outfit already had is not doubled.
        outfit.GetLinks(kFieldOutfitStandAnimations, 0, standing);
        if (HasDirection(standing, direction))
            continue;
        TQuistralenObject stand = m_Game.CreateObject(eTableAnimations, outfit, kFieldOutfitStandAnimations);
        stand.SetName(walk.GetName());
        // The old single sprite becomes the only frame of the new animation.
        stand.SetSpriteList(kFieldAnimationFrames, {walk.GetSprite(kFieldAnimationOldSprite)}, kQuiet);
        stand.SetPoint(kFieldAnimationCentre, walk.GetPoint(kFieldAnimationCentre), kQuiet);
        stand.SetInt(kFieldAnimationDirection, direction, kQuiet);
        stand.SetInt(kFieldAnimationLoops, 0, kQuiet);
        stand.SetIndex(direction);
    }
    for (TQuistralenObject& walk : walks) {
        TQuistralenObject source = walk.GetLink(kFieldAnimationMirrors);
        if (source.IsInvalid() || source.GetSprite(kFieldAnimationOldSprite).IsEmpty())
            continue;
        int direction = walk.GetInt(kFieldAnimationDirection);
        int mirrored = source.GetInt(kFieldAnimationDirection);
        outfit.GetLinks(kFieldOutfitStandAnimations, 0, standing);
        // Nothing is made when the direction already has a stand, or when the opposite one has no
        // stand that could be mirrored.
        if (HasDirection(standing, direction) || !HasDirection(standing, mirrored))
            continue;
        TQuistralenObject last;
        // If several stands have the source's direction the last one is taken. The test above
        // guarantees that there is at least one.
        for (TQuistralenObject& stand : standing) {
            if (stand.GetInt(kFieldAnimationDirection) == mirrored)
                last = stand;
        }
        TQuistralenObject stand = m_Game.CreateObject(eTableAnimations, outfit, kFieldOutfitStandAnimations);
        stand.SetName(walk.GetName());
        stand.SetInt(kFieldAnimationDirection, direction, kQuiet);
        stand.SetLink(kFieldAnimationMirrors, last, false);
        stand.SetIndex(direction);
    }
    for (TQuistralenObject& walk : walks) {
        // A mirrored walk has no need of frames of its own, so only those without both frames and
        // a mirror source go.
        if (walk.IsValid() && walk.GetListSize(kFieldAnimationFrames) == 0 &&
            walk.GetLink(kFieldAnimationMirrors).IsInvalid())
            m_Game.RemoveObject(walk);
    }
}

// Turns the position of an animation's last frame into an action part that moves the animation.
// Frame object and action are made only where they are missing. With four frames and the last at
// (30, 12), frame object 3 gets a part with code 152 and the arguments 30, 12 and 1.
void TProjectUpgrade::Step111FrameMoves()
{
    Each(eTableAnimations, [this](TQuistralenObject& animation) {
        TQuistralenObject parent = animation.GetParent();
        // Takes in animations of buttons and of objects lying directly in a scene. Those of
        // characters' outfits, cursors or objects held elsewhere are passed over.
        bool placed = IsIn(parent, eTableButtons) ||
            (IsIn(parent, eTableObjects) && IsIn(parent.GetParent(), eTableScenes));
        TSpriteList frames;
        if (!placed || animation.GetBool(kFieldAnimationOldSwitch366) ||
            animation.GetInt(kFieldAnimationLoops) == 1 || animation.GetSpriteList(kFieldAnimationFrames, frames) == 0)
            return;
        TPoint position = frames.back().GetPosition();
        if (position == TPoint(0, 0))
            return;
        int last = static_cast<int>(frames.size()) - 1;
        TQuistralenObjectList frameObjects;
        animation.GetLinks(kFieldAnimationFrameObjects, 0, frameObjects);
        TQuistralenObject frame;
        // An existing object for the last frame is used again, so its action keeps the parts it
        // already has.
        for (TQuistralenObject& candidate : frameObjects) {
            if (candidate.GetInt(kFieldAnimationFrameFrame) == last) {
                frame = candidate;
                break;
            }
        }
        if (frame.IsInvalid()) {
            frame = m_Game.CreateObject(eTableAnimationFrames, animation, kFieldAnimationFrameObjects);
            frame.SetInt(kFieldAnimationFrameFrame, last, kQuiet);
        }
        TQuistralenObject action = frame.GetLink(kFieldAnimationFrameAction);
        if (action.IsInvalid())
            action = m_Game.CreateObject(eTableActions, frame, kFieldAnimationFrameAction);
        TQuistralenObject part = m_Game.CreateObject(eTableActionParts, action, kFieldActionParts);
        SetCode(part, kCodeMoveAnimation);
        SetArguments(part, position.x, position.y, 1);
        // The move goes first; the list length bounds the loop whatever Move answers.
        for (int steps = action.GetListSize(kFieldActionParts); steps > 0 && part.Move(eMoveUp); --steps) {
        }
        // The new part is not in the kept list, so the next walk over the action parts has to read
        // the table again.
        m_PartsStale = true;
    });
}

void TProjectUpgrade::Step111()
{
    Each(eTableOutfits, [this](TQuistralenObject& outfit) { Step111Outfit(outfit); });
    Step111FrameMoves();
    TQuistralenObject game = m_Game.GetGameObject();
    int mode = game.GetInt(kFieldGameActionTextMode);
    // The modes 0 to 2 are kept; anything else falls back to 0.
    if (mode < 0 || mode > 2)
        game.SetInt(kFieldGameActionTextMode, 0, kQuiet);
}

void TProjectUpgrade::Step112()
{
    Each(eTableAnimations, [](TQuistralenObject& animation) {
        // Two old switches become one mode. Random order wins when both are set, giving 2 and not
        // 1.
        int mode = animation.GetBool(kFieldAnimationOldRandomOrder) ? 2
            : animation.GetBool(kFieldAnimationOldBackward)          ? 1
                                                                     : 0;
        animation.SetInt(kFieldAnimationReplayMode, mode, kQuiet);
    });
}

void TProjectUpgrade::Step113()
{
    Each(eTableAnimations, [](TQuistralenObject& animation) {
        TQuistralenObject parent = animation.GetParent();
        // Animations of outfits and cursors keep their centres, among them those set by Step100
        // and Step111. An animation without a valid parent is in neither table, so its centre is
        // cleared.
        if (!IsIn(parent, eTableOutfits) && !IsIn(parent, eTableCursors))
            animation.SetPoint(kFieldAnimationCentre, TPoint(0, 0), kQuiet);
    });
}

// Moves interfaces owned by characters to the game and brings in interface classes. It copies the
// old interfaces, redirects the links to them and their members, makes the parts that name an
// interface name its class, and only then removes the old ones. That order matters, since the map
// from old to new is looked up by the old objects' keys.
void TProjectUpgrade::Step114()
{
    TQuistralenObject game = m_Game.GetGameObject();
    std::array<TQuistralenObject, 5> classes;
    for (size_t i = 0; i < classes.size(); ++i) {
        classes[i] = m_Game.CreateObject(eTableInterfaceClasses, game, kFieldGameInterfaceClasses);
        classes[i].SetString(kFieldInterfaceClassName, kClassNames[i], kQuiet);
    }

    // Every old interface maps to its new one, and each member to the new interface's
    // member at the same position (an invalid handle where the new one has none).
    std::unordered_map<TObjectKey, TQuistralenObject, TObjectKeyHash> renamed;
    // Tells the command groups below which of their buttons belonged to an old interface,
    // including those that have no counterpart in the copy.
    std::unordered_set<TObjectKey, TObjectKeyHash> buttonsOfOld;
    std::vector<TQuistralenObject> replaced;
    auto mapMembers = [&](const TQuistralenObject& from, const TQuistralenObject& to, int fieldId, bool buttons) {
        TQuistralenObjectList oldMembers, newMembers;
        from.GetLinks(fieldId, 1, oldMembers);
        to.GetLinks(fieldId, 1, newMembers);
        for (size_t i = 0; i < oldMembers.size(); ++i) {
            // With three old members and two new ones, the third maps to an invalid handle. Such
            // an entry is still needed: it marks the key as known while giving nothing to redirect
            // to.
            renamed.emplace(oldMembers[i].GetKey(), i < newMembers.size() ? newMembers[i] : TQuistralenObject());
            if (buttons)
                buttonsOfOld.insert(oldMembers[i].GetKey());
        }
    };

    TQuistralenObjectList characters;
    m_Game.GetObjects(eTableCharacters, characters, false);
    std::vector<std::pair<TQuistralenObject, TQuistralenObjectList>> newLists;
    for (TQuistralenObject& character : characters) {
        TQuistralenObjectList interfaces, list;
        character.GetLinks(kFieldCharacterInventoryInterfaces, 1, interfaces);
        // Counts the interfaces taken into the new list, so one that is skipped uses up no place.
        // The first gets the class MainInterface, the second Inventory and all later ones
        // Miscellaneous.
        int position = 1;
        for (TQuistralenObject& interface : interfaces) {
            // An interface listed twice was replaced at its first place already.
            if (renamed.count(interface.GetKey()))
                continue;
            // An interface that no character owns stays the same object and is only given its
            // class. Otherwise the copy takes its place from here on.
            TQuistralenObject target = interface;
            if (IsIn(interface.GetParent(), eTableCharacters)) {
                m_Game.CopyObject(target, interface, game, kFieldGameInterfaces);
                renamed.emplace(interface.GetKey(), target);
                mapMembers(interface, target, kFieldInterfaceButtons, true);
                mapMembers(interface, target, kFieldInterfaceConditions, false);
                mapMembers(interface, target, kFieldInterfaceValues, false);
                replaced.push_back(interface);
            }
            list.Add(target);
            int which = position == 1 ? kClassMain : position == 2 ? kClassInventory : kClassMiscellaneous;
            // The class goes to the copy, not to the old interface, so the parts below must find
            // the copy before they ask for a class.
            target.SetLink(kFieldInterfaceClass, classes[which], false);
            ++position;
        }
        newLists.emplace_back(character, std::move(list));
    }

    // One pass over the referencing objects for all replaced interfaces.
    auto mapped = [&](const TQuistralenObject& old, TQuistralenObject& out) {
        auto it = old.IsValid() ? renamed.find(old.GetKey()) : renamed.end();
        if (it == renamed.end() || it->second.IsInvalid())
            return false;
        out = it->second;
        return true;
    };
    // Changes the link only when its target is in the given table and has a replacement. Every
    // other link stays as it is, which allows the calls below to try one field against several
    // tables.
    auto redirect = [&](TQuistralenObject& holder, int fieldId, int tableIndex) {
        TQuistralenObject target = holder.GetLink(fieldId), replacement;
        if (IsIn(target, tableIndex) && mapped(target, replacement))
            holder.SetLink(fieldId, replacement, false);
    };
    if (!renamed.empty()) {
        // The copies may have brought action parts of their own, which must be redirected as well.
        m_PartsStale = true;
        Each(eTableActionParts, [&](TQuistralenObject& part) {
            int code = Code(part);
            // Parts showing an interface name its class below, found through the map.
            if (code == 90)
                redirect(part, kFieldActionPartTarget, eTableInterfaces);
            if (code == 95 || code == 45 || code == 105)
                redirect(part, kFieldActionPartTarget, eTableButtons);
            // Conditions and values can stand in either target of a part whatever its code, so
            // these are tried for every part.
            for (int fieldId : {kFieldActionPartTarget, kFieldActionPartTarget2}) {
                redirect(part, fieldId, eTableConditions);
                redirect(part, fieldId, eTableValues);
            }
        });
        Each(eTableActions, [&](TQuistralenObject& action) { redirect(action, kFieldActionCommand, eTableButtons); });
        Each(eTableInterfaces,
            [&](TQuistralenObject& interface) { redirect(interface, kFieldInterfaceDefaultCommand, eTableButtons); });
        Each(eTableObjects, [&](TQuistralenObject& object) { redirect(object, kFieldObjectCondition, eTableConditions); });
        Each(eTableButtons, [&](TQuistralenObject& button) {
            redirect(button, kFieldButtonCondition, eTableConditions);
            TQuistralenObjectList group, rebuilt;
            if (!button.GetLinks(kFieldButtonCommandGroup, 0, group))
                return;
            bool changed = false;
            for (TQuistralenObject& member : group) {
                // Buttons of other interfaces keep their place in the group. One of an old
                // interface is replaced by its counterpart, or dropped when it has none.
                if (!buttonsOfOld.count(member.GetKey())) {
                    rebuilt.Add(member);
                    continue;
                }
                changed = true;
                TQuistralenObject replacement;
                if (mapped(member, replacement))
                    rebuilt.Add(replacement);
            }
            // Groups without an old button are not written at all.
            if (changed)
                button.SetLinkList(kFieldButtonCommandGroup, rebuilt, false);
        });
    }
    // Runs even when no interface was replaced, because the arguments and targets of these codes
    // change in every older game.
    Each(eTableActionParts, [&](TQuistralenObject& part) {
        int code = Code(part);
        if (code == 90) {
            part.ClearLink(kFieldActionPartTarget2, false);
            part.SetInt(kFieldActionPartValue1, 0, kQuiet);
            return;
        }
        if (code != 56 && code != 112)
            return;
        int a = part.GetInt(kFieldActionPartValue1);
        int b = part.GetInt(kFieldActionPartValue2);
        int c = part.GetInt(kFieldActionPartValue3);
        TQuistralenObject interface = part.GetLink(kFieldActionPartTarget), replacement;
        if (IsIn(interface, eTableInterfaces) && mapped(interface, replacement))
            interface = replacement;
        TQuistralenObject interfaceClass;
        // Without an interface the first argument chooses the class by place, as the character
        // lists do: 1 the main one, 2 the inventory, anything else Miscellaneous.
        if (interface.IsInvalid()) {
            interfaceClass = classes[a == 1 ? kClassMain : a == 2 ? kClassInventory : kClassMiscellaneous];
        } else {
            interfaceClass = interface.GetLink(kFieldInterfaceClass);
            if (interfaceClass.IsInvalid())
                interfaceClass = classes[kClassMiscellaneous];
        }
        part.SetLink(kFieldActionPartTarget, interfaceClass, false);
        // The first argument has been used up by the choice of class, so the rest move forward.
        // Code 112 with 2, 7, 1 ends with 7, 1, 0; code 56 with the same arguments ends with 7, 0,
        // 0.
        SetArguments(part, b, code == 112 ? c : 0, 0);
    });

    // The old interfaces go last: until then the parts' links still name them.
    for (TQuistralenObject& interface : replaced) {
        if (interface.IsValid())
            m_Game.RemoveObject(interface);
    }
    // Stored after the removals, and with the copies in place of the old interfaces, so no list
    // names a removed one.
    for (auto& [character, list] : newLists)
        character.SetLinkList(kFieldCharacterInventoryInterfaces, list, false);
}

// Works together with Step123, which adds one to every value from 1 up. In a file older than 122
// any value but 0 becomes 2 here and 3 there, while 0 passes through both.
void TProjectUpgrade::Step122()
{
    Each(eTableActionParts, [](TQuistralenObject& part) {
        if (Code(part) == 123 && part.GetInt(kFieldActionPartValue1) != 0)
            part.SetInt(kFieldActionPartValue1, 2, kQuiet);
    });
}

void TProjectUpgrade::Step123()
{
    Each(eTableActionParts, [](TQuistralenObject& part) {
        int value = part.GetInt(kFieldActionPartValue1);
        // A file of version 122 enters at this step with its own values: 1 becomes 2 and 2 becomes
        // 3.
        if (Code(part) == 123 && value >= 1)
            part.SetInt(kFieldActionPartValue1, value + 1, kQuiet);
    });
}

// Folds two arguments of code 103 into one. With a first argument of 0 or 1, a second of 1 to 3
// gives 2 to 4. Without such a second argument, 1 gives 0 and 2 gives 1. Other first arguments are
// kept.
void TProjectUpgrade::Step124()
{
    Each(eTableActionParts, [this](TQuistralenObject& part) {
        if (Code(part) != kCodeIfCurrentObject)
            return;
        int a = part.GetInt(kFieldActionPartValue1);
        int b = part.GetInt(kFieldActionPartValue2);
        bool listed = b >= 1 && b <= 3;
        int result = a;
        if (a == 0 || a == 1)
            result = listed ? b + 1 : a == 0 ? -1 : 0;
        else if (a == 2)
            result = listed ? -1 : 1;
        // -1 stands for a pair that has no meaning in the new form, such as 0 with 0, or 2 with 3.
        // It is stored all the same, and the log names the part so that the game's maker can find
        // it. A part that held -1 before is not reported.
        if (result == -1 && a != -1) {
            result = -1;
            TQuistralenObject action = part.GetParent();
            TQuistralenObject holder = action.GetParent();
            // The holder may be invalid, so the table name stays empty and the ids are logged as
            // -1 in that case.
            std::string table = holder.IsValid() ? m_Game.GetTableSingularName(holder.GetKey().tableId, true) : "";
            LogWarning("IF_CURRENT_OBJECT action part (id: %d) of action '%s' (id: %d) contains invalid settings. "
                       "Action is stored in '%s' (id %d, table: %s). Please correct this settings.",
                part.GetKey().objectId, action.GetName().c_str(), action.IsValid() ? action.GetKey().objectId : -1,
                holder.GetName().c_str(), holder.IsValid() ? holder.GetKey().objectId : -1, table.c_str());
        }
        part.SetInt(kFieldActionPartValue1, result, kQuiet);
        part.SetInt(kFieldActionPartValue2, 0, kQuiet);
    });
}

void TProjectUpgrade::Step127()
{
    Each(eTablePoints, [](TQuistralenObject& point) {
        TQuistralenObjectList connected, kept;
        point.GetLinks(kFieldPointConnections, 0, connected);
        std::unordered_set<TObjectKey, TObjectKeyHash> seen;
        for (TQuistralenObject& other : connected) {
            // The table is tested first, so only links to points enter the set. The first mention
            // of each point is kept in its order: A, B, A becomes A, B.
            if (IsIn(other, eTablePoints) && seen.insert(other.GetKey()).second)
                kept.Add(other);
        }
        // Entries are only ever dropped, so an equal count means an unchanged list and nothing is
        // written.
        if (static_cast<int>(kept.size()) != point.GetListSize(kFieldPointConnections))
            point.SetLinkList(kFieldPointConnections, kept, false);
    });
}

void TProjectUpgrade::Step131()
{
    Each(eTableAnimations, [this](TQuistralenObject& animation) {
        if (animation.GetName() == "<TempMirroredAnimation>")
            m_Game.RemoveObject(animation);
    });
    // A removed animation may take action parts below its frames with it, so the kept list can no
    // longer be relied on.
    m_PartsStale = true;
}

// Removes frame objects that belong to no frame. With three frames the indexes 0 to 2 stay and 3
// goes; an animation without frames of its own loses all its frame objects.
void TProjectUpgrade::Step135()
{
    Each(eTableAnimations, [this](TQuistralenObject& animation) {
        TQuistralenObjectList frames;
        if (!animation.GetLinks(kFieldAnimationFrameObjects, 0, frames))
            return;
        int count = animation.GetListSize(kFieldAnimationFrames);
        for (TQuistralenObject& frame : frames) {
            int index = frame.GetInt(kFieldAnimationFrameFrame);
            if (index < 0 || index >= count)
                m_Game.RemoveObject(frame);
        }
    });
    // The frames' actions may have held action parts, so the list is read again at its next use.
    m_PartsStale = true;
}
