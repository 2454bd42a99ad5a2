/*
 * Keeps the list of sounds and moves them between playing, paused, stopped and fading. OpenAndPlay
 * adds a sound and RemoveItem takes it out, while a kept sound that ends stays in the list marked
 * m_Stopped, where Find passes over it. For a fade, items are first marked through m_Fade,
 * StartFade sets the mode and the clock, and repeated FadeTick calls move the volumes until
 * FadeTick or FinishFade ends it. Find, RemoveItem and the private fade helpers take no lock
 * themselves, so their callers must hold m_Lock.
 */
#include "mmedialib/SoundBase.h"

#include <algorithm>
#include <mutex>

// Serves both the running fade's mode and an item's own state, which uses only 0, 1, 2 and 10.
const char* SoundFadeName(int fade)
{
    switch (fade) {
    case 0:
        return "No Fade";
    case 1:
        return "Fade In";
    case 2:
        return "Fade Out";
    case 3:
        return "Fade InAndOut";
    case 4:
        return "Fade To New";
    case 10:
        return "Keep";
    default:
        return "";
    }
}

TSoundBase::~TSoundBase() = default;

TSoundItem* TSoundBase::Find(const std::string& name)
{
    const std::string key = SoundKey(name);
    for (const auto& item : m_Items) {
        if (!item->m_Stopped && item->m_Name == key)
            return item.get();
    }
    return nullptr;
}

void TSoundBase::RemoveItem(TSoundItem* item)
{
    auto it = std::find_if(m_Items.begin(), m_Items.end(), [&](const auto& owned) { return owned.get() == item; });
    if (it == m_Items.end())
        return;
    // The item leaves the list before it is stopped and is destroyed when this function returns,
    // so the caller's pointer is dead afterwards. An item that is not in the list is ignored.
    std::unique_ptr<TSoundItem> owned = std::move(*it);
    m_Items.erase(it);
    owned->Stop();
}

void TSoundBase::SetMuted(bool muted)
{
    std::lock_guard lock(m_Lock);
    TSoundInterface::SetMuted(muted);
    for (const auto& item : m_Items) {
        // When the sound comes back, items waiting for or in their fade-in are left alone;
        // FadeTick or FinishFades sets their volume.
        if (muted)
            item->Silence();
        else if (item->m_Fade != eItemFadingIn)
            item->ApplyVolume();
    }
}

bool TSoundBase::IsSeekable(const std::string& name)
{
    std::lock_guard lock(m_Lock);
    TSoundItem* item = Find(name);
    return item && item->IsSeekable();
}

void TSoundBase::PauseAll()
{
    std::lock_guard lock(m_Lock);
    for (const auto& item : m_Items) {
        // Items already paused are not stopped a second time. Stopped kept items get the flag too,
        // which is why ResumeAll has to check m_Stopped.
        if (!item->m_Paused) {
            item->m_Paused = true;
            item->Stop();
        }
    }
}

void TSoundBase::ResumeAll()
{
    std::lock_guard lock(m_Lock);
    for (const auto& item : m_Items) {
        if (!item->m_Paused)
            continue;
        item->m_Paused = false;
        // Stopped kept sounds and sounds waiting for their fade-in stay where they are.
        if (item->m_Stopped || item->m_Fade == eItemFadingIn)
            continue;
        if (IsMuted())
            item->Silence();
        item->Play();
    }
}

void TSoundBase::StopAll()
{
    std::lock_guard lock(m_Lock);
    while (!m_Items.empty())
        RemoveItem(m_Items.back().get());
}

bool TSoundBase::OpenAndPlay(const std::string& name, int volume, int balance, bool loop, bool keepInMemory,
    bool fadeIn, int kind)
{
    if (!HasDevice())
        return false;
    std::lock_guard lock(m_Lock);
    const std::string key = SoundKey(name);
    TSoundItem* item = nullptr;
    if (keepInMemory) {
        // Only a stopped item is reused. If the same sound is still playing, a second item is
        // loaded beside it, and Find then returns whichever comes first in the list.
        for (const auto& owned : m_Items) {
            if (owned->m_Stopped && owned->m_Name == key) {
                item = owned.get();
                break;
            }
        }
    }
    // Owns a newly loaded item until it joins the list. It stays null for a reused one, which is
    // in the list already and must not be added again.
    std::unique_ptr<TSoundItem> loaded;
    if (!item) {
        loaded = LoadItem(name, keepInMemory);
        if (!loaded)
            return false;
        item = loaded.get();
    }
    item->m_KeepInMemory = keepInMemory;
    item->m_Paused = false;
    item->m_Stopped = false;
    item->m_Name = key;
    item->m_Kind = kind;
    // A sound started with fade-in waits, silent and not started, for the fade.
    item->m_Fade = fadeIn ? eItemFadingIn : eItemFadeNone;
    // m_Fade has to be set before this call, which silences an item marked as fading in instead of
    // giving it its volume.
    SetItemVolume(item, volume, balance, kind);
    PrepareItem(*item, loop);
    if (!fadeIn)
        item->Play();
    // Adding the item after Play is fine for a very short sound: ItemEnded waits for the lock, so
    // it runs only when the item is in the list.
    if (loaded)
        m_Items.push_back(std::move(loaded));
    return true;
}

void TSoundBase::Stop(const std::string& name)
{
    std::lock_guard lock(m_Lock);
    TSoundItem* item = Find(name);
    if (!item)
        return;
    // A kept item stays loaded, hidden from Find, until OpenAndPlay starts it again.
    if (item->m_KeepInMemory) {
        item->Stop();
        item->m_Stopped = true;
    } else {
        RemoveItem(item);
    }
}

void TSoundBase::SetVolume(const std::string& name, int volume, int balance, int kind)
{
    std::lock_guard lock(m_Lock);
    SetItemVolume(Find(name), volume, balance, kind);
}

void TSoundBase::UpdateSound(const std::string& name)
{
    std::lock_guard lock(m_Lock);
    // UpdateItem gets null when no such sound is active, so an override has to accept that.
    UpdateItem(Find(name));
}

void TSoundBase::SetPosition(const std::string& name, int position)
{
    std::lock_guard lock(m_Lock);
    if (TSoundItem* item = Find(name))
        item->SetPosition(position);
}

bool TSoundBase::IsPlaying(const std::string& name)
{
    std::lock_guard lock(m_Lock);
    TSoundItem* item = Find(name);
    if (!item || item->m_Paused || item->m_Stopped)
        return false;
    return item->IsPlaying();
}

void TSoundBase::Keep(const std::string& name)
{
    std::lock_guard lock(m_Lock);
    // StartFade marks only items in state eItemFadeNone, so a kept one plays on through the fade.
    // FinishFades resets the state, which limits the protection to one fade.
    if (TSoundItem* item = Find(name))
        item->m_Fade = eItemKept;
}

void TSoundBase::FadeOut(const std::string& name)
{
    std::lock_guard lock(m_Lock);
    TSoundItem* item = Find(name);
    // A sound that is kept or still fading in is not turned into a fading-out one.
    if (item && item->m_Fade == eItemFadeNone)
        item->m_Fade = eItemFadingOut;
}

bool TSoundBase::IsFadingOut(const std::string& name)
{
    std::lock_guard lock(m_Lock);
    TSoundItem* item = Find(name);
    return item && item->m_Fade == eItemFadingOut;
}

void TSoundBase::SetItemVolume(TSoundItem* item, int volume, int balance, int kind)
{
    if (!item)
        return;
    // OpenAndPlay and SetVolume already hold the lock when they come here, so m_Lock must allow
    // the same thread to enter again.
    std::lock_guard lock(m_Lock);
    volume = std::clamp(volume, 0, 100);
    balance = std::clamp(balance, -100, 100);
    item->m_Volume = volume;
    // ScaleVolume works in percent, while the item stores a fraction: a scaled volume of 40
    // becomes 0.4, and a balance of -50 becomes -0.5.
    item->m_ScaledVolume = static_cast<float>(ScaleVolume(volume, kind)) / 100.0f;
    item->m_Balance = static_cast<float>(balance) / 100.0f;
    if (IsMuted() || item->m_Fade == eItemFadingIn)
        item->Silence();
    else
        item->ApplyVolume();
}

void TSoundBase::ApplyVolumes(int music, int sound, int speech)
{
    std::lock_guard lock(m_Lock);
    for (const auto& item : m_Items) {
        int kindVolume = -1;
        switch (item->m_Kind) {
        case eSoundMusic:
            kindVolume = music;
            break;
        case eSoundEffect:
        case eSoundInMemory:
            kindVolume = sound;
            break;
        case eSoundSpeech:
            kindVolume = speech;
            break;
        default:
            break;
        }
        // Items of other kinds keep their volume, and passing -1 for a kind leaves that kind
        // unchanged.
        if (kindVolume == -1)
            continue;
        // Both factors are percentages: a music volume of 50 and an item volume of 80 give 4000,
        // then 0.4.
        item->m_ScaledVolume = static_cast<float>(kindVolume * item->m_Volume) / 100.0f / 100.0f;
        // For a muted or fading-in item only the stored value changes; it is heard when the mute
        // or the fade ends.
        if (!IsMuted() && item->m_Fade != eItemFadingIn)
            item->ApplyVolume();
    }
}

void TSoundBase::ItemEnded(TSoundItem* item)
{
    std::lock_guard lock(m_Lock);
    if (item->m_KeepInMemory) {
        item->Stop();
        item->m_Stopped = true;
    } else {
        RemoveItem(item);
    }
}

// --- fades ---

void TSoundBase::RemoveFadedOut()
{
    // The items are collected first because RemoveItem erases from m_Items, which would break a
    // loop running over it.
    std::vector<TSoundItem*> faded;
    for (const auto& item : m_Items) {
        if (item->m_Fade == eItemFadingOut)
            faded.push_back(item.get());
    }
    for (TSoundItem* item : faded)
        RemoveItem(item);
}

// Starts the waiting sounds but leaves them marked as fading in, so that FadeTick can raise their
// volume and FinishFades can complete it.
void TSoundBase::StartFadingIn()
{
    for (const auto& item : m_Items) {
        if (item->m_Fade != eItemFadingIn)
            continue;
        if (IsMuted())
            item->Silence();
        if (!item->m_Paused)
            item->Play();
    }
}

// Gives faded-in sounds their full volume and clears the marks. Items fading out are not touched
// here, so RemoveFadedOut has to run first.
void TSoundBase::FinishFades()
{
    for (const auto& item : m_Items) {
        if (item->m_Fade == eItemFadingIn && !IsMuted())
            item->ApplyVolume();
        if (item->m_Fade == eItemFadingIn || item->m_Fade == eItemKept)
            item->m_Fade = eItemFadeNone;
    }
    m_FadeMode = eFadeNone;
}

void TSoundBase::StartFade(int mode, int duration, bool mark)
{
    std::lock_guard lock(m_Lock);
    m_FadeMode = mode;
    // A fade out and in has two halves of equal length: a duration of 1000 gives 500 for the old
    // sounds and then 500 for the new ones.
    m_FadeDuration = static_cast<float>(mode == eFadeInAndOut ? duration / 2 : duration);
    if (mark) {
        // Stopped kept items are marked as well, so they are unloaded together with the faded-out
        // sounds.
        for (const auto& item : m_Items) {
            if (item->m_Fade == eItemFadeNone)
                item->m_Fade = eItemFadingOut;
        }
    }
    // Without a fade, or with a fade-in only, the old sounds end at once. In the other modes they
    // play on and FadeTick lowers them.
    if (mode == eFadeNone || mode == eFadeIn)
        RemoveFadedOut();
    // In eFadeToNew old and new sounds overlap, so the new ones start now. After eFadeOut and
    // eFadeInAndOut they wait until the old ones are gone.
    if (mode == eFadeNone || mode == eFadeIn || mode == eFadeToNew) {
        StartFadingIn();
        if (mode == eFadeNone)
            FinishFades();
    }
    // The clock starts last, so the time spent removing and starting sounds does not shorten the
    // fade.
    m_FadeStopwatch.Restart();
}

void TSoundBase::FadeTick(bool finish)
{
    std::lock_guard lock(m_Lock);
    if (m_FadeMode == eFadeNone)
        return;
    const float elapsed = static_cast<float>(m_FadeStopwatch.GetElapsed());
    // This test comes before the mute check below, so a fade also ends on time while muted. A
    // duration of 0 ends at the first tick.
    if (elapsed >= m_FadeDuration || finish) {
        RemoveFadedOut();
        switch (m_FadeMode) {
        case eFadeInAndOut:
            // The second half fades the new sounds in.
            StartFadingIn();
            // The fade goes on as a plain fade-in of the same half length. With `finish` set, this
            // call therefore only skips to the second half, whereas FinishFade ends both.
            m_FadeMode = eFadeIn;
            m_FadeStopwatch.Restart();
            break;
        case eFadeOut:
            StartFadingIn();
            FinishFades();
            break;
        default:
            FinishFades();
            break;
        }
        return;
    }
    if (IsMuted())
        return;
    // After 250 of 1000 the share is 0.25: old sounds play at 0.75 of their scaled volume and new
    // ones at 0.25.
    const float share = m_FadeDuration > 0.0f ? elapsed / m_FadeDuration : 1.0f;
    for (const auto& item : m_Items) {
        if (item->m_Fade == eItemFadingOut
            && (m_FadeMode == eFadeOut || m_FadeMode == eFadeInAndOut || m_FadeMode == eFadeToNew))
            item->ApplyFadeFactor(1.0f - share);
        else if (item->m_Fade == eItemFadingIn && (m_FadeMode == eFadeIn || m_FadeMode == eFadeToNew))
            item->ApplyFadeFactor(share);
    }
}

void TSoundBase::FinishFade()
{
    std::lock_guard lock(m_Lock);
    if (m_FadeMode == eFadeNone)
        return;
    RemoveFadedOut();
    // In a plain fade-in the sounds were already started, by StartFade or by FadeTick's change to
    // the second half.
    if (m_FadeMode >= eFadeOut && m_FadeMode <= eFadeToNew)
        StartFadingIn();
    FinishFades();
}

void TSoundBase::Dump(std::vector<std::string>& lines)
{
    std::lock_guard lock(m_Lock);
    if (m_Items.empty()) {
        lines.push_back("No Loaded Sounds");
        return;
    }
    auto word = [](bool flag) { return std::string(flag ? "True" : "False"); };
    if (m_FadeMode != eFadeNone) {
        lines.push_back(std::string("Current Sound Fade: ") + SoundFadeName(m_FadeMode));
        lines.push_back("");
    }
    lines.push_back("Loaded Sounds:");
    for (const auto& item : m_Items) {
        lines.push_back("Sound File: " + item->m_Name);
        lines.push_back("Volume: " + std::to_string(item->GetVolume()) + ", Balance: "
            + std::to_string(item->GetBalance()));
        // "Streamed" is derived from the keep flag: whatever is not kept in memory is listed as
        // streamed.
        lines.push_back("Paused: " + word(item->m_Paused) + ", Streamed: " + word(!item->m_KeepInMemory)
            + ", Stopped: " + word(item->m_Stopped));
        lines.push_back(std::string("Sound Fade: ") + SoundFadeName(item->m_Fade));
        lines.push_back("");
    }
}
