#pragma once
// The game's own start-up services: the game control with its loader, the OpenGL
// drawing object with the picture services, the sound object's volumes and the script
// side, in the order start-up calls them.

#include "control/GameWindow.h"
#include "control/StartupServices.h"
#include "data/XmlFileReader.h"

class TGameParts;
class TGraphicsInterface;
class THGameControl;
class TQuistralenGame;

class TGameStartupServices : public TStartupServices {
public:
    // The parts (the default ones in the player) must outlive these services.
    TGameStartupServices(TGameWindow& window, TGameParts& parts);
    ~TGameStartupServices() override;

    void EnableDataOrderingAfterLoad() override;
    TMainLoopControl* CreateGameControl() override;
    bool PreLoad(const std::string& inputFile, bool useLocalFolder) override;
    TGameStartSettings GetGameStartSettings() override;
    void CreateGraphics(const TGraphicsOptions& options) override;
    void SetVolumes(int music, int sound, int speech) override;
    void SetSoundsDisabled(bool disabled) override;
    void SetVideosEnabled(bool enabled) override;
    void InitScriptCommands(const std::string& dataFolder) override;
    bool SetUpGraphics(const TSize& surfaceSize, const TSize& gameSize, TViewport& viewport) override;
    bool InitGame(const std::string& language) override;
    void WatchGameObject() override;
    void PlayVideo(const std::string& file, bool flag, int soundMode) override;
    bool LoadGame(int slot) override;
    void EnterCurrentScene() override;
    void RunStartAction() override;

    bool GetVolumes(int& music, int& sound, int& speech) override;
    void DeleteGameControl() override;
    void ShutdownScriptSystem() override;
    void ShutdownDataModel() override;
    void DeleteGameData() override;
    void DeleteGraphics() override;
    void StopThreads() override;

    THGameControl* GetControl() const { return m_Control; }

private:
    TGameWindow& m_Window;
    TGameParts& m_Parts;
    THGameControl* m_Control = nullptr;
    TGraphicsInterface* m_Graphics = nullptr;
    // The game data outlives the game control: shutdown deletes it after the scripts.
    TQuistralenGame* m_GameData = nullptr;
    // Opened by the pre-load and read to the end by InitGame.
    TXMLFileReader m_Reader;
};
