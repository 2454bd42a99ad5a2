// The demo's 3D model on the software renderer (Mesa when headless): skinning and drawing
// it 100 times a frame, reported per vertex, and the animator's part alone. And a render
// of the model as the demo shows it (its outfit's scale, the picture at 100 and 60
// percent) against a plain textured quad as large as the model is drawn on the screen,
// drawn in the same run in alternating rounds: "ratio_to_quad" is the render's time
// over the quad's (goal: at most 3), "ms_a_render" the render's (goal: at most 2).

#include <assimp/scene.h>
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>

#include "../tests/graphics/GlTestContext.h"
#include "../tests/mmedialib/ModelOutfit.h"
#include "PairedRounds.h"
#include "data/GameFields.h"
#include "graphics/TextureSet.h"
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
    TQuistralenObject outfit;
    TModel* model = nullptr;
    long vertices = 0;

    bool Open()
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        SetLogToStderr(false);
        // The demo's screen, so that a quad of a model's size fits it.
        if (!context.Open(640, 480))
            return false;
        graphics = std::make_unique<TGraphicsOGL>(nullptr, false, false, 1, 8192, 1, 8192);
        TRect viewport;
        if (!graphics->Init(640, 480, 640, 480, viewport))
            return false;
        SetGraphicsInterface(graphics.get());
        outfit = MakeModelOutfit(game);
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

// Wall time of the work and a glFinish: the software renderer works in threads of its own.
template <typename TWork>
double FinishedSeconds(TWork&& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    glFinish();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_RenderAtDrawnSize(benchmark::State& state)
{
    constexpr int kRendersARound = 10;
    ModelScene scene;
    if (!scene.Open()) {
        state.SkipWithError("no GL context or the demo model did not load");
        return;
    }
    // The demo's outfit draws the model at a fifth of the picture, with its outline and
    // its shadow (the test outfit has them too).
    scene.outfit.SetInt(kFieldOutfitModelScale, 20, eChangeIfDifferent);
    scene.outfit.SetInt(kFieldOutfitContourWidth, 30, eChangeIfDifferent);
    scene.model->SetRotation(-90);
    const int drawnSize = int(kModelPictureSize * state.range(0) / 100);
    const TRect shown = scene.model->GetScreenRect(TRect(0, 0, drawnSize, drawnSize));
    // The peer: a picture of the model's size on the screen, drawn as the 2D pipeline
    // draws any frame picture.
    std::vector<uint8_t> pixels(size_t(shown.width) * size_t(shown.height) * 4, 0x80);
    TTextureSet* quad = nullptr;
    if (!scene.graphics->UploadPicture(quad, pixels.data(), shown.width, shown.height, 4, shown.width * 4, false)) {
        state.SkipWithError("the quad's picture did not upload");
        return;
    }
    // The 2D projection of a frame, as the quads of a game are drawn.
    scene.graphics->BeginFrame();
    std::vector<double> renders;
    std::vector<double> quads;
    int ms = 0;
    auto render = [&] {
        for (int i = 0; i < kRendersARound; ++i) {
            scene.model->SetRotation(-90);
            scene.model->Render(ms, 1000.0, drawnSize);
            ms += 40;
        }
    };
    auto draw = [&] {
        for (int i = 0; i < kRendersARound; ++i)
            scene.graphics->DrawTextureSet(quad, TRect(0, 0, shown.width, shown.height), shown, 1.0f, -1);
    };
    for (auto _ : state) {
        if (renders.size() % 2 == 0) {
            renders.push_back(FinishedSeconds(render));
            quads.push_back(FinishedSeconds(draw));
        } else {
            quads.push_back(FinishedSeconds(draw));
            renders.push_back(FinishedSeconds(render));
        }
    }
    scene.graphics->FreeTextureSet(quad);
    const double render1 = TPairedRounds::Median(renders) / kRendersARound;
    const double quad1 = TPairedRounds::Median(quads) / kRendersARound;
    state.counters["ratio_to_quad"] = quad1 > 0 ? render1 / quad1 : 0;
    state.counters["ms_a_render"] = render1 * 1e3;
    state.counters["quad_ms"] = quad1 * 1e3;
    state.counters["drawn_width"] = shown.width;
    state.counters["drawn_height"] = shown.height;
    state.counters["texture"] = scene.model->GetTargetSize();
}
BENCHMARK(BM_RenderAtDrawnSize)->ArgName("percent")->Arg(100)->Arg(60)->Unit(benchmark::kMillisecond)->UseRealTime();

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
