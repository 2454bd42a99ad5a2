// The shown interfaces of the current character, where they dock and what room they
// leave the scene view.
#include <algorithm>
#include <cstdint>

#include "control/GameControl.h"
#include "data/GameFields.h"
#include "data/QuistralenObjectList.h"
#include "platform/NumberUtil.h"
#include "runtime/Character.h"
#include "runtime/Interface.h"
#include "runtime/Scene.h"

namespace {

enum eDockMode : int {
    eDockTop = 0,
    eDockBottom = 1,
    eDockLeft = 2,
    eDockRight = 3,
    eDockOwnPoint = 4,
    eDockFollowMouse = 5,
};

// The panel moved so that it lies fully on the screen (its left or top edge wins when
// it is larger than the screen).
TPoint KeepOnScreen(TPoint position, const TPaintSize& size, const TPaintSize& screen)
{
    if (int64_t(position.x) + size.width > screen.width)
        position.x = screen.width - size.width;
    if (int64_t(position.y) + size.height > screen.height)
        position.y = screen.height - size.height;
    return TPoint(std::max(position.x, 0), std::max(position.y, 0));
}

} // namespace

void TGameControl::UpdateInterfaces()
{
    std::vector<TGInterface*> wanted;
    if (m_CurrentCharacter)
        wanted = m_CurrentCharacter->GetInventoryInterfaces();
    for (TGInterface* shown : ShownInterfaces()) {
        if (std::find(wanted.begin(), wanted.end(), shown) == wanted.end())
            shown->HideAll();
    }
    ShownInterfaces() = wanted;
    for (TGInterface* interface : wanted)
        interface->Refresh(true);
}

void TGameControl::ArrangeInterfaces(bool followMouse, TGInterface* interface)
{
    if (m_CurrentCharacter != m_InterfaceOwner) {
        m_InterfaceOwner = m_CurrentCharacter;
        if (m_CurrentCharacter) {
            TQuistralenObjectList items;
            m_CurrentCharacter->GetDataObject().GetLinks(kFieldCharacterItems, 0, items);
            for (TGInterface* owned : m_CurrentCharacter->GetInventoryInterfaces())
                owned->SetItems(items);
        }
    }
    if (interface && !interface->IsShown())
        return;

    TPaintSize game;
    GetGameSize(game.width, game.height);
    TRect area(0, 0, game.width, game.height);
    // Before the first scene is set up the view counts as showing a menu, yet what is
    // painted then (the picture behind the intro video) shows the interfaces, which must
    // stand in their place: only a menu scene that is shown leaves them out.
    const bool menu = m_Scene->IsMenuShown() && m_Scene->GetSceneObject().GetBool(kFieldSceneIsMenu);
    if (!menu && !GetGameObject().GetBool(kFieldGameInterfacesHidden)) {
        for (TGInterface* panel : ShownInterfaces()) {
            TQuistralenObject data = panel->GetDataObject();
            if (data.IsInvalid() || !panel->IsShown())
                continue;
            const int space = data.GetInt(kFieldInterfaceDockSpace);
            const TPaintSize size = panel->GetSceneSize();
            TPoint position;
            switch (data.GetInt(kFieldInterfacePlacement)) {
            case eDockTop:
                position = TPoint(0, area.y);
                area.y = SaturateToInt(int64_t(area.y) + (space > 0 ? space : size.height));
                area.height = SaturateToInt(int64_t(area.height) - (space > 0 ? space : size.height));
                break;
            case eDockBottom:
                position = TPoint(0, SaturateToInt(int64_t(area.y) + area.height - size.height));
                area.height = SaturateToInt(int64_t(area.height) - (space > 0 ? space : size.height));
                break;
            case eDockLeft:
                position = TPoint(area.x, 0);
                area.x = SaturateToInt(int64_t(area.x) + (space > 0 ? space : size.width));
                area.width = SaturateToInt(int64_t(area.width) - (space > 0 ? space : size.width));
                break;
            case eDockRight:
                position = TPoint(SaturateToInt(int64_t(area.x) + area.width - size.width), 0);
                area.width = SaturateToInt(int64_t(area.width) - (space > 0 ? space : size.width));
                break;
            case eDockOwnPoint:
                position = data.GetPoint(kFieldInterfacePosition);
                break;
            case eDockFollowMouse: {
                const TPoint grip = data.GetPoint(kFieldInterfacePosition);
                position = followMouse && panel == interface
                    ? TPoint(SaturateToInt(int64_t(m_LastMousePosition.x) - grip.x),
                          SaturateToInt(int64_t(m_LastMousePosition.y) - grip.y))
                    : panel->GetOffset();
                position = KeepOnScreen(position, size, game);
                break;
            }
            default:
                break;
            }
            // Many docked panels may take more than the screen: the scene keeps no room.
            area.width = std::max(area.width, 0);
            area.height = std::max(area.height, 0);
            data.SetPoint(kFieldInterfaceSavedPosition, position, eChangeAndNotify);
            panel->SetOffset(position.x, position.y);
            panel->SetSceneSize(size.width, size.height);
            // In 64 bits: a panel's own point comes from the game data or a savegame.
            panel->SetViewSize(int(std::clamp<int64_t>(int64_t(game.width) - position.x, 0, size.width)),
                int(std::clamp<int64_t>(int64_t(game.height) - position.y, 0, size.height)));
        }
    }

    m_Scene->SetOffset(area.x, area.y);
    m_Scene->SetViewSize(area.width, area.height);
    const TPaintControl::TScrollF scroll = m_Scene->GetScrollPosF();
    m_Scene->SetScrollX(float(scroll.x));
    m_Scene->SetScrollY(float(scroll.y));
    GetGameObject().SetPoint(kFieldGameScrollPosition, m_Scene->GetScrollPos(), eChangeQuietlyIfDifferent);
}
