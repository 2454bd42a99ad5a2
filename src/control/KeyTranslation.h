#pragma once
// Games store key numbers of the classic SDL 1.2 key table in their key bindings, so
// SDL2's key codes are translated into those numbers (docs/formats.md lists them).

#include <SDL_keycode.h>

// Classic key symbols the player itself refers to.
enum TClassicKey : int {
    eKeyUnknown = 0,
    eKeyBackspace = 8,
    eKeyTab = 9,
    eKeyReturn = 13,
    eKeyEscape = 27,
    eKeyDelete = 127,
    eKeyKeypad0 = 256,
    eKeyKeypadMinus = 269,
    eKeyKeypadPlus = 270,
    eKeyKeypadEnter = 271,
    eKeyUp = 273,
    eKeyDown = 274,
    eKeyRight = 275,
    eKeyLeft = 276,
    eKeyF1 = 282,
    eKeyNumLock = 300,
    eKeyCapsLock = 301,
    eKeyScrollLock = 302,
    eKeyRightShift = 303,
    eKeyLeftShift = 304,
    eKeyLeftControl = 306,
    eKeyLeftAlt = 308,
    eKeyLeftSuper = 311,
    eKeyMode = 313,
};

// The classic key symbol of an SDL2 key code (0 when the classic table has none).
int TranslateKeySymbol(SDL_Keycode key);
// The classic modifier bits of SDL2's modifier state (same bits; Scroll Lock dropped).
int TranslateModifiers(int sdlModifiers);
// The Unicode value of a key press that brought no text: control characters for Return,
// Tab, Backspace, Escape, Delete and Ctrl with a letter, the ASCII character of a
// character key (letters by Shift and Caps Lock) and the keypad's characters; else 0.
int UnicodeWithoutText(SDL_Keycode key, int classicModifiers);
// Whether a press of the key may bring text (then its Unicode value comes with the
// text-input event that follows it).
bool KeyMayProduceText(SDL_Keycode key);
// Shift, Ctrl, Alt, the system keys and the lock keys: they do not repeat.
bool IsModifierKey(int classicSymbol);
