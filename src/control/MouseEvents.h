#pragma once
// The numbered mouse events that the main loop produces and that reach the game
// control and the scripts' "mouseEvent" handlers; the numbers are part of the
// scripting interface.

enum TMouseEvent : int {
    eEvtMouseNone = 0,
    eEvtMouseMove = 1,
    eEvtMouseLeftButtonDoubleClick = 2,
    eEvtMouseLeftButtonDown = 3,
    eEvtMouseLeftButtonUp = 4,
    eEvtMouseLeftButtonHold = 5,
    eEvtMouseLeftButtonHolding = 6,
    eEvtMouseRightButtonDoubleClick = 7,
    eEvtMouseRightButtonDown = 8,
    eEvtMouseRightButtonUp = 9,
    eEvtMouseMiddleButtonDown = 10,
    eEvtMouseMiddleButtonUp = 11,
    eEvtMouseWheelUp = 12,
    eEvtMouseWheelDown = 13,
};

// Buttons of the game control's mouse-down operation.
enum TMouseButton : int {
    eMouseButtonLeft = 0,
    eMouseButtonRight = 1,
};

// Kinds of the game control's click operation.
enum TClickKind : int {
    eClickLeft = 0,
    eClickRight = 1,
    eClickLeftDouble = 3,
    eClickLeftLongPress = 4,
};

// Time within which a second short left release makes a double click.
constexpr int kDoubleClickMilliseconds = 450;
// Key releases reach the key handler with the Unicode value and the key symbol raised
// by this much.
constexpr int kKeyReleaseOffset = 10000;
