// The view scrolling to a target or along with the followed character, and centring on
// the current character.
#include <cmath>
#include <cstdint>

#include "control/GameControl.h"
#include "data/GameFields.h"
#include "runtime/Character.h"
#include "runtime/ManagedObject.h"
#include "runtime/Scene.h"

namespace {

// The current state of each axis is kept between calls as a plain int in the game object, left or
// right in the horizontal field and up or down in the vertical one. A follow that has begun
// therefore carries on until its own end test clears it, even when the extent is back inside the
// borders.
enum eFollowState : int {
    eFollowNone = 0,
    eFollowLeft = 1,
    eFollowRight = 2,
    eFollowUp = 3,
    eFollowDown = 4,
};

// The followed character's extent: its bounding box, or its position with no size.
TRect CharacterExtent(TGCharacter& character)
{
    // A character with no managed object, or whose box is empty in either direction, falls through
    // to its bare position. Callers can tell that case by the zero width and height.
    if (TManagedObject* shown = character.GetManagedObject()) {
        const TRect& box = shown->GetBoundingBox();
        if (box.width > 0 && box.height > 0)
            return box;
    }
    const TPoint position = character.GetPosition();
    return TRect(position.x, position.y, 0, 0);
}

// Walk state neither standing (2) nor none (0).
bool IsWalking(const TGCharacter& character)
{
    const int state = character.GetDataObject().GetInt(kFieldCharacterWalkState);
    return state != 0 && state != 2;
}

// The view, its content and the extent, as the follow tests read them. Positions,
// sizes and borders come from the game and its savegames, so their sums are taken in
// 64 bits.
struct TFollowView {
    // The scroll position is the content coordinate at the view's left and top edge, so
    // subtracting it turns a content coordinate into one within the view.
    double sx, sy;
    int contentWidth, contentHeight, viewWidth, viewHeight;
    int borderX, borderY;
    TRect extent;

    // Holds when the extent's last pixel plus the border lies beyond the right edge and there is
    // content left to show. With content 2000, view 800, scroll 100, border 20 and an extent at
    // 850 that is 40 wide, 850 + 40 + 20 - 1 - 100 gives 809, which is past 800. At scroll 1200
    // the content ends at the view's edge and the answer is false wherever the extent is.
    bool PastRight() const
    {
        return contentWidth > viewWidth + sx &&
            double(int64_t(extent.x) + extent.width + borderX - 1) - sx > viewWidth;
    }
    // The mirror of PastRight: an extent at 110 with border 20 and scroll 100 gives -10, so it is
    // past the edge. At scroll 0 there is nothing further left and the test fails.
    bool PastLeft() const { return sx > 0 && double(int64_t(extent.x) - borderX) - sx < 0; }
    bool PastTop() const { return sy > 0 && double(int64_t(extent.y) - borderY) - sy < 0; }
    bool PastBottom() const
    {
        return contentHeight > viewHeight + sy &&
            double(int64_t(extent.y) + extent.height + borderY - 1) - sy > viewHeight;
    }
};

// One axis of a scroll to the target; true when the view moved by a step.
bool StepTowards(double position, int content, int view, int target, double step, double& next)
{
    // The caller compares next with the old position to see whether a move was tried, so it must
    // hold the old position on the paths that do not move.
    next = position;
    if (content > view + position && target > position) {
        next = position + step;
        // Landing on or passing the target snaps to it and returns false, as this axis is then
        // done. From 100 with step 8 and target 105, 108 passes the target, so next becomes 105
        // instead of overshooting and swinging back on the next call.
        if (std::trunc(next) >= target) {
            next = target;
            return false;
        }
        return true;
    }
    if (position > 0 && target < position) {
        next = position - step;
        if (std::trunc(next) <= target) {
            next = target;
            return false;
        }
        return true;
    }
    return false;
}

} // namespace

// False for a null pointer, so callers may pass the current character without testing it first.
bool TGameControl::IsOnShownScene(const TGCharacter* character) const
{
    return character && character->GetDataObject().GetLink(kFieldCharacterScene) == m_Scene->GetSceneObject();
}

// Moves the view by one time-based step, either to the game's scroll target or after the followed
// character, and returns whether it moved on. Following starts when the extent passes a border and
// ends only when the character is centred, the content ends or the character walks back. The gap
// between the start and end tests keeps the view from starting and stopping at the border.
bool TGameControl::FollowScroll()
{
    TQuistralenObject game = GetGameObject();
    const bool toTarget = game.GetBool(kFieldGameScrolling);
    TGCharacter* followed = m_FollowedCharacter;
    // A scroll to a target goes on with the mouse in the scroll zone or the current character in
    // another scene; plain following does not. Both need a followed character. The stopwatch
    // restarts on this way out too, or the first step afterwards would cover the whole pause in
    // one jump.
    if (!(toTarget || (!IsMouseInScrollZone() && IsOnShownScene(m_CurrentCharacter))) || m_Scene->IsMenuShown() ||
        !followed || m_Scene->IsChangingScene()) {
        m_FollowScrollStopwatch.Restart();
        return false;
    }
    const double step = ScrollStep(m_FollowScrollStopwatch.GetElapsed());
    const double sx = m_Scene->GetScrollPosF().x;
    const double sy = m_Scene->GetScrollPosF().y;
    const int contentWidth = m_Scene->GetSceneSize().width;
    const int contentHeight = m_Scene->GetSceneSize().height;
    const int viewWidth = m_Scene->GetViewSize().width;
    const int viewHeight = m_Scene->GetViewSize().height;
    bool stepped = false;

    if (toTarget) {
        const TPoint target = game.GetPoint(kFieldGameScrollTarget);
        double nx = sx;
        double ny = sy;
        const bool movedX = StepTowards(sx, contentWidth, viewWidth, target.x, step, nx);
        const bool movedY = StepTowards(sy, contentHeight, viewHeight, target.y, step, ny);
        m_Scene->SetScrollX(float(nx));
        m_Scene->SetScrollY(float(ny));
        // A target beyond the limits never comes nearer: a step the limits stopped
        // does not count.
        const bool blockedX = nx != sx && m_Scene->GetScrollPosF().x == sx;
        const bool blockedY = ny != sy && m_Scene->GetScrollPosF().y == sy;
        // An axis that has arrived reports no movement while the other may still be under way, so
        // the scroll ends only when neither axis gets on. The edge scrolling flag then goes back
        // to what the shown scene asks for.
        stepped = (movedX && !blockedX) || (movedY && !blockedY);
        if (!stepped) {
            game.SetBool(kFieldGameScrolling, false, eChangeQuietlyIfDifferent);
            m_Scene->SetSceneFlag(m_Scene->GetSceneObject().GetBool(kFieldSceneEdgeScrolling));
        }
    } else if (game.GetBool(kFieldGameFollowCharacter)) {
        const TFollowView view {sx, sy, contentWidth, contentHeight, viewWidth, viewHeight,
            game.GetInt(kFieldGameFollowBorderX), game.GetInt(kFieldGameFollowBorderY), CharacterExtent(*followed)};
        const int d = followed->GetDataObject().GetInt(kFieldCharacterDirection);
        const bool walking = IsWalking(*followed);
        // Directions are degrees with 0 to the right, 90 up, 180 left and 270 down. Straight up
        // and straight down count as neither left nor right.
        const bool walksLeft = walking && d >= 91 && d <= 269;
        const bool walksRight = walking && (d < 90 || d > 270);
        int horizontal = game.GetInt(kFieldGameHorizontalFollowState);
        // A follow does not begin while the character is already walking back into the view. One
        // that stands past the border does start it, since both walking flags are false then.
        if (horizontal == eFollowNone) {
            if (view.PastRight()) {
                if (!walksLeft)
                    horizontal = eFollowRight;
            } else if (view.PastLeft() && !walksRight) {
                horizontal = eFollowLeft;
            }
        } else if (horizontal == eFollowRight) {
            if (walksLeft)
                horizontal = eFollowNone;
        } else if (walksRight) {
            horizontal = eFollowNone;
        }
        int vertical = game.GetInt(kFieldGameVerticalFollowState);
        if (vertical == eFollowNone) {
            if (view.PastTop()) {
                if (!(walking && d > 180))
                    vertical = eFollowUp;
            } else if (view.PastBottom() && !(walking && d < 180)) {
                vertical = eFollowDown;
            }
        } else if (vertical == eFollowUp) {
            if (walking && d >= 181 && d <= 359)
                vertical = eFollowNone;
        } else if (walking && d >= 1 && d <= 179) {
            vertical = eFollowNone;
        }

        const TPoint position = followed->GetPosition();
        const int halfWidth = viewWidth >> 1;
        const int halfHeight = viewHeight >> 1;
        if (horizontal == eFollowRight) {
            // Following runs until the position reaches the middle of the view. With view 800 and
            // position 560, scroll 100 gives 560 + 400 - 100 = 860 and another step; at scroll 160
            // the sum is exactly 800 and the state is cleared.
            if (contentWidth > viewWidth + sx && double(int64_t(position.x) + halfWidth) - sx > viewWidth) {
                m_Scene->SetScrollX(float(sx + step));
                stepped = true;
            } else {
                horizontal = eFollowNone;
            }
        } else if (horizontal == eFollowLeft) {
            if (sx > 0 && double(int64_t(position.x) - halfWidth) - sx < 0) {
                m_Scene->SetScrollX(float(sx - step));
                stepped = true;
            } else {
                horizontal = eFollowNone;
            }
        }
        // The vertical test aims at the middle of the extent, while the horizontal one uses the
        // character's position. An extent at 100 with height 51 gives (200 + 51 - 1) >> 1 = 125.
        const int64_t centre = (2 * int64_t(view.extent.y) + view.extent.height - 1) >> 1;
        if (vertical == eFollowDown) {
            if (contentHeight > viewHeight + sy && double(centre + halfHeight) - sy > viewHeight) {
                m_Scene->SetScrollY(float(sy + step));
                stepped = true;
            } else {
                vertical = eFollowNone;
            }
        } else if (vertical == eFollowUp) {
            if (sy > 0 && double(centre - halfHeight) - sy < 0) {
                m_Scene->SetScrollY(float(sy - step));
                stepped = true;
            } else {
                vertical = eFollowNone;
            }
        }
        game.SetInt(kFieldGameHorizontalFollowState, horizontal, eChangeQuietlyIfDifferent);
        game.SetInt(kFieldGameVerticalFollowState, vertical, eChangeQuietlyIfDifferent);
    }

    // Read back from the scene instead of computed from the step, so the stored position is the
    // one in effect after the scene's limits.
    game.SetPoint(kFieldGameScrollPosition, m_Scene->GetScrollPos(), eChangeQuietlyIfDifferent);
    m_FollowScrollStopwatch.Restart();
    return stepped;
}

// Only sets the follow states; the view itself moves in later FollowScroll calls. Nothing happens
// unless the given character is the one the game object links as followed and is in the shown
// scene. Unlike in FollowScroll, the walking direction plays no part and a state already running
// can be replaced.
void TGameControl::ScrollToFollowedCharacter(const TQuistralenObject& character)
{
    TQuistralenObject game = GetGameObject();
    TGCharacter* followed = m_FollowedCharacter;
    if (m_Scene->IsMenuShown() || !followed || game.GetLink(kFieldGameFollowedCharacter) != character ||
        !game.GetBool(kFieldGameFollowCharacter) || !IsOnShownScene(followed))
        return;
    const TFollowView view {m_Scene->GetScrollPosF().x, m_Scene->GetScrollPosF().y, m_Scene->GetSceneSize().width,
        m_Scene->GetSceneSize().height, m_Scene->GetViewSize().width, m_Scene->GetViewSize().height,
        game.GetInt(kFieldGameFollowBorderX), game.GetInt(kFieldGameFollowBorderY), CharacterExtent(*followed)};
    // Where neither test holds the state stays as it is.
    if (view.PastRight())
        game.SetInt(kFieldGameHorizontalFollowState, eFollowRight, eChangeQuietlyIfDifferent);
    else if (view.PastLeft())
        game.SetInt(kFieldGameHorizontalFollowState, eFollowLeft, eChangeQuietlyIfDifferent);
    // Tested apart from the horizontal pair, so a character past a corner starts both axes.
    if (view.PastTop())
        game.SetInt(kFieldGameVerticalFollowState, eFollowUp, eChangeQuietlyIfDifferent);
    else if (view.PastBottom())
        game.SetInt(kFieldGameVerticalFollowState, eFollowDown, eChangeQuietlyIfDifferent);
}

// Jumps straight to the character without steps, and works on the current character, which need
// not be the followed one.
void TGameControl::CenterOnCurrentCharacter()
{
    if (!IsOnShownScene(m_CurrentCharacter))
        return;
    const TPoint position = m_CurrentCharacter->GetPosition();
    if (position == TPoint(-1, -1))
        return;
    const int halfWidth = m_Scene->GetViewSize().width >> 1;
    const int halfHeight = m_Scene->GetViewSize().height >> 1;
    const TRect extent = CharacterExtent(*m_CurrentCharacter);
    // The wanted value can be negative: position 200 in a view 800 wide asks for -200. The scroll
    // position stored below is therefore read back from the scene.
    m_Scene->SetScrollX(float(int64_t(position.x) - halfWidth));
    if (extent.width > 0 && extent.height > 0)
        m_Scene->SetScrollY(float(int64_t(extent.y) + (extent.height >> 1) - halfHeight));
    else
        m_Scene->SetScrollY(float(int64_t(position.y) - halfHeight));
    TQuistralenObject game = GetGameObject();
    // A follow begun before the jump would otherwise go on from the new place.
    game.SetInt(kFieldGameHorizontalFollowState, eFollowNone, eChangeQuietlyIfDifferent);
    game.SetInt(kFieldGameVerticalFollowState, eFollowNone, eChangeQuietlyIfDifferent);
    game.SetPoint(kFieldGameScrollPosition, m_Scene->GetScrollPos(), eChangeQuietlyIfDifferent);
}
