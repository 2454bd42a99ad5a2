#pragma once
// The XML names of field ids: "T" followed by the decimal id. Every element and
// attribute of a project or savegame file is named this way. The registry is filled
// once at start-up in ascending id order, ids 1 to kMaxFieldId without gaps.

#include <string>

constexpr int kMaxFieldId = 741;

// Registers the name of the next id; any other id is a fatal error that ends the
// process ("AddXMLName failed: " and the name).
void AddXMLName(const std::string& name, int id);
// Ids 1 to 99, once per process.
void RegisterBaseXMLNames();
// Registers "T" + id for every id after the last registered one up to lastId.
void RegisterXMLNamesUpTo(int lastId);
namespace XmlNamesDetail {
// Asked for every attribute a load reads: kept where it inlines.
inline int g_Count = 0;
} // namespace XmlNamesDetail
inline int GetXMLNameCount()
{
    return XmlNamesDetail::g_Count;
}

// The name; an empty string for ids that are not registered.
const std::string& GetXMLName(int id);
const char* GetXMLNameA(int id);
// The id of the first equal name (case-sensitive); -1 when absent.
int FindXMLName(const std::string& name);
void FreeXMLNames();
