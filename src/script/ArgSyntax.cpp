/*
 * Describes what a script command accepts and checks a Lua call against it. A syntax is built from
 * positional arguments and named flags, then handed to a registry that owns it by command name.
 * Parsing walks the Lua stack from the first argument, turns each value into the declared kind,
 * and passes a flags table, which must come last, to a second step. Values are kept in the parser
 * until the next parse, flags under their long names, and lookups by short name go through the
 * syntax.
 */
#include "script/ArgSyntax.h"

#include <lua.hpp>

#include "platform/Log.h"
#include "platform/Utf8.h"

namespace {

// Goes up on each successful registration and on deletion, so code that remembers a looked-up
// syntax can tell that the registry has changed since.
uint64_t g_RegistryGeneration = 1;

// Short flag names have at most 3 characters (code points, read only when not ASCII).
bool IsShortFlagName(const std::string& name)
{
    // Three two-byte characters take 6 bytes and still make a short name, so the byte count
    // decides only for pure ASCII.
    for (unsigned char c : name) {
        if (c >= 0x80)
            return Utf8Length(name) <= 3;
    }
    return name.size() <= 3;
}

std::unordered_map<std::string, std::unique_ptr<TArgSyntax>>& Registry()
{
    // Built on the first call, so registering during static initialization of another source file
    // finds a live map.
    static std::unordered_map<std::string, std::unique_ptr<TArgSyntax>> registry;
    return registry;
}

} // namespace

bool TArgSyntax::AddArgument(int kind, bool mandatory)
{
    // Mandatory arguments form an unbroken run at the front, so the count falls behind the list
    // once an optional one is in. After one mandatory and one optional argument, 1 < 2 holds and a
    // further mandatory one is added as optional, still returning true.
    bool afterOptional = m_MandatoryCount < static_cast<int>(m_ArgumentKinds.size());
    if (mandatory && afterOptional)
        LogError("Can't add mandatory argument after optional argument (argument added as optional).");
    else if (mandatory)
        ++m_MandatoryCount;
    m_ArgumentKinds.push_back(kind);
    return true;
}

void TArgSyntax::AddArgumentDoc(const std::string& name, const std::string& text)
{
    // Docs pair with arguments by position, so each must follow the AddArgument call it describes.
    if (m_ArgumentDocs.size() >= m_ArgumentKinds.size()) {
        LogWarning("Can't add doc, no undocumented arguments present");
        return;
    }
    m_ArgumentDocs.emplace_back(name, text);
}

void TArgSyntax::AddReturnDoc(const std::string& name, const std::string& text) { m_ReturnDocs.emplace_back(name, text); }

bool TArgSyntax::AddFlag(const std::string& shortName, const std::string& longName, int kind, bool mandatory)
{
    if (shortName.empty() || longName.empty()) {
        LogError("TArgSyntax::AddFlag You must specify both short and long name for the flag.");
        return false;
    }
    // The two length ranges do not overlap, which lets a lookup choose the short or the long map
    // from the name alone.
    if (Utf8Length(shortName) > 3 || Utf8Length(longName) < 4) {
        LogError("TArgSyntax::AddFlag Der Kurzname darf max. 3 Zeichen, der Langname muss mind. 4 Zeichen lang sein.");
        return false;
    }
    // A second flag of the same long name would be unreachable: refused the same way.
    if (m_FlagsByShort.count(shortName) || m_FlagsByLong.count(longName)) {
        LogError("The flag \"%s\" already exists.", longName.c_str());
        return false;
    }
    auto flag = std::make_unique<TArgFlag>();
    flag->index = static_cast<int>(m_FlagNames.size());
    flag->shortName = shortName;
    flag->longName = longName;
    flag->mandatory = mandatory;
    flag->kind = kind;
    m_FlagNames.push_back(shortName);
    if (mandatory)
        ++m_MandatoryFlagCount;
    // The long-name map only borrows the flag, and its pointer must be taken before the move below
    // gives ownership to the short-name map.
    m_FlagsByLong[longName] = flag.get();
    m_FlagsByShort[shortName] = std::move(flag);
    return true;
}

void TArgSyntax::SetFlagDoc(
    const std::string& name, const std::string& text, const std::string& extra1, const std::string& extra2)
{
    TArgFlag* flag = nullptr;
    if (!IsShortFlagName(name)) {
        auto it = m_FlagsByLong.find(name);
        flag = it == m_FlagsByLong.end() ? nullptr : it->second;
    } else {
        auto it = m_FlagsByShort.find(name);
        flag = it == m_FlagsByShort.end() ? nullptr : it->second.get();
    }
    if (!flag)
        return;
    flag->label = flag->shortName + "/" + flag->longName;
    flag->doc = text;
    flag->extra1 = extra1;
    flag->extra2 = extra2;
}

// Replaces a short name in place; a name that is no known short one, a long name included, stays
// unchanged and gives false.
bool TArgSyntax::GetLongFlagName(std::string& name) const
{
    const std::string* longName = FindLongFlagName(name);
    if (!longName)
        return false;
    name = *longName;
    return true;
}

const std::string* TArgSyntax::FindLongFlagName(const std::string& shortName) const
{
    auto it = m_FlagsByShort.find(shortName);
    return it == m_FlagsByShort.end() ? nullptr : &it->second->longName;
}

void TArgSyntax::Clear()
{
    m_FlagNames.clear();
    m_FlagsByLong.clear();
    m_FlagsByShort.clear();
    m_ArgumentKinds.clear();
    m_MandatoryCount = 0;
    m_MandatoryFlagCount = 0;
}

bool TArgParser::Parse(lua_State* L, const TArgSyntax& syntax)
{
    Clear();
    // Only the address is kept, so the syntax must outlive later flag lookups by short name.
    m_Syntax = &syntax;
    const int count = lua_gettop(L);
    const int mandatory = syntax.GetMandatoryCount();
    const std::vector<int>& kinds = syntax.GetArgumentKinds();
    // The count includes a flags table: with two mandatory arguments, one value plus flags passes
    // here and is refused in the loop at argument 2.
    if (count < mandatory) {
        LogError("Command has too few arguments.");
        return false;
    }
    for (int i = 1; i <= count; ++i) {
        if (IsLuaFlagsTable(L, i)) {
            if (i > mandatory)
                return ParseFlags(L, i);
            LogError("Command has too few arguments, flags found instead of Argument #%d.", i);
            return false;
        }
        // Checked after the flags test, because a flags table may stand one place past the last
        // declared argument; it also keeps the index into the kinds in range.
        if (i > static_cast<int>(kinds.size())) {
            LogError("Command has more arguments than defined in command syntax.");
            return false;
        }
        TArgValue value;
        if (!ReadLuaArgValue(L, value, kinds[i - 1], i)) {
            LogError("Wrong argument type for Argument #%d (expected %s)", i, ArgKindName(kinds[i - 1]));
            return false;
        }
        m_Arguments.push_back(std::move(value));
    }
    if (!syntax.HasMandatoryFlags())
        return true;
    // Reached only when the call had no flags table, so the first mandatory flag found is already
    // an error.
    for (const auto& [longName, flag] : syntax.GetFlagsByLongName()) {
        if (flag->mandatory) {
            LogError("Mandatory flag %s is missing.", longName.c_str());
            return false;
        }
    }
    return true;
}

bool TArgParser::ParseFlags(lua_State* L, int index)
{
    if (index < lua_gettop(L)) {
        LogError("Flags must be last parameter.");
        return false;
    }
    // The loop follows the declared flags, not the table's keys, so an undeclared key is passed
    // over without a message. Each round leaves the Lua stack as it found it, on failure too.
    for (const auto& [longName, flag] : m_Syntax->GetFlagsByLongName()) {
        // The long name wins when both are given.
        lua_getfield(L, index, longName.c_str());
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            lua_getfield(L, index, flag->shortName.c_str());
        }
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            if (flag->mandatory) {
                LogError("Mandatory flag %s is missing.", longName.c_str());
                return false;
            }
            continue;
        }
        TArgValue value;
        // The field just pushed is on top of the stack, so the top index addresses it; it is
        // popped only after being read.
        bool ok = ReadLuaArgValue(L, value, flag->kind, lua_gettop(L));
        lua_pop(L, 1);
        if (!ok) {
            LogError("Wrong argument type for Flag %s (expected %s)", longName.c_str(), ArgKindName(flag->kind));
            return false;
        }
        m_Flags.emplace_back(longName, std::move(value));
    }
    return true;
}

bool TArgParser::GetArgument(size_t index, TArgValue& out) const
{
    if (index >= m_Arguments.size())
        return false;
    out = m_Arguments[index];
    return true;
}

// An unknown short name is logged, while an unknown long name gives null just like a flag that was
// not passed. The pointer leads into the parser's own list and ends with the next Parse or Clear.
const TArgValue* TArgParser::FindFlagArgument(const std::string& name) const
{
    const std::string* longName = &name;
    if (IsShortFlagName(name)) {
        longName = m_Syntax ? m_Syntax->FindLongFlagName(name) : nullptr;
        if (!longName) {
            LogError("TArgParser::FindFlagArgument Invalid flag \"%s\".", name.c_str());
            return nullptr;
        }
    }
    for (const auto& [given, value] : m_Flags) {
        if (given == *longName)
            return &value;
    }
    return nullptr;
}

bool TArgParser::GetFlag(const std::string& name, TArgValue& out) const
{
    const TArgValue* value = FindFlagArgument(name);
    if (!value)
        return false;
    out = *value;
    return true;
}

void TArgParser::Clear()
{
    m_Flags.clear();
    m_Arguments.clear();
}

bool RegisterCommandSyntax(const std::string& name, std::unique_ptr<TArgSyntax> syntax)
{
    if (!syntax)
        return false;
    // The first registration wins; a refused syntax is destroyed on return, and the generation
    // stays as it was.
    if (Registry().count(name)) {
        LogError("Command \"%s\" already defined.", name.c_str());
        return false;
    }
    Registry()[name] = std::move(syntax);
    ++g_RegistryGeneration;
    return true;
}

// The registry keeps ownership: the pointer survives further registrations, since the map holds
// syntaxes by pointer, but not DeleteCommandSyntaxes.
const TArgSyntax* FindCommandSyntax(const std::string& name)
{
    auto it = Registry().find(name);
    return it == Registry().end() ? nullptr : it->second.get();
}

void DeleteCommandSyntaxes()
{
    Registry().clear();
    ++g_RegistryGeneration;
}

uint64_t GetCommandSyntaxGeneration() { return g_RegistryGeneration; }
