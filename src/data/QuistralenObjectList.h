#pragma once
// An owning list of handles: what the link-list getters fill and scripts receive.
// Each handle lives on the heap, so its address stays put while the list grows.

#include <memory>
#include <vector>

#include "data/QuistralenObject.h"

class TQuistralenObjectList {
public:
    class const_iterator {
    public:
        using Base = std::vector<std::unique_ptr<TQuistralenObject>>::const_iterator;
        explicit const_iterator(Base base) : m_Base(base) {}
        TQuistralenObject& operator*() const { return **m_Base; }
        TQuistralenObject* operator->() const { return m_Base->get(); }
        const_iterator& operator++()
        {
            ++m_Base;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_Base == other.m_Base; }
        bool operator!=(const const_iterator& other) const { return m_Base != other.m_Base; }

    private:
        Base m_Base;
    };

    TQuistralenObjectList() = default;
    TQuistralenObjectList(const TQuistralenObjectList& other) { Assign(other); }
    TQuistralenObjectList& operator=(const TQuistralenObjectList& other)
    {
        if (this != &other)
            Assign(other);
        return *this;
    }
    TQuistralenObjectList(TQuistralenObjectList&&) = default;
    TQuistralenObjectList& operator=(TQuistralenObjectList&&) = default;

    void Add(const TQuistralenObject& object);
    void Assign(const TQuistralenObjectList& other);
    void Clear() { m_Items.clear(); }
    void RemoveLast();
    void Erase(size_t position);
    TQuistralenObject& Front() const { return *m_Items.front(); }
    TQuistralenObject& operator[](size_t position) const { return *m_Items[position]; }
    size_t size() const { return m_Items.size(); }
    bool empty() const { return m_Items.empty(); }
    const_iterator begin() const { return const_iterator(m_Items.begin()); }
    const_iterator end() const { return const_iterator(m_Items.end()); }
    // Stable sort by ascending index: the order of siblings.
    void SortByIndex();
    // Stable sort by name, case-sensitive: the order of the console's listings.
    void SortByName();

private:
    std::vector<std::unique_ptr<TQuistralenObject>> m_Items;
};
