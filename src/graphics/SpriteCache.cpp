/*
 * Maps keys to reference-counted texture sets and keeps a second list of the keys by age. The map
 * owns the strings and the list only points at them, so both must change together. Add takes a
 * reference, Remove gives it back, and Trim frees unused sets from the oldest on once they exceed
 * the maximum.
 */
#include "graphics/SpriteCache.h"

#include "graphics/TextureSet.h"
#include "platform/Log.h"

TSpriteCache::TSpriteCache(std::function<void(TTextureSet*)> freeSet) : m_FreeSet(std::move(freeSet))
{
}

TSpriteCache::~TSpriteCache()
{
    Clear();
}

bool TSpriteCache::IsUnused(const TTextureSet* set)
{
    return set && set->refCount == 1;
}

TTextureSet* TSpriteCache::Find(const std::string& key)
{
    // Neither the reference count nor the order changes here, so age means time since Add, not
    // since last use.
    auto found = m_Entries.find(key);
    return found == m_Entries.end() ? nullptr : found->second.set;
}

void TSpriteCache::Add(const std::string& key, TTextureSet* set)
{
    // For a key already present the first set stays, and the new one gets no reference from the
    // cache.
    if (!set || m_Entries.count(key))
        return;
    ++set->refCount;
    auto [entry, inserted] = m_Entries.emplace(key, Entry { set, {} });
    // Pointers to map keys stay valid until their entry is erased, whatever else is added or
    // removed.
    m_Order.push_front(&entry->first);
    entry->second.order = m_Order.begin();
    m_Total += set->byteSize;
}

void TSpriteCache::Erase(Map::iterator entry)
{
    // The list goes first, since its iterator is stored in the map entry.
    m_Order.erase(entry->second.order);
    m_Entries.erase(entry);
}

void TSpriteCache::DropEntry(Map::iterator entry)
{
    TTextureSet* set = entry->second.set;
    if (set) {
        m_Total -= set->byteSize;
        // A set still used by pictures outlives its entry but no longer counts in m_Total.
        if (--set->refCount <= 0)
            m_FreeSet(set);
    }
    Erase(entry);
}

bool TSpriteCache::Remove(const std::string& key)
{
    auto found = m_Entries.find(key);
    if (found == m_Entries.end())
        return false;
    DropEntry(found);
    return true;
}

bool TSpriteCache::Trim()
{
    int64_t unused = 0;
    for (auto& [key, entry] : m_Entries)
        if (IsUnused(entry.set))
            unused += entry.set->byteSize;
    // Sets in use do not count, so m_Total may exceed the maximum. With the defaults, 39 MB unused
    // is left alone, while 41 MB is cut to 30 MB or less.
    if (unused <= m_Maximum || m_Entries.empty())
        return false;
    for (auto it = m_Order.end(); it != m_Order.begin() && unused > m_TrimTarget;) {
        --it;
        auto entry = m_Entries.find(**it);
        TTextureSet* set = entry->second.set;
        if (!set) {
            LogWarning("Cache contains empty entry!");
            it = m_Order.erase(it);
            m_Entries.erase(entry);
        } else if (IsUnused(set)) {
            m_Total -= set->byteSize;
            unused -= set->byteSize;
            m_FreeSet(set);
            // Erasing returns the next newer position, from which the loop's --it steps to the
            // next older key.
            it = m_Order.erase(it);
            m_Entries.erase(entry);
        }
    }
    return true;
}

void TSpriteCache::Clear()
{
    m_Clearing = true;
    // Frees sets whatever their count, and m_Clearing stays set afterwards.
    for (auto& [key, entry] : m_Entries)
        if (entry.set)
            m_FreeSet(entry.set);
    m_Entries.clear();
    m_Order.clear();
    m_Total = 0;
}

void TSpriteCache::SetSize(int megabytes)
{
    if (megabytes < 20) {
        LogWarning("Invalid cache size. Cache size set to minimum size of 20 MB.");
        megabytes = 20;
    } else if (megabytes > 500) {
        LogWarning("Invalid cache size. Cache size set to maximum size of 500 MB.");
        megabytes = 500;
    }
    // Truncated to whole megabytes: 25 gives 22.
    int target = static_cast<int>(megabytes * 0.9);
    if (target < 10)
        target = 10;
    m_Maximum = int64_t(megabytes) * 1048576;
    m_TrimTarget = int64_t(target) * 1048576;
}

void TSpriteCache::Dump(std::vector<std::string>& lines)
{
    int64_t unused = 0;
    for (auto& [key, entry] : m_Entries)
        if (IsUnused(entry.set))
            unused += entry.set->byteSize;
    lines.push_back("Total number of sprites in cache: " + std::to_string(m_Entries.size()));
    lines.push_back("");
    lines.push_back("Sprites which are not used anymore but still in cache:");
    lines.push_back("Used: " + std::to_string(unused / 1024) + " KB, Free: "
        + std::to_string((m_Maximum - unused) / 1024) + " KB");
    auto entryLine = [](const std::string& key, const TTextureSet* set) {
        return key + " (" + std::to_string(set->byteSize / 1024) + " KB)";
    };
    for (const std::string* key : m_Order) {
        const TTextureSet* set = m_Entries.at(*key).set;
        if (IsUnused(set))
            lines.push_back(entryLine(*key, set));
    }
    lines.push_back("");
    lines.push_back("Sprites which are currently used:");
    for (const std::string* key : m_Order) {
        const TTextureSet* set = m_Entries.at(*key).set;
        if (set && set->refCount > 1)
            lines.push_back(entryLine(*key, set));
    }
}
