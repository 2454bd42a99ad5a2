/*
 * Turns text into a handle to a data object. GetObjectByPath is the entry: a text in round
 * brackets is read as a pair of ids, and other text goes to ResolveObjectPath, which finds the
 * starting object and leaves the remaining segments to ResolveObjectPathFields. The parsers cut
 * what they have read off the front of a string view, so the rest always begins at the next unread
 * character. All lookups use the one game data pointer, which must be set first; without it they
 * fail.
 */
#include "script/ObjectPath.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "data/FieldValue.h"
#include "data/Quistralen.h"
#include "data/QuistralenObject.h"
#include "data/Table.h"
#include "data/TableDescriptor.h"
#include "data/XmlNames.h"
#include "platform/Log.h"

namespace {

TQuistralen* g_Game = nullptr;

// Reads one int like "%d" but without sscanf's undefined overflow: an unreadable or
// out-of-range number leaves `out` alone and stops the tuple.
bool ReadTupleNumber(const char*& cursor, int& out)
{
    char* end = nullptr;
    errno = 0;
    // strtol reports overflow only through errno and does not clear it on success, hence the reset
    // above. The comparison with the int limits matters where long is wider than int.
    long value = std::strtol(cursor, &end, 10);
    if (end == cursor || errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return false;
    out = static_cast<int>(value);
    cursor = end;
    return true;
}

// For "(3,17)" the cursor starts behind the bracket, reads 3, steps over the comma and reads 17.
// With "(3)" there is no comma, so objectId keeps the value the caller gave it.
void ReadTuple(const std::string& text, int& tableId, int& objectId)
{
    const char* cursor = text.c_str() + 1;
    if (ReadTupleNumber(cursor, tableId) && *cursor == ',') {
        ++cursor;
        ReadTupleNumber(cursor, objectId);
    }
}

// A name ends at the first "[" or ".", or with the text: "Game.T5" gives 4.
size_t NameEnd(std::string_view text)
{
    size_t end = text.find_first_of("[.");
    return end == std::string_view::npos ? text.size() : end;
}

// "[name]" at the start of `text`: the name and what follows the "]".
bool CutBracketedName(std::string_view& text, std::string& name)
{
    size_t close = text.find(']');
    if (close == std::string_view::npos) {
        LogError("Missing closing bracket.");
        return false;
    }
    // For "[door].T5" the bracket is found at 5, so the name is the 4 characters from 1, "door",
    // and ".T5" remains. The first "]" ends the name, while a dot inside the brackets is simply
    // part of it.
    name.assign(text.substr(1, close - 1));
    text.remove_prefix(close + 1);
    return true;
}

} // namespace

void SetObjectPathGameData(TQuistralen* game) { g_Game = game; }
TQuistralen* GetObjectPathGameData() { return g_Game; }

const TFieldEntry* FindTableField(int tableId, int fieldId)
{
    if (!g_Game)
        return nullptr;
    TTableDescriptor* descriptor = nullptr;
    if (tableId == -1)
        descriptor = g_Game->GetGameDescriptor();
    else if (TTable* table = g_Game->FindTable(tableId))
        descriptor = table->GetDescriptor();
    // No game data, an unknown table and a table without a descriptor all end in null, so callers
    // need a single test.
    return descriptor ? descriptor->FindFieldEntry(fieldId) : nullptr;
}

bool GetObjectByPath(std::string_view text, TQuistralenObject& object, bool warn)
{
    if (text.empty())
        return false;
    bool ok = false;
    if (text.front() == '(' && text.back() == ')') {
        int tableId = -1, objectId = -1;
        ReadTuple(std::string(text), tableId, objectId);
        // With table id -1 only the table id decides: "(-1,0)" gives the game object. The other
        // tables need both ids for the key.
        if (tableId == -1 && objectId == -1)
            ok = true;
        else if (tableId == -1) {
            ok = g_Game != nullptr;
            if (ok)
                object = g_Game->GetGameObject();
        } else
            ok = g_Game && g_Game->GetObject(TObjectKey(objectId, tableId), object, warn);
    } else
        ok = ResolveObjectPath(text, object, warn);
    // A path can fail after several steps have already moved the handle, so it is emptied here and
    // the caller never sees an object from halfway along. The two resolve functions do not do this
    // themselves.
    if (!ok)
        object.Release();
    return ok;
}

bool ResolveObjectPath(std::string_view text, TQuistralenObject& object, bool warn)
{
    if (!g_Game)
        return false;
    size_t end = NameEnd(text);
    std::string tableName(text.substr(0, end));
    int tableIndex = g_Game->GetTableIndexByPluralName(tableName, true);
    // The table index has two special values: -2 for a name that is no table, and -1 for the game,
    // which has a single object and therefore takes no brackets.
    if (tableIndex == -2) {
        LogError("Path must start with a valid table-name.");
        return false;
    }
    std::string_view rest = text.substr(end);
    bool indexed = !rest.empty() && rest.front() == '[';
    if (tableIndex == -1) {
        if (indexed) {
            LogError("Table \"Game\" must not be indexed. There is only one game-object.");
            return false;
        }
        object = g_Game->GetGameObject();
        return ResolveObjectPathFields(rest, object, warn);
    }
    if (!indexed) {
        LogError("Table is missing \"index\". You must give an object-name or a number in square-brackets.");
        return false;
    }
    std::string objectName;
    if (!CutBracketedName(rest, objectName))
        return false;
    if (!g_Game->GetObjectByName(objectName, tableIndex, object)) {
        if (warn)
            LogWarning("Can't find object \"%s\" in table \"%s\".", objectName.c_str(), tableName.c_str());
        return false;
    }
    return ResolveObjectPathFields(rest, object, warn);
}

// Each pass takes one segment and moves the handle to the object it links to. For ".T5[key].T9"
// the first pass strips the dot, reads "T5" and cuts "[key]", leaving ".T9" for the second. An
// empty rest succeeds at once with the handle unchanged.
bool ResolveObjectPathFields(std::string_view rest, TQuistralenObject& object, bool warn)
{
    while (!rest.empty()) {
        // Read anew for each segment, because the step before may have led into another table,
        // whose own declarations decide which fields exist.
        int tableId = object.IsInvalid() ? -1 : object.GetKey().tableId;
        if (rest.front() != '.') {
            LogError("Expecting '.' before next field-name in path.");
            return false;
        }
        rest.remove_prefix(1);
        size_t end = NameEnd(rest);
        std::string fieldName(rest.substr(0, end));
        rest.remove_prefix(end);
        const TFieldEntry* field = FindTableField(tableId, FindXMLName(fieldName));
        if (!field) {
            LogError("Unknown data-field \"%s\".", fieldName.c_str());
            return false;
        }
        bool indexed = !rest.empty() && rest.front() == '[';
        if (field->GetType() == eFieldLink) {
            if (indexed) {
                LogError("Field \"%s\" must not be indexed.", fieldName.c_str());
                return false;
            }
            object = object.GetLink(field->GetId());
        } else if (field->GetType() == eFieldLinkList) {
            if (!indexed) {
                LogError("Field is missing \"index\". You must give an object-name or a number in square-brackets.");
                return false;
            }
            std::string objectName;
            if (!CutBracketedName(rest, objectName))
                return false;
            // The search starts from a copy because its result is written to `object`, the very
            // handle it would otherwise be searching from.
            TQuistralenObject current(object);
            if (!current.FindLinkByName(objectName, field->GetId(), object)) {
                if (warn)
                    LogWarning("Can't find object \"%s\" in field \"%s\".", objectName.c_str(), fieldName.c_str());
                return false;
            }
        } else {
            LogError("Field \"%s\" is not a link-field.", fieldName.c_str());
            return false;
        }
    }
    return true;
}
