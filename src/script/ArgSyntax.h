#pragma once
// What a command accepts (positional arguments, then optional ones, then a trailing
// flags table with short and long names) and the parser that checks a Lua call
// against it. Every refusal is logged with its reason.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "script/ArgValue.h"

struct lua_State;

struct TArgFlag {
    int index = 0;
    std::string shortName;
    std::string longName;
    bool mandatory = false;
    int kind = eArgNone;
    std::string label;
    std::string doc;
    std::string extra1;
    std::string extra2;
};

class TArgSyntax {
public:
    // A mandatory argument after an optional one is refused and added as optional.
    bool AddArgument(int kind, bool mandatory);
    void AddArgumentDoc(const std::string& name, const std::string& text);
    void AddReturnDoc(const std::string& name, const std::string& text);
    bool AddFlag(const std::string& shortName, const std::string& longName, int kind, bool mandatory);
    void SetFlagDoc(const std::string& name, const std::string& text, const std::string& extra1 = {},
        const std::string& extra2 = {});
    // A declared short name becomes its long name.
    bool GetLongFlagName(std::string& name) const;
    // The long name of a declared short name; null when there is none.
    const std::string* FindLongFlagName(const std::string& shortName) const;
    void Clear();

    const std::vector<int>& GetArgumentKinds() const { return m_ArgumentKinds; }
    int GetMandatoryCount() const { return m_MandatoryCount; }
    bool HasMandatoryFlags() const { return m_MandatoryFlagCount > 0; }
    const std::vector<std::string>& GetFlagNames() const { return m_FlagNames; }
    const std::map<std::string, TArgFlag*>& GetFlagsByLongName() const { return m_FlagsByLong; }

    std::string m_Description;

private:
    std::vector<std::string> m_FlagNames;
    std::unordered_map<std::string, std::unique_ptr<TArgFlag>> m_FlagsByShort;
    std::map<std::string, TArgFlag*> m_FlagsByLong;
    std::vector<int> m_ArgumentKinds;
    int m_MandatoryCount = 0;
    int m_MandatoryFlagCount = 0;
    std::vector<std::pair<std::string, std::string>> m_ArgumentDocs;
    std::vector<std::pair<std::string, std::string>> m_ReturnDocs;
};

class TArgParser {
public:
    // Reads the call's arguments (the whole Lua stack) against the syntax.
    bool Parse(lua_State* L, const TArgSyntax& syntax);
    // 0-based; false when fewer values were read.
    bool GetArgument(size_t index, TArgValue& out) const;
    // By long or short name; false when the flag was not given.
    bool GetFlag(const std::string& name, TArgValue& out) const;
    const TArgValue* FindFlagArgument(const std::string& name) const;
    size_t GetArgumentCount() const { return m_Arguments.size(); }
    void Clear();

private:
    bool ParseFlags(lua_State* L, int index);

    const TArgSyntax* m_Syntax = nullptr;
    // By long name; a call gives few flags, and most none.
    std::vector<std::pair<std::string, TArgValue>> m_Flags;
    std::vector<TArgValue> m_Arguments;
};

// The first syntax filed under a name stays; a second is refused and freed.
bool RegisterCommandSyntax(const std::string& name, std::unique_ptr<TArgSyntax> syntax);
const TArgSyntax* FindCommandSyntax(const std::string& name);
void DeleteCommandSyntaxes();
// Changes whenever the registry does; command entries keep their look-up until then.
uint64_t GetCommandSyntaxGeneration();
