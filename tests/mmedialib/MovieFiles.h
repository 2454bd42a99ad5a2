#pragma once
// Video files made by the ffmpeg program for the video player's tests: a test pattern
// with two sine tones in English and French and an English ASS subtitle, the pattern
// alone, a tone alone, the pattern with a tone in Ogg, colour stripes in full colour
// (4:4:4), and bytes that are no video. Made once in the build folder and
// kept for the next test programs (a changed file needs a new folder name); each file is written beside its name and renamed
// over it, so programs running at once never read half a file.

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

// The picture of the full-colour clip: vertical stripes of pure colours, each from its
// `left` column to the next one's, as wide as kStripesWidth; the red stripe starts at
// column 146, after a cyan one.
struct TColourStripe {
    int left;
    uint8_t red, green, blue;
};
constexpr TColourStripe kColourStripes[] = {{0, 255, 255, 255}, {40, 0, 0, 255}, {82, 0, 255, 255},
    {146, 255, 0, 0}, {190, 0, 255, 0}, {232, 255, 0, 255}, {270, 255, 255, 0}, {300, 0, 0, 0}};
constexpr int kStripesWidth = 320;
constexpr int kStripesHeight = 48;

inline const TColourStripe& ColourStripeAt(int x)
{
    const TColourStripe* stripe = &kColourStripes[0];
    for (const TColourStripe& next : kColourStripes) {
        if (next.left <= x)
            stripe = &next;
    }
    return *stripe;
}

struct TMovieFiles {
    std::string full;     // 160x120, 25 frames a second, 1 s; streams: video, eng, fre, subtitle eng
    std::string video;    // the pattern alone
    std::string audio;    // a 0.5 s tone alone
    std::string ogg;      // Theora 160x120, 25 frames a second, and a Vorbis stereo tone, 3 s;
                          // Ogg writes them in runs of a second of each
    std::string stripes;  // Theora in 4:4:4 of the colour stripes, from an RGB picture, 1 s
    std::string garbage;  // 20000 bytes of noise
    bool ok = false;
};

inline const TMovieFiles& MovieFiles()
{
    static TMovieFiles files = [] {
        TMovieFiles made;
        const std::string dir = std::string(QZ_BINARY_DIR) + "/tests/movie-files/";
        std::error_code error;
        std::filesystem::create_directories(dir, error);
        const std::string part = "." + std::to_string(getpid()) + ".part";
        std::ofstream(dir + "subtitles.ass" + part) << "[Script Info]\nScriptType: v4.00+\nPlayResX: 384\nPlayResY: 288\n\n"
                                                "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, "
                                                "SecondaryColour, OutlineColour, BackColour, Bold, Italic, Underline, "
                                                "StrikeOut, ScaleX, ScaleY, Spacing, Angle, BorderStyle, Outline, "
                                                "Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
                                                "Style: Default,Sans,16,&Hffffff,&Hffffff,&H0,&H0,0,0,0,0,100,100,0,"
                                                "0,1,1,0,2,10,10,10,0\n\n[Events]\nFormat: Layer, Start, End, Style, "
                                                "Name, MarginL, MarginR, MarginV, Effect, Text\n"
                                                "Dialogue: 0,0:00:00.00,0:00:00.90,Default,,0,0,0,,Hello\\Nworld\n";
        std::filesystem::rename(dir + "subtitles.ass" + part, dir + "subtitles.ass", error);
        {
            std::ofstream picture(dir + "stripes.ppm" + part, std::ios::binary);
            picture << "P6\n" << kStripesWidth << " " << kStripesHeight << "\n255\n";
            for (int y = 0; y < kStripesHeight; ++y) {
                for (int x = 0; x < kStripesWidth; ++x) {
                    const TColourStripe& stripe = ColourStripeAt(x);
                    picture.put(char(stripe.red)).put(char(stripe.green)).put(char(stripe.blue));
                }
            }
        }
        std::filesystem::rename(dir + "stripes.ppm" + part, dir + "stripes.ppm", error);
        const std::string exact = " -fflags +bitexact -flags:v +bitexact -flags:a +bitexact";
        const std::string ffmpeg = "ffmpeg -nostdin -v error -y ";
        made.full = dir + "full.mkv";
        made.video = dir + "video.mkv";
        made.audio = dir + "audio.mka";
        made.ogg = dir + "tone.ogv";
        made.stripes = dir + "stripes.ogv";
        made.garbage = dir + "garbage.mkv";
        // Written under a ".part" name, so the container is named.
        struct TMade {
            std::string path;
            std::string command;
        };
        const TMade commands[] = {
            {made.full, ffmpeg + "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 "
                     "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=1 "
                     "-f lavfi -i sine=frequency=880:sample_rate=44100:duration=1 -i " +
                dir + "subtitles.ass -map 0:v -map 1:a -map 2:a -map 3:s -c:v mpeg4 -q:v 5 -c:a aac -ac 2 -c:s ass "
                      "-metadata:s:a:0 language=eng -metadata:s:a:1 language=fre -metadata:s:s:0 language=eng" +
                exact + " -f matroska"},
            {made.video, ffmpeg + "-f lavfi -i testsrc=size=160x120:rate=25:duration=1 -c:v mpeg4 -q:v 5" + exact +
                    " -f matroska"},
            {made.audio, ffmpeg + "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=0.5 -c:a aac" + exact +
                    " -f matroska"},
            {made.ogg, ffmpeg + "-f lavfi -i testsrc=size=160x120:rate=25:duration=3 "
                    "-f lavfi -i sine=frequency=440:sample_rate=44100:duration=3 -c:v libtheora -q:v 5 "
                    "-c:a libvorbis -ac 2" + exact + " -f ogg"},
            {made.stripes, ffmpeg + "-loop 1 -framerate 25 -t 1 -i " + dir +
                    "stripes.ppm -c:v libtheora -pix_fmt yuv444p -q:v 10" + exact + " -f ogg"},
        };
        for (const TMade& file : commands) {
            if (std::filesystem::exists(file.path))
                continue;
            const std::string command = file.command + " " + file.path + part;
            if (std::system(command.c_str()) != 0)
                return made;
            std::filesystem::rename(file.path + part, file.path, error);
            if (error)
                return made;
        }
        {
            std::ofstream garbage(made.garbage + part, std::ios::binary);
            uint32_t state = 12345;
            for (int i = 0; i < 20000; ++i) {
                state = state * 214013u + 2531011u;
                garbage.put(char(state >> 16));
            }
        }
        std::filesystem::rename(made.garbage + part, made.garbage, error);
        made.ok = !error;
        return made;
    }();
    return files;
}
