#pragma once
// Data objects named by text: "(table id,object id)", or a table's plural name (Game
// for the game object) with the object's name in brackets, followed by link fields
// ".T<id>" and link-list fields ".T<id>[name]". Malformed paths are errors; the warn
// flag silences only the two "Can't find object" warnings.

#include <string>
#include <string_view>

class TQuistralen;
class TQuistralenObject;
struct TFieldEntry;

void SetObjectPathGameData(TQuistralen* game);
TQuistralen* GetObjectPathGameData();

// On failure the handle is emptied (an empty text leaves it alone).
bool GetObjectByPath(std::string_view text, TQuistralenObject& object, bool warn);
bool ResolveObjectPath(std::string_view text, TQuistralenObject& object, bool warn);
// Follows ".field" and ".field[name]" segments from the handle's object.
bool ResolveObjectPathFields(std::string_view rest, TQuistralenObject& object, bool warn);

// The declaration of a field in a table (-1 for the game); null when it has none.
const TFieldEntry* FindTableField(int tableId, int fieldId);
