#pragma once
// The debug console, opened in a game run from the editor's project file. The game
// control owns it, hands it every key first, paints it with the overlays and sets its
// margins once the game is built. It edits one input line with a history, parses the
// typed command and writes the reply into its output.
// Instead of the output it can show one of two viewer pages: the texture atlas pages or
// the details of one running animation.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Stopwatch.h"

class TFontManager;
class TQuistralen;
class TQuistralenObject;

class TConsole {
public:
    static constexpr int kHistorySize = 25;
    // Command words, in the order completion offers them.
    enum TCommand { eNone, eAdd, eChange, eClear, eExec, eHelp, ePrint, eRemove, eSet, eShow, eUnknown };

    TConsole();
    virtual ~TConsole() = default;
    virtual void Paint();
    // Fits the console into the game's picture once the game size is known.
    virtual void SetMargins();
    // Sees every key first; true when it took the key.
    virtual bool OnKeyDown(int unicode, int keySymbol, int modifiers);

    // The game whose conditions and values the commands change; the number of its fonts.
    void SetGame(TQuistralen* game, int fontCount);
    // The fonts it draws with; its size then follows the game's picture and the font.
    void SetFontManager(TFontManager* fonts) { m_Fonts = fonts; }
    // The game's picture size and the console font's line height, for paging.
    void SetLayout(int gameWidth, int gameHeight, int lineHeight);
    void ParseCommand();
    void Execute();
    void PrintHelp();

    bool IsOpen() const { return m_Open; }
    std::string GetInputLine() const;
    int GetCursor() const { return m_Cursor; }
    const std::vector<std::string>& GetOutput() const { return m_Output; }
    const std::vector<std::string>& GetHistory() const { return m_History; }
    float GetTextAlpha() const { return m_TextAlpha; }
    float GetBackgroundAlpha() const { return m_BackgroundAlpha; }
    float GetInputBackgroundAlpha() const { return m_InputBackgroundAlpha; }
    int GetBackgroundColour() const { return m_BackgroundColour; }
    int GetInputBackgroundColour() const { return m_InputBackgroundColour; }
    int GetFontIndex() const { return m_FontIndex; }
    bool GetTextWrap() const { return m_TextWrap; }
    // Whether the cursor symbol shows now; it toggles when more than 400 ms have passed.
    bool IsCursorShown();
    int GetMarginX() const { return m_MarginX; }
    // Output lines per page, at least 1 whatever the font and picture size.
    int GetLinesPerPage() const;
    int GetPage() const;
    // "Page x/y" while there is output, else empty.
    std::string GetPageText() const;
    // The completion candidates shown now and the selected one.
    std::vector<std::string> GetSuggestions() const;
    int GetSelectedSuggestion() const { return m_Selected; }

    // 0 none, 1 the texture pages, 2 the running animations; the index shown.
    enum TViewer { eViewerNone, eViewerTextures, eViewerAnimations };
    int GetViewer() const { return m_Viewer; }
    int GetViewerIndex() const { return m_ViewerIndex; }
    // The viewer's heading and detail lines as Paint draws them (the texture line only
    // names the page; its picture is drawn by the drawing interface).
    std::vector<std::string> GetViewerLines();

    // The graphics-memory line of the animation listings for a size in bytes.
    static std::string FormatMemoryLine(int64_t bytes);
    // The lines HELP prints.
    static std::vector<std::string> GetHelpLines();

private:
    struct TParsed {
        TCommand command = eNone;
        std::string commandWord;
        std::string subWord;
        std::vector<std::string> names;
        std::string rest; // the number, colour, alpha or script text
        bool leftOver = false;
        bool badSubWord = false; // missing, or not one of the command's
    };

    void ResetInput();
    // The output page below the input row at y, and the completion popup.
    void PaintOutput(int y);
    void PaintSuggestions(int textX, int y);
    int TextWidth(const std::string& text) const;
    // Word kinds and candidates of the word being typed.
    void BeginWord();
    void FilterSuggestions();
    void AcceptSuggestion();
    // The word under the cursor: its index and its code-point range.
    int FindWord(int& start, int& end) const;
    std::vector<std::string> Candidates(int wordIndex);
    void ExecuteLine();
    void Reply(const std::string& line) { m_Output.push_back(line); }
    void ExecuteSet();
    void ExecuteClear();
    void ExecuteItem();
    void ExecuteRemoveRunning();
    void ExecuteChange();
    void ExecuteMove();
    void ExecutePrint();
    void ExecuteShow();
    // The object of a table by name; replies "Object ... Not Found" when there is none.
    bool FindNamed(const std::string& name, int table, TQuistralenObject& object);
    // The number of textures or of running animations the viewer walks.
    int GetViewerCount() const;
    bool SetAlpha(float& target, int minimum);
    bool SetColour(int& target);
    void SetTrace(const std::string& kind, bool on);
    void ClearLog();
    void ExecScript();

    bool m_Open = false;
    std::u32string m_Input;
    int m_Cursor = 0;
    std::vector<std::string> m_History;
    int m_HistoryPosition = 0;
    std::vector<std::string> m_Output;
    TParsed m_Parsed;
    TStopwatch m_Blink;
    bool m_BlinkShown = true;
    float m_TextAlpha = 1.0f;
    float m_BackgroundAlpha = 0.6f;
    float m_InputBackgroundAlpha = 0.7f;
    int m_BackgroundColour = 0xFF0000;
    int m_InputBackgroundColour = 0xA00000;
    int m_FontIndex = 0;
    bool m_TextWrap = true;
    TQuistralen* m_Game = nullptr;
    TFontManager* m_Fonts = nullptr;
    int m_FontCount = 0;
    int m_Scroll = 0; // pixels the input line is shifted left
    int m_GameWidth = 640;
    int m_GameHeight = 480;
    int m_LineHeight = 1;
    int m_MarginX = 10;
    int m_MarginY = 10;
    int m_Page = 0;
    std::vector<std::string> m_Candidates;
    std::vector<int> m_Shown; // indices of the candidates that match
    int m_Selected = 0;
    int m_SuggestionWord = -1;
    int m_Viewer = eViewerNone;
    int m_ViewerIndex = 0;
};

// A console that never opens, for programs that have none.
class TClosedConsole : public TConsole {
public:
    bool OnKeyDown(int unicode, int keySymbol, int modifiers) override { return false; }
};
