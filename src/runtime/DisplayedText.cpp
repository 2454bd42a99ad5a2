#include "runtime/DisplayedText.h"

#include <algorithm>
#include <cstdint>

#include "data/GameFields.h"
#include "data/Quistralen.h"
#include "data/SchemaTables.h"
#include "mmedialib/SoundInterface.h"
#include "platform/NumberUtil.h"
#include "platform/StringUtil.h"
#include "runtime/ActionHost.h"
#include "runtime/Character.h"
#include "runtime/PaintControl.h"
#include "runtime/SceneHost.h"
#include "script/ScriptHost.h"

namespace {

std::string g_StartedHandler;
std::string g_StoppedHandler;
std::string g_PositionHook;
std::vector<TGText*> g_Texts;
// Restarted when every text pauses: the time the pause lasted.
TStopwatch g_PauseClock;

TSignalSlot* SoundObject() { return GetActionHost().GetSoundInterface(); }

std::string SegmentWithLineBreaks(const std::string& segment) { return ReplaceAll(segment, "<br/>", "\n"); }

TFontManager* Fonts() { return GetSceneHost().GetFontManager(); }

// A free text's anchor is a place in the window, though it is drawn while the scene
// paints: its glyphs get the parallax offset that undoes the scroll.
constexpr int kFixedInWindow = -100;

} // namespace

void SetTextStartedHandler(const std::string& name) { g_StartedHandler = name; }
void SetTextStoppedHandler(const std::string& name) { g_StoppedHandler = name; }
void SetTextPositionHook(const std::string& name) { g_PositionHook = name; }
const std::string& GetTextStartedHandler() { return g_StartedHandler; }
const std::string& GetTextStoppedHandler() { return g_StoppedHandler; }
const std::string& GetTextPositionHook() { return g_PositionHook; }

const std::vector<TGText*>& GetDisplayedTexts() { return g_Texts; }

// Counts a call of the text that may run script handlers; a text deleted meanwhile goes
// when the outermost such call returns.
class TGText::TBusy {
public:
    explicit TBusy(TGText& text) : m_Text(text) { ++m_Text.m_Busy; }
    ~TBusy()
    {
        if (--m_Text.m_Busy == 0 && m_Text.m_DeletePending)
            delete &m_Text;
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;

private:
    TGText& m_Text;
};

TGText::TGText() : TSText(TQuistralenObject(), TQuistralenObject(), nullptr, true, TKeepRecord()) { Join(); }

TGText::TGText(const TQuistralenObject& activeText, const TQuistralenObject& text)
    : TSText(activeText, text, SoundObject(), true, TKeepRecord())
{
    Join();
}

TGText::TGText(const TQuistralenObject& activeText, const TQuistralenObject& text, TGCharacter* character,
    const TQuistralenObject& owner, int alignment, const TQuistralenObject& font, const TPoint& anchor,
    bool background, bool timed)
    : TSText(activeText, text, SoundObject(), timed, TKeepRecord())
{
    if (IsValid())
        SetName(text.GetName());
    SetUp(character, owner, alignment, font, anchor, background);
    Join();
}

void TGText::Join() { g_Texts.push_back(this); }

void TGText::SetUp(TGCharacter* character, const TQuistralenObject& owner, int alignment,
    const TQuistralenObject& font, const TPoint& anchor, bool background)
{
    if (character) {
        SetLink(kFieldActiveTextFont, character->GetLink(kFieldCharacterTextFont), true);
    } else {
        SetLink(kFieldActiveTextFont, font, true);
        SetPoint(kFieldActiveTextPosition, anchor, eChangeIfDifferent);
    }
    int modeField = kFieldGameCharacterSpeechMode;
    if (owner.IsValid() && owner.GetKey().tableId != eTableCharacters)
        modeField = kFieldGameObjectSpeechMode;
    TQuistralen* project = GetOwner();
    SetupLines(project ? project->GetGameObject().GetInt(modeField) : 0);
    m_Paused = false;
    SetBool(kFieldActiveTextBackground, background, eChangeIfDifferent);
    // Only now: stopping the set-up's own start must not touch the character.
    m_Alignment = alignment;
    m_Character = character;
    if (m_Character)
        SetLink(kFieldActiveTextOwner, m_Character->GetDataObject(), true);
    else if (owner.IsInvalid())
        ClearLink(kFieldActiveTextOwner, true);
    else
        SetLink(kFieldActiveTextOwner, owner, true);
    if (!IsRunning())
        return;
    if (!g_StartedHandler.empty())
        GetScriptHost().CallEventHandler(g_StartedHandler, this);
    // The handler may have ended the text or its character's part in it.
    if (m_Character && IsRunning() && !(m_Character->IsWalking() && background)) {
        m_Character->StopWalking(true);
        m_Character->PlayTalkAnimation();
    }
}

TGText::~TGText()
{
    // Going now: the calls below must not delete it once more.
    m_DeletePending = false;
    auto it = std::find(g_Texts.begin(), g_Texts.end(), this);
    if (it != g_Texts.end())
        g_Texts.erase(it);
    if (TTextOwner* owner = m_Owner) {
        m_Owner = nullptr;
        owner->RemoveText(this);
    }
    Stop();
    if (IsValid())
        Remove();
}

bool TGText::IsRunning() const { return GetBool(kFieldActiveTextRunning); }

void TGText::Dispose(std::unique_ptr<TGText> text)
{
    if (text && text->m_Busy > 0) {
        text->m_DeletePending = true;
        text.release();
    }
}

void TGText::CheckEnd()
{
    TBusy busy(*this);
    TSText::CheckEnd();
}

void TGText::Stop()
{
    // A stop handler that stops this text again must not call itself for ever.
    if (m_Stopping)
        return;
    m_Stopping = true;
    TBusy busy(*this);
    if (IsRunning() && !g_StoppedHandler.empty())
        GetScriptHost().CallEventHandler(g_StoppedHandler, this);
    TSText::Stop();
    if (TGCharacter* character = m_Character) {
        // Unlinked first: the character asks whether it still speaks when it stops.
        m_Character = nullptr;
        if (IsValid())
            ClearLink(kFieldActiveTextOwner, true);
        character->StopIfTalkAnimation();
    }
    if (TTextOwner* owner = m_Owner) {
        m_Owner = nullptr;
        owner->RemoveText(this);
    }
    m_Stopping = false;
}

void TGText::NextSegment()
{
    TBusy busy(*this);
    TSText::NextSegment();
    m_Positioned = false;
    if (IsValid() && !GetString(kFieldActiveTextSegment).empty())
        Layout();
}

void TGText::Layout()
{
    m_Lines.clear();
    m_Sizes.clear();
    TFontManager* fonts = Fonts();
    if (!fonts || IsInvalid())
        return;
    fonts->SelectFont(GetLink(kFieldActiveTextFont));
    fonts->LayoutText(SegmentWithLineBreaks(GetString(kFieldActiveTextSegment)), m_Lines);
    for (const std::string& line : m_Lines) {
        TTextExtent size;
        fonts->GetTextExtent(line, size.width, size.height);
        m_Sizes.push_back(size);
    }
}

void TGText::PositionAboveCharacter()
{
    TBusy busy(*this);
    if (!g_PositionHook.empty() && GetScriptHost().CallHook(g_PositionHook, this))
        return;
    // The hook may have ended the text.
    if (m_DeletePending)
        return;
    TPaintControl* scene = TPaintControl::GetCurrent();
    TFontManager* fonts = Fonts();
    if (!m_Character || !scene || IsInvalid())
        return;
    m_Positioned = true;
    // The rectangle the character was drawn at, the area and the anchor are all in the
    // scene's coordinates; the text is drawn there like the character.
    const TRect r = m_Character->GetScreenRect();
    int w = 0, h = 0;
    if (fonts) {
        fonts->SelectFont(GetLink(kFieldActiveTextFont));
        fonts->GetTextExtentWrapped(m_Lines, w, h);
    }
    const TRect area = GetBool(kFieldActiveTextBackground) ? scene->GetScrollBounds() : scene->GetVisibleRect();
    SetPoint(kFieldActiveTextPosition, PlaceNextToCharacter(r, w, h, area), eChangeIfDifferent);
}

bool TGText::IsFreeText() const
{
    return !m_Character && (IsInvalid() || GetLink(kFieldActiveTextOwner).IsInvalid());
}

bool TGText::IsInCurrentScene() const
{
    return m_Character && m_Character->GetLink(kFieldCharacterScene) == GetActionHost().GetCurrentScene();
}

void TGText::Paint(float alpha)
{
    if (m_Paused || IsInvalid())
        return;
    TBusy busy(*this);
    TFontManager* fonts = Fonts();
    if (!fonts)
        return;
    fonts->SelectFont(GetLink(kFieldActiveTextFont));
    // Replacing the line breaks empties no segment: no copy of it every frame.
    if (GetString(kFieldActiveTextSegment).empty())
        return;
    if (m_Character) {
        if (!IsInCurrentScene())
            return;
        if (m_Character->IsWalking() || !m_Positioned)
            PositionAboveCharacter();
        if (m_Character)
            alpha = m_Character->GetAlpha();
    } else {
        PositionAboveCharacter();
    }
    // The hook may have ended the text.
    if (!IsRunning())
        return;
    fonts->SelectFont(GetLink(kFieldActiveTextFont));
    fonts->DrawLines(m_Lines, m_Sizes, m_Alignment, GetPoint(kFieldActiveTextPosition), alpha,
        IsFreeText() ? kFixedInWindow : 0);
}

void TGText::StoreElapsed()
{
    if (IsInvalid())
        return;
    int64_t elapsed = m_Clock.GetElapsed();
    // The pause is left out without moving the clock, so Resume leaves it out once.
    if (m_Paused)
        elapsed -= g_PauseClock.GetElapsed();
    SetInt(kFieldActiveTextElapsed, int32_t(std::clamp<int64_t>(elapsed, 0, INT32_MAX)), eChangeIfDifferent);
}

void TGText::Pause() { m_Paused = true; }

void TGText::Resume()
{
    if (m_Character && !m_Character->IsWalking())
        m_Character->PlayTalkAnimation();
    m_Paused = false;
    m_Clock.ShiftStart(g_PauseClock.GetElapsed());
}

void TGText::Restart()
{
    m_Paused = false;
    m_Positioned = false;
    m_Clock.Restart();
    // Stored times are never negative; a savegame that says so counts as no time shown.
    if (IsValid())
        m_Clock.ShiftStart(-std::max(GetInt(kFieldActiveTextElapsed), 0));
    m_Character = nullptr;
    const TQuistralenObject owner = IsValid() ? GetLink(kFieldActiveTextOwner) : TQuistralenObject();
    if (owner.IsValid() && owner.GetKey().tableId == eTableCharacters) {
        for (TGCharacter* character : GetSceneHost().GetAllCharacters()) {
            if (character->GetDataObject() == owner)
                m_Character = character;
        }
    }
    Layout();
}

THText::THText(const TQuistralenObject& activeText, const TQuistralenObject& text) : TGText(activeText, text)
{
    AddFieldListener(this, 1);
}

THText::THText(const TQuistralenObject& activeText, const TQuistralenObject& text, TGCharacter* character,
    const TQuistralenObject& owner, int alignment, const TQuistralenObject& font, const TPoint& anchor,
    bool background, bool timed)
    : TGText(activeText, text, character, owner, alignment, font, anchor, background, timed)
{
    AddFieldListener(this, 1);
}

THText::~THText() { RemoveFieldListener(this); }

void PauseAllTexts()
{
    for (TGText* text : g_Texts)
        text->Pause();
    g_PauseClock.Restart();
}

void ResumeAllTexts()
{
    // A copy: a talk animation starting again must not disturb the walk.
    const std::vector<TGText*> texts = g_Texts;
    for (TGText* text : texts) {
        if (text->IsPaused() && std::find(g_Texts.begin(), g_Texts.end(), text) != g_Texts.end())
            text->Resume();
    }
}

void RestartTalkingInScene(const TQuistralenObject& scene)
{
    const std::vector<TGText*> texts = g_Texts;
    for (TGText* text : texts) {
        if (std::find(g_Texts.begin(), g_Texts.end(), text) == g_Texts.end())
            continue;
        TGCharacter* character = text->GetSpeakingCharacter();
        if (character && !character->IsWalking() && character->GetLink(kFieldCharacterScene) == scene)
            character->PlayTalkAnimation();
    }
}

std::unique_ptr<TGText> MakeSavedText(const TQuistralenObject& activeText, const TQuistralenObject& text)
{
    return std::make_unique<THText>(activeText, text);
}

namespace {

// A start that keeps [start, start + size) inside [low, low + extent) where it can; a
// text larger than the area sticks out on the far side.
int64_t Clamp(int64_t start, int64_t size, int64_t low, int64_t extent)
{
    if (start < low)
        return low;
    if (start + size - 1 > low + extent - 1)
        return low + extent - size - 1;
    return start;
}

} // namespace

TPoint TGText::PlaceNextToCharacter(const TRect& character, int width, int height, const TRect& area)
{
    const int64_t w = width;
    const int64_t h = height;
    int64_t x, y;
    if (int64_t(character.y) - h >= 0) {
        x = int64_t(character.x) + (character.width >> 1) - (w >> 1);
        y = int64_t(character.y) - h;
    } else {
        y = character.y;
        int64_t roomLeft = int64_t(character.x) - area.x;
        int64_t roomRight = int64_t(area.x) + area.width - character.x - character.width;
        x = roomLeft > roomRight ? int64_t(character.x) - w : int64_t(character.x) + character.width - 1;
    }
    x = Clamp(x, w, area.x, area.width);
    y = Clamp(y, h, area.y, area.height);
    return TPoint(SaturateToInt(x + (w >> 1)), SaturateToInt(y));
}
