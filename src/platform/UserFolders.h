#pragma once
// Where the player finds itself and the user's folders. Every folder returned here
// ends with "/" (empty when it cannot be found).

#include <string>

// The current working directory.
std::string GetCurrentFolder();
// The folder of the running executable, from /proc/self/exe.
std::string GetExecutableFolder();
// The user's home folder: $HOME, else the password database.
std::string GetHomeFolder();
// $XDG_DATA_HOME, else ~/.local/share: savegames, logs and the game's data folders.
std::string GetUserDataFolder();
// $XDG_CACHE_HOME, else ~/.cache.
std::string GetUserCacheFolder();
// The user's login name, else the numeric user id.
std::string GetUserName();

// The folder of a game's data below the user's data folder, from the game's two
// folder names: "outer/own/", or "own/" when outer is empty. Empty when own is empty
// or a name is not one plain folder name (".", "..", or holding "/", "\\" or NUL),
// since such a name could lead out of the user's folder.
std::string GameDataSubfolder(const std::string& outer, const std::string& own);

// Creates the folder and every missing parent with the given mode (before the umask):
// by default private to the user. True when the folder exists afterwards.
bool CreateFolders(const std::string& path, unsigned mode = 0700);

// A folder only this user can use: runtimeFolder when it is a directory owned by this
// user and closed to others, else "qzplayer" in cacheFolder, created with mode 0700 and
// used only while it is closed to others. Empty when neither can be had.
std::string ChoosePrivateFolder(const std::string& runtimeFolder, const std::string& cacheFolder);

// The environment setting that gives the single-instance lock a folder of its own
// (tests and sandboxes, whose players must not meet the user's).
extern const char* const kLockFolderVariable;

// The folder of the single-instance lock. Every process of the user meets the same lock:
// "/run/user/<uid>/" when private, else the cache folder below the home folder of the
// password database; neither the XDG variables nor HOME move it. Only the lock folder
// setting does: then that folder, when it is a directory owned by this user and closed
// to others, else none (empty).
std::string GetInstanceLockFolder();
