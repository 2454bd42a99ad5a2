#pragma once
// What the game control asks of the script side: start it with the game, run script
// texts, call the handlers and hooks that scripts register by name, and close it.
// One program-wide host, the Lua bridge; tests install their own.

#include <string>

#include "data/Geometry.h"

class TQuistralen;
class TQuistralenObject;

class TScriptHost {
public:
    virtual ~TScriptHost() = default;
    // Starts the script side with the game data and the data folder.
    virtual void Init(TQuistralen* game, const std::string& dataFolder) = 0;
    virtual void Shutdown() = 0;
    // Runs one script text as one chunk; failures are logged, never passed on.
    virtual void RunString(const std::string& text) = 0;
    // Calls the named global function with the object, or with nothing when null.
    virtual void CallEventHandler(const std::string& name, const TQuistralenObject* object) = 0;
    virtual void CallMouseEventHandler(const std::string& name, int event, const TPoint& position) = 0;
    // The string the named function returns for the position; empty on any failure.
    virtual std::string CallStringHook(const std::string& name, const TPoint& position) = 0;
    // The boolean the named function returns for the object (or nothing when null);
    // false on any failure.
    virtual bool CallHook(const std::string& name, const TQuistralenObject* object) { return false; }
    // A script part of a running action: the text runs with currentAction set to it.
    virtual void RunStringWithAction(const std::string& text, const TQuistralenObject& action) { RunString(text); }
    // Code typed into the debug console: false with the Lua error message on failure,
    // which is not logged.
    virtual bool Exec(const std::string& text, std::string& error)
    {
        RunString(text);
        return true;
    }
    // The globals scripts made, into the game's savegame objects and back.
    virtual void SaveGlobals(TQuistralen* game) {}
    virtual void LoadGlobals(TQuistralen* game) {}
};

// A script text from the game data: every "<br/>" stands for a line feed.
std::string ScriptTextWithLineFeeds(const std::string& text);

// The installed host, or the built-in Lua one.
TScriptHost& GetScriptHost();
// Installs a host (nullptr restores the built-in one).
void SetScriptHost(TScriptHost* host);

// Installs a host for the lifetime of this object.
class TScopedScriptHost {
public:
    explicit TScopedScriptHost(TScriptHost& host) { SetScriptHost(&host); }
    ~TScopedScriptHost() { SetScriptHost(nullptr); }
    TScopedScriptHost(const TScopedScriptHost&) = delete;
    TScopedScriptHost& operator=(const TScopedScriptHost&) = delete;
};

// While it lives no script runs: the host answers nothing. The game control holds one
// while it is destroyed, so no handler sees a half-destroyed game.
class TScriptBlock {
public:
    TScriptBlock();
    ~TScriptBlock();
    TScriptBlock(const TScriptBlock&) = delete;
    TScriptBlock& operator=(const TScriptBlock&) = delete;

private:
    TScriptHost* m_Previous;
};
