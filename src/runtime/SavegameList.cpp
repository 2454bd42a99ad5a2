/*
 * Maps the savegame files of a menu onto its areas: the area at position n shows the slot at index
 * m_FirstVisible + n. Build reads the areas and then the slots, scrolling moves m_FirstVisible,
 * and UpdateSlotVisibility has to follow each such change so that the right slots are loaded. The
 * selection is an index into the slots, not a slot number, and may lie past the last slot.
 */
#include "runtime/SavegameList.h"

#include <climits>
#include <cstdlib>

#include "data/GameFields.h"

void TSavegameList::Clear()
{
    m_Slots.clear();
    m_Areas.clear();
    m_SlotWidth = m_SlotHeight = 0;
    m_Selected = -1;
    m_FirstVisible = 0;
    m_Step = 0;
}

void TSavegameList::Build(const TQuistralenObject& scene)
{
    Clear();
    if (!scene.IsValid() || !scene.GetBool(kFieldSceneIsMenu))
        return;
    TRectList rectangles;
    scene.GetRectList(kFieldSceneSavegameAreas, rectangles);
    for (const TRect& rectangle : rectangles)
        m_Areas.push_back(std::make_unique<TMSavegameArea>(rectangle));
    if (m_Areas.empty())
        return;
    // The first area's size serves for the snapshots of all slots, so it must be set before the
    // slots are made.
    m_SlotWidth = m_Areas.front()->GetRectangle().width;
    m_SlotHeight = m_Areas.front()->GetRectangle().height;
    m_Step = scene.GetInt(kFieldSceneSavegameScrollStep);
    RefreshSavegameSlots();
}

void TSavegameList::RefreshSavegameSlots()
{
    m_Slots.clear();
    std::vector<int> numbers;
    if (ListSavegameSlots(numbers)) {
        m_FirstVisible = 0;
        int step = std::abs(m_Step);
        int areas = int(m_Areas.size());
        int count = int(numbers.size());
        // Steps on until the rest fits: 10 slots, 4 areas and step 4 go 0, 4, 8, showing slots 8
        // and 9. A step of 0 would never end, hence the guard.
        while (step > 0 && areas < count - m_FirstVisible)
            m_FirstVisible += step;
    }
    for (int number : numbers)
        m_Slots.push_back(std::make_unique<TMSavegame>(false, number, m_SlotWidth, m_SlotHeight));
    UpdateSlotVisibility();
}

void TSavegameList::UpdateSlotVisibility()
{
    // Only slots that have an area are shown: showing one reads its savegame.
    int count = int(m_Slots.size());
    int last = m_FirstVisible + int(m_Areas.size()) - 1;
    for (int i = 0; i < count; ++i)
        m_Slots[i]->SetShown(i >= m_FirstVisible && i <= last);
}

// The result can exceed the last slot when an empty area is hit; selecting such an area is how a
// new savegame is requested.
int TSavegameList::IndexAt(const TPoint& point) const
{
    int i = m_FirstVisible;
    for (const auto& area : m_Areas) {
        if (area->HitTest(point))
            return i;
        ++i;
    }
    return -1;
}

TMSavegame* TSavegameList::SavegameSlotAt(const TPoint& point) const
{
    int i = IndexAt(point);
    return i >= 0 && i < int(m_Slots.size()) ? m_Slots[i].get() : nullptr;
}

void TSavegameList::SelectSavegameSlotAt(const TPoint& point)
{
    int i = IndexAt(point);
    if (i >= 0)
        m_Selected = i;
}

TMSavegame* TSavegameList::GetSavegameSlot(bool create)
{
    if (m_Selected < 0)
        return nullptr;
    if (m_Selected < int(m_Slots.size()))
        return m_Slots[m_Selected].get();
    if (!create)
        return nullptr;
    // The last slot has the highest number, so slots 0, 1 and 4 lead to 5, and an empty list
    // starts at 0. The file appears only when the slot is saved.
    int number = m_Slots.empty() ? 0 : m_Slots.back()->GetSlot();
    if (!m_Slots.empty() && number == INT_MAX)
        return nullptr;
    if (!m_Slots.empty())
        ++number;
    m_Slots.push_back(std::make_unique<TMSavegame>(false, number, m_SlotWidth, m_SlotHeight));
    return m_Slots.back().get();
}

// Drops the slot object only; the file is removed by the slot's own Delete, which has to be called
// before.
void TSavegameList::DeleteSelectedSavegameSlot()
{
    if (m_Selected >= 0 && m_Selected < int(m_Slots.size()))
        m_Slots.erase(m_Slots.begin() + m_Selected);
}

void TSavegameList::ScrollSavegameSlots(bool back)
{
    int previous = m_FirstVisible;
    long long next = (long long)m_FirstVisible + (back ? -(long long)m_Step : (long long)m_Step);
    if (next < 0)
        next = 0;
    // A target past the end is refused, but one equal to the slot count is allowed: 8 slots with
    // step 4 go 0, 4, 8, an empty page, and then stay at 8.
    m_FirstVisible = next > (long long)m_Slots.size() ? previous : int(next);
    UpdateSlotVisibility();
}

void TSavegameList::Paint()
{
    int count = int(m_Slots.size());
    int areas = int(m_Areas.size());
    for (int i = m_FirstVisible; i < m_FirstVisible + areas && i < count; ++i) {
        m_Slots[i]->SetPosition(m_Areas[i - m_FirstVisible]->GetRectangle());
        m_Slots[i]->Paint();
    }
}
