/*
 * Runs one on-screen text as a small state machine whose state lies partly in the ActiveTexts
 * record (rest, segment, duration, waiting and running flags) and partly in members (speech file,
 * suppression, clock). SetupLines stops what ran before, decides whether speech plays, and puts
 * the whole text into the rest field. NextSegment then cuts one piece after another off that field
 * and sets how long it lasts, and CheckEnd, polled each frame, calls it again when the time or the
 * speech is over. A duration of -1 means that no time limit applies.
 */
#include "data/SText.h"

#include <algorithm>
#include <climits>

#include "data/ComposedFileManager.h"
#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "platform/Log.h"
#include "platform/SignalSlot.h"
#include "platform/Utf8.h"

namespace {

// Converting a double beyond the int range is undefined in C++, so large values are capped before
// the cast.
int Saturate(double milliseconds)
{
    return milliseconds >= double(INT_MAX) ? INT_MAX : int(milliseconds);
}

// The number of a pause tag: digits with an optional unit "s" or "ms" (seconds when
// none is given). False for anything else, also for a unit without a number.
bool ReadPause(std::string tag, int& milliseconds)
{
    // "2" and "2s" give 2000, "500ms" gives 500. "s" and "ms" end up empty and "1.5s" contains a
    // dot, so these are refused and the output is left untouched.
    double factor = 1000.0;
    if (!tag.empty() && tag.back() == 's') {
        tag.pop_back();
        if (!tag.empty() && tag.back() == 'm') {
            tag.pop_back();
            factor = 1.0;
        }
    }
    if (tag.empty() || tag.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Capping at every digit keeps a very long number finite; the product with the factor is
    // capped once more below.
    double value = 0;
    for (char digit : tag)
        value = std::min(value * 10 + (digit - '0'), double(INT_MAX));
    milliseconds = Saturate(value * factor);
    return true;
}

} // namespace

TSText::TSText(const TQuistralenObject& activeText, const TQuistralenObject& text, TSignalSlot* sound, bool timed)
    : TQuistralenObject(activeText), m_Timed(timed), m_Text(text), m_Sound(sound)
{
    // During construction this virtual call reaches TSText's own SetupLines, not an override in a
    // derived class.
    SetupLines(GameInt(kFieldGameCharacterSpeechMode));
}

// Leaves out SetupLines, because its Stop would blank the rest, segment and duration that the
// record already holds.
TSText::TSText(const TQuistralenObject& activeText, const TQuistralenObject& text, TSignalSlot* sound, bool timed,
    TKeepRecord)
    : TQuistralenObject(activeText), m_Timed(timed), m_Text(text), m_Sound(sound)
{
}

TSText::~TSText() = default;

void TSText::Init(const TQuistralenObject& text)
{
    // The speech file still names the old text's speech here, so the Stop at the start of
    // SetupLines halts the right file.
    m_Text = TTText(text);
    SetupLines(GameInt(kFieldGameCharacterSpeechMode));
}

int TSText::GameInt(int fieldId) const
{
    TQuistralen* project = GetOwner();
    // Without a project the result is 0, which means text with speech as an output mode and no
    // scaling as a text speed.
    return project ? project->GetGameObject().GetInt(fieldId) : 0;
}

// Uses m_Sound without a check, so callers must make sure that it is set. The reply's values count
// only when the result is true.
bool TSText::Ask(int id, TSignalReply& reply, int volume) const
{
    TSignalMessage message;
    message.id = id;
    // These two questions concern the sound output as a whole, so they carry no file.
    if (id != eSignalSoundIsDisabled && id != eSignalSoundSpeechVolume)
        message.file = m_SpeechFile.GetFullPath();
    if (id == eSignalSoundPlay) {
        message.values[0] = volume;
        message.values[1] = 0;
        message.values[2] = 0;
        message.values[3] = 2; // speech
    }
    // Cleared first so that an earlier answer in the same reply object is not taken for this one.
    reply = TSignalReply();
    m_Sound->HandleMessage(message, reply);
    return reply.id == id;
}

bool TSText::SpeechExists() const
{
    return !m_SpeechFile.IsEmpty() && TComposedFileManager::Exists(m_SpeechFile);
}

bool TSText::StartSpeech()
{
    TSignalReply reply;
    // The volume is passed by value, so it survives the clearing of the reply inside the second
    // Ask. Without an answer about the volume no play message is sent.
    if (Ask(eSignalSoundSpeechVolume, reply))
        Ask(eSignalSoundPlay, reply, reply.values[0]);
    // Speech that cannot play (no device, a file it cannot decode) must not end the
    // text at once: the text is then shown and timed by reading time.
    return !Ask(eSignalSoundIsPlaying, reply) || reply.values[0] != 0;
}

void TSText::SetupLines(int mode)
{
    // Must come before the new speech file is fetched, since Stop names the old file to the sound
    // object and resets the suppression.
    Stop();
    if (IsInvalid())
        return;
    SetBool(kFieldActiveTextRunning, true, eChangeIfDifferent);
    std::string text;
    m_Text.GetTextAndSpeech(text, m_SpeechFile);
    TSignalReply reply;
    // Without a sound object, or without an answer, sound counts as not disabled.
    bool disabled = m_Sound && Ask(eSignalSoundIsDisabled, reply) && reply.values[0] != 0;
    if (mode == eOnlyTextOutput || disabled)
        m_SpeechSuppressed = true;
    bool speaking = false;
    if (!m_SpeechSuppressed && SpeechExists()) {
        speaking = !m_Sound || StartSpeech();
        if (!speaking)
            m_SpeechSuppressed = true;
    }
    // With the file name cleared, SpeechExists is false from here on, so NextSegment times the
    // text by reading time.
    if (m_SpeechSuppressed)
        m_SpeechFile = TFileName();
    // Speech that failed to start has set the suppression above and skips this block. The block is
    // entered without speaking only when there is no speech file to play.
    if (mode == eOnlySpeechOutput && !m_SpeechSuppressed) {
        if (speaking) {
            SetString(kFieldActiveTextRest, std::string(), eChangeIfDifferent);
            SetString(kFieldActiveTextSegment, std::string(), eChangeIfDifferent);
            SetBool(kFieldActiveTextWaitsForSpeech, true, eChangeIfDifferent);
            // With -1 the clock never ends this state; CheckEnd goes by the waiting flag instead.
            SetInt(kFieldActiveTextDuration, -1, eChangeIfDifferent);
            m_Clock.Restart();
            return;
        }
        // Without the speech there would be nothing to see or hear: show the text.
        m_SpeechSuppressed = true;
        // The suppression set with this also keeps NextSegment from warning about a missing file
        // at a <pa> tag.
        m_SpeechFile = TFileName();
    }
    TQuistralen* project = GetOwner();
    if (project && !TTText::ReplaceValueTags(text, *project))
        InvalidTag(text);
    SetString(kFieldActiveTextRest, text, eChangeIfDifferent);
    NextSegment();
}

// Cuts the rest at its first "<p". "Hello<p2s>World" gives the segment "Hello" for 2000 ms and
// leaves "World"; the next call finds no tag and makes "World" the last segment, 5 * 130 = 650 ms
// if the text is timed and has no speech.
void TSText::NextSegment()
{
    std::string rest = GetString(kFieldActiveTextRest);
    std::string segment;
    int duration = GetInt(kFieldActiveTextDuration);
    // Marks a duration that the game's text speed scales further down.
    bool counted = false;
    // Cleared up front; only the branches that wait for speech set it again.
    SetBool(kFieldActiveTextWaitsForSpeech, false, eChangeIfDifferent);
    size_t begin = rest.find("<p");
    if (begin != std::string::npos) {
        segment = rest.substr(0, begin);
        size_t characters = Utf8Length(segment);
        size_t close = rest.find('>', begin + 2);
        if (close == std::string::npos) {
            InvalidTag(rest);
            duration = 0;
            // Otherwise the next call would find the same unclosed tag again.
            rest.clear();
        } else {
            // For "<p500ms>" at position 0 the closing bracket is at 7, so 7 - 0 - 2 = 5
            // characters remain: "500ms".
            std::string tag = rest.substr(begin + 2, close - begin - 2);
            if (tag == "t") {
                duration = CharacterTime(characters);
                counted = true;
            } else if (tag.empty()) {
                // A plain <p> has no time limit and no speech to wait for, so CheckEnd leaves the
                // segment up until NextSegment is called from elsewhere.
                duration = -1;
            } else if (tag == "a") {
                duration = -1;
                if (SpeechExists()) {
                    SetBool(kFieldActiveTextWaitsForSpeech, true, eChangeIfDifferent);
                } else {
                    // Suppressed speech is absent on purpose and needs no warning.
                    if (!m_SpeechSuppressed) {
                        std::string where = m_Text.GetParent().GetQualifiedName(3);
                        int id = m_Text.GetKey().objectId;
                        if (!m_SpeechFile.IsEmpty())
                            LogWarning("Speech file '%s' for text of '%s' (id: %d) does not exist.",
                                m_SpeechFile.GetFullPath().c_str(), where.c_str(), id);
                        else
                            LogWarning("text of '%s' (id: %d) has a <pa> pause tag but no speech file.", where.c_str(), id);
                    }
                    SetBool(kFieldActiveTextWaitsForSpeech, false, eChangeIfDifferent);
                    // Reading time replaces the missing speech, so the segment still ends.
                    duration = CharacterTime(characters);
                }
            } else if (ReadPause(tag, duration)) {
                counted = true;
            } else {
                InvalidTag(rest);
                duration = 0;
            }
            // Drops the segment together with its tag: in "Hello<p2s>World" the bracket is at 9
            // and ten characters go.
            rest.erase(0, close + 1);
        }
    } else {
        segment = rest;
        rest.clear();
        duration = -1;
        if (m_Timed) {
            if (SpeechExists()) {
                // An empty last segment must not wait, or the check at the end would not stop the
                // text.
                SetBool(kFieldActiveTextWaitsForSpeech, !segment.empty(), eChangeIfDifferent);
            } else {
                duration = CharacterTime(Utf8Length(segment));
                counted = true;
            }
        }
    }
    // Every segment is timed from its own start, the last one too.
    m_Clock.Restart();
    // The speed is a percentage: 650 ms becomes 325 at 200 and 1300 at 50. Untimed segments (-1)
    // are never marked as counted, so they are not scaled, and a speed of 0 cannot cause a
    // division by zero.
    int speed = GameInt(kFieldGameTextSpeed);
    if (counted && speed != 100 && speed > 0)
        duration = Saturate(100.0 / speed * duration);
    SetString(kFieldActiveTextRest, rest, eChangeIfDifferent);
    SetString(kFieldActiveTextSegment, segment, eChangeIfDifferent);
    SetInt(kFieldActiveTextDuration, duration, eChangeIfDifferent);
    // The last segment is still shown when the rest is already empty; the call after it finds both
    // empty and ends the text.
    if (segment.empty() && rest.empty() && !GetBool(kFieldActiveTextWaitsForSpeech))
        Stop();
}

void TSText::CheckEnd()
{
    if (m_Paused)
        return;
    int duration = GetInt(kFieldActiveTextDuration);
    if (duration >= 0 && m_Clock.GetElapsed() >= duration) {
        NextSegment();
        // One step per call, so a segment that has just begun is not also tested for the end of
        // its speech.
        return;
    }
    TSignalReply reply;
    // Only an explicit "not playing" ends the wait; a missing answer keeps the segment.
    if (GetBool(kFieldActiveTextWaitsForSpeech) && m_Sound && Ask(eSignalSoundIsPlaying, reply) && reply.values[0] == 0)
        NextSegment();
}

void TSText::Stop()
{
    // The message needs the file name, so the name is cleared only after it is sent.
    if (SpeechExists()) {
        TSignalReply reply;
        if (m_Sound)
            Ask(eSignalSoundStop, reply);
        m_SpeechFile = TFileName();
    }
    m_SpeechSuppressed = false;
    // Speech is halted before this check, so it also ends when the record has been deleted.
    if (IsInvalid())
        return;
    SetString(kFieldActiveTextRest, std::string(), eChangeIfDifferent);
    SetString(kFieldActiveTextSegment, std::string(), eChangeIfDifferent);
    SetInt(kFieldActiveTextDuration, 0, eChangeIfDifferent);
    SetBool(kFieldActiveTextWaitsForSpeech, false, eChangeIfDifferent);
    SetBool(kFieldActiveTextRunning, false, eChangeIfDifferent);
}

int TSText::CharacterTime(size_t count)
{
    // Ten characters take 1300 ms. The product is formed as a double because 20,000,000 characters
    // would give 2,600,000,000, more than an int holds.
    return Saturate(double(count) * kCharacterMilliseconds);
}

void TSText::InvalidTag(const std::string& text)
{
    // Callers pass local strings, which Stop leaves alone when it blanks the record.
    LogWarning("Invalid tag in text: '%s'", text.c_str());
    Stop();
}
