/*
 * Produces the readable strings of a game's texts: the version in the current language, strings
 * with their value tags expanded, and labels made by climbing from an object through its parents.
 * The current language is one program-wide object id that GetTextLanguage compares with each
 * version's language; GetText and the labels rest on that look-up, so they change with the next
 * call after the language is set. Tag expansion does not use the language: ReplaceValueTags drives
 * a scanner over a copy of the string and stores the result at the end.
 */
#include "data/TextViews.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/Log.h"
#include "platform/StringUtil.h"
#include "platform/Utf8.h"

namespace {

std::atomic<int> gCurrentLanguage{-1};
std::atomic<bool> gShowObjectIds{false};

bool IsInTable(const TQuistralenObject& object, int tableIndex)
{
    // An invalid object is in no table, so callers can test a parent without checking first that
    // there is one.
    return object.IsValid() && object.GetKey().tableId == tableIndex;
}

// The first `count` characters and "..." when the text has more than `limit`.
std::string Shorten(const std::string& text, size_t count, size_t limit)
{
    // With count 77 and limit 80, a text of 80 characters stays whole and one of 81 becomes 77
    // plus the dots, again 80.
    if (Utf8Length(text) <= limit)
        return text;
    return Utf8Substr(text, 0, count) + "...";
}

// The unread text is kept back to front, so a replacement is put in front of it by
// appending and scanning stays linear however many tags there are.
class TValueTagScanner {
public:
    explicit TValueTagScanner(const std::string& text) : m_Unread(text.rbegin(), text.rend())
    {
        m_Read.reserve(text.size());
        // Set to the full length, so that no position counts as replaced text yet.
        m_Produced = m_Unread.size();
    }

    // Moves the text before the next "<v" to the read part; false when there is none.
    bool NextTag()
    {
        // In reversed text the next tag is the last "v<". For "a<v=b>", held as ">b=v<a", it is
        // found at 3 and keep is 5: "a" moves to the read part and ">b=v<" remains, its last byte
        // being the tag's "<".
        size_t found = m_Unread.rfind("v<");
        size_t keep = found == std::string::npos ? 0 : found + 2;
        m_Read.append(m_Unread.rbegin(), m_Unread.rbegin() + std::ptrdiff_t(m_Unread.size() - keep));
        m_Unread.resize(keep);
        // Once scanning has passed the replaced text, the mark drops to the end of the unread
        // part, and the tags that follow count as original again.
        m_Produced = std::min(m_Produced, keep);
        return found != std::string::npos;
    }
    // The byte `offset` bytes after the tag's "<"; 0 past the end.
    char At(size_t offset) const { return offset < m_Unread.size() ? m_Unread[m_Unread.size() - 1 - offset] : 0; }
    // Offset of the first ">" after the tag's "<"; npos when there is none.
    size_t FindClose() const
    {
        size_t found = m_Unread.rfind('>');
        return found == std::string::npos ? found : m_Unread.size() - 1 - found;
    }
    // At least `count` code points from the tag's "<" to the end of the text.
    bool HasCodePoints(size_t count) const
    {
        // Bytes of the form 10xxxxxx continue a UTF-8 character and are not counted. The loop
        // stops at the wanted count, so a long text is not walked to its end for each tag.
        for (size_t i = m_Unread.size(); i > 0 && count > 0; --i)
            if ((static_cast<unsigned char>(m_Unread[i - 1]) & 0xC0) != 0x80)
                --count;
        return count == 0;
    }
    std::string Substr(size_t from, size_t to) const
    {
        std::string out;
        for (size_t i = from; i < to; ++i)
            out += At(i);
        return out;
    }
    // The tag began in text an earlier replacement put there.
    bool IsNested() const { return m_Unread.size() - 1 >= m_Produced; }
    size_t Length() const { return m_Read.size() + m_Unread.size(); }
    // Replaces the tag's first `length` bytes; scanning resumes one character before it,
    // where a tag may begin that the value completes.
    void Replace(size_t length, const std::string& value)
    {
        m_Unread.resize(m_Unread.size() - length);
        // Has to happen between the cut and the append: the value then lies wholly behind the
        // mark, while a lower mark from an enclosing replacement is kept.
        m_Produced = std::min(m_Produced, m_Unread.size());
        m_Unread.append(value.rbegin(), value.rend());
        // If the read part ends in "<" and the value begins with "v=", the two form a tag only
        // when that last character is scanned again.
        if (!m_Read.empty()) {
            m_Unread.push_back(m_Read.back());
            m_Read.pop_back();
        }
    }
    std::string Result() const { return m_Read + std::string(m_Unread.rbegin(), m_Unread.rend()); }

private:
    std::string m_Read;
    std::string m_Unread;
    size_t m_Produced; // m_Unread from here on came from replacements
};

} // namespace

bool TTText::ReplaceValueTags(std::string& text, const TQuistralen& project)
{
    TValueTagScanner scanner(text);
    // Measured once from the original length, so the values share one allowance: a text of 100
    // bytes may reach 65636.
    const size_t limit = text.size() + kMaxAddedLength;
    int nested = 0;
    bool ok = true;
    while (scanner.NextTag()) {
        size_t close = scanner.FindClose();
        // Offset of the name within the tag: 3 after "<v=", 4 after "<vi=" or "<vs=". 0 marks a
        // malformed tag.
        size_t nameStart = 3;
        char kind = scanner.At(2);
        if (kind == 'i' || kind == 's')
            nameStart = scanner.At(3) == '=' ? 4 : 0;
        else if (kind != '=')
            nameStart = 0;
        if (close == std::string::npos || nameStart == 0 || !scanner.HasCodePoints(6)) {
            // Tags before this one stay expanded, and the text from here on is kept as it was.
            ok = false;
            break;
        }
        // Only tags that came out of a replacement are counted, so a text may hold more ordinary
        // tags than the limit. A value that contains its own tag would otherwise keep the loop
        // going forever.
        if (scanner.IsNested() && ++nested > kMaxNestedReplacements) {
            LogWarning("Value tags in text '%s' expand without end; the rest is left unexpanded.",
                Utf8Substr(text, 0, 40).c_str());
            break;
        }
        TQuistralenObject value;
        std::string replacement = "'?'";
        if (project.GetObjectByName(scanner.Substr(nameStart, close), eTableValues, value))
            replacement = kind == 's' ? value.GetString(kFieldValueString) : Format("%d", value.GetInt(kFieldValueValue));
        // Tests the length the text would have with the tag of close + 1 bytes exchanged for the
        // value, before anything is changed.
        if (scanner.Length() - (close + 1) + replacement.size() > limit) {
            LogWarning("Value tags in text '%s' grow it beyond %zu bytes; the rest is left unexpanded.",
                Utf8Substr(text, 0, 40).c_str(), limit);
            break;
        }
        scanner.Replace(close + 1, replacement);
    }
    text = scanner.Result();
    return ok;
}

void TTText::SetCurrentLanguage(const TQuistralenObject& language)
{
    if (IsInTable(language, eTableLanguages))
        gCurrentLanguage = language.GetKey().objectId;
}

int TTText::GetCurrentLanguage()
{
    return gCurrentLanguage;
}

TQuistralenObject TTText::GetTextLanguage() const
{
    TQuistralenObjectList versions;
    GetLinks(kFieldTextLanguages, 0, versions);
    // Read once, so a language set by another thread during the loop cannot mix two languages in
    // one search.
    int current = gCurrentLanguage;
    for (const TQuistralenObject& version : versions) {
        TQuistralenObject language = version.GetLink(kFieldTextLanguageLanguage);
        if (language.IsValid() && language.GetKey().objectId == current)
            return version;
    }
    return TQuistralenObject();
}

const std::string& TTText::GetText() const
{
    // The result is a reference, so the empty string has to outlive the call.
    static const std::string empty;
    TQuistralenObject version = GetTextLanguage();
    return version.IsValid() ? version.GetString(kFieldTextLanguageText) : empty;
}

void TTText::GetTextAndSpeech(std::string& text, TFileName& speech) const
{
    // One look-up serves both results, so string and speech file belong to the same language.
    // Without a version both are emptied, not left as they were.
    TQuistralenObject version = GetTextLanguage();
    text = version.IsValid() ? version.GetString(kFieldTextLanguageText) : std::string();
    speech = version.IsValid() ? version.GetPath(kFieldTextLanguageSpeech) : TFileName();
}

void TTText::CreateTextLanguages()
{
    TQuistralen* project = GetOwner();
    if (IsInvalid() || !project)
        return;
    TQuistralenObjectList languages;
    project->GetObjects(eTableLanguages, languages, false);
    // Versions the text already has are not looked for, so a second call would ask for another
    // set.
    for (const TQuistralenObject& language : languages) {
        TQuistralenObject version = project->CreateObject(eTableTextLanguages, *this, kFieldTextLanguages);
        if (version.GetLink(kFieldTextLanguageLanguage) != language)
            version.SetLink(kFieldTextLanguageLanguage, language, true);
    }
}

std::string TTText::DescribeText() const
{
    if (IsInvalid())
        return std::string();
    TQuistralenObject p1 = GetParent();
    TQuistralenObject p2 = p1.GetParent();
    TQuistralenObject p3 = p2.GetParent();
    TQuistralenObject p4 = p3.GetParent();
    std::string name;
    // The first match wins, so the order matters: a text three levels below a character is named
    // by the second branch even if its parent is a dialog part.
    if (IsInTable(p2, eTableCommentSets)) {
        name = p2.GetName() + ": CommentSetEntry: " + Utf8Substr(GetText(), 0, 10) + "...: " + GetName();
    } else if (IsInTable(p3, eTableCharacters)) {
        name = p3.GetName() + ": " + p2.GetName() + ": " + GetName();
    } else if (IsInTable(p1, eTableDialogParts)) {
        std::string dialog;
        TQuistralenObject current = p1;
        while (current.IsValid() && !IsInTable(current, eTableCharacters)) {
            // Overwritten at each dialog on the way up, so the outermost dialog below the
            // character gives the name. If no character is found, only the shortened text is used.
            if (IsInTable(current, eTableDialogs))
                dialog = current.GetName();
            current = current.GetParent();
        }
        if (current.IsValid())
            name = current.GetName() + ": " + dialog + ": ";
        name += Shorten(GetText(), 10, 13);
    } else if (IsInTable(p3, eTableObjects)) {
        if (IsInTable(p4, eTableScenes))
            name = p4.GetName() + ": " + p3.GetName() + ": " + p2.GetName();
        else
            name = p3.GetName() + ": " + p2.GetName();
    } else if (IsInTable(p1, eTableObjects) && p1.GetParentField() == kFieldGameItems) {
        name = p1.GetName();
    } else {
        name = p2.GetName() + ": " + p1.GetName();
    }
    if (gShowObjectIds)
        return Format("Id: %d - %s", GetKey().objectId, name.c_str());
    return name;
}

std::string BuildDialogPartNumberPath(const TQuistralenObject& part)
{
    if (part.IsInvalid())
        return std::string();
    std::string numbers;
    TQuistralenObject current = part;
    TQuistralenObject ancestor = part.GetParent();
    while (IsInTable(ancestor, eTableDialogs) || IsInTable(ancestor, eTableDialogParts)) {
        if (IsInTable(ancestor, eTableDialogParts)) {
            // Remembers the part through which the climb reaches the next dialog, since that part,
            // not the one asked for, is in the dialog's list.
            current = ancestor;
        } else {
            TQuistralenObjectList parts;
            ancestor.GetLinks(kFieldDialogParts, 1, parts);
            // Positions count from 1; 0 is shown when the list does not hold the part.
            int position = 0;
            for (size_t i = 0; i < parts.size(); ++i) {
                if (parts[i] == current) {
                    position = static_cast<int>(i) + 1;
                    break;
                }
            }
            // Outer dialogs are met later and go in front: the second part of a dialog under the
            // third part of another gives "2." and then "3.2.".
            numbers = Format("%d.", position) + numbers;
        }
        ancestor = ancestor.GetParent();
    }
    TTText text(part.GetLink(kFieldDialogPartText));
    return numbers + " " + Shorten(text.GetText(), 77, 80);
}

void SetShowObjectIds(bool on)
{
    gShowObjectIds = on;
}

bool GetShowObjectIds()
{
    return gShowObjectIds;
}
