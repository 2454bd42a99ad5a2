#include "runtime/DisplayedText.h"

namespace {

std::string g_StartedHandler;
std::string g_StoppedHandler;
std::string g_PositionHook;

} // namespace

void SetTextStartedHandler(const std::string& name) { g_StartedHandler = name; }
void SetTextStoppedHandler(const std::string& name) { g_StoppedHandler = name; }
void SetTextPositionHook(const std::string& name) { g_PositionHook = name; }
const std::string& GetTextStartedHandler() { return g_StartedHandler; }
const std::string& GetTextStoppedHandler() { return g_StoppedHandler; }
const std::string& GetTextPositionHook() { return g_PositionHook; }

void PauseAllTexts() {}
void ResumeAllTexts() {}
std::unique_ptr<TGText> MakeSavedText(const TQuistralenObject& activeText, const TQuistralenObject& text)
{
    return nullptr;
}

#include <algorithm>
#include <cstdint>

namespace {

// A start that keeps [start, start + size) inside [low, low + extent) where it can; a
// text larger than the area sticks out on the far side.
int64_t Clamp(int64_t start, int64_t size, int64_t low, int64_t extent)
{
    if (start < low)
        return low;
    if (start + size - 1 > low + extent - 1)
        return low + extent - size - 1;
    return start;
}

int32_t ToInt(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

TPoint TGText::PlaceNextToCharacter(const TRect& character, int width, int height, const TRect& area)
{
    const int64_t w = width;
    const int64_t h = height;
    int64_t x, y;
    if (int64_t(character.y) - h >= 0) {
        x = int64_t(character.x) + (character.width >> 1) - (w >> 1);
        y = int64_t(character.y) - h;
    } else {
        y = character.y;
        int64_t roomLeft = int64_t(character.x) - area.x;
        int64_t roomRight = int64_t(area.x) + area.width - character.x - character.width;
        x = roomLeft > roomRight ? int64_t(character.x) - w : int64_t(character.x) + character.width - 1;
    }
    x = Clamp(x, w, area.x, area.width);
    y = Clamp(y, h, area.y, area.height);
    return TPoint(ToInt(x + (w >> 1)), ToInt(y));
}
