#include "control/LoadingControl.h"

#include <algorithm>
#include <cmath>

#include "mmedialib/SoundInterface.h"
#include "platform/NumberUtil.h"

namespace {

// Halves rounded down, also below zero: a picture wider than the screen starts left of it.
int HalfDown(int value) { return value >= 0 ? value / 2 : -((1 - value) / 2); }

} // namespace

void TLoadingControl::SetLoadingScreen(const TLoadingScreenInfo& info, TSoundInterface* sound)
{
    m_Background.AssignSprite(info.background);
    if (!info.background.GetPath().IsEmpty())
        m_Background.LoadPath(info.background.GetPath());
    const TPoint origin(HalfDown(info.screenSize.width - m_Background.GetWidth()),
        HalfDown(info.screenSize.height - m_Background.GetHeight()));
    m_Background.SetPosition(origin);

    m_Sound.Clear();
    if (sound && !info.sound.IsEmpty()) {
        m_Sound = info.sound;
        // At once: a sound started for a fade-in would wait for a fade nothing starts.
        sound->Play(m_Sound.GetFullPath(), 100, 0, true, eSoundMusic, false);
    }

    m_BarGrows = info.barGrows;
    m_Bar.AssignSprite(info.bar);
    if (!info.bar.GetPath().IsEmpty())
        m_Bar.LoadPath(info.bar.GetPath());
    m_BarArea = TRect(info.barPosition.x, info.barPosition.y, m_Bar.GetWidth(), m_Bar.GetHeight());
    m_BarOrigin = TPoint(SaturateToInt(int64_t(m_BarArea.x) + origin.x), SaturateToInt(int64_t(m_BarArea.y) + origin.y));
    m_Bar.SetPosition(m_BarOrigin);
    m_ShownPart = TRect(0, 0, m_BarGrows ? 0 : m_BarArea.width, m_BarArea.height);
}

void TLoadingControl::SetProgress(int done, int total)
{
    // Nothing to count still gives a bar; progress stays within it.
    total = std::max(total, 1);
    done = std::clamp(done, 0, total);
    const double share = static_cast<double>(m_BarArea.width) / total;
    if (m_BarGrows) {
        m_ShownPart.width = static_cast<int>(std::trunc(done * share));
        m_Bar.SetPosition(m_BarOrigin);
    } else {
        m_ShownPart.width = static_cast<int>(std::trunc((total - done) * share));
        // The origin may stand at the end of the int range (saturated above).
        m_Bar.SetPosition(TPoint(TruncateToInt(m_BarOrigin.x + done * share), m_BarOrigin.y));
    }
}

void TLoadingControl::Paint()
{
    MakeCurrent();
    if (m_Background.GetWidth() > 0)
        m_Background.Draw(1.0f, -1);
    if (m_ShownPart.width > 0 && m_ShownPart.height > 0)
        m_Bar.DrawPart(m_ShownPart, 1.0f, -1);
}

void TLoadingControl::EndLoading(TSoundInterface* sound)
{
    if (sound && !m_Sound.IsEmpty() && sound->GetMusicName() == SoundKey(m_Sound.GetFullPath()))
        sound->EndMusic(false);
    m_Sound.Clear();
}
