#pragma once
// The identity of a data object: its object id and its table id (-1 for the game
// object). Both -1 is the empty key.

#include <compare>
#include <cstdint>
#include <functional>

struct TObjectKey {
    int32_t objectId = -1;
    int32_t tableId = -1;

    constexpr TObjectKey() = default;
    constexpr TObjectKey(int32_t object, int32_t table) : objectId(object), tableId(table) {}

    bool IsEmpty() const { return objectId == -1 && tableId == -1; }
    void Clear() { objectId = -1, tableId = -1; }
    auto operator<=>(const TObjectKey&) const = default;
};

struct TObjectKeyHash {
    size_t operator()(const TObjectKey& key) const
    {
        return std::hash<uint64_t>()((uint64_t(uint32_t(key.tableId)) << 32) | uint32_t(key.objectId));
    }
};
