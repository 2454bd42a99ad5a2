#pragma once
// Typed views of the written and spoken things of a game: texts with their language
// versions, dialogs and dialog parts. Views add no data to the handle they are made of.

#include <string>

#include "data/QuistralenObject.h"

class TQuistralen;

// A text (table Texts): one TextLanguages object per language, each with the string,
// the speech file and the language it belongs to.
class TTText : public TQuistralenObject {
public:
    TTText() = default;
    explicit TTText(const TQuistralenObject& object) : TQuistralenObject(object) {}

    // The program-wide current language: the object id of a Languages object, -1 for
    // none. Setting anything but a language object changes nothing.
    static void SetCurrentLanguage(const TQuistralenObject& language);
    static int GetCurrentLanguage();

    // The language version of the current language; empty when there is none.
    TQuistralenObject GetTextLanguage() const;
    // Its string; an empty string without one.
    const std::string& GetText() const;
    void GetTextAndSpeech(std::string& text, TFileName& speech) const;

    // Replaces the value tags "<v=name>", "<vi=name>" (int) and "<vs=name>" (string)
    // by the value of that name in table Values, "'?'" when there is none. A value may
    // hold tags itself; they are expanded too, up to kMaxNestedReplacements and
    // kMaxAddedLength bytes of growth, beyond which the rest is left as it is (with a
    // warning). False at the first malformed tag.
    static bool ReplaceValueTags(std::string& text, const TQuistralen& project);
    static constexpr int kMaxNestedReplacements = 1000;
    static constexpr size_t kMaxAddedLength = 64 * 1024;

    // The Texts defaults: one language version per language of the project.
    void CreateTextLanguages();
    // The Texts name callback: a readable name built from where the text lives.
    std::string DescribeText() const;
};

class TTTextLanguage : public TQuistralenObject {
public:
    TTTextLanguage() = default;
    explicit TTTextLanguage(const TQuistralenObject& object) : TQuistralenObject(object) {}
};

class TTDialog : public TQuistralenObject {
public:
    TTDialog() = default;
    explicit TTDialog(const TQuistralenObject& object) : TQuistralenObject(object) {}
};

class TTDialogPart : public TQuistralenObject {
public:
    TTDialogPart() = default;
    explicit TTDialogPart(const TQuistralenObject& object) : TQuistralenObject(object) {}
};

// The label of a dialog part: its positions in the dialogs above it ("3.2."), a blank
// and its text in the current language, cut to 77 characters and "..." beyond 80.
std::string BuildDialogPartNumberPath(const TQuistralenObject& part);

// When on, text names read "Id: <id> - <name>" (a debugging aid).
void SetShowObjectIds(bool on);
bool GetShowObjectIds();
