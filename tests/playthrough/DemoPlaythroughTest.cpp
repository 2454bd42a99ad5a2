// The demo played through the real player: the built program runs as a process on the
// virtual X server this test is started on (tests/playthrough/run.sh), with its own
// user folders and instance lock. The test sends input through the X server and reads
// back what the window shows after each step. Where to click comes from the demo's
// project (read here through the player's data layer) and the view's scroll, which the
// test reads off the window by matching the harbour's background picture. Every step
// waits for what it expects to show; the limits are only last guards.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control/Console.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "data/XmlFileReader.h"
#include "graphics/Font.h"
#include "graphics/PictureIO.h"
#include "platform/UserFolders.h"
#include "runtime/ActionInterpreter.h"
#include "runtime/Polygon.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "XSession.h"

namespace {

const std::string kDemoFolder = QZ_BINARY_DIR "/games/demo/";
// Generous: a step takes well under a second on an idle machine.
constexpr auto kLastGuard = std::chrono::seconds(40);
constexpr auto kPoll = std::chrono::milliseconds(40);

using TPicture = std::unique_ptr<TPictureIO>;

TPicture Decoded(const TFileName& path)
{
    auto picture = std::make_unique<TPictureIO>();
    if (!picture->Load(TFileName(kDemoFolder + path.GetFullPath()), ePictureLoadDecodeOnly))
        return nullptr;
    return picture;
}

struct TRgba {
    uint32_t rgb;
    int alpha;
};

TRgba Pixel(const TPictureIO& picture, int x, int y)
{
    uint8_t red = 0, green = 0, blue = 0, alpha = 0;
    picture.ReadPixel(picture.GetRow(y) + size_t(x) * picture.GetBytesPerPixel(), red, green, blue, alpha);
    return {(uint32_t(red) << 16) | (uint32_t(green) << 8) | blue, alpha};
}

bool Close(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {0, 8, 16}) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance)
            return false;
    }
    return true;
}

// A glyph's pixels are drawn white.
bool Glyphish(uint32_t rgb) { return ((rgb >> 16) & 0xFF) >= 240 && ((rgb >> 8) & 0xFF) >= 240 && (rgb & 0xFF) >= 240; }

// The share of a picture's opaque pixels that the capture shows with the picture's top
// left at `at`; only where it differs from `other` (same size) when one is given, so that
// two looks of one thing tell apart. Pixels outside the window count as not shown.
double PictureShown(const TCapture& capture, const TPictureIO& picture, TPoint at, const TPictureIO* other = nullptr)
{
    int total = 0, shown = 0;
    for (int y = 0; y < picture.GetPixelHeight(); ++y) {
        for (int x = 0; x < picture.GetPixelWidth(); ++x) {
            const TRgba pixel = Pixel(picture, x, y);
            if (pixel.alpha < 250)
                continue;
            if (other && x < other->GetPixelWidth() && y < other->GetPixelHeight()) {
                const TRgba theOther = Pixel(*other, x, y);
                if (theOther.alpha >= 250 && Close(theOther.rgb, pixel.rgb, 24))
                    continue;
            }
            ++total;
            const int cx = at.x + x, cy = at.y + y;
            shown += capture.Inside(cx, cy) && Close(capture.At(cx, cy), pixel.rgb, 8) ? 1 : 0;
        }
    }
    return total == 0 ? 0.0 : double(shown) / total;
}

// A font of the game with its picture's pixels: how a text looks when the player draws it.
class TTextLook {
public:
    explicit TTextLook(const TQuistralenObject& font)
        : m_Font(std::make_unique<TCFont>(font)), m_Picture(Decoded(font.GetSprite(kFieldFontPicture).GetPath()))
    {
    }
    bool IsValid() const { return m_Picture != nullptr; }
    const TCFont& Font() const { return *m_Font; }
    int Width(const std::string& text) const { return m_Font->MeasureText(text).width; }
    int Height() const { return m_Font->GetBaseHeight(); }
    // The characters of the text the font has no glyph of.
    std::string Lacking(const std::string& text) const
    {
        std::string lacking;
        for (char c : text) {
            if (c != ' ' && m_Font->FindGlyph(char32_t(static_cast<unsigned char>(c))).character != char32_t(c))
                lacking += c;
        }
        return lacking;
    }
    // The share of the text's glyph pixels that show as glyphs, and of the clear pixels
    // inside the glyphs' boxes that do not, with the text's top left at `at`.
    double Shown(const TCapture& capture, const std::string& text, TPoint at) const
    {
        int total = 0, right = 0;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == ' ')
                continue;
            const TFontGlyph& glyph = m_Font->FindGlyph(char32_t(static_cast<unsigned char>(text[i])));
            const int x0 = at.x + Width(text.substr(0, i + 1)) - glyph.advance;
            for (int y = 0; y < glyph.rect.height; ++y) {
                for (int x = 0; x < glyph.rect.width; ++x) {
                    const int alpha = Pixel(*m_Picture, glyph.rect.x + x, glyph.rect.y + y).alpha;
                    if (alpha > 30 && alpha < 230)
                        continue; // an edge, blended with what lies under it
                    ++total;
                    const int cx = x0 + x, cy = at.y + y;
                    const bool glyphish = capture.Inside(cx, cy) && Glyphish(capture.At(cx, cy));
                    right += glyphish == (alpha >= 230) ? 1 : 0;
                }
            }
        }
        return total == 0 ? 0.0 : double(right) / total;
    }
    // The best share within a few pixels of `at`.
    double ShownNear(const TCapture& capture, const std::string& text, TPoint at, int slack = 3) const
    {
        double best = 0;
        for (int dy = -slack; dy <= slack; ++dy) {
            for (int dx = -slack; dx <= slack; ++dx)
                best = std::max(best, Shown(capture, text, TPoint(at.x + dx, at.y + dy)));
        }
        return best;
    }

private:
    std::unique_ptr<TCFont> m_Font;
    TPicture m_Picture;
};

std::string TextOf(const TQuistralenObject& text)
{
    TQuistralenObjectList versions;
    text.GetLinks(kFieldTextLanguages, 0, versions);
    return versions.empty() ? std::string() : versions.Front().GetString(kFieldTextLanguageText);
}

TRect Bounds(const TPointList& points)
{
    return BoundingBox(TPolygonList{points});
}

class DemoPlaythroughTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "no X display: run through tests/playthrough/run.sh";
        std::string error;
        ASSERT_TRUE(x.Open(error)) << error;
        // The demo as the player reads it, from its project file (which has the console).
        TQuistralen::SetLoadSaveSwitch(true);
        TXMLFileReader reader;
        ASSERT_TRUE(game.ReadVersion(TFileName(kDemoFolder + "demo.qmd"), reader) && game.LoadProject(reader, false));
        root = game.GetGameObject();
        harbour = root.GetLink(kFieldGameStartScene);
        background = Decoded(harbour.GetSprite(kFieldSceneBackground).GetPath());
        ASSERT_NE(background, nullptr);
    }
    void TearDown() override
    {
        if (player) {
            player->Signal(SIGTERM);
            for (int i = 0; i < 200 && !player->HasEnded(); ++i)
                std::this_thread::sleep_for(kPoll);
            player.reset();
        }
        if (HasFailure()) {
            last.Write(::testing::TempDir() + "qz_playthrough_last.ppm");
            std::fprintf(stderr, "The last capture: %sqz_playthrough_last.ppm\nThe player's log (end):\n%s\n",
                ::testing::TempDir().c_str(), Tail(work.Read("stderr.log")).c_str());
        }
    }
    static std::string Tail(const std::string& text)
    {
        return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
    }

    void StartPlayer()
    {
        const std::vector<std::pair<std::string, std::string>> env = {{"HOME", home.Path()},
            {"XDG_DATA_HOME", home / "data"}, {"XDG_CONFIG_HOME", home / "config"}, {"XDG_CACHE_HOME", home / "cache"},
            {"XDG_RUNTIME_DIR", runtime.Path()}, {kLockFolderVariable, lock.Path()}, {"TMPDIR", temporary.Path()},
            {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}, {"ALSOFT_DRIVERS", "null"}};
        player = std::make_unique<TChildProcess>(
            std::vector<std::string> {QZ_BINARY_DIR "/qzplayer", "-w", "-ll", "info", kDemoFolder + "demo.qmd"}, env,
            work.Path(), work / "stderr.log");
    }

    // When each step starts, for a run that nears its limit.
    void Note(const char* step) const
    {
        const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - started;
        std::printf("%5.1f s: %s\n", elapsed.count(), step);
        std::fflush(stdout);
    }

    // Captures the window until `seen` holds for a capture (which stays in `last`).
    bool WaitFor(const std::function<bool(const TCapture&)>& seen)
    {
        const auto end = std::chrono::steady_clock::now() + kLastGuard;
        while (std::chrono::steady_clock::now() < end) {
            if (player->HasEnded())
                return false;
            if (x.Capture(last) && seen(last))
                return true;
            std::this_thread::sleep_for(kPoll);
        }
        return false;
    }

    // The harbour's scroll the capture shows: the offset at which most of a grid of the
    // background's pixels (above the command bar) match; none when too few match for any.
    std::optional<int> ScrollOf(const TCapture& capture, const TPictureIO& picture, int top = 0, int bottom = 340) const
    {
        const int widest = picture.GetPixelWidth() - capture.width;
        if (widest < 0)
            return std::nullopt;
        std::vector<std::pair<TPoint, uint32_t>> samples;
        for (int y = top + 5; y < bottom; y += 17) {
            for (int x = 3; x < capture.width; x += 11)
                samples.push_back({TPoint(x, y), capture.At(x, y)});
        }
        int best = -1, bestCount = 0;
        for (int s = 0; s <= widest; ++s) {
            int count = 0;
            for (const auto& [at, rgb] : samples)
                count += Close(rgb, Pixel(picture, at.x + s, at.y).rgb, 8) ? 1 : 0;
            if (count > bestCount) {
                bestCount = count;
                best = s;
            }
        }
        // The rain, the ship and the characters cover some of it.
        if (bestCount * 10 < int(samples.size()) * 7)
            return std::nullopt;
        return best;
    }
    // Waits until the harbour shows at one scroll for a second: the view has stopped
    // following the hero. The scroll is kept in `scroll`.
    bool WaitForSteadyHarbour()
    {
        std::optional<int> seen;
        auto since = std::chrono::steady_clock::now();
        return WaitFor([&](const TCapture& capture) {
            const std::optional<int> now = ScrollOf(capture, *background);
            const auto time = std::chrono::steady_clock::now();
            if (!now || now != seen) {
                seen = now;
                since = time;
                return false;
            }
            scroll = *now;
            return time - since >= std::chrono::seconds(1);
        });
    }

    TQuistralenObject Named(const TQuistralenObject& parent, int field, const std::string& name) const
    {
        TQuistralenObject found;
        EXPECT_TRUE(parent.FindLinkByName(name, field, found)) << name;
        return found;
    }
    // The pointer to a point of the window. A click waits for what it does to show
    // before the pointer moves on: a press and a release and a move in one frame of
    // the player would click where the pointer went.
    void Move(TPoint at)
    {
        pointer = at;
        x.MoveTo(at.x, at.y);
    }
    void Rest() { Move(TPoint(100, 200)); }
    // The back row of the harbour's way points: sand the hero walks on.
    int SandRow() const
    {
        TQuistralenObjectList points;
        harbour.GetLink(kFieldSceneActiveWaySystem).GetLinks(kFieldWaySystemPoints, 0, points);
        int row = INT_MAX;
        for (const TQuistralenObject& point : points)
            row = std::min(row, point.GetPoint(kFieldPointPosition).y);
        return row;
    }
    // A point of the sand near the window's left or right edge, above the command bar,
    // where none of the harbour's objects lies (a click there would open the chest) nor
    // the master: the hero walks there and the view follows him.
    TPoint FreeSand(bool left) const
    {
        TQuistralenObjectList objects;
        harbour.GetLinks(kFieldSceneObjects, 0, objects);
        std::vector<TRect> taken;
        for (const TQuistralenObject& object : objects) {
            TPointList border;
            object.GetPointList(kFieldObjectPolygon, border);
            if (!border.empty())
                taken.push_back(Bounds(border));
        }
        TQuistralenObject master;
        root.FindLinkByName("Harbour master", kFieldGameCharacters, master);
        const TPoint feet = master.GetLink(kFieldCharacterStartObject).GetPoint(kFieldObjectWalkTo);
        taken.push_back(TRect(feet.x - 25, 0, 50, 480));
        // The fisher stands at his place by the water (his model is about 105 wide).
        TQuistralenObject fisher;
        root.FindLinkByName("Fisher", kFieldGameCharacters, fisher);
        const TPoint place = fisher.GetLink(kFieldCharacterStartObject).GetPoint(kFieldObjectWalkTo);
        taken.push_back(TRect(place.x - 60, 0, 120, 480));
        for (int step = 0; step < 30; ++step) {
            const int x = left ? 10 + step * 10 : 630 - step * 10;
            for (int y = SandRow(); y < barTop - 4; y += 8) {
                const TPoint at(x + scroll, y);
                if (std::none_of(taken.begin(), taken.end(), [&](const TRect& box) { return InsideBox(box, at); }))
                    return TPoint(x, y);
            }
        }
        return TPoint(left ? 10 : 630, SandRow());
    }
    // The hero walks along the sand towards the scene's columns from left to right until
    // the view shows them.
    bool WalkToSee(int left, int right)
    {
        for (int walks = 0; walks < 4 && (scroll > left || scroll + 640 < right); ++walks) {
            const int before = scroll;
            Move(FreeSand(scroll > left));
            x.Click(1);
            if (!WaitFor([&](const TCapture& capture) { return ScrollOf(capture, *background) != before; }))
                return false;
            Rest();
            if (!WaitForSteadyHarbour())
                return false;
        }
        return scroll <= left && scroll + 640 >= right;
    }
    // A click on the sand at the far side of the view: the hero walks there and the view
    // follows him away from `from`.
    bool WalkAway(int from)
    {
        const bool right = from + 640 < background->GetPixelWidth();
        Move(FreeSand(!right));
        // A few of the player's frames with the pointer there before the press, as a hand
        // gives them.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        x.Click(1);
        const bool moved = WaitFor([&](const TCapture& capture) {
            const std::optional<int> s = ScrollOf(capture, *background);
            return s && *s != from;
        });
        Rest();
        return moved;
    }
    // The share of two captures' pixels (every other row and column) that are alike: the
    // rain and the gull move on, so a scene shown again is mostly, not wholly, the same.
    static double SameShare(const TCapture& a, const TCapture& b)
    {
        int equal = 0, total = 0;
        for (int y = 0; y < a.height; y += 2) {
            for (int x = 0; x < a.width; x += 2) {
                ++total;
                equal += Close(a.At(x, y), b.At(x, y), 8) ? 1 : 0;
            }
        }
        return double(equal) / total;
    }
    // The pointer over a point of the scene until the cursor shows `look` there. The
    // view may still move with the hero (it follows him only when he nears its edge):
    // the pointer follows the point, and the cursor counts only at the scroll it was
    // aimed at.
    bool Hover(TPoint scene, const TQuistralenObject& look, const TPictureIO& other)
    {
        Move(InWindow(scene));
        return WaitFor([&](const TCapture& capture) {
            const std::optional<int> now = ScrollOf(capture, *background);
            if (!now)
                return false;
            if (*now != scroll) {
                scroll = *now;
                Move(InWindow(scene));
                return false;
            }
            return pointer.x >= 0 && pointer.x < 640 && CursorShown(capture, look, pointer, other);
        });
    }
    // A point of the scene in the window at the current scroll.
    TPoint InWindow(TPoint scene) const { return TPoint(scene.x - scroll, scene.y); }
    // The cursor's look drawn with its hot spot at the pointer.
    bool CursorShown(const TCapture& capture, const TQuistralenObject& look, TPoint pointer, const TPictureIO& other)
    {
        TSpriteList frames;
        look.GetSpriteList(kFieldAnimationFrames, frames);
        TPicture picture = Decoded(frames.at(0).GetPath());
        const TPoint spot = look.GetPoint(kFieldAnimationCentre);
        return picture && PictureShown(capture, *picture, TPoint(pointer.x - spot.x, pointer.y - spot.y), &other) > 0.9;
    }
    // The bounding box of the glyph pixels of `capture` in `area` that are not in `before`.
    // The boxes of the clusters of glyph pixels of `capture` in `area` that are not in
    // `before`: a line of text is one cluster (its glyphs and words lie close together),
    // the gull that flies by, the sparks over the chest or the fisher's stripes as he
    // turns are others. The cursor's pixels (a white arrow when lit) do not count.
    std::vector<TRect> NewGlyphs(const TCapture& before, const TCapture& capture, const TRect& area) const
    {
        // A word's space apart across (its step and the glyphs' spacing on both sides).
        const int across = wordGap;
        const TRect arrow(pointer.x - 8, pointer.y - 8, 48, 48);
        std::vector<int> label(capture.pixels.size(), 0); // -1: a new glyph pixel not yet in a cluster
        std::vector<TPoint> pixels;
        for (int y = std::max(area.y, 0); y < std::min(area.y + area.height, capture.height); ++y) {
            for (int x = std::max(area.x, 0); x < std::min(area.x + area.width, capture.width); ++x) {
                if (!InsideBox(arrow, TPoint(x, y)) &&
                    Glyphish(capture.At(x, y)) && !Glyphish(before.At(x, y))) {
                    label[size_t(y) * size_t(capture.width) + size_t(x)] = -1;
                    pixels.push_back(TPoint(x, y));
                }
            }
        }
        std::vector<TRect> clusters;
        for (const TPoint& seed : pixels) {
            if (label[size_t(seed.y) * size_t(capture.width) + size_t(seed.x)] != -1)
                continue;
            const int id = int(clusters.size()) + 1;
            int left = seed.x, top = seed.y, right = seed.x, bottom = seed.y;
            std::vector<TPoint> todo {seed};
            label[size_t(seed.y) * size_t(capture.width) + size_t(seed.x)] = id;
            while (!todo.empty()) {
                const TPoint at = todo.back();
                todo.pop_back();
                left = std::min(left, at.x);
                top = std::min(top, at.y);
                right = std::max(right, at.x);
                bottom = std::max(bottom, at.y);
                for (int dy = -3; dy <= 3; ++dy) {
                    for (int dx = -across; dx <= across; ++dx) {
                        const TPoint next(at.x + dx, at.y + dy);
                        if (!capture.Inside(next.x, next.y))
                            continue;
                        int& mark = label[size_t(next.y) * size_t(capture.width) + size_t(next.x)];
                        if (mark == -1) {
                            mark = id;
                            todo.push_back(next);
                        }
                    }
                }
            }
            clusters.push_back(TRect(left, top, right - left + 1, bottom - top + 1));
        }
        return clusters;
    }

    // Whether the text shows as one of the clusters (or where it meets one that it
    // touches, such as the fisher behind it).
    static bool TextAmongNewGlyphs(const TTextLook& look, const TCapture& capture, const std::string& text,
        const std::vector<TRect>& clusters)
    {
        const int width = look.Width(text), height = look.Height();
        for (const TRect& box : clusters) {
            if (box.width < width - 6 || box.height < height - 6 || box.width > width + 80 || box.height > height + 80)
                continue;
            // The measured width ends with the last glyph's step, past its last pixel.
            for (int y = box.y - 3; y <= std::max(box.y, box.y + box.height - height) + 3; ++y) {
                for (int x = box.x - 3; x <= std::max(box.x, box.x + box.width - width) + 3; ++x) {
                    if (look.Shown(capture, text, TPoint(x, y)) > 0.9)
                        return true;
                }
            }
        }
        return false;
    }

    TXSession x;
    TQuistralenGame game;
    TQuistralenObject root, harbour;
    TPicture background;
    int scroll = 0;
    int wordGap = 12;
    // Where the command bar starts: the sand below is hidden.
    int barTop = 400;
    TPoint pointer;
    TCapture last;
    const std::chrono::steady_clock::time_point started = std::chrono::steady_clock::now();
    TTempFolder home, runtime, lock, temporary, work;
    std::unique_ptr<TChildProcess> player;
};

// Another program destroying the player's window (as `xdotool windowclose` does) ends
// the game as the window manager's close does: the player shuts down and writes the
// settings, during the intro video's own loop as in the game's.
TEST_F(DemoPlaythroughTest, AWindowDestroyedFromOutsideEndsTheGameAsAClose)
{
    const std::string config = "data/qzplayer-demo/config.ini";
    struct TCase {
        const char* name;
        std::function<bool()> reached;
        bool inVideo;
    } cases[] = {
        {"during the intro video",
         [&] {
             return work.Read("stderr.log").find("Video '" + kDemoFolder + "demo.qv000' is read") != std::string::npos;
         },
         true},
        {"in the harbour", [&] { return WaitForSteadyHarbour(); }, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Note(c.name);
        std::filesystem::remove(home / config);
        StartPlayer();
        const auto end = std::chrono::steady_clock::now() + kLastGuard;
        while (!(x.FindWindow(player->Pid()) && c.reached()) && std::chrono::steady_clock::now() < end &&
               !player->HasEnded())
            std::this_thread::sleep_for(kPoll);
        ASSERT_TRUE(x.FindWindow(player->Pid()) && c.reached()) << Tail(work.Read("stderr.log"));

        x.DestroyWindow();
        const auto destroyed = std::chrono::steady_clock::now();
        while (!player->HasEnded() && std::chrono::steady_clock::now() < destroyed + kLastGuard)
            std::this_thread::sleep_for(kPoll);
        ASSERT_TRUE(player->HasEnded()) << "the player still runs without its window";
        // The video ends at once, not after playing on (it lasts over three seconds).
        if (c.inVideo)
            EXPECT_LT(std::chrono::steady_clock::now() - destroyed, std::chrono::milliseconds(2500));
        const int status = player->Wait();
        player.reset();
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

        const std::string err = work.Read("stderr.log");
        EXPECT_NE(err.find("Warning: The game window was lost"), std::string::npos) << Tail(err);
        if (c.inVideo)
            EXPECT_NE(err.find("The video 'demo.qv000' ends: the player is asked to quit."),
                std::string::npos) << Tail(err);
        EXPECT_NE(err.find("Shut down\n"), std::string::npos) << Tail(err);
        EXPECT_EQ(err.find("X Error"), std::string::npos) << Tail(err);
        EXPECT_EQ(err.find("Abnormal program termination"), std::string::npos) << Tail(err);
        // The volumes the game ran with, written back by the shutdown.
        EXPECT_EQ(home.Read(config), "MusicVolume = 100\nSoundVolume = 100\nSpeechVolume = 100\n");
    }
}

TEST_F(DemoPlaythroughTest, ThePlayerPlaysTheDemoAsTheReadmeSays)
{
    const TQuistralenObject hero = root.GetLink(kFieldGameStartCharacter);
    const TQuistralenObject master = Named(root, kFieldGameCharacters, "Harbour master");
    const TQuistralenObject chest = Named(harbour, kFieldSceneObjects, "Chest");
    const TQuistralenObject cursor = harbour.GetLink(kFieldSceneCursor);
    const TQuistralenObject litLook = cursor.GetLink(kFieldCursorActiveAnimation);
    const TQuistralenObject greyLook = cursor.GetLink(kFieldCursorInactiveAnimation);
    TPicture arrow, grey;
    {
        TSpriteList frames;
        litLook.GetSpriteList(kFieldAnimationFrames, frames);
        arrow = Decoded(frames.at(0).GetPath());
        greyLook.GetSpriteList(kFieldAnimationFrames, frames);
        grey = Decoded(frames.at(0).GetPath());
        ASSERT_TRUE(arrow && grey);
    }
    const TTextLook heroText(hero.GetLink(kFieldCharacterTextFont));
    ASSERT_TRUE(heroText.IsValid());
    wordGap = heroText.Width("  ") + 4;

    StartPlayer();
    // The window comes once the game is loaded; the harbour after the intro video and a
    // fade, and the view stops scrolling when the hero's start walk is over.
    {
        SCOPED_TRACE("the harbour shows");
        Note("the harbour shows");
        const auto end = std::chrono::steady_clock::now() + kLastGuard;
        while (!x.FindWindow(player->Pid()) && std::chrono::steady_clock::now() < end && !player->HasEnded())
            std::this_thread::sleep_for(kPoll);
        ASSERT_TRUE(x.FindWindow(player->Pid())) << "the player's window";
        ASSERT_EQ(x.Width(), 640);
        ASSERT_EQ(x.Height(), 480);
        x.Focus();
        // The start action gives the hero the key, which the command bar's item slot shows.
        const TQuistralenObject key = Named(root, kFieldGameItems, "Key");
        const TPicture keyLook = Decoded(key.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPath());
        ASSERT_NE(keyLook, nullptr);
        TPointList border;
        Named(Named(root, kFieldGameInterfaces, "Commands"), kFieldInterfaceButtons, "Item slot")
            .GetPointList(kFieldButtonPolygon, border);
        const TRect slot = Bounds(border);
        // The bar lies along the window's bottom edge.
        const TPicture bar = Decoded(Named(root, kFieldGameInterfaces, "Commands").GetSprite(kFieldInterfaceBackground).GetPath());
        ASSERT_NE(bar, nullptr);
        barTop = 480 - bar->GetPixelHeight();
        // From the window's first frame (the intro video plays in it) on, the bar shows
        // nowhere but along the bottom.
        bool barAtTop = false;
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) {
            barAtTop = barAtTop || PictureShown(capture, *bar, TPoint(0, 0)) > 0.5;
            for (int y = 240; y + keyLook->GetPixelHeight() <= capture.height; ++y) {
                for (int x = slot.x; x + keyLook->GetPixelWidth() <= slot.x + slot.width; ++x) {
                    if (PictureShown(capture, *keyLook, TPoint(x, y)) > 0.9)
                        return true;
                }
            }
            return false;
        })) << "the key in the command bar";
        ASSERT_TRUE(WaitForSteadyHarbour());
        EXPECT_FALSE(barAtTop) << "a frame showed the command bar at the window's top";
    }

    // Over the sea the cursor is grey; over the master, with "Walk", it is lit, and a
    // click opens his dialog.
    const TQuistralenObject talk = Named(master, kFieldCharacterDialogs, "Talk");
    const TRect panel = hero.GetRect(kFieldCharacterDialogRect);
    const TTextLook dialogText(hero.GetLink(kFieldCharacterDialogFont));
    ASSERT_TRUE(dialogText.IsValid());
    const int lineSpacing = hero.GetInt(kFieldCharacterDialogLineSpacing);
    std::vector<std::string> lines;
    TCapture steady;
    {
        TQuistralenObjectList parts;
        talk.GetLinks(kFieldDialogParts, 1, parts);
        for (const TQuistralenObject& part : parts)
            lines.push_back(TextOf(part.GetLink(kFieldDialogPartText)));
    }
    ASSERT_GE(lines.size(), 3u);
    // The fisher stands at his place by the water; his model's white stripes, which change
    // as he turns, are not texts. Where the capture shows him, generously.
    const TPoint fisherAt =
        Named(root, kFieldGameCharacters, "Fisher").GetLink(kFieldCharacterStartObject).GetPoint(kFieldObjectWalkTo);
    auto fisherBox = [&](const TCapture& capture) {
        const std::optional<int> s = ScrollOf(capture, *background);
        return s ? TRect(fisherAt.x - *s - 70, fisherAt.y - 210, 140, 220) : TRect();
    };
    // The line shown in the panel's row (the fisher's white stripes may show between
    // its glyphs).
    auto lineShown = [&](const TCapture& capture, int row, const std::string& line) {
        return dialogText.ShownNear(
                   capture, line, TPoint(panel.x, panel.y + row * (dialogText.Height() + lineSpacing)), 1) > 0.9;
    };
    {
        SCOPED_TRACE("the master's dialog");
        Note("the master's dialog");
        // The new game's action selects "Walk".
        TQuistralenObjectList parts;
        root.GetLink(kFieldGameNewGameAction).GetLinks(kFieldActionParts, 0, parts);
        std::string command;
        for (const TQuistralenObject& part : parts) {
            if (part.GetInt(kFieldActionPartCode) == eActionPartSetCommand)
                command = part.GetLink(kFieldActionPartTarget).GetName();
        }
        ASSERT_EQ(command, "Walk");
        const TPoint sea(100, 200);
        Move(sea);
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) { return CursorShown(capture, greyLook, sea, *arrow); }))
            << "the grey cursor over the sea";
        // 40 pixels above his feet lies his coat at every scale of the way system.
        const TPoint feet = master.GetLink(kFieldCharacterStartObject).GetPoint(kFieldObjectWalkTo);
        ASSERT_TRUE(WalkToSee(feet.x - 20, feet.x + 20));
        Move(sea);
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) { return CursorShown(capture, greyLook, sea, *arrow); }));
        // The harbour before anything is said.
        steady = last;
        ASSERT_TRUE(Hover(TPoint(feet.x, feet.y - 40), litLook, *grey)) << "the lit cursor over the master";
        x.Click(1);
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) { return lineShown(capture, 0, lines[0]); }))
            << "his dialog opens with \"" << lines[0] << "\"";
        Rest();
        // The fisher stands behind the panel here: nothing of him covers a line.
        const TRect fisherShown = fisherBox(last);
        ASSERT_GT(fisherShown.width, 0);
        ASSERT_TRUE(fisherShown.x < panel.x + panel.width && fisherShown.x + fisherShown.width > panel.x)
            << "the fisher stands behind the panel";
        const int rowHeight = dialogText.Height() + lineSpacing;
        for (int row = 0; (row + 1) * rowHeight - lineSpacing <= panel.height; ++row) {
            double best = 0;
            for (const std::string& line : lines)
                best = std::max(best, dialogText.ShownNear(last, line, TPoint(panel.x, panel.y + row * rowHeight), 1));
            EXPECT_GT(best, 0.99) << "row " << row << " whole";
        }
    }

    // A line is chosen with the mouse: the hero says it; the master answers and his
    // dialog comes back without the line if it is said once only.
    const TPicture down = Decoded(hero.GetSprite(kFieldCharacterDialogPicture4).GetPath());
    ASSERT_NE(down, nullptr);
    const TPoint downAt = hero.GetSprite(kFieldCharacterDialogPicture4).GetPosition();
    const TRect chestBox = [&] {
        TPointList border;
        chest.GetPointList(kFieldObjectPolygon, border);
        return Bounds(border);
    }();
    // Where the hero's and the master's texts go: above the panel, below the remark the
    // key t shows at the top.
    const TRect sayings(0, 45, 640, panel.y + panel.height - 45);
    // The text the capture shows where nothing white was in `before`, if it is `text`.
    auto said = [&](const TCapture& before, const TCapture& capture, const std::string& text) {
        return TextAmongNewGlyphs(heroText, capture, text, NewGlyphs(before, capture, sayings));
    };
    // No text shows for a second, so that no answer is still to come (a click while a
    // text shows would only end it).
    auto quiet = [&] {
        auto since = std::chrono::steady_clock::now();
        return WaitFor([&](const TCapture& capture) {
            const std::vector<TRect> clusters = NewGlyphs(steady, capture, sayings);
            const TRect fisherShown = fisherBox(capture);
            const auto time = std::chrono::steady_clock::now();
            if (std::any_of(clusters.begin(), clusters.end(), [&](const TRect& box) {
                    return box.width > 40 && !(InsideBox(fisherShown, TPoint(box.x, box.y)) &&
                                                 InsideBox(fisherShown, TPoint(box.GetRight(), box.GetBottom())));
                }))
                since = time;
            return time - since >= std::chrono::seconds(1);
        });
    };
    {
        SCOPED_TRACE("a line of the dialog");
        Note("a line of the dialog");
        const int rowHeight = dialogText.Height() + lineSpacing;
        const TPoint row0(panel.x + 4, panel.y + dialogText.Height() / 2);
        Move(row0);
        x.Click(1);
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) { return said(steady, capture, lines[0]); }))
            << "the hero says \"" << lines[0] << "\"";
        Rest();
        std::vector<std::string> left = lines;
        TQuistralenObjectList parts;
        talk.GetLinks(kFieldDialogParts, 1, parts);
        if (parts.Front().GetBool(kFieldDialogPartOnce))
            left.erase(left.begin());
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) { return lineShown(capture, 0, left[0]); }))
            << "the dialog comes back with \"" << left[0] << "\" first";
        // The arrow below scrolls the lines until the last one shows in the panel's last row.
        int rows = 0;
        while ((rows + 1) * rowHeight - lineSpacing <= panel.height)
            ++rows;
        ASSERT_GT(rows, 0);
        for (int first = 1; first + rows <= int(left.size()); ++first) {
            ASSERT_GT(PictureShown(last, *down, downAt), 0.9) << "the arrow down";
            Move(TPoint(downAt.x + down->GetPixelWidth() / 2, downAt.y + down->GetPixelHeight() / 2));
            x.Click(1);
            ASSERT_TRUE(WaitFor([&](const TCapture& capture) { return lineShown(capture, 0, left[size_t(first)]); }))
                << "scrolled to \"" << left[size_t(first)] << "\"";
        }
        const int lastRow = std::min(rows, int(left.size())) - 1;
        ASSERT_TRUE(lineShown(last, lastRow, left.back())) << left.back();
        Move(TPoint(panel.x + 4, panel.y + lastRow * rowHeight + dialogText.Height() / 2));
        x.Click(1);
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) { return said(steady, capture, left.back()); }))
            << "the hero says \"" << left.back() << "\" and the dialog ends";
        Rest();
        ASSERT_TRUE(quiet()) << "the texts are gone";
        ASSERT_TRUE(WaitForSteadyHarbour());
        ASSERT_FALSE(lineShown(last, lastRow, left.back()));
    }

    // The chest closed or open, and the sparks over it: the glints of one of the frames of
    // its overlay animation at its overlay point.
    const TPicture closed = Decoded(chest.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPath());
    const TPicture open = Decoded(TFileName("pics/open_chest.png"));
    ASSERT_TRUE(closed && open);
    const TPoint chestAt = chest.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPosition();
    auto looks = [&](const TCapture& capture, const TPictureIO& look, const TPictureIO& other) {
        const std::optional<int> s = ScrollOf(capture, *background);
        // The sky and the sea tell the scroll to a few pixels only.
        for (int dx = -4; s && dx <= 4; ++dx) {
            if (PictureShown(capture, look, TPoint(chestAt.x - *s + dx, chestAt.y), &other) > 0.7)
                return true;
        }
        return false;
    };
    std::vector<TPicture> sparks;
    {
        TSpriteList frames;
        chest.GetLink(kFieldObjectOverlayAnimation).GetSpriteList(kFieldAnimationFrames, frames);
        for (const TSprite& frame : frames)
            sparks.push_back(Decoded(frame.GetPath()));
        ASSERT_FALSE(sparks.empty());
    }
    const TPoint sparksAt = chest.GetPoint(kFieldObjectOverlayOffset);
    auto sparksGlint = [&](const TCapture& capture) {
        const std::optional<int> s = ScrollOf(capture, *background);
        for (int dx = -4; s && dx <= 4; ++dx) {
            for (const TPicture& frame : sparks) {
                // A few glints may be under a raindrop.
                if (frame && PictureShown(capture, *frame, TPoint(sparksAt.x - *s + dx, sparksAt.y)) > 0.7)
                    return true;
            }
        }
        return false;
    };

    // A click opens the closed chest, and c closes it: what went wrong, or nothing.
    auto openAndClose = [&]() -> std::string {
        if (!Hover(TPoint(chestBox.x + chestBox.width / 2, chestBox.y + chestBox.height / 2), litLook, *grey))
            return "the lit cursor over the chest";
        x.Click(1);
        if (!WaitFor([&](const TCapture& capture) { return looks(capture, *open, *closed); }))
            return "it opens";
        Rest();
        if (!WaitForSteadyHarbour())
            return "the harbour steady after opening";
        x.Key("c");
        if (!WaitFor([&](const TCapture& capture) { return looks(capture, *closed, *open); }))
            return "c closes it";
        return {};
    };

    // The chest opens on a click and closes on c.
    {
        SCOPED_TRACE("the chest");
        Note("the chest");
        ASSERT_TRUE(WalkToSee(chestBox.x, chestBox.x + chestBox.width));
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) { return looks(capture, *closed, *open); }))
            << "closed at first";
        const std::string fault = openAndClose();
        ASSERT_TRUE(fault.empty()) << fault;
    }

    // The key t: the hero's three segments in turn.
    {
        SCOPED_TRACE("the key t");
        Note("the key t");
        ASSERT_TRUE(WaitForSteadyHarbour());
        const TCapture before = last;
        const std::vector<std::string> segments = {"Ahoy", "the tide is ", "Fair winds."};
        std::vector<std::string> seen;
        x.Key("t");
        // The tide's value follows the second segment's words.
        auto which = [&](const TCapture& capture) -> std::string {
            const std::vector<TRect> clusters = NewGlyphs(before, capture, sayings);
            for (const std::string& segment : segments) {
                if (TextAmongNewGlyphs(heroText, capture, segment, clusters))
                    return segment;
            }
            return {};
        };
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) {
            const std::string segment = which(capture);
            if (!segment.empty() && (seen.empty() || seen.back() != segment))
                seen.push_back(segment);
            return seen.size() >= segments.size();
        })) << ::testing::PrintToString(seen);
        EXPECT_EQ(seen, segments);
    }

    // F5 saves; the hero walks away; F9 brings the scene back as it was saved.
    {
        SCOPED_TRACE("F5 and F9");
        Note("F5 and F9");
        ASSERT_TRUE(quiet()) << "the texts are gone";
        ASSERT_TRUE(WaitForSteadyHarbour());
        const TCapture saved = last;
        const int savedScroll = scroll;
        const std::string slot = home / "data/qzplayer-demo/Savegames/bookmark01.dat";
        ASSERT_FALSE(std::filesystem::exists(slot));
        x.Key("F5");
        ASSERT_TRUE(WaitFor([&](const TCapture&) { return std::filesystem::exists(slot); })) << slot;
        ASSERT_TRUE(WalkAway(savedScroll)) << "the view follows the hero";
        x.Key("F9");
        double best = 0;
        const bool back = WaitFor([&](const TCapture& capture) {
            const std::optional<int> s = ScrollOf(capture, *background);
            best = std::max(best, s == savedScroll ? SameShare(capture, saved) : 0.0);
            return s == savedScroll && SameShare(capture, saved) > 0.9;
        });
        ASSERT_TRUE(back) << "the saved scene comes back; at best " << best << " of its pixels";
        // Loading enters the harbour, whose enter action fades its objects in: the sparks
        // glint over the closed chest again, and once it is opened, c closes it and
        // brings them back.
        ASSERT_TRUE(WalkToSee(chestBox.x, chestBox.x + chestBox.width));
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) { return looks(capture, *closed, *open); }));
        ASSERT_TRUE(WaitFor(sparksGlint)) << "the sparks glint after F9";
        const std::string fault = openAndClose();
        ASSERT_TRUE(fault.empty()) << fault;
        ASSERT_TRUE(WaitFor(sparksGlint)) << "the sparks glint after c";
    }

    // The master's dialog open again; any line of it in the panel's first row.
    const TPoint masterFeet = master.GetLink(kFieldCharacterStartObject).GetPoint(kFieldObjectWalkTo);
    auto anyLineShown = [&](const TCapture& capture) {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return lineShown(capture, 0, line); });
    };
    auto openTheDialog = [&] {
        Rest();
        // A savegame made while it was open brings it back open.
        if (WaitFor([&](const TCapture&) { return true; }) && anyLineShown(last))
            return true;
        if (!WaitForSteadyHarbour() || !WalkToSee(masterFeet.x - 20, masterFeet.x + 20))
            return false;
        if (!Hover(TPoint(masterFeet.x, masterFeet.y - 40), litLook, *grey))
            return false;
        x.Click(1);
        const bool opened = WaitFor(anyLineShown);
        Rest();
        return opened;
    };

    // While the dialog waits for a line the game's keys work: F5 saves, F9 loads the
    // dialog back, and the logbook puts it aside and brings it back.
    {
        SCOPED_TRACE("keys during a dialog");
        Note("keys during a dialog");
        ASSERT_TRUE(openTheDialog()) << "the dialog opens";
        const std::string slot = home / "data/qzplayer-demo/Savegames/bookmark01.dat";
        const auto saved = std::filesystem::last_write_time(slot);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        x.Key("F5");
        ASSERT_TRUE(WaitFor([&](const TCapture&) { return std::filesystem::last_write_time(slot) != saved; }))
            << "F5 saves during the dialog";
        // The dialog shows before the load as after it: the log tells when the load is done.
        auto loads = [&] {
            const std::string err = work.Read("stderr.log");
            int count = 0;
            for (size_t at = err.find(" is loaded"); at != std::string::npos; at = err.find(" is loaded", at + 1))
                ++count;
            return count;
        };
        const int loaded = loads();
        x.Key("F9");
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) { return loads() > loaded && anyLineShown(capture); }))
            << "F9 loads the game with its dialog";
        const TQuistralenObject backButton = Named(Named(root, kFieldGameScenes, "Logbook"), kFieldSceneObjects, "Back");
        TPointList border;
        backButton.GetPointList(kFieldObjectPolygon, border);
        const TRect back = Bounds(border);
        const TPicture backLook = Decoded(backButton.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPath());
        ASSERT_NE(backLook, nullptr);
        x.Key("l");
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) {
            return !anyLineShown(capture) && PictureShown(capture, *backLook, TPoint(back.x, back.y)) > 0.9;
        })) << "the logbook shows, the dialog put aside";
        // The pointer rests on "Back" for a few of the player's frames before the press,
        // as a hand does: the logbook may still be fading in when its button shows.
        Move(TPoint(back.x + back.width / 2, back.y + back.height / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        x.Click(1);
        ASSERT_TRUE(WaitFor(anyLineShown)) << "back in the harbour, the dialog shows again";
        Rest();
    }

    // The logbook, with all its buttons inside the window; "Back" returns.
    {
        SCOPED_TRACE("the logbook");
        Note("the logbook");
        const TQuistralenObject logbook = Named(root, kFieldGameScenes, "Logbook");
        const TRect limit = logbook.GetRect(kFieldSceneScrollBounds);
        TQuistralenObjectList objects;
        logbook.GetLinks(kFieldSceneObjects, 0, objects);
        struct TButton {
            std::string name;
            TRect box;
            TPicture look;
        };
        std::vector<TButton> buttons;
        for (const TQuistralenObject& object : objects) {
            TPointList border;
            object.GetPointList(kFieldObjectPolygon, border);
            buttons.push_back({object.GetName(), Bounds(border),
                Decoded(object.GetLink(kFieldObjectPicture).GetSprite(kFieldSpritePicture).GetPath())});
            ASSERT_NE(buttons.back().look, nullptr) << object.GetName();
        }
        ASSERT_FALSE(buttons.empty());
        auto button = [&](const std::string& name) {
            const auto found =
                std::find_if(buttons.begin(), buttons.end(), [&](const TButton& b) { return b.name == name; });
            EXPECT_NE(found, buttons.end()) << name;
            return found == buttons.end() ? TRect() : found->box;
        };
        ASSERT_TRUE(WaitForSteadyHarbour());
        const TCapture harbourSaved = last;
        const int harbourScroll = scroll;
        x.Key("l");
        int shown = -1;
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) {
            for (int s = std::max(limit.x, 0); s <= std::max(limit.x, limit.x + limit.width - 640); ++s) {
                bool all = true;
                for (const TButton& button : buttons) {
                    const TRect in(button.box.x - s, button.box.y, button.box.width, button.box.height);
                    all = all && in.x >= 0 && in.x + in.width <= 640 && in.y >= 0 && in.y + in.height <= 480 &&
                        PictureShown(capture, *button.look, TPoint(in.x, in.y)) > 0.9;
                }
                if (all) {
                    shown = s;
                    return true;
                }
            }
            return false;
        })) << "every button shows inside the window";
        // The pointer rests over a thing for a few of the player's frames before and after
        // the press: a savegame area is chosen by what the pointer is over, and choosing
        // one shows nothing to wait for.
        auto press = [&](const TRect& box) {
            Move(TPoint(box.x - shown + box.width / 2, box.y + box.height / 2));
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            x.Click(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        };
        // "Save" into the first savegame area, which then lists it with its snapshot.
        TRectList areas;
        logbook.GetRectList(kFieldSceneSavegameAreas, areas);
        ASSERT_FALSE(areas.empty());
        const TRect area(areas[0].x - shown, areas[0].y, areas[0].width, areas[0].height);
        const TCapture empty = last;
        const std::string file = home / "data/qzplayer-demo/Savegames/savegame00.dat";
        ASSERT_FALSE(std::filesystem::exists(file));
        press(areas[0]);
        press(button("Save"));
        ASSERT_TRUE(WaitFor([&](const TCapture&) { return std::filesystem::exists(file); })) << file;
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) {
            int changed = 0;
            for (int y = area.y; y < area.y + area.height; ++y) {
                for (int xx = area.x; xx < area.x + area.width; ++xx)
                    changed += Close(capture.At(xx, y), empty.At(xx, y), 8) ? 0 : 1;
            }
            return changed * 2 > area.width * area.height;
        })) << "the savegame is listed with its snapshot";
        press(button("Back"));
        ASSERT_TRUE(WaitForSteadyHarbour()) << "\"Back\" returns to the harbour";
        // The hero walks off; the logbook's "Load" brings the harbour back as it was saved.
        ASSERT_TRUE(WalkAway(harbourScroll)) << "the view follows the hero";
        ASSERT_TRUE(WaitForSteadyHarbour());
        x.Key("l");
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) {
            const TButton& first = buttons.front();
            return PictureShown(capture, *first.look, TPoint(first.box.x - shown, first.box.y)) > 0.9;
        })) << "the logbook again";
        press(areas[0]);
        press(button("Load"));
        double best = 0;
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) {
            if (ScrollOf(capture, *background) != harbourScroll)
                return false;
            best = std::max(best, SameShare(capture, harbourSaved));
            return SameShare(capture, harbourSaved) > 0.9;
        })) << "the savegame loads the harbour as it was; at best " << best << " of its pixels";
        Rest();
        // The savegame was read (listed, then loaded) without a warning.
        const std::string err = work.Read("stderr.log");
        std::string warnings;
        for (size_t at = err.find("Warning: "); at != std::string::npos; at = err.find("Warning: ", at + 1)) {
            const std::string line = err.substr(at, err.find('\n', at) - at);
            if (line.find("Vertical sync is not available") == std::string::npos)
                warnings += line + "\n";
        }
        EXPECT_EQ(warnings, "");
    }

    // Tab opens the console; HELP prints its lines, each glyph the font's own.
    {
        SCOPED_TRACE("the console");
        Note("the console");
        TQuistralenObjectList fonts;
        root.GetLinks(kFieldGameFonts, 0, fonts);
        ASSERT_GT(fonts.size(), 0);
        const TTextLook consoleText(fonts.Front());
        ASSERT_TRUE(consoleText.IsValid());
        const int margin = 10, line = consoleText.Font().GetLineHeight();
        x.Key("Tab");
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) {
            return consoleText.ShownNear(capture, ">", TPoint(margin, margin), 1) > 0.95;
        })) << "the console's prompt";
        for (const char* key : {"h", "e", "l", "p"})
            ASSERT_TRUE(x.Key(key, true));
        x.Key("Return");
        const std::vector<std::string> help = TConsole::GetHelpLines();
        const int rows = std::min<int>(12, int(help.size()));
        for (int i = 0; i < rows; ++i)
            EXPECT_EQ(consoleText.Lacking(help[size_t(i)]), "") << help[size_t(i)];
        auto pageShown = [&](const TCapture& capture) {
            for (int pages = 1; pages < 10; ++pages) {
                const std::string page = "Page 1/" + std::to_string(pages);
                // Drawn right-aligned at the margin.
                const TPoint at(640 - margin - consoleText.Width(page), margin);
                if (consoleText.Lacking(page).empty() && consoleText.ShownNear(capture, page, at, 1) > 0.95)
                    return true;
            }
            return false;
        };
        int right = 0;
        const bool printed = WaitFor([&](const TCapture& capture) {
            right = 0;
            for (int i = 0; i < rows; ++i)
                right += help[size_t(i)].empty() ||
                        consoleText.ShownNear(capture, help[size_t(i)], TPoint(margin, margin + line * (i + 1)), 1) >
                            0.95
                    ? 1
                    : 0;
            return right == rows && pageShown(capture);
        });
        ASSERT_TRUE(printed) << right << " of the first " << rows << " lines drawn as printed";
        // The empty line offers the command words: Escape puts them away, then Tab closes.
        x.Key("Escape");
        x.Key("Tab");
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) {
            return consoleText.ShownNear(capture, ">", TPoint(margin, margin), 1) < 0.9;
        })) << "the console closes";
    }

    // q quits, also while the hero speaks: here he says the line chosen in the dialog.
    Note("q");
    ASSERT_TRUE(openTheDialog()) << "the dialog opens";
    {
        SCOPED_TRACE("q while the hero speaks");
        const TCapture before = last;
        std::string first;
        for (const std::string& line : lines) {
            if (first.empty() && lineShown(before, 0, line))
                first = line;
        }
        ASSERT_FALSE(first.empty()) << "a line in the panel's first row";
        Move(TPoint(panel.x + 4, panel.y + dialogText.Height() / 2));
        x.Click(1);
        ASSERT_TRUE(WaitFor([&](const TCapture& capture) { return said(before, capture, first); }))
            << "the hero says \"" << first << "\"";
    }
    x.Key("q");
    const auto end = std::chrono::steady_clock::now() + kLastGuard;
    while (!player->HasEnded() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(kPoll);
    ASSERT_TRUE(player->HasEnded());
    const int status = player->Wait();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    player.reset();
}

} // namespace
