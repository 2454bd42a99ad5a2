#pragma once
// The action-part interpreter: the state of one pass over a running action's parts and
// the table of functions that run each command code. The flow, condition and value
// codes and those of sound, video, scripts and settings are built in; the codes of
// scenes, characters, items, animations, texts, interfaces and savegames are installed
// by their own modules through SetActionPartFunction. A code without a function has no
// effect.

#include <cstdint>
#include <memory>
#include <vector>

#include "data/ActionViews.h"
#include "data/FieldValue.h"
#include "data/GameFields.h"

class TGAction;
class TQuistralen;
struct TSkipRecord;

// Parts one pass may run; the next one stops the action as an endless loop.
constexpr int kMaxActionPartsPerPass = 10000;
// Command codes with a meaning; every other code does nothing.
constexpr int kFirstActionPartCode = 5;
constexpr int kLastActionPartCode = 156;

// Command codes the interpreter itself knows.
enum TActionPartCode : int {
    eActionPartElse = 5,
    eActionPartEndIf = 6,
    eActionPartStartDialog = 13,
    eActionPartEndDialog = 14,
    eActionPartStopAction = 16,
    eActionPartStartOrStopAnimation = 19,
    eActionPartWaitForAnimation = 22,
    eActionPartCharacterText = 23,
    eActionPartPlaySound = 24,
    eActionPartPause = 30,
    eActionPartSetLanguage = 53,
    eActionPartSetCommand = 45,
    eActionPartQuit = 55,
    eActionPartChangeSceneMusic = 59,
    eActionPartStopCharacterAnimation = 61,
    eActionPartPlayVideo = 66,
    eActionPartIfValue = 69,
    eActionPartSetValue = 70,
    eActionPartFreeText = 71,
    eActionPartPlayLoopingSound = 72,
    eActionPartStopSound = 73,
    eActionPartSetSoundVolume = 77,
    eActionPartJump = 78,
    eActionPartIfCurrentCharacter = 79,
    eActionPartSetRandomValue = 83,
    eActionPartIfCharacterOnScene = 84,
    eActionPartIfLanguage = 92,
    eActionPartIfCommand = 95,
    eActionPartIfCurrentObject = 103,
    eActionPartIfSavegameExists = 123,
    eActionPartWaitForSound = 125,
    eActionPartSetTextOutputMode = 131,
    eActionPartSetTextSpeed = 136,
    eActionPartRunScript = 137,
    eActionPartRunPartScript = 138,
    eActionPartSetCondition = 139,
    eActionPartIfCondition = 140,
    eActionPartSetCutsceneFlag = 141,
    eActionPartSetInterfacesHiddenFlag = 142,
    eActionPartCutscene = 144,
    eActionPartChangeGlobalVolume = 147,
    eActionPartDeleteSavegame = 121,
    eActionPartLoadOrSaveAutosave = 145,
    eActionPartLoadOrSaveGame = 146,
    eActionPartPageSavegames = 151,
    eActionPartStartOrStopAction = 148,
    // Scenes, characters and items.
    eActionPartChangeScene = 10,
    eActionPartChangeCharacter = 12,
    eActionPartWalkToObject = 31,
    eActionPartWaitForWalk = 32,
    eActionPartShowScene = 46,
    eActionPartWalkToPosition = 47,
    eActionPartScrollToObject = 48,
    eActionPartScrollToPosition = 49,
    eActionPartPlaceAtObject = 50,
    eActionPartChangeOutfit = 51,
    eActionPartSetCommentSet = 52,
    eActionPartShowCharacter = 54,
    eActionPartTurnCharacter = 58,
    eActionPartScrollFollows = 60,
    eActionPartRemoveAllItems = 80,
    eActionPartHandOverAllItems = 81,
    eActionPartSetOutfitWalkSpeed = 82,
    eActionPartFollowCharacter = 85,
    eActionPartStopFollowing = 86,
    eActionPartStopWalking = 87,
    eActionPartSetWalkSound = 88,
    eActionPartSetTextFont = 89,
    eActionPartWalkToPositionToo = 96,
    eActionPartWalkToObjectToo = 97,
    eActionPartShowOrHideCharacter = 98,
    eActionPartSetSceneFade = 110,
    eActionPartSetLightMap = 114,
    eActionPartSetSceneBrightness = 115,
    eActionPartFadeCharacter = 116,
    eActionPartWalkToObjectAndWait = 119,
    eActionPartSetAnimationVariant = 124,
    eActionPartSetHorizontalScrollLimit = 126,
    eActionPartSetVerticalScrollLimit = 127,
    eActionPartKeepSceneObjects = 130,
    eActionPartPlaceOnScene = 132,
    eActionPartSetWaySystem = 133,
    eActionPartScreenShake = 143,
    eActionPartGiveOrTakeItem = 150,
    eActionPartFadeSceneObjects = 153,
    eActionPartPreloadCharacter = 154,
    // Animations, interfaces, buttons, the command, the cursor and dialogs.
    eActionPartShowHideInterface = 56,
    eActionPartReplaceInterface = 90,
    eActionPartSetCursor = 94,
    eActionPartSaveObject = 99,
    eActionPartUpdateObject = 100,
    eActionPartHighlightButton = 105,
    eActionPartForgetObject = 106,
    eActionPartFadeObject = 111,
    eActionPartFadeInterface = 112,
    eActionPartSetUsedItem = 117,
    eActionPartSetFirstFrame = 134,
    eActionPartSetLastFrame = 135,
    eActionPartPreloadAnimation = 149,
    eActionPartMoveAnimation = 152,
};

// One call of TGAction::ExecuteActionParts. Part functions read the part, act, and
// steer the pass through wait, jumped and position.
struct TActionPass {
    TActionPass(TGAction& action, bool skip, TSkipRecord* record);

    TGAction& action;
    TQuistralen* project = nullptr;
    TQuistralenObject game;
    // The action's parts as they were when the pass began.
    const std::vector<std::unique_ptr<TTActionPart>>& parts;
    bool skip;
    TSkipRecord* record;
    // Index of the current part; the part count when the pass reached the end.
    int position = 0;
    int partsExecuted = 0;
    // The part waits or ends the pass: the position does not advance.
    bool wait = false;
    // The part set the position itself.
    bool jumped = false;
    bool dialogEnded = false;
    // A video paused the sounds; they resume when the pass ends.
    bool resumeSounds = false;
    // The program ends: the pass returns at once.
    bool quit = false;
    // A savegame was loaded: the state the pass walked is replaced, so the pass returns
    // at once and touches nothing more.
    bool replaced = false;

    int GetPartCount() const { return static_cast<int>(parts.size()); }
    // The part at an index; empty when out of range or deleted meanwhile.
    const TTActionPart& GetPart(int index) const;
    // Moves to the part at an index (field 489 follows) without advancing after this
    // part; an index outside the list ends the action.
    void JumpTo(int64_t index);
    // Passes over the parts up to the matching ELSE or END IF.
    void SkipBlock();
    // An IF code's outcome: the block runs when true and is passed over when false.
    void EnterBlock(bool condition);
};

// The fields most part functions read.
inline int PartValue1(const TTActionPart& part) { return part.GetInt(kFieldActionPartValue1); }
inline int PartValue2(const TTActionPart& part) { return part.GetInt(kFieldActionPartValue2); }
inline int PartValue3(const TTActionPart& part) { return part.GetInt(kFieldActionPartValue3); }
inline TQuistralenObject PartTarget(const TTActionPart& part) { return part.GetLink(kFieldActionPartTarget); }
inline TQuistralenObject PartTarget2(const TTActionPart& part) { return part.GetLink(kFieldActionPartTarget2); }

// While the shown scene view changes the scene, the parts that would change it again,
// save or load are passed without effect (a warning when actions are traced).
bool RefusedWhileSceneChanges(const TActionPass& pass, const char* partName);

using TActionPartFunction = void (*)(TActionPass& pass, const TTActionPart& part);

// Installs the function that runs a command code (5 to 156); nullptr removes it.
void SetActionPartFunction(int code, TActionPartFunction function);
TActionPartFunction GetActionPartFunction(int code);

// The built-in codes of flow, conditions and values (ActionPartsFlow.cpp).
void RegisterFlowActionParts();
// The codes of sound, video, scripts and settings (ActionPartsMedia.cpp).
void RegisterMediaActionParts();
// The codes of scenes, characters and items (ActionPartsScene.cpp).
void RegisterSceneActionParts();
// The codes of character, free and object texts (ActionPartsTexts.cpp).
void RegisterTextActionParts();
// The codes that save, load, delete and page savegames (ActionPartsSavegames.cpp).
void RegisterSavegameActionParts();
// The codes of animations, interfaces, buttons, the command, the cursor and dialogs
// (ActionPartsInterface.cpp).
void RegisterInterfaceActionParts();
// The command names part descriptions start from (ActionPartNames.cpp).
void InstallActionPartNames();

// A link of a broken project to an object of another table is refused with a warning
// naming the part and the kind of object it needs.
bool IsLinkOfTable(const TActionPass& pass, const TQuistralenObject& object, int table, const char* partName,
    const char* kind);

// Fills the table of built-in codes and the command names that action-part
// descriptions start from. Runs once; the running actions call it on first use.
void InitActionInterpreter();

// Parts run by every pass since the program started (statistics, benchmarks).
uint64_t GetExecutedActionPartCount();
