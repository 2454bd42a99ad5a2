// The shown scene's work each frame: stepping 500 running animations, finding the object
// under the mouse among 60 objects with 24-point borders, and sorting and painting 100
// objects and 8 characters on the recording back end (no GL: the player's own cost).

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

#include "BenchPictures.h"
#include "BenchSceneHost.h"
#include "Star.h"
#include "data/GameFields.h"
#include "data/QuistralenGame.h"
#include "data/SchemaTables.h"
#include "graphics/PictureLoadQueue.h"
#include "platform/Clock.h"
#include "runtime/ActionHost.h"
#include "runtime/Character.h"
#include "runtime/RunningAnimations.h"
#include "runtime/Scene.h"
#include "runtime/SceneHost.h"

namespace {

// Fixture for the benchmarks below: a game with one scene, a host and a hand-driven clock,
// installed as the process-wide clock, scene host and action host for as long as it lives. Objects
// are added first and Show then builds the view. The animation benchmark never calls Show, so view
// stays null there.
struct TBenchScene {
    TQuistralenGame game;
    TBenchHost host;
    TQuistralenObject scene;
    TManualClock clock;
    std::unique_ptr<THScene> view;

    TBenchScene()
    {
        SetClock(&clock);
        host.game = game.GetGameObject();
        scene = game.CreateObject(eTableScenes, host.game, kFieldGameScenes);
        host.scene = scene;
        SetSceneHost(&host);
        SetActionHost(&host);
    }
    ~TBenchScene()
    {
        // The view, characters and animations go while the hosts and clock are still installed.
        // Left to member destruction, the view and characters would outlive that, since members
        // are destroyed only after this body has run.
        view.reset();
        host.characters.clear();
        DeleteAllAnimations();
        SetActionHost(nullptr);
        SetSceneHost(nullptr);
        SetClock(nullptr);
    }
    TQuistralenObject AddObject(int index, const std::vector<TPoint>& border, const TSprite& picture)
    {
        TQuistralenObject object = game.CreateObject(eTableObjects, scene, kFieldSceneObjects);
        object.SetName("Object " + std::to_string(index));
        object.SetPointList(kFieldObjectPolygon, border, eChangeQuietlyIfDifferent);
        // The order rises with the index (object 3 gets 21), so objects are created already in
        // ascending paint order.
        object.SetInt(kFieldObjectPaintOrder, index * 7, eChangeQuietlyIfDifferent);
        // A sprite without a path means no picture: the link is removed instead of being set to an
        // empty sprite.
        if (picture.GetPath().GetFullPath().empty())
            object.GetLink(kFieldObjectPicture).Remove();
        else
            object.GetLink(kFieldObjectPicture).SetSprite(kFieldSpritePicture, picture, eChangeQuietlyIfDifferent);
        return object;
    }
    void Show()
    {
        view = std::make_unique<THScene>();
        view->ShowScene(scene, false);
    }
};

void BM_ProcessAnimations500(benchmark::State& state)
{
    TBenchScene bench;
    for (int i = 0; i < 500; ++i) {
        TQuistralenObject object = bench.AddObject(i, {}, TSprite());
        TQuistralenObject animation = bench.game.CreateObject(eTableAnimations, object, kFieldObjectAnimations);
        TSpriteList frames(3);
        animation.SetSpriteList(kFieldAnimationFrames, frames, eChangeQuietlyIfDifferent);
        // Pauses run from 40 to 89, each shared by ten of the 500 animations, so they do not all
        // fall due in the same round.
        animation.SetInt(kFieldAnimationPause, 40 + i % 50, eChangeQuietlyIfDifferent);
        animation.SetInt(kFieldAnimationLoops, 0, eChangeQuietlyIfDifferent);
        StartAnimation(animation, nullptr, false, 100);
    }
    for (auto _ : state) {
        bench.clock.Advance(16);
        ProcessAnimations();
    }
    state.counters["animations"] = double(GetRunningAnimationCount());
}
BENCHMARK(BM_ProcessAnimations500);

void BM_ObjectAt60StarBorders(benchmark::State& state)
{
    TBenchScene bench;
    // Ten columns by six rows: object 37 is placed at (920, 410). The point probed below lies in
    // the third row, between object 24 at (560, 300) and object 25 at (680, 300).
    for (int object = 0; object < 60; ++object)
        bench.AddObject(object, Star(80 + (object % 10) * 120, 80 + (object / 10) * 110), TSprite());
    bench.Show();
    bench.view->SetSceneSize(1280, 720);
    const THitFilter all;
    for (auto _ : state)
        benchmark::DoNotOptimize(bench.view->ObjectAt(TWindowPoint(630, 300), all));
}
BENCHMARK(BM_ObjectAt60StarBorders);

void BM_SortAndPaint100Objects8Characters(benchmark::State& state)
{
    // Declared before the bench, so it is destroyed after it and the pictures outlast the scene
    // using them.
    TBenchPictures pictures;
    if (!pictures.IsReady()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    TBenchScene bench;
    for (int object = 0; object < 100; ++object)
        bench.AddObject(object, {}, pictures.Sprite(TPoint((object % 20) * 60, (object / 20) * 120)));
    for (int i = 0; i < 8; ++i) {
        TQuistralenObject character = bench.game.CreateObject(eTableCharacters, bench.host.game,
            kFieldGameCharacters);
        auto runtime = std::make_unique<THCharacter>(character, bench.scene);
        // Characters run diagonally from (100, 90) to (1080, 650).
        runtime->PlaceOnScene(bench.scene, TPoint(100 + i * 140, 90 + i * 80), 270);
        bench.host.characters.push_back(std::move(runtime));
    }
    bench.Show();
    for (auto _ : state) {
        bench.view->SortPaintList();
        bench.view->Paint();
        // Emptied each round, so the recorded calls do not pile up over the iterations.
        pictures.graphics.log.clear();
    }
    state.counters["painted"] = double(bench.view->GetPaintList().size());
    // The counter above reads the paint list, so the view can go only now.
    bench.view.reset();
}
BENCHMARK(BM_SortAndPaint100Objects8Characters);

} // namespace
