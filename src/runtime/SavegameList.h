#pragma once
// The savegame list of a menu scene: one area per rectangle of the scene (field 322),
// one slot per list savegame file in slot order, the selected slot, the first slot shown
// and the page step (field 323). Slots show from the first visible one, one per area.

#include <memory>
#include <vector>

#include "runtime/Savegame.h"

class TSavegameList {
public:
    // Areas and slots of the scene; nothing for a scene that is not a menu.
    void Build(const TQuistralenObject& scene);
    void Clear();
    // The savegame files' slots again, the last page shown.
    void RefreshSavegameSlots();
    void UpdateSlotVisibility();
    TMSavegame* SavegameSlotAt(const TPoint& point) const;
    void SelectSavegameSlotAt(const TPoint& point);
    // The selected slot; past the last one, with create, a new slot numbered one above
    // the last.
    TMSavegame* GetSavegameSlot(bool create);
    void DeleteSelectedSavegameSlot();
    void ScrollSavegameSlots(bool back);
    // Each shown slot placed into its area and painted.
    void Paint();

    int GetSelected() const { return m_Selected; }
    int GetFirstVisible() const { return m_FirstVisible; }
    const std::vector<std::unique_ptr<TMSavegame>>& GetSlots() const { return m_Slots; }
    const std::vector<std::unique_ptr<TMSavegameArea>>& GetAreas() const { return m_Areas; }

private:
    // The index of the slot in the area under the point, or -1 without a hit.
    int IndexAt(const TPoint& point) const;

    std::vector<std::unique_ptr<TMSavegame>> m_Slots;
    std::vector<std::unique_ptr<TMSavegameArea>> m_Areas;
    int m_SlotWidth = 0;
    int m_SlotHeight = 0;
    int m_Selected = -1;
    int m_FirstVisible = 0;
    int m_Step = 0;
};
