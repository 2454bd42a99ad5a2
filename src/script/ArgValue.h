#pragma once
// A typed value of a command argument or result, and the reading of one Lua stack
// slot into one: the kinds a command declares, the table shapes a variant detects.

#include <string>
#include <variant>

#include "data/FieldValue.h"
#include "data/QuistralenObject.h"
#include "data/QuistralenObjectList.h"

struct lua_State;

enum TArgKind : int {
    eArgNone = 0,
    eArgBool = 1,
    eArgInt = 2,
    eArgFloat = 3,
    eArgPoint = 4,
    eArgRect = 5,
    eArgString = 6,
    eArgSprite = 7,
    eArgObject = 8,
    eArgIntList = 9,
    eArgFloatList = 10,
    eArgPointList = 11,
    eArgRectList = 12,
    eArgStringList = 13,
    eArgSpriteList = 14,
    eArgObjectList = 15,
    eArgVariant = 16,
};

// "bool", "qulobject", ...; "none" for unknown kinds.
const char* ArgKindName(int kind);

class TArgValue {
public:
    int GetKind() const { return static_cast<int>(m_Value.index()); }
    void Clear() { m_Value = std::monostate(); }

    void SetBool(bool value) { m_Value = value; }
    void SetInt(int32_t value) { m_Value = value; }
    void SetFloat(double value) { m_Value = value; }
    void SetPoint(const TPoint& value) { m_Value = value; }
    void SetRect(const TRect& value) { m_Value = value; }
    void SetString(const std::string& value) { m_Value = value; }
    void SetSprite(const TSprite& value) { m_Value = value; }
    void SetObject(const TQuistralenObject& value) { m_Value = value; }

    // Each turns the value into an empty list of its kind first when it is another kind.
    void AddInt(int32_t value) { List<TIntList>().push_back(value); }
    void AddFloat(float value) { List<TFloatList>().push_back(value); }
    void AddPoint(const TPoint& value) { List<TPointList>().push_back(value); }
    void AddRect(const TRect& value) { List<TRectList>().push_back(value); }
    void AddString(const std::string& value) { List<TStringList>().push_back(value); }
    void AddSprite(const TSprite& value) { List<TSpriteList>().push_back(value); }
    void AddObject(const TQuistralenObject& value) { List<TQuistralenObjectList>().Add(value); }

    bool GetBool() const;
    int32_t GetInt() const;
    double GetFloat() const;
    TPoint GetPoint() const;
    TRect GetRect() const;
    const std::string& GetString() const;
    const TSprite& GetSprite() const;
    const TQuistralenObject& GetObject() const;
    const TIntList& GetIntList() const;
    const TFloatList& GetFloatList() const;
    const TPointList& GetPointList() const;
    const TRectList& GetRectList() const;
    const TStringList& GetStringList() const;
    const TSpriteList& GetSpriteList() const;
    const TQuistralenObjectList& GetObjectList() const;

    // Kinds none and variant push nothing.
    void PushToLua(lua_State* L) const;

    // For the readers: the list of a kind, made empty when the value holds another.
    template <typename T>
    T& List()
    {
        if (!std::holds_alternative<T>(m_Value))
            m_Value = T();
        return std::get<T>(m_Value);
    }

private:
    // The alternatives in the order of TArgKind.
    std::variant<std::monostate, bool, int32_t, double, TPoint, TRect, std::string, TSprite, TQuistralenObject,
        TIntList, TFloatList, TPointList, TRectList, TStringList, TSpriteList, TQuistralenObjectList>
        m_Value;
};

// Shape tests on the table at an absolute index; the stack is left as it was.
bool IsLuaPointTable(lua_State* L, int index);
bool IsLuaRectTable(lua_State* L, int index);
bool IsLuaSpriteTable(lua_State* L, int index);
bool IsLuaFlagsTable(lua_State* L, int index);
TArgKind DetectLuaTableKind(lua_State* L, int index);

// Reads the slot at an absolute index as the wanted kind; false when it does not fit.
bool ReadLuaArgValue(lua_State* L, TArgValue& value, int kind, int index);
