#pragma once
// Conversions to int that stay defined for any value a game or savegame holds.

#include <cstdint>

// Truncation toward zero, saturated to the int range; NaN gives 0.
inline int32_t TruncateToInt(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return INT32_MAX;
    if (value <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

// A 64-bit sum or product brought back to the int range.
inline int32_t SaturateToInt(int64_t value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}
