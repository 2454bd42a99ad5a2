#pragma once
// Lua numbers to ints. The Lua library casts (undefined outside the int range), so the
// player converts itself: out-of-range numbers and NaN give kLuaIntInvalid, the value
// an x86 conversion gives them, so games see what they were made with.

#include <climits>
#include <cmath>
#include <cstdint>

constexpr int32_t kLuaIntInvalid = INT32_MIN;

// Rounded to the nearest int, halves to even (Lua's own integer conversion).
inline int32_t LuaNumberToInt(double number)
{
    double rounded = std::nearbyint(number);
    if (!(rounded >= double(INT32_MIN) && rounded <= double(INT32_MAX)))
        return kLuaIntInvalid;
    return static_cast<int32_t>(rounded);
}

// Truncated toward zero (the conversion of coordinates and sizes).
inline int32_t LuaNumberTruncate(double number)
{
    double truncated = std::trunc(number);
    if (!(truncated >= double(INT32_MIN) && truncated <= double(INT32_MAX)))
        return kLuaIntInvalid;
    return static_cast<int32_t>(truncated);
}
