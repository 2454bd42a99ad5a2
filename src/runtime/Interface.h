#pragma once
// An interface panel of the running game (buttons, inventory, menus). The game control
// builds one for every interface of the project; the master control paints the shown
// ones.
//
// Only what the game control uses so far is here. Until interfaces run, TBasicInterface
// stands in: it knows its data object, draws nothing, covers no point and holds no
// button.

#include "data/Geometry.h"
#include "data/QuistralenObject.h"
#include "runtime/PaintControl.h"

class TManagedObject;

class TGInterface : public TPaintControl {
public:
    virtual const TQuistralenObject& GetDataObject() const = 0;
    // The buttons' conditions are evaluated again (a condition they follow changed).
    virtual void Refresh(bool conditionsChanged) {}
    // The interface is shown and covers the screen point.
    virtual bool Contains(const TPoint& screen) const { return false; }
    // The button or item at the screen point; null when none.
    virtual TManagedObject* ObjectAt(const TPoint& screen) const { return nullptr; }
    // The shown item slot that shows the item; null when none.
    virtual TManagedObject* FindItemSlot(const TManagedObject& item) const { return nullptr; }
    // The button (or item) made for the data object; null when none.
    virtual TManagedObject* FindButton(const TQuistralenObject& data) const { return nullptr; }
};

class TBasicInterface : public TGInterface {
public:
    explicit TBasicInterface(const TQuistralenObject& interface) : m_Interface(interface) {}
    const TQuistralenObject& GetDataObject() const override { return m_Interface; }
    void Paint() override { MakeCurrent(); }

private:
    TQuistralenObject m_Interface;
};
