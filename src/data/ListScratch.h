#pragma once
// Room for the values of one list while it is read, kept from list to list on each
// thread: the files do not say how many values a list holds, and growing every list
// as it is read costs a few allocations and copies each. A reading inside another's
// gets room of its own; room grown past a small list's is given back.

#include <cstddef>
#include <utility>
#include <vector>

template <typename T>
class TListScratch {
public:
    TListScratch() : values(std::move(Kept())) { values.clear(); }
    ~TListScratch()
    {
        std::vector<T>& kept = Kept();
        if (values.capacity() <= kKeepBytes / sizeof(T) && values.capacity() > kept.capacity()) {
            values.clear();
            kept = std::move(values);
        }
    }
    TListScratch(const TListScratch&) = delete;
    TListScratch& operator=(const TListScratch&) = delete;

    std::vector<T> values;

private:
    static constexpr size_t kKeepBytes = 64 * 1024;
    static std::vector<T>& Kept()
    {
        thread_local std::vector<T> kept;
        return kept;
    }
};
