/*
 * Keeps one process-wide list in which a name's position gives its id, so a look-up by id is an
 * index and one by name a linear scan, while g_Count is updated with the list because range checks
 * read it alone.
 */
#include "data/XmlNames.h"

#include <string>
#include <vector>

#include "platform/Log.h"

namespace {

// Index id - 1 holds the name of id.
std::vector<std::string>& Names()
{
    static std::vector<std::string> names;
    return names;
}

} // namespace

void AddXMLName(const std::string& name, int id)
{
    std::vector<std::string>& names = Names();
    // With 99 names registered only id 100 passes.
    if (id != static_cast<int>(names.size()) + 1 || id > kMaxFieldId)
        LogFatal(-1, "AddXMLName failed: %s", name.c_str());
    names.push_back(name);
    XmlNamesDetail::g_Count = static_cast<int>(names.size());
}

void RegisterBaseXMLNames()
{
    RegisterXMLNamesUpTo(99);
}

void RegisterXMLNamesUpTo(int lastId)
{
    // With 99 names and lastId 101 this adds T100 and T101; a lastId already covered adds nothing.
    for (int id = GetXMLNameCount() + 1; id <= lastId; ++id)
        AddXMLName("T" + std::to_string(id), id);
}

const std::string& GetXMLName(int id)
{
    static const std::string empty;
    if (id <= 0 || id > GetXMLNameCount())
        return empty;
    return Names()[id - 1];
}

const char* GetXMLNameA(int id)
{
    return GetXMLName(id).c_str();
}

int FindXMLName(const std::string& name)
{
    const std::vector<std::string>& names = Names();
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] == name)
            return static_cast<int>(i) + 1;
    }
    return -1;
}

void FreeXMLNames()
{
    Names().clear();
    Names().shrink_to_fit();
    XmlNamesDetail::g_Count = 0;
}
