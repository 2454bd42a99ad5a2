// Writes the demo game into a folder: its pictures (pics/*.png), the editor's project
// file demo.qmd naming them, and demo.qul, the main container holding the pictures and,
// as its last entry, the project naming them by their entry names. Both forms are read
// back before the program ends; any warning or error while reading fails the build.
// A copy of the project written as data version 140 (demo-140.qmd) is read back too, so
// the upgrade of older projects runs on a whole game at every build.

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "DemoDialog.h"
#include "DemoFont.h"
#include "DemoGame.h"
#include "DemoHarbour.h"
#include "DemoModel.h"

#include "DemoWalking.h"
#include "DemoPictures.h"
#include "DemoLighthouse.h"
#include "DemoSavegames.h"
#include "DemoSounds.h"
#include "DemoStart.h"
#include "DemoVideo.h"
#include "data/ComposedFile.h"
#include "data/ComposedFileManager.h"
#include "data/File.h"
#include "data/MemoryBuffer.h"
#include "data/Passwords.h"
#include "data/QuistralenGame.h"
#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"
#include "platform/Log.h"

namespace {

constexpr const char* kPictureFolder = "pics";
constexpr int kOldVersion = 140;

bool WritePictures(const std::string& folder, std::vector<TRect>& fontRects)
{
    std::map<std::string, TDemoPicture> pictures;
    pictures.emplace("harbour.png", DrawBackground(1280, 480));
    pictures.emplace("chest.png", DrawChest());
    pictures.emplace("cursor.png", DrawCursor(true));
    pictures.emplace("cursor_inactive.png", DrawCursor(false));
    pictures.emplace("font.png", DrawDemoFont(fontRects));
    pictures.emplace(kDemoModelTexture, DrawDemoModelTexture());
    for (auto& [name, picture] : DrawDemoHarbourPictures())
        pictures.emplace(name, std::move(picture));
    for (auto& [name, picture] : DrawDemoWalkingPictures())
        pictures.emplace(name, std::move(picture));
    for (auto& [name, picture] : DrawDemoStartPictures())
        pictures.emplace(name, std::move(picture));
    for (auto& [name, picture] : DrawDemoLighthousePictures())
        pictures.emplace(name, std::move(picture));
    for (auto& [name, picture] : DrawDemoSavegamesPictures())
        pictures.emplace(name, std::move(picture));
    for (auto& [name, picture] : DrawDemoDialogPictures())
        pictures.emplace(name, std::move(picture));
    const char* const directions[] = {"front", "back", "left", "right"};
    const int degrees[] = {270, 90, 180, 0};
    for (int d = 0; d < 4; ++d) {
        for (int step = 0; step < 3; ++step)
            pictures.emplace("hero_" + std::string(directions[d]) + "_" + std::to_string(step) + ".png",
                DrawHero(degrees[d], step));
    }
    for (const std::string& name : DemoPictureNames()) {
        auto it = pictures.find(name);
        std::string path = folder + "/" + kPictureFolder + "/" + name;
        if (it == pictures.end() || !WritePng(it->second, path)) {
            LogError("demo_builder: the picture %s could not be written", path.c_str());
            return false;
        }
    }
    return true;
}

bool WriteContainer(const std::string& folder, const std::vector<TRect>& fontRects)
{
    std::vector<std::string> names = DemoPictureNames();
    TComposedFile container;
    container.Create(-1, eComposedMain, true);
    std::map<std::string, TFileName> entryNames;
    for (size_t i = 0; i < names.size(); ++i) {
        TFileName source(folder + "/" + kPictureFolder + "/" + names[i]);
        if (!container.AddFile(source, nullptr, 0, false))
            return false;
        // The project names entries relative to the game, like the files beside it.
        entryNames[names[i]] = MakeComposedEntryName(
            TFileName(std::string(kPictureFolder) + "/" + names[i]), eComposedMain, -1, static_cast<int>(i));
    }
    TQuistralenGame game;
    BuildDemoGame(game, [&](const std::string& name) { return entryNames.at(name); }, fontRects);
    TXMLWriter writer;
    if (!game.Save(false, writer))
        return false;
    TMemoryBuffer project;
    const std::string& text = writer.GetText();
    if (!project.Append(text.data(), static_cast<int>(text.size())))
        return false;
    if (!container.AddBuffer(&project, TFileName("demo.qmd"), nullptr, eEntryCompressed | eEntryEnciphered))
        return false;
    return container.Write(TFileName(folder + "/demo.qul"), GetMainContainerPassword());
}

bool WriteOldCopy(TQuistralenGame& game, const std::string& folder)
{
    TXMLWriter writer;
    TFile file;
    const std::string& text = writer.GetText();
    bool ok = game.SaveAtVersion(writer, kOldVersion) && file.OpenWriteBeside(TFileName(folder + "/demo-140.qmd"));
    ok = ok && file.Write(text.data(), static_cast<int>(text.size())) == static_cast<int>(text.size());
    return ok && file.Commit();
}

// Reads a project as the player does: the start-up part, then the whole.
bool ReadBack(const TFileName& file)
{
    TQuistralenGame game;
    TXMLFileReader reader;
    return game.ReadVersion(file, reader) && game.LoadProject(reader, false);
}

bool CheckBothForms(const std::string& folder)
{
    TLogCapture capture;
    bool ok = ReadBack(TFileName(folder + "/demo.qmd"));
    ok = ReadBack(TFileName(folder + "/demo-140.qmd")) && ok;
    TFileName container(folder + "/demo.qul");
    ok = TComposedFileManager::OpenMainFile(container, GetMainContainerPassword()) && ok;
    int last = TComposedFileManager::GetMainFile().GetEntryCount() - 1;
    ok = ok && last >= 0 && ReadBack(MakeComposedEntryName(container, eComposedMain, -1, last));
    TComposedFileManager::Reset();
    if (capture.Count(eLogWarning) > 0 || capture.Count(eLogError) > 0) {
        std::fprintf(stderr, "demo_builder: reading the demo game back was not clean\n");
        return false;
    }
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: demo_builder <output folder>\n");
        return 2;
    }
    // The player reads every project with the load-and-save switch on (start-up turns
    // it on), so the demo is written and checked with it on, as the editor writes games.
    TQuistralen::SetLoadSaveSwitch(true);
    std::string folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder + "/" + kPictureFolder, error);
    if (error) {
        std::fprintf(stderr, "demo_builder: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    std::vector<TRect> fontRects;
    if (!WritePictures(folder, fontRects) || !WriteDemoSounds(folder) || !WriteDemoModel(folder) ||
        !WriteDemoVideo(folder))
        return 1;
    TQuistralenGame game;
    BuildDemoGame(game, [](const std::string& name) { return TFileName(std::string(kPictureFolder) + "/" + name); },
        fontRects);
    if (!game.SaveProjectFile(TFileName(folder + "/demo.qmd")) || !WriteOldCopy(game, folder) ||
        !WriteContainer(folder, fontRects) ||
        !CheckBothForms(folder)) {
        std::fprintf(stderr, "demo_builder: the demo game could not be made in %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
