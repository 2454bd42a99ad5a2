// Quick loads in the harbour, where the fisher is a 3D model: every F9 replaces the
// running game with the saved one, and the model, its GL objects and the memory they
// take must not pile up with the loads. The fisher stays a drawn model throughout.

#include "DemoFrameFixture.h"
#include "mmedialib/LiveGLObjects.h"
#include "mmedialib/Model.h"
#include "mmedialib/ModelInstance.h"
#include "mmedialib/ModelOutfit.h"
#include "mmedialib/ModelRegistry.h"

namespace {

constexpr int kF5 = 286;
constexpr int kF9 = 290;

class DemoQuickLoadModelTest : public DemoFrameTest {
protected:
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            clock.Advance(40);
            control->Update();
            control->Paint(true);
        }
    }
    void Press(int key)
    {
        control->OnKeyDown(0, key, 0);
        Frames(3);
    }
    // The model the fisher shows now; null when he shows none.
    TModel* FishersModel() const
    {
        TQuistralenObject fisher;
        control->GetGame()->GetObjectByName("Fisher", eTableCharacters, fisher);
        TGCharacter* character = control->FindCharacter(fisher);
        TGAnimation* animation = character != nullptr ? character->GetCurrentAnimation() : nullptr;
        TModelInstance* instance = animation != nullptr ? animation->GetModelInstance() : nullptr;
        return instance != nullptr ? instance->GetModel() : nullptr;
    }
    static int Loads(const TLogCapture& capture)
    {
        int loads = 0;
        for (const TLogCapture::Line& line : capture.Lines())
            loads += line.text.find("sailor.gltf\" loaded successfully") != std::string::npos ? 1 : 0;
        return loads;
    }
};

TEST_F(DemoQuickLoadModelTest, QuickLoadsInTheHarbourKeepOneModelAndNoGLObjectsOfTheLoadsBefore)
{
    Frames(10);
    ASSERT_NE(FishersModel(), nullptr) << "the fisher shows his model in the harbour";
    Press(kF5);
    Press(kF9);
    TModelRegistry* registry = TModelRegistry::GetExisting();
    ASSERT_NE(registry, nullptr);
    const TLiveGLObjects afterFirst = CountLiveGLObjects();
    const int textures = graphics->GetTextureCount();

    TLogCapture capture;
    for (int load = 0; load < 12; ++load)
        Press(kF9);
    EXPECT_EQ(registry->GetModelCount(), 1);
    EXPECT_EQ(CountLiveGLObjects(), afterFirst);
    EXPECT_EQ(graphics->GetTextureCount(), textures);
    // The model the fisher showed stays: the loads do not read the file again.
    EXPECT_EQ(Loads(capture), 0);
    EXPECT_EQ(capture.Count(eLogError), 0);

    // And he is still drawn as a model: his picture is drawn anew as he turns.
    TModel* model = FishersModel();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, registry->Find(DemoModelPath()));
    const int draws = model->GetDrawCount();
    Frames(5);
    EXPECT_GT(model->GetDrawCount(), draws);
}

} // namespace
