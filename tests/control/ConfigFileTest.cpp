/*
 * Checks how config.ini is read into the start-up settings and how the three volumes are written
 * back. Each case works in a temporary folder of its own, and log captures show which warnings a
 * file causes. Reading is judged by what differs from the default settings, writing by the exact
 * bytes, the file mode and the names left in the folder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "control/ConfigFile.h"
#include "platform/Log.h"
#include "support/TempFolder.h"

namespace {

// Every destination present, so each case sees what one file does to the defaults.
struct TAllSettings {
    TStartupSettings s;
    // The targets point into s, so this object has to outlive the read that uses them. A target
    // left null makes the reader skip its key.
    TConfigTargets Targets()
    {
        TConfigTargets t;
        t.inputFile = &s.inputFile;
        t.fullScreen = &s.fullScreen;
        t.intro = &s.intro;
        t.resolutionMode = &s.resolutionMode;
        t.textureForWidescreen = &s.textureForWidescreen;
        t.textureCompression = &s.textureCompression;
        t.textureCompressionQuality = &s.textureCompressionQuality;
        t.windowSize = &s.windowSize;
        t.logLevel = &s.logLevel;
        t.language = &s.language;
        t.musicVolume = &s.musicVolume;
        t.soundVolume = &s.soundVolume;
        t.speechVolume = &s.speechVolume;
        return t;
    }
};

// Works for ASCII only, where the high byte of each UTF-16 unit is zero: "De" becomes FF FE 44 00
// 65 00. The zeros are added as single characters, since a C string literal would end at the first
// one.
std::string Utf16le(const std::string& ascii)
{
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// One file content and what it must do to the default settings; expect sees the settings after the
// read.
struct TReadCase {
    const char* name;
    std::string file;
    std::function<bool(const TStartupSettings&)> expect;
    const char* warning; // expected warning, or empty for none
};

TEST(ConfigFile, ReadsSettingLinesByItsRules)
{
    // A refused value shows as the untouched default: volume -5 stays 100 and is not clamped to 0,
    // and "80abc" is not read as 80. Values end at the first blank, so "800 x 600" leaves "800",
    // which is no size, and the resolution stays automatic at 640x480. The literals are split
    // before "ais" because its "a" would otherwise be taken as another hex digit of the escape.
    // The Windows-1252 bytes E7 and 80 must arrive as the UTF-8 sequences C3 A7 and E2 82 AC.
    const TReadCase cases[] = {
        {"no blanks", "MusicVolume=80", [](auto& s) { return s.musicVolume == 80; }, ""},
        {"blanks around equals", "MusicVolume = 80", [](auto& s) { return s.musicVolume == 80; }, ""},
        {"key in lower case", "musicvolume   =   80", [](auto& s) { return s.musicVolume == 80; }, ""},
        {"tabs count as blanks", "MusicVolume\t=\t80\t", [](auto& s) { return s.musicVolume == 80; }, ""},
        {"volume above 100", "MusicVolume = 101", [](auto& s) { return s.musicVolume == 100; }, ""},
        {"negative volume", "SoundVolume = -5", [](auto& s) { return s.soundVolume == 100; }, ""},
        {"volume with letters", "SpeechVolume = 80abc", [](auto& s) { return s.speechVolume == 100; }, ""},
        {"volume 0", "SpeechVolume = 0", [](auto& s) { return s.speechVolume == 0; }, ""},
        {"size", "Resolution = 800x600",
         [](auto& s) { return s.resolutionMode == eResolutionSize && s.windowSize == TSize {800, 600}; }, ""},
        {"size with blanks is cut at the blank", "Resolution = 800 x 600",
         [](auto& s) { return s.resolutionMode == eResolutionAuto && s.windowSize == TSize {640, 480}; },
         "Invalid value for parameter Resolution in config file."},
        {"size with an upper-case X", "Resolution = 1024X768",
         [](auto& s) { return s.resolutionMode == eResolutionAuto; },
         "Invalid value for parameter Resolution in config file."},
        {"resolution word", "Resolution = desktop", [](auto& s) { return s.resolutionMode == eResolutionDesktop; }, ""},
        {"yes in lower case", "Fullscreen = No\nIntro = no", [](auto& s) { return !s.fullScreen && !s.intro; }, ""},
        {"1 is not a yes", "Fullscreen = 1", [](auto& s) { return s.fullScreen; }, ""},
        {"unknown log level", "LogLevel = Debug", [](auto& s) { return s.logLevel == 2; },
         "Invalid value for parameter LogLevel in config file."},
        {"log level", "LogLevel = info", [](auto& s) { return s.logLevel == 5; }, ""},
        {"leading blanks make an empty key", "  MusicVolume = 50", [](auto& s) { return s.musicVolume == 100; }, ""},
        {"comments", "# MusicVolume = 50\n'SoundVolume = 50",
         [](auto& s) { return s.musicVolume == 100 && s.soundVolume == 100; }, ""},
        {"a line without equals", "MusicVolume 50", [](auto& s) { return s.musicVolume == 100; }, ""},
        {"file value ends at a blank", "File = C:\\Games\\My Game\\game.qul",
         [](auto& s) { return s.inputFile == "C:\\Games\\My"; }, ""},
        {"empty value", "Language =", [](auto& s) { return s.language.empty(); }, ""},
        {"CRLF line ends", "Intro = No\r\nMusicVolume = 30\r\n",
         [](auto& s) { return !s.intro && s.musicVolume == 30; }, ""},
        {"CR line ends", "Intro = No\rMusicVolume = 30\r",
         [](auto& s) { return !s.intro && s.musicVolume == 30; }, ""},
        {"later lines win", "MusicVolume = 10\nMusicVolume = 20", [](auto& s) { return s.musicVolume == 20; }, ""},
        {"texture compression", "UseTextureCompression = Enabled\nTextureCompressionQuality = high",
         [](auto& s) { return s.textureCompression && s.textureCompressionQuality == eCompressionHigh; }, ""},
        {"bad compression words change nothing", "UseTextureCompression = yes\nTextureCompressionQuality = best",
         [](auto& s) { return !s.textureCompression && s.textureCompressionQuality == eCompressionMedium; }, ""},
        {"widescreen texture", "UseTextureForWidescreen = No", [](auto& s) { return !s.textureForWidescreen; }, ""},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBFLanguage = Fran\xC3\xA7" "ais",
         [](auto& s) { return s.language == "Fran\xC3\xA7" "ais"; }, ""},
        {"UTF-16 with a byte-order mark", Utf16le("Language = De\r\nIntro = No"),
         [](auto& s) { return s.language == "De" && !s.intro; }, ""},
        {"Windows-1252", "Language = Fran\xE7" "ais\x80",
         [](auto& s) { return s.language == "Fran\xC3\xA7" "ais\xE2\x82\xAC"; }, ""},
        {"unknown key", "Foo = Bar", [](auto& s) { return s.musicVolume == 100 && s.language.empty(); }, ""},
    };
    for (const TReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TTempFolder folder;
        folder.Write("config.ini", c.file);
        // New settings for each row, so that the defaults the rows rely on are not those changed
        // by the row before.
        TAllSettings all;
        TLogCapture log;
        ReadConfigFile(folder.Path(), all.Targets());
        EXPECT_TRUE(c.expect(all.s));
        if (c.warning[0]) {
            // Exactly one warning: a bad value must not be reported twice. Rows without an
            // expected warning must leave the log empty at every level.
            EXPECT_EQ(log.Count(eLogWarning), 1);
            EXPECT_TRUE(log.Contains(c.warning));
        } else {
            EXPECT_EQ(log.Lines().size(), 0u);
        }
    }
}

TEST(ConfigFile, AbsentDestinationsAndMissingFilesChangeNothing)
{
    TTempFolder folder;
    TAllSettings all;
    TLogCapture log;
    // The folder is still empty here: a missing config.ini is normal and not worth a log line.
    ReadConfigFile(folder.Path(), all.Targets());
    EXPECT_TRUE(log.Lines().empty());

    // The bad Resolution and LogLevel would each log a warning if their targets were set, so a
    // silent log shows that the keys were skipped.
    folder.Write("config.ini", "Fullscreen = No\nResolution = nonsense\nLogLevel = nonsense\nFile = x.qul\n");
    TConfigTargets none;
    ReadConfigFile(folder.Path(), none);
    EXPECT_TRUE(log.Lines().empty()); // skipped keys are not even checked
}

// Old volume lines are dropped whatever their case or spacing, and the new ones go to the end in
// the order music, sound, speech. The indented "  soundvolume = 1" stays, because leading blanks
// give it an empty key and so it is no volume line. CRLF line ends come out as plain line feeds.
TEST(ConfigFile, VolumesAreWrittenBackKeepingEveryOtherLine)
{
    TTempFolder folder;
    folder.Write("config.ini", "# my settings\r\nIntro = No\r\nMusicVolume = 50\r\n  soundvolume = 1\r\nSPEECHVOLUME=3\r\n");
    ASSERT_TRUE(WriteConfigVolumes(folder.Path(), 80, 70, 60));
    EXPECT_EQ(folder.Read("config.ini"),
              "# my settings\nIntro = No\n  soundvolume = 1\nMusicVolume = 80\nSoundVolume = 70\nSpeechVolume = 60\n");
    // No helper file may be left beside the result.
    EXPECT_EQ(folder.Names(), std::vector<std::string> {"config.ini"});

    TAllSettings all;
    // Reads the file back to show that the kept "  soundvolume = 1" does not compete with the new
    // value 70.
    ReadConfigFile(folder.Path(), all.Targets());
    EXPECT_EQ(all.s.musicVolume, 80);
    EXPECT_EQ(all.s.soundVolume, 70);
    EXPECT_EQ(all.s.speechVolume, 60);
}

TEST(ConfigFile, MissingFileIsCreatedWithTheVolumes)
{
    TTempFolder folder;
    ASSERT_TRUE(WriteConfigVolumes(folder.Path(), 1, 2, 3));
    EXPECT_EQ(folder.Read("config.ini"), "MusicVolume = 1\nSoundVolume = 2\nSpeechVolume = 3\n");
}

// An existing file keeps its mode even where the umask would cut it: 0640 under umask 077 stays
// 0640. A new file gets 0600 even under umask 0, which by itself would take nothing away.
TEST(ConfigFile, TheRewrittenFileKeepsItsModeAndANewOneIsPrivate)
{
    struct TCase {
        int mode; // of the existing file
        unsigned umask;
        int expected;
    } cases[] = {
        {0644, 022, 0644}, {0600, 022, 0600}, {0640, 077, 0640}, {0755, 0, 0755},
        {-1, 022, 0600},   {-1, 027, 0600},   {-1, 0, 0600}, // -1: no file yet
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << std::oct << c.mode << " umask " << c.umask);
        TTempFolder folder;
        if (c.mode >= 0) {
            folder.Write("config.ini", "Intro = No\n");
            // Sets the mode explicitly, as chmod is not subject to the umask while the creation of
            // a file is.
            chmod((folder / "config.ini").c_str(), static_cast<mode_t>(c.mode));
        }
        // The umask belongs to the whole process, so it is changed only around the write and put
        // back before the assertion, which may leave the test.
        mode_t old = umask(c.umask);
        bool written = WriteConfigVolumes(folder.Path(), 1, 2, 3);
        umask(old);
        ASSERT_TRUE(written);
        struct stat st {};
        ASSERT_EQ(stat((folder / "config.ini").c_str(), &st), 0);
        // The mask removes the file type bits that st_mode also holds.
        EXPECT_EQ(st.st_mode & 07777, static_cast<mode_t>(c.expected)) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(folder.Names(), std::vector<std::string> {"config.ini"});
    }
}

TEST(ConfigFile, WriteFailuresLeaveEverythingAsItWas)
{
    TTempFolder folder;
    TLogCapture log;
    // A config.ini that cannot be read as a file is not replaced.
    std::filesystem::create_directory(folder / "config.ini");
    // A directory in the file's place cannot be read as a file even by root, whom permission bits
    // would not stop.
    EXPECT_FALSE(WriteConfigVolumes(folder.Path(), 1, 2, 3));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "config.ini"));
    // A folder that does not exist gets nothing.
    EXPECT_FALSE(WriteConfigVolumes(folder / "missing/", 1, 2, 3));
    EXPECT_FALSE(folder.Exists("missing"));
    // Neither failed write may leave a partly written file behind or create the absent folder.
    EXPECT_EQ(folder.Names(), std::vector<std::string> {"config.ini"});
    EXPECT_TRUE(log.Contains("the volumes were not saved"));
}

} // namespace
