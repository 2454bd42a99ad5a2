#pragma once
// An interface panel of the running game (buttons, inventory, menus). The game control
// builds one for every interface of the project; the master control paints the shown
// ones.
//
// Only what the game control uses so far is here. Until interfaces run, TBasicInterface
// stands in: it knows its data object and draws nothing.

#include "data/QuistralenObject.h"
#include "runtime/PaintControl.h"

class TGInterface : public TPaintControl {
public:
    virtual const TQuistralenObject& GetDataObject() const = 0;
    // The buttons' conditions are evaluated again (a condition they follow changed).
    virtual void Refresh(bool conditionsChanged) {}
};

class TBasicInterface : public TGInterface {
public:
    explicit TBasicInterface(const TQuistralenObject& interface) : m_Interface(interface) {}
    const TQuistralenObject& GetDataObject() const override { return m_Interface; }
    void Paint() override { MakeCurrent(); }

private:
    TQuistralenObject m_Interface;
};
