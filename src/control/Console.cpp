/*
 * Runs the command console: keys edit an input line, Return parses and executes it, and Paint
 * draws the input row, the output or a viewer, and the suggestion popup. The input is kept as code
 * points, with the cursor as an index into them, and becomes UTF-8 for parsing and drawing.
 * ParseCommand serves both sides: Execute picks a handler from m_Parsed, and Candidates picks the
 * word lists. Handlers answer through m_Output, which Execute empties beforehand and may wrap
 * afterwards.
 */
#include "control/Console.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "control/GameControl.h"
#include "data/ActionViews.h"
#include "data/CharacterViews.h"
#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/SceneViews.h"
#include "data/SchemaTables.h"
#include "graphics/FontManager.h"
#include "graphics/GraphicsInterface.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"
#include "platform/Utf8.h"
#include "mmedialib/SoundInterface.h"
#include "runtime/ActionHost.h"
#include "runtime/Character.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "script/ScriptHost.h"

namespace {

// SDL key symbols and the left Alt modifier bit, as the game control hands them on.
constexpr int kKeyBackspace = 8, kKeyTab = 9, kKeyReturn = 13, kKeyEscape = 27, kKeyDelete = 127;
constexpr int kKeyUp = 273, kKeyDown = 274, kKeyRight = 275, kKeyLeft = 276, kKeyHome = 278, kKeyEnd = 279;
constexpr int kKeyPageUp = 280, kKeyPageDown = 281;
constexpr int kLeftAlt = 0x100;
// Joined with kTraceAnimations and kTraceActions in one set of flags, so it must not share a bit
// with them.
constexpr int kTracePictures = 4;
constexpr int kCursorBlinkMilliseconds = 400;

// Text for display alone: the parser does not read it, so a new command has to be entered here as
// well. Empty strings become blank lines.
const char* const kHelp[] = {"ADD ITEM item", "", "CHANGE CHARACTER character", "CHANGE SCENE scene [object]", "",
    "CLEAR LOG", "CLEAR TRACE [ANIMATION|ACTION]", "", "EXEC <Scripting-Command>", "", "PRINT ACTIONS",
    "PRINT ANIMATIONS", "PRINT CACHE", "PRINT CHARACTERS", "PRINT CONDITIONS", "PRINT LOG",
    "PRINT PRELOADEDANIMATIONS", "PRINT SCENES", "PRINT SOUNDS", "PRINT TEXTURES", "PRINT VALUES", "",
    "REMOVE ITEM item", "REMOVE ACTION [action|actionId]", "REMOVE ANIMATION [animation|animationId]", "",
    "SET CONDITION condition [TRUE|FALSE]", "SET VALUE value number", "SET CURRENTCHARACTER character",
    "SET CHARACTERTOOBJECT character object", "SET CHARACTERTOSCENE character scene",
    "SET CHARACTERTOSCENEOBJECT character scene object", "SET OUTFIT character outfit",
    "SET TRACE [ANIMATION|ACTION] [ON|OFF]", "SET CONSOLEALPHA alpha", "SET CONSOLEFONT fontnr",
    "SET CONSOLEBGCOLOR color", "SET CONSOLEBGALPHA alpha", "SET CONSOLECOMMANDBGCOLOR color",
    "SET CONSOLECOMMANDBGALPHA alpha", "SET CONSOLETEXTWRAP [ON|OFF]", "", "SHOW ANIMATIONDETAILS [ON|OFF]",
    "SHOW OBJECTANIMATION object animation", "SHOW CHARACTERANIMATION character animation", "SHOW SCENE scene",
    "SHOW CHARACTER character", "SHOW TEXTURES [ON|OFF]", ""};

// The order must match TCommand from eAdd on, because ParseCommand turns the index into a command
// by adding it to eAdd.
const char* const kCommandWords[] = {"ADD", "CHANGE", "CLEAR", "EXEC", "HELP", "PRINT", "REMOVE", "SET", "SHOW"};

// The words allowed after each command word, indexed like kCommandWords.
const std::vector<std::string> kSubWords[] = {
    {"ITEM"},
    {"CHARACTER", "SCENE"},
    {"LOG", "TRACE"},
    {},
    {},
    {"ACTIONS", "ANIMATIONS", "PRELOADEDANIMATIONS", "CACHE", "TEXTURES", "SOUNDS", "CHARACTERS", "CONDITIONS",
        "SCENES", "VALUES", "LOG"},
    {"ITEM", "ACTION", "ANIMATION"},
    {"CONDITION", "VALUE", "CHARACTERTOOBJECT", "CHARACTERTOSCENE", "CHARACTERTOSCENEOBJECT", "OUTFIT", "TRACE",
        "CONSOLEALPHA", "CONSOLEBGALPHA", "CONSOLECOMMANDBGALPHA", "CONSOLEBGCOLOR", "CONSOLECOMMANDBGCOLOR",
        "CONSOLEFONT", "CONSOLETEXTWRAP"},
    {"OBJECTANIMATION", "CHARACTERANIMATION", "SCENE", "CHARACTER", "TEXTURES", "ANIMATIONDETAILS"},
};

struct TColourName {
    const char* name;
    int value; // 0x00BBGGRR
};
// Blue sits in the highest byte, so BLUE is 0xFF0000 and RED is 0x0000FF, the reverse of the
// RRGGBB form a user types.
const TColourName kColours[] = {{"BLACK", 0x000000}, {"BLUE", 0xFF0000}, {"CYAN", 0xFFFF00}, {"GRAY", 0xC0C0C0},
    {"GREEN", 0x00FF00}, {"DARKBLUE", 0x800000}, {"DARKGREEN", 0x008000}, {"DARKRED", 0x000080},
    {"PURPLE", 0x800080}, {"RED", 0x0000FF}, {"WHITE", 0xFFFFFF}, {"YELLOW", 0x00FFFF}};

void TrimLeft(std::string_view& text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
}

// The next word: up to a space, or a quoted text without its quotes, which ends at a
// quote followed by a space or at a quote closing the line (else at the line's end).
std::string NextWord(std::string_view& text, bool quotes)
{
    // The view is moved past the word, so repeated calls walk through the line. With nothing left,
    // the result is an empty word.
    TrimLeft(text);
    std::string word;
    if (quotes && !text.empty() && text.front() == '"') {
        size_t end = 1;
        for (; end < text.size(); ++end) {
            // A quote inside the text does not end it: "a"b" followed by a space is read as a"b,
            // since the middle quote has a letter behind it.
            if (text[end] == '"' && (end + 1 == text.size() || text[end + 1] == ' '))
                break;
        }
        word = std::string(text.substr(1, end - 1));
        // Without a closing quote end is already the text's length, and min keeps the removal from
        // going past it.
        text.remove_prefix(std::min(text.size(), end + 1));
    } else {
        size_t end = std::min(text.find(' '), text.size());
        word = std::string(text.substr(0, end));
        text.remove_prefix(end);
    }
    // Dropping the blanks behind the word makes an empty rest mean that no word follows;
    // ParseCommand relies on this to detect extra arguments.
    TrimLeft(text);
    return word;
}

// A whole decimal int; false for anything else, numbers outside int included.
bool ParseInt(const std::string& text, int& out)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    // Parsing as long long lets a number such as 2147483648 be compared with the int range and
    // refused instead of being cut. ERANGE covers numbers too large even for that.
    if (*end != '\0' || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    return true;
}

const std::vector<std::string> kTraceKinds = {"ALL", "PICTURE", "ANIMATION", "ACTION"};
const std::vector<std::string> kOnOff = {"ON", "OFF"};
const std::vector<std::string> kTrueFalse = {"TRUE", "FALSE"};
// Suggestions only: SetAlpha takes whole numbers between these too. SET VALUE offers the same
// list.
const std::vector<std::string> kAlphas = {"0", "20", "40", "60", "80", "100"};

// The names of the objects of a list, sorted by name.
std::vector<std::string> SortedNames(TQuistralenObjectList& list)
{
    // This reorders the caller's own list, so pass one whose order no longer matters.
    list.SortByName();
    std::vector<std::string> names;
    for (const TQuistralenObject& object : list)
        names.push_back(object.GetName());
    return names;
}

// The names of the running actions or animations, sorted.
std::vector<std::string> RunningNames(bool animations)
{
    TQuistralenObjectList list;
    if (animations)
        GetRunningAnimations(list);
    else
        GetRunningActions(list);
    return SortedNames(list);
}

// The scene the game shows: the scene view's, or the game's field without one.
TQuistralenObject ShownScene(TQuistralen* game)
{
    if (TGameControl* control = GetGameControl())
        return control->GetScene().GetSceneObject();
    return game ? game->GetGameObject().GetLink(kFieldGameShownScene) : TQuistralenObject();
}

// The object of that name among a scene's objects.
TQuistralenObject SceneObjectByName(const TQuistralenObject& scene, const std::string& name)
{
    TQuistralenObject object;
    // Without a valid scene the result is a default object, which the callers detect with
    // IsInvalid.
    if (scene.IsValid())
        scene.FindLinkByName(name, kFieldSceneObjects, object);
    return object;
}

TQuistralenObject ParentScene(const TQuistralenObject& object)
{
    TQuistralenObject parent = object.GetParent();
    // A parent from another table does not count as a scene, and the default object returned then
    // makes MoveCharacterToObject do nothing.
    return parent.IsValid() && parent.GetKey().tableId == eTableScenes ? parent : TQuistralenObject();
}

// Puts a character at an object's walk-to point: on its own scene by its position
// field, onto another scene through the runtime character (its fields without one).
void MoveCharacterToObject(TQuistralenObject character, const TQuistralenObject& object, int direction)
{
    const TQuistralenObject scene = ParentScene(object);
    const TPoint point = object.GetPoint(kFieldObjectWalkTo);
    if (scene.IsInvalid() || character.IsInvalid())
        return;
    // A move within the scene needs just the position, and the direction if one is given; -1
    // stands for leaving the direction as it is.
    if (scene == character.GetLink(kFieldCharacterScene)) {
        character.SetPoint(kFieldCharacterPosition, point, eChangeAndNotify);
        if (direction != -1)
            character.SetInt(kFieldCharacterDirection, direction, eChangeAndNotify);
        return;
    }
    TGameControl* control = GetGameControl();
    TGCharacter* runtime = control ? control->FindCharacter(character) : nullptr;
    if (runtime) {
        // Changing scenes goes through the runtime character when there is one, so that it and the
        // data move together; the pending command is then reset.
        runtime->PlaceOnScene(scene, point, direction);
        control->ResetCommand();
        return;
    }
    // With no runtime character the data fields alone carry the move, and they are written without
    // notification.
    character.SetLink(kFieldCharacterScene, scene, false);
    character.SetPoint(kFieldCharacterPosition, point, eChangeQuietlyIfDifferent);
    if (direction != -1)
        character.SetInt(kFieldCharacterDirection, direction, eChangeQuietlyIfDifferent);
}

void ShowSceneView(const TQuistralenObject& scene)
{
    // An invalid scene or a missing game control makes this a no-op, so callers can pass a link
    // without testing it.
    if (TGameControl* control = GetGameControl(); control && scene.IsValid())
        control->GetScene().ShowScene(scene, false);
}

} // namespace

TConsole::TConsole() { ResetInput(); }

void TConsole::SetLayout(int gameWidth, int gameHeight, int lineHeight)
{
    m_GameWidth = gameWidth;
    m_GameHeight = gameHeight;
    // A missing or broken console font gives no height: one pixel keeps the paging sane.
    m_LineHeight = std::max(1, lineHeight);
}

void TConsole::SetMargins()
{
    if (m_Game && m_Fonts) {
        TPoint size = m_Game->GetGameObject().GetPoint(kFieldGameResolution);
        // The call gets a copy, so the chosen font index stays as it is whatever happens to the
        // argument.
        int index = m_FontIndex;
        m_Fonts->SelectFontByIndex(index);
        SetLayout(size.x, size.y, m_Fonts->GetLineHeight());
    }
    // Wider pictures get wider margins: 1024 and up gives 30, 800 to 1023 gives 20, anything
    // narrower 10.
    int margin = m_GameWidth >= 1024 ? 30 : m_GameWidth >= 800 ? 20 : 10;
    m_MarginX = margin;
    m_MarginY = margin;
}

int TConsole::GetLinesPerPage() const
{
    return std::max(1, (m_GameHeight - m_LineHeight - m_MarginY) / m_LineHeight);
}

int TConsole::GetPage() const
{
    int lines = static_cast<int>(m_Output.size());
    int perPage = GetLinesPerPage();
    int last = lines > 0 ? (lines - 1) / perPage : 0;
    // m_Page may point past output that has become shorter, so it is limited on reading. With 45
    // lines and 22 per page the last page is 44 / 22 = 2, counted from 0.
    return std::clamp(m_Page, 0, last);
}

std::string TConsole::GetPageText() const
{
    if (m_Output.empty())
        return std::string();
    int lines = static_cast<int>(m_Output.size());
    int perPage = GetLinesPerPage();
    // The page count is rounded up: 45 lines at 22 per page give (45 + 21) / 22 = 3.
    return Format("Page %d/%d", GetPage() + 1, (lines + perPage - 1) / perPage);
}

std::vector<std::string> TConsole::GetSuggestions() const
{
    std::vector<std::string> out;
    // m_Shown holds indexes into m_Candidates, so filtering can narrow the list and widen it again
    // without rebuilding the names.
    for (int index : m_Shown)
        out.push_back(m_Candidates[static_cast<size_t>(index)]);
    return out;
}

// Finds the word that contains or touches the cursor and returns its position in the line, counted
// from 0. In "SET VALUE" cursor 3 still belongs to word 0 with range 0 to 3, while cursor 4 gives
// word 1 with range 4 to 9.
int TConsole::FindWord(int& start, int& end) const
{
    int length = static_cast<int>(m_Input.size());
    int index = 0;
    int at = 0;
    while (at < length) {
        while (at < length && m_Input[static_cast<size_t>(at)] == U' ')
            ++at;
        // The cursor stands in blanks or at the end: the loop stops and an empty word at the
        // cursor is reported. "SET " with cursor 4 gives word 1 with start and end both 4.
        if (at >= length || at > m_Cursor)
            break;
        int wordEnd = at + 1;
        if (m_Input[static_cast<size_t>(at)] == U'"') {
            while (wordEnd < length && m_Input[static_cast<size_t>(wordEnd)] != U'"')
                ++wordEnd;
            // The closing quote belongs to the word, so accepting a suggestion replaces it as
            // well; min covers a quote that is still open.
            wordEnd = std::min(length, wordEnd + 1);
        } else {
            while (wordEnd < length && m_Input[static_cast<size_t>(wordEnd)] != U' ')
                ++wordEnd;
        }
        if (m_Cursor <= wordEnd) {
            start = at;
            end = wordEnd;
            return index;
        }
        ++index;
        at = wordEnd;
    }
    start = end = m_Cursor;
    return index;
}

// Builds the full suggestion list for one word of the line: commands for word 0, sub-words for
// word 1, then whatever the chosen sub-word expects. While a viewer is on, just SHOW and its
// viewer switches are offered.
std::vector<std::string> TConsole::Candidates(int wordIndex)
{
    const bool viewing = m_Viewer != eViewerNone;
    if (wordIndex == 0) {
        if (viewing)
            return {"SHOW"};
        return std::vector<std::string>(std::begin(kCommandWords), std::end(kCommandWords));
    }
    // Parses the line as typed so far, since later lists depend on earlier words. This overwrites
    // m_Parsed, which ExecuteLine fills anew before executing.
    ParseCommand();
    const TParsed& parsed = m_Parsed;
    // Also guards the table access below: subtracting eAdd gives a valid index only for commands
    // from eAdd to eShow.
    if (parsed.command < eAdd || parsed.command > eShow || (viewing && parsed.command != eShow))
        return {};
    if (wordIndex == 1) {
        if (viewing)
            return {"ANIMATIONDETAILS", "TEXTURES"};
        return kSubWords[parsed.command - eAdd];
    }
    const std::string& sub = parsed.subWord;
    int argument = wordIndex - 2;
    auto table = [&](int tableIndex) {
        TQuistralenObjectList list;
        if (m_Game)
            m_Game->GetObjects(tableIndex, list, false);
        return SortedNames(list);
    };
    // Looks up the object named by an earlier argument, so that its outfits or objects can be
    // listed. The object stays a default one while that argument has not been typed.
    auto named = [&](size_t i, int tableIndex) {
        TQuistralenObject object;
        if (m_Game && i < parsed.names.size())
            m_Game->GetObjectByName(parsed.names[i], tableIndex, object);
        return object;
    };
    auto linked = [&](const TQuistralenObject& holder, int fieldId) {
        TQuistralenObjectList list;
        holder.GetLinks(fieldId, 0, list);
        return SortedNames(list);
    };
    // The word kinds after the sub-word, per command.
    std::vector<std::function<std::vector<std::string>()>> kinds;
    auto characters = [&] { return table(eTableCharacters); };
    auto scenes = [&] { return table(eTableScenes); };
    // The inner lambda copies the words, because a list such as the colours is a local that is
    // gone by the time the lambda runs.
    auto fixed = [](const std::vector<std::string>& words) { return [words] { return words; }; };
    // Each entry of kinds is a function for one argument position. They are set up cheaply here,
    // and just the one for the current word is called at the end.
    if (parsed.command == eSet) {
        if (sub == "CONDITION")
            kinds = {[&] { return table(eTableConditions); }, fixed(kTrueFalse)};
        else if (sub == "VALUE")
            kinds = {[&] { return table(eTableValues); }, fixed(kAlphas)};
        else if (sub == "CHARACTERTOOBJECT")
            kinds = {characters, [&] { return table(eTableObjects); }};
        else if (sub == "CHARACTERTOSCENE")
            kinds = {characters, scenes};
        else if (sub == "CHARACTERTOSCENEOBJECT")
            kinds = {characters, scenes, [&] { return linked(named(1, eTableScenes), kFieldSceneObjects); }};
        else if (sub == "OUTFIT")
            kinds = {characters, [&] { return linked(named(0, eTableCharacters), kFieldCharacterOutfits); }};
        else if (sub == "TRACE")
            kinds = {fixed(kTraceKinds), fixed(kOnOff)};
        else if (sub == "CONSOLETEXTWRAP")
            kinds = {fixed(kOnOff)};
        else if (sub.find("ALPHA") != std::string::npos)
            kinds = {fixed(kAlphas)};
        else if (sub.find("COLOR") != std::string::npos) {
            std::vector<std::string> colours;
            for (const TColourName& colour : kColours)
                colours.push_back(colour.name);
            kinds = {fixed(colours)};
        }
    } else if (parsed.command == eChange) {
        if (sub == "CHARACTER")
            kinds = {characters};
        else if (sub == "SCENE")
            kinds = {scenes, [&] { return linked(named(0, eTableScenes), kFieldSceneObjects); }};
    } else if (parsed.command == eShow) {
        if (sub == "SCENE")
            kinds = {scenes};
        else if (sub == "CHARACTER")
            kinds = {characters};
        else if (sub == "TEXTURES" || sub == "ANIMATIONDETAILS")
            kinds = {fixed(kOnOff)};
        else if (sub == "CHARACTERANIMATION")
            kinds = {characters, [&] {
                         std::vector<std::string> names;
                         TQuistralenObjectList outfits;
                         named(0, eTableCharacters).GetLinks(kFieldCharacterOutfits, 0, outfits);
                         for (const TQuistralenObject& outfit : outfits) {
                             // The animations of a character are spread over four lists per
                             // outfit, so the names are gathered across all its outfits.
                             for (int list : {kFieldOutfitStandAnimations, kFieldOutfitTalkAnimations,
                                      kFieldOutfitWalkAnimations, kFieldOutfitRandomAnimations}) {
                                 std::vector<std::string> more = linked(outfit, list);
                                 names.insert(names.end(), more.begin(), more.end());
                             }
                         }
                         // Each list came sorted by itself; joined together they need sorting once
                         // more.
                         std::sort(names.begin(), names.end());
                         return names;
                     }};
        else if (sub == "OBJECTANIMATION")
            kinds = {[&] {
                         TQuistralenObjectList objects, animated;
                         ShownScene(m_Game).GetLinks(kFieldSceneObjects, 0, objects);
                         for (const TQuistralenObject& object : objects) {
                             // Objects without animations are left out, as no second argument
                             // could follow them.
                             if (object.GetListSize(kFieldObjectAnimations) > 0)
                                 animated.Add(object);
                         }
                         return SortedNames(animated);
                     },
                [&] {
                    TQuistralenObject object = SceneObjectByName(ShownScene(m_Game), parsed.names.empty() ? std::string() : parsed.names[0]);
                    return linked(object, kFieldObjectAnimations);
                }};
    } else if (parsed.command == eClear && sub == "TRACE") {
        kinds = {fixed(kTraceKinds)};
    } else if ((parsed.command == eAdd || parsed.command == eRemove) && sub == "ITEM") {
        kinds = {[&] {
            TQuistralenObjectList objects, items;
            if (m_Game)
                m_Game->GetObjects(eTableObjects, objects, false);
            for (const TQuistralenObject& object : objects) {
                // Items are ordinary objects carrying a flag, so the whole object table is
                // filtered for it.
                if (object.GetBool(kFieldObjectIsItem))
                    items.Add(object);
            }
            return SortedNames(items);
        }};
    } else if (parsed.command == eRemove && (sub == "ACTION" || sub == "ANIMATION")) {
        kinds = {[sub] { return RunningNames(sub == "ANIMATION"); }};
    }
    // A word beyond the expected arguments gets no suggestions, and neither does a sub-word
    // without an entry above, whose kinds is empty.
    if (argument < 0 || argument >= static_cast<int>(kinds.size()))
        return {};
    return kinds[static_cast<size_t>(argument)]();
}

// Fetches the candidates for the word at the cursor and shows them all. This happens once at the
// start of a word; FilterSuggestions then works on the stored list, so typing does not query the
// game data again.
void TConsole::BeginWord()
{
    int start = 0, end = 0;
    m_SuggestionWord = FindWord(start, end);
    m_Candidates = Candidates(m_SuggestionWord);
    m_Shown.clear();
    for (int i = 0; i < static_cast<int>(m_Candidates.size()); ++i)
        m_Shown.push_back(i);
    m_Selected = 0;
}

void TConsole::FilterSuggestions()
{
    int start = 0, end = 0;
    int word = FindWord(start, end);
    if (word != m_SuggestionWord) {
        m_Shown.clear(); // another word: the popup goes
        return;
    }
    std::string typed;
    // Just the part before the cursor filters. The opening quote is skipped because the stored
    // names have none: with "Old typed after a quote, the prefix is OLD.
    for (int i = start; i < m_Cursor; ++i) {
        if (!(i == start && m_Input[static_cast<size_t>(i)] == U'"'))
            Utf8Append(typed, m_Input[static_cast<size_t>(i)]);
    }
    std::string prefix = Utf8ToUpper(typed);
    m_Shown.clear();
    for (int i = 0; i < static_cast<int>(m_Candidates.size()); ++i) {
        // rfind from position 0 can match only at the very start, so this is a prefix test, made
        // in upper case on both sides.
        if (Utf8ToUpper(m_Candidates[static_cast<size_t>(i)]).rfind(prefix, 0) == 0)
            m_Shown.push_back(i);
    }
    // When the single remaining candidate is already typed in full the popup closes, so that
    // Return executes the line instead of accepting the word again.
    if (m_Shown.size() == 1 && Utf8EqualsNoCase(m_Candidates[static_cast<size_t>(m_Shown[0])], typed))
        m_Shown.clear();
    m_Selected = 0;
}

// Replaces the whole word at the cursor, including any part behind it, with the selected
// suggestion. m_Shown must not be empty; OnKeyDown tests that before calling.
void TConsole::AcceptSuggestion()
{
    int start = 0, end = 0;
    FindWord(start, end);
    std::string chosen = m_Candidates[static_cast<size_t>(m_Shown[static_cast<size_t>(m_Selected)])];
    // A name with a space needs quotes, or NextWord would split it into several arguments.
    if (chosen.find(' ') != std::string::npos)
        chosen = "\"" + chosen + "\"";
    std::u32string replacement;
    for (size_t at = 0; at < chosen.size();)
        replacement.push_back(Utf8Next(chosen, at));
    m_Input.replace(static_cast<size_t>(start), static_cast<size_t>(end - start), replacement);
    // The cursor goes behind the inserted word, counted in code points rather than bytes.
    m_Cursor = start + static_cast<int>(replacement.size());
    m_Shown.clear();
}

void TConsole::SetGame(TQuistralen* game, int fontCount)
{
    // Null is accepted: the code that uses the game tests for it first. The font count is the
    // upper limit for SET CONSOLEFONT.
    m_Game = game;
    m_FontCount = fontCount;
}

std::string TConsole::GetInputLine() const
{
    std::string out;
    for (char32_t c : m_Input)
        Utf8Append(out, c);
    return out;
}

// Clears the line, its parse result and the popup, and restarts the blinking with the cursor
// visible. Output, history, page and viewer stay, which lets ExecuteLine call this after a command
// has answered.
void TConsole::ResetInput()
{
    m_Input.clear();
    m_Cursor = 0;
    m_Parsed = TParsed();
    m_Shown.clear();
    m_Candidates.clear();
    m_Blink.Restart();
    m_BlinkShown = true;
}

bool TConsole::IsCursorShown()
{
    // The state flips when asked for after more than 400 ms, so the blinking depends on Paint
    // calling this.
    if (m_Blink.GetElapsed() > kCursorBlinkMilliseconds) {
        m_BlinkShown = !m_BlinkShown;
        m_Blink.Restart();
    }
    return m_BlinkShown;
}

// Returns true when the console has used the key. While it is open that holds for each key, so
// none is reported as unused; while it is closed, just the Tab that opens it is used.
bool TConsole::OnKeyDown(int unicode, int keySymbol, int modifiers)
{
    if (!m_Open) {
        // Only a game run from its project file has the console.
        if (keySymbol != kKeyTab || TComposedFileManager::IsActive())
            return false;
        m_Open = true;
        ResetInput();
        m_Output.clear();
        // Must follow ResetInput, so that the candidates are those of an empty line, the command
        // words.
        BeginWord();
        return true;
    }
    int length = static_cast<int>(m_Input.size());
    // Requiring a non-empty history also keeps the wrap-around below from dividing by zero.
    bool historyKey = (modifiers & kLeftAlt) != 0 && !m_History.empty();
    // True when bit 0x40 or 0x80 is set, the two Ctrl bits of SDL's modifiers; Shift and the lower
    // bits together reach at most 63.
    bool control = (modifiers & 0xFF) > 63;
    bool suggesting = !m_Shown.empty();
    int lines = static_cast<int>(m_Output.size());
    int lastPage = lines > 0 ? (lines - 1) / GetLinesPerPage() : 0;
    switch (keySymbol) {
    case kKeyTab:
        // An open popup takes Tab, Return and Escape first; closing the console, executing or
        // clearing the line needs the key again once the popup is gone.
        if (suggesting)
            AcceptSuggestion();
        else
            m_Open = false;
        break;
    case kKeyReturn:
        if (suggesting)
            AcceptSuggestion();
        else
            ExecuteLine();
        break;
    case kKeyEscape:
        if (suggesting)
            m_Shown.clear();
        else
            ResetInput();
        break;
    case kKeyBackspace:
    case kKeyDelete:
        if (keySymbol == kKeyBackspace && m_Cursor > 0)
            m_Input.erase(static_cast<size_t>(--m_Cursor), 1);
        else if (keySymbol == kKeyDelete && m_Cursor < length)
            m_Input.erase(static_cast<size_t>(m_Cursor), 1);
        // An emptied line starts over with all command words, while any other edit just narrows
        // the current list.
        if (m_Input.empty())
            BeginWord();
        else
            FilterSuggestions();
        break;
    case kKeyLeft:
    case kKeyRight:
        m_Cursor = keySymbol == kKeyLeft ? std::max(0, m_Cursor - 1) : std::min(length, m_Cursor + 1);
        // The candidates belong to the word where typing began, so moving the cursor closes the
        // popup.
        m_Shown.clear();
        break;
    case kKeyUp:
    case kKeyDown:
        if (historyKey) {
            int count = static_cast<int>(m_History.size());
            // Up from the oldest wraps to the newest, down from the newest to the oldest.
            m_HistoryPosition = keySymbol == kKeyUp ? (m_HistoryPosition + count - 1) % count
                                                    : (m_HistoryPosition + 1) % count;
            std::string line = m_History[static_cast<size_t>(m_HistoryPosition)];
            m_Input.clear();
            for (size_t at = 0; at < line.size();)
                m_Input.push_back(Utf8Next(line, at));
            m_Cursor = static_cast<int>(m_Input.size());
            // A recalled line comes without a popup, so Return executes it at once.
            m_Shown.clear();
        } else if (suggesting) {
            int last = static_cast<int>(m_Shown.size()) - 1;
            m_Selected = std::clamp(m_Selected + (keySymbol == kKeyUp ? -1 : 1), 0, last);
        }
        break;
    case kKeyHome:
    case kKeyEnd:
        // With Ctrl the keys jump within the viewer or the output; without it they move the
        // cursor. The index is kept at 0 or above even when the viewer has no entries.
        if (control && m_Viewer != eViewerNone)
            m_ViewerIndex = keySymbol == kKeyHome ? 0 : std::max(0, GetViewerCount() - 1);
        else if (control)
            m_Page = keySymbol == kKeyHome ? 0 : lastPage;
        else
            m_Cursor = keySymbol == kKeyHome ? 0 : length;
        break;
    case kKeyPageUp:
    case kKeyPageDown:
        // An active viewer takes the paging keys, because it is painted in place of the output.
        if (m_Viewer != eViewerNone)
            m_ViewerIndex = std::clamp(m_ViewerIndex + (keySymbol == kKeyPageUp ? -1 : 1), 0,
                std::max(0, GetViewerCount() - 1));
        else
            m_Page = std::clamp(GetPage() + (keySymbol == kKeyPageUp ? -1 : 1), 0, lastPage);
        break;
    default:
        // Keys that bring no character, such as a modifier on its own, leave the line unchanged.
        if (unicode >= 1) {
            m_Input.insert(static_cast<size_t>(m_Cursor), 1, static_cast<char32_t>(unicode));
            ++m_Cursor;
            int start = 0, end = 0;
            FindWord(start, end);
            // A space outside quotes begins the next word.
            if (unicode == ' ' && start == end)
                BeginWord();
            else
                FilterSuggestions();
        }
        break;
    }
    return true;
}

// Runs the typed line and prepares the console for the next one. The line is copied first because
// ResetInput clears it, and it enters the history even when the command was refused.
void TConsole::ExecuteLine()
{
    std::string line = GetInputLine();
    ParseCommand();
    Execute();
    m_History.push_back(line);
    // The oldest line goes first once the limit is passed.
    if (static_cast<int>(m_History.size()) > kHistorySize)
        m_History.erase(m_History.begin());
    // Alt+Up then brings back the line just entered.
    m_HistoryPosition = 0;
    // Copied because ResetInput also resets m_Parsed, while the command is still needed to decide
    // about the popup.
    TParsed parsed = m_Parsed;
    ResetInput();
    m_Page = 0;
    // These commands have something to read or view, so the popup is not opened over it. After the
    // others the command words are offered again at once.
    bool keepsOutput = parsed.command == ePrint || parsed.command == eHelp ||
        (parsed.command == eShow && parsed.subWord == "TEXTURES");
    if (!keepsOutput)
        BeginWord();
}

// Splits the line into command, sub-word and arguments and records problems as flags without
// replying. Candidates calls it on half-typed lines, so missing arguments are not an error here;
// Execute and its handlers turn flags and gaps into messages.
void TConsole::ParseCommand()
{
    m_Parsed = TParsed();
    std::string line = GetInputLine();
    std::string_view rest(line);
    m_Parsed.commandWord = NextWord(rest, false);
    std::string upper = Utf8ToUpper(m_Parsed.commandWord);
    // Assume an unknown word until the table below finds it; an empty line is kept apart as eNone.
    m_Parsed.command = m_Parsed.commandWord.empty() ? eNone : eUnknown;
    for (size_t i = 0; i < std::size(kCommandWords); ++i) {
        if (upper == kCommandWords[i])
            m_Parsed.command = static_cast<TCommand>(eAdd + i);
    }
    if (m_Parsed.command == eExec) {
        // The script text is kept as typed, quotes and inner spaces included, so it is not split
        // any further.
        m_Parsed.rest = std::string(rest);
        return;
    }
    if (m_Parsed.command == eNone || m_Parsed.command == eUnknown || m_Parsed.command == eHelp) {
        // HELP takes no argument; an unknown command is reported as such and not for its extra
        // words.
        m_Parsed.leftOver = m_Parsed.command == eHelp && !rest.empty();
        return;
    }
    m_Parsed.subWord = Utf8ToUpper(NextWord(rest, false));
    const std::string& sub = m_Parsed.subWord;
    const std::vector<std::string>& allowed = kSubWords[m_Parsed.command - eAdd];
    if (std::find(allowed.begin(), allowed.end(), sub) == allowed.end()) {
        m_Parsed.badSubWord = true;
        return;
    }
    // How many names and whether one further word (number, colour, switch) follow.
    int names = 0;
    bool further = false;
    // Sub-words that match no branch, such as LOG or CONDITIONS, expect nothing, so a word behind
    // them sets leftOver.
    if (sub == "CONDITION" || sub == "VALUE" || sub == "OUTFIT" || sub == "CHARACTERTOOBJECT" ||
        sub == "CHARACTERTOSCENE")
        names = 2;
    else if (sub == "CHARACTERTOSCENEOBJECT")
        names = 3;
    else if (sub == "TRACE")
        names = m_Parsed.command == eSet ? 2 : 1;
    else if (sub.rfind("CONSOLE", 0) == 0 || sub == "TEXTURES" || sub == "ANIMATIONDETAILS")
        further = true;
    else if (sub == "SCENE" && m_Parsed.command == eChange)
        names = 2;
    else if (sub == "ITEM" || sub == "ACTION" || sub == "ANIMATION" || sub == "CHARACTER" || sub == "SCENE")
        names = 1;
    else if (sub == "OBJECTANIMATION" || sub == "CHARACTERANIMATION")
        names = 2;
    // Stops at the end of the line, so names may be shorter than expected. Handlers read a missing
    // name as an empty string or check the size.
    for (int i = 0; i < names && !rest.empty(); ++i)
        m_Parsed.names.push_back(NextWord(rest, true));
    if (further && !rest.empty())
        m_Parsed.rest = NextWord(rest, false);
    m_Parsed.leftOver = !rest.empty();
}

// Checks the parser's flags, hands the command to its handler and then wraps the text. Clearing
// the output first means that it holds the answer of the latest command alone.
void TConsole::Execute()
{
    m_Output.clear();
    const TParsed& parsed = m_Parsed;
    if (parsed.badSubWord) {
        Reply("Invalid Command Argument");
        return;
    }
    if (parsed.leftOver) {
        Reply("Too Many Arguments");
        return;
    }
    switch (parsed.command) {
    case eNone:
    case eUnknown: Reply("Invalid Command"); break;
    case eHelp: PrintHelp(); break;
    case eExec: ExecScript(); break;
    case eSet: ExecuteSet(); break;
    case eClear: ExecuteClear(); break;
    case eAdd:
    case eRemove:
        // ADD allows ITEM alone, so ACTION and ANIMATION can arrive here just with REMOVE.
        if (parsed.subWord == "ITEM")
            ExecuteItem();
        else
            ExecuteRemoveRunning();
        break;
    case eChange: ExecuteChange(); break;
    case ePrint: ExecutePrint(); break;
    case eShow: ExecuteShow(); break;
    default: break;
    }
    // Wrapping waits until the handler is done, and the page count then follows the wrapped lines.
    // The font is selected first because the widths depend on it.
    if (m_TextWrap && m_Fonts) {
        int index = m_FontIndex;
        m_Fonts->SelectFontByIndex(index);
        m_Fonts->WrapTexts(m_Output, m_GameWidth - m_MarginX);
    }
}

std::vector<std::string> TConsole::GetHelpLines() { return std::vector<std::string>(std::begin(kHelp), std::end(kHelp)); }

void TConsole::PrintHelp()
{
    for (const std::string& line : GetHelpLines())
        Reply(line);
}

// Turns a percentage into a factor, so 40 becomes 0.4. Numbers below minimum or above 100 and text
// that is no number return false and leave target unchanged.
bool TConsole::SetAlpha(float& target, int minimum)
{
    int value = 0;
    if (!ParseInt(m_Parsed.rest, value) || value < minimum || value > 100)
        return false;
    target = static_cast<float>(value) / 100.0f;
    return true;
}

bool TConsole::SetColour(int& target)
{
    for (const TColourName& colour : kColours) {
        if (EqualsNoCase(m_Parsed.rest, colour.name)) {
            target = colour.value;
            return true;
        }
    }
    const std::string& text = m_Parsed.rest;
    // Six hex digits at most fit an int, and testing each character rules out a sign or a 0x
    // prefix that strtol would accept.
    if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    // FF8000 moves 00 to the top, keeps 80 and puts FF at the bottom, giving 0x0080FF. Short input
    // fills from the right, so FF alone is blue, 0xFF0000.
    int rgb = static_cast<int>(std::strtol(text.c_str(), nullptr, 16));
    // Typed as RRGGBB, kept as 0x00BBGGRR.
    target = ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
    return true;
}

// Expects kind in upper case. An unknown or empty kind yields no bits and is refused, so CLEAR
// TRACE without a kind changes nothing.
void TConsole::SetTrace(const std::string& kind, bool on)
{
    int bits = kind == "ALL"             ? (kTraceAnimations | kTraceActions | kTracePictures)
        : kind == "PICTURE"             ? kTracePictures
        : kind == "ANIMATION"           ? kTraceAnimations
        : kind == "ACTION"              ? kTraceActions
                                         : 0;
    if (bits == 0) {
        Reply("Invalid Command Argument");
        return;
    }
    uint8_t flags = GetTraceFlags();
    // Just the chosen bits are set or cleared; the other kinds of trace keep their state.
    SetTraceFlags(static_cast<uint8_t>(on ? flags | bits : flags & ~bits));
    Reply(on ? "Trace Added" : "Trace Cleared");
}

void TConsole::Paint()
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    // The methods called from here use the fonts and graphics without testing them again, so they
    // depend on this check.
    if (!m_Open || !m_Fonts || !graphics)
        return;
    int index = m_FontIndex;
    m_Fonts->SelectFontByIndex(index);
    // Read anew on each paint, because SET CONSOLEFONT may have changed the font and paging
    // depends on the height.
    m_LineHeight = std::max(1, m_Fonts->GetLineHeight());
    int line = m_LineHeight;
    auto width = [&](const std::string& text) { return TextWidth(text); };
    // The input row scrolls by half the picture when the cursor nears an edge.
    std::string input = GetInputLine();
    std::string beforeCursor;
    for (int i = 0; i < m_Cursor; ++i)
        Utf8Append(beforeCursor, m_Input[static_cast<size_t>(i)]);
    // The cursor's place is measured from the text before it, as characters differ in width.
    int cursorX = width(beforeCursor);
    // At width 640 the right limit is 512: a cursor at 520 scrolls by 320 and then appears at 200.
    // The left limit is 128, and scrolling back stops at 0.
    if (cursorX - m_Scroll > m_GameWidth * 4 / 5)
        m_Scroll += m_GameWidth / 2;
    else if (cursorX - m_Scroll < m_GameWidth / 5)
        m_Scroll = std::max(0, m_Scroll - m_GameWidth / 2);
    int y = m_MarginY;
    graphics->FillRect(TRect(0, y, m_GameWidth, line), m_InputBackgroundColour, m_InputBackgroundAlpha);
    int x = m_MarginX - m_Scroll;
    m_Fonts->DrawText(">", 0, TPoint(x, y), m_TextAlpha);
    int textX = x + width("> ");
    m_Fonts->DrawText(input, 0, TPoint(textX, y), m_TextAlpha);
    if (IsCursorShown())
        m_Fonts->DrawText("_", 0, TPoint(textX + cursorX, y), m_TextAlpha);

    int top = y + line;
    // A viewer takes the place of the command output; both begin right below the input row.
    if (m_Viewer != eViewerNone) {
        std::vector<std::string> lines = GetViewerLines();
        for (const std::string& text : lines) {
            m_Fonts->DrawText(text, 0, TPoint(m_MarginX, top), m_TextAlpha);
            top += line;
        }
        if (m_Viewer == eViewerTextures) {
            TPoint position(m_MarginX, top);
            std::string info;
            // When there is nothing to draw for this index, the text says so in place of the
            // details.
            if (!graphics->DrawTextureInfo(m_ViewerIndex, position, m_BackgroundColour, m_BackgroundAlpha, info))
                info = "Texture Is Empty";
            m_Fonts->DrawText(info, 0, position, m_TextAlpha);
        }
    } else {
        PaintOutput(y);
    }
    // Painted last so that the popup lies over the output or viewer.
    PaintSuggestions(textX, y);
}

int TConsole::TextWidth(const std::string& text) const
{
    int w = 0, h = 0;
    // Measures in the currently selected font, so Paint must have selected the console font
    // before.
    m_Fonts->GetTextExtent(text, w, h);
    return w;
}

void TConsole::PaintOutput(int y)
{
    int line = m_LineHeight;
    std::string pageText = GetPageText();
    if (!pageText.empty())
        m_Fonts->DrawText(pageText, 1, TPoint(m_GameWidth - m_MarginX, y), m_TextAlpha);
    int perPage = GetLinesPerPage();
    size_t first = static_cast<size_t>(GetPage() * perPage);
    size_t last = std::min(m_Output.size(), first + static_cast<size_t>(perPage));
    int top = y + line;
    TGraphicsInterface* graphics = GetGraphicsInterface();
    // Without lines no background is drawn, and a part-filled page gets one just as tall as its
    // text.
    if (first < last) {
        graphics->FillRect(TRect(0, top, m_GameWidth, static_cast<int>(last - first) * line), m_BackgroundColour,
            m_BackgroundAlpha);
        for (size_t i = first; i < last; ++i)
            m_Fonts->DrawText(m_Output[i], 0, TPoint(m_MarginX, top + static_cast<int>(i - first) * line), m_TextAlpha);
    }

}

void TConsole::PaintSuggestions(int textX, int y)
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    int line = m_LineHeight;
    auto width = [&](const std::string& text) { return TextWidth(text); };
    if (m_Shown.empty())
        return;
    int start = 0, end = 0;
    // The popup hangs below the start of the word being typed, so the text before that word is
    // measured for its left edge.
    FindWord(start, end);
    std::string beforeWord;
    for (int i = 0; i < start; ++i)
        Utf8Append(beforeWord, m_Input[static_cast<size_t>(i)]);
    int rows = std::max(1, (m_GameHeight - 3 * line - m_MarginY) / line);
    int shown = std::min(rows, static_cast<int>(m_Shown.size()));
    bool more = static_cast<int>(m_Shown.size()) > shown;
    // Starting from the width of "..." makes sure that this row fits even among very short names.
    int popupWidth = width("...");
    for (int i = 0; i < shown; ++i)
        popupWidth = std::max(popupWidth, width(m_Candidates[static_cast<size_t>(m_Shown[static_cast<size_t>(i)])]));
    int popupX = textX + width(beforeWord);
    int popupY = y + line + 2;
    // One pixel larger on each side than the rows, so the border does not run through the text.
    TRect frame(popupX - 1, popupY - 1, popupWidth + 2, (shown + (more ? 1 : 0)) * line + 2);
    graphics->FillRect(frame, 0x000000, 0.7f);
    graphics->DrawRect(frame, 0xA0A0A0, 1.0f);
    for (int i = 0; i < shown; ++i) {
        if (i == m_Selected)
            graphics->FillRect(TRect(popupX, popupY + i * line, popupWidth, line), 0x0000D0, 0.9f);
        m_Fonts->DrawText(m_Candidates[static_cast<size_t>(m_Shown[static_cast<size_t>(i)])], 0,
            TPoint(popupX, popupY + i * line), 1.0f);
    }
    if (more)
        m_Fonts->DrawText("...", 0, TPoint(popupX, popupY + shown * line), 1.0f);
}

// Applies a console setting or changes game data. The settings report a refused value through
// valid and are silent on success; the other branches send their own reply, and some return early.
void TConsole::ExecuteSet()
{
    const TParsed& parsed = m_Parsed;
    const std::string& sub = parsed.subWord;
    auto name = [&](size_t i) { return i < parsed.names.size() ? parsed.names[i] : std::string(); };
    bool valid = true;
    if (sub == "CONSOLEALPHA") {
        // The text needs at least 10 percent, so it cannot be made invisible; the backgrounds may
        // go down to 0.
        valid = SetAlpha(m_TextAlpha, 10);
    } else if (sub == "CONSOLEBGALPHA") {
        valid = SetAlpha(m_BackgroundAlpha, 0);
    } else if (sub == "CONSOLECOMMANDBGALPHA") {
        valid = SetAlpha(m_InputBackgroundAlpha, 0);
    } else if (sub == "CONSOLEBGCOLOR") {
        valid = SetColour(m_BackgroundColour);
    } else if (sub == "CONSOLECOMMANDBGCOLOR") {
        valid = SetColour(m_InputBackgroundColour);
    } else if (sub == "CONSOLEFONT") {
        int number = 0;
        // Fonts are numbered from 1 for the user and from 0 inside: with three fonts 1 to 3 are
        // accepted and stored as 0 to 2.
        valid = ParseInt(parsed.rest, number) && number >= 1 && number <= m_FontCount;
        if (valid)
            m_FontIndex = number - 1;
    } else if (sub == "CONSOLETEXTWRAP") {
        std::string word = Utf8ToUpper(parsed.rest);
        if (word != "ON" && word != "OFF")
            Reply("Invalid Command Argument");
        else
            m_TextWrap = word == "ON";
    } else if (sub == "TRACE") {
        std::string onOff = Utf8ToUpper(name(1));
        if (onOff != "ON" && onOff != "OFF")
            Reply("Invalid Command Argument");
        else
            SetTrace(Utf8ToUpper(name(0)), onOff == "ON");
    } else if (sub == "VALUE" || sub == "CONDITION") {
        bool isValue = sub == "VALUE";
        TQuistralenObject object;
        if (!m_Game || !m_Game->GetObjectByName(name(0), isValue ? eTableValues : eTableConditions, object)) {
            Reply(Format("Object %s Not Found", name(0).c_str()));
            return;
        }
        if (isValue) {
            int number = 0;
            // A missing number arrives as an empty string, which ParseInt refuses, so it gets the
            // same reply as a malformed one.
            if (!ParseInt(name(1), number)) {
                Reply("Invalid Command Value");
                return;
            }
            // The value is written just when it differs, so setting the same number again sends no
            // notification.
            bool changed = object.GetInt(kFieldValueValue) != number;
            if (changed)
                object.SetInt(kFieldValueValue, number, eChangeAndNotify);
            Reply(changed ? "Value Changed" : "Value Not Changed");
        } else {
            std::string truth = Utf8ToUpper(name(1));
            if (truth != "TRUE" && truth != "FALSE")
                Reply("Invalid Command Argument");
            else
                Reply(TTCondition(object).SetValue(truth == "TRUE") ? "Condition Changed" : "Condition Not Changed");
        }
    } else if (sub == "OUTFIT") {
        TQuistralenObject character, outfit;
        if (!FindNamed(name(0), eTableCharacters, character) || !FindNamed(name(1), eTableOutfits, outfit))
            return;
        // The outfit was looked up by name among all outfits, so its owner has to be compared
        // before it is put on this character.
        if (outfit.GetParent() != character) {
            Reply("Outfit Does Not Belong To Character");
            return;
        }
        character.SetLink(kFieldCharacterCurrentOutfit, outfit, true);
        Reply("Outfit Changed");
    } else if (sub.rfind("CHARACTERTO", 0) == 0) {
        ExecuteMove();
    } else {
        Reply("Invalid Command Argument");
    }
    if (!valid)
        Reply("Invalid Command Value");
}

void TConsole::ExecuteClear()
{
    const std::string& sub = m_Parsed.subWord;
    if (sub == "LOG")
        ClearLog();
    else if (sub == "TRACE")
        SetTrace(m_Parsed.names.empty() ? std::string() : Utf8ToUpper(m_Parsed.names[0]), false);
    else
        Reply("Invalid Command Argument");
}

void TConsole::ClearLog()
{
    Reply(TruncateLogFile() ? "Log Cleared" : "Failed To Clear Log");
}

void TConsole::ExecScript()
{
    std::string error;
    if (GetScriptHost().Exec(m_Parsed.rest, error))
        Reply("Success Executing Script");
    else
        Reply("Script Execution Failed:" + error);
}

// Switches units at decimal limits but divides by powers of two: 9999 stays in bytes, 10000
// becomes 9 KB, and 10000000 becomes 9 MB.
std::string TConsole::FormatMemoryLine(int64_t bytes)
{
    std::string size = bytes < 10000 ? Format("%d Bytes", static_cast<int>(bytes))
        : bytes < 10000000          ? Format("%d KB", static_cast<int>(bytes >> 10))
                                    : Format("%d MB", static_cast<int>(bytes >> 20));
    return "Total size of all active animations in graphics memory: " + size;
}

// Looks up an object by name and replies itself when it is missing, so callers simply return on
// false. Without a game nothing is found.
bool TConsole::FindNamed(const std::string& name, int table, TQuistralenObject& object)
{
    if (m_Game && m_Game->GetObjectByName(name, table, object))
        return true;
    Reply(Format("Object %s Not Found", name.c_str()));
    return false;
}

void TConsole::ExecuteItem()
{
    const std::string name = m_Parsed.names.empty() ? std::string() : m_Parsed.names[0];
    TQuistralenObject item;
    TQuistralenObjectList objects;
    if (m_Game)
        m_Game->GetObjects(eTableObjects, objects, false);
    for (const TQuistralenObject& object : objects) {
        // Comparing just flagged objects keeps another object of the same name from being taken;
        // the first match counts.
        if (item.IsInvalid() && object.GetBool(kFieldObjectIsItem) && object.GetName() == name)
            item = object;
    }
    TTCharacter character(m_Game ? m_Game->GetGameObject().GetLink(kFieldGameCurrentCharacter) : TQuistralenObject());
    // A missing current character gives the same reply as a missing item, as there is nobody to
    // add it to or take it from.
    if (item.IsInvalid() || character.IsInvalid()) {
        Reply(Format("Object %s Not Found", name.c_str()));
    } else if (m_Parsed.command == eAdd) {
        Reply(character.AddItem(item, true) ? "Item Added" : "Item Already Exists");
    } else {
        Reply(character.RemoveItem(item) ? "Item Removed" : "Item Does Not Exist");
    }
}

void TConsole::ExecuteRemoveRunning()
{
    const std::string name = m_Parsed.names.empty() ? std::string() : m_Parsed.names[0];
    const bool animation = m_Parsed.subWord == "ANIMATION";
    TQuistralenObject running = animation ? FindRunningAnimationByName(name) : FindRunningActionByName(name);
    int id = 0;
    // The name has priority: the number is tried as an id just when nothing running carries that
    // text as its name.
    if (running.IsInvalid() && ParseInt(name, id))
        running = animation ? FindRunningAnimationById(id) : FindRunningActionById(id);
    if (running.IsInvalid()) {
        Reply(Format("Object %s Not Found", name.c_str()));
        return;
    }
    if (!animation) {
        StopAction(running, false);
        Reply("Action Removed");
        return;
    }
    // The running animation's own record knows its data animation.
    TGAnimation* shown = nullptr;
    // The null returned past the last record ends the search. The record is needed because
    // stopping works on the data animation, not on the running entry.
    for (int i = 0; TGAnimation* each = GetRunningAnimationAt(i); ++i) {
        if (TQuistralenObject(*each) == running)
            shown = each;
    }
    if (!shown)
        return;
    const TQuistralenObject data = shown->GetDataObject();
    // A preloaded animation is unloaded, while one that is not is hidden, so the two cases end
    // differently.
    if (running.GetBool(kFieldActiveAnimationPreloaded)) {
        UnloadAnimation(data);
        Reply("Animation Unloaded");
    } else {
        HideAnimation(data);
        Reply("Animation Stopped");
    }
}

// Switches the current character, or takes that character to an object on another scene and shows
// the scene. A successful scene change gives no reply.
void TConsole::ExecuteChange()
{
    const std::vector<std::string>& names = m_Parsed.names;
    const std::string first = names.empty() ? std::string() : names[0];
    if (m_Parsed.subWord == "CHARACTER") {
        TQuistralenObject character;
        if (!FindNamed(first, eTableCharacters, character))
            return;
        if (TGameControl* control = GetGameControl())
            control->SetCurrentCharacter(character, false, TQuistralenObject());
        Reply("Current Character Changed");
        return;
    }
    TQuistralenObject scene;
    if (!FindNamed(first, eTableScenes, scene))
        return;
    TQuistralenObject object;
    if (names.size() > 1) {
        object = SceneObjectByName(scene, names[1]);
        if (object.IsInvalid()) {
            Reply(Format("Object %s Not Found", names[1].c_str()));
            return;
        }
    } else {
        TQuistralenObjectList objects;
        scene.GetLinks(kFieldSceneObjects, 0, objects);
        // Without a named object the scene's first one supplies the place to stand, so a scene
        // without objects cannot be entered this way.
        if (objects.empty()) {
            Reply(Format("The Scene %s Has No Objects", first.c_str()));
            return;
        }
        object = objects[0];
    }
    // The current character goes to the object, facing away from it, and the view
    // changes to its scene without the transition.
    const int facing = object.GetInt(kFieldObjectDirection);
    // -1 means that the object sets no direction and is passed on unchanged; any other value is
    // turned around.
    const int direction = facing == -1 ? -1 : OppositeDirection(facing);
    TGameControl* control = GetGameControl();
    TGCharacter* current = control ? control->GetCurrentCharacter() : nullptr;
    if (current)
        current->PlaceOnScene(scene, object.GetPoint(kFieldObjectWalkTo), direction);
    ShowSceneView(scene);
}

// Places a character at an object found in one of three ways: by name alone, by scene and name, or
// as the first object of a scene. Each failed step replies and returns before anything is moved.
void TConsole::ExecuteMove()
{
    const std::string& sub = m_Parsed.subWord;
    auto name = [&](size_t i) { return i < m_Parsed.names.size() ? m_Parsed.names[i] : std::string(); };
    TQuistralenObject character;
    if (!FindNamed(name(0), eTableCharacters, character))
        return;
    TQuistralenObject object;
    if (sub == "CHARACTERTOOBJECT") {
        // The shown scene is searched first, so of several objects with the same name the one on
        // screen is preferred; the whole game follows.
        object = SceneObjectByName(ShownScene(m_Game), name(1));
        if (object.IsInvalid() && !FindNamed(name(1), eTableObjects, object))
            return;
    } else {
        TQuistralenObject scene;
        if (!FindNamed(name(1), eTableScenes, scene))
            return;
        if (sub == "CHARACTERTOSCENEOBJECT") {
            object = SceneObjectByName(scene, name(2));
            if (object.IsInvalid()) {
                Reply(Format("Object %s Not Found", name(2).c_str()));
                return;
            }
        } else {
            TQuistralenObjectList objects;
            scene.GetLinks(kFieldSceneObjects, 0, objects);
            // A menu scene is refused even if it has objects.
            if (scene.GetBool(kFieldSceneIsMenu)) {
                Reply("Scene Is Not A Playable Scene");
                return;
            }
            if (objects.empty()) {
                Reply("Scene Has No Objects");
                return;
            }
            object = objects[0];
            if (object.IsInvalid()) {
                Reply("Object \"Scene Object\" Not Found");
                return;
            }
        }
    }
    // -1 keeps the character's direction, unlike CHANGE SCENE, which turns the character.
    MoveCharacterToObject(character, object, -1);
    Reply("Character Set To Object");
}

// Writes the requested list into the output. The lists that do not need the game are tested first;
// the remaining ones stay empty without a game.
void TConsole::ExecutePrint()
{
    const std::string& sub = m_Parsed.subWord;
    TGraphicsInterface* graphics = GetGraphicsInterface();
    if (sub == "LOG") {
        std::ifstream log(GetLogFilePath(), std::ios::binary);
        if (GetLogFilePath().empty() || !log) {
            Reply("Failed To Open Log");
            return;
        }
        Reply("Log Output:");
        for (std::string line; std::getline(log, line);) {
            // The log is opened in binary mode, so the carriage return of a CRLF line end is still
            // there and has to be removed.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            Reply(line);
        }
        Reply("End Of Log");
    } else if (sub == "ACTIONS") {
        PrintActions(m_Output);
    } else if (sub == "ANIMATIONS" || sub == "PRELOADEDANIMATIONS") {
        PrintAnimations(m_Output, sub == "PRELOADEDANIMATIONS");
        Reply("");
        Reply(FormatMemoryLine(GetRunningAnimationsMemorySize()));
    } else if (sub == "CACHE") {
        if (graphics)
            graphics->CacheDump(m_Output);
    } else if (sub == "TEXTURES") {
        if (graphics)
            graphics->DumpTextureStatistics(m_Output);
    } else if (sub == "SOUNDS") {
        // Without a sound interface the output simply stays empty.
        if (TSoundInterface* sound = GetActionHost().GetSoundInterface())
            sound->Dump(m_Output);
    } else if (m_Game) {
        if (sub == "CHARACTERS")
            PrintAllCharacters(m_Output, *m_Game);
        else if (sub == "CONDITIONS")
            PrintAllConditions(m_Output, *m_Game);
        else if (sub == "SCENES")
            PrintAllScenes(m_Output, *m_Game);
        else if (sub == "VALUES")
            PrintAllValues(m_Output, *m_Game);
    }
}

// Opens or closes a viewer, shows a scene or starts an animation. Successful commands give no
// reply, since their effect is seen on the screen.
void TConsole::ExecuteShow()
{
    const std::string& sub = m_Parsed.subWord;
    auto name = [&](size_t i) { return i < m_Parsed.names.size() ? m_Parsed.names[i] : std::string(); };
    if (sub == "TEXTURES" || sub == "ANIMATIONDETAILS") {
        const std::string word = Utf8ToUpper(m_Parsed.rest);
        if (word != "ON" && word != "OFF") {
            Reply("Invalid Command Value");
            return;
        }
        // OFF closes whichever viewer is on, regardless of which of the two names was typed.
        m_Viewer = word == "OFF" ? eViewerNone : sub == "TEXTURES" ? eViewerTextures : eViewerAnimations;
        m_ViewerIndex = 0;
    } else if (sub == "SCENE" || sub == "CHARACTER") {
        TQuistralenObject found;
        if (!FindNamed(name(0), sub == "SCENE" ? eTableScenes : eTableCharacters, found))
            return;
        // For a character the view goes to the scene the character is on.
        ShowSceneView(sub == "SCENE" ? found : found.GetLink(kFieldCharacterScene));
    } else if (sub == "OBJECTANIMATION" || sub == "CHARACTERANIMATION") {
        TQuistralenObject animation;
        if (sub == "OBJECTANIMATION") {
            // Object animations are searched in the shown scene alone, whereas a character is
            // looked up in the whole game.
            animation = FindObjectAnimationByName(ShownScene(m_Game), name(0), name(1));
        } else {
            TQuistralenObject character;
            if (!FindNamed(name(0), eTableCharacters, character))
                return;
            animation = FindCharacterAnimationByName(character, name(1));
        }
        if (animation.IsInvalid())
            Reply(Format("Object %s Not Found", name(1).c_str()));
        else
            StartOwnedAnimation(animation, false);
    }
}

// Counts what the current viewer can page through, 0 without a viewer or graphics. OnKeyDown
// limits the index with it, so the count is taken fresh at each key.
int TConsole::GetViewerCount() const
{
    if (m_Viewer == eViewerTextures) {
        TGraphicsInterface* graphics = GetGraphicsInterface();
        return graphics ? graphics->GetTextureCount() : 0;
    }
    return m_Viewer == eViewerAnimations ? GetRunningAnimationCount() : 0;
}

// Builds the text lines above the viewer's picture. For animations it may also lower
// m_ViewerIndex, so painting changes the state.
std::vector<std::string> TConsole::GetViewerLines()
{
    std::vector<std::string> lines;
    const int count = GetViewerCount();
    if (m_Viewer == eViewerTextures) {
        // Counted from 1 for the user, while the index itself starts at 0.
        lines.push_back(Format("Texture Index: %d/%d", m_ViewerIndex + 1, count));
    } else if (m_Viewer == eViewerAnimations) {
        // Animations end while the page shows: the index follows the list (-1 when
        // none runs, and then no details).
        m_ViewerIndex = std::min(m_ViewerIndex, count - 1);
        lines.push_back(Format("Animation: %d/%d", m_ViewerIndex + 1, count));
        if (TGAnimation* animation = GetRunningAnimationAt(m_ViewerIndex))
            FormatAnimationDetails(*animation, lines);
        lines.push_back("");
        lines.push_back(FormatMemoryLine(GetRunningAnimationsMemorySize()));
    }
    return lines;
}
