// Models held through a restore: while a keep is in force a model whose last instance
// goes stays loaded and is taken again as a fresh load would leave it; what is unused
// when the keep ends goes, with every GL object it made.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/GameFields.h"
#include "graphics/GraphicsOGLFixture.h"
#include "mmedialib/LiveGLObjects.h"
#include "mmedialib/Model.h"
#include "mmedialib/ModelInstance.h"
#include "mmedialib/ModelOutfit.h"
#include "mmedialib/ModelRegistry.h"
#include "platform/Log.h"

namespace {

const std::string kModelPath = DemoModelPath();
const std::string kLoaded = "Model \"" + kModelPath + "\" loaded successfully.";

int CountLines(const TLogCapture& capture, const std::string& fragment)
{
    int count = 0;
    for (const TLogCapture::Line& line : capture.Lines())
        count += line.text.find(fragment) != std::string::npos ? 1 : 0;
    return count;
}

class ModelKeepTest : public GraphicsOGLFixture {
protected:
    TQuistralenGame game;
    TQuistralenObject outfit;
    TModelRegistry* registry = nullptr;

    void SetUp() override
    {
        outfit = MakeModelOutfit(game);
        if (!Open(64, 48))
            return;
        SetGraphicsInterface(graphics.get());
        registry = TModelRegistry::Get();
        if (registry == nullptr)
            ADD_FAILURE() << "no model support";
    }

    void TearDown() override
    {
        TModelRegistry::Destroy();
        SetGraphicsInterface(nullptr);
        GraphicsOGLFixture::TearDown();
    }

    // What a restore does to an animation of the model: its instance goes with the
    // running game, and the saved game's animation takes the model again.
    TModelInstance* Replace(TModelInstance* instance, const TQuistralenObject& savedOutfit)
    {
        registry->Release(instance);
        TModel* model = registry->Acquire(kModelPath, savedOutfit);
        return model != nullptr ? model->CreateInstance(0) : nullptr;
    }
};

TEST_F(ModelKeepTest, RestoresUnderAKeepLoadTheModelOnceAndKeepNothingTheyReplaced)
{
    if (registry == nullptr)
        return;
    const TLiveGLObjects before = CountLiveGLObjects();
    TLogCapture capture;
    TModel* model = registry->Acquire(kModelPath, outfit);
    ASSERT_NE(model, nullptr);
    TModelInstance* instance = model->CreateInstance(0);
    model->Render(500, 1000.0);
    const TLiveGLObjects loaded = CountLiveGLObjects();
    EXPECT_GT(loaded.renderbuffers, before.renderbuffers);
    EXPECT_GT(loaded.programs, before.programs);

    for (int restore = 0; restore < 20; ++restore) {
        TModelKeep keep;
        instance = Replace(instance, outfit);
        ASSERT_NE(instance, nullptr) << restore;
        instance->Render(restore * 40, 100);
    }
    EXPECT_EQ(CountLines(capture, kLoaded), 1);
    EXPECT_EQ(registry->GetModelCount(), 1);
    EXPECT_EQ(registry->Find(kModelPath), model);
    EXPECT_EQ(model->GetInstanceCount(), 1);
    EXPECT_EQ(instance->GetPicture(), model->GetRenderPicture());
    EXPECT_EQ(CountLiveGLObjects(), loaded);

    // Without a keep the last instance takes the model and all it made.
    registry->Release(instance);
    EXPECT_EQ(registry->GetModelCount(), 0);
    EXPECT_EQ(CountLiveGLObjects(), before);
    ExpectNoGLError();
}

TEST_F(ModelKeepTest, AKeptModelStartsAgainAsAFreshLoadLeavesIt)
{
    if (registry == nullptr)
        return;
    TModel* model = registry->Acquire(kModelPath, outfit);
    ASSERT_NE(model, nullptr);
    TModelInstance* instance = model->CreateInstance(0);
    model->ApplyAnimation(-1);
    model->SetRotation(45);
    model->Render(700, 1000.0);
    const int draws = model->GetDrawCount();
    ASSERT_FALSE(model->IsAnimationCurrent(0));

    // The saved game's outfit names the model's texture.
    TQuistralenObject saved = MakeModelOutfit(game);
    const TPathList textures = {TFileName(std::string(QZ_BINARY_DIR) + "/games/demo/pics/sailor_skin.png")};
    saved.SetValue(kFieldOutfitModelTextures, &textures, eFieldPathList, eChangeIfDifferent);
    TModelKeep keep;
    registry->Release(instance);
    EXPECT_TRUE(registry->Contains(kModelPath));
    EXPECT_EQ(model->GetInstanceCount(), 0);

    TLogCapture capture;
    EXPECT_EQ(registry->Acquire(kModelPath, saved), model);
    EXPECT_FALSE(capture.Contains(kLoaded));
    EXPECT_TRUE(model->IsAnimationCurrent(0));
    EXPECT_EQ(model->GetRotation(), 0.0f); // turned to -90 + 90, as after a load
    EXPECT_EQ(model->GetTextureNames(), textures);
    EXPECT_GE(model->GetMaterialTexture(0), 0);
    // Its picture is drawn anew, even at the time it showed last.
    model->Render(700, 1000.0);
    EXPECT_EQ(model->GetDrawCount(), draws + 1);
    ExpectNoGLError();
}

TEST_F(ModelKeepTest, AModelInUseIsSharedAsItIsAndUnusedOnesGoWhenTheLastKeepEnds)
{
    if (registry == nullptr)
        return;
    TModel* model = registry->Acquire(kModelPath, outfit);
    ASSERT_NE(model, nullptr);
    TModelInstance* first = model->CreateInstance(0);
    model->SetRotation(45);
    {
        TModelKeep outer;
        {
            TModelKeep inner;
            // Another animation of the running game takes the model as it is.
            EXPECT_EQ(registry->Acquire(kModelPath, outfit), model);
            EXPECT_EQ(model->GetRotation(), 135.0f);
            TModelInstance* second = model->CreateInstance(0);
            registry->Release(first);
            registry->Release(second);
        }
        // Only the outermost keep drops what nobody uses.
        EXPECT_TRUE(registry->Contains(kModelPath));
    }
    EXPECT_FALSE(registry->Contains(kModelPath));

    // A model used when the keep ends stays.
    model = registry->Acquire(kModelPath, outfit);
    ASSERT_NE(model, nullptr);
    TModelInstance* used = nullptr;
    {
        TModelKeep keep;
        used = model->CreateInstance(0);
    }
    EXPECT_EQ(registry->Find(kModelPath), model);
    registry->Release(used);
    EXPECT_FALSE(registry->Contains(kModelPath));
    ExpectNoGLError();
}

} // namespace
