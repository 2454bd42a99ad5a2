// A mouse move through the game control, end to end: the cursor follows, 4 shown
// interfaces are asked whether they cover the point, the scene's 60 objects with
// 24-point borders are hit-tested, and the object under the cursor gets its enter and
// leave events. Goal: under 50 us a move.

#include <benchmark/benchmark.h>

#include <iterator>
#include <memory>

#include "Star.h"
#include "control/GameControl.h"
#include "control/GameParts.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "platform/Clock.h"
#include "runtime/Interface.h"
#include "runtime/Polygon.h"
#include "runtime/Scene.h"

namespace {

// An interface that covers its rectangle and holds no button.
class TBenchInterface : public TGInterface {
public:
    TBenchInterface(const TQuistralenObject& interface, const TRect& area) : TGInterface(interface), m_Area(area) {}
    bool Contains(const TWindowPoint& window) const override { return InsideBox(m_Area, TPoint(window.x, window.y)); }

private:
    TRect m_Area;
};

// Bars along the four edges of a 1280 by 720 game.
class TBenchParts : public TGameParts {
public:
    std::unique_ptr<TGInterface> CreateInterface(const TQuistralenObject& interface) override
    {
        static const TRect areas[] = {{0, 0, 1280, 40}, {0, 680, 1280, 40}, {0, 40, 60, 640}, {1220, 40, 60, 640}};
        return std::make_unique<TBenchInterface>(interface, areas[m_Made++ % 4]);
    }

private:
    int m_Made = 0;
};

class TBenchControl : public THGameControl {
public:
    using THGameControl::THGameControl;
    using TMasterControl::ShownInterfaces;
    using TMasterControl::SetGameSize;
};

void BM_OnMouseMove4Interfaces60Objects(benchmark::State& state)
{
    TManualClock clock;
    SetClock(&clock);
    TBenchParts parts;
    {
        auto control = std::make_unique<TBenchControl>(parts);
        std::unique_ptr<TQuistralenGame> game(control->GetGame());
        game->ResetToNewGame();
        TQuistralenObject root = game->GetGameObject();
        TQuistralenObject scene = game->CreateObject(eTableScenes, root, kFieldGameScenes);
        for (int i = 0; i < 60; ++i) {
            TQuistralenObject object = game->CreateObject(eTableObjects, scene, kFieldSceneObjects);
            object.SetName("Object " + std::to_string(i));
            object.GetLink(kFieldObjectPicture).Remove();
            object.SetPointList(kFieldObjectPolygon, Star(110 + (i % 10) * 110, 90 + (i / 10) * 105),
                eChangeQuietlyIfDifferent);
        }
        std::vector<std::unique_ptr<TGInterface>> interfaces;
        for (int i = 0; i < 4; ++i) {
            TQuistralenObject interface = game->CreateObject(eTableInterfaces, root, kFieldGameInterfaces);
            interfaces.push_back(parts.CreateInterface(interface));
            control->ShownInterfaces().push_back(interfaces.back().get());
        }
        control->SetGameSize(1280, 720);
        control->GetScene().ShowScene(scene, false);
        control->GetScene().SetSceneSize(1280, 720);
        // Over a star, on the floor between stars, over the top bar, over a side bar.
        const TPoint path[] = {{110, 90}, {165, 140}, {600, 20}, {1250, 300}, {660, 405}, {700, 700}};
        size_t step = 0;
        for (auto _ : state) {
            const TPoint& to = path[step++ % std::size(path)];
            control->OnMouseMove(to.x, to.y);
        }
        control->ShownInterfaces().clear();
        interfaces.clear();
        control.reset();
    }
    SetClock(nullptr);
}
BENCHMARK(BM_OnMouseMove4Interfaces60Objects);

} // namespace
