/*
 * Makes a two-second test clip with the ffmpeg program, scrambles its start and checks the result
 * by opening it again with the same key; a separate step enters the clip into the game's data.
 * WriteDemoVideo works on disk alone and AddDemoVideo on the game alone, so the file name they
 * share is what ties them together. AddDemoVideo looks up the start scene's chest and its first
 * action, so both have to be in the game before it runs.
 */
#include "DemoVideo.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "data/ComposedEntryName.h"
#include "data/GameFields.h"
#include "data/MemoryBuffer.h"
#include "data/Passwords.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "mmedialib/MovieInput.h"
#include "platform/Log.h"

namespace {

// The base name becomes the game's video path, while the full name below is the file written and,
// unpacked, the intro's path. The full name starts with the base, so change both together.
constexpr const char* kVideoBase = "demo";
constexpr const char* kVideoFile = "demo.qv000";
constexpr int kPlayVideoPart = 66;
constexpr int kPauseAndResumeSounds = 1;

// The 320x240 script size matches the test picture, and the line runs from 0.2 s to 1.8 s, inside
// the 2 s clip. The doubled backslash puts \N into the file, the ASS line break.
constexpr const char* kSubtitles =
    "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 240\n\n"
    "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, BackColour, "
    "Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, "
    "MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,Sans,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,0\n\n"
    "[Events]\nFormat: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
    "Dialogue: 0,0:00:00.20,0:00:01.80,Default,,0,0,0,,Welcome to the harbour\\Nof the demo\n";

// A file that can't be opened has its fail bit set and gives false. An empty file gives true with
// no bytes, so the caller has to check the size.
bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return in.good() || in.eof();
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

} // namespace

bool WriteDemoVideo(const std::string& folder)
{
    const std::string work = folder + "/video-work";
    std::error_code error;
    std::filesystem::create_directories(work, error);
    const std::string subtitles = work + "/intro.ass";
    const std::string plain = work + "/intro.mkv";
    // The temporary stream ends with this statement, which flushes and closes the subtitles before
    // ffmpeg reads them.
    std::ofstream(subtitles) << kSubtitles;
    // Bit-exact, so every build makes the same file.
    const std::string command = "ffmpeg -nostdin -v error -y "
                                "-f lavfi -i testsrc=size=320x240:rate=25:duration=2 "
                                "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 "
                                "-i '" + subtitles + "' -map 0:v -map 1:a -map 2:s "
                                "-c:v mpeg4 -q:v 4 -c:a aac -ac 2 -c:s ass "
                                "-metadata:s:a:0 language=eng -metadata:s:s:0 language=eng "
                                "-fflags +bitexact -flags:v +bitexact -flags:a +bitexact '" + plain + "'";
    std::vector<uint8_t> bytes;
    // Tested left to right: the file is read only once ffmpeg has succeeded, and the size is
    // checked because the scrambling below changes 300 bytes in place.
    if (std::system(command.c_str()) != 0 || !ReadFile(plain, bytes) || bytes.size() < 300) {
        LogError("demo_builder: the ffmpeg program could not make the intro video");
        return false;
    }
    XorWithPasswordKey(bytes.data(), 300, GetVideoKey());
    const std::string path = folder + "/" + kVideoFile;
    if (!WriteFile(path, bytes)) {
        LogError("demo_builder: the video %s could not be written", path.c_str());
        return false;
    }
    // The error is ignored on purpose of the result: a leftover work folder doesn't fail the
    // build, and the check below needs only the finished file.
    std::filesystem::remove_all(work, error);

    // Read back as the player reads it.
    TMovieInput input;
    // The context is asked for only after a successful open. The three streams are the picture,
    // tone and subtitles mapped in the command, so another -map there changes this number.
    if (!input.Open(path, GetVideoKey()) || input.GetContext()->nb_streams != 3) {
        LogError("demo_builder: the video %s does not decipher to its three streams", path.c_str());
        return false;
    }
    return true;
}

void AddDemoVideo(TQuistralenGame& game, const TDemoPicturePath& pathOf)
{
    TComposedEntryName entry;
    // The harbour picture serves as a probe: if its name parses as a container entry, the game is
    // being packed and the video is named as an entry too. The parsed parts themselves aren't
    // used.
    const bool packed = ParseComposedEntryName(pathOf("harbour.png"), entry);
    const TFileName video = packed ? MakeComposedEntryName(TFileName("intro.mkv"), eComposedVideo, 0, 0)
                                   : TFileName(kVideoFile);
    TQuistralenObject root = game.GetGameObject();
    root.SetInt(kFieldGameVideoCount, 1, eChangeIfDifferent);
    root.SetPath(kFieldGameVideoPath, TFileName(kVideoBase), eChangeIfDifferent);
    root.SetBool(kFieldGameVideosScrambled, true, eChangeIfDifferent);
    root.SetString(kFieldGameVideoText1, "en", eChangeIfDifferent); // subtitles in English
    root.SetPath(kFieldGameIntroVideo, video, eChangeIfDifferent);

    TQuistralenObjectList objects;
    root.GetLink(kFieldGameStartScene).GetLinks(kFieldSceneObjects, 0, objects);
    for (const TQuistralenObject& object : objects) {
        if (object.GetName() != "Chest")
            continue;
        TQuistralenObjectList actions;
        object.GetLinks(kFieldObjectActions, 0, actions);
        // Without an action there is nothing to hold the clip, so such a chest is passed over and
        // no error is raised.
        if (actions.empty())
            continue;
        TQuistralenObject clip = game.CreateObject(eTableActionParts, actions.Front(), kFieldActionParts);
        clip.SetName("Play video");
        clip.SetInt(kFieldActionPartCode, kPlayVideoPart, eChangeIfDifferent);
        clip.SetPath(kFieldActionPartFile, video, eChangeIfDifferent);
        clip.SetInt(kFieldActionPartValue2, kPauseAndResumeSounds, eChangeIfDifferent);
    }
}
