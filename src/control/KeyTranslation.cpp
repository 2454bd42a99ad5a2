/*
 * Pure functions over SDL2 key codes, without state of their own. The input translator uses them
 * together: a press gets its classic symbol, its modifiers and a fallback Unicode value, and
 * KeyMayProduceText then decides whether it waits for a text event that may replace that value.
 * Modifiers must be translated before UnicodeWithoutText is called, as it tests the classic bits.
 */
#include "control/KeyTranslation.h"

#include <SDL_keyboard.h>

namespace {

constexpr int kModShift = 0x0001 | 0x0002;
constexpr int kModNum = 0x1000;
constexpr int kModCaps = 0x2000;
constexpr int kModCtrl = 0x0040 | 0x0080;
constexpr int kModAlt = 0x0100 | 0x0200;

// Keypad digits: SDL2 numbers 1 to 9 in a row, then 0.
int KeypadDigit(SDL_Keycode key)
{
    if (key == SDLK_KP_0)
        return 0;
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9)
        return 1 + (key - SDLK_KP_1);
    // Not 0, which is a digit itself; callers test for >= 0.
    return -1;
}

} // namespace

int TranslateKeySymbol(SDL_Keycode key)
{
    // SDL2 sets this bit in codes made from a scancode, for keys that have no character.
    if (!(key & SDLK_SCANCODE_MASK)) {
        // Character keys keep their code: ASCII, and Latin-1 letters as the classic
        // table's international keys 160 to 255.
        if (key >= 0 && key < 128)
            return key;
        if (key >= 160 && key <= 255)
            return key;
        // A Cyrillic letter, for example, ends here. Its press still carries the typed character
        // but, with no symbol, does not repeat.
        return eKeyUnknown;
    }
    // Gives 256 to 265, so keypad 7 is 263.
    if (int digit = KeypadDigit(key); digit >= 0)
        return eKeyKeypad0 + digit;
    // Game files store these numbers, so they must stay as they are.
    switch (key) {
    case SDLK_KP_PERIOD:
        return 266;
    case SDLK_KP_DIVIDE:
        return 267;
    case SDLK_KP_MULTIPLY:
        return 268;
    case SDLK_KP_MINUS:
        return 269;
    case SDLK_KP_PLUS:
        return 270;
    case SDLK_KP_ENTER:
        return 271;
    case SDLK_KP_EQUALS:
        return 272;
    case SDLK_UP:
        return 273;
    case SDLK_DOWN:
        return 274;
    case SDLK_RIGHT:
        return 275;
    case SDLK_LEFT:
        return 276;
    case SDLK_INSERT:
        return 277;
    case SDLK_HOME:
        return 278;
    case SDLK_END:
        return 279;
    case SDLK_PAGEUP:
        return 280;
    case SDLK_PAGEDOWN:
        return 281;
    case SDLK_NUMLOCKCLEAR:
        return 300;
    case SDLK_CAPSLOCK:
        return 301;
    case SDLK_SCROLLLOCK:
        return 302;
    case SDLK_RSHIFT:
        return 303;
    case SDLK_LSHIFT:
        return 304;
    case SDLK_RCTRL:
        return 305;
    case SDLK_LCTRL:
        return 306;
    case SDLK_RALT:
        return 307;
    case SDLK_LALT:
        return 308;
    case SDLK_LGUI:
        return 311;
    case SDLK_RGUI:
        return 312;
    case SDLK_MODE:
        return 313;
    case SDLK_HELP:
        return 315;
    case SDLK_PRINTSCREEN:
        return 316;
    case SDLK_SYSREQ:
        return 317;
    case SDLK_APPLICATION:
    case SDLK_MENU:
        return 319;
    case SDLK_POWER:
        return 320;
    case SDLK_UNDO:
        return 322;
    case SDLK_PAUSE:
        return 19;
    case SDLK_CLEAR:
        return 12;
    default:
        break;
    }
    // The classic numbers run on from 282 to 296, but SDL2 places F13 apart from F12, so two
    // ranges are needed. F5 gives 286 and F13 gives 294.
    if (key >= SDLK_F1 && key <= SDLK_F12)
        return 282 + (key - SDLK_F1);
    if (key >= SDLK_F13 && key <= SDLK_F15)
        return 294 + (key - SDLK_F13);
    return eKeyUnknown;
}

int TranslateModifiers(int sdlModifiers) { return sdlModifiers & 0x7FC3; }

int UnicodeWithoutText(SDL_Keycode key, int classicModifiers)
{
    switch (key) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 13;
    case SDLK_TAB:
        return 9;
    case SDLK_BACKSPACE:
        return 8;
    case SDLK_ESCAPE:
        return 27;
    case SDLK_DELETE:
        return 127;
    case SDLK_KP_DIVIDE:
        return '/';
    case SDLK_KP_MULTIPLY:
        return '*';
    case SDLK_KP_MINUS:
        return '-';
    case SDLK_KP_PLUS:
        return '+';
    case SDLK_KP_EQUALS:
        return '=';
    default:
        break;
    }
    // Ctrl together with Alt often stands for AltGr, which types characters, so it makes no
    // control character.
    bool ctrl = (classicModifiers & kModCtrl) && !(classicModifiers & kModAlt);
    if (key >= 'a' && key <= 'z') {
        if (ctrl)
            return key - 'a' + 1;
        // Shift and Caps Lock cancel each other: with both, A gives 'a'.
        bool upper = ((classicModifiers & kModShift) != 0) != ((classicModifiers & kModCaps) != 0);
        return upper ? key - 'a' + 'A' : key;
    }
    // Shift is not applied here, since its effect depends on the layout: Shift+1 gives '1' unless
    // a text event brings the real character.
    if (key >= 32 && key < 127)
        return key;
    // Without Num Lock these keys move the cursor and have no character.
    if (classicModifiers & kModNum) {
        if (int digit = KeypadDigit(key); digit >= 0)
            return '0' + digit;
        if (key == SDLK_KP_PERIOD)
            return '.';
    }
    return 0;
}

// A wrong true only delays the press until the next flush, while a wrong false sends it before its
// text, which then arrives as a second press. Code 0, a key SDL2 does not know, therefore counts
// as true.
bool KeyMayProduceText(SDL_Keycode key)
{
    if (!(key & SDLK_SCANCODE_MASK))
        return key == 0 || (key >= 32 && key != 127);
    // True whatever Num Lock says; without text the fallback value is used.
    if (KeypadDigit(key) >= 0)
        return true;
    switch (key) {
    case SDLK_KP_PERIOD:
    case SDLK_KP_DIVIDE:
    case SDLK_KP_MULTIPLY:
    case SDLK_KP_MINUS:
    case SDLK_KP_PLUS:
    case SDLK_KP_EQUALS:
    case SDLK_KP_COMMA:
        return true;
    default:
        return false;
    }
}

// Relies on these keys forming one run from 300 to 314; Help at 315 lies outside it and repeats.
bool IsModifierKey(int classicSymbol) { return classicSymbol >= eKeyNumLock && classicSymbol <= 314; }
