#pragma once
// A sound object over items that only remember what they were told: the list, fade
// and music rules of the sound object without a device.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "mmedialib/SoundBase.h"
#include "mmedialib/SoundDecoder.h"

class TFakeSoundItem : public TSoundItem {
public:
    void Play() override
    {
        playing = true;
        ++plays;
    }
    void Stop() override { playing = false; }
    void SetPosition(int to) override { position = to; }
    void Silence() override { output = 0.0f; }
    void ApplyFadeFactor(float factor) override { output = m_ScaledVolume * factor; }
    bool IsPlaying() override { return playing; }
    bool IsSeekable() override { return true; }

    bool playing = false;
    bool loop = false;
    int plays = 0;
    int position = -1;
    float output = -1.0f; // never set
};

class TFakeSoundBase : public TSoundBase {
public:
    ~TFakeSoundBase() override { StopAll(); }

    TFakeSoundItem* Item(const std::string& name)
    {
        for (const auto& item : GetItems()) {
            if (item->m_Name == SoundKey(name))
                return static_cast<TFakeSoundItem*>(item.get());
        }
        return nullptr;
    }
    int Count() const { return static_cast<int>(GetItems().size()); }

    bool device = true;
    int loads = 0;
    std::set<std::string> broken; // names whose files cannot be played

protected:
    bool HasDevice() const override { return device; }
    std::unique_ptr<TSoundItem> LoadItem(const std::string& name, bool keepInMemory) override
    {
        ++loads;
        if (broken.count(name)) {
            LogSoundFileError(name.substr(0, name.find('#')));
            return nullptr;
        }
        return std::make_unique<TFakeSoundItem>();
    }
    void PrepareItem(TSoundItem& item, bool loop) override
    {
        auto& fake = static_cast<TFakeSoundItem&>(item);
        fake.loop = loop;
        fake.position = 0;
    }
};
