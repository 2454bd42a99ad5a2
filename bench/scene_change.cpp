// A whole scene change without a fade (kind 0) between two scenes of 200 objects with
// cached pictures and 5 characters each, 10 in all, on the recording back end (no GL:
// the player's own cost), against rebuilding the objects and characters alone. Goal:
// under 16 ms, and at most twice the rebuild.

#include <benchmark/benchmark.h>

#include <memory>

#include "BenchPictures.h"
#include "BenchSceneHost.h"
#include "PairedRounds.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "graphics/PictureLoadQueue.h"
#include "platform/Clock.h"
#include "runtime/ActionHost.h"
#include "runtime/Character.h"
#include "runtime/RunningActions.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"

namespace {

constexpr int kObjects = 200;
constexpr int kCharactersPerScene = 5;

void BM_SceneChangeKind0Between200Objects(benchmark::State& state)
{
    TBenchPictures pictures;
    if (!pictures.IsReady()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    {
        TManualClock clock;
        SetClock(&clock);
        TQuistralenGame game;
        TBenchHost host;
        host.game = game.GetGameObject();
        host.game.SetInt(kFieldGameSceneFadeKind, 0, eChangeQuietlyIfDifferent);
        SetSceneHost(&host);
        SetActionHost(&host);

        TQuistralenObject scenes[2];
        for (int s = 0; s < 2; ++s) {
            scenes[s] = game.CreateObject(eTableScenes, host.game, kFieldGameScenes);
            for (int i = 0; i < kObjects; ++i) {
                TQuistralenObject object = game.CreateObject(eTableObjects, scenes[s], kFieldSceneObjects);
                object.SetInt(kFieldObjectPaintOrder, i * 3, eChangeQuietlyIfDifferent);
                object.GetLink(kFieldObjectPicture).SetSprite(kFieldSpritePicture,
                    pictures.Sprite(TPoint((i % 20) * 60, (i / 20) * 70)), eChangeQuietlyIfDifferent);
            }
            for (int i = 0; i < kCharactersPerScene; ++i) {
                TQuistralenObject character = game.CreateObject(eTableCharacters, host.game, kFieldGameCharacters);
                auto runtime = std::make_unique<THCharacter>(character, scenes[s]);
                runtime->PlaceOnScene(scenes[s], TPoint(100 + i * 200, 300 + i * 60), 270);
                host.characters.push_back(std::move(runtime));
            }
        }
        auto view = std::make_unique<THScene>();
        view->ShowScene(scenes[0], false);
        view->ShowScene(scenes[1], false); // both scenes' pictures are cached now

        // Each round the change goes one way and the rebuild back.
        TPairedRounds rounds;
        int shown = 1;
        for (auto _ : state) {
            rounds.Round(
                [&] {
                    shown = 1 - shown;
                    view->ShowScene(scenes[shown], true);
                },
                [&] {
                    shown = 1 - shown;
                    view->SetSceneObject(scenes[shown]);
                    view->RebuildSceneObjects();
                    view->UpdateSceneCharacters();
                });
            pictures.graphics.log.clear();
        }
        rounds.Report(state, "change_over_rebuild", true);
        state.counters["objects"] = double(view->GetObjects().size());
        state.counters["characters"] = double(view->GetCharacters().size());

        view.reset();
        host.characters.clear();
        DeleteAllActions();
        DeleteAllAnimations();
        SetActionHost(nullptr);
        SetSceneHost(nullptr);
        SetClock(nullptr);
    }
}
BENCHMARK(BM_SceneChangeKind0Between200Objects)->Unit(benchmark::kMillisecond);

} // namespace
