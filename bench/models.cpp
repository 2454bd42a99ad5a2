// The demo's 3D model on the software renderer (Mesa when headless): skinning and drawing
// it 100 times a frame, reported per vertex, and the animator's part alone.

#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "../tests/graphics/GlTestContext.h"
#include "../tests/mmedialib/ModelOutfit.h"
#include "graphics/GraphicsOGL.h"
#include "mmedialib/Model.h"
#include "mmedialib/ModelAnimator.h"
#include "mmedialib/ModelRegistry.h"
#include "platform/Log.h"

namespace {

constexpr int kDrawsPerFrame = 100;

struct ModelScene {
    GlTestContext context;
    std::unique_ptr<TGraphicsOGL> graphics;
    TQuistralenGame game;
    TModel* model = nullptr;
    long vertices = 0;

    bool Open()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SetLogToStderr(false);
        if (!context.Open(64, 64))
            return false;
        graphics = std::make_unique<TGraphicsOGL>(nullptr, false, false, 1, 64, 1, 64);
        TRect viewport;
        if (!graphics->Init(64, 64, 64, 64, viewport))
            return false;
        SetGraphicsInterface(graphics.get());
        const TQuistralenObject outfit = MakeModelOutfit(game);
        const std::string& path = DemoModelPath();
        TModelRegistry* registry = TModelRegistry::Get();
        model = registry != nullptr ? registry->Load(path, outfit) : nullptr;
        if (model == nullptr)
            return false;
        for (const auto& mesh : model->GetMeshes())
            vertices += mesh ? long(mesh->vertexCount) : 0;
        return true;
    }
    ~ModelScene()
    {
        TModelRegistry::Destroy();
        SetGraphicsInterface(nullptr);
        graphics.reset();
    }
};

void BM_SkinAndDrawModel(benchmark::State& state)
{
    ModelScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no GL context or the demo model did not load");
        return;
    }
    int ms = 0;
    for (auto _ : state) {
        for (int draw = 0; draw < kDrawsPerFrame; ++draw) {
            scene.model->SetRotation(draw * 3);
            scene.model->Render(ms, 1000.0);
            ms += 7;
        }
        glFinish();
    }
    const double vertices = double(state.iterations()) * kDrawsPerFrame * double(scene.vertices);
    state.counters["per_vertex"] =
        benchmark::Counter(vertices, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["vertices_a_frame"] = double(kDrawsPerFrame) * double(scene.vertices);
}
// The software renderer works in threads of its own: wall time is what counts.
BENCHMARK(BM_SkinAndDrawModel)->Unit(benchmark::kMillisecond)->UseRealTime();

// The bone matrices alone: the animation evaluated and every mesh's bones built.
void BM_EvaluateBones(benchmark::State& state)
{
    ModelScene scene;
    if (!scene.Open() || scene.model->GetAnimator() == nullptr) {
        state.SkipWithError("no GL context or the demo model did not load");
        return;
    }
    TModelAnimator& animator = *scene.model->GetAnimator();
    const aiNode* root = scene.model->GetScene()->mRootNode;
    int ms = 0;
    for (auto _ : state) {
        animator.Evaluate(ms, 1000.0);
        for (unsigned c = 0; c < root->mNumChildren; ++c) {
            for (unsigned m = 0; m < root->mChildren[c]->mNumMeshes; ++m)
                benchmark::DoNotOptimize(animator.GetBoneMatrices(root->mChildren[c], m).data());
        }
        ms += 7;
    }
    state.counters["vertices"] = double(scene.vertices);
}
BENCHMARK(BM_EvaluateBones);

} // namespace
