#pragma once
// Savegame slots. A savegame is one container in the savegame folder: entry 0 the saved
// state as XML, entry 1 (list savegames only) a snapshot of the screen. A slot knows its
// file, writes, tests and deletes it and, as an entry of a menu's savegame list, shows
// the snapshot with the scene's name and the time of saving. List savegames are named
// "savegame" + number, autosaves "bookmark" + number; only list savegames are listed.

#include <ctime>
#include <string>
#include <vector>

#include "graphics/PictureIO.h"
#include "runtime/ManagedObject.h"

class TBufferedProjectFileWriter;

// Slots and areas start no actions when clicked: the game control handles savegame
// choices itself.
class TSavegameObject : public TManagedObject {
public:
    void HandleEvent(const TObjectEvent& event) override {}
    void OnCharacterArrived(TManagedObject& character) override {}
    void SetSelected(bool selected) override {}
    void SetSceneActive(bool active) override {}
    void PreEvent(const TObjectEvent& event) override {}
    void GetActions(TQuistralenObjectList& actions) const override {}
};

class TMSavegame : public TSavegameObject {
public:
    TMSavegame(bool autosave, int slot, int snapshotWidth, int snapshotHeight);
    ~TMSavegame() override;

    int GetSlot() const { return m_Slot; }
    bool IsAutosave() const { return m_Autosave; }
    std::string GetFileName() const;
    bool Exists() const;
    bool Delete();
    // Writes the container from the writer's buffer (and, for list savegames, a new
    // snapshot); false after a warning when nothing new was written.
    bool Save(TBufferedProjectFileWriter& writer);
    bool SaveSnapshot(const TFileName& file);
    // Places picture and text inside the rectangle (an area of the menu).
    void SetPosition(const TRect& rectangle);
    void SetShown(bool shown) override;
    void Paint() override;
    const std::string& GetText() const { return m_Text; }
    const TPoint& GetTextPosition() const { return m_TextPosition; }
    int GetTextXOffset() const { return m_TextXOffset; }
    bool IsPictureFailed() const { return m_PictureFailed; }
    const TPictureIO& GetPicture() const { return m_Picture; }

    // The one savegame folder of the running game.
    static void SetUseLocalFolder(bool local) { s_UseLocalFolder = local; }
    static bool GetUseLocalFolder() { return s_UseLocalFolder; }
    static void SetFolder(const std::string& folder) { s_Folder = folder; }
    static const std::string& GetFolderName() { return s_Folder; }
    // The user's local (or roaming) data folder, the outer folder when given, the game's
    // folder name and "Savegames".
    static void GetFolder(const std::string& outerName, const std::string& gameName);
    static void SetFolderFromGameFile(const TFileName& gameFile);

private:
    // Opens the slot's file as the savegame container: the savegame password, then
    // (when asked) the empty one.
    bool OpenContainer(bool tryEmptyPassword) const;
    void ReadText();

    TPictureIO m_Picture;
    bool m_PictureFailed = false;
    std::string m_Text;
    TPoint m_TextPosition;
    int m_TextXOffset = 0;
    int m_Slot = 0;
    int m_SnapshotWidth = 0;
    int m_SnapshotHeight = 0;
    bool m_Autosave = false;

    static std::string s_Folder;
    static bool s_UseLocalFolder;
};

// A rectangle of a menu into which the menu places a savegame slot.
class TMSavegameArea : public TSavegameObject {
public:
    explicit TMSavegameArea(const TRect& rectangle);
    bool HitTest(const TPoint& point) override;
    const TRect& GetRectangle() const { return m_Rectangle; }

private:
    TRect m_Rectangle;
};

// The display text of a new savegame: the scene's name and, when the time is given,
// " d.m.yyyy, h:mmh".
std::string MakeSavegameText(const TQuistralenObject& scene, const std::tm* localTime);
// The same with the local time now.
std::string MakeSavegameText(const TQuistralenObject& scene);
bool AnySavegameExists();
// The numbers of the list savegames in the folder, ascending; false when none.
bool ListSavegameSlots(std::vector<int>& numbers);
// The number a list savegame's file name gives: the digits after "savegame" up to the
// first "."; false when they are not a whole number within int range.
bool ParseSavegameSlotNumber(const std::string& name, int& number);
// Replacement files a crash left in the savegame folder are removed.
void RemoveStaleSavegameFiles();
