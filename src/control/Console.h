#pragma once
// The debug console, opened in a game run from the editor's project file. The game
// control owns it, paints it with the overlays and sets its margins once the game is
// built.
//
// Only the operations the game control uses so far are here. Until the console is part
// of the player, TClosedConsole stands in: it never opens and draws nothing.

class TConsole {
public:
    virtual ~TConsole() = default;
    virtual void Paint() = 0;
    // Fits the console into the game's picture once the game size is known.
    virtual void SetMargins() = 0;
    // Sees every key first; true when it took the key.
    virtual bool OnKeyDown(int unicode, int keySymbol, int modifiers) = 0;
};

class TClosedConsole : public TConsole {
public:
    void Paint() override {}
    void SetMargins() override {}
    bool OnKeyDown(int unicode, int keySymbol, int modifiers) override { return false; }
};
