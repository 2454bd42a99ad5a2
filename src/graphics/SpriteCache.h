#pragma once
// Keeps uploaded texture sets after the pictures that used them are gone, so a picture
// shown again needs no decode and no upload. Each entry holds one reference to its
// set; an entry whose set has no other reference is unused, and only unused entries
// are ever trimmed. Main thread only.

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "graphics/GraphicsServices.h"

struct TTextureSet;

class TSpriteCache : public TSpriteCacheBase {
public:
    static constexpr int64_t kDefaultMaximum = 41943040; // 40 MB
    static constexpr int64_t kDefaultTrimTarget = 31457280; // 30 MB

    // freeSet gives a set back to the drawing back end (FreeTextureSet).
    explicit TSpriteCache(std::function<void(TTextureSet*)> freeSet);
    ~TSpriteCache() override;

    TTextureSet* Find(const std::string& key) override;
    void Add(const std::string& key, TTextureSet* set) override;
    bool Trim() override;
    bool Remove(const std::string& key) override;
    void Dump(std::vector<std::string>& lines) override;
    void SetSize(int megabytes) override;
    void Clear() override;
    int64_t GetTotal() const override { return m_Total; }

    int64_t GetMaximum() const { return m_Maximum; }
    int64_t GetTrimTarget() const { return m_TrimTarget; }
    size_t GetCount() const { return m_Entries.size(); }
    // Set by Clear: sets still referenced by pictures are gone, and pictures
    // releasing them later must not touch them.
    bool IsClearing() const { return m_Clearing; }

private:
    struct Entry {
        TTextureSet* set = nullptr;
        std::list<const std::string*>::iterator order;
    };
    using Map = std::map<std::string, Entry>;

    void DropEntry(Map::iterator entry);
    void Erase(Map::iterator entry);
    static bool IsUnused(const TTextureSet* set);

    std::function<void(TTextureSet*)> m_FreeSet;
    Map m_Entries;
    // Newest at the front, oldest at the back.
    std::list<const std::string*> m_Order;
    int64_t m_Total = 0;
    int64_t m_Maximum = kDefaultMaximum;
    int64_t m_TrimTarget = kDefaultTrimTarget;
    bool m_Clearing = false;
};
