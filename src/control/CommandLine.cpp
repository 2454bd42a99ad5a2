/*
 * Turns the program's words into stored options and one free parameter, led by a single table that
 * also produces the usage text. Parse drops earlier results, looks each option up in the table and
 * stores its value under the short name, whichever form was typed, so the getters expect short
 * names. A failed Parse stops at the offending word and keeps what it had stored until then, so
 * the results are complete only after it returns true.
 */
#include "control/CommandLine.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/StringUtil.h"

namespace {

const char* const kParameterHelp = "input file";
const char* const kHelpText = "show this help message";

// These words are missing from the option table, so Parse has to test for them before its lookup.
bool IsHelpWord(const std::string& word) { return word == "-h" || word == "--help" || word == "-?"; }

bool ParseLong(const std::string& text, long& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text.c_str(), &end, 10);
    // errno catches a number outside long, and a character left at end catches "12x" as well as
    // text without digits. The caller's value stays unchanged on failure.
    if (errno != 0 || *end != '\0' || end == text.c_str())
        return false;
    value = v;
    return true;
}

} // namespace

const std::vector<TCommandLine::TEntry>& TCommandLine::Entries()
{
    // Built on the first call and shared by parsing and usage, so a new row reaches both. Names
    // must be unique, because the lookup in Parse keeps the last match.
    static const std::vector<TEntry> entries = {
        {"w", "window", eSwitch, "no full screen"},
        {"ns", "nosounds", eSwitch, "disable sounds"},
        {"nv", "novideos", eSwitch, "disable videos"},
        {"r", "resolution", eOption,
         "resolution of full screen mode (game|auto|desktop) or window size in windowed mode (e.g. 640x480 "
         "for a game with resolution 320x240)"},
        {"utw", "usetexforwidescreen", eOption,
         "Defines if internally a texture is used for widescreen support (r=auto|desktop). Currently in "
         "development because both techniques make problem on some hardware. Possible settings: true|false"},
        {"utc", "usetexcompression", eOption, "use texture compression (disabled|enabled)"},
        {"tcq", "texcompressionquality", eOption, "set texture compression quality (low|medium|high)"},
        {"ll", "loglevel", eOption, "log level for log messages (error|warning|info)"},
        {"lf", "logfile", eOption,
         "optional path for log file. this can be useful to create a log file before the input file is "
         "loaded. Otherwise the log file is created after the input file was loaded."},
        {"s", "savegame", eNumberOption, "load savegame"},
        {"g", "graphics", eOption, "graphics interface"},
        {"l", "language", eOption, "game language"},
        {"uld", "uselocaldir", eOption,
         "use local directory (default) for savegames, otherwise a common directory will be used (true|false)"},
    };
    return entries;
}

bool TCommandLine::Parse(int argc, const char* const* argv, std::string& errorText)
{
    m_Found.clear();
    m_Numbers.clear();
    m_HasParameter = false;
    m_Parameter.clear();
    m_HelpRequested = false;
    errorText.clear();
    std::string program = argc > 0 && argv[0] ? argv[0] : "qzplayer";
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name stays;
    // "/opt/bin/play" becomes "play".
    program = program.substr(program.rfind('/') + 1);
    auto fail = [&](const std::string& reason) {
        errorText = reason.empty() ? Usage(program) : reason + "\n" + Usage(program);
        return false;
    };

    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string word = argv[i] ? argv[i] : "";
        // A lone "-" and an empty word count as parameters. After "--" a name beginning with a
        // dash does too.
        bool isOption = !optionsEnded && word.size() > 1 && word[0] == '-';
        if (!isOption) {
            if (m_HasParameter)
                return fail(Format("Unexpected parameter '%s'", word.c_str()));
            m_HasParameter = true;
            m_Parameter = word;
            continue;
        }
        // Must precede the lookup, which would otherwise search for a long option with an empty
        // name.
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        if (IsHelpWord(word)) {
            m_HelpRequested = true;
            return fail(std::string());
        }

        bool isLong = word.compare(0, 2, "--") == 0;
        std::string name = word.substr(isLong ? 2 : 1);
        std::string value;
        bool hasValue = false;
        // The first "=" splits, so "--logfile=a=b" has the value "a=b". "-lf=" has an empty value
        // but still counts as given, and the next word is not taken.
        size_t equals = name.find('=');
        if (equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.resize(equals);
            hasValue = true;
        }
        const TEntry* entry = nullptr;
        // One dash is compared with short names and two with long ones, so "-window" is unknown.
        for (const TEntry& e : Entries())
            if (name == (isLong ? e.longName : e.shortName))
                entry = &e;
        if (!entry)
            return fail(Format(isLong ? "Unknown long option '%s'" : "Unknown option '%s'", name.c_str()));

        if (entry->kind == eSwitch) {
            if (hasValue)
                return fail(Format("Unexpected value for switch '%s'", name.c_str()));
            m_Found[entry->shortName] = std::string();
            continue;
        }
        if (!hasValue) {
            if (i + 1 >= argc)
                return fail(Format("Option '%s' requires a value.", name.c_str()));
            // The next word is taken whatever it looks like, so "-s -1" yields -1; advancing i
            // keeps the loop from reading it again.
            value = argv[++i] ? argv[i] : "";
        }
        if (entry->kind == eNumberOption) {
            long number = 0;
            if (!ParseLong(value, number))
                return fail(Format("'%s' is not a correct numeric value for option '%s'.", value.c_str(), name.c_str()));
            m_Numbers[entry->shortName] = number;
        }
        // Number options land in both maps, so Found and GetValue know them too. A repeated option
        // overwrites its earlier value.
        m_Found[entry->shortName] = value;
    }
    return true;
}

bool TCommandLine::Found(const char* shortName) const { return m_Found.count(shortName) != 0; }

bool TCommandLine::GetValue(const char* shortName, std::string& value) const
{
    auto it = m_Found.find(shortName);
    if (it == m_Found.end())
        return false;
    value = it->second;
    return true;
}

bool TCommandLine::GetNumber(const char* shortName, long& value) const
{
    // Text options are not in this map, so asking for one here returns false even when it was
    // given.
    auto it = m_Numbers.find(shortName);
    if (it == m_Numbers.end())
        return false;
    value = it->second;
    return true;
}

std::string TCommandLine::Usage(const std::string& programName)
{
    std::string text = "Usage: " + programName;
    for (const TEntry& e : Entries()) {
        text += Format(" [-%s", e.shortName);
        if (e.kind == eOption)
            text += " <str>";
        else if (e.kind == eNumberOption)
            text += " <num>";
        text += "]";
    }
    text += Format(" [-h] [%s]\n", kParameterHelp);

    // The left column is collected first, since its width is known only once the longest entry has
    // been seen.
    std::vector<std::pair<std::string, std::string>> lines;
    for (const TEntry& e : Entries()) {
        std::string names = Format("  -%s, --%s", e.shortName, e.longName);
        if (e.kind == eOption)
            names += "=<str>";
        else if (e.kind == eNumberOption)
            names += "=<num>";
        lines.emplace_back(names, e.help);
    }
    lines.emplace_back("  -h, --help", kHelpText);
    size_t width = 0;
    for (auto& line : lines)
        width = std::max(width, line.first.size());
    // Pads each name to the longest one plus two blanks, so the help texts line up.
    for (auto& line : lines)
        text += line.first + std::string(width - line.first.size() + 2, ' ') + line.second + "\n";
    return text;
}
