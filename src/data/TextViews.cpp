#include "data/TextViews.h"

#include <atomic>

#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/QuistralenObjectList.h"
#include "data/SchemaTables.h"
#include "platform/StringUtil.h"
#include "platform/Utf8.h"

namespace {

std::atomic<int> gCurrentLanguage{-1};
std::atomic<bool> gShowObjectIds{false};

bool IsInTable(const TQuistralenObject& object, int tableIndex)
{
    return object.IsValid() && object.GetKey().tableId == tableIndex;
}

// The first `count` characters and "..." when the text has more than `limit`.
std::string Shorten(const std::string& text, size_t count, size_t limit)
{
    if (Utf8Length(text) <= limit)
        return text;
    return Utf8Substr(text, 0, count) + "...";
}

} // namespace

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
    static const std::string empty;
    TQuistralenObject version = GetTextLanguage();
    return version.IsValid() ? version.GetString(kFieldTextLanguageText) : empty;
}

void TTText::GetTextAndSpeech(std::string& text, TFileName& speech) const
{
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
    if (IsInTable(p2, eTableCommentSets)) {
        name = p2.GetName() + ": CommentSetEntry: " + Utf8Substr(GetText(), 0, 10) + "...: " + GetName();
    } else if (IsInTable(p3, eTableCharacters)) {
        name = p3.GetName() + ": " + p2.GetName() + ": " + GetName();
    } else if (IsInTable(p1, eTableDialogParts)) {
        std::string dialog;
        TQuistralenObject current = p1;
        while (current.IsValid() && !IsInTable(current, eTableCharacters)) {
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
            current = ancestor;
        } else {
            TQuistralenObjectList parts;
            ancestor.GetLinks(kFieldDialogParts, 1, parts);
            int position = 0;
            for (size_t i = 0; i < parts.size(); ++i) {
                if (parts[i] == current) {
                    position = static_cast<int>(i) + 1;
                    break;
                }
            }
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
