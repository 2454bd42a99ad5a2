/*
 * Checks the player's command line parser through tables of argument lists. Each row gets a fresh
 * TCommandLine, so no option carries over to the next. The tests cover the values found and the
 * texts of mistakes, how a request for help differs from a mistake, and the exact usage text.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "control/CommandLine.h"

namespace {

// One argument list and its outcome. A row with ok false is judged by its error alone; found,
// value and parameter count only when the parse succeeds.
struct TParseCase {
    std::vector<const char*> words; // after the program name
    bool ok;
    const char* found;     // short name expected found, or ""
    const char* value;     // its value, or nullptr
    const char* parameter; // expected free parameter, or nullptr for none
    const char* error;     // first line of the error text, or ""
};

TEST(CommandLine, ParsesShortAndLongNamesValuesAndTheParameter)
{
    // An option that takes a value takes the next word even if it starts with a dash: after "-lf"
    // the word "-w" is a file name, and "-s" accepts "-1". A single dash introduces one whole
    // short name, so "-window" is the unknown option 'window' and not a row of letters. After "--"
    // the word "-w" is the free parameter, and a lone "-" is one as well.
    const TParseCase cases[] = {
        {{"-w"}, true, "w", "", nullptr, ""},
        {{"--window"}, true, "w", "", nullptr, ""},
        {{"-ns", "-nv"}, true, "nv", "", nullptr, ""},
        {{"-r", "640x480"}, true, "r", "640x480", nullptr, ""},
        {{"-r=640x480"}, true, "r", "640x480", nullptr, ""},
        {{"--resolution=desktop"}, true, "r", "desktop", nullptr, ""},
        {{"--resolution", "game"}, true, "r", "game", nullptr, ""},
        {{"-lf", "-w"}, true, "lf", "-w", nullptr, ""},
        {{"-s", "3"}, true, "s", "3", nullptr, ""},
        {{"-s", "-1"}, true, "s", "-1", nullptr, ""},
        {{"game.qul", "-w"}, true, "w", "", "game.qul", ""},
        {{"--", "-w"}, true, "", nullptr, "-w", ""},
        {{"-"}, true, "", nullptr, "-", ""},
        {{"-s", "x"}, false, "", nullptr, nullptr, "'x' is not a correct numeric value for option 's'."},
        {{"-x"}, false, "", nullptr, nullptr, "Unknown option 'x'"},
        {{"--bogus"}, false, "", nullptr, nullptr, "Unknown long option 'bogus'"},
        {{"-window"}, false, "", nullptr, nullptr, "Unknown option 'window'"},
        {{"-r"}, false, "", nullptr, nullptr, "Option 'r' requires a value."},
        {{"-w=1"}, false, "", nullptr, nullptr, "Unexpected value for switch 'w'"},
        {{"a.qul", "b.qul"}, false, "", nullptr, nullptr, "Unexpected parameter 'b.qul'"},
        {{"--help"}, false, "", nullptr, nullptr, "Usage: qzplayer [-w] [-ns] [-nv] [-r <str>]"},
        {{"-h"}, false, "", nullptr, nullptr, "Usage: qzplayer"},
    };
    for (const TParseCase& c : cases) {
        // The program name is a full path, yet the usage is expected to say "qzplayer": the parser
        // has to drop the folders.
        std::vector<const char*> argv {"/usr/games/qzplayer"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        SCOPED_TRACE(c.words.empty() ? "" : c.words[0]);
        TCommandLine line;
        std::string error;
        // A wrong result ends the whole test here, since the checks below depend on which way the
        // parse went.
        ASSERT_EQ(line.Parse(static_cast<int>(argv.size()), argv.data(), error), c.ok) << error;
        if (!c.ok) {
            // Compares only the beginning, because the usage follows the reason in the same text;
            // the next check makes sure that it does. In the help rows the usage is itself the
            // beginning.
            EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << error;
            EXPECT_NE(error.find("Usage: qzplayer"), std::string::npos);
            continue;
        }
        EXPECT_TRUE(error.empty());
        // An empty name means that no option is looked up. A switch such as "-w" counts as found
        // with an empty value.
        if (c.found[0]) {
            std::string value;
            EXPECT_TRUE(line.GetValue(c.found, value));
            EXPECT_EQ(value, c.value);
        }
        EXPECT_EQ(line.HasParameter(), c.parameter != nullptr);
        if (c.parameter) {
            EXPECT_EQ(line.GetParameter(), c.parameter);
        }
    }
}

// Asking for the usage is told apart from a mistake: the caller answers it and succeeds.
TEST(CommandLine, AHelpWordIsARequestAndNotAnError)
{
    const struct {
        std::vector<const char*> words;
        bool help;
    } cases[] = {
        {{"-h"}, true},
        {{"--help"}, true},
        {{"-?"}, true},
        {{"-w", "--help", "game.qul"}, true},
        {{"--bogus", "--help"}, false}, // the mistake comes first
        {{"-lf", "-h"}, false},         // "-h" is the log file's name here
        {{"--", "-h"}, false},          // and here the game file's
        {{"-x"}, false},
    };
    // Parse returns false for help just as for a mistake, so IsHelpRequested is what separates the
    // two. Words are read from left to right, and the first one that settles the matter wins.
    for (const auto& c : cases) {
        std::vector<const char*> argv {"/usr/games/qzplayer"};
        argv.insert(argv.end(), c.words.begin(), c.words.end());
        // Each row needs at least one word, as back() on an empty list is undefined.
        SCOPED_TRACE(c.words.back());
        TCommandLine line;
        std::string text;
        bool parsed = line.Parse(static_cast<int>(argv.size()), argv.data(), text);
        EXPECT_EQ(line.IsHelpRequested(), c.help);
        // The other rows are not held to one parse result: "-x" is a mistake, while "-lf -h"
        // merely names a file.
        if (c.help) {
            EXPECT_FALSE(parsed);
            EXPECT_EQ(text, TCommandLine::Usage("qzplayer")) << "the usage alone, no reason";
        }
    }
}

// Compares the whole text, so a change in the order, wording or spacing of the options has to be
// repeated here.
TEST(CommandLine, UsageListsEveryOptionWithItsHelp)
{
    // The help column starts two blanks after the widest entry, "-tcq,
    // --texcompressionquality=<str>". The first line gives short names only, with <num> for the
    // numeric option and <str> for the other options that take a value.
    const std::string expected =
        "Usage: qzplayer [-w] [-ns] [-nv] [-r <str>] [-utw <str>] [-utc <str>] [-tcq <str>] [-ll <str>] "
        "[-lf <str>] [-s <num>] [-g <str>] [-l <str>] [-uld <str>] [-h] [input file]\n"
        "  -w, --window                         no full screen\n"
        "  -ns, --nosounds                      disable sounds\n"
        "  -nv, --novideos                      disable videos\n"
        "  -r, --resolution=<str>               resolution of full screen mode (game|auto|desktop) or window size "
        "in windowed mode (e.g. 640x480 for a game with resolution 320x240)\n"
        "  -utw, --usetexforwidescreen=<str>    Defines if internally a texture is used for widescreen support "
        "(r=auto|desktop). Currently in development because both techniques make problem on some hardware. "
        "Possible settings: true|false\n"
        "  -utc, --usetexcompression=<str>      use texture compression (disabled|enabled)\n"
        "  -tcq, --texcompressionquality=<str>  set texture compression quality (low|medium|high)\n"
        "  -ll, --loglevel=<str>                log level for log messages (error|warning|info)\n"
        "  -lf, --logfile=<str>                 optional path for log file. this can be useful to create a log "
        "file before the input file is loaded. Otherwise the log file is created after the input file was "
        "loaded.\n"
        "  -s, --savegame=<num>                 load savegame\n"
        "  -g, --graphics=<str>                 graphics interface\n"
        "  -l, --language=<str>                 game language\n"
        "  -uld, --uselocaldir=<str>            use local directory (default) for savegames, otherwise a common "
        "directory will be used (true|false)\n"
        "  -h, --help                           show this help message\n";
    EXPECT_EQ(TCommandLine::Usage("qzplayer"), expected);
}

} // namespace
