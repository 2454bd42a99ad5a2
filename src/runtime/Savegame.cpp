/*
 * Names, writes, reads and lists the savegames of one folder, whose path all slots share in
 * s_Folder and which has to be set before a slot's file is used. Save packs the state and, for
 * list savegames, a scaled screenshot into one container. SetShown opens that container again for
 * the text and the picture; SetPosition then uses the text offset computed there, and Paint draws
 * both. The free functions at the end work on file names alone, without opening a container.
 */
#include "runtime/Savegame.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "data/ComposedFile.h"
#include "data/ComposedFileManager.h"
#include "data/FileHelpers.h"
#include "data/GameFields.h"
#include "data/Passwords.h"
#include "data/QuistralenGame.h"
#include "data/SceneViews.h"
#include "data/XmlStringWriter.h"
#include "graphics/FontManager.h"
#include "graphics/GraphicsInterface.h"
#include "platform/Log.h"
#include "platform/NumberUtil.h"
#include "platform/Random.h"
#include "platform/UserFolders.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"

// Kept without a trailing slash, as each path built from it adds its own; while it is empty,
// folder scans find nothing.
std::string TMSavegame::s_Folder;
bool TMSavegame::s_UseLocalFolder = true;

namespace {

// Pads to at least two digits: 7 gives "07", 12 gives "12" and 123 stays "123".
std::string SlotDigits(int slot)
{
    return (slot >= 0 && slot < 10 ? "0" : "") + std::to_string(slot);
}

// The font of the shown scene (field 348); empty when none.
TQuistralenObject SceneFont()
{
    TGScene* scene = GetShownSceneView();
    return scene ? scene->GetSceneObject().GetLink(kFieldSceneFont) : TQuistralenObject();
}

// Calls the function for every entry name of the savegame folder that starts with the
// prefix; false when the folder cannot be opened.
template <typename TVisit>
bool ForEachFolderEntry(const std::string& prefix, TVisit visit)
{
    const std::string& folder = TMSavegame::GetFolderName();
    if (folder.empty())
        return false;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return false;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name.compare(0, prefix.size(), prefix) == 0)
            visit(name);
    }
    closedir(dir);
    return true;
}

} // namespace

// --- the slot ---

TMSavegame::TMSavegame(bool autosave, int slot, int snapshotWidth, int snapshotHeight)
    : m_Slot(slot), m_SnapshotWidth(snapshotWidth), m_SnapshotHeight(snapshotHeight), m_Autosave(autosave)
{
    m_Picture.SetPath(TFileName("qtp_savepic" + std::to_string(slot) + ".png#g#-01#00001#"));
    m_Picture.SetTransparency(eTransparencyNone, 0);
    // Starts hidden so that the first SetShown(true) is not dismissed as a repeat.
    SetShownFlag(false);
}

// Covers slots destroyed while still shown, as happens when the list is cleared.
TMSavegame::~TMSavegame() { m_Picture.ReleaseTexture(); }

std::string TMSavegame::GetFileName() const
{
    return s_Folder + (m_Autosave ? "/bookmark" : "/savegame") + SlotDigits(m_Slot) + ".dat";
}

bool TMSavegame::Exists() const { return TFileName(GetFileName()).FileExists(); }

bool TMSavegame::Delete() { return std::remove(GetFileName().c_str()) == 0; }

bool TMSavegame::OpenContainer(bool tryEmptyPassword) const
{
    TFileName file(GetFileName());
    if (TComposedFileManager::OpenGFile(file, GetSavegamePassword()))
        return true;
    return tryEmptyPassword && TComposedFileManager::OpenGFile(file, "");
}

bool TMSavegame::SaveSnapshot(const TFileName& file)
{
    TGraphicsInterface* graphics = GetGraphicsInterface();
    if (!graphics)
        return false;
    const TScreenImage& shot = graphics->GetScreenshot();
    if (shot.IsEmpty() || shot.width <= 0 || shot.height <= 0)
        return false;
    TPictureMEM source;
    source.AttachPixels(const_cast<uint8_t*>(shot.pixels.data()), shot.width, shot.height, shot.bytesPerPixel == 4,
        shot.rgbOrder, shot.bottomUp);
    TPictureIO snapshot;
    // The drawing object's picture buffer when it holds the snapshot; else memory of its own.
    TPictureMemoryBlock& buffer = graphics->GetPictureBuffer();
    // Three bytes per pixel: 320 by 200 needs 192000. Widening before the product avoids int
    // overflow, and the zero floor keeps a negative size from becoming a huge unsigned one.
    const size_t needed = size_t(std::max(m_SnapshotWidth, 0)) * size_t(std::max(m_SnapshotHeight, 0)) * 3;
    if (buffer.IsReserved() && buffer.GetSize() >= needed)
        snapshot.SetMemoryBlock(&buffer);
    // The captured image's own colour and row order: the writer reads each pixel by it,
    // so red stays red whatever layout the back end captures in.
    if (!snapshot.ResizeImage(source, m_SnapshotWidth, m_SnapshotHeight, !shot.rgbOrder, shot.bottomUp))
        return false;
    bool ok = snapshot.SaveAsPNG(file);
    snapshot.FreeBuffer();
    return ok;
}

// The display is touched only after the file is written; a failure returns with the old text and
// picture still in place.
bool TMSavegame::Save(TBufferedProjectFileWriter& writer)
{
    TFileName snapshot;
    if (!m_Autosave) {
        snapshot = CreateTemporaryFileName("qtp_savepic" + std::to_string(m_Slot), "png");
        if (!SaveSnapshot(snapshot)) {
            LogWarning("SaveGame: Saving snapshot failed");
            RemoveTemporaryFiles();
            return false;
        }
    }
    TComposedFile container;
    container.Create(-1, eComposedSavegame, true);
    // The state's entry is named as a slot reads its text, for the messages of a write.
    TFileName stateName = writer.GetBufferFileName();
    if (stateName.GetFullPath().empty())
        stateName = TFileName("qtp_savedata" + std::to_string(m_Slot) + ".xml");
    bool ok = container.AddBuffer(&writer.GetBuffer(), stateName, nullptr, 2);
    if (ok && !m_Autosave)
        ok = container.AddFile(snapshot, nullptr, 0, true);
    // Private to the user: in a folder others could write, anyone could replace a
    // player's savegames.
    CreateFolders(s_Folder, 0700);
    // The test of ok comes first so that a container lacking an entry is never written over an
    // existing savegame.
    ok = ok && container.Write(TFileName(GetFileName()), GetSavegamePassword());
    if (!ok)
        LogWarning("SaveGame: Write to disk failed");
    RemoveTemporaryFiles();
    if (!ok)
        return false;
    // The same cache key names the new snapshot: the old one must not answer for it.
    if (TGraphicsInterface* graphics = GetGraphicsInterface())
        graphics->CacheRemove(m_Picture.GetCacheKey());
    m_PictureFailed = false;
    // SetShown ignores a call that changes nothing, so hiding first forces text and texture to be
    // read again. A slot that was hidden ends up shown; for an autosave both calls do nothing.
    SetShown(false);
    SetShown(true);
    return true;
}

// Gets the text by loading the saved state into a scratch game, so the container must be open
// already. Without a font or a readable state, the previous text and offset stay.
void TMSavegame::ReadText()
{
    TQuistralenObject font = SceneFont();
    if (!font.IsValid())
        return;
    {
        // Making and loading a game root draws random numbers; the game's own sequence
        // must not move because a menu shows its slots.
        TIsolatedRandom isolated;
        // Declared after the isolation guard, so it is destroyed first and its cleanup is covered
        // too.
        TQuistralenGame scratch;
        TFileName entry("qtp_savedata" + std::to_string(m_Slot) + ".xml#g#-01#00000#");
        if (!scratch.LoadSavegame(entry, TFileName(s_Folder + "/")))
            return;
        m_Text = scratch.GetGameObject().GetString(kFieldGameSavegameText);
    }
    TFontManager* fonts = GetSceneHost().GetFontManager();
    if (!fonts)
        return;
    fonts->SelectFont(font);
    int width = 0, height = 0;
    fonts->GetTextExtent(m_Text, width, height);
    // Centres the text: a width of 320 and a text of 100 give 160 - 50 = 110. A text wider than
    // the snapshot gets a negative offset and overhangs both sides equally.
    m_TextXOffset = (m_SnapshotWidth >> 1) - (width >> 1);
}

void TMSavegame::SetShown(bool shown)
{
    if (shown == IsShown() || m_Autosave)
        return;
    if (shown) {
        if (OpenContainer(false)) {
            ReadText();
            m_Picture.EnsureTexture(false);
        }
    } else {
        m_Picture.ReleaseTexture();
    }
    // Set even when the container could not be opened, so an identical call does not retry; Paint
    // makes its own attempt.
    SetShownFlag(shown);
}

void TMSavegame::SetPosition(const TRect& rectangle)
{
    m_Picture.SetPosition(TPoint(rectangle.x, rectangle.y), m_Picture.GetScale());
    // The text starts at the rectangle's bottom edge. The sum is taken in 64 bits and saturated,
    // so extreme coordinates cannot wrap.
    m_TextPosition = TPoint(SaturateToInt(int64_t(rectangle.x) + m_TextXOffset), rectangle.GetBottom());
}

void TMSavegame::Paint()
{
    // A snapshot that cannot be read is tried once, not every frame.
    if (!m_PictureFailed && !m_Picture.EnsureTexture(false)) {
        // Unlike SetShown, this attempt accepts either password. If there is still no texture
        // afterwards, the failure is remembered until a successful Save clears it.
        if (OpenContainer(true))
            m_Picture.Load(m_Picture.GetPath(), 0);
        if (!m_Picture.EnsureTexture(false))
            m_PictureFailed = true;
    }
    m_Picture.Draw(1.0f, int(0xFFFFFFFF));
    TQuistralenObject font = SceneFont();
    TFontManager* fonts = GetSceneHost().GetFontManager();
    if (font.IsValid() && fonts && !m_Text.empty()) {
        fonts->SelectFont(font);
        fonts->DrawText(m_Text, 0, m_TextPosition, 1.0f);
    }
}

// Returns nothing but sets s_Folder: outer "A" and game "B" give "/A/B/Savegames" below the user's
// data folder, an empty outer name "/B/Savegames". The folder itself is created by Save.
void TMSavegame::GetFolder(const std::string& outerName, const std::string& gameName)
{
    std::string folder = GetUserDataFolder();
    if (!outerName.empty())
        folder += "/" + outerName;
    s_Folder = folder + "/" + gameName + "/Savegames";
}

void TMSavegame::SetFolderFromGameFile(const TFileName& gameFile) { s_Folder = gameFile.GetPath() + "/Savegames"; }

// --- the area ---

TMSavegameArea::TMSavegameArea(const TRect& rectangle) : m_Rectangle(rectangle)
{
    SetWalkFree(true);
    SetNoAfterEvent(true);
    SetReverseCombinations(false);
}

// Half-open on both axes: x 10 with width 100 takes 10 to 109, so adjoining areas never both
// match. The 64-bit sums cannot overflow at the int limits.
bool TMSavegameArea::HitTest(const TPoint& point)
{
    const TRect& r = m_Rectangle;
    return IsShown() && int64_t(r.x) <= point.x && point.x < int64_t(r.x) + r.width && int64_t(r.y) <= point.y &&
        point.y < int64_t(r.y) + r.height;
}

// --- the folder ---

std::string MakeSavegameText(const TQuistralenObject& scene, const std::tm* t)
{
    std::string text = TTScene(scene).GetDisplayName();
    if (!t)
        return text;
    char buffer[64];
    // tm_mon counts from 0 and tm_year from 1900, hence the additions; 9 hours and 7 minutes
    // become "9:07h".
    std::snprintf(buffer, sizeof buffer, " %d.%d.%04d, %d:%s%dh", t->tm_mday, t->tm_mon + 1, t->tm_year + 1900,
        t->tm_hour, t->tm_min < 10 ? "0" : "", t->tm_min);
    return text + buffer;
}

std::string MakeSavegameText(const TQuistralenObject& scene)
{
    std::time_t now = std::time(nullptr);
    std::tm local {};
    return MakeSavegameText(scene, localtime_r(&now, &local) ? &local : nullptr);
}

bool AnySavegameExists()
{
    bool any = false;
    ForEachFolderEntry("savegame", [&](const std::string&) { any = true; });
    return any;
}

// "savegame07.dat" gives 7 and "savegame12" gives 12, while "savegame.dat" and "savegame1a.dat"
// are refused. A refusal leaves number unchanged.
bool ParseSavegameSlotNumber(const std::string& name, int& number)
{
    const std::string prefix = "savegame";
    if (name.compare(0, prefix.size(), prefix) != 0)
        return false;
    size_t end = name.find('.', prefix.size());
    std::string digits = name.substr(prefix.size(), end == std::string::npos ? std::string::npos : end - prefix.size());
    if (digits.empty())
        return false;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
        if (value > INT_MAX)
            return false;
    }
    number = int(value);
    return true;
}

bool ListSavegameSlots(std::vector<int>& numbers)
{
    numbers.clear();
    ForEachFolderEntry("savegame", [&](const std::string& name) {
        int number = 0;
        if (ParseSavegameSlotNumber(name, number))
            numbers.push_back(number);
    });
    // readdir promises no order, and the savegame list relies on the highest number being last.
    std::sort(numbers.begin(), numbers.end());
    return !numbers.empty();
}

// Must not run while a save is in progress, whose replacement file would match too.
void RemoveStaleSavegameFiles()
{
    // Replacement files are ".<target>.XXXXXX"; a finished save has renamed its own.
    for (const char* prefix : {".savegame", ".bookmark"}) {
        // Collected first and removed after the scan, since POSIX leaves open whether readdir
        // still returns entries removed meanwhile.
        std::vector<std::string> stale;
        ForEachFolderEntry(prefix, [&](const std::string& name) {
            if (name.find(".dat.") != std::string::npos)
                stale.push_back(name);
        });
        for (const std::string& name : stale) {
            std::string path = TMSavegame::GetFolderName() + "/" + name;
            if (std::remove(path.c_str()) == 0)
                LogMessage("Removed the unfinished savegame file %s", path.c_str());
        }
    }
}
