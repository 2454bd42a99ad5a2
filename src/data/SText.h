#pragma once
// The running side of a text on screen: an object of table ActiveTexts plus its timing.
// The text is cut at pause tags into segments; each segment lasts its reading time,
// an explicit pause, or until the speech ends. Speech is started and stopped through
// messages to the sound object.

#include <cstddef>
#include <string>

#include "data/QuistralenObject.h"
#include "data/TextViews.h"
#include "platform/FileName.h"
#include "platform/Stopwatch.h"

class TSignalSlot;
struct TSignalReply;

// Output modes of texts (the game's settings for characters and for objects).
enum TTextOutputMode : int {
    eTextAndSpeechOutput = 0,
    eOnlySpeechOutput = 1,
    eOnlyTextOutput = 2,
};

class TSText : public TQuistralenObject {
public:
    // Milliseconds of reading time per character.
    static constexpr int kCharacterMilliseconds = 130;

    // `activeText` is the ActiveTexts object; the text is set up at once with the game's
    // character output mode.
    TSText(const TQuistralenObject& activeText, const TQuistralenObject& text, TSignalSlot* sound, bool timed);
    TSText(const TSText&) = delete;
    TSText& operator=(const TSText&) = delete;
    ~TSText() override;

    // Shows another text with the game's character output mode.
    virtual void Init(const TQuistralenObject& text);
    // Starts the text from its beginning in that output mode (TTextOutputMode).
    virtual void SetupLines(int mode);
    // Ends the text and its speech.
    virtual void Stop();
    // Moves on to the next segment; stops the text when nothing is left.
    virtual void NextSegment();

    // Called every frame: the next segment once this one's time or speech is over.
    // Nothing happens while the text is paused.
    virtual void CheckEnd();

    // Reading time of n characters, saturated at the largest int.
    static int CharacterTime(size_t count);
    // Logs the bad text and stops the text.
    void InvalidTag(const std::string& text);

    const TTText& GetText() const { return m_Text; }
    const TFileName& GetSpeechFile() const { return m_SpeechFile; }
    bool IsSpeechSuppressed() const { return m_SpeechSuppressed; }
    bool IsPaused() const { return m_Paused; }

protected:
    // Keeps the record as it is (a text rebuilt from a savegame, or a stand-in).
    struct TKeepRecord {};
    TSText(const TQuistralenObject& activeText, const TQuistralenObject& text, TSignalSlot* sound, bool timed,
        TKeepRecord);

    TFileName m_SpeechFile;
    bool m_SpeechSuppressed = false;
    bool m_Timed;
    TStopwatch m_Clock;
    TTText m_Text;
    TSignalSlot* m_Sound;
    bool m_Paused = false;

private:
    // Sends a message to the sound object; true when the reply answers that message.
    bool Ask(int id, TSignalReply& reply, int volume = -1) const;
    bool SpeechExists() const;
    // Plays the speech; false when the sound object says it is not playing.
    bool StartSpeech();
    int GameInt(int fieldId) const;
};
