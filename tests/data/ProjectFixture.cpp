/*
 * Fills a project with known values and moves projects between memory, XML text and files.
 * WriteProject and ReadProject are the two halves of a round trip and pass the savegame flag on,
 * so both calls need the same one. The file helpers open in binary mode, which keeps line ends
 * unchanged when a text is compared with a golden file.
 */
#include "ProjectFixture.h"

#include <fstream>
#include <sstream>

#include "data/XmlFileReader.h"
#include "data/XmlWriter.h"

namespace testschema {

void BuildFixtureProject(TTestProject& project)
{
    TQuistralenObject game = project.GetGameObject();
    game.SetName("Fixture game");
    // Holds all five characters for which XML has predefined entities.
    game.SetString(kGameTitle, "Quest <1> & \"More\" 'quoted'", eChangeAndNotify);
    game.SetInt(kGameVolume, 70, eChangeAndNotify);
    game.SetInt(kGameCounter, 3, eChangeAndNotify);
    project.SetVersionPair(3, 1);

    TQuistralenObject hall = project.AddScene("Hall");
    hall.SetRect(kSceneSize, TRect(0, 0, 640, 480), eChangeAndNotify);
    hall.SetPoint(kSceneEntry, TPoint(320, 400), eChangeAndNotify);
    TSprite background;
    background.SetName("back");
    background.SetPath(TFileName("pics/hall/back.png"));
    background.SetTransparency(eTransparencyColorKey, 16711935);
    background.SetPosition(TPoint(-5, 10));
    background.SetPause(100);
    hall.SetSprite(kSceneBackground, background, eChangeAndNotify);
    hall.SetBool(kSceneVisited, true, eChangeAndNotify);
    hall.SetFloat(kSceneScale, 0.75f, eChangeAndNotify);
    hall.SetPath(kSceneMusic, TFileName("music/hall theme.ogg"), eChangeAndNotify);
    hall.SetInt(kSceneNew, 12, eChangeAndNotify);
    // The second rectangle starts at negative coordinates, so the signs inside a list are covered
    // too.
    hall.SetRectList(kSceneAreas, {TRect(1, 2, 3, 4), TRect(-10, -10, 20, 20)}, eChangeAndNotify);
    TQuistralenObject cellar = project.AddScene("Cellar");
    game.SetLink(kGameStart, hall, false);

    TQuistralenObject lamp = project.AddItem(hall, "Lamp");
    lamp.SetInt(kItemWeight, 2, eChangeAndNotify);
    // A tab and a line end written raw in an attribute would be read back as spaces.
    lamp.SetString(kItemLabel, "brass\tlamp\r\nold", eChangeAndNotify);
    TQuistralenObject key = project.AddItem(cellar, "Key");
    key.SetInt(kItemWeight, 1, eChangeAndNotify);

    TQuistralenObject bob = project.AddCharacter("Bob");
    bob.SetLink(kCharacterScene, hall, false);
    TSprite walk;
    walk.SetPath(TFileName("pics/bob/walk1.png"));
    walk.SetTransparency(eTransparencyAlpha);
    // Starts as a copy of walk, so only the path and the pause are set anew.
    TSprite walk2(walk);
    walk2.SetPath(TFileName("pics/bob/walk2.png"));
    walk2.SetPause(80);
    bob.SetSpriteList(kCharacterFrames, {walk, walk2}, eChangeAndNotify);
    bob.SetPointList(kCharacterPath, {TPoint(1, 2), TPoint(3, 4)}, eChangeAndNotify);
    bob.SetIntList(kCharacterNumbers, {7, -1, 2147483647}, eChangeAndNotify);
    bob.SetFloatList(kCharacterSpeeds, {1.5f, -0.25f}, eChangeAndNotify);
    TStringList lines = {"Hello!", "Grüße, \"Welt\""};
    // SetValue takes an address and a field type, so the type must match the list that is pointed
    // to.
    bob.SetValue(kCharacterLines, &lines, eFieldStringList, eChangeAndNotify);
    TPathList sounds = {TFileName("speech/bob 1.ogg")};
    bob.SetValue(kCharacterSounds, &sounds, eFieldPathList, eChangeAndNotify);
    // The lamp was made under the hall and the key under the cellar, so Bob only refers to them.
    bob.SetLink(kCharacterFavourites, lamp, false);
    bob.SetLink(kCharacterFavourites, key, false);
    // Unlike the favourites, the hat is created with Bob as its parent and so belongs to him.
    TQuistralenObject hat = project.CreateObject(kItems, bob, kCharacterOutfit);
    hat.SetName("Hat");
    bob.SetString(kCharacterNote, "Grüße", eChangeAndNotify);
    bob.SetPoint(kCharacterPosition, TPoint(100, 200), eChangeAndNotify);
    // Closes a circle with Bob's favourites: whichever of the two is read first names an object
    // that comes later in the text.
    lamp.SetLink(kItemOwners, bob, false);

    TQuistralenObject ann = project.AddCharacter("Ann");
    ann.SetLinkAny(kCharacterScene, false);
}

std::string WriteProject(TTestProject& project, bool savegame)
{
    TXMLWriter writer;
    project.Save(savegame, writer);
    return writer.GetText();
}

bool ReadProject(TTestProject& project, const std::string& text, bool savegame, int* version)
{
    TXMLFileReader reader;
    // A text that does not open leaves the project and the version untouched.
    if (!reader.OpenFromString(text))
        return false;
    return project.LoadFromReader(reader, version, savegame);
}

std::string ReadTextFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    // A file that cannot be opened gives an empty string, the same as an empty file.
    text << in.rdbuf();
    return text.str();
}

void WriteTextFile(const std::string& path, const std::string& text)
{
    // Replaces the content of an existing file; a missing folder is not created.
    std::ofstream out(path, std::ios::binary);
    out << text;
}

std::string GoldenPath(const std::string& name)
{
    return std::string(QZ_TEST_DATA_DIR) + "/" + name;
}

} // namespace testschema
