/*
 * Turns the input that reaches the game control into its basic calls: a numbered mouse event
 * becomes a move, down, click or hold call, and a key release goes on through the key-press call
 * with shifted values.
 */
#include "control/MainLoopControl.h"

void TMainLoopControl::OnKeyUp(int unicode, int keySymbol, int modifiers)
{
    // The two values are raised separately, so a key without a character keeps 0 there: symbol 27
    // with Unicode 0 arrives as 10027 and 0.
    if (unicode & 0xFFFF)
        unicode += kKeyReleaseOffset;
    if (keySymbol != 0)
        keySymbol += kKeyReleaseOffset;
    OnKeyDown(unicode, keySymbol, modifiers);
}

void TMainLoopControl::DispatchMouseEvent(int event, int x, int y)
{
    switch (event) {
    case eEvtMouseMove:
        OnMouseMove(x, y);
        break;
    case eEvtMouseLeftButtonDoubleClick:
        OnMouseClick(x, y, eClickLeftDouble);
        break;
    case eEvtMouseLeftButtonDown:
        OnMouseDown(x, y, eMouseButtonLeft);
        break;
    case eEvtMouseLeftButtonUp:
        OnMouseClick(x, y, eClickLeft);
        break;
    case eEvtMouseLeftButtonHold:
        OnMouseClick(x, y, eClickLeftLongPress);
        break;
    case eEvtMouseLeftButtonHolding:
        OnMouseHold(x, y);
        break;
    case eEvtMouseRightButtonDown:
        OnMouseDown(x, y, eMouseButtonRight);
        break;
    case eEvtMouseRightButtonUp:
        OnMouseClick(x, y, eClickRight);
        break;
    default:
        // Right double click, middle button and wheel are for the script handler only.
        break;
    }
}
