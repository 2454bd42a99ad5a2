/*
 * Copies handles into separately owned heap objects and keeps them in the order of insertion until
 * one of the sorts is called.
 */
#include "data/QuistralenObjectList.h"

#include <algorithm>

void TQuistralenObjectList::Add(const TQuistralenObject& object)
{
    m_Items.push_back(std::make_unique<TQuistralenObject>(object));
}

void TQuistralenObjectList::Assign(const TQuistralenObjectList& other)
{
    // The copies are built aside and swapped in last, so a failed allocation leaves the old list
    // whole.
    std::vector<std::unique_ptr<TQuistralenObject>> items;
    items.reserve(other.m_Items.size());
    for (const auto& item : other.m_Items)
        items.push_back(std::make_unique<TQuistralenObject>(*item));
    m_Items.swap(items);
}

void TQuistralenObjectList::RemoveLast()
{
    if (!m_Items.empty())
        m_Items.pop_back();
}

void TQuistralenObjectList::Erase(size_t position)
{
    // A position past the end is ignored.
    if (position < m_Items.size())
        m_Items.erase(m_Items.begin() + static_cast<std::ptrdiff_t>(position));
}

void TQuistralenObjectList::SortByIndex()
{
    // Only the owning pointers move, so references to the handles survive sorting.
    std::stable_sort(m_Items.begin(), m_Items.end(),
        [](const auto& a, const auto& b) { return a->GetIndex() < b->GetIndex(); });
}

void TQuistralenObjectList::SortByName()
{
    std::stable_sort(m_Items.begin(), m_Items.end(),
        [](const auto& a, const auto& b) { return a->GetName() < b->GetName(); });
}
